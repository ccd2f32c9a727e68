// The main window on real widgets: places and anchors, size limits, tab order, keys that must
// press nothing, button wiring, close requests, message boxes, the file dialog, lookup boxes,
// the progress bar and the pictures.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <thread>

#include "qt/GoodsGridView.h"
#include "qt/MessageBox.h"
#include "qt/Pictures.h"
#include "qt/QtWindow.h"
#include "tests/qt/GuiSupport.h"

using namespace rm;
using rm::guitest::OnNextModal;
using rm::guitest::RecordingEvents;

// Registers rm::Control with Qt's meta-type system so it can be a QTest data column type, as in
// addColumn<Control> and QFETCH(Control, ...) in the data-driven cases below.
Q_DECLARE_METATYPE(rm::Control)

namespace {

// Copies the command names the recording logic collected into a QStringList, in the order they
// were recorded, so QCOMPARE can match them against a list literal and print both lists when they
// differ.
QStringList Calls(const RecordingEvents& ev) {
    QStringList out;
    for (const auto& c : ev.calls) {
        out << QString::fromStdString(c);
    }
    return out;
}

// Shows the window and waits until it has the keyboard.
bool ShowActive(QtWindow& w) {
    w.show();
    // Making the window active before waiting gives it the keyboard; the tab walk, the key clicks
    // and the focus checks need this. The result is false if the window never became active, and
    // every caller checks it with QVERIFY.
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

}  // namespace

// Each private slot is one QtTest case. A slot ending in _data only adds rows, and the slot of the
// same name without the suffix then runs once for each row.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initialState();
    void designPlaces();
    void resizeKeepsAnchors_data();
    void resizeKeepsAnchors();
    void progressLayoutPlacedByLogicFollowsAnchors();
    void minimumSize();
    void tabOrder();
    void enterAndEscPressNothing();
    void buttonsReachTheirCommands_data();
    void buttonsReachTheirCommands();
    void closeRequestAsksTheLogic();
    void errorInACommandIsReportedAndWorkGoesOn();
    void messageBoxMapping_data();
    void messageBoxMapping();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void messageTextIsPlainWithNormalisedBreaks();
    void showMessageUsesTheApplicationTitle();
    void lineBreakNormalisation_data();
    void lineBreakNormalisation();
    void applicationTitle_data();
    void applicationTitle();
    void fileDialogSettingsAndNewName();
    void fileDialogCancelled();
    void lookupBoxes();
    void progressBarRange();
    void messagesHandledAtThePaceAsked();
    void focusAskedBeforeShowIsGivenOnShow();
    void pictures();
};

// Checks the window as it is built, before show: the caption, the client size, the 11-pixel font,
// the texts of the labels and buttons, and the three icon-only selection buttons with 24 by 24
// icons.
void WindowTest::initialState() {
    QtWindow w(QStringLiteral("Ratemend"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Изменение ставки НДС для товаров"));
    QCOMPARE(w.size(), QSize(996, 507));
    QCOMPARE(w.font().pixelSize(), 11);
    QVERIFY(!w.windowIcon().isNull());

    auto label = [&](Control c) { return qobject_cast<QLabel*>(w.Widget(c))->text(); };
    QCOMPARE(label(Control::Label2), QStringLiteral("Путь к базе данных:"));
    QCOMPARE(label(Control::Label1), QStringLiteral("Отбор  товара со ставкой  НДС"));
    QCOMPARE(label(Control::Label3), QStringLiteral("Новая ставка НДС для выбранных товаров"));
    auto button = [&](Control c) { return qobject_cast<QPushButton*>(w.Widget(c)); };
    QCOMPARE(button(Control::bDBChangePath)->text(), QStringLiteral("..."));
    QCOMPARE(button(Control::bApplyChangeNDS)->text(), QStringLiteral("Применить"));
    QCOMPARE(button(Control::bCancelChangeNDS)->text(), QStringLiteral("Отменить"));
    for (Control c : {Control::bbSelAll, Control::bbSelEmpty, Control::bbSelInvert}) {
        QVERIFY(button(c)->text().isEmpty());
        QVERIFY(!button(c)->icon().isNull());
        QCOMPARE(button(c)->iconSize(), QSize(24, 24));
    }

    auto* path = qobject_cast<QLineEdit*>(w.Widget(Control::eDBPath));
    QVERIFY(path->isReadOnly());
    QVERIFY(path->text().isEmpty());

    // Design states: only "..." starts disabled; the progress bar and the cancel button hidden.
    for (int i = 0; i < kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        // Every control is expected enabled except the "..." button; the drag-and-drop of states
        // in the logic starts from this.
        QCOMPARE(w.IsEnabled(c), c != Control::bDBChangePath);
        const bool hidden = c == Control::pbChangeProgress || c == Control::bCancelChangeNDS;
        QCOMPARE(w.Widget(c)->isHidden(), hidden);
        // The object name of each widget must be its ControlName. The tab-order walk compares
        // these names, and failure messages use them.
        QCOMPARE(w.Widget(c)->objectName(), QString::fromLatin1(ControlName(c)));
    }
    // With no focus policy the progress bar never joins the tab walk, which is why tabOrder
    // expects only ten names before it wraps.
    QCOMPARE(w.Widget(Control::pbChangeProgress)->focusPolicy(), Qt::NoFocus);
    // Index -1 means the source box starts with no entry chosen. Not editable means the operator
    // can only pick from the list, never type a value.
    QCOMPARE(w.LookupBox(Control::cblNDSSelectSource)->currentIndex(), -1);
    QVERIFY(!w.LookupBox(Control::cblNDSSelectSource)->isEditable());
    QCOMPARE(w.Grid()->model()->rowCount(), 0);
}

void WindowTest::designPlaces() {
    QtWindow w;
    const QList<std::pair<Control, QRect>> expected = {
        {Control::Label2, {8, 13, 106, 13}},
        {Control::Label1, {8, 57, 160, 13}},
        {Control::Label3, {632, 57, 222, 13}},
        {Control::bDBChangePath, {946, 8, 42, 25}},
        {Control::eDBPath, {120, 10, 820, 21}},
        {Control::cblNDSSelectSource, {174, 54, 121, 21}},
        {Control::cblNDSSelectTarget, {865, 54, 121, 21}},
        {Control::GridItems, {8, 88, 980, 378}},
        {Control::bApplyChangeNDS, {897, 474, 91, 25}},
        {Control::pbChangeProgress, {89, 474, 802, 25}},
        {Control::bCancelChangeNDS, {800, 474, 91, 25}},
        {Control::bbSelAll, {8, 472, 31, 32}},
        {Control::bbSelEmpty, {45, 472, 31, 32}},
        {Control::bbSelInvert, {82, 472, 31, 32}},
    };
    // The table must list every control exactly once by count, so a control added without a design
    // place makes this comparison fail.
    QCOMPARE(expected.size(), kControlCount);
    // A label may be wider than designed when this system's face is wider than the designed
    // one; it keeps its place and never cuts its text.
    auto placed = [&](Control c, QRect rect) {
        // Labels get some slack: the top-left corner and the height must match the design, but the
        // width may be larger, and it must be at least the text's sizeHint width. For example,
        // Label2 designed 106 wide passes at 118 if its text needs 118. Every other control must
        // match its rectangle exactly.
        const QRect g = w.Widget(c)->geometry();
        if (qobject_cast<QLabel*>(w.Widget(c))) {
            return g.topLeft() == rect.topLeft() && g.height() == rect.height() &&
                   g.width() >= rect.width() && g.width() >= w.Widget(c)->sizeHint().width();
        }
        return g == rect;
    };
    for (const auto& [c, rect] : expected) {
        QVERIFY2(placed(c, rect), ControlName(c));
    }
    // Shown, the places are the same.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Showing must not let the window system or a layout change the client size, or every later
    // place would be off.
    QCOMPARE(w.size(), QSize(996, 507));
    for (const auto& [c, rect] : expected) {
        QVERIFY2(placed(c, rect), ControlName(c));
    }
    // The labels stay clear of the boxes they name.
    QVERIFY(w.Widget(Control::Label1)->geometry().right() <
            w.Widget(Control::cblNDSSelectSource)->geometry().left());
    QVERIFY(w.Widget(Control::Label3)->geometry().right() <
            w.Widget(Control::cblNDSSelectTarget)->geometry().left());
}

// Each row gives a client size, a control, and where that control must be at that size. Top-left
// anchored controls keep their rectangle. Right-anchored ones move by the width change: the "..."
// button goes from 946 to 946 + 204 = 1150. Stretching ones grow: the grid goes from 980 by 378 to
// 1184 by 571, and from 378 - 207 = 171 high when small.
void WindowTest::resizeKeepsAnchors_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<Control>("control");
    QTest::addColumn<QRect>("expected");
    // Wider by 204 and taller by 193.
    const QSize big(1200, 700);
    QTest::newRow("big grid stretches both ways")
        << big << Control::GridItems << QRect(8, 88, 1184, 571);
    QTest::newRow("big path box stretches") << big << Control::eDBPath << QRect(120, 10, 1024, 21);
    QTest::newRow("big ... moves right") << big << Control::bDBChangePath << QRect(1150, 8, 42, 25);
    QTest::newRow("big target box moves right")
        << big << Control::cblNDSSelectTarget << QRect(1069, 54, 121, 21);
    QTest::newRow("big apply follows the corner")
        << big << Control::bApplyChangeNDS << QRect(1101, 667, 91, 25);
    QTest::newRow("big progress stretches, moves down")
        << big << Control::pbChangeProgress << QRect(89, 667, 1006, 25);
    QTest::newRow("big cancel stays")
        << big << Control::bCancelChangeNDS << QRect(800, 474, 91, 25);
    QTest::newRow("big bbSelAll stays") << big << Control::bbSelAll << QRect(8, 472, 31, 32);
    QTest::newRow("big bbSelInvert stays") << big << Control::bbSelInvert << QRect(82, 472, 31, 32);
    QTest::newRow("big source box stays")
        << big << Control::cblNDSSelectSource << QRect(174, 54, 121, 21);
    QTest::newRow("big bbSelEmpty stays") << big << Control::bbSelEmpty << QRect(45, 472, 31, 32);
    // Narrower by 266 and lower by 207 (the smallest window).
    const QSize small(730, 300);
    // At 730 by 300 the grid shrinks to 980 - 266 = 714 by 378 - 207 = 171. The apply button moves
    // to 897 - 266 = 631 and 474 - 207 = 267.
    QTest::newRow("small grid shrinks") << small << Control::GridItems << QRect(8, 88, 714, 171);
    QTest::newRow("small apply follows the corner")
        << small << Control::bApplyChangeNDS << QRect(631, 267, 91, 25);
    QTest::newRow("small target box moves left")
        << small << Control::cblNDSSelectTarget << QRect(599, 54, 121, 21);
    // The cancel button is anchored top-left, so at this size it stays at 800,474, outside the 730
    // by 300 client.
    QTest::newRow("small cancel stays, outside")
        << small << Control::bCancelChangeNDS << QRect(800, 474, 91, 25);
}

void WindowTest::resizeKeepsAnchors() {
    QFETCH(QSize, client);
    QFETCH(Control, control);
    QFETCH(QRect, expected);
    QtWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(client);
    // QTRY_COMPARE waits, because a resize of a shown window may reach the widget only after the
    // window system answers.
    QTRY_COMPARE(w.size(), client);
    QCOMPARE(w.Widget(control)->geometry(), expected);
    // Back at design size every control is at its design place again.
    w.resize(kDesignClientSize);
    QTRY_COMPARE(w.size(), kDesignClientSize);
    // Going back to the design size must restore the design rectangle. Anchors kept as distances
    // would otherwise show drift after a round trip.
    QCOMPARE(w.Widget(control)->geometry(), DesignRect(control));
    // Label3 keeps its distance to the right edge.
    const QWidget* label3 = w.Widget(Control::Label3);
    // Label3 is kept at a fixed distance from the right edge. With its designed width that
    // distance is 996 - 853 = 143, and the same value must hold at the new size.
    const int gap = w.width() - label3->geometry().right();
    w.resize(client);
    QTRY_COMPARE(w.size(), client);
    QCOMPARE(w.width() - label3->geometry().right(), gap);
}

// The logic moves the cancel button and the progress bar and sets the bar's width; from then
// on the anchors keep the new distances, and a later width is taken as given.
void WindowTest::progressLayoutPlacedByLogicFollowsAnchors() {
    // After SetLeft, the cancel button sits exactly over the apply button at 897. The bar runs
    // from 8 for 883 pixels, ending at 890, which is where the designed bar ended.
    QtWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.SetLeft(Control::bCancelChangeNDS, 897);
    w.SetLeft(Control::pbChangeProgress, 8);
    w.SetWidth(Control::pbChangeProgress, 883);
    QCOMPARE(w.Widget(Control::pbChangeProgress)->geometry(), QRect(8, 474, 883, 25));
    QCOMPARE(w.Widget(Control::bCancelChangeNDS)->geometry(),
             w.Widget(Control::bApplyChangeNDS)->geometry());

    // 100 wider and 50 taller: the bar keeps its left at 8, grows to 983, and moves down to 474 +
    // 50 = 524. The cancel button, anchored top-left, stays at 897,474 even though apply has
    // moved.
    w.resize(1096, 557);
    QTRY_COMPARE(w.size(), QSize(1096, 557));
    QCOMPARE(w.Widget(Control::pbChangeProgress)->geometry(), QRect(8, 524, 983, 25));
    QCOMPARE(w.Widget(Control::bCancelChangeNDS)->geometry(), QRect(897, 474, 91, 25));

    // A new run sets 883 whatever the window's width.
    w.SetWidth(Control::pbChangeProgress, 883);
    // Setting the width at client width 1096 leaves a right gap of 1096 - 891 = 205. Back at 996
    // the bar is 996 - 205 - 8 = 783 wide, so the anchor is measured from the width just set.
    QCOMPARE(w.Widget(Control::pbChangeProgress)->geometry(), QRect(8, 524, 883, 25));
    w.resize(996, 507);
    QTRY_COMPARE(w.size(), QSize(996, 507));
    QCOMPARE(w.Widget(Control::pbChangeProgress)->geometry(), QRect(8, 474, 783, 25));

    // Shrunk below zero width and back: nothing is lost on the way.
    w.resize(730, 300);
    QTRY_COMPARE(w.size(), QSize(730, 300));
    // At 730 the bar is 783 - 266 = 517 wide.
    QCOMPARE(w.Widget(Control::pbChangeProgress)->width(), 517);
    // Lifting both limits lets the window go below its normal minimum. At 200 wide the bar would
    // be 200 - 213 = -13 and shows as 0. Back at 996 it is 783 again, so the width comes from the
    // window's size, not from the clamped value.
    w.SetMinWidth(0);
    w.SetMinHeight(0);
    w.resize(200, 200);
    QTRY_COMPARE(w.size(), QSize(200, 200));
    QCOMPARE(w.Widget(Control::pbChangeProgress)->width(), 0);
    w.resize(996, 507);
    QTRY_COMPARE(w.size(), QSize(996, 507));
    QCOMPARE(w.Widget(Control::pbChangeProgress)->geometry(), QRect(8, 474, 783, 25));
}

void WindowTest::minimumSize() {
    QtWindow w;
    w.SetMinHeight(300);
    w.SetMinWidth(730);
    // RequestedMinimumSize reports the outer size asked for, before any frame is known.
    QCOMPARE(w.RequestedMinimumSize(), QSize(730, 300));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The limits are of the outer window: the frame is taken off the client's minimum.
    const QSize frame = w.frameGeometry().size() - w.size();
    // Once shown, the frame's extra size is taken off the client's minimum. For example, a frame
    // adding 16 by 39 gives a client minimum of 714 by 261.
    QCOMPARE(w.minimumSize(), QSize(730, 300) - frame);
    QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A resize below the limit is clamped, so the outer frame settles at exactly 730 by 300. The
    // 3000 by 2000 resize then shows there is no upper limit.
    w.resize(500, 200);
    QTRY_COMPARE(w.frameGeometry().size(), QSize(730, 300));
    w.resize(3000, 2000);
    QTRY_COMPARE(w.size(), QSize(3000, 2000));
}

// All controls are enabled and shown first, because the "..." button starts disabled and cancel
// starts hidden; either would otherwise drop out of the walk. Ten Tab presses from "..." must
// visit the other nine focusable controls and wrap back to "...".
void WindowTest::tabOrder() {
    QtWindow w;
    // Everything usable, so that every control that can take the focus is in the walk.
    for (int i = 0; i < kControlCount; ++i) {
        w.SetEnabled(static_cast<Control>(i), true);
        w.SetVisible(static_cast<Control>(i), true);
    }
    QVERIFY(ShowActive(w));
    w.Widget(Control::bDBChangePath)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.Widget(Control::bDBChangePath));
    QStringList walk{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walk,
             QStringList({"bDBChangePath", "eDBPath", "cblNDSSelectSource", "cblNDSSelectTarget",
                          "GridItems", "bApplyChangeNDS", "bCancelChangeNDS", "bbSelAll",
                          "bbSelEmpty", "bbSelInvert", "bDBChangePath"}));
}

// Return, Enter and Escape are pressed on each focusable control. No push button may be default or
// auto-default, so Return in the path box or a combo box clicks nothing. The window must still be
// visible after Escape, so Escape does not close it.
void WindowTest::enterAndEscPressNothing() {
    QtWindow w;
    RecordingEvents events;
    w.SetEvents(&events);
    for (int i = 0; i < kControlCount; ++i) {
        w.SetEnabled(static_cast<Control>(i), true);
        w.SetVisible(static_cast<Control>(i), true);
    }
    // The source box gets entries here, so a key that changed its choice would show up in
    // events.calls.
    w.SetLookupItems(Control::cblNDSSelectSource, {"Без НДС", "НДС 10%"});
    QVERIFY(ShowActive(w));
    int clicks = 0;
    for (auto* b : w.findChildren<QPushButton*>()) {
        QVERIFY(!b->autoDefault());
        QVERIFY(!b->isDefault());
        // Every QPushButton child is counted, not only the controls in the list, so any hidden
        // default button would also be caught.
        connect(b, &QPushButton::clicked, [&clicks] { ++clicks; });
    }
    for (Control c : {Control::bDBChangePath, Control::eDBPath, Control::cblNDSSelectSource,
                      Control::cblNDSSelectTarget, Control::GridItems, Control::bApplyChangeNDS,
                      Control::bCancelChangeNDS, Control::bbSelAll, Control::bbSelEmpty,
                      Control::bbSelInvert}) {
        QWidget* target = w.Widget(c);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
        }
        QVERIFY2(w.isVisible(), ControlName(c));
    }
    QCOMPARE(clicks, 0);
    QVERIFY(events.calls.empty());
}

void WindowTest::buttonsReachTheirCommands_data() {
    QTest::addColumn<Control>("button");
    QTest::addColumn<QString>("command");
    // Each row pairs a button with the command name RecordingEvents records when the window calls
    // it.
    QTest::newRow("...") << Control::bDBChangePath << "bDBChangePathClick";
    QTest::newRow("apply") << Control::bApplyChangeNDS << "bApplyChangeNDSClick";
    QTest::newRow("cancel") << Control::bCancelChangeNDS << "bCancelChangeNDSClick";
    QTest::newRow("all") << Control::bbSelAll << "bbSelAllClick";
    QTest::newRow("empty") << Control::bbSelEmpty << "bbSelEmptyClick";
    QTest::newRow("invert") << Control::bbSelInvert << "bbSelInvertClick";
}

void WindowTest::buttonsReachTheirCommands() {
    QFETCH(Control, button);
    QFETCH(QString, command);
    QtWindow w;
    RecordingEvents events;
    w.SetEvents(&events);
    // Enabling and showing the button first matters for "..." and cancel, which start disabled or
    // hidden.
    w.SetEnabled(button, true);
    w.SetVisible(button, true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.Widget(button), Qt::LeftButton);
    QCOMPARE(Calls(events), QStringList{command});
    // A disabled button reaches nothing.
    w.SetEnabled(button, false);
    // The click on the now disabled button must not add a second entry; the list still holds only
    // the first command.
    QTest::mouseClick(w.Widget(button), Qt::LeftButton);
    QCOMPARE(Calls(events), QStringList{command});
}

void WindowTest::closeRequestAsksTheLogic() {
    QtWindow w;
    RecordingEvents events;
    w.SetEvents(&events);
    // closeAccepted is counted to show it is emitted only when the logic agreed to close.
    QSignalSpy accepted(&w, &QtWindow::closeAccepted);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    events.allowClose = false;  // a run in progress
    // With the logic refusing, close() returns false and the window stays. Both attempts ask the
    // logic, hence two FormCloseQuery entries at the end.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(accepted.count(), 0);

    events.allowClose = true;
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(Calls(events), QStringList({"FormCloseQuery", "FormCloseQuery"}));
}

namespace {
// Throws from the select-all command only. Because the override records nothing, the throwing
// click leaves no entry in calls.
class ThrowingEvents : public RecordingEvents {
  public:
    void bbSelAllClick() override { throw std::runtime_error("MemTableData: closed"); }
};
}  // namespace

void WindowTest::errorInACommandIsReportedAndWorkGoesOn() {
    QtWindow w;
    ThrowingEvents events;
    w.SetEvents(&events);
    std::vector<std::string> reported;
    w.SetErrorHandler([&](const std::exception& e) { reported.push_back(e.what()); });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The second click must still reach its command after the first threw, so the exception is
    // caught on the click's way into the logic and does not end the event loop. The handler
    // receives e.what().
    QTest::mouseClick(w.Widget(Control::bbSelAll), Qt::LeftButton);
    QTest::mouseClick(w.Widget(Control::bbSelEmpty), Qt::LeftButton);
    QCOMPARE(reported, std::vector<std::string>{"MemTableData: closed"});
    QCOMPARE(Calls(events), QStringList{"bbSelEmptyClick"});

    // Without a handler the window shows the error itself, as an error box.
    w.SetErrorHandler(nullptr);
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // OnNextModal runs this callback when the next modal widget opens. Closing the box lets the
    // click return, so text and icon can be checked afterwards.
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        icon = box->icon();
        box->close();
    });
    QTest::mouseClick(w.Widget(Control::bbSelAll), Qt::LeftButton);
    QCOMPARE(text, QStringLiteral("MemTableData: closed"));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(w.isVisible());
}

// From the rows: the last hex digit picks the buttons, 0 for OK and 1 for OK and Cancel. The
// middle digit picks the icon: 1 for Critical, 3 for Warning, 4 for Information, 0 for none. 0x100
// makes Cancel the default, but only when Cancel exists, as the 0x110 and 0x130 rows show.
void WindowTest::messageBoxMapping_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("cancelIsDefault");
    QTest::newRow("0x0 OK") << 0x0u << 1 << int(QMessageBox::NoIcon) << false;
    QTest::newRow("0x10 error") << 0x10u << 1 << int(QMessageBox::Critical) << false;
    QTest::newRow("0x30 warning") << 0x30u << 1 << int(QMessageBox::Warning) << false;
    QTest::newRow("0x40 information") << 0x40u << 1 << int(QMessageBox::Information) << false;
    QTest::newRow("0x110 error, no second button")
        << 0x110u << 1 << int(QMessageBox::Critical) << false;
    QTest::newRow("0x130 warning, no second button")
        << 0x130u << 1 << int(QMessageBox::Warning) << false;
    QTest::newRow("0x1 OK Cancel") << 0x1u << 2 << int(QMessageBox::NoIcon) << false;
    QTest::newRow("0x131 confirm, Cancel default")
        << 0x131u << 2 << int(QMessageBox::Warning) << true;
    QTest::newRow("0x111 second confirm") << 0x111u << 2 << int(QMessageBox::Critical) << true;
}

void WindowTest::messageBoxMapping() {
    QFETCH(unsigned, flags);
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(bool, cancelIsDefault);
    QWidget owner;
    // The text is "t" and the caption is "c", so the window title check shows the caption argument
    // becomes the title.
    auto box = CreateMessageBox(&owner, QStringLiteral("t"), QStringLiteral("c"), flags);
    QCOMPARE(box->parentWidget(), &owner);
    QCOMPARE(box->windowTitle(), QStringLiteral("c"));
    QCOMPARE(box->buttons().size(), buttons);
    QCOMPARE(int(box->icon()), icon);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QAbstractButton* cancel = box->button(QMessageBox::Cancel);
    QVERIFY(ok);
    QCOMPARE(cancel != nullptr, buttons == 2);
    QCOMPARE(box->defaultButton(), cancelIsDefault ? cancel : ok);
    // Escape maps to Cancel when the box has one, otherwise to OK, so Escape always ends the box
    // with an answer.
    QCOMPARE(box->escapeButton(), cancel ? cancel : ok);
}

void WindowTest::messageBoxAnswers_data() {
    QTest::addColumn<unsigned>("flags");
    // Key 0 stands for closing the box through its window close, not pressing a key.
    QTest::addColumn<int>("key");  // 0: the close box
    QTest::addColumn<int>("answer");
    // A one-button box answers IDOK however it ends. A two-button box answers IDCANCEL on Escape
    // or close, and Return gives the default button's answer: Cancel in the 0x131 row.
    QTest::newRow("OK box, Enter") << 0x30u << int(Qt::Key_Return) << mb::IDOK;
    QTest::newRow("OK box, Esc") << 0x30u << int(Qt::Key_Escape) << mb::IDOK;
    QTest::newRow("OK box, close box") << 0x10u << 0 << mb::IDOK;
    QTest::newRow("OK Cancel, Enter on OK") << 0x1u << int(Qt::Key_Return) << mb::IDOK;
    QTest::newRow("OK Cancel, Esc") << 0x1u << int(Qt::Key_Escape) << mb::IDCANCEL;
    QTest::newRow("OK Cancel, close box") << 0x1u << 0 << mb::IDCANCEL;
    QTest::newRow("confirm, Enter on Cancel") << 0x131u << int(Qt::Key_Return) << mb::IDCANCEL;
    QTest::newRow("confirm, Esc") << 0x111u << int(Qt::Key_Escape) << mb::IDCANCEL;
}

void WindowTest::messageBoxAnswers() {
    QFETCH(unsigned, flags);
    QFETCH(int, key);
    QFETCH(int, answer);
    QtWindow w;
    OnNextModal([key](QWidget* modal) {
        if (key == 0) {
            modal->close();
        } else {
            QTest::keyClick(modal, Qt::Key(key));
        }
    });
    // MessageBox takes the text, then the caption, then the flags, and returns the answer id
    // chosen in the modal loop.
    QCOMPARE(w.MessageBox("Продолжить?", "Внимание", flags), answer);
}

void WindowTest::messageTextIsPlainWithNormalisedBreaks() {
    // "\n\r" and "\r\n" each become a single "\n". Plain text format shows "<b>" literally instead
    // of as bold.
    const std::string text = "Внимание\n\rДанная <b>утилита</b>\r\nконец";
    auto box = CreateMessageBox(nullptr, QString::fromStdString(text), "x", mb::OK);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QStringLiteral("Внимание\nДанная <b>утилита</b>\nконец"));
}

void WindowTest::showMessageUsesTheApplicationTitle() {
    // ShowMessage uses the title given to the constructor as its caption, with one button and no
    // icon; the callback reads these and then escapes.
    QtWindow w(QStringLiteral("Ratemend"));
    QString caption;
    QString text;
    int buttons = 0;
    QMessageBox::Icon icon = QMessageBox::Warning;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        buttons = int(box->buttons().size());
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    w.ShowMessage("Операция завершена");
    QCOMPARE(caption, QStringLiteral("Ratemend"));
    QCOMPARE(text, QStringLiteral("Операция завершена"));
    QCOMPARE(buttons, 1);
    QCOMPARE(icon, QMessageBox::NoIcon);
}

void WindowTest::lineBreakNormalisation_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each of "\n\r", "\r\n", a lone "\r" and a lone "\n" counts as one break. For "a\n\r\n\rb"
    // the pairs are "\n\r" then "\n\r": two breaks, "a\n\nb". In "a\n\nb" the two LFs are not a
    // pair, so they also stay two breaks.
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\nb";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\nb";
    QTest::newRow("lone LF") << "a\nb"
                             << "a\nb";
    QTest::newRow("empty line kept") << "a\n\r\n\rb"
                                     << "a\n\nb";
    QTest::newRow("two LFs") << "a\n\nb"
                             << "a\n\nb";
    QTest::newRow("break at the end") << "a\r\n"
                                      << "a\n";
    QTest::newRow("none") << "abc"
                          << "abc";
}

void WindowTest::lineBreakNormalisation() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(NormaliseLineBreaks(in), out);
}

void WindowTest::applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The title is the file name part of the path up to its first full stop.
    // "./build/Ratemend.v2.exe" gives "Ratemend", and a dot in a folder name, as in
    // "/opt/rate.mend/Ratemend", is ignored.
    QTest::newRow("plain") << "/usr/bin/Ratemend"
                           << "Ratemend";
    QTest::newRow("extension") << "Ratemend.exe"
                               << "Ratemend";
    QTest::newRow("first full stop") << "./build/Ratemend.v2.exe"
                                     << "Ratemend";
    QTest::newRow("dotted folder") << "/opt/rate.mend/Ratemend"
                                   << "Ratemend";
}

void WindowTest::applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

void WindowTest::fileDialogSettingsAndNewName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The chosen name does not exist yet, so the dialog accepting it shows it runs in AnyFile
    // mode, not ExistingFile.
    const QString chosen = dir.filePath(QStringLiteral("new base.fdb"));  // does not exist
    QtWindow w;
    QStringList filters;
    QString folder;
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    bool nonNative = false;
    auto operatorPicks = [&](const QString& file) {
        // The callback runs later, when ExecuteFileDialog opens the dialog, so the name is copied
        // in. The captured results are checked only after ExecuteFileDialog returns.
        OnNextModal([&, file](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            folder = dialog->directory().absolutePath();
            mode = dialog->fileMode();
            // The non-native dialog is what makes the "fileNameEdit" child reachable, so the name
            // can be typed in.
            nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            // Typed into the name box, as an operator would.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(file);
            QTest::keyClick(name, Qt::Key_Return);
        });
    };
    operatorPicks(chosen);
    std::string path;
    QVERIFY(w.ExecuteFileDialog(path));
    QCOMPARE(QString::fromStdString(path), chosen);
    QCOMPARE(filters, QStringList{"FDB (*.fdb)"});
    // The dialog starts at the root, with the FDB filter as its only filter.
    QCOMPARE(folder, QStringLiteral("/"));
    QCOMPARE(mode, QFileDialog::AnyFile);
    QVERIFY(nonNative);

    // The next time it opens at the root again, not where the last file was.
    operatorPicks(chosen);
    // A second run after a successful pick must start at "/" again.
    QVERIFY(w.ExecuteFileDialog(path));
    QCOMPARE(folder, QStringLiteral("/"));
}

void WindowTest::fileDialogCancelled() {
    QtWindow w;
    // Escape cancels the dialog. ExecuteFileDialog then returns false and leaves the path string
    // untouched.
    OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    std::string path = "unchanged";
    QVERIFY(!w.ExecuteFileDialog(path));
    QCOMPARE(path, std::string("unchanged"));
}

void WindowTest::lookupBoxes() {
    QtWindow w;
    RecordingEvents events;
    w.SetEvents(&events);
    QComboBox* source = w.LookupBox(Control::cblNDSSelectSource);
    QComboBox* target = w.LookupBox(Control::cblNDSSelectTarget);
    w.SetLookupItems(Control::cblNDSSelectSource, {"Без НДС", "НДС 10%", "НДС 20%", "A&B"});
    w.SetLookupItems(Control::cblNDSSelectTarget, {"Без НДС", "НДС 10%"});
    QCOMPARE(source->count(), 4);
    // "A&B" keeps its ampersand as text, with no shortcut processing.
    QCOMPARE(source->itemText(3), QStringLiteral("A&B"));
    QCOMPARE(source->currentIndex(), -1);
    QVERIFY(source->currentText().isEmpty());

    // Set by the logic: shown, and not reported back as a choice.
    w.SetLookupShown(Control::cblNDSSelectSource, 2);
    w.SetLookupShown(Control::cblNDSSelectTarget, 0);
    QCOMPARE(source->currentText(), QStringLiteral("НДС 20%"));
    QCOMPARE(target->currentText(), QStringLiteral("Без НДС"));
    w.SetLookupShown(Control::cblNDSSelectTarget, -1);
    QVERIFY(target->currentText().isEmpty());
    // An index past the last entry, like -1, leaves the box with no choice. None of these
    // logic-set changes is reported to the events.
    w.SetLookupShown(Control::cblNDSSelectTarget, 7);  // no such entry: empty
    QCOMPARE(target->currentIndex(), -1);
    QVERIFY(events.calls.empty());

    // Chosen by the operator with the keyboard: reported with the entry's index.
    QVERIFY(ShowActive(w));
    source->setFocus();
    QTRY_VERIFY(source->hasFocus());
    // The source box shows entry 2, so Up moves it to 1 and reports index 1. The target box was
    // left at -1, so Down moves it to 0.
    QTest::keyClick(source, Qt::Key_Up);
    QCOMPARE(Calls(events), QStringList{"LookupChosen(cblNDSSelectSource,1)"});
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_Down);
    QCOMPARE(Calls(events), QStringList({"LookupChosen(cblNDSSelectSource,1)",
                                         "LookupChosen(cblNDSSelectTarget,0)"}));

    // New entries empty the box again.
    w.SetLookupItems(Control::cblNDSSelectSource, {"X"});
    QCOMPARE(source->currentIndex(), -1);
    QCOMPARE(events.calls.size(), std::size_t{2});
}

void WindowTest::progressBarRange() {
    QtWindow w;
    QProgressBar* bar = w.ProgressBar();
    // The bar shows no percentage text.
    QVERIFY(!bar->isTextVisible());
    w.SetProgressMin(0);
    w.SetProgressMax(5);
    w.SetProgressStep(1);
    w.SetProgressPosition(0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 5);
    QCOMPARE(bar->value(), 0);
    w.SetProgressPosition(3);
    QCOMPARE(bar->value(), 3);
    // A position past the maximum is clamped: 9 shows as 5.
    w.SetProgressPosition(9);
    QCOMPARE(bar->value(), 5);
    // An empty range shows an empty bar, not a busy one.
    w.SetProgressMax(0);
    w.SetProgressPosition(0);
    // With min 0 and max 0 a QProgressBar would show a busy indicator. The window keeps the
    // maximum above the minimum, and the value at the minimum draws an empty bar.
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->value(), bar->minimum());
}

// EveryCall handles the queue on every call (an apply run: a cancel is seen right after the item
// in progress); WhenDue leaves it when it was handled less than the interval ago (a selection
// walk over a long list), and handles it once the interval has passed.
void WindowTest::messagesHandledAtThePaceAsked() {
    QtWindow w;
    QObject receiver;
    int handled = 0;
    // Each post queues one call on receiver, and handled counts how many of them ProcessMessages
    // has run.
    auto post = [&] {
        QMetaObject::invokeMethod(
            &receiver, [&handled] { ++handled; }, Qt::QueuedConnection);
    };

    post();
    w.ProcessMessages(MessagePace::WhenDue);  // never handled before: due
    QCOMPARE(handled, 1);
    for (int i = 2; i <= 4; ++i) {
        post();
        w.ProcessMessages(MessagePace::EveryCall);
        QCOMPARE(handled, i);
    }

    // A WhenDue call right after a handling is skipped. The test's clock starts before that
    // handling, so it runs at least as long as the window's; on a machine too slow to make the
    // second call within the interval the round is not counted and tried again.
    bool skipped = false;
    // The clock starts before the EveryCall handling, so it measures at least as long as the
    // window's own time since that handling. Only rounds where it is still under the interval
    // prove the skip. Up to 50 rounds are tried before failing.
    for (int round = 0; round < 50 && !skipped; ++round) {
        QElapsedTimer clock;
        clock.start();
        w.ProcessMessages(MessagePace::EveryCall);
        const int before = handled;
        post();
        w.ProcessMessages(MessagePace::WhenDue);
        if (clock.elapsed() < QtWindow::kMessagesInterval) {
            QCOMPARE(handled, before);
            skipped = true;
        }
    }
    QVERIFY(skipped);

    // Once the interval has passed, WhenDue handles the queue, the skipped event included.
    const int before = handled;
    // Waiting a couple of milliseconds past the interval makes WhenDue due again. It runs the
    // event still pending from the skipped round plus the new one, so the count grows by 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(QtWindow::kMessagesInterval + 2));
    post();
    w.ProcessMessages(MessagePace::WhenDue);
    QCOMPARE(handled, before + 2);
}

void WindowTest::focusAskedBeforeShowIsGivenOnShow() {
    QtWindow w;
    // A focus request made before show is kept and given once the window is shown.
    w.SetFocus(Control::cblNDSSelectSource);
    QVERIFY(ShowActive(w));
    QTRY_COMPARE(QApplication::focusWidget(), w.Widget(Control::cblNDSSelectSource));

    // Without a request, the first enabled control in tab order gets it: the "..." button.
    QtWindow other;
    // The "..." button starts disabled, so it is enabled here to become the first enabled control
    // in tab order.
    other.SetEnabled(Control::bDBChangePath, true);
    QVERIFY(ShowActive(other));
    QTRY_COMPARE(QApplication::focusWidget(), other.Widget(Control::bDBChangePath));
}

void WindowTest::pictures() {
    // The raw glyphs are painted on this key colour, which WithTransparentBackground turns
    // transparent.
    const QRgb key = qRgb(254, 0, 254);
    auto count = [](const QImage& img, auto pred) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                n += pred(img.pixel(x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    // Rough colour classes used only to count tick pixels (green) and line pixels (blue).
    auto green = [](QRgb p) { return qAlpha(p) == 255 && qGreen(p) > 100 && qRed(p) < 60; };
    auto blue = [](QRgb p) { return qAlpha(p) == 255 && qBlue(p) > 150 && qRed(p) < 60; };

    const QImage all = SelAllGlyphRaw();
    const QImage empty = SelEmptyGlyphRaw();
    const QImage invert = SelInvertGlyphRaw();
    for (const QImage* img : {&all, &empty, &invert}) {
        QCOMPARE(img->size(), QSize(24, 24));
        // OR-ing in 0xff000000 forces full alpha, so the comparison ignores the raw image's alpha
        // channel.
        QCOMPARE(img->pixel(0, 23) | 0xff000000u, key);  // the background colour, lower left
        const QImage clear = WithTransparentBackground(*img);
        QCOMPARE(qAlpha(clear.pixel(0, 23)), 0);
        QCOMPARE(qAlpha(clear.pixel(23, 0)), 0);
        QCOMPARE(qAlpha(clear.pixel(8, 4)), 255);  // the page
        // Counts pixels that still have the key colour and nonzero alpha. Zero means every key
        // pixel became transparent.
        QCOMPARE(count(clear, [&](QRgb p) { return (p | 0xff000000u) == key && qAlpha(p); }), 0);
    }
    const int greenAll = count(all, green);
    const int greenInvert = count(invert, green);
    QCOMPARE(count(empty, green), 0);
    QVERIFY(greenAll > 0);
    QCOMPARE(greenInvert, greenAll);  // three ticks each
    QCOMPARE(count(all, blue), count(empty, blue));
    // The invert glyph has two-thirds of the empty glyph's blue. For example, 90 blue pixels in
    // empty means 60 in invert.
    QCOMPARE(count(invert, blue) * 3, count(empty, blue) * 2);  // two lines of three
    QVERIFY(all != empty && all != invert && empty != invert);

    const QImage icon = AppIconImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    // The application icon is 32 by 32, with a transparent corner and an opaque pixel inside the
    // drawing.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(20, 12)), 255);
}

// QTEST_MAIN creates the application object that widgets need and runs every slot in declaration
// order. The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
