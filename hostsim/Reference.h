// The program writers' reference: what the loaded plug-ins registered, written out as Markdown from their records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "HostSim.h"

namespace hostsim {

// The registrations [first, end) that one plug-in made, under its title.
struct ReferenceSection {
    std::string title;
    size_t first;
    size_t end;
};

// A sentence or two per entry, keyed "Class", "Class.Member" (property, method or event by its
// name) or the name of a global method.
using ReferenceNotes = std::map<std::string, std::string>;

// The notes that docs/reference.md is written with.
const ReferenceNotes& referenceNotes();

// Every key that the registrations of the sections call for, in the order of the reference.
std::vector<std::string> referenceKeys(const Host& host, const std::vector<ReferenceSection>& sections);

// The reference itself. Defaults are read through the property records from an instance made for
// the purpose, which is let go again. An entry without a note gets "(no description)".
std::string writeReference(Host& host, const std::vector<ReferenceSection>& sections, const ReferenceNotes& notes);

// The keys of KeyTest as a Markdown table: each key's name (a script's keys.NAME and host.setKey's
// "NAME"), its code for KeyTest and the virtual-key code that it reads. The reference ends with it.
std::string referenceKeyTable();

// Loads both plug-ins into the host, one section each.
std::vector<ReferenceSection> loadBothPlugins(Host& host);

}  // namespace hostsim
