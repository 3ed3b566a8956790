// The program writers' reference: it lists exactly what the libraries register, each entry once and described.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostSim.h"
#include "Reference.h"

namespace {

// What the libraries registered, walked from the records: one line per entry, with what the
// reference must show of it.
std::vector<std::string> registered(const hostsim::Host& host) {
    std::vector<std::string> entries;
    for (const hostsim::Registration& r : host.registrations()) {
        if (r.kind == hostsim::Registration::Method) {
            entries.push_back(std::string("global ") + static_cast<const host::MethodRecord*>(r.record)->declaration);
            continue;
        }
        // A version entry is skipped before the casts below, which treat whatever remains as a
        // class or a control.
        if (r.kind == hostsim::Registration::Version) continue;
        const bool control = r.kind == hostsim::Registration::Control;
        auto* c = static_cast<const host::ClassRecord*>(r.record);
        // The same pointer is cast to both record types, but only the one that matches the kind
        // may be read; each choice below tests control first.
        auto* k = static_cast<const host::ControlRecord*>(r.record);
        const std::string owner = control ? k->name : c->name;
        const host::PropertyRecord* properties = control ? k->properties : c->properties;
        const host::MethodRecord* methods = control ? k->methods : c->methods;
        const int propertyCount = control ? k->propertyCount : c->propertyCount;
        const int methodCount = control ? k->methodCount : c->methodCount;
        // The owner comes first, followed by its properties, methods and events. The test compares
        // whole lists, so this order must match that of the document.
        entries.push_back((control ? "control " : "class ") + owner);
        for (int i = 0; i < propertyCount; ++i)
            entries.push_back("property " + owner + "." + properties[i].name + " as " + properties[i].type);
        for (int i = 0; i < methodCount; ++i) entries.push_back("method " + owner + "." + methods[i].declaration);
        // Testing control first keeps eventCount from being read through k when the record is
        // really a class.
        for (int i = 0; control && i < k->eventCount; ++i) entries.push_back("event " + owner + "." + k->events[i].declaration);
    }
    return entries;
}

// The same lines read back from the Markdown, together with the description each entry carries.
struct Listed {
    std::vector<std::string> entries;
    std::vector<std::string> descriptions;
};

// Gives the text between the first open mark at or after from and the next close mark, or an empty
// string if either is missing. A missing open mark makes a + 1 wrap to 0, which is harmless
// because a itself is tested before use.
std::string between(const std::string& line, char open, char close, size_t from = 0) {
    const size_t a = line.find(open, from), b = line.find(close, a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
}

// Reads the document line by line while remembering the current owner, the kind of list it is in
// and whether a heading still waits for its description. Entries and descriptions are collected
// separately, so that a difference in their numbers can be noticed.
Listed listed(const std::string& markdown) {
    Listed out;
    std::istringstream lines(markdown);
    std::string line, owner, list, heading;
    bool wantDescription = false;
    while (std::getline(lines, line)) {
        // The first non-empty line after a heading is its description; blank lines in between
        // leave the flag set.
        if (wantDescription && !line.empty()) {
            out.descriptions.push_back(heading + ": " + line);
            wantDescription = false;
        }
        // A new section ends the previous owner's scope. A heading with three marks does not
        // match, as its third character is not a space.
        if (line.rfind("## ", 0) == 0) owner.clear();
        if (line.rfind("### ", 0) == 0) {
            // Takes the word after the marks: for a line starting "### Control " the next space is
            // at 11, so 7 characters are taken from position 4.
            const std::string kind = line.substr(4, line.find(' ', 4) - 4);
            const std::string name = between(line, '`', '`');
            owner = kind == "Global" ? "" : name;
            heading = (kind == "Global" ? "global " : kind == "Control" ? "control " : "class ") + name;
            out.entries.push_back(heading);
            wantDescription = true;
            // Bullets count as entries only after a Methods or Events line, so those in a new
            // owner's introduction are passed over.
            list.clear();
        } else if (line == "Methods:" || line == "Events:") {
            list = line == "Methods:" ? "method " : "event ";
        } else if (line.rfind("| `", 0) == 0) {
            std::vector<std::string> cells;
            for (size_t at = 1; at < line.size();) {
                // Here at stands on the space after a bar. In "| `Depth` | Integer |" it starts at
                // 1 and next is 9, so 7 characters from position 2 give the name with its
                // backticks; at then moves to 11, the space before Integer.
                const size_t next = line.find(" |", at);
                if (next == std::string::npos) break;
                cells.push_back(line.substr(at + 1, next - at - 1));
                at = next + 2;
            }
            EXPECT_EQ(cells.size(), 4u) << line;
            // A malformed row has already been reported; skipping it avoids reading cells that are
            // not there.
            if (cells.size() != 4) continue;
            const std::string entry = "property " + owner + "." + between(cells[0], '`', '`') + " as " + cells[1];
            out.entries.push_back(entry);
            out.descriptions.push_back(entry + ": " + cells[3]);
        } else if (line.rfind("- `", 0) == 0 && !list.empty()) {
            // In "- `Close`: text" the mark is found at 8, so the declaration is the 5 characters
            // from position 3 and the description starts at 11.
            const size_t end = line.find("`: ");
            EXPECT_NE(end, std::string::npos) << line;
            if (end == std::string::npos) continue;
            const std::string entry = list + owner + "." + line.substr(3, end - 3);
            out.entries.push_back(entry);
            out.descriptions.push_back(entry + ": " + line.substr(end + 3));
        }
    }
    return out;
}

class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override { sections = hostsim::loadBothPlugins(host); }
    void TearDown() override { EXPECT_EQ(host.report(), ""); }

    hostsim::Host host;
    std::vector<hostsim::ReferenceSection> sections;
};

}  // namespace

TEST_F(ReferenceTest, ListsExactlyWhatTheLibrariesRegisterEachOnceInTheirOrder) {
    const Listed doc = listed(hostsim::writeReference(host, sections, hostsim::referenceNotes()));
    const std::vector<std::string> want = registered(host);
    // Two empty lists would compare equal, so a load that registered little or nothing must fail
    // first.
    ASSERT_GT(want.size(), 30u) << "both plug-ins registered their records";
    EXPECT_EQ(doc.entries, want);
}

TEST_F(ReferenceTest, EveryEntryIsDescribedAndNoDescriptionIsLeftOver) {
    const Listed doc = listed(hostsim::writeReference(host, sections, hostsim::referenceNotes()));
    EXPECT_EQ(doc.descriptions.size(), doc.entries.size());
    for (const std::string& d : doc.descriptions) EXPECT_EQ(d.find(": (no description)"), std::string::npos) << d;
    // A note for a name that nothing registers any more is stale.
    const std::vector<std::string> keys = hostsim::referenceKeys(host, sections);
    // The set drops repeated keys, which is why comparing its size with that of the list at the
    // end reveals two entries sharing one.
    const std::set<std::string> wanted(keys.begin(), keys.end());
    for (const auto& [key, text] : hostsim::referenceNotes()) EXPECT_TRUE(wanted.count(key)) << "a note for " << key;
    // Keys name entries by their names: two entries of one owner with one name would share a note.
    EXPECT_EQ(wanted.size(), keys.size());
}

TEST_F(ReferenceTest, DefaultsAreReadFromAFreshInstanceWhateverAnEarlierOneWasSetTo) {
    const std::string before = hostsim::writeReference(host, sections, hostsim::referenceNotes());
    // An instance changed through its properties must not show in the defaults of the next reference.
    hostsim::Ref surface = host.newInstance("SpriteSurface");
    host.set(surface, "Depth", 16);
    host.set(surface, "FrameSpeed", 7);
    host.set(surface, "ClickToStop", 0);
    const std::string after = hostsim::writeReference(host, sections, hostsim::referenceNotes());
    // Released only after the second reference is written, so the changed instance is still alive
    // while the defaults are read again.
    host.release(surface);
    EXPECT_EQ(after, before);
    // Equal texts alone would not show that the value printed is the default; this pins it to 8,
    // not the 16 set above.
    EXPECT_NE(before.find("| `Depth` | Integer | 8 |"), std::string::npos) << "a new surface's depth";
}
