/*
 * Reads and writes RIFF/WAVE files of 8- and 16-bit PCM, presenting each sound channel as a
 * channel of the framework. On reading, OpenDataFile walks the chunks to the data, sets Resolution
 * and DataStart and creates the channels; GetScaledValue then fetches samples through one cached
 * block of interleaved frames that the channels share. On writing, values are only staged as they
 * arrive. CloseDataFile starts the real output: the size is checked, WriteHeader fixes each
 * channel's scale from the staged values, and the frames follow block by block. That order
 * matters, as no sample can be converted before its channel has a scale.
 */
#include "wav_file.h"

#include "file_slots.h"
#include "ini_file.h"
#include "keloapi_binding.h"
#include "listed_text.h"
#include "tzwin32.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace wav {

using namespace framework;

namespace {

constexpr const char* kTestTitle = "Standard WAV File";
constexpr int32_t kFormatPcm = 1;
// A PCM file may also describe itself with the extensible format tag.
constexpr int32_t kFormatExtensible = 0xFFFE;

// Assembles the bytes lowest first, as RIFF stores them, whatever the byte order of the machine:
// 44 AC 00 00 gives 0xAC44, which is 44100. Each byte is widened to uint32_t before its shift, so
// a top byte of 0x80 or more does not overflow an int.
uint32_t readU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
// Whether the `available` bytes at `at` of the file in slot begin with a
// chunk: four letters, digits or blanks and a size that the file holds.
bool chunkFollows(int32_t slot, int64_t at, int64_t available) {
    unsigned char head[8];
    if (available < 8 || FileReadAt(slot, head, 8, at) != 8)
        return false;
    // Silence begins with zero bytes in 16-bit data, and those are no letters, digits or blanks,
    // so it is taken for samples and not for a chunk.
    for (int i = 0; i < 4; ++i)
        if (!std::isalnum(head[i]) && head[i] != ' ')
            return false;
    // Compared in 64 bits: a size near 4 GiB stays positive and is rejected against what is left
    // after the 8 header bytes.
    return int64_t(readU32(head + 4)) <= available - 8;
}
void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}
void putU16(unsigned char* p, uint16_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

int32_t fullScale(int32_t resolution) {
    return resolution == 1 ? 127 : 32767;
}

} // namespace

int32_t iflist_type::IsThisFileThisType(const std::string& name) {
    int32_t slot = FileOpenRead(name);
    if (slot < 0)
        return 0;
    unsigned char head[12];
    int64_t got = FileRead(slot, head, 12);
    // Closed before the bytes are judged, so the slot is released for a match and a mismatch
    // alike.
    FileClose(slot);
    return got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0
               ? 1
               : 0;
}

// Valid only after NewChannel(1) has stored a WavFormatRecord: at(0) throws on an empty list,
// which is why the point methods test FormatRecords first. The cast relies on NewChannel putting
// no other record type there.
WavFormatRecord& iflist_type::record() {
    return *static_cast<WavFormatRecord*>(FormatRecords.at(0).get());
}

int32_t iflist_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    if (general_type::OpenDataFile(caller, name) == -1)
        return -1;
    unsigned char head[12];
    if (FileRead(FileSlot, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        fail("Not a RIFF/WAVE file: " + name);
        return -1;
    }
    // Chunks before the data chunk: the format is kept, every other chunk is
    // skipped by its size and its pad byte.
    std::vector<unsigned char> format;
    uint32_t dataSize = 0;
    for (;;) {
        unsigned char chunk[8];
        if (FileRead(FileSlot, chunk, 8) != 8) {
            fail("The WAV file ends before its data chunk: " + name);
            return -1;
        }
        uint32_t size = readU32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataSize = size;
            break;
        }
        // Taken before the format bytes are read, while the position is still at the start of the
        // chunk's content. With content at 20, a size of 17 or 18 both lead to 38, as an odd size
        // is followed by a pad byte. The 64-bit sum cannot wrap for a size near 4 GiB.
        int64_t next = FilePos(FileSlot) + int64_t(size) + (size & 1);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                fail("The WAV format chunk is too short: " + name);
                return -1;
            }
            // Only the 16 bytes common to all PCM format chunks are kept; the seek to next passes
            // over an extension if there is one.
            format.resize(16);
            if (FileRead(FileSlot, format.data(), 16) != 16) {
                fail("The WAV file ends in its format chunk: " + name);
                return -1;
            }
        }
        if (FileSeek(FileSlot, next) != next) {
            fail("The WAV file ends before its data chunk: " + name);
            return -1;
        }
    }
    // The position is now just behind the data chunk's size field, at the first sample. Block
    // offsets are counted from here.
    DataStart = FilePos(FileSlot);
    if (format.empty()) {
        fail("The WAV file has no format chunk before its data: " + name);
        return -1;
    }
    int32_t tag = readU16(format.data());
    int32_t channels = readU16(format.data() + 2);
    uint32_t sampleRate = readU32(format.data() + 4);
    int32_t blockAlign = readU16(format.data() + 12);
    // Tested before blockAlign is divided by it.
    if (channels == 0) {
        fail("The WAV file has no channels: " + name);
        return -1;
    }
    // Bytes per sample come from the frame size, not from the bits field: a stereo frame of 4
    // bytes gives 2. A 24-bit file gives 3 and is refused below, as is a frame that does not
    // divide evenly among its channels.
    Resolution = blockAlign / channels;
    if ((tag != kFormatPcm && tag != kFormatExtensible) || blockAlign % channels != 0 ||
        (Resolution != 1 && Resolution != 2)) {
        fail("Only 8- and 16-bit PCM WAV files are read: " + name);
        return -1;
    }
    // A data chunk that claims more than the file holds (a cut file, or a
    // size left open by a recorder) is read as far as the file goes.
    int64_t available = std::max<int64_t>(FileSize(FileSlot) - DataStart, 0);
    int64_t dataBytes = std::min<int64_t>(dataSize, available);
    // A recorder that never patched its header leaves the size 0 with the
    // samples after it: they run to the end of the file, unless what follows
    // is a chunk of its own (an empty recording with a trailing chunk).
    if (dataSize == 0 && available > 0 && !chunkFollows(FileSlot, DataStart, available))
        dataBytes = available;
    // A channel counts its points in 32 bits: a longer one could not be read
    // to its end, and what is read of it would pass for the whole.
    if (dataBytes / blockAlign > INT32_MAX) {
        fail("Cannot read " + name + ": it holds " + std::to_string(dataBytes / blockAlign) +
             " points per channel and a channel holds at most " + std::to_string(INT32_MAX));
        return -1;
    }
    TestTitle = kTestTitle;
    CurrentChannel = 0;
    CurrentChan = nullptr;
    // Samples are handed out as raw steps, so each channel's range is the full scale of the
    // resolution: 127 or 32767.
    float scale = float(fullScale(Resolution));
    for (int32_t i = 1; i <= channels; ++i) {
        // NewChannel fills in default ranges and clears the known flags, so the file's own values
        // must be set after it. The call for channel 1 also creates the record used below the
        // loop.
        NewChannel(i);
        ChannelHeader& c = channel(i);
        c.UserMax = c.AbsMax = scale;
        c.UserMin = c.AbsMin = -scale;
        c.UserSet = c.AbsKnown = true;
        // The division drops an incomplete last frame: 1002 bytes at 4 bytes a frame give 250
        // points. The check against INT32_MAX above makes the cast exact.
        c.NumPoints = int32_t(dataBytes / blockAlign);
        c.SampleRate = float(sampleRate);
    }
    WavFormatRecord& r = record();
    // No block has this number, so the first access is sure to load one.
    r.CurrentBlock = -1;
    r.FramesPerBlock = kFramesPerBlock;
    r.BlockAlign = blockAlign;
    r.BlockBytes = kFramesPerBlock * blockAlign;
    // Block reads ask for BlockBytes bytes straight into this buffer, so the two sizes must stay
    // equal.
    r.Buffer.assign(size_t(r.BlockBytes), 0);
    return 1;
}

// The resolution for writing is settled here, before any values are put, because the size limit,
// the scales and the frame layout all depend on it. The base class's answer is passed on
// unchanged.
int32_t iflist_type::CreateDataFile(KeloHandle caller, const std::string& name) {
    int32_t answer = general_type::CreateDataFile(caller, name);
    ReadINIFile();
    return answer;
}

void iflist_type::ReadINIFile() {
    // Set first, so that a missing INI path or a value other than "1" means 16 bit, even if this
    // object had read an 8-bit file before.
    Resolution = 2;
    std::filesystem::path path = iniFileWithDefaults(
        AppDataDir.empty() ? lastAppDataDir() : AppDataDir, "WavTranslator.INI",
        "[Main]\r\n; Resolution = 1 for 8 bit, 2 for 16 bit\r\nResolution=2\r\n");
    if (path.empty())
        return;
    char value[100] = {};
    GetPrivateProfileStringA("Main", "Resolution", "2", value, sizeof value, path.c_str());
    if (std::strcmp(value, "1") == 0)
        Resolution = 1;
}

void iflist_type::NewChannel(int32_t n) {
    general_type::NewChannel(n);
    if (n < 1 || NumChannels() < n || !Channels[size_t(n - 1)])
        return;
    // Channel 1 starts a new set of channels, so the record is replaced along with its cached
    // block. Further channels add none, since one block holds the samples of all of them.
    if (n == 1) {
        FormatRecords.clear();
        FormatRecords.push_back(std::make_unique<WavFormatRecord>());
        CurrentFormatRecord = FormatRecords[0].get();
    }
    ChannelHeader& c = channel(n);
    c.Labels[0] = "time";
    c.Labels[1] = "voice";
    c.Units[0] = "secs";
    c.Units[1] = "bits";
    c.AbsMax = 1000;
    c.AbsMin = -1000;
    // Left unset, these flags make WriteHeader scale the channel by its largest staged value; the
    // placeholder ranges above and below then have no effect on the scale.
    c.AbsKnown = false;
    c.UserMax = 255;
    c.UserMin = 0;
    c.UserSet = false;
    c.ChannelType = 1;
    c.NumDims = 2;
    c.DataModeType = "THist";
    c.DataMode = 1;
}

int32_t iflist_type::AddLogicalChannel() {
    return general_type::AddLogicalChannel();
}

int32_t iflist_type::GetChannelBits() const {
    return Resolution == 1 ? 776 : Resolution == 2 ? 784 : 0;
}

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t mode) {
    if (point < 0 || FormatRecords.empty())
        return 0;
    WavFormatRecord& r = record();
    // Point 3000 lies in block 2, which covers points 2048 to 3071. In a 16-bit stereo file a
    // block has 4096 bytes, so it is read from DataStart + 8192. Moving to another channel at the
    // same point needs no new read. While writing, only the current point is moved.
    int32_t block = point / kFramesPerBlock;
    if (!Writing && block != r.CurrentBlock) {
        int64_t got = FileReadAt(FileSlot, r.Buffer.data(), r.BlockBytes,
                                 DataStart + int64_t(block) * r.BlockBytes);
        // The last block is short: what is past the end of the file reads as 0.
        std::fill(r.Buffer.begin() + std::max<int64_t>(got, 0), r.Buffer.end(), 0);
        r.CurrentBlock = block;
        r.LoadedAt = CurrentChan->CurrentPoint;
    }
    CurrentChan->CurrentPoint = point;
    return 1;
}

int32_t iflist_type::GetScaledValue(double* value) {
    int32_t point = CurrentChan->CurrentPoint;
    // Ends the channel at its own number of points. The last block may also have picked up bytes
    // of a chunk behind the data, and this test keeps them from being returned as samples.
    if (point >= CurrentChan->NumPoints || FormatRecords.empty())
        return 0;
    int32_t frame = point % kFramesPerBlock;
    PositionPointInChannel(point, 0);
    // Steps on by one, so repeated calls walk through the channel.
    CurrentChan->CurrentPoint = point + 1;
    // Samples are interleaved: in 16-bit stereo, point 3000 is frame 952 of its block, so channel
    // 1 is at byte (2 * 952 + 0) * 2 = 3808 and channel 2 at 3810. 8-bit samples are unsigned with
    // their zero at 128, 16-bit ones are signed.
    const unsigned char* at =
        record().Buffer.data() +
        size_t(NumChannels() * frame + CurrentChannel - 1) * size_t(Resolution);
    *value = Resolution == 1 ? double(int(at[0]) - 128) : double(int16_t(readU16(at)));
    return 1;
}

// Needs the Scale that WriteHeader sets. A value that is not a number becomes silence and is not
// counted as clipped.
int32_t iflist_type::sample(const ChannelHeader& c, double value, int64_t& clipped) const {
    double limit = fullScale(Resolution);
    double v = value * double(c.Scale);
    if (std::isnan(v))
        return 0;
    // The half step allows for rounding: at 16 bits 32767.4 is stored as 32767 anyway and is not
    // reported, while 32768 is counted and limited.
    if (std::fabs(v) > limit + 0.5)
        ++clipped;
    return int32_t(std::lround(std::clamp(v, -limit, limit)));
}

// In 8 bits -127, 0 and 127 become 1, 128 and 255, so silence is the byte 128, not 0. In 16 bits
// the two's complement pattern is stored, low byte first: -1 is FF FF.
void iflist_type::storeSample(unsigned char* at, int32_t v) const {
    if (Resolution == 1)
        at[0] = (unsigned char)(v + 128);
    else
        putU16(at, uint16_t(int16_t(v)));
}

bool iflist_type::WriteHeader(int64_t frames) {
    int32_t channels = NumChannels();
    int32_t align = Resolution * channels;
    int64_t dataBytes = frames * align;
    // The format has one rate for the whole file, and channel 1 supplies it. A negative rate is
    // written as 0.
    uint32_t rate = channels > 0 ? uint32_t(std::max(0L, std::lround(channel(1).SampleRate))) : 0;
    std::array<unsigned char, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes, so 36 of the 44 header bytes count. The cast loses
    // nothing because finishWriting has already passed the frames through fits.
    putU32(h.data() + 4, uint32_t(36 + dataBytes));
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    putU32(h.data() + 16, 16);
    putU16(h.data() + 20, kFormatPcm);
    putU16(h.data() + 22, uint16_t(channels));
    putU32(h.data() + 24, rate);
    putU32(h.data() + 28, uint32_t(align) * rate);
    putU16(h.data() + 32, uint16_t(align));
    putU16(h.data() + 34, uint16_t(Resolution * 8));
    std::memcpy(h.data() + 36, "data", 4);
    putU32(h.data() + 40, uint32_t(dataBytes));
    DataStart = kHeaderBytes;
    // Leaves the position at the end of the header, where finishWriting goes on with the first
    // block.
    if (FileSeek(FileSlot, 0) != 0 || FileWrite(FileSlot, h.data(), kHeaderBytes) != kHeaderBytes)
        return false;

    // Channels of known range share the largest of them, as they are meant
    // to be heard alike. A channel whose range is not known is scaled by the
    // values written to it: scaled by a guess, large values would clip and
    // small ones keep a few levels only.
    double peak = 0;
    for (int32_t i = 1; i <= channels; ++i) {
        const ChannelHeader& c = channel(i);
        if (c.AbsKnown)
            peak = std::max({peak, double(std::fabs(c.AbsMax)), double(std::fabs(c.AbsMin))});
    }
    double scale = fullScale(Resolution);
    for (int32_t i = 1; i <= channels; ++i) {
        ChannelHeader& c = channel(i);
        double written = staged(i) ? staged(i)->largestMagnitude() : 0;
        // A range set by the user wins, even if values lie beyond it and get clipped. A known
        // range uses the shared peak, or the channel's own largest value if that is greater. A
        // range of -10 to 10 at 16 bits gives a scale of 32767 / 10 = 3276.7.
        double divisor = c.UserSet    ? std::max(std::fabs(c.UserMax), std::fabs(c.UserMin))
                         : c.AbsKnown ? std::max(peak, written)
                                      : written;
        // No range to scale by: values are stored as they are.
        c.Scale = divisor > 0 && std::isfinite(divisor) ? float(scale / divisor) : 1.0f;
        // From here on the range is that of the stored steps. The divisor has to be worked out
        // first, as it reads the fields replaced here.
        c.UserMax = float(scale);
        c.UserMin = float(-scale);
    }
    // Said with the save: on the shared scale a small channel beside a large
    // one keeps few steps. Below half of full scale it lost more than a bit.
    std::vector<std::string> coarse;
    for (int32_t i = 1; i <= channels; ++i) {
        const ChannelHeader& c = channel(i);
        // With a shared peak of 10 at 16 bits, a channel that reaches only 0.01 gets 0.01 *
        // 3276.7, so it is reported as keeping 33 of 32767 steps.
        double steps = staged(i) ? staged(i)->largestMagnitude() * double(c.Scale) : 0;
        if (c.AbsKnown && !c.UserSet && steps > 0 && steps < scale / 2)
            coarse.push_back((c.ChanName.empty() ? "channel " + std::to_string(i) : c.ChanName) +
                             " keeps " + std::to_string(std::lround(steps)) + " of " +
                             std::to_string(int32_t(scale)) + " steps");
    }
    if (!coarse.empty())
        warn(FileName +
             " holds all its channels on one scale (that of the largest) as a WAV file "
             "keeps no units: " +
             datamode::listedWithAnd(coarse) + ".");
    return true;
}

// Like the two buffer methods, only stages the value for the current channel. Conversion waits for
// finishWriting, since the scale can depend on the largest value of all.
int32_t iflist_type::PutScaledValue(double value) {
    return putValues(&value, 1);
}

int32_t iflist_type::Put4ByteScaledBuffer(const float* buffer, int32_t count) {
    return putValues(buffer, count);
}

int32_t iflist_type::Put8ByteScaledBuffer(const double* buffer, int32_t count) {
    return putValues(buffer, count);
}

int32_t iflist_type::PutNumberOfPoints(int32_t n) {
    if (Writing && n >= 0) {
        // Every channel takes up as many frames as the longest one, so the longest decides. The
        // current channel's old number is left out because n is about to replace it.
        int64_t frames = n;
        for (int32_t i = 1; i <= NumChannels(); ++i)
            if (i != CurrentChannel)
                frames = std::max<int64_t>(frames, channel(i).NumPoints);
        if (!fits(frames))
            return 0;
    }
    return general_type::PutNumberOfPoints(n);
}

bool iflist_type::fits(int64_t frames) {
    // The RIFF sizes are 32-bit.
    int32_t channels = std::max(NumChannels(), 1);
    int64_t align = int64_t(channels) * Resolution;
    // The 36 header bytes counted in the RIFF size are taken off first. For 16-bit stereo, 4 bytes
    // a frame, this allows 4294967259 / 4 = 1073741814 points.
    int64_t limit = (int64_t(UINT32_MAX) - 36) / align;
    if (frames <= limit)
        return true;
    fail("Cannot write " + FileName + ": a WAV file holds at most 4 GiB of samples (" +
         std::to_string(limit) + " points of " + std::to_string(channels) + " channel" +
         (channels == 1 ? "" : "s") + " at " + std::to_string(8 * Resolution) +
         " bits) and these channels have " + std::to_string(frames) + " points (" +
         std::to_string(frames * align) + " bytes)");
    return false;
}

void iflist_type::finishWriting() {
    int32_t channels = NumChannels();
    int64_t frames = stagedPoints(), shortest = INT64_MAX;
    for (int32_t i = 1; i <= channels; ++i)
        shortest = std::min<int64_t>(shortest, staged(i) ? staged(i)->points() : 0);
    int64_t align = std::max<int64_t>(int64_t(channels) * Resolution, 1);
    if (!fits(frames))
        return;
    // Must come before the loop: it sets the scales that sample uses and places the file position
    // for the first block.
    if (!WriteHeader(frames)) {
        fail("Cannot write the header of " + FileName);
        return;
    }
    int64_t clipped = 0;
    std::vector<unsigned char> block(size_t(kFramesPerBlock * align));
    std::vector<double> values(kFramesPerBlock);
    for (int64_t first = 0; first < frames; first += kFramesPerBlock) {
        int64_t count = std::min<int64_t>(kFramesPerBlock, frames - first);
        std::fill(block.begin(), block.end(), 0);
        for (int32_t c = 1; c <= channels; ++c) {
            // Zeroed for each channel, so one that has ended or has nothing staged does not repeat
            // the values of the channel before it. The zeros still pass through storeSample and so
            // become proper silence in 8 bits too.
            std::fill(values.begin(), values.end(), 0.0);
            if (const framework::StagedValues* s = staged(c);
                s != nullptr && s->read(first, values.data(), count) < 0) {
                failStagedRead();
                return;
            }
            for (int64_t i = 0; i < count; ++i)
                storeSample(block.data() + size_t(i * channels + c - 1) * size_t(Resolution),
                            sample(channel(c), values[size_t(i)], clipped));
        }
        // Only count frames are written, so the last block is not padded: 2500 frames go out as
        // 1024, 1024 and 452.
        if (FileWrite(FileSlot, block.data(), count * align) != count * align) {
            fail("Cannot write the values of " + FileName);
            return;
        }
    }
    if (channels > 0 && shortest < frames)
        warn(FileName + ": its channels hold different numbers of points; the shorter ones"
                        " end in silence");
    if (clipped > 0)
        warn(FileName + ": " + std::to_string(clipped) +
             " values lay beyond their channel's user range and were limited to it");
}

void iflist_type::CloseDataFile(int32_t flag) {
    // The staged values reach the file only here, so this has to run before the base class closes
    // it.
    if (Writing && FileSlot > 0)
        finishWriting();
    FormatRecords.clear();
    CurrentFormatRecord = nullptr;
    general_type::CloseDataFile(flag);
}

} // namespace wav
