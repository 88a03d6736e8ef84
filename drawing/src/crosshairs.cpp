// Cross-hairs shown by inverting pixels, and removed the same way.
#include <QRect>

#include "gdi_state.h"

using namespace tormex;

namespace {

// A used slot starts with a left edge from deviceClamp, which is 0 or more, so -1 there cannot be
// taken for a stored rectangle.
constexpr int32_t kFreeSlot = -1;

// GDI rectangle (left, top inclusive; right, bottom exclusive) as Qt's.
QRect slotRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // QRect's constructor takes a width and a height; the exclusive edges give these by plain
    // subtraction.
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

extern "C" {

TORMEX_EXPORT int MSCrossHair(TormexHandle error, const double* rectangles, uint32_t count,
                              int32_t* slotTable, uint32_t slotInts) {
    // Eight doubles make two rectangles, and each slot is four integers. A null table is accepted
    // only with slotInts 0.
    if (count != 8 || !rectangles || slotInts % 4 != 0 || (slotInts && !slotTable))
        return report(error, "In MSCrossHair. Invalid size.");
    ModelValues model(rectangles, 8);
    // Each rectangle is left, top, right, bottom: offsets 0, 4 and 2, 6 are x values, 1, 5 and 3,
    // 7 are y values.
    model.scaleX(4, 0);
    model.scaleX(4, 2);
    model.scaleY(4, 1);
    model.scaleY(4, 3);
    const double* v = model.data();
    for (int r = 0; r < 2; ++r) {
        const double* c = v + 4 * r;
        int32_t left = deviceClamp(deviceX(c[0])), top = deviceClamp(deviceY(c[1]));
        int32_t right = deviceClamp(deviceX(c[2])), bottom = deviceClamp(deviceY(c[3]));
        // A line of zero thickness covers one pixel row (first) or column (second).
        if (r == 0)
            bottom += 1;
        else
            right += 1;
        bool shown = false;
        int32_t* free = nullptr;
        // The search runs on after a free slot is found, because the same rectangle may sit in a
        // later slot, and inverting it again would erase it.
        for (uint32_t s = 0; s < slotInts; s += 4) {
            int32_t* slot = slotTable + s;
            if (slot[0] == left && slot[1] == top && slot[2] == right && slot[3] == bottom)
                shown = true;
            if (!free && slot[0] == kFreeSlot)
                free = slot;
        }
        if (shown)
            continue;
        if (!gdi::invertRect(state().targetDc, slotRect(left, top, right, bottom)))
            return report(error, "In MSCrossHair. InvertRect failed.");
        if (free) {
            free[0] = left;
            free[1] = top;
            free[2] = right;
            free[3] = bottom;
        }
    }
    return 1;
}

TORMEX_EXPORT int MSEraseCrossHairs(TormexHandle error, int32_t* slotTable, uint32_t slotInts) {
    if (slotInts % 4 != 0 || (slotInts && !slotTable))
        return report(error, "In MSEraseCrossHairs. Invalid size.");
    gdi::clearClip(state().targetDc);
    for (uint32_t s = 0; s < slotInts; s += 4) {
        int32_t* slot = slotTable + s;
        if (slot[0] == kFreeSlot)
            continue;
        if (!gdi::invertRect(state().targetDc, slotRect(slot[0], slot[1], slot[2], slot[3])))
            return report(error, "In MSEraseCrossHairs. InvertRect failed.");
        // Freed as soon as its pixels are restored, so after a failure further on, a repeated call
        // does not invert this line back into view.
        slot[0] = slot[1] = slot[2] = slot[3] = kFreeSlot;
    }
    return 1;
}

} // extern "C"
