/*
 * Defines the shared state at its load values, which hold until GameApp's launch code overwrites
 * the screen values and restores the audio switches. The reset function repeats these initialisers
 * by hand, so a changed or added global needs the same edit in both places.
 */
#include "shell/Globals.h"

#include <algorithm>
#include <string>

eng::Size screenSize{0, 0};
eng::Size CurscreenSize{0, 0};
eng::Size deviceResolutionSize{640, 1136};
float Device_Resosultion_Height = 0;
float designResolutionScale = 0;
float deviceResolutionScale = 0;
eng::Size ViewResolutionSize{640, 1136};
float GameLayerPositionX = 0;
float GameLayerPositionY = 0;
float LongdeviceScaleXDiff = 0;
float LongdeviceScaleYDiff = 0;
float BackgroundScale = 1.0f;
bool isPad = false;
bool isiPhoneX = false;

bool isMusicOn = true;
bool isSoundOn = true;
bool isFirstTime = false;

int32_t LevelInt = 1;
bool IsQuitBool = false;
bool IsFullAd = false;
int32_t MakeupSelectedItem[12] = {};

ZindrelRewardListener* zindrelRewardListener = nullptr;

// Launch writes isPad, isiPhoneX, the layer offsets and the 35-unit shifts only in the branch that
// applies, so without this reset a second launch would inherit them from the first.
void resetGameGlobals() {
    screenSize = {0, 0};
    CurscreenSize = {0, 0};
    deviceResolutionSize = {640, 1136};
    Device_Resosultion_Height = 0;
    designResolutionScale = 0;
    deviceResolutionScale = 0;
    ViewResolutionSize = {640, 1136};
    GameLayerPositionX = 0;
    GameLayerPositionY = 0;
    LongdeviceScaleXDiff = 0;
    LongdeviceScaleYDiff = 0;
    BackgroundScale = 1.0f;
    isPad = false;
    isiPhoneX = false;
    isMusicOn = true;
    isSoundOn = true;
    isFirstTime = false;
    LevelInt = 1;
    IsQuitBool = false;
    IsFullAd = false;
    std::fill(std::begin(MakeupSelectedItem), std::end(MakeupSelectedItem), 0);
    zindrelRewardListener = nullptr;
}

// Level 3 gives "IsViewDone_3"; the level is not range-checked.
std::string viewDoneKey(int level) {
    return "IsViewDone_" + std::to_string(level);
}
