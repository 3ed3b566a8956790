// The scale benchmark's scrolling, count-limit and views scenes, each printing NAME VALUE UNIT lines.
#pragma once

#include <string>
#include <vector>

namespace scalebench {

// Still 16 x 16 discs at constant density (250 per 800 x 600), the view scrolling every frame;
// answers the program's exit status.
int runScrollScene(std::vector<int> counts, int frames);
// Each part of a frame and of the sprite list's changes at counts up to the list's limit.
int runLimitScene(std::vector<int> counts, int frames);
// Views of the sizes given (WIDTHxHEIGHT; 800x600 to 7680x4320 without) holding sprites at the
// scale scene's density, a quarter moving, each frame against its floor.
int runViewScene(std::vector<std::string> sizes, int frames);

}  // namespace scalebench
