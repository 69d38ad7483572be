/*
 * Parses JNI method signatures and decides from the result whether a lookup or a call can be made
 * at all. Descriptors are consumed from left to right, so the parsed parameters line up by index
 * with the argument vector. Both kinds of trace event start with the same escaped class, method
 * and signature.
 */
#include "engine/bridge/JavaCallSupport.h"

#include "engine/base/Trace.h"

#include <cstdio>

namespace eng {

namespace {

// Reads one field type descriptor at `pos`; returns its length, 0 when malformed.
size_t descriptorLength(std::string_view s, size_t pos) {
    size_t i = pos;
    while (i < s.size() && s[i] == '[')
        ++i;
    // A Java array type has at most 255 dimensions, and brackets with no element type behind them
    // are malformed.
    if (i - pos > 255 || i >= s.size()) return 0;
    switch (s[i]) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
        // The length includes the brackets, so "[[I" counts 3.
        return i + 1 - pos;
    case 'L': {
        size_t end = s.find(';', i);
        // Refusing the empty name "L;" here also keeps front() and back() below valid.
        if (end == std::string_view::npos || end == i + 1) return 0;
        std::string_view name = s.substr(i + 1, end - i - 1);
        if (name.find_first_of(".[()") != std::string_view::npos) return 0;
        if (name.front() == '/' || name.back() == '/' || name.find("//") != std::string_view::npos) return 0;
        return end + 1 - pos;
    }
    default:
        return 0;
    }
}

// A character as it is, or a control character as \xNN.
void appendPlain(std::string& out, char c) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", u);
        out += buf;
    } else {
        out += c;
    }
}

// Names go into the trace as they are, except for control characters, which would break the line.
void appendName(std::string& out, std::string_view name) {
    for (char c : name)
        appendPlain(out, c);
}

void appendHead(std::string& out, std::string_view className, std::string_view method,
                std::string_view signature) {
    appendName(out, className);
    out += ' ';
    appendName(out, method);
    out += ' ';
    appendName(out, signature);
}

} // namespace

std::optional<JavaSignature> parseJavaSignature(std::string_view s) {
    if (s.empty() || s.front() != '(') return std::nullopt;
    JavaSignature sig;
    size_t pos = 1;
    // For "(ILjava/lang/String;)V" pos goes from 1 over 2 to 20, where the closing parenthesis
    // ends the loop.
    while (pos < s.size() && s[pos] != ')') {
        size_t len = descriptorLength(s, pos);
        if (len == 0) return std::nullopt;
        sig.params.emplace_back(s.substr(pos, len));
        pos += len;
    }
    // The loop also stops when the input runs out before a closing parenthesis.
    if (pos >= s.size()) return std::nullopt;
    ++pos; // ')'
    if (pos < s.size() && s[pos] == 'V') {
        if (pos + 1 != s.size()) return std::nullopt;
        sig.result.push_back('V'); // (assigning "V" trips a false GCC 12 -Wrestrict)
        return sig;
    }
    size_t len = descriptorLength(s, pos);
    // The result type has to end the string exactly; a missing one gives length 0 and trailing
    // text fails the second test.
    if (len == 0 || pos + len != s.size()) return std::nullopt;
    sig.result = std::string(s.substr(pos, len));
    return sig;
}

bool javaTypeTakesString(std::string_view d) {
    return d == kJavaStringType || d == "Ljava/lang/Object;" || d == "Ljava/lang/CharSequence;" ||
           d == "Ljava/lang/Comparable;" || d == "Ljava/io/Serializable;";
}

bool javaArgsFit(const JavaSignature& signature, const std::vector<JavaArg>& args) {
    if (signature.params.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& type = signature.params[i];
        if (type == "I") {
            if (!std::holds_alternative<int32_t>(args[i])) return false;
        } else if (javaTypeTakesString(type)) {
            const JavaRef* ref = std::get_if<JavaRef>(&args[i]);
            // Null is refused here so that backends can use the reference without testing it
            // again.
            if (!ref || !*ref) return false;
        } else {
            // Types such as "J", "Z" or arrays end here, because JavaArg carries only an int or a
            // reference meant for a string.
            return false;
        }
    }
    return true;
}

namespace {
bool clean(std::string_view s) {
    // JNI takes names as NUL-terminated text, so an embedded NUL would cut the name short and look
    // up something other than what was asked.
    return !s.empty() && s.find('\0') == std::string_view::npos;
}
} // namespace

bool javaClassNameValid(std::string_view className) {
    // Excluding '[' and ';' keeps out array and descriptor forms such as "[I", which FindClass
    // would otherwise accept or misread.
    if (!clean(className) || className.find_first_of(".;[") != std::string_view::npos) return false;
    return className.front() != '/' && className.back() != '/' &&
           className.find("//") == std::string_view::npos;
}

bool javaLookupNamesValid(std::string_view className, std::string_view method, std::string_view signature) {
    if (!javaClassNameValid(className) || !clean(method) || !clean(signature)) return false;
    // The angle brackets rule out "<init>" and "<clinit>".
    if (method.find_first_of(".;[/<>") != std::string_view::npos) return false;
    return parseJavaSignature(signature).has_value();
}

std::string quoteJavaString(std::string_view text) {
    return '"' + escapeText(text, "\"\\") + '"';
}

std::string formatJavaCall(const JavaMethodInfo& info, const std::vector<JavaValue>& args) {
    std::string out;
    appendHead(out, info.className, info.methodName, info.signature);
    for (const JavaValue& arg : args) {
        out += ' ';
        if (const int32_t* i = std::get_if<int32_t>(&arg))
            out += std::to_string(*i);
        else
            out += quoteJavaString(std::get<std::string>(arg));
    }
    return out;
}

void traceJavaCall(const JavaMethodInfo& info, const std::vector<JavaValue>& args) {
    // Emitting without a sink does nothing anyway; testing first saves building the text.
    if (!Trace::enabled()) return;
    Trace::emit("java", formatJavaCall(info, args));
}

void traceJavaMissing(std::string_view className, std::string_view method, std::string_view signature) {
    if (!Trace::enabled()) return;
    std::string details;
    appendHead(details, className, method, signature);
    Trace::emit("java-missing", details);
}

} // namespace eng
