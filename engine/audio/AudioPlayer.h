// The audio player the game talks to: one looping background track and any
// number of sound effects, each with its own volume. The player in use is a
// process-wide instance; a backend (the device player, or the null player in
// tests and the headless program) is installed at start-up.
//
// All calls are made from the main thread.
#pragma once

#include <memory>
#include <string>

namespace eng {

class AudioPlayer {
  public:
    virtual ~AudioPlayer();

    // The installed backend. Until something is installed this is a
    // NullAudioPlayer, so the game can always play sounds.
    static AudioPlayer& instance();
    // Replaces (and destroys) the current backend; references obtained from
    // instance() before the call are no longer valid. An empty pointer puts a
    // fresh NullAudioPlayer back.
    static void install(std::unique_ptr<AudioPlayer> player);

    // Starts `file` as the background track, replacing the one playing.
    virtual void playBackgroundMusic(const std::string& file, bool loop = true) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    // Volumes are 0..1; values outside are clamped (NaN counts as 0).
    virtual void setBackgroundMusicVolume(float v) = 0;
    virtual float backgroundMusicVolume() const = 0;

    // Starts an effect and returns its id, which is never 0, so 0 can stand
    // for "no effect" in the caller's fields.
    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                                float gain = 1) = 0;
    // Stops one effect; an unknown (finished, stopped or never issued) id is
    // a no-op.
    virtual void stopEffect(unsigned id) = 0;
    // Stops every effect; the background music goes on.
    virtual void stopAllEffects() = 0;
    // Also applies to the effects already playing.
    virtual void setEffectsVolume(float v) = 0;
    virtual float effectsVolume() const = 0;

    virtual void pauseAll() {}
    virtual void resumeAll() {}

    // Stops everything (music and effects). Called when the app object goes.
    virtual void end() = 0;
};

} // namespace eng
