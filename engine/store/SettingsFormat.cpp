// The settings file format; pure functions, shared by the file store and the
// reader's fuzz target.
#include "engine/store/SettingsStore.h"

namespace eng {

namespace {
// The LF belongs to the constant, so the prefix test also ends the version number: a file starting
// "vestrimo-settings 10" is refused.
constexpr std::string_view kHeader = "vestrimo-settings 1\n";
}

bool isValidSettingsKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

std::optional<std::map<std::string, bool>> parseSettings(std::string_view text) {
    if (!text.starts_with(kHeader)) return std::nullopt;
    text.remove_prefix(kHeader.size());

    std::map<std::string, bool> values;
    // A file holding just the header skips this loop and gives an empty map, which is a valid
    // result and not nullopt.
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) return std::nullopt; // cut short
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);

        // The first TAB splits the line. A second one lands in the value, so "music\t1\t" fails
        // the comparison below, and a blank line has no TAB at all.
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, tab);
        const std::string_view value = line.substr(tab + 1);
        if (!isValidSettingsKey(key)) return std::nullopt;

        bool flag = false;
        if (value == "1") {
            flag = true;
        } else if (value != "0") {
            return std::nullopt;
        }
        if (!values.emplace(std::string(key), flag).second) return std::nullopt; // duplicate
    }
    return values;
}

std::string serializeSettings(const std::map<std::string, bool>& values) {
    std::string text(kHeader);
    for (const auto& [key, value] : values) { // std::map keeps byte order
        // Skipping one bad key saves the rest: parseSettings would refuse the whole file over a
        // single line it cannot read.
        if (!isValidSettingsKey(key)) continue;
        text += key;
        text += value ? "\t1\n" : "\t0\n";
    }
    return text;
}

} // namespace eng
