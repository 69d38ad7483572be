// The level map: a carousel of three level icons over the eleven levels, the
// chosen level's title, a play button, next and previous arrows and a home
// button. Play (or a tap on the centre icon) sets LevelInt, clears that level's
// done key and opens the loading scene; home returns to the title.
#pragma once

#include <vector>

#include "engine/event/Event.h"
#include "shell/ScreenLayer.h"

namespace eng {
class ParticleSystem;
class Sprite;
} // namespace eng

class LevelScreen : public ScreenLayer {
  public:
    static constexpr int kLevelCount = 11;

    static eng::Scene* createScene();
    bool init() override;

    // Re-texture the three icons from the index after a next slide
    // (TextureChange) and after a previous slide (TextureChange1).
    void TextureChange();
    void TextureChange1();
    // Clears the done key of LevelInt and opens the loading scene.
    void ReplaceScene();
    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event) override;

    // The level shown left and right of `index` (wrapping within 1..11).
    static int levelBefore(int index) { return index == 1 ? kLevelCount : index - 1; }
    static int levelAfter(int index) { return index == kLevelCount ? 1 : index + 1; }

  private:
    void showLevelsFromIndex();
    void NextSlide();
    void PreviousSlide();
    // The icons move one slot by `direction` (-1 left, +1 right) and come back
    // to their slots re-textured.
    void slideIcons(int direction);

    eng::Vec2 slots[5] = {{-756, 538}, {-222, 538}, {312, 538}, {846, 538}, {1380, 538}};
    eng::Sprite* bgSprite = nullptr;
    eng::Sprite* leftIcon = nullptr;
    eng::Sprite* centreIcon = nullptr;
    eng::Sprite* rightIcon = nullptr;
    eng::Sprite* levelTitle = nullptr;
    eng::Sprite* playButton = nullptr;
    eng::Sprite* nextButton = nullptr;
    eng::Sprite* previousButton = nullptr;
    eng::Sprite* homeButton = nullptr;
    int index = 1;
    int leftLevel = 11, centreLevel = 1, rightLevel = 2;
    eng::ParticleSystem* starParticle = nullptr;
};
