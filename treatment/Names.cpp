/*
 * Fills a printf pattern with one int, cutting the result to 95 characters.
 */
#include "treatment/Names.h"

#include <cstdio>

namespace treatment {

std::string numbered(const char* pattern, int n) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

} // namespace treatment
