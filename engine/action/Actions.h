// The catalogue of timed actions. Every `create` returns an autoreleased
// action (hand it to Node::runAction or to a composite).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/action/Action.h"

namespace eng {

// --- instants ---

class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> fn);
    void update(double t) override;

  private:
    std::function<void()> fn_;
};

// Like the other instants here, it ignores t and does nothing without a target.
class Show : public ActionInstant {
  public:
    static Show* create();
    void update(double t) override;
};

class Hide : public ActionInstant {
  public:
    static Hide* create();
    void update(double t) override;
};

class ToggleVisibility : public ActionInstant {
  public:
    static ToggleVisibility* create();
    void update(double t) override;
};

// Removes the node from its parent (with clean-up unless told otherwise).
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create(bool cleanup = true);
    void update(double t) override;

  private:
    bool cleanup_ = true;
};

// Sets the position outright. A MoveBy running on the same node takes the jump into its base and
// carries on from there.
class Place : public ActionInstant {
  public:
    static Place* create(Vec2 position);
    void update(double t) override;

  private:
    Vec2 position_;
};

// --- composites ---

class Sequence : public ActionInterval {
  public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    // Accepts pointers to different action classes in one call, since each converts to
    // FiniteTimeAction* in the braced list.
    template <class... A> static Sequence* create(A*... actions) { return create({actions...}); }
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    void advanceTo(double elapsed) override;

  private:
    // Holds a reference to each entry, released in the destructor. The order is the playing order.
    std::vector<FiniteTimeAction*> actions_;
    // Runs parallel to actions_: entry i is the second at which action i begins.
    std::vector<double> starts_;
    // Once started, current_ is either equal to finished_ (nothing in progress) or one ahead of it
    // (that action is running).
    int current_ = -1;  // index of the action started last
    int finished_ = -1; // index of the last finished action
};

// Runs its actions together; it lasts as long as the longest.
class Spawn : public ActionInterval {
  public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    template <class... A> static Spawn* create(A*... actions) { return create({actions...}); }
    ~Spawn() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    void advanceTo(double elapsed) override;

  private:
    std::vector<FiniteTimeAction*> actions_;
    // Runs parallel to actions_ and gets its size in startWithTarget, which therefore has to come
    // before stop or any stepping.
    std::vector<bool> done_;
};

// Repeats an action `times` times (unsigned 32-bit; 4294967295 is endless in play).
class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    void advanceTo(double elapsed) override;
    // Counts completed rounds only; the one in progress isn't included. A new start sets it back
    // to 0.
    uint64_t roundsDone() const { return round_; }

  private:
    FiniteTimeAction* inner_ = nullptr;
    // Kept in 64 bits to match the instant-round cap and the computed round count, which std::min
    // compares with it.
    uint64_t times_ = 1, round_ = 0;
};

// Derives from Action directly because it has no length, so it can't be a child of a sequence,
// spawn or repeat, which add up or compare their children's durations.
class RepeatForever : public Action {
  public:
    static RepeatForever* create(FiniteTimeAction* action);
    ~RepeatForever() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(double dt) override;
    // Empty because step() does the work from its own clock; there is no whole of which t could be
    // a fraction.
    void update(double) override {}
    // Never finishes by itself, so it runs until something stops it.
    bool isDone() const override { return false; }
    uint64_t roundsDone() const { return round_; }

  private:
    FiniteTimeAction* inner_ = nullptr;
    // carry_ is the rounding error of the last addition to elapsed_. The two belong together and
    // are reset together.
    double elapsed_ = 0, carry_ = 0;
    uint64_t round_ = 0;
    bool firstTick_ = true;
};

// --- intervals ---

class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(double seconds);
    // Nothing to change on the node. The length alone matters, as it pushes back whatever follows
    // in a sequence.
    void update(double) override {}
};

// Writes positions on a fixed line from start to end, so a position set from outside is
// overwritten by the next update. MoveBy keeps such changes instead.
class MoveTo : public ActionInterval {
  public:
    static MoveTo* create(double duration, Vec2 target);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    Vec2 end_, start_, delta_;
};

// Adds its change since the last step to the node's current position.
class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(double duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    // previous_ is the position written last. Whatever the node's position differs from it by was
    // moved from outside and is added to start_.
    Vec2 delta_, start_, previous_;
};

// Travels along delta_ in a straight line with parabolic hops laid on top. Unless absolute_ is
// set, outside moves shift its base as in MoveBy.
class JumpBy : public ActionInterval {
  public:
    static JumpBy* create(double duration, Vec2 delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
    // Set by JumpTo, whose landing point must not shift with outside moves.
    bool absolute_ = false;
};

// Reuses the hops of JumpBy by turning the fixed end point into a delta when it starts.
class JumpTo : public JumpBy {
  public:
    static JumpTo* create(double duration, Vec2 position, float height, int jumps);
    void startWithTarget(Node* target) override;

  private:
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(double duration, float scale);
    static ScaleTo* create(double duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1;
    // When set, endX_ and endY_ are results worked out from byX_ and byY_ at each start, not
    // inputs.
    bool relative_ = false;
    float byX_ = 1, byY_ = 1;
};

// Only fills in the factors and sets relative_; ScaleTo does all the stepping.
class ScaleBy : public ScaleTo {
  public:
    static ScaleBy* create(double duration, float scale);
    static ScaleBy* create(double duration, float sx, float sy);
};

// Turns from the current angle to the target by their plain difference.
class RotateTo : public ActionInterval {
  public:
    // From 350 to 10 degrees this turns back by 340 rather than forward by 20.
    static RotateTo* create(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    float end_ = 0, start_ = 0;
};

// Adds to the angle read at the start, so rotation set from outside during the run is overwritten,
// unlike position in MoveBy.
class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    float delta_ = 0, start_ = 0;
};

class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(double duration, int opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    int to_ = 255, from_ = 255;
};

// Starts from the node's current opacity, not from 0. A node that is already opaque shows no
// change, so set its opacity to 0 first for a visible fade.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(double duration);
};

class FadeOut : public FadeTo {
  public:
    static FadeOut* create(double duration);
};

class TintTo : public ActionInterval {
  public:
    static TintTo* create(double duration, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    Color3B to_, from_;
};

// Blinks `times` times over its duration; the node's visibility is restored at the end.
class Blink : public ActionInterval {
  public:
    static Blink* create(double duration, int times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

  private:
    int times_ = 1;
    // Captured at each start, so a node that was hidden beforehand ends hidden again.
    bool originalVisible_ = true;
};

// A frame animation of a sprite: each picture for `secondsPerFrame`.
class Animate : public ActionInterval {
  public:
    // The total length is pictures × secondsPerFrame × loops, and a loops value of 0 counts as 1.
    static Animate* create(std::vector<std::string> pictures, double secondsPerFrame, unsigned loops = 1);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    // Stays at -1 after a start until an update has set a picture on a sprite.
    int currentFrame() const { return current_; }

  private:
    std::vector<std::string> pictures_;
    unsigned loops_ = 1;
    int current_ = -1;
};

// What a progress-to action drives (the progress timer implements it).
class PercentageTarget {
  public:
    virtual ~PercentageTarget() = default;
    virtual float getPercentage() const = 0;
    virtual void setPercentage(float percent) = 0;
};

class ProgressTo : public ActionInterval {
  public:
    static ProgressTo* create(double duration, float percent);
    static ProgressTo* create(double duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    float from_ = 0, to_ = 100;
    // Tells a given starting value from one read off the target at each start; from_ alone can't
    // show which applies.
    bool fromSet_ = false;
};

} // namespace eng
