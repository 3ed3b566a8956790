// The SpriteSurface each scale scene draws on: the plug-in loaded, a memory window of the view's
// size, and the control filling it at Depth 32.
#pragma once

#include <functional>

#include "HostSim.h"

namespace benchscene {

// `beforeOpen` gives the control the handlers that it takes only as it opens.
inline hostsim::Ref openViewSurface(hostsim::Host& host, int width, int height,
                                    const std::function<void(hostsim::Ref)>& beforeOpen = {}) {
    host.loadPlugin("tarnwick");
    host.openWindow(width, height);
    const hostsim::Ref control = host.newInstance("SpriteSurface");
    host.setBounds(control, 0, 0, width, height);
    if (beforeOpen) beforeOpen(control);
    host.behave(control, host::kOpenSlot);
    host.set(control, "Depth", 32);
    return control;
}

}  // namespace benchscene
