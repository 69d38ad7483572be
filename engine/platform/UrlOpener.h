// Opening a web page (the store page behind the title's rate-us button) in
// whatever the platform uses to show one. The opener in use is a process-wide
// instance; a backend is installed at start-up.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace eng {

class UrlOpener {
  public:
    virtual ~UrlOpener();

    // The installed opener. Until something is installed this is a
    // NullUrlOpener, which only records the addresses.
    static UrlOpener& instance();
    // Replaces (and destroys) the current opener; references obtained from
    // instance() before the call are no longer valid. An empty pointer puts a
    // fresh NullUrlOpener back.
    static void install(std::unique_ptr<UrlOpener> opener);

    // Hands `url` to the platform; false when it was refused or could not be
    // handed over. True does not mean a page was shown.
    virtual bool open(const std::string& url) = 0;
};

// True if `s` holds a byte 0x00..0x1F or 0x7F (a newline, NUL, escape...).
bool hasControlCharacter(std::string_view s);

// Traces `url ADDRESS`, then hands the address to the installed opener. An
// empty address or one with control characters is refused (false) before any
// opener sees it; in the trace such characters are written as \xNN so the
// event stays one line.
bool openUrl(const std::string& url);

} // namespace eng
