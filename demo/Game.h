// The game: a program of the host that plays on a SpriteSurface through its properties, methods and events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostSim.h"
#include "LiveWindow.h"

namespace demo {

using livewindow::LiveWindow;

struct GameOptions {
    int frames = 480;
    int frameSpeed = 1;
    int snapshotEvery = 30;
    // With a FrameSpeed above 0, GetTickCount follows real time; otherwise the caller moves the clock.
    bool realTime = true;
    // For long runs: the player roams once the key script has ended, a sprite of a picture of its
    // own is made and closed every frame, Depth and Backdrop change now and then, and every
    // reopenEvery frames (0: never) the control is closed and opened again, its sprites made afresh.
    bool soak = false;
    // No scripted keys, so that a run in the host's own window (Windows), where the host takes none,
    // plays the same game as one into the memory window: the player stays where it starts.
    bool still = false;
    int reopenEvery = 10000;
};

struct GameResult {
    int frames = 0;
    double seconds = 0;
    bool closedByWindow = false;  // the live window was closed before the last frame
    int collisionEvents = 0;
    int contacts = 0;  // pairs that began to touch
    int bounces = 0, hits = 0, gemsTaken = 0;
    int spritesAtStart = 0, spritesAtEnd = 0;
    int spritesMade = 0, spritesClosed = 0;  // while the game ran
    int windowCopies = 0;    // copies to the window over all frames
    int scrolledFrames = 0;  // frames that followed a scroll, each presented in one copy of the whole view
    int cellsPresented = 0;  // 128 x 128 cells of the view over all frames
    int viewCells = 0;       // cells in the whole view
    int burstLines = 0;      // lines written to the debugger output
    int reopened = 0;        // times the control was closed and opened again
};

// What the game reports as it goes: a frame done (for the progress line, with the control for a
// look inside), each new line of the debugger output, the window's pixels (0xRRGGBB, row by row)
// every snapshotEvery frames, and the end of the game, played to its end or to the window's close,
// while its control is still open (so that a window held then shows the last frame when it
// repaints; its close closes the control). Not at the end of a game that failed.
struct GameListener {
    std::function<void(int frame, const GameResult& soFar, hostsim::Ref control)> frame;
    std::function<void(const std::string& line)> debugLine;
    std::function<void(int frame, const std::vector<uint32_t>& pixels)> snapshot;
    std::function<void(const GameResult& result)> ended;
};

// Plays the game on the host's window (opened here, 640 x 480) with both plug-ins loaded. Every
// reference it takes is given back before it returns, except the plug-in's own tile picture.
GameResult playGame(hostsim::Host& host, const GameOptions& options, LiveWindow* window, const GameListener& listener);

}  // namespace demo
