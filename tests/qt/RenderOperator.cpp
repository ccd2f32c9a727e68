// Screenshots of what the operator meets around the window, for the README: the file dialog of
// "..." in Russian (kinds, sizes and dates of its list) under an English system language, the
// box of a cancelled run with its whole caption, and a rate drop-down list as wide as its longest
// name. The captions are drawn by the window manager and a drop-down list is a window of its own,
// so this grabs the screen of a real display:
//   render_operator DIR      (run by scripts/render-operator.sh under Xvfb and openbox)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdio>

#include "form/RatemendForm.h"
#include "qt/EventLoop.h"
#include "qt/Pictures.h"
#include "qt/QtWindow.h"
#include "qt/Translations.h"
#include "tests/qt/GuiSupport.h"

using namespace rm;
using rm::guitest::Goods;
using rm::guitest::LoadGoods;
using rm::guitest::OnNextModal;

namespace {

const std::vector<std::string> kRates = {"Без НДС", "НДС 10%", "НДС 20%",
                                         "НДС 18% (до 2019 г.), товары для детей", "НДС 0%"};

const std::vector<Goods> kGoods = {
    {std::int64_t{1}, "Бакалея", "Крупа гречневая ядрица 900 г"},
    {std::int64_t{1}, "Бакалея", "Рис круглозёрный 800 г"},
    {std::int64_t{0}, "Детское питание", "Пюре яблочное 90 г"},
    {std::int64_t{1}, "Детское питание", "Каша гречневая безмолочная 200 г"},
};

// Gives the window manager and the painting time to settle.
void Settle() {
    QTest::qWait(600);
}

// The screen's pixels in area (global coordinates).
bool Shot(const QRect& area, const QDir& dir, const char* name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect r = area.intersected(screen->geometry());
    const QImage image = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    const QString file = dir.filePath(QString::fromLatin1(name) + ".png");
    // Quality 0: the strongest compression.
    if (image.isNull() || !image.save(file, "PNG", 0)) {
        std::fprintf(stderr, "render_operator: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

bool MakeFile(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// The window with its rates and goods, as after connecting.
void Connected(QtWindow& w, TRatemendForm& form, MemTable& table) {
    w.SetMinHeight(300);
    w.SetMinWidth(730);
    w.SetCaption(Control::eDBPath, "SHOP-01:D:\\Base\\PRODUCT.FDB");
    form.SetControlBDStatus(true);
    w.SetLookupItems(Control::cblNDSSelectSource, kRates);
    w.SetLookupItems(Control::cblNDSSelectTarget, kRates);
    w.SetLookupShown(Control::cblNDSSelectSource, 3);
    LoadGoods(table, kGoods, kRates[3].c_str());
    w.SetGridSource(&table);
    for (Control c : {Control::GridItems, Control::bApplyChangeNDS, Control::bbSelAll,
                      Control::bbSelEmpty, Control::bbSelInvert}) {
        w.SetEnabled(c, true);
    }
    w.SetLookupShown(Control::cblNDSSelectTarget, 2);
}

// The file dialog of "..." over the window, in a folder of a product's databases.
bool FileDialog(const QDir& out) {
    QTemporaryDir dir;
    const QDir files(dir.filePath(QStringLiteral("Магазин")));
    if (!dir.isValid() || !files.mkpath(QStringLiteral("Архив")) ||
        !MakeFile(files.filePath(QStringLiteral("База магазина.fdb")), 6144000) ||
        !MakeFile(files.filePath(QStringLiteral("Склад 2026.fdb")), 157286400) ||
        !MakeFile(files.filePath(QStringLiteral("product.fdb")), 819200)) {
        std::fprintf(stderr, "render_operator: cannot make the sample folder\n");
        return false;
    }
    QtWindow w(QStringLiteral("Ratemend"));
    TRatemendForm form(w, "Ratemend");
    form.SetControlBDStatus(false);
    w.ShowCentred();
    bool ok = false;
    OnNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->setDirectory(files);
            dialog->selectFile(files.filePath(QStringLiteral("База магазина.fdb")));
        }
        Settle();
        ok = Shot(modal->frameGeometry(), out, "file-dialog");
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    std::string path;
    w.ExecuteFileDialog(path);
    return ok;
}

// "Операция прервана" over a run in progress: the box as wide as its caption needs.
bool CancelledBox(const QDir& out) {
    QtWindow w(QStringLiteral("Ratemend"));
    TRatemendForm form(w, "Ratemend");
    MemTable& table = form.GoodsList();
    Connected(w, form, table);
    table.SetFilter("(SelField = 1)");
    table.First();
    form.SetControlProgressStatus(true);
    w.SetProgressPosition(2);
    w.ShowCentred();
    bool ok = false;
    OnNextModal([&](QWidget* modal) {
        Settle();
        ok = Shot(modal->frameGeometry(), out, "box-cancelled");
        QTest::keyClick(modal, Qt::Key_Return);
    });
    w.ShowMessage("Операция прервана");
    form.SetControlProgressStatus(false);
    table.SetFilter("");
    w.SetGridSource(nullptr);
    return ok;
}

// The rate list of the first box open: as wide as its longest name, wider than the box.
bool RateDropDown(const QDir& out) {
    QtWindow w(QStringLiteral("Ratemend"));
    TRatemendForm form(w, "Ratemend");
    MemTable& table = form.GoodsList();
    Connected(w, form, table);
    w.ShowCentred();
    Settle();
    QComboBox* box = w.LookupBox(Control::cblNDSSelectSource);
    box->showPopup();
    Settle();
    const QRect window = w.frameGeometry();
    const QRect popup = box->view()->window()->frameGeometry();
    // The top of the window down to the list's end.
    QRect area = window.united(popup);
    area.setBottom(std::min(window.bottom(), popup.bottom() + 40));
    const bool ok = Shot(area, out, "rate-drop-down");
    box->hidePopup();
    w.SetGridSource(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    rm::ChooseQtEventLoop();  // as the program does
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_operator DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render_operator: cannot create %s\n", argv[1]);
        return 1;
    }
    // A system whose language is not Russian: the program speaks Russian all the same.
    QLocale::setDefault(QLocale::English);
    InstallRussianQtTranslations(app);
    QApplication::setWindowIcon(AppIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    bool ok = FileDialog(out);
    ok &= CancelledBox(out);
    ok &= RateDropDown(out);
    return ok ? 0 : 1;
}
