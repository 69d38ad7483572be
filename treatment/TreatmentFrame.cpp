/*
 * Assembles a scene's parts from one parameter table and gives the scene a single object to ask
 * about input, positions and the collider. build() comes first: it makes the level frame, whose
 * content layer and background the later pieces attach to. Each piece builder goes through
 * builtContent(), which throws when that step was left out. After set-up, the touch, lock and hold
 * methods mostly pass their call on to the level frame or to the free functions of the touch
 * rules.
 */
#include "treatment/TreatmentFrame.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace treatment {

TreatmentFrame::TreatmentFrame(TreatmentParams params) : params_(std::move(params)) {}

void TreatmentFrame::build(Layer* sceneLayer, const ScreenFit& fit,
                           std::function<void(Layer*)> underBackground, SettingPanel* (*makePanel)()) {
    LevelFrameSetup setup;
    setup.fit = fit;
    setup.underBackground = std::move(underBackground);
    setup.backgroundPicture = params_.backgroundPicture;
    setup.backgroundPosition = params_.backgroundPosition;
    setup.startLock = params_.startLock;
    setup.quitPopupLocks = params_.quitPopupLocks;
    setup.makePanel = makePanel;
    // The level frame must be built before the clock, which is set up on its background.
    level_.build(sceneLayer, setup);
    if (params_.clock.present) {
        clock.setUp(sceneLayer, level_.background(), params_.clock, fit.contentOffset);
        // The lock is a question asked anew at each check, so it follows the clock as it opens and
        // closes. It keeps a pointer to this frame, which therefore has to stay at one address;
        // copying is deleted.
        if (params_.clock.locksInput) level_.addInputLock([this] { return clock.isOpen(); });
    }
}

Layer* TreatmentFrame::builtContent(const char* piece) const {
    // The piece name only serves the error text. Callers that need no content layer, such as
    // buildDot(), still call this for the check alone.
    if (!level_.built()) throw std::logic_error(std::string("TreatmentFrame: ") + piece + " before build()");
    return level_.content();
}

void TreatmentFrame::buildCells(const std::vector<Vec2>& points, Vec2 foamShift) {
    Layer* content = builtContent("cells");
    // A count of 0 leaves the cells unbuilt without an error, but calling before build() throws
    // even then.
    if (params_.cells.count > 0) cells.build(content, params_.cells, points, foamShift);
}

void TreatmentFrame::buildSnapshotOverlay() {
    Layer* content = builtContent("snapshot overlay");
    requireSnapshot();
    snapshot.buildOverlay(content, level_.fit().contentOffset);
}

void TreatmentFrame::buildDot() {
    builtContent("dot");
    requireSnapshot();
    // The dot goes on the scene layer, whereas the overlay goes on the content layer.
    snapshot.buildDot(level_.sceneLayer(), params_.snapshot);
}

// Asking for a snapshot the table leaves out is treated as a programming error and throws, unlike
// the hint hand, which is quietly skipped.
void TreatmentFrame::requireSnapshot() const {
    if (!params_.snapshot.present)
        throw std::logic_error("TreatmentFrame: a snapshot overlay the parameters leave out");
}

void TreatmentFrame::buildTray(const std::vector<TrayToolEntry>& entries) {
    tray.build(builtContent("tray"), params_.tray, entries);
}

Sprite* TreatmentFrame::buildCollider() {
    Layer* content = builtContent("collider");
    const ColliderParams& c = params_.collider;
    // Until this has run collider_ is null: hold() then moves only the tool, and colliderBox()
    // returns a default Rect.
    collider_ = Sprite::create(c.picture);
    collider_->setPosition(c.position);
    collider_->setScale(c.scale);
    content->addChild(collider_, c.z);
    collider_->setVisible(c.visible);
    // A global z of 0 means none is wanted, and the sprite keeps the draw order of its local z.
    if (c.globalZ != 0) collider_->setGlobalZOrder(c.globalZ);
    return collider_;
}

const std::vector<Sprite*>& TreatmentFrame::buildArrows() {
    Layer* content = builtContent("arrows");
    // Emptied first so that a repeated call does not mix old and new arrows. The returned
    // reference is to the member itself, so it shows the result of the latest call.
    arrows_.clear();
    for (int k = 0; k < params_.arrows.count; ++k)
        arrows_.push_back(makeArrow(content, params_.arrows));
    return arrows_;
}

void TreatmentFrame::buildHintHand() {
    Layer* content = builtContent("hint hand");
    if (params_.hintHand.present) hintHand.build(content, params_.hintHand);
}

void TreatmentFrame::startFirstTrayCall(std::function<void()> trayOperation) {
    builtContent("first tray call");
    // Running the delay on the background also keeps input locked through the wait, because any
    // action there counts as a lock.
    level_.background()->runAction(Sequence::create(DelayTime::create(params_.firstTrayCall),
                                                    CallFunc::create(std::move(trayOperation))));
}

EventListenerTouchOneByOne* TreatmentFrame::bindTouches(OneByOneHandlers handlers) {
    // The kind is checked before anything is registered, so a mismatch throws without leaving a
    // listener behind.
    if (params_.listenerKind != ListenerKind::OneByOne)
        throw std::logic_error("TreatmentFrame: one-by-one handlers for an all-at-once scene");
    return level_.listen(std::move(handlers));
}

EventListenerTouchAllAtOnce* TreatmentFrame::bindTouches(AllAtOnceHandlers handlers) {
    if (params_.listenerKind != ListenerKind::AllAtOnce)
        throw std::logic_error("TreatmentFrame: all-at-once handlers for a one-by-one scene");
    return level_.listen(std::move(handlers));
}

bool TreatmentFrame::inputLocked() const {
    return level_.inputLocked();
}

void TreatmentFrame::lockInput(double seconds) {
    level_.lockInput(seconds);
}

Vec2 worldPoint(const Touch* touch) {
    return touch->getLocation();
}

Vec2 TreatmentFrame::contentPoint(const Touch* touch) const {
    return level_.contentPoint(touch);
}

Vec2 TreatmentFrame::layerPoint(const Touch* touch) const {
    return level_.layerPoint(touch);
}

Vec2 TreatmentFrame::hold(Vec2 touch, Sprite* tool, const HoldParams& params) const {
    // The namespace has to be spelled out, because inside the class the plain name finds this
    // member and not the free function.
    return treatment::hold(touch, tool, collider_, params);
}

Rect TreatmentFrame::colliderBox() const {
    return boxOf(collider_);
}

Sprite* TreatmentFrame::arrow(int k) const {
    if (k < 1 || k > static_cast<int>(arrows_.size())) return nullptr;
    // The arrow list has no filler at index 0, unlike the tray, so arrow(1) reads element 0.
    return arrows_[static_cast<size_t>(k) - 1];
}

} // namespace treatment
