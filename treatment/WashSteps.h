// The three wash steps of the foot and hand scenes, over the progress cells:
// the soap (or a spray) lathers the foam cells under the collider, the
// shower rinses them (the first rinsed cell takes the dirt layer with it) and
// sets the drops running, the towel dries the drops. The tools are the tray's
// 1, 2 and 3; each scene hands in its thresholds, its dirt layer and what
// follows each step.
//
//   wash.setUp(values, dirtLayer, hooks);
//   // in the scene's move hook:
//   if (wash.moved(tool)) return;
#pragma once

#include <functional>

namespace eng {
class Sprite;
} // namespace eng

namespace treatment {

class TreatmentFrame;

class WashSteps {
  public:
    static constexpr int kSoap = 1, kShower = 2, kTowel = 3;

    struct Values {
        // Finished cells that end the soap, the shower and the towel steps.
        int soapThreshold = 0;
        int rinseThreshold = 0;
        int dryThreshold = 0;
        // The soap's actions (a spray's frames) stop when its step ends.
        bool soapStopsAtEnd = false;
        // The shower stays drawn at the held global z after its step.
        bool showerKeepsHeldZ = false;
        // The towel dries the drops under its own box instead of the
        // collider's, and takes this much from a drop per move.
        bool towelOwnBox = false;
        int towelStep = 10;
    };

    struct Hooks {
        std::function<void()> bubblePulse; // ShopBubbleAnimation
        std::function<void()> dropTick;    // ShowerDropAnimation
        // Runs first in the shower's end state (the scene's own part of it).
        std::function<void()> rinsed;
        // What follows the step of `tool` (1, 2 or 3). Left empty, the
        // step after tool t is t: the soap arms the shower, the shower the
        // towel, and the towel brings the next tray page.
        std::function<void(int tool)> advance;
        std::function<void(int step)> setStep;
        std::function<void()> trayPage; // ToolMoveEffect
    };

    explicit WashSteps(TreatmentFrame& frame) : frame_(frame) {}

    void setUp(Values values, eng::Sprite* dirt, Hooks hooks);
    // One move of the held tool: the soap's, the shower's or the towel's
    // work. False, with nothing done, for any other tool.
    bool moved(int tool);

  private:
    void soapMove();
    void showerMove();
    void towelMove();
    void soapEnd();
    void showerEnd();
    void towelEnd();
    void advance(int tool);

    TreatmentFrame& frame_;
    Values values_;
    eng::Sprite* dirt_ = nullptr;
    Hooks hooks_;
};

} // namespace treatment
