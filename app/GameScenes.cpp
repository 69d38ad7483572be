/*
 * Fills the scene table with the addresses of the createScene functions, so building the table
 * creates no scene; one is made only when an entry is called.
 */
#include "app/GameScenes.h"

#include "footcare/ManicureView.h"
#include "footcare/PadicureFrentView.h"
#include "makeover/DennerView.h"
#include "makeover/DressupView.h"
#include "makeover/MakeupView.h"
#include "makeover/NailVIew.h"
#include "makeover/ShoppingView.h"
#include "navigation/MainScreen.h"
#include "spa/BackSpaView.h"
#include "spa/BathSpaView.h"
#include "spa/HairSpaView.h"
#include "spa/SpaView.h"

GameScenes theGameScenes() {
    GameScenes scenes;
    scenes.first = &MainScreen::createScene;
    // The index is the level number, counted from 1, so slot 0 is a null filler that must not be
    // called. For example, levels[3] opens SpaView and levels[11] DennerView; inserting a row
    // renumbers those after it.
    scenes.levels = {nullptr,
                     &BathSpaView::createScene,
                     &HairSpaView::createScene,
                     &SpaView::createScene,
                     &PadicureFrentView::createScene,
                     &ManicureView::createScene,
                     &NailVIew::createScene,
                     &BackSpaView::createScene,
                     &MakeupView::createScene,
                     &ShoppingView::createScene,
                     &DressupView::createScene,
                     &DennerView::createScene};
    return scenes;
}
