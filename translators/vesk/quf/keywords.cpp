// Keywords: the chains of file and channel keyword records, and the keyword
// getters and setters over them.
#include "quf_file.h"

#include "bounded_copy.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace quf {

namespace {

// The sizes are compared first because the views need not end in a NUL and a mere prefix must not
// count as equal.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The place of a name in this table is the token number EvalDMToken returns, and GetKeyWordGeneral
// tests for some of those numbers directly. Inserting or reordering entries shifts them.
const char* const kTokens[] = {
    "None",
    "DM_Directory",
    "DM_FileName",
    "DM_FileDate",
    "DM_RunDate",
    "DM_ChanName",
    "DM_DataModeType",
    "DM_DataMode",
    "DM_AxisUnits",
    "DM_AxisLabel",
    "DM_NumLogChans",
    "DM_NumDims",
    "DM_MaxValue",
    "DM_MinValue",
    "DM_RunNum",
    "DM_NumPoints",
    "DM_TimeBase",
    "DM_SampleRate",
    "DM_UserMax",
    "DM_UserMin",
    "DM_NumBins",
    "DM_Range",
    "DM_LogicalChan",
    "DM_FileStem",
    "DM_Extension",
    "DM_Measurand",
    "DM_Operator",
    "DM_TestTitle",
    "DM_PhysicalChan",
    "DM_ChanTitle",
    "DM_RunDescription",
    "DFT_Name",
    "DFT_Description",
    "DFT_VersionString",
    "DM_RunTime",
    "DM_FileTime",
    "DM_HistType",
    "DM_Origin",
    "DM_AllFileKeywords",
    "DM_AllChannelKeywords",
    "DM_AcquisitionRate",
    "DM_ElapsedTime",
    "DM_ElapsedTimeType",
    "DM_Comments",
    "PreferredPlot",
    "PreferredPlot1",
    "DM_NumBursts",
    "DM_BurstPts",
    "DM_BurstBases",
    "PlotSetup",
};

// The order is tied to PutKeyWord, which uses the index to pick a data mode and treats 1 and 4 as
// the From/To types.
const char* const kHistogramTypes[] = {"RF_RangeOnly",  "RF_ToFrom",  "RF_RangeMean",
                                       "PVM_RangeOnly", "PVM_ToFrom", "PVM_RangeMean",
                                       "TAL",           "Other"};

// Appends ", " (when the list is not empty) and the entry, only when the whole
// entry and the terminator still fit in length: a list ends at an entry, never
// inside one.
bool appendEntry(std::string& list, const std::string& entry, int32_t length) {
    // The separator counts towards the length. With "Key1=A" in the list, adding "Key2=B" needs 6
    // + 8 characters and the terminator, so a length of 15 takes it and 14 refuses it.
    std::string piece = list.empty() ? entry : ", " + entry;
    if (int64_t(list.size() + piece.size()) + 1 > length)
        return false;
    list += piece;
    return true;
}

} // namespace

// Walks the chain from head and returns the first record whose name matches, ignoring case, with
// its offset and value. An absent key and a failed read both give an empty result; a failed read
// is also reported.
std::optional<QufFile::FoundKeyword> QufFile::FindKeyword(uint32_t head, std::string_view key) {
    uint32_t offset = head;
    uint64_t steps = 0;
    while (offset != 0) {
        // The step count ends the walk if damaged links form a loop.
        if (chainTooLong(++steps)) {
            report("FindKeyword\n\nLoad StandardArea failed");
            return std::nullopt;
        }
        StandardArea sa;
        if (!LoadStandardArea(nullptr, offset, sa)) {
            report("FindKeyword\n\nLoad StandardArea failed");
            return std::nullopt;
        }
        // A zero position word marks a record that cannot be used, so the search ends here without
        // a message.
        if (sa.position == 0)
            return std::nullopt;
        // The two lengths are read straight after the standard area, which relies on
        // LoadStandardArea leaving the stream at that point.
        uint8_t lengths[8];
        if (stream_->read(lengths, 8) != 8) {
            report("FindKeyword\n\nRead 1 failed");
            return std::nullopt;
        }
        // Held in 64 bits so that the sum of two large 32-bit lengths cannot wrap round and pass
        // the check below.
        uint64_t k = getU32(lengths), v = getU32(lengths + 4);
        // Lengths must lie within the record, which lies within the file.
        bool fits = kKeywordFixedBytes + k + v <= sa.length && sa.length <= stream_->size();
        // The name is only sized from the file once the lengths are known to fit, so a damaged
        // length cannot ask for a huge allocation.
        std::string name(fits ? size_t(k) : 0, '\0');
        if (!fits || stream_->read(name.data(), name.size()) != name.size()) {
            report("FindKeyword\n\nRead 2 failed");
            return std::nullopt;
        }
        if (equalsNoCase(name, key)) {
            FoundKeyword found;
            found.offset = offset;
            // The value follows the name with no separator, so the stream already stands at its
            // first byte.
            found.value.resize(size_t(v));
            if (stream_->read(found.value.data(), found.value.size()) != found.value.size()) {
                report("FindKeyword\n\nRead 3 failed");
                return std::nullopt;
            }
            return found;
        }
        offset = sa.forward;
    }
    return std::nullopt;
}

// Sets a keyword by appending a new record to the chain and then unlinking any older record of the
// same key, never by changing a record in place. A null fcd selects the file's own chain,
// otherwise the channel's chain is used. Returns 1 only when each step succeeded.
int32_t QufFile::WriteKeyword(FCD* fcd, std::string_view key, std::string_view value) {
    auto head = [&]() { return fcd ? fcd->firstKeyword() : headerWord(kHeaderFirstFileKeywordAt); };
    // The head of the chain lives in the channel list entry or the file header. It is changed in
    // memory and marked dirty here, not written to the stream.
    auto setHead = [&](uint32_t offset) {
        if (fcd) {
            fcd->setWord(kListFirstKeywordAt, offset);
            fcd->dirty = true;
        } else {
            setHeaderWord(kHeaderFirstFileKeywordAt, offset);
            headerDirty_ = true;
        }
    };
    // This search has to come before the append. Afterwards a key that is new to the chain would
    // find its own fresh record, which would then be unlinked as the old one.
    std::optional<FoundKeyword> old = FindKeyword(head(), key);

    // The last record of the chain.
    uint32_t last = 0;
    // Still holds the final record of the chain after the loop, so that its forward link can be
    // set without loading it again.
    StandardArea lastSA;
    uint64_t steps = 0;
    for (uint32_t offset = head(); offset != 0; offset = lastSA.forward) {
        if (chainTooLong(++steps) || !LoadStandardArea(nullptr, offset, lastSA)) {
            report("WriteKeyword\n\nLoad SA failed");
            return 0;
        }
        if (lastSA.position == 0) {
            report("WriteKeyword\n\nOut - Power fail 4");
            return 0;
        }
        last = offset;
    }

    // The new record is written whole before anything links to it.
    StandardArea sa;
    sa.type = fcd ? kChannelKeywordRecord : kFileKeywordRecord;
    sa.logicalChannel = fcd ? fcd->logicalNumber() : 0;
    sa.keyWord = fcd ? channelMode(*fcd) : 0;
    // The length covers the fixed part and both texts, which is what the fit check in FindKeyword
    // and keywordList relies on.
    sa.length = uint32_t(kKeywordFixedBytes + key.size() + value.size());
    sa.backward = last;
    int64_t at = AddNewRecord(sa, false);
    if (at < 0) {
        report("WriteKeyword\n\nclsAddNewRecord failed");
        return 0;
    }
    std::vector<uint8_t> bytes(sa.length);
    sa.encode(bytes.data());
    // The standard area takes the first 56 bytes, and the two lengths follow it where FindKeyword
    // reads them. For key "Gain" and value "2.5" they are 4 and 3, and the text part holds
    // "Gain2.5" without terminators.
    putU32(bytes.data() + 56, uint32_t(key.size()));
    putU32(bytes.data() + 60, uint32_t(value.size()));
    std::copy(key.begin(), key.end(), bytes.begin() + kKeywordFixedBytes);
    std::copy(value.begin(), value.end(), bytes.begin() + kKeywordFixedBytes + long(key.size()));
    if (stream_->write(bytes.data(), bytes.size()) != bytes.size()) {
        report("WriteKeyword\n\nWrite 1 failed");
        return 0;
    }
    // In a chain with records the last one is made to point at the new one; in an empty chain the
    // new record becomes the head.
    if (last != 0) {
        lastSA.forward = uint32_t(at);
        if (!SaveStandardArea(lastSA)) {
            report("WriteKeyword\n\nSave SA 3 failed");
            return 0;
        }
    } else {
        setHead(uint32_t(at));
    }

    // Only now is the older record of the key unlinked, so that a write cut
    // off at any point leaves the key readable.
    if (old) {
        // Loaded afresh because the append may have changed it. If the old record was the last,
        // its forward link now names the new record: in A, B with the key in B, the chain has
        // become A, B, C, and unlinking B must join A to C.
        StandardArea oldSA;
        if (!LoadStandardArea(nullptr, old->offset, oldSA)) {
            report("clsWriteKeyword\n\nLoad SA 1 failed");
            return 0;
        }
        if (oldSA.position == 0) {
            report("clsWriteKeyword\n\nOut - Power fail 1");
            return 0;
        }
        // With a predecessor, that record takes over the forward link. Without one, the old record
        // was the head, so the head moves to its successor.
        if (oldSA.backward != 0) {
            StandardArea previous;
            if (!LoadStandardArea(nullptr, oldSA.backward, previous)) {
                report("clsWriteKeyword\n\nLoad SA 2 failed");
                return 0;
            }
            if (previous.position == 0) {
                report("clsWriteKeyword\n\nOut - Power fail 2");
                return 0;
            }
            previous.forward = oldSA.forward;
            if (!SaveStandardArea(previous)) {
                report("WriteKeyword\n\nSave SA 1 failed");
                return 0;
            }
        } else {
            setHead(oldSA.forward);
        }
        // The successor's backward link must skip the old record too; it becomes 0 when the old
        // record was the head. The old record's own bytes are left as they are.
        if (oldSA.forward != 0) {
            StandardArea next;
            if (!LoadStandardArea(nullptr, oldSA.forward, next)) {
                report("WriteKeyword\n\nLoad SA 3 failed");
                return 0;
            }
            if (next.position == 0) {
                report("WriteKeyword\n\nPower fail 3");
                return 0;
            }
            next.backward = oldSA.backward;
            if (!SaveStandardArea(next)) {
                report("WriteKeyword\n\nSave SA 2 failed");
                return 0;
            }
        }
    }
    return 1;
}

// Builds a list such as "Key1=A, Key2=B" from the stored records, then from the overlay keys that
// are not stored. Returns the number of entries listed, or -1 when a record cannot be loaded. Once
// an entry does not fit, nothing more is added, even if a later one is shorter, so the list has no
// gaps.
int32_t QufFile::keywordList(uint32_t head,
                             const std::vector<std::pair<std::string, std::string>>& overlay,
                             std::string& out, int32_t length) {
    out.clear();
    int32_t listed = 0;
    bool full = false;
    std::vector<std::string> names;
    uint32_t offset = head;
    uint64_t steps = 0;
    while (offset != 0) {
        StandardArea sa;
        if (chainTooLong(++steps) || !LoadStandardArea(nullptr, offset, sa)) {
            report("FindKeyword\n\nLoad StandardArea failed");
            return -1;
        }
        // Leaves only the walk, so the overlay keys are still listed after the records found so
        // far.
        if (sa.position == 0)
            break;
        uint8_t lengths[8];
        if (stream_->read(lengths, 8) != 8) {
            report("FindKeyword\n\nRead 1 failed");
            return listed;
        }
        uint64_t k = getU32(lengths), v = getU32(lengths + 4);
        bool fits = kKeywordFixedBytes + k + v <= sa.length && sa.length <= stream_->size();
        std::string name(fits ? size_t(k) : 0, '\0');
        if (!fits || stream_->read(name.data(), name.size()) != name.size()) {
            report("FindKeyword\n\nRead 2 failed");
            return listed;
        }
        names.push_back(name);
        // The number in the entry is one more than the count so far, and the count only rises when
        // the entry was taken, which keeps the numbering unbroken.
        if (!full && appendEntry(out, "Key" + std::to_string(listed + 1) + "=" + name, length))
            ++listed;
        else
            full = true;
        offset = sa.forward;
    }
    for (const auto& entry : overlay) {
        const std::string& name = entry.first;
        // A key may be both stored and in the overlay; it is listed once, under its stored
        // spelling.
        bool stored = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return equalsNoCase(n, name); });
        if (stored)
            continue;
        if (!full && appendEntry(out, "Key" + std::to_string(listed + 1) + "=" + name, length))
            ++listed;
        else
            full = true;
    }
    return listed;
}

// Splits a key at its first dot and returns the token number with the dimension.
// "DM_MaxValue.Dim2" gives {12, 2}, and "DM_MaxValue" gives {12, 0}. A suffix other than ".Dim" is
// reported, but the part before the dot is still looked up. An unknown name gives 0xFFFF.
std::pair<uint32_t, int32_t> QufFile::EvalDMToken(std::string_view key) {
    std::string name(key.substr(0, 200));
    int32_t dimensionNumber = 0;
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
        std::string_view tail = std::string_view(name).substr(dot);
        if (!startsWithNoCase(tail, ".Dim"))
            report("EvalDMToken\n\nInvalid Keyword %s\nIf a . is present it should separate the "
                   "keyword and the required dimension.\nIt should be of the format "
                   "\n\nDMKeyword.Dim1",
                   name.c_str());
        else
            dimensionNumber = std::atoi(name.c_str() + dot + 4);
        // The suffix is cut off only after its number has been read from the same string.
        name.resize(dot);
    }
    for (uint32_t i = 0; i < sizeof kTokens / sizeof kTokens[0]; ++i)
        if (equalsNoCase(name, kTokens[i]))
            return {i, dimensionNumber};
    return {0xFFFF, dimensionNumber};
}

// The overlay is searched before the records, so a value held in memory hides a stored one of the
// same key. A null fcd looks among the file's keywords.
std::optional<std::string> QufFile::lookupKeyword(FCD* fcd, std::string_view key) {
    const auto& overlay = fcd ? fcd->keywordOverlay : fileKeywordOverlay_;
    for (const auto& [name, value] : overlay)
        if (equalsNoCase(name, key))
            return value;
    uint32_t head = fcd ? fcd->firstKeyword() : headerWord(kHeaderFirstFileKeywordAt);
    std::optional<FoundKeyword> found = FindKeyword(head, key);
    if (!found)
        return std::nullopt;
    return found->value;
}

// While the file is being written the value becomes a record. Otherwise it is kept in the overlay,
// where lookupKeyword finds it, and the stream is not touched.
int32_t QufFile::storeDerivedKeyword(FCD* fcd, std::string_view key, std::string_view value) {
    if (writing_)
        return WriteKeyword(fcd, key, value);
    auto& overlay = fcd ? fcd->keywordOverlay : fileKeywordOverlay_;
    // An existing entry is replaced, which keeps each key in the overlay once.
    for (auto& [name, stored] : overlay) {
        if (equalsNoCase(name, key)) {
            stored = value;
            return 1;
        }
    }
    overlay.emplace_back(key, value);
    return 1;
}

// Answers the computed keywords first, so these names never reach the stored records. Other keys
// go through lookupKeyword, and the maximum and minimum of a dimension are worked out only when
// that finds nothing. Returns 0 when there is no answer.
int32_t QufFile::GetKeyWord(const char* key, char* buffer, int32_t length) {
    FCD* fcd = clsDoChecks("GetKeyword", false, false);
    if (!fcd || key == nullptr)
        return 0;
    std::string_view name(key);
    if (equalsNoCase(name, "DM_ALLChannelKeywords")) {
        std::string list;
        int32_t listed = keywordList(fcd->firstKeyword(), fcd->keywordOverlay, list, length);
        listed = std::max(listed, 0);
        bool fits = true;
        // The histogram type is offered only for channels that are not sequential. If it does not
        // fit, the data type is not tried either, so the list stops at the first entry left out.
        if (fcd->scd->channelClass != kClassSequential)
            fits = appendEntry(list, "Key" + std::to_string(++listed) + "=DM_HistType", length);
        if (fits)
            appendEntry(list, "Key" + std::to_string(++listed) + "=DM_DataType", length);
        datamode::copyBounded(buffer, length, list);
        return 1;
    }
    if (equalsNoCase(name, "DM_HistType")) {
        uint16_t mode = fcd->listDataMode();
        const char* type = "N/A";
        if (isRainflowMode(mode) || isPeakValleyMode(mode)) {
            bool rainflow = isRainflowMode(mode);
            FCD* loaded = clsDoChecks("GetKeyword", true, false);
            if (!loaded)
                return 0;
            // Two dimensions leave one bin axis, which can only hold the range. With more, the
            // flags of the first data record tell From/To pairs from range and mean; PutKeyWord
            // sets that flag.
            if (loaded->scd->header.numDimensions == 2) {
                type = rainflow ? "RF_RangeOnly" : "PVM_RangeOnly";
            } else {
                bool fromTo = (firstRecordFlags(*fcd) & kRecordFromTo) != 0;
                type = rainflow ? (fromTo ? "RF_ToFrom" : "RF_RangeMean")
                                : (fromTo ? "PVM_ToFrom" : "PVM_RangeMean");
            }
        } else if (mode == 6 || mode == 106) {
            type = "TAL";
        } else if (mode == 8) {
            type = "Other";
        }
        datamode::copyBounded(buffer, length, type);
        return 1;
    }
    if (equalsNoCase(name, "DM_DataType")) {
        FCD* loaded = clsDoChecks("GetKeyword", true, false);
        if (!loaded)
            return 0;
        datamode::copyBounded(buffer, length, dataTypeName(loaded->scd->header.dataType));
        return 1;
    }
    if (std::optional<std::string> value = lookupKeyword(fcd, name)) {
        datamode::copyBounded(buffer, length, *value);
        return 1;
    }
    // Reached only when no value is known yet. The evaluation is run for its effect on the
    // keywords, which is why the same lookup is repeated after it.
    if (startsWithNoCase(name, "DM_MaxValue.Dim") || startsWithNoCase(name, "DM_MinValue.Dim")) {
        if (fcd->scd->channelClass != kClassSequential || !EvaluateAbsoluteMaxMin()) {
            report("clsGetKeyword\n\nclsEvaluateDimMaxMins failed");
            return 0;
        }
        if (std::optional<std::string> value = lookupKeyword(fcd, name)) {
            datamode::copyBounded(buffer, length, *value);
            return 1;
        }
    }
    return 0;
}

// Needs an open stream but no channel. Keys with the setup prefix go to the setup text with the
// prefix removed, and other keys end at the file's keyword chain and overlay.
int32_t QufFile::GetKeyWordGeneral(const char* key, char* buffer, int32_t length) {
    if (!stream_) {
        report("GetKeywordGeneral\n\nHandle is Free !!");
        return 0;
    }
    if (key == nullptr)
        return 0;
    std::string_view name(key);
    constexpr std::string_view kSetupPrefix = "DF_SetupFile\\";
    if (startsWithNoCase(name, kSetupPrefix))
        return readSetupEntry(name.substr(kSetupPrefix.size()), buffer, length);
    uint32_t token = EvalDMToken(name).first;
    // These are the places of DM_Operator, DM_TestTitle and DM_Comments in kTokens. If the setup
    // text does not settle the answer, the key is looked up like any other.
    if (token == 26 || token == 27 || token == 43) {
        bool answered = false;
        int32_t result = setupTextKeywords(int32_t(token), buffer, length, answered);
        if (answered)
            return result;
    }
    if (equalsNoCase(name, "DM_ALLFileKeywords")) {
        std::string list;
        keywordList(headerWord(kHeaderFirstFileKeywordAt), fileKeywordOverlay_, list, length);
        datamode::copyBounded(buffer, length, list);
        return 1;
    }
    if (std::optional<std::string> value = lookupKeyword(nullptr, name)) {
        datamode::copyBounded(buffer, length, *value);
        return 1;
    }
    return 0;
}

// Most keys become channel keyword records. DM_HistType is not stored as a keyword: it changes the
// channel's data mode and, for the From/To types, a flag in the data records.
int32_t QufFile::PutKeyWord(const char* key, const char* value) {
    FCD* fcd = clsDoChecks("PutKeyword", false, false);
    if (!fcd || key == nullptr || value == nullptr)
        return 0;
    if (!equalsNoCase(key, "DM_HistType"))
        return WriteKeyword(fcd, key, value);
    int type = -1;
    for (int i = 0; i < 8; ++i)
        if (equalsNoCase(value, kHistogramTypes[i]))
            type = i;
    // Indexed like kHistogramTypes: the three RF names give 4, the three PVM names 5 and TAL 6.
    // "Other" returns before its entry is used, leaving the mode as it was, and an unknown name
    // fails.
    static const uint16_t modes[] = {4, 4, 4, 5, 5, 5, 6, 0};
    if (type < 0)
        return 0;
    if (type == 7)
        return 1;
    // The data mode is kept in the keyWord field of the channel's standard area and is only marked
    // for writing here.
    fcd->sa.keyWord = modes[type];
    fcd->dirty = true;
    if (type != 1 && type != 4)
        return 1;
    FCD* loaded = clsDoChecks("PutKeyword - 2", true, true);
    if (!loaded)
        return 0;
    SCD& scd = *loaded->scd;
    // Every data record made from now on says its cycles are From/To pairs; a
    // first record already there is marked as well.
    scd.fromTo = true;
    // Marking the first record moves the read position, so the caller's place is remembered as a
    // point number. A buffer starting at point 1000 and read up to 24 gives 1024; a negative
    // readPos counts as 0.
    bool hadPosition = scd.bufferLoaded();
    int64_t remembered = int64_t(scd.bufferFirst) + std::max<int64_t>(scd.readPos, 0);
    // Failing to reach point 0 is not an error, since the flag set above still applies to later
    // records.
    if (PositionMe(*loaded, 0, false)) {
        scd.record.pdi.flags = kRecordFromTo;
        scd.recordHeaderDirty = true;
        if (hadPosition)
            PositionMe(*loaded, remembered, false);
    }
    return 1;
}

// The null channel makes WriteKeyword use the file's chain, so no channel needs to be selected.
int32_t QufFile::PutKeyWordGeneral(const char* key, const char* value) {
    if (!stream_) {
        report("PutKeywordGeneral\n\nHandle is Free !!");
        return 0;
    }
    if (key == nullptr || value == nullptr)
        return 0;
    return WriteKeyword(nullptr, key, value);
}

} // namespace quf
