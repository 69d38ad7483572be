// Timed actions and the action manager.
//
// Timing rules:
// - An action run in a frame counts as running at once (the node's count of
//   running actions includes it) and takes its first step at elapsed 0 in that
//   frame's action update; one run later in the frame (from a timer) takes its
//   first step in the next update at elapsed 0 and then at once the time that
//   has passed since it was run, so its clock starts when it is run. The same
//   holds when a paused node resumes: its clock restarts in the frame it enters.
// - Time is kept in double precision with compensated sums; completion allows
//   for the rounding of summed frame times.
// - Instant and zero-length actions finish on their first step. A sequence
//   hands leftover time to its next action in the same update. An action that
//   is stopped or removed while it is being stepped finishes that step (so a
//   remove-self followed by a callback in one sequence still runs the
//   callback) and is never stepped again.
// - An action runs on one node at a time; it is not copied.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace eng {

class Action : public Ref {
  public:
    static constexpr int kInvalidTag = -1;

    // Called when the action starts on `target` (at run time, and at every
    // restart inside a repeat).
    virtual void startWithTarget(Node* target);
    // Called when the action has finished or is stopped.
    virtual void stop();
    // One frame's step of `dt` seconds.
    virtual void step(double dt) = 0;
    // Applies the action at fraction `t` of its course (0..1).
    virtual void update(double t) = 0;
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // Manager bookkeeping.
    uint64_t startFrame = 0;
    bool firstStepTaken = false;
    bool removed = false;

  protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a known length.
class FiniteTimeAction : public Action {
  public:
    double getDuration() const { return duration_; }
    // Brings the action to `elapsed` seconds from its start (0..duration).
    virtual void advanceTo(double elapsed);

  protected:
    double duration_ = 0;
};

// An action that takes time.
class ActionInterval : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    double getElapsed() const { return elapsed_; }

  protected:
    void setDuration(double d) { duration_ = d > 0 ? d : 0; }

  private:
    double elapsed_ = 0, carry_ = 0;
    bool firstTick_ = true;
};

// An action that happens at once.
class ActionInstant : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return done_; }

  private:
    bool done_ = false;
};

// Runs every node's actions; the director updates it once per frame.
class ActionManager : public ActionHost {
  public:
    ~ActionManager() override;
    void addAction(Action* action, Node* target, bool paused) override;
    void removeAllActionsFromTarget(Node* target) override;
    void removeAction(Action* action) override;
    void removeActionByTag(int tag, Node* target) override;
    void removeAllActionsByTag(int tag, Node* target) override;
    Action* getActionByTag(int tag, const Node* target) const override;
    size_t numberOfRunningActions(const Node* target) const override;
    void pauseTarget(Node* target) override;
    void resumeTarget(Node* target) override;
    void removeAllActions();
    size_t totalActions() const;

    void beginFrame() { ++frame_; }
    void update(double dt);

  private:
    struct Entry {
        Node* target;                 // retained while the entry lives
        std::vector<Action*> actions; // retained
        bool paused = false;
        bool dead = false;
    };
    Entry* find(const Node* target) const;
    static bool holds(const Entry& e, const Action* a);
    // Not removed, and not moved on to another node since.
    static bool runsHere(const Entry& e, const Action* a);
    void markRemoved(Entry& e, Action* a);
    void compact();
    bool stepAction(Action* a, double dt);

    std::vector<Entry*> entries_;
    uint64_t frame_ = 0;
    int updating_ = 0;
    // Counts what can give an action a first step still to take: an action
    // run, a target resumed.
    uint64_t arrivals_ = 0;
};

// Pacing helper for durations kept as doubles: true when `elapsed` has reached `duration`.
bool reached(double elapsed, double duration);

} // namespace eng
