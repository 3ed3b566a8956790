// writeReference: classes, controls, their properties with defaults, methods, events, and global methods.
#include "Reference.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Declaration.h"
#include "surface/KeyTable.h"

namespace hostsim {

namespace {

// The name of a declaration: the text before its parameter list or result.
std::string nameOf(const char* declaration) {
    // A null declaration counts as an empty one, so the name is empty too. Otherwise the cut is at
    // the first "(" or space, whichever comes first: "Scroll(dx" and "Scroll dx" both give
    // "Scroll". With neither of them the whole text is the name. Note keys are built from this
    // result, so a change here changes the key under which each method and event is looked up.
    std::string d = declaration ? declaration : "";
    const size_t end = d.find_first_of("( ");
    return end == std::string::npos ? d : d.substr(0, end);
}

// One shape for both record types, so that the key list and the reference can walk a class and a
// control with the same loops. The pointers are borrowed from the registered record and nothing is
// copied; a Tables is good only as long as that record is.
struct Tables {
    const char* kind;  // "Class" or "Control"
    const char* name;
    const host::PropertyRecord* properties;
    int propertyCount;
    const host::MethodRecord* methods;
    int methodCount;
    const host::EventRecord* events;
    int eventCount;
};

// The kind decides which type the untyped record pointer is cast to, so the two must agree. On
// false `t` is left as it came in, which is uninitialised in both callers: read it only after
// true.
bool tablesOf(const Registration& r, Tables& t) {
    if (r.kind == Registration::Class) {
        auto* c = static_cast<const host::ClassRecord*>(r.record);
        // A class has no events here: the null pointer goes with a count of 0, and the callers'
        // loops and tests go by the count.
        t = {"Class", c->name, c->properties, c->propertyCount, c->methods, c->methodCount, nullptr, 0};
        return true;
    }
    if (r.kind == Registration::Control) {
        auto* c = static_cast<const host::ControlRecord*>(r.record);
        t = {"Control", c->name, c->properties, c->propertyCount, c->methods, c->methodCount, c->events, c->eventCount};
        return true;
    }
    return false;
}

// A property's value as a program would see it, read through the property record.
std::string valueText(Host& host, Ref instance, const host::PropertyRecord& p) {
    // The getter's answer is one pointer-sized word whatever the property holds; the registered
    // type name alone decides how it is read below.
    const intptr_t value = host.get(instance, p.name);
    const std::string type = p.type ? p.type : "";
    if (type == "Boolean") return value ? "True" : "False";
    // Only the low 32 bits are the number. A word of 0xFFFFFFFF in 64 bits is thus written as -1,
    // not as 4294967295.
    if (type == "Integer") return std::to_string(static_cast<int32_t>(value));
    if (type == "String") {
        // A null string is shown like an empty one, and there is no lock to give back.
        if (!value) return "\"\"";
        // A host string: its second word points at one marker byte and the text. A getter hands
        // the string over with a lock of its own.
        const char* storage = reinterpret_cast<const char* const*>(value)[1];
        // The text is copied past the marker byte before the release on the next line, since the
        // storage may go with the last lock.
        std::string text = storage ? storage + 1 : "";
        host.release(reinterpret_cast<Ref>(value));
        return "\"" + text + "\"";
    }
    // The remaining types are taken as references, of which only null or not null is told.
    return value ? "(set)" : "nil";
}

// --- the Lua spelling, as scripts/play programs write each entry ---

// The name a program gives an object of the class: its own name in lower camel case.
std::string variable(const std::string& className) {
    std::string v = className;
    // SpriteSurface becomes spriteSurface. The cast to unsigned char is needed because tolower is
    // undefined for negative values other than EOF, which a plain char can hold.
    if (!v.empty()) v[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(v[0])));
    return v;
}

std::string article(const std::string& name) {
    // The 'x' stands in for an empty name: strchr also finds the terminating zero, so a zero
    // character would count as a vowel. Only capitals are looked for, as type names begin with
    // one.
    return (std::strchr("AEIOU", name.empty() ? 'x' : name[0]) ? "an " : "a ") + name;
}

// What a value of the type is in Lua; a property may also be set to nil where the type is a reference.
std::string luaType(const std::string& type, bool property) {
    if (type == "Integer") return "an integer";
    if (type == "Boolean") return "true or false";
    if (type == "String") return "a string";
    // With `property` true a Sprite reads "a Sprite or nil", with false "a Sprite". Graphics never
    // gets the "or nil".
    return article(type) + (property && type != "Graphics" ? " or nil" : "");
}

// The default as Lua writes it.
std::string luaValue(const std::string& type, const std::string& shown) {
    // `shown` is the text that valueText made for the same type, so the two functions must change
    // together: its True and False become Lua's lower-case words, while numbers and strings,
    // quotes included, are taken over unchanged. A reference has no literal to write and comes out
    // as nil, even where `shown` is "(set)".
    if (type == "Boolean") return shown == "True" ? "true" : "false";
    if (type == "Integer" || type == "String") return shown;
    return "nil";
}

// No parameters give an empty string, which the event lines test to decide whether a comma is due.
std::string luaParameters(const Declaration& d) {
    std::string list;
    for (size_t i = 0; i < d.parameters.size(); ++i) list += (i ? ", " : "") + d.parameters[i].name;
    return list;
}

// Two Integer parameters x and y give "x: an integer; y: an integer". The semicolon keeps the
// entries apart from the commas of the call itself.
std::string luaParameterTypes(const Declaration& d) {
    std::string list;
    for (size_t i = 0; i < d.parameters.size(); ++i)
        list += (i ? "; " : "") + d.parameters[i].name + ": " + luaType(d.parameters[i].type, false);
    return list;
}

// Lines of code and comment, the comments lined up, as one indented block.
std::string codeBlock(const std::vector<std::pair<std::string, std::string>>& lines) {
    // Only lines that have both code and a comment set the column. A long line without a comment,
    // such as a control's constructor, therefore does not push the others' comments to the right.
    size_t width = 0;
    for (const auto& [code, comment] : lines)
        if (!code.empty() && !comment.empty()) width = std::max(width, code.size());
    // The blank line and the four-space indent of each line are what make Markdown show this as
    // code.
    std::string out = "\nIn Lua:\n\n";
    for (const auto& [code, comment] : lines) {
        // An entry with empty code is a comment by itself and starts at the block's indent, not in
        // the comment column.
        if (code.empty()) out += "    -- " + comment + "\n";
        else out += "    " + code + (comment.empty() ? "" : std::string(width - code.size() + 2, ' ') + "-- " + comment) + "\n";
    }
    return out;
}

// An empty `self` means a global method, called without an object and colon. A result is kept in a
// local: plain values in one named "answer", an object in one named after its class, as in "local
// sprite = spriteSurface:NewSprite(...)".
std::string luaCall(const std::string& self, const Declaration& d) {
    const std::string call = (self.empty() ? "" : self + ":") + d.name + "(" + luaParameters(d) + ")";
    if (d.result.empty()) return call;
    const bool host = d.result == "Integer" || d.result == "Boolean" || d.result == "String";
    return "local " + (host ? std::string("answer") : variable(d.result)) + " = " + call;
}

std::string luaCallComment(const Declaration& d) {
    std::string comment = luaParameterTypes(d);
    // A result is described as a property would be, so an object type reads "answers a Sprite or
    // nil". The "; " is put in only when parameters stand before it.
    if (!d.result.empty()) comment += std::string(comment.empty() ? "" : "; ") + "answers " + luaType(d.result, true);
    return comment;
}

std::string note(const ReferenceNotes& notes, const std::string& key) {
    auto it = notes.find(key);
    return it == notes.end() ? "(no description)" : it->second;
}

}  // namespace

// The keys must be formed just as writeReference forms them when it looks up a note, and come in
// the same order: the class or control, then its properties, methods and events. Registrations of
// other kinds, apart from global methods, give no key. A section's end beyond the registrations is
// cut off at their number.
std::vector<std::string> referenceKeys(const Host& host, const std::vector<ReferenceSection>& sections) {
    std::vector<std::string> keys;
    const auto& all = host.registrations();
    for (const ReferenceSection& s : sections)
        for (size_t i = s.first; i < s.end && i < all.size(); ++i) {
            Tables t;
            if (tablesOf(all[i], t)) {
                keys.push_back(t.name);
                for (int k = 0; k < t.propertyCount; ++k) keys.push_back(std::string(t.name) + "." + t.properties[k].name);
                for (int k = 0; k < t.methodCount; ++k) keys.push_back(std::string(t.name) + "." + nameOf(t.methods[k].declaration));
                for (int k = 0; k < t.eventCount; ++k) keys.push_back(std::string(t.name) + "." + nameOf(t.events[k].declaration));
            } else if (all[i].kind == Registration::Method) {
                keys.push_back(nameOf(static_cast<const host::MethodRecord*>(all[i].record)->declaration));
            }
        }
    return keys;
}

std::string writeReference(Host& host, const std::vector<ReferenceSection>& sections, const ReferenceNotes& notes) {
    std::ostringstream out;
    out << "# Reference for program writers\n\n"
           "Every class, control, property, method, event and global method that the plug-ins register, as a\n"
           "program of the host sees them. Written by `tarnwick_reference` from the registered records (types\n"
           "and declarations as registered, defaults read from a freshly made instance); a test keeps it in\n"
           "step with the libraries, so regenerate it rather than edit it:\n\n"
           "    build/native/bin/tarnwick_reference docs/reference.md\n\n"
           "Each class, control and global method ends with its spelling in Lua, as a program of the scripting\n"
           "host writes it (`scripts/play GAME.lua`; the README tells the rest): a constructor named after the\n"
           "class, properties as fields, methods called with `:`, events as fields that take a function.\n";
    const auto& all = host.registrations();
    for (const ReferenceSection& s : sections) {
        out << "\n## " << s.title << "\n";
        for (size_t i = s.first; i < s.end && i < all.size(); ++i) {
            Tables t;
            if (!tablesOf(all[i], t)) {
                // tablesOf refused the record, so it is either a global method or a kind the
                // reference leaves out without a trace.
                if (all[i].kind == Registration::Method) {
                    const char* declaration = static_cast<const host::MethodRecord*>(all[i].record)->declaration;
                    out << "\n### Global method `" << declaration << "`\n\n" << note(notes, nameOf(declaration)) << "\n";
                    const Declaration d = parseDeclaration(declaration);
                    out << codeBlock({{luaCall("", d), luaCallComment(d)}});
                }
                continue;
            }
            const std::string owner = t.name;
            // The kind is compared by its characters, as comparing the two pointers would only
            // compare addresses.
            const bool control = std::strcmp(t.kind, "Control") == 0;
            const std::string self = variable(owner);
            // The Lua lines are gathered while the tables are written and put out together at the
            // end, because the comment column is known only once every line is there.
            std::vector<std::pair<std::string, std::string>> lua;
            if (control) lua.push_back({"", "made at its place in the window; its properties and events may be given there too"});
            else lua.push_back({"", "made empty, or with its properties given: " + owner + "{Name = value, ...}"});
            lua.push_back({"local " + self + " = " + owner + (control ? "{Left = 0, Top = 0, Width = 640, Height = 480}" : "()"), ""});
            out << "\n### " << t.kind << " `" << owner << "`\n\n" << note(notes, owner) << "\n";
            if (t.propertyCount > 0) {
                // One instance serves all the properties of the entry and must stay alive until
                // the last getter has run; it is let go after the loop. An entry without
                // properties makes none.
                Ref instance = host.newInstance(owner);
                out << "\n| property | type | default | what it does |\n|---|---|---|---|\n";
                for (int k = 0; k < t.propertyCount; ++k) {
                    const host::PropertyRecord& p = t.properties[k];
                    // The value is read once and used for both the table and the Lua line, so a
                    // getter that has an effect runs a single time per property.
                    const std::string shown = valueText(host, instance, p);
                    out << "| `" << p.name << "` | " << p.type << " | " << shown << " | " << note(notes, owner + "." + p.name)
                        << " |\n";
                    lua.push_back({self + "." + p.name + " = " + luaValue(p.type, shown), luaType(p.type, true)});
                }
                host.release(instance);
            }
            if (t.methodCount > 0) {
                out << "\nMethods:\n\n";
                for (int k = 0; k < t.methodCount; ++k) {
                    out << "- `" << t.methods[k].declaration << "`: " << note(notes, owner + "." + nameOf(t.methods[k].declaration))
                        << "\n";
                    const Declaration d = parseDeclaration(t.methods[k].declaration);
                    lua.push_back({luaCall(self, d), luaCallComment(d)});
                }
            }
            if (t.eventCount > 0) {
                out << "\nEvents:\n\n";
                for (int k = 0; k < t.eventCount; ++k) {
                    out << "- `" << t.events[k].declaration << "`: " << note(notes, owner + "." + nameOf(t.events[k].declaration))
                        << "\n";
                    const Declaration d = parseDeclaration(t.events[k].declaration);
                    const std::string parameters = luaParameters(d);
                    // A handler takes the object first and then the event's own parameters, as in
                    // "function(spriteSurface, g, xpos, ypos) end". The comma is written only if
                    // there are such parameters.
                    lua.push_back({self + "." + d.name + " = function(" + self + (parameters.empty() ? "" : ", " + parameters) + ") end",
                                   luaParameterTypes(d)});
                }
            }
            out << codeBlock(lua);
        }
    }
    out << referenceKeyTable();
    return out.str();
}

std::string referenceKeyTable() {
    std::ostringstream out;
    out << "\n## Keys\n\n"
           "The keys that `KeyTest` knows, by the code it takes for each (the host's key code), with the Windows\n"
           "virtual-key code whose state it reads; a code that is not here is never down. In Lua, `keys.NAME` is\n"
           "the key's code for `KeyTest` (`keys[\"1\"]` for a digit), and `host.setKey(\"NAME\", down)` presses it.\n\n"
           "| key | code for `KeyTest` | virtual-key code |\n|---|---|---|\n";
    for (const tarnwick::KeyEntry& key : tarnwick::kKeyTable) {
        char virtualKey[8];
        // The buffer has room for "0x", five hexadecimal digits and the terminating zero; a code
        // of 0x25 takes four characters. Codes below 0x10 are padded to two digits.
        std::snprintf(virtualKey, sizeof virtualKey, "0x%02X", key.virtualKey);
        // The braces turn the code into an int, so that the stream writes a number even if the
        // field is a character-sized type, and they reject a type that an int might not hold.
        out << "| " << key.name << " | " << int{key.hostCode} << " | " << virtualKey << " |\n";
    }
    return out.str();
}

std::vector<ReferenceSection> loadBothPlugins(Host& host) {
    std::vector<ReferenceSection> sections;
    const std::pair<const char*, const char*> plugins[] = {
        {"tarnwick", "Tarnwick: sprite animation (`Tarnwick.dll`, `libtarnwick.so`)"},
        {"quorlin", "Quorlin: debugger output (`Quorlin.dll`, `libquorlin.so`)"},
    };
    // The count is taken before and after each load, and the difference is what that plug-in
    // registered: if the first adds 5 to an empty host, its section is [0, 5) and the next begins
    // at 5. Nothing else may register in between, or it would be listed under the wrong title. The
    // order of the array is the order of the sections.
    for (const auto& [name, title] : plugins) {
        const size_t first = host.registrations().size();
        host.loadPlugin(name);
        sections.push_back({title, first, host.registrations().size()});
    }
    return sections;
}

}  // namespace hostsim
