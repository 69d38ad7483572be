// The tool tray of a treatment scene: the row of tray sprites (index 1..T),
// their tool homes, the page changes that slide them and the arming and hop
// of the active tool.
//
// Rules:
// - Building: tray sprite k gets its picture, scale 1, the start opacity and
//   is added to the content layer; after all are added each gets its z, then
//   it is put at its built position (tool home + tray offset, or the tool's
//   own offset) and its tool home is recorded as built position - tray
//   offset.
// - Page change: every listed tool runs (together: callback A, a move by the
//   page slide from where it stands now) then callback B. A plays the entry
//   sound for the first listed tool only, so once per page change; B of the
//   last listed tool runs `arrived` (the page's extra work), one slide time
//   after the start. Decoration sprites make the same move without callbacks.
// - Arm: opacity 255 and the hop (a jump to where the tool stands, repeated
//   without end). Only a tool at opacity 255 can be picked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "treatment/TreatmentParams.h"

namespace eng {
class Layer;
class Sprite;
} // namespace eng

namespace treatment {

struct TrayToolEntry {
    std::string picture;
    eng::Vec2 home;
    int z = 0;
    // Built at home + this instead of home + the tray offset (a tool parked
    // further away); its recorded tool home is still built - tray offset.
    std::optional<eng::Vec2> builtOffset;
};

class ToolTray {
  public:
    // Builds tray sprites 1..entries.size() into `content`.
    void build(eng::Layer* content, const TrayParams& params, const std::vector<TrayToolEntry>& entries);

    int size() const { return static_cast<int>(sprites_.size()) - 1; }
    // Tray sprite k (1..size()), null outside.
    eng::Sprite* tool(int k) const;
    // Tool home of sprite k.
    eng::Vec2 home(int k) const;
    // The sprites, index 0 null.
    const std::vector<eng::Sprite*>& sprites() const { return sprites_; }

    // Page change of the listed tools (in order) and decorations. With an
    // `arriveDelay` every listed tool waits that long between its move and
    // its callback B, so `arrived` comes that much after the page is in.
    void pageChange(const std::vector<int>& tools, const std::vector<int>& decorations,
                    std::function<void()> arrived, double arriveDelay = 0);
    // Tools 1..lastTool.
    void pageChangeUpTo(int lastTool, const std::vector<int>& decorations, std::function<void()> arrived,
                        double arriveDelay = 0);

    // Opacity 255 and the hop.
    void arm(int k);
    // The hop alone (a release restarts it without touching the opacity).
    void hop(int k);
    // A hop towards a fixed point instead of where the tool stands.
    void hopTo(int k, eng::Vec2 target);
    bool isActive(int k) const;

    // The first tool of first..last (in order) whose bounding box holds
    // `point` and whose opacity is 255; 0 when there is none.
    int pick(eng::Vec2 point, int first, int last) const;

  private:
    void slide(eng::Sprite* sprite, std::function<void()> atStart, std::function<void()> atEnd,
               double endDelay = 0);

    TrayParams params_;
    std::vector<eng::Sprite*> sprites_{nullptr};
    std::vector<eng::Vec2> homes_{eng::Vec2{}};
};

} // namespace treatment
