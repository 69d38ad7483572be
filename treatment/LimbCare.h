// The care of one limb, as the manicure and the further pedicure play it: a
// soap (or spray), a shower and a towel over the progress cells; a wax cream,
// a wax strip laid on its arrow, left under the wait clock and peeled off;
// dirt and polish rubbed off five nails, a clipper that flies to each nail;
// and a final rub that fades in the clean limb.
//
// Both scenes number their tray tools alike (1 soap, 2 shower, 3 towel, 4 wax
// cream, 5 wax strip, 6 polish-dirt remover, 7 green-dirt remover, 8 clipper,
// 9 polish remover, 10 final rub) and differ only in values: the thresholds,
// the sparkle points, the strip's rest, the clip and what each step leads to.
// The scene keeps its own operations (tray pages, bubble pulse, drop run, the
// clock) and hands them in as hooks; it builds its nodes and hands them in
// with its values. LimbCare is then its part in the held-tool protocol:
//
//   props = care.buildProps(stripPicture);   // after the tray
//   care.setUp(values, nodes, hooks);
//   care.startSession(tools);   // the scene's tool table; the strip follows tool 5
//
// A touch that passed the guard first peels the armed strip under it, and
// the pick still runs after that.
//
// Nail tables are indexed 1..5 (slot 0 unused); a tool or nail outside them
// answers null.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "treatment/WashSteps.h"

namespace eng {
class ParticleSystem;
class Sprite;
} // namespace eng

namespace treatment {

class GlowHints;
class ToolTable;
class TreatmentFrame;

class LimbCare {
  public:
    static constexpr int kSoap = 1, kShower = 2, kTowel = 3, kWaxCream = 4, kWaxStrip = 5;
    static constexpr int kPolishDirtTool = 6, kGreenDirtTool = 7, kClipper = 8, kPolishRemover = 9;
    static constexpr int kFinalRub = 10;
    static constexpr int kToolCount = 10;
    static constexpr int kNailCount = 5;

    // The five nails' layers of one kind; slot 0 unused.
    using NailLayers = std::array<eng::Sprite*, kNailCount + 1>;

    // What follows a tool's step: the next step, and the tool armed for it
    // (0: the scene's tray page instead).
    struct Next {
        int step = 0;
        int arm = 0;
    };

    struct Values {
        // The soap, the shower and the towel: thresholds and the towel's box
        // and step (the soap's frames stop at its end and the shower keeps
        // its held z in both scenes; setUp says so).
        WashSteps::Values wash;
        // The loop the soap plays while held (a spray's hiss; none for a bar).
        std::string soapLoop;
        // The step sparkle of the soap, the shower and the towel, and of the
        // wax cream and the peel.
        eng::Vec2 cleanseSparkle;
        eng::Vec2 waxSparkle;
        // Where the laid strip settles, and where the hint hand asks for the
        // peel; the peel's frames (a pattern for 2..9).
        eng::Vec2 stripRest;
        eng::Vec2 peelHint;
        std::string peelFrames;
        // The clipper: its flight frames, the spot it flies to per nail, how
        // far each clip nudges the nail tip up (down when negative), and a
        // square round the finger that finds a tip beside the collider.
        std::vector<std::string> clipFrames;
        std::array<eng::Vec2, kNailCount + 1> nailPoints{};
        float tipNudge = 1;
        std::optional<eng::Size> clipSquare;
        // By tool (index 0 unused).
        std::array<Next, kToolCount + 1> next{};
    };

    struct Nodes {
        eng::Sprite* body = nullptr;      // the limb before treatment
        eng::Sprite* cleanBody = nullptr; // the final rub's overlay
        // The box the final rub is tested against.
        eng::Sprite* finalRubTarget = nullptr;
        eng::Sprite* hair = nullptr;
        eng::Sprite* dirt = nullptr;
        eng::Sprite* waxCream = nullptr;
        // The layers each nail tool works (by tool; null: not a nail tool).
        std::array<const NailLayers*, kToolCount + 1> nailLayers{};
    };

    // The props that buildProps() makes.
    struct Props {
        eng::Sprite* collider = nullptr;
        eng::Sprite* strip = nullptr;
        eng::ParticleSystem* stepParticle = nullptr;
        eng::ParticleSystem* nailParticle = nullptr;
        eng::Sprite* arrow = nullptr;
    };

    // The scene's own operations.
    struct Hooks {
        std::function<void()> bubblePulse; // ShopBubbleAnimation
        std::function<void()> dropTick;    // ShowerDropAnimation
        std::function<void()> openClock;   // OpenClock (the laid strip)
        std::function<void()> trayPage;    // ToolMoveEffect
        std::function<void(int step)> setStep;
    };

    LimbCare(TreatmentFrame& frame, GlowHints& glows) : frame_(frame), glows_(glows), wash_(frame) {}

    // The props both scenes build after their tray, in this order: the
    // collider, the strip (parked off screen, anchored near its corner), the
    // step and nail particles (stopped, drawn above the body), the arrow, the
    // hint hand and the glow hints.
    Props buildProps(const std::string& stripPicture);
    void setUp(Values values, Nodes nodes, Hooks hooks);
    // Sets up the frame's held-tool session with the scene's tool table
    // (tools 1..10): the strip is tool 5's follower, parked off screen.
    void startSession(ToolTable tools);

    // The layers tool `tool` works, or null.
    const NailLayers* layersOf(int tool) const;
    // The layer of nail `nail` (1..5) for tool `tool`; null outside.
    eng::Sprite* nailLayer(int tool, int nail) const;

    // The scene's part in the protocol.
    void tapped(eng::Vec2 point);
    void picked(int tool);
    void moved(int tool);
    void releasing(int tool);
    // The clock-end action of the strip's wait: praise, the cream goes, and
    // the hint hand arms the strip for the peel.
    void stripClockEnded();

  private:
    void waxCreamMove();
    void stripMove();
    void nailRubMove(int tool);
    void clipperMove();
    void finalRubMove();

    void waxCreamEnd();
    void layStrip();
    void peel();
    void nailDone(int tool, int nail);
    void clip(int nail);
    void finalRubEnd();
    // The return after a nail step or the final rub, and the next step.
    void nailStepEnd(int tool, bool praise);
    // Runs what follows `tool`'s step.
    void advance(int tool);

    TreatmentFrame& frame_;
    GlowHints& glows_;
    Values values_;
    Nodes nodes_;
    Props props_;
    Hooks hooks_;
    WashSteps wash_;
};

} // namespace treatment
