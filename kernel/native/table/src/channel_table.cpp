// ChannelTableText: the table text of a KELO::ChannelsList, read straight
// from the kernel's Perl data. The kernel calls it through FFI with the
// addresses of its "Channels" array, its "ColumnKeys" array and the scalar
// that receives "TableString"; the symbols of Perl come from the interpreter
// that calls, as for any extension module, so the library links no libperl.
//
// A column key is a family, "!_!" and a name:
//   CHANPROP  the channel's value of that name
//   DIMPROP   the value of its first dimension
//   CHANKEY   its channel keyword
//   FILEKEY   the keyword of the data file it was read from
// Any other key, or a value that is missing, undefined or a reference,
// gives an empty cell. Nothing of the kernel's data is changed: a number is
// turned into text on a copy, as Perl's own join of a copy would.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define PERL_NO_GET_CONTEXT
#include <EXTERN.h>
#include <perl.h>

#undef do_open
#undef do_close
#undef apply
#undef ref
#undef list
#undef seed

#include "table_text.h"

#define KELO_TABLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum class Family { ChanProp, DimProp, ChanKey, FileKey, Other };

// A hash key with its hash computed once, shared with Perl's key table.
// Ordinary hashes (shared keys, no magic) are searched here directly, so a
// lookup is a bucket and a pointer compare, and the bucket can be fetched
// ahead; any other hash goes through Perl's own lookup.
class Key {
  public:
    Key(pTHX_ const char* text, STRLEN length, bool utf8)
        : sv_(newSVpvn_share(text, utf8 ? -I32(length) : I32(length), 0)),
          hek_(SvSHARED_HEK_FROM_PV(SvPVX_const(sv_))) {}
    ~Key() {
        if (!sv_)
            return;
        dTHX;
        SvREFCNT_dec(sv_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& other) noexcept : sv_(other.sv_), hek_(other.hek_) { other.sv_ = nullptr; }

    static bool plain(HV* hash) { return !SvMAGICAL(hash) && HvSHAREKEYS(hash) && HvARRAY(hash); }
    // The bucket of a plain hash.
    HE** bucket(HV* hash) const { return &HvARRAY(hash)[HEK_HASH(hek_) & HvMAX(hash)]; }
    SV* inChain(HE* entry) const {
        for (; entry; entry = HeNEXT(entry)) {
            HEK* k = HeKEY_hek(entry);
            if (k == hek_ || (HEK_HASH(k) == HEK_HASH(hek_) && HEK_LEN(k) == HEK_LEN(hek_) &&
                              std::memcmp(HEK_KEY(k), HEK_KEY(hek_), HEK_LEN(k)) == 0 &&
                              ((HEK_FLAGS(k) ^ HEK_FLAGS(hek_)) & HVhek_UTF8) == 0)) {
                SV* value = HeVAL(entry);
                return value == &PL_sv_placeholder ? nullptr : value;
            }
        }
        return nullptr;
    }

    SV* in(pTHX_ HV* hash) const {
        if (!hash)
            return nullptr;
        if (plain(hash))
            return inChain(*bucket(hash));
        if (SvTYPE(hash) == SVt_PVHV && !HvARRAY(hash) && !SvMAGICAL(hash))
            return nullptr; // an empty hash
        HE* entry = hv_fetch_ent(hash, sv_, 0, HEK_HASH(hek_));
        return entry ? HeVAL(entry) : nullptr;
    }

  private:
    SV* sv_;
    HEK* hek_;
};

struct Column {
    Family family;
    Key name;
};

HV* hashOf(SV* sv) {
    return sv && SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVHV ? reinterpret_cast<HV*>(SvRV(sv))
                                                           : nullptr;
}

bool isTrue(pTHX_ SV* sv) {
    return sv && SvTRUE(sv);
}

Column parseKey(pTHX_ SV* keySv) {
    STRLEN length = 0;
    const char* text = keySv && SvOK(keySv) ? SvPV(keySv, length) : "";
    const bool utf8 = keySv && SvUTF8(keySv);
    static const char separator[] = "!_!";
    const char* found =
        length >= 3 ? static_cast<const char*>(memmem(text, length, separator, 3)) : nullptr;
    std::string family = found ? std::string(text, found) : std::string(text, length);
    const char* name = found ? found + 3 : text + length;
    const STRLEN nameLength = STRLEN(text + length - name);
    Family f = family == "CHANPROP"  ? Family::ChanProp
               : family == "DIMPROP" ? Family::DimProp
               : family == "CHANKEY" ? Family::ChanKey
               : family == "FILEKEY" ? Family::FileKey
                                     : Family::Other;
    return Column{f, Key(aTHX_ name, nameLength, utf8)};
}

struct Names {
    Key values, dimensions, channelKeywords, inputFile, fileKeywords;
    explicit Names(pTHX)
        : values(aTHX_ "_values", 7, false), dimensions(aTHX_ "Dimensions", 10, false),
          channelKeywords(aTHX_ "AllChannelKeywords", 18, false),
          inputFile(aTHX_ "_InDataObj", 10, false),
          fileKeywords(aTHX_ "AllFileKeywords", 15, false) {}
};

// The value object's "_values" of a hash reference that is truthy.
HV* valuesOf(pTHX_ const Names& names, SV* object) {
    if (!isTrue(aTHX_ object))
        return nullptr;
    return hashOf(names.values.in(aTHX_ hashOf(object)));
}

SV* cellValue(pTHX_ const Names& names, const Column& column, HV* channel) {
    switch (column.family) {
    case Family::ChanProp:
        return column.name.in(aTHX_ channel);
    case Family::DimProp: {
        SV* dimensions = names.dimensions.in(aTHX_ channel);
        if (!isTrue(aTHX_ dimensions) || !SvROK(dimensions) || SvTYPE(SvRV(dimensions)) != SVt_PVAV)
            return nullptr;
        SV** first = av_fetch(reinterpret_cast<AV*>(SvRV(dimensions)), 0, 0);
        return column.name.in(aTHX_ valuesOf(aTHX_ names, first ? *first : nullptr));
    }
    case Family::ChanKey:
        return column.name.in(aTHX_ valuesOf(aTHX_ names, names.channelKeywords.in(aTHX_ channel)));
    case Family::FileKey: {
        HV* file = valuesOf(aTHX_ names, names.inputFile.in(aTHX_ channel));
        return column.name.in(aTHX_ valuesOf(aTHX_ names, names.fileKeywords.in(aTHX_ file)));
    }
    case Family::Other:
        break;
    }
    return nullptr;
}

void addCell(pTHX_ kelo_table::TableText& table, SV* value, SV* scratch) {
    if (value && SvGMAGICAL(value)) {
        sv_setsv_flags(scratch, value, SV_GMAGIC);
        value = scratch;
    }
    if (!value || !SvOK(value) || SvROK(value)) {
        table.emptyCell();
        return;
    }
    STRLEN length = 0;
    const char* bytes;
    if (SvPOK(value)) {
        bytes = SvPVX_const(value);
        length = SvCUR(value);
    } else {
        // A number: its text is made on a copy, so the kernel's scalar keeps
        // its flags (the object file writes numbers as numbers).
        if (value != scratch)
            sv_setsv_flags(scratch, value, 0);
        bytes = SvPV(scratch, length);
        value = scratch;
    }
    table.cell(bytes, length, SvUTF8(value));
}

// Reading 100,000 channels is a chase of pointers through memory the
// kernel scattered (object, its values, a bucket, an entry, the value, its
// text); one row at a time, each step waits for the one before. The rows
// are therefore taken a batch at a time, each step done for the whole batch
// while the next step's memory is fetched ahead, so the waits overlap.
constexpr SSize_t batchRows = 32;

inline void fetchAhead(const void* address) {
    if (address)
        __builtin_prefetch(address);
}

// The value hash of every channel of the batch, and the cells of its
// channel-property columns; values[r] is null for a row that is no object.
void resolveBatch(pTHX_ const Names& names, SV* const* objects, SSize_t rows,
                  const std::vector<Column>& columns, HV** values, SV** cells) {
    const std::size_t n = columns.size();
    HV* channel[batchRows];
    for (SSize_t r = 0; r < rows; ++r)
        fetchAhead(objects[r]);
    for (SSize_t r = 0; r < rows; ++r) {
        channel[r] = isTrue(aTHX_ objects[r]) ? hashOf(objects[r]) : nullptr;
        fetchAhead(channel[r]);
    }
    for (SSize_t r = 0; r < rows; ++r)
        if (channel[r])
            fetchAhead(SvANY(channel[r]));
    // The "_values" entry of each channel, then the hash it refers to.
    HE** bucket[batchRows];
    for (SSize_t r = 0; r < rows; ++r) {
        bucket[r] =
            channel[r] && Key::plain(channel[r]) ? names.values.bucket(channel[r]) : nullptr;
        fetchAhead(bucket[r]);
    }
    for (SSize_t r = 0; r < rows; ++r)
        if (bucket[r])
            fetchAhead(*bucket[r]);
    for (SSize_t r = 0; r < rows; ++r) {
        SV* ref = bucket[r] ? names.values.inChain(*bucket[r]) : names.values.in(aTHX_ channel[r]);
        values[r] = hashOf(ref);
        fetchAhead(values[r]);
    }
    for (SSize_t r = 0; r < rows; ++r)
        if (values[r])
            fetchAhead(SvANY(values[r]));
    // The channel properties: buckets, entries, values, their texts.
    std::vector<HE**> cellBucket(std::size_t(rows) * n, nullptr);
    for (SSize_t r = 0; r < rows; ++r) {
        if (!values[r] || !Key::plain(values[r]))
            continue;
        for (std::size_t c = 0; c < n; ++c)
            if (columns[c].family == Family::ChanProp) {
                HE** b = columns[c].name.bucket(values[r]);
                cellBucket[std::size_t(r) * n + c] = b;
                fetchAhead(b);
            }
    }
    for (HE** b : cellBucket)
        if (b)
            fetchAhead(*b);
    for (SSize_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < n; ++c) {
            const std::size_t i = std::size_t(r) * n + c;
            SV* cell = nullptr;
            if (cellBucket[i])
                cell = columns[c].name.inChain(*cellBucket[i]);
            else if (values[r] && columns[c].family == Family::ChanProp)
                cell = columns[c].name.in(aTHX_ values[r]);
            cells[i] = cell;
            fetchAhead(cell);
        }
    for (SSize_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < n; ++c) {
            SV* cell = cells[std::size_t(r) * n + c];
            if (!cell)
                continue;
            fetchAhead(SvANY(cell));
            if (SvPOK(cell))
                fetchAhead(SvPVX_const(cell));
        }
}

kelo_table::TableText build(pTHX_ const Names& names, AV* channels,
                            const std::vector<Column>& columns, bool upgrade) {
    kelo_table::TableText table(upgrade);
    const SSize_t count = av_top_index(channels) + 1;
    const std::size_t n = columns.size();
    table.reserve(std::size_t(count) * (n * 12 + 2));
    SV* scratch = newSV(0);
    SV* objects[batchRows];
    HV* values[batchRows];
    std::vector<SV*> cells(std::size_t(batchRows) * n);
    for (SSize_t first = 0; first < count; first += batchRows) {
        const SSize_t rows = std::min(batchRows, count - first);
        for (SSize_t r = 0; r < rows; ++r) {
            SV** slot = SvMAGICAL(channels) ? av_fetch(channels, first + r, 0)
                                            : &AvARRAY(channels)[first + r];
            objects[r] = slot ? *slot : nullptr;
        }
        resolveBatch(aTHX_ names, objects, rows, columns, values, cells.data());
        for (SSize_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < n; ++c) {
                SV* value = nullptr;
                if (values[r])
                    value = columns[c].family == Family::ChanProp
                                ? cells[std::size_t(r) * n + c]
                                : cellValue(aTHX_ names, columns[c], values[r]);
                addCell(aTHX_ table, value, scratch);
            }
            table.endRow();
        }
    }
    SvREFCNT_dec(scratch);
    return table;
}

AV* arrayAt(void* address) {
    SV* sv = static_cast<SV*>(address);
    return sv && SvTYPE(sv) == SVt_PVAV ? reinterpret_cast<AV*>(sv) : nullptr;
}

} // namespace

// channels and keys: the addresses of Perl arrays (the list's "Channels" and
// its column keys); out: the address of the scalar that gets the text.
// Returns the number of lines written, or -1 (out unchanged) when an address
// is not of the kind named.
KELO_TABLE_EXPORT int32_t ChannelTableText(void* channels, void* keys, void* out) {
    dTHX;
    AV* channelArray = arrayAt(channels);
    AV* keyArray = arrayAt(keys);
    SV* target = static_cast<SV*>(out);
    if (!channelArray || !keyArray || !target || SvTYPE(target) > SVt_PVMG || SvREADONLY(target))
        return -1;
    const Names names(aTHX);
    std::vector<Column> columns;
    const SSize_t keyCount = av_top_index(keyArray) + 1;
    columns.reserve(std::size_t(keyCount));
    for (SSize_t i = 0; i < keyCount; ++i) {
        SV** slot = av_fetch(keyArray, i, 0);
        columns.push_back(parseKey(aTHX_ slot ? *slot : nullptr));
    }
    kelo_table::TableText table = build(aTHX_ names, channelArray, columns, false);
    if (table.mixed())
        table = build(aTHX_ names, channelArray, columns, true);
    sv_setpvn(target, table.text().data(), table.text().size());
    if (table.anyUtf8())
        SvUTF8_on(target);
    else
        SvUTF8_off(target);
    const SSize_t rows = av_top_index(channelArray) + 1;
    return rows > INT32_MAX ? INT32_MAX : int32_t(rows);
}
