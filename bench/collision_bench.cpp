// The collide scene: 100 moving sprites in 7 groups, and one collision detection pass a frame.
#include <chrono>
#include <cstdio>
#include <vector>

#include "HostSim.h"
#include "ReferenceScene.h"
#include "engine/CollisionMonitor.h"
#include "engine/SurfaceData.h"

namespace {

using hostsim::Ref;

// countPair goes to the monitor as a plain function pointer, which can carry no captured state, so
// the count lives at namespace scope and is zeroed before each pass.
int gPairs = 0;

// Stands in for the program's Collision handler: it only counts.
void countPair(Ref, Ref, Ref) { ++gPairs; }

}  // namespace

int main() {
    hostsim::Host host;
    // The monitor is made at open only for a program that handles Collision.
    Ref control = refscene::openSurface(host, [&](Ref c) { host.onEvent(c, "Collision", [](const std::vector<intptr_t>&) {}); });
    std::vector<refscene::Sprite> sprites = refscene::addSprites(host, control, 100);
    // Groups run from 1 to 7: sprite 6 gets 7 and sprite 7 gets 1 again. Of the 100 sprites,
    // groups 1 and 2 hold 15 each and the other five 14.
    for (size_t i = 0; i < sprites.size(); ++i) host.set(sprites[i].object, "Group", static_cast<intptr_t>(i % 7 + 1));
    host.call(control, "Update");  // converts nothing more; the images exist since NewSprite
    tarnwick::CollisionMonitor* monitor = host.data<tarnwick::SurfaceData>(control)->collisions;
    if (!monitor) {
        std::fprintf(stderr, "the surface has no collision monitor\n");
        return 1;
    }
    const auto collision = reinterpret_cast<host::HostFunction>(&countPair);

    std::vector<double> frames, passes;
    long sum = 0;
    int after49 = 0, after1049 = 0;
    // Frames count from 0, so frame 49 is the last of the warm-up and frame 1049 the last of all;
    // 1000 frames are timed.
    for (int frame = 0; frame < refscene::kFrames; ++frame) {
        auto start = std::chrono::steady_clock::now();
        for (refscene::Sprite& s : sprites) {
            refscene::step(s);
            host.set(s.object, "X", s.x);
            host.set(s.object, "Y", s.y);
        }
        // This splits the frame: the pass figure runs from here to the end, while the frame figure
        // also includes the property writes above.
        auto moved = std::chrono::steady_clock::now();
        gPairs = 0;
        monitor->detectCollisions(collision);
        auto end = std::chrono::steady_clock::now();
        // The sum takes in the warm-up frames too, so the expected total covers all 1050 passes.
        sum += gPairs;
        if (frame == 49) after49 = gPairs;
        if (frame == 1049) after1049 = gPairs;
        if (frame >= refscene::kWarmUp) {
            frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            passes.push_back(std::chrono::duration<double, std::milli>(end - moved).count());
        }
    }
    host.behave(control, host::kCloseSlot);
    const refscene::Timing frame = refscene::summarise(frames), pass = refscene::summarise(passes);
    std::printf("collide_frame_median %.4f ms\n", frame.median);
    std::printf("collide_frame_mean %.4f ms\n", frame.mean);
    std::printf("collide_pass_median %.4f ms\n", pass.median);
    std::printf("collide_pass_mean %.4f ms\n", pass.mean);
    // Sprites move by integer arithmetic from a fixed seed, so the counts must match exactly. The
    // figures are already printed by now; a mismatch shows in the exit status.
    if (after49 != 37 || after1049 != 42 || sum != 42233) {
        std::fprintf(stderr, "pair counts %d, %d and %ld differ from the scene's 37, 42 and 42233\n", after49, after1049, sum);
        return 1;
    }
    return 0;
}
