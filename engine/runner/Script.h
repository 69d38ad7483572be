// Scripted and typed input for the headless program.
//
// A script is a text file with one event a line:
//
//   T tap X Y [F]    a touch down at (X, Y) and, one frame later, its end there
//   T down X Y [F]   a touch begins
//   T move X Y [F]   the touch moves
//   T up X Y [F]     the touch ends
//   T cancel X Y [F] the system takes the touch away: it ends cancelled
//   T key NAME       a key is pressed and released (back, menu, enter, space)
//   T background     the application goes to the background; every touch
//                    that is down is cancelled first, as the window does
//                    when it loses focus (see Runner::background)
//   T foreground     the application comes back
//   T dump [NAME...] the running scene's node tree is printed after the frame
//                    (with names, only the nodes so named: see Dump.h)
//
// T is simulated seconds from launch (finite, not negative); X and Y are
// design units in world space (origin bottom-left); F is the finger, a whole
// number from 0 to 9 (0 when left out), so that two fingers can be down at
// once. Fields are separated by spaces or tabs; `#` starts a comment that
// runs to the end of the line; blank lines are allowed. Times need not be
// sorted: events run in time order, ties in the order of the file.
//
// A line may hold at most 4096 bytes (its LF not counted) and a script at most
// 16 MiB; past either the script is refused, naming the limit and the line.
//
// The control protocol (see Control.h) uses the same events without the time,
// plus its own commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"

namespace eng {

enum class ScriptVerb { Tap, Down, Move, Up, Cancel, Key, Background, Foreground, Dump };

inline constexpr int kMaxFinger = 9;

struct ScriptEvent {
    double time = 0; // seconds from launch; 0 for typed commands
    ScriptVerb verb = ScriptVerb::Dump;
    Vec2 point;     // tap, down, move, up, cancel
    int finger = 0; // tap, down, move, up, cancel: the touch id
    KeyCode key = KeyCode::None;
    std::vector<std::string> names; // dump: only the nodes so named
    int line = 0;                   // 1-based line of the script
};

struct ScriptError {
    int line = 0;
    std::string message;
    bool unreadable = false; // the input could not be read at this line
    // "script:LINE: message"
    std::string text() const;
};

struct ScriptParse {
    std::vector<ScriptEvent> events;  // sorted by time, ties in file order
    std::optional<ScriptError> error; // the first bad line; events is then empty
    bool ok() const { return !error; }
};

struct ScriptLimits {
    size_t lineBytes = 4096;       // bytes of one line, its LF not counted
    size_t totalBytes = 16u << 20; // bytes of the whole script
};

// Parses a whole script. A single bad line fails the whole script.
ScriptParse parseScript(std::string_view text, const ScriptLimits& limits = {});
// Reads and parses a script line by line, never holding more than the limits
// allow. A read error is reported on the line where it happened.
ScriptParse readScript(std::istream& in, const ScriptLimits& limits = {});

enum class LineRead { Line, TooLong, End, Failed };
// Reads one line (up to LF or the end of the input; the LF is not kept) into
// `line`. A line longer than `maxBytes` gives TooLong with the first
// `maxBytes` bytes read; with `skipRest` the rest of that line is read and
// dropped first, so that the next read starts on the next line. End: nothing
// was left to read. Failed: the input could not be read (a folder, say).
// `newline` tells whether the line ended with an LF.
LineRead readLine(std::istream& in, std::string& line, size_t maxBytes, bool skipRest,
                  bool* newline = nullptr);

// The fields of a line: split on spaces and tabs, after cutting a `#` comment
// and a trailing CR.
std::vector<std::string_view> splitFields(std::string_view line);

// A decimal number, the whole field (no leading '+', no hex); nullopt if the
// field is not one or does not fit a double. Infinity and NaN are returned as
// such so that callers can say what is wrong.
std::optional<double> parseNumber(std::string_view field);

// Parses `VERB ARGS...` (the fields after the time). On error returns the
// message; `noun` names what the first field is ("event" or "command") in the
// unknown-verb message. Fields echoed in a message are quoted and escaped
// (quoteForMessage), so that a message is one line of plain text.
std::optional<std::string> parseEventFields(const std::vector<std::string_view>& fields, size_t first,
                                            ScriptEvent& event, std::string_view noun = "event");

// Key names the scripts know ("back" ...), or KeyCode::None.
KeyCode keyFromName(std::string_view name);

} // namespace eng
