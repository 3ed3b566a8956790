// The host boundary under memory exhaustion: an allocation made by plug-in code fails on demand,
// inside each kind of entry, and the host goes on with the object usable and no lock unbalanced.
// Natively only: the Windows plug-ins carry their own allocator, which a test cannot replace.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "engine/CollisionMonitor.h"
#include "support/SurfaceTest.h"
#include "support/HostWords.h"

namespace {

// Counting starts when armed; the allocation numbered failAt among those made by plug-in code throws.
int gFailAt = 0;
int gCounted = 0;
bool gFailed = false;

bool calledFromPlugin(void* caller) {
    Dl_info info;
    if (!dladdr(caller, &info) || !info.dli_fname) return false;
    return std::strstr(info.dli_fname, "libtarnwick") || std::strstr(info.dli_fname, "libquorlin");
}

void* allocate(size_t size, void* caller) {
    if (gFailAt > 0 && !gFailed && calledFromPlugin(caller) && ++gCounted == gFailAt) {
        gFailed = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// Every allocation of the process comes from malloc here, so free gives each back.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return allocate(size, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

class BoundaryTest : public SurfaceTest {
protected:
    // Runs `call` with the k-th plug-in allocation failing, for k = 1, 2, ... until a run makes
    // fewer allocations than k. `setUp` makes the scene afresh for every run and `check` looks at
    // what the failed call left; both run with the allocator working.
    void exhaust(const std::string& what, const std::function<void()>& setUp, const std::function<void()>& call,
                 const std::function<void(const std::string&, bool failed)>& check) {
        int failures = 0;
        for (int k = 1; k < 1000; ++k) {
            setUp();
            gFailAt = k;
            gCounted = 0;
            gFailed = false;
            call();
            const bool failed = gFailed;
            gFailAt = 0;
            check(what + ", allocation " + std::to_string(k) + (failed ? " failed" : " was not reached"), failed);
            if (!failed) break;
            ++failures;
        }
        EXPECT_GT(failures, 0) << what << ": the call allocates nothing, so nothing was tried";
    }

    // Controls of these tests are made and let go by the tests themselves, many per test.
    hostsim::Ref openControl(int width, int height, bool collisions) {
        hostsim::Ref control = host.newInstance("SpriteSurface");
        host.setBounds(control, 0, 0, width, height);
        if (collisions) host.onEvent(control, "Collision", [](const std::vector<intptr_t>&) {});
        host.behave(control, host::kOpenSlot);
        return control;
    }
    void letGo(hostsim::Ref& control) {
        if (!control) return;
        host.behave(control, host::kCloseSlot);
        host.release(control);
        control = nullptr;
    }
};

TEST_F(BoundaryTest, AFailingAllocationInAConstructorLeavesAnEmptyObject) {
    // Neither constructor allocates; what matters is that a run of them stays sound.
    for (const char* name : {"Sprite", "SpriteSurface", "Quorlin"}) {
        if (std::string(name) == "Quorlin") host.loadPlugin("quorlin");
        gFailAt = 1;
        gCounted = 0;
        gFailed = false;
        hostsim::Ref object = make(name);
        gFailAt = 0;
        EXPECT_FALSE(gFailed) << name;
        EXPECT_TRUE(host.alive(object)) << name;
    }
}

TEST_F(BoundaryTest, AFailingAllocationInAPropertySetter) {
    SKIP_WITHOUT_HOST_WORDS();
    hostsim::Ref control = nullptr, sprite = nullptr, picture = solid(12, 12, 0xE00000);
    auto scene = [&] {
        if (sprite) host.call(sprite, "Close"), drop(sprite);
        letGo(control);
        control = openControl(160, 120, false);
        host.set(control, "Depth", 32);
        sprite = newSprite(control, nullptr, 20, 20);
        update(control);
    };
    exhaust("Image", scene, [&] { host.set(sprite, "Image", word(picture)); }, [&](const std::string& what, bool) {
        // The sprite keeps its picture; without a converted image it draws nothing, and a second
        // try converts it.
        EXPECT_EQ(host.get(sprite, "Image"), word(picture)) << what;
        host.set(sprite, "Image", word(picture));
        update(control);
        EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 25, 25), 0xE00000u) << what;
        EXPECT_EQ(host.balance(picture), 2) << what << ": the sprite's lock and the cache's";
    });
    exhaust("Depth", scene, [&] { host.set(control, "Depth", 16); }, [&](const std::string& what, bool) {
        update(control);
        ASSERT_NE(sd(control)->frameBuffer, nullptr) << what;
        host.set(control, "SurfaceWidth", 150);  // a rebuild that succeeds
        update(control);
        EXPECT_EQ(sd(control)->frameBuffer->width, 150) << what;
    });
    exhaust("Backdrop", scene, [&] { host.set(control, "Backdrop", word(picture)); }, [&](const std::string& what, bool) {
        EXPECT_EQ(host.get(control, "Backdrop"), word(picture)) << what;
        EXPECT_EQ(host.balance(picture), 1) << what << ": the backdrop's lock; the sprite has no picture";
    });
    host.call(sprite, "Close");
    letGo(control);
}

TEST_F(BoundaryTest, AFailingAllocationInAMethod) {
    hostsim::Ref control = nullptr, other = nullptr, picture = solid(12, 12, 0x00E000);
    std::vector<hostsim::Ref> made;
    auto scene = [&] {
        for (hostsim::Ref s : made) host.call(s, "Close"), drop(s);
        made.clear();
        letGo(control);
        letGo(other);
        control = openControl(160, 120, true);
        host.set(control, "Depth", 32);
        for (int i = 0; i < 3; ++i) {
            made.push_back(newSprite(control, picture, 10 + 5 * i, 10));
            host.set(made.back(), "Group", i + 1);
        }
    };
    hostsim::Ref fresh = solid(9, 9, 0x0000E0);  // converted anew by every scene's surface
    exhaust("NewSprite", scene, [&] {
        auto s = reinterpret_cast<hostsim::Ref>(host.call(control, "NewSprite", {word(fresh), 50, 50}));
        if (s) made.push_back(hold(s));
    }, [&](const std::string& what, bool) {
        // Made whole or not at all: a failed NewSprite answers nil and leaves no object behind.
        if (made.size() == 4) {
            EXPECT_NE(sp(made.back())->spriteImage, nullptr) << what;
            EXPECT_EQ(host.balance(made.back()), 1) << what;
        }
        EXPECT_EQ(host.balance(fresh), made.size() == 4 ? 2 : 0) << what;
        EXPECT_EQ(sd(control)->sprites.count, static_cast<uint16_t>(made.size())) << what;
    });
    exhaust("Update", scene, [&] { update(control); }, [&](const std::string& what, bool) {
        update(control);
        EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 15, 15), 0x00E000u) << what << ": the next frame shows the sprites";
        for (hostsim::Ref s : made) EXPECT_EQ(host.balance(s), 2) << what << ": the collision pass gave its locks back";
    });
    exhaust("Scroll", scene, [&] { host.call(control, "Scroll", {30, 70}); }, [&](const std::string& what, bool) {
        // Made or not made, never half: the view stays on the tiles' grid, and frames go on.
        const SurfaceData* d = sd(control);
        EXPECT_TRUE((d->scrollX == 0 && d->scrollY == 0) || (d->scrollX == 30 && d->scrollY == 70)) << what;
        EXPECT_GE(d->tileOriginX, 0) << what;
        EXPECT_LE(d->tileOriginX, 128) << what;
        update(control);
        ASSERT_NE(d->frameBuffer, nullptr) << what;
        EXPECT_EQ(bufferPixel(d->frameBuffer, 15, 15), d->scrollY ? 0x000000u : 0x00E000u) << what << ": the view shows where it is";
    });
    auto withOther = [&] {
        scene();
        other = openControl(100, 100, true);
        host.set(other, "Depth", 32);
    };
    exhaust("Attach to another surface", withOther, [&] { host.call(other, "Attach", {word(made[0])}); },
            [&](const std::string& what, bool) {
                // On one surface or the other with its converted image and that surface's lock, and
                // the monitor's lock when it could join it.
                SpriteData* s = sp(made[0]);
                ASSERT_TRUE(s->surface == sd(control) || s->surface == sd(other)) << what;
                EXPECT_NE(s->spriteImage, nullptr) << what;
                const auto* members = &s->surface->collisions->members;
                bool member = false;
                for (int i = 0; i < members->count; ++i) member = member || members->items[i] == s;
                EXPECT_EQ(host.balance(made[0]), member ? 2 : 1) << what;
                EXPECT_TRUE(member || s->surface == sd(other)) << what << ": it left its old surface only when it could";
                host.call(other, "Attach", {word(made[0])});
                host.set(made[0], "Group", 5);
                EXPECT_EQ(s->surface, sd(other)) << what;
                EXPECT_EQ(host.balance(made[0]), 2) << what;
            });
    for (hostsim::Ref s : made) host.call(s, "Close");
    letGo(control);
    letGo(other);
}

TEST_F(BoundaryTest, AFailingAllocationInABehaviourHandler) {
    hostsim::Ref control = nullptr;
    auto scene = [&] {
        letGo(control);
        control = host.newInstance("SpriteSurface");
        host.setBounds(control, 0, 0, 120, 90);
        host.onEvent(control, "Collision", [](const std::vector<intptr_t>&) {});
    };
    exhaust("open", scene, [&] { host.behave(control, host::kOpenSlot); }, [&](const std::string& what, bool) {
        host.behave(control, host::kOpenSlot);  // opening again completes what failed
        EXPECT_NE(sd(control)->gfx, nullptr) << what;
        EXPECT_NE(sd(control)->collisions, nullptr) << what;
        host.behave(control, host::kCloseSlot);
    });
    auto opened = [&] {
        scene();
        host.behave(control, host::kOpenSlot);
    };
    exhaust("redraw", opened, [&] { redraw(control); }, [&](const std::string& what, bool) {
        redraw(control);
        EXPECT_NE(sd(control)->frameBuffer, nullptr) << what;
        host.behave(control, host::kCloseSlot);
    });
    letGo(control);
}

TEST_F(BoundaryTest, AFailingAllocationInDrelboStringWritesNothing) {
    host.loadPlugin("quorlin");
    hostsim::Ref text = string("a line");
    exhaust("DrelboString", [&] { host.clearDebugOutput(); }, [&] { host.callGlobal("DrelboString", {word(text)}); },
            [&](const std::string& what, bool failed) {
                if (!failed) return;
                EXPECT_TRUE(host.debugOutput().empty()) << what;
                host.callGlobal("DrelboString", {word(text)});
                EXPECT_EQ(host.debugOutput(), std::vector<std::string>{"a line\n"}) << what;
            });
}
