// The Lua host's inside: the boxes that hold host references, and the state that the binding's files share.
#pragma once

#include <lua.hpp>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "GifCapture.h"
#include "KeyRecorder.h"
#include "LiveWindow.h"
#include "LuaHost.h"

namespace luahost {

enum class BoxKind : uint8_t { Instance, Picture, Graphics };

// The userdata behind every host reference that Lua holds. An owned box holds one host lock, given
// back by the collector; a borrowed one (a handler's Graphics) holds none and lives as long as its event.
struct Box {
    uint32_t tag;
    BoxKind kind;
    bool owned;
    bool closed;
    const ClassInfo* cls;  // instances
    hostsim::Ref ref;
    uint64_t borrow;          // non-zero: valid while this borrow is current
    const char* closedWhy;
};
constexpr uint32_t kBoxTag = 0x7A4B0C11;
// Why a control closed with the live window refuses its use; also how an error is known to come only
// from the user's close.
constexpr char kClosedWithWindow[] = "was closed with the live window";

// What a name of an object's class means in Lua: methods are functions in the same table.
struct Member {
    enum Kind { Property, Event, Bound } kind;
    const PropertyInfo* property;
    const EventInfo* event;
    int bound;  // 0 Left, 1 Top, 2 Width, 3 Height: the host's placement of a control in its window
};

struct ControlState {
    bool opened = false;
    bool closed = false;
    std::string openedAt;              // the script's place of the call that opened it
    std::set<std::string> openedWith;  // the events taken only at open that had a handler then
    bool shows = true;                 // its latest copies reached the window (checkShown)
    bool warned = false;               // the program was told once that it shows nothing
};

// The bytes of a surface's buffers at the size and depth, as the plug-in makes them.
int64_t surfaceBytes(int width, int height, int depth);

struct LuaHost::Impl {
    hostsim::Host& host;
    Options options;
    Model model;
    lua_State* L = nullptr;
    lua_State* current = nullptr;  // the thread whose call into a plug-in is under way
    int depth = 0;                 // calls into plug-in code under way
    bool finishing = false;
    bool finished = false;

    // A handler that failed: its error value (a message with the traceback, or the value raised when
    // it is no string), until the outermost call raises it.
    bool failed = false;
    std::string failure;  // the message, when the value is one
    int failureValue = LUA_NOREF;
    uint64_t failures = 0;

    std::unordered_map<const void*, const ClassInfo*> byRecord;
    std::map<const ClassInfo*, int> metatables;  // registry references
    std::vector<std::unique_ptr<Member>> members;
    std::map<hostsim::Ref, ControlState> controls;
    std::vector<hostsim::Ref> collectedControls;  // their boxes were collected: close, then release
    std::set<hostsim::Ref> closeRequests;         // host.close from a handler: closed at the next safe point
    uint64_t nextBorrow = 1;
    std::set<uint64_t> borrows;
    std::vector<std::string> keptAtExit;
    int checkedRequests = 0;  // the window's context requests that checkShown has looked at

    // The Run loops under way, innermost last, for the limits of Options.
    struct RunWatch {
        hostsim::Ref control;
        int frames;
        std::chrono::steady_clock::time_point started;
        bool stopped;
    };
    std::vector<RunWatch> runs;
    // Set from a signal handler; taken at the first safe point that sees it.
    volatile std::sig_atomic_t interruptPending = 0;
    bool interruptTaken = false;
    // A scripted click holds the button down until a run loop's turn has seen it.
    enum class Click { None, Down, Seen } click = Click::None;
    uint64_t clickSerial = 0;

    std::unique_ptr<livewindow::LiveWindow> live;
    bool closedByUser = false;  // the user closed the live window
    int shownRequests = -1;
    int idleRequests = -1;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now(), lastPoll;

    Impl(hostsim::Host& h, Options o) : host(h), options(std::move(o)) {}

    // Calls into plug-in code go through a PluginCall; afterCall then prints debugger output and,
    // once the outermost call has returned, lets go of collected controls, shows the live window
    // and raises a handler's failure.
    void afterCall(lua_State* L);
    void drainDebugOutput();
    void noteHandedOver(hostsim::Ref ref);
    // The class of a live instance of one of the plug-ins' classes, or null.
    const ClassInfo* classOf(hostsim::Ref instance) const;
    void flushCollected();
    void closeControl(hostsim::Ref control, const char* why);
    void closeAllControls(const char* why);
    void flushCloseRequests();
    // Opens the control at the first method call that the script S makes on it.
    void ensureOpen(lua_State* S, hostsim::Ref control);
    // The error value on the top of S's stack, which it pops, or a message.
    void handlerFailed(lua_State* S);
    void handlerFailed(const std::string& message);
    // The host's handler of the control's event, which dispatch() hands to the script's function.
    void listen(hostsim::Ref control, const EventInfo* event);
    void dispatch(hostsim::Ref control, const EventInfo* event, const std::vector<intptr_t>& args);
    void openWindow(lua_State* S, int width, int height, const std::string& title);
    // After plug-in code of the control may have drawn (its method returned, or it raises an event):
    // when it asked for the window's context and copied nothing, its buffers could not be made, and
    // the program is told so once (SurfaceChecks.cpp).
    void checkShown(hostsim::Ref control);
    bool surfaceShows(hostsim::Ref control) const;
    // Shows the window when plug-in code has drawn into it since, and handles the live window's events.
    void presentLive(bool force);
    void presentAfterFrame();
    void windowClosed();
    // The live window is open: on Windows the host's own window may have closed since the last poll.
    bool liveOpen() const { return live && (!host.windowIsReal() || host.windowLive()); }
    // The run loops' clock follows real time (the stand-in's moves only when set), and each of
    // their turns shows the live window.
    void startClock();
    void stopClock();

    // The run loops (RunLoops.cpp). Around the call of a control's Run method:
    void runBegins(hostsim::Ref control);
    void runEnds();
    // At the end of each of a control's frames, and at each turn of a loop where the host sees turns.
    void frameEnded(hostsim::Ref control);
    void checkRuns();
    // A click of the left button, and the button set down or up.
    void pressClick();
    void setButton(bool down);
    // At the end of the outermost call: a click that a loop has seen is over.
    void endSeenClick();

    // --record and --capture (Recording.cpp): the program's frames, counted as its NextFrame handler
    // counts them, each written as it ends; the live window's clicks; a key script's button.
    std::unique_ptr<KeyRecorder> recorder;
    std::unique_ptr<GifCapture> capture;
    int programFrames = 0;
    struct ScriptedButton {
        uint64_t serial = 0;
        bool unseen = false;  // down, and no turn of a run loop has taken it yet
        bool releaseDue = false;
    } scriptedButton;
    void startRecording(const std::string& script);
    void frameShown();
    void liveClick();
    void scriptButton(bool down);
};

// What the host knows of a control's run loop: the method that runs it, the one that stops it, and
// the event that ends each of its frames.
constexpr const char* kRunMethod = "Run";
constexpr const char* kStopMethod = "Stop";
constexpr const char* kFrameEvent = "NextFrame";
// The host's own handler of a control's frame event, whether the script handles it or not, so that
// the host sees every frame.
void watchFrames(LuaHost::Impl& impl, hostsim::Ref control);

class PluginCall {
public:
    PluginCall(LuaHost::Impl& impl, lua_State* L) : impl_(impl), previous_(impl.current) {
        ++impl_.depth;
        impl_.current = L;
    }
    ~PluginCall() {
        --impl_.depth;
        impl_.current = previous_;
    }
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

private:
    LuaHost::Impl& impl_;
    lua_State* previous_;
};

LuaHost::Impl& impl(lua_State* L);

// --- values (Values.cpp) ---

// "a Sprite", "an Integer".
std::string typeArticle(const std::string& name);
// A Lua integer within the Integer range.
bool toInteger(lua_State* L, int i, int32_t& out);
// Empty when the value at i suits the type; otherwise what was wrong, for the message.
std::string mismatch(lua_State* L, int i, const Type& type, bool nilAllowed);
// The word of a value that mismatch() accepted; strings become host strings, released by the caller.
intptr_t toWord(lua_State* L, int i, const Type& type, std::vector<hostsim::Ref>& strings);
// Pushes the value of a word that plug-in code answered or passed. `carriesLock`: a function's
// result, whose references come with a lock for the host.
void pushWord(lua_State* L, intptr_t word, const Type& type, bool carriesLock);

// --- properties, placement and events (Members.cpp) ---

extern const char* const kBoundNames[4];
// Whether a control looks for a handler of the event only when it opens.
bool takenAtOpen(const EventInfo& e);
int getMember(lua_State* L, Box* box, const Member& m);
int setMember(lua_State* L, Box* box, const Member& m, int value);

// --- objects (Objects.cpp) ---

// The cache of boxes by reference, whose values are weak.
void openObjects(lua_State* L);
// Pushes the box cached for the reference, or nil; answers the pushed value's type.
int pushCached(lua_State* L, hostsim::Ref ref);
// Takes the box out of the cache, if it is the one cached for its reference.
void forgetCached(lua_State* L, const Box* box);
// Closes the box for the script: any later use is an error. What it held goes back to the host at
// once, a control's excepted, which the collector lets go after the control's close.
void closeBox(lua_State* L, Box* box, const char* why);
// The metatable of a class's instances, whose members are named in the table at `names`; answers its registry reference.
int newClassMetatable(lua_State* L, const ClassInfo* cls, int names);

// Pushes the Lua value of a reference: the same box for as long as the script keeps it, nil for
// null. `carriesLock`: the reference came with a lock for the host (a function's result), which
// the box takes over, or gives back when a box exists already.
void pushRef(lua_State* L, hostsim::Ref ref, bool carriesLock);
// A box pushed for a handler's argument that holds no lock and expires with the handler.
Box* pushBorrowed(lua_State* L, BoxKind kind, hostsim::Ref ref, uint64_t borrow);
// The box at index i, or null when the value is none of the host's.
Box* toBox(lua_State* L, int i);
// "nil", "a number (3.5)", "a Sprite", "a closed Sprite", ...
std::string describe(lua_State* L, int i);
// An error for a box that can no longer be used, or null when it can.
const char* unusable(const LuaHost::Impl& impl, const Box* box);

// Marks the metatable on the top of the stack as one of the host's boxes.
void markHostMetatable(lua_State* L);
// The collector's and tostring's entries of every box's metatable (on the top of the stack), which
// a script can neither read nor replace.
void setBoxMetamethods(lua_State* L);
// The __gc and __tostring of every box.
int boxGc(lua_State* L);
int boxToString(lua_State* L);

// The classes and controls with their methods and constructors, and the global methods (Methods.cpp).
void openClasses(lua_State* L);
// The host library (HostLibrary.cpp).
void openHostLibrary(lua_State* L);
// The message handler of every protected call: a message gets the stack where it was raised; any
// other value is left as it is, for the caller.
int traceback(lua_State* L);
// What an error value says, for a program's own report.
std::string errorText(lua_State* L, int i);

// The drawing side (Drawing.cpp): Picture, Graphics and the window's Graphics.
void openDrawing(lua_State* L);
void pushWindowGraphics(lua_State* L);
// The keys and the mouse (Keys.cpp): the keys table, host.setKey, host.keyScript, host.setButton and host.click.
void openKeys(lua_State* L);

}  // namespace luahost
