// The fuzzer's programs: names, what their steps make, one readable line per step, and the text form.
#include "Program.h"

#include <climits>
#include <cstdio>
#include <sstream>

namespace fuzz {

// A step stores the index into this table, so the order is part of the saved text form: moving a
// name changes what old programs do. The first kSpriteIntCount names can be written as numbers by
// SetSprite; Image, at index 6, is only read through the table and is written by SetSpriteImage.
const char* const kSpriteProperties[] = {"X", "Y", "Priority", "Group", "ScreenX", "ScreenY", "Image"};
// Laid out like the sprite table: indices 0 to 9 can be written as numbers by SetSurface, while
// Backdrop at 10 is readable here but written by SetBackdrop. A new numeric property goes before
// Backdrop, and both surface counts in Program.h rise with it.
const char* const kSurfaceProperties[] = {"FrameSpeed",    "ClickToStop", "ClickToClose", "Depth",   "SurfaceLeft", "SurfaceTop",
                                          "SurfaceWidth",  "SurfaceHeight", "ScrollX",    "ScrollY", "Backdrop"};
// Must stay in the order of enum Event, because a step holds the Event as a number and the runner
// passes the name found at that number to the host.
const char* const kEventNames[] = {"PaintTile", "NextFrame", "Collision"};
// A Missing step's a is an index here, checked against kToggledEntryCount, which has to be kept
// equal to the length by hand.
const char* const kToggledEntries[] = {"GetControlBounds", "REALGetControlGraphics", "REALGraphicsDC",
                                       "PluginNewInstance", "ctlPosSetter", "pluginPictureGraphicsGetter",
                                       "newPicture", "drawPicturePrimitive", "GetEventInstance"};

// The setup names a group by its position. The first two positions are fixed by kObjectLocks and
// kStringLocks, which the runner compares with to learn whether references are counted; a group
// put in front of them would break that test and the meaning of saved setups.
const std::vector<EntryGroup> kLoadGroups = {
    {"object locks", {"REALLockObject", "REALUnlockObject"}},
    {"string locks", {"REALLockString", "REALUnlockString"}},
    {"picture descriptions", {"lockPictureDescription", "unlockPictureDescription"}},
    {"REALinRuntime", {"REALinRuntime"}},
    {"GetControlBounds", {"GetControlBounds"}},
    {"REALGetControlGraphics", {"REALGetControlGraphics"}},
    {"REALGraphicsDC", {"REALGraphicsDC"}},
    {"PluginNewInstance", {"PluginNewInstance"}},
    {"ctlPosSetter", {"ctlPosSetter"}},
    {"pluginPictureGraphicsGetter", {"pluginPictureGraphicsGetter"}},
    {"newPicture", {"newPicture"}},
    {"drawPicturePrimitive", {"drawPicturePrimitive"}},
    {"GetEventInstance", {"GetEventInstance"}},
};

// The last entry stands for a host that opens no window; both describeSetup and the runner decide
// that by the width alone.
const Window kWindows[] = {{640, 480}, {64, 48}, {1, 1}, {0, 0}};

// Counts the steps listed in every body, the top level included, each once however often its body
// runs.
size_t Program::stepCount() const {
    size_t n = 0;
    for (const auto& [key, body] : bodies) n += body.size();
    return n;
}

namespace {

// Spreads the bits of v so that neighbouring inputs give unrelated outputs. Unsigned arithmetic
// wraps by definition, so the result is the same on every platform. Zero maps to zero.
uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352d;
    v ^= v >> 15;
    v *= 0x846ca68b;
    return v ^ (v >> 16);
}

// Objects are numbered from 1, which leaves 0 free to be printed as nil.
std::string object(const char* kind, int32_t id) {
    if (id == 0) return "nil";
    return std::string(kind) + "#" + std::to_string(id);
}

// The two Collision operands have to be taken out before object(), which would print them as
// sprite#-1 and sprite#-2.
std::string sprite(int32_t id) {
    if (id == -1) return "s1";
    if (id == -2) return "s2";
    return object("sprite", id);
}

// Six digits are a minimum, not a limit: 255 gives 0x0000ff, and a value above 24 bits prints up
// to eight digits, which still fits the buffer.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(v));
    return text;
}

// Short text as a quoted literal with its odd bytes escaped; long text by its length.
std::string quoted(const std::string& text) {
    // The limit counts bytes before escaping: 40 are still quoted, while 41 give "(41 bytes)".
    if (text.size() > 40) return "(" + std::to_string(text.size()) + " bytes)";
    std::string out = "\"";
    // Taken as unsigned char because a plain char may be signed: the byte 0xE9 would then reach
    // the format as a negative int and print as eight hex digits. The loop goes by the string's
    // size, so zero bytes inside it are printed as \x00 and do not end the text.
    for (unsigned char ch : text) {
        if (ch >= 32 && ch < 127 && ch != '"' && ch != '\\') {
            out += static_cast<char>(ch);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", ch);
            out += esc;
        }
    }
    return out + "\"";
}

// Operands read back from text are not range checked by parse, so an unknown pattern must print as
// "?" instead of indexing past the names, which follow the order of Pattern.
const char* patternName(int32_t p) {
    static const char* const names[] = {"solid", "white", "noise", "disc", "checks"};
    return p >= 0 && p < static_cast<int>(Pattern::Count) ? names[p] : "?";
}

// A number outside StopBy matches no case and falls through to "?".
const char* stopName(int32_t how) {
    switch (static_cast<StopBy>(how)) {
        case StopBy::Handler: return "NextFrame calls Stop after";
        case StopBy::Post: return "a posted call stops it after";
        case StopBy::Mouse: return "the mouse button goes down after";
    }
    return "?";
}

// The shared bounds check for the name tables; count must be the length of the table passed with
// it.
const char* propertyName(const char* const* table, int count, int32_t i) { return i >= 0 && i < count ? table[i] : "?"; }

}  // namespace

std::string describeValue(int32_t v) {
    if (v == INT_MIN) return "-2147483648";
    return std::to_string(v);
}

// A pure function of the step and the pixel: replaying a step paints the same picture again, with
// no pixels saved in the program. Bits of d above the low 24 are dropped.
uint32_t pictureColour(const Step& s, int x, int y) {
    const uint32_t colour = static_cast<uint32_t>(s.d) & 0xFFFFFF;
    switch (static_cast<Pattern>(s.c)) {
        case Pattern::Solid: return colour;
        case Pattern::White: return 0xFFFFFF;
        case Pattern::Noise: {
            // The hash takes in the picture's id as well as the pixel, so two noise pictures of
            // one size differ. About one pixel in four comes out white, namely when the two low
            // bits of r are zero.
            const uint32_t r = mix(static_cast<uint32_t>(s.id) * 7919u + static_cast<uint32_t>(y) * 65537u + static_cast<uint32_t>(x));
            return (r & 3) == 0 ? 0xFFFFFF : r & 0xFFFFFF;
        }
        case Pattern::Disc: {
            // 64-bit values keep the squares below from overflowing for large pictures. For 10 x 6
            // the centre is (5, 3) and the radius 3: pixel (8, 3) has 9 <= 9 and takes the colour,
            // (9, 3) has 16 and is white.
            const int64_t cx = s.a / 2, cy = s.b / 2, r = (s.a < s.b ? s.a : s.b) / 2;
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r ? colour : 0xFFFFFF;
        }
        // Squares of 3 x 3 pixels: (0, 0) sums to 0 and is white, (3, 0) sums to 1 and takes the
        // colour, (3, 3) sums to 2 and is white again.
        case Pattern::Checks: return ((x / 3 + y / 3) & 1) ? colour : 0xFFFFFF;
        case Pattern::Count: break;
    }
    return colour;
}

// Rebuilds the bytes from the kind, the id and the length alone, so a program's text form carries
// no string data. A negative length counts as zero; only Long and Bytes look at the length.
std::string stringContent(const Step& s) {
    const size_t length = s.b < 0 ? 0 : static_cast<size_t>(s.b);
    switch (static_cast<Text>(s.a)) {
        case Text::Empty: return "";
        case Text::Word: return "word" + std::to_string(s.id);
        // The explicit 6 is needed: built from the bare literal, the string would end at its first
        // zero byte and hold only "ab".
        case Text::ZeroInside: return std::string("ab\0cd\0", 6) + std::to_string(s.id);
        // Holds conversion specifiers and ends in a lone percent sign, so the text would come out
        // changed if it were ever used as a format instead of being copied.
        case Text::Percent: return "100% %s %d %n %%" + std::to_string(s.id) + "%";
        case Text::Long: {
            std::string text(length, 'x');
            // Puts a different letter at every 4099th byte: a at 0, b at 4099, c at 8198. A run of
            // plain x would look the same after a block was lost or moved; the letters show it.
            for (size_t i = 0; i < length; i += 4099) text[i] = static_cast<char>('a' + (i / 4099) % 26);
            return text;
        }
        case Text::Bytes: {
            std::string text(length, '\0');
            // Each byte depends on the id and its position and can take any value, zero included.
            for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(mix(static_cast<uint32_t>(s.id * 131 + i)) & 0xFF);
            return text;
        }
        case Text::Count: break;
    }
    return "";
}

// Reads only the step and the name tables, so it can be called for a step whose objects do not
// exist. Names are looked up with a range check and come out as "?" when the index is bad. The
// surface text is built up front from a, though for steps such as NewPicture, where a is a width,
// it goes unused.
std::string describe(const Step& s) {
    const std::string surf = object("surface", s.a);
    auto sprop = [&](int32_t i) { return propertyName(kSpriteProperties, kSpritePropertyCount, i); };
    auto cprop = [&](int32_t i) { return propertyName(kSurfaceProperties, kSurfacePropertyCount, i); };
    auto event = [&](int32_t i) { return propertyName(kEventNames, kEvents, i); };
    auto v = describeValue;
    switch (s.op) {
        case Op::NewPicture:
            // White and Noise ignore d when painting, so no colour is printed for them.
            return object("picture", s.id) + " = Picture(" + v(s.a) + " x " + v(s.b) + ", " + patternName(s.c) +
                   (s.c == static_cast<int>(Pattern::White) || s.c == static_cast<int>(Pattern::Noise) ? "" : " " + hex(s.d)) + ")";
        case Op::NewString: return object("string", s.id) + " = " + quoted(stringContent(s));
        case Op::NewSurface:
            return object("surface", s.id) + " = SpriteSurface placed at (" + v(s.a) + ", " + v(s.b) + ") size " + v(s.c) + " x " + v(s.d);
        case Op::Open: return surf + ".open (behaviour)";
        case Op::CloseSurface: return surf + ".close (behaviour)";
        case Op::Redraw: return surf + ".redraw (behaviour)";
        case Op::PostPaint: return "host.postPaint()";
        case Op::Pump: return "host.pumpMessages()";
        case Op::NewSprite:
            return object("sprite", s.id) + " = " + surf + ".NewSprite(" + object("picture", s.b) + ", " + v(s.c) + ", " + v(s.d) + ")";
        case Op::MakeSprite: return object("sprite", s.id) + " = new Sprite";
        case Op::SetSprite: return sprite(s.a) + "." + sprop(s.b) + " = " + v(s.c);
        case Op::SetSpriteImage: return sprite(s.a) + ".Image = " + object("picture", s.b);
        case Op::GetSprite: return "read " + sprite(s.a) + "." + sprop(s.b);
        case Op::CloseSprite: return sprite(s.a) + ".Close";
        case Op::SetSurface: return surf + "." + cprop(s.b) + " = " + v(s.c);
        case Op::SetBackdrop: return surf + ".Backdrop = " + object("picture", s.b);
        case Op::GetSurface: return "read " + surf + "." + cprop(s.b);
        case Op::Attach: return surf + ".Attach(" + sprite(s.b) + ")";
        case Op::Update: return surf + ".Update";
        case Op::Run:
            // The count in c has two units: NextFrame calls when a handler stops the Run, run loop
            // turns when a posted call or the mouse does.
            return surf + ".Run   [" + stopName(s.b) + " " + v(s.c) + (s.b == static_cast<int>(StopBy::Handler) ? " frames" : " turns") +
                   (s.d ? ", by the method Close" : "") + "]";
        case Op::Stop: return surf + (s.b ? ".Close (the method)" : ".Stop");
        case Op::Scroll: return surf + ".Scroll(" + v(s.b) + ", " + v(s.c) + ")";
        case Op::KeyTest: return "read " + surf + ".KeyTest(" + v(s.b) + ")";
        case Op::SetKey: return "host.setKey(" + v(s.a) + (s.b ? ", down)" : ", up)");
        case Op::SetMouse: return std::string("host.setMouseButton(") + (s.a ? "down)" : "up)");
        case Op::OnEvent: return surf + ".on " + event(s.b) + " -> " + object("handler", s.id);
        case Op::RemoveEvent: return surf + ".remove " + event(s.b);
        case Op::Post: return "host.post(" + object("call", s.id) + ")";
        case Op::Missing:
            return std::string("host.setMissing(\"") + (s.a >= 0 && s.a < kToggledEntryCount ? kToggledEntries[s.a] : "?") + "\", " +
                   (s.b ? "true)" : "false)");
        case Op::FailNewPicture: return std::string("host.failNewPicture(") + (s.a ? "true)" : "false)");
        case Op::FailGraphics: return std::string("host.failPictureGraphics(") + (s.a ? "true)" : "false)");
        case Op::NewQuorlin: return object("quorlin", s.id) + " = Quorlin";
        case Op::SetStr: return object("quorlin", s.a) + ".Str = " + object("string", s.b);
        case Op::GetStr: return "read " + object("quorlin", s.a) + ".Str";
        case Op::Drelbo: return "DrelboString(" + object("string", s.a) + ")";
        case Op::FillTile:
            return "g.fillRect(" + v(s.a) + ", " + v(s.b) + ", " + v(s.c) + ", " + v(s.d) + ", " + hex(static_cast<uint32_t>(s.e)) + ")";
        case Op::Drop: {
            static const char* const kinds[] = {"sprite", "picture", "string", "surface", "quorlin"};
            static const char* const first[] = {"after its Close", "", "", "closed first if it is open", "after its Str = nil"};
            if (s.a < 0 || s.a >= static_cast<int>(Dropped::Count)) return "drop ?";
            // An empty entry in first means that nothing is done to the object before its
            // reference is given back.
            return "drop " + object(kinds[s.a], s.b) + (*first[s.a] ? std::string(" (") + first[s.a] + ")" : "");
        }
        case Op::Place:
            return "host.setBounds(" + surf + ", " + v(s.b) + ", " + v(s.c) + ", " + v(s.d) + ", " + v(s.e) + ")";
        case Op::DrawTile: return "g.drawPicture(" + object("picture", s.a) + ", " + v(s.b) + ", " + v(s.c) + ")";
        case Op::FailGdi: {
            static const char* const kinds[] = {"CreateCompatibleDC", "CreateDIBSection", "CreateBitmap", "SelectObject", "BitBlt",
                                                "the window's device context"};
            if (s.a < 0 || s.a >= static_cast<int>(GdiKind::Count) || s.b < 0 || s.b >= static_cast<int>(GdiWhen::Count))
                return "GDI fails ?";
            // The meaning of c depends on b: with Nth and 3 it prints "call 3 from now", with
            // AtRandom it is a percentage and d is the seed. Always uses neither.
            const std::string when = s.b == static_cast<int>(GdiWhen::Always) ? "every call"
                                     : s.b == static_cast<int>(GdiWhen::Nth) ? "call " + v(s.c) + " from now"
                                                                              : v(s.c) + "% of calls, from seed " + v(s.d);
            return std::string("GDI fails: ") + kinds[s.a] + ", " + when;
        }
        case Op::StopGdi: return "GDI fails no more";
        case Op::Count: break;
    }
    return "?";
}

// Indexes kWindows and kLoadGroups without a check, so the setup must hold valid indices, as one
// accepted by parse does.
std::string describeSetup(const Setup& setup) {
    std::string text = "host";
    const Window& w = kWindows[setup.window];
    text += w.width ? ", window " + std::to_string(w.width) + " x " + std::to_string(w.height) : ", no window";
    if (setup.designTime) text += ", design time";
    if (setup.ticksPerPeek) text += ", clock +" + std::to_string(setup.ticksPerPeek) + " ms per PeekMessageA";
    if (!setup.missingGroups.empty()) {
        text += ", missing from the start:";
        for (size_t i = 0; i < setup.missingGroups.size(); ++i)
            text += (i ? ", " : " ") + std::string(kLoadGroups[static_cast<size_t>(setup.missingGroups[i])].name);
    }
    return text;
}

// The fields must stand in the order in which parse reads them, with the number of groups before
// the groups. Seed 42, window 1, 200 steps and groups 0 and 3 give "setup 42 0 1 0 200 2 0 3".
std::string serialise(const Setup& setup, uint64_t seed) {
    std::ostringstream out;
    out << "setup " << seed << " " << (setup.designTime ? 1 : 0) << " " << setup.window << " " << setup.ticksPerPeek << " "
        << setup.length << " " << setup.missingGroups.size();
    for (int g : setup.missingGroups) out << " " << g;
    out << "\n";
    return out.str();
}

// Each line carries the key of its body, so lines of different bodies may be mixed in the order
// they were made; only the order within one body matters. A top-level Pump is "step -1 0 7 0 0 0 0
// 0 0". Op is written as its number, so a new Op put in the middle of the enum changes the meaning
// of saved text.
std::string serialise(BodyKey key, const Step& s) {
    std::ostringstream out;
    out << "step " << key.first << " " << key.second << " " << static_cast<int>(s.op) << " " << s.id << " " << s.a << " " << s.b
        << " " << s.c << " " << s.d << " " << s.e << "\n";
    return out.str();
}

// Adds to the program it is given and does not empty its bodies first, so pass a fresh one. It
// stops at the first bad line with the lines before it already taken in. Text without a setup line
// keeps the setup it came with.
bool parse(const std::string& text, Program& program, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "setup") {
            int design = 0;
            size_t groups = 0;
            fields >> program.seed >> design >> program.setup.window >> program.setup.ticksPerPeek >> program.setup.length >> groups;
            program.setup.designTime = design != 0;
            program.setup.missingGroups.clear();
            for (size_t i = 0; i < groups; ++i) {
                int g = -1;
                fields >> g;
                // Setting failbit by hand sends a bad index down the same path as an unreadable
                // number: the one test after the branches reports both.
                if (g < 0 || g >= static_cast<int>(kLoadGroups.size())) fields.setstate(std::ios::failbit);
                program.setup.missingGroups.push_back(g);
            }
            // The window is used as a plain index later, by describeSetup and by the runner, so it
            // is checked here.
            if (program.setup.window < 0 || program.setup.window >= kWindowCount) fields.setstate(std::ios::failbit);
        } else if (kind == "step") {
            BodyKey key;
            int op = 0;
            Step s;
            fields >> key.first >> key.second >> op >> s.id >> s.a >> s.b >> s.c >> s.d >> s.e;
            // Only the op is checked, before the cast; the operands are left to the runner, which
            // leaves out steps whose indices are out of range.
            if (op < 0 || op >= static_cast<int>(Op::Count)) fields.setstate(std::ios::failbit);
            s.op = static_cast<Op>(op);
            // A line that was cut short or held a bad op adds no step, and not even an empty body
            // under its key.
            if (fields) program.bodies[key].push_back(s);
        } else {
            fields.setstate(std::ios::failbit);
        }
        if (!fields) {
            error = "line " + std::to_string(lineNumber) + ": " + line;
            return false;
        }
    }
    return true;
}

}  // namespace fuzz
