// The Quorlin class (property Str) and the global method DrelboString.
#pragma once

#include <cstdint>

#include "host/HostApi.h"

namespace quorlin {

struct QuorlinData {
    host::HostRef value;  // the current Str, locked; null reads as the empty text
};
static_assert(!host::kHostWords || sizeof(QuorlinData) == 4);

extern host::ClassRecord quorlinClass;
constexpr int kQuorlinGlobalCount = 1;
extern host::MethodRecord quorlinGlobals[kQuorlinGlobalCount];

host::HostRef getStr(host::HostRef instance, int32_t param);
void setStr(host::HostRef instance, int32_t param, host::HostRef string);
void drelboString(host::HostRef string);

}  // namespace quorlin
