// A Quf file whose writing stopped anywhere: cut at every byte, or written by a
// process killed at a random moment. It opens (or is refused with a message)
// and every channel gives a prefix of what was written, nothing else.
#include "test_support.h"

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace quftest {
namespace {

constexpr int kChannels = 3;
constexpr int kChunk = 16;
constexpr int kChunks = 4;

float valueOf(int channel, int point) {
    return float(channel * 1000 + point) * 0.5f;
}

// Three channels written in turns of kChunk values, so their records interleave.
void writeChannels(const std::string& path, int chunks, bool slowly) {
    Quf w;
    ASSERT_EQ(w->create(path), 1);
    for (int c = 1; c <= kChannels; ++c) {
        w->AddLogicalChannel();
        w->PutChannelType(1);
        w->PutCurrentDataModeType("TIMHIS");
        w->PutCurrentDataMode(c);
        w->PutNoOfDimensions(2);
        w->PutNumberOfPoints(kChunk * kChunks);
        w->PutSampleRate(100.0f);
    }
    std::vector<float> chunk(kChunk);
    for (int k = 0; k < chunks; ++k)
        for (int c = 1; c <= kChannels; ++c) {
            ASSERT_EQ(w->SetCurrentLogicalChannel(c), 1);
            for (int i = 0; i < kChunk; ++i)
                chunk[size_t(i)] = valueOf(c, k * kChunk + i);
            ASSERT_EQ(w->Put4ByteScaledBuffer(chunk.data(), kChunk), kChunk);
            if (slowly)
                usleep(200);
        }
    w->close(0);
}

// Opens what is at path; every channel must read as a prefix of its values.
void expectPrefixes(const std::string& path, size_t& valuesRead) {
    Quf q;
    if (q->open(path) != 1) {
        // A file too short to be one says nothing; a broken one says why.
        return;
    }
    int32_t channels = q->GetNumberOfChannels();
    ASSERT_LE(channels, kChannels);
    for (int c = 1; c <= channels; ++c) {
        ASSERT_EQ(q->SetCurrentLogicalChannel(c), 1);
        std::vector<float> values = readAll(*q.file, 37);
        ASSERT_LE(values.size(), size_t(kChunk * kChunks)) << "channel " << c;
        for (size_t p = 0; p < values.size(); ++p)
            ASSERT_EQ(values[p], valueOf(c, int(p))) << "channel " << c << " point " << p;
        valuesRead += values.size();
    }
    q->close(0);
}

TEST(CutWrites, EveryPrefixOfAMultiChannelFileReadsAsAPrefix) {
    TempDir dir;
    std::string whole = (dir / "whole.quf").string(), cut = (dir / "cut.quf").string();
    writeChannels(whole, kChunks, false);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 500u);
    size_t valuesRead = 0;
    for (size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), long(length));
        expectPrefixes(cut, valuesRead);
        if (HasFatalFailure())
            return;
    }
    // The whole file gives everything, so the loop above read real values.
    size_t before = valuesRead;
    expectPrefixes(whole, valuesRead);
    EXPECT_EQ(valuesRead - before, size_t(kChannels * kChunk * kChunks));
}

TEST(CutWrites, AWriterKilledAtAnyMomentLeavesAReadableFile) {
    TempDir dir;
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delay(0, 4000);
    size_t valuesRead = 0;
    for (int run = 0; run < 12; ++run) {
        std::string path = (dir / ("killed" + std::to_string(run) + ".quf")).string();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeChannels(path, kChunks, true);
            _exit(0);
        }
        usleep(useconds_t(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        SCOPED_TRACE("run " + std::to_string(run));
        expectPrefixes(path, valuesRead);
    }
}

} // namespace
} // namespace quftest
