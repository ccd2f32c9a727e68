// The main window on Qt Widgets: the controls created from the design, the operations of
// IWindowSurface on them, and the operator's actions passed to the window logic through
// IWindowEvents. Layout and anchors live in WindowLayout, message boxes in MessageBox, the file
// dialog in FileDialog, the goods grid in GoodsModel and GoodsGridView.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "form/WindowSurface.h"
#include "qt/WindowLayout.h"

class QComboBox;
class QProgressBar;

namespace rm {

class GoodsGridView;
class GoodsModel;
class LoadingIndicator;
class ProgressFeed;

class QtWindow : public QWidget, public IWindowSurface {
    Q_OBJECT
  public:
    explicit QtWindow(QString appTitle = QString(), QWidget* parent = nullptr);
    ~QtWindow() override;

    // Where the operator's commands go (nullptr: nowhere).
    void SetEvents(IWindowEvents* events) { fEvents = events; }
    // Receives an error that escapes a command of the logic; without one a plain error box
    // shows it. Work goes on either way.
    void SetErrorHandler(std::function<void(const std::exception&)> handler) {
        fErrorHandler = std::move(handler);
    }
    // Shows the window centred on its screen.
    void ShowCentred();
    // The program ends at the system's request: the open boxes and dialogs close as by Esc, and
    // no box or dialog is shown any more (a box answers at once as Esc would, the file dialog
    // as cancelled). Nobody may be there to answer them.
    void EndSession();

    // The widgets, for the program entry and the checks.
    QWidget* Widget(Control c) const { return fWidgets[static_cast<std::size_t>(c)]; }
    QComboBox* LookupBox(Control box) const;
    GoodsGridView* Grid() const { return fGrid; }
    GoodsModel* Model() const { return fModel; }
    QProgressBar* ProgressBar() const { return fProgress; }
    LoadingIndicator& Loading() const { return *fLoading; }
    // The minimum outer size asked for (0: none); see SetMinWidth.
    QSize RequestedMinimumSize() const { return fMinOuter; }

    // IWindowSurface
    void SetEnabled(Control c, bool enabled) override;
    bool IsEnabled(Control c) const override;
    void SetVisible(Control c, bool visible) override;
    void SetCaption(Control c, const std::string& text) override;
    void SetLeft(Control c, int left) override;
    void SetWidth(Control c, int width) override;
    void SetProgressMin(int value) override;
    void SetProgressMax(int value) override;
    void SetProgressStep(int value) override;
    void SetProgressPosition(int value) override;
    void SetFocus(Control c) override;
    // The minimum is of the outer window, frame included; Qt limits the client area, so the
    // frame's extent is taken off once the window manager has told it (until then, and on
    // platforms without frames, client and outer size are the same).
    void SetMinHeight(int height) override;
    void SetMinWidth(int width) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void ShowMessage(const std::string& text) override;
    // EveryCall handles the queue on every call; WhenDue only when kMessagesInterval has passed
    // since the queue was last handled.
    void ProcessMessages(MessagePace aPace) override;
    bool ExecuteFileDialog(std::string& path) override;
    void SetLookupItems(Control box, const std::vector<std::string>& names) override;
    void SetLookupShown(Control box, int index) override;
    void SetGridSource(MemTable* table) override;
    void ShowGoodsLoading(int rows) override;

    // How long a WhenDue call may leave the queue unhandled, in milliseconds.
    static constexpr qint64 kMessagesInterval = 5;

  signals:
    // A close request was allowed; the window is closing.
    void closeAccepted();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void CreateControls();
    void SetUpTabOrder();
    template <typename Fn>
    void Dispatch(Fn&& call);
    void ReportError(const std::exception& e);
    void ApplyMinimumSize();

    QString fAppTitle;
    IWindowEvents* fEvents = nullptr;
    std::function<void(const std::exception&)> fErrorHandler;
    WindowLayout fLayout{*this};
    std::array<QWidget*, kControlCount> fWidgets{};
    QComboBox* fSource = nullptr;
    QComboBox* fTarget = nullptr;
    GoodsGridView* fGrid = nullptr;
    GoodsModel* fModel = nullptr;
    QProgressBar* fProgress = nullptr;
    std::unique_ptr<ProgressFeed> fProgressFeed;
    std::unique_ptr<LoadingIndicator> fLoading;
    QSize fMinOuter{0, 0};
    Control fPendingFocus = Control::Label2;  // Label2 takes no focus: nothing pending
    bool fFocusPending = false;
    bool fEnding = false;          // EndSession() was called
    QElapsedTimer fMessagesClock;  // last time ProcessMessages handled the queue
};

}  // namespace rm
