// The control protocol of `vestrimo --headless --control`: commands come one
// a line on standard input and simulated time moves only when told.
//
//   tap X Y [F]   queues a down at (X, Y), runs one frame (which delivers the
//                 down) and queues the up, which is delivered with the next
//                 frame advanced (by tap, advance or frames)
//   down X Y [F]  queue a touch event; it is delivered with the next frame
//   move X Y [F]  advanced
//   up X Y [F]
//   cancel X Y [F] the system takes the touch away: it ends cancelled
//   key NAME      queues a press and a release of back, menu, enter or space;
//                 delivered with the next frame advanced
//   background    tells the application at once, after queuing a cancel for
//                 every touch that is down (Runner::background)
//   foreground
//   advance S     runs S simulated seconds (Runner::advanceSeconds); S is a
//                 finite number from 0 to 86400
//   frames N      runs N frames; N is a whole number from 0 to 5184000
//   dump [NAME...] prints the running scene's node tree, or with names only
//                 the nodes with those names or pictures (see Dump.h)
//   quit          ends the program
//
// X and Y are design units in world space. F is the finger (the touch id), a
// whole number from 0 to 9; without it the touch is finger 0. Fields are
// separated by spaces or tabs; `#` starts a comment. A line may hold at most
// 4096 bytes (ScriptLimits): a longer one is answered with an error and
// dropped whole.
//
// Answers: the output of a command (the trace lines it causes when tracing
// is on, or the dump) is followed by a line `ok t=T`, T being the simulated
// time after the command (Runner::now, three decimals, as trace lines stamp
// it). A bad command is answered with one line `error MESSAGE`, does nothing,
// and reading goes on; fields the message echoes are quoted and escaped, so it
// is one line of plain text. Blank and comment lines get no answer. When the
// game ends during a command (it calls Director::end, traced as `end`), that
// command's `ok` is the last line and the session is over.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runner/Runner.h"
#include "engine/runner/Script.h"

namespace eng {

// One line of the protocol, read but not yet done.
struct ControlCommand {
    enum class Kind { None, Event, Advance, Frames, Quit }; // None: a blank or comment line
    Kind kind = Kind::None;
    ScriptEvent event;             // Event: tap, down, move, up, cancel, key, background, foreground, dump
    double seconds = 0;            // Advance
    unsigned long long frames = 0; // Frames
};

// Reads one line into `command`; the error message (quoted and escaped
// fields) when it is not a command. Needs no runner, so it can be fuzzed.
std::optional<std::string> parseControlLine(std::string_view line, ControlCommand& command);

class ControlSession {
  public:
    static constexpr double kMaxAdvanceSeconds = Runner::kMaxAdvanceSeconds;
    static constexpr unsigned long long kMaxFrames = 5184000;

    // `print` receives each output line (without its newline).
    ControlSession(Runner& runner, std::function<void(const std::string&)> print);
    // Handles one line; false once the session is over (quit, or the game has
    // ended).
    bool handle(std::string_view line);
    // Handles the lines of `in` until the session is over or the input ends;
    // `answered` runs after each answer (to flush it, say).
    void run(std::istream& in, const std::function<void()>& answered = {});
    // The answer that ends a command done: "ok t=T".
    std::string okLine() const;

  private:
    Runner& runner_;
    std::function<void(const std::string&)> print_;
};

} // namespace eng
