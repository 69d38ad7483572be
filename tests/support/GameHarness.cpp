/*
 * Runs an application headless for a test by forwarding time and input to a Runner it owns, while
 * keeping two logs: the events the engine emits and a script of the input given. Each input helper
 * first writes its script line, then hands the input to the Runner and runs the frames that
 * deliver it, so a call returns with the input already processed. Queries then read the event log
 * or walk the running scene's node tree. The level opener at the end combines both sides: it finds
 * buttons by picture, taps their centres and waits for scenes by name.
 */
#include "tests/support/GameHarness.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "engine/runner/Headless.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace testsupport {

// The trace callback holds `this` and must be in the options before the Runner is built, because
// launch events may arrive from then on. The Runner is declared last in the class, so it is
// destroyed first, while the log its callback writes to still exists.
GameHarness::GameHarness(const eng::ApplicationFactory& factory, HarnessOptions options) {
    eng::RunnerOptions ro;
    ro.frame = options.frame;
    ro.seed = options.seed;
    ro.launchTime = options.launchTime;
    ro.storePath = options.storePath;
    ro.assetRoots.push_back(eng::gameAssetsDir());
    for (const std::string& root : options.extraAssets)
        ro.assetRoots.push_back(root);
    // Copied to a local because the callback outlives the `options` parameter.
    bool echo = options.echoTrace;
    ro.trace = [this, echo](const eng::TraceEvent& e) {
        trace_.push_back(e);
        if (echo) std::printf("%s\n", e.line().c_str());
    };
    runner_ = std::make_unique<eng::Runner>(std::move(ro), factory);
}

GameHarness::~GameHarness() = default;

bool GameHarness::waitUntil(const std::function<bool()>& done, double maxSeconds) {
    return runner_->runUntil(done, maxSeconds);
}

// The null test comes first since the condition is also evaluated when no scene is running.
bool GameHarness::waitForScene(const std::string& name, double maxSeconds) {
    return waitUntil([&] { return scene() && scene()->sceneName() == name; }, maxSeconds);
}

// Stamps the line with the time of the frame about to run, so it must be called before any frame
// is advanced.
void GameHarness::record(std::string_view event) {
    // 17 digits give back the very double (and so the very float of a point).
    char time[32];
    std::snprintf(time, sizeof time, "%.17g ", runner_->nextFrameTime());
    script_.push_back(time + std::string(event));
}

void GameHarness::record(std::string_view verb, eng::Vec2 p, int finger) {
    char point[80];
    std::snprintf(point, sizeof point, " %.17g %.17g", static_cast<double>(p.x), static_cast<double>(p.y));
    std::string line = std::string(verb) + point;
    // Finger 0 is left implicit: a down at (10, 20) gives "down 10 20", and with finger 1 "down 10
    // 20 1".
    if (finger != 0) line += " " + std::to_string(finger);
    record(line);
}

// `queue` is the Runner member function that matches `verb`; the two must agree, or a replayed
// script would differ from what the test did.
void GameHarness::touch(std::string_view verb, void (eng::Runner::*queue)(eng::Vec2, int), eng::Vec2 p,
                        int finger, uint64_t frames) {
    record(verb, p, finger);
    ((*runner_).*queue)(p, finger);
    runner_->advanceFrames(frames);
}

void GameHarness::down(eng::Vec2 p, int finger) {
    touch("down", &eng::Runner::queueDown, p, finger);
}

void GameHarness::cancel(eng::Vec2 p, int finger) {
    touch("cancel", &eng::Runner::queueCancel, p, finger);
}

void GameHarness::move(eng::Vec2 p, int finger) {
    touch("move", &eng::Runner::queueMove, p, finger);
}

void GameHarness::up(eng::Vec2 p, int finger) {
    touch("up", &eng::Runner::queueUp, p, finger);
}

void GameHarness::tap(eng::Vec2 p, int finger) {
    // The down's frame and the up's.
    touch("tap", &eng::Runner::queueTap, p, finger, 2);
}

// Takes `moves` + 2 frames. With 4 moves from x = 0 to x = 100 the finger passes 25, 50 and 75,
// then lands on `to` itself, free of rounding. With `moves` at 0 it is a down and an up.
void GameHarness::drag(eng::Vec2 from, eng::Vec2 to, int moves) {
    down(from);
    for (int i = 1; i <= moves; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(moves);
        move(i == moves ? to : from + (to - from) * f);
    }
    up(to);
}

void GameHarness::back() {
    record("key back");
    runner_->key(eng::KeyCode::Back);
    runner_->advanceFrames(1);
}

void GameHarness::background() {
    record("background");
    // Scheduled for the same time that was just recorded, as no frame runs in between.
    runner_->at(runner_->nextFrameTime(), [this] { runner_->background(); });
    runner_->advanceFrames(1);
}

void GameHarness::foreground() {
    record("foreground");
    runner_->at(runner_->nextFrameTime(), [this] { runner_->foreground(); });
    runner_->advanceFrames(1);
}

std::vector<eng::TraceEvent> GameHarness::since(size_t index) const {
    // A mark taken at the end of the log, with no event since, gives an empty list.
    if (index >= trace_.size()) return {};
    return {trace_.begin() + static_cast<std::ptrdiff_t>(index), trace_.end()};
}

namespace {
// The kind must be equal, the details need only begin with the prefix. An empty prefix matches
// every event of the kind, and details shorter than the prefix do not match.
bool matches(const eng::TraceEvent& e, std::string_view kind, std::string_view prefix) {
    return e.kind == kind && std::string_view(e.details).substr(0, prefix.size()) == prefix;
}
} // namespace

size_t GameHarness::count(std::string_view kind, std::string_view detailsPrefix, size_t from) const {
    size_t n = 0;
    for (size_t i = from; i < trace_.size(); ++i)
        n += matches(trace_[i], kind, detailsPrefix);
    return n;
}

// The pointer leads into the growing log, so read it before running more frames: a new event can
// move the storage.
const eng::TraceEvent* GameHarness::find(std::string_view kind, std::string_view detailsPrefix,
                                         size_t from) const {
    for (size_t i = from; i < trace_.size(); ++i)
        if (matches(trace_[i], kind, detailsPrefix)) return &trace_[i];
    return nullptr;
}

std::vector<std::string> GameHarness::traceLines(size_t from) const {
    std::vector<std::string> lines;
    for (size_t i = from; i < trace_.size(); ++i)
        lines.push_back(trace_[i].line());
    return lines;
}

eng::Scene* GameHarness::scene() const {
    return runner_->runningScene();
}

namespace {
// Tests a node before its children. With `firstOnly`, a filled `out` ends the loop at each level
// on the way back up, so the search stops at the first match. `node` must not be null; the callers
// check the root.
void collect(eng::Node* node, const std::function<bool(const eng::Node*)>& match,
             std::vector<eng::Node*>& out, bool firstOnly) {
    if (match(node)) {
        out.push_back(node);
        if (firstOnly) return;
    }
    for (eng::Node* child : node->sortedChildren()) {
        collect(child, match, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}
} // namespace

std::vector<eng::Node*> GameHarness::findAll(const std::function<bool(const eng::Node*)>& match,
                                             eng::Node* root) const {
    std::vector<eng::Node*> out;
    if (!root) root = scene();
    if (root) collect(root, match, out, false);
    return out;
}

eng::Node* GameHarness::findNode(const std::function<bool(const eng::Node*)>& match, eng::Node* root) const {
    std::vector<eng::Node*> out;
    if (!root) root = scene();
    if (root) collect(root, match, out, true);
    return out.empty() ? nullptr : out.front();
}

eng::Node* GameHarness::findByName(const std::string& name, eng::Node* root) const {
    return findNode([&](const eng::Node* n) { return n->getName() == name; }, root);
}

eng::Node* GameHarness::findByPicture(const std::string& picture, eng::Node* root) const {
    return findNode(
        [&](const eng::Node* n) {
            auto* sprite = dynamic_cast<const eng::Sprite*>(n);
            return sprite && sprite->pictureName() == picture;
        },
        root);
}

eng::Node* GameHarness::findByTag(int tag, eng::Node* root) const {
    return findNode([&](const eng::Node* n) { return n->getTag() == tag; }, root);
}

eng::Node* GameHarness::findByClass(const std::string& className, eng::Node* root) const {
    return findNode([&](const eng::Node* n) { return n->gameClassName() == className; }, root);
}

// Null gives a default point, so check the node before aiming a touch at the result.
eng::Vec2 GameHarness::worldCenter(const eng::Node* node) {
    return node ? node->getWorldBoundingBox().center() : eng::Vec2{};
}

namespace {

// ASSERT_NE needs a function returning void, and it leaves only this function: the test is marked
// failed, but the caller goes on.
void tapPicture(GameHarness& game, const std::string& picture) {
    eng::Node* node = game.findByPicture(picture);
    ASSERT_NE(node, nullptr) << picture;
    game.tap(GameHarness::worldCenter(node));
}

} // namespace

bool openLevelFromTitle(GameHarness& game, int level, const std::string& sceneName) {
    // The title's buttons answer after their entry.
    EXPECT_TRUE(game.waitForScene("MainScreen", 2));
    game.advance(3);
    tapPicture(game, "MainScreenPlayBtn.png");
    if (!game.waitForScene("LevelScreen", 5)) return false;
    // The map shows level 1 in the middle; each step right brings the next.
    game.advance(1.5);
    // Level 1 needs no tap on the arrow; level 3 needs two.
    for (int i = 1; i < level; ++i) {
        tapPicture(game, "LevelScreenNext.png");
        game.advance(1.5);
    }
    EXPECT_NE(game.findByPicture("LevelIcon_" + std::to_string(level) + ".png"), nullptr);
    tapPicture(game, "LevelScreenPlay.png");
    return game.waitForScene(sceneName, 5);
}

} // namespace testsupport
