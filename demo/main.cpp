// The demo: loads both plug-ins into the host simulator, plays the game, and writes its pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <io.h>
#define demoIsTerminal() (_isatty(_fileno(stdout)) != 0)
#else
#include <unistd.h>
#define demoIsTerminal() (isatty(fileno(stdout)) != 0)
#endif

#include "Arguments.h"
#include "FrameOverlay.h"
#include "Game.h"
#include "HostSim.h"
#include "LiveWindow.h"
#include "Memory.h"
#include "Snapshots.h"

namespace {

// Both the live window and the snapshots are made with this size, so the two change together.
constexpr int kWidth = 640, kHeight = 480;
const char kTitle[] = "Tarnwick demo";

struct Options {
    demo::GameOptions game;
    std::string out = "tarnwick-demo";
    std::string plugins;  // empty: beside the program
    bool window = true;
    bool hold = false;
    bool overlay = false;
};

// The defaults quoted here are plain text; only the contact sheet's limit is filled in, from
// kSheetFrames. A default changed in Options or GameOptions has to be changed here too. Help goes
// to stdout, a complaint about a bad option to stderr.
void usage(FILE* to) {
    std::fprintf(to,
                 "usage: tarnwick_demo [--frames N] [--frame-speed N] [--out FOLDER] [--no-window] [--hold]\n"
                 "                     [--overlay] [--plugins FOLDER] [--snapshot-every N] [--soak] [--still]\n"
                 "  --frames N       frames to play (default 480)\n"
                 "  --frame-speed N  the control's FrameSpeed: sixtieths of a second a frame, 0 as fast as it goes (default 1)\n"
                 "  --out FOLDER     where the snapshots and the contact sheet go (default tarnwick-demo)\n"
                 "  --no-window      no live window, pictures only\n"
                 "  --hold           keep the live window on the last frame until it is closed\n"
                 "  --overlay        show what each frame cost over the live window (F2 shows and hides it)\n"
                 "  --plugins FOLDER load the plug-ins from there (default: beside the program)\n"
                 "  --snapshot-every N  a snapshot every Nth frame (default 30); the contact sheet shows %d of them\n"
                 "                   at most, spread evenly\n"
                 "  --soak           a long run's variety: the player roams once its keys run out, a sprite is made\n"
                 "                   and closed every frame, Depth and Backdrop change, and every 10000th frame the\n"
                 "                   control is closed and opened again\n"
                 "  --still          no scripted keys: the player stays, as in the host's own window on Windows,\n"
                 "                   where the keys are the user's\n",
                 demo::kSheetFrames);
}

// Answers -1 when the options are good, or the exit status otherwise.
int parse(int argc, char** argv, Options& options) {
    // Options are taken from left to right, so a repeated one keeps its last value, and --help
    // ends the reading with whatever follows it unread.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null for the last argument. The branches that need a value test it, so a closing
        // "--frames" with nothing after it falls through to the bad-option branch.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--no-window") {
            options.window = false;
        } else if (arg == "--hold") {
            options.hold = true;
        } else if (arg == "--overlay") {
            options.overlay = true;
        } else if (arg == "--soak") {
            options.game.soak = true;
        } else if (arg == "--still") {
            options.game.still = true;
        } else if (arg == "--frames" && value) {
            // The assignment binds tighter than the comma: ok takes wholeNumber's answer, and then
            // i steps over the value whether or not it was good.
            ok = demo::wholeNumber(value, 1, options.game.frames), ++i;
        } else if (arg == "--frame-speed" && value) {
            ok = demo::wholeNumber(value, 0, options.game.frameSpeed), ++i;
        } else if (arg == "--snapshot-every" && value) {
            ok = demo::wholeNumber(value, 1, options.game.snapshotEvery), ++i;
        } else if (arg == "--out" && value) {
            options.out = value, ++i;
        } else if (arg == "--plugins" && value) {
            options.plugins = value, ++i;
        } else {
            ok = false;
        }
        if (!ok) {
            // Still names the right text after ++i, because arg and value were taken before the
            // step. An unknown option is printed with the argument that follows it, if there is
            // one.
            std::fprintf(stderr, "tarnwick_demo: bad option %s%s%s\n", arg.c_str(), value ? " " : "", value ? value : "");
            usage(stderr);
            return 2;
        }
    }
    // Negative because 0 is already the exit status of --help; main goes on only for a value below
    // 0.
    return -1;
}

// With --plugins only the last component of the simulator's own path is kept, so the file name
// remains the simulator's choice and just the folder is replaced.
std::string pluginFile(const Options& options, const std::string& name) {
    const std::string beside = hostsim::pluginPath(name);
    if (options.plugins.empty()) return beside;
    return (std::filesystem::path(options.plugins) / std::filesystem::path(beside).filename()).string();
}

// The progress line: redrawn in place on a terminal, every 60th frame on a line of its own elsewhere.
class Progress {
public:
    explicit Progress(int frames) : frames_(frames), terminal_(demoIsTerminal()) {}
    void frame(int frame, const demo::GameResult& r) {
        // Away from a terminal, frame 120 prints a line and frame 121 returns before anything is
        // formatted.
        if (!terminal_ && frame % 60 != 0) return;
        // Kept in line_ rather than printed directly, because above() has to draw the same text
        // again. Text longer than the buffer is cut, not overrun.
        std::snprintf(line_, sizeof line_, "frame %d/%d: %d contacts, %d gems taken, %d bounces, %d hits", frame, frames_,
                      r.contacts, r.gemsTaken, r.bounces, r.hits);
        // The carriage return goes back to the start of the line and the escape sequence clears
        // what is right of the new text, so a shorter line leaves no tail of a longer one. With no
        // newline on a terminal, the flush is what makes it show.
        std::printf(terminal_ ? "\r%s\033[K" : "%s\n", line_);
        std::fflush(stdout);
    }
    // On a terminal the text replaces the progress line, which is then drawn again beneath it.
    // Elsewhere the format has a single conversion and printf ignores the extra argument.
    void above(const std::string& text) {
        std::printf(terminal_ ? "\r\033[K%s\n%s" : "%s\n", text.c_str(), terminal_ ? line_ : "");
        std::fflush(stdout);
    }
    void end() {
        // The cursor still stands on the progress line, so what is printed next needs a fresh one.
        // If no frame was drawn, line_ is empty and no newline is added.
        if (terminal_ && line_[0]) std::printf("\n");
    }

private:
    int frames_;
    bool terminal_;
    char line_[160] = "";
};

// The summary of a game played, and the contact sheet of its snapshots.
void summarise(const Options& options, const demo::GameResult& result, demo::Snapshots& snapshots) {
    // Written before the figures are printed; an empty path back selects the "no snapshots"
    // message further down.
    const std::string sheet = snapshots.writeSheet();
    // The cast keeps the fraction: 3 copies in 2 frames give 1.50, not 1. A run of no frames gives
    // 0 instead of dividing by zero.
    const double perFrame = result.frames ? static_cast<double>(result.windowCopies) / result.frames : 0;
    std::printf("\n%d frames in %.2f s: %.1f frames per second at FrameSpeed %d%s\n", result.frames, result.seconds,
                result.seconds > 0 ? result.frames / result.seconds : 0.0, options.game.frameSpeed,
                result.closedByWindow ? " (the window was closed)" : "");
    std::printf("collisions: %d events; %d contacts begun: %d gems taken, %d bounces, %d hits on the player\n",
                result.collisionEvents, result.contacts, result.gemsTaken, result.bounces, result.hits);
    std::printf("sprites: %d at the start, %d at the end; %d made and %d closed during the run\n", result.spritesAtStart,
                result.spritesAtEnd, result.spritesMade, result.spritesClosed);
    if (result.reopened) std::printf("the control was closed and opened again %d times\n", result.reopened);
    std::printf("screen: %.1f of the view's %d cells presented per frame, in %.2f copies to the window per frame"
                " (one of the whole view in each of the %d frames after a scroll)\n",
                result.frames ? static_cast<double>(result.cellsPresented) / result.frames : 0.0, result.viewCells, perFrame,
                result.scrolledFrames);
    std::printf("debugger output: %d lines through DrelboString, one per frame with collision news\n", result.burstLines);
    if (sheet.empty()) {
        std::printf("no snapshots (fewer than %d frames)\n", options.game.snapshotEvery);
    } else {
        // Made absolute because the folder may be relative, as the default is, and would otherwise
        // depend on the reader knowing the working directory.
        std::printf("snapshots: %d PNG files of the window in %s\n", snapshots.taken(),
                    std::filesystem::absolute(options.out).string().c_str());
        std::printf("contact sheet: %s\n", std::filesystem::absolute(sheet).string().c_str());
    }
    // A negative answer leaves the line out.
    if (const long peak = demo::peakResidentKb(); peak >= 0) std::printf("memory: %ld kB resident at the most\n", peak);
    std::fflush(stdout);
}

// Answers the exit status: 3 when a plug-in does not load, 1 when the host reports something still
// held, otherwise 0. The host is declared first and so destroyed last, after the window and the
// snapshots that were made with it.
int run(const Options& options) {
    hostsim::Host host;
    for (const char* plugin : {"tarnwick", "quorlin"}) {
        const std::string path = pluginFile(options, plugin);
        try {
            host.load(path);
        } catch (const std::exception& e) {
            // Caught here rather than in main, so that the message names the plug-in and the
            // status is 3 instead of 1.
            std::fprintf(stderr, "tarnwick_demo: the %s plug-in could not be loaded: %s\n", plugin, e.what());
            return 3;
        }
        std::printf("loaded %s\n", path.c_str());
    }

    // Stays null with --no-window or when opening fails; the game is played either way, and the
    // hold further down tests for it.
    std::unique_ptr<demo::LiveWindow> window;
    if (options.window) {
        std::string why;
        window = demo::LiveWindow::open(host, kTitle, kWidth, kHeight, why);
        // The overlay is installed in every window that opens; --overlay only sets the flag passed
        // along with it.
        if (window) window->setOverlay(std::make_unique<livewindow::FrameOverlay>(host), options.overlay);
        std::printf(window ? "live window open\n" : "no live window (%s): pictures only\n", why.c_str());
    }
    std::fflush(stdout);

    Progress progress(options.game.frames);
    demo::Snapshots snapshots(host, kWidth, kHeight, options.out);
    // The callbacks capture by reference, so progress, snapshots and window must outlive the game;
    // all are declared before it in this scope.
    demo::GameListener listener;
    listener.frame = [&](int frame, const demo::GameResult& r, hostsim::Ref) { progress.frame(frame, r); };
    listener.debugLine = [&](const std::string& line) { progress.above("debugger: " + line); };
    listener.snapshot = [&](int frame, const std::vector<uint32_t>& pixels) { snapshots.take(frame, pixels); };
    listener.ended = [&](const demo::GameResult& result) {
        // Comes before the summary, which would otherwise begin on the progress line.
        progress.end();
        summarise(options, result, snapshots);
        // The control is open while the window holds, so that the window's repaints show the frame.
        if (window && options.hold && !result.closedByWindow) {
            std::printf("the window holds frame %d; close it to end\n", result.frames);
            std::fflush(stdout);
            window->waitForClose();
            std::printf("window closed\n");
            std::fflush(stdout);
        }
    };
    demo::playGame(host, options.game, window.get(), listener);

    // Asked after the game has returned. A report that is not empty turns even a fully played run
    // into exit status 1.
    const std::string held = host.report();
    if (!held.empty()) {
        std::fprintf(stderr, "tarnwick_demo: the host simulator reports what was not given back:\n%s", held.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int status = parse(argc, argv, options);
    // Leaves with 0 after --help or 2 after a bad option, before any plug-in is loaded.
    if (status >= 0) return status;
    try {
        return run(options);
    } catch (const std::exception& e) {
        // Pushes out buffered progress first, so that the error follows it where both streams go
        // to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "tarnwick_demo: %s\n", e.what());
        return 1;
    }
}
