// The second pedicure scene on the headless engine, driven by real touches.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "footcare/PadicureView1.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/footcare/PadicurePlayer.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using footcaretest::View1Player;
using Rig = footcaretest::SceneRig<PadicureView1>;

namespace {

TEST(PadicureView1, PlaysToTheLevelEnd) {
    Rig rig;
    ASSERT_NE(rig.view, nullptr);
    View1Player player(rig.harness(), rig.view);
    for (int step = 0; step < 10; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(player.playStep());
    }
    EXPECT_TRUE(
        rig.game->waitUntil([&] { return rig.game->count("store", "set IsViewDone_4 true") > 0; }, 3));
}

} // namespace
