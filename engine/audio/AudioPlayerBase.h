// The part every audio backend shares: effect ids, volume clamping, the trace
// lines and the table of playing effects. A backend derives from this and
// overrides the device hooks only; the hooks are called after the
// bookkeeping has been updated and the trace line emitted.
#pragma once

#include "engine/audio/AudioPlayer.h"

#include <map>
#include <string>

namespace eng {

class AudioPlayerBase : public AudioPlayer {
  public:
    struct Effect {
        std::string file;
        bool loop = false;
        float pitch = 1;
        float pan = 0;
        float gain = 1;
    };
    using EffectTable = std::map<unsigned, Effect>;

    void playBackgroundMusic(const std::string& file, bool loop = true) final;
    void stopBackgroundMusic() final;
    bool isBackgroundMusicPlaying() const final { return musicPlaying_; }
    void setBackgroundMusicVolume(float v) final;
    float backgroundMusicVolume() const final { return musicVolume_; }

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1) final;
    void stopEffect(unsigned id) final;
    void stopAllEffects() final;
    void setEffectsVolume(float v) final;
    float effectsVolume() const final { return effectsVolume_; }

    void pauseAll() final;
    void resumeAll() final;
    bool isPaused() const { return paused_; }

    void end() final;

    // The effects playing now, by id.
    const EffectTable& playingEffects() const { return effects_; }
    // The file last given to playBackgroundMusic (kept after it stops).
    const std::string& backgroundMusicFile() const { return musicFile_; }
    bool backgroundMusicLoops() const { return musicLoop_; }
    // What an effect is heard at: its own gain times the effects volume;
    // 0 for an id that is not playing.
    float effectiveGain(unsigned id) const;

    // Clamps a volume or gain into 0..1; NaN gives 0.
    static float clampVolume(float v);

  protected:
    AudioPlayerBase() = default;

    // Device hooks; the defaults do nothing (the null player). A play hook
    // that fails returns false: the effect is then not kept as playing (its id
    // is still spent and stays unknown) and the music counts as stopped.
    virtual bool devicePlayMusic(const std::string& /*file*/, bool /*loop*/) { return true; }
    virtual void deviceStopMusic() {}
    virtual void deviceSetMusicVolume(float /*v*/) {}
    // `effect` holds the sanitised values; the level to play at is
    // effectiveGain(id).
    virtual bool devicePlayEffect(unsigned /*id*/, const Effect& /*effect*/) { return true; }
    virtual void deviceStopEffect(unsigned /*id*/) {}
    virtual void deviceStopAllEffects() {}
    // Must re-apply effectiveGain() to every playing effect.
    virtual void deviceSetEffectsVolume(float /*v*/) {}
    virtual void devicePauseAll() {}
    virtual void deviceResumeAll() {}
    // Stops the music and every effect (and may release the device).
    virtual void deviceEnd() {}

    // The device reports a natural end (a non-looping effect or track ran
    // out). Must be called on the main thread; a device whose callbacks come
    // from an audio thread queues them and delivers them from there.
    void effectFinished(unsigned id);
    void musicFinished();

    // The next id to try. Only for tests of the wrap-around; 0 is allowed and
    // is skipped as usual.
    void setNextEffectId(unsigned next) { nextId_ = next; }

  private:
    unsigned allocateId();

    std::string musicFile_;
    bool musicLoop_ = false;
    bool musicPlaying_ = false;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    bool paused_ = false;
    unsigned nextId_ = 1;
    EffectTable effects_;
};

} // namespace eng
