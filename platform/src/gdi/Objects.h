// GDI objects behind the handles: bitmaps and memory device contexts, and the handle table.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "Dib.h"

namespace gdi {

struct Dc;

struct Bitmap {
    HGDIOBJ handle = nullptr;
    Dib dib;
    std::shared_ptr<const ColourTable> table;  // a DIB's own colours, for 1 and 8 bits
    uint8_t* memory = nullptr;  // owned; for DIB sections also the bits handed to the caller
    LONG widthBytes = 0;        // row length as GetObject reports it
    bool isDib = false;
    bool isStock = false;        // the shared 1 x 1 bitmap of fresh contexts, never freed
    Dc* selectedIn = nullptr;    // the one context holding it (not tracked for the stock one)
    bool deletePending = false;  // deleted while selected: freed once deselected
};

struct Dc {
    HDC handle = nullptr;
    Bitmap* bitmap = nullptr;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
};

// Every entry point holds this lock: GDI may be called from any thread.
std::mutex& gdiLock();

Bitmap* findBitmap(HGDIOBJ handle);
Dc* findDc(HGDIOBJ handle);

}  // namespace gdi
