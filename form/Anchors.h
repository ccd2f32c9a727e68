// Where each control is as the window's client area is resized: a control keeps its distances to
// the client edges it is anchored to (the design's anchors). A left position or a width set by
// the window logic is taken from where the control is at that moment, and the anchors keep the
// new distances from then on. Arithmetic only: each window places its own controls by it.
#pragma once

#include <array>

#include "form/Design.h"

namespace rm {

class AnchorLayout {
  public:
    // Every control at its design place, as at design client size.
    AnchorLayout();

    // The control's rectangle for a client area of this size.
    design::Rect Place(Control c, design::Size client) const;
    // The control made at least this wide (never narrower than it is), e.g. a label whose text
    // is wider in this system's face than in the designed one.
    void WidenTo(Control c, int width);
    // A left position or a width set by the logic while the client area has this size.
    void SetLeft(Control c, int left, design::Size client);
    void SetWidth(Control c, int width, design::Size client);

  private:
    struct Placement {
        design::Rect rect;      // as last placed...
        design::Size clientAt;  // ...at this client size
        design::Anchors anchors;
    };
    Placement& At(Control c) { return fPlacements[static_cast<std::size_t>(c)]; }
    const Placement& At(Control c) const { return fPlacements[static_cast<std::size_t>(c)]; }

    std::array<Placement, design::kControlCount> fPlacements{};
};

}  // namespace rm
