#include "shell/GameApp.h"

#include <memory>

#include "engine/audio/AudioPlayer.h"
#include "engine/director/Director.h"
#include "engine/store/SettingsStore.h"
#include "shell/Globals.h"
#include "shell/Zindrel.h"

namespace {

constexpr float kMusicVolume = 0.1f;
constexpr float kEffectsVolume = 0.5f;
constexpr float kForegroundMusicVolume = 0.5f;
constexpr float kForegroundEffectsVolume = 1.0f;
// Room beside (or above and below) the design area before the panel shifts.
constexpr float kLongDeviceMargin = 35;

void applyMusicVolume() {
    eng::AudioPlayer::instance().setBackgroundMusicVolume(isMusicOn ? kMusicVolume : 0);
}
void applyEffectsVolume() {
    eng::AudioPlayer::instance().setEffectsVolume(isSoundOn ? kEffectsVolume : 0);
}

} // namespace

GameApp::GameApp(const GameScenes& scenes) {
    installGameScenes(scenes);
}

GameApp::~GameApp() {
    eng::AudioPlayer::instance().end();
}

void GameApp::initGLContextAttrs() {
    eng::GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    attrs.multisampling = 0;
    eng::View::setGLContextAttrs(attrs);
}

bool GameApp::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size design = designResolutionSize;

    // The frame, before any design resolution is set.
    eng::View* view = director->getOpenGLView();
    const eng::Size frame = view ? view->getFrameSize() : designResolutionSize;
    CurscreenSize = frame;
    deviceResolutionSize = frame;
    Device_Resosultion_Height = frame.height;

    // Width over height, of the design and of the device.
    designResolutionScale = design.width / design.height;
    deviceResolutionScale = frame.width / frame.height;

    // The visible area along the axis on which the frame exceeds the design aspect.
    if (designResolutionScale >= deviceResolutionScale)
        ViewResolutionSize.height = frame.height * (design.width / frame.width);
    else
        ViewResolutionSize.width = frame.width * (design.height / frame.height);

    // A view for the game (the platform names its window "vestrimo").
    if (!view) {
        director->setOpenGLView(std::make_unique<eng::View>(frame));
        view = director->getOpenGLView();
    }

    // One frame every 1/60 s.
    director->setAnimationInterval(1.0 / 60);

    if (frame.width < frame.height) {
        // Portrait.
        screenSize = design;
        if (designResolutionScale >= deviceResolutionScale) {
            // At or narrower than the design aspect: the design width fills the frame.
            isiPhoneX = true;
            GameLayerPositionY = (ViewResolutionSize.height - design.height) * 0.5f;
            view->setDesignResolutionSize(design.width, design.height, eng::ResolutionPolicy::FixedWidth);
            BackgroundScale = ViewResolutionSize.height / design.height;
            ViewResolutionSize.width = design.width;
            if (ViewResolutionSize.height > design.height + kLongDeviceMargin)
                LongdeviceScaleYDiff = kLongDeviceMargin;
        } else {
            // Wider than the design aspect: the design height fills the frame.
            isPad = true;
            GameLayerPositionX = (ViewResolutionSize.width - design.width) * 0.5f;
            view->setDesignResolutionSize(design.width, design.height, eng::ResolutionPolicy::FixedHeight);
            BackgroundScale = ViewResolutionSize.width / design.width;
            ViewResolutionSize.height = design.height;
        }
    } else {
        // Landscape (and square): always wider than the design aspect. The
        // design resolution stays the portrait one.
        screenSize = {design.height, design.width};
        isiPhoneX = true;
        GameLayerPositionX = (ViewResolutionSize.width - design.width) * 0.5f;
        view->setDesignResolutionSize(design.width, design.height, eng::ResolutionPolicy::FixedHeight);
        BackgroundScale = ViewResolutionSize.width / design.width;
        ViewResolutionSize.height = design.height;
        if (ViewResolutionSize.width > design.width + kLongDeviceMargin)
            LongdeviceScaleXDiff = kLongDeviceMargin;
    }

    // Pictures at their own size: no content scaling.
    director->setContentScaleFactor(1);

    // First launch: both switches on.
    eng::SettingsStore& store = eng::SettingsStore::instance();
    if (!store.getBool("isGameLaunchFirstTime")) {
        store.setBool("isGameLaunchFirstTime", true);
        store.setBool("isMusicOn", true);
        store.setBool("isSoundOn", true);
        store.flush();
    }

    // The saved switches.
    isMusicOn = store.getBool("isMusicOn");
    applyMusicVolume();
    isSoundOn = store.getBool("isSoundOn");
    applyEffectsVolume();

    // The top banner, then the title.
    Zindrel::showBannerAdsTop();
    if (!gameScenes().first) return false;
    director->runWithScene(gameScenes().first());
    return true;
}

void GameApp::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    eng::AudioPlayer::instance().setBackgroundMusicVolume(0);
    eng::AudioPlayer::instance().setEffectsVolume(0);
}

void GameApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    if (isMusicOn) {
        eng::AudioPlayer::instance().setBackgroundMusicVolume(kForegroundMusicVolume);
        eng::AudioPlayer::instance().setEffectsVolume(kForegroundEffectsVolume);
    }
}

void GameApp::setMusicStatus(float value) {
    isMusicOn = value != 0;
    eng::SettingsStore& store = eng::SettingsStore::instance();
    store.setBool("isMusicOn", isMusicOn);
    store.flush();
    applyMusicVolume();
}

void GameApp::setSoundStatus(float value) {
    isSoundOn = value != 0;
    eng::SettingsStore& store = eng::SettingsStore::instance();
    store.setBool("isSoundOn", isSoundOn);
    store.flush();
    applyEffectsVolume();
}
