// Quorlin: every read or write of Str, and every DrelboString, writes one line.
#include "Quorlin.h"
#include "host/Boundary.h"

#include "DebugPrintf.h"

namespace quorlin {

using host::HostRef;
using host::guarded;

namespace {

const host::PropertyRecord quorlinProperties[] = {
    {nullptr, "Str", "String", 0, guarded<getStr>(), guarded<setStr>(), 0, {}},
};

QuorlinData* quorlinData(HostRef instance) { return host::instanceData<QuorlinData>(instance, quorlinClass); }

void writeLine(HostRef string) { debugPrintf("%s\n", host::stringText(string)); }

}  // namespace

host::ClassRecord quorlinClass = {
    host::kInterfaceVersion, "Quorlin", 0, sizeof(QuorlinData), 0, nullptr, nullptr,
    quorlinProperties, host::tableCount(quorlinProperties), nullptr, 0, {},
};

// Its size is the count declared with it: a record more or less does not compile.
host::MethodRecord quorlinGlobals[] = {
    {guarded<drelboString>(), 0, "DrelboString(str as String)"},
};

HostRef getStr(HostRef instance, int32_t) {
    HostRef value = quorlinData(instance)->value;
    // The returned reference carries a lock of its own for the host.
    if (value) host::REALLockString(value);
    writeLine(value);
    return value;
}

void setStr(HostRef instance, int32_t, HostRef string) {
    QuorlinData* data = quorlinData(instance);
    // The new value is locked before the old one is let go, so setting the same string again can
    // never free it in between.
    if (string) host::REALLockString(string);
    if (data->value) host::REALUnlockString(data->value);
    data->value = string;
    if (string) writeLine(string);
}

void drelboString(HostRef string) {
    if (string) writeLine(string);
}

}  // namespace quorlin
