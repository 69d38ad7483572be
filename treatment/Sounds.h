// Sound effects as the treatment scenes play them: by file name, pitch 1,
// pan 0, gain 1.
#pragma once

#include <string>

namespace treatment {

unsigned playSound(const std::string& file, bool loop = false);
void stopSound(unsigned id);
// Stops every effect (looping showers and clocks included); music goes on.
void stopAllSounds();

} // namespace treatment
