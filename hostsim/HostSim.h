// The host simulator: loads plug-in libraries and drives them through their records as the host does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Area.h"
#include "host/HostEntry.h"
#include "host/Records.h"

namespace hostsim {

using Ref = void*;
struct Surface;

// Where the named plug-in ("tarnwick" or "quorlin") lies: beside the running executable.
std::string pluginPath(const std::string& name);

struct Registration {
    enum Kind { Version, Class, Control, Method } kind;
    const void* record;  // the record as handed over; null for Version
    int32_t version;     // for Version
};

// A copy into the window that plug-in code made: the rectangle the window's context collected
// between one request for it and the next. `serial` is the request's number (windowDCRequests).
struct WindowCopy {
    int serial;
    int left, top, width, height;
};

// The pixels of a picture, a graphics object or the window, in place: 0xRRGGBB words (the top
// byte 0), row after row. Good until the object goes.
struct PixelRows {
    uint32_t* pixels;
    int width;
    int height;
};

using EventHandler = std::function<void(const std::vector<intptr_t>& args)>;

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& current();
    // The resolver that REALPluginMain receives; tests that link plug-in code directly install it themselves.
    static host::Resolver resolver();

    // Loads the library and calls REALPluginMain with this host's resolver; a host may load several.
    void load(const std::string& path);
    void loadPlugin(const std::string& name) { load(pluginPath(name)); }

    // The resolver answers null for a missing entry. Lookups are counted by name (not logged, so
    // that a host that runs for hours holds no more for it than one count a name).
    void setMissing(const std::string& entry, bool missing = true);
    int lookups(const std::string& entry) const;
    int lookups() const { return lookups_; }  // of every name
    void clearLookups();

    void setRuntime(bool runtime) { runtime_ = runtime; }
    bool runtime() const { return runtime_; }

    const std::vector<Registration>& registrations() const { return registrations_; }
    host::ClassRecord* findClass(const std::string& name) const;
    host::ControlRecord* findControl(const std::string& name) const;
    const host::MethodRecord* findGlobal(const std::string& name) const;

    // Instances: zero-filled data at the record's dataOffset, constructor run. The caller holds one lock.
    Ref newInstance(const std::string& className);
    template <typename Data>
    Data* data(Ref instance) const {
        return reinterpret_cast<Data*>(static_cast<char*>(instance) + dataOffsetOf(instance));
    }
    int32_t dataOffsetOf(Ref instance) const;

    // Properties and methods by name, through the records (standard accessors read the field).
    intptr_t get(Ref instance, const std::string& property);
    void set(Ref instance, const std::string& property, intptr_t value);
    intptr_t call(Ref instance, const std::string& method, const std::vector<intptr_t>& args = {});
    intptr_t callGlobal(const std::string& method, const std::vector<intptr_t>& args = {});
    void behave(Ref control, int slot);

    // Events: a test installs handlers per control and event name; raised events are counted by
    // name, as lookups are.
    void onEvent(Ref control, const std::string& event, EventHandler handler);
    void removeEvent(Ref control, const std::string& event);
    // Sees every raised event before its handler runs (the live window's overlay).
    using EventObserver = std::function<void(Ref control, const std::string& event, const std::vector<intptr_t>& args)>;
    void observeEvents(EventObserver observer) { eventObserver_ = std::move(observer); }
    int eventCount(const std::string& event) const;
    int eventCount() const { return events_; }  // of every name
    void clearEventCounts();

    // Host strings: a record whose second word points at one marker byte, the text, and a zero.
    Ref newString(const std::string& text);
    // The text of a host string, whoever made it; "" for null.
    std::string stringText(Ref string) const;
    // A plain host object with nothing inside, for tests that only need a reference to lock.
    Ref newObject(const std::string& label);

    // Lock accounting. count: the reference's current lock count (0 once freed).
    // balance: locks minus unlocks made by plug-in code on it.
    void lock(Ref ref);
    void release(Ref ref);
    int count(Ref ref) const;
    int balance(Ref ref) const;
    bool alive(Ref ref) const { return objects_.count(ref) != 0; }
    // Every live reference but the window's, oldest first.
    std::vector<Ref> liveObjects() const;
    // What is still held or went wrong: empty when every reference was given back.
    std::string report() const;
    const std::vector<std::string>& protocolErrors() const { return errors_; }
    // For a test that provoked an error on purpose and has checked it.
    void clearProtocolErrors() { errors_.clear(); }

    // Control bounds in the window, as GetControlBounds reports them and ctlPosSetter changes them.
    // A control that is open (between its open and its close behaviour) and changes its bounds has
    // its old and its new rectangle invalidated, as a window system does (see invalidate).
    void setBounds(Ref control, int left, int top, int width, int height);
    host::HostRect bounds(Ref control) const;

    // The debugger output of this process since the host was made (or last cleared), one entry per write.
    std::vector<std::string> debugOutput() const;
    void clearDebugOutput();

    // Pictures hold 32-bit pixels whatever depth they were asked for; a new one is white. One of
    // width or height 0 is an empty picture.
    // Colours here are 0xRRGGBB.
    Ref newPicture(int width, int height);
    void setPicturePixel(Ref picture, int x, int y, uint32_t rgb);
    uint32_t picturePixel(Ref picture, int x, int y) const;
    void fillPicture(Ref picture, const std::function<uint32_t(int x, int y)>& colourAt);
    int descriptionLocks(Ref picture) const;
    // Pictures made by plug-in code through newPicture, and those of them still alive, oldest first.
    int newPictureCalls() const { return newPictureCalls_; }
    std::vector<Ref> livePluginPictures() const;
    void notePluginPicture(Ref picture) {
        if (Object* o = object(picture)) o->madeByPlugin = true;
    }
    // A host that answers nil: newPicture and pluginPictureGraphicsGetter give nothing while set.
    void failNewPicture(bool fail) { failNewPicture_ = fail; }
    void failPictureGraphics(bool fail) { failPictureGraphics_ = fail; }
    bool newPictureFails() const { return failNewPicture_; }
    bool pictureGraphicsFails() const { return failPictureGraphics_; }
    void countNewPicture() { ++newPictureCalls_; }

    // Graphics objects draw into a picture or into the window. The small drawing API below is what
    // event handlers in tests and the demo use; it clips at the edges.
    Ref pictureGraphics(Ref picture);  // the caller releases it
    void fillRect(Ref graphics, int x, int y, int width, int height, uint32_t rgb);
    void drawPicture(Ref graphics, Ref picture, int x, int y);
    uint32_t pixel(Ref graphics, int x, int y) const;
    int width(Ref pictureOrGraphics) const;
    // All pixels at once, row by row, and writing them back.
    std::vector<uint32_t> pixels(Ref pictureOrGraphics) const;
    void setPixels(Ref pictureOrGraphics, const std::vector<uint32_t>& rgb);
    // The device context (an HDC) that draws into a picture, a graphics object or the window.
    void* deviceContext(Ref pictureOrGraphics) const;
    int height(Ref pictureOrGraphics) const;
    PixelRows pixelRows(Ref pictureOrGraphics);

    // The window that holds the controls. In memory, its backing store is a 32-bit DIB (the screen),
    // white where no control has drawn. Real (on Windows where a display is there): a top-level window
    // of its own with the title, whose client area has the size, drawn through its own device
    // context; its pixels (pixel, pixels, pixelRows, savePng) are read back from that context, and
    // what the host draws into it (fillRect, drawPicture, setPixels) goes onto the screen. Where no
    // real window can be made it is the memory window, and windowIsReal and windowNote say so. Ask
    // for the real one before posting or pressing anything: a host that did keeps input on a desktop
    // of its own, on which no window shows.
    static constexpr uint32_t kWindowBackground = 0xFFFFFF;
    enum class WindowKind { Memory, Real };
    Ref openWindow(int width, int height, const std::string& title = "", WindowKind kind = WindowKind::Memory);
    Ref window() const { return window_; }
    uint32_t windowPixel(int x, int y) const { return pixel(window_, x, y); }
    // The window is a real one (it may have been closed since).
    bool windowIsReal() const { return realWindow_ != nullptr || windowClosedByUser_; }
    // Why a real window asked for is not there: "" when it is, or was not asked for.
    const std::string& windowNote() const { return windowNote_; }
    // The real window is on the screen: made and not yet closed. While it is, input is the user's:
    // setKey and setMouseButton refuse.
    bool windowLive() const { return realWindow_ != nullptr; }
    // The user closed the real window (WM_CLOSE): every open control ran its close behaviour, then
    // the window went. Its last picture stays readable, and its graphics draw into memory from then.
    bool windowClosedByUser() const { return windowClosedByUser_; }
    // Runs after the user closed the real window, once its controls are closed.
    void onWindowClosed(std::function<void()> handler) { windowClosed_ = std::move(handler); }
    // After plug-in or program code wrote the pixels of pixelRows(window) itself: shows them.
    void windowPixelsWritten();
    // The real window (an HWND), null without one.
    void* realWindow() const { return realWindow_; }
    // Runs before the real window's pixels are read back, for what was drawn over the frame to go first.
    void beforeWindowRead(std::function<void()> hook) { beforeWindowRead_ = std::move(hook); }

    // Marks a rectangle of the window for repainting, as a window system does when something moves.
    // At the next message that the queue yields, the window's background is painted where no open
    // control is, and every open control that meets the invalid area is asked to redraw, oldest
    // first. The real window takes this from the system (InvalidateRect and WM_PAINT); the memory
    // window keeps the area and posts one paint message for it.
    void invalidate(int left, int top, int width, int height);
    // The whole window; without a window, every open control is asked to redraw.
    void invalidateWindow();
    // What is invalid and not yet painted (the memory window's).
    const std::vector<Area>& invalidArea() const { return invalid_; }
    // How many times the window was painted (a paint message or WM_PAINT with something to paint).
    int paintCount() const { return paints_; }
    // How many times plug-in code asked for a device context of the window's graphics (one per screen copy).
    int windowDCRequests() const { return windowDCRequests_; }
    // The latest copies into the window, oldest first, those after the given serial: a bounded
    // record of the last kWindowCopiesKept, so that it holds a few frames' worth however long a
    // program runs. A copy that touched no pixel is not among them.
    static constexpr size_t kWindowCopiesKept = 4096;
    std::vector<WindowCopy> windowCopies(int afterSerial = 0);
    // Where the real window's context collects no bounds (Wine's window surfaces), a copy is found
    // by reading the whole window before and after it, which halves a frame's speed there, and a
    // copy that changed no pixel is not seen: those copies are recorded only while someone wants
    // them (the overlay shown), each asker by its own key. Everywhere else the record is exact and
    // always kept, at no cost.
    void wantWindowCopies(const void* asker, bool want);
    bool windowCopiesExact() const { return windowDCCollectsBounds_; }

    // Saves a picture, a graphics object or the window as PNG.
    bool savePng(Ref pictureOrGraphics, const std::string& path) const;

    // Messages (Messages.cpp). The window has a message-only window behind it, made on first use and
    // destroyed with the host, so that nothing a finished test left queued reaches the next one.
    // Posts a message to the thread's queue; `call` runs when it is dispatched, by a plug-in's run
    // loop or by pumpMessages. This is how a program reaches methods and properties mid-loop.
    void post(std::function<void()> call);
    // Invalidates the whole window (invalidateWindow): the open controls redraw at the next message.
    void postPaint() { invalidateWindow(); }
    // Dispatches every queued message, those posted meanwhile too, as a host's own loop does between
    // calls; answers how many it took. A call that always posts another keeps it going.
    int pumpMessages();
    // The key as GetKeyboardState reports it (bit 0x80). A left or right Shift, Control or Alt also
    // holds the generic key while either side is down, as a keyboard does.
    // Refused (false) while the real window is live: its keys are the user's.
    bool setKey(int virtualKey, bool down);
    // The left button as GetAsyncKeyState(VK_LBUTTON) reports it, sent with SendInput; refused
    // (false) while the real window is live.
    bool setMouseButton(bool down);
    // The message-only window (an HWND), made on first use.
    void* messageWindow();
    // Posted calls that have not run yet.
    int pendingCalls() const { return static_cast<int>(posted_.size()); }

    // --- used by the host entries ---
    // A request for the window's context: what plug-in code drew since the last one is one copy.
    void countWindowDCRequest();
    void* resolve(const char* name);
    void addRegistration(Registration r);
    void pluginLock(Ref ref, bool isString);
    void pluginUnlock(Ref ref, bool isString);
    void error(const std::string& what) { errors_.push_back(what); }
    host::HostFunction eventFunction(Ref control, int32_t key);
    intptr_t raise(Ref control, int eventIndex, const std::vector<intptr_t>& args);
    Ref pluginNewInstance(const char* className);
    void moveControl(Ref control, int32_t selector, int32_t value);
    // What the message-only window's procedure does with a posted call and with the paint message.
    void runPosted(uintptr_t id);
    void paintControls();
    // What the real window's procedure does: paints the areas (the background through the given
    // function, then the controls' redraws), and closes the controls and then the window.
    void paintAreas(const std::vector<Area>& areas, const std::function<void(const Area&)>& fillBackground);
    // Before the real window's pixels change other than through a context handed to plug-in code
    // (a paint's background, the host's own drawing): what that context copied is recorded first.
    void windowPixelsChanging();
    void closeWindowByUser();
    // The device context that the window's graphics draw through now (the real window's is held
    // until the next request or read); the window's pixels brought up to date from the screen.
    void* windowGraphicsDC();
    void readWindowBack();
    void showWindowArea(int left, int top, int width, int height);

    enum class Kind { Instance, String, Picture, Graphics };
    struct Object {
        Kind kind;
        int count = 1;
        void* memory = nullptr;  // what is freed when the count reaches zero
        std::function<void()> destroy;
        const void* record = nullptr;  // class or control record of an instance
        bool isControl = false;
        bool open = false;  // a control between its open and close behaviour: it shows in the window
        host::HostRect bounds{0, 0, 0, 0};
        std::string label;
        uint64_t serial = 0;  // creation order; an address may be reused, a serial never
        bool madeByPlugin = false;  // through PluginNewInstance or newPicture: its first lock is the plug-in's
        int handedOver = 0;  // locks that plug-in code handed to the program with a result, for a host that keeps track
    };
    Object* object(Ref ref);
    const Object* object(Ref ref) const;
    Ref adopt(Kind kind, void* memory, std::function<void()> destroy, std::string label);

    // Extra entries, registered by parts of the simulator other than the core.
    void addEntry(const std::string& name, void* address) { entries_[name] = address; }

private:
    void unload();
    void closeMessages();
    // After the control's bounds went from `before` to what they are now.
    void invalidateMove(Ref control, const host::HostRect& before);
    void invalidateArea(Area area);
    bool postPaintMessage();
    void releaseWindowDC();
    void closeWindow();
    struct RecordTables {
        const host::PropertyRecord* properties;
        int propertyCount;
        const host::MethodRecord* methods;
        int methodCount;
        int32_t dataOffset;
    };
    RecordTables tablesOf(Ref instance) const;
    const host::PropertyRecord* findProperty(Ref instance, const std::string& name) const;
    const host::MethodRecord* findMethod(Ref instance, const std::string& name) const;
    int eventIndex(Ref control, const std::string& event) const;

    std::vector<void*> libraries_;
    Ref window_ = nullptr;
    int newPictureCalls_ = 0;
    bool failNewPicture_ = false;
    bool failPictureGraphics_ = false;
    bool tearingDown_ = false;
    int windowDCRequests_ = 0;
    std::deque<WindowCopy> windowCopies_;
    void collectWindowCopy();
    void recordWindowCopy(int left, int top, int right, int bottom);
    // Where the real window's context collects no bounds, a copy is what it changed: the window's
    // pixels before it (kept current while `copyBeforeCurrent_`) and after it, read through the context.
    bool windowDCCollectsBounds_ = true;
    Surface* copyBefore_ = nullptr;
    Surface* copyAfter_ = nullptr;
    bool copyBeforeCurrent_ = false;
    std::set<const void*> copiesWanted_;
    void readRealWindow(void* dc, Surface* into);
    void dropCopyPictures();
    Surface* windowSurface() const;  // the window's own picture, or null
    EventObserver eventObserver_;
    bool runtime_ = true;
    std::map<std::string, void*> entries_;
    std::set<std::string> missing_;
    std::map<std::string, int> lookupCounts_;
    int lookups_ = 0;
    std::vector<Registration> registrations_;
    std::unordered_map<Ref, Object> objects_;
    std::map<Ref, int> balances_;
    std::map<std::pair<Ref, int>, EventHandler> handlers_;
    std::map<std::string, int> eventCounts_;
    int events_ = 0;
    std::vector<std::string> errors_;
    uint64_t serials_ = 0;
    void* messageWindow_ = nullptr;
    uintptr_t nextCall_ = 1;
    std::map<uintptr_t, std::function<void()>> posted_;
    std::set<int> heldKeys_;
    bool mouseDown_ = false;
    std::vector<Area> invalid_;
    bool paintPosted_ = false;
    int paints_ = 0;
    void* realWindow_ = nullptr;
    void* heldWindowDC_ = nullptr;  // the real window's context handed out last, released at the next use
    bool windowClosedByUser_ = false;
    std::string windowNote_;
    std::function<void()> windowClosed_;
    std::function<void()> beforeWindowRead_;
};

// Calls a plug-in function word with word-sized arguments (every host call is cdecl).
intptr_t callWords(host::HostFunction function, const std::vector<intptr_t>& args);

}  // namespace hostsim
