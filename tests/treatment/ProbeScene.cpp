/*
 * Builds the probe scene and launches it in a minimal application, with helpers to run simulated
 * time and search the trace. Constructing a Probe resets the game globals and starts a ProbeApp,
 * which creates the ProbeLayer and writes its address back into the Probe. The layer's init builds
 * the frame piece by piece, then binds either plain counting handlers or the held-tool session.
 * From there the frame's callbacks drive the layer: the first tray call leads to pageChange, whose
 * arrival arms a tool, and the session's rules record what they are handed in the layer's public
 * fields for the tests to read.
 */
#include "tests/treatment/ProbeScene.h"

#include <new>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "shell/Globals.h"

using namespace eng;

namespace probe {

ProbeSetup defaultSetup() {
    ProbeSetup s;
    treatment::TreatmentParams& p = s.params;
    p.backgroundPicture = "SSpaViewBg.png";
    p.startLock = 1.2;
    p.firstTrayCall = 0.5;
    p.cells.count = 10;
    p.bubble.blocks = 2;
    p.clock.present = true;
    p.arrows.count = 2;
    p.snapshot.present = true;
    s.tools = {
        {"SpaToolPenal_1.png", {100, 120}, 0, std::nullopt},
        {"SpaToolPenal_2.png", {300, 120}, 0, std::nullopt},
        {"SpaToolPenal_3.png", {120, 130}, 0, std::nullopt},
        {"SpaToolPenal_1.png", {160, 130}, 0, std::nullopt},
        {"BackSpaToolPenal_17.png", {500, 140}, 0, std::nullopt},
    };
    // Ten cells in a row at y 600, 30 apart, from x 200 to 470. Their number matches cells.count
    // above.
    for (int i = 0; i < 10; ++i)
        s.cellPoints.push_back({200.f + 30 * static_cast<float>(i), 600});
    return s;
}

// The order matters: build comes first because content() is used right after it, and the cells,
// tray and collider exist before setUpSession, whose rules work on them.
bool ProbeLayer::init() {
    if (!Layer::init()) return false;
    // No panel: the probe tests the machinery alone.
    frame.build(this, ScreenFit{setup_.contentOffset, 1}, {},
                [] { return static_cast<SettingPanel*>(nullptr); });
    Layer* content = frame.content();
    Sprite* face = Sprite::create("SSpaViewCharcter.png");
    face->setPosition(320, 400);
    content->addChild(face);
    Sprite* hair = Sprite::create("SSpaViewCharcterHair.png");
    hair->setPosition(320, 865);
    content->addChild(hair);
    snapshotLayers = {face, hair};
    if (setup_.params.snapshot.present) {
        frame.buildSnapshotOverlay();
        frame.buildDot();
    }
    frame.buildCells(setup_.cellPoints);
    frame.buildTray(setup_.tools);
    frame.buildCollider();
    frame.buildArrows();
    frame.buildHintHand();
    frame.startFirstTrayCall([this] { pageChange(); });
    // The session binds its own touch handlers, so init returns here and the counting ones below
    // are not bound as well.
    if (setup_.heldTools) {
        setUpSession();
        return true;
    }
    frame.bindTouches(treatment::OneByOneHandlers{
        [this](Touch* t, Event*) {
            ++began;
            lastContentPoint = frame.contentPoint(t);
            return true;
        },
        [this](Touch*, Event*) { ++moved; },
        [this](Touch*, Event*) { ++ended; },
    });
    return true;
}

void ProbeLayer::setUpSession() {
    treatment::ToolTable tools(4);
    for (int k = 1; k <= 4; ++k) {
        // Tools are numbered from 1 but the setup's list starts at 0, so tool 1 takes entry 0.
        tools[k].idle = setup_.tools[static_cast<size_t>(k) - 1].picture;
        tools[k].held = {"SpaToolMove_1.png"};
    }
    // The y limit is 900, the collider's scale 2 and its offset (10, 20). A touch at (300, 950)
    // holds the tool at (300, 900) and the collider at (310, 920).
    tools[1].hold = {900.f, 2.f, {10, 20}};
    tools[2].held = {"SpaToolMove_2.png", "SpaToolMove_2_1.png"};
    tools[2].heldAnchor = Vec2{0.9f, 0.8f};
    tools[3].paints = true;
    tools[3].release = treatment::ReturnMotion::ExponentialInWithSound;
    treatment::SessionRules rules;
    rules.lastTool = 4;
    rules.picked = [this](int tool) { picked.push_back(tool); };
    rules.releasing = [this](int tool) { released.push_back(tool); };
    rules.snapshot = [this] { ++snapshots; };
    loose = Sprite::create("HairSpaLiqudeHand.png");
    loose->setPosition(500, 500);
    frame.content()->addChild(loose);
    // Runs before the tray pick. Returning true claims the touch, so no tray tool is picked; false
    // lets the pick go on. The id 50 lies outside the tray's 1 to 4, so the other rules can tell
    // the loose sprite apart.
    rules.touched = [this](const Touch*) {
        if (!loose->getBoundingBox().containsPoint(frame.session.touchPoint())) return false;
        frame.session.holdLoose(
            50, {loose, {700.f, 1, {0, 0}, {}}, "Tap Button.mp3", treatment::ReturnMotion::PanelExit, [this] {
                     ++looseResets;
                 }});
        return true;
    };
    // Moves of every held id are recorded, the loose 50 included, but only tool 1 works on the
    // cells.
    rules.moved = [this](int tool) {
        movedTools.push_back(tool);
        if (tool != 1) return;
        // The rule tests the collider's box, not the finger, so the hold's offset and scale decide
        // which cells are reached. Until enough cells are done the callback returns and the step
        // goes on.
        treatment::soapRule(frame.cells.foamCells(), frame.colliderBox(), 255, 0, [this](int) {
            if (frame.session.countDone() < setup_.stepThreshold) return;
            treatment::StepEnd end;
            end.endState = [this] { frame.cells.finishFoam(); };
            // Runs later than endStep, after the tool has gone home, so tool 2 is not armed while
            // tool 1 is still on its way.
            end.advance = [this] {
                ++advances;
                frame.tray.arm(2);
            };
            frame.session.endStep(end);
        });
    };
    frame.session.setUp(tools, rules);
    // The handler set has to fit the listener kind: one form passes a single touch and returns
    // whether it was taken, the other passes a list and returns nothing.
    if (setup_.params.listenerKind == treatment::ListenerKind::OneByOne) {
        frame.bindTouches(treatment::OneByOneHandlers{
            [this](Touch* t, Event*) { return frame.session.began(t); },
            [this](Touch* t, Event*) { frame.session.moved(t); },
            [this](Touch* t, Event*) { frame.session.ended(t); },
        });
    } else {
        frame.bindTouches(treatment::AllAtOnceHandlers{
            [this](const std::vector<Touch*>& t, Event*) { frame.session.began(t); },
            [this](const std::vector<Touch*>& t, Event*) { frame.session.moved(t); },
            [this](const std::vector<Touch*>& t, Event*) { frame.session.ended(t); },
        });
    }
}

// Tools are armed in the arrival callbacks, so none can be picked while its page is still moving
// in. Calls after the second only raise the page count.
void ProbeLayer::pageChange() {
    ++page;
    if (page == 1)
        frame.tray.pageChangeUpTo(2, {}, [this] {
            ++arrivals;
            frame.tray.arm(1);
        });
    else if (page == 2)
        frame.tray.pageChange({1, 2, 3, 4}, {5}, [this] {
            ++arrivals;
            frame.tray.arm(3);
        });
}

namespace {

class ProbeApp : public Application {
  public:
    ProbeApp(ProbeSetup setup, ProbeLayer** out) : setup_(std::move(setup)), out_(out) {}
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
        director->setAnimationInterval(1.0 / 60);
        screenSize = designResolutionSize;
        Scene* scene = Scene::create();
        auto* layer = new (std::nothrow) ProbeLayer(setup_);
        if (!layer || !layer->init()) return false;
        // The layer starts with the reference from new; autorelease hands that one to the pool,
        // and addChild makes the scene its keeper.
        layer->autorelease();
        scene->addChild(layer);
        *out_ = layer;
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

  private:
    ProbeSetup setup_;
    ProbeLayer** out_;
};

} // namespace

// The globals are reset before the launch so that nothing set by an earlier test, such as
// IsQuitBool, carries over. The application writes through &layer, so this object must stay in
// place during the launch.
Probe::Probe(ProbeSetup setup) {
    resetGameGlobals();
    harness = std::make_unique<testsupport::GameHarness>([this, setup]() -> std::unique_ptr<Application> {
        return std::make_unique<ProbeApp>(setup, &layer);
    });
}

// A time already reached runs no frame.
void runTo(testsupport::GameHarness& game, double t) {
    if (t > game.now()) game.advance(t - game.now());
}

std::vector<double> timesOf(const testsupport::GameHarness& game, std::string_view kind,
                            std::string_view prefix, size_t from) {
    // Searching starts at index `from`, usually a mark taken before the action under test. The
    // whole prefix must match: "play Tap.mp3" does not find "play Tap Button.mp3", and details
    // shorter than the prefix never match.
    std::vector<double> times;
    const auto& trace = game.trace();
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i].kind == kind && std::string_view(trace[i].details).substr(0, prefix.size()) == prefix)
            times.push_back(trace[i].time);
    return times;
}

} // namespace probe
