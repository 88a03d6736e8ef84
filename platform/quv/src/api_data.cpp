// The C interface: spigots over data blocks, outputs, searches on dimension 0
// and histograms.
#define QUV_BUILDING
#include "model.h"

#include <algorithm>
#include <limits>

using namespace quv;

namespace {

Spigot* spigotOf(quv_handle h) {
    return as<Spigot>(h, Kind::Spigot);
}
Histogram* histogramOf(quv_handle h) {
    return as<Histogram>(h, Kind::Histogram);
}

// Lower finds the first row not below the value, Upper the first row above it, and Equal is Lower
// with the added demand that the row found holds exactly the value.
enum class Bound { Equal, Lower, Upper };

// Works in two steps: the last values in the block index pick one block without reading any data,
// then only that block is read and its rows are halved. Answers 1 with block and row set, or 0
// with both left as they were. With blocks ending at 10, 20 and 30 and value 20, Lower and Equal
// go to block 1 and Upper to block 2.
int32_t search(quv_handle spigot, int32_t dimension, double value, int64_t* block, int64_t* row,
               Bound bound) {
    Spigot* s = spigotOf(spigot);
    if (!s || dimension != 0 || s->stream->isGroup || s->stream->scale.empty() || !block || !row)
        return 0;
    const StreamData& stream = *s->stream;
    // The value is compared in the units the spigot hands out: engineering units normally, raw
    // ones when transforms are disabled.
    double scale = s->transforms ? stream.scale[0] : 1.0;
    double offset = s->transforms ? stream.offset[0] : 0.0;
    auto units = [&](double raw) { return raw * scale + offset; };
    // Dimension 0 never falls (the container is refused otherwise), so the
    // block is the first whose last value reaches value.
    auto reaches = [&](const BlockEntry& b) {
        return bound == Bound::Upper ? units(b.last) > value : units(b.last) >= value;
    };
    auto it = std::partition_point(stream.blocks.begin(), stream.blocks.end(),
                                   [&](const BlockEntry& b) { return !reaches(b); });
    // No block reaches the value, so it lies past the end of the channel; a channel without blocks
    // ends here too.
    if (it == stream.blocks.end())
        return 0;
    // Decoding into an output of its own leaves the spigot's position and current output as they
    // were.
    Output scratchOutput(s->context());
    std::string reason;
    if (!decodeBlock(*s->file, *it, scratchOutput, reason)) {
        s->context()->fail(reason);
        return 0;
    }
    // Searched a row at a time, not decoded whole: a block of a start and a
    // step may hold millions of rows.
    if (scratchOutput.pending.empty() || !scratchOutput.raw[0].empty())
        return 0;
    // The scratch output is never passed to transform(), so valueAt gives raw values and units()
    // applies the scale exactly once.
    auto at = [&](uint32_t r) { return units(scratchOutput.valueAt(0, r)); };
    uint32_t first = 0, end = scratchOutput.record.rows;
    while (first < end) {
        // Written as a distance from first so that the sum cannot overflow 32 bits.
        uint32_t middle = first + (end - first) / 2;
        // Rows equal to the value count as before it for Upper only. For rows 1, 3, 3, 5 and value
        // 3, Lower tries rows 2, 1 and 0 and ends at row 1, while Upper tries rows 2 and 3 and
        // ends at row 3.
        bool before = bound == Bound::Upper ? !(value < at(middle)) : at(middle) < value;
        if (before)
            first = middle + 1;
        else
            end = middle;
    }
    if (first == scratchOutput.record.rows)
        return 0;
    // The comparison is exact, without tolerance, after scaling. Among equal rows in the block the
    // first is answered.
    if (bound == Bound::Equal && at(first) != value)
        return 0;
    *block = it - stream.blocks.begin();
    *row = first;
    return 1;
}

} // namespace

extern "C" {

// Accepts a channel, or a tag whose value lies in a group; a tag that holds its value itself has
// no blocks and answers null.
QUV_EXPORT quv_handle quv_attach_spigot(quv_handle channelOrTag) {
    Object* o = fromHandle(channelOrTag);
    if (!o)
        return nullptr;
    std::shared_ptr<FileData> file;
    uint32_t id;
    if (o->kind() == Kind::Channel) {
        auto* c = static_cast<Channel*>(o);
        file = c->file;
        id = c->stream;
    } else if (o->kind() == Kind::Tag && static_cast<Tag*>(o)->group >= 0) {
        auto* t = static_cast<Tag*>(o);
        file = t->file;
        id = uint32_t(t->group);
    } else {
        return nullptr;
    }
    auto it = file->streams.find(id);
    if (it == file->streams.end())
        return nullptr;
    auto* s = new Spigot(o->context());
    // The spigot shares both the source object and the file data. The latter is essential: stream
    // is a plain pointer into the file's map and is valid only as long as that map lives.
    s->source = Ref<Object>::share(o);
    s->file = std::move(file);
    s->stream = &it->second;
    return toHandle(s);
}

// Applies to later quv_spigot_get calls and searches; an output already handed out keeps the units
// it has.
QUV_EXPORT void quv_spigot_disable_transforms(quv_handle spigot, int32_t disable) {
    if (Spigot* s = spigotOf(spigot))
        s->transforms = disable == 0;
}

QUV_EXPORT int64_t quv_spigot_seek(quv_handle spigot, int64_t block) {
    Spigot* s = spigotOf(spigot);
    if (!s || block < -1)
        return -1;
    int64_t count = int64_t(s->stream->blocks.size());
    // -1 and anything past the end both become the block count, the position after the last block.
    // With 5 blocks, seeking -1 or 9 answers 5, and the next get returns null.
    s->position = block == -1 || block > count ? count : block;
    s->current.reset();
    return s->position;
}

QUV_EXPORT int64_t quv_spigot_tell(quv_handle spigot) {
    Spigot* s = spigotOf(spigot);
    return s ? s->position : -1;
}

QUV_EXPORT quv_handle quv_spigot_get(quv_handle spigot) {
    Spigot* s = spigotOf(spigot);
    if (!s)
        return nullptr;
    const auto& blocks = s->stream->blocks;
    if (s->position >= int64_t(blocks.size())) {
        s->current.reset();
        return nullptr;
    }
    // The spigot's own output is refilled unless someone kept a reference.
    if (!s->current || s->current->references() > 1)
        s->current = Ref<Output>::adopt(new Output(s->context()));
    // The position moves on before decoding, so a damaged block is reported once and the next call
    // goes on to the block after it.
    int64_t index = s->position++;
    std::string reason;
    if (!decodeBlock(*s->file, blocks[size_t(index)], *s->current, reason)) {
        s->context()->fail(reason + " (block " + std::to_string(index) + ")");
        // A failed decode can leave the output half filled, so it is dropped rather than reused.
        s->current.reset();
        return nullptr;
    }
    s->current->record.blockIndex = index;
    if (s->transforms)
        transform(*s->stream, *s->current);
    // Lent: the spigot keeps the reference and refills this output on the next get. A caller who
    // retains it makes the count exceed one, and the spigot then takes a new output instead.
    return toHandle(s->current.get());
}

QUV_EXPORT void quv_spigot_clear_output(quv_handle spigot) {
    if (Spigot* s = spigotOf(spigot))
        s->current.reset();
}

// Meant for outputs fetched with transforms disabled; an output that is already transformed is
// left alone, so calling twice does not scale twice.
QUV_EXPORT void quv_spigot_transform_output(quv_handle spigot, quv_handle output) {
    Spigot* s = spigotOf(spigot);
    Output* o = as<Output>(output, Kind::Output);
    if (s && o)
        transform(*s->stream, *o);
}

QUV_EXPORT quv_handle quv_copy(quv_handle output) {
    Output* o = as<Output>(output, Kind::Output);
    if (!o)
        return nullptr;
    auto* copy = new Output(o->context());
    copy->values = o->values;
    copy->raw = o->raw;
    copy->bytes = o->bytes;
    // The copied entries still point into the source's bytes. Each is moved to the same offset in
    // the copy's own buffer; otherwise they would dangle once the source is refilled.
    for (auto& entries : copy->raw)
        for (quv_raw_entry& e : entries)
            e.bytes = copy->bytes.data() + (e.bytes - o->bytes.data());
    copy->record = o->record;
    copy->transformed = o->transformed;
    copy->linear = o->linear;
    copy->encoded = o->encoded;
    // Columns not yet decoded stay so in the copy. That works because pending holds offsets into
    // encoded, copied just above, and not pointers.
    copy->pending = o->pending;
    // The record was copied with a pointer to the source's columns; sealing points it at the
    // copy's own.
    copy->seal();
    return toHandle(copy);
}

QUV_EXPORT const quv_output_record* quv_output_get_struct(quv_handle output) {
    Output* o = as<Output>(output, Kind::Output);
    if (!o)
        return nullptr;
    // The struct exposes every column through plain pointers, so all must be decoded first.
    // quv_output_get_column is cheaper when one is enough.
    o->materialiseAll();
    return &o->record;
}

QUV_EXPORT uint32_t quv_output_get_rows(quv_handle output) {
    Output* o = as<Output>(output, Kind::Output);
    return o ? o->record.rows : 0;
}

QUV_EXPORT const double* quv_output_get_column(quv_handle output, int32_t column) {
    Output* o = as<Output>(output, Kind::Output);
    // A column of byte entries has no numbers and answers null; its entries are reached through
    // quv_output_get_struct.
    if (!o || column < 0 || size_t(column) >= o->pending.size() || !o->raw[size_t(column)].empty())
        return nullptr;
    o->materialise(size_t(column));
    // Decoding may have moved the column's storage, so the pointers in the record are renewed.
    o->seal();
    return o->values[size_t(column)].data();
}

// Reads the single value from the encoded bytes if the column is not decoded yet. NaN answers a
// bad handle, column or row, and a column of byte entries.
QUV_EXPORT double quv_output_get_value(quv_handle output, int32_t column, uint32_t row) {
    Output* o = as<Output>(output, Kind::Output);
    if (!o || column < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return o->valueAt(size_t(column), row);
}

// Gives start and step in the output's present units, as transform() changes them in place. Either
// pointer may be null if the caller does not need it.
QUV_EXPORT int32_t quv_output_get_linear(quv_handle output, int32_t column, double* start,
                                         double* step) {
    Output* o = as<Output>(output, Kind::Output);
    if (!o || column < 0 || size_t(column) >= o->linear.size() || !o->linear[size_t(column)].first)
        return 0;
    if (start)
        *start = o->linear[size_t(column)].second.first;
    if (step)
        *step = o->linear[size_t(column)].second.second;
    return 1;
}

QUV_EXPORT int32_t quv_binary_search(quv_handle spigot, int32_t dimension, double value,
                                     int64_t* block, int64_t* row) {
    return search(spigot, dimension, value, block, row, Bound::Equal);
}

QUV_EXPORT int32_t quv_lower_bound(quv_handle spigot, int32_t dimension, double value,
                                   int64_t* block, int64_t* row) {
    return search(spigot, dimension, value, block, row, Bound::Lower);
}

QUV_EXPORT int32_t quv_upper_bound(quv_handle spigot, int32_t dimension, double value,
                                   int64_t* block, int64_t* row) {
    return search(spigot, dimension, value, block, row, Bound::Upper);
}

// A channel without histogram data still gets an object, whose dimension and bin counts are then
// 0.
QUV_EXPORT quv_handle quv_histogram_new(quv_handle channel) {
    Channel* c = as<Channel>(channel, Kind::Channel);
    if (!c)
        return nullptr;
    auto it = c->file->streams.find(c->stream);
    std::shared_ptr<const HistogramData> data;
    if (it != c->file->streams.end())
        data = it->second.histogram;
    return toHandle(new Histogram(c->context(), std::move(data)));
}

QUV_EXPORT int32_t quv_histogram_get_num_dims(quv_handle histogram) {
    Histogram* h = histogramOf(histogram);
    return h && h->data ? int32_t(h->data->bins.size()) : 0;
}

QUV_EXPORT int32_t quv_histogram_get_num_bins(quv_handle histogram, int32_t axis) {
    Histogram* h = histogramOf(histogram);
    if (!h || !h->data || axis < 0 || size_t(axis) >= h->data->bins.size())
        return 0;
    return h->data->bins[size_t(axis)];
}

QUV_EXPORT int64_t quv_histogram_flatten_indices(quv_handle histogram, const int32_t* indices) {
    Histogram* h = histogramOf(histogram);
    if (!h || !h->data || !indices || h->data->bins.empty())
        return -1;
    int64_t flat = 0;
    for (size_t a = 0; a < h->data->bins.size(); ++a) {
        if (indices[a] < 0 || indices[a] >= h->data->bins[a])
            return -1;
        // Axis 0 varies slowest. With bins {3, 4} and indices {2, 1}, flat goes 0, 2, then 2 x 4 +
        // 1 = 9.
        flat = flat * h->data->bins[a] + indices[a];
    }
    return flat;
}

QUV_EXPORT double quv_histogram_get_bin(quv_handle histogram, const int32_t* indices) {
    int64_t flat = quv_histogram_flatten_indices(histogram, indices);
    // An empty bin and invalid indices both answer 0.0. An index of 0 or more proves the handle
    // and its data were valid, so they are not tested again.
    return flat < 0 ? 0.0 : histogramOf(histogram)->data->values[size_t(flat)];
}

// Start with *cursor at 0 and pass it back unchanged; each call leaves it just after the bin
// found. Since only nonzero bins are returned, 0.0 means that there are no more, and indices are
// then not written.
QUV_EXPORT double quv_histogram_get_next_nonzero_bin(quv_handle histogram, int64_t* cursor,
                                                     int32_t* indices) {
    Histogram* h = histogramOf(histogram);
    if (!h || !h->data || !cursor || !indices || h->data->bins.empty())
        return 0.0;
    const std::vector<double>& values = h->data->values;
    int64_t at = std::max<int64_t>(*cursor, 0);
    while (at < int64_t(values.size()) && values[size_t(at)] == 0.0)
        ++at;
    if (at >= int64_t(values.size())) {
        *cursor = int64_t(values.size());
        return 0.0;
    }
    int64_t rest = at;
    // Undoes quv_histogram_flatten_indices from the fastest axis back: with bins {3, 4}, 9 gives 9
    // % 4 = 1, then 9 / 4 = 2 and 2 % 3 = 2, so {2, 1}.
    for (size_t a = h->data->bins.size(); a-- > 0;) {
        indices[a] = int32_t(rest % h->data->bins[a]);
        rest /= h->data->bins[a];
    }
    *cursor = at + 1;
    return values[size_t(at)];
}

// Both arrays need room for every bin of the axis, as counted by quv_histogram_get_num_bins; no
// size is passed to check against.
QUV_EXPORT int32_t quv_histogram_get_bin_bounds(quv_handle histogram, int32_t axis, double* lower,
                                                double* upper) {
    Histogram* h = histogramOf(histogram);
    if (!h || !h->data || axis < 0 || size_t(axis) >= h->data->bins.size() || !lower || !upper)
        return 0;
    std::copy(h->data->lower[size_t(axis)].begin(), h->data->lower[size_t(axis)].end(), lower);
    std::copy(h->data->upper[size_t(axis)].begin(), h->data->upper[size_t(axis)].end(), upper);
    return 1;
}

QUV_EXPORT quv_handle quv_stream_new(quv_handle context) {
    Context* c = as<Context>(context, Kind::Context);
    if (!c || c->isDone())
        return nullptr;
    return toHandle(new LiveStream(c));
}

QUV_EXPORT int32_t quv_add_stream_data(quv_handle stream, const uint8_t* bytes, int32_t count) {
    LiveStream* s = as<LiveStream>(stream, Kind::Stream);
    // Null bytes are allowed with a count of 0, which still reaches add().
    if (!s || count < 0 || (!bytes && count > 0))
        return 0;
    return s->add(bytes, size_t(count)) ? 1 : 0;
}

QUV_EXPORT quv_handle quv_get_channel(quv_handle stream, int32_t id) {
    LiveStream* s = as<LiveStream>(stream, Kind::Stream);
    if (!s || id < 0)
        return nullptr;
    Channel* c = s->channel(size_t(id));
    if (!c)
        return nullptr;
    // The caller gets a reference of its own here and must release it.
    c->retain();
    return toHandle(c);
}

QUV_EXPORT const char* quv_get_name(quv_handle channel) {
    Channel* c = as<Channel>(channel, Kind::Channel);
    return c ? c->name->text().c_str() : nullptr;
}

QUV_EXPORT uint32_t quv_output_get_num_rows(quv_handle output) {
    return quv_output_get_rows(output);
}

QUV_EXPORT const double* quv_output_get_float64(quv_handle output, int32_t column) {
    return quv_output_get_column(output, column);
}

} // extern "C"
