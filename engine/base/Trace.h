// The one trace of observable events (scene changes, sounds, stored keys,
// bridge calls...). Modules emit `kind details`; whoever installed a sink (the
// headless program's --trace, a test) receives each line with the simulated
// time at which it happened.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

struct TraceEvent {
    double time = 0;
    std::string kind;
    std::string details;
    // "T kind details" with T in three decimals.
    std::string line() const;
};

class Trace {
  public:
    using Sink = std::function<void(const TraceEvent&)>;
    // Installs the sink (replacing any earlier one); an empty sink disables.
    static void setSink(Sink sink);
    static bool enabled();
    static void emit(std::string_view kind, std::string_view details = {});
    // The clock stamped on events; the director sets it every frame.
    static void setTime(double seconds);
    static double time();
};

// Formats a number with at most `decimals` decimals, dropping trailing zeros
// ("1.5", "2", "-0.25"); negative zero prints as "0".
std::string formatNumber(double value, int decimals = 2);

// A value as the dump writes it: as it stands, unless it is empty or holds a
// blank, a quote, a backslash or a control character; then in double quotes
// with `"` and `\` escaped by a backslash and control characters as \xNN, so
// that it always stays one token on one line.
std::string dumpValue(std::string_view value);

// `text` made safe to show on a terminal as one line: each byte of `escaped`
// (a backslash and a quote, say) gets a backslash before it, and control
// bytes (0x00-0x1F, 0x7F) are written as \n, \r, \t or \xhh. Everything
// else, UTF-8 included, stays as it is.
std::string escapeText(std::string_view text, std::string_view escaped);
// `text` between single quotes, with `\` and `'` escaped as above: how error
// messages show a field, a file name or an argument they echo.
std::string quoteForMessage(std::string_view text);

} // namespace eng
