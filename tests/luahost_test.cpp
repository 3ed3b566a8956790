// The scripting host: declarations, properties and events against the C++ host simulator, lifetimes, errors, keys, pictures.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <windows.h>
#ifdef _WIN32
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "Declaration.h"
#include "HostSim.h"
#include "Internal.h"
#include "LuaHost.h"
#include "Reference.h"
#include "support/LuaTest.h"

// Compiled into the host simulator, which writes its PNG files with it.
#include <stb_image_write.h>

namespace {

using hostsim::Ref;

// Set, call and the event arguments of the simulator carry every value as one machine word, so a
// reference has to travel as an intptr_t. The same word also lets a reference that arrives in an
// event be compared with one held here.
intptr_t word(Ref r) { return reinterpret_cast<intptr_t>(r); }

// The most memory the process has held at once, in megabytes.
double peakMegabytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    // The -1 for a failed measurement would pass a plain upper limit, which is why the test that
    // uses it also expects the peak to be above 0.
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024 * 1024);
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    // On Linux ru_maxrss counts kilobytes, so one division gives megabytes, where the Windows
    // counter is in bytes and needs two.
    return static_cast<double>(usage.ru_maxrss) / 1024;
#endif
}

// The plug-in keeps its 64 x 64 tile picture for the process; a C++ program of the host lets it go itself.
void releaseTilePicture(hostsim::Host& host) {
    // The tile picture is recognised by its 64 x 64 size and a count of exactly 1. One that
    // something else still holds has a higher count and stays, so that the report can show it.
    // Call this after everything else has been released.
    for (Ref p : host.livePluginPictures())
        if (host.width(p) == 64 && host.height(p) == 64 && host.count(p) == 1) host.release(p);
}

using LuaHostTest = LuaTest;

// --- declarations ---

// The declaration spelt again from what was parsed: the record's text with its blanks and the case of "as" made regular.
std::string respell(const hostsim::Declaration& d) {
    std::string s = d.name;
    // A declaration with empty parentheses and one with none are told apart by this flag, not by
    // the number of parameters: "NextFrame()" keeps its "()", while "Count as Integer" gets none.
    if (d.parenthesised) {
        s += "(";
        for (size_t i = 0; i < d.parameters.size(); ++i) s += (i ? ", " : "") + d.parameters[i].name + " as " + d.parameters[i].type;
        s += ")";
    }
    if (!d.result.empty()) s += " as " + d.result;
    return s;
}

// Only " As " with a blank on both sides is changed, so a name that merely contains the letters is
// left alone. The position does not move after a replacement, yet the loop ends, because the new
// text no longer matches the search.
std::string regular(std::string text) {
    for (size_t at = 0; (at = text.find(" As ", at)) != std::string::npos;) text.replace(at, 4, " as ");
    return text;
}

// The declarations come from three kinds of registration: a global method has one record with one
// declaration, a class has an array of methods, and a control has arrays of both methods and
// events.
TEST_F(LuaHostTest, EveryDeclarationThatBothPlugInsRegisterParses) {
    std::vector<std::string> declarations;
    for (const hostsim::Registration& r : host.registrations()) {
        if (r.kind == hostsim::Registration::Method) declarations.push_back(static_cast<const host::MethodRecord*>(r.record)->declaration);
        if (r.kind == hostsim::Registration::Class) {
            auto* c = static_cast<const host::ClassRecord*>(r.record);
            for (int i = 0; i < c->methodCount; ++i) declarations.push_back(c->methods[i].declaration);
        }
        if (r.kind == hostsim::Registration::Control) {
            auto* c = static_cast<const host::ControlRecord*>(r.record);
            for (int i = 0; i < c->methodCount; ++i) declarations.push_back(c->methods[i].declaration);
            for (int i = 0; i < c->eventCount; ++i) declarations.push_back(c->events[i].declaration);
        }
    }
    // Without this floor the loop below would pass on an empty list, for instance when no plug-in
    // had been loaded.
    ASSERT_GE(declarations.size(), 13u) << "both plug-ins registered their methods and events";
    for (const std::string& text : declarations) {
        hostsim::Declaration d;
        ASSERT_NO_THROW(d = hostsim::parseDeclaration(text)) << text;
        // Only the case of "as" is evened out on the right side, so the plug-ins' texts must
        // already use the spacing that respell writes: one blank after each comma and none inside
        // the parentheses.
        EXPECT_EQ(respell(d), regular(text)) << "what was parsed of " << text;
    }
    // And every type they name is one the host knows: the model binds them all.
    const luahost::Model& model = lua->model();
    EXPECT_EQ(model.classes.size(), 3u);
    EXPECT_EQ(model.globals.size(), 1u);
    const luahost::ClassInfo* surface = model.byName("SpriteSurface");
    ASSERT_NE(surface, nullptr);
    for (const luahost::MethodInfo& m : surface->methods)
        if (m.declaration.name == "NewSprite") {
            // An ASSERT, since the lines after it index into the parameters and must not run on a
            // shorter list.
            ASSERT_EQ(m.parameters.size(), 3u);
            EXPECT_EQ(m.parameters[0].kind, luahost::TypeKind::Picture);
            EXPECT_EQ(m.parameters[1].kind, luahost::TypeKind::Integer);
            EXPECT_TRUE(m.hasResult);
            // The classes are compared by address: the result type has to point at the model's own
            // entry for Sprite, not at an equal copy of it.
            EXPECT_EQ(m.result.cls, model.byName("Sprite"));
        }
}

TEST_F(LuaHostTest, MalformedDeclarationsSayWhereAndWhatWasExpected) {
    // Each message is a fragment that the error must contain, not the whole of it. Columns count
    // from 1, and the end of the text is the column after its last character: "Move(x as Integer"
    // has 17 characters, so the missing parenthesis is reported at column 18.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"(x as Integer)", "expected the method's or event's name at column 1"},
        {"1Run", "expected the method's or event's name at column 1"},
        {"Move(x as Integer", "expected ',' or ')' after the parameter x at column 18, found the end"},
        {"Move(x Integer)", "expected 'as' after the parameter x at column 8"},
        {"Move(x as)", "expected the type of the parameter x at column 10"},
        {"Move(,)", "expected a parameter name or ')' at column 6"},
        {"Move(x as Integer,)", "expected a parameter name at column 19"},
        {"Move(x as Integer, x as Integer)", "the parameter x is declared twice"},
        {"Move(x as Integer) as", "expected the result type after 'as' at column 22"},
        {"Move(x as Integer) extra", "expected the end of the declaration at column 20, found 'extra'"},
        {"Move(x as Integer) as Boolean as Integer", "expected the end of the declaration at column 31"},
        {"Move x", "expected '(', 'as' or the end at column 6"},
        {"Move(x as Integer = 5)", "expected ',' or ')' after the parameter x at column 19, found '= 5)'"},
        {"Move(ByRef x as Integer)", "expected 'as' after the parameter ByRef at column 12"},
        {"Move(x() as Integer)", "expected 'as' after the parameter x at column 7"},
        {"Move)", "expected '(', 'as' or the end at column 5"},
    };
    for (const auto& c : cases) {
        try {
            hostsim::parseDeclaration(c.text);
            // Reached only when the parser throws nothing. An exception of another type is not
            // caught here, and GoogleTest reports it as a failure of the test.
            ADD_FAILURE() << "\"" << c.text << "\" parsed";
        } catch (const hostsim::DeclarationError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << "\"" << c.text << "\": " << message;
            // The message must quote the whole declaration, which for the empty text means a bare
            // pair of quotes.
            EXPECT_NE(message.find(std::string("\"") + c.text + "\""), std::string::npos) << "the message quotes it: " << message;
        }
    }
}

TEST_F(LuaHostTest, WellFormedDeclarationVariantsParseToTheirParts) {
    // Blanks are dropped and the word "as" is taken in any case, but names and types keep their
    // spelling: "integer" stays in lower case here, since only resolveType brings it to the host's
    // form. In "Ask(as as Integer)" the position decides, so the first "as" is a parameter's name.
    const struct {
        const char* text;
        const char* respelt;
    } cases[] = {
        {"Run", "Run"},
        {"NextFrame()", "NextFrame()"},
        {"  Go ( a  AS  integer ,b as Boolean )  as   String ", "Go(a as integer, b as Boolean) as String"},
        {"Count as Integer", "Count as Integer"},
        {"Set_2(value_1 as Picture)", "Set_2(value_1 as Picture)"},
        {"Ask(as as Integer)", "Ask(as as Integer)"},
    };
    for (const auto& c : cases) EXPECT_EQ(respell(hostsim::parseDeclaration(c.text)), c.respelt) << c.text;
}

TEST_F(LuaHostTest, TypesResolveInAnyCaseAndAnUnknownOneIsNamed) {
    const luahost::Model& model = lua->model();
    const struct {
        const char* name;
        const char* resolved;  // empty: an error naming it
    } cases[] = {{"Integer", "Integer"}, {"integer", "Integer"}, {"BOOLEAN", "Boolean"}, {"String", "String"},
                 {"Picture", "Picture"}, {"Graphics", "Graphics"}, {"sprite", "Sprite"}, {"SpriteSurface", "SpriteSurface"},
                 {"Widget", ""}, {"Double", ""}, {"", ""}};
    for (const auto& c : cases) {
        if (*c.resolved) {
            // Comparing the resolved name, not just the success, shows that any spelling leads to
            // the one canonical name: "BOOLEAN" gives "Boolean".
            EXPECT_EQ(luahost::resolveType(model, c.name).name, c.resolved) << c.name;
            continue;
        }
        try {
            luahost::resolveType(model, c.name);
            ADD_FAILURE() << c.name << " resolved";
        } catch (const luahost::ModelError& e) {
            EXPECT_NE(std::string(e.what()).find("no type named"), std::string::npos) << e.what();
        }
    }
}

// --- properties: through Lua as through the C++ host simulator ---

struct Value {
    std::string lua;  // a Lua expression; "pic" is a fresh picture
    intptr_t word;    // for Integer and Boolean
    std::string text; // for String
};

std::vector<Value> valuesOf(luahost::TypeKind kind) {
    switch (kind) {
        case luahost::TypeKind::Integer: {
            std::vector<Value> v;
            // These 15 values sit on both sides of the 8-bit, 16-bit and 32-bit edges, so that a
            // property which narrows what it stores shows it on both sides of the comparison. None
            // lies outside 32 bits, because Lua refuses such a number with an error before it
            // reaches the plug-in.
            for (long long n : {0LL, 1LL, -1LL, 7LL, 200LL, 255LL, 256LL, 32767LL, 32768LL, -32768LL, -32769LL, 65535LL, 65536LL,
                                2147483647LL, -2147483648LL})
                v.push_back({std::to_string(n), static_cast<intptr_t>(n), ""});
            return v;
        }
        case luahost::TypeKind::Boolean: return {{"true", 1, ""}, {"false", 0, ""}, {"true", 1, ""}};
        case luahost::TypeKind::String: return {{"\"\"", 0, ""}, {"\"abc\"", 0, "abc"}, {"\"two words, and more\"", 0, "two words, and more"}};
        // Every remaining kind is an object reference: one real picture, and nil, which the C++
        // side passes as the word 0.
        default: return {{"pic", 0, ""}, {"nil", 0, ""}};
    }
}

// What a read answered, the same way for both sides.
std::string shown(luahost::TypeKind kind, intptr_t got, intptr_t set, hostsim::Host& host) {
    // An Integer is cut to its low 32 bits and a Boolean to its low byte, so whatever stands in
    // the rest of the word does not count: a word of 0x100 reads as false. A reference is judged
    // by identity with the word that was set, since its address means nothing to the Lua side.
    switch (kind) {
        case luahost::TypeKind::Integer: return std::to_string(static_cast<int32_t>(got));
        case luahost::TypeKind::Boolean: return (got & 0xFF) ? "true" : "false";
        case luahost::TypeKind::String: return host.stringText(reinterpret_cast<Ref>(got));
        default: return !got ? "nil" : got == set ? "the value set" : "another";
    }
}

// Each value takes the same trip twice, on a new instance each time: set and read by the simulator
// directly, then set and read by a generated script. Both the answer and the debugger lines must
// agree, so the simulator's behaviour is the expectation and no expected value is written down
// here.
TEST_F(LuaHostTest, EveryPropertyWrittenAndReadThroughLuaAsThroughTheCppHostSimulator) {
    int compared = 0;
    for (const auto& cls : lua->model().classes) {
        for (const luahost::PropertyInfo& p : cls->properties) {
            for (const Value& v : valuesOf(p.type.kind)) {
                const std::string where = cls->name + "." + p.name + " = " + v.lua;
                // Through the C++ host simulator, on an instance of its own.
                host.clearDebugOutput();
                Ref o = host.newInstance(cls->name);
                Ref value = nullptr;
                intptr_t w = v.word;
                // A string or picture has to exist before it can be set. The variable value keeps
                // the test's own reference for the release at the end, while for nil it stays null
                // and w stays 0.
                if (p.type.kind == luahost::TypeKind::String) w = word(value = host.newString(v.text));
                if (p.type.isReference() && v.lua == "pic") w = word(value = host.newPicture(4, 4));
                host.set(o, p.name, w);
                const intptr_t got = host.get(o, p.name);
                // The answer is turned into text before the reference that was read is released,
                // because reading a string's text needs the string alive.
                std::string cpp = shown(p.type.kind, got, w, host);
                // A getter function hands its reference over with a lock of its own.
                if (!p.standardGet && p.type.isReference() && got) host.release(reinterpret_cast<Ref>(got));
                if (!p.standardGet && p.type.kind == luahost::TypeKind::String && got) host.release(reinterpret_cast<Ref>(got));
                // The lines are copied before the property is cleared below, so that anything the
                // plug-in writes during the cleanup does not enter the comparison.
                std::vector<std::string> cppLines = host.debugOutput();
                for (std::string& l : cppLines)
                    while (!l.empty() && l.back() == '\n') l.pop_back();
                host.clearDebugOutput();
                // The C++ program lets go of what it set where the plug-in keeps its own lock.
                if (p.type.kind == luahost::TypeKind::String) host.set(o, p.name, 0);
                // A control gets its close behaviour before its last reference goes; a plain class
                // has no such step and is only released.
                if (cls->isControl) host.behave(o, host::kCloseSlot);
                host.release(o);
                // The test's own reference goes last, after the instance that may still have been
                // using the value.
                if (value) host.release(value);

                // Through Lua.
                lines.clear();
                // For Sprite.X and the value 7 the script makes a Sprite, sets o.X = v with v = 7
                // and reads it into r. Objects come back as userdata and are answered with the
                // same words that shown uses; everything else goes through tostring, which spells
                // numbers and booleans as shown does.
                const std::string code = "local o = " + cls->name + "()\nlocal pic = Picture(4, 4)\nlocal v = " + v.lua +
                                         "\no." + p.name + " = v\nlocal r = o." + p.name +
                                         "\nif type(r) == 'userdata' then return r == v and 'the value set' or 'another' end\n"
                                         "return r == nil and 'nil' or tostring(r)";
                EXPECT_EQ(eval(code), cpp) << where;
                EXPECT_EQ(lines, cppLines) << where << ": the debugger lines";
                ++compared;
            }
        }
    }
    // The floor of 54 is a total over all properties, not a count for each: an Integer property
    // adds 15 comparisons, a Boolean or String 3, a reference 2. It mainly catches a model whose
    // lists came out empty.
    EXPECT_GE(compared, 18 * 3) << "every property of both plug-ins, several values each";
}

// --- events: in the same order with the same arguments ---

struct Step {
    // What the numbers mean depends on op. New takes a picture index, x, y and the Group; Move
    // takes a sprite index, X and Y; Scroll takes dx and dy; Close takes a sprite index; Update
    // takes nothing. A sprite's index is its place in the order of creation, so inserting a New
    // before others renumbers those after it. No step may use a sprite after its Close.
    enum Op { New, Move, Update, Scroll, Close } op;
    int a = 0, b = 0, c = 0, d = 0;
};

// Two overlapping pairs, moves that part and join them, scrolls that bring new tiles in, a close.
const Step kScenario[] = {
    {Step::New, 0, 10, 10, 1},   {Step::New, 1, 20, 14, 2},  {Step::New, 0, 200, 100, -1}, {Step::New, 1, 210, 104, -1},
    {Step::Update},              {Step::Scroll, 70, 0},      {Step::Update},               {Step::Move, 0, 300, 300},
    {Step::Update},              {Step::Scroll, -130, 65},   {Step::Update},               {Step::Close, 1},
    {Step::Move, 2, 205, 100},   {Step::Update},             {Step::Scroll, 3, -200},      {Step::Move, 0, 215, 110},
    {Step::Update},              {Step::Update},
};

// Plays the scenario straight on the simulator and returns one line of text for each event. It
// owns all it makes and must give it all back, or the report at the end is not empty.
std::vector<std::string> eventsThroughCpp() {
    hostsim::Host h;
    h.loadPlugin("tarnwick");
    h.openWindow(640, 480);
    // The picture that solid returns belongs to the caller; the three made here are released near
    // the end of the function.
    auto solid = [&](int w, int hgt, uint32_t c) {
        Ref p = h.newPicture(w, hgt);
        h.fillPicture(p, [c](int, int) { return c; });
        return p;
    };
    Ref pics[] = {solid(20, 20, 0xFF0000), solid(20, 20, 0x0000FF)};
    Ref backdrop = solid(16, 16, 0x808080);
    Ref s = h.newInstance("SpriteSurface");
    h.set(s, "Depth", 32);
    h.set(s, "Backdrop", word(backdrop));
    std::vector<Ref> sprites;
    std::vector<std::string> log;
    // References differ from one run to the next, so the log names a sprite by its creation index
    // instead. The lambda looks at the vector by reference, which lets it find sprites made after
    // the handlers were set; one that is not listed becomes "?".
    auto name = [&](intptr_t ref) {
        for (size_t i = 0; i < sprites.size(); ++i)
            if (word(sprites[i]) == ref) return std::to_string(i);
        return std::string("?");
    };
    // The first argument is the graphics to draw on, which the log leaves out. The second and
    // third are the tile's column and row, cut to 32 bits because the words may be wider.
    h.onEvent(s, "PaintTile", [&](const std::vector<intptr_t>& a) {
        log.push_back("PaintTile " + std::to_string(static_cast<int32_t>(a[1])) + " " + std::to_string(static_cast<int32_t>(a[2])));
    });
    h.onEvent(s, "NextFrame", [&](const std::vector<intptr_t>&) { log.push_back("NextFrame"); });
    h.onEvent(s, "Collision", [&](const std::vector<intptr_t>& a) { log.push_back("Collision " + name(a[0]) + " " + name(a[1])); });
    // The handlers have to be in place before this call: the plug-in watches for collisions only
    // on a surface that had a Collision handler when it opened.
    h.behave(s, host::kOpenSlot);
    for (const Step& step : kScenario) {
        switch (step.op) {
            case Step::New: {
                Ref r = reinterpret_cast<Ref>(h.call(s, "NewSprite", {word(pics[step.a]), step.b, step.c}));
                h.set(r, "Group", step.d);
                // The sprite that NewSprite returns is kept with its reference until the end, even
                // if a Close step comes in between, so that name can still find it.
                sprites.push_back(r);
                break;
            }
            case Step::Move: h.set(sprites[step.a], "X", step.b), h.set(sprites[step.a], "Y", step.c); break;
            case Step::Update: h.call(s, "Update"); break;
            case Step::Scroll: h.call(s, "Scroll", {step.a, step.b}); break;
            case Step::Close: h.call(sprites[step.a], "Close"); break;
        }
    }
    // The surface closes first, while the sprites and pictures it uses are still held here. After
    // that the references are dropped one by one, and the plug-in's tile picture goes last, just
    // before the report.
    h.behave(s, host::kCloseSlot);
    for (Ref r : sprites) h.release(r);
    h.release(s);
    for (Ref p : {pics[0], pics[1], backdrop}) h.release(p);
    releaseTilePicture(h);
    EXPECT_EQ(h.report(), "") << "the C++ run";
    return log;
}

// Writes the same scenario as a Lua program, step by step from the same table, so that a change to
// the scenario reaches both runs. The log lines must be formatted exactly as in eventsThroughCpp,
// since the two texts are compared whole.
std::string scenarioInLua() {
    std::ostringstream code;
    // The index table maps a sprite to its number and is looked up with the sprite that the event
    // hands over. That works only because one reference is one Lua value wherever it comes from.
    // The handlers are assigned before the first method call, since that call opens the surface.
    code << "local log, sprites, index, made = {}, {}, {}, 0\n"
            "local function solid(w, h, c) local p = Picture(w, h) p:fill(c) return p end\n"
            "local pics = {[0] = solid(20, 20, 0xFF0000), [1] = solid(20, 20, 0x0000FF)}\n"
            "local s = SpriteSurface{Depth = 32, Backdrop = solid(16, 16, 0x808080)}\n"
            "local function name(x) return index[x] and tostring(index[x]) or '?' end\n"
            "s.PaintTile = function(_, g, c, r) log[#log + 1] = 'PaintTile ' .. c .. ' ' .. r end\n"
            "s.NextFrame = function() log[#log + 1] = 'NextFrame' end\n"
            "s.Collision = function(_, a, b) log[#log + 1] = 'Collision ' .. name(a) .. ' ' .. name(b) end\n";
    for (const Step& step : kScenario) {
        switch (step.op) {
            case Step::New:
                // The first step becomes s:NewSprite(pics[0], 10, 10) followed by x.Group = 1. The
                // do block keeps x local to its step, and made counts from 0 as the C++ vector
                // does.
                code << "do local x = s:NewSprite(pics[" << step.a << "], " << step.b << ", " << step.c << ") x.Group = " << step.d
                     << " sprites[made] = x index[x] = made made = made + 1 end\n";
                break;
            case Step::Move: code << "sprites[" << step.a << "].X = " << step.b << " sprites[" << step.a << "].Y = " << step.c << "\n"; break;
            case Step::Update: code << "s:Update()\n"; break;
            case Step::Scroll: code << "s:Scroll(" << step.a << ", " << step.b << ")\n"; break;
            case Step::Close: code << "sprites[" << step.a << "]:Close()\n"; break;
        }
    }
    code << "return table.concat(log, '\\n')";
    return code.str();
}

TEST(LuaEventsTest, ArriveInTheOrderAndWithTheArgumentsOfTheCppHostSimulator) {
    const std::vector<std::string> cpp = eventsThroughCpp();
    // These floors make sure that the two runs do not agree merely because next to nothing
    // happened.
    ASSERT_GT(cpp.size(), 40u);
    int collisions = 0, tiles = 0;
    // Calling rfind with position 0 can match only at the start of the text, so this counts the
    // lines that begin with the event's name.
    for (const std::string& e : cpp) collisions += e.rfind("Collision", 0) == 0, tiles += e.rfind("PaintTile", 0) == 0;
    EXPECT_GT(collisions, 3) << "the scenario makes pairs meet";
    EXPECT_GT(tiles, 40) << "and brings tiles in";

    hostsim::Host h;
    h.loadPlugin("tarnwick");
    h.loadPlugin("quorlin");
    luahost::Options options;
    options.window = false;
    // Declared outside the block because the LuaHost must be gone before the host's report is
    // read, while the log is still needed afterwards.
    std::string got;
    {
        luahost::LuaHost lua(h, options);
        lua_State* L = lua.state();
        const std::string code = scenarioInLua();
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), LUA_OK) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
        // Copied into a std::string before the pop: once the value is off the stack, the collector
        // may free the text behind the pointer.
        got = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua.finish();
    }
    EXPECT_EQ(h.report(), "");
    std::string want;
    for (size_t i = 0; i < cpp.size(); ++i) want += (i ? "\n" : "") + cpp[i];
    EXPECT_EQ(got, want);
}

// --- lifetimes ---

TEST_F(LuaHostTest, TheCollectorGivesBackWhatTheScriptLetGo) {
    const size_t before = host.liveObjects().size();
    EXPECT_EQ(eval("local t = {} for i = 1, 500 do t[i] = Sprite{X = i} end return #t"), "500");
    EXPECT_GE(host.liveObjects().size(), before + 500) << "held while the table holds them";
    // The table was local to the previous chunk, so nothing reaches the sprites any more. Two
    // passes are made because an object with a finalizer outlives the pass that runs it, and its
    // memory goes only in a later one.
    EXPECT_EQ(eval("collectgarbage() collectgarbage() return 0"), "0");
    EXPECT_EQ(host.liveObjects().size(), before) << "every sprite given back";

    // Sprites on a surface stay while the surface holds them, and go with its close.
    EXPECT_EQ(eval("keep = SpriteSurface() local p = Picture(8, 8) for i = 1, 50 do keep:NewSprite(p, i, i) end "
                   "collectgarbage() collectgarbage() return 0"), "0");
    const size_t held = host.liveObjects().size();
    EXPECT_GE(held, before + 52) << "the surface, its picture and its 50 sprites";
    // The surface was kept in a global so that it would last from one eval to the next. Closing it
    // ends its hold on the sprites, and clearing the global lets the collector take the surface
    // itself.
    EXPECT_EQ(eval("host.close(keep) keep = nil collectgarbage() collectgarbage() return 0"), "0");
    // A collected control is let go after the next call into a plug-in, where none is under way.
    EXPECT_EQ(eval("DrelboString('after') return 0"), "0");
    EXPECT_EQ(host.liveObjects().size(), before);
}

// The collector knows what a picture's pixels cost: a 3 MB picture made every frame and dropped again
// is given back in step, where a 32-bit process would otherwise run out of memory.
TEST_F(LuaHostTest, APictureMadeEveryFrameIsGivenBackInStep) {
    // AddressSanitizer holds on to what is freed a while (256 MB by default), to catch late uses.
#ifdef __SANITIZE_ADDRESS__
    constexpr double kHeldBySanitizer = 256;
#else
    constexpr double kHeldBySanitizer = 0;
#endif
    // A 1024 x 768 picture at 4 bytes a pixel is 3 MB, so 2000 of them would come to about 6000 MB
    // if none were given back in time. The limit is far below that but leaves room for the process
    // itself. The peak never falls again, so memory used by earlier tests in the same process
    // counts too.
    constexpr double kLimit = 300 + kHeldBySanitizer;
    // The script gets the measurement as a function so that it can stop itself at every hundredth
    // frame, instead of using up the memory before the check at the end is reached.
    lua_pushcfunction(lua->state(), [](lua_State* L) {
        lua_pushnumber(L, peakMegabytes());
        return 1;
    });
    lua_setglobal(lua->state(), "peakMegabytes");
    EXPECT_EQ(run("local s = SpriteSurface{Width = 640, Height = 480, Depth = 32}\n"
                  "local sprite = s:NewSprite(Picture(8, 8), 0, 0) frames = 0\n"
                  "s.NextFrame = function(c)\n"
                  "  frames = frames + 1 sprite.Image = Picture(1024, 768)\n"
                  "  if frames % 100 == 0 and peakMegabytes() > " + std::to_string(kLimit) + " then error(frames .. ' frames: ' .. peakMegabytes() .. ' MB') end\n"
                  "  if frames == 2000 then c:Stop() end\n"
                  "end\n"
                  "s:Run()"),
              "");
    // The variable frames is a global in the script above so that it can be read here; the exact
    // number shows that the loop ended by its own Stop and not earlier.
    EXPECT_EQ(eval("return frames"), "2000");
    const double peak = peakMegabytes();
    // Catches the -1 of a failed measurement, which would otherwise pass as being below the limit.
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kLimit);
    std::printf("a new 1024 x 768 picture in each of %s frames: %.0f MB at the most\n", eval("return frames").c_str(), peak);
}

// Closing a picture gives its pixels back at once, whoever closes it; what else holds it keeps it.
TEST_F(LuaHostTest, AClosedPictureIsGivenBackAtOnceAndRefusesAnyUse) {
    EXPECT_EQ(eval("p = Picture(64, 64) q = Picture(32, 32) return 0"), "0");
    lua_State* L = lua->state();
    // Reads the reference out of the Lua value without taking a lock of its own. Afterwards it may
    // therefore be used only to ask the host whether the object is still alive.
    auto refOf = [&](const char* name) {
        lua_getglobal(L, name);
        Ref ref = luahost::toBox(L, -1)->ref;
        lua_pop(L, 1);
        return ref;
    };
    Ref p = refOf("p"), q = refOf("q");
    EXPECT_EQ(eval("p:close() return tostring(host.isClosed(p))"), "true");
    // The globals p and q still refer to their Lua values, so it is the close that freed the
    // picture here, not the collector.
    EXPECT_FALSE(host.alive(p)) << "picture:close() gave it back";
    EXPECT_EQ(eval("host.close(q) return 0"), "0");
    EXPECT_FALSE(host.alive(q)) << "host.close gave it back";
    EXPECT_NE(eval("return p:pixel(0, 0)").find("this Picture is closed"), std::string::npos);
    EXPECT_NE(eval("return q.Width").find("this Picture is closed"), std::string::npos);
    EXPECT_EQ(eval("p:close() host.close(q) return 'twice'"), "twice") << "closing again does nothing";
    // A sprite that shows a closed picture keeps it, and hands it back as a new, open one.
    EXPECT_EQ(eval("local s = SpriteSurface{Depth = 32} local r = Picture(4, 4) r:fill(0xFF0000) local x = s:NewSprite(r, 0, 0)\n"
                   "r:close() local again = x.Image\n"
                   "return tostring(again ~= r) .. ' ' .. tostring(host.isClosed(again)) .. ' ' .. again:pixel(0, 0)"),
              "true false 16711680");
    EXPECT_EQ(eval("collectgarbage() collectgarbage() return 0"), "0");
}

TEST_F(LuaHostTest, OneReferenceIsOneLuaValueWhereverItComesFrom) {
    // Reading Image must give back the very value that was put in, not a second wrapper around the
    // same picture.
    EXPECT_EQ(eval("local s = SpriteSurface{Depth = 32} local p = Picture(10, 10) p:fill(0xFF0000)\n"
                   "local a = s:NewSprite(p, 0, 0) a.Group = 1 local b = s:NewSprite(p, 5, 5) b.Group = 2\n"
                   "local met = ''\n"
                   "s.Collision = nil\n"
                   "return tostring(a.Image == p) .. ' ' .. tostring(rawequal(a, a)) .. ' ' .. tostring(a ~= b)"),
              "true true true");
    // The two 10 x 10 sprites overlap at (5, 5) and belong to different groups, so one Update
    // reports one pair. The later sprite comes first in it, and both arguments must equal the
    // values that NewSprite returned.
    EXPECT_EQ(eval("local s = SpriteSurface{Depth = 32} local p = Picture(10, 10) p:fill(0xFF0000)\n"
                   "local pairs = {} s.Collision = function(_, x, y) pairs[#pairs + 1] = {x, y} end\n"
                   "local a = s:NewSprite(p, 0, 0) a.Group = 1 local b = s:NewSprite(p, 5, 5) b.Group = 2\n"
                   "s:Update() return #pairs .. ' ' .. tostring(pairs[1][1] == b and pairs[1][2] == a)"),
              "1 true");
}

// The plug-in watches for collisions only on a surface that had a handler when it opened.
TEST_F(LuaHostTest, ACollisionHandlerIsOneTheSurfaceOpensWithOrReplacesOne) {
    // The fragments are pasted into one script, where made can refer to the local function count
    // defined ahead of it. The variable s is left global so that before and the closing part can
    // use it.
    const struct {
        const char* name;
        const char* made;    // makes s and gives it a handler
        const char* before;  // before the second frame, after s opened
    } cases[] = {
        {"in the constructor", "s = SpriteSurface{Depth = 32, Collision = count}", ""},
        {"before the first method call", "s = SpriteSurface{Depth = 32} s.Collision = count", ""},
        {"replacing the one it opened with", "s = SpriteSurface{Depth = 32, Collision = function() end}", "s.Collision = count"},
        {"again after nil", "s = SpriteSurface{Depth = 32, Collision = count}", "s.Collision = nil s.Collision = count"},
    };
    for (const auto& c : cases) {
        // The 8 x 8 sprites at (0, 0) and (4, 4) overlap throughout, so one pair in each of the
        // two Updates gives a count of 2. A handler that was missing in either frame would give
        // less.
        EXPECT_EQ(run(std::string("met = 0 local function count() met = met + 1 end\n") + c.made +
                      "\nlocal p = Picture(8, 8) p:fill(0xFF) local a, b = s:NewSprite(p, 0, 0), s:NewSprite(p, 4, 4) a.Group, b.Group = 1, 2\n" +
                      c.before + "\ns:Update() s:Update() host.close(s)"),
                  "")
            << c.name;
        EXPECT_EQ(eval("return met"), "2") << c.name;
    }
    // Setting nil on a surface that opened without a handler is allowed; only setting a function
    // there is an error.
    EXPECT_EQ(run("local s = SpriteSurface() s:Update() s.Collision = nil"), "") << "no handler is no trap";
}

TEST_F(LuaHostTest, WhatTheHostHoldsBesidesTheScriptIsStillReported) {
    // A lock that nobody gives back must show at the end, not be taken for a plug-in's own.
    EXPECT_EQ(eval("leaked = Sprite() return 0"), "0");
    lua_State* L = lua->state();
    lua_getglobal(L, "leaked");
    Ref sprite = luahost::toBox(L, -1)->ref;
    lua_pop(L, 1);
    ASSERT_TRUE(host.alive(sprite));
    // This second lock stands for one taken outside the script. When finish has given back the
    // script's own, exactly 1 must remain, and the report must name it.
    host.lock(sprite);
    lua->finish();
    EXPECT_NE(host.report().find("Sprite still holds 1 lock(s)"), std::string::npos) << host.report();
    // Gives the extra lock back, so that the sprite does not outlive the test.
    host.release(sprite);
}

// The string stays with the plug-in because it was the last one set on Str, and the 64 x 64
// picture is the tile picture that Update made it create. The list must hold these two in this
// order and nothing else.
TEST_F(LuaHostTest, WhatThePlugInsAloneKeepIsLetGoAtTheEnd) {
    EXPECT_EQ(eval("local q = Quorlin() q.Str = 'last words' local s = SpriteSurface() s.PaintTile = function() end s:Update() return 0"),
              "0");
    lua->finish();
    EXPECT_EQ(lua->keptAtExit(), (std::vector<std::string>{"string \"last words\"", "picture 64x64"}));
}

// --- errors: each ends with empty reports ---

struct ErrorCase {
    // The code runs as a chunk named case.lua, so a message with "case.lua:2" counts the line
    // breaks inside the code string. Moving a break in a script changes the number that its
    // message expects.
    const char* name;
    const char* code;
    const char* message;  // in the error
    const char* after = nullptr;  // a Lua expression that must then be true
};

// A script whose case has an after expression keeps what that expression reads in globals, because
// locals are gone by then. There, frames == nil proves that no frame had begun when the error
// stopped the run, since the NextFrame handler is what first sets it.
const ErrorCase kErrors[] = {
    {"wrong type for a property", "local s = Sprite() s.X = 'far'", "case.lua:1: Sprite.X is an Integer property: it cannot be set to a string"},
    {"a fraction for an Integer", "local s = Sprite() s.Y = 1.5", "with a fraction (a number (1.5))"},
    {"past the Integer range", "local s = Sprite() s.X = 1 << 40", "outside the Integer range"},
    {"a number for a Boolean", "local s = SpriteSurface() s.ClickToStop = 1", "SpriteSurface.ClickToStop is a Boolean property"},
    {"a Sprite for a Picture", "local s = SpriteSurface() s.Backdrop = Sprite()", "a Picture property: it cannot be set to a Sprite"},
    {"nil where an object is needed", "local s = SpriteSurface() s:Attach(nil)",
     "SpriteSurface:Attach: argument 1 (s) must be a Sprite, as \"Attach(s as Sprite)\" declares, not nil"},
    {"a picture where a sprite is needed", "local s = SpriteSurface() s:Attach(Picture(2, 2))", "must be a Sprite, as \"Attach(s as Sprite)\" declares, not a Picture"},
    {"a method called without its object", "local s = SpriteSurface() s.Run()", "write spriteSurface:Run(...), not spriteSurface.Run(...) (it got nothing)"},
    {"a method called on another class", "local s = SpriteSurface() s.Update(Sprite())", "SpriteSurface:Update needs a SpriteSurface"},
    {"too few arguments", "local s = SpriteSurface() s:Scroll(1)", "SpriteSurface:Scroll takes 2 arguments (\"Scroll(dx as Integer, dy as Integer)\"), not 1"},
    {"too many arguments", "DrelboString('a', 'b')", "DrelboString takes 1 argument (\"DrelboString(str as String)\"), not 2"},
    {"a number for a String", "DrelboString(42)", "argument 1 (str) must be a String"},
    {"a closed surface", "local s = SpriteSurface() host.close(s) s:Update()", "SpriteSurface.Update: this SpriteSurface is closed (host.close)"},
    {"a closed surface's property", "local s = SpriteSurface() s:Update() host.close(s) local d = s.Depth", "this SpriteSurface is closed (host.close)"},
    {"a closed sprite", "local s = Sprite() host.close(s) s.X = 3", "this Sprite is closed (host.close)"},
    {"a closed sprite's method", "local s = Sprite() host.close(s) s:Close()", "Sprite.Close: this Sprite is closed"},
    {"a handler's graphics after the handler", "local s = SpriteSurface() local kept s.PaintTile = function(_, g) kept = g end s:Update() kept:fill(0)",
     "this Graphics was handed to a handler and is gone once the handler has returned"},
    {"no such member", "local s = Sprite() s.Colour = 1", "Sprite has no property, method or event named Colour"},
    {"a method assigned", "local s = Sprite() s.Close = 1", "Sprite.Close is a method: it cannot be assigned"},
    {"a number for an event", "local s = SpriteSurface() s.NextFrame = 5", "SpriteSurface.NextFrame is an event \"NextFrame()\": it takes a function or nil"},
    {"Collision set after the surface opened without it", "local s = SpriteSurface()\ns:Update()\ns.Collision = function() end",
     "case.lua:3: SpriteSurface.Collision: this SpriteSurface opened at case.lua:2 without a Collision handler"},
    {"a placement the host cannot hold", "local s = SpriteSurface{Left = 100}\ns.Width = 40000",
     "case.lua:2: SpriteSurface.Width cannot be 40000: the control's edges lie within -32768 to 32767 in the window, and its left edge is at 100"},
    {"a size below 0", "SpriteSurface{Height = -1}", "SpriteSurface.Height cannot be -1: a size is 0 or more"},
    {"a place past the far edge", "SpriteSurface{Width = 100, Top = -40000}", "SpriteSurface.Top cannot be -40000: the control's edges lie within -32768 to 32767 in the window, and it is 192 high"},
    {"a constructor's unknown key", "SpriteSurface{Wide = 4}", "SpriteSurface{...}: Wide is no property, event or placement of SpriteSurface"},
    {"a picture of no size", "Picture(0, 10)", "0 x 10 is no picture size"},
    {"a pixel outside", "Picture(4, 4):pixel(4, 0)", "pixel: (4, 0) is outside the 4 x 4 pixels"},
    {"a colour past 24 bits", "Picture(4, 4):fill(0x1000000)", "must be a colour 0xRRGGBB"},
    {"a picture that cannot be read", "Picture.load('/nonexistent/x.png')", "Picture.load: cannot read /nonexistent/x.png"},
    {"a key that is none", "host.setKey('Hyper', true)", "Hyper names no key"},
    {"a key's name from another keyboard", "return keys.Enter", "keys.Enter names no key: keys.Return?"},
    {"a key's name in another case", "return keys.left", "keys.left names no key: keys.Left?"},
    {"a name that is no key's", "return keys.Jump", "keys.Jump names no key: the names are those of the reference's table"},
    {"a handler's error in the run loop", "local s = SpriteSurface() frames = 0\n"
                                          "s.NextFrame = function() frames = frames + 1 if frames == 3 then error('boom') end end\ns:Run()",
     "case.lua:2: boom\nstack traceback:", "frames == 3"},
    {"a handler's error while scrolling", "s = SpriteSurface() s:Update()\ns.PaintTile = function(_, g, c) if c > 3 then local t = nil; t.x = 1 end end\ns:Scroll(200, 0)",
     "case.lua:2: attempt to index a nil value (local 't')", "host.isClosed(s) and frames == nil"},
    {"a handler's error in Run's first tiles", "s = SpriteSurface()\ns.PaintTile = function(_, g, c, r) if c == 1 and r == 1 then error('bad tile') end end\n"
                                                "s.NextFrame = function() frames = (frames or 0) + 1 end\ns:Run()",
     "case.lua:2: bad tile", "frames == nil and host.isClosed(s)"},
    {"a handler's error in a collision", "local s = SpriteSurface() local p = Picture(8, 8) p:fill(1)\n"
                                         "s.Collision = function() error('bad pair') end\n"
                                         "local a, b = s:NewSprite(p, 0, 0), s:NewSprite(p, 2, 2) a.Group, b.Group = 1, 2\n"
                                         "s.NextFrame = function() frames = (frames or 0) + 1 end\ns:Run()",
     "case.lua:2: bad pair", "frames == nil"},
};

class LuaErrorTest : public LuaHostTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LuaErrorTest, IsALuaErrorWithAClearMessage) {
    const ErrorCase& c = GetParam();
    // The helper run returns the error's text, and an empty string means that the script went
    // through.
    const std::string error = run(c.code);
    ASSERT_FALSE(error.empty()) << c.name << ": it ran through";
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("stack traceback:"), std::string::npos) << c.name << ": the traceback";
    // A handler's failure stops the loop at once: no further frame.
    if (c.after) {
        // Runs in the same Lua state after the failure, so it sees the globals just as the failed
        // script left them.
        EXPECT_EQ(eval(std::string("return ") + c.after), "true") << c.name << ": " << c.after;
    }
}

// GoogleTest takes only letters, digits and underscores in a case's name, so every other character
// becomes an underscore: "a size below 0" turns into "a_size_below_0". Two names that differ only
// in punctuation would collide, and names must be unique. The cast is needed because isalnum is
// undefined for negative values.
INSTANTIATE_TEST_SUITE_P(Cases, LuaErrorTest, ::testing::ValuesIn(kErrors), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// A handler may close its own control; it closes where nothing of it is under way, and the run ends.
TEST_F(LuaHostTest, AControlClosedFromItsOwnHandlerClosesAtTheNextSafePoint) {
    // Each script has many more events to come when the fifth handler call closes the surface. In
    // the collision case, 12 sprites of 9 x 9 pixels lie one pixel apart along a diagonal, so 60
    // of their 66 pairs overlap.
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"in Run's first tiles", "s.PaintTile = function(c) n = n + 1 if n == 5 then host.close(c) end end s:Run()"},
        {"in NextFrame", "s.NextFrame = function(c) n = n + 1 if n == 5 then host.close(c) end end s:Run()"},
        {"in a scroll's tiles", "s:Update() s.PaintTile = function(c) n = n + 1 if n == 5 then host.close(c) end end s:Scroll(300, 200)"},
        {"in a collision", "local p = Picture(9, 9) p:fill(1) s.Collision = function(c) n = n + 1 if n == 5 then host.close(c) end end\n"
                           "for i = 1, 12 do s:NewSprite(p, i, i).Group = i end s:Update()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("s = SpriteSurface() n = 0 after = 0 ") + c.code), "") << c.name;
        // A count of exactly 5 shows that the events still to come were dropped, and the empty
        // error above shows that closing from a handler ends the call normally.
        EXPECT_EQ(eval("return n .. ' ' .. tostring(host.isClosed(s))"), "5 true") << c.name << ": no handler after the close";
    }
}

TEST_F(LuaHostTest, ARunInACoroutineCallsItsHandlersOnThatCoroutine) {
    // Each handler call records the coroutine it runs on as a key. Exactly one key, equal to co,
    // means that the handlers ran on the coroutine that called Run and not on the main thread. A
    // failed assert in the script would come back as the error text.
    EXPECT_EQ(run("frames, threads = 0, {}\n"
                  "local co = coroutine.create(function()\n"
                  "  local s = SpriteSurface()\n"
                  "  s.NextFrame = function(c) frames = frames + 1 threads[coroutine.running()] = true if frames == 3 then host.close(c) end end\n"
                  "  s:Run()\n"
                  "  coroutine.yield(host.isClosed(s))\n"
                  "end)\n"
                  "local ok, closed = coroutine.resume(co)\n"
                  "assert(ok and closed, 'the run ended with its close')\n"
                  "local n = 0 for t in pairs(threads) do n = n + 1 assert(t == co) end assert(n == 1)"),
              "");
    EXPECT_EQ(eval("return frames"), "3");
}

TEST_F(LuaHostTest, AHandlerThatFailsInTheRunLoopLeavesTheSurfaceClosedAndNoHandlerRunsAgain) {
    const std::string error = run("s = SpriteSurface() frames = 0 tiles = 0\n"
                                  "s.PaintTile = function() tiles = tiles + 1 end\n"
                                  "s.NextFrame = function() frames = frames + 1 if frames == 5 then error('stop here') end end\n"
                                  "s:Run()");
    EXPECT_NE(error.find("case.lua:3: stop here"), std::string::npos) << error;
    EXPECT_NE(error.find("in method 'Run'"), std::string::npos) << "the traceback goes through the call that ran the loop: " << error;
    EXPECT_EQ(eval("return frames"), "5");
    EXPECT_EQ(eval("return tostring(host.isClosed(s))"), "true");
    // The surface remembers why it closed, and the message differs from the one after host.close.
    // The position reads "test:1" because eval names its chunk differently from run.
    EXPECT_EQ(eval("local ok, e = pcall(function() s:Run() end) return e"), "test:1: SpriteSurface.Run: this SpriteSurface was closed when a handler failed");
}

// An error value that is no string reaches the caller as it was raised, through every call that runs handlers.
TEST_F(LuaHostTest, AHandlersErrorObjectReachesTheCallerAsItIs) {
    // The values cover types that a careless path would lose: a table must keep its identity, a
    // number must not become text, and false must not be mistaken for the absence of an error.
    const struct {
        const char* name;
        const char* event;
        const char* value;
        const char* call;
    } cases[] = {
        {"a table from NextFrame in Run", "NextFrame", "{code = 42}", "s:Run()"},
        {"a table from NextFrame in Update", "NextFrame", "{code = 42}", "s:Update()"},
        {"a table from PaintTile in Scroll", "PaintTile", "{code = 42}", "s:Scroll(200, 0)"},
        {"a table with __tostring", "NextFrame", "setmetatable({}, {__tostring = function() return 'told' end})", "s:Run()"},
        {"a number", "NextFrame", "42", "s:Run()"},
        {"false", "NextFrame", "false", "s:Run()"},
    };
    for (const auto& c : cases) {
        // The surface is opened by Update before the handler is set, so the error comes from the
        // call under test. The comparison uses rawequal, which accepts only the same table, not
        // one with equal contents.
        EXPECT_EQ(eval(std::string("local value = ") + c.value + " local s = SpriteSurface() s:Update()\n"
                       "s." + c.event + " = function() error(value) end\n"
                       "local ok, got = pcall(function() " + c.call + " end)\n"
                       "return tostring(not ok and rawequal(got, value)) .. ' ' .. tostring(host.isClosed(s))"),
                  "true true")
            << c.name;
    }
    // Uncaught, the program says what it was.
    EXPECT_NE(run("local s = SpriteSurface() s.NextFrame = function() error({}) end s:Run()").find("(an error object of type table)"),
              std::string::npos);
    // An object with __tostring is shown by what that function returns, and the exact match means
    // that nothing is added to it, no traceback either.
    EXPECT_EQ(run("local s = SpriteSurface() s.NextFrame = function() error(setmetatable({}, {__tostring = function() return 'told' end})) end s:Run()"),
              "told");
}

// --- keys ---

TEST_F(LuaHostTest, AKeyPressedByNameIsTheOneKeyTestSees) {
    const struct {
        const char* name;
        int code;  // the host's key code that KeyTest takes
    } cases[] = {{"Left", 123}, {"Right", 124}, {"Down", 125}, {"Up", 126}, {"Space", 49}, {"Return", 3676},
                 {"Escape", 53}, {"A", 0}, {"S", 1}, {"Z", 6}, {"0", 29}, {"9", 25}, {"F1", 0x7A}, {"Shift", 0x38}};
    EXPECT_EQ(eval("s = SpriteSurface() return 0"), "0");
    for (const auto& c : cases) {
        // Presses one key, asks for every code from 0 to 127 and lists those that are down, which
        // also shows that no other code reacts. The key is let go before the next case, or it
        // would turn up in that one's list.
        const std::string down = eval(std::string("host.setKey('") + c.name + "', true)\n"
                                      "local seen = {} for k = 0, 127 do if s:KeyTest(k) then seen[#seen + 1] = k end end\n"
                                      "host.setKey('" + c.name + "', false) return table.concat(seen, ',')");
        // Return is the main keyboard's and the keypad's Enter at once, as the host reads them.
        EXPECT_EQ(down, c.code == 3676 ? "36,76" : std::to_string(c.code)) << c.name;
    }
    EXPECT_EQ(eval("local n = 0 for k = 0, 127 do if s:KeyTest(k) then n = n + 1 end end return n"), "0") << "all up again";
}

// keys.NAME, host.setKey("NAME") and the reference's table of keys are one table: each name gives the
// code the reference lists, and pressing it sets the virtual key listed, which KeyTest reads as that code.
TEST_F(LuaHostTest, TheKeysTableHostSetKeyAndTheReferenceAgree) {
    // Each row is expected as "| name | code | 0x.. |". Lines that do not yield all three fields,
    // such as a heading or a rule, are skipped. The width of 31 leaves room for the terminating
    // zero in name.
    std::istringstream rows(hostsim::referenceKeyTable());
    std::vector<std::tuple<std::string, int, int>> listed;
    for (std::string line; std::getline(rows, line);) {
        char name[32];
        int code = 0, virtualKey = 0;
        if (std::sscanf(line.c_str(), "| %31s | %d | 0x%x |", name, &code, &virtualKey) == 3) listed.emplace_back(name, code, virtualKey);
    }
    // With no rows read, the loop below would check nothing and still pass.
    ASSERT_FALSE(listed.empty()) << hostsim::referenceKeyTable();
    // Equal counts here, together with the lookup of each listed name below, mean that keys holds
    // no name that the reference leaves out.
    EXPECT_EQ(eval("s = SpriteSurface() local n = 0 for name, code in pairs(keys) do n = n + 1 end return n"), std::to_string(listed.size()))
        << "the names in keys are the reference's";
    for (const auto& [name, code, virtualKey] : listed) {
        const std::string key = "'" + name + "'";
        EXPECT_EQ(eval("return keys[" + key + "]"), std::to_string(code)) << name;
        EXPECT_EQ(eval("host.setKey(" + key + ", true) return tostring(s:KeyTest(keys[" + key + "]))"), "true") << name;
        BYTE state[256];
        ASSERT_TRUE(GetKeyboardState(state));
        // GetKeyboardState sets the high bit of a key's byte while that key is down; the low bit
        // is only the toggle state.
        EXPECT_TRUE(state[virtualKey] & 0x80) << name << ": the virtual key the reference lists";
        EXPECT_EQ(eval("host.setKey(" + key + ", false) return tostring(s:KeyTest(keys[" + key + "]))"), "false") << name;
    }
}

TEST_F(LuaHostTest, AKeyScriptPressesItsKeysAtTheirFramesFromATableOrAFile) {
    const std::string file = testing::TempDir() + "keys.txt";
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the text is on disk before the script opens it.
    std::ofstream(file) << "# frame key down|up\n2 Right down\n4 Right up   # let go\n3 Space down\n\n5 Space up\n";
    // The same script is given as a table and as a file, with the entries out of frame order in
    // both and a comment and a blank line in the file. The path stands in long brackets so that
    // Lua does not take backslashes in it for escapes.
    for (const std::string& script : {std::string("{{2, 'Right', true}, {4, 'Right', false}, {3, 'Space', 'down'}, {5, 'Space', 'up'}}"),
                                      "[[" + file + "]]"}) {
        // KeyTest(124) is Right and KeyTest(49) is Space. Right goes down at frame 2 and up at 4,
        // Space goes down at 3 and up at 5, so the six frames read -- R- RS -S -- --.
        EXPECT_EQ(eval("local keys = host.keyScript(" + script + ")\n"
                       "local s = SpriteSurface() local seen = {}\n"
                       "for frame = 1, 6 do keys(frame) seen[#seen + 1] = (s:KeyTest(124) and 'R' or '-') .. (s:KeyTest(49) and 'S' or '-') end\n"
                       "host.close(s) return table.concat(seen, ' ')"),
                  "-- R- RS -S -- --")
            << script;
    }
    EXPECT_NE(eval("host.keyScript{{1, 'Right'}}").find("a key goes down (true or \"down\") or up"), std::string::npos);
    std::ofstream(file) << "7 Right sideways\n";
    EXPECT_NE(eval("host.keyScript([[" + file + "]])").find("keys.txt:1: a key goes down"), std::string::npos);
}

// --- the mouse, and the limits on a run ---

// A scripted click is seen by the loop as a real one: with ClickToStop it ends the Run after that turn,
// and afterwards the button is up again, so that the next Run goes on until it is stopped.
TEST_F(LuaHostTest, AScriptedClickEndsARunAsARealOneWould) {
    // The wanted text gives the frames of both runs. A single click leaves the second run at 5,
    // its own Stop, while a button still held down ends it after one frame: "4 1". In the third
    // case Update does not use the click up, so the Run that follows still ends after its first
    // frame.
    const struct {
        const char* name;
        const char* code;  // frames of the first Run, then of the second, which stops itself at 5
        const char* want;
    } cases[] = {
        {"a click in a frame", "s.NextFrame = function(c) n = n + 1 if n == 3 then host.click() end end", "3 5"},
        {"a click before the Run", "s.NextFrame = function(c) n = n + 1 end host.click()", "1 5"},
        {"a click before Update and Run", "s.NextFrame = function(c) n = n + 1 end host.click() s:Update() n = 0", "1 5"},
        {"the button held down", "s.NextFrame = function(c) n = n + 1 if n == 4 then host.setButton(true) end end", "4 1"},
        {"a click without ClickToStop", "s.ClickToStop = false s.NextFrame = function(c) n = n + 1 if n == 2 then host.click() end "
                                        "if n == 7 then c:Stop() end end", "7 5"},
    };
    for (const auto& c : cases) {
        // ClickToStop is switched on again for the second run, because one case turns it off. The
        // button is released at the end, so that one still held cannot reach the next case.
        EXPECT_EQ(eval(std::string("local s = SpriteSurface() n = 0\n") + c.code + "\ns:Run() local first = n\n"
                       "n = 0 s.ClickToStop = true s.NextFrame = function(c) n = n + 1 if n == 5 then c:Stop() end end s:Run()\n"
                       "host.setButton(false) host.close(s) return first .. ' ' .. n"),
                  c.want)
            << c.name;
    }
    EXPECT_NE(eval("host.setButton(1)").find("host.setButton(down): the button goes down (true or \"down\")"), std::string::npos);
}

// The limits of tarnwick_play's --frames and --seconds stop every Run, however many there are.
TEST(LuaRunLimitsTest, EachRunStopsAtTheLimitAndTheScriptGoesOn) {
    // One round limits the frames and the other the time; a 0 leaves that limit off.
    for (const auto& [frames, seconds] : {std::pair{25, 0.0}, {0, 0.05}}) {
        hostsim::Host host;
        host.loadPlugin("tarnwick");
        luahost::Options options;
        options.window = false;
        options.runFrames = frames;
        options.runSeconds = seconds;
        {
            luahost::LuaHost lua(host, options);
            std::string error;
            // Three runs follow one another, then a fourth runs inside another surface's NextFrame
            // handler. The nested run has to get a limit of its own rather than what is left of
            // the outer one. The variable once keeps the outer loop from starting it again in
            // later frames.
            EXPECT_TRUE(lua.runString("counts = {}\n"
                                      "for run = 1, 3 do\n"
                                      "  local s = SpriteSurface() local n = 0 s.NextFrame = function() n = n + 1 end\n"
                                      "  s:Run() counts[run] = n\n"
                                      "end\n"
                                      "local inner = SpriteSurface() local nested = 0 inner.NextFrame = function() nested = nested + 1 end\n"
                                      "local outer = SpriteSurface() local once outer.NextFrame = function() if not once then once = true inner:Run() end end\n"
                                      "outer:Run() counts[4] = nested",
                                      "limits.lua", error))
                << error;
            lua_State* L = lua.state();
            for (int run = 1; run <= 4; ++run) {
                lua_getglobal(L, "counts");
                lua_rawgeti(L, -1, run);
                const lua_Integer n = lua_tointeger(L, -1);
                // Takes off both the number and the counts table, so that the stack does not grow
                // from one round to the next.
                lua_pop(L, 2);
                // The frame limit is exact, whereas the number of frames that fit into 0.05
                // seconds depends on the machine, so there only some progress is required.
                if (frames) EXPECT_EQ(n, frames) << "run " << run << ": as many frames as the limit";
                else EXPECT_GT(n, 0) << "run " << run << ": frames until the time was up";
            }
            lua.finish();
        }
        EXPECT_EQ(host.report(), "");
    }
}

// --- pictures ---

TEST_F(LuaHostTest, PicturesAreMadeFilledReadWrittenAndSavedAndLoadedAgain) {
    const std::string png = testing::TempDir() + "luahost-picture.png";
    EXPECT_EQ(eval("local p = Picture(5, 3) return p.Width .. 'x' .. p.Height .. ' ' .. p:pixel(4, 2)"), "5x3 16777215") << "white";
    // The fill gives x * 16 + y, so (1, 0) is 16, (1, 2) is 18 and (2, 2) is 34. The rectangle
    // starts at x = -2 and is 3 wide, so of its columns only 0 lies in the picture; it changes (0,
    // 2) to 0x123456, which is 1193046, and its rows below the picture are cut off.
    EXPECT_EQ(eval("local p = Picture(5, 3) p:fill(function(x, y) return x * 16 + y end)\n"
                   "p:setPixel(2, 1, 0xABCDEF) p:fillRect(-2, 2, 3, 5, 0x123456)\n"
                   "return p:pixel(1, 0) .. ' ' .. p:pixel(2, 1) .. ' ' .. p:pixel(0, 2) .. ' ' .. p:pixel(1, 2) .. ' ' .. p:pixel(2, 2)"),
              "16 11259375 1193046 18 34");
    // The six pixels get six different greys, 0 to 5, so rows or columns that changed places on
    // the way through the file would show.
    EXPECT_EQ(eval("local p = Picture(3, 2) p:fill(function(x, y) return 0x010101 * (x + 3 * y) end) p:save([[" + png + "]])\n"
                   "local q = Picture.load([[" + png + "]]) local a, b = p:pixels(), q:pixels()\n"
                   "for i = 1, #a do if a[i] ~= b[i] then return 'pixel ' .. i end end return q.Width .. 'x' .. q.Height .. ' ' .. #b"),
              "3x2 6");
    EXPECT_EQ(eval("local p = Picture(2, 2) p:setPixels{1, 2, 3, 4} local t = p:pixels() return table.concat(t, ',')"), "1,2,3,4");
    // The table must hold exactly as many colours as the picture has pixels; a short one is
    // refused, not filled up.
    EXPECT_NE(eval("Picture(2, 2):setPixels{1, 2, 3}").find("the table holds 3 colours, the picture 4"), std::string::npos);
    std::remove(png.c_str());
}

// A PNG's see-through pixels load as white, so that a sprite of it is transparent where the file is.
TEST_F(LuaHostTest, APngsSeeThroughPixelsLoadAsWhiteAndASpriteOfItShowsWhatIsUnder) {
    const std::string png = testing::TempDir() + "luahost-alpha.png";
    // Red opaque, green see-through, blue just under half opaque, black just over half.
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 127, 0, 0, 0, 128};
    // Four pixels in one row with 4 bytes each, hence the 16 bytes per row. The alphas 127 and 128
    // stand on either side of the threshold: the first loads as white, the second keeps its
    // colour.
    ASSERT_NE(stbi_write_png(png.c_str(), 4, 1, 4, rgba, 16), 0);
    EXPECT_EQ(eval("local p = Picture.load([[" + png + "]]) return string.format('%06X %06X %06X %06X', p:pixel(0, 0), p:pixel(1, 0), p:pixel(2, 0), p:pixel(3, 0))"),
              "FF0000 FFFFFF FFFFFF 000000");
    // The sprite is placed at (2, 3), so its four pixels appear at x 2 to 5 in row 3. The two that
    // loaded as white let the backdrop 0x123456 through.
    EXPECT_EQ(eval("local s = SpriteSurface{Width = 8, Height = 8, Depth = 32} local b = Picture(8, 8) b:fill(0x123456) s.Backdrop = b\n"
                   "local sprite = s:NewSprite(Picture.load([[" + png + "]]), 2, 3) s:Update() local w = host.window\n"
                   "return string.format('%06X %06X %06X %06X', w:pixel(2, 3), w:pixel(3, 3), w:pixel(4, 3), w:pixel(5, 3))"),
              "FF0000 123456 123456 000000");
    std::remove(png.c_str());
}

TEST_F(LuaHostTest, TheWindowIsAGraphicsOfItsSizeThatShowsWhatTheSurfaceDrew) {
    // The sprite covers x 40 to 49 and y 30 to 39, so (45, 35) shows its green, 0x00FF00 or 65280.
    // The point (5, 5) lies outside it and shows the backdrop's blue, 255.
    EXPECT_EQ(eval("host.openWindow(320, 200) local s = SpriteSurface{Width = 320, Height = 200, Depth = 32}\n"
                   "local p = Picture(10, 10) p:fill(0x00FF00) local b = Picture(8, 8) b:fill(0x0000FF) s.Backdrop = b\n"
                   "local x = s:NewSprite(p, 40, 30) s:Update()\n"
                   "return host.window.Width .. ' ' .. host.window.Height .. ' ' .. host.window:pixel(45, 35) .. ' ' .. host.window:pixel(5, 5)"),
              "320 200 65280 255");
    EXPECT_NE(eval("host.openWindow(10, 10)").find("the window is open already"), std::string::npos);
}

// What a control leaves when it moves or shrinks is the window's background again, and what it still covers keeps its pixels.
TEST_F(LuaHostTest, TheWindowShowsItsBackgroundWhereASurfaceNoLongerIs) {
    // The surface starts as 200 x 200 at the window's corner. With Top = -150 only its lowest 50
    // rows remain in view, so (50, 100) has been left and (50, 10) is still covered; with
    // SurfaceLeft = 150 it covers x from 150 on, so 100 is left and 160 is covered.
    const struct {
        const char* change;
        const char* left;  // a point it left, then one it still covers
        const char* kept;
    } cases[] = {
        {"s.SurfaceWidth = 100", "150, 50", "50, 50"},
        {"s.Height = 60", "50, 150", "50, 50"},
        {"s.SurfaceLeft = 150", "100, 50", "160, 50"},
        {"s.Top = -150", "50, 100", "50, 10"},
    };
    // Opened once for all cases, since a second openWindow is an error.
    EXPECT_EQ(eval("host.openWindow(400, 300) return 0"), "0");
    for (const auto& c : cases) {
        // The surface is a global here because it must last until the next eval, after the
        // messages have been pumped.
        EXPECT_EQ(eval(std::string("s = SpriteSurface{Width = 200, Height = 200, Depth = 32} local b = Picture(8, 8) b:fill(0xFF0000)\n"
                                   "s.Backdrop = b s:Update() ") + c.change + " return 0"),
                  "0");
        // The window repaints what the change invalidated at the next message that the queue yields.
        host.pumpMessages();
        // White, 16777215, is the window's background and red, 16711680, the backdrop. Closing the
        // surface ends the case, so that the next one does not find two surfaces in the window.
        EXPECT_EQ(eval(std::string("local answer = host.window:pixel(") + c.left + ") .. ' ' .. host.window:pixel(" + c.kept + ")\n"
                                   "host.close(s) s = nil return answer"),
                  "16777215 16711680")
            << c.change;
    }
}

// --- debugger output ---

TEST_F(LuaHostTest, DebuggerLinesComeAsTheyAreWrittenHandlersIncluded) {
    // Setting Str writes the new text and reading it writes it again, which is why "two" appears
    // twice and "three", which is never read, once. Each of the two Updates then runs the handler
    // and adds one "frame".
    EXPECT_EQ(eval("DrelboString('one') local q = Quorlin() q.Str = 'two' local r = q.Str q.Str = 'three'\n"
                   "local s = SpriteSurface() s.NextFrame = function() DrelboString('frame') end s:Update() s:Update() return 0"),
              "0");
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "two", "three", "frame", "frame"}));
}

}  // namespace
