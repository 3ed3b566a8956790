// What a program can do to the plug-in through the records that once broke it: extreme positions,
// a control used after its close, a host without REALLockObject, sizes at the 16-bit limits.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/GraphicsOps.h"
#include "support/SurfaceTest.h"

// The tests share one path: a control is made in the simulated host, driven through properties,
// methods and events, and then judged from both sides. The host side gives property values, lock
// balances and reports. The plug-in side is read straight from its records, through sd for a
// surface and sp for a sprite, so a change to those records' fields reaches these tests too.
class HardeningTest : public SurfaceTest {};

TEST_F(HardeningTest, TilePositionsAtTheEndsOfTheIntegerRange) {
    // The first value is 64 above the lowest 32-bit integer and the second is the lowest itself,
    // written as a subtraction because 2147483648 alone does not fit an int. The third is 116
    // below the highest, so adding a view's height or a few tiles to any of them can leave the
    // range.
    struct Case {
        int width, height;
        int32_t scrollY;
        bool redraw;  // else Update
    } cases[] = {
        {200, 100, -2147483584, false},
        {200, 100, -2147483647 - 1, false},
        {0, 1, 2147483531, true},
        {0, 1, 2147483647, true},
    };
    for (const Case& c : cases) {
        const std::string what = "ScrollY " + std::to_string(c.scrollY);
        hostsim::Ref control = surface(0, 0, c.width, c.height);
        int tiles = 0;
        host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>&) { ++tiles; });
        host.set(control, "ScrollY", c.scrollY);
        if (c.redraw) redraw(control);
        else update(control);
        // The position reads back as it was set: it is not clamped on the way to the tiles.
        EXPECT_EQ(host.get(control, "ScrollY"), c.scrollY) << what;
        // Tile bounds that overflowed could end up in the wrong order and ask for no tile at all,
        // so at least one PaintTile must arrive.
        EXPECT_GT(tiles, 0) << what;
        ASSERT_NE(sd(control)->tileBuffer, nullptr) << what;
        // The origin is where the view starts inside the tile buffer, so it has to stay small and
        // not negative however far the surface is scrolled.
        EXPECT_GE(sd(control)->tileOriginY, 0) << what;
        EXPECT_LE(sd(control)->tileOriginY, 128) << what;
        close(control);
    }
}

TEST_F(HardeningTest, AClosedSurfaceTakesNoSpriteAndNoBackdrop) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    hostsim::Ref picture = solid(8, 8, 0xE00000);
    hostsim::Ref sprite = make("Sprite");
    // This is the one lock the picture should carry through the test; the balance of 1 further
    // down counts on it.
    host.set(sprite, "Image", word(picture));
    close(control);
    EXPECT_EQ(host.call(control, "NewSprite", {word(picture), 1, 2}), 0) << "nothing is made for a closed surface";
    // Attach on the closed surface must leave no link in the sprite, or the sprite would outlive
    // the surface it points to.
    host.call(control, "Attach", {word(sprite)});
    EXPECT_EQ(sp(sprite)->surface, nullptr);
    host.set(control, "Backdrop", word(picture));
    EXPECT_EQ(host.get(control, "Backdrop"), 0);
    EXPECT_EQ(host.balance(picture), 1) << "only the sprite's lock";
    EXPECT_EQ(host.balance(sprite), 0);
    // The host lets the control go; the sprite has nothing that points into it.
    drop(control);
    // With a surface still linked, a new priority or a position query could reach into the record
    // that went with the control.
    host.set(sprite, "Priority", 7);
    EXPECT_EQ(host.get(sprite, "ScreenY"), 0);
    // Clearing the image gives back the sprite's lock, which takes the picture's balance from 1 to
    // 0.
    host.set(sprite, "Image", 0);
    host.call(sprite, "Close");
    EXPECT_EQ(host.balance(picture), 0);
}

TEST_F(HardeningTest, OpenedAgainASurfaceTakesSpritesAgain) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    close(control);
    // The open behaviour runs again on the same instance, so the closed state has to be undone,
    // not just set once for the control's life.
    host.behave(control, host::kOpenSlot);
    hostsim::Ref sprite = newSprite(control, solid(8, 8, 0xE00000), 1, 2);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sp(sprite)->surface, sd(control));
    host.behave(control, host::kCloseSlot);
}

// A host without REALLockObject: the plug-in gives back no lock that it could not take.
TEST_F(HardeningTest, WithoutREALLockObjectNothingTheHostHoldsIsUnlocked) {
    // The entry is gone before the control exists, so no lock from an earlier moment can hide an
    // unlock that has no partner.
    host.setMissing("REALLockObject");
    hostsim::Ref control = surface(0, 0, 100, 100);
    host.onEvent(control, "PaintTile", [&](const std::vector<intptr_t>& args) {
        host.fillRect(reinterpret_cast<hostsim::Ref>(args[0]), 0, 0, 8, 8, 0x00C000);
    });
    redraw(control);
    std::vector<hostsim::Ref> tilePictures = host.livePluginPictures();
    // One picture for the whole redraw shows that the tiles share it.
    ASSERT_EQ(tilePictures.size(), 1u) << "the tile picture made for the first tile";
    EXPECT_EQ(host.count(tilePictures[0]), 1) << "its creation lock, which the plug-in keeps";
    host.set(control, "Depth", 16);  // paints every tile again, through the same picture's successor
    // The host words a lock or unlock of a freed reference as "not alive", so that text in the
    // report would mean one release too many.
    EXPECT_EQ(host.report().find("not alive"), std::string::npos) << host.report();
    hostsim::Ref sprite = make("Sprite");
    host.call(sprite, "Close");
    // The sprite has a count of 1 from its making. An unlock without its lock would take that to 0
    // and free the sprite during its own Close.
    EXPECT_TRUE(host.alive(sprite)) << "Close holds its sprite only if it could lock it";
    EXPECT_EQ(host.count(sprite), 1);
}

// Each axis is limited by itself: a control of 3 by 32700 keeps its width of 3 and loses only
// height, down to 32576.
TEST_F(HardeningTest, ControlsPastTheSixteenBitSizesShowTheLargestViewThatFits) {
    struct Case {
        int width, height;
        int viewWidth, viewHeight;
    } cases[] = {
        {32576, 3, 32576, 3},   // the largest view whose tile buffer fits 16 bits
        {32600, 3, 32576, 3},   // its tile buffer would be 32768 wide
        {32767, 2, 32576, 2},
        {3, 32700, 3, 32576},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        hostsim::Ref control = surface(0, 0, c.width, c.height);
        host.set(control, "Depth", 16);
        update(control);
        const SurfaceData* d = sd(control);
        ASSERT_NE(d->frameBuffer, nullptr) << what;
        EXPECT_EQ(d->frameBuffer->width, c.viewWidth) << what;
        EXPECT_EQ(d->frameBuffer->height, c.viewHeight) << what;
        EXPECT_LE(d->tileBuffer->width, 32767) << what;
        EXPECT_LE(d->tileBuffer->height, 32767) << what;
        // Sizes within the limit are not enough; the bitmap behind them must have been made as
        // well.
        EXPECT_NE(d->tileBuffer->bitmap, nullptr) << what;
        // Nothing changes between the two updates. If the control's 32600 were compared with the
        // view's 32576, each update would see a resize and build the buffers again.
        const int rebuilds = d->rebuilds;
        update(control);
        EXPECT_EQ(d->rebuilds, rebuilds) << what << ": the clamped view is not taken for a resize";
        host.call(control, "Scroll", {70, 70});
        close(control);
    }
}

TEST_F(HardeningTest, APicturePastTheSixteenBitSizesGivesAnEmptySprite) {
    hostsim::Ref control = surface(0, 0, 100, 100);
    host.set(control, "Depth", 32);
    hostsim::Ref sprite = newSprite(control, solid(40000, 2, 0xE00000), 10, 10);
    update(control);
    // The image record itself exists, and emptiness shows in its width of 0 and missing bitmap, so
    // code that draws sprites must accept such a record.
    ASSERT_NE(sp(sprite)->spriteImage, nullptr);
    EXPECT_EQ(sp(sprite)->spriteImage->width, 0);
    EXPECT_EQ(sp(sprite)->spriteImage->bitmap, nullptr);
    // The sprite at (10, 10) would cover this pixel if any part of the picture were drawn.
    EXPECT_NE(bufferPixel(sd(control)->frameBuffer, 12, 10), 0xE00000u);
}

// Sprites and a view near the ends of the 16-bit range of surface coordinates: frames still equal
// a recompose, however the rectangles' edges would wrap at 16 bits.
TEST_F(HardeningTest, FramesNearTheSixteenBitLimitsOfTheSurfacePlane) {
    host::hostResolver = hostsim::Host::resolver();  // the recompose below runs this suite's own graphics code
    // Each view is 300 wide and starts 150 before a limit, so the limit falls in its middle: the
    // first spans 32617 to 32916, across 32767.
    for (int32_t origin : {32767 - 150, -32768 - 150, 65536 - 150}) {
        const std::string what = "view at x " + std::to_string(origin);
        hostsim::Ref control = surface(0, 0, 300, 100);
        host.set(control, "Depth", 32);
        // Within the picture no two pixels share a colour, as x * 5 and y * 5 stay at or below 245
        // and fill separate bytes. A backdrop copied from the wrong place therefore shows.
        host.set(control, "Backdrop", word(picture(50, 50, [](int x, int y) { return static_cast<uint32_t>((x * 5) << 16 | (y * 5)); })));
        host.set(control, "ScrollX", origin);
        std::vector<hostsim::Ref> sprites;
        // The limit lies at view x 150. Sprite 0 ends exactly there, sprite 1 covers 127 to 166
        // and straddles it, and sprite 3 starts beyond it at 161.
        for (int i = 0; i < 6; ++i) sprites.push_back(newSprite(control, solid(40, 30, 0x200000u * static_cast<uint32_t>(i + 1) + 0x40), origin + 110 + 17 * i, 10 + 5 * i));
        for (int frame = 0; frame < 30; ++frame) {
            // Sprites 1, 3 and 5 move by 1, -2 and 4 pixels a frame. Over 30 frames sprite 1 goes
            // from 127 to 157 and sprite 3 from 161 to 101, so both cross the limit, while sprite
            // 5 leaves the view on the right.
            for (size_t i = 1; i < sprites.size(); i += 2)  // every other one stays, to be damaged and repaired
                move(sprites[i], host.get(sprites[i], "X") + static_cast<int>(i % 3) * 3 - 2, 10 + (frame * static_cast<int>(i + 1)) % 60);
            update(control);
            tarnwick::GraphicsOps gfx;
            const SurfaceData* d = sd(control);
            std::unique_ptr<tarnwick::Offscreen> fresh(gfx.newOffscreen(300, 100, 32));
            // The reference frame starts from the tile buffer's view part and gets every sprite
            // anew, with no use of damaged areas, so it shows what the incremental frame should
            // hold.
            gfx.drawImage(d->tileBuffer, d->tileOriginX, d->tileOriginY, 300, 100, fresh.get(), 0, 0);
            // The list is walked from first to last because overlapping sprites depend on the
            // drawing order.
            for (int i = 0; i < d->sprites.count; ++i) {
                auto* s = static_cast<SpriteData*>(d->sprites.items[i]);
                gfx.drawImage(s->spriteImage, 0, 0, s->spriteImage->width, s->spriteImage->height, fresh.get(),
                              s->x - d->scrollX, s->y - d->scrollY);
            }
            int wrong = 0;
            // Every second pixel both ways is compared, 7500 of 30000, and three mismatches are
            // enough for one frame.
            for (int y = 0; y < 100 && wrong < 3; y += 2)
                for (int x = 0; x < 300 && wrong < 3; x += 2)
                    if (bufferPixel(d->frameBuffer, x, y) != bufferPixel(fresh.get(), x, y)) {
                        ++wrong;
                        ADD_FAILURE() << what << ", frame " << frame << ": view pixel (" << x << ", " << y << ")";
                    }
            // The frame buffer is carried on from frame to frame, so later frames would mostly
            // repeat the same failure. The sprites and the control are still closed below.
            if (wrong) break;
        }
        for (hostsim::Ref s : sprites) host.call(s, "Close");
        close(control);
    }
}
