/*
 * Sets up a printer or a PDF file from the workspace settings, measures the sheet and prints plain
 * text on it. SetUpPrinter comes first and fills the PrintPage that the later steps read; then the
 * margins are checked, a PrintOutput is made, the pages are painted, and finish() decides whether
 * the print counts. A PDF is painted into a temporary file, which is committed only if it is
 * whole. Failures travel as message texts, with an empty text meaning that there is nothing to
 * report.
 */
#include "controls/print_page.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

#include "objects/kelo_object.h"
#include "objects/object_context.h"
#include "services/page_room.h"
#include "tzwin32/replacing_file.h"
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

// The file of the last PDF print set up, for the print command to name.
std::string lastPdfPrinted;

} // namespace

bool IsPdfPrinter(const std::string& deviceName) {
    return QString::fromStdString(deviceName).endsWith(".pdf", Qt::CaseInsensitive);
}

// A device name ending in .pdf is taken as a file to write, any other as an installed printer.
void ConfigurePrinter(QPrinter& printer, const std::string& deviceName, int paperCode, int binCode,
                      int orientation) {
    if (IsPdfPrinter(deviceName)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(deviceName));
    } else {
        printer.setPrinterName(QString::fromStdString(deviceName));
    }
    // QPageSize::id takes a Windows paper number, so 9 gives A4. A number it doesn't know comes
    // back as Custom, and the printer then keeps its own size.
    const QPageSize::PageSizeId id = QPageSize::id(paperCode);
    if (paperCode > 0 && id != QPageSize::Custom)
        printer.setPageSize(QPageSize(id));
    // A bin number that is not in the table leaves the paper source as it was.
    for (const Source& s : sources)
        if (s.code == binCode)
            printer.setPaperSource(s.source);
    // Only 2 means landscape; other values give portrait.
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void MeasurePage(QPrinter& printer, PrintPage& page) {
    QPageLayout layout = printer.pageLayout();
    // minimumMargins() answers in the layout's current units, so they must be inches before it is
    // read.
    layout.setUnits(QPageLayout::Inch);
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    const QMarginsF least = layout.minimumMargins();
    page.paperWidth = full.width();
    page.paperHeight = full.height();
    // The order is left, right, top, bottom, the same as in page.margins.
    page.unprintable[0] = least.left();
    page.unprintable[1] = least.right();
    page.unprintable[2] = least.top();
    page.unprintable[3] = least.bottom();
}

// Returns false if the device is neither an installed printer nor a PDF name. page.device is
// filled before that, so the caller can name it in its message.
bool SetUpPrinter(QPrinter& printer, PrintPage& page) {
    objects::keloObject workspace;
    workspace.setHandle(objects::context().workspace);
    page.device = vb::CStr(workspace.value("PrinterDeviceName"));
    bool found = false;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        found = found || info.printerName().toStdString() == page.device;
    if (!found && !IsPdfPrinter(page.device))
        return false;
    // The stored margins are thousandths of an inch: 500 becomes 0.5.
    for (int i = 0; i < 4; ++i)
        page.margins[i] = double(float(vb::CDbl(workspace.value("PrintMargins", i)) * 0.001f));
    // pdfFile stays empty for an installed printer, and PrintOutput tells the two cases apart by
    // that.
    page.pdfFile = found ? std::string() : FreePrintName(page.device);
    lastPdfPrinted = page.pdfFile;
    ConfigurePrinter(printer, found ? page.device : page.pdfFile,
                     vb::CLng(workspace.value("PaperSize")), vb::CLng(workspace.value("PaperBins")),
                     vb::CLng(workspace.value("PrintOrientation")));
    MeasurePage(printer, page);
    return true;
}

namespace {

// A PDF ends with its trailer: one without it was cut short on the way to
// the disk (the PDF writer does not tell).
bool endsAsAPdf(int descriptor) {
    struct stat file {};
    if (descriptor < 0 || ::fstat(descriptor, &file) != 0 || file.st_size < 8)
        return false;
    char tail[64];
    // Reads at most the last 64 bytes: for a file of 1000 bytes, those from 936 on. pread leaves
    // the file position alone.
    const auto n = std::size_t(std::min<off_t>(file.st_size, off_t(sizeof tail)));
    if (::pread(descriptor, tail, n, file.st_size - off_t(n)) != ssize_t(n))
        return false;
    return std::string_view(tail, n).find("%%EOF") != std::string_view::npos;
}

} // namespace

// Must be built before painting begins, because for a PDF it points the printer at the temporary
// file instead of the name set by ConfigurePrinter. For a real printer file_ stays null.
PrintOutput::PrintOutput(QPrinter& printer, const PrintPage& page) : page_(page) {
    if (page.pdfFile.empty())
        return;
    file_ = std::make_unique<tzwin32::ReplacingFile>(page.pdfFile);
    if (!file_->ok()) {
        fail("cannot write " + page.pdfFile + ": " + file_->reason());
        file_.reset();
        return;
    }
    printer.setOutputFileName(
        QFile::decodeName(QByteArray::fromStdString(file_->temporary().string())));
}

// Defined here, where ReplacingFile is a complete type, as unique_ptr needs to delete it.
PrintOutput::~PrintOutput() = default;

// Keeps the first cause, so a later failure can't hide it.
void PrintOutput::fail(const std::string& cause) {
    if (why_.empty())
        why_ = "Nothing was printed: " + cause + ".";
}

// Call it after the painter has ended, since the check for the PDF's trailer needs the finished
// file.
bool PrintOutput::finish(bool painted) {
    if (!ready())
        return false;
    if (!file_) {
        if (!painted)
            fail("the printer " + page_.device + " cannot be written");
        return painted;
    }
    const std::string cannot = "cannot write " + page_.pdfFile;
    if (!painted) {
        fail(cannot);
    } else if (!endsAsAPdf(file_->descriptor())) {
        struct statvfs disk {};
        // A disk with no free blocks left is given as the cause of a cut file.
        const bool full = ::fstatvfs(file_->descriptor(), &disk) == 0 && disk.f_bavail == 0;
        fail(cannot + ": " +
             (full ? tzwin32::describeWriteFailure(ENOSPC, page_.pdfFile)
                   : std::string("the file could not be written whole")));
    } else if (!file_->commit()) {
        fail(cannot + ": " + file_->reason());
    }
    // Every failure above leaves its cause in why_, so this one test covers them all and drops the
    // temporary file.
    if (!why_.empty()) {
        file_->discard();
        return false;
    }
    return true;
}

// If report.pdf is taken, tries "report (2).pdf", then "report (3).pdf" and so on. symlink_status
// doesn't follow links, so a dangling link also counts as taken. The name is only found, not
// reserved.
std::string FreePrintName(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return path;
    const fs::path given(path);
    const std::string stem = given.stem().string(), extension = given.extension().string();
    for (int n = 2;; ++n) {
        const fs::path next =
            given.parent_path() / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!fs::exists(fs::symlink_status(next, ec)))
            return next.string();
    }
}

// Hands the name out once; the next call gives an empty string until another PDF print is set up.
std::string TakePdfPrinted() {
    return std::exchange(lastPdfPrinted, std::string());
}

// Groups items into runs of first and last index, both inclusive, that fit the room. Sizes 3, 4,
// 5, 2 with room 8 give (0, 1) and (2, 3). An item larger than the room gets a run of its own, so
// the loop always advances.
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

std::string PrintPlainText(const QString& text, const QFont& font) {
    if (text.trimmed().isEmpty())
        return "Nothing was printed: the window holds no text.";
    QPrinter printer(QPrinter::HighResolution);
    PrintPage page;
    if (!SetUpPrinter(printer, page))
        return "Can't find printer " + page.device;
    if (std::string refusal = NoRoomMessage(page); !refusal.empty())
        return refusal;
    // Puts the origin at the corner of the paper, since the margins are measured from its edge and
    // not from the printable area.
    printer.setFullPage(true);
    const double dpi = printer.resolution();
    const QRectF paper = printer.pageLayout().fullRectPixels(int(dpi));
    // In dots: at 600 dpi, paper 8.5 inches wide with side margins of 0.5 gives a left edge of 300
    // and a width of 5100 - 600 = 4500.
    const QRectF room(page.margins[0] * dpi, page.margins[2] * dpi,
                      paper.width() - (page.margins[0] + page.margins[1]) * dpi,
                      paper.height() - (page.margins[2] + page.margins[3]) * dpi);
    QTextDocument document;
    // Laid out in the printer's own dots, so the font keeps its size in points.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption wrap = document.defaultTextOption();
    // A word longer than the line is broken instead of running off the page.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(wrap);
    document.setPlainText(text);
    document.setPageSize(room.size());
    PrintOutput output(printer, page);
    if (!output.ready())
        return output.why();
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Records the cause and discards the temporary file.
        output.finish(false);
        return output.why();
    }
    const int pages = std::max(1, document.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage())
            break;
        painter.save();
        // Page i lies i heights down the document, so it is moved up by that much. With a top of
        // 300 and a height of 6000, the second page shifts by -5700 and its first line lands at
        // 300.
        painter.translate(room.left(), room.top() - i * room.height());
        document.drawContents(&painter, QRectF(0, i * room.height(), room.width(), room.height()));
        painter.restore();
    }
    // Ending the painter completes the PDF, which finish() then examines.
    painter.end();
    output.finish(true);
    return output.why();
}

} // namespace controls
