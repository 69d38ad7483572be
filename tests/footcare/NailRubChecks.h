// Checks the hand and foot scenes share: the nail layers as the set-up
// leaves them, the glows showing over the nails, and a nail tool's rub of
// nail 1 with its praise and its glows on a release.
#pragma once

#include <initializer_list>
#include <set>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/navigation/PanelTestKit.h"
#include "treatment/TreatmentParams.h"

namespace footcaretest {

// How many of glows 1..count show.
template <class View> int glowing(const View* view, int count) {
    int n = 0;
    for (int i = 1; i <= count; ++i)
        if (view->glows().hint(i)->isVisible()) ++n;
    return n;
}

// One family of nail layers, named by the tool that works it.
struct NailFamily {
    const char* name;
    int tool;
};

// Every layer of every family, nails 1..nails, starts untouched: opacity 255
// and tag 0 (the done tag comes only from the work); each row and nail is a
// layer of its own.
template <class View>
void checkUntouchedNails(const View* view, int nails, std::initializer_list<NailFamily> families) {
    std::set<const eng::Sprite*> layers;
    for (const NailFamily& family : families)
        for (int nail = 1; nail <= nails; ++nail) {
            SCOPED_TRACE(testing::Message() << family.name << " layer of nail " << nail);
            const eng::Sprite* layer = view->nailLayer(family.tool, nail);
            ASSERT_NE(layer, nullptr);
            EXPECT_TRUE(layers.insert(layer).second);
            EXPECT_EQ(layer->getTag(), 0);
            EXPECT_EQ(layer->getOpacity(), 255);
        }
}

struct NailRubRow {
    int step, tool;
    bool praisedAtTheNail;
    int glowsAfterRelease;
};

// For each row: plays to its step and picks its tool (all `nails` glows up,
// no panel), rubs nail 1 clear (118 lowering moves, the 119th clears it: one
// done, its glow gone, the panel shown when the tool praises every nail),
// lifts (the glows the release leaves), then plays the rest of the step.
template <class View, class Player>
void checkNailRubs(SceneRig<View>& rig, Player& player, int nails, std::initializer_list<NailRubRow> rows) {
    View* view = rig.view;
    auto panelShown = [&] { return paneltest::settingsButton(rig.game, view->panel())->isVisible(); };
    for (const NailRubRow& row : rows) {
        SCOPED_TRACE(row.tool);
        ASSERT_TRUE(player.playTo(row.step));
        ASSERT_EQ(player.pickArmed(), row.tool);
        EXPECT_EQ(glowing(view, nails), 5);
        EXPECT_FALSE(panelShown());
        eng::Sprite* nail = view->nailLayer(row.tool, 1);
        const eng::Vec2 offset = View::holdOf(row.tool).colliderOffset;
        int moves = 0;
        while (nail->getTag() != treatment::kDoneTag && moves < 200) {
            player.bot.moveTo(nail->getPosition() - offset + eng::Vec2(moves % 2 ? 1.f : -1.f, 0));
            ++moves;
        }
        // 118 lowering moves, the 119th clears the nail.
        EXPECT_EQ(moves, 119);
        EXPECT_EQ(nail->getOpacity(), 0);
        EXPECT_EQ(view->doneCount(), 1);
        EXPECT_FALSE(view->glows().hint(1)->isVisible());
        EXPECT_EQ(panelShown(), row.praisedAtTheNail);
        player.bot.lift();
        EXPECT_EQ(glowing(view, nails), row.glowsAfterRelease);
        // The progress stays: the rest of the step plays on from there.
        ASSERT_TRUE(player.playStep());
    }
}

} // namespace footcaretest
