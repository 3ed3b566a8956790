// The game's rules: a player steered by keys, drones that bounce, gems to take, clouds above, a view that follows.
#include "Game.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "Art.h"
#include "Clock.h"

namespace demo {

namespace {

using hostsim::Host;
using hostsim::Ref;

constexpr int kViewWidth = 640, kViewHeight = 480;
constexpr int kTile = 64;
constexpr int kCell = 128;  // the control presents what changed in cells of this size
constexpr int kWorldColumns = 32, kWorldRows = 24;
constexpr int kWorldWidth = kWorldColumns * kTile, kWorldHeight = kWorldRows * kTile;
// Positions and speeds are kept in eighths of a pixel, in integers, so that every build plays the
// same game to the pixel.
constexpr int kSub = 8;

// The arrows: host key codes as KeyTest takes them, and the Windows virtual keys that setKey presses.
constexpr int kKeyLeft = 123, kKeyRight = 124, kKeyDown = 125, kKeyUp = 126;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

constexpr int kDrones = 30, kGems = 8, kClouds = 5;
// A negative group collides with its own members too: drones bounce off each other.
constexpr int kPlayerGroup = 1, kGemGroup = 2, kDroneGroup = -1;
constexpr int kGemPriority = 10, kDronePriority = 20, kPlayerPriority = 50, kCloudPriority = 90;
constexpr int kPlayerSpeed = 5 * kSub;
constexpr int kRetireEvery = 45;  // frames between a drone leaving and a new one coming in
constexpr int kFlashFrames = 8, kHitFrames = 20;
// The view follows the player once it leaves this box of the view, and shows a strip of water at the world's edge.
constexpr int kBoxLeft = 200, kBoxRight = 440, kBoxTop = 150, kBoxBottom = 330;
constexpr int kShore = 32;

// Long runs: once the key script has ended the player roams the eight ways in turn, so that the
// view scrolls every way; a sparkle, a sprite of a picture of its own, is made and closed every
// frame; Depth and Backdrop change on periods of their own.
constexpr int kRoamFrom = 480, kRoamLeg = 90;
const int kRoamLegs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int kSparkleGroup = 3, kSparklePriority = 95;
constexpr int kDepthEvery = 1500, kBackdropEvery = 2500;
const int kDepths[] = {16, 8, 24, 32};

// The scripted player: in the NextFrame of `frame` the key goes down or up; KeyTest sees it from the next frame on.
struct KeyStep {
    int frame;
    int virtualKey;
    bool down;
};
const KeyStep kScript[] = {
    {20, kVkRight, true}, {100, kVkRight, false}, {130, kVkDown, true}, {210, kVkDown, false},
    {230, kVkLeft, true}, {300, kVkLeft, false},  {340, kVkUp, true},   {370, kVkRight, true},
    {420, kVkUp, false},  {460, kVkRight, false},
};
// Where the player starts, and points of its path (top-left, in pixels) where gems wait for it.
constexpr int kStartX = 300, kStartY = 260;
const int kGemsOnThePath[][2] = {{450, 260}, {650, 260}, {700, 410}, {700, 610}, {600, 660}, {400, 660}, {350, 560}, {500, 360}};

// xorshift32: the same numbers on every build.
struct Random {
    uint32_t state = 0x2545F491u;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int range(int low, int high) { return low + static_cast<int>(next() % static_cast<uint32_t>(high - low + 1)); }
    // A speed of at least `least` either way, in eighths of a pixel.
    int speed(int least, int most) {
        const int v = range(least, most);
        return next() % 2 ? v : -v;
    }
};

enum class Kind { Player, Drone, Gem, Cloud };

struct Actor {
    Kind kind;
    int id;      // counted per kind, for the debugger lines
    int serial;  // counted over all actors, for pairs
    Ref sprite;
    Ref picture;  // its own picture, shown again after a flash
    int width, height;
    int x, y, vx, vy;  // in eighths of a pixel
    int flash = 0;     // frames left showing another picture
    bool alive = true;

    int64_t centreX() const { return x + width * kSub / 2; }
    int64_t centreY() const { return y + height * kSub / 2; }
};

bool approaching(const Actor& a, const Actor& b) {
    const int64_t dx = b.centreX() - a.centreX(), dy = b.centreY() - a.centreY();
    return dx * (b.vx - a.vx) + dy * (b.vy - a.vy) < 0;
}

class Game {
public:
    Game(Host& host, const GameOptions& options, LiveWindow* window, const GameListener& listener)
        : host_(host), options_(options), window_(window), listener_(listener) {}

    GameResult play() {
        setUp();
        if (options_.frameSpeed > 0 && options_.realTime) followRealTime();
        const auto start = std::chrono::steady_clock::now();
        host_.call(control_, "Run");
        while (reopenDue_ && failure_.empty()) {
            reopen();
            host_.call(control_, "Run");
        }
        // The host's own window (Windows) closes its controls itself, which ends Run without a frame after.
        if (host_.windowClosedByUser()) result_.closedByWindow = true;
        result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result_.frames = frame_;
        result_.spritesAtEnd = sparkle_ ? 1 : 0;
        for (const auto& a : actors_) result_.spritesAtEnd += a->alive;
        drainDebugOutput();
        // Before anything is let go: a window that repaints meanwhile (uncovered, restored) has
        // the open control redraw the last frame.
        if (failure_.empty() && listener_.ended) listener_.ended(result_);
        tearDown();
        if (!failure_.empty()) throw std::runtime_error(failure_);
        return std::move(result_);
    }

private:
    static intptr_t word(Ref ref) { return reinterpret_cast<intptr_t>(ref); }

    void setUp() {
        // The live window opens the host's window where there is one.
        if (!host_.window()) host_.openWindow(kViewWidth, kViewHeight);
        art_.make(host_);
        // The host makes the control at its default size; the program sizes it through its properties.
        control_ = host_.newInstance("SpriteSurface");
        host_.set(control_, "SurfaceWidth", kViewWidth);
        host_.set(control_, "SurfaceHeight", kViewHeight);
        host_.set(control_, "Depth", 32);
        host_.set(control_, "FrameSpeed", options_.frameSpeed);
        // The live window's close ends the run instead of a click.
        host_.set(control_, "ClickToStop", false);
        backdropShown_ = art_.backdrop;
        host_.set(control_, "Backdrop", word(backdropShown_));
        host_.set(control_, "ScrollX", -kShore);
        host_.set(control_, "ScrollY", -kShore);
        // Collision needs its handler when the control opens, or the control never watches for collisions.
        host_.onEvent(control_, "PaintTile", guarded([this](const std::vector<intptr_t>& a) {
            paintTile(host_, reinterpret_cast<Ref>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), kWorldColumns,
                      kWorldRows);
        }));
        host_.onEvent(control_, "NextFrame", guarded([this](const std::vector<intptr_t>&) { nextFrame(); }));
        host_.onEvent(control_, "Collision", guarded([this](const std::vector<intptr_t>& a) {
            collision(reinterpret_cast<Ref>(a[0]), reinterpret_cast<Ref>(a[1]));
        }));
        host_.behave(control_, host::kOpenSlot);
        populate();
        requests_ = host_.windowDCRequests();
        result_.spritesAtStart = static_cast<int>(actors_.size());
        result_.spritesMade = 0;
        result_.viewCells = ((kViewWidth + kCell - 1) / kCell) * ((kViewHeight + kCell - 1) / kCell);
    }

    void populate() {
        for (const auto& p : kGemsOnThePath) spawnGem(p[0] + 6, p[1] + 6);
        while (countAlive(Kind::Gem) < kGems) spawnGem(random_.range(0, kWorldWidth - 16), random_.range(0, kWorldHeight - 16));
        // Most drones start near the player's path, so that the view has company from the start.
        for (int i = 0; i < kDrones; ++i) {
            const int reach = i % 3 == 0 ? kWorldWidth - 24 : 1150;
            spawnDrone(random_.range(0, reach), random_.range(0, std::min(reach, kWorldHeight - 24)));
        }
        player_ = &spawn(Kind::Player, art_.player, kStartX, kStartY, 0, 0, kPlayerPriority, kPlayerGroup);
        for (int i = 0; i < kClouds; ++i)
            spawn(Kind::Cloud, art_.cloud, random_.range(0, kWorldWidth), random_.range(0, kWorldHeight - 40),
                  random_.range(2, 5), 0, kCloudPriority, 0);
    }

    // The control's close closed every sprite still on it; the program lets go of its own references.
    void releaseSprites() {
        for (const auto& a : actors_)
            if (a->alive) host_.release(a->sprite);
        actors_.clear();
        bySprite_.clear();
        player_ = nullptr;
        touching_.clear();
        touchedBefore_.clear();
        if (sparkle_) host_.release(sparkle_);
        if (sparklePicture_) host_.release(sparklePicture_);
        sparkle_ = sparklePicture_ = nullptr;
    }

    // The control, closed from NextFrame, opens again and gets its sprites afresh and its backdrop again.
    void reopen() {
        reopenDue_ = false;
        ++result_.reopened;
        releaseSprites();
        host_.behave(control_, host::kOpenSlot);
        host_.set(control_, "Backdrop", word(backdropShown_));
        populate();
    }

    void tearDown() {
        // Unless the host's own window closed it already.
        if (host_.object(control_)->open) host_.behave(control_, host::kCloseSlot);
        releaseSprites();
        drainDebugOutput();
        host_.release(control_);
        art_.release(host_);
        // The plug-in keeps one 64 x 64 picture for every PaintTile of the process and never gives it back
        // (it has no moment to); the program does, so that the lock report shows what it left itself.
        for (Ref p : host_.livePluginPictures())
            if (host_.width(p) == kTile && host_.height(p) == kTile && host_.count(p) == 1) host_.release(p);
    }

    // An exception must not unwind through the plug-in's frames: it stops the run and is thrown after it.
    hostsim::EventHandler guarded(hostsim::EventHandler handler) {
        return [this, handler](const std::vector<intptr_t>& args) {
            if (!failure_.empty()) return;
            try {
                handler(args);
            } catch (const std::exception& e) {
                failure_ = e.what();
                host_.call(control_, "Stop");
            }
        };
    }

    Actor& spawn(Kind kind, Ref picture, int px, int py, int vx, int vy, int priority, int group) {
        auto actor = std::make_unique<Actor>();
        Actor& a = *actor;
        a.kind = kind;
        a.id = ++ids_[static_cast<int>(kind)];
        a.serial = ++serials_;
        a.picture = picture;
        a.width = host_.width(picture);
        a.height = host_.height(picture);
        a.x = px * kSub, a.y = py * kSub, a.vx = vx, a.vy = vy;
        a.sprite = reinterpret_cast<Ref>(host_.call(control_, "NewSprite", {word(picture), px, py}));
        if (!a.sprite) throw std::runtime_error("NewSprite made no sprite");
        host_.set(a.sprite, "Priority", priority + a.id % 3);
        host_.set(a.sprite, "Group", group);
        bySprite_[a.sprite] = &a;
        actors_.push_back(std::move(actor));
        ++result_.spritesMade;
        return a;
    }

    void spawnGem(int px, int py) { spawn(Kind::Gem, art_.gem, px, py, 0, 0, kGemPriority, kGemGroup); }

    void spawnDrone(int px, int py) {
        const int vx = random_.speed(6, 24), vy = random_.speed(6, 24);
        spawn(Kind::Drone, art_.drones[ids_[static_cast<int>(Kind::Drone)] % 3], px, py, vx, vy, kDronePriority, kDroneGroup);
    }

    void close(Actor& a) {
        host_.call(a.sprite, "Close");
        bySprite_.erase(a.sprite);
        host_.release(a.sprite);
        a.alive = false;
        ++result_.spritesClosed;
    }

    int countAlive(Kind kind) const {
        int n = 0;
        for (const auto& a : actors_) n += a->alive && a->kind == kind;
        return n;
    }

    void show(Actor& a, Ref picture, int frames) {
        if (a.flash == 0) host_.set(a.sprite, "Image", word(picture));
        a.flash = std::max(a.flash, frames);
    }

    void note(std::string text) { notes_.push_back(std::move(text)); }

    static std::string name(const Actor& a) {
        switch (a.kind) {
            case Kind::Player: return "the player";
            case Kind::Drone: return "drone " + std::to_string(a.id);
            case Kind::Gem: return "gem " + std::to_string(a.id);
            case Kind::Cloud: return "cloud " + std::to_string(a.id);
        }
        return "";
    }

    // s1 joined the watch later than s2; either may be any kind, so the pair is put in kind order.
    void collision(Ref s1, Ref s2) {
        ++result_.collisionEvents;
        auto i = bySprite_.find(s1), j = bySprite_.find(s2);
        if (i == bySprite_.end() || j == bySprite_.end()) return;
        Actor* a = i->second;
        Actor* b = j->second;
        if (a->kind > b->kind) std::swap(a, b);
        const int64_t pair = int64_t{std::min(a->serial, b->serial)} << 32 | std::max(a->serial, b->serial);
        touching_.insert(pair);
        const bool begun = touchedBefore_.count(pair) == 0;
        result_.contacts += begun;
        if (a->kind == Kind::Player && b->kind == Kind::Gem) {
            ++result_.gemsTaken;
            note("the player takes " + name(*b) + " (" + std::to_string(result_.gemsTaken) + " in all)");
            close(*b);
            ++gemsDue_;
        } else if (a->kind == Kind::Player && b->kind == Kind::Drone) {
            show(*a, art_.playerHit, kHitFrames);
            if (approaching(*a, *b)) b->vx = -b->vx, b->vy = -b->vy;
            if (begun) {
                ++result_.hits;
                note(name(*b) + " hits the player");
            }
        } else if (a->kind == Kind::Drone && b->kind == Kind::Drone && approaching(*a, *b)) {
            // Equal masses meeting: they trade velocities.
            std::swap(a->vx, b->vx);
            std::swap(a->vy, b->vy);
            show(*a, art_.flash, kFlashFrames);
            show(*b, art_.flash, kFlashFrames);
            ++result_.bounces;
            note(name(*a) + " and " + name(*b) + " bounce");
        }
        // Drones glide over gems: their pairs are reported and left alone.
    }

    void nextFrame() {
        ++frame_;
        // The copies to the window that this frame made: one per changed cell, or one of the whole
        // view when every cell changed, as after a scroll and in the first frame.
        const int copies = host_.windowDCRequests() - requests_;
        requests_ += copies;
        result_.windowCopies += copies;
        const bool whole = (scrolled_ || frame_ == 1) && copies == 1;
        result_.cellsPresented += whole ? result_.viewCells : copies;
        if (scrolled_) ++result_.scrolledFrames;
        scrolled_ = false;
        touchedBefore_ = std::move(touching_);
        touching_.clear();
        writeBurst();
        drainDebugOutput();

        // The window shows the frame just composed.
        if (window_) {
            window_->show();
            if (!window_->poll()) {
                result_.closedByWindow = true;
                host_.call(control_, "Stop");
            }
        }
        if (frame_ % options_.snapshotEvery == 0 && listener_.snapshot) listener_.snapshot(frame_, host_.pixels(host_.window()));
        if (listener_.frame) listener_.frame(frame_, result_, control_);
        if (result_.closedByWindow) return;
        if (frame_ >= options_.frames) {
            host_.call(control_, "Stop");
            return;
        }
        if (options_.soak && options_.reopenEvery > 0 && frame_ % options_.reopenEvery == 0) {
            // As the window's closing would; Run ends after this turn, and play() opens it again.
            reopenDue_ = true;
            host_.behave(control_, host::kCloseSlot);
            return;
        }
        // In the host's own window (Windows) the user's keys steer, and the host takes no scripted ones.
        if (!host_.windowLive() && !options_.still)
            for (const KeyStep& step : kScript)
                if (step.frame == frame_) host_.setKey(step.virtualKey, step.down);
        if (options_.soak) soak();
        steer();
        move();
        replenish();
        follow();
    }

    // One line a frame whose collision pass had news, through Quorlin to the debugger output.
    void writeBurst() {
        if (notes_.empty()) return;
        std::string line = "frame " + std::to_string(frame_) + ": ";
        for (size_t i = 0; i < notes_.size() && i < 3; ++i) line += (i ? "; " : "") + notes_[i];
        if (notes_.size() > 3) line += "; and " + std::to_string(notes_.size() - 3) + " more";
        notes_.clear();
        Ref text = host_.newString(line);
        host_.callGlobal("DrelboString", {word(text)});
        host_.release(text);
        ++result_.burstLines;
    }

    // Every line of the debugger output since the last call, Quorlin's and any other; each is
    // passed on once and let go, so that a long run keeps none.
    void drainDebugOutput() {
        const std::vector<std::string> output = host_.debugOutput();
        if (output.empty()) return;
        host_.clearDebugOutput();
        for (std::string shown : output) {
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
            if (listener_.debugLine) listener_.debugLine(shown);
        }
    }

    // A long run's variety, before this frame's moves.
    void soak() {
        if (frame_ >= kRoamFrom) {
            const int* leg = kRoamLegs[(frame_ - kRoamFrom) / kRoamLeg % 8];
            host_.setKey(kVkRight, leg[0] > 0);
            host_.setKey(kVkLeft, leg[0] < 0);
            host_.setKey(kVkDown, leg[1] > 0);
            host_.setKey(kVkUp, leg[1] < 0);
        }
        if (sparkle_) {
            host_.call(sparkle_, "Close");
            host_.release(sparkle_);
            host_.release(sparklePicture_);
            sparkle_ = nullptr;
            ++result_.spritesClosed;
        }
        sparklePicture_ = sparkle(host_, frame_);
        const int around = frame_ * 37 % 120;
        sparkle_ = reinterpret_cast<Ref>(host_.call(control_, "NewSprite", {word(sparklePicture_),
                                                                            static_cast<int>(player_->x / kSub) - 40 + around,
                                                                            static_cast<int>(player_->y / kSub) - 30 + around / 2}));
        if (!sparkle_) throw std::runtime_error("NewSprite made no sprite");
        host_.set(sparkle_, "Priority", kSparklePriority);
        host_.set(sparkle_, "Group", kSparkleGroup);
        ++result_.spritesMade;
        if (frame_ % kDepthEvery == 0) host_.set(control_, "Depth", kDepths[frame_ / kDepthEvery % 4]);
        if (frame_ % kBackdropEvery == 0) {
            backdropShown_ = backdropShown_ == art_.backdrop ? art_.dusk : art_.backdrop;
            host_.set(control_, "Backdrop", word(backdropShown_));
        }
    }

    bool key(int code) { return (host_.call(control_, "KeyTest", {code}) & 0xFF) != 0; }

    void steer() {
        Actor& p = *player_;
        p.vx = (key(kKeyRight) - key(kKeyLeft)) * kPlayerSpeed;
        p.vy = (key(kKeyDown) - key(kKeyUp)) * kPlayerSpeed;
    }

    void move() {
        for (const auto& actor : actors_) {
            Actor& a = *actor;
            if (!a.alive) continue;
            a.x += a.vx;
            a.y += a.vy;
            const int maxX = (kWorldWidth - a.width) * kSub, maxY = (kWorldHeight - a.height) * kSub;
            if (a.kind == Kind::Player) {
                a.x = std::clamp(a.x, 0, maxX);
                a.y = std::clamp(a.y, 0, maxY);
            } else if (a.kind == Kind::Drone) {
                if (a.x < 0 || a.x > maxX) a.vx = -a.vx, a.x = std::clamp(a.x, 0, maxX);
                if (a.y < 0 || a.y > maxY) a.vy = -a.vy, a.y = std::clamp(a.y, 0, maxY);
            } else if (a.kind == Kind::Cloud && a.x > (kWorldWidth + kShore) * kSub) {
                a.x = -a.width * kSub;  // in again from the west
            }
            if (a.flash > 0 && --a.flash == 0) host_.set(a.sprite, "Image", word(a.picture));
            host_.set(a.sprite, "X", a.x / kSub);
            host_.set(a.sprite, "Y", a.y / kSub);
        }
    }

    // Taken gems come back elsewhere, away from the player; now and then the oldest drone leaves and
    // a new one comes in from the edge of the world.
    void replenish() {
        for (; gemsDue_ > 0; --gemsDue_) {
            int px, py;
            do {
                px = random_.range(0, kWorldWidth - 16);
                py = random_.range(0, kWorldHeight - 16);
            } while (std::abs(px - player_->x / kSub) < 300 && std::abs(py - player_->y / kSub) < 300);
            spawnGem(px, py);
        }
        if (frame_ % kRetireEvery != 0) return;
        for (const auto& a : actors_)
            if (a->alive && a->kind == Kind::Drone) {
                close(*a);
                break;
            }
        const bool side = random_.next() % 2;
        spawnDrone(side ? 0 : random_.range(0, kWorldWidth - 24), side ? random_.range(0, kWorldHeight - 24) : 0);
        actors_.erase(std::remove_if(actors_.begin(), actors_.end(), [](const auto& a) { return !a->alive; }), actors_.end());
    }

    void follow() {
        const int viewX = static_cast<int>(host_.get(control_, "ScrollX"));
        const int viewY = static_cast<int>(host_.get(control_, "ScrollY"));
        const int cx = static_cast<int>(player_->centreX() / kSub), cy = static_cast<int>(player_->centreY() / kSub);
        int toX = viewX, toY = viewY;
        if (cx < viewX + kBoxLeft) toX = cx - kBoxLeft;
        if (cx > viewX + kBoxRight) toX = cx - kBoxRight;
        if (cy < viewY + kBoxTop) toY = cy - kBoxTop;
        if (cy > viewY + kBoxBottom) toY = cy - kBoxBottom;
        toX = std::clamp(toX, -kShore, kWorldWidth - kViewWidth + kShore);
        toY = std::clamp(toY, -kShore, kWorldHeight - kViewHeight + kShore);
        if (toX == viewX && toY == viewY) return;
        host_.call(control_, "Scroll", {toX - viewX, toY - viewY});
        scrolled_ = true;
    }

    Host& host_;
    GameOptions options_;
    LiveWindow* window_;
    GameListener listener_;
    Art art_;
    Ref control_ = nullptr;
    Random random_;
    std::vector<std::unique_ptr<Actor>> actors_;  // in the order they were made, which every build shares
    std::map<Ref, Actor*> bySprite_;              // for looking up only: addresses differ between builds
    Actor* player_ = nullptr;
    int ids_[4] = {};
    int serials_ = 0;
    int frame_ = 0;
    int requests_ = 0;
    bool scrolled_ = false;
    int gemsDue_ = 0;
    std::set<int64_t> touching_, touchedBefore_;
    std::vector<std::string> notes_;
    Ref backdropShown_ = nullptr;
    Ref sparkle_ = nullptr, sparklePicture_ = nullptr;
    bool reopenDue_ = false;
    std::string failure_;
    GameResult result_;
};

}  // namespace

GameResult playGame(Host& host, const GameOptions& options, LiveWindow* window, const GameListener& listener) {
    return Game(host, options, window, listener).play();
}

}  // namespace demo
