/*
 * Gives each control's name as the window design records it.
 */
#include "form/WindowSurface.h"

#include "form/Design.h"

namespace rm {

const char* ControlName(Control c) {
    return design::Of(c).name;
}

}  // namespace rm
