/*
 * Plays a waiting animation and then decides which scene comes next. The stored done key of
 * LevelInt splits init() into two paths: a level not yet done opens after 1.5 s through
 * ReplaceView(), while a finished one waits longer and ends in EndOfWait(). There IsFullAd, which
 * the settings panel's next button sets, chooses between the level map and the following level.
 */
#include "navigation/LodingScreen.h"

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/LevelScreen.h"
#include "shell/Globals.h"
#include "shell/SceneFactory.h"
#include "shell/Zindrel.h"

using namespace eng;

Scene* LodingScreen::createScene() {
    return createSceneWithLayer<LodingScreen>();
}

bool LodingScreen::init() {
    if (!Layer::init()) return false;

    setUpScreen();

    bgSprite = Sprite::create("LodingScreenBg.png");
    bgSprite->setPosition(320, 568);
    contentLayer->addChild(bgSprite);
    titleSprite = Sprite::create("MainScreenTitleL.png");
    titleSprite->setPosition(320, 784);
    contentLayer->addChild(titleSprite);
    loadingIcon = Sprite::create("LodingScreenIcon.png");
    loadingIcon->setPosition(320, 450);
    contentLayer->addChild(loadingIcon);

    // The icon fills from the bottom up, again and again.
    ProgressTimer* fill = ProgressTimer::createWithSprite(Sprite::create("LodingScreenIcon_1.png"));
    fill->setType(ProgressTimer::Type::Bar);
    fill->setMidpoint({0, 0});
    fill->setBarChangeRate({0, 1});
    fill->setPercentage(0);
    // The fill is a child of the icon, so it is centred in the icon's own space and follows when
    // the finished path moves the icon.
    Size iconSize = loadingIcon->getContentSize();
    fill->setPosition(iconSize.width / 2, iconSize.height / 2);
    loadingIcon->addChild(fill);
    // One round takes 4 s: 2 s filling, 1 s full, emptied at once, 1 s empty.
    fill->runAction(RepeatForever::create(Sequence::create(ProgressTo::create(2, 100), DelayTime::create(1),
                                                           ProgressTo::create(0, 0), DelayTime::create(1))));

    walkerSprite = Sprite::create("LodingS_1.png");
    walkerSprite->setPosition(327, 304);
    contentLayer->addChild(walkerSprite);
    walkerSprite->runAction(RepeatForever::create(
        Animate::create({"LodingS_1.png", "LodingS_2.png", "LodingS_3.png", "LodingS_4.png"}, 0.2)));

    // LevelScreen::ReplaceScene() stores false and SettingPanel::ViewComplete() stores true, so
    // the key tells from which side this scene was entered.
    if (!SettingsStore::instance().getBool(viewDoneKey(LevelInt))) {
        // On the way into a level.
        bgSprite->runAction(
            Sequence::create(DelayTime::create(0.5), CallFunc::create([] { Zindrel::showInterstitialAds(); }),
                             DelayTime::create(1.0), CallFunc::create([] { ReplaceView(); })));
    } else {
        // On the way out of a finished level.
        Zindrel::hideBannerAds();
        titleSprite->setVisible(false);
        loadingIcon->setPosition(305, 285);
        walkerSprite->setPosition(315, 150);
        // The wait is 3 s on the way to the next level and 10 s on the way home, plus 0.3 s before
        // EndOfWait() runs.
        loadingIcon->runAction(Sequence::create(DelayTime::create(IsFullAd ? 3 : 10), CallFunc::create([] {
                                                    Zindrel::showBannerAdsTop();
                                                    Zindrel::hideRectangleBanner();
                                                }),
                                                DelayTime::create(0.3),
                                                CallFunc::create([this] { EndOfWait(); })));
    }
    return true;
}

void LodingScreen::EndOfWait() {
    if (!IsFullAd) {
        // Home after a finished level: back to the map, LevelInt stays.
        Director::getInstance()->replaceScene(TransitionFade::create(0.5, LevelScreen::createScene()));
        return;
    }
    Zindrel::showInterstitialAds();
    // From level 4 LevelInt simply goes to 5; from 11 all the done keys are cleared and it goes
    // back to 1.
    if (LevelInt == kLevelCount) {
        // The row starts again: every level is fresh.
        SettingsStore& store = SettingsStore::instance();
        for (int level = 1; level <= kLevelCount; ++level) {
            store.setBool(viewDoneKey(level), false);
            store.flush();
        }
        LevelInt = 1;
    } else {
        LevelInt = LevelInt + 1;
    }
    // ReplaceView() reads LevelInt, so the advance has to come first. IsFullAd is then cleared, so
    // that a later press on home leads to the map again.
    ReplaceView();
    IsFullAd = false;
}

Scene* LodingScreen::createLevelScene(int level) {
    return createLevelSceneFromTable(level);
}

void LodingScreen::ReplaceView() {
    Scene* scene = createLevelScene(LevelInt);
    // Without a scene for LevelInt the loading scene stays on screen.
    if (!scene) return;
    Director::getInstance()->replaceScene(TransitionFade::create(0.5, scene));
}
