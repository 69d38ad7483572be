// A player for treatment levels, for game tests that play a level with real
// touches: find the armed tool (the tray sprite at opacity 255), wait until
// input is open (the background runs no action), pick a tool up and sweep
// it so that its collider passes over a list of targets.
//
// Points are in the space of the node's parent (the content layer for tools
// and cells) unless named world; touches are given in world space.
//
//   TreatmentBot bot(game, background, tray);
//   eng::Sprite* soap = bot.waitForArmedTool(5);
//   bot.pickUp(soap);
//   bot.sweep(cellPoints, {0, 0}, [&] { return stepChanged(); }, 20);
//   bot.lift();
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {
class Node;
class Sprite;
} // namespace eng

namespace testsupport {

class GameHarness;

// The first sprite of `tray` (index 0 unused, may be null) at opacity 255.
eng::Sprite* armedTool(const std::vector<eng::Sprite*>& tray);
// Its index in `tray`, or 0.
int armedToolIndex(const std::vector<eng::Sprite*>& tray);
// Input is open when the marker runs no action.
bool inputOpen(const eng::Node* marker);
// The world point of `local` in `node`'s parent's space.
eng::Vec2 worldOf(const eng::Node* node, eng::Vec2 local);
// `world` moved to the nearest point inside the frame: a finger never
// touches beyond the screen's edge.
eng::Vec2 insideFrame(eng::Vec2 world);

class TreatmentBot {
  public:
    // `marker` is the input-lock marker (the background sprite); its parent
    // is the space of the local points (the content layer). `tray` holds the
    // tray sprites (index 0 unused).
    TreatmentBot(GameHarness& game, const eng::Node* marker, std::vector<eng::Sprite*> tray);

    // Runs frames until input is open; whether it opened within maxSeconds.
    bool waitForInput(double maxSeconds);
    // Waits until input is open and a tool is armed; the tool, or null.
    eng::Sprite* waitForArmedTool(double maxSeconds);
    // Touches down on the centre of the node's box; the finger stays down.
    void pickUp(const eng::Node* tool);
    // Moves the finger to a point of the content space (one frame); a point
    // beyond the frame's edge is touched at the edge.
    void moveTo(eng::Vec2 local);
    // Lifts the finger where it is (one frame).
    void lift();
    bool fingerDown() const { return down_; }

    // Moves the finger so that the collider, which sits at the finger plus
    // `colliderOffset`, lands on each target in turn, pass after pass, with a small alternating jitter, until
    // `done()` holds (checked after every move) or `maxPasses` passes are over. Returns whether `done()`
    // held.
    bool sweep(const std::vector<eng::Vec2>& targets, eng::Vec2 colliderOffset,
               const std::function<bool()>& done, int maxPasses);
    // Moves the finger `moves` times around `local` (jittering), stopping
    // early when `done()` holds; whether it held.
    bool rub(eng::Vec2 local, int moves, const std::function<bool()>& done = {});

    const std::vector<eng::Sprite*>& tray() const { return tray_; }

  private:
    GameHarness& game_;
    const eng::Node* marker_;
    std::vector<eng::Sprite*> tray_;
    eng::Vec2 last_;
    bool down_ = false;
    int jitter_ = 0;
};

} // namespace testsupport
