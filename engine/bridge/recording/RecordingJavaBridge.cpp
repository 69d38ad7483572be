/*
 * Answers bridge calls from an in-memory table instead of a Java VM. A lookup turns a table entry
 * into an info holding this bridge's address, a fresh class reference and the entry's id. Both
 * call methods pass that info through prepare, which checks it against the tables and resolves the
 * arguments, then through invoke, which logs the call and runs the handler. Class and string
 * references share one table, so an info can be called only until its class reference is deleted.
 */
#include "engine/bridge/recording/RecordingJavaBridge.h"

#include "engine/bridge/JavaCallSupport.h"
#include "engine/bridge/Utf16.h"

#include <atomic>
#include <stdexcept>

namespace eng {

namespace {
// References are numbers dressed as pointers; nothing ever dereferences them.
constexpr uintptr_t kRefStride = 16;
uintptr_t refKey(JavaRef ref) {
    return reinterpret_cast<uintptr_t>(ref);
}
// Numbered across all bridges, so that one bridge never mistakes another's reference for its own.
std::atomic<uintptr_t> g_nextRef{1};
} // namespace

RecordingJavaBridge::RecordingJavaBridge() = default;
RecordingJavaBridge::~RecordingJavaBridge() = default;

void RecordingJavaBridge::addMethod(const std::string& className, const std::string& method,
                                    const std::string& signature, Handler handler) {
    // Checked before the table is touched, so a bad name or signature leaves it as it was.
    if (!javaLookupNamesValid(className, method, signature))
        throw std::invalid_argument("RecordingJavaBridge: bad method " + className + " " + method + " " +
                                    signature);
    Key key{className, method, signature};
    auto it = methods_.find(key);
    // Replacing keeps the id, so infos looked up earlier stay good and reach the new handler. A
    // method removed and added again gets a new id, and prepare then refuses the old infos.
    if (it != methods_.end())
        it->second.handler = std::move(handler);
    else
        methods_.emplace(std::move(key), Method{nextMethodId_++, std::move(handler)});
}

void RecordingJavaBridge::removeMethod(const std::string& className, const std::string& method,
                                       const std::string& signature) {
    methods_.erase(Key{className, method, signature});
}

bool RecordingJavaBridge::hasMethod(const std::string& className, const std::string& method,
                                    const std::string& signature) const {
    return methods_.count(Key{className, method, signature}) != 0;
}

JavaRef RecordingJavaBridge::newRef(bool isClass, std::string text) {
    // Counting starts at 1, so keys run 16, 32, 48 and a null reference matches none of them.
    uintptr_t key = g_nextRef.fetch_add(1, std::memory_order_relaxed) * kRefStride;
    refs_.emplace(key, Ref{isClass, std::move(text)});
    return reinterpret_cast<JavaRef>(key);
}

bool RecordingJavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const std::string& className,
                                              const std::string& method, const std::string& signature) {
    // The names are filled in even when the lookup fails; env, classRef, methodId and found are
    // set only past the check below.
    info = JavaMethodInfo{};
    info.className = className;
    info.methodName = method;
    info.signature = signature;
    auto it = methods_.find(Key{className, method, signature});
    if (it == methods_.end() || !javaLookupNamesValid(className, method, signature)) {
        traceJavaMissing(className, method, signature);
        return false;
    }
    info.env = this;
    // A class looked up twice gets two references, and each needs its own deleteLocalRef.
    info.classRef = newRef(true, className);
    info.methodId = reinterpret_cast<void*>(it->second.id);
    info.found = true;
    return true;
}

// The first check that fails refuses the call before anything is logged, though values may be
// partly filled by then. The result points into methods_ and is good only until that entry is
// removed.
const RecordingJavaBridge::Method* RecordingJavaBridge::prepare(const JavaMethodInfo& info,
                                                                const std::vector<JavaArg>& args,
                                                                bool wantString,
                                                                std::vector<JavaValue>& values) const {
    if (!info.found || info.env != this) return nullptr;
    // The class reference must still be alive, as with a real VM.
    auto cls = refs_.find(refKey(info.classRef));
    if (cls == refs_.end() || !cls->second.isClass || cls->second.text != info.className) return nullptr;
    auto it = methods_.find(Key{info.className, info.methodName, info.signature});
    if (it == methods_.end() || reinterpret_cast<void*>(it->second.id) != info.methodId) return nullptr;
    auto sig = parseJavaSignature(info.signature);
    // A method whose result is neither a string nor V is refused by both call methods.
    if (!sig || (wantString ? sig->result != kJavaStringType : sig->result != "V")) return nullptr;
    if (!javaArgsFit(*sig, args)) return nullptr;
    values.clear();
    for (const JavaArg& arg : args) {
        if (const int32_t* i = std::get_if<int32_t>(&arg)) {
            values.emplace_back(*i);
            continue;
        }
        // A null or deleted reference has no entry, so it is refused as an argument.
        auto ref = refs_.find(refKey(std::get<JavaRef>(arg)));
        if (ref == refs_.end() || ref->second.isClass) return nullptr; // only our own strings
        values.emplace_back(ref->second.text);
    }
    return &it->second;
}

JavaResult RecordingJavaBridge::invoke(const JavaMethodInfo& info, const Method& method,
                                       std::vector<JavaValue> values) {
    traceJavaCall(info, values);
    Handler handler = method.handler; // the handler may change the table while it runs
    // Logged before the handler runs, so calls the handler makes itself come after this one.
    calls_.push_back(JavaCallRecord{info.className, info.methodName, info.signature, values});
    if (!handler) return {};
    return handler(values); // our own copy: the handler may call again and grow the log
}

bool RecordingJavaBridge::callStaticVoidMethod(const JavaMethodInfo& info, const std::vector<JavaArg>& args) {
    std::vector<JavaValue> values;
    const Method* method = prepare(info, args, false, values);
    if (!method) return false;
    return !invoke(info, *method, std::move(values)).threw;
}

std::string RecordingJavaBridge::callStaticStringMethod(const JavaMethodInfo& info,
                                                        const std::vector<JavaArg>& args, bool* ok) {
    // Refused, throwing and null-returning calls all give an empty string; ok is true only for the
    // last of these, or for a real string.
    if (ok) *ok = false;
    std::vector<JavaValue> values;
    const Method* method = prepare(info, args, true, values);
    if (!method) return {};
    JavaResult result = invoke(info, *method, std::move(values));
    if (result.threw) return {};
    if (ok) *ok = true;
    return result.value.value_or(std::string());
}

JavaRef RecordingJavaBridge::newStringUTF(const JavaMethodInfo& info, const std::string& utf8) {
    // An info with a null env is accepted here, though prepare would refuse to call it.
    if (info.env && info.env != this) return nullptr;
    // Stored as Java would hold it: malformed UTF-8 comes back with U+FFFD in its place.
    return newRef(false, utf16ToUtf8(utf8ToUtf16(utf8)));
}

void RecordingJavaBridge::deleteLocalRef(const JavaMethodInfo& info, JavaRef ref) {
    if (info.env && info.env != this) return;
    // Deleting twice does nothing: numbers are not handed out again, so a late delete cannot hit a
    // newer reference.
    refs_.erase(refKey(ref));
}

} // namespace eng
