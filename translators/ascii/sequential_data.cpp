// Sequential channels as lines of numbers: one line per point, the data mode's
// channels side by side. Reading positions through a seek index of sixteenths
// of the data. Writing is in sequential_writing.cpp.
#include "ascii_file.h"

#include "file_slots.h"
#include "keloapi_binding.h"
#include "listed_text.h"
#include "text/fields.h"
#include "text/numbers.h"
#include "told_once.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ascii {

namespace {

bool isHistogram(const framework::ChannelHeader& chan) {
    return chan.ChannelType == DM_CHANNEL_HISTOGRAM;
}

std::string dataModeLine(int32_t m) {
    return "DM_DataMode" + std::to_string(m) + "=";
}

} // namespace

void iflist_type::resetSeekIndex(AsciiFormatRecord& rec, int32_t stride) {
    // Entries found with another stride name other lines: they go.
    if (stride != rec.SeekStride)
        for (int32_t k = 1; k < kSeekEntries; ++k)
            rec.SeekIndex[size_t(k)] = -1;
    rec.SeekStride = std::max(stride, 1);
}

// Finds where data modes 2..dataMode begin: after their "DM_DataModeN=" lines.
bool iflist_type::locateDataMode(int32_t dataMode) {
    for (int32_t u = 2; u <= dataMode; ++u) {
        AsciiFormatRecord* rec = record(u);
        AsciiFormatRecord* before = record(u - 1);
        if (rec == nullptr || before == nullptr)
            return false;
        if (rec->SeekIndex[0] >= 0)
            continue;
        int64_t start = 0;
        for (int32_t k = kSeekEntries - 1; k >= 0; --k)
            if (before->SeekIndex[size_t(k)] >= 0) {
                start = before->SeekIndex[size_t(k)];
                break;
            }
        int64_t size = framework::FileSize(FileSlot);
        LineReader reader(FileSlot);
        reader.seek(start);
        framework::Progress progress(Caller, "looking for datamode no. " + std::to_string(u));
        std::string wanted = dataModeLine(u);
        int64_t lastPercent = -1;
        std::string_view line;
        bool found = false;
        while (reader.nextLine(line)) {
            if (framework::equalsIgnoringCase(line, wanted)) {
                found = true;
                break;
            }
            int64_t done = reader.consumed() - start;
            int64_t percent = size > start ? done * 100 / (size - start) : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress.goOn(double(done), double(size - start)))
                    return false;
            }
        }
        if (!found)
            return false;
        rec->SeekIndex[0] = reader.consumed();
        if (!rec->histogram)
            chooseDecimalMark(*rec);
    }
    return true;
}

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t) {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord* rec = currentRecord();
    if (rec == nullptr || point < 0 || FileSlot < 0)
        return 0;
    // Where the channel's reads stand now: line `reached` begins at DataPosition.
    int64_t reached = chan.CurrentPoint;
    bool reachedKnown = rec->SeekIndex[0] >= 0 && chan.DataPosition >= rec->SeekIndex[0];
    chan.CurrentPoint = point;
    if (Writing && size_t(CurrentChannel) <= partialValues_.size())
        partialValues_[size_t(CurrentChannel - 1)] = 0;
    if (Writing || framework::FileSize(FileSlot) == 0)
        return 1;
    if (!locateDataMode(chan.DataMode))
        return 0;
    if (isHistogram(chan)) {
        rec->Reader.seek(rec->SeekIndex[0]);
        if (!rec->Loaded && !ReadHistogram())
            return 0;
        chan.DataPosition = rec->Reader.consumed();
        return 1;
    }
    rec->CurrentLine = point;
    int32_t v = std::min(point / rec->SeekStride, kSeekEntries - 1);
    while (v > 0 && rec->SeekIndex[size_t(v)] < 0)
        --v;
    int64_t line = int64_t(v) * rec->SeekStride;
    int64_t from = rec->SeekIndex[size_t(v)];
    // Reading on from where the channel stands (the usual block after block)
    // skips nothing.
    if (reachedKnown && reached <= point && reached >= line) {
        line = reached;
        from = chan.DataPosition;
    }
    rec->Reader.seek(from);
    int64_t toSkip = point - line;
    if (toSkip > 0) {
        framework::Progress progress(Caller, "seeking in ascii file...");
        int64_t lastPercent = 0;
        std::string_view text;
        while (line < point) {
            if (line % rec->SeekStride == 0 && line / rec->SeekStride < kSeekEntries &&
                rec->SeekIndex[size_t(line / rec->SeekStride)] < 0)
                rec->SeekIndex[size_t(line / rec->SeekStride)] = rec->Reader.consumed();
            if (!rec->Reader.nextLine(text))
                break;
            ++line;
            int64_t skipped = line - (point - toSkip);
            int64_t percent = skipped * 100 / toSkip;
            if (percent != lastPercent) {
                lastPercent = percent;
                // Positioning is not cancelled half-way: the answer is not used.
                progress.goOn(double(skipped), double(toSkip));
            }
        }
    }
    chan.DataPosition = rec->Reader.consumed();
    return 1;
}

// Reads the line of point p (1-based) of the data mode, where the reader
// stands; keeps the seek index while the reads go forwards in step.
bool iflist_type::nextDataLine(AsciiFormatRecord& rec, int32_t p, std::string_view& line) {
    noteSeekEntry(rec, p);
    if (!rec.Reader.nextLine(line)) {
        rec.CurrentLine = -1;
        return false;
    }
    rec.CurrentLine = p;
    return true;
}

// The same for a line of the index: its bytes with the line end, at text.
// False, with nothing read, when the file ends before them.
bool iflist_type::nextIndexedLine(AsciiFormatRecord& rec, int32_t p, const char*& text) {
    noteSeekEntry(rec, p);
    if (!rec.Reader.take(rec.Index.step(p), text))
        return false;
    rec.CurrentLine = p;
    return true;
}

void iflist_type::noteSeekEntry(AsciiFormatRecord& rec, int32_t p) {
    if (rec.CurrentLine >= 0 && p == rec.CurrentLine + 1 && rec.CurrentLine % rec.SeekStride == 0 &&
        rec.CurrentLine / rec.SeekStride < kSeekEntries &&
        rec.SeekIndex[size_t(rec.CurrentLine / rec.SeekStride)] < 0)
        rec.SeekIndex[size_t(rec.CurrentLine / rec.SeekStride)] = rec.Reader.consumed();
}

// Reads the line of point p (1-based) of the data mode unless it is the one
// already read, and splits it into LineFields.
bool iflist_type::readDataLine(AsciiFormatRecord& rec, int32_t p) {
    if (rec.CurrentLine == p)
        return true;
    std::string_view line;
    if (!nextDataLine(rec, p, line))
        return false;
    // The fields point into the reader's buffer, which holds the line until
    // the reader is next used.
    rec.LineFields.split(line);
    return true;
}

int32_t iflist_type::GetScaledValue(double* value) {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord* rec = currentRecord();
    if (rec == nullptr || isHistogram(chan) || Writing)
        return 0;
    if (rec->SeekIndex[0] < 0 && !PositionPointInChannel(chan.CurrentPoint, 0))
        return 0;
    // Checked before the step: a channel may stand at any point up to INT32_MAX.
    if (chan.CurrentPoint >= chan.NumPoints)
        return 0;
    int32_t p = ++chan.CurrentPoint;
    if (!readDataLine(*rec, p))
        return 0;
    chan.DataPosition = rec->Reader.consumed();
    if (rec->LineFields.count() != rec->NumChannels)
        return 0;
    std::optional<double> parsed = ParseNumber(rec->LineFields.text(chan.Column));
    if (!parsed)
        return 0;
    *value = *parsed;
    return 1;
}

template <typename T> int32_t iflist_type::getBuffer(T* buffer, int32_t count) {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord* rec = currentRecord();
    if (rec == nullptr || isHistogram(chan) || Writing)
        return 0;
    if (rec->SeekIndex[0] < 0 || chan.DataPosition < rec->SeekIndex[0])
        if (!PositionPointInChannel(chan.CurrentPoint, 0))
            return 0;
    bool utc = chan.ChannelBits == 1;
    // count is the number of values the caller's buffer holds.
    int32_t perPoint = utc ? 2 : std::max(chan.NumDims - 1, 1);
    int32_t points = count / perPoint;
    rec->Reader.seek(chan.DataPosition);
    rec->CurrentLine = chan.CurrentPoint;
    int32_t stored = 0;
    // A plain channel's own fields are found without splitting the whole
    // line; LineFields then gets the fields of the last line only.
    std::string_view wanted[kMaxFastValues];
    if (!utc && perPoint <= kMaxFastValues) {
        std::string_view line;
        bool lineRead = false;
        // The lines of the index are taken whole and their fields straight
        // from it; a channel whose values lie past the line's fields has none.
        const bool fieldsWithin = chan.Column >= 1 && chan.Column - 1 + perPoint <= rec->NumColumns;
        const char* indexedText = nullptr;
        size_t indexedStep = 0;
        for (int32_t n = 1; n <= points; ++n) {
            if (chan.CurrentPoint >= chan.NumPoints)
                break;
            int32_t p = ++chan.CurrentPoint;
            // A line cut short (the file shrank since) is read the usual way.
            if (p <= rec->Index.lines() && nextIndexedLine(*rec, p, indexedText)) {
                lineRead = true;
                indexedStep = rec->Index.step(p);
                if (fieldsWithin) {
                    rec->Index.fields(p, indexedText, chan.Column, perPoint, wanted);
                    for (int32_t i = 0; i < perPoint; ++i)
                        if (auto v = ParseNumber(wanted[i]))
                            buffer[stored++] = T(*v);
                }
                continue;
            }
            indexedText = nullptr;
            if (!nextDataLine(*rec, p, line)) {
                --chan.CurrentPoint;
                lineRead = false;
                break;
            }
            lineRead = true;
            bool shaped = p <= rec->VerifiedLines
                              ? FindLeadingFields(line, chan.Column, perPoint, wanted)
                              : FindFields(line, chan.Column, perPoint, wanted) == rec->NumColumns;
            if (shaped)
                for (int32_t i = 0; i < perPoint; ++i)
                    if (auto v = ParseNumber(wanted[i]))
                        buffer[stored++] = T(*v);
        }
        // The reader has not moved since the last line: its text is still there.
        if (lineRead)
            rec->LineFields.split(
                indexedText != nullptr ? LineIndex::content(indexedText, indexedStep) : line);
        chan.DataPosition = rec->Reader.consumed();
        return stored;
    }
    for (int32_t n = 1; n <= points; ++n) {
        if (chan.CurrentPoint >= chan.NumPoints)
            break;
        int32_t p = ++chan.CurrentPoint;
        if (!readDataLine(*rec, p)) {
            --chan.CurrentPoint;
            break;
        }
        if (rec->LineFields.count() == rec->NumColumns) {
            if (utc) {
                if constexpr (sizeof(T) == 4) {
                    UtcTime time = ParseUtcText(rec->LineFields.text(chan.Column));
                    buffer[stored++] = T(time.seconds);
                    buffer[stored++] = T(time.fraction);
                }
            } else {
                for (int32_t i = 0; i < perPoint; ++i)
                    if (auto v = ParseNumber(rec->LineFields.text(chan.Column + i)))
                        buffer[stored++] = T(*v);
            }
        }
    }
    chan.DataPosition = rec->Reader.consumed();
    // The values stored: a read that reaches the end of the data part-way
    // still answers what it read.
    return stored;
}

int32_t iflist_type::Get4ByteScaledBuffer(float* buffer, int32_t count) {
    return getBuffer(buffer, count);
}

int32_t iflist_type::Get8ByteScaledBuffer(double* buffer, int32_t count) {
    return getBuffer(buffer, count);
}

int32_t iflist_type::scanPoints(const char* progressText) {
    framework::ChannelHeader& chan = *CurrentChan;
    AsciiFormatRecord* rec = currentRecord();
    if (rec == nullptr || !locateDataMode(chan.DataMode))
        return 0;
    LineReader& reader = rec->Reader;
    reader.seek(rec->SeekIndex[0]);
    rec->CurrentLine = -1;
    int64_t size = framework::FileSize(FileSlot);
    framework::Progress progress(Caller, progressText);
    int32_t n = 0;
    int64_t lastPercent = -1;
    std::vector<double> maxima(size_t(rec->NumChannels)), minima(size_t(rec->NumChannels));
    std::vector<double> values(size_t(rec->NumChannels));
    // A time-stamp channel's field is a time text, not a number: its range is
    // that of its instants in seconds since 1970.
    std::vector<int32_t> columns(size_t(rec->NumChannels));
    std::vector<char> stamps(size_t(rec->NumChannels));
    for (int32_t c = 0; c < rec->NumChannels; ++c) {
        const framework::ChannelHeader& each = channel(rec->FirstChannel + c);
        columns[size_t(c)] = each.Column;
        stamps[size_t(c)] = each.ChannelBits == 1;
    }
    Fields fields;
    std::string_view line;
    bool cancelled = false;
    rec->Index.reset(rec->NumColumns, size - reader.consumed());
    int64_t lineStart = reader.consumed();
    // The line that ended the data before the end of the file, and the field
    // of it that is no value (0: the line has other fields than the data).
    std::string stop;
    int64_t stopStart = 0;
    bool stopped = false;
    int32_t badField = 0;
    while (reader.nextLine(line)) {
        fields.split(line);
        // A channel of x-y pairs takes a column per value. A number whose
        // thousands blanks split it into the data's columns is no values.
        if (fields.count() != rec->NumColumns || !ZeroLedThousands(line).empty()) {
            stopped = true;
            stop = line;
            stopStart = lineStart;
            break;
        }
        bool ok = true;
        for (int32_t c = 0; c < rec->NumChannels && ok; ++c) {
            badField = columns[size_t(c)];
            std::string_view field = fields.text(columns[size_t(c)]);
            if (stamps[size_t(c)]) {
                ok = IsUtcText(field);
                if (ok) {
                    UtcTime time = ParseUtcText(field);
                    values[size_t(c)] = time.seconds + time.fraction;
                }
                continue;
            }
            std::optional<double> v = ParseNumber(field);
            ok = v.has_value();
            if (ok)
                values[size_t(c)] = *v;
        }
        if (!ok) {
            stopped = true;
            stop = line;
            stopStart = lineStart;
            break;
        }
        badField = 0;
        for (int32_t c = 0; c < rec->NumChannels; ++c) {
            double v = values[size_t(c)];
            if (n == 0) {
                maxima[size_t(c)] = minima[size_t(c)] = v;
            } else if (v > maxima[size_t(c)]) {
                maxima[size_t(c)] = v;
            } else if (v < minima[size_t(c)]) {
                minima[size_t(c)] = v;
            }
        }
        if (n == INT32_MAX)
            break;
        ++n;
        rec->Index.add(line, reader.consumed() - lineStart, fields);
        lineStart = reader.consumed();
        int64_t percent = size > 0 ? reader.consumed() * 100 / size : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            if (!progress.goOn(double(reader.consumed()), double(size))) {
                cancelled = true;
                break;
            }
        }
    }
    if (cancelled)
        n = 0;
    // A count the header gives stands where the data hold that many points
    // (lines after them are no concern); a count they fall short of is told,
    // and the points read are the channel's.
    bool claimsHeld = !cancelled;
    for (int32_t c = 0; c < rec->NumChannels; ++c) {
        double claim = claimedPoints(rec->FirstChannel + c);
        claimsHeld = claimsHeld && claim >= 1 && claim <= n;
    }
    if (!cancelled && stopped && !claimsHeld)
        sayWhereTheDataStop(*rec, n, stop, stopStart, badField);
    rec->VerifiedLines = n;
    rec->Index.truncate(n);
    for (int32_t c = 0; c < rec->NumChannels; ++c) {
        framework::ChannelHeader& each = channel(rec->FirstChannel + c);
        double claim = claimedPoints(rec->FirstChannel + c);
        bool held = !cancelled && claim >= 1 && claim <= n;
        each.NumPoints = held ? roundToInt(claim) : n;
        // The header's range stands with its count.
        if (n > 0 && !(held && each.AbsKnown)) {
            each.AbsMax = float(maxima[size_t(c)]);
            each.AbsMin = float(minima[size_t(c)]);
            each.AbsKnown = true;
        }
    }
    if (!cancelled)
        sayWhatTheHeaderClaimed(*rec, n);
    rec->Counted = !cancelled;
    resetSeekIndex(*rec, std::max(n / 16, 1));
    return n;
}

double iflist_type::claimedPoints(int32_t channel) const {
    return channel >= 1 && size_t(channel) <= claimedPoints_.size()
               ? claimedPoints_[size_t(channel - 1)]
               : 0;
}

void iflist_type::claimPoints(int32_t channel, double points) {
    if (channel < 1)
        return;
    if (claimedPoints_.size() < size_t(channel))
        claimedPoints_.resize(size_t(channel), 0);
    claimedPoints_[size_t(channel - 1)] = points;
}

namespace {

std::string wholeNumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// "channel 3", "channels 2 to 9" or "channels 2 and 5".
std::string channelsText(const std::vector<int32_t>& channels) {
    if (channels.size() == 1)
        return "channel " + std::to_string(channels[0]);
    if (channels.back() - channels.front() + 1 == int32_t(channels.size()))
        return "channels " + std::to_string(channels.front()) + " to " +
               std::to_string(channels.back());
    std::vector<std::string> numbers;
    for (int32_t c : channels)
        numbers.push_back(std::to_string(c));
    return "channels " + datamode::listedWithAnd(numbers);
}

} // namespace

// The header of a data mode gave more points than its data hold (a file cut
// short, a count past what a channel may hold): said once, as a caveat of a
// reading that goes on with the points there are.
void iflist_type::sayWhatTheHeaderClaimed(const AsciiFormatRecord& rec, int32_t points) {
    // Channels of one claim are named together, the largest claim first.
    std::vector<std::pair<double, std::vector<int32_t>>> claims;
    for (int32_t c = rec.FirstChannel; c <= rec.LastChannel; ++c) {
        double claim = claimedPoints(c);
        if (claim <= points)
            continue;
        auto same = std::find_if(claims.begin(), claims.end(),
                                 [&](const auto& each) { return each.first == claim; });
        if (same == claims.end())
            claims.push_back({claim, {c}});
        else
            same->second.push_back(c);
    }
    if (claims.empty())
        return;
    std::sort(claims.begin(), claims.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> given;
    for (const auto& [claim, channels] : claims)
        given.push_back(wholeNumberText(claim) + " points to " + channelsText(channels));
    const double largest = claims.front().first;
    const std::string text =
        FileName + ": its header gives " + datamode::listedWithAnd(given) +
        (largest > double(INT32_MAX)
             ? " (more than the " + std::to_string(INT32_MAX) + " points a channel may hold)"
             : std::string()) +
        " where its data hold " + std::to_string(points) + (points == 1 ? " point" : " points") +
        ". The " + std::to_string(points) + (points == 1 ? " point is" : " points are") + " read.";
    // Told as a file read short is told in every format: where the user
    // reads the file (a box, a line of a quiet run), not only among the
    // debug messages; once per file.
    if (datamode::firstTelling(text, FileName))
        framework::reportError(CallerRef, text);
}

namespace {

bool startsIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           framework::equalsIgnoringCase(text.substr(0, start.size()), start);
}

// Why a line holds no values: the line as a whole, or its field k (1-based;
// 0 when its fields are not those of the data, `columns` of them). `raw` is
// the line as the file writes it, where the reader made its decimal commas
// points (`decimalCommas`): a field is shown as written.
std::string whyNoValues(std::string_view line, std::string_view raw, int32_t k, int32_t columns,
                        bool decimalCommas) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return "it is empty";
    if (std::strchr("#;%!'/", line[first]) != nullptr)
        return "it is a comment line (\"" + ShownText(raw.substr(first)) + "\")";
    // Two separators in a row, or one at the start or end, leave a field empty.
    int32_t field = 1;
    bool empty = true; // no character of the current field yet
    for (char c : line) {
        if (c == '\t' || c == ',') {
            if (empty)
                return "its field " + std::to_string(field) + " is empty";
            ++field;
            empty = true;
        } else if (c != ' ' && c != '\r') {
            empty = false;
        }
    }
    if (empty && field > 1)
        return "its field " + std::to_string(field) + " is empty";
    // Read with decimal commas, a tab-separated number with thousands commas
    // is one field.
    const bool betweenTabs = raw.find('\t') != std::string_view::npos;
    auto notANumber = [&](int32_t i, std::string_view text) {
        const std::string_view written = raw.substr(size_t(text.data() - line.data()), text.size());
        return "its field " + std::to_string(i) + " (\"" + ShownText(written) + "\") is " +
               (IsThousandsGrouped(written, betweenTabs) ? ThousandsWords(written) : "no number");
    };
    Fields fields(line);
    if (k > 0)
        return notANumber(k, fields.text(k));
    for (int32_t i = 1; i <= fields.count(); ++i)
        if (!ParseNumber(fields.text(i)))
            return notANumber(i, fields.text(i));
    // A number split at its thousands separators makes more values than
    // the lines before hold.
    if (const std::string_view grouped = ThousandsMarkedNumber(raw, columns, decimalCommas);
        !grouped.empty())
        return "it holds \"" + ShownText(grouped) + "\", " + ThousandsWords(grouped);
    return "it holds " + std::to_string(fields.count()) +
           " values where the lines before it hold " + std::to_string(columns);
}

} // namespace

// The data of a data mode end at a line that is not the end of the file:
// said, with the line's number and why, unless the layout ends its data so
// (an Ovix-style "FINISH=", the next data mode, empty lines at the end).
void iflist_type::sayWhereTheDataStop(AsciiFormatRecord& rec, int32_t points, std::string_view line,
                                      int64_t lineStart, int32_t field) {
    if (rec.StopSaid || startsIgnoringCase(line, "FINISH=") ||
        startsIgnoringCase(line, "DM_DataMode"))
        return;
    rec.StopSaid = true;
    LineReader reader(FileSlot);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
        // An empty line: what follows it tells.
        reader.seek(rec.Reader.consumed());
        std::string_view next;
        bool more = false;
        for (int32_t k = 0; k < 100 && reader.nextLine(next); ++k) {
            if (next.find_first_not_of(" \t\r") == std::string_view::npos)
                continue;
            more = !startsIgnoringCase(next, "DM_DataMode");
            break;
        }
        if (!more)
            return;
    }
    // The line as written: its decimal commas were made points as it was read.
    std::string_view raw = line;
    LineReader written(FileSlot, 4096);
    written.seek(lineStart);
    if (rec.Reader.decimalComma() && (!written.nextLine(raw) || raw.size() != line.size()))
        raw = line;
    std::string why = whyNoValues(line, raw, field, rec.NumColumns, rec.Reader.decimalComma());
    // The line's number in the file: the lines before the data, then the points.
    int64_t before = 0;
    reader.seek(0);
    std::string_view skipped;
    while (reader.consumed() < rec.SeekIndex[0] && reader.nextLine(skipped))
        ++before;
    int32_t m = CurrentChan != nullptr ? CurrentChan->DataMode : 1;
    const std::string text =
        FileName + ": the values" +
        (FormatRecords.size() > 1 ? " of data mode " + std::to_string(m) : std::string()) +
        " end at line " + std::to_string(before + points + 1) + " as " + why + ". The " +
        std::to_string(points) + (points == 1 ? " point" : " points") +
        " before it are read and the lines after it are not.";
    // Told as a damaged file's reading is told (the user sees it, once), though
    // the reading goes on with the points before the line.
    if (datamode::firstTelling(text, FileName))
        framework::reportError(CallerRef, text);
}

int32_t iflist_type::GetNumberOfPoints() {
    // A count the header gives is checked against the data once.
    const AsciiFormatRecord* rec = record(CurrentChan->DataMode);
    if (!isHistogram(*CurrentChan) && !Writing &&
        (CurrentChan->NumPoints < 1 || (rec != nullptr && !rec->Counted)))
        scanPoints("counting points");
    return CurrentChan->NumPoints;
}

int32_t iflist_type::GetAbsoluteMaxMin(float* max, float* min) {
    if (!CurrentChan->AbsKnown && !isHistogram(*CurrentChan) && !Writing)
        scanPoints("Evaluating Max and Min");
    return general_type::GetAbsoluteMaxMin(max, min);
}

bool iflist_type::writeDataModeStart(int32_t dataMode) {
    return WriteLine("") && WriteLine(dataModeLine(dataMode));
}

} // namespace ascii
