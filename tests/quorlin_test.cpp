// Quorlin: lines written for Str and DrelboString, the string locks, and lines longer than the buffer.
#include <gtest/gtest.h>

#include <string>

#include "support/PluginTest.h"

// Drives the quorlin plug-in through the simulated host and checks both what it sends to the debug
// output and how it locks strings. The fixture empties the captured output after the base set-up,
// so a test sees only the lines it causes itself. Tests call DrelboString or read and write Str,
// then compare the captured pieces or the host's lock counts. Where a test needs to give up its
// own reference early, it takes the object straight from the host and releases it by hand.
class QuorlinTest : public PluginTest {
protected:
    QuorlinTest() : PluginTest("quorlin") {}
    void SetUp() override {
        PluginTest::SetUp();
        host.clearDebugOutput();
    }
    std::vector<std::string> lines() { return host.debugOutput(); }
    intptr_t readStr(hostsim::Ref q) {
        intptr_t s = host.get(q, "Str");
        // The value handed back is therefore only borrowed: it stays valid while the instance or
        // the test still holds a lock on it. With Str nil this releases a null reference.
        host.release(reinterpret_cast<hostsim::Ref>(s));  // the host's own lock on the result
        return s;
    }
};

using Lines = std::vector<std::string>;

TEST_F(QuorlinTest, DrelboStringWritesItsArgumentAsALine) {
    host.callGlobal("DrelboString", {word(string("abc"))});
    host.callGlobal("DrelboString", {0});
    EXPECT_EQ(lines(), Lines({"abc\n"})) << "a nil string writes nothing";
}

TEST_F(QuorlinTest, DrelboStringNeitherLocksNorUnlocks) {
    hostsim::Ref s = string("x");
    host.callGlobal("DrelboString", {word(s)});
    EXPECT_EQ(host.balance(s), 0);
    EXPECT_EQ(host.count(s), 1);
}

TEST_F(QuorlinTest, TextIsWrittenUpToAZeroAndPercentSignsAsTheyAre) {
    host.callGlobal("DrelboString", {word(string(std::string("ab\0cd", 5)))});
    host.callGlobal("DrelboString", {word(string("100% %s %d %n"))});
    EXPECT_EQ(lines(), Lines({"ab\n", "100% %s %d %n\n"}));
}

TEST_F(QuorlinTest, EveryReadAndEveryWriteOfStrWritesTheValue) {
    hostsim::Ref q = make("Quorlin");
    EXPECT_EQ(readStr(q), 0);
    hostsim::Ref s = string("hello");
    host.set(q, "Str", word(s));
    host.set(q, "Str", word(s));
    EXPECT_EQ(readStr(q), word(s));
    EXPECT_EQ(readStr(q), word(s));
    // The first read, made while Str is still nil, gives the bare newline; two writes and two
    // reads then give one line each, the repeated write of the same value included.
    EXPECT_EQ(lines(), Lines({"\n", "hello\n", "hello\n", "hello\n", "hello\n"}));
    // The instance has no destructor to give its lock back, so the test clears Str itself; the nil
    // write adds no line.
    host.set(q, "Str", 0);
}

TEST_F(QuorlinTest, StrHoldsOneLockAndNilGivesItBackSilently) {
    hostsim::Ref q = make("Quorlin");
    hostsim::Ref a = string("a");
    hostsim::Ref b = string("b");
    host.set(q, "Str", word(a));
    // One count is the test's own reference, the other the lock held through Str.
    EXPECT_EQ(host.count(a), 2);
    host.set(q, "Str", word(b));
    EXPECT_EQ(host.count(a), 1);
    EXPECT_EQ(host.count(b), 2);
    readStr(q);
    EXPECT_EQ(host.count(b), 2) << "the read hands the host a lock of its own";
    host.clearDebugOutput();
    host.set(q, "Str", 0);
    EXPECT_EQ(host.count(b), 1);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(readStr(q), 0);
    EXPECT_EQ(lines(), Lines({"\n"}));
}

TEST_F(QuorlinTest, WithoutADestructorTheLastValueStaysLocked) {
    hostsim::Ref q = host.newInstance("Quorlin");
    hostsim::Ref s = string("kept");
    host.set(q, "Str", word(s));
    host.release(q);
    EXPECT_FALSE(host.alive(q));
    EXPECT_EQ(host.count(s), 2);
    host.release(s);  // stands in for the lock the plug-in never gives back
}

// Lines longer than the 512 KiB buffer are written in consecutive pieces that fit it.
TEST_F(QuorlinTest, LongLinesAreSplitIntoPiecesThatFitTheBuffer) {
    constexpr size_t kBuffer = 524288;
    // The newline and the closing zero also need room: kBuffer - 2 characters fill the buffer
    // exactly, and kBuffer - 1 is the first length that needs a second piece.
    const size_t lengths[] = {kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 3 * (kBuffer - 1) + 5};
    for (size_t length : lengths) {
        std::string text(length, 'x');
        // The marks make stretches of the text differ, so pieces joined in the wrong order would
        // show even though the total size is right.
        for (size_t i = 0; i < length; i += 4099) text[i] = static_cast<char>('a' + (i / 4099) % 26);
        host.clearDebugOutput();
        host.callGlobal("DrelboString", {word(string(text))});
        Lines got = lines();
        std::string joined;
        for (const auto& piece : got) {
            EXPECT_LT(piece.size(), kBuffer) << "length " << length;
            joined += piece;
        }
        EXPECT_EQ(joined.size(), length + 1) << "length " << length;
        EXPECT_TRUE(joined == text + "\n") << "length " << length << ": the pieces do not add up to the line";
        // This rounds (length + 1) / (kBuffer - 1) up, since a piece carries at most kBuffer - 1
        // characters beside its zero. For length 524287 it is (524288 + 524286) / 524287 = 2.
        size_t expectedPieces = length + 2 <= kBuffer ? 1 : (length + 1 + kBuffer - 2) / (kBuffer - 1);
        EXPECT_EQ(got.size(), expectedPieces) << "length " << length;
    }
}

TEST_F(QuorlinTest, SettingTheOnlyHeldValueAgainKeepsItAlive) {
    hostsim::Ref q = make("Quorlin");
    hostsim::Ref s = host.newString("mine");
    host.set(q, "Str", word(s));
    host.release(s);  // the instance's lock is the only one left
    // A setter that let go of the old value before locking the new one would drop the count to
    // zero here and lose the string.
    host.set(q, "Str", word(s));
    EXPECT_TRUE(host.alive(s));
    EXPECT_EQ(readStr(q), word(s));
    EXPECT_EQ(lines().back(), "mine\n");
    host.set(q, "Str", 0);
    EXPECT_FALSE(host.alive(s));
}
