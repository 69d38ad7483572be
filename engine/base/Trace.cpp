/*
 * Keeps one process-wide sink and clock for trace events, together with the text helpers that put
 * values into printable form. Emitting copies the texts into an event stamped with the last time
 * set and runs the sink on the caller's thread before returning. Sink and clock are plain shared
 * state without a lock, so callers that set and emit from several threads have to synchronise
 * themselves.
 */
#include "engine/base/Trace.h"

#include <cmath>
#include <cstdio>

namespace eng {

namespace {
// As a function-local static the sink is built on first use, so static initialisers elsewhere can
// already install one or emit.
Trace::Sink& sink() {
    static Trace::Sink s;
    return s;
}
double g_time = 0;
} // namespace

std::string TraceEvent::line() const {
    char head[64];
    std::snprintf(head, sizeof head, "%.3f ", time);
    std::string out = head + kind;
    if (!details.empty()) out += " " + details;
    return out;
}

void Trace::setSink(Sink s) {
    sink() = std::move(s);
}
bool Trace::enabled() {
    return static_cast<bool>(sink());
}

void Trace::emit(std::string_view kind, std::string_view details) {
    if (!sink()) return;
    sink()(TraceEvent{g_time, std::string(kind), std::string(details)});
}

void Trace::setTime(double seconds) {
    g_time = seconds;
}
double Trace::time() {
    return g_time;
}

std::string formatNumber(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // Zeros are stripped only behind a decimal point: 2.50 becomes 2.5 and 2.00 becomes 2, while
    // 100 printed with no decimals keeps its zeros.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // For example -0.001 with two decimals prints as -0.00 and is stripped to -0 before this line
    // drops the sign.
    if (s == "-0") s = "0";
    return s;
}

} // namespace eng

namespace eng {

std::string dumpValue(std::string_view value) {
    // An empty value starts out as not plain and so comes out as a pair of quotes.
    bool plain = !value.empty();
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '"' || c == '\\' || u < 0x20 || u == 0x7F) plain = false;
    }
    if (plain) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string escapeText(std::string_view text, std::string_view escaped) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (escaped.find(c) != std::string_view::npos) {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

std::string quoteForMessage(std::string_view text) {
    return "'" + escapeText(text, "\\'") + "'";
}

} // namespace eng
