// How scenes are made and found: the one way a scene class makes its scene,
// the content layer of a full-screen scene, and the table of the game's
// scenes that the shell opens without knowing their classes (the first scene
// at launch, the scene of each level for the loading scene).
#pragma once

#include <array>
#include <new>

#include "engine/scene/Layer.h"
#include "shell/ScreenFit.h"

// A new scene holding a new T after its set-up (T is a layer class with a
// default constructor and init()). The layer is allocated without throwing,
// handed to the autorelease pool when its set-up succeeds and destroyed when
// it fails; either way the scene is returned, without the layer on failure.
template <class T> eng::Scene* createSceneWithLayer() {
    eng::Scene* scene = eng::Scene::create();
    T* layer = new (std::nothrow) T();
    if (layer) {
        if (layer->init()) {
            layer->autorelease();
            scene->addChild(layer);
        } else {
            layer->release();
        }
    }
    return scene;
}

// The content layer of a full-screen scene: a child layer of `sceneLayer` at
// the fit's scale and offset, which centres the design area in the visible
// area; the scene's design-space nodes go in it.
eng::Layer* addContentLayer(eng::Layer* sceneLayer, const ScreenFit& fit);

using SceneMaker = eng::Scene* (*)();

struct GameScenes {
    static constexpr int kLevelCount = 11;
    // The scene the launch runs (the title).
    SceneMaker first = nullptr;
    // The scene of each level, index 1..kLevelCount (index 0 unused).
    std::array<SceneMaker, kLevelCount + 1> levels{};
};

// The table the running game uses; GameApp installs its own at construction.
void installGameScenes(const GameScenes& scenes);
const GameScenes& gameScenes();
// A new scene of `level` (1..11) from the table, or null when the level is
// out of range or has no scene.
eng::Scene* createLevelSceneFromTable(int level);
