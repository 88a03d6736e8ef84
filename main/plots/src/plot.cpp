/*
 * Wraps one kernel plot object together with its channels, its type word and an optional window.
 * Load makes the object and attaches the channels itself, while after CreatePlotObject a call to
 * InitChannels must follow. Show then applies the defaults and opens the window, and Draw has the
 * kernel paint on that window's surface. Properties go by key and axis element through GetValue
 * and SetValue, and the meaning of an element depends on the plot type. When a channel's file has
 * changed or cannot be read, Draw paints a message in place of the plot.
 */
#include "plots/plot.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "gdi/gdi.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot_services.h"
#include "plots/workspace_options.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

extern "C" {
#include "keloapi.h"
}

namespace plots {

namespace {

// Object variable not set: a window member used before Show or after close.
constexpr int32_t errNoWindow = 91;

// The word is what the plot stores as VBPlotType and what this class compares; kernelClass is what
// the kernel is asked to create. Two words can share a class, so the word cannot be recovered from
// the class alone.
struct TypeEntry {
    const char* word;
    const char* kernelClass;
};
// Index = tzPlotTypes value. A histogram is an OverPlot of histogram channels.
constexpr TypeEntry kTypes[] = {
    {"OverPlot", "Plot::OverPlot"},
    {"MultiPlot", "Plot::MultiPlot"},
    {"XYPlot", "Plot::XYPlot"},
    {"Histogram", "Plot::OverPlot"},
    {"XYXYOverPlot", "Plot::XYXYOverPlot"},
    {"XYXYMultiPlot", "Plot::XYXYMultiPlot"},
};

} // namespace

std::string typeWord(int32_t plotType) {
    // A number outside the table gives an empty word, for which plotClass finds no class and
    // CreatePlotObject returns false.
    if (plotType < 0 || plotType >= int32_t(std::size(kTypes)))
        return {};
    return kTypes[plotType].word;
}

std::string plotClass(const std::string& word) {
    for (const auto& t : kTypes)
        if (word == t.word)
            return t.kernelClass;
    return {};
}

bool isXYType(const std::string& word) {
    return word == "XYPlot" || word == "XYXYMultiPlot" || word == "XYXYOverPlot";
}

Plot::~Plot() {
    // The window closes first, while the channels and the plot object it draws still exist. The
    // selection is left before channels_ is released, since leaveSelection walks that list, and
    // the kernel object goes last.
    CloseWindow();
    try {
        leaveSelection();
    } catch (...) {
        // Ending: the selection is the program's and goes with it.
    }
    channels_.reset();
    // A plot object deleted by Delete is gone already: the wrapper knows.
    try {
        if (obj_ && obj_->Handle() && obj_->owned())
            obj_->Delete();
    } catch (const vb::Error&) {
        // Deleted behind the wrapper's back: nothing left to free.
    }
}

// Raises error 91 rather than dereferencing a null wrapper, so callers need not test the result.
objects::keloObject& Plot::obj() {
    if (!obj_)
        vb::raise(errNoWindow);
    return *obj_;
}

PlotWindow& Plot::window() {
    if (!window_)
        vb::raise(errNoWindow);
    return *window_;
}

// A missing wrapper raises through obj(), but a wrapper without a handle gives an empty Variant.
// The typed readers below turn that into an empty text, 0 or false.
vb::Variant Plot::GetValue(const std::string& key, int32_t e) {
    auto& o = obj();
    if (!o.Handle())
        return {};
    return o.value(key, e);
}

// Without a handle the value is dropped silently, so a setter used too early has no effect.
void Plot::SetValue(const std::string& key, int32_t e, const vb::Variant& value) {
    auto& o = obj();
    if (o.Handle())
        o.setValue(key, e, value);
}

std::string Plot::text(const std::string& key, int32_t e) {
    vb::Variant v = GetValue(key, e);
    return v.isEmpty() ? std::string() : vb::CStr(v);
}

double Plot::number(const std::string& key, int32_t e) {
    vb::Variant v = GetValue(key, e);
    return v.isEmpty() ? 0.0 : vb::CDbl(v);
}

bool Plot::flag(const std::string& key, int32_t e) {
    vb::Variant v = GetValue(key, e);
    return !v.isEmpty() && vb::CBool(v);
}

int32_t Plot::PointSize(int32_t axis) {
    vb::Variant v = GetValue("PointSize", axis);
    return v.isEmpty() ? 0 : vb::CLng(v);
}

int16_t Plot::NumDivs(int32_t axis) {
    vb::Variant v = GetValue("NumDivs", axis);
    return v.isEmpty() ? 0 : int16_t(vb::CLng(v));
}

int16_t Plot::NumDP(int32_t axis) {
    vb::Variant v = GetValue("NumDP", axis);
    return v.isEmpty() ? 0 : int16_t(vb::CLng(v));
}

int32_t Plot::Transformation(int32_t axis) {
    return obj().IndexFromLimits("Transformation", text("Transformation", axis)) - 1;
}

// A value other than these two changes nothing.
void Plot::setTransformation(int32_t axis, int32_t value) {
    if (value == axisLinear)
        SetValue("Transformation", axis, std::string("LINEAR"));
    else if (value == axisLog10)
        SetValue("Transformation", axis, std::string("LOG10"));
}

// In an XYXYOverPlot each axis has its own pair of elements: axis 1 uses 0 for X and 1 for Y, axis
// 2 uses 2 and 3. In the other types X is element 0 for every axis and Y is the axis number
// itself. The arithmetic is 64-bit, so doubling a large axis does not overflow.
int64_t Plot::xElement(int32_t axis) const {
    return plotType_ == "XYXYOverPlot" ? 2 * (int64_t(axis) - 1) : 0;
}

int64_t Plot::yElement(int32_t axis) const {
    return plotType_ == "XYXYOverPlot" ? 2 * int64_t(axis) - 1 : axis;
}

// Without a kernel object nothing is checked, in keeping with GetValue and SetValue, which have no
// element to reach then.
void Plot::RequireAxisElement(int64_t e) {
    if (obj().Handle() != 0 && (e < 0 || e >= kMostAxes))
        vb::raise(vb::errSubscriptOutOfRange);
}

void Plot::setAutoscaleAll(const std::string& mode) {
    for (int i = 0; i < NumAxes(); ++i) {
        setAutoscale(i, mode);
        if (mode != "OFF") {
            setAutoNumDivs(i, true);
            setAutoNumDP(i, true);
        }
    }
    // Element 0 is the shared X axis of these types and goes back to OFF, so its limits hold while
    // the Y axes scale. With four axes and DATA, elements 1 to 3 end as DATA and 0 as OFF.
    if (plotType_ == "OverPlot" || plotType_ == "MultiPlot")
        setAutoscale(0, "OFF");
}

int32_t Plot::lastAxis() {
    const int32_t axes = NumAxes();
    int32_t last = channelCount();
    // Walks down until both elements of the axis exist. An XYXYOverPlot with 4 channels and 4 axes
    // starts at 4 (elements 6 and 7), passes 3 (4 and 5) and stops at 2 (2 and 3); a result of 0
    // means that none fits.
    while (last > 0 && (xElement(last) >= axes || yElement(last) >= axes))
        --last;
    return last;
}

// Percentages of the main window's inner size going in, twips coming out.
int32_t Plot::Left() {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(vb::roundHalfEven(window().left()));
}
// Only the left edge is replaced; the other three values are passed back as the window reports
// them. The other geometry setters work alike.
void Plot::setLeft(int32_t percent) {
    auto& w = window();
    w.setGeometry(requireServices().mainInnerWidth() * percent / 100, w.top(), w.width(),
                  w.height());
}
int32_t Plot::Width() {
    return int32_t(vb::roundHalfEven(window().width()));
}
void Plot::setWidth(int32_t percent) {
    auto& w = window();
    w.setGeometry(w.left(), w.top(), requireServices().mainInnerWidth() * percent / 100,
                  w.height());
}
int32_t Plot::Top() {
    return int32_t(vb::roundHalfEven(window().top()));
}
void Plot::setTop(int32_t percent) {
    auto& w = window();
    w.setGeometry(w.left(), requireServices().mainInnerHeight() * percent / 100, w.width(),
                  w.height());
}
int32_t Plot::Height() {
    return int32_t(vb::roundHalfEven(window().height()));
}
void Plot::setHeight(int32_t percent) {
    auto& w = window();
    w.setGeometry(w.left(), w.top(), w.width(),
                  requireServices().mainInnerHeight() * percent / 100);
}

void Plot::SetFocus() {
    auto& w = window();
    // A hidden window is skipped, but a missing one has already raised error 91 in window().
    if (w.visible())
        w.setFocus();
}

void Plot::ZOrder(int16_t position) {
    auto& w = window();
    if (w.visible())
        w.zOrder(position);
}

bool Plot::CreatePlotObject(const std::string& type) {
    plotType_ = type;
    obj_ = std::make_shared<objects::keloObject>();
    const std::string kernelClass = plotClass(type);
    // An unknown word, a failed Create and a missing handle end here alike; plotType_ and obj_
    // have been replaced by then.
    if (kernelClass.empty() || !obj_->Create(kernelClass) || !obj_->Handle())
        return false;
    // Stored in the object so that Load and Clone can tell a Histogram from an OverPlot, which
    // share a kernel class.
    SetValue("VBPlotType", -1, plotType_);
    DefaultFont = workspaceText("PlotFont");
    return true;
}

void Plot::InitChannels() {
    channels_ = std::make_shared<objects::ChannelsCollection>();
    // Call this after obj_ has its handle, which the collection is initialised with.
    channels_->Init(vb::Variant(int32_t(Handle())));
}

void Plot::applyFonts(int32_t count) {
    const FontParts font = parseFont(DefaultFont);
    for (int32_t e = 0; e < count; ++e) {
        setFont(e, DefaultFont);
        setFaceName(e, font.name);
        setPointSize(e, font.size);
    }
}

// Runs on each Show of a plot that is not Loaded, and again from ApplyDefaultFont, so it resets
// scaling that was changed in between. channels_ must be set, as it is used without a test.
void Plot::ApplyPlotDefaults() {
    const int32_t n = channelCount();
    if (plotType_ == "OverPlot" || plotType_ == "MultiPlot") {
        // An upper X limit of 0 is taken to mean that no range was given.
        if (channels_->XUpper() == 0) {
            setAutoscale(0, "DATA");
        } else {
            setXLower(0, channels_->XLower());
            setXUpper(0, channels_->XUpper());
            setAutoscale(0, "OFF");
        }
    }
    setCrossHairDateTimeFlag(workspaceFlag("CrossHairDateTimeFlag"));
    setTitleChanOnlyFlag(workspaceFlag("TitleChanOnlyFlag"));
    // Both ends are included, and an axis already OFF is left alone. The rest get USER and then,
    // when AutoscalePlot is set, DATA.
    auto scaleAxes = [this](int32_t from, int32_t to) {
        for (int32_t i = from; i <= to; ++i)
            if (Autoscale(i) != "OFF") {
                setAutoscale(i, "USER");
                if (AutoscalePlot)
                    setAutoscale(i, "DATA");
            }
    };
    int32_t fonts = 0;
    if (plotType_ == "OverPlot") {
        scaleAxes(1, n);
        fonts = n + 1;
    } else if (plotType_ == "MultiPlot") {
        // Done only with more channels than sub plots: 6 channels and a MaxSubPlots of 4 give the
        // calls for 0 to 3.
        if (n > MaxSubPlots)
            for (int32_t s = 0; s < MaxSubPlots; ++s)
                SubPlotOrder(s, s);
        scaleAxes(1, n);
        fonts = n + 1;
    } else if (isXYType(plotType_)) {
        // XY types have no shared X element ahead of the channels, so the elements run from 0:
        // three channels use 0 to 2, where an OverPlot of three uses 0 to 3.
        scaleAxes(0, n - 1);
        fonts = n;
    } else if (plotType_ == "Histogram") {
        setHistogramDisplay(workspaceHistogramDisplay(*this));
        setHistHAngle(workspaceNumber("3DHistHAngle"));
        setHistVAngle(workspaceNumber("3DHistVAngle"));
        setHistZMax(0);
    }
    applyFonts(fonts);
    // This has the last word on element 0, whatever the branches above chose: DATA, unless the
    // channels carry X limits and the type is not an XY one.
    setAutoscale(0, "DATA");
    if ((channels_->XLower() != 0 || channels_->XUpper() != 0) && !isXYType(plotType_))
        setAutoscale(0, "OFF");
}

bool Plot::ApplyDefaultFont() {
    // One more than the channels covers the X element too. For a Histogram this is the only place
    // that sets the fonts, as ApplyPlotDefaults leaves its count at 0.
    applyFonts(channelCount() + 1);
    ApplyPlotDefaults();
    return true;
}

bool Plot::Show() {
    // A Plot made with New has neither; its window would have nothing to draw.
    if (!obj_ || !obj_->Handle() || !channels_)
        throw vb::Error(errNoWindow, "Tazmero",
                        "The plot has no plot object to show: make it with Plots.Add or "
                        "Plots.Load.");
    // AutoscalePlot and MaxSubPlots have to be read before ApplyPlotDefaults, which uses both.
    AutoscalePlot = workspaceFlag("Autoscale");
    if (!window_)
        window_ = makeWindow(shared_from_this());
    MaxSubPlots = int32_t(workspaceNumber("MaxSubPlots"));
    // A plot with Loaded set keeps the settings it came with.
    if (!Loaded)
        ApplyPlotDefaults();
    Caption.clear();
    for (const auto& c : channels_->members())
        Caption +=
            vb::CStr(c->property("filename")) + "-" + vb::CStr(c->property("ChanName")) + " ";
    if (!window_)
        return true; // nowhere to show it: a quiet run keeps the plot for scripts
    window_->setTitle("[Active] " + Caption);
    // A stored geometry is applied once, before the window shows, so the
    // first draw is made at its size; later resizes are the user's.
    const double left = vb::CDbl(GetValue("Position", 0));
    const double width = vb::CDbl(GetValue("Position", 1));
    const double top = vb::CDbl(GetValue("Position", 2));
    const double height = vb::CDbl(GetValue("Position", 3));
    // A width or height of 0 counts as no stored geometry, and the window keeps its own.
    if (width != 0 && height != 0)
        window_->setGeometry(left, top, width, height);
    window_->show();
    return true;
}

// Sets only the wrapper's handle. The type word and the channels stay as they were, so a new Plot
// still needs InitChannels before Show accepts it.
void Plot::setHandle(int32_t handle) {
    if (!obj_)
        obj_ = std::make_shared<objects::keloObject>();
    obj_->setHandle(KeloHandle(handle));
}

void Plot::Delete() {
    leaveSelection();
    // The wrapper records that its object is gone, so the end of the Plot
    // does not delete it a second time.
    obj().Delete();
}

void Plot::leaveSelection() {
    // The channels wrap the elements of the plot object's list: a selection
    // that kept them after the object is deleted would call dead objects.
    auto* shell = objects::context().shell;
    if (!shell || !channels_)
        return;
    for (const auto& channel : channels_->members())
        shell->ChannelRemoved(*channel);
}

bool Plot::Load(const std::string& file) {
    // The old wrapper is replaced even when the load then fails.
    obj_ = std::make_shared<objects::keloObject>();
    if (!obj_->Load(file) || !obj_->Handle())
        return false;
    // Loaded is not touched here, though Show relies on it to leave the file's settings alone.
    plotType_ = text("VBPlotType", -1);
    InitChannels();
    // An XY plot without channels has no axis, so no font element.
    DefaultFont = NumAxes() > 0 ? Font(0) : std::string();
    return true;
}

bool Plot::Save(const std::string& file) {
    // The type and the window position go into the object before it is written, so that the file
    // holds them for Load and the next Show.
    SetValue("VBPlotType", -1, plotType_);
    SavePosition();
    // Written beside the file first, so a failure can say why and the old
    // file stays whole; refused over the file of its own channels.
    return writeTellingOnce(file, [&](std::string& reason) {
        return objects::modKELOapi::SaveObjectReplacing(KeloHandle(Handle()), file, &reason);
    });
}

bool Plot::Draw() {
    if (!window_)
        return false;
    // Resets the flag on each way out, exceptions included; DrawInPicture tests it and gives up
    // while it is set.
    struct Busy {
        bool& flag;
        ~Busy() { flag = false; }
    } busy{AlreadyPlotting};
    AlreadyPlotting = true;
    int width = 0, height = 0;
    const int32_t surface = window_->surface(width, height);
    if (!surface)
        return false;
    gdi::clearSurface(surface);
    // Asked before the kernel draws: with a changed file keloPlotDraw is not called at all.
    showsUnreadable_ = readsChangedDataFile();
    bool drawn = true;
    if (showsUnreadable_) {
        std::vector<std::string> lines;
        for (const std::string& file : channels_->ChangedFiles())
            lines.push_back("'" + file + "' was removed or changed on disk after they were read.");
        drawUnreadable(surface, width, height, lines);
    } else {
        drawn = keloPlotDraw(KeloHandle(Handle()), 0, width, 0, height, surface) != 0;
    }
    // A channel its file could not give (the kernel has told the user which
    // file and why): the window says so and stays, and so the plot keeps its
    // place in the workspace, drawn again when the file reads again.
    if (!drawn && keloObjectCallSub(KeloHandle(Handle()), "ReadRefused") == 1) {
        // Wipes whatever the failed draw had already painted.
        gdi::clearSurface(surface);
        std::vector<std::string> lines;
        for (const std::string& file : channelFiles())
            lines.push_back("'" + file +
                            "' does not give them as they were read; the message says why.");
        drawUnreadable(surface, width, height, lines);
        // Reported as drawn, so the caller does not take the plot for a failed one.
        showsUnreadable_ = drawn = true;
    }
    window_->surfaceChanged();
    return drawn;
}

std::vector<std::string> Plot::channelFiles() const {
    std::vector<std::string> files;
    if (!channels_)
        return files;
    for (const auto& channel : channels_->members()) {
        const std::string path = channel->text("FilePath");
        // Each path is listed once, in order of first use, even when several channels share a
        // file.
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    return files;
}

void Plot::drawUnreadable(int32_t surface, int width, int height,
                          const std::vector<std::string>& reasons) const {
    QPainter* painter = gdi::surfacePainter(surface);
    if (!painter)
        return;
    QStringList lines{QStringLiteral("The channels of this plot cannot be read:")};
    for (const std::string& reason : reasons)
        lines << QString::fromStdString(reason);
    // The frame is inset by 8 pixels and the text by 8 more: a 400 by 300 surface gets a frame
    // area of 384 by 284 and a text area of 368 by 268.
    const QRect area = QRect(0, 0, width, height).adjusted(8, 8, -8, -8);
    painter->save();
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(area);
    painter->drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                      lines.join('\n'));
    painter->restore();
}

std::function<void()> Plot::onChangedDataFile;

bool Plot::readsChangedDataFile() const {
    // A paint is no place for the kernel's refusal: the program asks, later.
    if (!channels_ || channels_->ChangedFiles().empty())
        return false;
    // Called on each paint that finds a changed file, so the hook has to cope with repeated calls;
    // it may also be unset.
    if (onChangedDataFile)
        onChangedDataFile();
    return true;
}

void Plot::DrawInPicture(int32_t surface, int width, int height) {
    // A call made during another draw returns at once. With a changed file nothing is painted
    // below, not even the message that Draw shows.
    if (AlreadyPlotting)
        return;
    struct Busy {
        bool& flag;
        ~Busy() { flag = false; }
    } busy{AlreadyPlotting};
    AlreadyPlotting = true;
    if (!readsChangedDataFile())
        keloPlotDraw(KeloHandle(Handle()), 0, width, 0, height, surface);
}

std::shared_ptr<Plot> Plot::Clone() {
    auto copy = obj().Clone();
    if (!copy || !copy->Handle())
        return nullptr;
    // The copy gets its own channel collection over its own kernel object. The window, Caption,
    // DefaultFont and Loaded are not carried over.
    auto plot = std::make_shared<Plot>();
    plot->obj_ = copy;
    plot->plotType_ = plot->text("VBPlotType", -1);
    plot->InitChannels();
    return plot;
}

void Plot::CloseWindow() {
    if (!window_)
        return;
    // Moved out before unload, so that window_ is already empty if closing leads back to this
    // method.
    auto w = std::move(window_);
    try {
        w->unload();
    } catch (...) {
        // Closing a window that is going anyway: nothing to report.
    }
}

void Plot::SavePosition() {
    if (!window_)
        return;
    // Stored as left, width, top, height, the order in which Show reads them.
    SetValue("Position", 0, float(window_->left()));
    SetValue("Position", 1, float(window_->width()));
    SetValue("Position", 2, float(window_->top()));
    SetValue("Position", 3, float(window_->height()));
}

// The prefix goes into the window title alone; Caption stays without it, so the plain title can be
// put back.
void Plot::MarkActive(bool active) {
    auto& w = window();
    if (active) {
        w.setTitle("[Active] " + Caption);
        w.MakeMeSelected();
    } else {
        w.setTitle(Caption);
    }
}

} // namespace plots
