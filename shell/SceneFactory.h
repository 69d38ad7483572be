// The one way a scene class makes its scene: a new engine scene holding a new
// layer of the class once that layer's set-up has run.
#pragma once

#include <new>

#include "engine/scene/Layer.h"
#include "shell/Globals.h"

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
// scale 1 and at (GameLayerPositionX, GameLayerPositionY), which centres the
// design area in the visible area; the scene's design-space nodes go in it.
inline eng::Layer* addContentLayer(eng::Layer* sceneLayer) {
    eng::Layer* content = eng::Layer::create();
    content->setScale(1);
    content->setPosition(GameLayerPositionX, GameLayerPositionY);
    sceneLayer->addChild(content);
    return content;
}
