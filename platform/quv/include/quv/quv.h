/*
 * libquv: our reader of Quv containers (the layout is in FORMAT.md beside this
 * library). One context per process serves every open file.
 *
 * Handles: every handle (file, channel, test, dimension, tag, iterator, spigot,
 * output, histogram, string) is a reference-counted object.
 *  - Owned handles come from every function that returns a handle, except the
 *    borrowed ones below; the caller gives each back with quv_release.
 *  - Borrowed handles come from quv_get_name_s, quv_tag_get_id_s,
 *    quv_tag_get_value_s, quv_iterator_next and quv_spigot_get: they stay valid
 *    while the object they came from lives (a spigot's output until the next
 *    get, seek or clear on that spigot). quv_retain turns a borrowed handle into
 *    an owned one.
 * A null handle or a handle of the wrong kind is refused with the failure value
 * of the function (null, 0 or -1).
 *
 * Interned strings: quv_string_get gives the one string object of the context
 * that holds a text, so equal texts are the same handle. Every tag name and tag
 * value of every file is interned in the same context.
 */
#ifndef QUV_QUV_H
#define QUV_QUV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUV_BUILDING)
#define QUV_EXPORT __attribute__((visibility("default")))
#else
#define QUV_EXPORT
#endif

typedef struct quv_object quv_object;
typedef quv_object* quv_handle;

/* ---- Context ---------------------------------------------------------- */

QUV_EXPORT quv_handle quv_context_new(void);
/* Frees the context. Objects still alive keep working but must not be used to
 * open files or intern strings afterwards. */
QUV_EXPORT void quv_context_done(quv_handle context);
/* Why the last failing open, spigot get or search of this context failed; ""
 * when nothing failed. Owned by the context, valid until its next failure. */
QUV_EXPORT const char* quv_context_last_error(quv_handle context);
/* Objects of the context alive now (strings included): a leak check. */
QUV_EXPORT int64_t quv_context_live_objects(quv_handle context);

/* Called while a file opens: text with a message, percent with 0..100. A
 * nonzero answer of percent stops the open (it then fails). */
typedef int32_t (*quv_text_callback)(void* data, const char* text, int32_t length);
typedef int32_t (*quv_percent_callback)(void* data, double percent);
/* All null removes them. */
QUV_EXPORT void quv_set_progress_callbacks(quv_handle context, void* data, quv_text_callback text,
                                           quv_percent_callback percent);
/* Later opens accept up to bytes of invalid data at the end of a file; 0
 * makes them strict again. */
QUV_EXPORT void quv_ignore_trailing_garbage(quv_handle context, int64_t bytes);

/* ---- Files, channels, tests, dimensions, tags ------------------------- */

/* Nonzero when the file starts as a Quv container does; reads 8 bytes. */
QUV_EXPORT int32_t quv_file_is_quv(quv_handle context, const char* fileName);
/* Owned file, or null (quv_context_last_error says why). */
QUV_EXPORT quv_handle quv_file_open(quv_handle context, const char* fileName);

/* Owned iterators; quv_iterator_next gives borrowed items, null at the end. */
QUV_EXPORT quv_handle quv_get_tags(quv_handle fileChannelTestOrDimension);
QUV_EXPORT quv_handle quv_get_channels(quv_handle file);
QUV_EXPORT quv_handle quv_get_dimensions(quv_handle channel); /* dimension 0 first */
QUV_EXPORT quv_handle quv_iterator_next(quv_handle iterator);
/* The transform of a dimension: value = raw x scale + offset. Nonzero for a
 * dimension; 0 (nothing written) for any other handle. For dimension 0 of a
 * sequential channel the scale is the seconds between two points. */
QUV_EXPORT int32_t quv_dimension_get_transform(quv_handle dimension, double* scale, double* offset);
/* Owned test of the channel, or null when it belongs to none. */
QUV_EXPORT quv_handle quv_get_containing_test(quv_handle channel);

QUV_EXPORT quv_handle quv_get_name_s(quv_handle channel); /* borrowed string */
QUV_EXPORT quv_handle quv_tag_get_id_s(quv_handle tag);   /* borrowed string */
/* The tag's name as text, owned by the tag. */
QUV_EXPORT const char* quv_tag_get_id(quv_handle tag);
/* Borrowed value string; null for a tag whose value is stored in a group. */
QUV_EXPORT quv_handle quv_tag_get_value_s(quv_handle tag);
/* -1 when the value is held in the tag itself; else the group whose data
 * blocks hold the value (read through quv_attach_spigot on the tag). */
QUV_EXPORT int32_t quv_tag_get_group(quv_handle tag);

/* ---- Strings ------------------------------------------------------------ */

/* Owned interned string of length bytes of text. */
QUV_EXPORT quv_handle quv_string_get(quv_handle context, const char* text, int32_t length);
/* The string's bytes, NUL-terminated, owned by the string. */
QUV_EXPORT const char* quv_string_text(quv_handle string);
QUV_EXPORT int32_t quv_string_length(quv_handle string);

/* ---- Spigots and outputs ------------------------------------------------ */

/* Owned spigot over the data blocks of a channel or of a group tag, at block 0,
 * transforms on. */
QUV_EXPORT quv_handle quv_attach_spigot(quv_handle channelOrTag);
QUV_EXPORT void quv_spigot_disable_transforms(quv_handle spigot, int32_t disable);
/* Moves to block (-1: past the last one); answers the new position, so seeking
 * to -1 answers the number of blocks. A block beyond the end goes past the end.
 * -1 for a bad spigot. */
QUV_EXPORT int64_t quv_spigot_seek(quv_handle spigot, int64_t block);
QUV_EXPORT int64_t quv_spigot_tell(quv_handle spigot);
/* Borrowed output of the block at the position, which then advances; null
 * past the last block or when the block is damaged. */
QUV_EXPORT quv_handle quv_spigot_get(quv_handle spigot);
QUV_EXPORT void quv_spigot_clear_output(quv_handle spigot);
/* Converts the output's values to engineering units in place (once). */
QUV_EXPORT void quv_spigot_transform_output(quv_handle spigot, quv_handle output);
/* Owned copy of an output. */
QUV_EXPORT quv_handle quv_copy(quv_handle output);

/* One message or text: bytes and their length (not NUL-terminated). */
typedef struct quv_raw_entry {
    const uint8_t* bytes;
    uint32_t length;
} quv_raw_entry;

/* One column: values (one 64-bit float per row) or, for a column of byte
 * entries, raw (one entry per row) with values null. */
typedef struct quv_column {
    const double* values;
    const quv_raw_entry* raw;
} quv_column;

/* The block in an output; valid as long as the output. */
typedef struct quv_output_record {
    uint32_t rows;
    int64_t blockIndex; /* within its spigot */
    uint32_t columnCount;
    const quv_column* columns; /* one per dimension */
} quv_output_record;

QUV_EXPORT const quv_output_record* quv_output_get_struct(quv_handle output);

/* Parts of an output without the whole record: a reader that needs one column
 * leaves the others undecoded. Rows of the block (0 for a bad handle); the
 * values of one numeric column in the output's units, valid as long as the
 * output (null for a byte column, a column out of range or a bad handle); one
 * value of a numeric column (NaN for those and for a row out of range). */
QUV_EXPORT uint32_t quv_output_get_rows(quv_handle output);
QUV_EXPORT const double* quv_output_get_column(quv_handle output, int32_t column);
QUV_EXPORT double quv_output_get_value(quv_handle output, int32_t column, uint32_t row);
/* Nonzero when a numeric column is stored as a start and a step: row r holds
 * start + r * step, in the output's units. A few bytes of such a column can
 * describe millions of rows, so a reader can take it whole without decoding. */
QUV_EXPORT int32_t quv_output_get_linear(quv_handle output, int32_t column, double* start,
                                         double* step);

/* Searches dimension 0 (the only one searchable) of the spigot's blocks, in the
 * units the spigot delivers (raw with transforms disabled). Nonzero when found,
 * with the block and row of the row whose value equals value (binary search),
 * is the first not less than value (lower bound) or the first greater than
 * value (upper bound). */
QUV_EXPORT int32_t quv_binary_search(quv_handle spigot, int32_t dimension, double value,
                                     int64_t* block, int64_t* row);
QUV_EXPORT int32_t quv_lower_bound(quv_handle spigot, int32_t dimension, double value,
                                   int64_t* block, int64_t* row);
QUV_EXPORT int32_t quv_upper_bound(quv_handle spigot, int32_t dimension, double value,
                                   int64_t* block, int64_t* row);

/* ---- Histograms --------------------------------------------------------- */

/* Owned histogram of a channel; one with 0 axes when the channel stores none. */
QUV_EXPORT quv_handle quv_histogram_new(quv_handle channel);
QUV_EXPORT int32_t quv_histogram_get_num_dims(quv_handle histogram);
/* Bins of axis (from 0), one extra bin at each end included; 0 for a bad axis. */
QUV_EXPORT int32_t quv_histogram_get_num_bins(quv_handle histogram, int32_t axis);
/* indices: one per axis, 0 .. bins-1. 0 for indices outside the histogram. */
QUV_EXPORT double quv_histogram_get_bin(quv_handle histogram, const int32_t* indices);
/* Flat index (axis 0 varies slowest); -1 for indices outside the histogram. */
QUV_EXPORT int64_t quv_histogram_flatten_indices(quv_handle histogram, const int32_t* indices);
/* The next bin at flat index >= *cursor whose value is not 0: its value, its
 * indices, *cursor just past it. 0 when there is none. */
QUV_EXPORT double quv_histogram_get_next_nonzero_bin(quv_handle histogram, int64_t* cursor,
                                                     int32_t* indices);
/* Fills lower and upper (bins of the axis each). 1, or 0 for a bad axis. */
QUV_EXPORT int32_t quv_histogram_get_bin_bounds(quv_handle histogram, int32_t axis, double* lower,
                                                double* upper);

/* ---- Data streams ------------------------------------------------------- */

/* A Quv data stream read as its bytes arrive (the records of a file, sent in
 * order; FORMAT.md). Owned stream handle, or null for a bad context. */
QUV_EXPORT quv_handle quv_stream_new(quv_handle context);
/* Takes the next count bytes of the stream; a record is read once it is whole.
 * 1 when taken, 0 when refused: a bad handle, or a stream that is damaged
 * (it stays refused; quv_context_last_error says why). */
QUV_EXPORT int32_t quv_add_stream_data(quv_handle stream, const uint8_t* bytes, int32_t count);
/* Owned handle of the channel the stream defined id-th (from 0), or null while
 * the stream has not defined it. A spigot on it gives each data block once it
 * has arrived, and null until the next one is in. */
QUV_EXPORT quv_handle quv_get_channel(quv_handle stream, int32_t id);
/* The channel's name, NUL-terminated, valid as long as the channel. */
QUV_EXPORT const char* quv_get_name(quv_handle channel);
/* Same as quv_output_get_rows and quv_output_get_column. */
QUV_EXPORT uint32_t quv_output_get_num_rows(quv_handle output);
QUV_EXPORT const double* quv_output_get_float64(quv_handle output, int32_t column);

/* ---- References --------------------------------------------------------- */

QUV_EXPORT void quv_release(quv_handle object); /* null is accepted */
/* Adds a reference; answers object. */
QUV_EXPORT quv_handle quv_retain(quv_handle object);

#ifdef __cplusplus
}
#endif

#endif
