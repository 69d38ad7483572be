// The engine's door to Java: look up a static method of a Java class, call it
// with int and string arguments, read back a string. Game code talks only to
// this interface; which backend answers (a recording table for tests, an
// embedded Java VM) is chosen by whoever installs it. No JNI type appears here,
// so game code compiles without jni.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace eng {

using JavaRef = void*;                          // opaque local reference
using JavaArg = std::variant<int32_t, JavaRef>; // int or an object (string) reference
// An argument as it reached the Java side: an int or the string's text.
using JavaValue = std::variant<int32_t, std::string>;

struct JavaMethodInfo {
    void* env = nullptr;
    JavaRef classRef = nullptr;
    void* methodId = nullptr;
    bool found = false;
    std::string className, methodName, signature; // kept for the trace
};

class JavaBridge {
  public:
    virtual ~JavaBridge();

    // The installed backend; until something is installed, a recording bridge
    // with no methods (every lookup misses).
    static JavaBridge& instance();
    // Replaces the installed backend; null brings back the default one.
    static void install(std::unique_ptr<JavaBridge> bridge);

    // className in slash form ("com/sdk/zindrel/ZindrelSDK"). On failure found=false and the trace
    // gets "java-missing CLASS METHOD SIGNATURE"; no Java exception is left pending. On success the
    // caller owns info.classRef and releases it with deleteLocalRef.
    virtual bool getStaticMethodInfo(JavaMethodInfo& info, const std::string& className,
                                     const std::string& method, const std::string& signature) = 0;

    // Calls a method whose signature returns V. Returns false when the call threw (the exception is
    // cleared), and also, without calling anything, when the info was not found on this thread or
    // the arguments do not fit the signature (an int for each I, a non-null string reference for
    // each object parameter that a string can be passed to).
    virtual bool callStaticVoidMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args) = 0;

    // Calls a method returning Ljava/lang/String; and gives its text as UTF-8. A null returned string
    // reads as "" (ok=true); a thrown exception or a refused call reads as "" with ok=false.
    virtual std::string callStaticStringMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args,
                                               bool* ok = nullptr) = 0;

    // A new string reference holding the UTF-8 text (invalid bytes become U+FFFD); null on failure.
    // Release it with deleteLocalRef once the call that needed it is done.
    virtual JavaRef newStringUTF(const JavaMethodInfo& info, const std::string& utf8) = 0;
    virtual void deleteLocalRef(const JavaMethodInfo& info, JavaRef ref) = 0;
};

} // namespace eng
