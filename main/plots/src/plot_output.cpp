// Plot output: SVG (the metafile of this platform), BMP and PDF files, and
// the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gdi/gdi.h"
#include "objects/write_targets.h"
#include "plots/plot.h"
#include "plots/plot_services.h"
#include "plots/workspace_options.h"
#include "tzwin32/entries.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

extern "C" {
#include "keloapi.h"
}

namespace plots {

namespace {

// An output object of the kernel, deleted on every path out.
struct OutputObject {
    // The kernel object lives exactly as long as this wrapper, so an early return in the writers
    // below needs no clean-up of its own.
    objects::keloObject object;
    explicit OutputObject(const std::string& kernelClass) { object.Create(kernelClass); }
    ~OutputObject() {
        // A destructor may run while another error unwinds the stack, so nothing may escape from
        // here.
        try {
            if (object.owned())
                object.Delete();
        } catch (const vb::Error&) {
            // Already gone: nothing to free.
        }
    }
    // Handle 0 means that no kernel object was made; Metafile and Bitmap check this before they
    // set a value.
    bool ok() { return object.Handle() != 0; }
    int32_t number(const std::string& key) { return vb::CLng(object.value(key, -1)); }
};

} // namespace

// Draws the plot over 0 to width and 0 to height of the surface, then lays the cross-hairs on top.
// The outcome also goes into outputNotDrawn_, which the output methods reset first, so after a
// false result a failed draw can be told from a failed write.
bool Plot::drawDocument(int32_t surface, int width, int height) {
    const bool drawn = keloPlotDraw(KeloHandle(Handle()), 0, width, 0, height, surface) != 0;
    outputNotDrawn_ = !drawn;
    if (drawn)
        drawCrossHairsInto(surface);
    else
        gdi::abandonSurface(surface); // a blank page must not replace a file of that name
    return drawn;
}

// Copies the window's cross-hairs into the output. The step arguments are 0, so the cross-hairs
// are drawn where they stand, while PlotView::StepHorizontal and StepVertical pass a step to move
// them. A plot without a window, or with cross-hairs off, adds nothing.
void Plot::drawCrossHairsInto(int32_t surface) {
    if (!window_ || !window_->crosshair())
        return;
    keloPlotDrawCrossHairs(KeloHandle(Handle()), 0, 0, 0, surface);
    if (window_->drawcrosshair2())
        keloPlotDrawCrossHairs(KeloHandle(Handle()), 1, 0, 0, surface);
}

// With services installed they run the write and get its reason. Without them the write runs
// directly and the reason is dropped, leaving the caller just true or false.
bool Plot::writeTellingOnce(const std::string& file,
                            const std::function<bool(std::string& reason)>& write) {
    if (PlotServices* s = services())
        return s->writeTellingOnce(file, write);
    std::string reason;
    return write(reason);
}

// The refusal comes before the writer can open the file: a picture written over a file that the
// plot's channels come from would destroy the data being drawn. FileReplaced is told after a
// successful write, so a failed one reports no change.
bool Plot::writePicture(const std::string& file, const std::function<bool()>& write) {
    if (objects::RefuseOwnInput(file, objects::FilesOfChannels(KeloHandle(Handle())),
                                "the plot's channels"))
        return false;
    const bool written = writeTellingOnce(file, [&](std::string&) { return write(); });
    if (written)
        objects::FileReplaced(file);
    return written;
}

bool Plot::Metafile(const std::string& file, double width, double height,
                    const std::string& scaleMode) {
    // Cleared before the refusals below, so a call that is turned down early does not show the
    // draw failure of an earlier one.
    outputNotDrawn_ = false;
    // Any other scale mode would draw on surface 0: refused.
    if (scaleMode != "Inches" && scaleMode != "Pixels")
        return false;
    return writePicture(file, [&] {
        OutputObject out("Plot::MetaFile");
        if (!out.ok())
            return false;
        int w = 0, h = 0;
        // In Inches mode the caller's width and height go to the object. In Pixels mode those
        // arguments are not used: the picture takes the size of the window's surface, which
        // surface() puts into w and h.
        if (scaleMode == "Inches") {
            out.object.setValue("WidthInches", -1, width);
            out.object.setValue("HeightInches", -1, height);
            out.object.setValue("FileName", -1, file);
        } else {
            out.object.setValue("FileName", -1, file);
            window().surface(w, h);
            out.object.setValue("WidthPixels", -1, int32_t(w));
            out.object.setValue("HeightPixels", -1, int32_t(h));
        }
        // Asked for after the name and size are set. The pixel size is read back from the object,
        // so the plot fills the surface even when the size was given in inches.
        const int32_t dc = out.number("MetaFileDC");
        w = out.number("WidthPixels");
        h = out.number("HeightPixels");
        if (!dc)
            return false;
        const bool drawn = drawDocument(dc, w, h);
        // Completes the file; a file that could not be written says why.
        const bool written = out.object.CallSub("keloObjectRunEngine");
        return drawn && written;
    });
}

// The last argument is ignored: the size is in inches whatever scale mode the caller names.
bool Plot::Bitmap(const std::string& file, double width, double height, const std::string&) {
    outputNotDrawn_ = false;
    return writePicture(file, [&] {
        OutputObject out("Plot::Bitmap");
        if (!out.ok())
            return false;
        out.object.setValue("FileName", -1, file);
        out.object.setValue("WidthInches", -1, width);
        out.object.setValue("HeightInches", -1, height);
        const int32_t dc = out.number("BitmapDC");
        const int32_t w = out.number("WidthPixels"), h = out.number("HeightPixels");
        // Lowers AlreadyPlotting on return and also when the draw throws; otherwise the plot would
        // seem busy from then on.
        struct Busy {
            bool& flag;
            ~Busy() { flag = false; }
        } busy{AlreadyPlotting};
        AlreadyPlotting = true;
        // A failed draw gives no file: a half-drawn picture is not a result.
        return dc && drawDocument(dc, w, h) && out.object.CallSub("keloObjectRunEngine");
    });
}

// Draws on a surface of gdi instead of a kernel object, so the surface is finished and deleted by
// hand.
bool Plot::Pdf(const std::string& file, double width, double height) {
    outputNotDrawn_ = false;
    // Written as a negated test so that NaN is refused together with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        return false;
    const int dpi = 96;
    const gdi::SurfaceId dc = gdi::createPdfSurface(file, width, height, dpi);
    if (!dc)
        return false;
    // Inches become pixels rounded to the nearest: a width of 8.27 gives 793.92, and adding 0.5
    // before the cut gives 794.
    const bool drawn = drawDocument(dc, int(width * dpi + 0.5), int(height * dpi + 0.5));
    // The surface is finished before it is deleted, and both steps run after a failed draw too.
    // The result is true when the draw and the write both succeeded.
    const bool written = gdi::finishSurface(dc);
    gdi::deleteSurface(dc);
    return drawn && written;
}

// Goes through clip.svg in the data folder, which the next copy overwrites. If the file cannot be
// made, the clipboard keeps what it held.
void Plot::MetaFileToClipboard(double width, double height, const std::string& scaleMode) {
    const std::string file = requireServices().dataFolder() + "/clip.svg";
    if (!Metafile(file, width, height, scaleMode))
        return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setData("image/svg+xml", QByteArray::fromStdString(bytes.str()));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void Plot::BitmapToClipboard(double width, double height, const std::string& scaleMode) {
    const std::string file = requireServices().dataFolder() + "/clip.bmp";
    if (!Bitmap(file, width, height, scaleMode))
        return;
    QImage image(QString::fromStdString(file));
    // A file that was written but cannot be loaded raises an error, so an empty image never
    // replaces the clipboard's content.
    if (image.isNull())
        vb::raise(481); // Invalid picture
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace plots

namespace plots {

// Turns the plot area from pixels into inches on paper and asks for a least size both ways. With a
// picture 960 pixels wide printed 10 inches wide, a plot area of 480 pixels is 5 inches across.
// PrintPlot calls it right after Bitmap, while the plot area is that of the picture just drawn.
bool Plot::HoldsAPlot(const std::string& picture, double widthInches, double heightInches) {
    const QSize pixels = QImageReader(QString::fromStdString(picture)).size();
    // An unreadable picture gives an invalid size, which isEmpty also catches, so the divisions
    // below never see a zero.
    if (pixels.isEmpty() || widthInches <= 0 || heightInches <= 0)
        return false;
    const double across = (PlotAreaRight() - PlotAreaLeft()) * widthInches / pixels.width();
    const double down = (PlotAreaBottom() - PlotAreaTop()) * heightInches / pixels.height();
    return across >= kLeastPlotAreaInches && down >= kLeastPlotAreaInches;
}

// printPage calls back with the room in inches and gets the picture's file name, or an empty
// string when there is nothing to print. The messages wait until printPage has returned.
void Plot::PrintPlot() {
    try {
        auto& w = window();
        const std::string file = requireServices().dataFolder() + "/print.bmp";
        std::string tooSmall;
        // The picture is the print's own: it goes when the print has ended.
        struct Drawn {
            std::string file;
            ~Drawn() {
                if (!file.empty())
                    tzwin32::removeFile(file);
            }
        } drawn;
        const bool found = w.printPage([&](double width, double height) {
            if (!Bitmap(file, width, height, "Inches"))
                return std::string();
            // Set once the bitmap exists, so a failed draw removes nothing, and before the size
            // check, so a refused picture is removed as well.
            drawn.file = file;
            // The room the margins leave can be too small for the axes and
            // their text: a blank page, or a hairline of a plot under numbers
            // drawn over each other, would print without a word.
            if (!HoldsAPlot(file, width, height)) {
                // Inches to four digits, as the margins' own refusals say them.
                auto inches = [](double v) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.4g", v);
                    return std::string(text);
                };
                tooSmall = "Nothing was printed: the margins leave " + inches(width) + " by " +
                           inches(height) +
                           " inches of the paper, too little to draw the plot in. Make them "
                           "smaller in File > Print Setup.";
                return std::string();
            }
            return file;
        });
        if (!found)
            requireServices().messageBox("Can't find printer " +
                                         workspaceText("PrinterDeviceName"));
        else if (!tooSmall.empty())
            requireServices().warningBox(tooSmall);
    } catch (const vb::Error&) {
        // Any failure while printing ends it without a message.
    }
}

// The margins come as left, right, top, bottom. The position is counted from the printable corner,
// not the paper's edge: on an 8.5 by 11 page with margins 1, 1, 0.5, 0.5 and 0.25 unprintable at
// the left and top, the size is 6.5 by 10 at x 0.75, y 0.25. Nothing is clamped, so margins wider
// than the page give a negative width, which HoldsAPlot refuses.
PrintLayout printLayout(double pageWidth, double pageHeight, const double margins[4],
                        double unprintableLeft, double unprintableTop) {
    PrintLayout l;
    l.width = pageWidth - margins[0] - margins[1];
    l.height = pageHeight - margins[2] - margins[3];
    l.x = float(margins[0] - unprintableLeft);
    l.y = float(margins[2] - unprintableTop);
    return l;
}

} // namespace plots
