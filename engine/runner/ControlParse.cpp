// Reading the control protocol's lines, apart from doing them (Control.cpp),
// so that the fuzz target reaches it without a runner.
#include <charconv>
#include <cmath>

#include "engine/base/Trace.h"
#include "engine/runner/Control.h"
#include "engine/runner/Script.h"

namespace eng {

namespace {

std::string quoted(std::string_view s) {
    return quoteForMessage(s);
}

// The one argument of `advance` or `frames`, or an error message.
std::optional<std::string> oneArgument(const std::vector<std::string_view>& fields, const char* what) {
    // Reads fields[0] unchecked, so the caller must have turned away an empty list first.
    if (fields.size() < 2) return quoted(fields[0]) + " needs " + what;
    if (fields.size() > 2)
        return quoted(fields[0]) + " takes " + what + " only, got extra " + quoted(fields[2]);
    return std::nullopt;
}

} // namespace

std::optional<std::string> parseControlLine(std::string_view line, ControlCommand& command) {
    // The reset keeps values of an earlier command from lingering. Each branch below sets kind
    // only once its checks have passed, so after an error kind is still None.
    command = ControlCommand{};
    const auto fields = splitFields(line);
    if (fields.empty()) return std::nullopt;
    const std::string_view verb = fields[0];
    if (verb == "advance") {
        if (auto e = oneArgument(fields, "a number of seconds")) return e;
        auto seconds = parseNumber(fields[1]);
        if (!seconds) return "'advance': " + quoted(fields[1]) + " is not a number";
        // The finite test is needed because NaN compares false with both bounds and would slip
        // through. Both 0 and the maximum itself are accepted.
        if (!std::isfinite(*seconds) || *seconds < 0 || *seconds > ControlSession::kMaxAdvanceSeconds)
            return "'advance': seconds must be from 0 to " + formatNumber(ControlSession::kMaxAdvanceSeconds);
        command.kind = ControlCommand::Kind::Advance;
        command.seconds = *seconds;
    } else if (verb == "frames") {
        if (auto e = oneArgument(fields, "a number of frames")) return e;
        unsigned long long n = 0;
        const std::string_view f = fields[1];
        // from_chars may stop early, so the end pointer is checked as well: "12x" stops at the x
        // and "1.5" at the point, and both are refused. A minus sign is no part of an unsigned
        // number, and a value too large for the type sets ec, so these get the same message.
        auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), n);
        if (ec != std::errc() || ptr != f.data() + f.size())
            return "'frames': " + quoted(f) + " is not a whole number";
        if (n > ControlSession::kMaxFrames)
            return "'frames': at most " + std::to_string(ControlSession::kMaxFrames) + " frames at a time";
        command.kind = ControlCommand::Kind::Frames;
        command.frames = n;
    } else if (verb == "quit") {
        if (fields.size() > 1) return "'quit' takes no arguments, got " + quoted(fields[1]);
        command.kind = ControlCommand::Kind::Quit;
    } else {
        if (auto e = parseEventFields(fields, 0, command.event, "command")) return e;
        command.kind = ControlCommand::Kind::Event;
    }
    return std::nullopt;
}

} // namespace eng
