// modPrinter and the state of the print setup dialog, without widgets: the
// page metrics of a printer, the lookup of a printer by name, the three
// selection lists (printers, papers, sources), the margins in inches with
// their turn on an orientation change, and the preview geometry.
//
// The print settings live in the workspace object: "PrinterDeviceName",
// "PrintOrientation" (1 portrait, 2 landscape), "PaperSize" and
// "PaperBins" (the driver codes: Windows paper and bin numbers, which
// QPageSize and the printer's sources map to), "PrintMargins" (4 values in
// thousandths of an inch: left, right, top, bottom).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "objects/kelo_object.h"

namespace shell {

// Unprintable widths at the paper's edges, inches.
struct PrinterMargins {
    float Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// What a printer's device reports, in device pixels.
struct DeviceMetrics {
    double dpiX = 0, dpiY = 0;
    double offsetX = 0, offsetY = 0;              // the printable area's corner on the paper
    double physicalWidth = 0, physicalHeight = 0; // the paper
    double printableWidth = 0, printableHeight = 0;
};

PrinterMargins GetPrinterMargins(const DeviceMetrics& device);

// 1-based position of the first printer whose name equals deviceName
// ignoring case; 0 when there is none.
int16_t FindPrinterIndex(const std::vector<std::string>& printers, const std::string& deviceName);

// One drop-down list of the dialog: entries in the device's order.
struct SelectionList {
    struct Entry {
        std::string name;
        int16_t code = 0;
        int32_t width = 0, height = 0; // tenths of a millimetre (papers only)
    };
    std::vector<Entry> entries;
    int32_t selected = 0; // 1-based; 0 when the list is empty

    // By name ignoring case when text is not empty, else by code; a later
    // match wins; no match takes position 1.
    void select(const std::string& text, int16_t code);
    const Entry* chosen() const {
        return selected >= 1 && selected <= int32_t(entries.size()) ? &entries[selected - 1]
                                                                    : nullptr;
    }
};

struct PreviewRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // twips of the preview picture
};

struct PreviewGeometry {
    PreviewRect page, printable, margins;
};

class PrintSetupModel {
  public:
    // Reads the settings of the workspace.
    void load(objects::keloObject& workspace);
    // Writes them back (the dialog's OK).
    void save(objects::keloObject& workspace) const;

    // A margin box left with this text: true when it is a number above 0,
    // which the margin (0 left, 1 right, 2 top, 3 bottom) then takes.
    bool setMargin(int which, const std::string& text);
    // The same, also refusing a margin that leaves no room on the chosen
    // paper: "" when the margin took the value, else the message to show
    // (the margin keeps its value).
    std::string enterMargin(int which, const std::string& text);
    // "" when the margins leave room on the chosen paper in the chosen
    // orientation, else the message that OK shows instead of closing.
    std::string roomRefusal() const;
    // The chosen paper as it lies in the chosen orientation, inches; a paper
    // of no size is Letter.
    void paperInches(double& width, double& height) const;
    // Orientation 1 or 2 chosen; the margins turn with the page unless the
    // dialog is still loading.
    void setOrientation(int16_t value, bool loading);

    // The preview with the page's longer side 2500 twips long; a paper of
    // no size is drawn as Letter.
    PreviewGeometry preview(const PrinterMargins& device) const;

    int16_t orientation = 1, paperSize = 1, paperBin = 7;
    double margins[4] = {0.5, 0.5, 0.5, 0.5}; // inches: left, right, top, bottom
    double previous[4] = {0.5, 0.5, 0.5, 0.5};
    std::string deviceName;
    SelectionList printers, papers, bins;

    static constexpr const char* invalidMargin = "Invalid entry, must be a number greater than 0";

  private:
    void rotateMargins();
};

} // namespace shell
