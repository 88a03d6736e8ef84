#include "services/page_room.h"

#include <cstdio>

namespace shell {

namespace {

std::string inches(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string noRoom(const char* first, const char* second, double a, double b, const char* side,
                   double paper) {
    return std::string("the ") + first + " and " + second + " margins (" + inches(a) + " and " +
           inches(b) + " inches) leave less than " + inches(kLeastPrintRoom) +
           " inch of the paper's " + side + " (" + inches(paper) + " inches)";
}

} // namespace

std::string MarginsLeaveNoRoom(double paperWidth, double paperHeight, const double margins[4]) {
    // Margins typed in tenths that leave exactly the least room are not
    // refused for a rounding of the last bit.
    const double least = kLeastPrintRoom - 1e-9;
    if (!(paperWidth - margins[0] - margins[1] >= least))
        return noRoom("left", "right", margins[0], margins[1], "width", paperWidth);
    if (!(paperHeight - margins[2] - margins[3] >= least))
        return noRoom("top", "bottom", margins[2], margins[3], "height", paperHeight);
    return {};
}

} // namespace shell
