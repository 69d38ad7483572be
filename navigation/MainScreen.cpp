/*
 * Builds the title scene, animates its parts into place and routes touches to its buttons or to an
 * exit popup. onTouchesBegan() is the hub: it drops touches while bgSprite has a running action,
 * serves only the popup while IsQuitBool is set, and otherwise tests sound, play and rate us in
 * turn. The back key opens the popup, whose two buttons lead through popupButtonPressed() to
 * popupYes() or popupNo(). IsQuitBool is shared with SettingPanel, so both ways out of the popup
 * have to clear it.
 */
#include "navigation/MainScreen.h"

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/director/Director.h"
#include "engine/label/Label.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Sprite.h"
#include "navigation/LevelScreen.h"
#include "shell/AppSettings.h"
#include "shell/GameApp.h"
#include "shell/Globals.h"
#include "shell/SceneFactory.h"
#include "shell/Zindrel.h"

using namespace eng;

namespace {

constexpr const char* kButtonSound = "sound_30.mp3";

unsigned playEffect(const char* file) {
    return AudioPlayer::instance().playEffect(file, false, 1, 0, 1);
}

// Scale to 0.9 in 0.2 s and back to 1.0 in 0.2 s, then `then` (if any).
Sequence* squash(std::function<void()> then = {}) {
    // Calling an empty std::function throws, so without a callback the sequence ends after the
    // scaling.
    if (then)
        return Sequence::create(ScaleTo::create(0.2, 0.9f), ScaleTo::create(0.2, 1.0f),
                                CallFunc::create(then));
    return Sequence::create(ScaleTo::create(0.2, 0.9f), ScaleTo::create(0.2, 1.0f));
}

bool hits(Node* node, Vec2 point) {
    return node && node->getBoundingBox().containsPoint(point);
}

} // namespace

Scene* MainScreen::createScene() {
    return createSceneWithLayer<MainScreen>();
}

bool MainScreen::init() {
    if (!Layer::init()) return false;
    // Each visit to the title puts the selection back to level 1, and the level map then opens on
    // it.
    LevelInt = 1;

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* keyListener = EventListenerKeyboard::create();
    keyListener->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener, this);

    setUpScreen();

    bgSprite = Sprite::create("MainScreenBg.png");
    bgSprite->setPosition(320, 568);
    contentLayer->addChild(bgSprite);

    girlSprite = Sprite::create("MainScreenCHarcter.png");
    girlSprite->setPosition(986, 457);
    contentLayer->addChild(girlSprite);
    // Starts 500 units further right and slides in between 0.5 s and 1 s.
    girlSprite->runAction(Sequence::create(DelayTime::create(0.5), MoveTo::create(0.5, Vec2(486, 457))));

    eyeBlinkSprite = Sprite::create("MainScreenCHarcterEyeblink.png");
    Size girlSize = girlSprite->getContentSize();
    // A child of the girl, so it is centred in her own space and carried along by her slide.
    eyeBlinkSprite->setPosition(girlSize.width / 2, girlSize.height / 2);
    girlSprite->addChild(eyeBlinkSprite);
    // The blink picture is visible for 0.2 s in every 3.2 s.
    eyeBlinkSprite->runAction(RepeatForever::create(
        Sequence::create(Show::create(), DelayTime::create(0.2), Hide::create(), DelayTime::create(3))));

    titleSprite = Sprite::create("MainScreenTitle.png");
    titleSprite->setPosition(247, 1933);
    contentLayer->addChild(titleSprite);
    Sprite* title = titleSprite;
    // Breathing starts only after the 1 s drop has ended. One round of it takes 8 s: a 1 s pause,
    // three scale cycles of 2 s and another 1 s pause.
    titleSprite->runAction(Sequence::create(
        MoveTo::create(1, Vec2(247, 933)), CallFunc::create([title] {
            auto* breathe =
                Repeat::create(Sequence::create(ScaleTo::create(1, 0.9f), ScaleTo::create(1, 1.0f)), 3);
            title->runAction(
                RepeatForever::create(Sequence::create(DelayTime::create(1), breathe, DelayTime::create(1))));
        })));

    playButton = Sprite::create("MainScreenPlayBtn.png");
    playButton->setPosition(155, 525);
    playButton->setScale(0);
    contentLayer->addChild(playButton);
    Sprite* play = playButton;
    // Invisible at scale 0 for the first second and full size at 1.5 s. Then come rounds of 7 s: a
    // 4 s rotation followed by three pulses of 1 s.
    playButton->runAction(Sequence::create(
        DelayTime::create(1), ScaleTo::create(0.5, 1.0f), CallFunc::create([play] {
            auto* pulse =
                Repeat::create(Sequence::create(ScaleTo::create(0.5, 0.9f), ScaleTo::create(0.5, 1.0f)), 3);
            play->runAction(RepeatForever::create(Sequence::create(RotateTo::create(4, 720), pulse)));
        })));

    starParticle = ParticleSystem::create("ToolCompleteParticle.plist");
    starParticle->setPosition(155, 525);
    starParticle->setGlobalZOrder(100);
    contentLayer->addChild(starParticle, 100);
    starParticle->stopSystem();

    rateUsButton = Sprite::create("RateUsBtn.png");
    rateUsButton->setPosition(85, -610);
    contentLayer->addChild(rateUsButton);
    // Comes up from below, y -610 to 390, between 2.5 s and 3.5 s; the sound button moves at the
    // same time.
    rateUsButton->runAction(Sequence::create(DelayTime::create(2.5), MoveTo::create(1, Vec2(85, 390))));

    soundButton = Sprite::create(isMusicOn ? "SoundBtn_1.png" : "SoundBtn_2.png");
    soundButton->setPosition(225, -610);
    contentLayer->addChild(soundButton);
    soundButton->runAction(Sequence::create(DelayTime::create(2.5), MoveTo::create(1, Vec2(225, 390))));

    scheduleOnce([this](float) { LoadBgMusic(); }, 0.5, "LoadBgMusic");
    return true;
}

// isFirstTime turns true when the music is started, so on a later visit to the title this returns
// early and the track does not begin again. Playback starts even when isMusicOn is false; only the
// volume setting is skipped then.
void MainScreen::LoadBgMusic() {
    if (isFirstTime) return;
    isFirstTime = true;
    AudioPlayer::instance().playBackgroundMusic("MakoverBgSound.mp3", true);
    if (isMusicOn) AudioPlayer::instance().setBackgroundMusicVolume(0.5f);
}

void MainScreen::openStorePage() {
    openUrl(AppSettings::storePageUrl());
}

void MainScreen::onKeyReleased(KeyCode key, Event*) {
    if (key != KeyCode::Back) return;
    // Once play has been pressed the title is on its way out; a popup opened
    // now would leave IsQuitBool set for every later scene.
    if (IsQuitBool || isLeaving) return;
    GameQuitOpen();
}

void MainScreen::storeTouchPoint(const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    // With several touches the last one counts. The popup's buttons are children of quitLayer and
    // the title's are children of contentLayer, so the point is converted to the space of
    // whichever is in use.
    Vec2 world = touches.back()->getLocation();
    Node* space = IsQuitBool && quitLayer ? static_cast<Node*>(quitLayer) : contentLayer;
    touchPoint = space->convertToNodeSpace(world);
}

void MainScreen::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    storeTouchPoint(touches);
    if (bgSprite->getNumberOfRunningActions() > 0) return;

    // The popup is modal: the return also applies to a miss, so a touch beside its buttons cannot
    // press one of the title's buttons underneath.
    if (IsQuitBool) {
        for (Sprite* button : {quitYesButton, quitNoButton})
            if (hits(button, touchPoint)) popupButtonPressed(button);
        return;
    }

    if (hits(soundButton, touchPoint)) {
        // 0.6 s is a little longer than the 0.4 s squash.
        setToucheOff(0.6f);
        playEffect(kButtonSound);
        soundButton->runAction(squash());
        // Music and sound are switched together, and the picture shows the state after the press.
        if (isMusicOn) {
            soundButton->setTexture("SoundBtn_2.png");
            GameApp::setMusicStatus(0);
            GameApp::setSoundStatus(0);
        } else {
            soundButton->setTexture("SoundBtn_1.png");
            GameApp::setMusicStatus(1);
            GameApp::setSoundStatus(1);
        }
    } else if (hits(playButton, touchPoint)) {
        // Set at the press and not at the scene change 0.4 s later, so the back key cannot open
        // the popup in between.
        isLeaving = true;
        setToucheOff(2.0f);
        playEffect("Sparkle_4.mp3");
        starParticle->setPosition(playButton->getPosition());
        starParticle->resetSystem();
        playButton->runAction(squash([] {
            Director::getInstance()->replaceScene(TransitionFade::create(0.5, LevelScreen::createScene()));
        }));
    } else if (hits(rateUsButton, touchPoint)) {
        setToucheOff(0.6f);
        playEffect(kButtonSound);
        rateUsButton->runAction(squash([] { openStorePage(); }));
    }
}

// The 2 s delay on bgSprite changes nothing on screen. It is the touch lock, because
// onTouchesBegan() returns while bgSprite has a running action, so a second press cannot start the
// other handler.
void MainScreen::popupButtonPressed(Sprite* button) {
    playEffect(kButtonSound);
    bgSprite->stopAllActions();
    bgSprite->runAction(DelayTime::create(2.0));
    float scale = button->getScale();
    bool yes = button == quitYesButton;
    // Shrinks relative to the current scale, 1.0 to 0.9 and back, and calls the handler after 0.2
    // s.
    button->runAction(Sequence::create(ScaleTo::create(0.1, scale - 0.1f), ScaleTo::create(0.1, scale),
                                       CallFunc::create([this, yes] { yes ? popupYes() : popupNo(); })));
}

void MainScreen::popupYes() {
    Zindrel::showBannerAdsTop();
    Zindrel::hideRectangleBanner();
    IsQuitBool = false;
    // The app is ending: the back key must not open another popup meanwhile.
    isLeaving = true;
    bgSprite->runAction(
        Sequence::create(DelayTime::create(0.3), CallFunc::create([] { Director::getInstance()->end(); })));
}

// IsQuitBool stays true until the popup has shrunk away, so neither a touch nor the back key
// reaches the title during those 0.2 s. The layer itself stays attached at scale 0.
void MainScreen::popupNo() {
    Zindrel::showBannerAdsTop();
    Zindrel::hideRectangleBanner();
    quitLayer->runAction(
        Sequence::create(ScaleTo::create(0.2, 0), CallFunc::create([] { IsQuitBool = false; })));
}

void MainScreen::GameQuitOpen() {
    IsQuitBool = true;
    // A popup closed with no is still a child of this scene; removing it here leaves at most one
    // quitLayer.
    if (quitLayer) {
        quitLayer->removeFromParentAndCleanup(true);
        quitLayer = nullptr;
    }

    quitLayer = Layer::create();
    quitLayer->setGlobalZOrder(1);
    quitLayer->setScale(0);
    quitLayer->setPosition(GameLayerPositionX, GameLayerPositionY);
    addChild(quitLayer, 5);

    // Gives each part the same global Z order as quitLayer. The parts are placed from back to
    // front: dimming picture, frame, text, buttons.
    auto place = [this](Node* node, Vec2 position) {
        node->setGlobalZOrder(1);
        node->setScale(1);
        node->setPosition(position);
        quitLayer->addChild(node);
    };
    quitDimSprite = Sprite::create("LodingScreenBg.png");
    quitDimSprite->setOpacity(200);
    place(quitDimSprite, {320, 568});
    quitFrameSprite = Sprite::create("ExitPopup.png");
    place(quitFrameSprite, {320, 440});
    quitLabel = Label::create("      ARE YOU SURE YOU \n          WANT TO EXIT?", kGameFontFile, 43,
                              Size(0, 0), TextHAlignment::Left, TextVAlignment::Top);
    quitLabel->setTextColor(Color4B{113, 32, 15, 255});
    place(quitLabel, {300, 450});
    quitYesButton = Sprite::create("QuitBtn_1.png");
    place(quitYesButton, {210, 340});
    quitNoButton = Sprite::create("QuitBtn_2.png");
    place(quitNoButton, {420, 340});

    // The banner is hidden only once the popup has fully grown. popupYes() and popupNo() both ask
    // for the top banner again.
    quitLayer->runAction(Sequence::create(EaseElasticIn::create(ScaleTo::create(0.5, 1.0f), 0.3),
                                          CallFunc::create([] { playEffect("pop up Window open.mp3"); }),
                                          CallFunc::create([] { Zindrel::hideBannerAds(); })));
}
