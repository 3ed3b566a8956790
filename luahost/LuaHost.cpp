// The Lua host's life: the state and its libraries, running scripts, what follows every call into plug-in code, the end.
#include "Internal.h"

#include <cstdio>

namespace luahost {

using hostsim::Ref;

int traceback(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_settop(L, 1);
        return 1;
    }
    const char* message = lua_tostring(L, 1);
    // A handler's failure raised again by the call that returned after it already has its stack.
    if (!impl(L).failure.empty() && impl(L).failure == message) {
        lua_pushstring(L, message);
        return 1;
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

std::string errorText(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER) {
        lua_pushvalue(L, i);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    if (luaL_callmeta(L, i, "__tostring")) {
        std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(an error object whose __tostring answers no string)";
        lua_pop(L, 1);
        return text;
    }
    return std::string("(an error object of type ") + luaL_typename(L, i) + ")";
}

// --- the Impl's work ---

void LuaHost::Impl::noteHandedOver(Ref ref) {
    // Kept with the object, so that it goes when the object does.
    if (hostsim::Host::Object* o = host.object(ref)) ++o->handedOver;
}

void LuaHost::Impl::drainDebugOutput() {
    std::vector<std::string> lines = host.debugOutput();
    if (lines.empty()) return;
    // Cleared before the lines are passed on, so what the callback itself brings about waits for
    // the next drain and is not lost.
    host.clearDebugOutput();
    for (std::string& line : lines) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (options.debugLine) {
            options.debugLine(line);
        } else {
            std::printf("debugger: %s\n", line.c_str());
            std::fflush(stdout);
        }
    }
}

void LuaHost::Impl::afterCall(lua_State* state) {
    drainDebugOutput();
    if (depth > 0) return;
    flushCloseRequests();
    flushCollected();
    endSeenClick();
    presentLive(false);
    if (!failed) return;
    // The whole program stops with a handler's failure, as when its window closes.
    closeAllControls("was closed when a handler failed");
    drainDebugOutput();
    failed = false;
    ++failures;
    lua_rawgeti(state, LUA_REGISTRYINDEX, failureValue);
    luaL_unref(state, LUA_REGISTRYINDEX, failureValue);
    failureValue = LUA_NOREF;
    lua_error(state);
}

void LuaHost::Impl::flushCollected() {
    // Closing a control may run code that leads to further collection, so the list is moved out
    // before it is walked and looked at again until it stays empty.
    while (!collectedControls.empty()) {
        std::vector<Ref> due = std::move(collectedControls);
        collectedControls.clear();
        for (Ref control : due) {
            // The close needs a live object, so the lock goes last.
            closeControl(control, "is closed");
            controls.erase(control);
            host.release(control);
        }
    }
}

void LuaHost::Impl::ensureOpen(lua_State* S, Ref control) {
    ControlState& state = controls[control];
    if (state.opened || state.closed) return;
    state.opened = true;
    luaL_where(S, 1);
    state.openedAt = lua_tostring(S, -1);
    lua_pop(S, 1);
    while (!state.openedAt.empty() && (state.openedAt.back() == ' ' || state.openedAt.back() == ':')) state.openedAt.pop_back();
    if (pushCached(S, control) == LUA_TUSERDATA) {
        const Box* box = static_cast<const Box*>(lua_touserdata(S, -1));
        lua_getiuservalue(S, -1, 1);
        for (const EventInfo& e : box->cls->events) {
            if (!takenAtOpen(e)) continue;
            if (lua_getfield(S, -1, e.declaration.name.c_str()) == LUA_TFUNCTION) state.openedWith.insert(e.declaration.name);
            lua_pop(S, 1);
        }
        lua_pop(S, 1);
    }
    lua_pop(S, 1);
    PluginCall call(*this, current ? current : L);
    host.behave(control, host::kOpenSlot);
}

void LuaHost::Impl::closeControl(Ref control, const char* why) {
    closeRequests.erase(control);
    auto it = controls.find(control);
    if (it == controls.end() || it->second.closed) return;
    it->second.closed = true;
    // The script's box, if it still has one, refuses any further use.
    if (lua_State* S = current ? current : L) {
        if (pushCached(S, control) == LUA_TUSERDATA) {
            Box* box = static_cast<Box*>(lua_touserdata(S, -1));
            box->closed = true;
            box->closedWhy = why;
        }
        lua_pop(S, 1);
    }
    // Opened or not: the close lets go of what the control took meanwhile (a Backdrop, say). One
    // that the host's own window closed (on Windows) has been through it already.
    const hostsim::Host::Object* o = host.object(control);
    if (!(it->second.opened && o && !o->open)) {
        PluginCall call(*this, current ? current : L);
        host.behave(control, host::kCloseSlot);
    }
    if (const ClassInfo* cls = classOf(control))
        for (const EventInfo& e : cls->events) host.removeEvent(control, e.declaration.name);
}

const ClassInfo* LuaHost::Impl::classOf(Ref instance) const {
    const hostsim::Host::Object* o = host.object(instance);
    const auto it = o ? byRecord.find(o->record) : byRecord.end();
    return it == byRecord.end() ? nullptr : it->second;
}

void LuaHost::Impl::flushCloseRequests() {
    // The set may change during a close, so each turn starts from its beginning and no iterator is
    // kept.
    while (!closeRequests.empty()) {
        const Ref control = *closeRequests.begin();
        closeControl(control, "is closed (host.close)");
        // closeControl erased the request at its start. This second erase drops one made again
        // during the close, which would otherwise keep the loop going.
        closeRequests.erase(control);
    }
}

void LuaHost::Impl::closeAllControls(const char* why) {
    // The references are gathered first, since closing runs plug-in code that may change
    // `controls`. closeControl skips one that another's close has closed meanwhile.
    std::vector<Ref> open;
    for (const auto& [ref, state] : controls)
        if (!state.closed) open.push_back(ref);
    for (Ref control : open) closeControl(control, why);
}

void LuaHost::Impl::handlerFailed(const std::string& message) {
    lua_State* S = current ? current : L;
    lua_pushstring(S, message.c_str());
    handlerFailed(S);
}

void LuaHost::Impl::handlerFailed(lua_State* S) {
    failed = true;
    failure = lua_type(S, -1) == LUA_TSTRING ? lua_tostring(S, -1) : "";
    luaL_unref(S, LUA_REGISTRYINDEX, failureValue);
    failureValue = luaL_ref(S, LUA_REGISTRYINDEX);
    // A run loop under way stops at its next turn, where the posted call closes every control; the
    // outermost call closes them itself when no loop picked it up.
    const uint64_t which = failures;
    host.post([this, which] {
        if (failed && failures == which) closeAllControls("was closed when a handler failed");
    });
}

// --- LuaHost ---

LuaHost::LuaHost(hostsim::Host& host, Options options) : impl_(std::make_unique<Impl>(host, std::move(options))) {
    Impl& I = *impl_;
    I.startRecording(I.options.title);
    I.model = buildModel(host);
    lua_State* L = I.L = luaL_newstate();
    if (!L) throw std::runtime_error("Lua cannot make a state");
    *static_cast<Impl**>(lua_getextraspace(L)) = &I;
    luaL_openlibs(L);

    openObjects(L);
    lua_newtable(L);
    lua_setglobal(L, "host");
    openDrawing(L);
    openClasses(L);
    openHostLibrary(L);
    openKeys(L);

    lua_newtable(L);
    for (size_t i = 0; i < I.options.args.size(); ++i) {
        lua_pushstring(L, I.options.args[i].c_str());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
    I.startClock();
}

LuaHost::~LuaHost() { finish(); }

bool LuaHost::runString(const std::string& chunk, const std::string& name, std::string& error) {
    lua_State* L = impl_->L;
    if (!L) {
        error = "the host has finished";
        return false;
    }
    lua_pushcfunction(L, traceback);
    const int handler = lua_gettop(L);
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), ("@" + name).c_str());
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, handler);
    if (status != LUA_OK) error = errorText(L, -1);
    lua_settop(L, handler - 1);
    return status == LUA_OK;
}

bool LuaHost::runFile(const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string chunk;
    char buffer[65536];
    // Read in pieces of up to 64 KB until none comes. The length of each is kept, so zero bytes
    // survive.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) chunk.append(buffer, n);
    std::fclose(file);
    // A first line "#!..." is for the shell, as the standalone interpreter takes it.
    if (chunk.rfind("#", 0) == 0) chunk.replace(0, chunk.find('\n') == std::string::npos ? chunk.size() : chunk.find('\n'), "");
    lua_State* L = impl_->L;
    lua_getglobal(L, "arg");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, path.c_str());
        lua_rawseti(L, -2, 0);
    }
    lua_pop(L, 1);
    // The script's own folder first, for modules of its own.
    const size_t slash = path.find_last_of("/\\");
    // For "games/a.lua" the search path begins with "games/?.lua;", and for a bare "a.lua" with
    // "./?.lua;".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string searched = folder + "/?.lua;" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    lua_pushstring(L, searched.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
    return runString(chunk, path, error);
}

void LuaHost::finish() {
    Impl& I = *impl_;
    if (I.finished) return;
    I.finishing = true;
    if (I.L) {
        I.closeAllControls("is closed: the program has ended");
        I.drainDebugOutput();
        lua_close(I.L);
        I.L = nullptr;
    }
    I.flushCollected();
    I.drainDebugOutput();
    // What nothing but the plug-ins' own locks hold now is theirs for the life of the process:
    // they have no moment to give it back, and unloading them lets it go. Theirs are the locks
    // they took and did not hand over with a result, and the first lock of what they made.
    for (bool again = true; again;) {
        again = false;
        for (Ref ref : I.host.liveObjects()) {
            const hostsim::Host::Object* o = I.host.object(ref);
            if (!o) continue;
            const int own = I.host.balance(ref) + (o->madeByPlugin ? 1 : 0) - o->handedOver;
            const int count = o->count;
            if (count <= 0 || count != own) continue;
            I.keptAtExit.push_back(o->label);
            for (int k = 0; k < count && I.host.alive(ref); ++k) I.host.release(ref);
            again = true;
        }
    }
    I.stopClock();
    I.live.reset();
    I.finished = true;
}

// Filled by finish(), so it is empty until then.
const std::vector<std::string>& LuaHost::keptAtExit() const { return impl_->keptAtExit; }
// Null once finish() has run.
lua_State* LuaHost::state() const { return impl_->L; }
const Model& LuaHost::model() const { return impl_->model; }

}  // namespace luahost
