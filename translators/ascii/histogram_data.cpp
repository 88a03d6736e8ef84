// Histogram channels: a labelled matrix of counts (one or two axes), or a
// sparse list of lines of cell positions and a count. Each axis of b bins has
// b + 2 cell positions: 0 the underflow, 1..b the bins, b + 1 the overflow.
#include "ascii_file.h"

#include "text/numbers.h"

namespace ascii {

namespace {

constexpr const char* kUnderflow = "uflw";

} // namespace

// Fills Cells and the bin edges from the current channel's matrix, starting where the record's
// reader stands. A sparse list, or a histogram without Cells, is just marked here; GetNextBinValue
// then reads its lines one at a time.
bool iflist_type::ReadHistogram() {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord& rec = *currentRecord();
    if (HeaderStyle == kOvixStyle || chan.SparceMatrix || rec.Cells.empty()) {
        rec.Loaded = true;
        chan.SparceMatrix = true;
        return true;
    }
    std::string_view line;
    Fields fields;
    auto cell = [&](int64_t index) -> float* {
        return index >= 0 && index < int64_t(rec.Cells.size()) ? &rec.Cells[size_t(index)]
                                                               : nullptr;
    };
    if (chan.NumDims == 2) {
        int32_t b = chan.bins(1);
        chan.NumPoints = b + 2;
        // e is the cell that the next line fills. It starts at 1, the first bin, and drops to 0 if
        // the first line is labelled as the underflow. With 3 bins, five lines from "uflw" on fill
        // cells 0 to 4. Lines without exactly two fields do not advance it.
        int32_t e = 1;
        for (int32_t i = 0; i < b + 2 && rec.Reader.nextLine(line); ++i) {
            fields.split(line);
            if (fields.count() != 2)
                continue;
            if (i == 0 && fields.text(1) == kUnderflow)
                e = 0;
            if (auto edge = ParseNumber(fields.text(1)))
                chan.setBinEdge(1, e, float(*edge));
            if (auto count = ParseNumber(fields.text(2)))
                if (float* c = cell(e))
                    *c = float(*count);
            ++e;
        }
    } else if (chan.NumDims == 3) {
        // r is the axis that runs down the rows and c the one along the columns; being 1 and 2 in
        // some order, they add up to 3.
        int32_t r = chan.ColumnIsDimension1 ? 2 : 1;
        int32_t c = 3 - r;
        int32_t br = chan.bins(r), bc = chan.bins(c);
        chan.NumPoints = (br + 2) * (bc + 2);
        if (!rec.Reader.nextLine(line)) {
            rec.Loaded = true;
            return true;
        }
        fields.split(line);
        int32_t s = fields.count();
        // f is the field that holds the first real bin: 3 when an underflow column stands before
        // it, otherwise 2. Field h therefore belongs to cell h - f + 1, so with f = 3 field 2 is
        // cell 0.
        int32_t f = s > bc && fields.text(2) == kUnderflow ? 3 : 2;
        for (int32_t h = f; h <= s; ++h)
            if (auto edge = ParseNumber(fields.text(h)))
                chan.setBinEdge(c, h - f + 1, float(*edge));
        int32_t lastRow = f == 3 ? br + 3 : br + 1;
        int32_t b2 = chan.bins(2);
        for (int32_t i = 2; i <= lastRow && rec.Reader.nextLine(line); ++i) {
            fields.split(line);
            // A row of another width is passed over, but i still advances, so the rows after it
            // keep their places.
            if (fields.count() != s)
                continue;
            int32_t row = i - f + 1;
            if (auto edge = ParseNumber(fields.text(1)))
                chan.setBinEdge(r, row, float(*edge));
            for (int32_t h = 2; h <= s; ++h) {
                int32_t column = h - f + 1;
                if (row < 0 || row > br + 1 || column < 0 || column > bc + 1)
                    continue;
                // Whatever the layout in the file, axis 1 is the outer index of Cells. With 3 bins
                // on axis 2, cell (2, 4) lies at 2 x 5 + 4 = 14.
                int64_t a1 = r == 1 ? row : column, a2 = r == 1 ? column : row;
                if (auto count = ParseNumber(fields.text(h)))
                    if (float* target = cell(a1 * (int64_t(b2) + 2) + a2))
                        *target = float(*count);
            }
        }
    }
    rec.Loaded = true;
    return true;
}

// Hands out one filled cell per call and returns 0 when there are no more. CurrentPoint is the
// cursor into a dense matrix; for a sparse list the reader's own position is the cursor.
int32_t iflist_type::GetNextBinValue(float* value, int32_t* indices, int32_t n) {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord* rec = currentRecord();
    if (rec == nullptr || chan.ChannelType != DM_CHANNEL_HISTOGRAM || Writing)
        return 0;
    // Loading comes before the test of SparceMatrix because ReadHistogram may set that flag.
    if (!rec->Loaded && !PositionPointInChannel(0, 0))
        return 0;
    if (!chan.SparceMatrix) {
        int32_t b2 = chan.bins(2);
        while (chan.CurrentPoint >= 0 && size_t(chan.CurrentPoint) < rec->Cells.size()) {
            int32_t p = chan.CurrentPoint++;
            float count = rec->Cells[size_t(p)];
            if (count > 0) {
                if (chan.NumDims == 2) {
                    indices[0] = p;
                } else {
                    // Undoes the cell index: with 3 bins on axis 2, place 14 gives 14 / 5 = 2 and
                    // 14 % 5 = 4.
                    indices[0] = p / (b2 + 2);
                    if (n > 1)
                        indices[1] = p % (b2 + 2);
                }
                *value = count;
                return 1;
            }
        }
        return 0;
    }
    std::string_view line;
    if (!rec->Reader.nextLine(line))
        return 0;
    // A sparse list ends at the "FINISH=" line that PutBinValue writes for OVIX files, or at the
    // start line of another data mode.
    if (line.find("FINI") != std::string_view::npos ||
        line.find("DM_DataMode") != std::string_view::npos)
        return 0;
    Fields fields(line);
    // NumDims counts the value as well as the axes, so a line holds NumDims - 1 positions and then
    // the count. Any other line ends the reading.
    if (fields.count() != chan.NumDims)
        return 0;
    for (int32_t k = 1; k < chan.NumDims; ++k) {
        std::optional<double> position = ParseNumber(fields.text(k));
        if (!position)
            return 0;
        if (k <= n)
            indices[k - 1] = roundToInt(*position);
    }
    std::optional<double> count = ParseNumber(fields.text(chan.NumDims));
    if (!count)
        return 0;
    *value = float(*count);
    ++chan.CurrentPoint;
    return 1;
}

int32_t iflist_type::GetBinPosition(int32_t bin, int32_t dimension, int32_t which,
                                    float* position) {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord* rec = currentRecord();
    if (rec == nullptr || dimension < 1 || dimension > framework::kMaxBinnedDimensions || bin < 0 ||
        bin > chan.bins(dimension) + 1)
        return 0;
    // The labels of a matrix carry its bin edges, so the data are loaded before an edge is
    // answered.
    if (!Writing && !rec->Loaded)
        PositionPointInChannel(0, 0);
    switch (which) {
    case DM_BIN_LOWER:
        *position = chan.binEdge(dimension, bin);
        return 1;
    // Edge i is the lower edge of bin i, and its upper edge is the lower edge of bin i + 1. Edges
    // 10 and 20 give the centre 15.
    case DM_BIN_CENTRE:
        *position = (chan.binEdge(dimension, bin) + chan.binEdge(dimension, bin + 1)) * 0.5f;
        return 1;
    case DM_BIN_UPPER:
        *position = chan.binEdge(dimension, bin + 1);
        return 1;
    default:
        return 0;
    }
}

int32_t iflist_type::PutBinsInDimension(int32_t dimension, int32_t bins) {
    if (bins < 0 || bins > kMaxPutBins || dimension < 1 ||
        dimension > framework::kMaxBinnedDimensions)
        return 0;
    CurrentChan->BinsInDimension[size_t(dimension - 1)] = bins;
    return 1;
}

// Stores lower edges, plus the upper edge of the last bin as edge bins + 1. With 10 bins, the
// upper edge of bin 10 becomes edge 11, while that of bin 4 is accepted without being stored. The
// number of bins must be set first, as the last bin is found from it.
int32_t iflist_type::PutBinPosition(int32_t bin, int32_t dimension, int32_t which, float position) {
    framework::ChannelHeader& chan = *CurrentChan;
    if (dimension < 1 || dimension > framework::kMaxBinnedDimensions)
        return 0;
    if (which == DM_BIN_LOWER)
        return chan.setBinEdge(dimension, bin, position) ? 1 : 0;
    if (which == DM_BIN_UPPER && bin == chan.bins(dimension))
        return chan.setBinEdge(dimension, bin + 1, position) ? 1 : 0;
    return 1;
}

// Takes one cell, with one index per axis from 0 to bins + 1. The cell that is overflow on every
// axis marks the end of the histogram, so the caller must put it last: with 3 and 4 bins that is
// (4, 5).
int32_t iflist_type::PutBinValue(float value, const int32_t* indices, int32_t n) {
    if (!Writing)
        return 0;
    if (HeaderPending) {
        if (!WriteHeader())
            return 0;
        HeaderPending = false;
    }
    framework::ChannelHeader& chan = *CurrentChan;
    writePendingMatrix(chan.DataMode);
    // The sequences of the data modes before this one come first.
    if (!finishDataModes(chan.DataMode))
        return 0;
    AsciiFormatRecord* rec = currentRecord();
    int32_t axes = chan.NumDims - 1;
    if (rec == nullptr || chan.ChannelType != DM_CHANNEL_HISTOGRAM || axes < 1 || n < axes ||
        axes > framework::kMaxBinnedDimensions)
        return 0;
    bool last = true;
    for (int32_t k = 1; k <= axes; ++k) {
        if (indices[k - 1] < 0 || indices[k - 1] > chan.bins(k) + 1)
            return 0;
        last = last && indices[k - 1] == chan.bins(k) + 1;
    }
    // Counted after the indices are checked, so a refused cell does not use up the first-value
    // step, which writes the start line of data mode 2 and later.
    if (++chan.CurrentPoint == 1) {
        if (chan.DataMode >= 2 && !writeDataModeStart(chan.DataMode))
            return 0;
        chan.NumPoints = int32_t(std::min<int64_t>(cellCount(chan), INT32_MAX));
    }
    bool sparse = options().SparceMatrix || chan.NumDims > 3 || HeaderStyle == kOvixStyle ||
                  rec->Cells.empty();
    if (sparse) {
        int32_t answer = 0;
        // Cells of zero or less get no line and answer 0, but a last cell still closes an OVIX
        // list.
        if (value > 0) {
            std::string line;
            for (int32_t k = 1; k <= axes; ++k)
                line += std::to_string(indices[k - 1]) + Separator;
            line += HeaderStyle == kOvixStyle ? std::to_string(roundToInt(value))
                                              : SparseCountText(value);
            if (!WriteLine(line))
                return 0;
            answer = 1;
        }
        if (last && HeaderStyle == kOvixStyle && !WriteLine("FINISH="))
            return 0;
        return answer;
    }
    // Builds the same cell order that ReadHistogram uses. For 4 and 3 bins, indices (2, 4) give
    // first 2, then 2 x 5 + 4 = 14.
    int64_t index = 0;
    for (int32_t k = 1; k <= axes; ++k)
        index = index * (int64_t(chan.bins(k)) + 2) + indices[k - 1];
    if (index < 0 || index >= int64_t(rec->Cells.size()))
        return 0;
    rec->Cells[size_t(index)] = value;
    // The matrix can be written only as whole rows, so it is held in memory and noted as pending
    // until its last cell comes.
    pendingMatrix_ = chan.DataMode;
    if (!last)
        return 1;
    pendingMatrix_ = 0;
    return WriteHistogram() ? 1 : 0;
}

// Does nothing for the data mode named in exceptDataMode, whose cells are still arriving. The
// pending mark is cleared before writing, so a matrix is not written twice.
bool iflist_type::writePendingMatrix(int32_t exceptDataMode) {
    if (pendingMatrix_ == 0 || pendingMatrix_ == exceptDataMode)
        return true;
    AsciiFormatRecord* rec = record(pendingMatrix_);
    pendingMatrix_ = 0;
    if (rec == nullptr)
        return false;
    // WriteHistogram works on the current channel, so that is switched for the call and put back
    // even when the writing fails.
    framework::ChannelHeader* current = CurrentChan;
    CurrentChan = &channel(rec->FirstChannel);
    bool written = WriteHistogram();
    CurrentChan = current;
    return written;
}

bool iflist_type::WriteHistogram() {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord& rec = *currentRecord();
    const NumberFormat& format = options().Format;
    bool overflow = options().OverflowBins;
    // Cell 0 has no lower edge and gets the underflow word, by which ReadHistogram recognises it.
    // The overflow cell is labelled with the upper edge of the last bin.
    auto label = [&](int32_t k, int32_t i) {
        return i == 0 ? std::string(kUnderflow) : NumberText(chan.binEdge(k, i), format);
    };
    std::string line;
    if (chan.NumDims == 2) {
        int32_t b = chan.bins(1);
        for (int32_t i = overflow ? 0 : 1; i <= (overflow ? b + 1 : b); ++i) {
            AppendItem(line, 1, label(1, i), Separator);
            AppendItem(line, 2, NumberText(rec.Cells[size_t(i)], format), Separator);
            if (!WriteLine(line))
                return false;
        }
        return true;
    }
    // Histograms of more than two axes are written as sparse lines by PutBinValue, so no matrix is
    // due here.
    if (chan.NumDims != 3)
        return true;
    bool columnsAlongAxis1 = options().ColumnIsDimension1;
    if (columnsAlongAxis1)
        chan.ColumnIsDimension1 = true;
    int32_t r = columnsAlongAxis1 ? 2 : 1, c = 3 - r;
    int32_t br = chan.bins(r), bc = chan.bins(c), b2 = chan.bins(2);
    int32_t from = overflow ? 0 : 1;
    int32_t items = 0;
    // Fills the corner above the row labels, so that the label line has as many fields as the
    // rows; ReadHistogram drops rows whose number of fields differs.
    AppendItem(line, ++items, "BLANK", Separator);
    for (int32_t j = from; j <= (overflow ? bc + 1 : bc); ++j)
        AppendItem(line, ++items, label(c, j), Separator);
    if (!WriteLine(line))
        return false;
    for (int32_t i = from; i <= (overflow ? br + 1 : br); ++i) {
        items = 0;
        AppendItem(line, ++items, label(r, i), Separator);
        for (int32_t j = from; j <= (overflow ? bc + 1 : bc); ++j) {
            // Turns row and column back into axis order, because the layout option changes the
            // text but not the order of Cells.
            int64_t a1 = r == 1 ? i : j, a2 = r == 1 ? j : i;
            AppendItem(line, ++items, NumberText(rec.Cells[size_t(a1 * (b2 + 2) + a2)], format),
                       Separator);
        }
        if (!WriteLine(line))
            return false;
    }
    return true;
}

} // namespace ascii
