// writeReference: classes, controls, their properties with defaults, methods, events, and global methods.
#include "Reference.h"

#include <cstring>
#include <sstream>

namespace hostsim {

namespace {

// The name of a declaration: the text before its parameter list or result.
std::string nameOf(const char* declaration) {
    std::string d = declaration ? declaration : "";
    const size_t end = d.find_first_of("( ");
    return end == std::string::npos ? d : d.substr(0, end);
}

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

bool tablesOf(const Registration& r, Tables& t) {
    if (r.kind == Registration::Class) {
        auto* c = static_cast<const host::ClassRecord*>(r.record);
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
    const intptr_t value = host.get(instance, p.name);
    const std::string type = p.type ? p.type : "";
    if (type == "Boolean") return value ? "True" : "False";
    if (type == "Integer") return std::to_string(static_cast<int32_t>(value));
    if (type == "String") {
        if (!value) return "\"\"";
        // A host string: its second word points at one marker byte and the text. A getter hands
        // the string over with a lock of its own.
        const char* storage = reinterpret_cast<const char* const*>(value)[1];
        std::string text = storage ? storage + 1 : "";
        host.release(reinterpret_cast<Ref>(value));
        return "\"" + text + "\"";
    }
    return value ? "(set)" : "nil";
}

std::string note(const ReferenceNotes& notes, const std::string& key) {
    auto it = notes.find(key);
    return it == notes.end() ? "(no description)" : it->second;
}

}  // namespace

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
           "    build/native/bin/tarnwick_reference docs/reference.md\n";
    const auto& all = host.registrations();
    for (const ReferenceSection& s : sections) {
        out << "\n## " << s.title << "\n";
        for (size_t i = s.first; i < s.end && i < all.size(); ++i) {
            Tables t;
            if (!tablesOf(all[i], t)) {
                if (all[i].kind == Registration::Method) {
                    const char* declaration = static_cast<const host::MethodRecord*>(all[i].record)->declaration;
                    out << "\n### Global method `" << declaration << "`\n\n" << note(notes, nameOf(declaration)) << "\n";
                }
                continue;
            }
            const std::string owner = t.name;
            out << "\n### " << t.kind << " `" << owner << "`\n\n" << note(notes, owner) << "\n";
            if (t.propertyCount > 0) {
                Ref instance = host.newInstance(owner);
                out << "\n| property | type | default | what it does |\n|---|---|---|---|\n";
                for (int k = 0; k < t.propertyCount; ++k) {
                    const host::PropertyRecord& p = t.properties[k];
                    out << "| `" << p.name << "` | " << p.type << " | " << valueText(host, instance, p) << " | "
                        << note(notes, owner + "." + p.name) << " |\n";
                }
                host.release(instance);
            }
            if (t.methodCount > 0) {
                out << "\nMethods:\n\n";
                for (int k = 0; k < t.methodCount; ++k)
                    out << "- `" << t.methods[k].declaration << "`: " << note(notes, owner + "." + nameOf(t.methods[k].declaration))
                        << "\n";
            }
            if (t.eventCount > 0) {
                out << "\nEvents:\n\n";
                for (int k = 0; k < t.eventCount; ++k)
                    out << "- `" << t.events[k].declaration << "`: " << note(notes, owner + "." + nameOf(t.events[k].declaration))
                        << "\n";
            }
        }
    }
    return out.str();
}

std::vector<ReferenceSection> loadBothPlugins(Host& host) {
    std::vector<ReferenceSection> sections;
    const std::pair<const char*, const char*> plugins[] = {
        {"tarnwick", "Tarnwick: sprite animation (`Tarnwick.dll`, `libtarnwick.so`)"},
        {"quorlin", "Quorlin: debugger output (`Quorlin.dll`, `libquorlin.so`)"},
    };
    for (const auto& [name, title] : plugins) {
        const size_t first = host.registrations().size();
        host.loadPlugin(name);
        sections.push_back({title, first, host.registrations().size()});
    }
    return sections;
}

}  // namespace hostsim
