// Which of Qt's event loops the window's process runs.
#pragma once

#include <cstdlib>

namespace rm {

// Qt's own event loop (poll) rather than glib's, for the application object made after this
// call. A run handles its pending messages once an item, most often with nothing to handle, and
// glib's loop takes nearly twice the instructions for each such handling. Nothing in the window
// needs glib's loop: its file dialog is Qt's own, not the desktop's. An operator's own QT_NO_GLIB
// is left as it is (set empty, it brings glib's loop back).
inline void ChooseQtEventLoop() {
    setenv("QT_NO_GLIB", "1", 0);
}

}  // namespace rm
