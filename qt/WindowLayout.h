// The window's layout: the design place and anchors of every control, the placement that keeps
// each control's distances to the client edges it is anchored to when the window is resized,
// and places set by the window logic, from which the anchors keep the new distances.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

#include "form/WindowSurface.h"

class QWidget;

namespace rm {

inline constexpr int kControlCount = static_cast<int>(Control::bbSelInvert) + 1;
inline constexpr QSize kDesignClientSize{996, 507};

// Which client edges a control keeps its distance to when the window is resized. Anchored to
// both left and right (or top and bottom) it stretches; to neither, it keeps its left (top).
struct Anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
};

// A control's rectangle in the client area at design size, and its anchors.
QRect DesignRect(Control c);
Anchors DesignAnchors(Control c);

class WindowLayout {
  public:
    // client: the widget whose client area the controls are placed in.
    explicit WindowLayout(const QWidget& client) : fClient(client) {}

    // Takes the control's widget to its design place, as at design client size.
    void Attach(Control c, QWidget* widget);
    // Widens an attached control to at least `width`, never narrower than it is.
    void WidenTo(Control c, int width);
    // Every attached control to its place for the client area's present size.
    void Follow();
    // A left position or a width set by the window logic, taken from where the control is now;
    // the anchors keep the distances from this place on.
    void SetLeft(Control c, int left);
    void SetWidth(Control c, int width);

  private:
    // Where a control is: its rectangle as last placed, and the client size at that moment.
    struct Placement {
        QWidget* widget = nullptr;
        QRect rect;
        QSize clientAt;
        Anchors anchors;
    };

    Placement& At(Control c) { return fPlacements[static_cast<std::size_t>(c)]; }
    QRect PlacedRect(const Placement& p) const;
    void Replace(Placement& p, const QRect& rect);

    const QWidget& fClient;
    std::array<Placement, kControlCount> fPlacements{};
};

}  // namespace rm
