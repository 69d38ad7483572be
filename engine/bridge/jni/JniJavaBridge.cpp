/*
 * Carries out the bridge's lookups and calls in a real Java VM through JNI. One host object serves
 * the whole process: the first bridge records the settings, and the VM is found or created when an
 * environment is first needed. A lookup stores the thread's JNIEnv and a local class reference in
 * the info; each call then checks signature, thread and arguments against that info, traces itself
 * and only after that enters Java. Pending exceptions are cleared around JNI work so that one
 * operation does not disturb the next.
 */
#include "engine/bridge/jni/JniJavaBridge.h"

#include "engine/bridge/JavaCallSupport.h"
#include "engine/bridge/Utf16.h"

#include <jni.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace eng {

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_8;

// On Linux the first thread's id equals the process id, which is what this compares.
bool isPrimordialThread() {
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

// Detaches a thread that the bridge attached when the thread ends. The process's first thread
// lives as long as the process and stays attached.
struct ThreadAttachment {
    // Stays null on threads the bridge did not attach, so an attachment made by other code is left
    // alone.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
// Thread-local because DetachCurrentThread acts on the calling thread; the destructor runs on the
// very thread that is ending.
thread_local ThreadAttachment t_attachment;

void clearPending(JNIEnv* env) {
    // Most JNI functions must not be called while an exception is pending.
    if (env->ExceptionCheck()) env->ExceptionClear();
}

// The process-wide VM. Never destroyed: a VM cannot be created again once it is gone, and
// threads may still be detaching while the process exits.
class JvmHost {
  public:
    static JvmHost& get() {
        static JvmHost* host = new JvmHost;
        return *host;
    }

    void configure(const std::vector<std::string>& classPath, const std::vector<std::string>& options) {
        std::lock_guard lock(mutex_);
        // The first settings win. Later bridges with equal settings pass silently, and different
        // ones only cause the message.
        if (!configured_) {
            configured_ = true;
            classPath_ = classPath;
            options_ = options;
        } else if (classPath != classPath_ || options != options_) {
            std::fprintf(stderr,
                         "JniJavaBridge: the Java VM is shared; the settings of the first bridge apply\n");
        }
    }

    // The VM, created or found on first use; null when there is none to be had.
    JavaVM* vm() {
        // This acquire load pairs with the release store at the end, so a thread that sees the VM
        // without locking also sees stringClass_ set.
        if (JavaVM* vm = vm_.load(std::memory_order_acquire)) return vm;
        std::lock_guard lock(mutex_);
        // Another thread may have finished the work while this one waited for the lock, and the
        // lock already provides the ordering.
        if (JavaVM* vm = vm_.load(std::memory_order_relaxed)) return vm;
        if (failed_) return nullptr;

        JavaVM* vm = nullptr;
        JNIEnv* env = nullptr;
        jsize count = 0;
        // A VM already running in the process is joined rather than replaced, and the recorded
        // class path and options then have no effect on it.
        if (JNI_GetCreatedJavaVMs(&vm, 1, &count) == JNI_OK && count > 0 && vm) {
            env = envOf(vm);
            if (!env) {
                error_ = "cannot attach to the running Java VM";
                return nullptr;
            }
        } else {
            // failed_ stays unset here, so a call made after a bridge has been configured can
            // still start the VM.
            if (!configured_) {
                error_ = "no Java VM runs and no bridge gave a class path to start one";
                return nullptr;
            }
            vm = create(env);
            if (!vm) {
                failed_ = true; // a process gets one attempt
                return nullptr;
            }
        }
        jclass local = env->FindClass("java/lang/String");
        if (local) {
            // A local reference is valid only on this thread, whereas the global one lets every
            // thread test arguments against the class.
            stringClass_ = static_cast<jclass>(env->NewGlobalRef(local));
            env->DeleteLocalRef(local);
        }
        clearPending(env);
        if (!stringClass_) {
            error_ = "java/lang/String is not available";
            failed_ = true;
            return nullptr;
        }
        // Published last, once everything that lock-free readers rely on is in place.
        vm_.store(vm, std::memory_order_release);
        return vm;
    }

    // The calling thread's environment, attaching the thread when needed.
    JNIEnv* env() {
        JavaVM* vm = this->vm();
        return vm ? envOf(vm) : nullptr;
    }

    // The calling thread's environment if it is attached; never attaches.
    JNIEnv* envIfAttached() {
        JavaVM* vm = vm_.load(std::memory_order_acquire);
        if (!vm) return nullptr;
        JNIEnv* env = nullptr;
        return vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) == JNI_OK ? env : nullptr;
    }

    // Read without a lock, so it is meaningful only after vm() or env() has returned non-null.
    jclass stringClass() const { return stringClass_; }
    bool running() const { return vm_.load(std::memory_order_acquire) != nullptr; }
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    static JNIEnv* envOf(JavaVM* vm) {
        JNIEnv* env = nullptr;
        jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
        if (rc == JNI_OK) return env;
        // Only a detached thread is worth attaching; other codes, such as an unsupported JNI
        // version, give null.
        return rc == JNI_EDETACHED ? attach(vm) : nullptr;
    }

    // Attaches a thread that is not attached yet; the bridge detaches it when it ends.
    static JNIEnv* attach(JavaVM* vm) {
        JNIEnv* env = nullptr;
        JavaVMAttachArgs args{kJniVersion, const_cast<char*>("vestrimo-native"), nullptr};
        // A daemon thread does not hold up a shutdown of the VM.
        if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
        if (!isPrimordialThread()) t_attachment.vm = vm;
        return env;
    }

    // Runs with mutex_ held by vm(). On success the calling thread is attached and env is set; on
    // failure error_ tells why.
    JavaVM* create(JNIEnv*& env) {
        std::string classPath;
        for (const std::string& entry : classPath_) {
            // The separator inside an entry would split it into other entries.
            if (entry.empty() || entry.find(':') != std::string::npos ||
                entry.find('\0') != std::string::npos) {
                std::fprintf(stderr, "JniJavaBridge: class path entry skipped: %s\n", entry.c_str());
                continue;
            }
            if (!classPath.empty()) classPath += ':';
            classPath += entry;
        }
        std::vector<std::string> options{"-Djava.class.path=" + classPath,
                                         "-Xrs", // leave SIGINT, SIGTERM, SIGQUIT to the program
                                         "-Xss1m",
                                         "-Xms8m",
                                         "-Xmx128m",
                                         "-XX:+UseSerialGC",
                                         "-Djava.awt.headless=true"};
        // The caller's options come last because HotSpot lets the last of a repeated setting win,
        // so an own -Xmx overrides the default above.
        options.insert(options.end(), options_.begin(), options_.end());
        std::vector<JavaVMOption> jopts(options.size());
        for (size_t i = 0; i < options.size(); ++i) {
            // The option table points into these strings, so the vector must not change until the
            // VM has been created.
            jopts[i].optionString = options[i].data();
            jopts[i].extraInfo = nullptr;
        }
        JavaVMInitArgs args{};
        args.version = kJniVersion;
        args.nOptions = static_cast<jint>(jopts.size());
        args.options = jopts.data();
        // An option the VM does not know makes the creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        jint rc = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
        if (rc != JNI_OK || !vm || !env) {
            error_ = "JNI_CreateJavaVM failed with code " + std::to_string(rc);
            return nullptr;
        }
        // Creating the VM attaches the calling thread as well, so it needs the same detaching at
        // its end as one that went through attach().
        if (!isPrimordialThread()) t_attachment.vm = vm;
        return vm;
    }

    // Guards the settings, the creation of the VM and error_; vm_ is atomic so that the usual path
    // needs no lock.
    std::mutex mutex_;
    std::atomic<JavaVM*> vm_{nullptr};
    bool configured_ = false;
    // Once set, vm() returns null for the rest of the process.
    bool failed_ = false;
    std::vector<std::string> classPath_, options_;
    std::string error_;
    jclass stringClass_ = nullptr;
};

// The string's text as UTF-8; false when it cannot be read.
bool readString(JNIEnv* env, jstring s, std::string& out) {
    // Counts UTF-16 units, so a character outside the BMP counts as two.
    jsize length = env->GetStringLength(s);
    std::vector<jchar> units(static_cast<size_t>(length));
    if (length > 0) env->GetStringRegion(s, 0, length, units.data());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return false;
    }
    out = utf16ToUtf8(std::u16string(units.begin(), units.end()));
    return true;
}

// Checks a call against its info and turns the arguments into JNI values and trace values.
bool prepareCall(const JavaMethodInfo& info, const std::vector<JavaArg>& args, bool wantString, JNIEnv*& env,
                 std::vector<jvalue>& jargs, std::vector<JavaValue>& values) {
    if (!info.found || !info.classRef || !info.methodId) return false;
    auto sig = parseJavaSignature(info.signature);
    // The two kinds of call use different JNI functions, so the result type has to match exactly;
    // "(I)I" is refused for both.
    if (!sig || (wantString ? sig->result != kJavaStringType : sig->result != "V")) return false;
    if (!javaArgsFit(*sig, args)) return false;
    JvmHost& host = JvmHost::get();
    env = host.env();
    // Local references belong to the thread that made them.
    if (!env || env != info.env) return false;
    clearPending(env);
    jargs.assign(args.size(), jvalue{});
    values.clear();
    for (size_t i = 0; i < args.size(); ++i) {
        if (const int32_t* v = std::get_if<int32_t>(&args[i])) {
            jargs[i].i = *v;
            values.emplace_back(*v);
            continue;
        }
        auto ref = static_cast<jobject>(std::get<JavaRef>(args[i]));
        // IsInstanceOf answers true for a null reference, so this test relies on javaArgsFit
        // having refused null before.
        if (!env->IsInstanceOf(ref, host.stringClass())) return false;
        std::string text;
        // The text is read back from the Java object, so the trace shows what the method receives.
        if (!readString(env, static_cast<jstring>(ref), text)) return false;
        jargs[i].l = ref;
        values.emplace_back(std::move(text));
    }
    return true;
}

} // namespace

JniJavaBridge::JniJavaBridge(std::vector<std::string> classPath, std::vector<std::string> vmOptions) {
    JvmHost::get().configure(classPath, vmOptions);
}

JniJavaBridge::~JniJavaBridge() = default;

bool JniJavaBridge::start() {
    // Asking for the environment finds or creates the VM and attaches the calling thread, so a
    // caller can have this done ahead of the first lookup.
    return JvmHost::get().env() != nullptr;
}

bool JniJavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const std::string& className,
                                        const std::string& method, const std::string& signature) {
    // Every early return thus leaves found false and the pointers null. A class reference still
    // held in info is forgotten here, so release it before reusing the info.
    info = JavaMethodInfo{};
    info.className = className;
    info.methodName = method;
    info.signature = signature;
    auto missing = [&] {
        traceJavaMissing(className, method, signature);
        return false;
    };
    // Checked before the host is asked, so a malformed request does not start a VM.
    if (!javaLookupNamesValid(className, method, signature)) return missing();
    JNIEnv* env = JvmHost::get().env();
    if (!env) return missing();
    clearPending(env);
    // On a native thread with no Java caller, FindClass uses the system class loader and hence the
    // class path the VM was started with.
    jclass cls = env->FindClass(className.c_str());
    if (!cls || env->ExceptionCheck()) {
        clearPending(env);
        if (cls) env->DeleteLocalRef(cls);
        return missing();
    }
    // Also runs the class's static initializer; one that throws makes the lookup fail.
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    // The info has not taken over the class reference yet, so it must be released here.
    if (!id || env->ExceptionCheck()) {
        clearPending(env);
        env->DeleteLocalRef(cls);
        return missing();
    }
    // The environment doubles as a mark of the owning thread: prepareCall refuses the info on any
    // other one.
    info.env = env;
    info.classRef = cls;
    info.methodId = reinterpret_cast<void*>(id);
    info.found = true;
    return true;
}

bool JniJavaBridge::callStaticVoidMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args) {
    JNIEnv* env = nullptr;
    std::vector<jvalue> jargs;
    std::vector<JavaValue> values;
    if (!prepareCall(info, args, false, env, jargs, values)) return false;
    // Traced after the checks but before the call, so a call that throws still appears and events
    // emitted during it follow its line.
    traceJavaCall(info, values);
    env->CallStaticVoidMethodA(static_cast<jclass>(info.classRef), reinterpret_cast<jmethodID>(info.methodId),
                               jargs.data());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return false;
    }
    return true;
}

std::string JniJavaBridge::callStaticStringMethod(const JavaMethodInfo& info,
                                                  const std::vector<JavaArg>& args, bool* ok) {
    // Set up front so that each early return reports failure without further code.
    if (ok) *ok = false;
    JNIEnv* env = nullptr;
    std::vector<jvalue> jargs;
    std::vector<JavaValue> values;
    if (!prepareCall(info, args, true, env, jargs, values)) return {};
    traceJavaCall(info, values);
    jobject result = env->CallStaticObjectMethodA(static_cast<jclass>(info.classRef),
                                                  reinterpret_cast<jmethodID>(info.methodId), jargs.data());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        if (result) env->DeleteLocalRef(result);
        return {};
    }
    std::string text;
    // A null result skips the reading and counts as success with empty text.
    if (result) {
        bool read = readString(env, static_cast<jstring>(result), text);
        env->DeleteLocalRef(result);
        if (!read) return {};
    }
    if (ok) *ok = true;
    return text;
}

JavaRef JniJavaBridge::newStringUTF(const JavaMethodInfo& info, const std::string& utf8) {
    JNIEnv* env = JvmHost::get().env();
    // An info without an environment is accepted; the new string then simply belongs to the
    // current thread.
    if (!env || (info.env && info.env != env)) return nullptr;
    clearPending(env);
    // Through UTF-16 rather than NewStringUTF, which reads "modified UTF-8": that would stop at a
    // NUL byte and garble characters outside the BMP.
    std::u16string text = utf8ToUtf16(utf8);
    // jchar and char16_t are distinct types of the same width, so the units are copied over one by
    // one.
    std::vector<jchar> units(text.begin(), text.end());
    jstring s = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (!s || env->ExceptionCheck()) {
        clearPending(env);
        if (s) env->DeleteLocalRef(s);
        return nullptr;
    }
    return s;
}

void JniJavaBridge::deleteLocalRef(const JavaMethodInfo& info, JavaRef ref) {
    if (!ref) return;
    // Does not attach or start anything, since a thread without an environment holds no local
    // references to delete.
    JNIEnv* env = JvmHost::get().envIfAttached();
    if (!env || (info.env && info.env != env)) return;
    env->DeleteLocalRef(static_cast<jobject>(ref));
}

bool JniJavaBridge::registerNatives(const std::string& className, const std::vector<NativeMethod>& methods) {
    if (!javaClassNameValid(className) || methods.empty()) return false;
    std::vector<JNINativeMethod> table;
    table.reserve(methods.size());
    for (const NativeMethod& m : methods) {
        // All entries are checked before the VM is touched, and a single bad one refuses the whole
        // list.
        if (m.name.empty() || m.name.find('\0') != std::string::npos || !m.function) return false;
        if (m.signature.find('\0') != std::string::npos || !parseJavaSignature(m.signature)) return false;
        // The table borrows the caller's strings, which outlive the RegisterNatives call; the
        // casts are needed because the JNI struct has non-const members.
        table.push_back(JNINativeMethod{const_cast<char*>(m.name.c_str()),
                                        const_cast<char*>(m.signature.c_str()), m.function});
    }
    JNIEnv* env = JvmHost::get().env();
    if (!env) return false;
    clearPending(env);
    jclass cls = env->FindClass(className.c_str());
    if (!cls || env->ExceptionCheck()) {
        clearPending(env);
        if (cls) env->DeleteLocalRef(cls);
        return false;
    }
    jint rc = env->RegisterNatives(cls, table.data(), static_cast<jint>(table.size()));
    // Has to be worked out before clearPending, which would erase the sign of a failure.
    bool good = rc == JNI_OK && !env->ExceptionCheck();
    clearPending(env);
    // The registration belongs to the class itself, so the local reference is no longer needed.
    env->DeleteLocalRef(cls);
    return good;
}

bool JniJavaBridge::vmRunning() {
    // Only looks at the published VM and does not start one.
    return JvmHost::get().running();
}

std::string JniJavaBridge::vmError() {
    return JvmHost::get().error();
}

bool JniJavaBridge::exceptionPending() {
    JNIEnv* env = JvmHost::get().envIfAttached();
    // Reports without clearing. Exceptions are pending per thread, so an unattached thread has
    // none.
    return env && env->ExceptionCheck();
}

} // namespace eng
