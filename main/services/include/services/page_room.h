// What the user's print margins leave of a page. Every print draws inside
// the paper less its margins, so margins that leave no room there are
// refused before anything is drawn: by Print Setup when they are entered,
// and by a print when the stored ones do (another paper, an older workspace).
#pragma once

#include <string>

namespace shell {

// The least width and height, in inches, that the margins must leave: a
// narrower strip holds no line of a table and no pixel of a plot's picture.
inline constexpr double kLeastPrintRoom = 0.1;

// Paper width and height in inches as it lies; margins in inches: left,
// right, top, bottom. "" when they leave room, else the reason in words
// for a message ("the left and right margins (20 and 0.5 inches) leave less
// than 0.1 inch of the paper's width (8.5 inches)").
std::string MarginsLeaveNoRoom(double paperWidth, double paperHeight, const double margins[4]);

} // namespace shell
