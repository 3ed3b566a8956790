// Methods, global methods and constructors: each checked against its declaration, then called through its record.
#include "Internal.h"

#include <cctype>

namespace luahost {

using hostsim::Ref;

namespace {

// The name a program gives an object of the class: its own name in lower camel case.
std::string variableName(const ClassInfo* cls) {
    std::string v = cls->name;
    if (!v.empty()) v[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(v[0])));
    return v;
}

std::string spelling(const MethodInfo& m) {
    return m.owner ? m.owner->name + ":" + m.declaration.name : m.declaration.name;
}

int callMethod(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    const MethodInfo& m = *static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int first = m.owner ? 2 : 1;
    Box* self = nullptr;
    if (m.owner) {
        self = toBox(L, 1);
        if (!self || self->kind != BoxKind::Instance || self->cls != m.owner)
            return luaL_error(L, "%s needs %s before its arguments: write %s:%s(...), not %s.%s(...) (it got %s)",
                              spelling(m).c_str(), typeArticle(m.owner->name).c_str(), variableName(m.owner).c_str(),
                              m.declaration.name.c_str(), variableName(m.owner).c_str(), m.declaration.name.c_str(),
                              describe(L, 1).c_str());
        if (const char* why = unusable(I, self))
            return luaL_error(L, "%s.%s: this %s %s", m.owner->name.c_str(), m.declaration.name.c_str(), m.owner->name.c_str(), why);
    }
    const int given = lua_gettop(L) - (first - 1);
    if (given != static_cast<int>(m.parameters.size()))
        return luaL_error(L, "%s takes %d argument%s (\"%s\"), not %d", spelling(m).c_str(), static_cast<int>(m.parameters.size()),
                          m.parameters.size() == 1 ? "" : "s", m.declaration.text.c_str(), given);
    // Every argument is checked before any host string is made, so that an error leaves none behind.
    for (size_t k = 0; k < m.parameters.size(); ++k) {
        const std::string wrong = mismatch(L, first + static_cast<int>(k), m.parameters[k], false);
        if (!wrong.empty())
            return luaL_error(L, "%s: argument %d (%s) must be %s, as \"%s\" declares, not %s", spelling(m).c_str(),
                              static_cast<int>(k + 1), m.declaration.parameters[k].name.c_str(),
                              typeArticle(m.parameters[k].name).c_str(), m.declaration.text.c_str(), wrong.c_str());
    }
    std::vector<intptr_t> words;
    std::vector<Ref> strings;
    if (self) words.push_back(reinterpret_cast<intptr_t>(self->ref));
    for (size_t k = 0; k < m.parameters.size(); ++k) words.push_back(toWord(L, first + static_cast<int>(k), m.parameters[k], strings));
    if (self && self->cls->isControl) I.ensureOpen(L, self->ref);
    const bool loop = self && self->cls->isControl && m.declaration.name == kRunMethod;
    if (loop) I.runBegins(self->ref);
    intptr_t result;
    {
        PluginCall call(I, L);
        result = hostsim::callWords(m.record->function, words);
    }
    if (loop) I.runEnds();
    if (self && self->cls->isControl) I.checkShown(self->ref);
    for (Ref s : strings) I.host.release(s);
    if (m.hasResult) pushWord(L, result, m.result, true);
    I.afterCall(L);
    return m.hasResult ? 1 : 0;
}

int construct(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    const ClassInfo* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int given = lua_gettop(L);
    if (given > 1 || (given == 1 && !lua_istable(L, 1)))
        return luaL_error(L, "%s takes nothing or one table of its properties%s, as %s{...}; not %s", cls->name.c_str(),
                          cls->events.empty() ? "" : " and events", cls->name.c_str(), describe(L, 1).c_str());
    // Every key must name a member before anything is made.
    if (given == 1) {
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            lua_pop(L, 1);
            lua_rawgeti(L, LUA_REGISTRYINDEX, I.metatables.at(cls));
            lua_getfield(L, -1, "__index");
            lua_getupvalue(L, -1, 1);
            lua_pushvalue(L, -4);
            const int type = lua_rawget(L, -2);
            lua_pop(L, 4);
            if (type != LUA_TLIGHTUSERDATA)
                return luaL_error(L, "%s{...}: %s is no property%s of %s", cls->name.c_str(),
                                  lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : describe(L, -1).c_str(),
                                  cls->isControl ? ", event or placement" : "", cls->name.c_str());
        }
    }
    if (cls->isControl && !I.host.window()) I.openWindow(L, 640, 480, I.options.title);
    Ref ref;
    {
        PluginCall call(I, L);
        ref = I.host.newInstance(cls->name);
    }
    if (cls->isControl) {
        I.controls[ref] = ControlState{};
        watchFrames(I, ref);
    }
    pushRef(L, ref, true);
    // Made after the user closed the live window, which ended the program: its first use says so.
    if (cls->isControl && I.closedByUser) I.closeControl(ref, kClosedWithWindow);
    I.afterCall(L);
    if (given == 1) {
        // In a fixed order whatever the table's: the placement, then the properties and events as registered.
        const int object = lua_gettop(L);
        std::vector<std::string> order;
        if (cls->isControl)
            for (const char* b : kBoundNames) order.push_back(b);
        for (const auto& p : cls->properties) order.push_back(p.name);
        for (const auto& e : cls->events) order.push_back(e.declaration.name);
        for (const std::string& name : order) {
            lua_getfield(L, 1, name.c_str());
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, object);
            lua_insert(L, -2);
            lua_setfield(L, -2, name.c_str());
            lua_pop(L, 1);
        }
    }
    return 1;
}

}  // namespace

void openClasses(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    for (const auto& c : I.model.classes) {
        const ClassInfo* cls = c.get();
        I.byRecord[cls->record] = cls;
        lua_getglobal(L, cls->name.c_str());
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (taken) throw ModelError("the class " + cls->name + " would hide the Lua global of that name");
    }
    for (const auto& c : I.model.classes) {
        const ClassInfo* cls = c.get();
        // The names of its members, then the metatable whose __index and __newindex read them.
        lua_newtable(L);
        const int names = lua_gettop(L);
        auto member = [&](Member m, const std::string& name) {
            I.members.push_back(std::make_unique<Member>(m));
            lua_pushlightuserdata(L, I.members.back().get());
            lua_setfield(L, names, name.c_str());
        };
        if (cls->isControl)
            for (int b = 0; b < 4; ++b) member({Member::Bound, nullptr, nullptr, b}, kBoundNames[b]);
        for (const PropertyInfo& p : cls->properties) member({Member::Property, &p, nullptr, 0}, p.name);
        for (const EventInfo& e : cls->events) member({Member::Event, nullptr, &e, 0}, e.declaration.name);
        for (const MethodInfo& m : cls->methods) {
            lua_pushlightuserdata(L, const_cast<MethodInfo*>(&m));
            lua_pushcclosure(L, callMethod, 1);
            lua_setfield(L, names, m.declaration.name.c_str());
        }
        I.metatables[cls] = newClassMetatable(L, cls, names);
        lua_pop(L, 1);

        lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
        lua_pushcclosure(L, construct, 1);
        lua_setglobal(L, cls->name.c_str());
    }
    for (const MethodInfo& m : I.model.globals) {
        lua_getglobal(L, m.declaration.name.c_str());
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (taken) throw ModelError("the global method " + m.declaration.name + " would hide the Lua global of that name");
        lua_pushlightuserdata(L, const_cast<MethodInfo*>(&m));
        lua_pushcclosure(L, callMethod, 1);
        lua_setglobal(L, m.declaration.name.c_str());
    }
}

}  // namespace luahost
