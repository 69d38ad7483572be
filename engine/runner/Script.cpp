/*
 * Turns script text into events sorted by time, or into a single error with its line number.
 * readScript takes length-limited lines from readLine and gives each to a ScriptParser, which
 * splits it into fields, reads the time and leaves the rest to parseEventFields. The first error
 * ends the reading and drops the events gathered so far, so a caller gets the whole script or none
 * of it. Sorting waits until the last line has been read, so lines may stand in any time order.
 */
#include "engine/runner/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <sstream>

#include "engine/base/Trace.h"

namespace eng {

// Gives, for example, `script:7: missing event after the time`.
std::string ScriptError::text() const {
    return "script:" + std::to_string(line) + ": " + message;
}

// The fields are views into the caller's text, which must outlive them. A `#` cuts the line even
// inside a word: `dump a#b` gives `dump` and `a`.
std::vector<std::string_view> splitFields(std::string_view line) {
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> fields;
    size_t i = 0;
    // Counting '\r' as blank lets files with CRLF line ends parse like the others.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        // Trailing blanks leave start equal to i, so no empty field is ever added.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The whole field must be used up, so `1.5s` is refused, as is a leading plus or a value too large
// for a double. `inf` and `nan` do parse, which is why the callers here test isfinite themselves.
std::optional<double> parseNumber(std::string_view field) {
    if (field.empty()) return std::nullopt;
    double value = 0;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

KeyCode keyFromName(std::string_view name) {
    if (name == "back") return KeyCode::Back;
    if (name == "menu") return KeyCode::Menu;
    if (name == "enter") return KeyCode::Enter;
    if (name == "space") return KeyCode::Space;
    // None doubles as the answer for an unknown name; parseEventFields turns it into an error.
    return KeyCode::None;
}

// Reads straight from the stream buffer so that an endless line never takes more than maxBytes of
// memory. The buffer does not touch the stream's state flags, so this function sets them itself.
LineRead readLine(std::istream& in, std::string& line, size_t maxBytes, bool skipRest, bool* newline) {
    line.clear();
    if (newline) *newline = false;
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || in.bad()) return LineRead::Failed;
    // The flag was set by an earlier call that ran into the end, perhaps while returning a last
    // line without a newline.
    if (in.eof()) return LineRead::End;
    bool any = false;
    bool tooLong = false;
    try {
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                break;
            }
            // Tells an empty line, which is a Line with no text, from the end of input, where no
            // byte was read at all.
            any = true;
            if (c == '\n') {
                if (newline) *newline = true;
                break;
            }
            if (line.size() < maxBytes) {
                line.push_back(static_cast<char>(c));
            } else {
                tooLong = true;
                // Stopping here leaves the stream in the middle of the line, so the caller must
                // not go on reading. With skipRest the excess is dropped up to the newline and the
                // next call starts on a fresh line.
                if (!skipRest) break;
            }
        }
    } catch (...) {
        // A stream buffer reports a failed read (a folder opened as a file)
        // by throwing.
        in.setstate(std::ios::badbit);
        return LineRead::Failed;
    }
    if (tooLong) return LineRead::TooLong;
    return any ? LineRead::Line : LineRead::End;
}

namespace {

std::string quoted(std::string_view s) {
    return quoteForMessage(s);
}

// "16 MiB" or "4096 bytes".
std::string bytesText(size_t n) {
    constexpr size_t kMiB = 1u << 20;
    // Only whole multiples are shortened, so the limit in a message is exact: 1572864 stays in
    // bytes rather than becoming 1 MiB.
    if (n >= kMiB && n % kMiB == 0) return std::to_string(n / kMiB) + " MiB";
    return std::to_string(n) + " bytes";
}

// The shape of the fields after a verb, on which parseEventFields switches. A new verb of an
// existing shape needs only a row in kVerbs to be parsed.
enum class Args { Point, Key, None, Names };

struct VerbInfo {
    std::string_view name;
    ScriptVerb verb;
    Args args;
};

constexpr VerbInfo kVerbs[] = {
    {"tap", ScriptVerb::Tap, Args::Point},
    {"down", ScriptVerb::Down, Args::Point},
    {"move", ScriptVerb::Move, Args::Point},
    {"up", ScriptVerb::Up, Args::Point},
    {"cancel", ScriptVerb::Cancel, Args::Point},
    {"key", ScriptVerb::Key, Args::Key},
    {"background", ScriptVerb::Background, Args::None},
    {"foreground", ScriptVerb::Foreground, Args::None},
    {"dump", ScriptVerb::Dump, Args::Names},
};

std::optional<std::string> coordinate(std::string_view verb, std::string_view axis, std::string_view field,
                                      float& out) {
    auto value = parseNumber(field);
    if (!value) return quoted(verb) + ": " + std::string(axis) + " " + quoted(field) + " is not a number";
    if (!std::isfinite(*value)) return quoted(verb) + ": " + std::string(axis) + " must be finite";
    out = static_cast<float>(*value);
    // Checked again after narrowing: 1e39 is finite as a double but beyond the range of a float.
    if (!std::isfinite(out)) return quoted(verb) + ": " + std::string(axis) + " is out of range";
    return std::nullopt;
}

std::optional<std::string> finger(std::string_view verb, std::string_view field, int& out) {
    int value = -1;
    auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end test refuses `1.5`, where the integer parse stops at the dot. `out` is written only
    // on success.
    if (ec != std::errc() || ptr != field.data() + field.size() || value < 0 || value > kMaxFinger)
        return quoted(verb) + ": finger " + quoted(field) + " is not a whole number from 0 to " +
               std::to_string(kMaxFinger);
    out = value;
    return std::nullopt;
}

// The lines of a script, one at a time.
class ScriptParser {
  public:
    // False once the script has failed.
    bool add(int lineNo, std::string_view line);
    // Dropping the events keeps the result to one of two states: events without an error, or an
    // error without events.
    void fail(int lineNo, std::string message, bool unreadable = false) {
        result_.events.clear();
        result_.error = ScriptError{lineNo, std::move(message), unreadable};
    }
    // Moves the result out, so it is called once, as the last step, after a failure too. The
    // stable sort keeps events of equal time in file order.
    ScriptParse finish() {
        if (result_.ok())
            std::stable_sort(result_.events.begin(), result_.events.end(),
                             [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
        return std::move(result_);
    }

  private:
    ScriptParse result_;
};

bool ScriptParser::add(int lineNo, std::string_view line) {
    auto fields = splitFields(line);
    // Blank and comment-only lines are skipped but still count towards the line numbers in
    // messages.
    if (fields.empty()) return true;
    auto refuse = [&](std::string message) {
        fail(lineNo, std::move(message));
        return false;
    };
    auto time = parseNumber(fields[0]);
    if (!time) return refuse("time " + quoted(fields[0]) + " is not a number");
    if (!std::isfinite(*time)) return refuse("time must be finite");
    if (*time < 0) return refuse("time must not be negative");
    ScriptEvent event;
    event.time = *time == 0 ? 0 : *time; // -0 reads as 0
    event.line = lineNo;
    if (fields.size() == 1) return refuse("missing event after the time");
    if (auto error = parseEventFields(fields, 1, event)) return refuse(*error);
    result_.events.push_back(std::move(event));
    return true;
}

} // namespace

// Returns the message, or nullopt on success. `first` is the index of the verb and `noun` the word
// messages use for it. After an error the event may be half filled, for instance with X set and Y
// not; the verb is written last.
std::optional<std::string> parseEventFields(const std::vector<std::string_view>& fields, size_t first,
                                            ScriptEvent& event, std::string_view noun) {
    if (first >= fields.size()) return "missing " + std::string(noun);
    std::string_view name = fields[first];
    const VerbInfo* info = nullptr;
    for (const auto& v : kVerbs)
        if (v.name == name) info = &v;
    if (!info) return "unknown " + std::string(noun) + " " + quoted(name);
    // For `0.5 tap 10 20` with `first` 1 this is 4 - 1 - 1 = 2, so no finger was given.
    const size_t given = fields.size() - first - 1;
    auto arg = [&](size_t i) { return fields[first + 1 + i]; };
    switch (info->args) {
    case Args::Point:
        if (given < 2) return quoted(name) + " needs X and Y, got " + std::to_string(given) + " field(s)";
        if (given > 3) return quoted(name) + " takes X, Y and a finger only, got extra " + quoted(arg(3));
        if (auto e = coordinate(name, "X", arg(0), event.point.x)) return e;
        if (auto e = coordinate(name, "Y", arg(1), event.point.y)) return e;
        // Set here so that an event object used before does not keep its old finger; the names are
        // cleared below for the same reason.
        event.finger = 0;
        if (given == 3)
            if (auto e = finger(name, arg(2), event.finger)) return e;
        break;
    case Args::Key:
        if (given < 1) return quoted(name) + " needs a key name, got 0 field(s)";
        if (given > 1) return quoted(name) + " takes a key name only, got extra " + quoted(arg(1));
        event.key = keyFromName(arg(0));
        if (event.key == KeyCode::None)
            return "unknown key " + quoted(arg(0)) + " (back, menu, enter or space)";
        break;
    case Args::None:
        if (given > 0) return quoted(name) + " takes no arguments, got " + quoted(arg(0));
        break;
    case Args::Names:
        event.names.clear();
        for (size_t i = 0; i < given; ++i)
            event.names.emplace_back(arg(i));
        break;
    }
    event.verb = info->verb;
    return std::nullopt;
}

ScriptParse readScript(std::istream& in, const ScriptLimits& limits) {
    ScriptParser parser;
    size_t total = 0;
    std::string line;
    for (int lineNo = 1;; ++lineNo) {
        bool newline = false;
        // The rest of an overlong line need not be skipped, since such a line ends the whole
        // parse.
        const LineRead read = readLine(in, line, limits.lineBytes, false, &newline);
        if (read == LineRead::End) break;
        if (read == LineRead::Failed) {
            parser.fail(lineNo, "cannot be read", true);
            break;
        }
        // Newlines count too, so `1 tap 5 5` with its newline adds 10. This bounds a script made
        // of many short or empty lines, which the line limit alone would let through.
        total += line.size() + (newline ? 1 : 0);
        if (total > limits.totalBytes) {
            parser.fail(lineNo, "the script is longer than " + bytesText(limits.totalBytes));
            break;
        }
        if (read == LineRead::TooLong) {
            parser.fail(lineNo, "the line is longer than " + bytesText(limits.lineBytes));
            break;
        }
        // A line without a newline was the last one, so the loop ends without another read.
        if (!parser.add(lineNo, line) || !newline) break;
    }
    return parser.finish();
}

// Goes through a stream so that text in memory meets the same limits and gives the same messages
// as a file.
ScriptParse parseScript(std::string_view text, const ScriptLimits& limits) {
    std::istringstream in{std::string(text)};
    return readScript(in, limits);
}

} // namespace eng
