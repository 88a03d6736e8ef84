#include "controls/print_page.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "objects/kelo_object.h"
#include "objects/object_context.h"
#include "services/page_room.h"
#include "vbrt/conversions.h"

namespace controls {

namespace {

// The sources Qt knows, with the Windows bin numbers that "PaperBins" keeps.
struct Source {
    QPrinter::PaperSource source;
    int code;
};
const Source sources[] = {
    {QPrinter::OnlyOne, 1},      {QPrinter::Lower, 2},          {QPrinter::Middle, 3},
    {QPrinter::Manual, 4},       {QPrinter::Envelope, 5},       {QPrinter::EnvelopeManual, 6},
    {QPrinter::Auto, 7},         {QPrinter::Tractor, 8},        {QPrinter::SmallFormat, 9},
    {QPrinter::LargeFormat, 10}, {QPrinter::LargeCapacity, 11}, {QPrinter::Cassette, 14},
    {QPrinter::FormSource, 15},
};

} // namespace

bool IsPdfPrinter(const std::string& deviceName) {
    return QString::fromStdString(deviceName).endsWith(".pdf", Qt::CaseInsensitive);
}

void ConfigurePrinter(QPrinter& printer, const std::string& deviceName, int paperCode, int binCode,
                      int orientation) {
    if (IsPdfPrinter(deviceName)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(deviceName));
    } else {
        printer.setPrinterName(QString::fromStdString(deviceName));
    }
    const QPageSize::PageSizeId id = QPageSize::id(paperCode);
    if (paperCode > 0 && id != QPageSize::Custom)
        printer.setPageSize(QPageSize(id));
    for (const Source& s : sources)
        if (s.code == binCode)
            printer.setPaperSource(s.source);
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void MeasurePage(QPrinter& printer, PrintPage& page) {
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Inch);
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    const QMarginsF least = layout.minimumMargins();
    page.paperWidth = full.width();
    page.paperHeight = full.height();
    page.unprintable[0] = least.left();
    page.unprintable[1] = least.right();
    page.unprintable[2] = least.top();
    page.unprintable[3] = least.bottom();
}

bool SetUpPrinter(QPrinter& printer, PrintPage& page) {
    objects::keloObject workspace;
    workspace.setHandle(objects::context().workspace);
    page.device = vb::CStr(workspace.value("PrinterDeviceName"));
    bool found = false;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        found = found || info.printerName().toStdString() == page.device;
    if (!found && !IsPdfPrinter(page.device))
        return false;
    for (int i = 0; i < 4; ++i)
        page.margins[i] = double(float(vb::CDbl(workspace.value("PrintMargins", i)) * 0.001f));
    ConfigurePrinter(printer, page.device, vb::CLng(workspace.value("PaperSize")),
                     vb::CLng(workspace.value("PaperBins")),
                     vb::CLng(workspace.value("PrintOrientation")));
    MeasurePage(printer, page);
    return true;
}

std::vector<std::pair<int32_t, int32_t>> WholeRuns(const std::vector<double>& sizes, int32_t first,
                                                   double room) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    const int32_t count = int32_t(sizes.size());
    int32_t start = std::max(first, 0);
    while (start < count) {
        int32_t end = start;
        double used = sizes[std::size_t(start)];
        while (end + 1 < count && used + sizes[std::size_t(end + 1)] <= room)
            used += sizes[std::size_t(++end)];
        runs.emplace_back(start, end);
        start = end + 1;
    }
    return runs;
}

std::string NoRoomMessage(const PrintPage& page) {
    const std::string why =
        shell::MarginsLeaveNoRoom(page.paperWidth, page.paperHeight, page.margins);
    if (why.empty())
        return why;
    return "Nothing was printed: " + why + ". Make them smaller in File > Print Setup.";
}

} // namespace controls
