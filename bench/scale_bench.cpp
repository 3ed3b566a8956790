// The scale scene: hundreds to tens of thousands of moving sprites on a plane that grows with their
// number, framed with and without collision detection, with churn, and the pass alone; every
// pass's pair count is checked against a quadratic count kept here for that purpose.
//   scale_bench [--scene mixed|discs|all] [--variant plain|collide|churn|churn_plain|all] [--frames N] [COUNT...]
// (counts: 250 1000 4000 16000; the discs scene runs its collide variant only).
//   scale_bench --scene scroll [--frames N] [COUNT...]   (1000 4000 16000 32000: the view scrolling over still sprites)
//   scale_bench --scene limit [--frames N] [COUNT...]    (4000 16000 32767: each part of a frame and of the list's changes)
//   scale_bench --scene views [--frames N] [WxH...]      (800x600 to 7680x4320: a quarter of the sprites moving, against the floor)
// The discs scene is the one of the pygame peer (anchors-perf/scale/pg_scale.py), sprite for sprite.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FrameFloor.h"
#include "HostSim.h"
#include "PeerRandom.h"
#include "ReferenceScene.h"
#include "ScrollScene.h"
#include "ViewSurface.h"
#include "engine/CollisionMonitor.h"
#include "engine/SpriteData.h"
#include "engine/SurfaceData.h"
#include "graphics/Offscreen.h"

namespace {

using benchpeer::msSince;
using benchpeer::PeerRandom;

using hostsim::Ref;
using Clock = std::chrono::steady_clock;
using tarnwick::SpriteData;
using tarnwick::SurfaceData;

constexpr int kViewWidth = 800, kViewHeight = 600;



// A picture and its opaque pixels, one 64-bit word per row (no picture here is wider).
struct Shape {
    int width, height;
    std::vector<uint64_t> rows;
    Ref picture;
};

template <typename Opaque>
Shape makeShape(hostsim::Host& host, int width, int height, uint32_t colour, Opaque&& opaque) {
    Shape s{width, height, std::vector<uint64_t>(static_cast<size_t>(height)), host.newPicture(width, height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (opaque(x, y)) s.rows[static_cast<size_t>(y)] |= uint64_t{1} << x;
    host.fillPicture(s.picture, [&](int x, int y) { return opaque(x, y) ? colour : 0xFFFFFFu; });
    return s;
}

struct Body {
    int x, y, vx, vy, shape, group;
    Ref object;
    SpriteData* data;
};

// Whether the two bodies' opaque pixels meet, from the shapes' own rows.
bool bodiesMeet(const std::vector<Shape>& shapes, const Body& a, const Body& b) {
    const Shape& sa = shapes[static_cast<size_t>(a.shape)];
    const Shape& sb = shapes[static_cast<size_t>(b.shape)];
    const int dx = b.x - a.x, dy = b.y - a.y;
    if (dx >= sa.width || -dx >= sb.width || dy >= sa.height || -dy >= sb.height) return false;
    for (int ya = std::max(0, dy); ya < std::min(sa.height, dy + sb.height); ++ya) {
        const uint64_t ra = sa.rows[static_cast<size_t>(ya)], rb = sb.rows[static_cast<size_t>(ya - dy)];
        if (dx >= 0 ? (ra & (rb << dx)) : ((ra << -dx) & rb)) return true;
    }
    return false;
}

// The quadratic pass, counting, over the members in the order of joining: every pair that the
// groups let meet and whose pixels do. Besides, what any exact pass must read for those pairs:
// - pixels, one at a time: one per point of a rectangle overlap where the pictures do not meet,
//   two where they do;
// - places again: after a handler, every sprite still to be tested may have moved (X and Y are
//   written by the host without plug-in code), so each first sprite that raised an event makes
//   the pass read the places of the sprites before it again before it can pass any of them over.
struct QuadraticCount {
    long pairs = 0;
    long floorReads = 0;
    long floorRereads = 0;
};

QuadraticCount quadraticCount(const std::vector<Shape>& shapes, const std::vector<const Body*>& members) {
    QuadraticCount count;
    for (size_t i = members.size(); i-- > 0;) {
        const Body& a = *members[i];
        const Shape& sa = shapes[static_cast<size_t>(a.shape)];
        bool raised = false;
        for (size_t j = i; j-- > 0;) {
            const Body& b = *members[j];
            if (a.group == b.group && a.group > 0) continue;
            const Shape& sb = shapes[static_cast<size_t>(b.shape)];
            const int dx = b.x - a.x, dy = b.y - a.y;
            if (dx >= sa.width || -dx >= sb.width || dy >= sa.height || -dy >= sb.height) continue;
            if (bodiesMeet(shapes, a, b)) {
                ++count.pairs;
                count.floorReads += 2;
                raised = true;
            } else {
                const long w = std::min(sa.width, dx + sb.width) - std::max(0, dx);
                const long h = std::min(sa.height, dy + sb.height) - std::max(0, dy);
                count.floorReads += w * h;
            }
        }
        if (raised) count.floorRereads += static_cast<long>(i);
    }
    return count;
}

long gPairs = 0;
void countPair(Ref, Ref, Ref) { ++gPairs; }

// One read of a mask pixel through a context of its own, as the plug-in's pixel test makes it.
double pixelReadNs() {
    HBITMAP mask = CreateBitmap(64, 64, 1, 1, nullptr);
    const int reads = 200000;
    volatile COLORREF sink = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < reads; ++i) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, mask);
        sink = GetPixel(dc, i & 63, (i >> 6) & 63);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    const double ns = msSince(start) * 1e6 / reads;
    DeleteObject(mask);
    (void)sink;
    return ns;
}

enum class Variant { Plain, Collide, Churn, ChurnPlain };

struct Figures {
    double frame = 0, frameMean = 0, pass = 0, pairs = 0, floorReads = 0, floorRereads = 0, rereadNs = 0;
    benchfloor::FrameBytes bytes;  // the plain frame's, over as many frames more
};

class Scene {
public:
    Scene(bool discs, int count, Variant variant) : discs_(discs), count_(count), variant_(variant) {
        const double grow = std::sqrt(count / 250.0);
        planeWidth_ = static_cast<int>(kViewWidth * grow);
        planeHeight_ = static_cast<int>(kViewHeight * grow);
        control_ = benchscene::openViewSurface(host_, kViewWidth, kViewHeight, [this](Ref control) {
            if (detects()) host_.onEvent(control, "Collision", [this](const std::vector<intptr_t>&) { ++handled_; });
        });
        makeShapes();
        bodies_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) bodies_.push_back(discs ? discBody(i) : mixedBody());
        for (Body& b : bodies_) attach(b);
        host_.call(control_, "Update");
    }
    ~Scene() {
        host_.behave(control_, host::kCloseSlot);
        for (Body& b : bodies_) host_.release(b.object);
        for (Shape& s : shapes_) host_.release(s.picture);
        host_.release(control_);
    }

    // Runs the frames and answers their medians (pairs: the mean); false when a pass's pairs differ
    // from the quadratic count.
    bool run(int warmUp, int frames, Figures& out, const benchfloor::MemcpyTable* table = nullptr) {
        std::vector<double> frameTimes, passTimes;
        long pairs = 0, reads = 0, rereads = 0;
        std::vector<double> rereadTimes;
        for (int f = 0; f < warmUp + frames; ++f) {
            const Clock::time_point start = Clock::now();
            if (variant_ == Variant::Churn || variant_ == Variant::ChurnPlain) churn(f);
            for (Body& b : bodies_) step(b);
            handled_ = 0;
            host_.call(control_, "Update");
            const double frame = msSince(start);
            if (!detects()) {
                if (f >= warmUp) frameTimes.push_back(frame);
                continue;
            }
            tarnwick::CollisionMonitor* monitor = host_.data<SurfaceData>(control_)->collisions;
            gPairs = 0;
            const Clock::time_point passStart = Clock::now();
            monitor->detectCollisions(reinterpret_cast<host::HostFunction>(&countPair));
            const double pass = msSince(passStart);
            const QuadraticCount want = quadraticCount(shapes_, membersInOrder(monitor));
            if (handled_ != want.pairs || gPairs != want.pairs) {
                std::fprintf(stderr, "%s %d, frame %d: the frame raised %ld and the pass found %ld pairs, the quadratic pass %ld\n",
                             discs_ ? "discs" : "scale", count_, f, handled_, gPairs, want.pairs);
                return false;
            }
            if (f < warmUp) continue;
            frameTimes.push_back(frame);
            passTimes.push_back(pass);
            pairs += want.pairs;
            reads += want.floorReads;
            rereads += want.floorRereads;
            rereadTimes.push_back(rereadNs(monitor));
        }
        out.frame = refscene::summarise(frameTimes).median;
        out.frameMean = refscene::summarise(frameTimes).mean;
        if (table && variant_ == Variant::Plain && benchfloor::bytesCounted()) {
            benchfloor::TrafficMeter meter;
            for (int f = 0; f < frames; ++f) {
                for (Body& b : bodies_) step(b);
                host_.call(control_, "Update");
            }
            out.bytes = meter.stop(*table, frames);
        }
        if (!passTimes.empty()) out.pass = refscene::summarise(passTimes).median;
        out.pairs = static_cast<double>(pairs) / frames;
        out.floorReads = static_cast<double>(reads) / frames;
        out.floorRereads = static_cast<double>(rereads) / frames;
        if (!rereadTimes.empty()) out.rereadNs = refscene::summarise(rereadTimes).median;
        return true;
    }

private:
    // The bodies of the monitor's members, in the order they joined it.
    std::vector<const Body*> membersInOrder(tarnwick::CollisionMonitor* monitor) const {
        std::map<const SpriteData*, const Body*> byData;
        for (const Body& b : bodies_) byData[b.data] = &b;
        std::vector<const Body*> members;
        for (int i = 0; i < monitor->members.count; ++i)
            members.push_back(byData.at(static_cast<const SpriteData*>(monitor->members.items[i])));
        return members;
    }
    // What reading one member's place again costs: its position and its picture's size, compared
    // with a copy, over all the members in the order of joining.
    static double rereadNs(tarnwick::CollisionMonitor* monitor) {
        const int n = monitor->members.count;
        auto** list = reinterpret_cast<SpriteData**>(monitor->members.items);
        struct Place {
            int32_t x, y, width, height;
        };
        std::vector<Place> copy(static_cast<size_t>(n));
        auto placeOf = [](const SpriteData* s) {
            return s->spriteImage ? Place{s->x, s->y, s->spriteImage->width, s->spriteImage->height} : Place{0, 0, 0, 0};
        };
        for (int k = 0; k < n; ++k) copy[static_cast<size_t>(k)] = placeOf(list[k]);
        const int rounds = std::max(1, 400000 / std::max(n, 1));
        volatile int changed = 0;
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < n; ++k) {
                const Place p = placeOf(list[k]);
                const Place& c = copy[static_cast<size_t>(k)];
                if (p.x != c.x || p.y != c.y || p.width != c.width || p.height != c.height) changed = changed + 1;
            }
        return msSince(start) * 1e6 / (static_cast<double>(rounds) * std::max(n, 1));
    }
    bool detects() const { return variant_ == Variant::Collide || variant_ == Variant::Churn; }
    void makeShapes() {
        if (discs_) {
            shapes_.push_back(makeShape(host_, 16, 16, 0x40A0E0,
                                        [](int x, int y) { return (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15) <= 184; }));
            return;
        }
        // Sizes from 8 to 64: solid, round, and with holes (rings, bars), the small ones most often.
        struct Kind {
            int size;
            char shape;
        } kinds[] = {{8, 's'}, {8, 'd'}, {12, 'r'}, {16, 'd'}, {16, 'b'}, {24, 'd'},
                     {24, 'r'}, {32, 's'}, {32, 'd'}, {48, 'r'}, {64, 'd'}, {64, 'b'}};
        uint32_t colour = 0x2050A0;
        for (const Kind& k : kinds) {
            const int c = k.size;  // twice the centre
            auto opaque = [k, c](int x, int y) {
                const int r2 = (2 * x + 1 - c) * (2 * x + 1 - c) + (2 * y + 1 - c) * (2 * y + 1 - c);
                switch (k.shape) {
                    case 'd': return r2 <= c * c;
                    case 'r': return r2 <= c * c && r2 >= c * c / 4;
                    case 'b': return y % 4 < 2;
                    default: return true;
                }
            };
            shapes_.push_back(makeShape(host_, k.size, k.size, colour, opaque));
            colour += 0x0B0907;
        }
    }
    Body discBody(int i) {
        Body b{};
        b.x = peer_.next(planeWidth_ - 16);
        b.y = peer_.next(planeHeight_ - 16);
        b.vx = peer_.next(5) - 2;
        b.vy = peer_.next(5) - 2;
        b.group = i % 2 == 0 ? 1 : 2;
        return b;
    }
    int draw(int k) {
        seed_ = 1664525u * seed_ + 1013904223u;
        return static_cast<int>((seed_ >> 8) % static_cast<uint32_t>(k));
    }
    Body mixedBody() {
        Body b{};
        const int kinds = static_cast<int>(shapes_.size());
        b.shape = std::min(draw(kinds), draw(kinds));
        const int size = shapes_[static_cast<size_t>(b.shape)].width;
        b.x = draw(planeWidth_ - size);
        b.y = draw(planeHeight_ - size);
        b.vx = (1 + draw(3)) * (draw(2) ? 1 : -1);
        b.vy = (1 + draw(3)) * (draw(2) ? 1 : -1);
        // A tenth in group 0 (no collisions), a fifth in negative groups, the rest in three positive ones.
        const int g = draw(10);
        b.group = g == 0 ? 0 : g == 1 ? -1 : g == 2 ? -2 : 1 + g % 3;
        return b;
    }
    void attach(Body& b) {
        b.object = reinterpret_cast<Ref>(
            host_.call(control_, "NewSprite", {reinterpret_cast<intptr_t>(shapes_[static_cast<size_t>(b.shape)].picture), b.x, b.y}));
        b.data = host_.data<SpriteData>(b.object);
        if (b.group != 0) host_.set(b.object, "Group", b.group);
    }
    // The program's move: X and Y are written in place, as the host writes a plain property.
    void step(Body& b) {
        const Shape& s = shapes_[static_cast<size_t>(b.shape)];
        b.x += b.vx;
        b.y += b.vy;
        if (discs_) {  // the peer turns a sprite that left the plane, and moves it back the next frame
            if (b.x < 0 || b.x > planeWidth_ - 16) b.vx = -b.vx;
            if (b.y < 0 || b.y > planeHeight_ - 16) b.vy = -b.vy;
        } else {
            if (b.x < 0 || b.x > planeWidth_ - s.width) b.vx = -b.vx, b.x += 2 * b.vx;
            if (b.y < 0 || b.y > planeHeight_ - s.height) b.vy = -b.vy, b.y += 2 * b.vy;
        }
        b.data->x = b.x;
        b.data->y = b.y;
    }
    // A twentieth of the sprites closed and made again elsewhere, a different twentieth each frame.
    void churn(int frame) {
        for (size_t i = static_cast<size_t>(frame % 20); i < bodies_.size(); i += 20) {
            Body& b = bodies_[i];
            host_.call(b.object, "Close");
            host_.release(b.object);
            b = mixedBody();
            attach(b);
        }
    }

    hostsim::Host host_;
    bool discs_;
    int count_;
    Variant variant_;
    int planeWidth_, planeHeight_;
    Ref control_;
    std::vector<Shape> shapes_;
    std::vector<Body> bodies_;
    PeerRandom peer_;
    uint32_t seed_ = 2024;
    long handled_ = 0;
};

// One host at a time: each scene has its own, made and let go here.
bool measure(bool discs, int count, Variant variant, int warmUp, int frames, Figures& out,
             const benchfloor::MemcpyTable* table = nullptr) {
    return Scene(discs, count, variant).run(warmUp, frames, out, table);
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene = "all", variant = "all";
    int frames = 20;
    std::vector<int> counts;
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scene" && i + 1 < argc) scene = argv[++i];
        else if (arg == "--variant" && i + 1 < argc) variant = argv[++i];
        else if (arg == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
        else sizes.push_back(arg), counts.push_back(std::atoi(argv[i]));
    }
    if (scene == "views") return scalebench::runViewScene(sizes, frames);
    if (scene == "scroll") return scalebench::runScrollScene(counts, frames);
    if (scene == "limit") return scalebench::runLimitScene(counts, frames);
    if (counts.empty()) counts = {250, 1000, 4000, 16000};
    if (frames < 1 || (scene != "all" && scene != "mixed" && scene != "discs") ||
        (variant != "all" && variant != "plain" && variant != "collide" && variant != "churn" && variant != "churn_plain")) {
        std::fprintf(stderr, "usage: scale_bench [--scene mixed|discs|scroll|limit|views|all] [--variant plain|collide|churn|churn_plain|all] [--frames N] [COUNT...]\n");
        return 2;
    }
    auto wanted = [&](const char* name) { return variant == "all" || variant == name; };
    std::map<std::string, double> figures;
    auto print = [&](const std::string& name, double value, const char* unit) {
        figures[name] = value;
        std::printf("%s %.6g %s\n", name.c_str(), value, unit);
        std::fflush(stdout);
    };
    // memcpy over the view's buffers, for the plain frames' floors.
    benchfloor::MemcpyTable table;
    if (scene != "discs" && wanted("plain")) {
        table = benchfloor::measureMemcpy(benchfloor::viewFootprint(kViewWidth, kViewHeight));
        benchfloor::printMemcpyTable(table);
    }
    // The figures of one variant: its frame, and for one that detects collisions its pass and what
    // an exact pass must read.
    auto report = [&](const std::string& prefix, const Figures& f, bool detects) {
        print(prefix + "_frame", f.frame, "ms");
        if (f.bytes.counted) benchfloor::printFloor(prefix + "_frame", f.frameMean, f.bytes, table);
        if (!detects) return;
        print(prefix + "_pass", f.pass, "ms");
        print(prefix + "_pairs", f.pairs, "pairs");
        print(prefix + "_pixel_reads_floor", f.floorReads, "reads");
        print(prefix + "_rereads_floor", f.floorRereads, "reads");
        print(prefix + "_reread", f.rereadNs, "ns");
    };
    const struct {
        const char* name;
        Variant variant;
        bool detects;
    } variants[] = {{"plain", Variant::Plain, false},
                    {"collide", Variant::Collide, true},
                    {"churn", Variant::Churn, true},
                    {"churn_plain", Variant::ChurnPlain, false}};
    for (int n : counts) {
        const std::string at = std::to_string(n);
        for (const auto& v : variants) {
            if (scene == "discs" || !wanted(v.name)) continue;
            Figures f;
            if (!measure(false, n, v.variant, 3, frames, f, &table)) return 1;
            report("scale_" + at + "_" + v.name, f, v.detects);
        }
        if (scene != "mixed") {
            // The peer's 20 frames, so that its pairs a frame are comparable with these.
            Figures discs;
            if (!measure(true, n, Variant::Collide, 0, 20, discs)) return 1;
            report("discs_" + at, discs, true);
        }
    }
    const double readNs = pixelReadNs();
    print("pixel_read", readNs, "ns");
    auto has = [&](const std::string& name) { return figures.count(name) != 0; };
    auto ratio = [&](const std::string& name, const std::string& a, const std::string& b) {
        if (has(a) && has(b) && figures[b] > 0) print(name, figures[a] / figures[b], "ratio");
    };
    ratio("scale_collide_pass_16000_vs_1000", "scale_16000_collide_pass", "scale_1000_collide_pass");
    ratio("scale_plain_frame_16000_vs_1000", "scale_16000_plain_frame", "scale_1000_plain_frame");
    ratio("scale_churn_plain_frame_16000_vs_1000", "scale_16000_churn_plain_frame", "scale_1000_churn_plain_frame");
    ratio("scale_4000_collide_frame_vs_plain_frame", "scale_4000_collide_frame", "scale_4000_plain_frame");
    ratio("discs_pass_16000_vs_1000", "discs_16000_pass", "discs_1000_pass");
    // The least an exact pass can cost: its pixel reads and its places read again, at what each costs here.
    for (int n : counts)
        for (const std::string scene : {"scale_", "discs_"}) {
            const std::string at = scene + std::to_string(n) + (scene == "scale_" ? "_collide" : "");
            if (has(at + "_pixel_reads_floor"))
                print(at + "_pass_floor",
                      (figures[at + "_pixel_reads_floor"] * readNs + figures[at + "_rereads_floor"] * figures[at + "_reread"]) * 1e-6, "ms");
        }
    return 0;
}
