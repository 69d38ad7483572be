// Feeds arbitrary bytes to the settings reader, and checks that what the
// writer produces always reads back as the same map.
#include "engine/store/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Reader: any text either parses or is refused; what parses writes out
    // into text that parses to the same map, and that text is stable.
    if (const auto parsed = eng::parseSettings(text)) {
        const std::string written = eng::serializeSettings(*parsed);
        const auto again = eng::parseSettings(written);
        check(again.has_value() && *again == *parsed);
        check(eng::serializeSettings(*again) == written);
    }

    // Writer: keys cut from the input (each byte gives the next key's
    // length), forbidden bytes included. The valid ones must read back
    // exactly; the others must be left out.
    std::map<std::string, bool> keys, valid;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] % 24, size - at - 1);
        const std::string key = std::string(text.substr(at + 1, length));
        at += 1 + length;
        const bool value = (length & 1) != 0;
        keys[key] = value;
        if (eng::isValidSettingsKey(key)) valid[key] = value;
    }
    const auto readBack = eng::parseSettings(eng::serializeSettings(keys));
    check(readBack.has_value() && *readBack == valid);
    return 0;
}
