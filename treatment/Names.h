// Numbered picture names ("HairSpaPenalTool_%d.png" with 3), formatted the
// printf way.
#pragma once

#include <string>

namespace treatment {

std::string numbered(const char* pattern, int n);

} // namespace treatment
