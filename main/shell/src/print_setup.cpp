/*
 * Holds the print settings between the workspace and their editing: load reads them, the setters
 * check and change them, save writes them back. Margins are kept in inches in the order left,
 * right, top, bottom, and in thousandths of an inch in the workspace. The room check and the
 * preview both take the paper from the chosen entry of the paper list and turn it by the
 * orientation.
 */
#include "shell/print_setup.h"

#include <cmath>
#include <strings.h>

#include "services/page_room.h"
#include "vbrt/conversions.h"

namespace shell {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

int32_t round(double v) {
    return int32_t(std::lround(v));
}

// The chosen paper upright, tenths of a millimetre; a paper of no size is Letter.
void uprightPaper(const SelectionList& papers, double& width, double& height) {
    const auto* paper = papers.chosen();
    width = paper ? paper->width : 0;
    height = paper ? paper->height : 0;
    if (width <= 0 || height <= 0)
        width = 2159, height = 2794;
}

} // namespace

PrinterMargins GetPrinterMargins(const DeviceMetrics& d) {
    PrinterMargins m;
    // Without a resolution nothing can be divided, so the margins keep their initial values.
    if (d.dpiX <= 0 || d.dpiY <= 0)
        return m;
    m.Left = float(d.offsetX / d.dpiX);
    m.Top = float(d.offsetY / d.dpiY);
    // What the offset and the printable width leave of the sheet: 5100 dots less 4800 and an
    // offset of 150 leave 150 on the right.
    m.Right = float((d.physicalWidth - d.printableWidth - d.offsetX) / d.dpiX);
    m.Bottom = float((d.physicalHeight - d.printableHeight - d.offsetY) / d.dpiY);
    return m;
}

// Counts from 1, so that 0 can mean no such printer; the first match wins.
int16_t FindPrinterIndex(const std::vector<std::string>& printers, const std::string& deviceName) {
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (sameIgnoringCase(printers[i], deviceName))
            return int16_t(i + 1);
    return 0;
}

// The code counts only where the text is empty. The search runs to the end, so the last match
// wins: codes 1, 9, 9 searched for 9 select entry 3. Without a match the first entry is taken, and
// an empty list leaves 0.
void SelectionList::select(const std::string& text, int16_t code) {
    selected = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool taken =
            text.empty() ? entries[i].code == code : sameIgnoringCase(entries[i].name, text);
        if (taken)
            selected = int32_t(i + 1);
    }
    if (selected == 0 && !entries.empty())
        selected = 1;
}

void PrintSetupModel::load(objects::keloObject& workspace) {
    deviceName = vb::CStr(workspace.value("PrinterDeviceName"));
    orientation = int16_t(vb::CLng(workspace.value("PrintOrientation")));
    paperSize = int16_t(vb::CLng(workspace.value("PaperSize")));
    paperBin = int16_t(vb::CLng(workspace.value("PaperBins")));
    for (int i = 0; i < 4; ++i) {
        // 750 in the workspace becomes 0.75 inch.
        margins[i] = float(vb::CDbl(workspace.value("PrintMargins", i))) * 0.001;
        previous[i] = margins[i];
    }
}

void PrintSetupModel::save(objects::keloObject& workspace) const {
    // With no printer chosen, the name already in the workspace stays.
    if (const auto* printer = printers.chosen())
        workspace.setValue("PrinterDeviceName", -1, vb::Variant(printer->name));
    workspace.setValue("PrintOrientation", -1, vb::Variant(orientation));
    workspace.setValue("PaperSize", -1, vb::Variant(paperSize));
    workspace.setValue("PaperBins", -1, vb::Variant(paperBin));
    for (int i = 0; i < 4; ++i)
        workspace.setValue("PrintMargins", i, vb::Variant(float(margins[i] * 1000)));
}

bool PrintSetupModel::setMargin(int which, const std::string& text) {
    if (which < 0 || which > 3)
        return false;
    vb::Variant v(text);
    if (!vb::IsNumeric(v))
        return false;
    double value = vb::CDbl(v);
    // Written as a negation so that a NaN is refused along with zero and negative values.
    if (!(value > 0))
        return false;
    margins[which] = value;
    return true;
}

// Returns "" when the margin is taken, otherwise the text to show; a refused entry leaves the old
// margin in place.
std::string PrintSetupModel::enterMargin(int which, const std::string& text) {
    if (which < 0 || which > 3)
        return invalidMargin;
    const double before = margins[which];
    if (!setMargin(which, text))
        return invalidMargin;
    // The room check reads the stored margins, so the new one is stored first and put back if
    // refused.
    std::string refusal = roomRefusal();
    if (!refusal.empty())
        margins[which] = before;
    return refusal;
}

std::string PrintSetupModel::roomRefusal() const {
    double width = 0, height = 0;
    paperInches(width, height);
    const std::string why = MarginsLeaveNoRoom(width, height, margins);
    return why.empty() ? why : "The margins leave no room to print: " + why + ".";
}

// Letter, 2159 by 2794, gives 8.5 by 11 inches, and 11 by 8.5 with orientation 2.
void PrintSetupModel::paperInches(double& width, double& height) const {
    double w = 0, h = 0;
    uprightPaper(papers, w, h);
    // Tenths of a millimetre: 254 an inch.
    width = (orientation == 2 ? h : w) / 254.0;
    height = (orientation == 2 ? w : h) / 254.0;
}

void PrintSetupModel::setOrientation(int16_t value, bool loading) {
    if (value != 1 && value != 2)
        return;
    // Set before the margins are turned, since rotateMargins takes its direction from it. While
    // loading, the margins are left as read.
    orientation = value;
    if (!loading)
        rotateMargins();
}

void PrintSetupModel::rotateMargins() {
    for (int i = 0; i < 4; ++i)
        previous[i] = margins[i];
    // Copies, because the assignments below overwrite the margins they read from.
    const double L = previous[0], R = previous[1], T = previous[2], B = previous[3];
    if (orientation == 1) {
        margins[0] = T, margins[1] = B, margins[2] = R, margins[3] = L;
    } else {
        // The exact inverse of the turn above: left, right, top, bottom of 1, 2, 3, 4 become 4, 3,
        // 1, 2, and turning back restores 1, 2, 3, 4.
        margins[0] = B, margins[1] = T, margins[2] = L, margins[3] = R;
    }
}

PreviewGeometry PrintSetupModel::preview(const PrinterMargins& device) const {
    PreviewGeometry g;
    double w = 0, h = 0;
    uprightPaper(papers, w, h);
    const double longSide = 2500;
    // The short side in proportion, centred in a square of 2500: Letter gives about 1932 with a
    // gap of 284 on either side, so upright its page runs from 284 to 2216.
    const double f = w / h * longSide;
    const double gap = (longSide - f) / 2;
    const double s = 635000.0 / h; // twips per inch: 2500 twips cover h tenths of a millimetre
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (orientation == 1)
        x0 = gap, y0 = 0, x1 = gap + f, y1 = longSide;
    else if (orientation == 2)
        x0 = 0, y0 = gap, x1 = longSide, y1 = gap + f;
    g.page = {round(x0), round(y0), round(x1), round(y1)};
    // An unknown orientation has no page to measure from, so the other two rectangles keep their
    // initial values.
    if (orientation != 1 && orientation != 2)
        return g;
    g.printable = {round(x0 + s * device.Left), round(y0 + s * device.Top),
                   round(x1 - s * device.Right), round(y1 - s * device.Bottom)};
    // The rectangle goes left, top, right, bottom, but the margins are stored left, right, top,
    // bottom, hence the indexes 0, 2, 1, 3.
    g.margins = {round(x0 + s * margins[0]), round(y0 + s * margins[2]), round(x1 - s * margins[1]),
                 round(y1 - s * margins[3])};
    return g;
}

} // namespace shell
