// The game: a program of the host that plays on a SpriteSurface through its properties, methods and events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HostSim.h"
#include "LiveWindow.h"
#include "Snapshots.h"

namespace demo {

using livewindow::LiveWindow;

struct GameOptions {
    int frames = 480;
    int frameSpeed = 1;
    int snapshotEvery = 30;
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
    std::vector<Snapshot> snapshots;
};

// What the game reports as it goes: a frame done (for the progress line) and each new debugger line.
struct GameListener {
    std::function<void(int frame, const GameResult& soFar)> frame;
    std::function<void(const std::string& line)> debugLine;
};

// Plays the game on the host's window (opened here, 640 x 480) with both plug-ins loaded. Every
// reference it takes is given back before it returns, except the plug-in's own tile picture.
GameResult playGame(hostsim::Host& host, const GameOptions& options, LiveWindow* window, const GameListener& listener);

}  // namespace demo
