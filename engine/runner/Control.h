// The control protocol of `vestrimo --headless --control`: commands come one
// a line on standard input and simulated time moves only when told.
//
//   tap X Y       queues a down at (X, Y), runs one frame (which delivers the
//                 down) and queues the up, which is delivered with the next
//                 frame advanced (by tap, advance or frames)
//   down X Y      queue a touch event (touch id 0); it is delivered with the
//   move X Y      next frame advanced
//   up X Y
//   key NAME      queues a press and a release of back, menu, enter or space;
//                 delivered with the next frame advanced
//   background    tells the application at once
//   foreground
//   advance S     runs S simulated seconds (Runner::advanceSeconds); S is a
//                 finite number from 0 to 86400
//   frames N      runs N frames; N is a whole number from 0 to 5184000
//   dump          prints the running scene's node tree (see Dump.h)
//   quit          ends the program
//
// X and Y are design units in world space. Fields are separated by spaces or
// tabs; `#` starts a comment.
//
// Answers: the output of a command (the trace lines it causes when tracing
// is on, or the dump) is followed by a line `ok`. A bad command is answered
// with one line `error MESSAGE`, does nothing, and reading goes on. Blank and
// comment lines get no answer. When the game ends during a command (it calls
// Director::end, traced as `end`), that command's `ok` is the last line and
// the session is over.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

class Runner;

class ControlSession {
  public:
    static constexpr double kMaxAdvanceSeconds = 86400;
    static constexpr unsigned long long kMaxFrames = 5184000;

    // `print` receives each output line (without its newline).
    ControlSession(Runner& runner, std::function<void(const std::string&)> print);
    // Handles one line; false once the session is over (quit, or the game has
    // ended).
    bool handle(std::string_view line);

  private:
    Runner& runner_;
    std::function<void(const std::string&)> print_;
};

} // namespace eng
