// Opens web pages on a Linux desktop through `xdg-open`.
//
// Only http and https addresses are opened: xdg-open also starts programs for
// file:, custom and other schemes, and a page address is all the game has to
// show. Anything else, and any address with control characters, is refused
// (open() returns false). The address is passed as one argument in an argv
// array, never through a shell, so nothing in it is expanded or run; since it
// must start with "http", it cannot pass for an option either.
//
// open() does not wait for xdg-open (it may stay running as the browser). The
// child's stdin and stdout are /dev/null, its stderr is ours. Each child is
// reaped by a small detached thread waiting for that one pid, so no zombies
// are left and no other child of the process is touched.
#pragma once

#include "engine/platform/UrlOpener.h"

#include <string>
#include <string_view>

namespace eng {

class DesktopUrlOpener : public UrlOpener {
  public:
    // `program` is looked up on PATH.
    explicit DesktopUrlOpener(std::string program = "xdg-open");

    // False if the address is refused or the program could not be started.
    bool open(const std::string& url) override;

    // True for "http://..." and "https://..." (scheme in any case) with
    // something after the "//" and no control characters.
    static bool accepts(std::string_view url);

  private:
    std::string program_;
};

} // namespace eng
