// The page the workspace's print settings describe, shared by everything
// that prints (plots, grids): the printer named by "PrinterDeviceName" (a
// name ending in ".pdf" stands for a PDF file when no printer has it), set
// up with Print Setup's paper ("PaperSize", a Windows paper code), source
// ("PaperBins") and orientation ("PrintOrientation"); the user's margins
// ("PrintMargins", thousandths of an inch) and the printer's unprintable
// edges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFont;
class QPrinter;
class QString;

namespace tzwin32 {
class ReplacingFile;
}

namespace controls {

bool IsPdfPrinter(const std::string& deviceName);

// Sets up a printer (or the PDF file) for the device name, paper code,
// source code and orientation (1 portrait, 2 landscape).
void ConfigurePrinter(QPrinter& printer, const std::string& deviceName, int paperCode, int binCode,
                      int orientation);

struct PrintPage {
    std::string device;
    // The PDF printer's file for this print: the device's path, or where
    // that holds an earlier print the first free "name (N).pdf" beside it.
    std::string pdfFile;
    double paperWidth = 0, paperHeight = 0; // inches, as the paper lies
    // Inches: left, right, top, bottom.
    double margins[4] = {};
    double unprintable[4] = {};
};

// The paper and unprintable edges of a configured printer, in inches.
void MeasurePage(QPrinter& printer, PrintPage& page);

// Finds the printer of the workspace's settings (the last of that name) and
// sets it up; false when there is none. page.device is the stored name.
bool SetUpPrinter(QPrinter& printer, PrintPage& page);

// Where the print goes, for a printer SetUpPrinter set up. A PDF is written
// under a temporary name beside its file and put in place only once it is
// whole, so a print that fails leaves nothing behind and no file half
// written; a system printer's job is the system's.
class PrintOutput {
  public:
    PrintOutput(QPrinter& printer, const PrintPage& page);
    ~PrintOutput();
    PrintOutput(const PrintOutput&) = delete;
    PrintOutput& operator=(const PrintOutput&) = delete;
    // False when the PDF cannot be written at all (why() says so): nothing
    // may be painted then.
    bool ready() const { return why_.empty(); }
    // After the painting: `painted` false when the painter could not begin
    // on the printer. Puts a PDF in place; false (why() says so) when
    // nothing was printed.
    bool finish(bool painted);
    // "Nothing was printed: " and the cause; "" while nothing failed.
    const std::string& why() const { return why_; }

  private:
    void fail(const std::string& cause);
    PrintPage page_;
    std::unique_ptr<tzwin32::ReplacingFile> file_;
    std::string why_;
};

// `path`, or where a file is there already the first "stem (N).ext" beside
// it that names none, so a print keeps the ones before it.
std::string FreePrintName(const std::string& path);
// The PDF file the last print set up since the previous call was to write,
// or "" (a system printer, or no print); the record is cleared.
std::string TakePdfPrinted();

// Items laid side by side (columns or rows, by their sizes) from `first`
// on, cut into runs of whole items that fit in `room` each: the first and
// last index of every run. An item larger than the room is a run of its own.
std::vector<std::pair<int32_t, int32_t>> WholeRuns(const std::vector<double>& sizes, int32_t first,
                                                   double room);

// "" when the page's margins leave room to print on its paper, else the
// message that says nothing was printed and why.
std::string NoRoomMessage(const PrintPage& page);

// Prints plain text on the workspace's printer within its margins, in the
// font given, lines too long for the room wrapped and pages as many as it
// takes. "" once printed, else the message that says why nothing was.
std::string PrintPlainText(const QString& text, const QFont& font);

} // namespace controls
