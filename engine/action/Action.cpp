#include "engine/action/Action.h"

#include <algorithm>

namespace eng {

bool reached(double elapsed, double duration) {
    return elapsed + 1e-9 >= duration;
}

void Action::startWithTarget(Node* target) {
    target_ = target;
}
void Action::stop() {}

void FiniteTimeAction::advanceTo(double elapsed) {
    if (duration_ <= 0) {
        update(1);
        return;
    }
    double t = elapsed / duration_;
    update(t >= 1 ? 1 : (t <= 0 ? 0 : t));
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    carry_ = 0;
    firstTick_ = true;
}

void ActionInterval::step(double dt) {
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        // Compensated sum: an hour of 1/60 s frames lands on the hour.
        double y = dt - carry_;
        double t = elapsed_ + y;
        carry_ = (t - elapsed_) - y;
        elapsed_ = t;
    }
    advanceTo(reached(elapsed_, duration_) ? duration_ : elapsed_);
}

bool ActionInterval::isDone() const {
    return !firstTick_ && reached(elapsed_, duration_);
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(double) {
    done_ = true;
    update(1);
}

// --- manager ---

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    for (Entry* e : entries_)
        if (!e->dead && e->target == target) return e;
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        e = new Entry{target, {}, paused, false};
        target->retain();
        entries_.push_back(e);
    }
    const bool held = holds(*e, action);
    if (held && !action->removed && action->getTarget() == target) return; // already running here
    // An action runs on one node at a time: run here, it leaves the node it
    // ran on. It is stopped there (a stop that a removal earlier in this
    // update still owes it, or the end of its course on the other node); the
    // other node's list lets go of it at the next compaction.
    if (Node* previous = action->getTarget()) {
        if (Entry* from = find(previous); from && holds(*from, action)) action->stop();
    }
    if (!held) {
        action->retain();
        e->actions.push_back(action);
    }
    action->removed = false;
    action->firstStepTaken = false;
    ++arrivals_;
    action->startFrame = frame_;
    action->startWithTarget(target);
}

bool ActionManager::holds(const Entry& e, const Action* a) {
    return std::find(e.actions.begin(), e.actions.end(), a) != e.actions.end();
}

bool ActionManager::runsHere(const Entry& e, const Action* a) {
    return !a->removed && a->getTarget() == e.target;
}

void ActionManager::markRemoved(Entry& e, Action* a) {
    // One that has moved on to another node is not this node's to stop.
    if (a->getTarget() == e.target) a->removed = true;
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (Entry* e = find(target)) {
        for (Action* a : e->actions)
            markRemoved(*e, a);
        compact();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->getTarget()) return;
    if (Entry* e = find(action->getTarget())) {
        for (Action* a : e->actions)
            if (a == action) markRemoved(*e, a);
        compact();
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Entry* e = find(target)) {
        for (Action* a : e->actions)
            if (runsHere(*e, a) && a->getTag() == tag) {
                markRemoved(*e, a);
                break;
            }
        compact();
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (Entry* e = find(target)) {
        for (Action* a : e->actions)
            if (a->getTag() == tag) markRemoved(*e, a);
        compact();
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (Entry* e = find(target))
        for (Action* a : e->actions)
            if (runsHere(*e, a) && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::numberOfRunningActions(const Node* target) const {
    Entry* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [e](Action* a) { return runsHere(*e, a); }));
}

size_t ActionManager::totalActions() const {
    size_t n = 0;
    for (Entry* e : entries_)
        if (!e->dead) n += numberOfRunningActions(e->target);
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) {
        if (!e->paused) return;
        e->paused = false;
        ++arrivals_;
        for (Action* a : e->actions)
            if (a->getTarget() == target) a->startFrame = frame_;
    }
}

void ActionManager::removeAllActions() {
    for (Entry* e : entries_)
        for (Action* a : e->actions)
            a->removed = true;
    compact();
}

void ActionManager::compact() {
    if (updating_ > 0) return;
    std::vector<std::pair<Action*, bool>> dropActions; // and whether it stops
    std::vector<Entry*> dropEntries;
    for (Entry* e : entries_) {
        auto runs = [e](Action* a) { return runsHere(*e, a); };
        // Most lists have nothing to let go of (and a partition costs a buffer).
        if (!e->actions.empty() && std::all_of(e->actions.begin(), e->actions.end(), runs)) continue;
        auto it = std::stable_partition(e->actions.begin(), e->actions.end(), runs);
        // One that has moved on to another node is only let go of here.
        for (auto d = it; d != e->actions.end(); ++d)
            dropActions.emplace_back(*d, (*d)->getTarget() == e->target);
        e->actions.erase(it, e->actions.end());
        if (e->actions.empty()) e->dead = true;
    }
    std::erase_if(entries_, [&](Entry* e) {
        if (!e->dead) return false;
        dropEntries.push_back(e);
        return true;
    });
    // Release last: a release may destroy a node, whose destructor calls back here.
    for (auto [a, stops] : dropActions) {
        if (stops) a->stop();
        a->release();
    }
    for (Entry* e : dropEntries) {
        Node* t = e->target;
        delete e;
        t->release();
    }
}

bool ActionManager::stepAction(Action* a, double dt) {
    if (!a->firstStepTaken) {
        a->firstStepTaken = true;
        a->step(0);
        // Run after an earlier update: catch up the time since it was run,
        // unless the first step stopped it.
        if (a->startFrame < frame_ && !a->removed && !a->isDone()) a->step(dt);
        return true;
    }
    if (a->startFrame == frame_) return false; // resumed this frame: no time passed for it yet
    a->step(dt);
    return true;
}

void ActionManager::update(double dt) {
    ++updating_;
    // Actions run during the update take their first step in it: sweep until none is left unstepped.
    for (int sweep = 0; sweep < 64; ++sweep) {
        bool stepped = false;
        const uint64_t arrived = arrivals_;
        for (size_t i = 0; i < entries_.size(); ++i) {
            Entry* e = entries_[i];
            if (e->dead || e->paused) continue;
            RefPtr<Node> keepTarget(e->target);
            for (size_t j = 0; j < e->actions.size(); ++j) {
                Action* a = e->actions[j];
                if (!runsHere(*e, a) || e->paused) continue;
                if (sweep > 0 && a->firstStepTaken) continue;
                RefPtr<Action> keep(a);
                if (stepAction(a, dt)) stepped = true;
                if (runsHere(*e, a) && a->isDone()) a->removed = true;
            }
        }
        // Another sweep only finds first steps: of actions run, or targets
        // resumed, during this one.
        if (!stepped || arrivals_ == arrived) break;
    }
    --updating_;
    compact();
}

} // namespace eng
