#include "plots/plot_edits.h"

#include "analysis/analysis.h"
#include "analysis/analysis_services.h"
#include "analysis/run_flows.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/plot_services.h"
#include "plots/plots_collection.h"
#include "vbrt/conversions.h"
#include "vbrt/number_format.h"

namespace plots {

double LastScale = 0;
double LastOffset = 0;

namespace {

namespace api = objects::modKELOapi;

ScaleOffsetDialog& scaleOffsetDialog() {
    static ScaleOffsetDialog dialog;
    return dialog;
}

std::string kindOf(objects::Channel& c) {
    return vb::CStr(c.property("ChanType"));
}

// The analysis object of one edit run, deleted on every path out.
struct EditAnalysis {
    analysis::Analysis a;
    explicit EditAnalysis(const std::string& type) { created = a.Create(type); }
    ~EditAnalysis() { a.Delete(); }
    bool created = false;
};

// Adds a copy of the channel to the run's inputs. The copy records where its
// data came from, unless it is itself an edit's result: a chain of edits
// keeps pointing at the first source file.
void addWithProvenance(objects::ChannelsCollection& inputs,
                       const std::shared_ptr<objects::Channel>& channel, int32_t element) {
    inputs.Add(vb::Variant(vb::ObjectRef(channel)), vb::Variant(element));
    auto copy = inputs.Item(vb::Variant(inputs.Count()));
    if (!copy || copy->text("filename").substr(0, 7) == "TmpEdit")
        return;
    copy->setKeyword("OriginalFile", copy->text("FilePath"));
    copy->setKeyword("OriginalChanNum", std::to_string(vb::CLng(copy->property("channum"))));
}

// The next free TmpEdit name, cleared for writing; "" when the kernel would
// not delete what is there.
std::string freeEditFile() {
    const std::string file = analysis::NextFreeOutputName("TmpEdit");
    if (file.empty() || !analysis::requireServices().deleteFile(file))
        return {};
    return file;
}

// Runs the analysis; the kernel lets go of the file it wrote before the
// result is read back (the run puts its own files in place).
bool runEdit(analysis::Analysis& a) {
    objects::ProgressScope progress;
    return a.Run();
}

// Every channel of the result file into the plot. A plot's own list reads no
// files, so they come through a scratch list that is freed after.
void addFileChannels(Plot& plot, const std::string& file) {
    objects::ChannelsCollection scratch;
    scratch.Init();
    if (scratch.AddFile(file))
        for (const auto& c : scratch.members())
            plot.Channels()->Add(vb::Variant(vb::ObjectRef(c)));
    scratch.Delete();
}

bool refused(const std::string& text) {
    requireServices().messageBox(text);
    return true;
}

// The refusals of an edit of this plot, in their order; true when refused.
bool editRefused(Plot& plot) {
    if (plot.PlotType() == "Histogram")
        return refused("Cannot edit histogram channel");
    if (plot.PlotType() == "XYPlot")
        return refused("Cannot edit from XYPLot");
    for (const auto& c : plot.Channels()->members()) {
        if (c->IsBurst())
            return refused("Cannot edit Burst channels");
        if (kindOf(*c) == "MESSAGE")
            return refused("Cannot edit message channels.");
    }
    return false;
}

} // namespace

void setScaleOffsetDialog(ScaleOffsetDialog dialog) {
    scaleOffsetDialog() = std::move(dialog);
}

void EditDelete() {
    if (requireServices().plots().Active)
        EditRegion("DELETE", 0, 0);
}

void EditInterpolate() {
    if (requireServices().plots().Active)
        EditRegion("INTERPOLATE", 0, 0);
}

void EditPoke() {
    if (requireServices().plots().Active && AskScaleOffset("POKE"))
        EditRegion("POKE", LastScale, LastOffset);
}

void EditScaleOffset() {
    if (requireServices().plots().Active && AskScaleOffset("SCALEOFFSET"))
        EditRegion("SCALEOFFSET", LastScale, LastOffset);
}

void EditRegion(const std::string& operation, double scale, double offset) {
    PlotServices& services = requireServices();
    std::shared_ptr<Plot> old = services.plots().Active;
    if (!old || old->Channels()->Count() == 0 || editRefused(*old))
        return;
    const std::string file = freeEditFile();
    if (file.empty())
        return;
    EditAnalysis edit("ChannelEdit");
    if (!edit.created)
        return;
    auto& inputs = *edit.a.Channels();
    for (const auto& c : old->Channels()->members())
        addWithProvenance(inputs, c, vb::CLng(c->property("Element")));
    const KeloHandle h = KeloHandle(edit.a.Handle());
    auto selected = services.selectedChannels();
    api::SetPropString(h, "Output", "", -1, file);
    api::SetPropDouble(h, "XLower", "", 0, selected ? selected->XLower() : 0.0);
    api::SetPropDouble(h, "XUpper", "", 0, selected ? selected->XUpper() : 0.0);
    api::SetPropDouble(h, "Scale", "", 0, scale);
    api::SetPropDouble(h, "Offset", "", 0, offset);
    api::SetPropString(h, "Operation", "", 0, operation);
    if (!runEdit(edit.a))
        return;
    auto result = services.plots().AddByName(old->PlotType());
    if (!result)
        return;
    addFileChannels(*result, file);
    result->Show();
    CopyAxisSettings(*old, *result);
    result->Draw();
}

void CopyAxisSettings(Plot& source, Plot& target) {
    for (int32_t i = 0; i < source.NumAxes(); ++i) {
        // Axis 0, the X axis, keeps the new plot's range.
        if (i >= 1) {
            target.setYLower(i, source.YLower(i));
            target.setYUpper(i, source.YUpper(i));
        }
        target.setFaceName(i, source.FaceName(i));
        target.setPointSize(i, source.PointSize(i));
        target.setFont(i, source.Font(i));
        target.setDrawStyle(i, source.DrawStyle(i));
        target.setNumDivs(i, source.NumDivs(i));
        target.setNumDP(i, source.NumDP(i));
        target.setAxisLabel(i, source.AxisLabel(i));
    }
}

bool AskScaleOffset(const std::string& mode) {
    ScaleOffsetForm form;
    form.so = LastOffset;
    form.sf = LastScale;
    form.Mode = mode;
    if (auto& dialog = scaleOffsetDialog())
        dialog(form);
    if (!form.OK)
        return false;
    LastOffset = form.so;
    LastScale = form.sf;
    return true;
}

void AppendChannels() {
    PlotServices& services = requireServices();
    auto selected = services.selectedChannels();
    if (!selected || selected->Count() == 0)
        return;
    for (const auto& c : selected->members()) {
        if (kindOf(*c) == "HISTOGRAM" && refused("Cannot edit histogram channel"))
            return;
        if (c->IsBurst() && refused("Cannot edit Burst channels"))
            return;
    }
    const std::string file = freeEditFile();
    if (file.empty())
        return;
    EditAnalysis append("Append");
    if (!append.created)
        return;
    for (const auto& c : selected->members())
        addWithProvenance(*append.a.Channels(), c, vb::CLng(c->property("Element")));
    api::SetPropString(KeloHandle(append.a.Handle()), "Output", "", -1, file);
    if (!runEdit(append.a))
        return;
    auto plot = services.plots().Add(plotOverPlot);
    if (!plot)
        return;
    addFileChannels(*plot, file);
    plot->Show();
}

// frmScaleOffset

void ScaleOffsetForm::Activate() {
    if (sf == 0)
        sf = 1;
    if (Mode == "SCALEOFFSET") {
        Caption = "Scale and Offset Data";
        ScaleBoxVisible = true;
        ScaleLabel = "Scale";
        OffsetBoxAtScaleLabel = false;
        OffsetLabelVisible = true;
        ScaleText = vb::formatGeneral(sf);
    } else if (Mode == "POKE") {
        Caption = "Poke";
        ScaleBoxVisible = false;
        ScaleLabel = "Value to replace";
        OffsetBoxAtScaleLabel = true;
        OffsetLabelVisible = false;
    } else {
        return;
    }
    OffsetText = vb::formatGeneral(so);
}

std::string ScaleOffsetForm::Accept(const std::string& scaleText, const std::string& offsetText) {
    static const std::string invalid = "Must be valid numbers.";
    const bool poke = Mode == "POKE";
    if (!poke && !vb::IsNumeric(vb::Variant(scaleText)))
        return invalid;
    if (!vb::IsNumeric(vb::Variant(offsetText)))
        return invalid;
    // A poke carries no scale: the next scale-and-offset dialog offers 1.
    sf = poke ? 0 : vb::Val(scaleText);
    so = vb::Val(offsetText);
    OK = true;
    return {};
}

} // namespace plots
