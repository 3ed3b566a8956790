// Demo: loads both plug-ins into the host simulator, lists what they registered, writes a Quorlin line.
#include <cstdio>
#include <string>

#include "HostSim.h"

namespace {

void listProperties(const host::PropertyRecord* table, int count) {
    for (int i = 0; i < count; ++i)
        std::printf("      property %-14s %-8s param %d\n", table[i].name, table[i].type, table[i].param);
}

void listRegistrations(const hostsim::Host& host, size_t from) {
    const auto& all = host.registrations();
    for (size_t i = from; i < all.size(); ++i) {
        const hostsim::Registration& r = all[i];
        switch (r.kind) {
            case hostsim::Registration::Version: std::printf("  interface version %d\n", r.version); break;
            case hostsim::Registration::Class: {
                auto* c = static_cast<const host::ClassRecord*>(r.record);
                std::printf("  class %s (%d bytes of data)\n", c->name, c->dataSize);
                listProperties(c->properties, c->propertyCount);
                for (int i = 0; i < c->methodCount; ++i) std::printf("      method %s\n", c->methods[i].declaration);
                break;
            }
            case hostsim::Registration::Control: {
                auto* c = static_cast<const host::ControlRecord*>(r.record);
                std::printf("  control %s (%d bytes of data)\n", c->name, c->dataSize);
                listProperties(c->properties, c->propertyCount);
                for (int i = 0; i < c->methodCount; ++i) std::printf("      method %s\n", c->methods[i].declaration);
                for (int i = 0; i < c->eventCount; ++i) std::printf("      event %s\n", c->events[i].declaration);
                break;
            }
            case hostsim::Registration::Method:
                std::printf("  global method %s\n", static_cast<const host::MethodRecord*>(r.record)->declaration);
                break;
        }
    }
}

}  // namespace

int main() {
    hostsim::Host host;
    for (const char* plugin : {"tarnwick", "quorlin"}) {
        size_t before = host.registrations().size();
        host.loadPlugin(plugin);
        std::printf("%s registered:\n", plugin);
        listRegistrations(host, before);
    }

    hostsim::Ref line = host.newString("Hello from Quorlin");
    host.callGlobal("DrelboString", {reinterpret_cast<intptr_t>(line)});
    host.release(line);
    std::printf("debugger output:\n");
    for (const auto& text : host.debugOutput()) std::printf("  %s", text.c_str());

    std::string leaks = host.report();
    if (!leaks.empty()) {
        std::printf("still held at exit:\n%s", leaks.c_str());
        return 1;
    }
    return 0;
}
