// What every Java bridge backend shares: reading method signatures, checking
// that arguments fit them, and the trace lines of calls and failed lookups, so
// that all backends describe the same call the same way.
#pragma once

#include "engine/bridge/JavaBridge.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

inline constexpr std::string_view kJavaStringType = "Ljava/lang/String;";

struct JavaSignature {
    std::vector<std::string> params; // one type descriptor each ("I", "Ljava/lang/String;", "[I")
    std::string result;              // a type descriptor or "V"
};

// Parses a method signature such as "(ILjava/lang/String;)V"; nullopt when it is malformed.
std::optional<JavaSignature> parseJavaSignature(std::string_view signature);

// True for the parameter types a java.lang.String can be passed to.
bool javaTypeTakesString(std::string_view descriptor);

// Whether the arguments fit the parameters one for one: an int for each "I", a non-null reference
// for each parameter that takes a string. Any other parameter type cannot be passed.
bool javaArgsFit(const JavaSignature& signature, const std::vector<JavaArg>& args);

// Whether a class name can be looked up: not empty, no NUL byte, slash form (no '.').
bool javaClassNameValid(std::string_view className);

// Whether a lookup can be asked at all: names not empty and free of NUL bytes, the class in slash
// form (no '.'), the method not a constructor or initializer, the signature well-formed.
bool javaLookupNamesValid(std::string_view className, std::string_view method, std::string_view signature);

// The text in double quotes with '"' and '\' escaped; control characters are escaped as well
// (\n, \r, \t, \xHH) so that one trace event stays one line.
std::string quoteJavaString(std::string_view text);

// "CLASS METHOD SIGNATURE ARGS..." with ints in decimal and strings quoted.
std::string formatJavaCall(const JavaMethodInfo& info, const std::vector<JavaValue>& args);

// Emits "java CLASS METHOD SIGNATURE ARGS..." for a call that reached its method.
void traceJavaCall(const JavaMethodInfo& info, const std::vector<JavaValue>& args);
// Emits "java-missing CLASS METHOD SIGNATURE" for a lookup that failed.
void traceJavaMissing(std::string_view className, std::string_view method, std::string_view signature);

} // namespace eng
