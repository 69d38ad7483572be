// Where the design area sits in the frame: the offset that centres it and the
// scale of the design units, as worked out at launch. Scenes hand these
// values to whatever builds their content layers; nothing below the shell
// reads the launch's globals for them.
#pragma once

#include "engine/base/Geometry.h"

struct ScreenFit {
    // (GameLayerPositionX, GameLayerPositionY): the content layer's place.
    eng::Vec2 contentOffset;
    // The mean of the two ratios of screenSize to the design size in the same
    // orientation (1 on every device).
    float contentScale = 1;
};

// The fit of the running game, from the globals written at launch.
ScreenFit currentScreenFit();
