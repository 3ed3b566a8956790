// The fuzzer's programs: the steps a host program takes through the records, as data to run, print and shrink.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

enum class Op : int {
    NewPicture,      // id = picture: a width, b height, c pattern, d colour
    NewString,       // id = string: a kind, b length
    NewSurface,      // id = surface: a left, b top, c width, d height (placed, not opened)
    Open,            // a surface (the open behaviour)
    CloseSurface,    // a surface (the close behaviour)
    Redraw,          // a surface (the redraw behaviour)
    PostPaint,       // the host posts its paint message
    Pump,            // the host dispatches its queue (only outside any Run)
    NewSprite,       // id = sprite: a surface, b picture, c x, d y
    MakeSprite,      // id = sprite: a Sprite made by the program itself, on no surface
    SetSprite,       // a sprite, b property, c value
    SetSpriteImage,  // a sprite, b picture
    GetSprite,       // a sprite, b property
    CloseSprite,     // a sprite (the method)
    SetSurface,      // a surface, b property, c value
    SetBackdrop,     // a surface, b picture
    GetSurface,      // a surface, b property
    Attach,          // a surface, b sprite
    Update,          // a surface
    Run,             // a surface, b how it is stopped, c after how many turns or frames, d 1: by the method Close
    Stop,            // a surface, b 1: by the method Close
    Scroll,          // a surface, b dx, c dy
    KeyTest,         // a surface, b code
    SetKey,          // a virtual key, b down
    SetMouse,        // a down
    OnEvent,         // id = handler: a surface, b event
    RemoveEvent,     // a surface, b event
    Post,            // id = posted call
    Missing,         // a entry, b missing
    FailNewPicture,  // a on
    FailGraphics,    // a on
    NewQuorlin,      // id = Quorlin
    SetStr,          // a Quorlin, b string
    GetStr,          // a Quorlin
    Drelbo,          // a string
    FillTile,        // PaintTile's graphics: a x, b y, c width, d height, e colour
    DrawTile,        // PaintTile's graphics: a picture, b x, c y
    Place,           // the host moves the control: a surface, b left, c top, d width, e height
    Drop,            // the program lets go of its reference: a kind (Dropped), b id; only at the top level
    FailGdi,         // off Windows, GDI calls fail from now on: a kind (GdiKind), b when (GdiWhen), c n or percent, d seed
    StopGdi,         // off Windows, no GDI call fails any more
    Count
};

// Object operands are ids from 1 in creation order of their kind; 0 is nil. In a Collision
// handler's steps a sprite operand of -1 or -2 is the event's first or second sprite.
struct Step {
    Op op = Op::Pump;
    int32_t id = 0;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

enum class StopBy : int { Handler, Post, Mouse };
enum class Event : int { PaintTile, NextFrame, Collision };
// What a Drop step lets go of; a sprite is closed first, a surface closed first unless it is closed
// already (a host closes a control once), and a Quorlin's Str set to nil, so that nothing is kept
// that the plug-ins keep by design.
enum class Dropped : int { Sprite, Picture, String, Surface, Quorlin, Count };
// The stand-in's kinds of failing GDI calls, in its order, and when they fail.
enum class GdiKind : int { CreateCompatibleDC, CreateDIBSection, CreateBitmap, SelectObject, BitBlt, WindowDC, Count };
enum class GdiWhen : int { Always, Nth, AtRandom, Count };

// Names of the properties, events and entries that steps refer to by index.
extern const char* const kSpriteProperties[];  // the Integer ones, then Image
constexpr int kSpriteIntCount = 6, kSpritePropertyCount = 7;
extern const char* const kSurfaceProperties[];  // the Integer and Boolean ones, then Backdrop
constexpr int kSurfaceIntCount = 10, kSurfacePropertyCount = 11;
extern const char* const kEventNames[];
constexpr int kEvents = 3;
// Entries that may come and go during a sequence.
extern const char* const kToggledEntries[];
constexpr int kToggledEntryCount = 9;
// Entries missing from the start, in groups that a host has all or none of.
struct EntryGroup {
    const char* name;
    std::vector<const char*> entries;
};
extern const std::vector<EntryGroup> kLoadGroups;
constexpr int kObjectLocks = 0, kStringLocks = 1;  // indices of the lock pairs in kLoadGroups

struct Window {
    int width, height;  // 0: no window
};
extern const Window kWindows[];
constexpr int kWindowCount = 4;

struct Setup {
    std::vector<int> missingGroups;  // indices into kLoadGroups
    bool designTime = false;
    int window = 0;        // index into kWindows
    int ticksPerPeek = 0;  // the stand-in's clock step per PeekMessageA, off Windows
    int length = 0;        // top-level steps to generate
};

// Step lists by owner and call: the top level is (-1, 0); a handler's n-th call or a posted call's
// dispatch is (its id, n).
using BodyKey = std::pair<int32_t, int32_t>;
constexpr BodyKey kTop{-1, 0};

struct Program {
    uint64_t seed = 0;
    Setup setup;
    std::map<BodyKey, std::vector<Step>> bodies;
    size_t stepCount() const;
};

// What NewPicture and NewString steps make.
enum class Pattern : int { Solid, White, Noise, Disc, Checks, Count };
enum class Text : int { Empty, Word, ZeroInside, Percent, Long, Bytes, Count };
uint32_t pictureColour(const Step& newPicture, int x, int y);
std::string stringContent(const Step& newString);

// One line of text per step, as a program would write it.
std::string describe(const Step& step);
std::string describeSetup(const Setup& setup);
std::string describeValue(int32_t v);

// A text form, one record a line, that a program read back gives the same program.
std::string serialise(const Setup& setup, uint64_t seed);
std::string serialise(BodyKey key, const Step& step);
bool parse(const std::string& text, Program& program, std::string& error);

}  // namespace fuzz
