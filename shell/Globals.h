// The game's shared globals: the screen adaptation worked out at launch, the
// audio switches, the level being played and the popup and ad flags. Every
// scene reads them; the writers are few and named beside each one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"

class ZindrelRewardListener;

// The fixed design size every scene writes its positions in.
inline constexpr eng::Size designResolutionSize{640, 1136};

// Screen adaptation, written at launch.
extern eng::Size screenSize;            // the design size in the frame's orientation
extern eng::Size CurscreenSize;         // the frame size at launch
extern eng::Size deviceResolutionSize;  // a copy of the frame size
extern float Device_Resosultion_Height; // the frame height
extern float designResolutionScale;     // design width over design height
extern float deviceResolutionScale;     // frame width over frame height
extern eng::Size ViewResolutionSize;    // the visible area in design units
extern float GameLayerPositionX;        // offset of the content layer in wide frames
extern float GameLayerPositionY;        // offset of the content layer in tall frames
extern float LongdeviceScaleXDiff;      // 35 when a wide landscape frame has room beside the design area
extern float LongdeviceScaleYDiff;      // 35 when a tall portrait frame has room above and below
extern float BackgroundScale;           // visible over design size along the longer axis
extern bool isPad;                      // portrait frame wider than the design aspect
extern bool isiPhoneX;                  // portrait frame at or narrower than the design aspect, or landscape

// Audio switches (persisted as "isMusicOn" and "isSoundOn").
extern bool isMusicOn;
extern bool isSoundOn;
// The background music has been started in this process.
extern bool isFirstTime;

// Play state.
extern int32_t LevelInt; // the level being played, 1 to 11
extern bool IsQuitBool;  // an exit or quit popup is open
extern bool IsFullAd;    // the next button asked for the next level with an interstitial
extern int32_t MakeupSelectedItem[12];

// The one rewarded-ad listener; the game never sets one.
extern ZindrelRewardListener* zindrelRewardListener;

// Puts every global back to its value at load (for a fresh launch in the same
// process, as the tests and the headless runner do).
void resetGameGlobals();

// The persisted key that marks a level as done: "IsViewDone_<level>".
std::string viewDoneKey(int level);

// The game's one TrueType font.
inline constexpr const char* kGameFontFile = "fonts/VestrimoRounded.ttf";
