// The plug-ins' edge: every function that the host calls runs guarded, so that nothing thrown inside
// (std::bad_alloc when memory runs out) unwinds through the host's frames.
#pragma once

#include <type_traits>

#include "host/Records.h"

namespace host {

template <auto Function>
struct Guard;

// A call that threw answers zero, as the call of a missing entry does; the code inside leaves its
// objects usable or safely empty when an allocation fails.
template <typename Result, typename... Args, Result (*Function)(Args...)>
struct Guard<Function> {
    static Result call(Args... args) noexcept {
        try {
            return Function(args...);
        } catch (...) {
            if constexpr (!std::is_void_v<Result>) return Result();
        }
    }
};

// The record word for a guarded plug-in function.
template <auto Function>
HostFunction guarded() {
    return hostFunction(&Guard<Function>::call);
}

}  // namespace host
