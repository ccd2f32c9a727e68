// The program: the application object, the one main window and its logic, the message loop, and
// the end, by the close box or at the system's request.
#pragma once

#include <functional>

namespace rm {

class QtWindow;
class TRatemendForm;

// Runs the program and returns its exit status. `drive` (for test drivers) is called once the
// window and its logic exist, before the start-up handlers run.
int RunRatemend(int& argc, char** argv,
                const std::function<void(QtWindow&, TRatemendForm&)>& drive = {});

}  // namespace rm
