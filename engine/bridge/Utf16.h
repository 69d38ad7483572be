// UTF-8 <-> UTF-16 for strings crossing into Java. Java strings are UTF-16;
// going through UTF-16 ourselves (instead of the VM's "modified UTF-8") keeps
// characters outside the BMP and embedded NUL bytes intact.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// Each malformed part of the input (stray continuation byte, truncated or overlong sequence,
// encoded surrogate, value above U+10FFFF) becomes one U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace eng
