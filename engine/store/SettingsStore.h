// The key-value settings store: a handful of booleans the game keeps between
// runs (first launch, music and sound switches, finished levels).
//
// The game writes a key and flushes at once. A missing key reads as false.
// The default store lives in memory only; the program installs a
// FileSettingsStore at start-up to make the settings last.
//
// Keys: any non-empty sequence of bytes except TAB, CR, LF and NUL. setBool
// with any other key (empty, or holding one of those bytes) is ignored: the
// key is neither stored nor traced, so the file never holds a line it could
// not read back.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class SettingsStore {
  public:
    SettingsStore() = default;
    virtual ~SettingsStore();

    // The store the game uses; until one is installed, an in-memory store.
    // A reference taken from here is valid until the next install().
    static SettingsStore& instance();
    // Replaces the store the game uses (the old one is destroyed without a
    // flush). Installing null puts a fresh in-memory store in its place.
    static void install(std::unique_ptr<SettingsStore> store);

    // A missing key reads as false (or as `fallback`).
    bool getBool(const std::string& key) const;
    bool getBool(const std::string& key, bool fallback) const;
    bool contains(const std::string& key) const;
    // Traces "store set KEY true|false". A key that isValidSettingsKey()
    // refuses is ignored (nothing stored, nothing traced).
    void setBool(const std::string& key, bool value);
    // Traces "store flush", then persists the whole store.
    void flush();
    const std::map<std::string, bool>& values() const { return values_; }

  protected:
    // Memory store: nothing to do.
    virtual void persist() {}
    std::map<std::string, bool> values_;
};

// The largest settings file read: far above any real one (a few hundred
// bytes). A larger file is unreadable like a corrupt one.
inline constexpr size_t kMaxSettingsFileBytes = 1u << 20;

// A store kept in one text file (see parseSettings for the format).
//
// Writing: each flush writes the whole store to "<path>.tmp" beside the file,
// fsyncs it, renames it over the file and fsyncs the folder, creating the
// folder first if needed. A crash mid-write therefore leaves either the old
// or the new file, never a torn one. A failed write leaves the old file as it
// was, removes the temporary file, prints one line on stderr and lets the
// game go on (lastFlushOk() tells).
//
// Loading (in the constructor): a leftover "<path>.tmp" from an interrupted
// write is removed, and the file itself is read. A file that cannot be read,
// is larger than kMaxSettingsFileBytes or does not parse reads as an empty
// store and is moved aside to
// "<path>.corrupt" (or "<path>.corrupt.N" when that name is taken) so its
// bytes are kept. Should moving it aside fail, later flushes try again and
// refuse to overwrite it until it is out of the way. A folder, device, FIFO
// or socket at the path is never moved nor written over: such a store is not
// saved (the program refuses a folder given as its store up front).
//
// The destructor does not flush: the game flushes after every write.
class FileSettingsStore : public SettingsStore {
  public:
    explicit FileSettingsStore(std::filesystem::path path);
    FileSettingsStore(const FileSettingsStore&) = delete;
    FileSettingsStore& operator=(const FileSettingsStore&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // What happened at load: Loaded, Missing (fresh), Corrupt (kept aside).
    enum class LoadResult { Loaded, Missing, Corrupt };
    LoadResult loadResult() const { return loadResult_; }
    // Where a corrupt file was moved, empty if none.
    std::filesystem::path keptAsidePath() const { return keptAside_; }
    // Whether the last flush reached the disk (true before any flush).
    bool lastFlushOk() const { return lastFlushOk_; }

  protected:
    void persist() override;

  private:
    void load();
    bool keepAside();
    bool writeFile();

    std::filesystem::path path_;
    LoadResult loadResult_ = LoadResult::Missing;
    std::filesystem::path keptAside_;
    bool mustKeepAside_ = false;
    bool lastFlushOk_ = true;
};

// $XDG_DATA_HOME/vestrimo/settings.txt when XDG_DATA_HOME is an absolute
// path, else $HOME/.local/share/vestrimo/settings.txt (the home folder from
// the user database when HOME is unset or empty).
std::filesystem::path defaultSettingsPath();

// Whether `key` can be stored: non-empty, no TAB, CR, LF or NUL.
bool isValidSettingsKey(std::string_view key);

// The file format, version 1:
//
//   vestrimo-settings 1\n
//   KEY\t0|1\n            one line per key
//
// Every line, the last included, ends with LF (a file cut short is refused);
// no blank lines, no CR, nothing around the value. Keys must be valid (see
// isValidSettingsKey) and appear once each. The writer sorts keys by byte
// value; the reader accepts any order.
//
// Returns nullopt when the text is not a valid store file.
std::optional<std::map<std::string, bool>> parseSettings(std::string_view text);
// Writes the format above; keys that isValidSettingsKey refuses are left out.
std::string serializeSettings(const std::map<std::string, bool>& values);

} // namespace eng
