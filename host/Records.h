// Registration record formats that the host reads: static 32-bit words, laid out as the host expects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Address of a plug-in function as a record word; callers cast it to the real signature.
using HostFunction = void (*)();

template <typename F>
HostFunction hostFunction(F* function) {
    return reinterpret_cast<HostFunction>(function);
}

// The number of records in a static table, as a record's count word.
template <typename Record, size_t N>
constexpr int32_t tableCount(const Record (&)[N]) {
    return static_cast<int32_t>(N);
}

// Getter or setter word meaning "the host reads or writes the field at offset param itself".
inline const HostFunction standardAccessor = reinterpret_cast<HostFunction>(static_cast<intptr_t>(-1));

struct PropertyRecord {
    const char* group;
    const char* name;
    const char* type;
    int32_t flags;
    HostFunction getter;
    HostFunction setter;
    int32_t param;
    uint32_t zero[3];
};

struct MethodRecord {
    HostFunction function;
    uint32_t zero;
    const char* declaration;
};

struct EventRecord {
    const char* declaration;
    int32_t key;  // written by the host; names the event to GetEventInstance
};

struct ClassRecord {
    int32_t version;
    const char* name;
    uint32_t zero2;
    int32_t dataSize;
    int32_t dataOffset;  // written by the host
    HostFunction constructor;
    HostFunction destructor;
    const PropertyRecord* properties;
    int32_t propertyCount;
    const MethodRecord* methods;
    int32_t methodCount;
    uint32_t zero11[7];
};

enum BehaviourSlot { kConstructorSlot = 0, kDestructorSlot = 1, kRedrawSlot = 2, kOpenSlot = 9, kCloseSlot = 10 };
constexpr int kBehaviourSlots = 25;

struct BehaviourRecord {
    HostFunction slots[kBehaviourSlots];
};

struct ControlRecord {
    int32_t version;
    const char* name;
    int32_t dataSize;
    uint32_t zero3;
    int32_t hostWords[4];  // handed to the host as they stand
    const PropertyRecord* properties;
    int32_t propertyCount;
    const MethodRecord* methods;
    int32_t methodCount;
    EventRecord* events;
    int32_t eventCount;
    const BehaviourRecord* behaviour;
    int32_t dataOffset;  // written by the host
    uint32_t zero16[5];
};

// Host rectangle: four signed 16-bit values in this order.
struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Filled by lockPictureDescription; only width and height are read.
struct PictureDescription {
    int32_t unused[2];
    int32_t width;
    int32_t height;
};

constexpr int32_t kInterfaceVersion = 5;

// The host's records and the plug-ins' instance data are laid out for its 32-bit words. Only the
// measurement build, which times the same code at this machine's own word size, is built for other
// words; there the layout is not the host's and these checks say nothing.
constexpr bool kHostWords = sizeof(void*) == 4;
static_assert(!kHostWords || sizeof(ClassRecord) == 72);
static_assert(!kHostWords || sizeof(ControlRecord) == 84);
static_assert(!kHostWords || sizeof(BehaviourRecord) == 100);
static_assert(!kHostWords || sizeof(PropertyRecord) == 40);
static_assert(!kHostWords || sizeof(MethodRecord) == 12);
static_assert(!kHostWords || sizeof(EventRecord) == 8);
static_assert(!kHostWords || sizeof(HostRect) == 8);
static_assert(!kHostWords || sizeof(PictureDescription) == 16);
static_assert(!kHostWords || offsetof(ClassRecord, dataOffset) == 16);
static_assert(!kHostWords || offsetof(ClassRecord, methodCount) == 40);
static_assert(!kHostWords || offsetof(ControlRecord, properties) == 32);
static_assert(!kHostWords || offsetof(ControlRecord, behaviour) == 56);
static_assert(!kHostWords || offsetof(ControlRecord, dataOffset) == 60);
static_assert(!kHostWords || offsetof(PropertyRecord, param) == 24);
static_assert(offsetof(PictureDescription, width) == 8);

// The plug-in data of an instance lies at the instance address plus the record's dataOffset.
template <typename Data, typename Record>
Data* instanceData(void* instance, const Record& record) {
    return reinterpret_cast<Data*>(static_cast<char*>(instance) + record.dataOffset);
}

}  // namespace host
