// Lazy by-name binding of host entry points through the resolver handed to REALPluginMain.
#pragma once

namespace host {

using Resolver = void* (*)(const char* name);

// The host's resolver, stored by REALPluginMain for the life of the library.
extern Resolver hostResolver;

template <typename Signature>
class HostEntry;

// A missing entry is asked for again on every call; until found, calls do nothing and answer zero.
template <typename Result, typename... Args>
class HostEntry<Result(Args...)> {
public:
    using Function = Result (*)(Args...);

    explicit constexpr HostEntry(const char* name) : name_(name) {}

    Result operator()(Args... args) {
        if (!bound()) return Result();
        return address_(args...);
    }

    bool bound() {
        if (!address_ && hostResolver) address_ = reinterpret_cast<Function>(hostResolver(name_));
        return address_ != nullptr;
    }

    const char* name() const { return name_; }

private:
    const char* name_;
    Function address_ = nullptr;
};

}  // namespace host
