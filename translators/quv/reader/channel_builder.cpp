// Building a channel reader: its kind from the schema tag, its keywords from
// the tags of the channel, its test and its dimensions, and its number of
// points without reading its blocks.
#include "quv_reader.h"

#include <cmath>

namespace quvreader {

namespace {

// A null handle gives an empty view. The view points into the string's own text, so it must not
// outlive that string.
std::string_view textOf(quv_handle string) {
    return string ? std::string_view(quv_string_text(string), size_t(quv_string_length(string)))
                  : std::string_view();
}

// An unknown or missing variant gives "", so histogramType then returns the bare prefix, such as
// "PVM_".
std::string variantName(std::string_view variant) {
    if (variant == "range_mean")
        return "RangeMean";
    if (variant == "range_only")
        return "RangeOnly";
    if (variant == "from_to")
        return "ToFrom";
    return "";
}

// The DM_HistType text of a data-mode tag value, or "" for none.
std::string histogramType(std::string_view value) {
    // Split at the first slash: "rainflow/from_to" gives the mode "rainflow" and the variant
    // "from_to", hence "RF_ToFrom". Without a slash the whole text is the mode.
    size_t slash = value.find('/');
    std::string_view mode = value.substr(0, slash);
    std::string_view variant = slash == std::string_view::npos ? "" : value.substr(slash + 1);
    if (mode == "time_at_level")
        return "TAL";
    if (mode == "peak_valley_matrix")
        return "PVM_" + variantName(variant);
    if (mode == "rainflow")
        return "RF_" + variantName(variant);
    if (mode == "message_log")
        return "N/A";
    return "";
}

// Compares handles, not text, which relies on equal strings of one context sharing a handle. A
// value that matches none of them leaves the type and flags as they were.
void classify(QuvChannelReader& c, const QuvTagNames& names, quv_handle value) {
    if (value == names.sequential.get()) {
        c.type = kTypeSequential;
    } else if (value == names.burst.get()) {
        c.type = kTypeSequential;
        c.burst = true;
    } else if (value == names.histogram.get()) {
        c.type = kTypeHistogram;
        c.histogramKind = true;
    } else if (value == names.rainflow.get()) {
        c.type = kTypeRainflow;
        c.histogramKind = true;
        c.rainflow = true;
    } else if (value == names.message.get()) {
        c.type = kTypeMessage;
        c.message = true;
    }
}

// Keeps the order of the text, since read() hands the values out by index. The first piece that is
// not a number ends the list, and the values before it stay.
void readResidue(QuvChannelReader& c, std::string_view text) {
    while (!text.empty()) {
        size_t used = 0;
        std::optional<double> v = parseDouble(text, &used);
        if (!v)
            break;
        c.residue.push_back(*v);
        text.remove_prefix(used);
    }
}

} // namespace

// The channel keeps a plain pointer to the file reader, which must outlive it. The caller has to
// check valid before using the result.
std::unique_ptr<QuvChannelReader> buildChannel(QuvFileReader& file, quv_handle channel) {
    auto c = std::make_unique<QuvChannelReader>();
    c->file = &file;
    c->name = QuvRef::retain(quv_get_name_s(channel));
    const QuvTagNames& names = *file.names;
    // Negative means no usable count. A tag that is missing, not a number or negative leads to the
    // last block being asked instead.
    double outputSamples = -1.0;

    QuvRef tags = QuvRef::own(quv_get_tags(channel));
    while (quv_handle tag = quv_iterator_next(tags.get())) {
        quv_handle id = quv_tag_get_id_s(tag);
        quv_handle value = quv_tag_get_value_s(tag);
        if (id == names.schema.get()) {
            classify(*c, names, value);
        } else if (id == names.datamodeType.get()) {
            std::string type = histogramType(textOf(value));
            if (!type.empty())
                c->keywords.storeText("DM_HistType", type);
        } else if (id == names.sampleRate.get()) {
            c->keywords.storeTagUnder("DM_AcquisitionRate", tag);
        } else if (id == names.outputSamples.get()) {
            if (std::optional<double> v = parseDouble(textOf(value)))
                outputSamples = *v;
        } else if (id == names.rainflowUnclosedCycles.get()) {
            readResidue(*c, textOf(value));
        }
        // Tags handled above are stored here too, so their original text stays available beside
        // the derived keyword.
        c->keywords.storeTag("quv_ch/", tag);
    }

    if (QuvRef test = QuvRef::own(quv_get_containing_test(channel))) {
        QuvRef testTags = QuvRef::own(quv_get_tags(test.get()));
        while (quv_handle tag = quv_iterator_next(testTags.get()))
            c->keywords.storeTag("quv_test/", tag);
    }

    QuvRef dimensions = QuvRef::own(quv_get_dimensions(channel));
    while (quv_handle dimension = quv_iterator_next(dimensions.get())) {
        // The count is raised only at the end of the loop, so the first dimension gets
        // "quv_dim_0/".
        std::string prefix = "quv_dim_" + std::to_string(c->dimensionCount) + "/";
        QuvRef dimensionTags = QuvRef::own(quv_get_tags(dimension));
        while (quv_handle tag = quv_iterator_next(dimensionTags.get()))
            c->keywords.storeTag(prefix, tag);
        // Only the scale of the first dimension is kept; its offset is dropped.
        if (c->dimensionCount == 0) {
            double offset = 0;
            quv_dimension_get_transform(dimension, &c->timeScale, &offset);
        }
        ++c->dimensionCount;
    }

    c->reportedDimensions = c->dimensionCount;
    if (c->histogramKind) {
        // Integer division rounding up: 3 stored dimensions are reported as 2, and 5 as 3.
        c->reportedDimensions = (c->dimensionCount + 1) / 2;
        c->histogram = QuvRef::own(quv_histogram_new(channel));
        // A histogram without dimensions has nothing to answer with; openReader leaves such a
        // channel out and names it in a message.
        if (quv_histogram_get_num_dims(c->histogram.get()) == 0)
            c->valid = false;
    } else if (c->message) {
        c->spigot = QuvRef::own(quv_attach_spigot(channel));
    } else {
        c->spigot = QuvRef::own(quv_attach_spigot(channel));
        // With transforms off, column 0 holds raw indices, which the point count below and
        // takeBlock need. takeBlock transforms each block itself once it has read the first index.
        quv_spigot_disable_transforms(c->spigot.get(), 1);
        // Seeking to -1 goes to the end and returns the number of blocks.
        int64_t blocks = quv_spigot_seek(c->spigot.get(), -1);
        // The points of a burst channel are not set here: buildBursts counts them on the first
        // positioning or read.
        if (c->burst) {
            c->reportedDimensions = c->dimensionCount - 1;
        } else if (outputSamples >= 0) {
            // Capped before the cast, because converting a double beyond the range of uint32_t is
            // undefined.
            c->points = uint32_t(std::min(std::trunc(outputSamples), 4294967295.0));
        } else if (blocks > 0) {
            quv_spigot_seek(c->spigot.get(), blocks - 1);
            quv_handle last = quv_spigot_get(c->spigot.get());
            // One value of the last block, which may describe millions of rows.
            uint32_t rows = last ? quv_output_get_rows(last) : 0;
            // Raw indices count from 0, so a last index of 99 gives 100 points, gaps between
            // blocks included. A NaN index fails the test below and gives 0.
            double x = rows > 0 ? std::trunc(quv_output_get_value(last, 0, rows - 1)) + 1 : 0;
            c->points = x > 0 ? uint32_t(std::min(x, 4294967295.0)) : 0;
        }
        // The steps above leave the spigot at the end, while a first read takes blocks from
        // wherever it stands.
        quv_spigot_seek(c->spigot.get(), 0);
    }
    return c;
}

} // namespace quvreader
