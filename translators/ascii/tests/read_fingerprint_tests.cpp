// A fingerprint of what the reads of text files give: points, extremes,
// values, answers. A faster reader must reproduce every bit of it, on long
// files (past the reader's buffer), on every number notation the parser
// takes or refuses, on every line end, on lines of another shape, on x-y and
// time-stamp channels and on a second data mode.
#include "test_support.h"

#include "output_hash.h"

#include <cmath>
#include <cstdio>

using asciitest::File;
using asciitest::TempDir;

namespace {

// Plain decimals of varying width with now and then an exponent, a leading
// or trailing point, a sign, a long run of digits or a signed zero.
std::string numberText(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    double x = double(int32_t(seed)) * 1e-6;
    char text[64];
    switch (seed >> 27) {
    case 0:
        std::snprintf(text, sizeof text, "%.9e", x);
        break;
    case 1:
        std::snprintf(text, sizeof text, "%.3E", x * 1e-30);
        break;
    case 2:
        std::snprintf(text, sizeof text, ".%u", seed % 100000);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%u.", seed % 1000);
        break;
    case 4:
        std::snprintf(text, sizeof text, "+%.4f", std::fabs(x));
        break;
    case 5:
        std::snprintf(text, sizeof text, "%.17g", x / 3);
        break;
    case 6:
        std::snprintf(text, sizeof text, "%s", seed & 1 ? "-0" : "-0.0");
        break;
    case 7:
        std::snprintf(text, sizeof text, "12345678901234567890.%u", seed % 97);
        break;
    case 8:
        std::snprintf(text, sizeof text, "-.%u", seed % 1000);
        break;
    case 9:
        std::snprintf(text, sizeof text, "%.22f", x * 1e-9);
        break;
    default:
        std::snprintf(text, sizeof text, "%.*f", int(seed >> 28), x);
        break;
    }
    return text;
}

// A headerless file of `lines` lines of `columns` numbers.
std::string numbersFile(size_t lines, int columns, uint32_t seed, const char* separator,
                        const char* lineEnd) {
    std::string text = "title line\r\n";
    for (size_t k = 0; k < lines; ++k)
        for (int c = 0; c < columns; ++c) {
            text += numberText(seed);
            text += c + 1 < columns ? separator : lineEnd;
        }
    return text;
}

class AsciiReadFingerprint : public ::testing::Test {
  protected:
    std::string write(const std::string& bytes) {
        std::string path = dir / ("f" + std::to_string(files++) + ".txt");
        asciitest::writeBytes(path, bytes);
        return path;
    }

    template <typename T> void readBlocks(ascii::iflist_type& file, int32_t block) {
        std::vector<T> values(size_t(block) + 3, T(-7));
        hash.add(file.PositionPointInChannel(0, 0));
        for (int guard = 0; guard < 100000; ++guard) {
            int32_t got =
                std::is_same_v<T, float>
                    ? file.Get4ByteScaledBuffer(reinterpret_cast<float*>(values.data()), block)
                    : file.Get8ByteScaledBuffer(reinterpret_cast<double*>(values.data()), block);
            hash.add(got);
            if (got <= 0)
                break;
            hash.bytes(values.data(), size_t(got) * sizeof(T));
        }
    }

    // Every way a reader takes every channel of the file.
    void readEveryWay(const std::string& path, int32_t channels) {
        File file;
        int32_t opened = file->openFile(path);
        hash.add(opened);
        if (opened != 1)
            return;
        for (int32_t c = 1; c <= channels; ++c) {
            int32_t selected = file->SetCurrentLogicalChannel(c);
            hash.add(selected);
            if (selected != 1)
                return;
            int32_t points = file->GetNumberOfPoints();
            hash.add(points);
            for (int32_t block : {65536, 4097, 7, 1})
                readBlocks<double>(*file, block);
            readBlocks<float>(*file, 65536);
            readBlocks<float>(*file, 3);
            // Positioned single values, backwards and forwards.
            for (int32_t point : {points / 2, 0, points - 1, points, points / 16 * 3 + 1, 5}) {
                hash.add(file->PositionPointInChannel(point, 0));
                for (int k = 0; k < 2; ++k) {
                    double value = -7;
                    hash.add(file->GetScaledValue(&value));
                    hash.add(value);
                }
            }
        }
        // The channels read in step, a block each in turn.
        for (int32_t c = 1; c <= channels; ++c) {
            file->SetCurrentLogicalChannel(c);
            hash.add(file->PositionPointInChannel(3, 0));
        }
        std::vector<double> block(101);
        for (int round = 0; round < 3; ++round)
            for (int32_t c = 1; c <= channels; ++c) {
                file->SetCurrentLogicalChannel(c);
                int32_t got = file->Get8ByteScaledBuffer(block.data(), 101);
                hash.add(got);
                if (got > 0)
                    hash.bytes(block.data(), size_t(got) * sizeof(double));
            }
        // Last: the extremes scan the data mode again (a data mode whose lines
        // stop being numbers part-way then has fewer points; time stamps count
        // as the channel's values).
        for (int32_t c = 1; c <= channels; ++c) {
            file->SetCurrentLogicalChannel(c);
            float max = 0, min = 0;
            hash.add(file->GetAbsoluteMaxMin(&max, &min));
            hash.add(max);
            hash.add(min);
        }
    }

    TempDir dir;
    int files = 0;
    tztest::OutputHash hash;
};

TEST_F(AsciiReadFingerprint, EveryReadOfACorpusOfFiles) {
    // Long files past the reader's buffer, in each separator and line end.
    readEveryWay(write(numbersFile(6000, 8, 1, "\t", "\r\n")), 8);
    readEveryWay(write(numbersFile(3000, 3, 2, ", ", "\n")), 3);
    readEveryWay(write(numbersFile(2000, 2, 3, "  ", "\r")), 2);
    readEveryWay(write(numbersFile(2000, 4, 4, ",", "\r\r\n")), 4);
    readEveryWay(write(numbersFile(1, 1, 5, "\t", "")), 1);

    // Lines of mixed endings, delimiters before and after, an unterminated last line.
    readEveryWay(write("a b\n 1\t2 \r\n,3,,4,\r\r\n5 6\r7 8\n\t9 10"), 2);

    // Fields the parser refuses or takes at the edge, each ending the data
    // somewhere else: the count stops at the first line that is not numbers.
    for (const char* odd : {"inf", "nan", "1.2.3", "abc", "1e400", "1e-400", "0x10", "+-1", ".",
                            "1e", "--1", "1,5", "", "99999999999999999999999"}) {
        std::string text = "x y z\n";
        for (int k = 0; k < 40; ++k) {
            text += std::to_string(k) + ".25\t-" + std::to_string(k * 7) + "\t";
            text += k == 20 ? std::string(odd) : std::to_string(k % 5) + "e-3";
            text += "\n";
        }
        readEveryWay(write(text), 3);
    }

    // A line of another shape in the middle of the data.
    readEveryWay(write("p q\n1 2\n3 4\n5\n6 7\n"), 2);

    // A written file: a time-stamp channel and a value channel in data mode
    // 1, an x-y channel in data mode 2.
    std::string written = dir / "modes.txt";
    {
        File file;
        ASSERT_EQ(file->createFile(written), 1);
        ASSERT_EQ(file->AddLogicalChannel(), 1);
        file->PutNoOfDimensions(3);
        file->PutChannelBits(1);
        file->PutNumberOfPoints(300);
        ASSERT_EQ(file->AddLogicalChannel(), 2);
        file->PutNumberOfPoints(300);
        ASSERT_EQ(file->AddLogicalChannel(), 3);
        ASSERT_EQ(file->PutCurrentDataMode(2), 1);
        file->PutNoOfDimensions(3);
        file->PutNumberOfPoints(200);
        std::vector<double> stamps, values, pairs;
        for (int k = 0; k < 300; ++k) {
            stamps.push_back(1700000000 + k);
            stamps.push_back(0.125 * (k % 8));
            values.push_back(std::sin(k * 0.1) * 1e3);
        }
        for (int k = 0; k < 200; ++k) {
            pairs.push_back(k * 0.5);
            pairs.push_back(std::cos(k * 0.2) - 0.5);
        }
        file->SetCurrentLogicalChannel(1);
        ASSERT_EQ(file->Put8ByteScaledBuffer(stamps.data(), 600), 600);
        file->SetCurrentLogicalChannel(2);
        ASSERT_EQ(file->Put8ByteScaledBuffer(values.data(), 300), 300);
        file->SetCurrentLogicalChannel(3);
        ASSERT_EQ(file->Put8ByteScaledBuffer(pairs.data(), 400), 400);
        file->CloseDataFile(0);
    }
    readEveryWay(written, 3);

    // Changed when the header test came to take ".5" as a number: files whose
    // first line of numbers starts with one now start their data there. And
    // when a comma between digits in a file split by tabs came to be a
    // decimal mark wherever it stands: "1,5" on line 21 no longer ends the
    // data there (only that file's reads changed). And back when a comma
    // became a decimal mark only where the file gives no other reading: that
    // file's numbers hold points, so "1,5" is two fields and ends the data
    // again (only that file's reads changed). And once more when points in
    // other fields no longer made a file's commas separators (a time column
    // in points beside values with decimal commas): "1,5" is 1.5 again, in
    // that file only.
    EXPECT_EQ(hash.value(), 3907382199513171240ull);
}

} // namespace
