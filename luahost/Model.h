// What the loaded plug-ins registered, read once at load: classes, controls, members, and their parsed types.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Declaration.h"
#include "HostSim.h"

namespace luahost {

struct ClassInfo;

// The host's own types, and references to the plug-ins' classes and controls.
enum class TypeKind { Integer, Boolean, String, Picture, Graphics, Object };

struct Type {
    TypeKind kind = TypeKind::Integer;
    const ClassInfo* cls = nullptr;  // for Object
    std::string name;                // as the host spells it: "Integer", "Sprite", ...

    bool isReference() const { return kind == TypeKind::Picture || kind == TypeKind::Graphics || kind == TypeKind::Object; }
};

struct PropertyInfo {
    const ClassInfo* owner;
    const host::PropertyRecord* record;
    std::string name;
    Type type;
    bool standardGet, standardSet;
};

struct MethodInfo {
    const ClassInfo* owner;  // null for a global method
    const host::MethodRecord* record;
    hostsim::Declaration declaration;
    std::vector<Type> parameters;
    bool hasResult = false;
    Type result;
};

struct EventInfo {
    const ClassInfo* owner;
    int index;  // in the control's event table
    hostsim::Declaration declaration;
    std::vector<Type> parameters;
};

struct ClassInfo {
    std::string name;
    bool isControl;
    const void* record;
    int32_t dataOffset;
    // Pointers into these stay put: the vectors are filled once, before anything points at them.
    std::vector<PropertyInfo> properties;
    std::vector<MethodInfo> methods;
    std::vector<EventInfo> events;
};

class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Most arguments a handler can receive after its control: what the simulator's event trampolines carry.
constexpr size_t kMaxEventParameters = 4;

struct Model {
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<MethodInfo> globals;

    const ClassInfo* byRecord(const void* record) const;
    const ClassInfo* byName(const std::string& name) const;
};

// Reads every registration of the host. Throws ModelError listing every declaration or type that
// does not parse or names no type the host knows, one per line.
Model buildModel(const hostsim::Host& host);

// A type name resolved against the host's types and the model's classes, in any case; throws ModelError.
Type resolveType(const Model& model, const std::string& name);

}  // namespace luahost
