// The live window of a build without one (Windows): the demo writes its pictures only.
#include "LiveWindow.h"

namespace demo {

std::unique_ptr<LiveWindow> LiveWindow::open(const std::string&, int, int, std::string& why) {
    why = "this build shows no live window";
    return nullptr;
}

}  // namespace demo
