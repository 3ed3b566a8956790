// GDI: device-independent bitmaps, memory device contexts and block transfers.
#pragma once

#include "wintypes.h"

extern "C" {

// Bytes run blue, green, red, while a COLORREF keeps red in its lowest byte, so an entry must be
// rebuilt with RGB() and not cast.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows are stored from the top down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // sizeof(BITMAPINFO) covers one entry only: a full 8-bit table needs 40 + 256 * 4 = 1064
    // bytes, not 44.
    RGBQUAD bmiColors[1];  // the colour table follows the header; as long as the depth needs
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Raster operations: the byte in bits 16..23 is the truth table over pattern, source, destination.
#define SRCCOPY ((DWORD)0x00CC0020)
// Table bit number is pattern * 4 + source * 2 + destination. 0xEE clears only bits 0 and 4, where
// source and destination are both 0, which makes it an OR.
#define SRCPAINT ((DWORD)0x00EE0086)
#define SRCAND ((DWORD)0x008800C6)
#define SRCINVERT ((DWORD)0x00660046)
#define SRCERASE ((DWORD)0x00440328)
#define NOTSRCCOPY ((DWORD)0x00330008)
#define NOTSRCERASE ((DWORD)0x001100A6)
#define MERGEPAINT ((DWORD)0x00BB0226)
// 0x55 gives the same result for either source value, so the operation needs no source context.
#define DSTINVERT ((DWORD)0x00550009)
#define BLACKNESS ((DWORD)0x00000042)
#define WHITENESS ((DWORD)0x00FF0062)

// Bounds accumulation: a context can collect the rectangle that its drawing touched.
#define DCB_RESET 0x0001
#define DCB_ACCUMULATE 0x0002
// Shares a bit with DCB_RESET, so test a returned state against the whole value, not for nonzero.
#define DCB_SET (DCB_RESET | DCB_ACCUMULATE)
#define DCB_ENABLE 0x0004
#define DCB_DISABLE 0x0008

#define OBJ_BITMAP 7
#define CLR_INVALID 0xFFFFFFFF

// Each argument is cut to 8 bits, so 256 becomes 0; RGB(0x12, 0x34, 0x56) is 0x00563412.
#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define DIBINDEX(n) ((COLORREF)(0x10FF0000 | (DWORD)(WORD)(n)))

WINGDIAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, VOID** bits,
                                          HANDLE section, DWORD offset);
WINGDIAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                      const VOID* bits);
WINGDIAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
WINGDIAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
WINGDIAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
WINGDIAPI BOOL WINAPI DeleteDC(HDC hdc);
WINGDIAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
WINGDIAPI int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
// Succeeds without drawing when clipping leaves nothing; an unknown context or undecodable
// operation fails. Negative sizes include the given corner: x = 10, cx = -3 covers columns 8 to
// 10, unmirrored.
WINGDIAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                             DWORD rop);
WINGDIAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WINGDIAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
WINGDIAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetBkColor(HDC hdc);
WINGDIAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI GetTextColor(HDC hdc);
// Windows may batch drawing calls, so flush before touching a DIB section's pixels directly.
WINGDIAPI BOOL WINAPI GdiFlush(void);
// While accumulation is enabled, BitBlt adds its clipped destination rectangle, even if no pixel
// value changes.
WINGDIAPI UINT WINAPI SetBoundsRect(HDC hdc, LPCRECT rect, UINT flags);
WINGDIAPI UINT WINAPI GetBoundsRect(HDC hdc, LPRECT rect, UINT flags);

}  // extern "C"
