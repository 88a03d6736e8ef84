// The annunciator tiles and table rows of a monitor window, reached through
// plain widgets: the window's form needs no annunciator header.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace monitors::cells {

// A new annunciator, hidden; `rightClick` runs on its right button.
QWidget* MakeCell(QWidget* parent, std::function<void()> rightClick);
// The tile of the "Annunciator" kind.
void SetUpTile(QWidget* cell, int16_t channum, const std::string& name, const std::string& units);
// A table row: 8 points, "---" until data arrive, the widths shared by every
// row of the monitor (twips), number, name, value and units side by side.
void SetUpRow(QWidget* cell, int16_t channum, const std::string& name, const std::string& units,
              int32_t nameWidth, int32_t numberWidth, int32_t unitsWidth);
// The tile's size; a negative width or height becomes 0 and is handed back.
void SizeTile(QWidget* cell, int32_t& width, int32_t& height);
void SetValue(QWidget* cell, const std::string& text, uint32_t colour);

// What the cell shows and its size in twips.
std::string Text(const QWidget* cell);
uint32_t BackColour(const QWidget* cell);
std::string Style(const QWidget* cell);
double WidthTwips(const QWidget* cell);
double HeightTwips(const QWidget* cell);

} // namespace monitors::cells
