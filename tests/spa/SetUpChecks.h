// The set-up checks the spa scenes share: the setting panel above the
// content, its next button hidden, and the content layer with its background
// drawn first. Call them under ASSERT_NO_FATAL_FAILURE so a failed ASSERT
// ends the test.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"

namespace spatest {

inline void expectPanelAbove(const eng::Node* view, SettingPanel* panel) {
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), view);
    EXPECT_EQ(panel->getLocalZOrder(), 20);
    EXPECT_FALSE(panel->nextButton->isVisible());
}

inline void expectContentUnder(const eng::Node* view, const eng::Node* content, const eng::Sprite* background,
                               const std::string& picture) {
    ASSERT_EQ(content->getParent(), view);
    EXPECT_EQ(content->getChildren().front(), background);
    EXPECT_EQ(background->pictureName(), picture);
}

} // namespace spatest
