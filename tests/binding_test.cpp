// Loading the plug-ins as the host does: version call, registration order and lazy binding.
#include <gtest/gtest.h>

#include "HostSim.h"

using hostsim::Host;
using hostsim::Registration;

TEST(Binding, LoadsTarnwick) {
    Host host;
    host.loadPlugin("tarnwick");
    ASSERT_GE(host.registrations().size(), 2u);
    EXPECT_EQ(host.registrations()[0].kind, Registration::Version);
    EXPECT_EQ(host.registrations()[0].version, 5);
}
