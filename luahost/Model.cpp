// buildModel: the registrations walked once, every declaration parsed and every type resolved.
#include "Model.h"

#include <cctype>

namespace luahost {

namespace {

// Ignores case, for type and class names. The size check keeps b[i] in range, and the casts are
// needed because std::tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Collects every fault instead of stopping at the first, so that one run names them all.
struct Faults {
    // One fault per line, each ending in a newline. Empty means no fault, which is the test
    // buildModel makes at its end.
    std::string text;
    void add(const std::string& what) { text += what + "\n"; }
};

// A parameter whose type does not resolve is left out, so the list can come back shorter than the
// declaration. That also records a fault, and buildModel then throws; in a model that is returned,
// types[i] therefore belongs to parameter i.
std::vector<Type> parameterTypes(const Model& model, const hostsim::Declaration& d, Faults& faults, const std::string& where) {
    std::vector<Type> types;
    for (const auto& p : d.parameters) {
        try {
            types.push_back(resolveType(model, p.type));
        } catch (const ModelError& e) {
            faults.add(where + " \"" + d.text + "\", parameter " + p.name + ": " + e.what());
        }
    }
    return types;
}

// Shared by class methods and global ones, which pass a null owner. A null declaration is parsed
// as an empty string. When parsing fails, the entry comes back with an empty declaration and a
// recorded fault, so the caller can go on to the next method.
MethodInfo method(const Model& model, const ClassInfo* owner, const host::MethodRecord* record, Faults& faults,
                  const std::string& where) {
    MethodInfo m{owner, record, {}, {}, false, {}};
    if (!record->function) faults.add(where + " \"" + std::string(record->declaration ? record->declaration : "") + "\" has no function");
    try {
        m.declaration = hostsim::parseDeclaration(record->declaration ? record->declaration : "");
    } catch (const hostsim::DeclarationError& e) {
        faults.add(where + ": " + e.what());
        return m;
    }
    m.parameters = parameterTypes(model, m.declaration, faults, where);
    if (!m.declaration.result.empty()) {
        try {
            m.result = resolveType(model, m.declaration.result);
            // Set only once the type has resolved, so hasResult never stands beside an unresolved
            // result.
            m.hasResult = true;
        } catch (const ModelError& e) {
            faults.add(where + " \"" + m.declaration.text + "\", result: " + e.what());
        }
    }
    return m;
}

}  // namespace

// Matches by the address of the plug-in's record, not by its contents; null when no class or
// control was registered with it.
const ClassInfo* Model::byRecord(const void* record) const {
    for (const auto& c : classes)
        if (c->record == record) return c.get();
    return nullptr;
}

// Returns the first match in registration order, or null. The pointer stays valid while more
// classes are added, because the vector holds unique_ptrs and the ClassInfo objects themselves do
// not move.
const ClassInfo* Model::byName(const std::string& name) const {
    for (const auto& c : classes)
        if (sameName(c->name, name)) return c.get();
    return nullptr;
}

Type resolveType(const Model& model, const std::string& name) {
    static const std::pair<const char*, TypeKind> hostTypes[] = {
        {"Integer", TypeKind::Integer}, {"Boolean", TypeKind::Boolean}, {"String", TypeKind::String},
        {"Picture", TypeKind::Picture}, {"Graphics", TypeKind::Graphics},
    };
    // The host's types are tried before the classes, so they win over a class of the same name.
    // The returned name is the table's or the class's spelling, not the caller's: "INTEGER" gives
    // a Type named "Integer".
    for (const auto& [spelling, kind] : hostTypes)
        if (sameName(name, spelling)) return {kind, nullptr, spelling};
    if (const ClassInfo* c = model.byName(name)) return {TypeKind::Object, c, c->name};
    throw ModelError("no type named " + (name.empty() ? std::string("\"\"") : name) +
                     " (the host knows Integer, Boolean, String, Picture, Graphics and the plug-ins' classes)");
}

Model buildModel(const hostsim::Host& host) {
    Model model;
    Faults faults;
    // Classes first: any declaration may name any class, whichever plug-in registered it.
    for (const hostsim::Registration& r : host.registrations()) {
        // Global methods wait until the end, when every class their declarations may name is
        // known.
        if (r.kind != hostsim::Registration::Class && r.kind != hostsim::Registration::Control) continue;
        auto c = std::make_unique<ClassInfo>();
        c->isControl = r.kind == hostsim::Registration::Control;
        c->record = r.record;
        // The record is an untyped pointer, so the registration's kind alone decides which struct
        // it may be cast to.
        const char* name = c->isControl ? static_cast<const host::ControlRecord*>(r.record)->name
                                        : static_cast<const host::ClassRecord*>(r.record)->name;
        c->name = name ? name : "";
        c->dataOffset = c->isControl ? static_cast<const host::ControlRecord*>(r.record)->dataOffset
                                     : static_cast<const host::ClassRecord*>(r.record)->dataOffset;
        if (c->name.empty() || !std::isalpha(static_cast<unsigned char>(c->name[0]))) {
            faults.add("a class or control without a usable name (\"" + c->name + "\")");
            continue;
        }
        // Must run before the push_back, or the class would find itself. Case is ignored, so
        // "Sprite" and "SPRITE" clash. The duplicate is still added, which lets its members be
        // checked in the same run.
        if (model.byName(c->name)) faults.add("two classes or controls named " + c->name);
        model.classes.push_back(std::move(c));
    }
    // Second pass, with the list of classes complete. The members store c.get() as their owner,
    // and the records they point to remain in the plug-ins' own tables, so the model is usable
    // only while those tables exist.
    for (const auto& c : model.classes) {
        const host::PropertyRecord* properties;
        const host::MethodRecord* methods;
        int propertyCount, methodCount;
        if (c->isControl) {
            auto* r = static_cast<const host::ControlRecord*>(c->record);
            properties = r->properties, propertyCount = r->propertyCount, methods = r->methods, methodCount = r->methodCount;
            for (int i = 0; i < r->eventCount; ++i) {
                const std::string where = c->name + " event";
                // Keeps i, the position in the control's own event table, rather than a position
                // in the events vector.
                EventInfo e{c.get(), i, {}, {}};
                try {
                    e.declaration = hostsim::parseDeclaration(r->events[i].declaration ? r->events[i].declaration : "");
                } catch (const hostsim::DeclarationError& error) {
                    faults.add(where + ": " + error.what());
                    continue;
                }
                e.parameters = parameterTypes(model, e.declaration, faults, where);
                if (!e.declaration.result.empty())
                    faults.add(where + " \"" + e.declaration.text + "\": an event answers nothing, but it declares a result");
                // The control itself is not counted: four declared parameters pass, a fifth is a
                // fault.
                if (e.parameters.size() > kMaxEventParameters)
                    faults.add(where + " \"" + e.declaration.text + "\": more parameters than the host passes to a handler (" +
                               std::to_string(kMaxEventParameters) + ")");
                c->events.push_back(std::move(e));
            }
        } else {
            auto* r = static_cast<const host::ClassRecord*>(c->record);
            properties = r->properties, propertyCount = r->propertyCount, methods = r->methods, methodCount = r->methodCount;
        }
        for (int i = 0; i < propertyCount; ++i) {
            const host::PropertyRecord& p = properties[i];
            const std::string name = p.name ? p.name : "";
            if (name.empty()) {
                faults.add(c->name + ": a property without a name");
                continue;
            }
            // The two flags record whether each accessor is the host's standardAccessor rather
            // than a function of the plug-in; getter and setter are judged separately.
            PropertyInfo info{c.get(), &p, name, {}, p.getter == host::standardAccessor, p.setter == host::standardAccessor};
            try {
                info.type = resolveType(model, p.type ? p.type : "");
            } catch (const ModelError& e) {
                faults.add(c->name + " property " + name + ": " + e.what());
                continue;
            }
            // This fault and the next do not skip the property: its name and type are known, so it
            // still takes part in the search for duplicate names below.
            if (info.type.kind == TypeKind::Graphics) faults.add(c->name + " property " + name + ": a Graphics object is no property value");
            if (!p.getter || !p.setter) faults.add(c->name + " property " + name + " lacks a getter or a setter");
            c->properties.push_back(info);
        }
        for (int i = 0; i < methodCount; ++i) c->methods.push_back(method(model, c.get(), &methods[i], faults, c->name + " method"));
    }
    for (const hostsim::Registration& r : host.registrations())
        if (r.kind == hostsim::Registration::Method)
            model.globals.push_back(method(model, nullptr, static_cast<const host::MethodRecord*>(r.record), faults, "global method"));
    // One name, one member: the Lua spelling obj.Name must say which.
    for (const auto& c : model.classes) {
        // Names are compared exactly here, unlike type names, because Lua is case-sensitive:
        // "Move" and "move" may coexist. Empty names belong to methods whose declaration did not
        // parse; they are passed over so that two of them are not also reported as duplicates.
        // Every pair gives a line, so a name used three times is reported three times.
        std::vector<std::string> names;
        for (const auto& p : c->properties) names.push_back(p.name);
        for (const auto& m : c->methods) names.push_back(m.declaration.name);
        for (const auto& e : c->events) names.push_back(e.declaration.name);
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = i + 1; j < names.size(); ++j)
                if (!names[i].empty() && names[i] == names[j]) faults.add(c->name + ": two members named " + names[i]);
    }
    // All or nothing: a single fault anywhere discards the whole model, so callers never see the
    // partial entries left by the steps above.
    if (!faults.text.empty()) throw ModelError(faults.text);
    // Returning the model leaves the ClassInfo objects where they are on the heap, so the owner
    // and cls pointers taken above stay valid.
    return model;
}

}  // namespace luahost
