// The file-open dialog of the "..." button: one filter "FDB" (*.fdb), always opening at the
// file system's root (the one platform detail here), accepting a name that does not exist yet.
#pragma once

#include <string>

class QWidget;

namespace rm {

// Shows the dialog modally over owner. True and the chosen full path, with the platform's
// separators, when the operator confirms; false and path untouched otherwise.
bool ExecuteFileOpenDialog(QWidget* owner, std::string& path);

}  // namespace rm
