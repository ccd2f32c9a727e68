// The row store's columns, cell by cell: integers in their column's width, empty values as bits,
// texts packed end to end with a column's repeated texts kept once.
#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "goodslist/IntCells.h"
#include "goodslist/RowStore.h"

namespace rm {

using namespace cells;

namespace {

// Distinct texts a column may gather before it is judged: more than this, and more than one
// for every two rows, and the column is taken to hold names of their own (no interning).
constexpr std::size_t kInternJudgedAfter = 4096;

// The multiplier of the texts' hashes: 2^64 divided by the golden ratio, odd.
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

// A text's last eight bytes as one word, read from its end (no copy of a variable length); a
// shorter text's bytes, the rest zero.
std::uint64_t TailWord(std::string_view text) {
    std::uint64_t w = 0;
    if (text.size() >= 8) {
        std::memcpy(&w, text.data() + text.size() - 8, 8);
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            w |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
        }
    }
    return w;
}

// The slot of a text: every byte counts, eight at a time, each word mixed in by a multiplication
// (a row's group name costs a few instructions instead of the library's byte-wise hash).
std::size_t TextHash(std::string_view text) {
    std::uint64_t h = text.size() * kMul;
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    if (n > 0) {
        // The bytes left: the text's last eight bytes, read again from its end.
        h = (h ^ TailWord(text)) * kMul;
    }
    // A product's low bits come from its factors' low bits alone: the high ones are folded down
    // and mixed once more, so that the slot (the low bits) depends on every byte.
    h ^= h >> 29;
    h *= kMul;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// A text's slot among the texts met lately: from its size and its last eight bytes alone, a few
// instructions. Texts that differ only further on share a slot, and a text found there is
// compared in full.
std::size_t RecentSlot(std::string_view text, unsigned bits) {
    // The product's high bits depend on every bit of the word.
    return static_cast<std::size_t>(((TailWord(text) ^ text.size()) * kMul) >> (64 - bits));
}

}  // namespace

// --- integers and empty values ---

std::int64_t StoreColumn::IntAt(std::size_t row) const {
    return ReadInt(fInts.data() + row * fWidth, fWidth);
}

void StoreColumn::PutInt(std::size_t row, std::int64_t x) {
    const unsigned width = WidthFor(x);
    if (width > fWidth) {
        Widen(width);
    }
    WriteInt(fInts.data() + row * fWidth, fWidth, x);
}

void StoreColumn::Widen(unsigned width) {
    PodArray<unsigned char> wider;
    wider.reserve((fInts.CapacityBytes() / fWidth) * width);
    wider.resize(fRows * width);
    for (std::size_t r = 0; r < fRows; ++r) {
        WriteInt(wider.data() + r * width, width, IntAt(r));
    }
    fInts = std::move(wider);
    fWidth = width;
}

bool StoreColumn::NullAt(std::size_t row) const {
    const std::size_t word = row / 64;
    return word < fNulls.size() && ((fNulls[word] >> (row % 64)) & 1u) != 0;
}

void StoreColumn::PutNull(std::size_t row, bool null) {
    const std::size_t word = row / 64;
    if (word >= fNulls.size()) {
        if (!null) {
            return;  // no bits yet: every value beyond them is not empty
        }
        fNulls.resize(word + 1);
    }
    const std::uint64_t bit = std::uint64_t{1} << (row % 64);
    fNulls[word] = null ? (fNulls[word] | bit) : (fNulls[word] & ~bit);
}

// --- texts ---

void StoreColumn::MaterializeRefs(std::size_t rows) {
    const unsigned width =
        std::max(fWidth, WidthFor(rows == 0 ? 0 : static_cast<std::int64_t>(rows - 1)));
    unsigned char* p = fInts.Extend(rows * width);
    for (std::size_t r = 0; r < rows; ++r) {
        WriteInt(p + r * width, width, static_cast<std::int64_t>(r));
    }
    fWidth = width;
    fRefsImplicit = false;
}

std::uint32_t StoreColumn::Intern(std::string_view text) {
    if (fStarts.empty()) {
        fStarts.push_back(0);
    }
    std::size_t slot = 0;
    std::size_t recent = 0;
    if (fInterning) {
        if (fIntern.empty()) {
            fRecent.resize(std::size_t{1} << kRecentBits);
            std::memset(fRecent.data(), 0xFF, fRecent.UsedBytes());
        }
        // Grown while a new entry could still make it more than half full, before anything of
        // the entry goes in: a table that cannot grow is left as it was, its probes always end.
        if (fStarts.size() * 2 > fIntern.size()) {
            InternTableGrow();
        }
        // A column's texts repeat among a few dozen (the groups' names, in whatever order the
        // rows come): most are found among the texts met lately, without the full hash.
        recent = RecentSlot(text, kRecentBits);
        const std::uint32_t seen = fRecent[recent];
        if (seen != kNoText && TextOf(seen) == text) {
            return seen;
        }
        const std::size_t mask = fIntern.size() - 1;
        slot = TextHash(text) & mask;
        while (fIntern[slot] != kNoText) {
            if (TextOf(fIntern[slot]) == text) {
                fRecent[recent] = fIntern[slot];
                return fIntern[slot];
            }
            slot = (slot + 1) & mask;
        }
    }
    const std::size_t entries = fStarts.size() - 1;
    if (entries >= kNoText) {
        throw std::length_error("Too many texts in one column of the goods list");
    }
    // Entries start at 32-bit offsets: a column's texts take less than 4 GiB.
    if (text.size() > 0xFFFFFFFFu - fChars.size()) {
        throw std::length_error("Too much text in one column of the goods list");
    }
    const auto entry = static_cast<std::uint32_t>(entries);
    // The entry's end first: text appended without it would run into the next entry's, should
    // memory run out in between.
    fStarts.push_back(static_cast<std::uint32_t>(fChars.size() + text.size()));
    try {
        fChars.append(text.data(), text.size());
    } catch (...) {
        fStarts.resize(fStarts.size() - 1);
        throw;
    }
    if (fInterning) {
        fIntern[slot] = entry;
        fRecent[recent] = entry;
        const std::size_t count = entries + 1;
        if (count > kInternJudgedAfter && count * 2 > fRows + 1) {
            fInterning = false;
            fIntern.release();
            fRecent.release();
        }
    }
    return entry;
}

std::size_t StoreColumn::AppendOwnTexts(const ValueView* values, std::size_t n) {
    // Row r reads entry r only while the entries and the rows are as many (a truncation leaves
    // entries behind).
    if (fStarts.empty() || fStarts.size() - 1 != fRows) {
        return 0;
    }
    std::size_t run = 0;
    std::size_t bytes = 0;
    for (; run < n; ++run) {
        const auto* text = std::get_if<std::string_view>(&values[run]);
        if (text == nullptr) {
            break;
        }
        bytes += text->size();
    }
    // Past the limits the texts go one by one, and the one that does not fit says why.
    if (run == 0 || fRows + run >= kNoText || bytes > 0xFFFFFFFFu - fChars.size()) {
        return 0;
    }
    const std::size_t startsBefore = fStarts.size();
    std::uint32_t* starts = fStarts.Extend(run);
    char* out = nullptr;
    try {
        out = fChars.Extend(bytes);
    } catch (...) {
        fStarts.resize(startsBefore);
        throw;
    }
    auto end = static_cast<std::uint32_t>(fChars.size() - bytes);
    for (std::size_t i = 0; i < run; ++i) {
        const std::string_view text = *std::get_if<std::string_view>(&values[i]);
        if (!text.empty()) {
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        }
        end += static_cast<std::uint32_t>(text.size());
        starts[i] = end;
    }
    fRows += run;
    return run;
}

// The table is made anew beside the old one and takes its place only once it is whole: a table
// that cannot be had leaves the old one as it was. It has room for twice the entries and one
// more at least.
void StoreColumn::InternTableGrow() {
    const std::size_t entries = fStarts.empty() ? 0 : fStarts.size() - 1;
    std::size_t size = fIntern.empty() ? 64 : fIntern.size() * 2;
    while (size < 2 * (entries + 1)) {
        size *= 2;
    }
    PodArray<std::uint32_t> table;
    table.resize(size);
    std::memset(table.data(), 0xFF, size * sizeof(std::uint32_t));
    const std::size_t mask = size - 1;
    for (std::size_t e = 0; e < entries; ++e) {
        std::size_t slot = TextHash(TextOf(static_cast<std::uint32_t>(e))) & mask;
        while (table[slot] != kNoText) {
            slot = (slot + 1) & mask;
        }
        table[slot] = static_cast<std::uint32_t>(e);
    }
    fIntern = std::move(table);
}

}  // namespace rm
