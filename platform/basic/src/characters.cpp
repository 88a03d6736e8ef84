#include "characters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QChar>
#include <QString>

#include "vbrt/code_page.h"

namespace basic::characters {

namespace {

constexpr std::size_t kBlock = 64;

// Characters starting in the block of 64 bytes at p, which are its bytes that
// are no continuation bytes when the block is plain: every continuation byte
// is one its lead asks for (checked 3 bytes past the block, so a character
// that goes on into the next one is whole) and no lead needs the range of its
// second byte checked (ED takes any: its surrogates are marked characters and
// halves of pairs). -1 for a block that is not plain, walked a character at
// a time. p[-3] to p[67] are read.
#ifdef __SSE2__
int plainStarts(const unsigned char* p) {
    auto load = [](const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    auto all = [](int byte) { return _mm_set1_epi8(char(byte)); };
    const __m128i zero = _mm_setzero_si128();
    __m128i bad = zero, continuations = zero;
    // Four chunks of the block, and one more ending 3 bytes past it.
    for (std::size_t at :
         {std::size_t(0), std::size_t(16), std::size_t(32), std::size_t(48), std::size_t(51)}) {
        __m128i b = load(p + at);
        // 0x80 to 0xBF are the signed bytes below -64.
        __m128i cont = _mm_cmplt_epi8(b, all(-64));
        // A lead of 2, 3 or 4 bytes one, two or three bytes before: a byte
        // above 0xBF, 0xDF or 0xEF there leaves something after subtracting.
        __m128i lead = _mm_or_si128(_mm_or_si128(_mm_subs_epu8(load(p + at - 1), all(0xBF)),
                                                 _mm_subs_epu8(load(p + at - 2), all(0xDF))),
                                    _mm_subs_epu8(load(p + at - 3), all(0xEF)));
        __m128i wanted = _mm_xor_si128(_mm_cmpeq_epi8(lead, zero), all(0xFF));
        __m128i rare =
            _mm_or_si128(_mm_or_si128(_mm_subs_epu8(b, all(0xEF)),
                                      _mm_cmpeq_epi8(_mm_and_si128(b, all(0xFE)), all(0xC0))),
                         _mm_cmpeq_epi8(b, all(0xE0)));
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_xor_si128(cont, wanted), rare));
        if (at < kBlock - 15)
            continuations = _mm_sub_epi8(continuations, cont); // +1 where cont is -1
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) != 0xFFFF)
        return -1;
    __m128i sums = _mm_sad_epu8(continuations, zero);
    return int(kBlock) - _mm_cvtsi128_si32(sums) - _mm_extract_epi16(sums, 4);
}
#else
int plainStarts(const unsigned char* p) {
    unsigned char bad = 0;
    int starts = 0;
    for (std::size_t i = 0; i < kBlock + 3; ++i) {
        unsigned char b = p[i], l1 = p[i - 1], l2 = p[i - 2], l3 = p[i - 3];
        unsigned char cont = static_cast<unsigned char>(b - 0x80) < 0x40;
        unsigned char wanted = (l1 >= 0xC0) | (l2 >= 0xE0) | (l3 >= 0xF0);
        unsigned char rare = (b >= 0xF0) | ((b & 0xFE) == 0xC0) | (b == 0xE0);
        bad |= (cont ^ wanted) | rare;
        starts += i < kBlock ? cont ^ 1 : 0;
    }
    return bad ? -1 : starts;
}
#endif

// plainStarts of the block at `at`, also where the bytes around it are missing
// (they count as zeros).
int blockStarts(std::string_view text, std::size_t at) {
    auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (at >= 3 && at + kBlock + 4 <= text.size())
        return plainStarts(bytes + at);
    unsigned char copy[kBlock + 7] = {};
    for (std::size_t i = 0; i < kBlock + 7; ++i)
        if (at + i >= 3 && at + i - 3 < text.size())
            copy[i] = bytes[at + i - 3];
    return plainStarts(copy + 3);
}

// The first character boundary at or after byte `at`.
std::size_t boundaryFrom(std::string_view text, std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        std::size_t length = vb::characterLength(text, at - back);
        if (length > back)
            return at - back + length;
    }
    return at;
}

} // namespace

bool isBoundary(std::string_view text, std::size_t at) {
    return at >= text.size() || boundaryFrom(text, at) == at;
}

std::size_t length(std::string_view text, std::size_t at) {
    return vb::characterLength(text, at);
}

std::size_t count(std::string_view text) {
    return offsetAndCount(text, std::string_view::npos).second;
}

std::size_t offsetOf(std::string_view text, std::size_t index) {
    return offsetAndCount(text, index).first;
}

std::pair<std::size_t, std::size_t> offsetAndCount(std::string_view text, std::size_t index) {
    // Long texts are taken a block at a time: Mid(s, i, 1) in a loop over a
    // long text must not cost a byte-by-byte walk per character.
    std::size_t at = 0, seen = 0;
    for (int starts; at + kBlock <= text.size() && (starts = blockStarts(text, at)) >= 0;
         at += kBlock) {
        if (seen + std::size_t(starts) > index)
            break;
        seen += std::size_t(starts);
    }
    for (at = boundaryFrom(text, at); at < text.size(); ++seen) {
        if (seen == index)
            return {at, seen};
        at += vb::characterLength(text, at);
    }
    return {text.size(), seen};
}

std::string_view slice(std::string_view text, std::size_t first, std::size_t length) {
    std::size_t from = offsetOf(text, first);
    std::string_view rest = text.substr(from);
    if (length == std::string_view::npos)
        return rest;
    return rest.substr(0, offsetOf(rest, length));
}

std::string_view lastCharacters(std::string_view text, std::size_t length) {
    std::size_t at = text.size();
    for (; length > 0 && at > 0; --length) {
        std::size_t start = at - 1;
        for (std::size_t back = 2; back <= 4 && back <= at; ++back)
            if (vb::characterLength(text, at - back) == back)
                start = at - back;
        at = start;
    }
    return text.substr(at);
}

namespace {

constexpr std::size_t kStep = vb::TextIndex::kStep;

bool asciiOnly(std::string_view text) {
    for (char c : text)
        if (c & 0x80)
            return false;
    return true;
}

// Indexes the text from where `index` can take it up: the characters of its
// last bytes are walked again, as bytes added after them may join them.
void extendIndex(vb::TextIndex& index, std::string_view text) {
    std::size_t at = 0, seen = 0;
    if (index.starts.empty()) {
        // All ASCII so far: a character a byte.
        at = seen = index.bytes > 4 ? index.bytes - 4 : 0;
    } else {
        while (index.starts.size() > 1 && index.starts.back() + 4 > index.bytes)
            index.starts.pop_back();
        at = index.starts.back();
        seen = (index.starts.size() - 1) * kStep;
        index.starts.pop_back();
    }
    auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    bool ascii = index.starts.empty() && at == seen;
    while (at < size) {
        if (ascii) {
            while (at + 8 <= size) {
                uint64_t word;
                std::memcpy(&word, bytes + at, 8);
                if (word & 0x8080808080808080ull)
                    break;
                at += 8;
                seen += 8;
            }
            if (at >= size)
                break;
            if (bytes[at] < 0x80) {
                ++at;
                ++seen;
                continue;
            }
            // The first character past ASCII: the starts of those before.
            ascii = false;
            for (std::size_t k = 0; k * kStep < seen; ++k)
                index.starts.push_back(k * kStep);
        }
        if (seen % kStep == 0)
            index.starts.push_back(at);
        if (bytes[at] < 0x80) {
            ++at;
        } else {
            std::size_t length = vb::characterLength(text, at);
            if (length == 1 || (length == 3 && bytes[at] == 0xED && (bytes[at + 1] & 0xFE) == 0xB2))
                index.mayHoldMarked = true;
            at += length;
        }
        ++seen;
    }
    index.bytes = size;
    index.characters = seen;
}

} // namespace

Positions::Positions(const vb::Variant* holder)
    : text_(holder->get<std::string>()), holder_(holder) {}

const vb::TextIndex& Positions::index() const {
    if (index_)
        return *index_;
    // Made afresh in place, so that other Positions of the same String keep
    // a valid index.
    vb::TextIndex* kept = holder_->textIndex();
    if (!kept)
        kept = &holder_->keepTextIndex(vb::TextIndex{});
    else if (kept->bytes > text_.size())
        *kept = vb::TextIndex{};
    if (kept->bytes < text_.size())
        extendIndex(*kept, text_);
    index_ = kept;
    return *kept;
}

std::size_t Positions::count() const {
    return holder_ ? index().characters : characters::count(text_);
}

std::size_t Positions::offsetOf(std::size_t index) const {
    // Near the start a walk is cheaper than indexing a text used once.
    if (!holder_ || (index < 4 * kStep && !index_ && !holder_->textIndex()))
        return characters::offsetOf(text_, index);
    const vb::TextIndex& kept = this->index();
    if (index >= kept.characters)
        return text_.size();
    if (kept.starts.empty())
        return index;
    std::size_t at = kept.starts[index / kStep];
    for (std::size_t n = index % kStep; n > 0; --n)
        at += vb::characterLength(text_, at);
    return at;
}

bool Positions::mayHoldMarked() const {
    return holder_ ? index().mayHoldMarked : vb::holdsMarked(text_);
}

std::size_t Positions::charactersBefore(std::size_t at) const {
    if (!holder_)
        return characters::count(text_.substr(0, at));
    const vb::TextIndex& kept = index();
    if (kept.starts.empty())
        return std::min(at, text_.size());
    auto next = std::upper_bound(kept.starts.begin(), kept.starts.end(), at);
    std::size_t k = std::size_t(next - kept.starts.begin()) - 1;
    std::size_t seen = k * kStep;
    for (std::size_t from = kept.starts[k]; from < at && from < text_.size(); ++seen)
        from += vb::characterLength(text_, from);
    return seen;
}

std::string_view Positions::slice(std::size_t first, std::size_t length) const {
    std::size_t from = offsetOf(first);
    if (length == std::string_view::npos || from >= text_.size())
        return text_.substr(from);
    if (holder_ && length > 4 * kStep && first + length >= first)
        return text_.substr(from, offsetOf(first + length) - from);
    std::string_view rest = text_.substr(from);
    return rest.substr(0, characters::offsetOf(rest, length));
}

void replacedInPlace(const vb::Variant& holder, std::size_t first, std::size_t count,
                     std::size_t oldBytes, std::size_t newBytes) {
    vb::TextIndex* index = holder.textIndex();
    if (!index)
        return;
    std::string_view text = holder.get<std::string>();
    if (index->bytes + newBytes - oldBytes != text.size()) {
        holder.dropTextIndex();
        return;
    }
    index->bytes = text.size();
    if (newBytes > 0 && !index->mayHoldMarked) {
        std::size_t from = index->starts.empty() ? first : 0;
        if (!index->starts.empty()) {
            from = index->starts[first / kStep];
            for (std::size_t n = first % kStep; n > 0; --n)
                from += vb::characterLength(text, from);
        }
        index->mayHoldMarked = vb::holdsMarked(text.substr(from, newBytes));
    }
    if (index->starts.empty()) {
        // ASCII replaced: still a character a byte when ASCII replaced it.
        if (newBytes != oldBytes || !asciiOnly(text.substr(first, newBytes)))
            holder.dropTextIndex();
        return;
    }
    // Starts after the characters replaced move with them; those among them
    // are found again.
    std::size_t k = (first + kStep - 1) / kStep;
    std::size_t from = index->starts[first / kStep];
    for (std::size_t n = first % kStep; n > 0; --n)
        from += vb::characterLength(text, from);
    for (std::size_t at = from, n = first; k < index->starts.size(); ++k) {
        std::size_t character = k * kStep;
        if (character >= first + count) {
            if (newBytes == oldBytes)
                break;
            index->starts[k] += newBytes;
            index->starts[k] -= oldBytes;
            continue;
        }
        for (; n < character; ++n)
            at += vb::characterLength(text, at);
        index->starts[k] = at;
    }
}

char32_t decode(std::string_view text, std::size_t& at) {
    return vb::decodeCharacter(text, at);
}

void append(std::string& out, char32_t c) {
    vb::appendCharacter(out, c);
}

namespace {

// Each character mapped on its own, as the language does (ß stays ß in UCase).
template <typename Map> std::string mapped(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out += char(map(char32_t(text[at])));
            ++at;
            continue;
        }
        if (int marked = vb::markedByte(text, at); marked >= 0) {
            // It changes as its code page character does. Where the code
            // page has the other case it stays a marked byte, so it goes back
            // out as a byte; µ's capital Μ it lacks, so that is the
            // character itself, as a typed "µ" gives.
            const char32_t was = vb::fromCodePageByte(static_cast<unsigned char>(marked));
            const char32_t changed = map(was);
            const int coded = vb::toCodePageByte(changed);
            if (changed == was)
                vb::appendMarked(out, static_cast<unsigned char>(marked));
            else if (coded < 0)
                append(out, changed);
            else if (coded < 0x80)
                out += char(coded);
            else
                vb::appendMarked(out, static_cast<unsigned char>(coded));
            at += vb::characterLength(text, at);
            continue;
        }
        append(out, map(decode(text, at)));
    }
    return out;
}

} // namespace

std::string upper(std::string_view text) {
    return mapped(text, [](char32_t c) { return QChar::toUpper(c); });
}

std::string lower(std::string_view text) {
    return mapped(text, [](char32_t c) { return QChar::toLower(c); });
}

char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

char32_t baseLetter(char32_t c) {
    if (c < 0x80)
        return fold(c);
    // Canonical decompositions put the letter first (é = e + U+0301).
    for (int depth = 0; depth < 4 && QChar::decompositionTag(c) == QChar::Canonical; ++depth) {
        QString d = QChar::decomposition(c);
        if (d.isEmpty())
            break;
        c = d.at(0).isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                                      : char32_t(d.at(0).unicode());
    }
    return fold(c);
}

int compareText(std::string_view a, std::string_view b) {
    auto walk = [&](char32_t (*key)(char32_t)) {
        std::size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            char32_t x = key(decode(a, i)), y = key(decode(b, j));
            if (x != y)
                return x < y ? -1 : 1;
        }
        if (i < a.size())
            return 1;
        return j < b.size() ? -1 : 0;
    };
    if (int byLetter = walk(baseLetter))
        return byLetter;
    return walk(fold);
}

} // namespace basic::characters
