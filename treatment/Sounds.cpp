/*
 * Passes sound calls on to the shared audio player; stopSound takes the id that playSound
 * returned.
 */
#include "treatment/Sounds.h"

#include "engine/audio/AudioPlayer.h"

namespace treatment {

unsigned playSound(const std::string& file, bool loop) {
    return eng::AudioPlayer::instance().playEffect(file, loop, 1, 0, 1);
}

void stopSound(unsigned id) {
    eng::AudioPlayer::instance().stopEffect(id);
}

void stopAllSounds() {
    eng::AudioPlayer::instance().stopAllEffects();
}

} // namespace treatment
