// The Qt window's controls placed by the window's anchor layout (form/Anchors.h): each widget at
// its design place, then where the anchors keep it as the client area is resized.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

#include "form/Anchors.h"

class QWidget;

namespace rm {

inline QRect ToQRect(const design::Rect& r) {
    return QRect(r.left, r.top, r.width, r.height);
}
inline QSize ToQSize(const design::Size& s) {
    return QSize(s.width, s.height);
}

// A control's rectangle at design size (the design table's).
inline QRect DesignRect(Control c) {
    return ToQRect(design::Of(c).rect);
}
inline const QSize kDesignClientSize = ToQSize(design::kClientSize);
inline constexpr int kControlCount = design::kControlCount;

class WindowLayout {
  public:
    // client: the widget whose client area the controls are placed in.
    explicit WindowLayout(const QWidget& client) : fClient(client) {}

    // Takes the control's widget to its design place.
    void Attach(Control c, QWidget* widget);
    // Widens an attached control to at least `width`, never narrower than it is.
    void WidenTo(Control c, int width);
    // Every attached control to its place for the client area's present size.
    void Follow();
    // A left position or a width set by the window logic.
    void SetLeft(Control c, int left);
    void SetWidth(Control c, int width);

  private:
    design::Size ClientSize() const;
    void Place(Control c);

    const QWidget& fClient;
    AnchorLayout fAnchors;
    std::array<QWidget*, design::kControlCount> fWidgets{};
};

}  // namespace rm
