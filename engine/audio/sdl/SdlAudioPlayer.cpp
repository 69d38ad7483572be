/*
 * Plays music and effects through SDL2_mixer, tying effect ids to mixer channels in two tables:
 * owner_ leads from channel to id, channelOf_ from id to channel. The mixer's callbacks only leave
 * reports in globals, which pump() turns into effectFinished() and musicFinished() calls on the
 * base class. A channel is taken in devicePlayEffect() and, once playing, becomes free again only
 * when pump() has handled its end. When no device could be opened, the hooks leave the mixer
 * alone.
 */
#include "engine/audio/sdl/SdlAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "engine/base/Trace.h"
#include "engine/picture/Texture.h"

namespace eng {

namespace {

constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

// Filled by the mixer's audio thread (or by a halt on the main thread),
// emptied by pump().
std::mutex g_finishedMutex;
// Holds channel numbers, not effect ids, because the tables that map them belong to the main
// thread.
std::vector<int> g_finishedChannels;
std::atomic<bool> g_musicFinished{false};

// The mixer must not be called from inside this callback, so it only queues the channel.
void onChannelFinished(int channel) {
    std::lock_guard<std::mutex> lock(g_finishedMutex);
    g_finishedChannels.push_back(channel);
}

void onMusicFinished() {
    g_musicFinished = true;
}

// Standard error sent to /dev/null while it lives. Opening a sound device
// that is not there makes the sound libraries under SDL print lines of their
// own; the player says what happened in its one line instead.
class QuietStderr {
  public:
    QuietStderr() {
        // Flushed first so that text already buffered still reaches the real standard error.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved descriptor the redirection could not be undone, so a failed dup leaves
        // stderr as it is.
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        // Pushes out anything buffered during the quiet spell while it still goes to /dev/null.
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

int mixVolume(float v) {
    // MIX_MAX_VOLUME is 128, so 0.5 becomes 64 and 1 becomes 128.
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

} // namespace

SdlAudioPlayer::SdlAudioPlayer() {
    bool initialised = false;
    bool opened = false;
    {
        // The inner block ends before the messages below are printed; otherwise they would go to
        // /dev/null too.
        QuietStderr quiet;
        initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (initialised) {
            Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
            opened = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
        }
    }
    if (!initialised) {
        std::cerr << "vestrimo: no sound (" << SDL_GetError() << "); playing silently\n";
        return;
    }
    if (!opened) {
        std::cerr << "vestrimo: no sound device (" << Mix_GetError() << "); playing silently\n";
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    device_ = true;
    {
        // The queue is global and may hold channels from an earlier player, which would mean
        // nothing in the new owner_ table.
        std::lock_guard<std::mutex> lock(g_finishedMutex);
        g_finishedChannels.clear();
    }
    g_musicFinished = false;
    // Sized by what the mixer reports it allocated, so that an index into owner_ is a valid
    // channel number.
    owner_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
    Mix_ChannelFinished(&onChannelFinished);
    Mix_HookMusicFinished(&onMusicFinished);
}

SdlAudioPlayer::~SdlAudioPlayer() {
    if (!device_) return;
    // Callbacks go first, so the halts below queue no reports; sounds are halted before their data
    // is freed, and the data is freed before the mixer closes.
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [file, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> lock(g_finishedMutex);
    g_finishedChannels.clear();
}

void SdlAudioPlayer::pump() {
    if (!device_) return;
    std::vector<int> finished;
    {
        std::lock_guard<std::mutex> lock(g_finishedMutex);
        // Swapping keeps the lock short: the audio thread can go on reporting while this batch is
        // worked through.
        finished.swap(g_finishedChannels);
    }
    for (int channel : finished) {
        if (channel < 0 || static_cast<size_t>(channel) >= owner_.size()) continue;
        unsigned id = owner_[static_cast<size_t>(channel)];
        owner_[static_cast<size_t>(channel)] = 0;
        // Zero means that no effect holds this channel any more, so there is nothing to tell the
        // base class.
        if (!id) continue;
        channelOf_.erase(id);
        // A stopped effect was already dropped; this only frees its channel.
        effectFinished(id);
    }
    // exchange() reads and clears in one step, so an end reported in between is not lost.
    if (g_musicFinished.exchange(false)) musicFinished();
}

std::string SdlAudioPlayer::locate(const std::string& file) {
    std::string path = AssetPaths::find(file);
    // insert().second is true only for a name not yet in the set, which limits the trace to once
    // per file.
    if (path.empty() && reported_.insert(file).second) Trace::emit("missing", "sound " + file);
    return path;
}

Mix_Chunk* SdlAudioPlayer::chunk(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    std::string path = locate(file);
    if (path.empty()) return nullptr; // not cached: the file may still turn up
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) std::cerr << "vestrimo: cannot play sound " << file << " (" << Mix_GetError() << ")\n";
    // A failed load is cached as null as well, so the file is neither decoded nor reported again.
    chunks_[file] = c;
    return c;
}

// Takes the lowest free channel, or doubles the pool when all are busy: with 32 in use it asks for
// 64 and returns channel 32, the first new one. At kMaxChannels, or if the mixer grants no more,
// the result is -1 and the effect is not played.
int SdlAudioPlayer::freeChannel() {
    auto it = std::find(owner_.begin(), owner_.end(), 0u);
    if (it != owner_.end()) return static_cast<int>(it - owner_.begin());
    if (owner_.size() >= static_cast<size_t>(kMaxChannels)) return -1;
    size_t before = owner_.size();
    int now = Mix_AllocateChannels(static_cast<int>(std::min<size_t>(before * 2, kMaxChannels)));
    // The max keeps owner_ from shrinking and losing ids if the mixer returns fewer channels than
    // before.
    owner_.resize(static_cast<size_t>(std::max(now, static_cast<int>(before))), 0);
    return owner_.size() > before ? static_cast<int>(before) : -1;
}

void SdlAudioPlayer::applyGain(int channel, unsigned id) {
    Mix_Volume(channel, mixVolume(effectiveGain(id)));
}

bool SdlAudioPlayer::devicePlayEffect(unsigned id, const Effect& effect) {
    if (!device_) {
        // Looked up only for the missing-file trace; returning true keeps the effect in the base
        // table as if it were playing.
        locate(effect.file);
        return true;
    }
    Mix_Chunk* c = chunk(effect.file);
    if (!c) return false;
    // Ends reported before now belong to earlier sounds: settle them first.
    pump();
    int channel = freeChannel();
    if (channel < 0) return false;
    // Both tables are filled before playback starts, so an end reported right away can be matched
    // to this id.
    owner_[static_cast<size_t>(channel)] = id;
    channelOf_[id] = channel;
    applyGain(channel, id);
    // Pan -1..1 as left and right levels; the centre plays both in full.
    float pan = effect.pan;
    // A pan of 0.5 gives left 255 * 0.5, rounded to 128, and right 255, since 1 + pan is capped at
    // 1.
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 - pan)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 + pan)));
    Mix_SetPanning(channel, left, right);
    // Here the last argument counts repeats, so 0 plays once; -1 loops without end.
    if (Mix_PlayChannel(channel, c, effect.loop ? -1 : 0) < 0) {
        owner_[static_cast<size_t>(channel)] = 0;
        channelOf_.erase(id);
        return false;
    }
    return true;
}

void SdlAudioPlayer::deviceStopEffect(unsigned id) {
    auto it = channelOf_.find(id);
    // This also covers running without a device, when channelOf_ stays empty.
    if (it == channelOf_.end()) return;
    // The halt reports the end like a natural one; the channel stays taken
    // until pump() has seen that report.
    Mix_HaltChannel(it->second);
}

void SdlAudioPlayer::deviceStopAllEffects() {
    if (device_) Mix_HaltChannel(-1);
}

// The value is not needed, because the base class has stored it already and effectiveGain() reads
// it from there.
void SdlAudioPlayer::deviceSetEffectsVolume(float) {
    for (const auto& [id, channel] : channelOf_)
        applyGain(channel, id);
}

bool SdlAudioPlayer::devicePlayMusic(const std::string& file, bool loop) {
    // Done ahead of the device check so that a missing track is traced even when playing silently.
    std::string path = locate(file);
    if (!device_) return true;
    Mix_HaltMusic();
    g_musicFinished = false; // the halt's report is not about the new track
    if (music_) {
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    if (path.empty()) return false;
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        if (reported_.insert(file).second)
            std::cerr << "vestrimo: cannot play music " << file << " (" << Mix_GetError() << ")\n";
        return false;
    }
    // Applies the stored volume, which may have been set before this track was loaded.
    Mix_VolumeMusic(mixVolume(backgroundMusicVolume()));
    // Unlike the repeat count for effects, this one counts plays, so 1 means once.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) return false;
    // Starting a track clears the mixer's music pause, so a paused player has to pause it again.
    if (isPaused()) Mix_PauseMusic();
    return true;
}

void SdlAudioPlayer::deviceStopMusic() {
    if (!device_) return;
    Mix_HaltMusic();
    // The base class already counts the music as stopped, so the halt's own report is dropped.
    g_musicFinished = false;
}

void SdlAudioPlayer::deviceSetMusicVolume(float v) {
    if (device_) Mix_VolumeMusic(mixVolume(v));
}

void SdlAudioPlayer::devicePauseAll() {
    if (!device_) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void SdlAudioPlayer::deviceResumeAll() {
    if (!device_) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

void SdlAudioPlayer::deviceEnd() {
    if (!device_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    g_musicFinished = false;
    // Frees the halted channels now instead of at the next frame; the base table is already empty,
    // so effectFinished() finds nothing to erase.
    pump();
}

} // namespace eng
