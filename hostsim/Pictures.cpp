// Pictures, graphics objects and the window: the host's drawing side.
#include "HostSim.h"

namespace hostsim {

void registerPictureEntries(Host&) {}

}  // namespace hostsim
