// The order in which a tree is drawn (and, reversed, served touches).
#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace eng {

struct DrawItem {
    Node* node;
    AffineTransform world; // node to world
    int opacity;           // own opacity times the cascading parents'
};

// Every node of the tree under `root` (itself included) in draw order:
// siblings by local z then order of addition, negative local z before the
// parent, the whole list then sorted by global z (stable). Invisible subtrees
// are left out unless `includeHidden`.
std::vector<DrawItem> drawOrder(Node* root, bool includeHidden = false);

} // namespace eng
