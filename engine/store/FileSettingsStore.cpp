// The file-backed settings store (POSIX file calls, for fsync and rename).
#include "engine/store/SettingsStore.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace fs = std::filesystem;

namespace {

// How many numbered "<path>.corrupt.N" names are tried before giving up.
constexpr int kMaxKeptAside = 1000;

void warn(const char* what, const fs::path& path, int error) {
    std::fprintf(stderr, "vestrimo: settings: %s %s: %s\n", what, path.c_str(), std::strerror(error));
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

fs::path folderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Makes a rename or creation in `folder` survive a crash. Some file systems
// refuse to sync a folder; the file itself is already on disk then.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus readWholeFile(const fs::path& path, std::string& text) {
    // Non-blocking open so a FIFO planted at the path cannot hang start-up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
        warn("cannot open", path, errno);
        return ReadStatus::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    auto tooLarge = [&] {
        std::fprintf(stderr, "vestrimo: settings: %s is larger than %zu bytes\n", path.c_str(),
                     kMaxSettingsFileBytes);
        ::close(fd);
        return ReadStatus::Failed;
    };
    if (static_cast<uintmax_t>(info.st_size) > kMaxSettingsFileBytes) return tooLarge();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // The file may have grown since fstat.
            if (text.size() + static_cast<size_t>(n) > kMaxSettingsFileBytes) return tooLarge();
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            warn("cannot read", path, errno);
            ::close(fd);
            return ReadStatus::Failed;
        }
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Renames `from` to `to` unless `to` exists; false with errno EEXIST if it does.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
        // The file system cannot do it atomically: check, then rename.
#endif
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

FileSettingsStore::FileSettingsStore(fs::path path) : path_(std::move(path)) {
    load();
}

void FileSettingsStore::load() {
    // A leftover from a write that never reached its rename: the file itself
    // still holds the last complete store.
    const fs::path temp = withSuffix(path_, ".tmp");
    struct stat info {};
    if (::lstat(temp.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(temp.c_str());

    std::string text;
    switch (readWholeFile(path_, text)) {
    case ReadStatus::Missing:
        loadResult_ = LoadResult::Missing;
        return;
    case ReadStatus::Ok:
        if (auto values = parseSettings(text)) {
            values_ = std::move(*values);
            loadResult_ = LoadResult::Loaded;
            return;
        }
        break;
    case ReadStatus::Failed:
        break;
    }
    loadResult_ = LoadResult::Corrupt;
    mustKeepAside_ = true;
    keepAside();
}

bool FileSettingsStore::keepAside() {
    // Only a file (or a link) is ours to move: a folder, a device, a FIFO or
    // a socket named as the store (--store /dev/null, say) stays where it is,
    // and the store is then never written.
    struct stat info {};
    const bool there = ::lstat(path_.c_str(), &info) == 0;
    if (there && S_ISDIR(info.st_mode)) {
        std::fprintf(stderr,
                     "vestrimo: settings: %s is a folder, not a settings file; settings are not saved\n",
                     path_.c_str());
        return false;
    }
    if (there && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        std::fprintf(stderr, "vestrimo: settings: %s is not a file; settings are not saved\n", path_.c_str());
        return false;
    }
    for (int n = 0; n < kMaxKeptAside; ++n) {
        const fs::path target =
            withSuffix(path_, n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n));
        if (renameNoReplace(path_, target)) {
            keptAside_ = target;
            mustKeepAside_ = false;
            syncFolder(folderOf(path_));
            std::fprintf(stderr, "vestrimo: settings: unreadable %s moved to %s\n", path_.c_str(),
                         target.c_str());
            return true;
        }
        if (errno == ENOENT) { // gone meanwhile: nothing left to protect
            mustKeepAside_ = false;
            return true;
        }
        if (errno != EEXIST) break;
    }
    warn("cannot move aside", path_, errno);
    return false;
}

void FileSettingsStore::persist() {
    lastFlushOk_ = writeFile();
}

bool FileSettingsStore::writeFile() {
    // Never write over a file whose bytes could not be read and kept.
    if (mustKeepAside_ && !keepAside()) {
        std::fprintf(stderr, "vestrimo: settings: not saved, %s is still in the way\n", path_.c_str());
        return false;
    }

    const fs::path folder = folderOf(path_);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        warn("cannot create folder", folder, ec.value());
        return false;
    }

    const fs::path temp = withSuffix(path_, ".tmp");
    ::unlink(temp.c_str()); // O_EXCL below: never write through something left there
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        warn("cannot create", temp, errno);
        return false;
    }

    int error = 0;
    if (!writeAll(fd, serializeSettings(values_)) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path_.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        warn("cannot save", path_, error);
        return false;
    }
    syncFolder(folder);
    return true;
}

fs::path defaultSettingsPath() {
    const fs::path tail = fs::path("vestrimo") / "settings.txt";
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
        return fs::path(data) / tail;

    fs::path home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) {
        home = user->pw_dir;
    } else {
        home = ".";
    }
    return home / ".local" / "share" / tail;
}

} // namespace eng
