// A small treatment scene for testing the frame machinery on its own: a
// layer that builds every piece of a TreatmentFrame from the parameters a
// test gives, run headless by a minimal application.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/director/Application.h"
#include "engine/scene/Layer.h"
#include "tests/support/GameHarness.h"
#include "treatment/TreatmentFrame.h"

namespace probe {

struct ProbeSetup {
    treatment::TreatmentParams params;
    std::vector<treatment::TrayToolEntry> tools;
    std::vector<eng::Vec2> cellPoints;
    // Content-layer offset, handed to the frame as the screen fit's.
    eng::Vec2 contentOffset;
    // The probe's handlers hand their touches to the held-tool protocol
    // (of params.listenerKind) instead of only counting them: tools 1 to 4
    // from `tools`, tool 1 a soap whose step ends at `stepThreshold` done
    // cells, tool 3 a paint tool.
    bool heldTools = false;
    int stepThreshold = 3;
};

// Parameters close to the face spa's, with a small tray and few cells.
ProbeSetup defaultSetup();

class ProbeLayer : public eng::Layer {
  public:
    explicit ProbeLayer(ProbeSetup setup) : setup_(std::move(setup)), frame(setup_.params) {}
    bool init() override;

    // The tray operation: page 1 brings tools 1 and 2, page 2 tools 3 and 4
    // with decoration 5; each arms its first tool.
    void pageChange();
    // The held-tool protocol for setup_.heldTools.
    void setUpSession();

    ProbeSetup setup_;
    treatment::TreatmentFrame frame;
    int page = 0;
    int arrivals = 0;
    // What the held-tool protocol handed the probe's rules.
    std::vector<int> picked, movedTools, released;
    // A loose thing the touched() hook takes up as id 50 (heldTools only).
    eng::Sprite* loose = nullptr;
    int looseResets = 0;
    int snapshots = 0, advances = 0;
    // What the handlers saw.
    int began = 0, moved = 0, ended = 0;
    eng::Vec2 lastContentPoint;
    std::vector<eng::Node*> snapshotLayers;
};

// Launches the probe scene headless. `probe.layer` is valid while it lives.
class Probe {
  public:
    explicit Probe(ProbeSetup setup = defaultSetup());
    testsupport::GameHarness& game() { return *harness; }
    ProbeLayer* layer = nullptr;
    std::unique_ptr<testsupport::GameHarness> harness;
};

// The time of the frame being run, for callbacks that run inside a frame
// (GameHarness::now() is the last frame finished).
inline double frameTime(testsupport::GameHarness& game) {
    return game.runner().nextFrameTime();
}

// Runs until the simulated time reaches `t` (the time of the frame run last).
void runTo(testsupport::GameHarness& game, double t);

// The trace lines of `kind` whose details start with `prefix`.
std::vector<double> timesOf(const testsupport::GameHarness& game, std::string_view kind,
                            std::string_view prefix, size_t from = 0);

} // namespace probe
