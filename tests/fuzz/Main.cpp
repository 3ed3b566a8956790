// tarnwick_fuzz: seeded random call sequences through the host simulator against both plug-ins.
//
//   tarnwick_fuzz [--seeds A-B] [--calls N] [--length N] [--timeout S] [--jobs N | --in-process]
//   tarnwick_fuzz --print SEED          the steps of one seed, printed as they are taken
//                 [--record FILE]       and the program written for --replay
//   tarnwick_fuzz --minimize SEED       the shortest step list found that fails as the seed does
//   tarnwick_fuzz --replay FILE         a step list written by --minimize
//
// Off Windows every sequence runs in a child process of its own, so that one failure does not end
// the run; each distinct failure is printed in full once, with its steps.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Generator.h"
#include "Program.h"
#include "Runner.h"

#ifdef _WIN32
#include <windows.h>

#include <process.h>
#else
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// An allocation that cannot be had answers null, as the system answers NULL for a bitmap it cannot
// make: a huge surface is a case to survive, not a sanitizer report.
// UndefinedBehaviorSanitizer's runtime is a library of its own, which the death callback does not
// reach: it aborts instead, and the abort handler prints the steps. Both are looked up by name.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" __attribute__((visibility("default"))) const char* __ubsan_default_options() {
    return "print_stacktrace=1:abort_on_error=1";
}
#endif

namespace {

using fuzz::Outcome;
using fuzz::Program;
using fuzz::Trace;

// Filled by main from the command line; the run modes only read it. usage() states the same
// defaults in words, so a changed default has to be changed there too.
struct Options {
    uint64_t first = 1, last = 100;
    uint64_t calls = 0;  // 0: no limit
    // Matters only to generated sequences. Replays pass 0 to runSequence, because their steps come
    // from the program.
    int length = 200;
    int timeout = 60;
    bool inProcess = false;
    int jobs = 1;
    uint64_t spawnEvery = 0;  // Windows: a child process for every so many seeds
    // Comes from --tally, which runSpawned passes to its children and usage() does not list. A
    // non-empty name also silences the closing totals line of runInProcess.
    std::string tally;        // where a spawned child writes its sequences and calls
    // The generator is steered by gDrops; this copy lets runSpawned hand --drop on to its
    // children. noTinyBackdrops pairs with fuzz::gNoTinyBackdrops in the same way.
    bool drops = false;
    std::string record;  // --print: where the program goes as it is made
    bool noTinyBackdrops = false;
};

// What a failure that does not come back to the caller needs in order to print itself.
Trace* gTrace = nullptr;
// Set from the program at the start of runSequence, so that the handlers, which take no such
// argument, can name the seed.
uint64_t gSeed = 0;
// True only while runSequence is at work. Outside it the crash handlers print no steps, and the
// watchdog counts no idle time.
std::atomic<bool> gActive{false};
// Set by the first printFailure of a sequence and cleared when the next one starts. runInProcess
// also reads it after its loop as the verdict of the whole run.
std::atomic<bool> gPrinted{false};
bool gDrops = false;  // --drop, for every sequence this process generates

// The first report of a sequence wins: std::terminate, for example, reports here and then aborts,
// and the abort handler's second call returns at once. signatureOf looks for the "seed N FAILED: "
// form of the first line, so the two must change together.
void printFailure(const std::string& failure) {
    if (gPrinted.exchange(true)) return;
    std::fprintf(stderr, "seed %" PRIu64 " FAILED: %s\n", gSeed, failure.c_str());
    // An echoing trace has already printed its steps as they were taken.
    if (gTrace && !gTrace->echo) {
        std::fprintf(stderr, "steps of seed %" PRIu64 " (nested calls indented under the event that made them):\n", gSeed);
        gTrace->print(stderr);
    }
    std::fflush(stderr);
}

// Handed to Runner as its callback for failures that must not return to it. std::_Exit runs no
// destructors or exit handlers, which could touch a half-broken plug-in; status 3 is non-zero, so
// a parent process counts the child as failed.
[[noreturn]] void fatal(const std::string& failure) {
    printFailure(failure);
    std::_Exit(3);
}

#if defined(__SANITIZE_ADDRESS__)
// Adds the steps to the sanitizer's own report. signatureOf prefers that report to this line, so
// failures are still told apart by the kind of error.
void onSanitizerDeath() {
    if (gActive) printFailure("the sanitizer report above");
}
#endif

// The default action is put back before the signal is raised again, otherwise it would come
// straight back here. The process then dies by the signal itself, which the parent sees in the
// wait status.
void onSignal(int sig) {
    if (gActive) printFailure("crash: signal " + std::to_string(sig));
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// std::abort raises SIGABRT and so passes through onSignal as well; gPrinted keeps that second
// visit from printing anything.
void onTerminate() {
    if (gActive) printFailure("crash: std::terminate");
    std::abort();
}

#ifdef _WIN32
// Answering EXCEPTION_EXECUTE_HANDLER lets the process end without the system's error box, which
// would otherwise hold up an unattended run.
LONG WINAPI onException(EXCEPTION_POINTERS* info) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    if (gActive) printFailure(std::string("crash: exception ") + code);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

// main calls this for the modes that run sequences in its own process, and startChild calls it in
// each child before the body starts.
void installCrashHandlers() {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer handles the memory fault signals itself. Taking them over here would lose
    // its report, and with it the stack that signatureOf reads.
    __sanitizer_set_death_callback(onSanitizerDeath);
#else
    for (int sig : {SIGSEGV, SIGFPE, SIGILL}) std::signal(sig, onSignal);
#ifdef SIGBUS
    std::signal(SIGBUS, onSignal);
#endif
#endif
    std::signal(SIGABRT, onSignal);  // the sanitizers leave abort alone
    std::set_terminate(onTerminate);
#ifdef _WIN32
    SetUnhandledExceptionFilter(onException);
#endif
}

// A sequence that takes no step for `timeout` seconds hangs inside the plug-ins.
void startWatchdog(int timeout) {
    // A thread does not survive fork, which is why the calls sit inside the child bodies and not
    // before the fork. The loop has no way out but the end of the process, so the thread is
    // detached.
    std::thread([timeout] {
        uint64_t last = fuzz::gStepsTaken;
        int idle = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const uint64_t now = fuzz::gStepsTaken;
            // One poll a second: with a timeout of 60 it takes 60 polls in a row with an unchanged
            // step count to report a hang. One step, or a poll between two sequences, sets the
            // count back to 0.
            idle = (gActive && now == last) ? idle + 1 : 0;
            last = now;
            if (idle >= timeout) {
                printFailure("hang: no step for " + std::to_string(timeout) + " s");
                // The thread that hangs cannot be made to return, so the whole process goes, with
                // status 4.
                std::_Exit(4);
            }
        }
    }).detach();
}

// One sequence in this process. A generated one is written into `program` as it runs.
Outcome runSequence(Program& program, bool generate, bool echo, int length, std::function<void(const std::string&)> record = {},
                    std::function<void(const std::string&)> executed = {}) {
    // The trace lives on this stack frame while gTrace points at it, so gTrace must be cleared
    // before returning.
    Trace trace;
    trace.echo = echo;
    gTrace = &trace;
    gSeed = program.seed;
    gPrinted = false;
    // Raised last: a handler or the watchdog that sees it true finds the trace, the seed and the
    // cleared gPrinted of this sequence, not those of the one before.
    gActive = true;
    Outcome outcome;
    if (generate) {
        fuzz::Generator generator(program.seed, length, gDrops);
        // The setup is stored in the program before the Runner is built on it, because the Runner
        // is handed no setup of its own.
        program.setup = generator.setup();
        fuzz::Runner runner(program, &generator, trace, fatal, std::move(record));
        outcome = runner.run();
    } else {
        // Without a generator the steps are those already in the program. `record` and `length`
        // play no part here; `executed` receives the text of the steps as they are taken.
        fuzz::Runner runner(program, nullptr, trace, fatal);
        runner.onExecuted(std::move(executed));
        outcome = runner.run();
    }
    // For failures that the run returns as an outcome. It has to come before gTrace is cleared, or
    // the steps would be missing from the report.
    if (outcome.failed) printFailure(outcome.failure);
    gActive = false;
    gTrace = nullptr;
    return outcome;
}

// "7" gives 7 to 7 and "3-9" gives 3 to 9; "3-", "3x" and "9-3" are refused. A refusal may already
// have overwritten `first` and `last`, so the caller must not go on with them.
bool parseSeeds(const std::string& text, uint64_t& first, uint64_t& last) {
    char* end = nullptr;
    first = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    if (*end == '\0') {
        last = first;
        return true;
    }
    if (*end != '-') return false;
    const char* rest = end + 1;
    last = std::strtoull(rest, &end, 10);
    return end != rest && *end == '\0' && last >= first;
}

void usage() {
    std::fprintf(stderr,
                 "usage: tarnwick_fuzz [--seeds A-B] [--calls N] [--length N] [--timeout S] [--jobs N | --in-process]\n"
                 "       tarnwick_fuzz --print SEED [--record FILE] | --minimize SEED | --replay FILE\n"
                 "  --seeds A-B   the seeds to run (default 1-100), each one sequence on a fresh host\n"
                 "  --calls N     stop starting sequences once N calls were made in all (default: no limit)\n"
                 "  --length N    at most N top-level steps per sequence (default 200)\n"
                 "  --timeout S   a sequence that takes no step for S seconds hangs (default 60)\n"
                 "  --jobs N      N sequences at a time, each in a child process of its own (default 1)\n"
                 "  --in-process  no child process per sequence: the first failure ends the run\n"
                 "  --drop        the program also lets go of what it made before the end (closed first)\n"
                 "  --no-tiny-backdrops  no Backdrop of fewer than 16 pixels (each takes a block copy per\n"
                 "                repetition: minutes under Wine on a wide surface)\n"
                 "  --spawn-every N  Windows: a child process for every N seeds, past the TLS indexes that\n"
                 "                each load of the DLLs keeps (about 540 hosts a process)\n");
}

#ifndef _WIN32
// A forked child as the parent sees it. `fd` is the read end of its pipe and is closed by whoever
// reads it to the end; `slot` is the child's index into runForked's shared call counters, handed
// back once the child is reaped.
struct Child {
    pid_t pid;
    int fd;
    uint64_t seed;
    int slot;
    std::string output;
};

// Starts `body` in a child whose output (both streams) comes back through the child's pipe.
Child startChild(uint64_t seed, int slot, const std::function<int()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    // Text still waiting in the stdio buffers would be copied by the fork and could come out a
    // second time through the child's pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) {
        // The child only writes. Both streams go to the same pipe, so a sanitizer report and the
        // fuzzer's own lines arrive as one text for signatureOf.
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        installCrashHandlers();
        // The body's answer becomes the exit status. std::_Exit leaves out the exit handlers and
        // static destructors of the state copied from the parent, and does not wait for the
        // watchdog thread.
        std::_Exit(body());
    }
    // The parent must give up its write end, or its read would not see the end of the file when
    // the child dies. Closing it here, before another fork, also keeps later children from
    // inheriting it.
    close(fds[1]);
    return {pid, fds[0], seed, slot, {}};
}

// Runs `body` in a child whose output (both streams) comes back in `output`; answers its wait status.
int inChild(const std::function<int()>& body, std::string& output) {
    // Seed and slot are only bookkeeping for runForked, so zeros will do.
    const Child child = startChild(0, 0, body);
    output.clear();
    char buffer[65536];
    for (;;) {
        // The pipe is emptied before waitpid. The other way round, a child with more output than
        // the pipe holds would block in its write while the parent waits for it to end.
        const ssize_t n = read(child.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(child.fd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return status;
}

// A failure is death by a signal or a non-zero status: 1 for a failure the run returned, 3 from
// fatal, 4 from the watchdog.
bool childFailed(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

// What tells one failure from another: the sanitizer's kind of error and the first frame of ours in
// its stack, or the place of an undefined behaviour, or the fuzzer's own first line; numbers, which
// vary from seed to seed, are left out of the fuzzer's own lines.
std::string signatureOf(const std::string& output, int status) {
    std::istringstream in(output);
    std::string line, own, undefined, kind, frame;
    while (std::getline(in, line)) {
        const size_t error = line.find("ERROR: AddressSanitizer: ");
        if (kind.empty() && error != std::string::npos) {
            // Skips the 7 characters of "ERROR: " and cuts at " on ", where the address follows:
            // "ERROR: AddressSanitizer: heap-use-after-free on address 0x..." becomes
            // "AddressSanitizer: heap-use-after-free". Without an " on " the rest of the line
            // stays.
            kind = line.substr(error + 7);
            kind = kind.substr(0, kind.find(" on "));
        }
        // "    #3 0x56... in tarnwick::surfaceClose(void*) /work/main/surface/SurfaceHandlers.cpp:33"
        const size_t inAt = line.find(" in ");
        // Only stack lines after the error count, and the first one outside the sanitizer's
        // runtime and the system libraries wins. Keeping what follows " in " drops the frame
        // number and the address, which can differ between runs.
        if (!kind.empty() && frame.empty() && line.find("    #") == 0 && inAt != std::string::npos &&
            line.find("libsanitizer") == std::string::npos && line.find("/usr/") == std::string::npos &&
            line.find("(/lib") == std::string::npos)
            frame = line.substr(inAt + 4);
        const size_t runtime = line.find(": runtime error: ");
        if (undefined.empty() && runtime != std::string::npos) {
            // 17 is the length of ": runtime error: ", so the search starts in the message and
            // cuts at its first colon. "a.cpp:3:5: runtime error: signed integer overflow:
            // 2147483647 + 1 ..." keeps everything up to "overflow", without the operands.
            const size_t end = line.find(':', runtime + 17);
            undefined = line.substr(0, end == std::string::npos ? line.size() : end);
        }
        const size_t at = line.find(" FAILED: ");
        if (own.empty() && line.rfind("seed ", 0) == 0 && at != std::string::npos) {
            // 9 is the length of " FAILED: ". A run of digits becomes a single '#', so "hang: no
            // step for 60 s" gives "hang: no step for # s".
            for (char ch : line.substr(at + 9)) {
                const bool digit = ch >= '0' && ch <= '9';
                if (!digit) own += ch;
                else if (own.empty() || own.back() != '#') own += '#';
            }
        }
    }
    // The order matters: after a sanitizer report the child also prints a FAILED line that only
    // points to the report above it, so that line may decide only when neither sanitizer has
    // spoken.
    if (!kind.empty()) return kind + (frame.empty() ? "" : " in " + frame);
    if (!undefined.empty()) return undefined;
    if (!own.empty()) return own;
    // Reached when the child left no line that is recognised; the wait status is then all there is
    // to go by.
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Sequences in children, `jobs` at a time; each distinct failure is printed once in full.
int runForked(const Options& o) {
    const int jobs = o.jobs < 1 ? 1 : o.jobs;
    // One call counter per slot in memory shared across fork. An ordinary array would be copied,
    // and the parent would never see what a child stores.
    auto* calls = static_cast<uint64_t*>(
        mmap(nullptr, sizeof(uint64_t) * static_cast<size_t>(jobs), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::map<std::string, uint64_t> failures;  // signature -> first seed
    // `failures` decides whether a signature is new; this keeps all the seeds of each signature
    // for the closing summary.
    std::map<std::string, std::vector<uint64_t>> seedsOf;
    std::vector<Child> running;
    std::vector<int> freeSlots;
    // Pushed in descending order, so that slot 0 is the first to be taken from the back.
    for (int i = jobs - 1; i >= 0; --i) freeSlots.push_back(i);
    uint64_t total = 0, sequences = 0, next = o.first, highest = o.first;
    const auto start = std::chrono::steady_clock::now();
    double nextReport = 60;  // a line of progress every minute
    for (;;) {
        // `total` grows only when a child has ended, so the sequences still running can carry the
        // count past --calls. The limit stops new starts and cuts nothing short.
        while (!freeSlots.empty() && next <= o.last && (o.calls == 0 || total < o.calls)) {
            const int slot = freeSlots.back();
            freeSlots.pop_back();
            const uint64_t seed = next++;
            // Cleared before the fork: a child that crashes never stores its count, and the parent
            // would otherwise add that of the slot's previous user again.
            calls[slot] = 0;
            running.push_back(startChild(seed, slot, [&o, seed, slot, calls] {
                startWatchdog(o.timeout);
                Program program;
                program.seed = seed;
                const Outcome outcome = runSequence(program, true, false, o.length);
                calls[slot] = outcome.calls;
                return outcome.failed ? 1 : 0;
            }));
        }
        // Nothing runs and the loop above started nothing, so the seeds or the calls are used up.
        if (running.empty()) break;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= nextReport) {
            nextReport += 60;
            std::printf("-- %.0f s: %" PRIu64 " sequences, %" PRIu64 " calls, %zu distinct failures\n", elapsed, sequences, total,
                        failures.size());
            std::fflush(stdout);
        }
        // Built anew each round in the order of `running`, so that index i means the same child in
        // both vectors.
        std::vector<pollfd> fds;
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        // The wait ends after a second even if the children are silent, so the progress line above
        // still gets its turn. An interrupted poll simply tries again.
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        // From the back, because the erase below moves later children down: the ones still to be
        // visited keep the index they have in `fds`.
        for (size_t i = running.size(); i-- > 0;) {
            if (!fds[i].revents) continue;
            Child& c = running[i];
            char buffer[65536];
            const ssize_t n = read(c.fd, buffer, sizeof buffer);
            // One read per child and round. Whatever is left in the pipe makes the next poll
            // return at once.
            if (n > 0) {
                c.output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // The pipe has ended, so the child is gone or going. Waiting for it before reading its
            // counter makes sure that its last store is in.
            close(c.fd);
            int status = 0;
            waitpid(c.pid, &status, 0);
            ++sequences;
            total += calls[c.slot];
            highest = std::max(highest, c.seed);
            freeSlots.push_back(c.slot);
            if (childFailed(status)) {
                const std::string signature = signatureOf(c.output, status);
                seedsOf[signature].push_back(c.seed);
                // emplace succeeds only for a signature not seen before. The seed it keeps is that
                // of the first child to finish with it, which with several jobs need not be the
                // lowest.
                if (failures.emplace(signature, c.seed).second) {
                    std::fputs(c.output.c_str(), stdout);
                    std::printf("-- seed %" PRIu64 ": a new failure: %s\n", c.seed, signature.c_str());
                } else {
                    std::printf("-- seed %" PRIu64 " fails as seed %" PRIu64 " did: %s\n", c.seed, failures[signature], signature.c_str());
                }
                std::fflush(stdout);
            }
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("tarnwick_fuzz: %" PRIu64 " sequences (seeds %" PRIu64 "-%" PRIu64 "), %" PRIu64 " calls, %.1f s, %zu distinct failures\n",
                sequences, o.first, highest, total, seconds, failures.size());
    for (const auto& [signature, seeds] : seedsOf) {
        std::string list;
        // Names at most 8 seeds: for 10 failing seeds the line shows the count 10, the first 8
        // seeds and " ...".
        for (size_t i = 0; i < seeds.size() && i < 8; ++i) list += (i ? " " : "") + std::to_string(seeds[i]);
        std::printf("  %zu seed(s) (%s%s): %s\n", seeds.size(), list.c_str(), seeds.size() > 8 ? " ..." : "", signature.c_str());
    }
    return failures.empty() ? 0 : 1;
}

// Takes out steps, and entries missing at load, while the program still fails the same way.
int minimize(uint64_t seed, const Options& o) {
    char path[] = "/tmp/tarnwick-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        return 2;
    }
    std::string output;
    // The seed is generated in a child, which writes its program to the temporary file as it goes.
    // The plain write() buffers nothing in the process, so everything recorded before a crash is
    // there for the parent to read.
    int status = inChild(
        [&] {
            startWatchdog(o.timeout);
            Program program;
            program.seed = seed;
            auto record = [fd](const std::string& text) {
                if (write(fd, text.data(), text.size()) < 0) std::perror("write");
            };
            return runSequence(program, true, false, o.length, record).failed ? 1 : 0;
        },
        output);
    close(fd);
    if (!childFailed(status)) {
        std::printf("seed %" PRIu64 " passes\n", seed);
        unlink(path);
        return 0;
    }
    // The failure to hold on to: from here on a candidate counts only if it gives this very
    // signature.
    const std::string signature = signatureOf(output, status);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    unlink(path);
    Program program;
    std::string error;
    if (!fuzz::parse(text.str(), program, error)) {
        std::fprintf(stderr, "the recorded program does not read back: %s\n", error.c_str());
        return 2;
    }
    std::printf("seed %" PRIu64 " fails: %s\nminimizing %zu steps...\n", seed, signature.c_str(), program.stepCount());
    std::fflush(stdout);
    int tries = 0;
    // Replays a candidate in a child, so that its crash does not end the search. Comparing
    // signatures, not just failure, keeps the reduction from drifting to a different failure.
    auto stillFails = [&](const Program& candidate) {
        ++tries;
        std::string out;
        const int s = inChild(
            [&] {
                startWatchdog(o.timeout);
                Program copy = candidate;
                return runSequence(copy, false, false, 0).failed ? 1 : 0;
            },
            out);
        return childFailed(s) && signatureOf(out, s) == signature;
    };
    // Without this check a failure that does not replay would have every removal below turned
    // down, after a long search for nothing.
    if (!stillFails(program)) {
        std::printf("the recorded program does not fail the same way on replay; nothing to minimize\n");
        return 1;
    }
    // Goes over the whole program until a full pass removes nothing, since one removal can make
    // another possible. `program` is only ever replaced by a candidate that has just failed the
    // same way, so it can be used at any point.
    auto reduce = [&] {
        for (bool progress = true; progress;) {
            progress = false;
            // After a removal the next group has moved into position g, so g advances only when
            // the removal was turned down.
            for (size_t g = 0; g < program.setup.missingGroups.size();) {
                Program candidate = program;
                candidate.setup.missingGroups.erase(candidate.setup.missingGroups.begin() + static_cast<long>(g));
                if (stillFails(candidate)) program = candidate, progress = true;
                else ++g;
            }
            if (program.setup.designTime) {
                Program candidate = program;
                candidate.setup.designTime = false;
                if (stillFails(candidate)) program = candidate, progress = true;
            }
            // The clock step and the window are reset to 0 together in one try; if the failure
            // needs either of them, both stay.
            if (program.setup.ticksPerPeek || program.setup.window) {
                Program candidate = program;
                candidate.setup.ticksPerPeek = 0;
                candidate.setup.window = 0;
                if (stillFails(candidate)) program = candidate, progress = true;
            }
            // The keys are copied first because bodies are erased from the map during the loop.
            std::vector<fuzz::BodyKey> keys;
            for (const auto& [key, body] : program.bodies) keys.push_back(key);
            for (const fuzz::BodyKey& key : keys) {
                // Large pieces first, then halves: a body of 8 steps is tried in chunks of 8, 4, 2
                // and 1. This clears irrelevant stretches in few runs, each of which costs a child
                // process.
                for (size_t chunk = program.bodies[key].size(); chunk >= 1; chunk /= 2) {
                    // After a removal `start` stays where it is: when steps 0 to 3 of 8 go, the
                    // former steps 4 to 7 are next at 0. The last chunk of a body is clipped to
                    // what is left.
                    for (size_t start = 0; start < program.bodies[key].size();) {
                        Program candidate = program;
                        auto& body = candidate.bodies[key];
                        body.erase(body.begin() + static_cast<long>(start),
                                   body.begin() + static_cast<long>(std::min(body.size(), start + chunk)));
                        // An empty body is taken out altogether, so that the number of bodies
                        // tells whether there are still events to flatten.
                        if (body.empty()) candidate.bodies.erase(key);
                        if (stillFails(candidate)) {
                            program = candidate;
                            progress = true;
                            // Must leave before the loop condition looks again: operator[] would
                            // put the erased body back, empty.
                            if (!program.bodies.count(key)) break;
                        } else {
                            start += chunk;
                        }
                    }
                    if (!program.bodies.count(key) || chunk == 1) break;
                }
                if (!program.bodies.count(key)) program.bodies.erase(key);
            }
        }
    };
    // The steps as they were taken, all at the top level: often the same failure without the events
    // that led to it, and then far shorter once reduced again.
    auto flattened = [&](Program& flat) {
        // A file and not the pipe: the steps have to be kept apart from the child's other output
        // and must survive its crash.
        char flatPath[] = "/tmp/tarnwick-fuzz-XXXXXX";
        const int flatFd = mkstemp(flatPath);
        if (flatFd < 0) return false;
        std::string ignored;
        // The child's status is of no interest, since this replay is expected to fail. What counts
        // is the steps written up to then.
        inChild(
            [&] {
                Program copy = program;
                auto sink = [flatFd](const std::string& line) {
                    if (write(flatFd, line.data(), line.size()) < 0) std::perror("write");
                };
                return runSequence(copy, false, false, 0, {}, sink).failed ? 1 : 0;
            },
            ignored);
        close(flatFd);
        std::ifstream flatFile(flatPath);
        std::stringstream flatText;
        flatText << flatFile.rdbuf();
        unlink(flatPath);
        // parse changes the seed and setup only when it meets a setup line, so they are carried
        // over from the nested program first.
        flat = Program{};
        flat.seed = program.seed;
        flat.setup = program.setup;
        std::string flatError;
        return fuzz::parse(flatText.str(), flat, flatError) && flat.bodies.size() == 1;
    };
    reduce();
    Program flat;
    // With a single body there is nothing to flatten. The flat version is taken only if it fails
    // with the same signature; otherwise the nested result stands.
    if (program.bodies.size() > 1 && flattened(flat) && stillFails(flat)) {
        program = flat;
        reduce();
    }
    const std::string saved = "tarnwick-fuzz-" + std::to_string(seed) + ".steps";
    std::ofstream out(saved);
    // parse skips lines that start with '#', so the command can stand at the head of the file it
    // replays.
    out << "# tarnwick_fuzz --replay " << saved << "\n" << fuzz::serialise(program.setup, program.seed);
    for (const auto& [key, body] : program.bodies)
        for (const fuzz::Step& s : body) out << fuzz::serialise(key, s);
    out.close();
    std::printf("%zu steps left after %d tries; written to %s; replayed:\n", program.stepCount(), tries, saved.c_str());
    std::fflush(stdout);
    std::string replay;
    // The replay echoes its steps in a child; its crash would otherwise take the minimizer along
    // before the output is shown.
    status = inChild([&] { return runSequence(program, false, true, 0).failed ? 1 : 0; }, replay);
    std::fputs(replay.c_str(), stdout);
    return 1;
}
#endif

// Runs the seeds one after another in this process. A crash, a hang or a fatal failure ends the
// process from its handler, so only a failure returned by runSequence reaches the code after the
// loop.
int runInProcess(const Options& o) {
    startWatchdog(o.timeout);
    uint64_t total = 0, sequences = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t seed = o.first; seed <= o.last && (o.calls == 0 || total < o.calls); ++seed) {
        Program program;
        program.seed = seed;
        const Outcome outcome = runSequence(program, true, false, o.length);
        ++sequences;
        total += outcome.calls;
        if (outcome.failed) break;
    }
    // Written before the verdict, so that a parent also learns the counts of a run that ended in a
    // returned failure.
    if (!o.tally.empty()) {
        if (std::FILE* f = std::fopen(o.tally.c_str(), "w")) {
            std::fprintf(f, "%" PRIu64 " %" PRIu64 "\n", sequences, total);
            std::fclose(f);
        }
    }
    // Still set from the last sequence, because the loop stops at a failure and no later
    // runSequence clears it.
    if (gPrinted) return 1;
    if (!o.tally.empty()) return 0;  // the parent tells the totals
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("tarnwick_fuzz: %" PRIu64 " sequences (seeds %" PRIu64 "-%" PRIu64 "), %" PRIu64 " calls, %.1f s, no failure\n",
                sequences, o.first, o.first + sequences - 1, total, seconds);
    return 0;
}

#ifdef _WIN32
// Each load and unload of the plug-in DLLs keeps a TLS index, of which a process has about 1088:
// some 540 hosts in, loading aborts. With --spawn-every N the seeds run in child processes of N.
int runSpawned(const Options& o) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char folder[MAX_PATH], tally[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    uint64_t total = 0, sequences = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t first = o.first; first <= o.last && (o.calls == 0 || total < o.calls); first += o.spawnEvery) {
        // With --seeds 1-1200 and --spawn-every 500 the children get 1-500, 501-1000 and
        // 1001-1200.
        const uint64_t last = std::min<uint64_t>(o.last, first + o.spawnEvery - 1);
        // The 0 makes the system choose a unique name and create the file. A child that dies early
        // leaves it empty, and its counts are then read as 0.
        GetTempFileNameA(folder, "fz", 0, tally);
        // _spawnv joins the arguments with spaces into one command line, so paths that may contain
        // spaces are quoted here. The child gets the calls still to go: with a limit of 1000 and
        // 400 made, 600. The loop condition keeps that above 0, which would mean no limit.
        const std::string quoted = std::string("\"") + self + "\"", seeds = std::to_string(first) + "-" + std::to_string(last),
                          length = std::to_string(o.length), timeout = std::to_string(o.timeout),
                          calls = std::to_string(o.calls ? o.calls - total : 0), tallyArg = std::string("\"") + tally + "\"";
        // Holds bare pointers into the strings above, which must live until _spawnv returns.
        // --spawn-every is not passed on, so the child takes the runInProcess path.
        std::vector<const char*> args = {quoted.c_str(), "--seeds", seeds.c_str(), "--length", length.c_str(), "--timeout",
                                         timeout.c_str(), "--calls", calls.c_str(), "--tally", tallyArg.c_str()};
        if (o.drops) args.push_back("--drop");
        if (o.noTinyBackdrops) args.push_back("--no-tiny-backdrops");
        args.push_back(nullptr);
        std::fflush(stdout);
        // Waits and answers the child's exit code, or -1 if it could not be started; either one,
        // when not 0, ends the run below.
        const intptr_t status = _spawnv(_P_WAIT, self, args.data());
        uint64_t n = 0, c = 0;
        if (std::FILE* f = std::fopen(tally, "r")) {
            if (std::fscanf(f, "%" SCNu64 " %" SCNu64, &n, &c) != 2) n = c = 0;
            std::fclose(f);
        }
        DeleteFileA(tally);
        sequences += n;
        total += c;
        if (status != 0) return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("tarnwick_fuzz: %" PRIu64 " sequences (seeds %" PRIu64 "-%" PRIu64 "), %" PRIu64 " calls, %.1f s, no failure\n",
                sequences, o.first, o.first + sequences - 1, total, seconds);
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Options o;
    enum class Mode { Run, Print, Minimize, Replay } mode = Mode::Run;
    uint64_t seed = 0;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        uint64_t ignored = 0;
        // The value is skipped only if it parses. A bad range falls through the remaining cases to
        // usage().
        if (arg == "--seeds" && more && parseSeeds(argv[i + 1], o.first, o.last)) ++i;
        else if (arg == "--calls" && more) o.calls = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--length" && more) o.length = std::atoi(argv[++i]);
        else if (arg == "--timeout" && more) o.timeout = std::atoi(argv[++i]);
        else if (arg == "--in-process") o.inProcess = true;
        else if (arg == "--jobs" && more) o.jobs = std::atoi(argv[++i]);
        else if (arg == "--spawn-every" && more) o.spawnEvery = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--tally" && more) o.tally = argv[++i];
        else if (arg == "--drop") o.drops = gDrops = true;
        else if (arg == "--record" && more) o.record = argv[++i];
        else if (arg == "--no-tiny-backdrops") o.noTinyBackdrops = fuzz::gNoTinyBackdrops = true;
        else if ((arg == "--print" || arg == "--minimize") && more && parseSeeds(argv[i + 1], seed, ignored)) {
            mode = arg == "--print" ? Mode::Print : Mode::Minimize;
            ++i;
        } else if (arg == "--replay" && more) {
            mode = Mode::Replay;
            file = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    // atoi answers 0 for text that is not a number, so such a value for --length or --timeout ends
    // here as well.
    if (o.length < 1 || o.timeout < 1) {
        usage();
        return 2;
    }
    installCrashHandlers();
    switch (mode) {
        case Mode::Print: {
            startWatchdog(o.timeout);
            Program program;
            program.seed = seed;
            // With --record, the program is written as it is made, for --replay (on any platform).
            std::FILE* record = o.record.empty() ? nullptr : std::fopen(o.record.c_str(), "w");
            // Flushed after every piece, so that the file is complete up to the last step even if
            // that step brings the process down.
            auto write = [record](const std::string& text) {
                std::fputs(text.c_str(), record);
                std::fflush(record);
            };
            // Without an open file an empty function is passed, because `write` would use a null
            // FILE.
            const Outcome outcome = runSequence(program, true, true, o.length, record ? std::function<void(const std::string&)>(write) : nullptr);
            if (record) std::fclose(record);
            if (!outcome.failed) std::printf("seed %" PRIu64 " passes: %" PRIu64 " calls\n", seed, outcome.calls);
            return outcome.failed ? 1 : 0;
        }
        case Mode::Replay: {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            Program program;
            std::string error;
            // The stream test catches a file that could not be opened; `error` is then empty, as
            // parse has not run.
            if (!in || !fuzz::parse(text.str(), program, error)) {
                std::fprintf(stderr, "cannot read %s: %s\n", file.c_str(), error.c_str());
                return 2;
            }
            startWatchdog(o.timeout);
            const Outcome outcome = runSequence(program, false, true, 0);
            if (!outcome.failed) std::printf("%s passes: %" PRIu64 " calls\n", file.c_str(), outcome.calls);
            return outcome.failed ? 1 : 0;
        }
        case Mode::Minimize:
#ifdef _WIN32
            std::fprintf(stderr, "--minimize needs a child process per try: run it in a native build\n");
            return 2;
#else
            return minimize(seed, o);
#endif
        case Mode::Run: break;
    }
#ifdef _WIN32
    return o.spawnEvery ? runSpawned(o) : runInProcess(o);
#else
    // By default each seed gets a child process. --in-process trades that protection for a single
    // process, which is easier to follow in a debugger.
    return o.inProcess ? runInProcess(o) : runForked(o);
#endif
}
