// The record of the copies plug-in code makes into the window: the bounds its context collected, or what the copy changed.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "HostSim.h"
#include "Surface.h"

namespace hostsim {

void Host::recordWindowCopy(int left, int top, int right, int bottom) {
    if (windowDCRequests_ == 0 || right <= left || bottom <= top) return;
    windowCopies_.push_back({windowDCRequests_, left, top, right - left, bottom - top});
    if (windowCopies_.size() > kWindowCopiesKept) windowCopies_.pop_front();
}

void Host::collectWindowCopy() {
    if (realWindow_ && !heldWindowDC_) return;  // nothing handed out since the last collection
    const Surface* window = windowSurface();
    HDC dc = realWindow_ ? static_cast<HDC>(heldWindowDC_) : window ? window->dc : nullptr;
    if (!dc) return;
    if (realWindow_ && !windowDCCollectsBounds_) {
        if (!copyBefore_ || !copyAfter_ || !copyBefore_->bits || !copyAfter_->bits || !copyBeforeCurrent_) return;
        readRealWindow(dc, copyAfter_);
        const Area changed = changedArea(copyBefore_->bits, copyAfter_->bits, copyAfter_->width, copyAfter_->height);
        std::swap(copyBefore_, copyAfter_);  // the picture after this copy is the one before the next
        return recordWindowCopy(changed.left, changed.top, changed.right, changed.bottom);
    }
    RECT r{};
    if (GetBoundsRect(dc, &r, DCB_RESET) == DCB_SET) recordWindowCopy(r.left, r.top, r.right, r.bottom);
}

void Host::countWindowDCRequest() {
    collectWindowCopy();
    ++windowDCRequests_;
}

std::vector<WindowCopy> Host::windowCopies(int afterSerial) {
    collectWindowCopy();
    std::vector<WindowCopy> after;
    for (const WindowCopy& c : windowCopies_)
        if (c.serial > afterSerial) after.push_back(c);
    return after;
}

void Host::readRealWindow(void* dc, Surface* into) {
    BitBlt(into->dc, 0, 0, into->width, into->height, static_cast<HDC>(dc), 0, 0, SRCCOPY);
    GdiFlush();
}

void Host::wantWindowCopies(const void* asker, bool want) {
    if (want ? !copiesWanted_.insert(asker).second : copiesWanted_.erase(asker) == 0) return;
    // The comparison's two window-sized pictures are made when first wanted, and kept for the window.
    const Surface* window = want && !windowDCCollectsBounds_ && !copyBefore_ ? windowSurface() : nullptr;
    if (window) {
        copyBefore_ = makeSurface(window->width, window->height);
        copyAfter_ = makeSurface(window->width, window->height);
    }
    // The picture before the next copy is read when the record starts; none is kept while it rests.
    if (copiesWanted_.empty()) copyBeforeCurrent_ = false;
}

void Host::windowPixelsChanging() {
    releaseWindowDC();
    copyBeforeCurrent_ = false;
}

void Host::dropCopyPictures() {
    for (Surface** s : {&copyBefore_, &copyAfter_})
        if (*s) {
            destroySurface(*s);
            std::free(*s);
            *s = nullptr;
        }
    copyBeforeCurrent_ = false;
}

}  // namespace hostsim
