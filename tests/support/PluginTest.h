// Test fixture: a fresh host with one plug-in loaded, and a lock check at the end of every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostSim.h"

class PluginTest : public ::testing::Test {
protected:
    explicit PluginTest(std::string plugin) : plugin_(std::move(plugin)) {}

    void SetUp() override { host.loadPlugin(plugin_); }

    // Every reference the test made is given back first; then nothing may remain held.
    void TearDown() override {
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) host.release(*it);
        held_.clear();
        EXPECT_EQ(host.report(), "");
    }

    // A reference that the test holds until TearDown.
    hostsim::Ref hold(hostsim::Ref ref) {
        held_.push_back(ref);
        return ref;
    }
    hostsim::Ref make(const std::string& className) { return hold(host.newInstance(className)); }
    hostsim::Ref string(const std::string& text) { return hold(host.newString(text)); }
    hostsim::Ref object(const std::string& label) { return hold(host.newObject(label)); }
    // Gives back a held reference before TearDown.
    void drop(hostsim::Ref ref) {
        for (auto it = held_.begin(); it != held_.end(); ++it)
            if (*it == ref) {
                held_.erase(it);
                break;
            }
        host.release(ref);
    }

    hostsim::Host host;

private:
    std::string plugin_;
    std::vector<hostsim::Ref> held_;
};

inline intptr_t word(const void* p) { return reinterpret_cast<intptr_t>(p); }
