// The Java bridge backed by a real Java VM embedded in this process. The VM
// is one per process and shared by every JniJavaBridge: the first use (a
// lookup, a string, registerNatives) creates it with the class path of the
// first bridge constructed, or attaches to a VM that already runs in the
// process. Any thread may use the bridge; a thread is attached to the VM on
// its first call and detached when it ends. An info is only good on the
// thread that looked it up.
#pragma once

#include "engine/bridge/JavaBridge.h"

#include <string>
#include <vector>

namespace eng {

// One native method of a Java class: its name, its JNI signature and the C function
// (JNIEXPORT ... JNICALL f(JNIEnv*, jclass, ...)) that implements it.
struct NativeMethod {
    std::string name;
    std::string signature;
    void* function = nullptr;
};

class JniJavaBridge : public JavaBridge {
  public:
    // classPath: jars and folders, in search order. vmOptions are passed to the VM after the
    // bridge's own (a class path, -Xrs, a small heap), so they may override them. Both only count
    // for the bridge whose settings create the VM.
    explicit JniJavaBridge(std::vector<std::string> classPath, std::vector<std::string> vmOptions = {});
    ~JniJavaBridge() override;

    bool getStaticMethodInfo(JavaMethodInfo& info, const std::string& className, const std::string& method,
                             const std::string& signature) override;
    bool callStaticVoidMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args) override;
    std::string callStaticStringMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args,
                                       bool* ok = nullptr) override;
    JavaRef newStringUTF(const JavaMethodInfo& info, const std::string& utf8) override;
    void deleteLocalRef(const JavaMethodInfo& info, JavaRef ref) override;

    // Starts (or finds) the VM now; false when it cannot be had (see vmError).
    bool start();

    // Binds C functions to the native methods of a Java class (slash form) in the shared VM, which
    // does not look up natives in the main program by itself. False, with no exception left
    // pending, when there is no VM yet and no bridge to create one, the class is missing, or a
    // method is not a native method of that class.
    static bool registerNatives(const std::string& className, const std::vector<NativeMethod>& methods);

    // Whether the shared VM runs; why it could not be created or configured, if so.
    static bool vmRunning();
    static std::string vmError();
    // Whether a Java exception is pending on the calling thread (the bridge leaves none).
    static bool exceptionPending();
};

} // namespace eng
