#include "engine/runner/Control.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>

#include "engine/base/Trace.h"
#include "engine/runner/Script.h"

namespace eng {

ControlSession::ControlSession(Runner& runner, std::function<void(const std::string&)> print)
    : runner_(runner), print_(std::move(print)) {}

namespace {

std::string quoted(std::string_view s) {
    return quoteForMessage(s);
}

// The one argument of `advance` or `frames`, or an error message.
std::optional<std::string> oneArgument(const std::vector<std::string_view>& fields, const char* what) {
    if (fields.size() < 2) return quoted(fields[0]) + " needs " + what;
    if (fields.size() > 2)
        return quoted(fields[0]) + " takes " + what + " only, got extra " + quoted(fields[2]);
    return std::nullopt;
}

} // namespace

std::string ControlSession::okLine() const {
    char line[64];
    std::snprintf(line, sizeof line, "ok t=%.3f", runner_.now());
    return line;
}

bool ControlSession::handle(std::string_view line) {
    auto fields = splitFields(line);
    if (fields.empty()) return true;
    auto fail = [&](const std::string& message) {
        print_("error " + message);
        return true;
    };
    std::string_view verb = fields[0];
    bool quit = false;
    if (verb == "advance") {
        if (auto e = oneArgument(fields, "a number of seconds")) return fail(*e);
        auto seconds = parseNumber(fields[1]);
        if (!seconds) return fail("'advance': " + quoted(fields[1]) + " is not a number");
        if (!std::isfinite(*seconds) || *seconds < 0 || *seconds > kMaxAdvanceSeconds)
            return fail("'advance': seconds must be from 0 to " + formatNumber(kMaxAdvanceSeconds));
        runner_.advanceSeconds(*seconds);
    } else if (verb == "frames") {
        if (auto e = oneArgument(fields, "a number of frames")) return fail(*e);
        unsigned long long n = 0;
        std::string_view f = fields[1];
        auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), n);
        if (ec != std::errc() || ptr != f.data() + f.size())
            return fail("'frames': " + quoted(f) + " is not a whole number");
        if (n > kMaxFrames)
            return fail("'frames': at most " + std::to_string(kMaxFrames) + " frames at a time");
        runner_.advanceFrames(n);
    } else if (verb == "quit") {
        if (fields.size() > 1) return fail("'quit' takes no arguments, got " + quoted(fields[1]));
        quit = true;
    } else {
        ScriptEvent event;
        if (auto e = parseEventFields(fields, 0, event, "command")) return fail(*e);
        switch (event.verb) {
        case ScriptVerb::Tap:
            runner_.queueTap(event.point, event.finger);
            runner_.advanceFrames(1);
            break;
        case ScriptVerb::Down:
            runner_.queueDown(event.point, event.finger);
            break;
        case ScriptVerb::Move:
            runner_.queueMove(event.point, event.finger);
            break;
        case ScriptVerb::Up:
            runner_.queueUp(event.point, event.finger);
            break;
        case ScriptVerb::Key:
            runner_.key(event.key);
            break;
        case ScriptVerb::Background:
            runner_.background();
            break;
        case ScriptVerb::Foreground:
            runner_.foreground();
            break;
        case ScriptVerb::Dump:
            for (const std::string& l : runner_.dump(event.names))
                print_(l);
            break;
        }
    }
    print_(okLine());
    return !quit && !runner_.ended();
}

void ControlSession::run(std::istream& in, const std::function<void()>& answered) {
    const size_t limit = ScriptLimits{}.lineBytes;
    std::string line;
    while (!runner_.ended()) {
        const LineRead read = readLine(in, line, limit, true);
        if (read == LineRead::End || read == LineRead::Failed) break;
        bool more = true;
        if (read == LineRead::TooLong)
            print_("error the line is longer than " + std::to_string(limit) + " bytes");
        else
            more = handle(line);
        if (answered) answered();
        if (!more) break;
    }
}

} // namespace eng
