/*
 * Looks each setting up in the process environment and falls back to its compiled-in default;
 * class paths also get their dots turned into slashes, while the store address skips that step and
 * keeps its dots.
 */
#include "shell/AppSettings.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string fromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // The null test comes first: getenv returns null for an unset variable, which must not be
    // dereferenced.
    if (!value || !*value) return fallback;
    return value;
}

std::string classPath(const char* variable, const char* fallback) {
    std::string path = fromEnvironment(variable, fallback);
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

} // namespace

std::string AppSettings::sdkClass() {
    return classPath("VESTRIMO_SDK_CLASS", kDefaultSdkClass);
}
std::string AppSettings::activityClass() {
    return classPath("VESTRIMO_ACTIVITY_CLASS", kDefaultActivityClass);
}
std::string AppSettings::storePageUrl() {
    return fromEnvironment("VESTRIMO_STORE_URL", kDefaultStoreUrl);
}
