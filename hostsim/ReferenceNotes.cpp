// The sentences of docs/reference.md, one entry per registered name; a test checks that they match the records.
#include "Reference.h"

namespace hostsim {

// Hands out one fixed table of prose, keyed by registered names, that writeReference joins to the
// types, declarations and defaults it reads from the records. The lookup is by exact,
// case-sensitive key, so renaming a registered member means renaming its key here. A name without
// an entry still appears in the reference, with a placeholder text, while an entry that matches no
// record is never looked up by it. The sentences go into the Markdown as they are: a property's
// note becomes a table cell, where a line break or a vertical bar would break the row.
const ReferenceNotes& referenceNotes() {
    // The map is built on the first call and kept for the rest of the program; the language makes
    // that first construction happen once even if several threads call together. Neighbouring
    // string literals are joined with nothing between them, so a piece that continues on the next
    // line needs its own space at the end. The order of the entries is only for the reader: the
    // map sorts by key, and the reference follows the registrations. Keys must be unique, as a map
    // keeps just one entry for a key and drops the other without a message.
    static const ReferenceNotes notes = {
        // Tarnwick: Sprite.
        {"Sprite",
         "A picture at a place on a SpriteSurface's plane. Make one with the surface's `NewSprite` (or `New Sprite` "
         "and `Attach`); the surface it is on draws it, moves it on screen and tests it for collisions."},
        {"Sprite.Group",
         "The collision group. 0 takes no part in collision detection. Two sprites of the same positive group never "
         "collide; any two other nonzero groups do, and so do two sprites of the same negative group."},
        {"Sprite.Priority",
         "The stacking order: a higher priority is drawn over a lower one, and of equals the one attached later is on "
         "top. `NewSprite` gives one more than the highest priority on the surface. A change shows where the sprite "
         "is next redrawn."},
        {"Sprite.Image",
         "The picture shown. Its white pixels are transparent and never collide (at `Depth` 16 or 8, so are the "
         "colours near white that the depth makes white, such as 0xFAFAFA). The surface converts each picture once, "
         "at its `Depth`, for all the sprites that show it: what is drawn into the picture afterwards does not show, "
         "so a sprite that is to look different is given another picture."},
        {"Sprite.Y", "The top edge on the surface's plane, in pixels; the next frame shows the sprite there."},
        {"Sprite.X", "The left edge on the surface's plane, in pixels; the next frame shows the sprite there."},
        {"Sprite.ScreenY",
         "`Y` less the surface's `ScrollY`: the top edge within the visible area. Setting it sets `Y` to the value "
         "plus `ScrollY`. On no surface it is `Y`."},
        {"Sprite.ScreenX",
         "`X` less the surface's `ScrollX`: the left edge within the visible area. Setting it sets `X` to the value "
         "plus `ScrollX`. On no surface it is `X`."},
        {"Sprite.Close",
         "Takes the sprite off its surface and out of collision detection, and lets go of its picture (`Image` "
         "becomes nil). The surface erases it from its own buffer at once; the window shows it until the surface's "
         "next frame, `Scroll` or redraw. The program's reference stays good: `Attach` can put it on a surface "
         "again."},

        // Tarnwick: SpriteSurface.
        {"SpriteSurface",
         "A view onto an unbounded plane: a layer of 64 x 64 tiles (the `Backdrop` repeated, then what `PaintTile` "
         "draws) with sprites over it. A frame redraws only what changed and copies only the changed 128 x 128 cells "
         "to the screen. `Run` animates it; `Update` makes one frame."},
        {"SpriteSurface.FrameSpeed",
         "The time from one frame to the next while `Run` animates, in sixtieths of a second rounded down to whole "
         "milliseconds (1 gives 16 ms, 2 gives 33, 60 a second), read when `Run` starts. 0 or less: a frame on every "
         "turn of the loop, as fast as it goes."},
        {"SpriteSurface.ClickToStop", "While True, a press of the left mouse button, wherever the pointer is, ends `Run`."},
        {"SpriteSurface.ClickToClose", "Another name of `ClickToStop`: the same setting."},
        {"SpriteSurface.Backdrop",
         "A picture repeated over the whole plane from point (0, 0), under whatever `PaintTile` draws. Nil leaves the "
         "tiles to `PaintTile` alone (black where it draws nothing). The surface converts the picture when it is set: "
         "what is drawn into it afterwards shows once it is set again."},
        {"SpriteSurface.Depth",
         "The bits per pixel of the surface's buffers and converted pictures: 8, 16 or 32 (a value in between is "
         "rounded up, more than 32 gives 32; 0 or less gives 0, where nothing is drawn). At 8 and 16 colours come "
         "out near the ones asked for; 32 keeps them exactly. A change while the program runs rebuilds the buffers "
         "and paints every tile again."},
        {"SpriteSurface.SurfaceWidth",
         "The control's width in the window, as laid out; setting it resizes the control (below 1 is ignored; "
         "more than fits before the window's last column, 32767, is kept to what fits), and the buffers follow at "
         "the next redraw, `Update` or `Run`."},
        {"SpriteSurface.SurfaceHeight",
         "The control's height in the window, as laid out; setting it resizes the control (below 1 is ignored; "
         "more than fits before the window's last row, 32767, is kept to what fits), and the buffers follow at the "
         "next redraw, `Update` or `Run`."},
        {"SpriteSurface.SurfaceLeft",
         "The control's left edge in the window; setting it moves the control, kept from -32768 to where its right "
         "edge is 32767."},
        {"SpriteSurface.SurfaceTop",
         "The control's top edge in the window; setting it moves the control, kept from -32768 to where its bottom "
         "edge is 32767."},
        {"SpriteSurface.ScrollY",
         "The plane's row at the view's top edge. Written directly, the view moves there with the next frame; "
         "`Scroll` moves it by an amount."},
        {"SpriteSurface.ScrollX",
         "The plane's column at the view's left edge. Written directly, the view moves there with the next frame; "
         "`Scroll` moves it by an amount."},
        {"SpriteSurface.Run",
         "Animates until `Stop`, a click (with `ClickToStop`) or the control's close: a frame whenever `FrameSpeed`'s "
         "period has passed, and one window message handled a turn in between. Called while the surface runs, it "
         "returns at once."},
        {"SpriteSurface.Close", "Another name of `Stop`: it ends `Run`, and does not close the control."},
        {"SpriteSurface.Stop",
         "Ends `Run` after the current turn of its loop; called from `NextFrame`, no further frame comes."},
        {"SpriteSurface.NewSprite",
         "Makes a `Sprite` showing `Image` with its top-left corner at (`X`, `Y`) on the plane, puts it on this "
         "surface one priority above the highest there, and answers it. A surface holds at most 32767 sprites: "
         "past that it answers nil."},
        {"SpriteSurface.Attach",
         "Puts a sprite on this surface, taking it off the surface it was on; a surface that holds 32767 sprites "
         "already leaves the sprite where it was."},
        {"SpriteSurface.KeyTest",
         "Whether the key of the host's key code is down (123 left arrow, 124 right, 125 down, 126 up, 49 space; "
         "every key is under Keys below, and is `keys.NAME` in Lua). While `Run` animates it answers what the "
         "keyboard held when the last frame ended; otherwise it reads the keyboard now. A code that names no key "
         "answers False."},
        {"SpriteSurface.Scroll",
         "Moves the view by `dx`, `dy` pixels over the plane: the tile layer shifts and `PaintTile` paints the tiles "
         "that come in. Shown at once when no loop runs; a running loop shows it with its next frame."},
        {"SpriteSurface.Update",
         "Composes and shows one frame, raises its `Collision` events, then `NextFrame`. Inside `Run` it makes an "
         "extra frame."},
        {"SpriteSurface.PaintTile",
         "Raised for each 64 x 64 tile that comes into the tile layer: `g` draws into the tile, which already holds "
         "the `Backdrop` there, and `xpos`, `ypos` are its column and row (tile (0, 0) starts at point (0, 0); "
         "negative to the left and above; they wrap past 32767). What `g` draws stays with the tile."},
        {"SpriteSurface.NextFrame",
         "Raised after each frame is composed and shown and the keys are read: the place to move sprites, test keys "
         "and stop."},
        {"SpriteSurface.Collision",
         "Raised in each frame for every pair of sprites whose groups may collide and whose opaque pixels meet; `s1` "
         "joined the watch later than `s2`. Only a control that has a `Collision` handler when it opens watches, for "
         "as long as it lives. The handler may close sprites or change them; new ones join from the next frame."},

        // Quorlin.
        {"Quorlin", "Holds one string, and writes it to the debugger output whenever it is read or written."},
        {"Quorlin.Str", "The string. Setting it writes the new value as a line to the debugger output; reading it writes it again."},
        {"DrelboString", "Writes `str` as one line to the debugger output (what a debugger attached to the program shows)."},
    };
    // The reference stays good after the return because the map is static, so callers may hold on
    // to it without copying. It is const, and the same map serves each caller: a variant of the
    // notes, with an entry left out for instance, has to be made in a copy and passed to
    // writeReference, which takes its notes as a parameter.
    return notes;
}

}  // namespace hostsim
