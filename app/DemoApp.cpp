/*
 * Builds the demo's one scene and wires its input. The launch hook sets up the view and the music,
 * then creating DemoLayer runs its init, which places the pictures and registers the listeners,
 * each tied to the node it serves. A touch listener claims a touch in its began callback, and its
 * ended callback runs only for a touch it claimed. The callbacks read the layer's sprite pointers,
 * so each sprite is stored before its listener is registered.
 */
#include "app/DemoApp.h"

#include "engine/action/Actions.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/director/Director.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"

namespace demo {

namespace {

// Box and touch are both in world coordinates, so the test does not depend on where the node's
// parents sit.
bool hits(const eng::Node* node, const eng::Touch* touch) {
    return node->getWorldBoundingBox().containsPoint(touch->getLocation());
}

eng::EventDispatcher* dispatcher() {
    return eng::Director::getInstance()->getEventDispatcher();
}

} // namespace

DemoLayer* DemoLayer::create() {
    return eng::createAutoreleased<DemoLayer>();
}

bool DemoLayer::init() {
    // When the base layer fails to initialise, nothing is added and no listener is registered.
    if (!Layer::init()) return false;
    auto* background = eng::LayerColor::create(eng::Color4B{40, 44, 80, 255});
    // Order -1 draws it below the sprites at 0 and the touchable ones at 1.
    addChild(background, -1, "background");

    auto* star = eng::Sprite::create("demo_star.png");
    star->setPosition(160, 900);
    addChild(star, 0, "star");
    star->runAction(eng::RepeatForever::create(eng::RotateBy::create(2, 360)));

    auto* cloud = eng::Sprite::create("demo_cloud.png");
    cloud->setPosition(320, 1000);
    addChild(cloud, 0, "cloud");
    // The two moves must cancel out: x goes from 320 to 420 and back to 320, otherwise the cloud
    // would drift further with each round.
    cloud->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::MoveBy::create(1, {100, 0}), eng::MoveBy::create(1, {-100, 0}))));

    addButton();
    addBalloon();
    addBackKey();
    return true;
}

void DemoLayer::addButton() {
    button_ = eng::Sprite::create(kButtonPicture);
    button_->setPosition(kButtonPosition);
    addChild(button_, 1, "button");
    button_->setTag(1);
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return hits(button_, t); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        // The finger may have slid away since the press, so the release is tested again and one
        // outside the button does nothing.
        if (!hits(button_, t)) return;
        eng::AudioPlayer::instance().playEffect(kClickEffect);
        eng::SettingsStore::instance().setBool(kPressedKey, true);
        eng::SettingsStore::instance().flush();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, button_);
}

void DemoLayer::addBalloon() {
    balloon_ = eng::Sprite::create(kBalloonPicture);
    balloon_->setPosition(kBalloonPosition);
    addChild(balloon_, 1, "balloon");
    balloon_->setTag(2);
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Only a balloon still fully shown and not yet fading takes a tap.
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
        // The opacity test refuses a faded balloon; the action count also refuses one whose fade
        // has been started but has not yet lowered the opacity.
        return balloon_->getOpacity() == 255 && balloon_->getNumberOfRunningActions() == 0 &&
               hits(balloon_, t);
    };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        if (hits(balloon_, t)) balloon_->runAction(eng::FadeOut::create(kBalloonFadeSeconds));
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, balloon_);
}

void DemoLayer::addBackKey() {
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [](eng::KeyCode key, eng::Event*) {
        if (key == eng::KeyCode::Back) eng::Director::getInstance()->end();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

bool DemoApp::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    director->getOpenGLView()->setDesignResolutionSize(640, 1136, eng::ResolutionPolicy::FixedWidth);
    setAnimationInterval(1.0f / 60);
    eng::AudioPlayer::instance().playBackgroundMusic(kMusic, true);
    auto* scene = eng::Scene::create();
    scene->addChild(DemoLayer::create());
    director->runWithScene(scene);
    return true;
}

// The music is muted, not stopped, so returning to the foreground only has to restore the volumes
// and need not start the track again.
void DemoApp::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    eng::AudioPlayer::instance().setBackgroundMusicVolume(0);
    eng::AudioPlayer::instance().setEffectsVolume(0);
}

void DemoApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    eng::AudioPlayer::instance().setBackgroundMusicVolume(1);
    eng::AudioPlayer::instance().setEffectsVolume(1);
}

std::unique_ptr<eng::Application> makeDemoApplication() {
    return std::make_unique<DemoApp>();
}

} // namespace demo
