/*
 * Carries out control lines against a Runner and prints the answers. run() reads a line, handle()
 * has parseControlLine turn it into a ControlCommand, acts on it and answers, and its false ends
 * the loop. Touches are only queued by playEvent, so they wait for a frame that a later command,
 * or the tap itself, advances.
 */
#include "engine/runner/Control.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>

#include "engine/base/Trace.h"
#include "engine/runner/Headless.h"
#include "engine/runner/Script.h"

namespace eng {

ControlSession::ControlSession(Runner& runner, std::function<void(const std::string&)> print)
    : runner_(runner), print_(std::move(print)) {}

std::string ControlSession::okLine() const {
    char line[64];
    std::snprintf(line, sizeof line, "ok t=%.3f", runner_.now());
    return line;
}

bool ControlSession::handle(std::string_view line) {
    ControlCommand command;
    // Parsing is complete before the runner is touched, so a bad line changes nothing and the
    // session goes on.
    if (auto error = parseControlLine(line, command)) {
        print_("error " + *error);
        return true;
    }
    const ScriptEvent& event = command.event;
    switch (command.kind) {
    case ControlCommand::Kind::None:
        return true; // blank and comment lines get no answer
    case ControlCommand::Kind::Advance:
        runner_.advanceSeconds(command.seconds);
        break;
    case ControlCommand::Kind::Frames:
        runner_.advanceFrames(command.frames);
        break;
    case ControlCommand::Kind::Quit:
        // Quit returns early, so it prints its own ok.
        print_(okLine());
        return false;
    case ControlCommand::Kind::Event:
        playEvent(runner_, event, [this](const std::vector<std::string>& names) {
            for (const std::string& l : runner_.dump(names))
                print_(l);
        });
        // A tap is delivered by the one frame this command runs.
        if (event.verb == ScriptVerb::Tap) runner_.advanceFrames(1);
        break;
    }
    print_(okLine());
    // Asked after the ok, so a command that ends the game is still answered.
    return !runner_.ended();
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
        // Comes before the break, so the last answer is flushed too.
        if (answered) answered();
        if (!more) break;
    }
}

} // namespace eng
