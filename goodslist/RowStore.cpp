// The goods list's compact row store: integer columns in the narrowest width their values
// allow, float columns unboxed, text columns packed with their repeated texts interned, and
// boxed values for a column that is handed values of another kind than its field's.
#include "goodslist/RowStore.h"

#include "goodslist/IntCells.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace rm {

using namespace cells;

// --- a column ---

StoreColumn::Kind StoreColumn::KindOf(FieldType type) {
    // Every type that is neither integer nor float is kept as text.
    return IsIntegerType(type) ? Kind::Integer : IsFloatType(type) ? Kind::Float : Kind::Text;
}

// fBaseKind remembers the field's kind so Clear can return a boxed column to it.
StoreColumn::StoreColumn(FieldType type) : fKind(KindOf(type)), fBaseKind(fKind) {}

// A value of the column's own kind or an empty value fits; anything else makes the caller box the
// column. Example: a double handed to an Integer column returns false.
bool StoreColumn::Fits(const ValueView& v) const {
    switch (fKind) {
        case Kind::Integer:
            return !std::holds_alternative<double>(v) &&
                   !std::holds_alternative<std::string_view>(v);
        case Kind::Float:
            return !std::holds_alternative<std::int64_t>(v) &&
                   !std::holds_alternative<std::string_view>(v);
        case Kind::Text:
            return !std::holds_alternative<std::int64_t>(v) && !std::holds_alternative<double>(v);
        case Kind::Boxed:
            return true;
    }
    return true;
}

ValueView StoreColumn::Get(std::size_t row) const {
    // A uniform column has no per-row block, so every row index reads the one value.
    if (fUniform) {
        if (fUniformNull) {
            return {};
        }
        switch (fKind) {
            case Kind::Integer:
                return fUniformInt;
            case Kind::Float:
                return fUniformFloat;
            default:
                return TextOf(fUniformText);
        }
    }
    switch (fKind) {
        case Kind::Integer:
            // The null bit is checked first because an empty integer row holds 0 in fInts.
            if (NullAt(row)) {
                return {};
            }
            return IntAt(row);
        case Kind::Float:
            if (NullAt(row)) {
                return {};
            }
            return fFloats[row];
        case Kind::Text:
            // Implicit refs mean row r is entry r; an empty text row always makes the refs
            // explicit first, so no null bit needs checking here.
            if (fRefsImplicit) {
                return TextOf(static_cast<std::uint32_t>(row));
            }
            if (NullAt(row)) {
                return {};
            }
            return TextOf(static_cast<std::uint32_t>(IntAt(row)));
        case Kind::Boxed:
            return ViewOf(fBoxed[row]);
    }
    return {};
}

void StoreColumn::AppendValue(const ValueView& v) {
    if (!Fits(v)) {
        // Boxing comes first so everything below sees the Boxed kind; MakeBoxed also ends
        // uniformity.
        MakeBoxed();
    }
    if (fUniform) {
        // The first row sets the value every later row is compared with.
        if (fRows == 0) {
            TakeUniform(v);
            ++fRows;
            return;
        }
        if (UniformHolds(v)) {
            ++fRows;
            return;
        }
        // The first differing value writes the earlier rows out one by one, then this row follows
        // them.
        Materialize();
    }
    AppendEach(v, IsNull(v));
    ++fRows;
}

void StoreColumn::AppendEach(const ValueView& v, bool null) {
    const std::size_t row = fRows;
    switch (fKind) {
        case Kind::Text:
        case Kind::Integer: {
            std::int64_t x = 0;
            if (fKind == Kind::Integer) {
                x = null ? 0 : std::get<std::int64_t>(v);
            } else if (!null) {
                const std::uint32_t entry = Intern(std::get<std::string_view>(v));
                // false: the entry equals the row number, which implicit refs already say, so
                // nothing is written and no null bit is due.
                if (!EntryToWrite(entry)) {
                    return;
                }
                x = entry;
            } else if (fRefsImplicit) {
                // An empty value has no entry, so the rows before get explicit entries and this
                // row can take 0 with its null bit.
                MaterializeRefs(row);  // an empty value has no entry of its own
            }
            WriteNextInt(x);
            break;
        }
        case Kind::Float:
            fFloats.push_back(null ? 0.0 : std::get<double>(v));
            break;
        case Kind::Boxed:
            fBoxed.push_back(ValueOf(v));
            // A boxed Value carries its own emptiness, so no null bit is kept.
            return;
    }
    // The bit block appears with the first empty value; from then on every row writes its bit,
    // empty or not.
    if (null || !fNulls.empty()) {
        PutNull(row, null);
    }
}

void StoreColumn::TakeUniform(const ValueView& v) {
    fUniformNull = IsNull(v);
    if (fUniformNull) {
        return;
    }
    switch (fKind) {
        case Kind::Integer:
            fUniformInt = std::get<std::int64_t>(v);
            break;
        case Kind::Float:
            fUniformFloat = std::get<double>(v);
            break;
        default:
            // A uniform text is interned, so fUniformText is an entry, read through TextOf.
            fUniformText = Intern(std::get<std::string_view>(v));
            break;
    }
}

void StoreColumn::Materialize() {
    const std::size_t rows = fRows;
    // On failure the per-row blocks go back to empty and fUniform stays true, so the column still
    // reads as uniform.
    if (rows > 0) {
        // The column stays uniform (its per-row blocks empty) unless all of them are written.
        try {
            FillUniform(rows);
        } catch (...) {
            fInts.clear();
            fFloats.clear();
            fRefsImplicit = true;
            fNulls.clear();
            throw;
        }
    }
    fUniform = false;
}

void StoreColumn::FillUniform(std::size_t rows) {
    const bool null = fUniformNull;
    // One non-empty row whose entry is 0 is exactly what implicit refs say, so nothing needs
    // writing.
    if (fKind == Kind::Text && !null && rows == 1 && fUniformText == 0) {
        return;  // row 0 holds entry 0: its own number
    }
    switch (fKind) {
        case Kind::Text:
        case Kind::Integer: {
            if (fKind == Kind::Text) {
                fRefsImplicit = false;
            }
            const std::int64_t x = null ? 0 : (fKind == Kind::Text ? fUniformText : fUniformInt);
            // The width only grows, since earlier widenings may already hold other columns' wider
            // values in fInts.
            fWidth = std::max(fWidth, WidthFor(x));
            unsigned char* p = fInts.Extend(rows * fWidth);
            for (std::size_t r = 0; r < rows; ++r) {
                WriteInt(p + r * fWidth, fWidth, x);
            }
            break;
        }
        case Kind::Float: {
            double* p = fFloats.Extend(rows);
            std::fill(p, p + rows, null ? 0.0 : fUniformFloat);
            break;
        }
        case Kind::Boxed:
            return;
    }
    if (null) {
        // Every bit of the words: bits past the last row are written by the rows appended there.
        fNulls.resize((rows + 63) / 64);
        // Example: 70 empty rows give 2 words, all 128 bits set; bits 70 to 127 are rewritten by
        // the rows appended later.
        std::memset(fNulls.data(), 0xFF, fNulls.size() * sizeof(std::uint64_t));
    }
}

void StoreColumn::Set(std::size_t row, const ValueView& v) {
    if (!Fits(v)) {
        MakeBoxed();
    }
    if (fUniform) {
        // Setting the value every row already holds changes nothing and keeps the column uniform.
        if (UniformHolds(v)) {
            return;
        }
        Materialize();
    }
    const bool null = IsNull(v);
    switch (fKind) {
        case Kind::Integer:
            // An empty integer keeps its old bytes; the null bit alone marks it empty.
            if (!null) {
                PutInt(row, std::get<std::int64_t>(v));
            }
            PutNull(row, null);
            break;
        case Kind::Float:
            if (!null) {
                fFloats[row] = std::get<double>(v);
            }
            PutNull(row, null);
            break;
        case Kind::Text:
            // The former text stays in the block: only ticks are written in practice, and a
            // reload starts every column afresh.
            if (fRefsImplicit) {
                // Every row needs an explicit entry before one of them can point to another.
                MaterializeRefs(fRows);
            }
            // An empty text stores entry 0 with its null bit.
            PutInt(row, null ? 0 : Intern(std::get<std::string_view>(v)));
            PutNull(row, null);
            break;
        case Kind::Boxed:
            fBoxed[row] = ValueOf(v);
            break;
    }
}

void StoreColumn::Clear() {
    if (fRows == 0 && fKind == fBaseKind) {
        // Nothing to do for an empty column of its own kind; a boxed column, even empty, still
        // returns to its base kind below.
        return;  // already empty: its memory stays as the last rows left it
    }
    if (fKind == Kind::Boxed) {
        // fWidth goes back to 1 only on this path; a typed column keeps its width for the next
        // load.
        ReleaseTyped();
        fBoxed.clear();
        fBoxed.shrink_to_fit();
    } else {
        // The next rows are in practice the same query's again: the integer width stays and each
        // block keeps what these rows took, so the next load faults no page in.
        fInts.ClearKeepingUsed();
        fFloats.ClearKeepingUsed();
        fNulls.ClearKeepingUsed();
        fChars.ClearKeepingUsed();
        fStarts.ClearKeepingUsed();
        if (fInterning && !fIntern.empty()) {
            // Every byte 0xFF makes every slot kNoText, so the kept tables start empty.
            std::memset(fIntern.data(), 0xFF, fIntern.UsedBytes());
            std::memset(fRecent.data(), 0xFF, fRecent.UsedBytes());
        }
    }
    fKind = fBaseKind;
    fRows = 0;
    fRefsImplicit = true;
    fInterning = true;
    fUniform = true;
    fUniformNull = false;
}

void StoreColumn::ReleaseTyped() {
    fWidth = 1;
    fInts.release();
    fFloats.release();
    fNulls.release();
    fRefsImplicit = true;
    fChars.release();
    fStarts.release();
    fIntern.release();
    fRecent.release();
}

void StoreColumn::Truncate(std::size_t rows) {
    if (rows >= fRows) {
        return;
    }
    if (fUniform) {
        // A uniform column has no per-row data, so only the count shrinks.
        fRows = rows;
        return;
    }
    switch (fKind) {
        case Kind::Integer:
            fInts.resize(rows * fWidth);
            break;
        case Kind::Float:
            fFloats.resize(rows);
            break;
        case Kind::Text:
            // Implicit refs have no per-row block to shorten.
            if (!fRefsImplicit) {
                fInts.resize(rows * fWidth);
            }
            break;
        case Kind::Boxed:
            fBoxed.resize(rows);
            break;
    }
    // Bits past the last row may stay set: a row appended there writes its own bit.
    fRows = rows;
}

std::size_t StoreColumn::Bytes() const {
    // Used bytes, not capacity: blocks kept by Clear do not count.
    return fInts.UsedBytes() + fFloats.UsedBytes() + fNulls.UsedBytes() + fChars.UsedBytes() +
           fStarts.UsedBytes() + fIntern.UsedBytes() + fRecent.UsedBytes() +
           fBoxed.size() * sizeof(Value);
}

void StoreColumn::MakeBoxed() {
    std::vector<Value> boxed;
    // Every row is read through Get before ReleaseTyped drops the blocks Get reads; if this
    // throws, the column is unchanged.
    boxed.reserve(fRows);
    for (std::size_t r = 0; r < fRows; ++r) {
        boxed.push_back(ValueOf(Get(r)));
    }
    const std::size_t rows = fRows;
    ReleaseTyped();
    fKind = Kind::Boxed;
    fUniform = false;
    fRows = rows;
    fBoxed = std::move(boxed);
}

// --- the store ---

void RowStore::Reset(const std::vector<FieldDef>& fields) {
    // Example: fields Integer, Text reloaded as Integer, Text reuse both columns and their memory;
    // adding a Float field rebuilds every column.
    const bool sameKinds =
        fColumns.size() == fields.size() &&
        std::equal(fColumns.begin(), fColumns.end(), fields.begin(),
                   [](const StoreColumn& c, const FieldDef& f) { return c.MadeFor(f.type); });
    if (sameKinds) {
        Clear();
        return;
    }
    fColumns.clear();
    fColumns.reserve(fields.size());
    for (const FieldDef& f : fields) {
        fColumns.emplace_back(f.type);
    }
    fRows = 0;
}

void RowStore::Clear() {
    for (StoreColumn& c : fColumns) {
        c.Clear();
    }
    fRows = 0;
}

void RowStore::Release() {
    fColumns.clear();
    fColumns.shrink_to_fit();
    fRows = 0;
}

void RowStore::AppendRows(const ValueView* values, std::size_t rows, std::size_t stride,
                          const unsigned char* kept) {
    std::size_t done = 0;
    try {
        for (; done < fColumns.size(); ++done) {
            // With no kept flags every column takes its values; example: Append passes rows 1 and
            // stride 1, so column c reads values[c].
            if (kept == nullptr || kept[done] != 0) {
                fColumns[done].AppendMany(values + done * stride, rows);
            } else {
                fColumns[done].AppendEmpty(rows);
            }
        }
    } catch (...) {
        // The column that failed may hold some of the rows too.
        for (std::size_t i = 0; i <= done && i < fColumns.size(); ++i) {
            // Columns up to the failing one go back to the rows before this call; later columns
            // were not reached.
            fColumns[i].Truncate(fRows);
        }
        throw;
    }
    // The count grows only after every column took the rows, so a failed call leaves it unchanged.
    fRows += rows;
}

std::size_t RowStore::Bytes() const {
    std::size_t n = 0;
    for (const StoreColumn& c : fColumns) {
        n += c.Bytes();
    }
    return n;
}

}  // namespace rm
