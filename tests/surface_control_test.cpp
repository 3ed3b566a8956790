// The SpriteSurface control: its records, a new control's properties, Depth, bounds and the handlers.
#include <gtest/gtest.h>

#include "support/SurfaceTest.h"
#include "support/HostWords.h"

using host::standardAccessor;

// Drives a SpriteSurface through the host simulator and checks it from two sides: what the host
// sees, by host.get, host.set and the registered records, and the control's own state, by
// sd(control). A bare make gives a control that has not been opened, while surface gives one with
// bounds that redraw can then paint. Tests of the buffers therefore start from surface, and tests
// of plain properties from make. The two tests that call SKIP_WITHOUT_HOST_WORDS are skipped where
// those words are not to be had.
class SurfaceControlTest : public SurfaceTest {};

TEST_F(SurfaceControlTest, RegisteredAfterSpriteWithItsRecords) {
    SKIP_WITHOUT_HOST_WORDS();
    const auto& r = host.registrations();
    // Fatal, because entries 1 and 2 are indexed straight after; a shorter list would be read past
    // its end.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].kind, hostsim::Registration::Class);
    ASSERT_EQ(r[2].kind, hostsim::Registration::Control);
    const host::ControlRecord* c = host.findControl("SpriteSurface");
    // Compares addresses, not contents: the lookup by name must give the very record that was
    // registered, so the checks on c below hold for r[2] as well.
    ASSERT_EQ(c, r[2].record);
    EXPECT_EQ(c->version, 5);
    EXPECT_EQ(c->dataSize, 128);
    EXPECT_EQ(c->zero3, 0u);
    EXPECT_EQ(c->hostWords[0], 188);
    EXPECT_EQ(c->hostWords[1], 189);
    EXPECT_EQ(c->hostWords[2], 256);
    EXPECT_EQ(c->hostWords[3], 192);
    for (uint32_t z : c->zero16) EXPECT_EQ(z, 0u);

    // Rows stand in the order of the record, and the checks below rely on it: entries 5 to 8 are
    // the bounds. For these four, param selects the edge or size: 0 left, 1 top, 2 width, 3
    // height. ClickToStop and ClickToClose share param 4, which makes them two names of one value.
    struct Row {
        const char *group, *name, *type;
        int32_t flags;
        bool standardGetter, standardSetter;
        int32_t param;
    } rows[] = {
        {"Behavior", "FrameSpeed", "Integer", 0, true, true, 8},
        {"Behavior", "ClickToStop", "Boolean", 0, true, true, 4},
        {"Behavior", "ClickToClose", "Boolean", 2, true, true, 4},
        {"Appearance", "Backdrop", "Picture", 0, true, false, 0},
        {"Appearance", "Depth", "Integer", 0, true, false, 12},
        {"Appearance", "SurfaceWidth", "Integer", 0, false, false, 2},
        {"Appearance", "SurfaceHeight", "Integer", 0, false, false, 3},
        {"Appearance", "SurfaceLeft", "Integer", 0, false, false, 0},
        {"Appearance", "SurfaceTop", "Integer", 0, false, false, 1},
        {nullptr, "ScrollY", "Integer", 2, true, true, 20},
        {nullptr, "ScrollX", "Integer", 2, true, true, 16},
    };
    // Fatal, so that the loop never indexes past the record's properties when the count differs
    // from the 11 rows.
    ASSERT_EQ(c->propertyCount, 11);
    for (int i = 0; i < 11; ++i) {
        const host::PropertyRecord& p = c->properties[i];
        SCOPED_TRACE(rows[i].name);
        // The two scroll rows have no group. A null is replaced by the same word on both sides, so
        // a group that appears or disappears shows up as readable text in the failure.
        EXPECT_STREQ(p.group ? p.group : "(none)", rows[i].group ? rows[i].group : "(none)");
        EXPECT_STREQ(p.name, rows[i].name);
        EXPECT_STREQ(p.type, rows[i].type);
        EXPECT_EQ(p.flags, rows[i].flags);
        // Only whether the accessor is the standard one is compared. Depth, for instance, has the
        // standard getter but a setter of its own, so the rounding of its value has to be done
        // when it is set.
        EXPECT_EQ(p.getter == standardAccessor, rows[i].standardGetter);
        EXPECT_EQ(p.setter == standardAccessor, rows[i].standardSetter);
        EXPECT_EQ(p.param, rows[i].param);
    }
    // The four bounds share one getter and one setter and differ only by param.
    for (int i = 6; i < 9; ++i) {
        EXPECT_EQ(c->properties[i].getter, c->properties[5].getter);
        EXPECT_EQ(c->properties[i].setter, c->properties[5].setter);
    }

    // Declarations are compared as whole strings, so parameter names, spacing and the case of "as"
    // count as much as the types.
    const char* methods[] = {"Run", "Close", "Stop", "NewSprite(Image as Picture, X as Integer, Y as Integer) as Sprite",
                             "Attach(s as Sprite)", "KeyTest(KeyCode as Integer) as Boolean",
                             "Scroll(dx as Integer, dy as Integer)", "Update"};
    ASSERT_EQ(c->methodCount, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(c->methods[i].declaration, methods[i]);
        EXPECT_NE(c->methods[i].function, nullptr) << methods[i];
        EXPECT_EQ(c->methods[i].zero, 0u) << methods[i];
    }
    // Entry 1 is Close and entry 2 is Stop. The loop after this starts at 3 to show that the
    // methods behind them do not share that function too.
    EXPECT_EQ(c->methods[1].function, c->methods[2].function) << "Close is the very function that Stop names";
    for (int i = 3; i < 8; ++i) EXPECT_NE(c->methods[i].function, c->methods[2].function) << methods[i];

    const char* events[] = {"PaintTile(g As Graphics, xpos As Integer, ypos as Integer)", "NextFrame()",
                            "Collision(s1 as Sprite, s2 as Sprite)"};
    ASSERT_EQ(c->eventCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(c->events[i].declaration, events[i]);

    ASSERT_NE(c->behaviour, nullptr);
    // Checks the empty slots as well as the filled ones: a handler added in, say, slot 1 fails
    // here just as one missing from slot 9 does.
    for (int slot = 0; slot < host::kBehaviourSlots; ++slot) {
        bool filled = slot == 0 || slot == 2 || slot == 9 || slot == 10;
        EXPECT_EQ(c->behaviour->slots[slot] != nullptr, filled) << "behaviour slot " << slot;
    }
}

TEST_F(SurfaceControlTest, ANewControlHasItsDefaults) {
    hostsim::Ref control = make("SpriteSurface");
    EXPECT_EQ(host.get(control, "FrameSpeed"), 0);
    EXPECT_EQ(host.get(control, "ClickToStop"), 1);
    EXPECT_EQ(host.get(control, "ClickToClose"), 1);
    EXPECT_EQ(host.get(control, "Depth"), 8);
    EXPECT_EQ(host.get(control, "Backdrop"), 0);
    EXPECT_EQ(host.get(control, "ScrollX"), 0);
    EXPECT_EQ(host.get(control, "ScrollY"), 0);
    const SurfaceData* d = sd(control);
    EXPECT_EQ(d->control, control);
    EXPECT_EQ(d->tileOriginX, 64);
    EXPECT_EQ(d->tileOriginY, 64);
    EXPECT_EQ(d->reserved53, 1);
    EXPECT_EQ(d->running, 0);
    EXPECT_EQ(d->sprites.growBy, 64);
    EXPECT_EQ(d->images.growBy, 16);
    // The control was made but not opened, so it must have no graphics and no frame buffer yet.
    EXPECT_EQ(d->gfx, nullptr);
    EXPECT_EQ(d->frameBuffer, nullptr);
    // Both values start at 1. Writing 0 by one name and 1 by the other, and reading each by the
    // opposite name, shows the sharing in both directions.
    host.set(control, "ClickToClose", 0);
    EXPECT_EQ(host.get(control, "ClickToStop"), 0) << "two names of one byte";
    host.set(control, "ClickToStop", 1);
    EXPECT_EQ(host.get(control, "ClickToClose"), 1);
}

TEST_F(SurfaceControlTest, DepthIsQuantised) {
    hostsim::Ref control = make("SpriteSurface");
    // Pairs of the value set and the value read back, chosen on both sides of each step: up to 0
    // gives 0, 1 to 8 gives 8, 9 to 16 gives 16, and above that 32. So 16 stays 16 while 17
    // becomes 32.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {24, 32}, {1000, 32}};
    for (auto [set, read] : cases) {
        host.set(control, "Depth", set);
        EXPECT_EQ(host.get(control, "Depth"), read) << "Depth set to " << set;
    }
}

TEST_F(SurfaceControlTest, DepthAndBackdropRebuildTheBuffersOnlyWhenTheyChange) {
    hostsim::Ref control = surface(0, 0, 100, 60);
    redraw(control);
    // Kept to compare by address: the same pointer after a setter means that the buffers were left
    // alone.
    tarnwick::Offscreen* first = sd(control)->frameBuffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->depth, 8);
    host.set(control, "Depth", 5);  // quantises to the current 8
    EXPECT_EQ(sd(control)->frameBuffer, first);
    host.set(control, "Depth", 32);
    ASSERT_NE(sd(control)->frameBuffer, nullptr);
    // Depth 32 gives buffers of depth 24, although the property itself reads back 32. The new
    // depth is what proves the rebuild; a new address would not, since freed memory may be handed
    // out again at the same place.
    EXPECT_EQ(sd(control)->frameBuffer->depth, 24);
    EXPECT_EQ(sd(control)->tileBuffer->depth, 24);

    hostsim::Ref backdrop = solid(10, 10, 0x00FF00);
    host.set(control, "Backdrop", word(backdrop));
    // The control holds one lock on the picture while it is the backdrop; clearing the property
    // below must give it back, which brings the balance to 0.
    EXPECT_EQ(host.balance(backdrop), 1);
    ASSERT_NE(sd(control)->backdropImage, nullptr);
    EXPECT_FALSE(sd(control)->backdropImage->hasMask);
    // No redraw is called between the setter and this read, so the pixel can only come from
    // painting that the setter set off itself.
    EXPECT_EQ(bufferPixel(sd(control)->frameBuffer, 5, 5), 0x00FF00u) << "the new backdrop is painted at once";
    host.set(control, "Backdrop", 0);
    EXPECT_EQ(host.balance(backdrop), 0);
    EXPECT_EQ(sd(control)->backdropImage, nullptr);
}

TEST_F(SurfaceControlTest, AtDesignTimeTheSettersOnlyStoreAndNothingIsMadeOrDrawn) {
    // Has to come before surface, because opening the control is the step that would otherwise
    // create its graphics.
    host.setRuntime(false);
    hostsim::Ref control = surface(10, 20, 100, 60);
    hostsim::Ref backdrop = solid(10, 10, 0x00FF00);
    host.set(control, "Backdrop", word(backdrop));
    host.set(control, "Depth", 16);
    redraw(control);
    EXPECT_EQ(sd(control)->gfx, nullptr) << "open creates nothing at design time";
    EXPECT_EQ(sd(control)->frameBuffer, nullptr);
    EXPECT_EQ(host.windowDCRequests(), 0);
    // The control covers x 10 to 109 and y 20 to 79, so (50, 50) lies inside it and would show any
    // drawing.
    EXPECT_EQ(host.windowPixel(50, 50), 0xFFFFFFu) << "redraw draws nothing at design time";
    // Storing the backdrop takes its lock even at design time, which is why close has something to
    // release below.
    EXPECT_EQ(host.balance(backdrop), 1);
    close(control);
    EXPECT_EQ(host.balance(backdrop), 0) << "close unlocks the backdrop in both settings";
}

// The host holds a control's edges as 16-bit values: a bound that would not fit is kept to what does,
// so that the control's far edges stay within 32767 and it never reads back wrapped.
TEST_F(SurfaceControlTest, BoundsAreKeptToWhatTheHostCanHold) {
    SKIP_WITHOUT_HOST_WORDS();
    const struct {
        int left, top, width, height;  // before
        const char* property;
        int32_t value;
        int wantLeft, wantTop, wantWidth, wantHeight;
    } cases[] = {
        {0, 0, 640, 480, "SurfaceWidth", 100000, 0, 0, 32767, 480},
        {100, 0, 640, 480, "SurfaceWidth", 40000, 100, 0, 32667, 480},
        {-100, 0, 640, 480, "SurfaceWidth", 40000, -100, 0, 32767, 480},
        {0, 0, 640, 480, "SurfaceWidth", INT32_MAX, 0, 0, 32767, 480},
        {32766, 0, 1, 480, "SurfaceWidth", 5, 32766, 0, 1, 480},
        {0, 50, 640, 480, "SurfaceHeight", 100000, 0, 50, 640, 32717},
        {0, -32768, 640, 480, "SurfaceHeight", 65535, 0, -32768, 640, 32767},
        {0, 0, 200, 100, "SurfaceLeft", 100000, 32567, 0, 200, 100},
        {0, 0, 200, 100, "SurfaceLeft", 32567, 32567, 0, 200, 100},
        {0, 0, 200, 100, "SurfaceLeft", -100000, -32768, 0, 200, 100},
        {0, 0, 200, 100, "SurfaceLeft", INT32_MIN, -32768, 0, 200, 100},
        {0, 0, 200, 100, "SurfaceTop", 40000, 0, 32667, 200, 100},
        {0, 0, 200, 100, "SurfaceTop", -40000, 0, -32768, 200, 100},
        {5, 6, 200, 100, "SurfaceTop", -32768, 5, -32768, 200, 100},
    };
    // A size is limited by the near edge: from left 100, a width of 40000 becomes 32767 - 100 =
    // 32667. From left -100 the sum would allow 32867, but the width itself also stops at 32767. A
    // position is limited by the size: with width 200, left stops at 32767 - 200 = 32567, and
    // downwards at -32768. Each case gets a new control, so no limit carries over.
    for (const auto& c : cases) {
        hostsim::Ref control = make("SpriteSurface");
        // The starting bounds must be in place before the property is set, since the limit is
        // worked out from them.
        host.setBounds(control, c.left, c.top, c.width, c.height);
        host.set(control, c.property, c.value);
        const std::string where = std::string(c.property) + " = " + std::to_string(c.value) + " from (" + std::to_string(c.left) +
                                  ", " + std::to_string(c.top) + ") " + std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(host.get(control, "SurfaceLeft"), c.wantLeft) << where;
        EXPECT_EQ(host.get(control, "SurfaceTop"), c.wantTop) << where;
        EXPECT_EQ(host.get(control, "SurfaceWidth"), c.wantWidth) << where;
        EXPECT_EQ(host.get(control, "SurfaceHeight"), c.wantHeight) << where;
        const host::HostRect b = host.bounds(control);
        // Read apart from the properties, so that a getter which merely reported the limited
        // value, over a rectangle that had wrapped, would still fail.
        EXPECT_EQ(int{b.right} - b.left, c.wantWidth) << where << ": the host's own rectangle";
        EXPECT_EQ(int{b.bottom} - b.top, c.wantHeight) << where << ": the host's own rectangle";
    }
}

TEST_F(SurfaceControlTest, BoundsPropertiesReadAndMoveTheControl) {
    hostsim::Ref control = make("SpriteSurface");
    host.setBounds(control, 30, 40, 200, 100);
    EXPECT_EQ(host.get(control, "SurfaceLeft"), 30);
    EXPECT_EQ(host.get(control, "SurfaceTop"), 40);
    EXPECT_EQ(host.get(control, "SurfaceWidth"), 200);
    EXPECT_EQ(host.get(control, "SurfaceHeight"), 100);
    host.set(control, "SurfaceLeft", -10);
    host.set(control, "SurfaceTop", 7);
    host.set(control, "SurfaceWidth", 300);
    host.set(control, "SurfaceHeight", 50);
    // A size of zero or less leaves the old one in place, so the width of 300 and the height of 50
    // set above must still be there afterwards.
    for (int ignored : {0, -10}) {
        host.set(control, "SurfaceWidth", ignored);
        host.set(control, "SurfaceHeight", ignored);
    }
    host::HostRect b = host.bounds(control);
    EXPECT_EQ(b.left, -10);
    EXPECT_EQ(b.top, 7);
    EXPECT_EQ(b.right - b.left, 300);
    EXPECT_EQ(b.bottom - b.top, 50);
    // A selector outside 0 to 3 reads 0.
    const host::PropertyRecord& width = host.findControl("SpriteSurface")->properties[5];
    // Calls the getter directly, because host.get passes the param of the record and the four
    // records hold only 0 to 3. The values 4 and -1 are the nearest ones outside on either side.
    EXPECT_EQ(hostsim::callWords(width.getter, {word(control), 4}), 0);
    EXPECT_EQ(hostsim::callWords(width.getter, {word(control), -1}), 0);
}
