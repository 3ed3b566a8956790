// Every word of the registration records, as the host reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "HostSim.h"
#include "support/HostWords.h"

using host::standardAccessor;

namespace {

// One expected row of a property table. The two bools say whether an accessor is the host's
// standard one; for the others a test can only ask that they are not null.
struct PropertyRow {
    const char* group;
    const char* name;
    const char* type;
    int32_t flags;
    bool standardGetter;
    bool standardSetter;
    int32_t param;
};

// Building a std::string from a null pointer is undefined, so null becomes a visible marker. Two
// null groups therefore compare equal.
std::string text(const char* s) { return s ? s : "(null)"; }

void expectProperties(const host::PropertyRecord* table, int count, const std::vector<PropertyRow>& rows) {
    // The counts must agree before the loop, which indexes the table by the number of expected
    // rows.
    ASSERT_EQ(count, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const host::PropertyRecord& p = table[i];
        const PropertyRow& r = rows[i];
        SCOPED_TRACE("property " + std::to_string(i) + " " + r.name);
        EXPECT_EQ(text(p.group), text(r.group));
        EXPECT_EQ(text(p.name), r.name);
        EXPECT_EQ(text(p.type), r.type);
        EXPECT_EQ(p.flags, r.flags);
        EXPECT_EQ(p.getter == standardAccessor, r.standardGetter);
        EXPECT_EQ(p.setter == standardAccessor, r.standardSetter);
        EXPECT_NE(p.getter, nullptr);
        EXPECT_NE(p.setter, nullptr);
        EXPECT_EQ(p.param, r.param);
        for (uint32_t z : p.zero) EXPECT_EQ(z, 0u);
    }
}

// Taking the array by reference keeps its length, so N follows the record's own declaration.
template <size_t N>
void expectZero(const uint32_t (&words)[N], const char* what) {
    for (size_t i = 0; i < N; ++i) EXPECT_EQ(words[i], 0u) << what << " word " << i;
}

}  // namespace

TEST(Records, StandardAccessorIsAllBitsSet) {
    SKIP_WITHOUT_HOST_WORDS();
    // The pattern equals this value only where a pointer has 32 bits; a 64-bit pointer with all
    // bits set would not match.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(standardAccessor), 0xFFFFFFFFu);
}

TEST(Records, SpriteClass) {
    SKIP_WITHOUT_HOST_WORDS();
    hostsim::Host host;
    host.loadPlugin("tarnwick");
    const host::ClassRecord* c = host.findClass("Sprite");
    // Fatal on null, because the lines below read through c.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->version, 5);
    EXPECT_EQ(c->zero2, 0u);
    EXPECT_EQ(c->dataSize, 56);
    EXPECT_NE(c->dataOffset, 0) << "the host writes the offset";
    EXPECT_NE(c->constructor, nullptr);
    EXPECT_EQ(c->destructor, nullptr);
    expectZero(c->zero11, "Sprite class");
    // Rows are compared by position, so their order is part of the check. Group, Priority and
    // Image can be read by the standard accessor but have setters of their own; X and Y use it
    // both ways.
    expectProperties(c->properties, c->propertyCount,
                     {{nullptr, "Group", "Integer", 0, true, false, 12},
                      {nullptr, "Priority", "Integer", 0, true, false, 8},
                      {nullptr, "Image", "Picture", 0, true, false, 16},
                      {nullptr, "Y", "Integer", 0, true, true, 4},
                      {nullptr, "X", "Integer", 0, true, true, 0},
                      {nullptr, "ScreenY", "Integer", 0, false, false, 0},
                      {nullptr, "ScreenX", "Integer", 0, false, false, 0}});
    // Must hold before methods[0] is read.
    ASSERT_EQ(c->methodCount, 1);
    EXPECT_STREQ(c->methods[0].declaration, "Close");
    EXPECT_NE(c->methods[0].function, nullptr);
    EXPECT_EQ(c->methods[0].zero, 0u);
    // The two screen accessors are distinct functions from each other.
    EXPECT_NE(c->properties[5].getter, c->properties[6].getter);
}

TEST(Records, QuorlinClassAndGlobalMethod) {
    SKIP_WITHOUT_HOST_WORDS();
    hostsim::Host host;
    host.loadPlugin("quorlin");
    const host::ClassRecord* c = host.findClass("Quorlin");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->version, 5);
    EXPECT_EQ(c->dataSize, 4);
    EXPECT_EQ(c->constructor, nullptr);
    EXPECT_EQ(c->destructor, nullptr);
    EXPECT_EQ(c->methods, nullptr);
    EXPECT_EQ(c->methodCount, 0);
    expectZero(c->zero11, "Quorlin class");
    // The single property has its own getter and setter, so neither may be the standard accessor.
    expectProperties(c->properties, c->propertyCount, {{nullptr, "Str", "String", 0, false, false, 0}});
    // The lookup takes the bare name, while the record holds the whole declaration with its
    // parameter.
    const host::MethodRecord* m = host.findGlobal("DrelboString");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->declaration, "DrelboString(str as String)");
    EXPECT_NE(m->function, nullptr);
    EXPECT_EQ(m->zero, 0u);
}
