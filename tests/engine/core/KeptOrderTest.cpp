// What the engine keeps between events instead of working out again: the
// order in which touch listeners are served and each node's own transform.
// Whatever changes in between, the kept order must be the reverse of the
// draw order, and the kept transform that of a node set up afresh.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/DrawOrder.h"
#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

CORE_TEST_ROWS_PRINT_BY_NAME

// scene
//   back (z -1)
//   a
//     a-under (z -2)
//     a-one
//     a-two
//   b
//     b-one
//   front (z 3)
struct Tree {
    Scene* scene = nullptr;
    Node* get(const std::string& name) const {
        std::function<Node*(Node*)> find = [&](Node* n) -> Node* {
            if (n->getName() == name) return n;
            for (Node* c : n->getChildren())
                if (Node* hit = find(c)) return hit;
            return nullptr;
        };
        return find(scene);
    }
};

class KeptOrderTest : public CoreTest {
  public:
    Node* add(Node* parent, const std::string& name, int z = 0) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
        return n;
    }
    // A listener on `n` that logs the node's name at every began.
    EventListenerTouchOneByOne* listen(Node* n) {
        return onTouch(n, [this, n](Touch*) {
            log_.push_back(n->getName());
            return false;
        });
    }

  protected:
    Tree build() {
        Tree t;
        t.scene = runScene();
        t.scene->setName("scene");
        add(t.scene, "back", -1);
        Node* a = add(t.scene, "a");
        add(a, "a-under", -2);
        add(a, "a-one");
        add(a, "a-two");
        Node* b = add(t.scene, "b");
        add(b, "b-one");
        add(t.scene, "front", 3);
        for (const char* name : {"a-two", "front", "scene", "a-under", "b-one", "back", "a", "a-one"})
            listen(t.get(name));
        return t;
    }
    // The names served by one touch that begins now.
    Log served() {
        log_.clear();
        touchDown();
        frames(1);
        return log_;
    }
    // The reverse of the tree's draw order as it is now, for the nodes that
    // have listeners (once per listener).
    Log expected(Scene* scene) {
        Log out;
        auto order = drawOrder(scene, true);
        const auto& listeners = director_->getEventDispatcher()->listenersInOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            for (EventListener* l : listeners)
                if (l->getNode() == it->node && l->isEnabled()) out.push_back(it->node->getName());
        return out;
    }
};

struct OrderChange {
    const char* name;
    std::function<void(KeptOrderTest&, Tree&)> change;
};

const OrderChange kOrderChanges[] = {
    {"local z of a leaf", [](KeptOrderTest&, Tree& t) { t.get("a-one")->setLocalZOrder(5); }},
    {"local z of a parent above its sibling", [](KeptOrderTest&, Tree& t) { t.get("a")->setLocalZOrder(2); }},
    {"local z below the parent", [](KeptOrderTest&, Tree& t) { t.get("a-two")->setLocalZOrder(-3); }},
    {"global z over everything", [](KeptOrderTest&, Tree& t) { t.get("back")->setGlobalZOrder(1); }},
    {"global z under everything", [](KeptOrderTest&, Tree& t) { t.get("front")->setGlobalZOrder(-1); }},
    {"a child added on top",
     [](KeptOrderTest& test, Tree& t) { test.listen(test.add(t.get("b"), "b-new", 1)); }},
    {"a child added underneath",
     [](KeptOrderTest& test, Tree& t) { test.listen(test.add(t.get("a"), "a-new", -5)); }},
    {"a child removed", [](KeptOrderTest&, Tree& t) { t.get("a")->removeChild(t.get("a-two")); }},
    {"a subtree moved to another parent",
     [](KeptOrderTest&, Tree& t) {
         RefPtr<Node> moved(t.get("a"));
         t.scene->removeChild(moved.get(), false);
         t.get("b")->addChild(moved.get(), 1);
     }},
    {"a second listener on a node", [](KeptOrderTest& test, Tree& t) { test.listen(t.get("b-one")); }},
    {"a listener removed",
     [](KeptOrderTest&, Tree& t) {
         Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(t.get("front"));
     }},
};

class KeptOrderChangeTest : public KeptOrderTest, public ::testing::WithParamInterface<OrderChange> {};

TEST_P(KeptOrderChangeTest, TheNextTouchIsServedInTheNewDrawOrder) {
    Tree t = build();
    const Log before = served();
    ASSERT_EQ(before, expected(t.scene));
    ASSERT_EQ(before.front(), "front");
    GetParam().change(*this, t);
    const Log after = served();
    EXPECT_EQ(after, expected(t.scene));
    EXPECT_NE(after, before);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptOrderChangeTest, ::testing::ValuesIn(kOrderChanges),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace_if(
                                 n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return n;
                         });

TEST_F(KeptOrderTest, ChangesThatDoNotMoveANodeInTheOrderKeepIt) {
    Tree t = build();
    const Log before = served();
    // Moving, turning, hiding and fading change no order.
    Node* a = t.get("a");
    a->setPosition(50, 60);
    a->setRotation(30);
    a->setVisible(false);
    a->setOpacity(10);
    t.get("front")->setLocalZOrder(3); // the same z again
    EXPECT_EQ(served(), before);
}

TEST_F(KeptOrderTest, NodesAddedOrRemovedMidTouchCountFromTheNextTouch) {
    Tree t = build();
    Node* a = t.get("a");
    bool changed = false;
    // While "front" handles the touch, a node is put on top of everything
    // and "a" (with its subtree) taken out.
    onTouch(t.get("front"), [&](Touch*) {
        if (changed) return false;
        changed = true;
        listen(add(t.scene, "newest", 9));
        t.scene->removeChild(a);
        log_.push_back("changed");
        return false;
    });
    // Served in the order of the touch's start, less the listeners gone.
    EXPECT_EQ(served(), (Log{"front", "changed", "b-one", "scene", "back"}));
    EXPECT_EQ(served(), (Log{"newest", "front", "b-one", "scene", "back"}));
}

TEST_F(KeptOrderTest, ANewRunningSceneIsRankedAfresh) {
    build();
    served();
    Scene* next = Scene::create();
    next->setName("next");
    listen(add(next, "next-child", -1));
    listen(next);
    director_->replaceScene(next);
    frames(1);
    EXPECT_EQ(served(), (Log{"next", "next-child"}));
}

// Each setter that moves a node, against a node set up afresh with the same
// values: the kept transform (and the world conversions built on it) must
// follow the setter.
struct TransformSetter {
    const char* name;
    std::function<void(Node*)> set;
};

const TransformSetter kSetters[] = {
    {"position", [](Node* n) { n->setPosition(31, -7); }},
    {"position x", [](Node* n) { n->setPositionX(12); }},
    {"position y", [](Node* n) { n->setPositionY(44); }},
    {"anchor",
     [](Node* n) {
         n->setAnchorPoint({0.25f, 1});
     }},
    {"content size",
     [](Node* n) {
         n->setContentSize({80, 20});
     }},
    {"scale", [](Node* n) { n->setScale(2); }},
    {"scale x", [](Node* n) { n->setScaleX(-1.5f); }},
    {"scale y", [](Node* n) { n->setScaleY(0.5f); }},
    {"rotation", [](Node* n) { n->setRotation(72); }},
    {"ignore anchor", [](Node* n) { n->setIgnoreAnchorPointForPosition(true); }},
};

class TransformSetterTest : public CoreTest, public ::testing::WithParamInterface<TransformSetter> {
  protected:
    static void setUp(Node* n) {
        n->setContentSize({40, 30});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition(100, 200);
        n->setRotation(15);
        n->setScale(1.25f, 0.75f);
    }
    static void expectSame(const AffineTransform& got, const AffineTransform& want) {
        EXPECT_FLOAT_EQ(got.a, want.a);
        EXPECT_FLOAT_EQ(got.b, want.b);
        EXPECT_FLOAT_EQ(got.c, want.c);
        EXPECT_FLOAT_EQ(got.d, want.d);
        EXPECT_FLOAT_EQ(got.tx, want.tx);
        EXPECT_FLOAT_EQ(got.ty, want.ty);
    }
};

TEST_P(TransformSetterTest, TheKeptTransformFollowsTheSetter) {
    RefPtr<Node> parent(Node::create());
    Node* kept = Node::create();
    parent->addChild(kept);
    setUp(kept);
    kept->nodeToParentTransform(); // now kept
    const Vec2 oldWorld = kept->convertToWorldSpace({5, 5});
    GetParam().set(kept);

    RefPtr<Node> freshParent(Node::create());
    Node* fresh = Node::create();
    freshParent->addChild(fresh);
    setUp(fresh);
    GetParam().set(fresh);
    expectSame(kept->nodeToParentTransform(), fresh->nodeToParentTransform());
    EXPECT_EQ(kept->getBoundingBox(), fresh->getBoundingBox());
    EXPECT_EQ(kept->convertToWorldSpace({5, 5}), fresh->convertToWorldSpace({5, 5}));
    EXPECT_EQ(kept->convertToNodeSpace({120, 190}), fresh->convertToNodeSpace({120, 190}));
    // The setter did move the node.
    EXPECT_NE(kept->convertToWorldSpace({5, 5}), oldWorld);

    // A parent's setter moves the child in the world too.
    GetParam().set(parent.get());
    GetParam().set(freshParent.get());
    EXPECT_EQ(kept->nodeToWorldTransform().apply({5, 5}), fresh->nodeToWorldTransform().apply({5, 5}));
}

INSTANTIATE_TEST_SUITE_P(Setters, TransformSetterTest, ::testing::ValuesIn(kSetters), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

} // namespace
} // namespace coretest
