// The recording bridge set up to behave like vestrimo/test/BridgeProbe, so the
// contract runs against it without a Java VM.
#pragma once

#include "engine/bridge/Utf16.h"
#include "engine/bridge/recording/RecordingJavaBridge.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace bridge_test {

// Holds the state of the imitated Java class together with the factory for a bridge onto it. The
// handlers keep references into this object, so it must outlive the bridge that make returns and
// must stay at the same address meanwhile.
struct RecordingBackend {
    struct Probe {
        int pings = 0;
        std::string lastInt, lastBox;
        // Optional, because a string that was never set has to differ from an empty one. lastInt
        // and lastBox are plain strings, so their getters give empty text before the first call.
        std::optional<std::string> lastString, value;
    };
    Probe probe;

    // Registers one handler per Java method. The take and set handlers write into probe, the
    // getters read it back, and the caller owns the returned bridge.
    std::unique_ptr<eng::JavaBridge> make() {
        using eng::JavaResult;
        using Args = std::vector<eng::JavaValue>;
        auto bridge = std::make_unique<eng::RecordingJavaBridge>();
        const std::string c = "vestrimo/test/BridgeProbe";
        const std::string getter = "()Ljava/lang/String;";
        Probe& p = probe;
        // Both accessors throw on misuse: at when the argument is absent, std::get when it is not
        // an int.
        auto i = [](const Args& a, size_t n) { return std::get<int32_t>(a.at(n)); };
        bridge->addMethod(c, "reset", "()V", [&p](const Args&) -> JavaResult {
            // Assigns in place, so the references captured by the other handlers stay valid.
            p = Probe{};
            return {};
        });
        bridge->addMethod(c, "ping", "()V", [&p](const Args&) -> JavaResult {
            ++p.pings;
            return {};
        });
        bridge->addMethod(c, "takeInt", "(I)V", [&p, i](const Args& a) -> JavaResult {
            p.lastInt = std::to_string(i(a, 0));
            return {};
        });
        bridge->addMethod(c, "takeBox", "(IIII)V", [&p, i](const Args& a) -> JavaResult {
            p.lastBox = std::to_string(i(a, 0)) + " " + std::to_string(i(a, 1)) + " " +
                        std::to_string(i(a, 2)) + " " + std::to_string(i(a, 3));
            return {};
        });
        bridge->addMethod(c, "takeString", "(Ljava/lang/String;)V", [&p](const Args& a) -> JavaResult {
            p.lastString = std::get<std::string>(a.at(0));
            return {};
        });
        bridge->addMethod(c, "setValue", "(Ljava/lang/String;)V", [&p](const Args& a) -> JavaResult {
            p.value = std::get<std::string>(a.at(0));
            return {};
        });
        bridge->addMethod(c, "getValue", getter, [&p](const Args&) -> JavaResult { return p.value; });
        bridge->addMethod(c, "nothing", getter, [](const Args&) -> JavaResult { return std::nullopt; });
        bridge->addMethod(c, "fail", "()V", [](const Args&) -> JavaResult { return eng::javaThrow; });
        bridge->addMethod(c, "failString", getter, [](const Args&) -> JavaResult { return eng::javaThrow; });
        bridge->addMethod(c, "echo", "(I)Ljava/lang/String;",
                          [i](const Args& a) -> JavaResult { return "echo " + std::to_string(i(a, 0)); });
        bridge->addMethod(c, "pingCount", getter,
                          [&p](const Args&) -> JavaResult { return std::to_string(p.pings); });
        bridge->addMethod(c, "lastInt", getter, [&p](const Args&) -> JavaResult { return p.lastInt; });
        bridge->addMethod(c, "lastBox", getter, [&p](const Args&) -> JavaResult { return p.lastBox; });
        bridge->addMethod(c, "lastString", getter, [&p](const Args&) -> JavaResult { return p.lastString; });
        bridge->addMethod(c, "lastStringUnits", getter, [&p](const Args&) -> JavaResult {
            // Writes each UTF-16 unit as four hex digits, separated by spaces: U+1F600 is a
            // surrogate pair and reads "d83d de00". An empty string gives empty text, while an
            // unset one gives the word null.
            if (!p.lastString) return "null";
            std::string out;
            for (char16_t u : eng::utf8ToUtf16(*p.lastString)) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(u));
                if (!out.empty()) out += ' ';
                out += buf;
            }
            return out;
        });
        return bridge;
    }
    // No Java VM runs here, so a handler that returns javaThrow leaves no exception pending.
    bool exceptionPending() { return false; }
};

} // namespace bridge_test
