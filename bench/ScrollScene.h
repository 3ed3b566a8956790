// The scale benchmark's scrolling scene and its count-limit scene, each printing NAME VALUE UNIT lines.
#pragma once

#include <vector>

namespace scalebench {

// Still 16 x 16 discs at constant density (250 per 800 x 600), the view scrolling every frame;
// answers the program's exit status.
int runScrollScene(std::vector<int> counts, int frames);
// Each part of a frame and of the sprite list's changes at counts up to the list's limit.
int runLimitScene(std::vector<int> counts, int frames);

}  // namespace scalebench
