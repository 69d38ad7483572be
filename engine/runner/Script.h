// Scripted and typed input for the headless program.
//
// A script is a text file with one event a line:
//
//   T tap X Y        a touch down at (X, Y) and, one frame later, its end there
//   T down X Y       a touch begins
//   T move X Y       the touch moves
//   T up X Y         the touch ends
//   T key NAME       a key is pressed and released (back, menu, enter, space)
//   T background     the application goes to the background
//   T foreground     the application comes back
//   T dump           the running scene's node tree is printed after the frame
//
// T is simulated seconds from launch (finite, not negative); X and Y are
// design units in world space (origin bottom-left). Fields are separated by
// spaces or tabs; `#` starts a comment that runs to the end of the line; blank
// lines are allowed. Times need not be sorted: events run in time order, ties
// in the order of the file.
//
// The control protocol (see Control.h) uses the same events without the time,
// plus its own commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"

namespace eng {

enum class ScriptVerb { Tap, Down, Move, Up, Key, Background, Foreground, Dump };

struct ScriptEvent {
    double time = 0; // seconds from launch; 0 for typed commands
    ScriptVerb verb = ScriptVerb::Dump;
    Vec2 point; // tap, down, move, up
    KeyCode key = KeyCode::None;
    int line = 0; // 1-based line of the script
};

struct ScriptError {
    int line = 0;
    std::string message;
    // "script:LINE: message"
    std::string text() const;
};

struct ScriptParse {
    std::vector<ScriptEvent> events;  // sorted by time, ties in file order
    std::optional<ScriptError> error; // the first bad line; events is then empty
    bool ok() const { return !error; }
};

// Parses a whole script. A single bad line fails the whole script.
ScriptParse parseScript(std::string_view text);

// The fields of a line: split on spaces and tabs, after cutting a `#` comment
// and a trailing CR.
std::vector<std::string_view> splitFields(std::string_view line);

// A decimal number, the whole field (no leading '+', no hex); nullopt if the
// field is not one or does not fit a double. Infinity and NaN are returned as
// such so that callers can say what is wrong.
std::optional<double> parseNumber(std::string_view field);

// Parses `VERB ARGS...` (the fields after the time). On error returns the
// message; `noun` names what the first field is ("event" or "command") in the
// unknown-verb message.
std::optional<std::string> parseEventFields(const std::vector<std::string_view>& fields, size_t first,
                                            ScriptEvent& event, std::string_view noun = "event");

// Key names the scripts know ("back" ...), or KeyCode::None.
KeyCode keyFromName(std::string_view name);

} // namespace eng
