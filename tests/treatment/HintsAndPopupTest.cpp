// The hint hand's tap hints with their own waits and its drag hint, a held
// sprite drawn beside the finger, and the dimmed popup that takes the
// touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "shell/Globals.h"
#include "tests/treatment/ProbeScene.h"
#include "treatment/Popup.h"
#include "treatment/Props.h"
#include "treatment/TouchRules.h"

using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;

namespace {

// Half of a 60 Hz frame, about 8.3 ms. Checks keep a few of these away from an expected change, so
// that rounding to whole frames cannot put them on the wrong side of it.
constexpr double kHalfFrame = 0.5 / 60;

TEST(Hints, ATapHintWaitsItsOwnDelayAndStandsUpright) {
    for (double wait : {0.7, 1.2}) {
        SCOPED_TRACE(wait);
        Probe probe;
        auto& game = probe.game();
        game.frames(1);
        treatment::HintHand& hand = probe.layer->frame.hintHand;
        Sprite* sprite = hand.sprite();
        sprite->setRotation(-57); // left behind by a drag hint stopped half-way
        int armed = 0;
        const double t0 = game.now();
        hand.tapHint({585, 195}, wait, [&] { ++armed; });
        // Rotation and position are already set when tapHint returns; only the showing and the
        // callback wait. For a wait of 0.7 s the two checks below fall at 0.675 s and 0.725 s.
        EXPECT_FLOAT_EQ(sprite->getRotation(), 0);
        EXPECT_EQ(sprite->getPosition(), Vec2(585, 195));
        runTo(game, t0 + wait - 3 * kHalfFrame);
        EXPECT_FALSE(sprite->isVisible());
        EXPECT_EQ(armed, 0);
        runTo(game, t0 + wait + 3 * kHalfFrame);
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_EQ(armed, 1);
    }
}

TEST(Hints, ADragHintMovesAndTurnsThenJumpsBackUpright) {
    Probe probe;
    auto& game = probe.game();
    game.frames(1);
    treatment::HintHand& hand = probe.layer->frame.hintHand;
    Sprite* sprite = hand.sprite();
    // Another picture is put on first, so the check for head_click1.png proves that dragHint sets
    // the picture itself.
    sprite->setTexture("head_click2.png");
    const double t0 = game.now();
    // The values are start, end, seconds for the move, angle of the turn and seconds for the turn.
    // Move and turn start together, so at 0.5 s the turn is half done (-45) and the move a quarter
    // done.
    hand.dragHint({{295, 655}, {353, 95}, 2.0, -90, 1.0});
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(sprite->pictureName(), "head_click1.png");
    EXPECT_EQ(sprite->getPosition(), Vec2(295, 655));
    runTo(game, t0 + 0.5);
    EXPECT_NEAR(sprite->getRotation(), -45, 2);
    // The way in x is 353 - 295 = 58, and a quarter of it is 14.5, so x is near 309.5.
    EXPECT_NEAR(sprite->getPosition().x, 295 + 58 * 0.25, 1);
    runTo(game, t0 + 1.5);
    // The turn is over before the move.
    EXPECT_FLOAT_EQ(sprite->getRotation(), -90);
    // The way in y is 655 - 95 = 560. After 1.5 of 2 s three quarters of it, 420, are done, which
    // leaves y near 235.
    EXPECT_NEAR(sprite->getPosition().y, 655 - 560 * 0.75, 2);
    // Past the end of a round: back at the start, upright, moving again.
    runTo(game, t0 + 2.0 + 4 * kHalfFrame);
    // The check comes about 0.033 s into the second round. The hand has then moved some 9 units
    // and turned some 3 degrees, which is why the bounds are 10 and -5.
    EXPECT_NEAR(sprite->getPosition().y, 655, 10);
    EXPECT_GT(sprite->getRotation(), -5);
    // This is 1.5 s into the second round. A turn added to the first one, without the reset to
    // upright, would read -180 here.
    runTo(game, t0 + 3.5);
    EXPECT_FLOAT_EQ(sprite->getRotation(), -90);
    hand.stop();
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

// The hold values are the y limit 800, the collider's scale, the collider's offset and the
// sprite's offset. The touch is clamped first, from 850 to 800, and both offsets start from that
// clamped point: the sprite gets 300 - 50 = 250, the collider 300 - 130 = 170 and 800 - 30 = 770.
// A collider placed from the sprite would stand at x 120 instead.
TEST(Hold, AHeldOffsetMovesTheSpriteButNotTheCollider) {
    Probe probe;
    Sprite* tool = probe.layer->frame.tray.tool(1);
    Sprite* collider = probe.layer->frame.collider();
    Vec2 touch{300, 850};
    touch = treatment::hold(touch, tool, collider, {800.f, 0.3f, {-130, -30}, {-50, 0}});
    EXPECT_EQ(touch, Vec2(300, 800));
    EXPECT_EQ(tool->getPosition(), Vec2(250, 800));
    EXPECT_EQ(collider->getPosition(), Vec2(170, 770));
    EXPECT_FLOAT_EQ(collider->getScale(), 0.3f);
}

// The content offset of 910 keeps the popup's space and the scene's apart, so a point left
// unconverted shows up as an error of 910 in x.
struct PopupRig {
    PopupRig() {
        probe::ProbeSetup setup = probe::defaultSetup();
        setup.contentOffset = {910, 0};
        probe = std::make_unique<Probe>(setup);
        probe->game().frames(1);
    }
    std::unique_ptr<Probe> probe;
};

TEST(Popup, OpensDimmedAboveTheSceneAndTakesTouchesInItsOwnSpace) {
    PopupRig rig;
    auto& game = rig.probe->game();
    eng::Layer* scene = rig.probe->layer;
    treatment::DimmedPopup popup;
    EXPECT_FALSE(popup.isOpen());
    eng::Layer* layer = popup.open(scene, rig.probe->layer->frame.level().fit().contentOffset);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(popup.dim(), nullptr);
    EXPECT_TRUE(popup.isOpen());
    EXPECT_EQ(layer->getParent(), scene);
    EXPECT_EQ(popup.dim()->getParent(), scene);
    EXPECT_EQ(layer->getLocalZOrder(), 100);
    EXPECT_EQ(popup.dim()->getLocalZOrder(), 100);
    EXPECT_FLOAT_EQ(popup.dim()->getScale(), 1.2f);
    EXPECT_EQ(popup.dim()->getOpacity(), 210);
    EXPECT_EQ(layer->getPosition(), Vec2(910, 0)); // where the content layer stands
    // The layer is drawn above its dim.
    const auto& children = scene->getChildren();
    // Both nodes have z-order 100, so their order among the scene's children decides which is
    // drawn on top.
    const auto dimAt = std::find(children.begin(), children.end(), popup.dim());
    const auto layerAt = std::find(children.begin(), children.end(), layer);
    EXPECT_LT(dimAt, layerAt);

    // A touch reads in the popup layer's space, the content offset taken off.
    Vec2 seen;
    auto* listener = eng::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<eng::Touch*>& touches, eng::Event*) {
        seen = popup.touchPoint(touches.back());
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               layer);
    // The tap lands at x 1052; less the offset of 910 that gives 142. The offset has no y part, so
    // y stays 465.
    game.tap({910 + 142, 465});
    EXPECT_NEAR(seen.x, 142, 0.5);
    EXPECT_NEAR(seen.y, 465, 0.5);
    (void)game;
}

TEST(Popup, ShrinksAwayTheDimGoesTheLayerStays) {
    PopupRig rig;
    auto& game = rig.probe->game();
    eng::Layer* scene = rig.probe->layer;
    treatment::DimmedPopup popup;
    eng::Layer* layer = popup.open(scene, rig.probe->layer->frame.level().fit().contentOffset);
    eng::Node* dim = popup.dim();
    // The scene lets go of the dim during the shrink. This extra reference, taken before
    // shrinkAway, keeps the node alive so that its parent can still be read; the release below
    // balances it.
    dim->retain();
    const double t0 = game.now();
    popup.shrinkAway();
    EXPECT_TRUE(popup.isOpen()); // the touches stay with it until the scene says
    runTo(game, t0 + 0.2 + kHalfFrame);
    // The layer swells to about 1.2 at 0.2 s before it goes down to 0 by 0.4 s.
    EXPECT_NEAR(layer->getScale(), 1.2f, 0.02f);
    runTo(game, t0 + 0.4 + 3 * kHalfFrame);
    EXPECT_FLOAT_EQ(layer->getScale(), 0);
    EXPECT_EQ(layer->getParent(), scene);
    EXPECT_EQ(dim->getParent(), nullptr);
    dim->release();
    // The end of the shrink does not close the popup by itself; the scene has to call this before
    // isOpen turns false.
    popup.markClosed();
    EXPECT_FALSE(popup.isOpen());
}

} // namespace
