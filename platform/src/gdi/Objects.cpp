// Bitmaps, memory device contexts and their selection rules, behind a table of checked handles.
#include "Objects.h"

#include "Failures.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <standin/extras.h>

namespace gdi {

namespace {

// The largest pixel store we hand out; beyond it a 32-bit process cannot sensibly hold one.
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 29;

inline void* handleOf(const Slot& slot, uint32_t index) {
    return reinterpret_cast<void*>((uintptr_t(slot.generation) << 16) | (index + 1));
}

// Gives the slot its object and a handle of the slot's present generation.
inline void* occupySlot(Slot& slot, uint32_t index, void* object, bool isDc) {
    if (slot.generation == 0) slot.generation = 1;
    slot.object = object;
    slot.isDc = isDc;
    slot.handle = reinterpret_cast<uintptr_t>(handleOf(slot, index));
    return reinterpret_cast<void*>(slot.handle);
}

// A free slot's index, or false (nothing changed) when the table is full.
bool takeSlot(uint32_t* index) {
    Registry& r = registry;
    if (r.firstFree != 0) {
        *index = r.firstFree - 1;
        r.firstFree = r.slots[*index].nextFree;
        return true;
    }
    if (r.slotsUsed >= kSlotCount) return false;
    *index = r.slotsUsed++;
    return true;
}

void* addHandle(void* object, bool isDc) {
    uint32_t index;
    if (!takeSlot(&index)) return nullptr;
    return occupySlot(registry.slots[index], index, object, isDc);
}

// The slot's handle stops being valid; the next object in it gets another generation.
inline void retireSlot(Slot* slot) {
    slot->handle = 0;
    slot->object = nullptr;
    ++slot->generation;
}

void removeSlot(Slot* slot) {
    retireSlot(slot);
    Registry& r = registry;
    const auto index = static_cast<uint32_t>(slot - r.slots);
    slot->nextFree = r.firstFree;
    r.firstFree = index + 1;
}

void removeHandle(const void* handle) {
    if (Slot* slot = findSlot(handle)) removeSlot(slot);
}

inline void countIn(Kind kind) {
    Census& c = registry.census;
    const int k = static_cast<int>(kind);
    if (++c.live[k] > c.peak[k]) c.peak[k] = c.live[k];
    if (++c.all > c.peak[kKinds]) c.peak[kKinds] = c.all;
}

inline void countOut(Kind kind) {
    --registry.census.live[static_cast<int>(kind)];
    --registry.census.all;
}

// Whether the process may make one more object.
inline bool underQuota() {
    const Census& c = registry.census;
    return c.all < (c.quota ? c.quota : kDefaultQuota);
}

inline Kind kindOf(const Bitmap* bitmap) { return bitmap->isDib ? Kind::DibSection : Kind::Bitmap; }

void freeBitmap(Bitmap* bitmap) {
    countOut(kindOf(bitmap));
    removeHandle(bitmap->handle);
    std::free(bitmap->memory);
    delete bitmap;
}

// Rows of `bytesPerRow`, zero-filled and aligned for the block copies; null when too large.
uint8_t* allocatePixels(int64_t bytesPerRow, int64_t rows) {
    const int64_t size = bytesPerRow * rows;
    if (bytesPerRow <= 0 || rows <= 0 || size > kMaxBitmapBytes) return nullptr;
    void* memory = nullptr;
    if (posix_memalign(&memory, 64, static_cast<size_t>(size)) != 0) return nullptr;
    std::memset(memory, 0, static_cast<size_t>(size));
    return static_cast<uint8_t*>(memory);
}

// A new bitmap with its handle, or null (and nothing leaked) when the table is full.
Bitmap* registerBitmap(Bitmap* bitmap) {
    bitmap->handle = addHandle(bitmap, false);
    if (!bitmap->handle) {
        std::free(bitmap->memory);
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

Bitmap* makeDdb(int width, int height, int bpp) {
    // Device-dependent rows are padded to 16 bits, not 32.
    const int64_t widthBytes = ((int64_t(width) * bpp + 15) / 16) * 2;
    uint8_t* memory = allocatePixels(widthBytes, height);
    if (!memory) return nullptr;
    auto* bitmap = new Bitmap();
    bitmap->memory = memory;
    bitmap->widthBytes = static_cast<LONG>(widthBytes);
    Dib& dib = bitmap->dib;
    dib.width = width;
    dib.height = height;
    dib.bpp = bpp;
    dib.topRow = memory;
    dib.stride = static_cast<ptrdiff_t>(widthBytes);
    dib.funcs = funcsForDepth(bpp);
    if (bpp == 1) dib.table = &monoTable();
    return registerBitmap(bitmap);
}

Bitmap* makeStock() {
    Registry& r = registry;
    r.stock = makeDdb(1, 1, 1);
    return r.stock;
}

inline Bitmap* stockBitmap() {
    return __builtin_expect(registry.stock != nullptr, 1) ? registry.stock : makeStock();
}

// Takes the bitmap out of its context; a bitmap deleted while selected goes now.
inline void releaseSelection(Bitmap* bitmap) {
    if (bitmap == registry.stock) return;
    bitmap->selectedIn = nullptr;
    if (bitmap->deletePending) freeBitmap(bitmap);
}

// Inlined into DeleteDC, the call every drawing makes for each of its contexts.
inline __attribute__((always_inline)) BOOL deleteDc(Slot* slot) {
    Dc* dc = static_cast<Dc*>(slot->object);
    releaseSelection(dc->bitmap);
    countOut(Kind::MemoryDc);
    retireSlot(slot);
    dc->nextSpare = registry.spareDcs;
    registry.spareDcs = dc;
    return TRUE;
}

inline Slot* findDcSlot(HGDIOBJ handle) {
    Slot* slot = findSlot(handle);
    return slot && slot->isDc ? slot : nullptr;
}

}  // namespace

Registry registry;

}  // namespace gdi

using namespace gdi;

extern "C" HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, VOID** bits,
                                           HANDLE section, DWORD) {
    if (bits) *bits = nullptr;
    if (GDI_FAILS_ON_PURPOSE(CreateDIBSection)) return nullptr;
    GdiHold hold(gdiLock);
    if (!info) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bpp = header.biBitCount;
    const DibFuncs* funcs = funcsForDepth(bpp);
    // Bit fields, palette-relative colours and file mappings are outside this subset; a header
    // longer than the longest the system defines (124 bytes) is taken for garbage, since the
    // colour table is looked for behind it.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > 124 || header.biPlanes != 1 ||
        !funcs || header.biCompression != BI_RGB || usage != DIB_RGB_COLORS || section)
        return nullptr;
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    if (width <= 0 || height <= 0 || !underQuota()) return nullptr;
    const int64_t stride = ((width * bpp + 31) / 32) * 4;
    uint8_t* memory = allocatePixels(stride, height);
    if (!memory) return nullptr;

    auto* bitmap = new Bitmap();
    bitmap->memory = memory;
    bitmap->isDib = true;
    bitmap->widthBytes = static_cast<LONG>(stride);
    Dib& dib = bitmap->dib;
    dib.width = static_cast<int>(width);
    dib.height = static_cast<int>(height);
    dib.bpp = bpp;
    dib.funcs = funcs;
    // Bottom-up memory starts with the bottom row; the primitives always start at the top.
    if (header.biHeight < 0) {
        dib.topRow = memory;
        dib.stride = static_cast<ptrdiff_t>(stride);
    } else {
        dib.topRow = memory + (height - 1) * stride;
        dib.stride = -static_cast<ptrdiff_t>(stride);
    }
    if (bpp <= 8) {
        const int maxColours = 1 << bpp;
        const int used = header.biClrUsed == 0 || header.biClrUsed > DWORD(maxColours)
                             ? maxColours
                             : static_cast<int>(header.biClrUsed);
        // The table follows the header, whose length is biSize. A shorter table than the depth
        // holds is filled up with black, as the system does: an index past it shows black, names
        // itself as a DIBINDEX and is a candidate of every nearest-colour search.
        const auto* entries = reinterpret_cast<const RGBQUAD*>(
            reinterpret_cast<const uint8_t*>(info) + header.biSize);
        uint32_t colours[256] = {};
        for (int i = 0; i < used; ++i)
            colours[i] = (uint32_t(entries[i].rgbRed) << 16) |
                         (uint32_t(entries[i].rgbGreen) << 8) | entries[i].rgbBlue;
        bitmap->table = internTable(colours, maxColours);
        dib.table = bitmap->table.get();
        dib.hasTable = true;
    }
    if (!registerBitmap(bitmap)) return nullptr;
    countIn(Kind::DibSection);
    if (bits) *bits = memory;
    return static_cast<HBITMAP>(bitmap->handle);
}

extern "C" HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                       const VOID* bits) {
    // An empty bitmap is the system's own and never fails.
    if ((width != 0 && height != 0) && GDI_FAILS_ON_PURPOSE(CreateBitmap))
        return nullptr;
    GdiHold hold(gdiLock);
    if (planes != 1) return nullptr;
    // An empty bitmap is the shared 1 x 1 one, as the system answers.
    if (width == 0 || height == 0) {
        Bitmap* stock = stockBitmap();
        return stock ? static_cast<HBITMAP>(stock->handle) : nullptr;
    }
    // Monochrome, and 32 bits as the notional screen has; other device depths are not offered.
    if (bitsPerPixel != 1 && bitsPerPixel != 32) return nullptr;
    const int64_t w = width < 0 ? -int64_t(width) : width;
    const int64_t h = height < 0 ? -int64_t(height) : height;
    if (w > 0x7fffffff / 32 || h > 0x7fffffff || !underQuota()) return nullptr;
    Bitmap* bitmap =
        makeDdb(static_cast<int>(w), static_cast<int>(h), static_cast<int>(bitsPerPixel));
    if (bitmap) countIn(Kind::Bitmap);
    if (bitmap && bits)
        std::memcpy(bitmap->memory, bits,
                    static_cast<size_t>(bitmap->widthBytes) * static_cast<size_t>(h));
    return bitmap ? static_cast<HBITMAP>(bitmap->handle) : nullptr;
}

extern "C" HDC WINAPI CreateCompatibleDC(HDC reference) {
    if (GDI_FAILS_ON_PURPOSE(CreateCompatibleDC)) return nullptr;
    GdiHold hold(gdiLock);
    if ((reference && !findDc(reference)) || !underQuota()) return nullptr;
    Bitmap* stock = stockBitmap();
    if (!stock) return nullptr;
    Registry& r = registry;
    Dc* dc = r.spareDcs;
    if (dc) {
        r.spareDcs = dc->nextSpare;
        dc->background = RGB(255, 255, 255);
        dc->text = RGB(0, 0, 0);
        // Only a context that collected bounds has any to forget; the others are spared the stores.
        if (dc->bounds.touched) dc->bounds = Bounds{};
    } else {
        dc = new Dc();
        if (!takeSlot(&dc->slot)) {
            delete dc;
            return nullptr;
        }
    }
    dc->handle = static_cast<HDC>(occupySlot(r.slots[dc->slot], dc->slot, dc, true));
    dc->bitmap = stock;
    dc->bitmapHandle = stock->handle;
    countIn(Kind::MemoryDc);
    return dc->handle;
}

extern "C" HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
    if (GDI_FAILS_ON_PURPOSE(SelectObject)) return nullptr;
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    Bitmap* bitmap = findBitmap(object);
    if (!dc || !bitmap) return nullptr;
    Bitmap* previous = dc->bitmap;
    if (bitmap == previous) return object;
    // A bitmap lives in at most one context; the stock one may sit in any number of them.
    if (bitmap != registry.stock) {
        if (bitmap->selectedIn) return nullptr;
        bitmap->selectedIn = dc;
    }
    HGDIOBJ previousHandle = dc->bitmapHandle;
    dc->bitmap = bitmap;
    dc->bitmapHandle = object;
    releaseSelection(previous);
    return previousHandle;
}

extern "C" HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    GdiHold hold(gdiLock);
    Dc* dc = findDc(hdc);
    return dc && type == OBJ_BITMAP ? dc->bitmapHandle : nullptr;
}

extern "C" BOOL WINAPI DeleteDC(HDC hdc) {
    GdiHold hold(gdiLock);
    Slot* slot = findDcSlot(hdc);
    return slot ? deleteDc(slot) : FALSE;
}

extern "C" BOOL WINAPI DeleteObject(HGDIOBJ object) {
    GdiHold hold(gdiLock);
    if (Slot* slot = findDcSlot(object)) return deleteDc(slot);
    Bitmap* bitmap = findBitmap(object);
    if (!bitmap) return FALSE;
    if (bitmap == registry.stock) return TRUE;
    // A selected bitmap keeps serving its context until it is selected out or the context goes.
    if (bitmap->selectedIn)
        bitmap->deletePending = true;
    else
        freeBitmap(bitmap);
    return TRUE;
}

extern "C" int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
    GdiHold hold(gdiLock);
    Bitmap* bitmap = findBitmap(object);
    if (!bitmap) return 0;
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    const Dib& dib = bitmap->dib;
    BITMAP bm = {};
    bm.bmWidth = dib.width;
    bm.bmHeight = dib.height;
    bm.bmWidthBytes = bitmap->widthBytes;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(dib.bpp);
    bm.bmBits = bitmap->isDib ? bitmap->memory : nullptr;
    if (!bitmap->isDib || size < static_cast<int>(sizeof(DIBSECTION))) {
        std::memcpy(buffer, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    DIBSECTION ds = {};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = dib.width;
    ds.dsBmih.biHeight = dib.height;  // the system answers the height without the orientation
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = static_cast<WORD>(dib.bpp);
    ds.dsBmih.biCompression = BI_RGB;
    ds.dsBmih.biSizeImage = static_cast<DWORD>(bitmap->widthBytes) * static_cast<DWORD>(dib.height);
    ds.dsBmih.biClrUsed = dib.bpp <= 8 ? (1u << dib.bpp) : 0;
    std::memcpy(buffer, &ds, sizeof ds);
    return sizeof(DIBSECTION);
}

extern "C" BOOL WINAPI GdiFlush(void) {
    // Drawing is never batched here: every call has finished with the pixels when it returns.
    return TRUE;
}

namespace standin {

namespace {

GdiObjectCounts countsOf(const uint32_t* byKind, uint32_t inAll) {
    GdiObjectCounts counts;
    counts.memoryDCs = byKind[static_cast<int>(Kind::MemoryDc)];
    counts.dibSections = byKind[static_cast<int>(Kind::DibSection)];
    counts.bitmaps = byKind[static_cast<int>(Kind::Bitmap)];
    counts.total = inAll;
    return counts;
}

}  // namespace

GdiObjectCounts gdiObjectCounts() {
    GdiHold hold(gdiLock);
    return countsOf(registry.census.live, registry.census.all);
}

GdiObjectCounts gdiObjectPeaks() {
    GdiHold hold(gdiLock);
    return countsOf(registry.census.peak, registry.census.peak[kKinds]);
}

void setGdiObjectQuota(unsigned quota) {
    GdiHold hold(gdiLock);
    registry.census.quota = quota;
}

unsigned gdiObjectQuota() {
    GdiHold hold(gdiLock);
    return registry.census.quota ? registry.census.quota : kDefaultQuota;
}

void resetGdiObjectPeaks() {
    GdiHold hold(gdiLock);
    Census& c = registry.census;
    for (int i = 0; i < kKinds; ++i) c.peak[i] = c.live[i];
    c.peak[kKinds] = c.all;
}

}  // namespace standin
