// A small harness for game tests: launches an application headless (see
// engine/runner/Runner.h for the timing rules), drives it in simulated time
// with touches at design points, records the trace as data and finds nodes
// in the running scene.
//
//   GameHarness game(makeMyApplication);
//   ASSERT_TRUE(game.launched());
//   game.tap(GameHarness::worldCenter(game.findByName("play")));
//   EXPECT_TRUE(game.waitUntil([&] { return game.count("scene", "LevelMap") == 1; }, 5));
//
// Touch helpers run the frames that deliver them: tap() runs two frames (the
// down's and the up's), drag() runs one frame per step. Only one harness (one
// Runner) may live at a time; destroying it resets the engine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/runner/Runner.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

namespace testsupport {

struct HarnessOptions {
    eng::Size frame{640, 1136};
    uint32_t seed = std::mt19937::default_seed;
    // The calendar time at launch: the game reads it plus the whole seconds
    // of its time, as the headless program does (RunnerOptions::launchTime).
    int64_t launchTime = eng::FixedCalendarClock::kDefaultLaunchTime;
    // Settings file; empty: a memory store.
    std::string storePath;
    // Asset roots searched after the game's own folder (eng::gameAssetsDir()).
    std::vector<std::string> extraAssets;
    // Also print every trace line on standard output (for debugging a test).
    bool echoTrace = false;
};

class GameHarness {
  public:
    explicit GameHarness(const eng::ApplicationFactory& factory, HarnessOptions options = {});
    ~GameHarness();

    eng::Runner& runner() { return *runner_; }
    bool launched() const { return runner_->launched(); }
    bool ended() const { return runner_->ended(); }
    double now() const { return runner_->now(); }

    // Simulated time.
    void advance(double seconds) { runner_->advanceSeconds(seconds); }
    void frames(uint64_t n) { runner_->advanceFrames(n); }
    // Runs frames until `done()` holds or `maxSeconds` pass; whether it held.
    bool waitUntil(const std::function<bool()>& done, double maxSeconds);
    // Runs frames until the running scene is named `name`; whether it came.
    bool waitForScene(const std::string& name, double maxSeconds);

    // Touches at design points (world space), each followed by the frame that
    // delivers it. `finger` is the touch id: a second finger (1) can go down
    // while the first (0) is held.
    void down(eng::Vec2 p, int finger = 0);
    void move(eng::Vec2 p, int finger = 0);
    void up(eng::Vec2 p, int finger = 0);
    // The touch taken away by the system: it ends cancelled, then one frame.
    void cancel(eng::Vec2 p, int finger = 0);
    // Down, one frame, up at the same point, one frame.
    void tap(eng::Vec2 p, int finger = 0);
    // Down at `from`, one frame; `moves` moves along the straight line to
    // `to` (the last one at `to`), one frame each; up at `to`, one frame.
    void drag(eng::Vec2 from, eng::Vec2 to, int moves);
    // The back key (press and release), then one frame.
    void back();
    // The app goes to the background (every touch still down is cancelled
    // first: see Runner::background) or comes back, at the start of the next
    // frame, as a script's line does it; then that frame runs.
    void background();
    void foreground();

    // Every touch and key given through the helpers above, as lines of a
    // script for the headless program (see engine/runner/Script.h) that
    // replays them at the same frames: `T tap X Y`, `T down X Y 1`,
    // `T cancel X Y`, `T background`, ...
    // Times and points are written so that they read back exactly.
    const std::vector<std::string>& script() const { return script_; }

    // The trace since launch.
    const std::vector<eng::TraceEvent>& trace() const { return trace_; }
    // Index of the next event to come, to look at what happens from now on.
    size_t mark() const { return trace_.size(); }
    std::vector<eng::TraceEvent> since(size_t index) const;
    // Events of `kind` whose details start with `detailsPrefix`, from `from` on.
    size_t count(std::string_view kind, std::string_view detailsPrefix = {}, size_t from = 0) const;
    // The first such event, or null.
    const eng::TraceEvent* find(std::string_view kind, std::string_view detailsPrefix = {},
                                size_t from = 0) const;
    // The trace as `T kind details` lines.
    std::vector<std::string> traceLines(size_t from = 0) const;

    // The running scene and depth-first searches in it: the root first, then
    // each child's subtree with siblings in draw order; `root` null means the
    // running scene. Null when nothing matches.
    eng::Scene* scene() const;
    eng::Node* findNode(const std::function<bool(const eng::Node*)>& match, eng::Node* root = nullptr) const;
    std::vector<eng::Node*> findAll(const std::function<bool(const eng::Node*)>& match,
                                    eng::Node* root = nullptr) const;
    eng::Node* findByName(const std::string& name, eng::Node* root = nullptr) const;
    // A sprite showing the picture file `picture`.
    eng::Node* findByPicture(const std::string& picture, eng::Node* root = nullptr) const;
    eng::Node* findByTag(int tag, eng::Node* root = nullptr) const;
    // A node of the game class `className` (Node::gameClassName()).
    eng::Node* findByClass(const std::string& className, eng::Node* root = nullptr) const;
    template <class T> T* findByType(eng::Node* root = nullptr) const {
        return static_cast<T*>(
            findNode([](const eng::Node* n) { return dynamic_cast<const T*>(n) != nullptr; }, root));
    }

    // The centre of a node's bounding box in world space: where to aim a touch.
    static eng::Vec2 worldCenter(const eng::Node* node);
    // The running scene's node tree as the headless program dumps it.
    std::vector<std::string> dump() const { return runner_->dump(); }

  private:
    void record(std::string_view event);
    void record(std::string_view verb, eng::Vec2 p, int finger);
    // Records a touch as a script line, queues it and runs `frames` frames.
    void touch(std::string_view verb, void (eng::Runner::*queue)(eng::Vec2, int), eng::Vec2 p, int finger,
               uint64_t frames = 1);

    std::vector<eng::TraceEvent> trace_;
    std::vector<std::string> script_;
    std::unique_ptr<eng::Runner> runner_;
};

// From the title (just launched) into level `level` with real touches: the
// title's play button once it answers, the level map's next arrow until the
// level is in the middle and its play button, then the loading scene.
// Whether the scene named `sceneName` came.
bool openLevelFromTitle(GameHarness& game, int level, const std::string& sceneName);

} // namespace testsupport
