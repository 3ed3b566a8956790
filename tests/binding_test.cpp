// Loading the plug-ins as the host does: the version call, registration order and lazy binding.
#include <gtest/gtest.h>

#include "HostSim.h"
#include "engine/SpriteData.h"
#include "support/PluginTest.h"

using hostsim::Host;
using hostsim::Registration;

namespace {

// The kind decides how the untyped record pointer is cast, so each case must match the type
// registered under it. A kind without a case here, such as Version, yields an empty name.
const char* recordName(const Registration& r) {
    switch (r.kind) {
        case Registration::Class: return static_cast<const host::ClassRecord*>(r.record)->name;
        case Registration::Control: return static_cast<const host::ControlRecord*>(r.record)->name;
        case Registration::Method: return static_cast<const host::MethodRecord*>(r.record)->declaration;
        default: return "";
    }
}

struct Expected {
    Registration::Kind kind;
    // Held as std::string so that comparing it with the const char* from recordName compares text,
    // not pointers.
    std::string name;
};

void expectRegistrations(const Host& host, const std::vector<Expected>& expected) {
    const auto& got = host.registrations();
    // The sizes must agree before the loop, which indexes got by the length of expected.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << "registration " << i;
        EXPECT_EQ(recordName(got[i]), expected[i].name) << "registration " << i;
    }
}

}  // namespace

TEST(Binding, TarnwickDeclaresVersionFiveThenRegistersItsClasses) {
    Host host;
    host.loadPlugin("tarnwick");
    expectRegistrations(host, {{Registration::Version, ""}, {Registration::Class, "Sprite"}, {Registration::Control, "SpriteSurface"}});
    EXPECT_EQ(host.registrations()[0].version, 5);
    EXPECT_EQ(host.report(), "");
}

TEST(Binding, QuorlinRegistersItsClassThenItsGlobalMethod) {
    Host host;
    host.loadPlugin("quorlin");
    // Order counts as well as content: entry 0 must be the version call, whose expected name is
    // empty, and a global method is matched by its whole declaration.
    expectRegistrations(host, {{Registration::Version, ""},
                               {Registration::Class, "Quorlin"},
                               {Registration::Method, "DrelboString(str as String)"}});
    EXPECT_EQ(host.registrations()[0].version, 5);
}

TEST(Binding, WithoutRegisterPluginVersionTheClassesAreStillRegistered) {
    for (const char* plugin : {"tarnwick", "quorlin"}) {
        // A new host for each plug-in starts the registrations and lookup counts afresh.
        Host host;
        host.setMissing("RegisterPluginVersion");
        host.loadPlugin(plugin);
        ASSERT_FALSE(host.registrations().empty()) << plugin;
        EXPECT_EQ(host.registrations()[0].kind, Registration::Class) << plugin;
        // The one lookup shows that the entry was asked for and not found, rather than never
        // called.
        EXPECT_EQ(host.lookups("RegisterPluginVersion"), 1) << plugin;
    }
}

TEST(Binding, EntriesAreLookedUpOnFirstUseNotAtLoad) {
    Host host;
    host.loadPlugin("tarnwick");
    // Loading locks no object, so this entry has not been needed yet.
    EXPECT_EQ(host.lookups("REALLockObject"), 0);
    EXPECT_EQ(host.lookups("RegisterPluginVersion"), 1);
    EXPECT_EQ(host.lookups("PluginRegisterClass"), 1);
}

class LazyBinding : public PluginTest {
protected:
    LazyBinding() : PluginTest("tarnwick") {}
};

TEST_F(LazyBinding, AMissingEntryIsAskedForOnEveryCallUntilFoundThenCached) {
    hostsim::Ref sprite = make("Sprite");
    hostsim::Ref a = object("picture a");
    hostsim::Ref b = object("picture b");
    host.setMissing("REALLockObject");
    host.setMissing("REALUnlockObject");
    host.set(sprite, "Image", word(a));
    // Clearing the picture while both entries are missing leaves no skipped lock to be paired with
    // a real unlock later.
    host.set(sprite, "Image", 0);
    EXPECT_EQ(host.lookups("REALLockObject"), 2);
    EXPECT_EQ(host.lookups("REALUnlockObject"), 1);
    EXPECT_EQ(host.balance(a), 0) << "a missing entry makes the call a no-op";

    host.setMissing("REALLockObject", false);
    host.setMissing("REALUnlockObject", false);
    // From here three sets add one lookup per entry: lock goes from 2 to 3, unlock from 1 to 2.
    host.set(sprite, "Image", word(a));
    EXPECT_EQ(host.balance(a), 1);
    // Replacing a must release it, and setting 0 next releases b, so both balances end at 0.
    host.set(sprite, "Image", word(b));
    host.set(sprite, "Image", 0);
    EXPECT_EQ(host.lookups("REALLockObject"), 3) << "a found entry is cached";
    EXPECT_EQ(host.lookups("REALUnlockObject"), 2);
    EXPECT_EQ(host.balance(a), 0);
    EXPECT_EQ(host.balance(b), 0);
}

TEST_F(LazyBinding, StandardAccessorsRunNoPluginCode) {
    hostsim::Ref sprite = make("Sprite");
    auto* data = host.data<tarnwick::SpriteData>(sprite);
    // Cleared first, so a nonzero value at the end could come only from the sets below.
    data->dirty = 0;
    // Drops the lookups made while loading and creating the sprite.
    host.clearLookups();
    host.set(sprite, "X", 130);
    host.set(sprite, "Y", -7);
    EXPECT_EQ(data->x, 130);
    EXPECT_EQ(data->y, -7);
    EXPECT_EQ(host.get(sprite, "X"), 130);
    EXPECT_EQ(data->dirty, 0) << "setting X marks nothing";
    EXPECT_EQ(host.lookups(), 0);
}
