// vestrimo: the game's program. `--headless` runs it without a window or
// sound in simulated time (see engine/runner/Headless.h for the options);
// otherwise a window backend, when one is linked in, opens a window. The
// application is the one AppFactory.cpp makes, or with --demo the built-in
// demo.
#include <iostream>
#include <string>
#include <vector>

#include "app/AppFactory.h"
#include "app/DemoApp.h"
#include "engine/runner/Headless.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    eng::ProgramOptions options;
    if (auto error = eng::parseCommandLine(args, options)) {
        std::cerr << "vestrimo: " << *error << '\n' << eng::usageText();
        return 2;
    }
    if (options.help) {
        std::cout << eng::usageText();
        return 0;
    }
    const std::string assets = eng::gameAssetsDir();
    const eng::ApplicationFactory factory = options.demo ? eng::ApplicationFactory(demo::makeDemoApplication)
                                                         : eng::ApplicationFactory(makeApplication);
    if (options.headless) return eng::runHeadless(options, assets, factory, std::cin, std::cout, std::cerr);
    if (eng::WindowMain window = eng::windowMain()) return window(options, assets, factory);
    std::cerr << "vestrimo: the window build is not available (no window backend was linked in); "
                 "run with --headless\n";
    return 3;
}
