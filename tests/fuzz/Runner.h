// Runs one sequence against a fresh host: the steps, the handlers and posted calls, the end and its checks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Generator.h"
#include "HostSim.h"
#include "Program.h"

namespace fuzz {

// The steps as they were taken, one line each, indented by how deeply they were nested.
struct Trace {
    bool echo = false;  // printed at once, for a sequence that may not come back
    std::vector<std::string> lines;
    void line(int depth, const std::string& text);
    void print(std::FILE* out) const;
};

struct Outcome {
    bool failed = false;
    std::string failure;  // its first line says what kind of failure
    uint64_t calls = 0;
};

// How a run can end without returning: printed by whoever owns the process, which then exits.
using FatalHandler = std::function<void(const std::string& failure)>;

class Runner {
public:
    // With a generator the program is written as it runs (and each new step handed to `record`);
    // without one, the program is replayed as it stands, and a missing body is an empty one.
    Runner(Program& program, Generator* generator, Trace& trace, FatalHandler fatal,
           std::function<void(const std::string&)> record = {});
    Outcome run();
    // Every step taken, nested or not, in the order taken, as a top-level step of a program of its own.
    void onExecuted(std::function<void(const std::string&)> sink) { executed_ = std::move(sink); }

    static constexpr int kMaxDepth = 3;
    // Turns of a run loop after which the Run's own guard stops it, and after which more turns mean
    // that Stop did not end the loop.
    static constexpr int kFallbackTurns = 40;
    static constexpr int kHangTurns = 100000;

private:
    struct Frame {
        Context context;
        hostsim::Ref graphics = nullptr;
        hostsim::Ref s1 = nullptr, s2 = nullptr;
    };
    struct Handler {
        int32_t surface;
        int event;
        int32_t calls = 0;
    };
    struct Guard {
        int32_t surface;
        hostsim::Ref control;
        StopBy how;
        int32_t n;
        bool byClose;
        int32_t turns = 0, frames = 0;
        bool done = false, mouse = false;
    };

    void runOnHost();
    void exec(const Step& step, const Frame* frame);
    void perform(const Step& step, const Frame* frame);
    void runLoop(const Step& step, hostsim::Ref control);
    void tick(const std::shared_ptr<Guard>& guard);
    void postTick(const std::shared_ptr<Guard>& guard);
    void install(int32_t handler, int32_t surface, int event);
    void fire(int32_t handler, const std::vector<intptr_t>& args);
    void runBody(BodyKey key, const Frame& frame, const std::string& header);
    void finish();
    void fail(const std::string& why);
    void checkErrors(const std::string& after);
    std::string spriteName(hostsim::Ref sprite) const;

    bool lookup(const std::map<int32_t, hostsim::Ref>& table, int32_t id, hostsim::Ref& out) const;
    bool spriteRef(int32_t operand, const Frame* frame, hostsim::Ref& out) const;

    Program& program_;
    Generator* generator_;
    Trace& trace_;
    FatalHandler fatal_;
    std::function<void(const std::string&)> record_;
    std::function<void(const std::string&)> executed_;
    hostsim::Host* host_ = nullptr;
    bool objectLocks_ = true, stringLocks_ = true;

    std::map<int32_t, hostsim::Ref> surfaces_, sprites_, pictures_, strings_, quorlins_;
    std::vector<hostsim::Ref> held_;  // every reference made, in order, given back at the end
    std::map<int32_t, Handler> handlers_;
    std::map<std::pair<int32_t, int>, int32_t> installed_;  // (surface, event) -> handler
    std::vector<std::shared_ptr<Guard>> guards_;
    std::set<int32_t> closed_;  // surfaces whose close behaviour ran, and no open since
    int32_t tempHandlers_ = 0;
    int depth_ = 0;
    int runs_ = 0;
    bool ending_ = false;
    bool failed_ = false;
    std::string failure_;
    size_t errorsSeen_ = 0;
    uint64_t calls_ = 0;
    uint64_t turns_ = 0;
};

// --no-tiny-backdrops: a Backdrop of fewer than 16 pixels is left out, for as long as the plug-in
// tiles a backdrop with one block copy per repetition (a 1x1 one on a wide surface takes minutes
// under Wine for one Scroll).
extern bool gNoTinyBackdrops;

// Counts every step taken in this process, for a watchdog that wants to know the steps still move.
extern volatile uint64_t gStepsTaken;

}  // namespace fuzz
