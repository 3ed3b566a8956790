// The run loops as the host sees them: the limits on each Run, Ctrl-C, and the scripted mouse that a loop takes for a real one.
#include "Internal.h"

#include <cstdio>

namespace luahost {

using hostsim::Ref;

namespace {

const MethodInfo* stopMethodOf(const LuaHost::Impl& I, Ref control) {
    const ClassInfo* cls = I.classOf(control);
    if (!cls) return nullptr;
    for (const MethodInfo& m : cls->methods)
        if (m.declaration.name == kStopMethod && m.parameters.empty()) return &m;
    return nullptr;
}

// The Lua error of Ctrl-C, raised by the hook at the next instruction of Lua code.
void interruptHook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    LuaHost::Impl& I = impl(L);
    if (I.interruptTaken) return;
    I.interruptTaken = true;
    // Where the running function is, which in a hook is level 0.
    luaL_where(L, 0);
    lua_pushstring(L, "interrupted");
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace

void watchFrames(LuaHost::Impl& I, Ref control) {
    const ClassInfo* cls = I.classOf(control);
    if (!cls) return;
    for (const EventInfo& e : cls->events)
        if (e.declaration.name == kFrameEvent) I.listen(control, &e);
}

void LuaHost::Impl::runBegins(Ref control) {
    // A click that no loop saw was made while none ran: a real button is let go by the time the next
    // Run starts, so it must not end that Run. A button held with host.setButton stays held.
    if (runs.empty() && click == Click::Down) {
        ++clickSerial;
        click = Click::None;
        host.setMouseButton(false);
    }
    runs.push_back({control, 0, std::chrono::steady_clock::now(), false});
}

void LuaHost::Impl::runEnds() { runs.pop_back(); }

void LuaHost::Impl::frameEnded(Ref control) {
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (it->control == control) {
            ++it->frames;
            break;
        }
    presentAfterFrame();
    checkRuns();
}

void LuaHost::Impl::checkRuns() {
    if (interruptPending && !interruptTaken && !finishing) {
        interruptTaken = true;
        lua_State* S = current ? current : L;
        lua_sethook(L, nullptr, 0, 0);
        lua_sethook(S, nullptr, 0, 0);
        // As if the call under way had raised it: every control closes, and the call ends with it.
        luaL_where(S, 1);
        lua_pushstring(S, "interrupted");
        lua_concat(S, 2);
        luaL_traceback(S, S, lua_tostring(S, -1), 0);
        lua_remove(S, -2);
        handlerFailed(S);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    for (RunWatch& run : runs) {
        if (run.stopped) continue;
        const double seconds = std::chrono::duration<double>(now - run.started).count();
        const bool framesUp = options.runFrames > 0 && run.frames >= options.runFrames;
        const bool timeUp = options.runSeconds > 0 && seconds >= options.runSeconds;
        if (!framesUp && !timeUp) continue;
        const MethodInfo* stop = stopMethodOf(*this, run.control);
        if (!stop) continue;
        run.stopped = true;
        if (framesUp) std::printf("Run stopped after %d frames (--frames %d)\n", run.frames, options.runFrames);
        else std::printf("Run stopped after %.1f s and %d frames (--seconds %g)\n", seconds, run.frames, options.runSeconds);
        std::fflush(stdout);
        PluginCall call(*this, current ? current : L);
        hostsim::callWords(stop->record->function, {reinterpret_cast<intptr_t>(run.control)});
    }
}

void LuaHost::interrupt() {
    Impl& I = *impl_;
    I.interruptPending = 1;
    // In Lua code the hook raises it; in a run loop, the loop's next turn or frame does.
    constexpr int mask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;
    if (lua_State* S = I.current) lua_sethook(S, interruptHook, mask, 1);
    if (I.L) lua_sethook(I.L, interruptHook, mask, 1);
}

bool LuaHost::interrupted() const { return impl_->interruptPending != 0; }

// Down now; a posted call sees the first turn of a loop that takes it from the queue, and posts the
// release for the turn after, so that the click test of that first turn finds the button down.
void LuaHost::Impl::pressClick() {
    host.setMouseButton(true);
    click = Click::Down;
    const uint64_t serial = ++clickSerial;
    host.post([this, serial] {
        if (clickSerial != serial || click != Click::Down) return;
        click = Click::Seen;
        host.post([this, serial] {
            if (clickSerial == serial) endSeenClick();
        });
    });
}

void LuaHost::Impl::setButton(bool down) {
    ++clickSerial;
    click = Click::None;
    host.setMouseButton(down);
}

void LuaHost::Impl::endSeenClick() {
    if (click != Click::Seen) return;
    click = Click::None;
    host.setMouseButton(false);
}

}  // namespace luahost
