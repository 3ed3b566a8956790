// One sequence against a fresh host: each step through the records, handlers and posted calls that
// take nested steps, Runs that always end, and at the end every object closed, given back and checked.
#include "Runner.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#ifndef _WIN32
#include <standin/extras.h>
#endif

namespace fuzz {

#ifndef _WIN32
static_assert(static_cast<int>(GdiKind::Count) == standin::kGdiCallKinds, "the fuzzer's GDI kinds are the stand-in's");
#endif

// Counts every step that exec takes up, including those that perform then leaves out. Nothing here
// resets it, so it runs on from one sequence to the next; volatile makes each increment a real
// store.
volatile uint64_t gStepsTaken = 0;
// When set, SetBackdrop steps with a very small picture are left out; a nil backdrop still goes
// through.
bool gNoTinyBackdrops = false;

namespace {

// The host takes property values and arguments as integers of pointer size, so references go
// through this cast; a null one stands for nil.
intptr_t word(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Budgets of one sequence: past them it is taken to hang.
constexpr uint64_t kMaxCalls = 2000000;
// Steps and turns have separate budgets because a Run can go round for ever without taking a
// single step; only the posted ticks notice that.
constexpr uint64_t kMaxTurns = 5000000;

// Any number outside Event gets Posted, the context that offers neither graphics nor event
// sprites.
Context contextOf(int event) {
    switch (static_cast<Event>(event)) {
        case Event::PaintTile: return Context::PaintTile;
        case Event::NextFrame: return Context::NextFrame;
        case Event::Collision: return Context::Collision;
    }
    return Context::Posted;
}

}  // namespace

// Each echoed line is flushed at once, and steps are announced before they are carried out, so if
// the process dies the last line shown names the step it was in.
void Trace::line(int depth, const std::string& text) {
    lines.push_back(std::string(static_cast<size_t>(2 * depth), ' ') + text);
    if (echo) {
        std::fprintf(stdout, "%s\n", lines.back().c_str());
        std::fflush(stdout);
    }
}

// Works from the stored lines, so the trace can be printed after the event whether or not it was
// echoed.
void Trace::print(std::FILE* out) const {
    for (const std::string& l : lines) {
        std::fputs("  ", out);
        std::fputs(l.c_str(), out);
        std::fputc('\n', out);
    }
    std::fflush(out);
}

// With a generator, steps are made while the sequence runs and are added to the caller's program;
// with null, the program is replayed as it stands. The program and the trace are held by reference
// and must outlive the runner.
Runner::Runner(Program& program, Generator* generator, Trace& trace, FatalHandler fatal,
               std::function<void(const std::string&)> record)
    : program_(program), generator_(generator), trace_(trace), fatal_(std::move(fatal)), record_(std::move(record)) {}

// Only the first failure is kept, since later ones may be mere consequences of it. The trace gets
// its first line, the failure text gets all of it.
void Runner::fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    failure_ = why;
    trace_.line(depth_, "!! " + why.substr(0, why.find('\n')));
}

// The host's list of errors only needs reading from errorsSeen_ onwards: with 2 seen and 4 in the
// list, entries 2 and 3 are joined and the mark moves to 4. So each error is blamed on the step
// after which it first showed.
void Runner::checkErrors(const std::string& after) {
    const auto& errors = host_->protocolErrors();
    if (errors.size() > errorsSeen_) {
        std::string all;
        for (size_t i = errorsSeen_; i < errors.size(); ++i) all += (all.empty() ? "" : "\n") + errors[i];
        errorsSeen_ = errors.size();
        fail("protocol error: " + all + "\n(after: " + after + ")");
    }
}

// False means that the id was never made. True may still leave out null, for id 0, for an object
// the host failed to make or for one that was dropped, so callers that need a real object test
// both.
bool Runner::lookup(const std::map<int32_t, hostsim::Ref>& table, int32_t id, hostsim::Ref& out) const {
    if (id == 0) {
        out = nullptr;
        return true;
    }
    auto it = table.find(id);
    if (it == table.end()) return false;
    out = it->second;
    return true;
}

// Negative operands have a meaning only inside a Collision body; at the top level frame is null
// and the step is left out. An event sprite that is null also gives false, unlike operand 0, which
// is a valid nil.
bool Runner::spriteRef(int32_t operand, const Frame* frame, hostsim::Ref& out) const {
    if (operand < 0) {
        if (!frame || frame->context != Context::Collision) return false;
        out = operand == -1 ? frame->s1 : frame->s2;
        return out != nullptr;
    }
    return lookup(sprites_, operand, out);
}

// Dropped sprites stay in the table as null entries; the extra test on ref keeps a null sprite
// from matching one of them and being printed with its number.
std::string Runner::spriteName(hostsim::Ref sprite) const {
    for (const auto& [id, ref] : sprites_)
        if (ref == sprite && ref) return "sprite#" + std::to_string(id);
    return sprite ? "an unknown sprite" : "nil";
}

// The sequence runs in a function of its own so that the host, a local there, is destroyed before
// the second count is taken. The counts are not compared after another failure, which would
// explain any difference.
Outcome Runner::run() {
#ifndef _WIN32
    // Once the host has let go of everything, so has the plug-in: the GDI objects are as before.
    const standin::GdiObjectCounts before = standin::gdiObjectCounts();
    runOnHost();
    const standin::GdiObjectCounts after = standin::gdiObjectCounts();
    if (!failed_ && after != before)
        fail("GDI objects left behind\n" + describe(after) + " alive after the sequence, " + describe(before) + " before it");
#else
    runOnHost();
#endif
    return {failed_, failure_, calls_};
}

// The entries have to be marked missing before the plug-ins are loaded. The host lives on this
// stack frame, so host_ is valid only until the function returns.
void Runner::runOnHost() {
    hostsim::Host host;
    host_ = &host;
    const Setup& setup = program_.setup;
    for (int g : setup.missingGroups) {
        for (const char* entry : kLoadGroups[static_cast<size_t>(g)].entries) host.setMissing(entry);
        // Both flags can only go from true to false here. They later decide which drops are
        // allowed, whether a string that was read is released and whether the final report counts.
        objectLocks_ = objectLocks_ && g != kObjectLocks;
        stringLocks_ = stringLocks_ && g != kStringLocks;
    }
    host.setRuntime(!setup.designTime);
    trace_.line(0, describeSetup(setup));
    try {
        host.loadPlugin("tarnwick");
        host.loadPlugin("quorlin");
#ifndef _WIN32
        standin::setTicksPerPeekMessage(static_cast<DWORD>(setup.ticksPerPeek));
#endif
        const Window& w = kWindows[setup.window];
        if (w.width) host.openWindow(w.width, w.height);
    } catch (const std::exception& e) {
        fail(std::string("exception: ") + e.what() + "\n(while loading the plug-ins)");
    }
    checkErrors("loading the plug-ins");
    // While generating, each step is stored and handed to record_ before it is carried out, so a
    // crash inside the step leaves it on record. A load failure keeps both loops from taking any
    // step, yet finish still runs.
    if (generator_) {
        if (record_) record_(serialise(setup, program_.seed));
        for (int i = 0; i < setup.length && !failed_; ++i) {
            const Step s = generator_->next();
            program_.bodies[kTop].push_back(s);
            if (record_) record_(serialise(kTop, s));
            exec(s, nullptr);
        }
    } else {
        // Replays only what is in the program: a handler call or posted call with no recorded body
        // does nothing.
        const std::vector<Step> top = program_.bodies[kTop];
        for (const Step& s : top) {
            if (failed_) break;
            exec(s, nullptr);
        }
    }
    try {
        finish();
    } catch (const std::exception& e) {
        fail(std::string("exception: ") + e.what() + "\n(at the end of the sequence)");
    }
    host_ = nullptr;
}

// The one gate for every step, nested or not: after a failure, or once the end has begun, nothing
// more is carried out. Nested steps come through here too and are checked first, so an error is
// blamed on the innermost step that caused it.
void Runner::exec(const Step& step, const Frame* frame) {
    if (failed_ || ending_) return;
    ++gStepsTaken;
    if (calls_ > kMaxCalls) fatal_("hang: more than " + std::to_string(kMaxCalls) + " steps in one sequence");
    try {
        perform(step, frame);
    } catch (const std::exception& e) {
        fail(std::string("exception: ") + e.what() + "\n(in: " + describe(step) + ")");
    }
    if (!failed_) checkErrors(describe(step));
    // The stand-in keeps every line written; what the plug-ins write is not checked here.
    host_->clearDebugOutput();
}

// Works in two parts: the first switch handles steps that need no surface or find their objects
// themselves, and the rest fall through to a shared surface lookup and a second switch. Each case
// checks its operands before say(), so a step left out costs no call and leaves no trace line;
// that lets steps be taken out of a program without breaking those after them.
void Runner::perform(const Step& s, const Frame* frame) {
    hostsim::Host& host = *host_;
    hostsim::Ref c = nullptr, sp = nullptr, pic = nullptr, str = nullptr, q = nullptr;
    // Every step that is taken says so first: it is one call, and one line of the trace.
    auto say = [&] {
        ++calls_;
        trace_.line(depth_, describe(s));
        // Steps that need their event's graphics or sprites mean nothing out of it.
        const bool needsFrame = s.op == Op::FillTile || s.op == Op::DrawTile || (s.a < 0 && s.op >= Op::SetSprite && s.op <= Op::CloseSprite) ||
                                (s.op == Op::Attach && s.b < 0);
        // Reported under the top-level key even when the step ran inside a handler: the steps come
        // out as one flat list in the order they were carried out. Steps tied to an event are held
        // back, since at the top level they would be left out.
        if (executed_ && !needsFrame) executed_(serialise(kTop, s));
    };
    // Each step names the objects it works on; one that was never made (the step that made it was
    // taken out) leaves the step out too.
    switch (s.op) {
        case Op::NewPicture: {
            say();
            hostsim::Ref p = host.newPicture(s.a, s.b);
            if (p) {
                // held_ has one entry for each reference the program owns, and finish releases
                // each entry once; whatever adds or gives back a reference has to keep it in step.
                held_.push_back(p);
                host.fillPicture(p, [&](int x, int y) { return pictureColour(s, x, y); });
            }
            // Stored even when null, as after FailNewPicture: later steps then find the id and
            // treat it as nil, or leave themselves out.
            pictures_[s.id] = p;
            return;
        }
        case Op::NewString: {
            say();
            hostsim::Ref r = host.newString(stringContent(s));
            held_.push_back(r);
            strings_[s.id] = r;
            return;
        }
        case Op::NewSurface: {
            say();
            hostsim::Ref r = host.newInstance("SpriteSurface");
            held_.push_back(r);
            surfaces_[s.id] = r;
            host.setBounds(r, s.a, s.b, s.c, s.d);
            return;
        }
        case Op::MakeSprite: {
            say();
            hostsim::Ref r = host.newInstance("Sprite");
            held_.push_back(r);
            sprites_[s.id] = r;
            return;
        }
        case Op::NewQuorlin: {
            say();
            hostsim::Ref r = host.newInstance("Quorlin");
            held_.push_back(r);
            quorlins_[s.id] = r;
            return;
        }
        case Op::PostPaint: say(); host.postPaint(); return;
        case Op::Pump:
            // Only a host's own loop, outside any Run, pumps until the queue is empty.
            if (runs_ > 0) return;
            say();
            host.pumpMessages();
            return;
        case Op::SetKey: say(); host.setKey(s.a, s.b != 0); return;
        case Op::SetMouse: say(); host.setMouseButton(s.a != 0); return;
        case Op::Post: {
            say();
            const int32_t id = s.id;
            // The id is copied because the step may be gone when the call is dispatched. Call
            // number 0 keeps the key apart from handler calls, which count from 1, and makes a
            // call posted twice run the same body twice.
            host.post([this, id] { runBody({id, 0}, Frame{Context::Posted}, "call#" + std::to_string(id) + " dispatched:"); });
            return;
        }
        case Op::Missing:
            if (s.a < 0 || s.a >= kToggledEntryCount) return;
            say();
            host.setMissing(kToggledEntries[s.a], s.b != 0);
            return;
        case Op::FailGdi:
        case Op::StopGdi:
#ifndef _WIN32
            if (s.op == Op::FailGdi && (s.a < 0 || s.a >= static_cast<int>(GdiKind::Count) || s.b < 0 || s.b >= static_cast<int>(GdiWhen::Count)))
                return;
            say();
            if (s.op == Op::StopGdi) {
                standin::stopGdiFailures();
            } else {
                const auto when = static_cast<GdiWhen>(s.b);
                // A negative count becomes 0 here, since the cast to unsigned would turn it into a
                // huge one.
                const unsigned n = s.c < 0 ? 0u : static_cast<unsigned>(s.c);
                standin::failGdiCalls(static_cast<standin::GdiCall>(s.a), when == GdiWhen::Always ? standin::GdiFailure::always()
                                                                     : when == GdiWhen::Nth  ? standin::GdiFailure::onCall(n)
                                                                                             : standin::GdiFailure::atRandom(static_cast<uint32_t>(s.d), n));
            }
#endif
            return;
        case Op::FailNewPicture: say(); host.failNewPicture(s.a != 0); return;
        case Op::FailGraphics: say(); host.failPictureGraphics(s.a != 0); return;
        case Op::SetStr:
            if (!lookup(quorlins_, s.a, q) || !q || !lookup(strings_, s.b, str)) return;
            say();
            host.set(q, "Str", word(str));
            return;
        case Op::GetStr: {
            if (!lookup(quorlins_, s.a, q) || !q) return;
            say();
            auto r = reinterpret_cast<hostsim::Ref>(host.get(q, "Str"));
            // The read hands the host a lock of its own, which a host without string locks never got.
            if (r && stringLocks_) host.release(r);
            return;
        }
        case Op::Drelbo:
            if (!lookup(strings_, s.a, str)) return;
            say();
            host.callGlobal("DrelboString", {word(str)});
            return;
        case Op::Drop: {
            // Nothing of the program's is on the stack at the top level, so what it lets go of may go.
            if (depth_ > 0 || runs_ > 0 || s.a < 0 || s.a >= static_cast<int>(Dropped::Count)) return;
            // A host without locks cannot keep alive what the plug-in still uses: nothing is dropped there.
            if (!(s.a == static_cast<int>(Dropped::String) ? stringLocks_ : objectLocks_)) return;
            // The tables must stand in the order of enum Dropped, whose number picks one of them.
            std::map<int32_t, hostsim::Ref>* tables[] = {&sprites_, &pictures_, &strings_, &surfaces_, &quorlins_};
            auto& table = *tables[s.a];
            auto it = table.find(s.b);
            if (it == table.end() || !it->second) return;
            hostsim::Ref r = it->second;
            say();
            switch (static_cast<Dropped>(s.a)) {
                case Dropped::Sprite: host.call(r, "Close"); break;
                // As a host closes a control once, when its window goes, and then lets it go.
                case Dropped::Surface:
                    if (!closed_.count(s.b)) host.behave(r, host::kCloseSlot);
                    break;
                case Dropped::Quorlin: host.set(r, "Str", 0); break;
                default: break;
            }
            // The entry is set to null, not erased, so later steps that name the id see nil and
            // the closes at the end pass over it.
            it->second = nullptr;
            // Taking the reference out of held_ before releasing it keeps finish from giving it
            // back a second time.
            held_.erase(std::find(held_.begin(), held_.end(), r));
            host.release(r);
            return;
        }
        case Op::FillTile:
            if (!frame || frame->context != Context::PaintTile || !frame->graphics) return;
            say();
            host.fillRect(frame->graphics, s.a, s.b, s.c, s.d, static_cast<uint32_t>(s.e));
            return;
        case Op::DrawTile:
            if (!frame || frame->context != Context::PaintTile || !frame->graphics || !lookup(pictures_, s.a, pic) || !pic) return;
            say();
            host.drawPicture(frame->graphics, pic, s.b, s.c);
            return;
        case Op::SetSprite: case Op::SetSpriteImage: case Op::GetSprite: case Op::CloseSprite:
            if (!spriteRef(s.a, frame, sp) || !sp) return;
            if (s.op == Op::SetSpriteImage && !lookup(pictures_, s.b, pic)) return;
            // Writing stops at the numeric properties, indices 0 to 5, while reading may also
            // reach Image at 6.
            if ((s.op == Op::SetSprite && (s.b < 0 || s.b >= kSpriteIntCount)) || (s.op == Op::GetSprite && (s.b < 0 || s.b >= kSpritePropertyCount)))
                return;
            say();
            if (s.op == Op::SetSprite) host.set(sp, kSpriteProperties[s.b], s.c);
            if (s.op == Op::SetSpriteImage) host.set(sp, "Image", word(pic));
            if (s.op == Op::GetSprite) host.get(sp, kSpriteProperties[s.b]);
            if (s.op == Op::CloseSprite) host.call(sp, "Close");
            return;
        default: break;
    }
    // The rest work on a surface.
    if (!lookup(surfaces_, s.a, c) || !c) return;
    switch (s.op) {
        // Opening takes the surface out of closed_, so a Drop after a close and a reopen closes it
        // once more.
        case Op::Open: say(); host.behave(c, host::kOpenSlot); closed_.erase(s.a); return;
        case Op::CloseSurface: say(); host.behave(c, host::kCloseSlot); closed_.insert(s.a); return;
        case Op::Redraw: say(); host.behave(c, host::kRedrawSlot); return;
        case Op::Update: say(); host.call(c, "Update"); return;
        case Op::NewSprite: {
            if (!lookup(pictures_, s.b, pic)) return;
            say();
            // The reference that comes back belongs to the program and is added to held_; a null
            // result is kept under the id, so later steps on that sprite are left out.
            auto r = reinterpret_cast<hostsim::Ref>(host.call(c, "NewSprite", {word(pic), s.c, s.d}));
            if (r) held_.push_back(r);
            sprites_[s.id] = r;
            return;
        }
        case Op::SetSurface:
            if (s.b < 0 || s.b >= kSurfaceIntCount) return;
            say();
            host.set(c, kSurfaceProperties[s.b], s.c);
            return;
        case Op::SetBackdrop:
            if (!lookup(pictures_, s.b, pic)) return;
            // The area is worked out in 64 bits so that large sizes cannot overflow: 3 x 5 is 15
            // and left out, 4 x 4 is 16 and taken.
            if (gNoTinyBackdrops && pic && int64_t{host.width(pic)} * host.height(pic) < 16) return;
            say();
            host.set(c, "Backdrop", word(pic));
            return;
        case Op::GetSurface:
            if (s.b < 0 || s.b >= kSurfacePropertyCount) return;
            say();
            host.get(c, kSurfaceProperties[s.b]);
            return;
        case Op::Attach:
            // A null sprite is allowed through for operand 0, so Attach(nil) is tried as well.
            if (!spriteRef(s.b, frame, sp)) return;
            say();
            host.call(c, "Attach", {word(sp)});
            return;
        case Op::Run: say(); runLoop(s, c); return;
        case Op::Place: say(); host.setBounds(c, s.b, s.c, s.d, s.e); return;
        case Op::Stop: say(); host.call(c, s.b ? "Close" : "Stop"); return;
        case Op::Scroll: say(); host.call(c, "Scroll", {s.b, s.c}); return;
        case Op::KeyTest: say(); host.call(c, "KeyTest", {s.b}); return;
        case Op::OnEvent:
            if (s.b < 0 || s.b >= kEvents) return;
            say();
            install(s.id, s.a, s.b);
            return;
        case Op::RemoveEvent:
            if (s.b < 0 || s.b >= kEvents) return;
            say();
            host.removeEvent(c, kEventNames[s.b]);
            installed_.erase({s.a, s.b});
            return;
        default: return;
    }
}

// The surface must be in surfaces_, which perform has checked; at() would throw otherwise. A
// handler put on the same event takes over the installed_ entry, while the earlier one stays in
// handlers_. The call count starts from zero.
void Runner::install(int32_t handler, int32_t surface, int event) {
    hostsim::Ref c = surfaces_.at(surface);
    // The callback carries only the handler's id, and fire looks it up anew, so a callback that
    // outlives its entry finds nothing and returns.
    host_->onEvent(c, kEventNames[event], [this, handler](const std::vector<intptr_t>& args) { fire(handler, args); });
    handlers_[handler] = Handler{surface, event};
    installed_[{surface, event}] = handler;
}

void Runner::fire(int32_t id, const std::vector<intptr_t>& args) {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return;
    Handler& h = it->second;
    // Calls are numbered from 1, and the number is part of the body's key, so each call of one
    // handler can have steps of its own.
    const int32_t call = ++h.calls;
    Frame frame{contextOf(h.event)};
    std::string header = "handler#" + std::to_string(id) + " call " + std::to_string(call) + " (surface#" +
                         std::to_string(h.surface) + " " + kEventNames[h.event];
    // Unless the arguments have the expected count, graphics stays null and steps that draw are
    // left out.
    if (frame.context == Context::PaintTile && args.size() == 3) {
        frame.graphics = reinterpret_cast<hostsim::Ref>(args[0]);
        header += ", column " + describeValue(static_cast<int32_t>(args[1])) + ", row " + describeValue(static_cast<int32_t>(args[2]));
    }
    if (frame.context == Context::Collision && args.size() == 2) {
        frame.s1 = reinterpret_cast<hostsim::Ref>(args[0]);
        frame.s2 = reinterpret_cast<hostsim::Ref>(args[1]);
        header += ": s1 " + spriteName(frame.s1) + ", s2 " + spriteName(frame.s2);
    }
    // Copied before the body runs, because a nested step may install the same handler id again and
    // overwrite what h refers to.
    const int32_t surface = h.surface;
    // Handlers that runLoop adds for itself have negative ids: they have no body and serve only to
    // count frames.
    if (id > 0) runBody({id, call}, frame, header + "):");
    if (frame.context != Context::NextFrame) return;
    // A Run stopped by its NextFrame handler: that handler calls Stop once it has seen enough frames.
    for (const auto& g : std::vector<std::shared_ptr<Guard>>(guards_)) {
        // The loop walks a copy of guards_, since stopping a Run can lead to changes in the list.
        // The order of the tests matters: a frame is counted only for a guard that is still
        // active, on this surface and stopped by its handler. With n = 3 the third frame stops the
        // Run, and later frames no longer match.
        if (g->done || g->surface != surface || g->how != StopBy::Handler || ++g->frames != g->n) continue;
        trace_.line(depth_, "[frame " + std::to_string(g->n) + ": NextFrame stops surface#" + std::to_string(surface) + "]");
        try {
            host_->call(g->control, g->byClose ? "Close" : "Stop");
        } catch (const std::exception& e) {
            fail(std::string("exception: ") + e.what() + "\n(NextFrame stopping the Run)");
        }
    }
}

// Makes a body the first time it is needed and keeps it, so a later dispatch under the same key
// takes the same steps. All its steps are recorded before the first is taken. Past kMaxDepth
// bodies do nothing, which bounds handlers that set off further handlers.
void Runner::runBody(BodyKey key, const Frame& frame, const std::string& header) {
    if (failed_ || ending_ || depth_ >= kMaxDepth) return;
    auto it = program_.bodies.find(key);
    if (it == program_.bodies.end()) {
        if (!generator_) return;
        std::vector<Step> steps = generator_->body(key, frame.context);
        for (const Step& s : steps)
            if (record_) record_(serialise(key, s));
        it = program_.bodies.emplace(key, std::move(steps)).first;
    }
    const std::vector<Step> steps = it->second;  // a copy: nested bodies are added to the map meanwhile
    if (steps.empty()) return;
    trace_.line(depth_, header);
    ++depth_;
    for (const Step& s : steps) exec(s, &frame);
    --depth_;
}

// The callback shares ownership of the guard, which may still be waiting in the queue after
// runLoop has returned.
void Runner::postTick(const std::shared_ptr<Guard>& guard) {
    host_->post([this, guard] { tick(guard); });
}

// One turn of some run loop took this posted call: the guard of one Run counts it and, when the
// time comes, stops that Run as its step says, or at the latest after kFallbackTurns more.
void Runner::tick(const std::shared_ptr<Guard>& g) {
    // Returning without posting again is what ends the chain of ticks once the Run is over.
    if (g->done) return;
    if (++turns_ > kMaxTurns) fatal_("hang: more than " + std::to_string(kMaxTurns) + " run loop turns in one sequence");
    ++g->turns;
    const std::string surface = "surface#" + std::to_string(g->surface);
    try {
        // After a failure the count jumps straight to the fallback, so a Run due to stop at turn
        // 500 is told to stop on this turn. The count only moves forwards.
        if (failed_ && g->turns < g->n + kFallbackTurns) g->turns = g->n + kFallbackTurns;  // no reason to go on
        if (g->how == StopBy::Post && g->turns == g->n) {
            trace_.line(depth_, "[turn " + std::to_string(g->turns) + ": a posted call stops " + surface + "]");
            host_->call(g->control, g->byClose ? "Close" : "Stop");
        }
        // Here the Run is not told to stop: the button goes down and the Run has to notice it. The
        // mouse flag tells runLoop to let the button up again afterwards.
        if (g->how == StopBy::Mouse && g->turns == g->n) {
            trace_.line(depth_, "[turn " + std::to_string(g->turns) + ": the mouse button goes down]");
            host_->setMouseButton(true);
            g->mouse = true;
        }
        // From then on every turn stops it: a handler may have run the surface anew since the last Stop
        // (a Run reached from the layout of another Run of the same surface starts a loop of its own).
        if (g->turns >= g->n + kFallbackTurns) {
            // Traced on the first fallback turn only, although Stop is called on each one from
            // then on.
            if (g->turns == g->n + kFallbackTurns && !failed_)
                trace_.line(depth_, "[turn " + std::to_string(g->turns) + ": the Run is still going; posted calls stop " + surface + " from now on]");
            host_->call(g->control, "Stop");
        }
    } catch (const std::exception& e) {
        fail(std::string("exception: ") + e.what() + "\n(a posted call stopping the Run of " + surface + ")");
    }
    // Measured from the first fallback turn: if Stop has been called on kHangTurns turns and the
    // Run still goes on, it counts as hung.
    if (g->turns > g->n + kFallbackTurns + kHangTurns)
        fatal_("hang: " + surface + ".Run goes on " + std::to_string(kHangTurns) + " turns of Stop on every turn");
    // Posts itself once more, so a guard has one tick waiting at a time and counts about one for
    // each turn of the loop.
    postTick(g);
}

// Sets up everything that will end the Run before starting it, because the call to Run comes back
// only once the Run is over. Handlers may start Runs inside it; each gets a guard of its own. A
// count below 1 is raised to 1, as the turns and frames are compared after they go up from 0.
void Runner::runLoop(const Step& s, hostsim::Ref control) {
    auto g = std::make_shared<Guard>(Guard{s.a, control, static_cast<StopBy>(s.b), s.c < 1 ? 1 : s.c, s.d != 0});
    int32_t temp = 0;
    const std::pair<int32_t, int> nextFrame{s.a, static_cast<int>(Event::NextFrame)};
    // Stopped by a handler: a program that has no NextFrame handler gets one for this Run.
    if (g->how == StopBy::Handler && !installed_.count(nextFrame)) {
        // Temporary ids count down from -1, so they cannot collide with the ids of steps, which
        // start at 1, and 0 is left to mean that no handler was added.
        temp = --tempHandlers_;
        host_->onEvent(control, "NextFrame", [this, temp](const std::vector<intptr_t>& args) { fire(temp, args); });
        handlers_[temp] = Handler{s.a, static_cast<int>(Event::NextFrame)};
        installed_[nextFrame] = temp;
    }
    guards_.push_back(g);
    postTick(g);
    // While runs_ is above zero, Pump and Drop steps are left out.
    ++runs_;
    try {
        host_->call(control, "Run");
    } catch (...) {
        --runs_;
        // Marking the guard done disarms it: its waiting tick posts no more, and fire passes over
        // it. The exception then goes on to exec, which records it as the failure of this step.
        g->done = true;
        throw;
    }
    --runs_;
    g->done = true;
    guards_.erase(std::find(guards_.begin(), guards_.end(), g));
    if (temp) {
        auto it = installed_.find(nextFrame);
        // A step taken during the Run may have put its own NextFrame handler on the surface or
        // removed this one; only a handler that is still ours is taken off the control.
        if (it != installed_.end() && it->second == temp) {
            host_->removeEvent(control, "NextFrame");
            installed_.erase(it);
        }
        handlers_.erase(temp);
    }
    // Only a button that this Run's guard pressed is let up; one pressed by a SetMouse step stays
    // down.
    if (g->mouse) host_->setMouseButton(false);
}

// Brings the host back to a state in which everything can be given back: failures are switched off
// and the queue is emptied first, then objects are closed, then references are released, and only
// then is it checked what is still alive.
void Runner::finish() {
    hostsim::Host& host = *host_;
    ending_ = true;
    trace_.line(0, "end: posted calls do nothing now; every sprite and surface is closed, every Str set to nil, every reference given back");
    host.setMouseButton(false);
    host.failNewPicture(false);
    host.failPictureGraphics(false);
#ifndef _WIN32
    standin::stopGdiFailures();
#endif
    // Empties the queue while ending_ is set, so posted bodies return at once and ticks of
    // finished Runs end without posting again.
    host.pumpMessages();
    for (const auto& [id, r] : sprites_)
        if (r) host.call(r, "Close");
    for (const auto& [id, r] : surfaces_)
        if (r) host.behave(r, host::kCloseSlot);
    for (const auto& [id, r] : quorlins_)
        if (r) host.set(r, "Str", 0);
    // Checked before anything is released, so that errors of the closes are not blamed on the
    // releases.
    checkErrors("the closes at the end");
    // Once closed, nothing the program made is held by the plug-ins: what we give back frees it.
    std::string held;
    // Releases in the reverse order of making. All of it is done before the check below, because
    // an object may be kept alive by another that is released later.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) host.release(*it);
    for (hostsim::Ref r : held_)
        if (host.alive(r)) held += host.object(r)->label + " is still alive after the program gave its reference back\n";
    if (!failed_ && !held.empty()) fail("held: " + held);
    // The tile picture lives as long as the library; give it back for the lock check.
    for (hostsim::Ref p : host.livePluginPictures())
        if (host.width(p) == 64 && host.height(p) == 64 && host.count(p) == 1) {
            // One matching picture at most is given back; the loop ends there and does not go on
            // through the list after the release.
            host.release(p);
            break;
        }
    // Picks up errors that the releases themselves caused, such as a reference given back once too
    // often.
    checkErrors("giving every reference back");
    // A host without object locks keeps no counts: what the plug-in would have given back stays.
    if (!failed_ && objectLocks_ && !host.report().empty()) fail("report: " + host.report());
}

}  // namespace fuzz
