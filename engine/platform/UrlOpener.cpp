/*
 * Keeps the installed opener in a ServiceSlot and puts openUrl() in front of it: the address is
 * traced first, refused or not, and only then checked and handed over.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/base/Service.h"
#include "engine/base/Trace.h"
#include "engine/platform/null/NullUrlOpener.h"

#include <cstdio>

namespace eng {

namespace {
using Slot = ServiceSlot<UrlOpener, NullUrlOpener>;

bool isControl(char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (isControl(c)) {
            // A newline becomes the four characters \x0A, five bytes with the terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

UrlOpener::~UrlOpener() = default;

UrlOpener& UrlOpener::instance() {
    return Slot::instance();
}

void UrlOpener::install(std::unique_ptr<UrlOpener> opener) {
    Slot::install(std::move(opener));
}

bool hasControlCharacter(std::string_view s) {
    for (char c : s)
        if (isControl(c)) return true;
    return false;
}

bool openUrl(const std::string& url) {
    Trace::emit("url", printable(url));
    if (url.empty() || hasControlCharacter(url)) return false;
    return UrlOpener::instance().open(url);
}

} // namespace eng
