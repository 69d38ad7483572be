// A Java bridge without Java: a table of the methods that "exist", each with a
// handler standing in for the Java code, and a log of the calls that reached
// them. Scene tests install one to see what the game asks of the Java side.
// Meant for one thread (a handler may call back into the bridge).
#pragma once

#include "engine/bridge/JavaBridge.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace eng {

// Stands for "the Java method threw".
struct JavaThrow {};
inline constexpr JavaThrow javaThrow{};

// What a handler gives back: a string, a null string (std::nullopt, also what a void method
// returns), or javaThrow.
struct JavaResult {
    JavaResult() = default;
    JavaResult(std::nullopt_t) {}
    JavaResult(std::string text) : value(std::move(text)) {}
    JavaResult(const char* text) : value(std::string(text)) {}
    JavaResult(std::optional<std::string> text) : value(std::move(text)) {}
    JavaResult(JavaThrow) : threw(true) {}

    std::optional<std::string> value;
    bool threw = false;
};

struct JavaCallRecord {
    std::string className, methodName, signature;
    std::vector<JavaValue> args;
    bool operator==(const JavaCallRecord&) const = default;
};

class RecordingJavaBridge : public JavaBridge {
  public:
    using Handler = std::function<JavaResult(const std::vector<JavaValue>&)>;

    RecordingJavaBridge();
    ~RecordingJavaBridge() override;

    // Makes the static method exist; an empty handler returns null (or nothing, for V). Adding the
    // same method again replaces its handler. The signature must be well-formed.
    void addMethod(const std::string& className, const std::string& method, const std::string& signature,
                   Handler handler = {});
    void removeMethod(const std::string& className, const std::string& method, const std::string& signature);
    bool hasMethod(const std::string& className, const std::string& method,
                   const std::string& signature) const;

    // Calls that reached a handler, in order (a call that threw included).
    const std::vector<JavaCallRecord>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Class and string references handed out and not yet deleted: a caller that forgets a
    // deleteLocalRef shows up here.
    size_t liveRefCount() const { return refs_.size(); }

    bool getStaticMethodInfo(JavaMethodInfo& info, const std::string& className, const std::string& method,
                             const std::string& signature) override;
    bool callStaticVoidMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args) override;
    std::string callStaticStringMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args,
                                       bool* ok = nullptr) override;
    // Refused (null) for an info from another bridge.
    JavaRef newStringUTF(const JavaMethodInfo& info, const std::string& utf8) override;
    void deleteLocalRef(const JavaMethodInfo& info, JavaRef ref) override;

  private:
    using Key = std::tuple<std::string, std::string, std::string>;
    struct Method {
        uintptr_t id;
        Handler handler;
    };
    struct Ref {
        bool isClass;
        std::string text; // class name or string contents
    };

    // Finds the method and resolves the arguments; nullptr when the call is refused.
    const Method* prepare(const JavaMethodInfo& info, const std::vector<JavaArg>& args, bool wantString,
                          std::vector<JavaValue>& values) const;
    JavaResult invoke(const JavaMethodInfo& info, const Method& method, std::vector<JavaValue> values);
    JavaRef newRef(bool isClass, std::string text);

    std::map<Key, Method> methods_;
    std::map<uintptr_t, Ref> refs_;
    std::vector<JavaCallRecord> calls_;
    uintptr_t nextMethodId_ = 1;
};

} // namespace eng
