/*
 * Provides the in-level menu: a settings button that fans out home, sound and next buttons, a quit
 * popup, praise clips and the marking of a level as done. onTouchBegan() picks the pressed button,
 * and buttonPressed() gives the common feedback and starts a lock, which is simply an action
 * running on touchLockSprite. ViewComplete() stores the done key of LevelInt; home reads it to
 * choose between the loading scene and the popup. Next sets IsFullAd, which makes LodingScreen go
 * on to the following level. The panel is meant to sit under the level's node, since
 * freezeActivity() stops everything below its parent except the panel.
 */
#include "navigation/SettingPanel.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/picture/Texture.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/LevelScreen.h"
#include "navigation/LodingScreen.h"
#include "shell/GameApp.h"
#include "shell/Globals.h"
#include "shell/Zindrel.h"

using namespace eng;

namespace {

constexpr const char* kButtonSound = "sound_30.mp3";

// Input locks on the lock sprite.
constexpr double kStartLock = 1.5;
// Longer than the slowest fan move, 0.75 s in kNextSlot, so a second press cannot turn the fan
// round halfway.
constexpr double kPressLock = 0.9;
// After yes, the 0.2 s squash, kQuitWait and the 0.5 s fade add up to 1.0 s, well within this
// lock.
constexpr double kPopupLock = 2.0;
// The wait before a level is left through the loading scene, and before the
// level map after yes.
constexpr double kLeaveWait = 0.4;
// Counted from popupYes(), which itself runs 0.2 s after the press.
constexpr double kQuitWait = 0.3;
// Between two praise clips.
constexpr double kVocalThrottle = 10;

// The settings button's opacity is the fan state.
constexpr int kFanClosed = 255;
// One step below fully opaque, so the difference is not noticeable on screen. Any other code that
// changes this button's opacity would upset the open and closed test.
constexpr int kFanOpen = 254;

// How each fan button spins out of the settings button: its time, how many
// settings-button widths it lands to the right, and its spin.
struct FanSlot {
    double seconds;
    float widths;
    float spin;
};
// The spins are whole turns (6, 8 and 10), so each button lands upright. The landing points are
// 1.15 widths apart: with a settings button 100 wide at x 55 they are x 170, 285 and 400.
constexpr FanSlot kHomeSlot{0.25, 1.15f, 2160};
constexpr FanSlot kSoundSlot{0.5, 2.3f, 2880};
constexpr FanSlot kNextSlot{0.75, 3.45f, 3600};

unsigned playEffect(const std::string& file) {
    return AudioPlayer::instance().playEffect(file, false, 1, 0, 1);
}

std::string settingItem(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "SettingItem%d.png", n);
    return name;
}

bool hits(const Node* node, Vec2 point) {
    return node && node->getBoundingBox().containsPoint(point);
}

// The panel's ratio of the visible area to screenSize on each axis (1 on a
// 640:1136 frame; 1 as well before launch has set screenSize).
Vec2 viewRatio() {
    // Prevents a division by zero. Otherwise a visible width of 768 over a screenSize width of
    // 640, for example, gives 1.2.
    if (!(screenSize.width > 0) || !(screenSize.height > 0)) return {1, 1};
    return {ViewResolutionSize.width / screenSize.width, ViewResolutionSize.height / screenSize.height};
}

// Scale to 0.9 and back to 1.0, forever, half a second each way.
RepeatForever* pulse() {
    return RepeatForever::create(Sequence::create(ScaleTo::create(0.5, 0.9f), ScaleTo::create(0.5, 1.0f)));
}

} // namespace

// Returns null when the allocation or init() fails. On failure release() gives up the initial
// reference; on success autorelease() leaves it to the pool, so the caller has to add the panel to
// a parent or retain it to keep it.
SettingPanel* SettingPanel::create() {
    auto* panel = new (std::nothrow) SettingPanel();
    if (!panel) return nullptr;
    if (!panel->init()) {
        panel->release();
        return nullptr;
    }
    panel->autorelease();
    return panel;
}

// If the panel cannot be created, the scene is still returned, just without it.
Scene* SettingPanel::createScene() {
    Scene* scene = Scene::create();
    if (SettingPanel* panel = create()) scene->addChild(panel);
    return scene;
}

bool SettingPanel::init() {
    if (!Layer::init()) return false;

    const auto [rx, ry] = viewRatio();

    // This invisible sprite only carries actions: onTouchBegan() ignores presses while one is
    // running. The delays that end in a scene change run on it as well.
    touchLockSprite = Sprite::create();
    touchLockSprite->setVisible(false);
    touchLockSprite->setPosition(568 * rx, 320 * ry);
    addChild(touchLockSprite, 0);
    touchLockSprite->runAction(DelayTime::create(kStartLock));

    // Chosen once from the frame's orientation, 1000 for portrait and 580 otherwise, so homeY does
    // not follow a later change of CurscreenSize.
    homeY = CurscreenSize.width < CurscreenSize.height ? 1000 : 580;

    const Vec2 home = homePoint();
    Sprite* fan[4] = {};
    // All four start on the same point at scale 0. The settings button then gets scale 1 and Z
    // order 5, so the others come out from behind it.
    for (int n = 1; n <= 4; ++n) {
        fan[n - 1] = Sprite::create(settingItem(n));
        fan[n - 1]->setScale(0);
        fan[n - 1]->setPosition(home);
        addChild(fan[n - 1], n);
    }
    settingButton = fan[0];
    homeButton = fan[1];
    soundButton = fan[2];
    nextButton = fan[3];
    settingButton->setLocalZOrder(5);
    settingButton->setScale(1);
    // Item 4 is the sound-off picture, so the fourth sprite is switched to item 5.
    nextButton->setTexture(settingItem(5));
    nextButton->setVisible(false);

    moreAppsButton = Sprite::create(settingItem(5));
    moreAppsButton->setScale(1);
    moreAppsButton->setVisible(false);
    moreAppsButton->setPosition(55 * rx, 905 * ry - GameLayerPositionY * 0.5f);
    addChild(moreAppsButton, 10);
    moreAppsButton->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.5, 1.05f, 1.0f),
                                                                     ScaleTo::create(0.5, 1.0f, 1.1f),
                                                                     ScaleTo::create(0.5, 1.0f, 1.0f))));

    soundButton->setTexture(isMusicOn ? settingItem(3) : settingItem(4));

    winnerStars = ParticleSystem::create("WinnerStarParticle.plist");
    winnerStars->setPosition(384 * rx, 1024 * ry);
    winnerStars->setGlobalZOrder(1);
    addChild(winnerStars, 100);
    winnerStars->stopSystem();

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    touchListener = EventListenerTouchOneByOne::create();
    // Touches are not swallowed, so listeners of the level can still receive them.
    touchListener->setSwallowTouches(false);
    touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(touchListener, this);

    keyListener = EventListenerKeyboard::create();
    keyListener->onKeyReleased = [this](KeyCode key, Event* e) { onKeyReleased(key, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener, this);
    return true;
}

// With both ratios 1 and both offsets 0, a portrait frame gives (55, 1000).
Vec2 SettingPanel::homePoint() const {
    const auto [rx, ry] = viewRatio();
    return {55 * rx - LongdeviceScaleXDiff, homeY * ry - GameLayerPositionY * 0.5f};
}

// Where the fan buttons come to rest after closing. Opening again moves them to targets computed
// from the settings button, so their landing points do not depend on this one.
Vec2 SettingPanel::foldPoint() const {
    const auto [rx, ry] = viewRatio();
    return {55 * rx + LongdeviceScaleXDiff, homeY * ry};
}

void SettingPanel::onKeyReleased(KeyCode, Event*) {}

void SettingPanel::enableKeypad() {
    if (keyListener) keyListener->setEnabled(true);
}

void SettingPanel::ShowSettingPanel() {
    settingButton->setVisible(true);
    homeButton->setVisible(true);
    soundButton->setVisible(true);
}

// Hidden buttons also stop reacting, because onTouchBegan() tests visibility before the hit. The
// next button is left as it is; EnableNextButton() and the fan moves control it.
void SettingPanel::HideSettingPanel() {
    settingButton->setVisible(false);
    homeButton->setVisible(false);
    soundButton->setVisible(false);
}

void SettingPanel::ShowIconPanel() {}
void SettingPanel::HideIconPanel() {}

void SettingPanel::OpenSettingPanel() {
    // An open fan is left alone, so a repeated call does not start the spins twice.
    if (settingButton->getOpacity() != kFanClosed) return;
    settingButton->setOpacity(kFanOpen);
    const float width = settingButton->getBoundingBox().size.width;
    const Vec2 from = settingButton->getPosition();
    auto spinOut = [&](const FanSlot& slot) {
        Vec2 target{from.x + slot.widths * width, from.y};
        return EaseBackOut::create(Spawn::create(ScaleTo::create(slot.seconds, 1.0f),
                                                 MoveTo::create(slot.seconds, target),
                                                 RotateBy::create(slot.seconds, slot.spin)));
    };
    homeButton->runAction(spinOut(kHomeSlot));
    soundButton->runAction(spinOut(kSoundSlot));
    Sprite* next = nextButton;
    // The next button makes its move even when it is not enabled, but then it is not shown here
    // and takes no touch.
    nextButton->runAction(Sequence::create(CallFunc::create([this, next] {
                                               if (isNextEnabled) next->setVisible(true);
                                           }),
                                           spinOut(kNextSlot)));
}

// The state changes to closed at once, while the buttons are still folding. After a touch the
// press lock covers that time.
void SettingPanel::CloseSettingPanel() {
    settingButton->setOpacity(kFanClosed);
    const Vec2 fold = foldPoint();
    auto foldIn = [&](const FanSlot& slot) {
        return EaseBackIn::create(
            Spawn::create(MoveTo::create(slot.seconds, fold), RotateBy::create(slot.seconds, -slot.spin)));
    };
    // The fold moves and spins the button but does not shrink it, so a zero-time ScaleTo makes it
    // vanish on arrival.
    homeButton->runAction(Sequence::create(foldIn(kHomeSlot), ScaleTo::create(0, 0), DelayTime::create(1)));
    soundButton->runAction(Sequence::create(foldIn(kSoundSlot), ScaleTo::create(0, 0), DelayTime::create(1)));
    nextButton->runAction(
        Sequence::create(foldIn(kNextSlot), ScaleTo::create(0, 0), Hide::create(), DelayTime::create(1)));
}

void SettingPanel::HideNextButton() {
    // The pulse has to stop first, or it would scale the button up again.
    nextButton->stopAllActions();
    nextButton->setScale(0);
}

// Pulses until the button's actions are stopped, for example by buttonPressed().
void SettingPanel::HighLightButton() {
    homeButton->runAction(pulse());
}

// Shows the button right away, and the flag makes later openings of the fan show it again.
void SettingPanel::EnableNextButton() {
    isNextEnabled = true;
    nextButton->setVisible(true);
    nextButton->runAction(pulse());
}

// Returns true on every path, so the moved and ended events of the touch follow. touchPoint is
// updated even while the lock is on.
bool SettingPanel::onTouchBegan(Touch* touch, Event*) {
    const Vec2 world = touch->getLocation();
    touchPoint = convertToNodeSpace(world);
    if (touchLockSprite->getNumberOfRunningActions() > 0) return true;

    if (IsQuitBool) {
        // IsQuitBool is global, so it may be set while this panel has no popup; the touch then has
        // no effect.
        if (!quitLayer) return true;
        const Vec2 inPopup = quitLayer->convertToNodeSpace(world);
        for (Sprite* button : {quitYesButton, quitNoButton})
            if (hits(button, inPopup)) popupButtonPressed(button);
        return true;
    }

    auto shown = [this](Sprite* button) { return button->isVisible() && hits(button, touchPoint); };
    // Tested first, because folded fan buttons lie behind the settings button.
    if (shown(settingButton)) {
        // Has to come before the RotateBy below, which its stopAllActions() would otherwise
        // cancel.
        buttonPressed(settingButton);
        if (settingButton->getOpacity() == kFanClosed) {
            settingButton->runAction(RotateBy::create(0.4, 360));
            OpenSettingPanel();
        } else {
            settingButton->runAction(RotateBy::create(0.4, -360));
            CloseSettingPanel();
        }
    } else if (shown(homeButton)) {
        buttonPressed(homeButton);
        // A finished level is left without a question, and with IsFullAd false LodingScreen then
        // returns to the map. An unfinished one asks first.
        if (SettingsStore::instance().getBool(viewDoneKey(LevelInt)))
            leaveThroughLoading();
        else
            GameQuitOpen();
    } else if (shown(soundButton)) {
        buttonPressed(soundButton);
        if (isMusicOn) {
            GameApp::setMusicStatus(0);
            GameApp::setSoundStatus(0);
            soundButton->setTexture(settingItem(4));
        } else {
            GameApp::setMusicStatus(1);
            GameApp::setSoundStatus(1);
            // Played after the status change, so it falls under the new setting; the click in
            // buttonPressed() came before it.
            playEffect("bubble pop.mp3");
            soundButton->setTexture(settingItem(3));
        }
    } else if (shown(nextButton)) {
        buttonPressed(nextButton);
        // Must be set before the loading scene is built: LodingScreen::init() takes its 3 s wait
        // from it, and EndOfWait() advances LevelInt because of it.
        IsFullAd = true;
        leaveThroughLoading();
    } else if (shown(moreAppsButton)) {
        buttonPressed(moreAppsButton);
        Zindrel::showMoreApps();
    }
    return true;
}

void SettingPanel::onTouchMoved(Touch* touch, Event*) {
    touchPoint = convertToNodeSpace(touch->getLocation());
}

void SettingPanel::onTouchEnded(Touch* touch, Event*) {
    touchPoint = convertToNodeSpace(touch->getLocation());
}

// Stopping the button's actions also ends a pulse, and the squash brings it back to scale 1.0. The
// old lock is replaced, so the 0.9 s count from this press.
void SettingPanel::buttonPressed(Sprite* button) {
    playEffect(kButtonSound);
    button->stopAllActions();
    button->runAction(Sequence::create(ScaleTo::create(0.2, 0.9f), ScaleTo::create(0.2, 1.0f)));
    touchLockSprite->stopAllActions();
    touchLockSprite->runAction(DelayTime::create(kPressLock));
}

// Call this after buttonPressed(), whose stopAllActions() on the lock sprite would cancel the
// scene change. The 0.4 s wait runs beside the 0.9 s press lock, so no other press gets in before
// the switch.
void SettingPanel::leaveThroughLoading() {
    touchLockSprite->runAction(Sequence::create(
        DelayTime::create(kLeaveWait),
        CallFunc::create([] { Director::getInstance()->replaceScene(LodingScreen::createScene()); })));
}

void SettingPanel::GameQuitOpen() {
    IsQuitBool = true;
    // A popup closed with no is only scaled to 0, so the old layer is removed here before a new
    // one is built.
    if (quitLayer) {
        quitLayer->removeFromParentAndCleanup(true);
        quitLayer = nullptr;
    }

    quitLayer = Layer::create();
    quitLayer->setPosition(0, 0);
    quitLayer->setScale(0);
    // Higher than the global Z order 1 of winnerStars, so the popup is drawn over the stars.
    quitLayer->setGlobalZOrder(10);
    addChild(quitLayer, 5);

    auto place = [this](Sprite* sprite, Vec2 position) {
        sprite->setScale(1);
        sprite->setGlobalZOrder(10);
        sprite->setPosition(position);
        quitLayer->addChild(sprite);
        return sprite;
    };
    quitDimSprite = place(Sprite::create("LodingScreenBg.png"), {320, 568});
    quitDimSprite->setOpacity(200);
    quitFrameSprite = place(Sprite::create("QuitPopup.png"), {320, 300});
    quitYesButton = place(Sprite::create("QuitBtn_1.png"), {210, 180});
    quitNoButton = place(Sprite::create("QuitBtn_2.png"), {420, 180});

    quitLayer->runAction(Sequence::create(EaseElasticIn::create(ScaleTo::create(0.5, 1.0f), 0.3),
                                          CallFunc::create([] { playEffect("pop up Window open.mp3"); }),
                                          CallFunc::create([] { Zindrel::hideBannerAds(); })));
}

void SettingPanel::popupButtonPressed(Sprite* button) {
    const bool yes = button == quitYesButton;
    if (yes) {
        // The player has quit: nothing the level still has under way may run
        // on (a step's last chain would otherwise store the level as done),
        // and its looping sounds (a clock, a shower), whose stops were among
        // what is now frozen, end here rather than play on in the level map.
        freezeActivity();
        AudioPlayer::instance().stopAllEffects();
    }
    // Comes after stopAllEffects(), which would cut the click off.
    playEffect(kButtonSound);
    touchLockSprite->stopAllActions();
    touchLockSprite->runAction(DelayTime::create(kPopupLock));
    const float scale = button->getScale();
    button->runAction(Sequence::create(ScaleTo::create(0.1, scale - 0.1f), ScaleTo::create(0.1, scale),
                                       CallFunc::create([this, yes] { yes ? popupYes() : popupNo(); })));
}

// Walks the tree from the panel's parent with an explicit stack, the parent included. Actions and
// scheduled callbacks are removed, not paused, so the level cannot carry on afterwards; call this
// only when it is being left.
void SettingPanel::freezeActivity() {
    Node* activity = getParent();
    if (!activity) return;
    ListenerHost* listeners = Node::listenerHost();
    std::vector<Node*> pending{activity};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        // Leaves out the panel and, since its children are not pushed, all that hangs below it.
        // The button's squash and the delay that opens the map still have to run.
        if (node == this) continue;
        node->stopAllActions();
        node->unscheduleAllCallbacks();
        if (listeners) listeners->pauseListenersForNode(node);
        for (Node* child : node->getChildren())
            pending.push_back(child);
    }
}

// Leaves LevelInt and the done key as they are, so the map opens on the level just quit.
// IsQuitBool is cleared here because the next scenes share it.
void SettingPanel::popupYes() {
    TextureCache& cache = TextureCache::instance();
    cache.removeAllTextures();
    cache.removeUnusedTextures();
    Zindrel::showBannerAdsTop();
    Zindrel::hideRectangleBanner();
    IsQuitBool = false;
    touchLockSprite->runAction(Sequence::create(
        DelayTime::create(kQuitWait), CallFunc::create([] {
            Director::getInstance()->replaceScene(TransitionFade::create(0.5, LevelScreen::createScene()));
        })));
}

// The flag falls only after the 0.2 s shrink, so until then touches still go to the popup and not
// to the fan. The layer is kept for GameQuitOpen() to remove.
void SettingPanel::popupNo() {
    Zindrel::showBannerAdsTop();
    Zindrel::hideRectangleBanner();
    quitLayer->runAction(
        Sequence::create(ScaleTo::create(0.2, 0), CallFunc::create([] { IsQuitBool = false; })));
}

void SettingPanel::play_vocal() {
    // Calls within 10 s of the last clip are dropped, not queued: after a clip at 0 s, a call at 4
    // s does nothing and one at 11 s plays.
    if (isVocalPlaying) return;
    isVocalPlaying = true;
    runAction(Sequence::create(DelayTime::create(kVocalThrottle),
                               CallFunc::create([this] { isVocalPlaying = false; })));
    // Ends the previous clip in case it is longer than the throttle, so two praises do not
    // overlap.
    AudioPlayer::instance().stopEffect(vocalSoundId);
    const int n = Random::intInRange(1, 10);
    char clip[32];
    // The longest name, with number 10, has 18 characters and a terminator, which fits the 32
    // bytes.
    std::snprintf(clip, sizeof clip, "appritation_%d.mp3", n);
    vocalSoundId = playEffect(clip);
}

// Call this while LevelInt still names the finished level, because the key is built from it. From
// then on home skips the popup, and LodingScreen takes its finished path.
void SettingPanel::ViewComplete() {
    winnerStars->resetSystem();
    SettingsStore& store = SettingsStore::instance();
    store.setBool(viewDoneKey(LevelInt), true);
    store.flush();
    playEffect("Kids Cheering Sound Effect.mp3");
}
