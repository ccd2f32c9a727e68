// The goods list's rows, column by column and compact: integers in the narrowest width that
// holds every value of their column, floating-point numbers unboxed, texts packed end to end in
// one block per column with repeated texts (group and rate names) kept once. A million goods
// take a small fraction of what a row of boxed values would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/Value.h"
#include "goodslist/IntCells.h"

namespace rm {

namespace detail {
// Memory of a PodArray. A large block (kLargeBlock and more) is pages of its own: where the
// system lets it (Linux), it grows by remapping its pages, never by copying, so the columns of a
// million goods are never copied on the way; elsewhere it is realloc's. Throws std::bad_alloc.
inline constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes);
void FreeBlock(void* block, std::size_t bytes) noexcept;
// A large block's pages from `ready` on are made resident before they are written, a few at a
// time in one request rather than one fault each (a fault is dear in a virtual machine). Returns
// how far the block is ready now: at least `want`, at most `capacity`.
std::size_t Prepare(void* block, std::size_t ready, std::size_t want,
                    std::size_t capacity) noexcept;
}  // namespace detail

// A growable array of plain values; its memory is detail::ResizeBlock's, so the rows of a long
// load never stand in memory twice.
template <typename T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodArray() = default;
    ~PodArray() { detail::FreeBlock(fData, fCapacity * sizeof(T)); }
    PodArray(PodArray&& other) noexcept
        : fData(other.fData), fSize(other.fSize), fCapacity(other.fCapacity), fReady(other.fReady) {
        other.fData = nullptr;
        other.fSize = other.fCapacity = other.fReady = 0;
    }
    PodArray& operator=(PodArray&& other) noexcept {
        if (this != &other) {
            detail::FreeBlock(fData, fCapacity * sizeof(T));
            fData = other.fData;
            fSize = other.fSize;
            fCapacity = other.fCapacity;
            fReady = other.fReady;
            other.fData = nullptr;
            other.fSize = other.fCapacity = other.fReady = 0;
        }
        return *this;
    }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    std::size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    T* data() { return fData; }
    const T* data() const { return fData; }
    T& operator[](std::size_t i) { return fData[i]; }
    const T& operator[](std::size_t i) const { return fData[i]; }
    std::size_t CapacityBytes() const { return fCapacity * sizeof(T); }
    std::size_t UsedBytes() const { return fSize * sizeof(T); }

    void push_back(const T& value) { *Extend(1) = value; }
    // n more elements, left as they are (to be written by the caller); returns the first.
    T* Extend(std::size_t n) {
        if (fSize + n > fCapacity) {
            Grow(fSize + n);
        }
        if ((fSize + n) * sizeof(T) > fReady) {
            Ready(fSize + n);
        }
        T* first = fData + fSize;
        fSize += n;
        return first;
    }
    // Appends n values from first.
    void append(const T* first, std::size_t n) {
        if (n != 0) {
            std::memcpy(Extend(n), first, n * sizeof(T));
        }
    }
    // New elements are zero.
    void resize(std::size_t n) {
        if (n > fCapacity) {
            Grow(n);
        }
        Ready(n);
        if (n > fSize) {
            std::memset(static_cast<void*>(fData + fSize), 0, (n - fSize) * sizeof(T));
        }
        fSize = n;
    }
    void reserve(std::size_t n) {
        if (n > fCapacity) {
            Reallocate(n);
        }
    }
    void clear() { fSize = 0; }
    // No values, the memory the values took kept for the next fill (which in practice is of the
    // same size, so it finds its pages in place); what lies above them is given back.
    void ClearKeepingUsed() {
        if (fSize < fCapacity && fCapacity * sizeof(T) >= detail::kLargeBlock) {
            if (fSize == 0) {
                release();
                return;
            }
            Reallocate(fSize);
            fReady = fReady < fSize * sizeof(T) ? fReady : fSize * sizeof(T);
        }
        fSize = 0;
    }
    // Gives the memory back.
    void release() {
        detail::FreeBlock(fData, fCapacity * sizeof(T));
        fData = nullptr;
        fSize = fCapacity = fReady = 0;
    }

  private:
    void Ready(std::size_t n) {
        if (n * sizeof(T) > fReady) {
            fReady = detail::Prepare(fData, fReady, n * sizeof(T), fCapacity * sizeof(T));
        }
    }
    void Grow(std::size_t atLeast) {
        std::size_t n = fCapacity < 16 ? 16 : fCapacity * 2;
        Reallocate(n < atLeast ? atLeast : n);
    }
    void Reallocate(std::size_t n) {
        fData = static_cast<T*>(detail::ResizeBlock(fData, fCapacity * sizeof(T), n * sizeof(T)));
        fCapacity = n;
    }

    T* fData = nullptr;
    std::size_t fSize = 0;
    std::size_t fCapacity = 0;
    std::size_t fReady = 0;  // bytes from the start known to be resident
};

// One column of the store. Its kind comes from the field's type; a value of another kind (a
// caller may append anything) turns the column into boxed values, so nothing is ever lost. While
// every row holds the same value (the tick column at a load, the rate's key and name), the column
// keeps that value once and no value per row.
class StoreColumn {
  public:
    explicit StoreColumn(FieldType type);
    // Whether a column for this field type is of this column's kind.
    bool MadeFor(FieldType type) const { return KindOf(type) == fBaseKind; }

    ValueView Get(std::size_t row) const;
    // Once per value of a load of a million rows: what a load mostly meets is handled here, in
    // line, the rest by AppendValue.
    void Append(const ValueView& v) {
        if (fUniform) {
            if (fRows != 0 && UniformHolds(v)) {
                ++fRows;
                return;
            }
        } else if (fNulls.empty() && v.index() != 0) {
            if (fKind == Kind::Integer && v.index() == 1) {
                WriteNextInt(std::get<std::int64_t>(v));
                ++fRows;
                return;
            }
            if (fKind == Kind::Text && v.index() == 3) {
                const std::uint32_t entry = Intern(std::get<std::string_view>(v));
                if (EntryToWrite(entry)) {
                    WriteNextInt(entry);
                }
                ++fRows;
                return;
            }
        }
        AppendValue(v);
    }
    // The values of n rows in a row (a column of a batch of fetched rows). A run of names of
    // their own, the dearest values of a load, goes in a loop of its own; the rest one by one.
    void AppendMany(const ValueView* values, std::size_t n) {
        std::size_t i = 0;
        if (!fUniform && fNulls.empty() && fKind == Kind::Text && fRefsImplicit && !fInterning) {
            i = AppendOwnTexts(values, n);
        }
        for (; i < n; ++i) {
            Append(values[i]);
        }
    }
    // n rows with an empty value: a column that keeps no values costs a count.
    void AppendEmpty(std::size_t n) {
        static constexpr ValueView kEmpty{};
        if (n != 0 && fRows == 0) {
            Append(kEmpty);
            --n;
        }
        if (fUniform && fUniformNull) {
            fRows += n;
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            Append(kEmpty);
        }
    }
    void Set(std::size_t row, const ValueView& v);
    // No rows; the column takes its field's kind again and keeps the memory its rows took.
    void Clear();
    void Truncate(std::size_t rows);  // drops the rows from `rows` on
    std::size_t Bytes() const;

  private:
    enum class Kind { Integer, Float, Text, Boxed };
    static Kind KindOf(FieldType type);
    // No text entry: a free slot in fIntern or fRecent.
    static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
    // fRecent's slots: 256, a kilobyte for each column that repeats its texts.
    static constexpr unsigned kRecentBits = 8;

    void AppendValue(const ValueView& v);
    // The leading run of texts of values[0, n), each a new entry read by its own row; returns
    // how many were appended (0: none, the caller appends one by one and meets what stopped it).
    std::size_t AppendOwnTexts(const ValueView* values, std::size_t n);
    // The next row's integer (or text entry) into fInts, widened as it needs; fRows unchanged.
    void WriteNextInt(std::int64_t x) {
        const unsigned width = cells::WidthFor(x);
        if (width > fWidth) {
            Widen(width);
        }
        cells::WriteInt(fInts.Extend(fWidth), fWidth, x);
    }
    // Whether the next row's text entry is to be written: not while each row's entry is its own
    // number (the first row where it is not writes the entries of the rows before).
    bool EntryToWrite(std::uint32_t entry) {
        if (!fRefsImplicit) {
            return true;
        }
        if (entry == fRows) {
            return false;
        }
        MaterializeRefs(fRows);
        return true;
    }
    bool Fits(const ValueView& v) const;
    void MakeBoxed();
    // The same value in every row: this column's (a column of uniform values is never boxed).
    // False for a value of another kind.
    bool UniformHolds(const ValueView& v) const {
        if (fUniformNull || v.index() == 0) {
            return fUniformNull && v.index() == 0;
        }
        switch (fKind) {
            case Kind::Integer:
                return v.index() == 1 && std::get<std::int64_t>(v) == fUniformInt;
            case Kind::Float: {
                if (v.index() != 2) {
                    return false;
                }
                // Bit for bit: -0.0 and 0.0 are told apart, and a NaN equals itself.
                const double x = std::get<double>(v);
                return std::memcmp(&x, &fUniformFloat, sizeof x) == 0;
            }
            default:
                return v.index() == 3 && std::get<std::string_view>(v) == TextOf(fUniformText);
        }
    }
    void TakeUniform(const ValueView& v);  // the value of the first row
    void Materialize();                    // a value per row from now on
    void FillUniform(std::size_t rows);    // the uniform value into each row's block
    void ReleaseTyped();                   // gives back every block but the boxed values
    void AppendEach(const ValueView& v, bool null);
    // Integers.
    std::int64_t IntAt(std::size_t row) const;
    void PutInt(std::size_t row, std::int64_t x);
    void Widen(unsigned width);
    // Empty values of integer, float and text columns: one bit a row, kept only once one occurs.
    bool NullAt(std::size_t row) const;
    void PutNull(std::size_t row, bool null);
    // Texts.
    std::string_view TextOf(std::uint32_t entry) const {
        const std::uint32_t begin = fStarts[entry];
        return std::string_view(fChars.data() + begin, fStarts[entry + 1] - begin);
    }
    // Writes the entries of the first `rows` rows out (each its own number) and keeps them so.
    void MaterializeRefs(std::size_t rows);
    std::uint32_t Intern(std::string_view text);
    void InternTableGrow();

    Kind fKind;
    Kind fBaseKind;  // the field type's kind, taken again by Clear
    std::size_t fRows = 0;
    unsigned fWidth = 1;             // bytes per integer: 1, 2, 4 or 8
    PodArray<unsigned char> fInts;   // fRows * fWidth bytes, little-endian as the machine's
    PodArray<double> fFloats;        // one per row
    PodArray<std::uint64_t> fNulls;  // bits; empty while the column has no empty value
    PodArray<std::uint32_t> fRefs;   // text entry per row, kNoText for an empty value
    // While every row's entry is the row's own number (a column of names of their own: each row
    // brought a new text), fRefs stays empty and row r reads entry r.
    bool fRefsImplicit = true;
    PodArray<char> fChars;            // the texts, end to end
    PodArray<std::uint32_t> fStarts;  // entry e is fChars[fStarts[e], fStarts[e + 1])
    // Open addressing over entries while a column repeats its texts; dropped as soon as it
    // proves to hold mostly distinct texts (a goods name), where keeping it would only cost.
    PodArray<std::uint32_t> fIntern;
    // The entries met lately, by a slot taken from a text's size and last bytes (RecentSlot):
    // made, cleared and dropped with fIntern.
    PodArray<std::uint32_t> fRecent;
    bool fInterning = true;
    std::vector<Value> fBoxed;
    // While fUniform, no value per row: every row holds this one (text: its entry).
    bool fUniform = true;
    bool fUniformNull = false;
    std::int64_t fUniformInt = 0;
    double fUniformFloat = 0;
    std::uint32_t fUniformText = 0;
};

// The rows of the goods list, one StoreColumn per field.
class RowStore {
  public:
    // Columns for these fields, no rows. Columns of the same kinds as before stay, with their
    // memory: a reload of the goods list writes into pages already in place.
    void Reset(const std::vector<FieldDef>& fields);
    void Clear();    // no rows, the columns and their memory stay
    void Release();  // no rows, no columns, the memory given back
    std::size_t Rows() const { return fRows; }
    std::size_t Columns() const { return fColumns.size(); }

    // One value per column. Appends all of them or, on failure, none. kept, when given: one
    // flag per column; a column whose flag is 0 gets an empty value instead.
    void Append(const ValueView* values, const unsigned char* kept = nullptr) {
        AppendRows(values, 1, 1, kept);
    }
    // The same for `rows` rows at once, column by column: column c's value of row r at
    // values[c * stride + r].
    void AppendRows(const ValueView* values, std::size_t rows, std::size_t stride,
                    const unsigned char* kept = nullptr);
    // A batch of rows the same way.
    void AppendColumns(const ColumnViews& rows, const unsigned char* kept = nullptr) {
        AppendRows(rows.values.data(), rows.rows, rows.stride, kept);
    }
    ValueView Get(std::size_t row, std::size_t column) const { return fColumns[column].Get(row); }
    void Set(std::size_t row, std::size_t column, const ValueView& v) {
        fColumns[column].Set(row, v);
    }
    // Bytes the rows take in the columns (for the benchmarks).
    std::size_t Bytes() const;

  private:
    std::vector<StoreColumn> fColumns;
    std::size_t fRows = 0;
};

}  // namespace rm
