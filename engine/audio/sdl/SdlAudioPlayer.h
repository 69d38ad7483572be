// The audio player on a real sound device, through SDL2_mixer: one music
// track and any number of effects, each on a mixer channel of its own.
//
// Files are found on the asset path; MP3, OGG and WAV play where the mixer
// supports them. A sound whose file is missing is silent and traced once as
// `missing sound FILE`; one that exists but cannot be decoded is silent and
// reported once on stderr. Without a sound device everything still works
// and nothing is heard.
//
// The mixer reports the natural end of an effect or of the music from its
// audio thread; those reports are queued and handed to the player's
// bookkeeping on the main thread by pump(), which the frame loop calls every
// frame (and which runs before every new effect, so a channel is never
// handed out while the end of its last sound is still queued).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioPlayerBase.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace eng {

class SdlAudioPlayer : public AudioPlayerBase {
  public:
    // Opens the default sound device (silently without one).
    SdlAudioPlayer();
    ~SdlAudioPlayer() override;

    // Delivers the ends of sounds the mixer reported since the last call.
    void pump();
    // A sound device is open.
    bool hasDevice() const { return device_; }
    // Mixer channels allocated now.
    int channelCount() const { return static_cast<int>(owner_.size()); }

  protected:
    bool devicePlayMusic(const std::string& file, bool loop) override;
    void deviceStopMusic() override;
    void deviceSetMusicVolume(float v) override;
    bool devicePlayEffect(unsigned id, const Effect& effect) override;
    void deviceStopEffect(unsigned id) override;
    void deviceStopAllEffects() override;
    void deviceSetEffectsVolume(float v) override;
    void devicePauseAll() override;
    void deviceResumeAll() override;
    void deviceEnd() override;

  private:
    // The file's full path, or empty (traced once) when it is missing.
    std::string locate(const std::string& file);
    Mix_Chunk* chunk(const std::string& file);
    int freeChannel();
    void applyGain(int channel, unsigned id);

    bool device_ = false;
    std::set<std::string> reported_;
    std::map<std::string, Mix_Chunk*> chunks_; // null: could not be read
    _Mix_Music* music_ = nullptr;
    std::vector<unsigned> owner_; // per channel: the effect id playing there, 0 when free
    std::map<unsigned, int> channelOf_;
};

} // namespace eng
