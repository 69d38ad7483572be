/*
 * Checks how named booleans are parsed, written out, held in memory and kept in a file. The text
 * format is strict: a header line, then lines of key, tab, 0 or 1. A FileSettingsStore loads its
 * file when it is built and saves on flush by way of a temporary file; content it cannot accept is
 * moved aside. A second store on the same path plays the part of the next run. The trace sink, the
 * installed store and the environment are shared by the process, so tests that change them reset
 * them afterwards.
 */
#include "engine/store/SettingsStore.h"

#include "engine/base/Trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using eng::FileSettingsStore;
using eng::SettingsStore;
using Values = std::map<std::string, bool>;

namespace {

// Binary mode brings the bytes back unchanged. A missing file reads as an empty string, so a
// comparison with non-empty text also proves that the file is there.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. Parent folders are not created and a failed open goes unreported,
// so the folder has to exist already. The view carries its length, which lets the bytes include
// NULs.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets a fresh folder of its own, removed afterwards.
class StoreFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vestrimo-store-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why the pattern is a string of our own. A
        // failure here is fatal, so the test body does not run without its folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "settings.txt";
    }
    void TearDown() override {
        std::error_code ec;
        // A test may stop while the folder is still read-only, and then its files could not be
        // deleted. Giving the owner full rights first makes the removal work; the error codes keep
        // both calls from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path file_;
};

// Collects the trace lines for the duration of a test.
class TraceCapture {
  public:
    TraceCapture() {
        // The sink holds this object's address, so a capture must stay where it was built. A
        // second capture would take over the sink, so a test uses one at a time.
        eng::Trace::setSink([this](const eng::TraceEvent& e) { lines.push_back(e.kind + " " + e.details); });
    }
    // The body runs before the members are destroyed, so the sink is gone before the vector it
    // writes to.
    ~TraceCapture() { eng::Trace::setSink({}); }
    std::vector<std::string> lines;
};

} // namespace

// ---- the file format -------------------------------------------------------

struct ParseCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    // A string rather than a char pointer, so that a case can contain a NUL byte.
    std::string text;
    std::optional<Values> expected; // nullopt: must be refused
};

class ParseSettings : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSettings, ReadsOrRefuses) {
    const ParseCase& c = GetParam();
    // The optional keeps two outcomes apart: a header alone gives an empty map, while a refused
    // text gives nullopt.
    EXPECT_EQ(eng::parseSettings(c.text), c.expected);
}

using namespace std::string_literals;
// The newline belongs to the header: the same text without it is refused, as is one with another
// version number or a CR before the newline.
const std::string kHead = "vestrimo-settings 1\n";

// Parsing is all or nothing: one bad line refuses the whole text, so "CutInKey" gives nullopt
// although its first line is fine. A key may hold spaces, '=' and bytes above 0x7f, but it may not
// be empty or contain a tab, CR, LF or NUL. A repeated key is refused even when both values agree.
// The NUL case needs the s suffix, since a plain literal would end at the NUL when turned into a
// string.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSettings,
    ::testing::Values(ParseCase{"HeaderOnly", kHead, Values{}},
                      ParseCase{"TwoKeys", kHead + "isMusicOn\t1\nisSoundOn\t0\n",
                                Values{{"isMusicOn", true}, {"isSoundOn", false}}},
                      ParseCase{"AnyOrder", kHead + "b\t1\na\t0\n", Values{{"a", false}, {"b", true}}},
                      ParseCase{"OddBytesInKey", kHead + "a key =\x01\xff\xc3\xa9\t1\n",
                                Values{{"a key =\x01\xff\xc3\xa9", true}}},
                      ParseCase{"Empty", "", std::nullopt},
                      ParseCase{"HeaderWithoutNewline", "vestrimo-settings 1", std::nullopt},
                      ParseCase{"WrongVersion", "vestrimo-settings 2\nk\t1\n", std::nullopt},
                      ParseCase{"WrongName", "vestrimo-setting 1\nk\t1\n", std::nullopt},
                      ParseCase{"HeaderCrlf", "vestrimo-settings 1\r\nk\t1\n", std::nullopt},
                      ParseCase{"NoHeader", "k\t1\n", std::nullopt},
                      ParseCase{"MissingFinalNewline", kHead + "k\t1", std::nullopt},
                      ParseCase{"CutInKey", kHead + "a\t1\nisMus", std::nullopt},
                      ParseCase{"ValueTrue", kHead + "k\ttrue\n", std::nullopt},
                      ParseCase{"ValueTwo", kHead + "k\t2\n", std::nullopt},
                      ParseCase{"ValueEmpty", kHead + "k\t\n", std::nullopt},
                      ParseCase{"ValueWithSpace", kHead + "k\t1 \n", std::nullopt},
                      ParseCase{"ValueWithTab", kHead + "k\t1\t\n", std::nullopt},
                      ParseCase{"NoTab", kHead + "k 1\n", std::nullopt},
                      ParseCase{"EmptyKey", kHead + "\t1\n", std::nullopt},
                      ParseCase{"BlankLine", kHead + "a\t1\n\nb\t0\n", std::nullopt},
                      ParseCase{"CrlfLine", kHead + "k\t1\r\n", std::nullopt},
                      ParseCase{"CrInKey", kHead + "a\rb\t1\n", std::nullopt},
                      ParseCase{"NulInKey", kHead + "a\0b\t1\n"s, std::nullopt},
                      ParseCase{"DuplicateSameValue", kHead + "k\t1\nk\t1\n", std::nullopt},
                      ParseCase{"DuplicateOtherValue", kHead + "k\t1\nk\t0\n", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(SerializeSettings, WritesHeaderAndSortedLines) {
    const Values values{
        {"isSoundOn", false}, {"IsViewDone_10", true}, {"isMusicOn", true}, {"IsViewDone_2", false}};
    EXPECT_EQ(eng::serializeSettings(values),
              "vestrimo-settings 1\nIsViewDone_10\t1\nIsViewDone_2\t0\nisMusicOn\t1\nisSoundOn\t0\n");
    // No values still give a header, which the parser accepts as an empty store.
    EXPECT_EQ(eng::serializeSettings({}), kHead);
}

// A single such key would make the parser refuse the whole file and lose the good ones with it.
// Leaving it out costs just that key: here "ok" survives.
TEST(SerializeSettings, LeavesOutKeysItCouldNotReadBack) {
    const Values values{{"", true},     {"a\tb", true},  {"a\nb", true},
                        {"a\rb", true}, {"a\0b"s, true}, {"ok", true}};
    EXPECT_EQ(eng::serializeSettings(values), kHead + "ok\t1\n");
}

TEST(SerializeSettings, RoundTripsThroughTheParser) {
    const Values values{
        {"\x01\x7f\x80\xfe\xff", true}, {" spaces  and = signs ", false}, {"isMusicOn", true}};
    // Control bytes, bytes that are not valid UTF-8 and spaces at the ends of a key have to come
    // back unchanged, as the format has no escaping.
    EXPECT_EQ(eng::parseSettings(eng::serializeSettings(values)), values);
}

// ---- the in-memory store ---------------------------------------------------

TEST(MemoryStore, SetGetContainsAndFallback) {
    SettingsStore store;
    EXPECT_FALSE(store.getBool("isMusicOn")); // missing reads as false
    EXPECT_TRUE(store.getBool("isMusicOn", true));
    EXPECT_FALSE(store.contains("isMusicOn"));

    store.setBool("isMusicOn", true);
    store.setBool("isSoundOn", false);
    EXPECT_TRUE(store.getBool("isMusicOn"));
    EXPECT_FALSE(store.getBool("isSoundOn", true)); // stored false beats the fallback
    EXPECT_TRUE(store.contains("isSoundOn"));

    store.setBool("isMusicOn", false);
    // The memory store has no file to write, so flushing leaves its values as they are.
    store.flush();
    EXPECT_EQ(store.values(), (Values{{"isMusicOn", false}, {"isSoundOn", false}}));
}

// The memory store follows the file's key rules, so a bad key fails in the same way with either
// store instead of working until the next run. The call is dropped whole: nothing is stored and no
// trace line appears.
TEST(MemoryStore, IgnoresKeysTheFileCouldNotHold) {
    TraceCapture trace;
    SettingsStore store;
    // The s suffix keeps the part after the NUL; a plain literal would turn into the key "a",
    // which is allowed.
    for (const std::string& key : {""s, "a\tb"s, "a\nb"s, "a\rb"s, "a\0b"s})
        store.setBool(key, true);
    EXPECT_TRUE(store.values().empty());
    EXPECT_TRUE(trace.lines.empty());
}

// The trace records calls, not changes: setting the same value twice gives two lines. Scripts that
// compare traces would notice if repeated sets were skipped.
TEST(MemoryStore, TracesEachSetAndFlush) {
    TraceCapture trace;
    SettingsStore store;
    store.setBool("isMusicOn", true);
    store.flush();
    store.setBool("IsViewDone_3", false);
    store.setBool("IsViewDone_3", false);
    store.flush();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"store set isMusicOn true", "store flush",
                                                     "store set IsViewDone_3 false",
                                                     "store set IsViewDone_3 false", "store flush"}));
}

TEST(InstalledStore, StartsInMemoryAndInstallReplacesIt) {
    // An earlier test may have left a store installed, so this one starts by dropping it.
    SettingsStore::install(nullptr);
    SettingsStore& first = SettingsStore::instance();
    EXPECT_TRUE(first.values().empty());
    first.setBool("isSoundOn", true);
    EXPECT_TRUE(SettingsStore::instance().getBool("isSoundOn")); // the same store each time

    auto replacement = std::make_unique<SettingsStore>();
    replacement->setBool("isMusicOn", true);
    // The address is taken before the move empties the unique_ptr, so that it can be compared
    // afterwards.
    SettingsStore* raw = replacement.get();
    // Ownership passes to the installed slot and the store there before is replaced, so the
    // reference named first must not be used from here on.
    SettingsStore::install(std::move(replacement));
    EXPECT_EQ(&SettingsStore::instance(), raw);
    EXPECT_FALSE(SettingsStore::instance().getBool("isSoundOn"));

    SettingsStore::install(nullptr); // back to a fresh memory store
    EXPECT_TRUE(SettingsStore::instance().values().empty());
}

// ---- the file store --------------------------------------------------------

TEST_F(StoreFolder, TwoRunsOnOneFileRoundTrip) {
    {
        // The inner scope stands for the first run: its store is gone before the second is built,
        // so the second can know the values from the file alone.
        FileSettingsStore first(file_);
        EXPECT_EQ(first.loadResult(), FileSettingsStore::LoadResult::Missing);
        first.setBool("isGameLaunchFirstTime", true);
        first.setBool("isMusicOn", true);
        first.setBool("isSoundOn", false);
        first.flush();
        EXPECT_TRUE(first.lastFlushOk());
    }
    FileSettingsStore second(file_);
    EXPECT_EQ(second.loadResult(), FileSettingsStore::LoadResult::Loaded);
    EXPECT_EQ(second.values(),
              (Values{{"isGameLaunchFirstTime", true}, {"isMusicOn", true}, {"isSoundOn", false}}));
    EXPECT_FALSE(second.getBool("IsViewDone_1")); // never written: false
    EXPECT_FALSE(second.contains("IsViewDone_1"));
    EXPECT_TRUE(second.keptAsidePath().empty());

    second.setBool("isMusicOn", false);
    second.flush();
    // The fallback is true, so a result of false proves that the stored value was read. With the
    // default fallback a lost key would look the same.
    EXPECT_FALSE(FileSettingsStore(file_).getBool("isMusicOn", true));
    // The temporary file becomes the settings file by a rename, so nothing is left under its name
    // after a flush that worked.
    EXPECT_FALSE(fs::exists(fs::path(file_.string() + ".tmp")));
}

TEST_F(StoreFolder, UnflushedWritesAreNotSaved) {
    {
        FileSettingsStore store(file_);
        store.setBool("isMusicOn", true);
        store.flush();
        store.setBool("isSoundOn", true); // no flush before the "run" ends
    }
    // Destroying a store does not save it. A caller that wants its last changes kept has to call
    // flush before the store goes away.
    EXPECT_FALSE(FileSettingsStore(file_).contains("isSoundOn"));
}

TEST_F(StoreFolder, MissingFileIsAFreshStoreAndFlushCreatesTheFolders) {
    const fs::path deep = dir_ / "data" / "vestrimo" / "settings.txt";
    FileSettingsStore store(deep);
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Missing);
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(fs::exists(deep)); // loading writes nothing
    EXPECT_EQ(store.path(), deep);

    // Flush makes the missing folders, here two levels, and writes a header even though no value
    // was set. The next load then finds a valid file rather than a missing one.
    store.flush();
    EXPECT_TRUE(store.lastFlushOk());
    EXPECT_EQ(readFile(deep), kHead);
}

TEST_F(StoreFolder, CorruptFileReadsEmptyIsKeptAsideAndIsReplacedOnFlush) {
    // The header is right and the value "maybe" is not, so the parser refuses the text as a whole.
    // The trailing NUL and 0xff check that the bytes are kept as they are.
    const std::string garbage = "vestrimo-settings 1\nisMusicOn\tmaybe\n\x00\xff"s;
    writeFile(file_, garbage);

    FileSettingsStore store(file_);
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Corrupt);
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.getBool("isMusicOn"));
    const fs::path aside = dir_ / "settings.txt.corrupt";
    EXPECT_EQ(store.keptAsidePath(), aside);
    EXPECT_EQ(readFile(aside), garbage);
    // The bad file is moved at load time, not copied. The later flush then writes to a free name
    // and cannot destroy the bytes somebody may want to rescue.
    EXPECT_FALSE(fs::exists(file_));

    store.setBool("isSoundOn", true);
    store.flush();
    EXPECT_TRUE(store.lastFlushOk());
    FileSettingsStore next(file_);
    EXPECT_EQ(next.loadResult(), FileSettingsStore::LoadResult::Loaded);
    EXPECT_EQ(next.values(), (Values{{"isSoundOn", true}}));
    EXPECT_EQ(readFile(aside), garbage); // the kept bytes stay as they were
}

// The first free name is taken: ".corrupt" and ".corrupt.1" are in use, so the third file becomes
// ".corrupt.2". A rename onto a name in use would silently replace an earlier kept file.
TEST_F(StoreFolder, SecondCorruptFileGetsANumberedName) {
    writeFile(dir_ / "settings.txt.corrupt", "first");
    writeFile(dir_ / "settings.txt.corrupt.1", "second");
    writeFile(file_, "third");

    FileSettingsStore store(file_);
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Corrupt);
    EXPECT_EQ(store.keptAsidePath(), dir_ / "settings.txt.corrupt.2");
    EXPECT_EQ(readFile(dir_ / "settings.txt.corrupt"), "first");
    EXPECT_EQ(readFile(dir_ / "settings.txt.corrupt.1"), "second");
    EXPECT_EQ(readFile(dir_ / "settings.txt.corrupt.2"), "third");
}

// What stands at the path is not a regular file, so the store leaves it alone: it reports Corrupt,
// keeps nothing aside and refuses to flush. Renaming a finished temporary file over the FIFO would
// replace it with a plain file. An ordinary open of a FIFO for reading waits for a writer, so a
// store that simply opened the path would hang here.
TEST_F(StoreFolder, AFolderDeviceOrFifoAtThePathIsNeitherMovedNorWrittenOver) {
    // A folder given as the store, and what `--store /dev/null` would do to the
    // device, on a FIFO that any user can make.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        // Looks for what was made, by kind: the folder must still have its inner folder, and the
        // FIFO must still be a FIFO.
        std::function<bool(const fs::path&)> stillThere;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
         [](const fs::path& p) { return fs::is_directory(p / "inside"); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same path, so what the one before made has to go first.
        fs::remove_all(dir_ / "x");
        const fs::path path = dir_ / "x" / "settings.txt";
        fs::create_directories(path.parent_path());
        c.make(path);
        FileSettingsStore store(path);
        EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Corrupt);
        EXPECT_TRUE(store.keptAsidePath().empty());
        store.setBool("isMusicOn", true);
        store.flush();
        EXPECT_FALSE(store.lastFlushOk());
        EXPECT_TRUE(store.getBool("isMusicOn")); // the game goes on with its values
        EXPECT_TRUE(c.stillThere(path));
        EXPECT_FALSE(fs::exists(path.string() + ".corrupt"));
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    }
}

TEST_F(StoreFolder, AFileLargerThanTheLimitIsKeptAsideAndTheStoreStartsEmpty) {
    // A valid file just at the limit still loads; a valid one a byte longer is unreadable.
    std::string text = kHead;
    // Stops with at most 100 bytes left. The lines it adds are short, so far more than 7 bytes
    // remain and the subtraction below cannot wrap around.
    for (int i = 0; text.size() + 100 < eng::kMaxSettingsFileBytes; ++i)
        text += "key" + std::to_string(i) + "\t1\n";
    // A last key long enough to fill the file up to the limit exactly.
    const size_t lastLine = text.size();
    // The 7 bytes taken off are the 4 letters of "last" plus the tab, the digit and the newline.
    // With 90 bytes left, 83 k's fill the file exactly.
    text += "last" + std::string(eng::kMaxSettingsFileBytes - text.size() - 7, 'k') + "\t1\n";
    ASSERT_EQ(text.size(), eng::kMaxSettingsFileBytes);
    writeFile(file_, text);
    {
        FileSettingsStore store(file_);
        EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Loaded);
        EXPECT_TRUE(store.getBool("key0"));
    }

    // Still a valid settings file, one byte longer: its last key gets a letter more.
    text.insert(lastLine, "x");
    // The parser itself accepts the longer text, so the limit belongs to the store's reading of
    // the file.
    ASSERT_TRUE(eng::parseSettings(text));
    writeFile(file_, text);
    FileSettingsStore store(file_);
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Corrupt);
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(store.keptAsidePath(), fs::path(file_.string() + ".corrupt"));
    // The kept file has its full length: it was moved, not cut to what the store was willing to
    // read.
    EXPECT_EQ(fs::file_size(store.keptAsidePath()), eng::kMaxSettingsFileBytes + 1);
    store.setBool("isMusicOn", true);
    store.flush();
    EXPECT_TRUE(store.lastFlushOk());
    EXPECT_EQ(readFile(file_), kHead + "isMusicOn\t1\n");
}

TEST_F(StoreFolder, InterruptedWriteLeavesTheOldContents) {
    const fs::path temp = file_.string() + ".tmp";
    writeFile(file_, kHead + "isMusicOn\t1\n");
    // The two files disagree on purpose: 1 in the settings file, 0 in the temporary one. The value
    // loaded below shows which was believed.
    writeFile(temp, "vestrimo-settings 1\nisMusicOn\t0\nisSou"); // a write cut before its rename

    FileSettingsStore store(file_);
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Loaded);
    EXPECT_EQ(store.values(), (Values{{"isMusicOn", true}}));
    // Loading removes the leftover without reading values from it, so an old half-written file
    // cannot be mistaken for a later write.
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(StoreFolder, InterruptedFirstWriteIsAFreshStore) {
    const fs::path temp = file_.string() + ".tmp";
    writeFile(temp, "vestrimo-sett");
    FileSettingsStore store(file_);
    // The leftover does not count as a corrupt store. The settings file itself never came to
    // exist, so this is a first run with nothing to keep aside.
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Missing);
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(StoreFolder, FileStoreTracesLikeTheMemoryStore) {
    // In place before the store is built, so a trace line written while loading would be caught
    // too. Loading and writing the file add none.
    TraceCapture trace;
    FileSettingsStore store(file_);
    store.setBool("IsViewDone_11", true);
    store.flush();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"store set IsViewDone_11 true", "store flush"}));
}

TEST_F(StoreFolder, FolderThatIsAFileMakesFlushFailQuietly) {
    // A regular file stands where the store needs a folder, so the folders cannot be made. The
    // load finds nothing at the path, and flush reports the failure through lastFlushOk instead of
    // throwing.
    writeFile(dir_ / "blocker", "not a folder");
    FileSettingsStore store(dir_ / "blocker" / "settings.txt");
    EXPECT_EQ(store.loadResult(), FileSettingsStore::LoadResult::Missing);
    store.setBool("isMusicOn", true);
    EXPECT_NO_THROW(store.flush());
    EXPECT_FALSE(store.lastFlushOk());
    EXPECT_TRUE(store.getBool("isMusicOn")); // the game goes on with its values
    EXPECT_EQ(readFile(dir_ / "blocker"), "not a folder");
}

TEST_F(StoreFolder, UnwritableFolderKeepsTheOldContents) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    {
        FileSettingsStore store(file_);
        store.setBool("isMusicOn", true);
        store.flush();
    }
    const std::string before = readFile(file_);
    // Read and search rights are left, so the existing file still loads, but no new file can be
    // made in the folder. The save fails before it gets near the old contents.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);

    FileSettingsStore store(file_);
    store.setBool("isMusicOn", false);
    EXPECT_NO_THROW(store.flush());
    EXPECT_FALSE(store.lastFlushOk());
    EXPECT_EQ(readFile(file_), before);

    fs::permissions(dir_, fs::perms::owner_all);
    // The change to false was lost with the failed flush, so the file still says true.
    EXPECT_TRUE(FileSettingsStore(file_).getBool("isMusicOn"));
}

// A write that fails half-way (here: the file size limit, which holds for
// root too) leaves the old file whole and no temporary file behind.
TEST_F(StoreFolder, WriteErrorHalfWayKeepsTheOldContents) {
    {
        FileSettingsStore store(file_);
        store.setBool("isMusicOn", true);
        store.flush();
    }
    const std::string before = readFile(file_);

    FileSettingsStore store(file_);
    // Makes the new file over 4096 bytes long, far beyond the limit set below, so the write is
    // bound to run into it.
    store.setBool(std::string(4096, 'k'), true);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Just the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = before.size() + 8;
    // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write fails with an error that the store can handle. It has to be ignored before the
    // limit drops.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.flush();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler go back before the checks, since the limit holds for the whole process and
    // would also hit files the test runner writes.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(store.lastFlushOk());
    // The old file is untouched because the failed bytes went to the temporary file, which is
    // removed instead of renamed.
    EXPECT_EQ(readFile(file_), before);
    EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));

    // The failed flush did not cost the store its values or leave it in a failed state, and
    // lastFlushOk tells about the latest flush.
    store.flush(); // with room again, the same store saves
    EXPECT_TRUE(store.lastFlushOk());
    EXPECT_TRUE(FileSettingsStore(file_).getBool(std::string(4096, 'k')));
}

// ---- where the file lives ----------------------------------------------------

class DefaultPath : public ::testing::Test {
  protected:
    void SetUp() override {
        save("XDG_DATA_HOME", xdg_);
        save("HOME", home_);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", xdg_);
        restore("HOME", home_);
    }
    static void save(const char* name, std::optional<std::string>& slot) {
        // Copies the text, because the pointer from getenv may no longer be good after a later
        // setenv. A variable that is not set leaves the slot empty.
        if (const char* v = std::getenv(name)) slot = v;
    }
    // Keeps "not set" apart from "set to nothing": an empty slot removes the variable, while a
    // slot with an empty string sets it to that.
    static void restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> xdg_, home_;
};

TEST_F(DefaultPath, FollowsXdgDataHomeThenHome) {
    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data/player", 1);
    // Both variables are set and XDG_DATA_HOME wins. Its value is used as the data folder
    // directly, without the .local/share that is added under HOME.
    EXPECT_EQ(eng::defaultSettingsPath(), fs::path("/data/player/vestrimo/settings.txt"));

    ::setenv("XDG_DATA_HOME", "", 1);
    // Set but empty counts as not set. Joining the empty value as it stands would give a path
    // relative to the working folder.
    EXPECT_EQ(eng::defaultSettingsPath(), fs::path("/home/player/.local/share/vestrimo/settings.txt"));

    ::setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ(eng::defaultSettingsPath(), fs::path("/home/player/.local/share/vestrimo/settings.txt"));

    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(eng::defaultSettingsPath(), fs::path("/home/player/.local/share/vestrimo/settings.txt"));
}
