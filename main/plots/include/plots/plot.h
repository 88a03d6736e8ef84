// Plot: one plot of the program. It ties a Kelo plot object (every drawing
// setting, the channel list; what a *.PLT file holds), a ChannelsCollection
// bound to that object's "Channels", and the plot's window once Show made it.
//
// Ownership: the plot object is owned by the Plot (deleted when the Plot
// ends) unless it was deleted before; the window is owned too and closed by
// CloseWindow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/channels_collection.h"
#include "objects/kelo_object.h"
#include "plots/plot_window.h"

namespace plots {

enum tzPlotTypes {
    plotOverPlot = 0,
    plotMultiPlot = 1,
    plotXYPlot = 2,
    plotHistogram = 3,
    plotXYXYOver = 4,
    plotXYXYMulti = 5
};
enum tzTransformationType { axisLinear = 0, axisLog10 = 1 };

// The type word of a tzPlotTypes value, "" for any other value.
std::string typeWord(int32_t plotType);
// The kernel class of a type word ("Plot::OverPlot" ...), "" for an unknown word.
std::string plotClass(const std::string& typeWord);
bool isXYType(const std::string& typeWord);

// Where a picture lands on the page, in inches: the page less the margins,
// placed at the left and top margins less the printer's unprintable margins.
struct PrintLayout {
    double width = 0, height = 0, x = 0, y = 0;
};
PrintLayout printLayout(double pageWidth, double pageHeight, const double margins[4],
                        double unprintableLeft, double unprintableTop);

class Plot : public vb::Object, public std::enable_shared_from_this<Plot> {
  public:
    ~Plot() override;
    std::string className() const override { return "Plot"; }

    bool AutoscalePlot = false;
    int32_t MaxSubPlots = 4;
    double HLXLower = 0, HLXUpper = 0, HLYLower = 0, HLYUpper = 0;
    std::string DefaultFont, Caption, ParentKey, Key;
    bool Loaded = false, AlreadyPlotting = false;
    // Told when a draw found that a data file of the plot's channels changed
    // on disk; the program then asks the user what to do.
    static std::function<void()> onChangedDataFile;
    int32_t ZoomExitMode = 0;

    // The wrapper of the plot object; an automation error when there is none.
    objects::keloObject& obj();
    std::shared_ptr<objects::keloObject> objRef() const { return obj_; }
    void setObj(std::shared_ptr<objects::keloObject> o) { obj_ = std::move(o); }
    std::shared_ptr<objects::ChannelsCollection> Channels() const { return channels_; }
    const std::string& PlotType() const { return plotType_; }
    void setPlotType(std::string type) { plotType_ = std::move(type); }

    // Per-axis settings; Axis is the element of the plot object.
    std::string title(int32_t axis) { return text("Title", axis); }
    void setTitle(int32_t axis, const std::string& v) { SetValue("Title", axis, v); }
    std::string DrawStyle(int32_t axis) { return text("DrawStyle", axis); }
    void setDrawStyle(int32_t axis, const std::string& v) { SetValue("DrawStyle", axis, v); }
    int32_t PointSize(int32_t axis);
    void setPointSize(int32_t axis, int32_t v) { SetValue("PointSize", axis, v); }
    std::string FaceName(int32_t axis) { return text("FaceName", axis); }
    void setFaceName(int32_t axis, const std::string& v) { SetValue("FaceName", axis, v); }
    std::string Font(int32_t axis) { return text("Font", axis); }
    void setFont(int32_t axis, const std::string& v) { SetValue("Font", axis, v); }
    std::string AxisLabel(int32_t axis) { return text("Label", axis); }
    void setAxisLabel(int32_t axis, const std::string& v) { SetValue("Label", axis, v); }
    std::string Autoscale(int32_t axis) { return text("AutoScale", axis); }
    void setAutoscale(int32_t axis, const std::string& v) { SetValue("AutoScale", axis, v); }
    bool AutoNumDP(int32_t axis) { return flag("AutoNumDP", axis); }
    void setAutoNumDP(int32_t axis, bool v) { SetValue("AutoNumDP", axis, v); }
    bool AutoNumDivs(int32_t axis) { return flag("AutoNumDivs", axis); }
    void setAutoNumDivs(int32_t axis, bool v) { SetValue("AutoNumDivs", axis, v); }
    int16_t NumDivs(int32_t axis);
    void setNumDivs(int32_t axis, int16_t v) { SetValue("NumDivs", axis, int32_t(v)); }
    int16_t NumDP(int32_t axis);
    void setNumDP(int32_t axis, int16_t v) { SetValue("NumDP", axis, int32_t(v)); }
    int32_t Transformation(int32_t axis);
    void setTransformation(int32_t axis, int32_t value);

    // X and Y limits with the element mapping of the plot type.
    double XLower(int32_t axis) { return number("Min", int32_t(xElement(axis))); }
    void setXLower(int32_t axis, double v) { SetValue("Min", int32_t(xElement(axis)), v); }
    double XUpper(int32_t axis) { return number("Max", int32_t(xElement(axis))); }
    void setXUpper(int32_t axis, double v) { SetValue("Max", int32_t(xElement(axis)), v); }
    double YLower(int32_t axis) { return number("Min", int32_t(yElement(axis))); }
    void setYLower(int32_t axis, double v) { SetValue("Min", int32_t(yElement(axis)), v); }
    double YUpper(int32_t axis) { return number("Max", int32_t(yElement(axis))); }
    void setYUpper(int32_t axis, double v) { SetValue("Max", int32_t(yElement(axis)), v); }
    // Every axis to mode ("DATA", "USER" or "OFF"); the shared X axis of an
    // OverPlot or MultiPlot keeps its range. "OFF" freezes the limits only:
    // fixed divisions would put the ticks at the frozen limits, so the axis
    // numbers would turn into the data's extremes.
    void setAutoscaleAll(const std::string& mode);
    // The last axis i (from 1) whose X and Y elements the plot object has:
    // the number of channels, less where an XY type has fewer Y axes.
    int32_t lastAxis();
    int32_t NumAxes() { return PropertySize("Max", -1); }
    // The element of the per-axis lists that the X or Y limits of `axis` use.
    int64_t xElement(int32_t axis) const;
    int64_t yElement(int32_t axis) const;
    // The most axes a plot has: its options grid shows one row per axis, and
    // counts its rows in 16 bits.
    static constexpr int64_t kMostAxes = 32767;
    // Raises "Subscript out of range" when element e of the per-axis lists is
    // an axis no plot can have (below 0, or kMostAxes and past): the lists
    // would grow to reach it. Any other element is the plot object's to
    // answer, also before its channel is added. A plot without a plot object
    // reads and writes nothing.
    void RequireAxisElement(int64_t e);

    std::string HistogramDisplay() { return text("HistogramDisplay", -1); }
    void setHistogramDisplay(const std::string& v) { SetValue("HistogramDisplay", -1, v); }
    double HistHAngle() { return number("3DHistHAngle", -1); }
    void setHistHAngle(double v) { SetValue("3DHistHAngle", -1, v); }
    double HistVAngle() { return number("3DHistVAngle", -1); }
    void setHistVAngle(double v) { SetValue("3DHistVAngle", -1, v); }
    double HistZMax() { return number("3DHistZMax", -1); }
    void setHistZMax(double v) { SetValue("3DHistZMax", -1, v); }
    double XCrossHair() { return number("XCrossHair1", -1); }
    void setXCrossHair(double v) { SetValue("XCrossHair1", -1, v); }
    double XCrossHair2() { return number("XCrossHair2", -1); }
    void setXCrossHair2(double v) { SetValue("XCrossHair2", -1, v); }
    double YCrossHair(int32_t axis) { return number("YCrossHair1", axis); }
    double YCrossHair2(int32_t axis) { return number("YCrossHair2", axis); }
    bool CrossHairDateTimeFlag() { return flag("CrossHairDateTimeFlag", -1); }
    void setCrossHairDateTimeFlag(bool v) { SetValue("CrossHairDateTimeFlag", -1, v); }
    bool TitleChanOnlyFlag() { return flag("TitleChanOnlyFlag", -1); }
    void setTitleChanOnlyFlag(bool v) { SetValue("TitleChanOnlyFlag", -1, v); }
    std::string Version() { return text("Version", -1); }
    void setVersion(const std::string& v) { SetValue("Version", -1, v); }

    // Window members: an automation error before Show and after CloseWindow.
    void SetHighlightedRegion() { window().SetHighlightedRegion(); }
    bool Highlighted() { return window().hilite(); }
    void SetSelectedItems() { window().MakeMeSelected(); }
    bool CrossHairs() { return window().crosshair(); }
    int32_t Left();
    void setLeft(int32_t percent);
    int32_t Width();
    void setWidth(int32_t percent);
    int32_t Top();
    void setTop(int32_t percent);
    int32_t Height();
    void setHeight(int32_t percent);
    bool Visible() { return window().visible(); }
    void setVisible(bool v) { window().setVisible(v); }
    void SetFocus();
    void ZOrder(int16_t position);

    // Makes the window once and shows it; "Object variable not set", and no
    // window, for a Plot without a plot object (one made with New).
    bool Show();
    void Refresh() { Draw(); }
    int32_t Handle() const { return obj_ ? int32_t(obj_->Handle()) : 0; }
    // Wraps an existing plot object; a handle the wrapper held is dropped, not deleted.
    void setHandle(int32_t handle);
    void Delete();
    bool Load(const std::string& file);
    // Saves the plot object (a plot script) to `file`; a save refused or
    // failed is told in one box, naming the file. True when it was written.
    bool Save(const std::string& file);
    void Clear(const std::string& prop) { obj().Clear(prop); }

    // Output (files, clipboard, printer).
    void PrintPlot();
    // The least width and height of a printed plot's data area, in inches:
    // below it an axis's numbers, each a line of text high, lie over each
    // other (seven lines of a 10-point font take an inch).
    static constexpr double kLeastPlotAreaInches = 1.0;
    // After a draw into `picture` of width x height inches: its data area
    // is at least kLeastPlotAreaInches each way.
    bool HoldsAPlot(const std::string& picture, double widthInches, double heightInches);
    void MetaFileToClipboard(double width, double height, const std::string& scaleMode);
    bool Metafile(const std::string& file, double width, double height,
                  const std::string& scaleMode);
    void BitmapToClipboard(double width, double height, const std::string& scaleMode);
    bool Bitmap(const std::string& file, double width, double height, const std::string& scaleMode);
    // A one-page PDF of the plot, width x height inches.
    bool Pdf(const std::string& file, double width, double height);
    // The last output to a file failed in its draw, whose failure the kernel
    // has told the user (a channel that cannot be read names its file).
    bool OutputNotDrawn() const { return outputNotDrawn_; }

    // For the plot subsystem and the main window.
    bool CreatePlotObject(const std::string& type);
    void InitChannels();
    void ApplyPlotDefaults();
    bool ApplyDefaultFont();
    // Draws the plot into its window. A plot whose channels cannot be read
    // (their data file was removed or changed on disk) shows why instead of
    // its traces, which is no failure: the window stays.
    bool Draw();
    // The last Draw showed why the channels cannot be read.
    bool ShowsUnreadable() const { return showsUnreadable_; }
    // Draws into a surface of the caller's; nothing while a draw is in progress.
    void DrawInPicture(int32_t surface, int width, int height);
    std::shared_ptr<Plot> Clone();
    void CloseWindow();
    void SavePosition();
    void MarkActive(bool active);
    std::string EditAllowed() { return window().EditAllowed(); }
    PlotWindow* Window() const { return window_.get(); }
    void SubPlotOrder(int32_t slot, int32_t value) { SetValue("SubPlotOrder", slot, value); }
    double AxisMin(int32_t e) { return number("Min", e); }
    double AxisMax(int32_t e) { return number("Max", e); }
    std::string TransformationText(int32_t e) { return text("Transformation", e); }
    int32_t PlotAreaTop() { return int32_t(vb::CLng(GetValue("Top", -1))); }
    int32_t PlotAreaBottom() { return int32_t(vb::CLng(GetValue("Bottom", -1))); }
    int32_t PlotAreaLeft() { return int32_t(vb::CLng(GetValue("Left", -1))); }
    int32_t PlotAreaRight() { return int32_t(vb::CLng(GetValue("Right", -1))); }
    vb::Variant GetValue(const std::string& key, int32_t e);
    void SetValue(const std::string& key, int32_t e, const vb::Variant& value);
    int32_t PropertySize(const std::string& key, int32_t e) { return obj().size(key, e); }

  private:
    // The plot object is about to be deleted: the channel selection lets go
    // of its channels.
    void leaveSelection();
    // True, and the program told, when a channel's data file changed on disk.
    bool readsChangedDataFile() const;
    void drawUnreadable(int32_t surface, int width, int height,
                        const std::vector<std::string>& reasons) const;
    // The data files of the plot's channels, each once.
    std::vector<std::string> channelFiles() const;
    PlotWindow& window();
    std::string text(const std::string& key, int32_t e);
    double number(const std::string& key, int32_t e);
    bool flag(const std::string& key, int32_t e);
    int32_t channelCount() const { return channels_ ? channels_->Count() : 0; }
    void applyFonts(int32_t count);
    void drawCrossHairsInto(int32_t surface);
    // Draws the plot and its cross-hairs into a document surface (SVG, PDF);
    // a draw that failed gives the surface up, so it writes no file.
    bool drawDocument(int32_t surface, int width, int height);
    // A write of the plot to `file`, told in one box when it fails: the
    // kernel's word, or the reason `write` gives where the kernel said nothing.
    bool writeTellingOnce(const std::string& file,
                          const std::function<bool(std::string& reason)>& write);
    // A picture of the plot written to `file` the same way; refused over its
    // own channels' file, and the lists and plots that showed the file read
    // it anew once it went through.
    bool writePicture(const std::string& file, const std::function<bool()>& write);

    std::shared_ptr<objects::keloObject> obj_;
    std::shared_ptr<objects::ChannelsCollection> channels_;
    std::unique_ptr<PlotWindow> window_;
    std::string plotType_;
    bool showsUnreadable_ = false;
    bool outputNotDrawn_ = false;
};

} // namespace plots
