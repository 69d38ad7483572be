#include "engine/audio/AudioPlayerBase.h"

#include "engine/base/Trace.h"

#include <cmath>

namespace eng {

namespace {

const char* loopFlag(bool loop) {
    return loop ? "loop=1" : "loop=0";
}

// Pitch is a playback-rate factor: anything not a positive finite number
// plays at the normal rate.
float sanePitch(float pitch) {
    return std::isfinite(pitch) && pitch > 0 ? pitch : 1.0f;
}

// Pan runs from -1 (left) to 1 (right); NaN is centred.
float sanePan(float pan) {
    if (std::isnan(pan)) return 0;
    return pan < -1 ? -1.0f : (pan > 1 ? 1.0f : pan);
}

} // namespace

float AudioPlayerBase::clampVolume(float v) {
    if (!(v > 0)) return 0; // also NaN
    return v > 1 ? 1.0f : v;
}

void AudioPlayerBase::playBackgroundMusic(const std::string& file, bool loop) {
    Trace::emit("music", "play " + file + " " + loopFlag(loop));
    musicFile_ = file;
    musicLoop_ = loop;
    musicPlaying_ = devicePlayMusic(file, loop);
}

void AudioPlayerBase::stopBackgroundMusic() {
    Trace::emit("music", "stop");
    musicPlaying_ = false;
    deviceStopMusic();
}

void AudioPlayerBase::setBackgroundMusicVolume(float v) {
    musicVolume_ = clampVolume(v);
    Trace::emit("music", "volume " + formatNumber(musicVolume_, 2));
    deviceSetMusicVolume(musicVolume_);
}

unsigned AudioPlayerBase::allocateId() {
    // Counting up never hands out an id twice until the counter wraps past
    // UINT_MAX; from then on 0 and the ids still playing are skipped.
    for (;;) {
        const unsigned id = nextId_++;
        if (id != 0 && !effects_.contains(id)) return id;
    }
}

unsigned AudioPlayerBase::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const unsigned id = allocateId();
    Trace::emit("effect", "play " + file + " " + loopFlag(loop) + " id=" + std::to_string(id));
    Effect effect{file, loop, sanePitch(pitch), sanePan(pan), clampVolume(gain)};
    auto it = effects_.insert_or_assign(id, std::move(effect)).first;
    // By id, not by iterator: the hook may already have reported the end.
    if (!devicePlayEffect(id, it->second)) effects_.erase(id);
    return id;
}

void AudioPlayerBase::stopEffect(unsigned id) {
    auto it = effects_.find(id);
    if (it == effects_.end()) return;
    Trace::emit("effect", "stop id=" + std::to_string(id));
    effects_.erase(it);
    deviceStopEffect(id);
}

void AudioPlayerBase::stopAllEffects() {
    Trace::emit("effects", "stop-all");
    effects_.clear();
    deviceStopAllEffects();
}

void AudioPlayerBase::setEffectsVolume(float v) {
    effectsVolume_ = clampVolume(v);
    Trace::emit("effects", "volume " + formatNumber(effectsVolume_, 2));
    deviceSetEffectsVolume(effectsVolume_);
}

void AudioPlayerBase::pauseAll() {
    paused_ = true;
    devicePauseAll();
}

void AudioPlayerBase::resumeAll() {
    paused_ = false;
    deviceResumeAll();
}

void AudioPlayerBase::end() {
    Trace::emit("audio", "end");
    musicPlaying_ = false;
    paused_ = false;
    effects_.clear();
    deviceEnd();
}

float AudioPlayerBase::effectiveGain(unsigned id) const {
    auto it = effects_.find(id);
    return it == effects_.end() ? 0.0f : it->second.gain * effectsVolume_;
}

void AudioPlayerBase::effectFinished(unsigned id) {
    effects_.erase(id);
}

void AudioPlayerBase::musicFinished() {
    musicPlaying_ = false;
}

} // namespace eng
