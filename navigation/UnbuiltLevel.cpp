/*
 * Sets up the base layer first, then builds the frame from the current screen fit and picture.
 */
#include "navigation/UnbuiltLevel.h"

bool UnbuiltLevel::init() {
    if (!Layer::init()) return false;
    LevelFrameSetup setup;
    setup.fit = currentScreenFit();
    setup.backgroundPicture = backgroundPicture_;
    frame_.build(this, setup);
    return true;
}
