// The frame parameters of a treatment scene: the values that differ from one
// treatment scene to the next (start lock, tray, hop, progress cells, bubble
// pulse, drop run, wait clock, collider, arrows, hint hand, snapshot
// overlay). Each scene fills one TreatmentParams and hands it to its
// TreatmentFrame; every piece it leaves out (no cells, no clock, no
// snapshot) is marked by the piece's `present` flag or a count of 0.
//
// The defaults are those most scenes share; a scene overrides what differs.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "navigation/LevelFrame.h"

namespace treatment {

// Opacity values that carry meaning on tray tools.
inline constexpr int kActiveOpacity = 255; // pickable, hopping
inline constexpr int kIdleOpacity = 254;   // idle, waiting or used
// Tags that carry meaning on cells, layers and placed items.
inline constexpr int kDoneTag = 10;
inline constexpr int kTapOffTag = 20;
// A finite repeat that is endless in play and can stand inside a sequence.
inline constexpr unsigned kEndlessRounds = 4294967295u;

using ::ListenerKind;

// The hop of an armed tool: a jump to where it stands, repeated.
struct HopParams {
    double time = 1.0;
    float height = 10;
    int jumps = 1;
    unsigned rounds = kEndlessRounds;
};

struct TrayParams {
    // Tools are built this far from their tool home (off screen).
    eng::Vec2 offset{1000, 0};
    // Every move of a page change, and how long it takes (no easing).
    eng::Vec2 slide{-1000, 0};
    double slideTime = 1.0;
    int startOpacity = kIdleOpacity;
    HopParams hop;
    // Played by the first moving tool at the start of a page change.
    std::string entrySound = "Panel Entry.mp3";
};

struct CellParams {
    // N: cells 1..N are used, cell 0 carries the foam-present flag. 0 means
    // the scene has no progress cells (and so no bubble pulse or drop run).
    int count = 0;
    std::string foamPicture = "ManicureShopFurm.png";
    float foamScale = 1;
    std::string dropPicture = "WaterDropHair.png";
    float dropScale = 0.5f;
};

// One random foam cell of every block swells and shrinks; the pass repeats
// while the foam-present flag is set.
struct BubblePulseParams {
    int blocks = 0;
    int blockSize = 5;
    float swellScale = 1.1f;
    float restScale = 1.0f;
    double swellTime = 0.5;
    double restTime = 0.5;
    // Whether a rinse's end stops the pulses that are running. When it does
    // not, each pulse runs out back to its rest scale and the next pass finds
    // the foam gone and starts no other.
    bool stoppedByRinse = true;
};

// A random wet drop slides down, hides, jumps back and shows again.
struct DropRunParams {
    float fall = 60;
    double fallTime = 0.5;
    double showAgainAfter = 0.6;
    // Timer on the scene layer.
    double interval = 0.5;
    double firstDelay = 1.0;
    // Drops are drawn from 1..pickCount; 0 means 1..N.
    int pickCount = 0;
};

struct ClockParams {
    bool present = false;
    std::string facePicture = "Gym_Clock.png";
    eng::Vec2 facePosition{537, 378};
    std::string handPicture = "Gym_WatchKata1.png";
    eng::Vec2 handPosition{536, 380};
    eng::Vec2 handAnchor{0.1f, 0.1f};
    eng::Color4B dimColor{10, 10, 10, 210};
    float dimScale = 1.2f;
    int z = 100;
    double popInTime = 0.5;
    double elasticPeriod = 0.3;
    double closeTime = 0.3;
    double tickInterval = 0.05;
    // The tick that finds the hand at this angle closes the clock.
    float endAngle = 180;
    // Input lock on the marker when the clock closes.
    double closeLock = 0.7;
    std::string tickSound = "clock timer.mp3";
    std::string closeSound = "pop up Window close.mp3";
    // Some scenes still count the closing tick and turn the hand once more.
    bool countClosingTick = false;
    // Whether an open clock locks the scene's input (beside the background).
    bool locksInput = false;
};

struct ColliderParams {
    std::string picture = "ManicureShopFurm.png";
    eng::Vec2 position{320, 45};
    float scale = 1;
    bool visible = false;
    int z = 0;
    float globalZ = 0;
};

// Bobbing target arrows: up in upTime, back down with back-in easing.
struct ArrowParams {
    int count = 0;
    std::string picture = "common_ArrowIndication.png";
    eng::Vec2 position{320, 600};
    float scale = 0.6f;
    int z = 10;
    float bob = 30;
    double upTime = 0.4;
    double downTime = 0.5;
};

struct HintHandParams {
    bool present = true;
    std::string picture = "head_click1.png";
    eng::Vec2 position{488, 869};
    int z = 10;
    // The tap hint: a delay, show, the point's callback, then these frames.
    double showDelay = 0.7;
    std::vector<std::string> tapFrames{"head_click1.png", "head_click2.png"};
    double tapFrameTime = 1.0;
};

// The snapshot overlay; a scene with a painting step builds it (and says so
// here), the others leave it out.
struct SnapshotParams {
    bool present = false;
    std::string dotPicture = "DOT.png";
    eng::Vec2 dotPosition{100, 100000};
    float dotScale = 0.6f;
    int dotZ = -500;
    // Some scenes set the running scene's vertical scale to 1 before every
    // stroke, not only before the snapshot.
    bool resetSceneScaleOnStroke = false;
};

// A drag hint: the hint hand moves from one point to another and turns on
// the way, then jumps back upright, again and again.
struct DragHintParams {
    eng::Vec2 from;
    eng::Vec2 to;
    double moveTime = 2.0;
    float turn = 0;
    double turnTime = 1.0;
};

struct TreatmentParams {
    // The kind of the scene's touch listener: the protocol's handlers take one
    // touch or the list of touches, and binding the other kind fails.
    ListenerKind listenerKind = ListenerKind::OneByOne;
    // Whether an open quit popup locks input (every scene but one).
    bool quitPopupLocks = true;
    std::string backgroundPicture;
    eng::Vec2 backgroundPosition{320, 568};
    // Delay on the background sprite from the set-up on (input lock).
    double startLock = 1.2;
    // Delay before the tray operation runs the first time.
    double firstTrayCall = 0.5;
    TrayParams tray;
    CellParams cells;
    BubblePulseParams bubble;
    DropRunParams dropRun;
    ClockParams clock;
    ColliderParams collider;
    ArrowParams arrows;
    HintHandParams hintHand;
    SnapshotParams snapshot;
};

} // namespace treatment
