// Message boxes of the Qt window: the one place where the Windows flags the window logic passes
// (MB_OK | MB_ICONERROR, MB_OKCANCEL | MB_DEFBUTTON2, ...) become Qt buttons, icon, default and
// escape button, and where a closed box becomes the Windows answer (IDOK, IDCANCEL). Also the
// application title, which captions the plain boxes and the standard error box.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

namespace rm {

// The application title: the executable's file name up to its first full stop.
QString ApplicationTitle(const QString& executablePath);

// Line breaks for display: LF CR, CR LF, a lone CR and a lone LF each become one LF.
QString NormaliseLineBreaks(const QString& text);

// A message box built from Windows flags: buttons (OK; OK and Cancel), icon (error, question,
// warning, information), default button (the second with DEFBUTTON2 when there is one).
// Esc and the close box pick Cancel, or OK when OK is the only button. Plain text only.
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const QString& text,
                                              const QString& caption, unsigned flags);
// The answer of a closed box: mb::IDOK or mb::IDCANCEL.
int MessageBoxAnswer(const QMessageBox& box);
// The answer a box of these flags gives when it is closed with Esc, without being shown.
int EscapeAnswer(unsigned flags);

// Builds the box, shows it modally and returns its answer.
int ExecMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags);

}  // namespace rm
