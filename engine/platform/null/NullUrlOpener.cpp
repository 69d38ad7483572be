/*
 * Records each address, repeats included, and returns the preset result.
 */
#include "engine/platform/null/NullUrlOpener.h"

namespace eng {

bool NullUrlOpener::open(const std::string& url) {
    opened_.push_back(url);
    return result_;
}

} // namespace eng
