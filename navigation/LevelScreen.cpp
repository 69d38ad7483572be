/*
 * Shows a three-icon carousel of the levels and starts the chosen one. init() takes the starting
 * level from the global LevelInt, and the arrows then move index and LevelInt together, so the
 * centre level is also the selected one. A touch runs a short squash on the pressed sprite, and
 * the callback at its end does the real work: a slide or a scene change. Touches are dropped while
 * bgSprite has a running action. A level is started through ReplaceScene(), which clears the
 * stored key that LodingScreen reads to choose its path.
 */
#include "navigation/LevelScreen.h"

#include <string>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/director/Director.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/LodingScreen.h"
#include "navigation/MainScreen.h"
#include "shell/Globals.h"
#include "shell/SceneFactory.h"

using namespace eng;

namespace {

constexpr double kPressLock = 1.2;

std::string iconPicture(int level) {
    return "LevelIcon_" + std::to_string(level) + ".png";
}
std::string titlePicture(int level) {
    return "LevelScreenText_" + std::to_string(level) + ".png";
}

void playEffect(const char* file) {
    AudioPlayer::instance().playEffect(file, false, 1, 0, 1);
}

// A null node counts as not hit. The bounding box is in the space of the node's parent, so the
// point has to be in that space too.
bool hits(Node* node, Vec2 point) {
    return node && node->getBoundingBox().containsPoint(point);
}

} // namespace

Scene* LevelScreen::createScene() {
    return createSceneWithLayer<LevelScreen>();
}

bool LevelScreen::init() {
    if (!Layer::init()) return false;
    // Comes first, because the three level numbers are derived from index and the icon pictures
    // from them. With LevelInt 11 the icons show 10, 11 and 1.
    index = LevelInt;
    showLevelsFromIndex();

    setUpScreen();

    levelTitle = Sprite::create(titlePicture(LevelInt));
    levelTitle->setPosition(310, 965);
    // Z order 2 keeps the title above bgSprite, which is added later at the default order.
    contentLayer->addChild(levelTitle, 2);

    // The icons rest in slots[1] to slots[3]; slots[0] and slots[4] serve only as slide targets.
    leftIcon = Sprite::create(iconPicture(leftLevel));
    leftIcon->setPosition(slots[1]);
    contentLayer->addChild(leftIcon);
    centreIcon = Sprite::create(iconPicture(centreLevel));
    centreIcon->setPosition(slots[2]);
    contentLayer->addChild(centreIcon);
    rightIcon = Sprite::create(iconPicture(rightLevel));
    rightIcon->setPosition(slots[3]);
    contentLayer->addChild(rightIcon);

    // Added after the icons, so it frames them.
    bgSprite = Sprite::create("LevelScreenBg.png");
    bgSprite->setPosition(320, 568);
    contentLayer->addChild(bgSprite);

    playButton = Sprite::create("LevelScreenPlay.png");
    playButton->setPosition(310, 120);
    contentLayer->addChild(playButton);

    nextButton = Sprite::create("LevelScreenNext.png");
    nextButton->setPosition(1390, 540);
    contentLayer->addChild(nextButton);
    // Waits half a second, then slides in from the right, x 1390 to 590. The previous arrow
    // mirrors this from -752 to 48, also 800 units.
    nextButton->runAction(Sequence::create(DelayTime::create(0.5), MoveTo::create(0.5, Vec2(590, 540))));

    previousButton = Sprite::create("LevelScreenPrv.png");
    previousButton->setPosition(-752, 540);
    contentLayer->addChild(previousButton);
    previousButton->runAction(Sequence::create(DelayTime::create(0.5), MoveTo::create(0.5, Vec2(48, 540))));

    // 55 units from the left edge and 206 below the top of the visible area.
    homeButton = Sprite::create("SettingHome.png");
    homeButton->setPosition(55 - GameLayerPositionX - 500, 930 + GameLayerPositionY);
    contentLayer->addChild(homeButton);
    homeButton->runAction(EaseElasticOut::create(
        MoveTo::create(0.5, Vec2(55 - GameLayerPositionX, 930 + GameLayerPositionY)), 0.3));

    starParticle = ParticleSystem::create("LevelScreenPartical.plist");
    starParticle->setPosition(320, 538);
    contentLayer->addChild(starParticle, 50);
    // Silent for now; resetSystem() starts the stars when a level is chosen.
    starParticle->stopSystem();
    return true;
}

void LevelScreen::showLevelsFromIndex() {
    leftLevel = levelBefore(index);
    centreLevel = index;
    rightLevel = levelAfter(index);
}

// Runs when the centre icon has reached the neighbouring slot. By then index already holds the new
// level, because NextSlide() changes it before the slide starts.
void LevelScreen::TextureChange() {
    showLevelsFromIndex();
    leftIcon->setTexture(iconPicture(leftLevel));
    centreIcon->setTexture(iconPicture(centreLevel));
    rightIcon->setTexture(iconPicture(rightLevel));
}

void LevelScreen::TextureChange1() {
    showLevelsFromIndex();
    leftIcon->setTexture(iconPicture(leftLevel));
    centreIcon->setTexture(iconPicture(centreLevel));
    rightIcon->setTexture(iconPicture(rightLevel));
}

// The key must be false before the loading scene is created: LodingScreen::init() reads it at
// once, and a true key would make it treat the level as just finished.
void LevelScreen::ReplaceScene() {
    SettingsStore& store = SettingsStore::instance();
    store.setBool(viewDoneKey(LevelInt), false);
    store.flush();
    Director::getInstance()->replaceScene(TransitionFade::create(0.5, LodingScreen::createScene()));
}

void LevelScreen::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    storeTouchPoint(touches);
    if (bgSprite->getNumberOfRunningActions() > 0) return;

    // Two scale steps of `half` seconds each and then the callback, so 0.2 puts 0.4 s between the
    // press and its effect.
    auto squash = [](double half, FiniteTimeAction* then) {
        return Sequence::create(ScaleTo::create(half, 0.9f), ScaleTo::create(half, 1.0f), then);
    };

    // The first match wins, so an arrow takes the touch where it overlaps the centre icon.
    if (nextButton->isVisible() && hits(nextButton, touchPoint)) {
        setToucheOff(kPressLock);
        playEffect("Other button.mp3");
        // Play stays hidden until slideIcons() shows it again, so it cannot start a level in the
        // middle of a slide.
        playButton->setVisible(false);
        nextButton->runAction(squash(0.2, CallFunc::create([this] { NextSlide(); })));
    } else if (previousButton->isVisible() && hits(previousButton, touchPoint)) {
        setToucheOff(kPressLock);
        playEffect("Other button.mp3");
        playButton->setVisible(false);
        previousButton->runAction(squash(0.2, CallFunc::create([this] { PreviousSlide(); })));
    } else if (hits(homeButton, touchPoint)) {
        setToucheOff(kPressLock);
        playEffect("particle 1.mp3");
        // Leaves 0.7 s after the press. MainScreen::init() sets LevelInt to 1, so the level picked
        // here is not kept.
        homeButton->runAction(Sequence::create(
            ScaleTo::create(0.1, 0.9f), ScaleTo::create(0.1, 1.0f), DelayTime::create(0.5),
            CallFunc::create([] {
                Director::getInstance()->replaceScene(TransitionFade::create(0.5, MainScreen::createScene()));
            })));
    } else if (playButton->isVisible() && hits(playButton, touchPoint)) {
        setToucheOff(kPressLock);
        playEffect("Sparkle_4.mp3");
        starParticle->resetSystem();
        LevelInt = centreLevel;
        playButton->runAction(squash(0.2, CallFunc::create([this] { ReplaceScene(); })));
    } else if (centreIcon->getNumberOfRunningActions() == 0 && hits(centreIcon, touchPoint)) {
        // Reached only with the centre icon at rest; during a slide it is between slots and still
        // shows the previous level.
        setToucheOff(kPressLock);
        playEffect("Sparkle_4.mp3");
        starParticle->resetSystem();
        LevelInt = centreLevel;
        centreIcon->runAction(squash(0.2, CallFunc::create([this] { ReplaceScene(); })));
    }
}

void LevelScreen::NextSlide() {
    index = levelAfter(index);
    LevelInt = index;
    slideIcons(-1);
}

void LevelScreen::PreviousSlide() {
    index = levelBefore(index);
    LevelInt = index;
    slideIcons(+1);
}

void LevelScreen::slideIcons(int direction) {
    // The title shrinks away and takes the new level's picture while it waits
    // to grow back.
    Sprite* title = levelTitle;
    int shown = index;
    levelTitle->runAction(Sequence::create(ScaleTo::create(0.3, 0), CallFunc::create([title, shown] {
                                               title->setTexture(titlePicture(shown));
                                           })));
    // Runs beside the sequence above. Shrinking ends at 0.3 s and growing starts at 0.5 s, so the
    // two do not scale the title at the same time.
    levelTitle->runAction(Sequence::create(DelayTime::create(0.5), ScaleTo::create(0.5, 1.0f)));

    // Each icon moves one slot and jumps back to its own; the centre one
    // re-textures all three on the way.
    Sprite* icons[3] = {leftIcon, centreIcon, rightIcon};
    for (int i = 0; i < 3; ++i) {
        Vec2 home = slots[i + 1];
        // For direction -1 the icons go from slots 1, 2, 3 to 0, 1, 2; for +1 they go to 2, 3, 4,
        // so the subscript stays within the five slots.
        Vec2 target = slots[i + 1 + direction];
        if (icons[i] == centreIcon) {
            // The texture change and the jump home fall together, which hides the swap. Going from
            // level 4 to 5, the right icon arrives in the centre showing 5, and then the centre
            // icon takes its place with the same picture.
            icons[i]->runAction(Sequence::create(
                MoveTo::create(0.5, target),
                CallFunc::create([this, direction] { direction < 0 ? TextureChange() : TextureChange1(); }),
                Place::create(home)));
        } else {
            icons[i]->runAction(Sequence::create(MoveTo::create(0.5, target), Place::create(home)));
        }
    }

    // Waits as long as the icons move, so play returns when centreLevel has caught up with index.
    playButton->runAction(Sequence::create(DelayTime::create(0.5), Show::create()));
}
