// The live window of a build without one (Windows): programs write their pictures only.
#include "LiveWindow.h"

namespace livewindow {

std::unique_ptr<LiveWindow> LiveWindow::open(const std::string&, int, int, std::string& why) {
    why = "this build shows no live window";
    return nullptr;
}

}  // namespace livewindow
