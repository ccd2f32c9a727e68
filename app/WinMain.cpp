// The program entry on Windows (a window program: no console).
#include "app/ProgramWindows.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return rm::RunRatemendWindows(instance);
}
