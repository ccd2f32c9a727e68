#include "qt/QtWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <stdexcept>

#include "qt/FileDialog.h"
#include "qt/GoodsGridView.h"
#include "qt/LoadingIndicator.h"
#include "qt/MessageBox.h"
#include "qt/Pictures.h"
#include "qt/ProgressFeed.h"

namespace rm {

namespace {

// What a drop-down list takes besides its longest name: the margins and a scroll bar.
constexpr int kDropDownExtra = 40;

// The picture of a bitmap button.
QIcon PictureIcon(design::Picture picture) {
    switch (picture) {
        case design::Picture::SelAll:
            return SelAllIcon();
        case design::Picture::SelEmpty:
            return SelEmptyIcon();
        case design::Picture::SelInvert:
            return SelInvertIcon();
        case design::Picture::None:
            break;
    }
    return {};
}

std::size_t Slot(Control c) {
    return static_cast<std::size_t>(c);
}

QString QText(const std::string& s) {
    return QString::fromStdString(s);
}

// The window's font: Tahoma at 11 pixels, or the nearest face this system has.
QFont WindowFont() {
    QFont f;
    f.setFamilies({QString::fromLatin1(design::kFontFace), QStringLiteral("DejaVu Sans Condensed"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(design::kFontPixels);
    return f;
}

// A push button with its caption, or a bitmap button with its picture and no text.
QPushButton* MakeButton(QWidget* parent, const design::ControlDesign& d) {
    auto* b = new QPushButton(QString::fromUtf8(d.caption ? d.caption : ""), parent);
    // No button is the window's default: Enter presses nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    if (d.picture != design::Picture::None) {
        b->setIcon(PictureIcon(d.picture));
        b->setIconSize(QSize(design::kGlyphSize, design::kGlyphSize));
    }
    if (d.toolTip) {
        b->setToolTip(QString::fromUtf8(d.toolTip));
    }
    return b;
}

}  // namespace

QtWindow::QtWindow(QString appTitle, QWidget* parent)
    : QWidget(parent), fAppTitle(std::move(appTitle)) {
    setObjectName(QStringLiteral("RatemendForm"));
    setWindowTitle(QString::fromUtf8(design::kWindowCaption));
    setWindowIcon(AppIcon());
    setFont(WindowFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    resize(kDesignClientSize);
    CreateControls();
    SetUpTabOrder();
    fLayout.Follow();
}

QtWindow::~QtWindow() = default;

void QtWindow::CreateControls() {
    using design::Kind;
    for (const design::ControlDesign& d : design::Controls()) {
        const Control c = d.control;
        QWidget* w = nullptr;
        switch (d.kind) {
            case Kind::Label:
                w = new QLabel(QString::fromUtf8(d.caption), this);
                break;
            case Kind::Button:
            case Kind::BitmapButton:
                w = MakeButton(this, d);
                connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this,
                        [this, command = d.command] {
                            Dispatch([command](IWindowEvents& e) { (e.*command)(); });
                        });
                break;
            case Kind::PathBox: {
                auto* path = new QLineEdit(this);
                path->setReadOnly(true);
                w = path;
                break;
            }
            case Kind::LookupBox: {
                auto* box = new QComboBox(this);
                box->setEditable(false);
                box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
                // Only a choice of the operator: the logic's own settings are not reported back.
                connect(box, &QComboBox::activated, this, [this, c](int index) {
                    Dispatch([&](IWindowEvents& e) { e.LookupChosen(c, index); });
                });
                (c == Control::cblNDSSelectSource ? fSource : fTarget) = box;
                w = box;
                break;
            }
            case Kind::Grid:
                fGrid = new GoodsGridView(this);
                fModel = new GoodsModel(this);
                fGrid->SetGoodsModel(fModel);
                connect(fGrid, &GoodsGridView::rowSelected, this, [this](int row) {
                    Dispatch([&](IWindowEvents& e) { e.GridRowSelected(row); });
                });
                connect(fGrid, &GoodsGridView::toggleCheck, this, [this](int row) {
                    Dispatch([&](IWindowEvents& e) { e.GridToggleCheck(row); });
                });
                w = fGrid;
                break;
            case Kind::ProgressBar:
                fProgress = new PlainProgressBar(this);
                fProgress->setTextVisible(false);
                w = fProgress;
                break;
        }
        w->setObjectName(QString::fromLatin1(d.name));
        fWidgets[Slot(c)] = w;
        fLayout.Attach(c, w);
        if (d.kind == Kind::Label) {
            // As wide as its text (never narrower than designed), so that a face wider than
            // the designed one does not cut it.
            fLayout.WidenTo(c, w->sizeHint().width());
        }
    }
    // Design states: "..." waits for the logic; the controls of a run are hidden.
    for (const design::ControlDesign& d : design::Controls()) {
        Widget(d.control)->setEnabled(d.enabled);
        Widget(d.control)->setVisible(d.visible);
        if (d.tabOrder < 0) {
            Widget(d.control)->setFocusPolicy(Qt::NoFocus);
        }
    }
    fProgressFeed = std::make_unique<ProgressFeed>(fProgress);
    fLoading = std::make_unique<LoadingIndicator>(this, fGrid);
}

void QtWindow::SetUpTabOrder() {
    const auto order = design::TabOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(Widget(order[i]), Widget(order[i + 1]));
    }
}

template <typename Fn>
void QtWindow::Dispatch(Fn&& call) {
    DispatchGuarded(fEvents, call, [this](const std::exception& e) { ReportError(e); });
}

void QtWindow::ReportError(const std::exception& e) {
    if (fErrorHandler) {
        try {
            fErrorHandler(e);
            return;
        } catch (...) {
            // fall through to the plain box
        }
    }
    MessageBox(e.what(), fAppTitle.toStdString(), mb::OK | mb::ICONERROR);
}

// ---------------------------------------------------------------------------------------------
// Window events

void QtWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fLayout.Follow();
}

void QtWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    ApplyMinimumSize();  // the frame's extent is known by now
}

void QtWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyMinimumSize();
    if (fFocusPending) {
        fFocusPending = false;
        QWidget* w = Widget(fPendingFocus);
        if (w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
        }
    }
}

void QtWindow::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    Dispatch([&](IWindowEvents& e) { canClose = e.FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit closeAccepted();
}

void QtWindow::ApplyMinimumSize() {
    const QSize frame =
        isWindow() && isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    const int w = fMinOuter.width() > 0 ? std::max(0, fMinOuter.width() - frame.width()) : 0;
    const int h = fMinOuter.height() > 0 ? std::max(0, fMinOuter.height() - frame.height()) : 0;
    if (minimumSize() != QSize(w, h)) {
        setMinimumSize(w, h);
    }
}

void QtWindow::ShowCentred() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    if (screen) {
        // Once shown the frame is known: centre the outer window.
        const QRect outer = frameGeometry();
        const QRect area = screen->availableGeometry();
        move(pos() + (area.center() - outer.center()));
    }
    raise();
    activateWindow();
}

void QtWindow::EndSession() {
    fEnding = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// IWindowSurface

void QtWindow::SetEnabled(Control c, bool enabled) {
    Widget(c)->setEnabled(enabled);
}

bool QtWindow::IsEnabled(Control c) const {
    return Widget(c)->isEnabled();
}

void QtWindow::SetVisible(Control c, bool visible) {
    Widget(c)->setVisible(visible);
}

void QtWindow::SetCaption(Control c, const std::string& text) {
    QWidget* w = Widget(c);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(QText(text));
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(QText(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(QText(text));
        edit->setCursorPosition(0);
    }
}

void QtWindow::SetLeft(Control c, int left) {
    fLayout.SetLeft(c, left);
}

void QtWindow::SetWidth(Control c, int width) {
    fLayout.SetWidth(c, width);
}

void QtWindow::SetProgressMin(int value) {
    fProgressFeed->SetMin(value);
}

void QtWindow::SetProgressMax(int value) {
    fProgressFeed->SetMax(value);
}

void QtWindow::SetProgressStep(int) {
    // Positions are always set directly; the step has nothing to drive.
}

void QtWindow::SetProgressPosition(int value) {
    fProgressFeed->SetPosition(value);
}

void QtWindow::SetFocus(Control c) {
    QWidget* w = Widget(c);
    if (!isVisible()) {
        // Given when the window appears.
        fPendingFocus = c;
        fFocusPending = true;
        return;
    }
    if (w->isEnabled() && w->isVisible()) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

void QtWindow::SetMinHeight(int height) {
    fMinOuter.setHeight(std::max(0, height));
    ApplyMinimumSize();
}

void QtWindow::SetMinWidth(int width) {
    fMinOuter.setWidth(std::max(0, width));
    ApplyMinimumSize();
}

int QtWindow::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (fEnding) {
        return EscapeAnswer(flags);
    }
    // Qt centres a box on its owner; before the window is shown that is an invisible window at
    // the screen's corner, so such a box goes without an owner and is centred on the screen.
    return ExecMessageBox(isVisible() ? this : nullptr, QText(text), QText(caption), flags);
}

void QtWindow::ShowMessage(const std::string& text) {
    MessageBox(text, fAppTitle.toStdString(), mb::OK);
}

void QtWindow::ProcessMessages(MessagePace aPace) {
    // The selection walks call this once per row of lists of 100,000 goods: handling the queue
    // every few milliseconds keeps the window just as live at a fraction of the cost.
    if (aPace == MessagePace::WhenDue && fMessagesClock.isValid() &&
        fMessagesClock.elapsed() < kMessagesInterval) {
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    fMessagesClock.start();
}

bool QtWindow::ExecuteFileDialog(std::string& path) {
    return !fEnding && ExecuteFileOpenDialog(this, path);
}

QComboBox* QtWindow::LookupBox(Control box) const {
    if (box == Control::cblNDSSelectSource) {
        return fSource;
    }
    if (box == Control::cblNDSSelectTarget) {
        return fTarget;
    }
    return nullptr;
}

void QtWindow::SetLookupItems(Control box, const std::vector<std::string>& names) {
    QComboBox* b = LookupBox(box);
    if (!b) {
        return;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& n : names) {
        list << QText(n);
    }
    b->clear();
    b->addItems(list);
    b->setCurrentIndex(-1);
    // The drop-down list as wide as its longest name (the closed box keeps its design width).
    int widest = 0;
    const QFontMetrics metrics(b->view()->font());
    for (const QString& name : list) {
        widest = std::max(widest, metrics.horizontalAdvance(name));
    }
    b->view()->setMinimumWidth(widest + kDropDownExtra);
}

void QtWindow::SetLookupShown(Control box, int index) {
    QComboBox* b = LookupBox(box);
    if (!b) {
        return;
    }
    b->setCurrentIndex(index >= 0 && index < b->count() ? index : -1);
}

void QtWindow::SetGridSource(MemTable* table) {
    fModel->SetTable(table);
}

void QtWindow::ShowGoodsLoading(int rows) {
    fLoading->Show(rows);
}

}  // namespace rm
