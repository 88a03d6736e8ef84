// Geometry in twips (1440 to the inch) at the edge of a widget: the program
// keeps and computes positions in twips, and only the widgets turn them into
// pixels at the screen's logical resolution (15 twips to a pixel at 96 DPI).
#pragma once

class QWidget;
class QRect;

namespace displays {

// Twips per pixel of the screen the widget is on (of the primary screen
// without a widget).
double TwipsPerPixel(const QWidget* on = nullptr);
// Nearest whole pixel of a length or position in twips.
int TwipsToPixels(double twips, const QWidget* on = nullptr);
double PixelsToTwips(int pixels, const QWidget* on = nullptr);
// Moves and sizes a widget to a rectangle given in twips.
void SetGeometryTwips(QWidget& widget, double left, double top, double width, double height);

} // namespace displays
