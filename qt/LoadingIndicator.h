// What the window shows while the goods list loads: a busy cursor from the start and, once the
// load has lasted a moment, the count of goods read so far, on a panel over the grid or, while the
// window itself is not shown yet (the first load at start-up), in a small window of its own
// centred on the screen. No control's state is touched.
#pragma once

#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QWidget;

namespace rm {

class LoadingIndicator {
  public:
    // window: the main window; grid: the widget the panel covers.
    LoadingIndicator(QWidget* window, QWidget* grid);
    ~LoadingIndicator();
    LoadingIndicator(const LoadingIndicator&) = delete;
    LoadingIndicator& operator=(const LoadingIndicator&) = delete;

    // As IWindowSurface::ShowGoodsLoading: 0 the load starts, a count of rows read, -1 over.
    void Show(int rows);

    // What is on screen now (nullptr: nothing of that kind), for the checks.
    QLabel* Panel() const;
    QLabel* StartupWindow() const;

    // A load shorter than this shows only the busy cursor: no panel flashes by.
    static constexpr qint64 kShownAfterMs = 300;
    // The count changes on screen no more often than this: each change is a repaint the load
    // waits for, and a count read four times a second is as good as one read every row.
    static constexpr qint64 kCountEveryMs = 250;

  private:
    void ShowText(int rows);

    QWidget* fWindow;
    QWidget* fGrid;
    QLabel* fPanel = nullptr;         // a child of the grid, made at the first use
    QPointer<QLabel> fStartupWindow;  // a window of its own, only while it is shown
    QElapsedTimer fClock;             // since the load started
    QElapsedTimer fCountClock;        // since the count was last put on screen
    bool fCursorSet = false;
};

}  // namespace rm
