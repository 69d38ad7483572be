/*
 * Forwards lookup and replacement of the process-wide audio player to one ServiceSlot, which pairs
 * the AudioPlayer interface with NullAudioPlayer as its fallback.
 */
#include "engine/audio/AudioPlayer.h"

#include "engine/audio/null/NullAudioPlayer.h"
#include "engine/base/Service.h"

namespace eng {

namespace {
using Slot = ServiceSlot<AudioPlayer, NullAudioPlayer>;
} // namespace

AudioPlayer::~AudioPlayer() = default;

AudioPlayer& AudioPlayer::instance() {
    return Slot::instance();
}

void AudioPlayer::install(std::unique_ptr<AudioPlayer> player) {
    Slot::install(std::move(player));
}

} // namespace eng
