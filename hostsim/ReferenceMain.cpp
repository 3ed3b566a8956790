// tarnwick_reference: writes the program writers' reference from what both plug-ins register.
#include <cstdio>
#include <exception>
#include <fstream>

#include "Reference.h"

// Loads both plug-ins into one simulated host, has the whole reference text made from their
// registrations, and writes it to standard output or to the named file. The exit code is 0 on
// success, 1 on a failure and 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: tarnwick_reference [FILE]   (standard output without one)\n");
        return 2;
    }
    try {
        hostsim::Host host;
        const std::vector<hostsim::ReferenceSection> sections = hostsim::loadBothPlugins(host);
        const std::string text = hostsim::writeReference(host, sections, hostsim::referenceNotes());
        // Asked before any output, so that a reference not given back leaves an existing file
        // untouched.
        const std::string held = host.report();
        if (!held.empty()) {
            std::fprintf(stderr, "tarnwick_reference: the host simulator reports what was not given back:\n%s", held.c_str());
            return 1;
        }
        if (argc < 2) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        // Binary, so that the file has the same bytes on every platform.
        std::ofstream file(argv[1], std::ios::binary);
        file << text;
        // A failed open shows here too, as the stream keeps its error state.
        if (!file.flush()) {
            std::fprintf(stderr, "tarnwick_reference: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwick_reference: %s\n", e.what());
        return 1;
    }
    return 0;
}
