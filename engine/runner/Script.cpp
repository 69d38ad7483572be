#include "engine/runner/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace eng {

std::string ScriptError::text() const {
    return "script:" + std::to_string(line) + ": " + message;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> fields;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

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
    return KeyCode::None;
}

namespace {

std::string quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

struct VerbInfo {
    std::string_view name;
    ScriptVerb verb;
    int args; // 2: X Y, 1: key name, 0: none
};

constexpr VerbInfo kVerbs[] = {
    {"tap", ScriptVerb::Tap, 2},
    {"down", ScriptVerb::Down, 2},
    {"move", ScriptVerb::Move, 2},
    {"up", ScriptVerb::Up, 2},
    {"key", ScriptVerb::Key, 1},
    {"background", ScriptVerb::Background, 0},
    {"foreground", ScriptVerb::Foreground, 0},
    {"dump", ScriptVerb::Dump, 0},
};

std::optional<std::string> coordinate(std::string_view verb, std::string_view axis, std::string_view field,
                                      float& out) {
    auto value = parseNumber(field);
    if (!value) return quoted(verb) + ": " + std::string(axis) + " " + quoted(field) + " is not a number";
    if (!std::isfinite(*value)) return quoted(verb) + ": " + std::string(axis) + " must be finite";
    out = static_cast<float>(*value);
    if (!std::isfinite(out)) return quoted(verb) + ": " + std::string(axis) + " is out of range";
    return std::nullopt;
}

} // namespace

std::optional<std::string> parseEventFields(const std::vector<std::string_view>& fields, size_t first,
                                            ScriptEvent& event, std::string_view noun) {
    if (first >= fields.size()) return "missing " + std::string(noun);
    std::string_view name = fields[first];
    const VerbInfo* info = nullptr;
    for (const auto& v : kVerbs)
        if (v.name == name) info = &v;
    if (!info) return "unknown " + std::string(noun) + " " + quoted(name);
    size_t given = fields.size() - first - 1;
    const char* wants = info->args == 2 ? "X and Y" : info->args == 1 ? "a key name" : "nothing";
    if (given < static_cast<size_t>(info->args))
        return quoted(name) + " needs " + wants + ", got " + std::to_string(given) + " field(s)";
    if (given > static_cast<size_t>(info->args)) {
        std::string_view extra = fields[first + 1 + info->args];
        if (info->args == 0) return quoted(name) + " takes no arguments, got " + quoted(extra);
        return quoted(name) + " takes " + wants + " only, got extra " + quoted(extra);
    }
    event.verb = info->verb;
    if (info->args == 2) {
        if (auto e = coordinate(name, "X", fields[first + 1], event.point.x)) return e;
        if (auto e = coordinate(name, "Y", fields[first + 2], event.point.y)) return e;
    } else if (info->args == 1) {
        event.key = keyFromName(fields[first + 1]);
        if (event.key == KeyCode::None)
            return "unknown key " + quoted(fields[first + 1]) + " (back, menu, enter or space)";
    }
    return std::nullopt;
}

ScriptParse parseScript(std::string_view text) {
    ScriptParse result;
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        ++lineNo;
        pos = eol + 1;
        auto fields = splitFields(line);
        if (fields.empty()) {
            if (eol == text.size()) break;
            continue;
        }
        auto fail = [&](std::string message) {
            result.events.clear();
            result.error = ScriptError{lineNo, std::move(message)};
            return result;
        };
        auto time = parseNumber(fields[0]);
        if (!time) return fail("time " + quoted(fields[0]) + " is not a number");
        if (!std::isfinite(*time)) return fail("time must be finite");
        if (*time < 0) return fail("time must not be negative");
        ScriptEvent event;
        event.time = *time == 0 ? 0 : *time; // -0 reads as 0
        event.line = lineNo;
        if (fields.size() == 1) return fail("missing event after the time");
        if (auto error = parseEventFields(fields, 1, event)) return fail(*error);
        result.events.push_back(event);
        if (eol == text.size()) break;
    }
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return result;
}

} // namespace eng
