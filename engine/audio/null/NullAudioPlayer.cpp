/*
 * Defines the destructor of the silent player, whose playback hooks are the base class's defaults.
 */
#include "engine/audio/null/NullAudioPlayer.h"

namespace eng {

NullAudioPlayer::~NullAudioPlayer() = default;

} // namespace eng
