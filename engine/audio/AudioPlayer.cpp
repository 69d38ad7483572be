/*
 * Keeps the one process-wide player in a function-local static: instance() fills an empty slot
 * with a silent player on first use, and install() replaces the owner, again substituting a silent
 * one for null.
 */
#include "engine/audio/AudioPlayer.h"

#include "engine/audio/null/NullAudioPlayer.h"

namespace eng {

namespace {
std::unique_ptr<AudioPlayer>& installed() {
    static std::unique_ptr<AudioPlayer> player;
    return player;
}
} // namespace

AudioPlayer::~AudioPlayer() = default;

AudioPlayer& AudioPlayer::instance() {
    auto& player = installed();
    if (!player) player = std::make_unique<NullAudioPlayer>();
    return *player;
}

void AudioPlayer::install(std::unique_ptr<AudioPlayer> player) {
    installed() = player ? std::move(player) : std::make_unique<NullAudioPlayer>();
}

} // namespace eng
