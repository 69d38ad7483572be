/*
 * Changes go to an in-memory map and reach storage only when flush hands over to the virtual
 * persist, so a setBool without a later flush is lost with the store.
 */
#include "engine/store/SettingsStore.h"

#include "engine/base/Service.h"
#include "engine/base/Trace.h"

namespace eng {

namespace {
using Slot = ServiceSlot<SettingsStore, SettingsStore>;
} // namespace

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::instance() {
    return Slot::instance();
}

void SettingsStore::install(std::unique_ptr<SettingsStore> store) {
    Slot::install(std::move(store));
}

bool SettingsStore::getBool(const std::string& key) const {
    return getBool(key, false);
}

bool SettingsStore::getBool(const std::string& key, bool fallback) const {
    // Looking up with find, unlike operator[], adds no entry, so asking for a missing key never
    // puts it in the saved file.
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool SettingsStore::contains(const std::string& key) const {
    return values_.count(key) != 0;
}

void SettingsStore::setBool(const std::string& key, bool value) {
    // A key the file could not hold is refused here rather than written.
    if (!isValidSettingsKey(key)) return;
    values_[key] = value;
    Trace::emit("store", "set " + key + (value ? " true" : " false"));
}

void SettingsStore::flush() {
    // Emitted before persist, so the trace shows a flush even when saving fails.
    Trace::emit("store", "flush");
    persist();
}

} // namespace eng
