// The audio player without a device: it keeps the state a real player would
// have (and emits the same trace lines), so tests and the headless program
// can see what the game asked for. Effects play until they are stopped;
// finishEffect() and finishMusic() stand in for a sound running out.
#pragma once

#include "engine/audio/AudioPlayerBase.h"

namespace eng {

class NullAudioPlayer : public AudioPlayerBase {
  public:
    NullAudioPlayer() = default;
    ~NullAudioPlayer() override;

    // As if the device reported the end of a non-looping sound.
    void finishEffect(unsigned id) { effectFinished(id); }
    void finishMusic() { musicFinished(); }

    using AudioPlayerBase::setNextEffectId;
};

} // namespace eng
