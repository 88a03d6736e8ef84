// Sequential data lines: positioning through the seek index, channels read in
// step or one after the other, later data modes, buffers, UTC stamps, the
// fast plot over the text, and the lines the puts write.
#include "test_support.h"

#include "text/numbers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using asciitest::File;
using asciitest::TempDir;

namespace {

// A headerless file of lines "k 2k" for k = 0..lines-1.
std::string countingFile(const TempDir& dir, int32_t lines) {
    // The title line is not a point: the first data line is "0 0", so point k holds k in channel 1
    // and 2k in channel 2. A value read back therefore tells which line and which column it came
    // from.
    std::string text = "k twice\n";
    for (int32_t k = 0; k < lines; ++k)
        text += std::to_string(k) + " " + std::to_string(2 * k) + "\n";
    std::string path = dir / "counting.txt";
    asciitest::writeBytes(path, text);
    return path;
}

// Points are asked for out of order, forwards and backwards, and each positioned read is followed
// by a plain one that must carry on from there. A position that is off by one line shows as a
// value off by one.
TEST(SequentialData, PositionsAnywhereInALongFile) {
    TempDir dir;
    std::string path = countingFile(dir, 100000);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(file->GetNumberOfPoints(), 100000);
    double value = -1;
    // Besides the two ends of the file, the list steps back by one (1000, then 999) and takes
    // three neighbours out of order (6250, 6249, 6251).
    for (int32_t point : {1000, 999, 99999, 0, 50000, 6250, 6249, 6251}) {
        ASSERT_EQ(file->PositionPointInChannel(point, 0), 1) << point;
        ASSERT_EQ(file->GetScaledValue(&value), 1) << point;
        EXPECT_EQ(value, point);
        // No positioning comes before this read, so it takes the point after the one just read.
        // After point 99999 there is none, and the read must give 0.
        ASSERT_EQ(file->GetScaledValue(&value), point + 1 < 100000 ? 1 : 0) << point;
    }
    // The second channel is positioned on its own, after channel 1 has been all over the file:
    // point 77777 holds 155554.
    ASSERT_EQ(file->SetCurrentLogicalChannel(2), 1);
    ASSERT_EQ(file->PositionPointInChannel(77777, 0), 1);
    ASSERT_EQ(file->GetScaledValue(&value), 1);
    EXPECT_EQ(value, 2 * 77777);
}

// A position is set before each block even where the reading already stands there: 0, 64, 128 and
// 192 follow on from one another, 100 goes back into a block already read, and 164 is 100 + 64,
// which follows on again.
TEST(SequentialData, PositioningBeforeEveryBlockReadsOnCorrectly) {
    TempDir dir;
    std::string path = countingFile(dir, 1000);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(2);
    ASSERT_EQ(file->GetNumberOfPoints(), 1000);
    std::vector<double> block(64);
    // Forwards block after block (as the kernel reads), then back and on again.
    for (int32_t start : {0, 64, 128, 192, 100, 164, 999}) {
        ASSERT_EQ(file->PositionPointInChannel(start, 0), 1);
        int32_t got = file->Get8ByteScaledBuffer(block.data(), 64);
        // Start 999 leaves one point, so min(64, 1000 - 999) = 1 value comes back of the 64 asked
        // for.
        ASSERT_EQ(got, std::min(64, 1000 - start)) << start;
        // Entries from got onwards are left out of the comparison, as they may still hold numbers
        // of the block before.
        for (int32_t i = 0; i < got; ++i)
            ASSERT_EQ(block[size_t(i)], 2.0 * (start + i)) << start << " " << i;
    }
}

// Eight columns of long lines (over 64 bytes, CR LF): every channel read in
// blocks of any size, floats or doubles, gives the numbers of its column, and
// a channel that reads on in step after another's block sees the right line.
TEST(SequentialData, BlocksOfLongLinesGiveEveryColumnsNumbers) {
    TempDir dir;
    std::string path = dir / "wide.txt";
    constexpr int32_t kLines = 300, kColumns = 8;
    std::vector<std::vector<std::string>> texts(kColumns);
    std::string text = "c1 c2 c3 c4 c5 c6 c7 c8\r\n";
    // A fixed seed gives the same file on each run. The arithmetic is unsigned, so the product
    // wraps round without undefined behaviour.
    uint32_t seed = 7;
    for (int32_t k = 0; k < kLines; ++k) {
        for (int32_t c = 0; c < kColumns; ++c) {
            seed = seed * 1664525u + 1013904223u;
            // The longest number fits well: a 32-bit value times 1e-5 is at most five digits
            // before the point, and seed >> 28 gives at most 15 decimals, so sign, digits, point
            // and terminator take 23 characters.
            char number[40];
            // Mostly plain decimals of varying width, now and then an exponent.
            if (seed % 17 == 0)
                std::snprintf(number, sizeof number, "%.9e", double(int32_t(seed)) * 1e-7);
            else
                std::snprintf(number, sizeof number, "%.*f", int(seed >> 28),
                              double(int32_t(seed)) * 1e-5);
            // The text is kept, not the number it was printed from: printing rounds (with seed >>
            // 28 at 0 no decimals are left), so the expected values have to be parsed from the
            // very characters in the file.
            texts[size_t(c)].push_back(number);
            text += number;
            // Columns 1, 4 and 7 are followed by a comma and a tab, the other inner columns by a
            // tab alone. The pair must count as one separator, or the columns after it would
            // shift.
            text += c + 1 < kColumns ? (c % 3 == 0 ? ",\t" : "\t") : "\r\n";
        }
    }
    asciitest::writeBytes(path, text);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    for (int32_t c = 1; c <= kColumns; ++c) {
        std::vector<double> expected;
        for (const std::string& number : texts[size_t(c - 1)])
            expected.push_back(std::strtod(number.c_str(), nullptr));
        ASSERT_EQ(file->SetCurrentLogicalChannel(c), 1);
        ASSERT_EQ(file->GetNumberOfPoints(), kLines);
        // The sizes cover single values, blocks that divide 300 evenly (3), blocks that leave a
        // remainder (64 leaves 44) and one block larger than the whole channel.
        for (int32_t block : {1, 3, 64, 1000})
            ASSERT_EQ(asciitest::readAll(*file, block), expected) << c << " " << block;
        // The doubles have been read to the end of the channel, so the float read needs the
        // position set back to the first point.
        ASSERT_EQ(file->PositionPointInChannel(0, 0), 1);
        // Five places more than there are lines: asked for 305 values, the read must report the
        // 300 that exist.
        std::vector<float> floats(size_t(kLines) + 5);
        ASSERT_EQ(file->Get4ByteScaledBuffer(floats.data(), int32_t(floats.size())), kLines);
        for (int32_t k = 0; k < kLines; ++k)
            ASSERT_EQ(floats[size_t(k)], float(expected[size_t(k)])) << c << " " << k;
    }
    // Channel 1 reads lines 1 to 5 as a block; channel 2, standing after
    // line 4, reads line 5 next.
    file->SetCurrentLogicalChannel(2);
    // Points count from 0, so point 4 is the fifth data line. Channel 2 is only positioned here;
    // its read comes after channel 1 has moved over the same lines.
    ASSERT_EQ(file->PositionPointInChannel(4, 0), 1);
    file->SetCurrentLogicalChannel(1);
    ASSERT_EQ(file->PositionPointInChannel(0, 0), 1);
    double block[5];
    ASSERT_EQ(file->Get8ByteScaledBuffer(block, 5), 5);
    file->SetCurrentLogicalChannel(2);
    double value = 0;
    ASSERT_EQ(file->GetScaledValue(&value), 1);
    // Channel 1's block ended on the very line channel 2 needs. Channel 2 must get that line
    // again, not the one after it; texts[1][4] is column 2 of the fifth line.
    EXPECT_EQ(value, std::strtod(texts[1][4].c_str(), nullptr));
}

// The lines and fields noted when the points are counted serve the reads that
// follow; a line they cannot note (a field far into it, a very long line)
// and every line after it are read the usual way, with the same values.
TEST(SequentialData, LinesPastWhatTheCountNotedReadTheSame) {
    // Two cases put one odd line in the middle of 100: in one the second field starts after 300
    // blanks, in the other the fields are close together but 70,000 blanks follow them. The third
    // case has no odd line, for comparison.
    TempDir dir;
    struct Case {
        const char* name;
        // The line that gets the odd gap and tail; -1 matches no k, so all lines are then plain.
        int32_t oddLine;
        std::string oddGap, oddTail;
    } cases[] = {
        {"far field", 40, std::string(300, ' '), ""},
        {"long line", 40, "\t", std::string(70000, ' ')},
        {"all noted", -1, "", ""},
    };
    // The endings take turns line by line. "\r\r\n" has to count as a single ending and a lone
    // "\r" as a full one, or the count would not come to 100.
    const char* ends[] = {"\n", "\r\n", "\r\r\n", "\r"};
    for (const Case& c : cases) {
        std::string text = "a b\n";
        std::vector<double> first, second;
        for (int32_t k = 0; k < 100; ++k) {
            std::string a = std::to_string(k) + ".5", b = "-" + std::to_string(k * 3) + ".25";
            text += k == c.oddLine ? a + c.oddGap + b + c.oddTail : " " + a + ",\t" + b;
            text += k == 99 ? "" : ends[k % 4];
            first.push_back(k + 0.5);
            second.push_back(-(k * 3 + 0.25));
        }
        std::string path = dir / "noted.txt";
        asciitest::writeBytes(path, text);
        File file;
        ASSERT_EQ(file->openFile(path), 1) << c.name;
        file->SetCurrentLogicalChannel(1);
        ASSERT_EQ(file->GetNumberOfPoints(), 100) << c.name;
        for (int32_t block : {1, 7, 1000}) {
            file->SetCurrentLogicalChannel(1);
            EXPECT_EQ(asciitest::readAll(*file, block), first) << c.name << " " << block;
            file->SetCurrentLogicalChannel(2);
            EXPECT_EQ(asciitest::readAll(*file, block), second) << c.name << " " << block;
        }
        // Positioned reads after block reads take the line read last.
        ASSERT_EQ(file->PositionPointInChannel(60, 0), 1);
        double value = 0;
        ASSERT_EQ(file->GetScaledValue(&value), 1);
        EXPECT_EQ(value, second[60]) << c.name;
    }
}

// A file cut short after its points were counted: the reads stop where it now
// ends, and a last line cut part-way gives the fields it still holds.
TEST(SequentialData, AFileCutShortAfterTheCountStopsTheReads) {
    TempDir dir;
    std::string path = countingFile(dir, 100);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(1);
    // The points must be counted before the file is cut: the reader then believes in 100 points
    // while 61 lines remain.
    ASSERT_EQ(file->GetNumberOfPoints(), 100);
    // The bytes are read to find where to cut. The match begins at the newline before "60 120", so
    // 5 characters more keep that newline and "60 1".
    std::string text = asciitest::readBytes(path);
    // Line "60 120" cut after "60 1".
    std::filesystem::resize_file(path, text.find("\n60 120\n") + 5);
    std::vector<double> first, second;
    // Points 0 to 60 remain, 61 values a channel. Channel 1 still has its whole 60, while channel
    // 2's last value reads as 1 instead of 120.
    for (int32_t k = 0; k <= 60; ++k) {
        first.push_back(k);
        second.push_back(k == 60 ? 1 : 2 * k);
    }
    for (int32_t block : {1, 7, 1000}) {
        file->SetCurrentLogicalChannel(1);
        EXPECT_EQ(asciitest::readAll(*file, block), first) << block;
        file->SetCurrentLogicalChannel(2);
        EXPECT_EQ(asciitest::readAll(*file, block), second) << block;
    }
}

// Both channels start at point 3 and then take turns without further positioning. Each must keep
// its own place: were the place shared, channel 2 would get the line after the one channel 1 had
// just read.
TEST(SequentialData, ChannelsOfADataModeShareTheLineWhenReadInStep) {
    TempDir dir;
    std::string path = countingFile(dir, 10);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(1);
    ASSERT_EQ(file->GetNumberOfPoints(), 10);
    ASSERT_EQ(file->PositionPointInChannel(3, 0), 1);
    file->SetCurrentLogicalChannel(2);
    ASSERT_EQ(file->PositionPointInChannel(3, 0), 1);
    for (int32_t k = 3; k < 6; ++k) {
        double a = 0, b = 0;
        file->SetCurrentLogicalChannel(1);
        ASSERT_EQ(file->GetScaledValue(&a), 1);
        file->SetCurrentLogicalChannel(2);
        ASSERT_EQ(file->GetScaledValue(&b), 1);
        EXPECT_EQ(a, k);
        EXPECT_EQ(b, 2 * k);
    }
}

TEST(SequentialData, BufferReadsStopAtTheEndAndKeepWhatTheyRead) {
    TempDir dir;
    std::string path = countingFile(dir, 10);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(1);
    ASSERT_EQ(file->GetNumberOfPoints(), 10);
    // Points 6 to 9 remain, so a request for 10 values must return 4.
    ASSERT_EQ(file->PositionPointInChannel(6, 0), 1);
    float buffer[10];
    // A known byte pattern goes in first, so that a write past the four values read can be seen.
    std::memset(buffer, 0xA5, sizeof buffer);
    ASSERT_EQ(file->Get4ByteScaledBuffer(buffer, 10), 4);
    EXPECT_EQ(buffer[0], 6.0f);
    EXPECT_EQ(buffer[3], 9.0f);
    unsigned char untouched[6 * sizeof(float)];
    std::memset(untouched, 0xA5, sizeof untouched);
    // The six floats left over are compared as bytes, which catches a change that comparing them
    // as numbers could miss.
    EXPECT_EQ(std::memcmp(buffer + 4, untouched, sizeof untouched), 0);
    // At the end of the channel a further read gives 0 values, not an error value.
    EXPECT_EQ(file->Get4ByteScaledBuffer(buffer, 10), 0);
}

TEST(SequentialData, AnUnterminatedLastLineIsRead) {
    TempDir dir;
    std::string path = dir / "f.txt";
    // There is no title line here, and the last line ends with the file instead of a line end; its
    // 6 must still be counted and read.
    asciitest::writeBytes(path, "1 2\r\n3 4\r\n5 6");
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(2);
    EXPECT_EQ(file->GetNumberOfPoints(), 3);
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{2, 4, 6}));
}

TEST(SequentialData, CountingStopsAtTheFirstLineOfAnotherShape) {
    TempDir dir;
    std::string path = dir / "f.txt";
    asciitest::writeBytes(path, "1 2\n3 4\n5 6\nend of data\n7 8\n");
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(1);
    EXPECT_EQ(file->GetNumberOfPoints(), 3);
    float max = 0, min = 0;
    // The extremes keep to the counted points: channel 1 holds 1, 3 and 5, and a maximum of 7
    // would mean the scan had run past the words.
    ASSERT_EQ(file->GetAbsoluteMaxMin(&max, &min), 1);
    EXPECT_EQ(max, 5.0f);
    EXPECT_EQ(min, 1.0f);
}

TEST(SequentialData, PutsWriteOneLinePerPointInChannelOrder) {
    TempDir dir;
    std::string path = dir / "put.txt";
    ascii::Options comma = asciitest::defaultOptions();
    comma.Delimiter = ',';
    comma.Format = ascii::NumberFormat::fromOption("F2");
    {
        File file(comma);
        ASSERT_EQ(file->createFile(path), 1);
        for (int c = 0; c < 2; ++c) {
            ASSERT_GE(file->AddLogicalChannel(), 1);
            // The count goes to the channel just added, which is current without being selected.
            file->PutNumberOfPoints(3);
        }
        // The tens give the point and the units the channel. Channel 1's value is staged alone, as
        // the smallest count over the channels is still 0; the line goes out when channel 2's
        // value for the same point arrives.
        for (int32_t point = 1; point <= 3; ++point)
            for (int32_t c = 1; c <= 2; ++c) {
                file->SetCurrentLogicalChannel(c);
                ASSERT_EQ(file->PutScaledValue(point * 10 + c), 1);
            }
        file->CloseDataFile(0);
    }
    std::string bytes = asciitest::readBytes(path);
    // The comparison runs from the start of the data to the end of the file, so an extra line
    // after the third would fail too. Whole numbers are expected with one decimal even under F2.
    EXPECT_EQ(bytes.substr(bytes.find("DM_Start=")),
              "DM_Start=\r\n11.0,12.0\r\n21.0,22.0\r\n31.0,32.0\r\n");
}

// The kernel puts each channel whole, in blocks of 65,536 points, before the
// next: every point of every channel is written, a line holding the values
// of one time. Channels of another length or rate get a data mode of their own.
TEST(SequentialData, ChannelByChannelPutsKeepEveryPointInTimeOrder) {
    TempDir dir;
    std::string path = dir / "whole.txt";
    struct Shape {
        // Channels 1 and 2 agree and share a data mode. Channel 3 differs from channel 2 in its
        // count, and channel 4 from channel 3 in count and rate, which makes three data modes.
        int32_t points;
        float rate;
    } shapes[] = {{70000, 100}, {70000, 100}, {50000, 100}, {70000, 50}};
    // Points stay below a million, so no value occurs in two channels: channel 2, point 5 is
    // 2000005. A value in the wrong column or line cannot pass unnoticed.
    auto value = [](int32_t c, int32_t i) { return double(c) * 1e6 + i; };
    {
        File file;
        ASSERT_EQ(file->createFile(path), 1);
        for (int32_t c = 1; c <= 4; ++c) {
            ASSERT_EQ(file->AddLogicalChannel(), c);
            file->PutNumberOfPoints(shapes[c - 1].points);
            file->PutSampleRate(shapes[c - 1].rate);
        }
        std::vector<double> block(65536);
        for (int32_t c = 1; c <= 4; ++c) {
            ASSERT_EQ(file->SetCurrentLogicalChannel(c), 1);
            // 70,000 points go in as 65,536 and then 4,464. Channel 1's are all staged before
            // channel 2 has any value; the shared lines come out as channel 2's blocks arrive.
            for (int32_t first = 0; first < shapes[c - 1].points; first += 65536) {
                int32_t n = std::min(65536, shapes[c - 1].points - first);
                for (int32_t i = 0; i < n; ++i)
                    block[size_t(i)] = value(c, first + i);
                ASSERT_EQ(file->Put8ByteScaledBuffer(block.data(), n), n);
            }
        }
        file->CloseDataFile(0);
    }
    std::string bytes = asciitest::readBytes(path);
    EXPECT_NE(bytes.find("DM_NumDataModes=3\r\n"), std::string::npos);
    // Data mode 1 holds channels 1 and 2 side by side, one line a point.
    size_t start = bytes.find("DM_Start=\r\n") + 11;
    size_t lines = 0;
    // Each step moves just past the next newline, so the loop counts line ends between the start
    // of the data (11 characters after the start of "DM_Start=" and its line end) and the second
    // data mode.
    for (size_t at = start; at < bytes.find("DM_DataMode2=", start); at = bytes.find('\n', at) + 1)
        ++lines;
    EXPECT_EQ(lines, 70001u) << "70,000 lines, then the empty line before data mode 2";

    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    for (int32_t c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(file->SetCurrentLogicalChannel(c), 1);
        EXPECT_EQ(file->GetNumberOfPoints(), shapes[c - 1].points);
        float rate = 0;
        ASSERT_EQ(file->GetSampleRate(&rate), 1);
        EXPECT_EQ(rate, shapes[c - 1].rate);
        std::vector<double> want(size_t(shapes[c - 1].points));
        for (int32_t i = 0; i < shapes[c - 1].points; ++i)
            want[size_t(i)] = value(c, i);
        EXPECT_EQ(asciitest::readAll(*file, 4096), want);
    }
}

TEST(SequentialData, TwoDataModesAndUtcStamps) {
    TempDir dir;
    std::string path = dir / "modes.txt";
    // Stamps are pairs of whole seconds and a fraction, so six numbers make three points.
    const double stamps[6] = {1700000000, 0.75, 1700000001, 0.25, 1700000002, 0.5};
    const double values[3] = {1.5, 2.5, 3.5};
    const double other[2] = {-1, -2};
    {
        File file;
        ASSERT_EQ(file->createFile(path), 1);
        ASSERT_EQ(file->AddLogicalChannel(), 1);
        file->PutNoOfDimensions(3);
        // Bits of 1 mark a channel written as UTC text. The 8-byte put below leaves this setting
        // alone, where it would set another channel's bits to 64.
        file->PutChannelBits(1);
        file->PutNumberOfPoints(3);
        ASSERT_EQ(file->AddLogicalChannel(), 2);
        file->PutNumberOfPoints(3);
        ASSERT_EQ(file->AddLogicalChannel(), 3);
        ASSERT_EQ(file->PutCurrentDataMode(2), 1);
        file->PutNumberOfPoints(2);
        file->SetCurrentLogicalChannel(1);
        // The count given and returned is of values, not points: with 3 dimensions a point takes 2
        // values, so 6 values advance the channel by 3 points.
        ASSERT_EQ(file->Put8ByteScaledBuffer(stamps, 6), 6);
        file->SetCurrentLogicalChannel(2);
        ASSERT_EQ(file->Put8ByteScaledBuffer(values, 3), 3);
        file->SetCurrentLogicalChannel(3);
        // The first put to data mode 2 completes data mode 1 and writes the start of the second
        // before its lines. Putting to channel 1 or 2 after this would fail, as data modes are
        // written in order.
        ASSERT_EQ(file->Put8ByteScaledBuffer(other, 2), 2);
        file->CloseDataFile(0);
    }
    std::string bytes = asciitest::readBytes(path);
    // The two numbers of a stamp become one field: 1700000000 and 0.75 give 22:13:20.7500000,
    // followed by channel 2's value on the same line.
    EXPECT_NE(bytes.find("DM_Start=\r\n2023-11-14T22:13:20.7500000\t1.50000000000E+00\r\n"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("\r\n\r\nDM_DataMode2=\r\n-1.00000000000E+00\r\n"), std::string::npos);

    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    ASSERT_EQ(file->SetCurrentLogicalChannel(3), 1);
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{-1, -2}));
    ASSERT_EQ(file->SetCurrentLogicalChannel(2), 1);
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{1.5, 2.5, 3.5}));
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    ASSERT_EQ(file->PositionPointInChannel(1, 0), 1);
    float stamp[2] = {};
    ASSERT_EQ(file->Get4ByteScaledBuffer(stamp, 2), 2);
    // A float near 1.7e9 has steps of 128, so the seconds of all three stamps round to the same
    // number. It is the fraction, 0.25, that shows point 1 was read.
    EXPECT_EQ(stamp[0], float(1700000001));
    EXPECT_EQ(stamp[1], 0.25f);
}

// A keyword file: a time-stamp channel and two value channels in data mode 1,
// with or without their point count in the header.
std::string stampedFile(const TempDir& dir, const char* name, bool pointsInHeader,
                        const std::string& afterData) {
    std::string text = "DM_NumLogChans=3\r\nDM_NumDataModes=1\r\n";
    for (int c = 1; c <= 3; ++c) {
        text += "\r\nDM_LogicalChan=" + std::to_string(c) + "\r\nDM_ChanType=SEQUENTIAL\r\n";
        text += c == 1 ? "DM_NumberType=UTC_TIME\r\nDM_NumDims=3\r\n" : "DM_NumDims=2\r\n";
        // Without this line the reader has to find the number of points from the data itself.
        if (pointsInHeader)
            text += "DM_NumPoints=4\r\n";
        text += "DM_DataMode=1\r\nDM_DataModeType=TIMHIS\r\n";
    }
    // The third stamp is earlier than the first, so the smallest instant is neither first nor
    // last. The day before these times adds 86,400 seconds: 00:00:19.5 is 86419.5.
    text += "\r\nDM_Start=\r\n"
            "1970-01-02T00:00:20.7500000\t1.5\t-3\r\n"
            "1970-01-02T00:00:21.0000000\t4.25\t-1\r\n"
            "1970-01-02T00:00:19.5000000\t-2\t7\r\n"
            "1970-01-02T00:00:23.0000000\t0.5\t2\r\n" +
            afterData;
    std::string path = dir / name;
    asciitest::writeBytes(path, text);
    return path;
}

// Asking the extremes scans the data mode once more: the time texts must not
// end that scan and leave every channel of the data mode without points.
TEST(SequentialData, ExtremesOfADataModeWithTimeStampsKeepItsPoints) {
    struct Case {
        const char* name;
        bool pointsInHeader;
        std::string afterData;
    };
    // The last case adds a line with the right number of fields but "end" where the time belongs;
    // the channels must still have 4 points.
    for (const Case& c : {Case{"given.txt", true, ""}, Case{"counted.txt", false, ""},
                          Case{"line-after.txt", false, "end\t0\t0\r\n"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = stampedFile(dir, c.name, c.pointsInHeader, c.afterData);
        File file;
        ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
        const std::vector<double> values[2] = {{1.5, 4.25, -2, 0.5}, {-3, -1, 7, 2}};
        // An ASSERT that fails in here leaves the lambda, not the test, so the checks after the
        // call still run.
        auto readEverything = [&] {
            for (int32_t channel = 2; channel <= 3; ++channel) {
                ASSERT_EQ(file->SetCurrentLogicalChannel(channel), 1);
                EXPECT_EQ(file->GetNumberOfPoints(), 4) << channel;
                EXPECT_EQ(asciitest::readAll(*file), values[channel - 2]) << channel;
            }
            ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
            EXPECT_EQ(file->GetNumberOfPoints(), 4);
            ASSERT_EQ(file->PositionPointInChannel(2, 0), 1);
            float stamp[2] = {};
            ASSERT_EQ(file->Get4ByteScaledBuffer(stamp, 2), 2);
            EXPECT_EQ(stamp[0], 86419.0f);
            EXPECT_EQ(stamp[1], 0.5f);
        };
        // Everything is read once before the extremes are asked for and once after, so points lost
        // by that scan show in the second pass.
        readEverything();
        // The time channel's range is that of its instants in seconds since 1970.
        const float expected[3][2] = {{86423.0f, 86419.5f}, {4.25f, -2.0f}, {7.0f, -3.0f}};
        for (int32_t channel = 1; channel <= 3; ++channel) {
            ASSERT_EQ(file->SetCurrentLogicalChannel(channel), 1);
            float max = 0, min = 0;
            ASSERT_EQ(file->GetAbsoluteMaxMin(&max, &min), 1) << channel;
            EXPECT_EQ(max, expected[channel - 1][0]) << channel;
            EXPECT_EQ(min, expected[channel - 1][1]) << channel;
        }
        readEverything();
    }
}

// The plot condenses a time range into pairs of floats, the maximum first and then the minimum.
TEST(SequentialData, FastPlotOverTheText) {
    TempDir dir;
    std::string path = countingFile(dir, 401);
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    file->SetCurrentLogicalChannel(1);
    ASSERT_EQ(file->GetNumberOfPoints(), 401);
    file->PutSampleRate(1000);
    // At 1000 points a second this range covers about 300 points, some 3 to a pair, and the plot
    // is expected to give 0. The longer range below takes in all 401 points and gives its 100
    // pairs.
    EXPECT_EQ(file->OpenFastPlot(0.0f, 0.3f, 100), 0);
    file->CloseFastPlot();
    ASSERT_EQ(file->OpenFastPlot(0.0f, 0.4f, 100), 100);
    std::vector<float> pairs(200);
    ASSERT_EQ(file->GetScaledFastPlotBuffer(pairs.data(), 200), 1);
    // Step 4.01: pair 1 holds points 1..4 (the first read follows the start).
    EXPECT_EQ(pairs[0], 3.0f);
    EXPECT_EQ(pairs[1], 0.0f);
    // Index 198 is the maximum of pair 100, so the last point of the file must have reached the
    // last pair.
    EXPECT_EQ(pairs[198], 400.0f);
    file->CloseFastPlot();

    // Values that run out after pair 10: the rest keep all bytes 255.
    File shorter;
    std::string small = dir / "small.txt";
    std::string text = "v\n";
    for (int k = 0; k < 40; ++k)
        text += std::to_string(k) + "\n";
    asciitest::writeBytes(small, text);
    ASSERT_EQ(shorter->openFile(small), 1);
    shorter->SetCurrentLogicalChannel(1);
    ASSERT_EQ(shorter->GetNumberOfPoints(), 40);
    // At one point a second the range asks for 80 points, 4 to each of the 20 pairs. The file's 40
    // values fill the first 10.
    ASSERT_EQ(shorter->OpenFastPlot(0.0f, 79.0f, 20), 20);
    std::vector<float> out(40);
    ASSERT_EQ(shorter->GetScaledFastPlotBuffer(out.data(), 40), 1);
    uint32_t bits = 0;
    // With all bits set a float is a NaN, which equals nothing, itself included, so the bits are
    // compared instead. Index 22 is the maximum of pair 12, past the last value.
    std::memcpy(&bits, &out[22], 4);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    // Pair 10 has its maximum at index (10 - 1) * 2 = 18 and is the last to get values, ending
    // with 39.
    EXPECT_EQ(out[18], 39.0f);
}

} // namespace
