// Whether the GL tests run on the project's own test display (with-display.sh
// started its private Xvfb): then a GL context that cannot be had is a
// failure, not a reason to skip.
#pragma once

#include <cstdlib>
#include <string>

inline bool testDisplayPromised() {
    const char* v = std::getenv("VESTRIMO_TEST_DISPLAY");
    return v && std::string(v) == "1";
}
