/*
 * Reads MDAS recordings, whose channel descriptions sit in a separate ID file, and keeps the
 * channel state for writing them. Opening by either route ends in openBody, where ReadHeader loads
 * the ID file into Id, creates the channels through NewChannel, fills names, limits and keywords
 * from fixed offsets, and hands over to the reader for the data kind. Flag letters in the image
 * decide which groups of fields are taken. Failures found here go through failWith, and writing is
 * completed in CloseDataFile.
 */
#include "mdas_file.h"

#include "byte_layouts.h"
#include "file_slots.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mdas {

using byte_layouts::loadLittle16;
using byte_layouts::loadLittleFloat;
using byte_layouts::storeLittle16;
using byte_layouts::storeLittle32;
using byte_layouts::storeLittleFloat;
using framework::ChannelHeader;

namespace {

// Channels of a file at most: the name arrays of the ID file end there.
constexpr int32_t kMaxFileChannels = 1024;

std::string twoDigits(int32_t n) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

// Strips blanks and NULs from the end only; leading blanks stay, and a text of nothing but padding
// becomes empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

} // namespace

// Builds a blank ID image: zero bytes, with spaces where texts lie. The second blank range is
// three text arrays of 32 entries of 4 characters, 5632 + 3 * 128 = 6016. The numbers stored after
// it are defaults at offsets ReadHeader also uses, among them the record count at 14, the sample
// rate at 22 and the channel count at 26.
std::vector<unsigned char> newIdImage() {
    std::vector<unsigned char> id(kIdBytes, 0);
    std::fill(id.begin(), id.begin() + 1280, ' ');
    std::fill(id.begin() + 5632, id.begin() + 6016, ' ');
    storeLittle16(&id[10], 1);
    id[12] = 'T';
    id[13] = 'H';
    storeLittle32(&id[14], 0);
    storeLittleFloat(&id[18], 1.0f);
    storeLittleFloat(&id[22], 1.0f);
    storeLittle16(&id[26], 1);
    storeLittle16(&id[28], 1);
    return id;
}

std::string floatText(float value) {
    char text[32];
    auto result =
        std::to_chars(text, text + sizeof text, double(value), std::chars_format::scientific, 5);
    std::string out(text, result.ptr);
    size_t e = out.find('e');
    if (e == std::string::npos)
        return out; // not a finite number
    std::string mantissa = out.substr(0, e);
    int exponent = std::stoi(out.substr(e + 1));
    std::string digits = std::to_string(std::abs(exponent) % 100);
    if (digits.size() < 2)
        digits = "0" + digits;
    return mantissa + "E" + (exponent < 0 ? "-" : "+") + digits;
}

// ---- Probe, open, close ---------------------------------------------------------------------

int32_t iflist_type::IsThisFileThisType(const std::string& name) {
    // The kind is judged from the name first, so a name of no MDAS kind is turned down without
    // opening an ID file.
    NameParts parts = splitName(name);
    if (parts.kind() == kNone)
        return 0;
    int32_t slot = framework::FileOpenRead(idFileOf(name));
    if (slot < 0)
        return 0;
    char text[10] = {};
    // The size test comes first so that the ten bytes at offset 80 lie inside the file. The slot
    // is closed whether or not the text matches.
    bool ours = framework::FileSize(slot) > 100 &&
                framework::FileReadAt(slot, text, 10, 80) == 10 &&
                std::string_view(text, 10) == "TIME OF RU";
    framework::FileClose(slot);
    return ours ? 1 : 0;
}

iflist_type::~iflist_type() = default;

// Keeps the text as well as reporting it: openBody looks at failure_ to see whether a specific
// reason was already given, and adds its general message only when there is none.
void iflist_type::failWith(const std::string& text) {
    failure_ = text;
    fail(text);
}

int32_t iflist_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    if (general_type::OpenDataFile(caller, name) == -1)
        return -1;
    return openBody(name);
}

int32_t iflist_type::openFile(const std::string& name) {
    return takeFileForReading(name) ? openBody(name) : -1;
}

int32_t iflist_type::createFile(const std::string& name) {
    return takeFileForWriting(name) ? 1 : -1;
}

int32_t iflist_type::openBody(const std::string& name) {
    // Must be cleared before ReadHeader, because NewChannel copies Writing into HeaderPending for
    // each channel it sets up.
    Writing = false;
    if (!ReadHeader()) {
        if (failure_.empty())
            failWith("Cannot read the MDAS file " + name);
        return -1;
    }
    return 1;
}

void iflist_type::CloseDataFile(int32_t flag) {
    // Values are held back while writing, so they must go out before the base class closes. A file
    // opened for reading, or one without IdWriters, skips this.
    if (Writing && !IdWriters.empty())
        finishWriting();
    general_type::CloseDataFile(flag);
}

// ---- Channels -------------------------------------------------------------------------------

void iflist_type::NewChannel(int32_t n) {
    general_type::NewChannel(n);
    if (n < 1 || n > NumChannels() || !Channels[size_t(n - 1)])
        return;
    // Peak-valley and MD channels each own a record, channel 3 using FormatRecords[2]. In the
    // other kinds the channels share entry 0, made when channel 1 is set up.
    bool ownRecord = DataKind == kPV || DataKind == kMD;
    if (n == 1 || ownRecord) {
        if (FormatRecords.size() < size_t(n))
            FormatRecords.resize(size_t(n));
        FormatRecords[size_t(ownRecord ? n - 1 : 0)] = std::make_unique<MdasBlockRecord>();
        if (n == 1)
            CurrentFormatRecord = FormatRecords[0].get();
    }
    ChannelHeader& c = channel(n);
    c.ChanName = "MDAS" + twoDigits(n);
    c.DataModeType = "TH";
    c.DataMode = DataKind == kPV ? n : 1;
    c.PhysicalChannel = n;
    c.Units = {};
    c.Units[1] = "UNITS";
    c.Labels = {};
    c.Labels[1] = "DESCRIPT";
    c.BinsInDimension = {};
    c.ChannelType = DM_CHANNEL_SEQUENCE;
    c.NumDims = 2;
    c.SampleRate = 1.0f;
    c.BaseTime = 0.0f;
    c.CurrentPoint = 0;
    c.NumPoints = 0;
    c.AbsMax = c.UserMax = 1.0f;
    c.AbsMin = c.UserMin = -1.0f;
    c.AbsKnown = c.UserSet = false;
    if (Calibrations.size() < size_t(n))
        Calibrations.resize(size_t(n));
    Calibrations[size_t(n - 1)] = Calibration{};
    HeaderPending = Writing;
}

int32_t iflist_type::AddLogicalChannel() {
    // Values are kept until the close, where the scans are laid out: a
    // channel may come after values of another.
    if (NumChannels() >= kMaxIdChannels)
        return -1;
    return general_type::AddLogicalChannel();
}

// Data modes count from 1, so mode 1 is entry 0; a mode outside the list gives null. The cast
// relies on the entries being made as MdasBlockRecord, as NewChannel does.
MdasBlockRecord* iflist_type::record(int32_t dataMode) {
    if (dataMode < 1 || size_t(dataMode) > FormatRecords.size())
        return nullptr;
    return static_cast<MdasBlockRecord*>(FormatRecords[size_t(dataMode - 1)].get());
}

// ---- The ID file ----------------------------------------------------------------------------

std::string iflist_type::idText(int32_t offset, int32_t size) const {
    // Fields are blank-padded to their width; the padding is not the text's.
    std::string text(reinterpret_cast<const char*>(&Id[size_t(offset)]), size_t(size));
    // The text ends at the first NUL, and only then is the padding stripped, so bytes left behind
    // a NUL never show. The caller must keep offset + size within Id.
    return trimmed(text.substr(0, text.find('\0')));
}

// A text of 8 characters kept as two halves of 4.
std::string iflist_type::fieldPair(int32_t first, int32_t second) const {
    // The halves are joined before trimming, so a short name loses its padding: LOAD with a blank
    // second half gives LOAD.
    std::string text(reinterpret_cast<const char*>(&Id[size_t(first)]), 4);
    text.append(reinterpret_cast<const char*>(&Id[size_t(second)]), 4);
    return trimmed(text.substr(0, text.find('\0')));
}

int16_t iflist_type::idInt16(int32_t offset) const {
    return loadLittle16(&Id[size_t(offset)]);
}

float iflist_type::idFloat(int32_t offset) const {
    return loadLittleFloat(&Id[size_t(offset)]);
}

bool iflist_type::ReadHeader() {
    NameParts parts = splitName(FileName);
    std::string idFile = idFileOf(FileName);
    IdFile = idFile;
    int32_t slot = framework::FileOpenRead(idFile);
    if (slot < 0) {
        failWith("The MDAS ID file " + idFile + " cannot be opened");
        return false;
    }
    Id = newIdImage();
    int64_t got = framework::FileRead(slot, Id.data(), kIdBytes);
    framework::FileClose(slot);
    // A short read is refused, so the fixed offsets used from here on hold bytes of the file and
    // not the defaults of the blank image.
    if (got < kIdBytes) {
        failWith("The MDAS ID file " + idFile + " is too short");
        return false;
    }
    if (Id[0] == 'D')
        TestTitle = trimmed(std::string(reinterpret_cast<const char*>(&Id[39]), 40));
    // Has to be set before the channels are created: NewChannel chooses the record layout and the
    // DataMode by it.
    DataKind = parts.kind();
    if (DataKind == kNone) {
        failWith("The extension of " + FileName + " is not an MDAS data kind");
        return false;
    }
    int32_t n = idInt16(26);
    // The ID file describes at most 32 channels, beyond that only names ("X").
    if (n < 1 || n > kMaxFileChannels) {
        failWith("The MDAS ID file gives " + std::to_string(n) + " channels");
        return false;
    }
    FileChannels = n;
    float rate = idFloat(22);
    for (int32_t c = 1; c <= n; ++c) {
        NewChannel(c);
        channel(c).SampleRate = rate;
    }
    struct Field {
        const char* name;
        int32_t offset, size;
    };
    for (const Field& f : {Field{"MDAS_Location", 668, 24},
                           {"MDAS_Machine", 648, 20},
                           {"MDAS_Conditions", 692, 40},
                           {"MDAS_Project", 732, 16},
                           {"MDAS_Name", 748, 24},
                           {"MDAS_Version", 35, 4},
                           {"MDAS_CalChan", 123, 2},
                           {"MDAS_DigChan", 125, 2}})
        AssignKeyWordGeneral(f.name, idText(f.offset, f.size));
    if (FormatRecords.empty())
        FormatRecords.resize(1);
    FormatRecords[0] = std::make_unique<MdasBlockRecord>();
    // The cast makes a count with its top bit set negative, 0xFFFFFFFF becoming -1, which the next
    // test refuses for the kinds that rely on it.
    RecordCount = int32_t(byte_layouts::loadLittle32(&Id[14]));
    // Time histories and peak-valley files count their data by it; the
    // histograms do not use it.
    if (RecordCount < 0 && (DataKind == kTH || DataKind == kPV)) {
        failWith("The MDAS ID file " + idFile + " gives a record count of " +
                 std::to_string(RecordCount) + ", which no data file has");
        return false;
    }
    // The per-channel arrays have 32 slots, so a file of 40 channels gets limits and calibration
    // for the first 32 only.
    int32_t named = std::min(n, kMaxIdChannels);
    if (Id[1] == 'N')
        for (int32_t c = 1; c <= named; ++c) {
            ChannelHeader& h = channel(c);
            int32_t at = 4 * (c - 1);
            // Each half takes 4 bytes per channel: channel 2 has its label at 132 and 260, and its
            // units at 388 and 516.
            h.Labels[1] = fieldPair(128 + at, 256 + at);
            h.Units[1] = fieldPair(384 + at, 512 + at);
            h.ChanName = h.Labels[1];
        }
    // Channels above 32 have only names and units; the offsets go on past
    // the 32 slots of each array.
    if (Id[5] == 'X' && n > kMaxIdChannels)
        for (int32_t c = kMaxIdChannels; c <= n; ++c) {
            ChannelHeader& h = channel(c);
            int32_t at = 4 * (c - 1);
            // The second half of the units lies furthest into the image, so this one test bounds
            // all four reads of the channel.
            if (512 + at + 4 > kIdBytes)
                break;
            h.Labels[1] = fieldPair(128 + at, 256 + at);
            h.Units[1] = fieldPair(384 + at, 512 + at);
        }
    if (Id[3] == 'M')
        for (int32_t c = 1; c <= named; ++c) {
            // These limits are 16-bit, 2 bytes per channel: channel 3 reads 1412 and 1540. Without
            // the M flag, AbsKnown stays false from NewChannel.
            channel(c).AbsMin = idInt16(1408 + 2 * (c - 1));
            channel(c).AbsMax = idInt16(1536 + 2 * (c - 1));
            channel(c).AbsKnown = true;
        }
    Scaled = Id[31] == 'S';
    if (Scaled)
        for (int32_t c = 1; c <= named; ++c)
            assignChannelKeywords(c);
    switch (DataKind) {
    case kTH:
        return ReadTHHeader();
    case kPV:
        return ReadPVHeader();
    case k1D:
        return Read1DHeader();
    case k2D:
        return Read2DHeader();
    case kMD:
        return ReadMDHeader();
    default:
        return false;
    }
}

// Expects c from 1 to 32 and a loaded Id; a larger c would read from the array that follows.
// AssignKeyWord takes no channel number, so the channel is made current first, and the last one
// handled stays current afterwards.
void iflist_type::assignChannelKeywords(int32_t c) {
    SetCurrentLogicalChannel(c);
    ChannelHeader& h = channel(c);
    // Floats and texts step by 4 bytes, 16-bit integers by 2: for channel 3, MDAS_EngMinimum is
    // read at 3848 and MDAS_TrigSet at 2052.
    int32_t f = 4 * (c - 1), w = 2 * (c - 1);
    h.UserMin = idFloat(3840 + f);
    h.UserMax = idFloat(3968 + f);
    h.UserSet = true;
    AssignKeyWord("DM_ElapsedTime", floatText(idFloat(18)));
    struct Field {
        const char* name;
        int32_t base;
        char form; // f float, i 16-bit, t text
    };
    // Each base is the slot of channel 1. The form letter selects both the step and the
    // conversion, so a wrong letter would read another channel's bytes as well as misformat them.
    static const Field fields[] = {
        {"MDAS_EngMinimum", 3840, 'f'}, {"MDAS_EngMaximum", 3968, 'f'},
        {"MDAS_EngCal", 4096, 'f'},     {"MDAS_EngZero", 3200, 'f'},
        {"MDAS_TrigSet", 2048, 'i'},    {"MDAS_TrigCh", 2176, 'i'},
        {"MDAS_Mean", 2304, 'i'},       {"MDAS_CalValue", 4224, 'f'},
        {"MDAS_ExcVolt", 4352, 'f'},    {"MDAS_ExcCurrent", 4480, 'f'},
        {"MDAS_Hyst", 4608, 'f'},       {"MDAS_FVMinimum", 4736, 'f'},
        {"MDAS_FVMaximum", 4864, 'f'},  {"MDAS_FVScale", 4992, 'f'},
        {"MDAS_Cvolt", 5120, 'f'},      {"MDAS_Zvolt", 5248, 'f'},
        {"MDAS_LThr", 5376, 'f'},       {"MDAS_UpThr", 5504, 'f'},
        {"MDAS_Transducer", 5632, 't'}, {"MDAS_CalDev", 5760, 't'},
        {"MDAS_ChType", 5888, 't'},     {"MDAS_GageNum", 6016, 'i'},
        {"MDAS_Arm", 6080, 'i'},
    };
    for (const Field& field : fields) {
        if (field.form == 'f')
            AssignKeyWord(field.name, floatText(idFloat(field.base + f)));
        else if (field.form == 'i')
            AssignKeyWord(field.name, std::to_string(idInt16(field.base + w)));
        else
            AssignKeyWord(field.name, idText(field.base + f, 4));
    }
}

} // namespace mdas
