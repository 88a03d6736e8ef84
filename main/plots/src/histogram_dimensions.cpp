/*
 * Holds the choice of which axes and bins of a histogram to display, read from and written to the
 * channel's compression settings. The constructor turns the stored bin ranges into list positions,
 * setLower changes a range, and Accept checks the positions and writes bins back. When the
 * constructor cannot offer the choices it records a refusal, which Accept returns instead of
 * writing; an empty result from Accept means success.
 */
#include "plots/histogram_dimensions.h"

#include "objects/channel.h"
#include "objects/kelo_object.h"
#include "vbrt/conversions.h"

namespace plots {

namespace {

std::string general(const vb::Variant& v) {
    return vb::CStr(vb::Variant(vb::CDbl(v)));
}

} // namespace

HistogramDimensions::HistogramDimensions(objects::Channel& channel) {
    compression_ = channel.HistogramCompression();
    caption = "Dimension to Display for " + channel.text("ChanName");
    // NumDims counts one more than the axes: 3 gives two axes.
    const int32_t count = vb::CLng(channel.property("NumDims")) - 1;
    if (count > kMaxAxes) {
        refusal_ = "This histogram has " + std::to_string(count) + " axes; at most " +
                   std::to_string(kMaxAxes) + " can be shown.";
        return;
    }
    if (!compression_ || !compression_->Handle()) {
        refusal_ = "The histogram of " + channel.text("ChanName") + " has no compression settings.";
        return;
    }
    for (int32_t d = 1; d <= count; ++d) {
        Axis a;
        a.caption = vb::CStr(channel.dimensionProperty("Labels", d)) + " (" +
                    vb::CStr(channel.dimensionProperty("Units", d)) + ")";
        a.bins = channel.NumBins(d);
        // A bin's position in this list is its number plus one, since All Values stands first:
        // with 10 bins, uflw is bin 0 at position 1, #1 is at 2 and oflw, bin 11, is at 12.
        a.choices = {"All Values", "uflw"};
        for (int32_t b = 1; b <= a.bins; ++b)
            a.choices.push_back("#" + std::to_string(b) + " = " +
                                general(channel.dimensionProperty("LowerBinLimit", d, b)));
        a.choices.push_back("oflw = " +
                            general(channel.dimensionProperty("LowerBinLimit", d, a.bins + 1)));
        // A range never set is the whole range.
        const bool set =
            compression_->size("BinLowers") >= d && compression_->size("BinUppers") >= d;
        a.lower = set ? vb::CLng(compression_->value("BinLowers", d - 1)) : 0;
        a.upper = set ? vb::CLng(compression_->value("BinUppers", d - 1)) : a.bins + 1;
        const bool whole = a.lower == 0 && a.upper == a.bins + 1;
        a.lowerPosition = whole ? 0 : a.lower + 1;
        a.upperPosition = whole ? 0 : a.upper + 1;
        axes.push_back(std::move(a));
    }
    row = vb::CLng(compression_->value("RowDimension"));
    column = vb::CLng(compression_->value("ColumnDimension"));
    showBinLimits = vb::CBool(compression_->value("ShowBinLimits"));
}

void HistogramDimensions::setLower(int axis, int position) {
    // The upper end follows the lower one, so a new choice starts as a single bin.
    axes[std::size_t(axis)].lowerPosition = position;
    axes[std::size_t(axis)].upperPosition = position;
}

bool HistogramDimensions::upperShown(int axis) const {
    return rangeShown(axis) && axes[std::size_t(axis)].lowerPosition > 0;
}

std::string HistogramDimensions::Accept() {
    if (!refusal_.empty())
        return refusal_;
    // The axes are checked before the first setValue, so a refused choice leaves the settings as
    // they were.
    for (const Axis& a : axes)
        if (a.lowerPosition > 0 && a.upperPosition < a.lowerPosition)
            return "The upper bin of " + a.caption + " is below its lower bin.";
    compression_->setValue("ShowBinLimits", -1, showBinLimits);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        Axis& a = axes[i];
        if (rangeShown(int(i)) && a.lowerPosition > 0) {
            // Back from list position to bin number: position 4 is bin 3.
            a.lower = a.lowerPosition - 1;
            a.upper = a.upperPosition - 1;
        }
        compression_->setValue("BinLowers", int32_t(i), a.lower);
        compression_->setValue("BinUppers", int32_t(i), a.upper);
    }
    compression_->setValue("RowDimension", -1, int32_t(row));
    // A column equal to the row is stored as -1.
    compression_->setValue("ColumnDimension", -1, int32_t(column == row ? -1 : column));
    return {};
}

bool HistogramDimensions::AcceptProposal(objects::Channel& channel) {
    // Takes the stored ranges, or the whole range where none was set, without asking the user;
    // false when Accept gives a reason.
    return HistogramDimensions(channel).Accept().empty();
}

} // namespace plots
