/*
 * Feeds one fuzz input to a reader: most runners write the bytes to fixed names in the scratch
 * folder and open them through the kernel, a translator or the container library, while the Basic
 * runner compiles them from memory. The container walk goes furthest, from file to channels to
 * tags, dimensions, spigots and histograms. Its loops over file contents are capped, because the
 * counts come from the input itself. Results are mostly dropped, since the calls are made for
 * their effects on memory and time.
 */
#include "inputs.h"

#include "basic/engine.h"
#include "keloapi.h"
#include "quv/quv.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace fuzzing {

int32_t runTranslatorInput(TranslatorDriver& driver, const std::string& extension,
                           const uint8_t* data, size_t size) {
    std::string path = scratchFolder() + "/input" + extension;
    writeFile(path, data, size);
    return driver.drive(fuzzKernelCaller(), path);
}

int32_t runMdasInput(TranslatorDriver& driver, const uint8_t* data, size_t size) {
    constexpr size_t kIdBytes = 6144;
    static const char* const kExtensions[] = {".TH", ".PV", ".1D", ".2D", ".MD"};
    // The first byte is needed to pick the extension, and without this check size - 1 below would
    // wrap for an empty input.
    if (size < 1)
        return 0;
    const std::string& folder = scratchFolder();
    // A first byte of 7 gives 7 % 5 = 2, the ".1D" file.
    std::string path = folder + "/run" + kExtensions[data[0] % 5];
    // An input of 14600 bytes splits into 1 + 6144 + 8455; one of 100 bytes gives a 99-byte ID
    // file and an empty data file.
    size_t id = std::min(kIdBytes, size - 1);
    writeFile(folder + "/RUN.ID", data + 1, id);
    writeFile(path, data + 1 + id, size - 1 - id);
    int32_t opened = driver.drive(fuzzKernelCaller(), path);
    // The name varies with the first byte, so a file left here could lie beside the RUN.ID of a
    // later input of another kind.
    std::remove(path.c_str());
    return opened;
}

bool runObjectFileInput(const uint8_t* data, size_t size) {
    const KeloHandle root = fuzzKernelCaller();
    if (root == 0)
        return false;
    // The workspace's class, loaded by the program at its start.
    static const bool workspaceClass = keloObjectRunPerl(root, "require KELO::User; 1;") == 1;
    (void)workspaceClass;
    const std::string path = scratchFolder() + "/input.kelo";
    writeFile(path, data, size);
    const KeloHandle object = keloObjectRestore(root, path.c_str());
    if (object != 0) {
        keloObjectSave(object, (scratchFolder() + "/saved.kelo").c_str());
        keloObjectDelete(object);
    }
    // Runs whether or not the restore worked, on the same file, so that damaged input reaches the
    // rescue too.
    if (const KeloHandle rescue = keloObjectNew(root, "KELO::ObjectFileRescue")) {
        keloObjectSetCString(rescue, "Source", nullptr, -1, path.c_str());
        keloObjectCallSub(rescue, "Rescue");
        keloObjectDelete(rescue);
    }
    return object != 0;
}

void runBasicInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    basic::Engine engine;
    // The same bytes are tried both ways in one engine. Source that does not compile is an
    // ordinary outcome, so neither result is checked.
    engine.load(source);
    engine.loadClassModule("Class1", source);
}

namespace {

constexpr int kMaxBlocks = 4096;
constexpr int kMaxItems = 256;
constexpr uint32_t kMaxRows = 1u << 20;

void readTags(quv_handle owner) {
    quv_handle tags = quv_get_tags(owner);
    int n = 0;
    while (quv_handle tag = quv_iterator_next(tags)) {
        quv_tag_get_id(tag);
        if (quv_handle value = quv_tag_get_value_s(tag))
            quv_string_text(value);
        if (quv_tag_get_group(tag) >= 0) {
            quv_handle spigot = quv_attach_spigot(tag);
            // The call in the condition does the work: it fetches up to 16 blocks and stops at the
            // first null.
            for (int b = 0; b < 16 && quv_spigot_get(spigot); ++b) {
            }
            quv_release(spigot);
        }
        if (++n >= kMaxItems)
            break;
    }
    quv_release(tags);
}

// Called twice for a channel, with transforms on and off, so both decoding paths see the same
// blocks.
void readSpigot(quv_handle channel, bool transforms) {
    quv_handle spigot = quv_attach_spigot(channel);
    if (!spigot)
        return;
    quv_spigot_disable_transforms(spigot, transforms ? 0 : 1);
    // The result of seeking to -1 serves as the block count for the seeks further down; the next
    // seek goes back to the start for the main loop.
    int64_t blocks = quv_spigot_seek(spigot, -1);
    quv_spigot_seek(spigot, 0);
    uint32_t rowBudget = kMaxRows;
    for (int b = 0; b < kMaxBlocks; ++b) {
        quv_handle output = quv_spigot_get(spigot);
        if (!output)
            break;
        // A few bytes can describe millions of rows (columns of a start and a
        // step): blocks beyond the budget are looked at, not decoded.
        uint32_t rows = quv_output_get_rows(output);
        double start = 0, step = 0;
        quv_output_get_linear(output, 0, &start, &step);
        // With 1,048,576 rows to spend, a block of 1,000,000 leaves 48,576. A following block of
        // 50,000 then has only its last row probed and costs nothing, so a later, smaller block
        // can still be decoded.
        if (rows > rowBudget) {
            quv_output_get_value(output, 1, rows - 1);
            continue;
        }
        rowBudget -= rows;
        if (const quv_output_record* record = quv_output_get_struct(output)) {
            for (uint32_t c = 0; c < record->columnCount; ++c) {
                const quv_column& column = record->columns[c];
                for (uint32_t r = 0; r < record->rows; ++r) {
                    // The volatile sink keeps the compiler from dropping the read, so a bad
                    // pointer or row count faults here.
                    volatile double sink = column.values ? column.values[r] : 0.0;
                    (void)sink;
                    // Touching the last byte tests the stated length against the real buffer.
                    // Empty values are skipped because they have no last byte.
                    if (column.raw && column.raw[r].length)
                        (void)*(volatile const uint8_t*)&column.raw[r]
                            .bytes[column.raw[r].length - 1];
                }
            }
        }
        // The row asked for equals the row count, one past the last valid index.
        quv_output_get_value(output, 0, quv_output_get_rows(output));
        if (b == 0) {
            quv_release(quv_copy(output));
            quv_spigot_transform_output(spigot, output);
        }
    }
    // With 10 blocks these seeks go to 5, 9, 11 and -5: two inside the file, two outside it.
    for (int64_t at : {blocks / 2, blocks - 1, blocks + 1, int64_t(-5)}) {
        quv_spigot_seek(spigot, at);
        quv_spigot_get(spigot);
    }
    int64_t block = 0, row = 0;
    for (double value : {0.0, 1.0, -1e300, 1e300}) {
        quv_binary_search(spigot, 0, value, &block, &row);
        quv_lower_bound(spigot, 0, value, &block, &row);
        quv_upper_bound(spigot, 0, value, &block, &row);
    }
    quv_spigot_clear_output(spigot);
    quv_release(spigot);
}

void readHistogram(quv_handle channel) {
    quv_handle histogram = quv_histogram_new(channel);
    int32_t axes = quv_histogram_get_num_dims(histogram);
    // Holds at least one element, so data() points at real storage even when the histogram reports
    // no axes.
    std::vector<int32_t> indices(size_t(std::clamp(axes, 1, 64)), 0);
    for (int32_t a = 0; a < axes && a < 64; ++a) {
        int32_t bins = quv_histogram_get_num_bins(histogram, a);
        // The bin count sizes two vectors, so counts above 65,536 are passed over rather than
        // allocated.
        if (bins > 0 && bins <= 1 << 16) {
            std::vector<double> lower(static_cast<size_t>(bins)), upper(static_cast<size_t>(bins));
            quv_histogram_get_bin_bounds(histogram, a, lower.data(), upper.data());
        }
    }
    quv_histogram_get_bin(histogram, indices.data());
    quv_histogram_flatten_indices(histogram, indices.data());
    int64_t cursor = 0;
    for (int n = 0;
         n < 65536 && quv_histogram_get_next_nonzero_bin(histogram, &cursor, indices.data()) != 0;
         ++n) {
    }
    quv_release(histogram);
}

} // namespace

void runQuvContainerInput(const uint8_t* data, size_t size) {
    // The context and the path are made once and shared by all inputs of the process; the file
    // handle belongs to one call.
    static quv_handle context = quv_context_new();
    static const std::string path = fuzzing::scratchFolder() + "/input.quv";
    fuzzing::writeFile(path, data, size);
    // The answer is ignored on purpose: the open below must cope with files that the probe turns
    // down.
    quv_file_is_quv(context, path.c_str());
    quv_handle file = quv_file_open(context, path.c_str());
    if (!file)
        return;
    readTags(file);
    quv_handle channels = quv_get_channels(file);
    int n = 0;
    while (quv_handle channel = quv_iterator_next(channels)) {
        if (quv_handle name = quv_get_name_s(channel))
            quv_string_text(name);
        readTags(channel);
        quv_release(quv_get_containing_test(channel));
        quv_handle dimensions = quv_get_dimensions(channel);
        while (quv_handle dimension = quv_iterator_next(dimensions)) {
            readTags(dimension);
            double scale = 0, offset = 0;
            quv_dimension_get_transform(dimension, &scale, &offset);
        }
        quv_release(dimensions);
        readSpigot(channel, true);
        readSpigot(channel, false);
        readHistogram(channel);
        if (++n >= kMaxItems)
            break;
    }
    quv_release(channels);
    quv_release(file);
}

} // namespace fuzzing
