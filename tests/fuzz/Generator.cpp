// Seeded random steps: which calls, on which objects, with which values, weighted towards the edges.
#include "Generator.h"

#include <climits>

namespace fuzz {

namespace {

// Values where 32-bit numbers, or numbers cut to 16 bits, change sign or wrap: as signed 16 bits,
// 32768 reads as -32768 and 65536 as 0.
const int32_t kExtremes[] = {INT_MIN, INT_MAX, 0, 1, -1, 32767, -32767, 32768, -32768, 65536, -65536};

// One of the extremes, or (half the time) a value a little either side of one, wrapping at 32 bits.
int32_t extreme(Rng& rng) {
    const int32_t e = kExtremes[rng.below(static_cast<int>(sizeof kExtremes / sizeof kExtremes[0]))];
    if (rng.chance(50)) return e;
    // The sum is done unsigned because signed overflow is undefined: INT_MAX + 1 becomes INT_MIN
    // here.
    return static_cast<int32_t>(static_cast<uint32_t>(e) + static_cast<uint32_t>(rng.range(-200, 200)));
}

// Mostly ordinary values in [lo, hi], otherwise one of the extremes.
int32_t value(Rng& rng, int32_t lo, int32_t hi, int extremePercent) {
    return rng.chance(extremePercent) ? extreme(rng) : rng.range(lo, hi);
}

// White, 0xFFFFFE and 0xF8F8F8 differ at full depth but share the same level, 31, once a channel
// is cut to five bits. The 8 passed to below() must match the palette's size.
uint32_t colour(Rng& rng) {
    static const uint32_t palette[] = {0xC00000, 0x00C000, 0x0000C0, 0xFFFFFF, 0xFFFFFE, 0x000000, 0x7F7F7F, 0xF8F8F8};
    return rng.chance(25) ? static_cast<uint32_t>(rng.next() & 0xFFFFFF) : palette[rng.below(8)];
}

// The property number is the one SetSurface carries in s.b, so the case order here must follow
// that numbering.
int32_t surfaceValue(Rng& rng, int32_t property) {
    switch (property) {
        case 0: return value(rng, 0, 5, 50);                       // FrameSpeed
        case 1: case 2: return rng.chance(80) ? rng.below(2) : extreme(rng);  // ClickToStop, ClickToClose
        case 3: {                                                   // Depth
            static const int32_t depths[] = {0, 1, 8, 15, 16, 17, 24, 32, 33};
            return rng.chance(70) ? depths[rng.below(9)] : extreme(rng);
        }
        case 4: case 5: return value(rng, -50, 400, 40);           // SurfaceLeft, SurfaceTop
        case 6: case 7: {                                           // SurfaceWidth, SurfaceHeight
            // Sizes of 0 and -1 get their own 10 percent; the extremes then take 20 percent of the
            // rest, 18 percent overall.
            if (rng.chance(10)) return rng.range(-1, 0);
            return value(rng, 1, 400, 20);
        }
        default: return value(rng, -200, 200, 50);                 // ScrollX, ScrollY
    }
}

int32_t spriteValue(Rng& rng, int32_t property) {
    switch (property) {
        case 2: return value(rng, -5, 5, 50);   // Priority
        case 3: return value(rng, -3, 3, 40);   // Group
        // Extremes come up in 44 percent of draws: the first 20 percent are all extremes, and 30
        // percent of the remaining 80 add 24.
        default: return rng.chance(20) ? value(rng, -300, 600, 100) : value(rng, -20, 250, 30);  // X, Y, ScreenX, ScreenY
    }
}

// Small steps take 40 percent, steps of 56 to 140 pixels either way 35 percent, and far jumps the
// last 25.
int32_t scrollAmount(Rng& rng) {
    const int kind = rng.below(100);
    if (kind < 40) return rng.range(-8, 8);
    if (kind < 75) return (rng.chance(50) ? 1 : -1) * rng.range(56, 140);  // across the 64-pixel margin
    return rng.chance(70) ? extreme(rng) : (rng.chance(50) ? 100000 : -100000);
}

// Where the host places a control and how large, in the window: 16 bits in the end, so that the
// huge ones wrap or come out negative.
int32_t controlPlace(Rng& rng) {
    const int k = rng.below(100);
    return k < 70 ? rng.range(0, 300) : k < 85 ? rng.range(-200, -1) : extreme(rng);
}

int32_t controlSize(Rng& rng) {
    static const int32_t huge[] = {32767, 32576, 32577, 40000, 2000, 32768, 65536, INT_MAX};
    const int k = rng.below(100);
    // Ordinary sizes 70 percent; zero, negative and huge ones 10 percent each.
    return k < 70 ? rng.range(1, 320) : k < 80 ? 0 : k < 90 ? rng.range(-300, -1) : huge[rng.below(8)];
}

// Relative shares, not percentages. top applies to the steps of the main sequence and nested to
// those inside a handler or posted call; 0 rules an operation out there.
struct Weight {
    Op op;
    int top, nested;
};

const Weight kWeights[] = {
    {Op::NewPicture, 10, 2},    {Op::NewString, 4, 1},      {Op::NewSurface, 6, 1},    {Op::Open, 8, 2},
    {Op::CloseSurface, 4, 4},   {Op::Redraw, 6, 4},         {Op::PostPaint, 2, 2},     {Op::Pump, 2, 0},
    {Op::NewSprite, 20, 8},     {Op::MakeSprite, 3, 1},     {Op::SetSprite, 24, 20},    {Op::SetSpriteImage, 8, 6}, {Op::GetSprite, 6, 4},
    {Op::CloseSprite, 6, 6},    {Op::SetSurface, 16, 12},   {Op::SetBackdrop, 6, 4},   {Op::GetSurface, 6, 4},
    {Op::Attach, 6, 6},         {Op::Update, 16, 6},        {Op::Run, 10, 4},          {Op::Stop, 2, 4},
    {Op::Scroll, 12, 10},       {Op::KeyTest, 4, 2},        {Op::SetKey, 2, 1},        {Op::SetMouse, 1, 1},
    {Op::OnEvent, 10, 4},       {Op::RemoveEvent, 2, 2},    {Op::Post, 4, 4},          {Op::Missing, 2, 1},
    {Op::FailNewPicture, 2, 1}, {Op::FailGraphics, 2, 1},   {Op::NewQuorlin, 2, 0},    {Op::SetStr, 4, 2},
    {Op::GetStr, 2, 1},         {Op::Drelbo, 4, 2},         {Op::FillTile, 0, 0},      {Op::DrawTile, 0, 0},
    {Op::Place, 3, 1},          {Op::Drop, 6, 0},           {Op::FailGdi, 4, 2},       {Op::StopGdi, 3, 1},
};

}  // namespace

// The seed feeds separate streams for the setup, the top-level steps and each body. Draws added to
// the setup therefore do not shift the numbers top_ yields, but an extra draw within a stream
// changes all that follows in it, and an old seed then gives another program.
Generator::Generator(uint64_t seed, int maxLength, bool drops)
    : seed_(seed), top_(seed * 0x2545F4914F6CDD1Dull + 1), drops_(drops) {
    Rng rng(seed ^ 0x5EED5EED5EED5EEDull);
    if (rng.chance(30)) {
        const int groups = 1 + rng.below(2);
        for (int i = 0; i < groups; ++i) {
            const int g = rng.below(static_cast<int>(kLoadGroups.size()));
            bool known = false;
            // The same group may be drawn twice; it is listed once, so two draws can leave a
            // single missing group.
            for (int m : setup_.missingGroups) known = known || m == g;
            if (!known) setup_.missingGroups.push_back(g);
        }
    }
    setup_.designTime = rng.chance(3);
    const int w = rng.below(100);
    setup_.window = w < 85 ? 0 : w < 92 ? 1 : w < 97 ? 2 : 3;
    static const int ticks[] = {0, 0, 1, 17, 1000};
    setup_.ticksPerPeek = ticks[rng.below(5)];
    setup_.length = maxLength <= 1 ? 1 : 1 + rng.below(maxLength);
    crowded_ = rng.chance(20);
    // Shared by all bodies, so it needs the length first: 50 top-level steps allow 300 nested
    // ones. Without a limit, handlers whose steps raise more events could keep a program growing.
    nestedBudget_ = 4 * setup_.length + 100;
}

// Ids count from 1 and 0 stands for none, which is also the answer while nothing has been made.
// The counters never go down, so an id may belong to something already closed or dropped. With a
// count of 10 and no nil share, each of the last three comes up about 22 percent of the time, each
// other one 5.
int32_t Generator::pick(Rng& rng, int32_t count, int nilPercent) {
    if (count == 0 || rng.chance(nilPercent)) return 0;
    // The latest few are picked as often as all the others: what was just made is what a program uses.
    if (rng.chance(50)) return count - rng.below(count < 3 ? count : 3);
    return 1 + rng.below(count);
}

int32_t Generator::spriteOperand(Rng& rng, Context context, int nilPercent) {
    // The negative operands fall outside what pick returns, so they cannot be taken for an id.
    // They are used in the Collision context alone, at a quarter of the draws each.
    if (context == Context::Collision && rng.chance(50)) return rng.chance(50) ? -1 : -2;
    return pick(rng, sprites_, nilPercent);
}

// Adds up the weights, draws r below the total, then walks the table subtracting until r turns
// negative. At the top level of an uncrowded program, r from 0 to 9 gives NewPicture and 10 to 13
// NewString.
Op Generator::pickOp(Rng& rng, Context context, bool top) {
    int total = 0;
    // Called in both passes, so it must return the same number each time: it may not draw from rng
    // or change anything.
    auto weight = [&](const Weight& w) {
        if (w.op == Op::FillTile) return context == Context::PaintTile ? 16 : 0;
        if (w.op == Op::DrawTile) return context == Context::PaintTile ? 6 : 0;
        int n = top ? w.top : w.nested;
        if (w.op == Op::Drop && !drops_) n = 0;
        if (crowded_ && (w.op == Op::NewSprite || w.op == Op::NewPicture || w.op == Op::Attach)) n *= 4;
        // Fewer surfaces concentrate the extra sprites: 6 / 3 leaves 2 at the top level, and 1 / 3
        // leaves 0 in bodies, which then make no surfaces.
        if (crowded_ && w.op == Op::NewSurface) n /= 3;
        return n;
    };
    for (const Weight& w : kWeights) total += weight(w);
    int r = rng.below(total);
    for (const Weight& w : kWeights) {
        r -= weight(w);
        if (r < 0) return w.op;
    }
    return Op::Update;
}

Step Generator::next() {
    // Queued steps go out before anything new is drawn, so a group that depends on its own order
    // is never interrupted.
    if (!pending_.empty()) {
        Step s = pending_.front();
        pending_.pop_front();
        return s;
    }
    // A program starts by making something to work on.
    if (surfaces_ == 0 && top_.chance(60)) {
        Step s{Op::NewSurface};
        s.id = ++surfaces_;
        // The comma operator evaluates left to right, which fixes the order of the draws; as
        // arguments of one call their order would be up to the compiler.
        s.a = top_.range(0, 100), s.b = top_.range(0, 100), s.c = top_.range(16, 320), s.d = top_.range(16, 240);
        Step open{Op::Open};
        open.a = s.id;
        if (top_.chance(50)) {
            Step on{Op::OnEvent};
            on.id = ++owners_, on.a = s.id, on.b = static_cast<int>(Event::Collision);
            pending_.push_back(on);
            monitored_ = s.id;
        }
        // Open is queued after OnEvent so that the handler is in place when the surface opens.
        pending_.push_back(open);
        return s;
    }
    // Now and then a few overlapping sprites of different groups where collisions are watched for,
    // and a frame: the events that the program's Collision handler then gets.
    if (monitored_ && top_.chance(6)) {
        Step picture{Op::NewPicture};
        picture.id = ++pictures_;
        picture.a = top_.range(8, 30), picture.b = top_.range(8, 30);
        picture.c = static_cast<int>(top_.chance(70) ? Pattern::Solid : Pattern::Disc), picture.d = 0x2040C0;
        const int32_t x = top_.range(0, 100), y = top_.range(0, 100);
        const int n = top_.range(2, 4);
        for (int i = 0; i < n; ++i) {
            Step sprite{Op::NewSprite};
            sprite.id = ++sprites_;
            // Offsets differ by at most 6 while the picture is at least 8 each way, so the bounds
            // of all these sprites overlap.
            sprite.a = monitored_, sprite.b = picture.id, sprite.c = x + top_.range(0, 6), sprite.d = y + top_.range(0, 6);
            Step group{Op::SetSprite};
            // Property 3 is Group. i + 1 gives each sprite a group of its own; otherwise it gets
            // -1 to -3.
            group.a = sprite.id, group.b = 3, group.c = top_.chance(80) ? i + 1 : -1 - top_.below(3);
            pending_.push_back(sprite);
            pending_.push_back(group);
        }
        Step update{Op::Update};
        update.a = monitored_;
        pending_.push_back(update);
        // The picture goes first because the queued sprites refer to its id; the update comes
        // last, when all of them have their groups.
        return picture;
    }
    // Posted serves for the top level too, as it allows neither tile drawing nor the negative
    // collision operands.
    return step(top_, Context::Posted, true);
}

// The key selects the random stream, while the ids and the budget are shared with the rest of the
// program: operands are picked from what exists when the body is made.
std::vector<Step> Generator::body(BodyKey key, Context context) {
    std::vector<Step> steps;
    // Both halves go through uint32_t first, since a negative second value would otherwise be
    // sign-extended over the first.
    Rng rng(seed_ * 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(key.first)) << 32 | uint32_t(key.second)) * 0xD1B54A32D192ED03ull);
    // About half the bodies are empty, and all of them once the budget is spent, which brings
    // nested events to an end.
    if (nestedBudget_ <= 0 || rng.chance(context == Context::PaintTile ? 50 : 55)) return steps;
    const int n = 1 + rng.below(4);
    for (int i = 0; i < n && nestedBudget_ > 0; ++i, --nestedBudget_) steps.push_back(step(rng, context, false));
    return steps;
}

Step Generator::step(Rng& rng, Context context, bool top) {
    Step s{pickOp(rng, context, top)};
    switch (s.op) {
        case Op::NewPicture: {
            s.id = ++pictures_;
            const int kind = rng.below(100);
            if (kind < 70) s.a = rng.range(1, 40), s.b = rng.range(1, 40);
            else if (kind < 78) s.a = 0, s.b = 0;
            else if (kind < 83) s.a = 1, s.b = 1;
            else if (kind < 87) s.a = 2000, s.b = 10;
            else if (kind < 91) s.a = 10, s.b = 2000;
            else if (kind < 93) s.a = 64, s.b = 64;
            else if (kind < 95) {
                static const int32_t wide[][2] = {{40000, 2}, {2, 40000}, {32767, 1}, {32768, 1}, {1, 32768}};
                const int w = rng.below(5);
                s.a = wide[w][0], s.b = wide[w][1];
            }
            else if (rng.chance(50)) s.a = 0, s.b = rng.range(1, 9);
            else s.a = rng.range(1, 9), s.b = 0;
            s.c = rng.below(static_cast<int>(Pattern::Count));
            s.d = static_cast<int32_t>(colour(rng));
            break;
        }
        case Op::NewString: {
            s.id = ++strings_;
            const int kind = rng.below(100);
            s.a = static_cast<int>(kind < 15 ? Text::Empty : kind < 40 ? Text::Word : kind < 55 ? Text::ZeroInside
                                   : kind < 75 ? Text::Percent : kind < 80 ? Text::Long : Text::Bytes);
            if (s.a == static_cast<int>(Text::Long)) s.b = rng.chance(70) ? rng.range(600001, 602000) : rng.range(524285, 524290);
            if (s.a == static_cast<int>(Text::Bytes)) s.b = rng.range(0, 300);
            break;
        }
        case Op::NewSurface: {
            s.id = ++surfaces_;
            s.a = controlPlace(rng), s.b = controlPlace(rng), s.c = controlSize(rng), s.d = controlSize(rng);
            if (top && rng.chance(40)) {
                Step on{Op::OnEvent};
                on.id = ++owners_, on.a = s.id, on.b = static_cast<int>(Event::Collision);
                pending_.push_back(on);
                monitored_ = s.id;
            }
            if (top && rng.chance(80)) {
                Step open{Op::Open};
                open.a = s.id;
                pending_.push_back(open);
            }
            break;
        }
        case Op::Open: case Op::CloseSurface: case Op::Redraw: case Op::Update:
            s.a = pick(rng, surfaces_, 0);
            break;
        case Op::PostPaint: case Op::Pump: break;
        case Op::NewSprite:
            s.id = ++sprites_;
            // Sprites gather where collisions are watched for.
            s.a = monitored_ && rng.chance(50) ? monitored_ : pick(rng, surfaces_, 0);
            s.b = pick(rng, pictures_, 5);
            // Close together, so that they overlap and collide.
            s.c = rng.chance(60) ? rng.range(0, 60) : spriteValue(rng, 0);
            s.d = rng.chance(60) ? rng.range(0, 60) : spriteValue(rng, 1);
            // A program gives most of its sprites a group, which is what makes them collide.
            if (top && rng.chance(70)) {
                Step group{Op::SetSprite};
                group.a = s.id, group.b = 3, group.c = rng.chance(85) ? rng.range(-3, 3) : extreme(rng);
                pending_.push_back(group);
            }
            if (top && pictures_ == 0) {
                Step picture{Op::NewPicture};
                picture.id = ++pictures_;
                picture.a = rng.range(4, 40), picture.b = rng.range(4, 40);
                picture.c = static_cast<int>(Pattern::Solid), picture.d = static_cast<int32_t>(colour(rng) & 0x7F7F7F);
                s.b = picture.id;
                pending_.push_front(s);
                return picture;
            }
            break;
        case Op::MakeSprite: s.id = ++sprites_; break;
        case Op::SetSprite:
            s.a = spriteOperand(rng, context, 0), s.b = rng.below(kSpriteIntCount), s.c = spriteValue(rng, s.b);
            break;
        case Op::SetSpriteImage: s.a = spriteOperand(rng, context, 0), s.b = pick(rng, pictures_, 15); break;
        case Op::GetSprite: s.a = spriteOperand(rng, context, 0), s.b = rng.below(kSpritePropertyCount); break;
        case Op::CloseSprite: s.a = spriteOperand(rng, context, 0); break;
        case Op::SetSurface: {
            s.a = pick(rng, surfaces_, 0);
            s.b = rng.below(kSurfaceIntCount);
            s.c = surfaceValue(rng, s.b);
            break;
        }
        case Op::SetBackdrop: s.a = pick(rng, surfaces_, 0), s.b = pick(rng, pictures_, 20); break;
        case Op::GetSurface: s.a = pick(rng, surfaces_, 0), s.b = rng.below(kSurfacePropertyCount); break;
        case Op::Attach: s.a = pick(rng, surfaces_, 0), s.b = spriteOperand(rng, context, 10); break;
        case Op::Run:
            s.a = pick(rng, surfaces_, 0), s.b = rng.below(3), s.c = rng.range(1, 8), s.d = rng.chance(20) ? 1 : 0;
            break;
        case Op::Stop: s.a = pick(rng, surfaces_, 0), s.b = rng.chance(30) ? 1 : 0; break;
        case Op::Scroll: s.a = pick(rng, surfaces_, 0), s.b = scrollAmount(rng), s.c = scrollAmount(rng); break;
        case Op::KeyTest: {
            const int k = rng.below(100);
            s.a = pick(rng, surfaces_, 0);
            s.b = k < 40 ? rng.range(0, 127) : k < 60 ? rng.range(0, 255) : k < 90 ? extreme(rng) : rng.range(256, 1000);
            break;
        }
        case Op::SetKey: s.a = rng.range(1, 255), s.b = rng.below(2); break;
        case Op::SetMouse: s.a = rng.below(2); break;
        case Op::OnEvent: s.id = ++owners_, s.a = pick(rng, surfaces_, 0), s.b = rng.below(kEvents); break;
        case Op::RemoveEvent: s.a = pick(rng, surfaces_, 0), s.b = rng.below(kEvents); break;
        case Op::Post: s.id = ++owners_; break;
        case Op::Missing: s.a = rng.below(kToggledEntryCount), s.b = rng.chance(60) ? 1 : 0; break;
        case Op::FailNewPicture: case Op::FailGraphics: s.a = rng.chance(40) ? 1 : 0; break;
        case Op::NewQuorlin: s.id = ++quorlins_; break;
        case Op::SetStr: s.a = pick(rng, quorlins_, 0), s.b = pick(rng, strings_, 20); break;
        case Op::GetStr: s.a = pick(rng, quorlins_, 0); break;
        case Op::Drelbo: s.a = pick(rng, strings_, 15); break;
        case Op::FillTile:
            s.a = value(rng, -80, 140, 30), s.b = value(rng, -80, 140, 30);
            s.c = value(rng, -10, 100, 30), s.d = value(rng, -10, 100, 30);
            s.e = static_cast<int32_t>(colour(rng));
            break;
        case Op::Drop: {
            s.a = rng.below(static_cast<int>(Dropped::Count));
            const int32_t counts[] = {sprites_, pictures_, strings_, surfaces_, quorlins_};
            s.b = pick(rng, counts[s.a], 0);
            break;
        }
        case Op::Place:
            s.a = pick(rng, surfaces_, 0);
            s.b = controlPlace(rng), s.c = controlPlace(rng), s.d = controlSize(rng), s.e = controlSize(rng);
            break;
        case Op::DrawTile: s.a = pick(rng, pictures_, 0), s.b = value(rng, -40, 100, 20), s.c = value(rng, -40, 100, 20); break;
        case Op::FailGdi: {
            s.a = rng.below(static_cast<int>(GdiKind::Count));
            const int when = rng.below(100);
            s.b = static_cast<int>(when < 25 ? GdiWhen::Always : when < 60 ? GdiWhen::Nth : GdiWhen::AtRandom);
            s.c = s.b == static_cast<int>(GdiWhen::Nth) ? rng.range(1, 60) : rng.range(1, 40);
            s.d = static_cast<int32_t>(rng.next() & 0x7FFFFFFF);
            break;
        }
        case Op::StopGdi: break;
        case Op::Count: break;
    }
    // A Quorlin and a string to give it come with the first string or Quorlin step.
    if (top && (s.op == Op::SetStr || s.op == Op::GetStr) && quorlins_ == 0) {
        Step q{Op::NewQuorlin};
        q.id = ++quorlins_;
        s.a = q.id;
        pending_.push_back(s);
        return q;
    }
    return s;
}

}  // namespace fuzz
