#include "qt/MessageBox.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>

#include "form/WindowSurface.h"

namespace rm {

namespace {

// What a title bar takes besides its caption: the window's icon and buttons, the margins.
constexpr int kTitleBarExtra = 140;

// The icon bits of the flags, MB_ICONMASK; 0x20 is MB_ICONQUESTION, which the logic never
// passes but a box shows all the same.
constexpr unsigned kIconMask = 0xF0u;
constexpr unsigned kIconQuestion = 0x20u;
// The button bits, MB_TYPEMASK, and the default-button bits, MB_DEFMASK.
constexpr unsigned kDefaultMask = 0xF00u;

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & kIconMask) {
        case mb::ICONERROR:
            return QMessageBox::Critical;
        case kIconQuestion:
            return QMessageBox::Question;
        case mb::ICONWARNING:
            return QMessageBox::Warning;
        case mb::ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

QString ApplicationTitle(const QString& executablePath) {
    const QString name = QFileInfo(executablePath).fileName();
    const auto dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString NormaliseLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            const bool pair =
                i + 1 < text.size() &&
                (text[i + 1] == QLatin1Char('\n') || text[i + 1] == QLatin1Char('\r')) &&
                text[i + 1] != c;
            if (pair) {
                ++i;
            }
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const QString& text,
                                              const QString& caption, unsigned flags) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(caption);
    // Texts come from the database and the system as they are: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(NormaliseLineBreaks(text));
    box->setIcon(IconOf(flags));
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    QPushButton* cancel = nullptr;
    if ((flags & mb::kButtonsMask) == mb::OKCANCEL) {
        cancel = box->addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("Отмена"));
    }
    // DEFBUTTON2 (and higher) pick the second button when there is one.
    const bool second = (flags & kDefaultMask) >= mb::DEFBUTTON2 && cancel;
    box->setDefaultButton(second ? cancel : ok);
    box->setEscapeButton(cancel ? cancel : ok);
    // As wide as its caption needs on the title bar (with the window's own buttons there), so
    // that a short text does not cut the caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        QFont titleFont = box->font();
        titleFont.setBold(true);
        const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarExtra;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

int MessageBoxAnswer(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked &&
        box.buttonRole(const_cast<QAbstractButton*>(clicked)) == QMessageBox::AcceptRole) {
        return mb::IDOK;
    }
    // Cancel, Esc or the close box; an OK-only box has no other answer than OK.
    return box.buttons().size() == 1 ? mb::IDOK : mb::IDCANCEL;
}

int EscapeAnswer(unsigned flags) {
    return mb::EscapeAnswer(flags);
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        window->move(window->pos() + (area.center() - window->frameGeometry().center()));
    }
}

int ExecMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
    auto box = CreateMessageBox(owner, text, caption, flags);
    if (owner == nullptr) {
        // Qt places a box without an owner by a guess of the frame it will get; once shown, with
        // its frame known, it is centred on the screen (again when the frame comes late).
        QMessageBox* b = box.get();
        QTimer::singleShot(0, b, [b] { CentreOnScreen(b); });
        QTimer::singleShot(150, b, [b] { CentreOnScreen(b); });
    }
    box->exec();
    return MessageBoxAnswer(*box);
}

}  // namespace rm
