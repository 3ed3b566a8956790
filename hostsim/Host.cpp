// The simulator's core: loading, resolving, records, instances, properties, methods, events, locks.
#include "HostSim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "Platform.h"
#include "host/HostEntry.h"

namespace hostsim {

// Stands in for the host around real plug-in libraries: it loads them, answers their by-name
// requests for entries, keeps the records they register and makes instances from those records.
// Properties, methods, behaviour slots and destructors are reached through callWords, which passes
// arguments as plain words. Events go the other way: eventFunction hands the plug-in a trampoline,
// which leads back to raise and the handler stored for that control. Objects live in one map keyed
// by their address, and release ends them when their lock count runs out. Plug-ins call back
// through plain function pointers, so there is a single current Host, which must exist before
// load.
void registerCoreEntries(Host& host);
void registerPictureEntries(Host& host);

namespace {

// Set by the constructor and cleared at the end of the destructor. The resolver and the
// trampolines have no parameter that could carry a host, so they find it here.
Host* gCurrent = nullptr;

void* resolveEntry(const char* name) { return Host::current().resolve(name); }

// The name of a declaration: the text before its parameter list or result.
std::string declarationName(const char* declaration) {
    // A null declaration becomes an empty name instead of reaching std::string, which must not be
    // built from null.
    std::string d = declaration ? declaration : "";
    // The name ends at the first bracket or blank, whichever comes first: "Moved(x as Integer)"
    // gives "Moved" and "Run as Integer" gives "Run".
    size_t end = d.find_first_of("( ");
    return end == std::string::npos ? d : d.substr(0, end);
}

// Parameters are counted by their commas: "Moved(x as Integer, y as Integer)" has one comma
// between its brackets, hence 2. Without brackets, or with "()", the answer is 0.
int declarationArity(const char* declaration) {
    std::string d = declaration ? declaration : "";
    size_t open = d.find('('), close = d.find(')');
    if (open == std::string::npos || close == std::string::npos || close == open + 1) return 0;
    int commas = 0;
    for (size_t i = open; i < close; ++i) commas += d[i] == ',';
    return commas + 1;
}

// Host rectangles are 16-bit: a coordinate keeps its low 16 bits, worked out without overflow.
int16_t narrow(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value))); }

// Bounds the event's position in its control's table: positions 0 to 15 have a trampoline, and
// beyond them the plug-in gets null.
constexpr int kMaxEvents = 16;
// Raising this takes a further raise function and a further row in fillTrampolines, as each arity
// has its own signature.
constexpr int kMaxArity = 4;

// The plug-in calls an event function with the control and the event's parameters, never with the
// event's number. The number is therefore a template argument, which gives each event an address
// of its own.
template <int E>
intptr_t raise0(Ref c) { return Host::current().raise(c, E, {}); }
template <int E>
intptr_t raise1(Ref c, intptr_t a) { return Host::current().raise(c, E, {a}); }
template <int E>
intptr_t raise2(Ref c, intptr_t a, intptr_t b) { return Host::current().raise(c, E, {a, b}); }
template <int E>
intptr_t raise3(Ref c, intptr_t a, intptr_t b, intptr_t d) { return Host::current().raise(c, E, {a, b, d}); }
template <int E>
intptr_t raise4(Ref c, intptr_t a, intptr_t b, intptr_t d, intptr_t e) {
    return Host::current().raise(c, E, {a, b, d, e});
}

// Fills column E for every arity, then instantiates itself for E + 1; the constexpr test ends the
// recursion at compile time after event 15.
template <int E>
void fillTrampolines(host::HostFunction (&table)[kMaxArity + 1][kMaxEvents]) {
    table[0][E] = host::hostFunction(&raise0<E>);
    table[1][E] = host::hostFunction(&raise1<E>);
    table[2][E] = host::hostFunction(&raise2<E>);
    table[3][E] = host::hostFunction(&raise3<E>);
    table[4][E] = host::hostFunction(&raise4<E>);
    if constexpr (E + 1 < kMaxEvents) fillTrampolines<E + 1>(table);
}

// The function raising event E with `arity` parameters, as GetEventInstance hands it out.
host::HostFunction trampoline(int arity, int event) {
    // Built on the first request and kept for the process. The functions in it look up the current
    // host when called, so the table serves later hosts too.
    static host::HostFunction table[kMaxArity + 1][kMaxEvents];
    static bool filled = false;
    if (!filled) {
        fillTrampolines<0>(table);
        filled = true;
    }
    // Out of range gives null, which is also what eventFunction answers for an event without a
    // handler.
    if (arity < 0 || arity > kMaxArity || event < 0 || event >= kMaxEvents) return nullptr;
    return table[arity][event];
}

}  // namespace

// The size of the vector picks the signature, so it must equal the number of parameters the
// function really takes. The function must not be null, and the result has a meaning only if the
// function returns one.
intptr_t callWords(host::HostFunction function, const std::vector<intptr_t>& a) {
    using W = intptr_t;
    switch (a.size()) {
        case 0: return reinterpret_cast<W (*)()>(function)();
        case 1: return reinterpret_cast<W (*)(W)>(function)(a[0]);
        case 2: return reinterpret_cast<W (*)(W, W)>(function)(a[0], a[1]);
        case 3: return reinterpret_cast<W (*)(W, W, W)>(function)(a[0], a[1], a[2]);
        case 4: return reinterpret_cast<W (*)(W, W, W, W)>(function)(a[0], a[1], a[2], a[3]);
        case 5: return reinterpret_cast<W (*)(W, W, W, W, W)>(function)(a[0], a[1], a[2], a[3], a[4]);
        // Five words is the limit; for a method of an instance that leaves four arguments, since
        // the instance is the first word.
        default: throw std::invalid_argument("too many arguments");
    }
}

std::string pluginPath(const std::string& name) { return executableDirectory() + pluginFileName(name); }

Host::Host() {
    // Tested before anything is changed: when a constructor throws, its destructor does not run,
    // so the first host stays current and untouched.
    if (gCurrent) throw std::logic_error("one host at a time");
    gCurrent = this;
    startDebugCapture();
    // What earlier hosts wrote is nobody's any more; kept, it would grow with every host of the process.
    clearCapturedDebugOutput();
    registerCoreEntries(*this);
    registerPictureEntries(*this);
}

Host::~Host() {
    closeWindow();
    closeMessages();
    // Once the libraries are closed no plug-in function can be called, so instances still alive
    // are freed below without running their records' destructors.
    unload();
    // From here release returns at once, so a destroy function that gives up a lock cannot free an
    // object which the loop below frees as well.
    tearingDown_ = true;
    // The loop walks a map of its own, so a destroy function that looks up or changes objects_
    // cannot disturb the iteration.
    std::unordered_map<Ref, Object> all = std::move(objects_);
    objects_.clear();
    for (auto& [ref, object] : all) {
        if (object.destroy) object.destroy();
        std::free(object.memory);
    }
    stopDebugCapture();
    // Cleared last, so that the steps above can still reach the host through current().
    gCurrent = nullptr;
}

host::Resolver Host::resolver() { return &resolveEntry; }

Host& Host::current() {
    if (!gCurrent) throw std::logic_error("no host");
    return *gCurrent;
}

void Host::load(const std::string& path) {
    std::string error;
    void* library = openLibrary(path, error);
    if (!library) throw std::runtime_error("cannot load " + path + ": " + error);
    auto main = reinterpret_cast<void (*)(host::Resolver)>(librarySymbol(library, "REALPluginMain"));
    if (!main) {
        // The library is not yet in libraries_, so unload would not close it.
        closeLibrary(library);
        throw std::runtime_error(path + " exports no REALPluginMain");
    }
    // Stored before its main function runs: if that throws, unload still closes the library.
    libraries_.push_back(library);
    // The plug-in keeps this pointer and binds entries on first use, so resolve is also called
    // long after load has returned.
    main(&resolveEntry);
}

void Host::unload() {
    // Closed in reverse order of loading. Records and their functions live in the libraries, so
    // instances must not be used through them afterwards.
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) closeLibrary(*it);
    libraries_.clear();
}

// Affects later lookups only: an address that a HostEntry has already stored stays in use there.
void Host::setMissing(const std::string& entry, bool missing) {
    if (missing) missing_.insert(entry);
    else missing_.erase(entry);
}

int Host::lookups(const std::string& entry) const {
    const auto it = lookupCounts_.find(entry);
    return it == lookupCounts_.end() ? 0 : it->second;
}

void Host::clearLookups() {
    lookupCounts_.clear();
    lookups_ = 0;
}

void* Host::resolve(const char* name) {
    std::string key = name ? name : "";
    // Counted before the outcome is known, so refused and unknown names count too. Three calls
    // through a HostEntry whose entry is missing add three, while three calls through one that is
    // found add one.
    ++lookupCounts_[key];
    ++lookups_;
    // A name marked missing is refused even though entries_ still holds it, so unmarking it is
    // enough to bring it back.
    if (missing_.count(key)) return nullptr;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

void Host::addRegistration(Registration r) {
    // Each class gets its own data offset, so code that uses another record's offset fails.
    int32_t offset = 24 + 8 * static_cast<int32_t>(registrations_.size());
    // Written into the plug-in's own record, which it reads to find its data. The offset counts
    // registrations of every kind: a class first gets 24, and a control registered third gets 40.
    if (r.kind == Registration::Class) static_cast<host::ClassRecord*>(const_cast<void*>(r.record))->dataOffset = offset;
    if (r.kind == Registration::Control) {
        auto* control = static_cast<host::ControlRecord*>(const_cast<void*>(r.record));
        control->dataOffset = offset;
        // Keys differ between controls as long as each has at most 1000 events: the second event
        // of a control registered third gets 3 * 1000 + 1 = 3001.
        for (int i = 0; i < control->eventCount; ++i) control->events[i].key = 1000 * (int)(registrations_.size() + 1) + i;
    }
    registrations_.push_back(r);
}

host::ClassRecord* Host::findClass(const std::string& name) const {
    for (const auto& r : registrations_) {
        // The cast comes before the kind is known, but the fields are read only after the kind
        // test in the condition below has passed; keep that order.
        auto* record = static_cast<host::ClassRecord*>(const_cast<void*>(r.record));
        if (r.kind == Registration::Class && record->name && name == record->name) return record;
    }
    return nullptr;
}

// Where a class and a control share a name, newInstance takes the class. Among several controls of
// one name the first registered wins.
host::ControlRecord* Host::findControl(const std::string& name) const {
    for (const auto& r : registrations_) {
        auto* record = static_cast<host::ControlRecord*>(const_cast<void*>(r.record));
        if (r.kind == Registration::Control && record->name && name == record->name) return record;
    }
    return nullptr;
}

// Answers null for an unknown name, where findProperty and findMethod throw; callGlobal turns the
// null into an exception.
const host::MethodRecord* Host::findGlobal(const std::string& name) const {
    for (const auto& r : registrations_) {
        auto* record = static_cast<const host::MethodRecord*>(r.record);
        if (r.kind == Registration::Method && declarationName(record->declaration) == name) return record;
    }
    return nullptr;
}

// Takes over the memory, which must come from malloc or calloc because it ends in std::free. The
// destroy function runs before that and must release only what the memory refers to, not the block
// itself.
Ref Host::adopt(Kind kind, void* memory, std::function<void()> destroy, std::string label) {
    Object object;
    object.kind = kind;
    object.memory = memory;
    object.destroy = std::move(destroy);
    object.label = std::move(label);
    // The map has no order of its own; liveObjects sorts by this number to list objects as they
    // were made.
    object.serial = ++serials_;
    objects_[memory] = std::move(object);
    return memory;
}

Ref Host::newInstance(const std::string& className) {
    if (host::ClassRecord* record = findClass(className)) {
        // One zeroed block holds the host's part and, from dataOffset on, the plug-in's data:
        // offset 32 with 40 bytes of data takes 72 bytes.
        void* memory = std::calloc(1, static_cast<size_t>(record->dataOffset + record->dataSize));
        adopt(Kind::Instance, memory, nullptr, className);
        // Set before the constructor runs, so that the constructor can already reach properties
        // and methods of its own instance through the host.
        objects_[memory].record = record;
        if (record->constructor) callWords(record->constructor, {reinterpret_cast<intptr_t>(memory)});
        return memory;
    }
    if (host::ControlRecord* record = findControl(className)) {
        void* memory = std::calloc(1, static_cast<size_t>(record->dataOffset + record->dataSize));
        adopt(Kind::Instance, memory, nullptr, className);
        Object& object = objects_[memory];
        object.record = record;
        object.isControl = true;
        // In the order top, left, bottom, right: a new control is 256 wide and 192 high.
        object.bounds = {0, 0, 192, 256};
        if (record->behaviour && record->behaviour->slots[host::kConstructorSlot])
            callWords(record->behaviour->slots[host::kConstructorSlot], {reinterpret_cast<intptr_t>(memory)});
        return memory;
    }
    throw std::invalid_argument("no class or control named " + className);
}

Ref Host::pluginNewInstance(const char* className) {
    // An unknown or null name is answered with null here, because newInstance would throw into the
    // calling plug-in.
    if (!className || (!findClass(className) && !findControl(className))) return nullptr;
    Ref instance = newInstance(className);
    // Looked up again because the constructor has run meanwhile and may have released the
    // instance.
    if (Object* o = object(instance)) o->madeByPlugin = true;
    return instance;
}

// The test for being alive: the reference is only compared as a key and never dereferenced, so a
// stale one gives null. The pointer stays valid while other objects are added, but not once this
// one is erased.
Host::Object* Host::object(Ref ref) {
    auto it = objects_.find(ref);
    return it == objects_.end() ? nullptr : &it->second;
}

const Host::Object* Host::object(Ref ref) const {
    auto it = objects_.find(ref);
    return it == objects_.end() ? nullptr : &it->second;
}

// The tables of an instance's class or control record, read the same way for both kinds.
Host::RecordTables Host::tablesOf(Ref instance) const {
    // Strings, and objects from newObject that have no record, are refused along with dead
    // references.
    const Object* o = object(instance);
    if (!o || o->kind != Kind::Instance || !o->record) throw std::invalid_argument("not a live instance");
    if (o->isControl) {
        auto* r = static_cast<const host::ControlRecord*>(o->record);
        return {r->properties, r->propertyCount, r->methods, r->methodCount, r->dataOffset};
    }
    auto* r = static_cast<const host::ClassRecord*>(o->record);
    return {r->properties, r->propertyCount, r->methods, r->methodCount, r->dataOffset};
}

int32_t Host::dataOffsetOf(Ref instance) const { return tablesOf(instance).dataOffset; }

const host::PropertyRecord* Host::findProperty(Ref instance, const std::string& name) const {
    RecordTables t = tablesOf(instance);
    for (int i = 0; i < t.propertyCount; ++i)
        if (t.properties[i].name && name == t.properties[i].name) return &t.properties[i];
    throw std::invalid_argument("no property named " + name);
}

const host::MethodRecord* Host::findMethod(Ref instance, const std::string& name) const {
    RecordTables t = tablesOf(instance);
    for (int i = 0; i < t.methodCount; ++i)
        if (declarationName(t.methods[i].declaration) == name) return &t.methods[i];
    throw std::invalid_argument("no method named " + name);
}

intptr_t Host::get(Ref instance, const std::string& property) {
    const host::PropertyRecord* p = findProperty(instance, property);
    bool boolean = std::strcmp(p->type, "Boolean") == 0;
    // The plug-in supplied no getter of its own, so the field is read directly at instance +
    // dataOffset + param: offset 24 and param 8 give byte 32.
    if (p->getter == host::standardAccessor) {
        char* field = static_cast<char*>(instance) + dataOffsetOf(instance) + p->param;
        if (boolean) return static_cast<uint8_t>(*field);
        int32_t word;
        // Copied bytewise, so the field needs no particular alignment.
        std::memcpy(&word, field, 4);
        return word;
    }
    intptr_t result = callWords(p->getter, {reinterpret_cast<intptr_t>(instance), p->param});
    // Only the low byte of a Boolean result counts; the bits above it may be left over, so 0x1200
    // must read as false.
    return boolean ? (result & 0xFF) : result;
}

void Host::set(Ref instance, const std::string& property, intptr_t value) {
    const host::PropertyRecord* p = findProperty(instance, property);
    bool boolean = std::strcmp(p->type, "Boolean") == 0;
    // Any nonzero value becomes 1. Without this, 256 would be stored as 0 by the cast to one byte.
    if (boolean) value = value ? 1 : 0;
    if (p->setter == host::standardAccessor) {
        char* field = static_cast<char*>(instance) + dataOffsetOf(instance) + p->param;
        // A Boolean field is a single byte; writing a whole word would overwrite the fields beside
        // it.
        if (boolean) {
            *field = static_cast<char>(value);
        } else {
            int32_t word = static_cast<int32_t>(value);
            std::memcpy(field, &word, 4);
        }
        return;
    }
    callWords(p->setter, {reinterpret_cast<intptr_t>(instance), p->param, value});
}

intptr_t Host::call(Ref instance, const std::string& method, const std::vector<intptr_t>& args) {
    const host::MethodRecord* m = findMethod(instance, method);
    std::vector<intptr_t> words{reinterpret_cast<intptr_t>(instance)};
    words.insert(words.end(), args.begin(), args.end());
    return callWords(m->function, words);
}

// No instance word is put in front here, so a global method can take five arguments.
intptr_t Host::callGlobal(const std::string& method, const std::vector<intptr_t>& args) {
    const host::MethodRecord* m = findGlobal(method);
    if (!m) throw std::invalid_argument("no global method named " + method);
    return callWords(m->function, args);
}

void Host::behave(Ref control, int slot) {
    const Object* o = object(control);
    if (!o || !o->isControl) throw std::invalid_argument("not a live control");
    auto* record = static_cast<const host::ControlRecord*>(o->record);
    // The flag changes before the slot runs, so code called from the plug-in's open or close
    // function already sees the new state.
    if (slot == host::kOpenSlot || slot == host::kCloseSlot) object(control)->open = slot == host::kOpenSlot;
    if (record->behaviour && record->behaviour->slots[slot])
        callWords(record->behaviour->slots[slot], {reinterpret_cast<intptr_t>(control)});
}

// The position found here is the number used throughout for an event: in the keys of handlers_, in
// the trampoline table and in raise.
int Host::eventIndex(Ref control, const std::string& event) const {
    const Object* o = object(control);
    if (!o || !o->isControl) throw std::invalid_argument("not a live control");
    auto* record = static_cast<const host::ControlRecord*>(o->record);
    for (int i = 0; i < record->eventCount; ++i)
        if (declarationName(record->events[i].declaration) == event) return i;
    throw std::invalid_argument("no event named " + event);
}

void Host::onEvent(Ref control, const std::string& event, EventHandler handler) {
    handlers_[{control, eventIndex(control, event)}] = std::move(handler);
}

// From now on eventFunction answers null for the event. A trampoline the plug-in already holds
// still works: raise counts the call and runs no handler.
void Host::removeEvent(Ref control, const std::string& event) { handlers_.erase({control, eventIndex(control, event)}); }

// Counted by name over all controls, including events raised while no handler was set.
int Host::eventCount(const std::string& event) const {
    const auto it = eventCounts_.find(event);
    return it == eventCounts_.end() ? 0 : it->second;
}

void Host::clearEventCounts() {
    eventCounts_.clear();
    events_ = 0;
}

host::HostFunction Host::eventFunction(Ref control, int32_t key) {
    const Object* o = object(control);
    if (!o || !o->isControl) {
        error("GetEventInstance for something that is not a live control");
        return nullptr;
    }
    auto* record = static_cast<const host::ControlRecord*>(o->record);
    for (int i = 0; i < record->eventCount; ++i) {
        if (record->events[i].key != key) continue;
        // Null tells the plug-in that nobody listens, so this case is not recorded as an error,
        // unlike an unknown key.
        if (!handlers_.count({control, i})) return nullptr;
        return trampoline(declarationArity(record->events[i].declaration), i);
    }
    error("GetEventInstance with an unknown key " + std::to_string(key));
    return nullptr;
}

intptr_t Host::raise(Ref control, int eventIndex, const std::vector<intptr_t>& args) {
    const Object* o = object(control);
    // A plug-in may keep an event function longer than the control lives. That is recorded instead
    // of thrown, as the caller is plug-in code.
    if (!o || !o->isControl) {
        error("an event raised for something that is not a live control");
        return 0;
    }
    auto* record = static_cast<const host::ControlRecord*>(o->record);
    const std::string name = declarationName(record->events[eventIndex].declaration);
    ++eventCounts_[name];
    ++events_;
    // Runs before the handler, and also where there is none. The handler is looked up afterwards,
    // so one that the observer sets or removes already counts.
    if (eventObserver_) eventObserver_(control, name, args);
    auto it = handlers_.find({control, eventIndex});
    if (it != handlers_.end()) {
        EventHandler handler = it->second;  // a copy: the handler may replace itself
        handler(args);
    }
    return 0;
}

namespace {

// Plug-ins read this layout directly: the second word points at the storage, whose text starts
// after one leading byte.
struct HostString {
    uint32_t marker;
    char* storage;
    uint32_t length;
};

}  // namespace

std::string Host::stringText(Ref string) const {
    const auto* record = static_cast<const HostString*>(string);
    if (!record || !record->storage) return "";
    // Taken by length and not up to a terminator, so zero bytes inside the text survive.
    return std::string(record->storage + 1, record->length);
}

Ref Host::newString(const std::string& text) {
    auto* record = static_cast<HostString*>(std::calloc(1, sizeof(HostString)));
    record->marker = 0x53545221;
    record->length = static_cast<uint32_t>(text.size());
    // Two bytes more than the text, for the leading byte and the closing zero: "abc" takes 5.
    record->storage = static_cast<char*>(std::malloc(text.size() + 2));
    record->storage[0] = '@';  // not text: a plug-in that forgets to skip it shows it
    std::memcpy(record->storage + 1, text.data(), text.size());
    record->storage[text.size() + 1] = '\0';
    char* storage = record->storage;
    // Only the storage is freed by the destroy function; the record itself is the adopted memory,
    // which release or the host's destructor frees.
    return adopt(Kind::String, record, [storage] { std::free(storage); }, "string \"" + text.substr(0, 20) + "\"");
}

Ref Host::newObject(const std::string& label) { return adopt(Kind::Instance, std::calloc(1, 16), nullptr, label); }

void Host::lock(Ref ref) {
    if (!ref) return;
    Object* o = object(ref);
    if (!o) return error("lock of a reference that is not alive");
    ++o->count;
}

void Host::release(Ref ref) {
    if (!ref || tearingDown_) return;
    Object* o = object(ref);
    if (!o) return error("unlock of a reference that is not alive");
    // The object ends when its count reaches zero; everything below happens once the last lock is
    // gone.
    if (--o->count > 0) return;
    if (o->kind == Kind::Instance && o->record) {
        host::HostFunction destructor = nullptr;
        if (o->isControl) {
            auto* r = static_cast<const host::ControlRecord*>(o->record);
            if (r->behaviour) destructor = r->behaviour->slots[host::kDestructorSlot];
        } else {
            destructor = static_cast<const host::ClassRecord*>(o->record)->destructor;
        }
        // The object is still in objects_ here, so the plug-in's destructor can use its own
        // instance through the host.
        if (destructor) callWords(destructor, {reinterpret_cast<intptr_t>(ref)});
        // Handlers are keyed by address and must go before that address is reused, or a new
        // control would inherit them. They go after the destructor, which may still raise events.
        for (auto it = handlers_.begin(); it != handlers_.end();) it = it->first.first == ref ? handlers_.erase(it) : ++it;
        // The destructor ran foreign code that may itself have ended this object; the old pointer
        // must not be used.
        o = object(ref);
        if (!o) return;
    }
    if (o->destroy) o->destroy();
    std::free(o->memory);
    objects_.erase(ref);
    // The address may be handed out again: a new object there starts from a balance of its own.
    balances_.erase(ref);
}

void Host::pluginLock(Ref ref, bool isString) {
    if (!ref) return;
    const Object* o = object(ref);
    if (!o) return error(std::string(isString ? "REALLockString" : "REALLockObject") + " of a reference that is not alive");
    if ((o->kind == Kind::String) != isString)
        error(isString ? "REALLockString on an object" : "REALLockObject on a string");
    // Kept apart from the object's count, so that the plug-in's own locks and unlocks can be
    // checked without those the host takes. A lock of the wrong kind is recorded as an error but
    // still taken.
    ++balances_[ref];
    lock(ref);
}

void Host::pluginUnlock(Ref ref, bool isString) {
    if (!ref) return;
    const Object* o = object(ref);
    if (!o) return error(std::string(isString ? "REALUnlockString" : "REALUnlockObject") + " of a reference that is not alive");
    if ((o->kind == Kind::String) != isString)
        error(isString ? "REALUnlockString on an object" : "REALUnlockObject on a string");
    // Must come before release, which erases the balance of an object it ends; afterwards this
    // would create an entry of -1 for a dead address.
    --balances_[ref];
    release(ref);
}

int Host::count(Ref ref) const {
    const Object* o = object(ref);
    return o ? o->count : 0;
}

int Host::balance(Ref ref) const {
    auto it = balances_.find(ref);
    return it == balances_.end() ? 0 : it->second;
}

std::vector<Ref> Host::liveObjects() const {
    std::vector<std::pair<uint64_t, Ref>> all;
    for (const auto& [ref, o] : objects_)
        if (ref != window_) all.emplace_back(o.serial, ref);
    std::sort(all.begin(), all.end());
    std::vector<Ref> refs;
    for (const auto& [serial, ref] : all) refs.push_back(ref);
    return refs;
}

// Empty when no object but the window is left and no error was recorded.
std::string Host::report() const {
    std::ostringstream out;
    for (const auto& [ref, o] : objects_)
        if (ref != window_) out << o.label << " still holds " << o.count << " lock(s)\n";
    for (const auto& e : errors_) out << "error: " << e << "\n";
    return out.str();
}

void Host::setBounds(Ref control, int left, int top, int width, int height) {
    Object* o = object(control);
    if (!o || !o->isControl) throw std::invalid_argument("not a live control");
    // The old place is kept because invalidateMove needs it beside the new one.
    const host::HostRect before = o->bounds;
    // The sum is made in 64 bits and then cut to 16: top 32767 with height 10 gives 32777, stored
    // as -32759.
    o->bounds = {narrow(top), narrow(left), narrow(int64_t{top} + height), narrow(int64_t{left} + width)};
    invalidateMove(control, before);
}

host::HostRect Host::bounds(Ref control) const {
    const Object* o = object(control);
    if (!o || !o->isControl) throw std::invalid_argument("not a live control");
    return o->bounds;
}

void Host::moveControl(Ref control, int32_t selector, int32_t value) {
    Object* o = object(control);
    // Recorded where setBounds throws, because this call comes from a plug-in.
    if (!o || !o->isControl) return error("ctlPosSetter for something that is not a live control");
    const host::HostRect before = o->bounds;
    host::HostRect& b = o->bounds;
    // Taken before the switch changes an edge. Selectors 0 and 1 move the control and keep its
    // size: left 10 and right 110 with value 50 become 50 and 150. Selectors 2 and 3 set width and
    // height, leaving left and top alone.
    const int16_t width = narrow(b.right - b.left), height = narrow(b.bottom - b.top);
    switch (selector) {
        case 0: b.left = narrow(value), b.right = narrow(int64_t{value} + width); break;
        case 1: b.top = narrow(value), b.bottom = narrow(int64_t{value} + height); break;
        case 2: b.right = narrow(int64_t{b.left} + value); break;
        case 3: b.bottom = narrow(int64_t{b.top} + value); break;
        default: error("ctlPosSetter with selector " + std::to_string(selector));
    }
    invalidateMove(control, before);
}

std::vector<std::string> Host::debugOutput() const { return capturedDebugOutput(); }

void Host::clearDebugOutput() { clearCapturedDebugOutput(); }

}  // namespace hostsim

namespace hostsim {

int32_t runtimeAnswer() { return Host::current().runtime() ? 1 : 0; }

}  // namespace hostsim
