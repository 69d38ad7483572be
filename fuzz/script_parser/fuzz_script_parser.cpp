// Feeds arbitrary bytes to the script reader, and each of their lines to the
// control protocol's command reader, and checks what comes out: a script
// that reads has events in time order with finite, non-negative times,
// finite points and fingers in range; a refused one names a line that
// exists; and no message holds a raw control byte, whatever the input held.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/runner/Control.h"
#include "engine/runner/Script.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool plainLine(std::string_view s) {
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

void checkEvent(const eng::ScriptEvent& e) {
    check(std::isfinite(e.point.x) && std::isfinite(e.point.y));
    check(e.finger >= 0 && e.finger <= eng::kMaxFinger);
    for (const std::string& name : e.names)
        check(!name.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;

    // Small limits, so that the fuzzer reaches both of them.
    for (const eng::ScriptLimits limits : {eng::ScriptLimits{}, eng::ScriptLimits{24, 200}}) {
        const eng::ScriptParse parsed = eng::parseScript(text, limits);
        if (parsed.ok()) {
            double last = 0;
            for (const eng::ScriptEvent& e : parsed.events) {
                check(std::isfinite(e.time) && e.time >= 0 && e.time >= last);
                check(e.line >= 1 && static_cast<size_t>(e.line) <= lines);
                checkEvent(e);
                last = e.time;
            }
        } else {
            check(parsed.events.empty());
            check(parsed.error->line >= 1 && static_cast<size_t>(parsed.error->line) <= lines);
            check(plainLine(parsed.error->text()));
        }
    }

    // Every line as a control command.
    std::istringstream in{std::string(text)};
    std::string line;
    for (;;) {
        const eng::LineRead read = eng::readLine(in, line, 64, true);
        if (read == eng::LineRead::End || read == eng::LineRead::Failed) break;
        check(line.size() <= 64);
        eng::ControlCommand command;
        if (auto error = eng::parseControlLine(line, command)) {
            check(plainLine(*error));
            continue;
        }
        if (command.kind == eng::ControlCommand::Kind::Advance)
            check(command.seconds >= 0 && command.seconds <= eng::ControlSession::kMaxAdvanceSeconds);
        if (command.kind == eng::ControlCommand::Kind::Frames)
            check(command.frames <= eng::ControlSession::kMaxFrames);
        if (command.kind == eng::ControlCommand::Kind::Event) checkEvent(command.event);
    }
    return 0;
}
