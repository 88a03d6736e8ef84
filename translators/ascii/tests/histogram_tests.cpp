// Histograms as text: one- and two-axis matrices with and without the
// underflow and overflow bins, sparse lists, and the limits of the puts.
#include "test_support.h"

using asciitest::File;
using asciitest::TempDir;

namespace {

// The two members run in parallel: edges[k] belongs to bins[k]. Three bins with edges 10, 20, 30,
// 40 are the bins 10-20, 20-30 and 30-40.
struct Histogram {
    std::vector<int32_t> bins;
    std::vector<std::vector<float>> edges; // per axis, bins + 1 edges
};

// Writes a histogram channel whose cell at positions p holds the cell index + 1
// (every cell, in cell order, as the kernel puts them).
void writeHistogram(const std::string& path, const ascii::Options& options, const Histogram& h) {
    File file(options);
    ASSERT_EQ(file->createFile(path), 1);
    ASSERT_EQ(file->AddLogicalChannel(), 1);
    file->PutChannelType(2);
    // The counts take a dimension of their own, so there is one more dimension than there are
    // axes.
    file->PutNoOfDimensions(int32_t(h.bins.size()) + 1);
    file->PutCurrentDataModeType("RANFLW");
    for (size_t k = 0; k < h.bins.size(); ++k) {
        ASSERT_EQ(file->PutBinsInDimension(int32_t(k + 1), h.bins[k]), 1);
        // Neighbouring bins share an edge, so the lower edges of all bins and the upper edge of
        // the last one give the whole axis. For 10, 20, 30, 40 the lower edges are 10, 20, 30 and
        // the last upper edge is 40.
        for (int32_t j = 1; j <= h.bins[k]; ++j)
            file->PutBinPosition(j, int32_t(k + 1), DM_BIN_LOWER, h.edges[k][size_t(j - 1)]);
        file->PutBinPosition(h.bins[k], int32_t(k + 1), DM_BIN_UPPER, h.edges[k].back());
    }
    // Position 0 on an axis is the underflow bin and bins + 1 the overflow bin, so the walk starts
    // in the corner where every axis underflows.
    std::vector<int32_t> at(h.bins.size(), 0);
    int32_t index = 0;
    for (;;) {
        // Counting up before the put makes the first cell 1, so no cell is zero; a zero cell would
        // not be answered on reading. The answer is not checked here, as the walk also covers
        // cells that the options may leave out of the file.
        file->PutBinValue(float(++index), at.data(), int32_t(at.size()));
        size_t k = at.size();
        // Steps like an odometer with the last axis fastest: axes at their overflow bin go back to
        // 0 and the one before moves on. With 2 and 3 bins, (0, 4) is followed by (1, 0). When
        // every axis has wrapped, k is 0 and all cells are done.
        while (k > 0 && at[k - 1] == h.bins[k - 1] + 1)
            at[--k] = 0;
        if (k == 0)
            break;
        ++at[k - 1];
    }
    file->CloseDataFile(0);
}

std::vector<std::pair<std::vector<int32_t>, float>> readCells(const std::string& path) {
    File file;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    file->SetCurrentLogicalChannel(1);
    EXPECT_EQ(file->PositionPointInChannel(0, 0), 1);
    std::vector<std::pair<std::vector<int32_t>, float>> cells;
    int32_t axes = file->GetNoOfDimensions() - 1;
    float value = 0;
    // Keeps at least one element, so a dimension count of 1 or less does not become an empty or
    // enormous vector.
    std::vector<int32_t> at(size_t(std::max(axes, 1)));
    // The cap on the cell count ends the loop even if the reader never reports the end.
    while (file->GetNextBinValue(&value, at.data(), axes) == 1 && cells.size() < 100000)
        cells.emplace_back(at, value);
    return cells;
}

TEST(Histograms, OneAxisWithAndWithoutOverflowBins) {
    TempDir dir;
    Histogram h{{3}, {{10, 20, 30, 40}}};
    // Only the writer is given the options. The readers below open with the defaults, so they must
    // find out from the file whether the outer bins are there.
    for (bool overflow : {true, false}) {
        ascii::Options options = asciitest::defaultOptions();
        options.OverflowBins = overflow;
        std::string path = dir / "one.txt";
        writeHistogram(path, options, h);
        std::string bytes = asciitest::readBytes(path);
        // Eleven is the length of "DM_Start=" with its CR LF, so data begins at the first row.
        std::string data = bytes.substr(bytes.find("DM_Start=\r\n") + 11);
        if (overflow)
            EXPECT_EQ(data, "uflw\t1.00000000000E+00\r\n1.00000000000E+01\t2.00000000000E+00\r\n"
                            "2.00000000000E+01\t3.00000000000E+00\r\n3.00000000000E+01\t"
                            "4.00000000000E+00\r\n4.00000000000E+01\t5.00000000000E+00\r\n");
        else
            EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 3);
        auto cells = readCells(path);
        ASSERT_EQ(cells.size(), overflow ? 5u : 3u);
        // Three bins make five cells, 0 to 4, holding 1 to 5. Without the outer bins only cells 1
        // to 3 remain, and the first of them holds 2.
        EXPECT_EQ(cells.front().first[0], overflow ? 0 : 1);
        EXPECT_EQ(cells.front().second, overflow ? 1.0f : 2.0f);
        File file;
        ASSERT_EQ(file->openFile(path), 1);
        file->SetCurrentLogicalChannel(1);
        float edge = 0;
        for (int32_t j = 1; j <= 3; ++j) {
            ASSERT_EQ(file->GetBinPosition(j, 1, DM_BIN_LOWER, &edge), 1);
            EXPECT_EQ(edge, 10.0f * j);
        }
        // Without overflow bins no row starts at 40, and the upper edge must still come back.
        ASSERT_EQ(file->GetBinPosition(3, 1, DM_BIN_UPPER, &edge), 1);
        EXPECT_EQ(edge, 40.0f);
        ASSERT_EQ(file->GetBinPosition(2, 1, DM_BIN_CENTRE, &edge), 1);
        EXPECT_EQ(edge, 25.0f);
        // Neither a bin 9 nor an axis 9 exists; both are answered with 0.
        EXPECT_EQ(file->GetBinPosition(9, 1, DM_BIN_LOWER, &edge), 0);
        EXPECT_EQ(file->GetBinPosition(1, 9, DM_BIN_LOWER, &edge), 0);
    }
}

TEST(Histograms, TwoAxesInBothOrientations) {
    TempDir dir;
    // Axis 2 has 3 bins and 2 outer ones, hence the factor 5 in the cell values below. The outer
    // cells are numbered though not written, so the first value seen is 1 * 5 + 1 + 1 = 7.
    Histogram h{{2, 3}, {{0, 1, 2}, {-3, -1, 1, 3}}};
    for (bool columnsAlongAxis1 : {false, true}) {
        ascii::Options options = asciitest::defaultOptions();
        options.OverflowBins = false;
        options.ColumnIsDimension1 = columnsAlongAxis1;
        options.Format = ascii::NumberFormat::fromOption("F0");
        std::string path = dir / "two.txt";
        writeHistogram(path, options, h);
        std::string bytes = asciitest::readBytes(path);
        std::string data = bytes.substr(bytes.find("DM_Start=\r\n") + 11);
        // Cell (a1, a2) holds a1 * 5 + a2 + 1.
        if (!columnsAlongAxis1)
            EXPECT_EQ(data, "BLANK\t-3\t-1\t1\r\n0\t7\t8\t9\r\n1\t12\t13\t14\r\n");
        else
            EXPECT_EQ(data, "BLANK\t0\t1\r\n-3\t7\t12\r\n-1\t8\t13\r\n1\t9\t14\r\n");
        // The reader is not told the orientation, yet cells are named axis 1 first in both
        // layouts: the last one must be (2, 3), not (3, 2).
        auto cells = readCells(path);
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[0].first, (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(cells[0].second, 7.0f);
        EXPECT_EQ(cells[5].first, (std::vector<int32_t>{2, 3}));
        EXPECT_EQ(cells[5].second, 14.0f);
    }
}

TEST(Histograms, SparseListsForManyAxes) {
    TempDir dir;
    // One bin and two outer ones give three positions on each of three axes, so 3 * 3 * 3 = 27
    // cells are put and the last, (2, 2, 2), holds 27.
    Histogram h{{1, 1, 1}, {{0, 1}, {0, 1}, {0, 1}}};
    std::string path = dir / "sparse.txt";
    writeHistogram(path, asciitest::defaultOptions(), h);
    std::string bytes = asciitest::readBytes(path);
    EXPECT_NE(bytes.find("DM_SparceMatrix=Yes"), std::string::npos);
    EXPECT_NE(bytes.find("DM_Start=\r\n0\t0\t0\t 1.00000000000000E+0000\r\n"), std::string::npos);
    auto cells = readCells(path);
    ASSERT_EQ(cells.size(), 27u);
    EXPECT_EQ(cells[26].first, (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(cells[26].second, 27.0f);
}

TEST(Histograms, OnlyTheNonZeroCellIsAnswered) {
    TempDir dir;
    std::string path = dir / "m.txt";
    // The first row names the columns and the first field of each row names its bin, so the 5 lies
    // in row 2, column 1. The five zero cells are passed over.
    asciitest::writeBytes(path, "DM_NumLogChans=1\nDM_LogicalChan=1\nDM_ChanType=HISTOGRAM\n"
                                "DM_NumDims=3\nDM_NumBins.Dim1=2\nDM_NumBins.Dim2=3\n"
                                "DM_Start=\nBLANK 1 2 3\n1 0 0 0\n2 5 0 0\n");
    auto cells = readCells(path);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].first, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(cells[0].second, 5.0f);
}

TEST(Histograms, PutLimits) {
    TempDir dir;
    ascii::Options sparse = asciitest::defaultOptions();
    sparse.SparceMatrix = true;
    File file(sparse);
    ASSERT_EQ(file->createFile(dir / "p.txt"), 1);
    ASSERT_EQ(file->AddLogicalChannel(), 1);
    file->PutChannelType(3);
    // Type 3 is put, but the channel answers 2, the histogram type.
    EXPECT_EQ(file->GetChannelType(), 2);
    // 501 bins are refused, and the refusal leaves the count at 0 rather than at a clipped value.
    EXPECT_EQ(file->PutBinsInDimension(1, 501), 0);
    EXPECT_EQ(file->GetBinsInDimension(1), 0);
    ASSERT_EQ(file->PutBinsInDimension(1, 4), 1);
    const int32_t cell[1] = {2}, outside[1] = {9};
    // In a sparse file a zero count is answered with 0, as is position 9 on an axis of 4 bins,
    // whose last position is the overflow bin 5.
    EXPECT_EQ(file->PutBinValue(0.0f, cell, 1), 0);
    EXPECT_EQ(file->PutBinValue(3.0f, outside, 1), 0);
    EXPECT_EQ(file->PutBinValue(3.0f, cell, 1), 1);
    file->CloseDataFile(0);
}

TEST(Histograms, AnOvixHistogramIsWrittenAsWholeCountsEndedByFinish) {
    TempDir dir;
    std::string path = dir / "ovix.txt";
    File file;
    ASSERT_EQ(file->createFile(path), 1);
    ASSERT_EQ(file->AddLogicalChannel(), 1);
    file->PutChannelType(2);
    file->PutNoOfDimensions(3);
    file->PutCurrentDataModeType("RANFLW");
    file->PutBinsInDimension(1, 1);
    file->PutBinsInDimension(2, 1);
    ascii::AsciiTestAccess::setHeaderStyle(*file, ascii::kOvixStyle);
    // Runs over all nine cells including the outer ones; only the inner cell (1, 1) gets a count.
    for (int32_t a = 0; a <= 2; ++a)
        for (int32_t b = 0; b <= 2; ++b) {
            const int32_t at[2] = {a, b};
            file->PutBinValue(a == 1 && b == 1 ? 4.4f : 0.0f, at, 2);
        }
    file->CloseDataFile(0);
    std::string bytes = asciitest::readBytes(path);
    EXPECT_NE(bytes.find("DMODE    =4\r\n"), std::string::npos);
    // Compares everything from START= to the end of the file: the eight zero cells leave no line,
    // and 4.4 is written as the whole number 4.
    EXPECT_EQ(bytes.substr(bytes.find("START=")), "START=\r\n1 1 4\r\nFINISH=\r\n");
}

} // namespace
