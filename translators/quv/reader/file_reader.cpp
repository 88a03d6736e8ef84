// Opening and closing a Quv file: progress while libquv reads the index, the
// lenient second try, file keywords, and the channel readers.
#include "quv_reader.h"

#include "keloapi.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace quvreader {

namespace {

// The length passed leaves out the terminating zero.
QuvRef intern(const char* text) {
    return QuvRef::own(quv_string_get(context(), text, int32_t(std::strlen(text))));
}

// A progress object of the kernel, deleted on every path.
class Progress {
  public:
    // Posts 0 percent at once, which is why OpenProgress starts with lastPercent at 0.
    Progress(KeloHandle reference, const char* text)
        : handle_(keloProgressNew(reference, (std::string("(QUV) ") + text).c_str())) {
        keloProgress(handle_, 0, 100);
    }
    ~Progress() { keloObjectDelete(handle_); }
    // A copy would delete the same kernel object a second time.
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    KeloHandle handle() const { return handle_; }

  private:
    KeloHandle handle_;
};

// Shared by both callbacks through their data pointer, and read by openFile afterwards to tell a
// cancelled open from a failed one.
struct OpenProgress {
    KeloHandle progress = 0;
    int32_t lastPercent = 0;
    bool cancelled = false;
};

// The text comes with a length and is copied by it, so it need not end in a zero.
int32_t onText(void* data, const char* text, int32_t length) {
    auto* p = static_cast<OpenProgress*>(data);
    std::string line = "(QUV) " + std::string(text, size_t(length));
    keloObjectSetString(p->progress, "ProgressText", nullptr, -1, line.c_str(),
                        int32_t(line.size()));
    return 0;
}

// Rounds to whole percent, 41.6 becoming 42, and calls the kernel only when that number changes. A
// 0 from the kernel means cancel, which is remembered and passed to libquv as 1.
int32_t onPercent(void* data, double percent) {
    auto* p = static_cast<OpenProgress*>(data);
    auto rounded = int32_t(std::trunc(percent + 0.5));
    if (rounded == p->lastPercent)
        return 0;
    p->lastPercent = rounded;
    if (keloProgress(p->progress, rounded, 100) == 0) {
        p->cancelled = true;
        return 1;
    }
    return 0;
}

// libquv's open with our progress; a second, lenient try accepts up to 1 MiB
// of invalid data at the end of the file.
QuvRef openFile(KeloHandle reference, const std::string& fileName, bool& lenient,
                std::string& reason) {
    Progress progress(reference, "Opening file");
    OpenProgress state{progress.handle()};
    quv_set_progress_callbacks(context(), &state, onText, onPercent);
    QuvRef file = QuvRef::own(quv_file_open(context(), fileName.c_str()));
    // A cancelled open is not tried again.
    if (!file && !state.cancelled) {
        // Copied before the second try, which could replace the context's last error. If both
        // tries fail, the message gives the reason of the strict one.
        reason = quv_context_last_error(context());
        quv_ignore_trailing_garbage(context(), 1048576);
        file = QuvRef::own(quv_file_open(context(), fileName.c_str()));
        // The allowance belongs to the context, not to this file, so it is put back; otherwise
        // later opens would accept invalid data on their first try.
        quv_ignore_trailing_garbage(context(), 0);
        lenient = bool(file);
    }
    // Also covers a cancel during the second try, where the reason of the first would mislead.
    if (!file && state.cancelled)
        reason = "the open was cancelled";
    // The callbacks point at state, a local that ends with this function.
    quv_set_progress_callbacks(context(), nullptr, nullptr, nullptr);
    return file;
}

} // namespace

// Interned once per reader and held as long as it lives, so tag ids and values can be compared by
// handle while channels are built.
QuvTagNames::QuvTagNames()
    : description(intern("core:description")), outputSamples(intern("core:output_samples")),
      sampleRate(intern("core:sample_rate")), schema(intern("core:schema")),
      testCount(intern("core:test_count")), blockIndex(intern("quv:block_index")),
      burst(intern("kavro:burst")), datamodeType(intern("kavro:datamode_type")),
      histogram(intern("kavro:histogram")), message(intern("kavro:message")),
      rainflow(intern("kavro:rainflow")),
      rainflowUnclosedCycles(intern("kavro:rainflow_unclosed_cycles")),
      sequential(intern("kavro:sequential")), yolSetup(intern("kavro:yol_setup")) {}

// Lets go of the block but keeps its number, start and row count, so the position stays valid.
// With reseek set, read() seeks to that block and fetches it again.
void QuvChannelReader::leave() {
    if (spigot)
        quv_spigot_clear_output(spigot.get());
    reseek = true;
    // The record pointed into the output that was cleared.
    record = nullptr;
}

// The order is spelled out: channels go first, since they hold spigots on the file and a pointer
// to this reader, and the file itself goes last.
QuvFileReader::~QuvFileReader() {
    channels.clear();
    if (reference)
        keloTossReference(reference);
    names.reset();
    fileKeywords = QuvKeywordMap();
    file.reset();
}

// Returns null after posting an error when the file cannot be opened; the reader's destructor then
// gives back the kept reference. Otherwise the caller owns the reader.
std::unique_ptr<QuvFileReader> openReader(KeloHandle caller, const std::string& fileName) {
    auto reader = std::make_unique<QuvFileReader>();
    reader->reference = keloKeepReference(caller);
    reader->names = std::make_unique<QuvTagNames>();
    bool lenient = false;
    std::string reason;
    reader->file = openFile(reader->reference, fileName, lenient, reason);
    std::error_code sizeError;
    // buildBursts uses the size to limit its burst list. On an error file_size returns no real
    // size, so 0 is stored instead.
    reader->bytes = int64_t(std::filesystem::file_size(fileName, sizeError));
    if (sizeError)
        reader->bytes = 0;
    if (!reader->file) {
        // The reason is ours: a broken file says why it cannot be read.
        std::string message = "QUV file \"" + fileName + "\" could not be opened: " + reason;
        keloObjectError(reader->reference, message.c_str());
        return nullptr;
    }

    const QuvTagNames& names = *reader->names;
    QuvRef tags = QuvRef::own(quv_get_tags(reader->file.get()));
    while (quv_handle tag = quv_iterator_next(tags.get())) {
        quv_handle id = quv_tag_get_id_s(tag);
        // The block index is left out of the file keywords altogether.
        if (id == names.blockIndex.get())
            continue;
        // The setup is stored twice, here and under its own name below.
        if (id == names.yolSetup.get())
            reader->fileKeywords.storeTagUnder("DF_SetupFile", tag);
        reader->fileKeywords.storeTag("quv_file/", tag);
    }

    // The percentage below needs the total beforehand. Counting uses up the iterator, so the
    // second pass gets a new one.
    int64_t count = 0;
    {
        QuvRef channels = QuvRef::own(quv_get_channels(reader->file.get()));
        while (quv_iterator_next(channels.get()))
            ++count;
    }
    {
        Progress progress(reader->reference, "Reading channel keywords");
        std::string omitted = "The following channels were omitted due to missing data:";
        int omittedCount = 0;
        int32_t lastPercent = 0;
        QuvRef channels = QuvRef::own(quv_get_channels(reader->file.get()));
        int64_t i = 0;
        while (quv_handle channel = quv_iterator_next(channels.get())) {
            ++i;
            std::unique_ptr<QuvChannelReader> c = buildChannel(*reader, channel);
            // Omitted channels leave no hole: if the second of three is invalid, the third becomes
            // the second entry of channels.
            if (c->valid) {
                // Finding the point count may have loaded a block; without this each open channel
                // would hold one.
                c->leave();
                reader->channels.push_back(std::move(c));
            } else {
                omitted += " ";
                omitted += quv_string_text(c->name.get());
                ++omittedCount;
            }
            // With three channels this gives 33, 67 and 100. The count cannot be 0 inside the
            // loop.
            auto percent = int32_t(std::trunc(double(i) / double(count) * 100.0 + 0.5));
            if (percent != lastPercent) {
                keloProgress(progress.handle(), percent, 100);
                lastPercent = percent;
            }
        }
        if (omittedCount > 0)
            keloObjectError(reader->reference, omitted.c_str());
    }
    // Posted as an error object, yet the open has succeeded and the reader is still returned.
    if (lenient) {
        std::string message = "QUV file \"" + fileName +
                              "\" was opened ignoring some invalid data at the end of the file.";
        keloObjectError(reader->reference, message.c_str());
    }
    reader->current = 0;
    return reader;
}

} // namespace quvreader
