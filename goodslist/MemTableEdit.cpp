// The goods list's edits and reads: one pending edit of the current row (edit, post, cancel),
// the fields of the current row by name, and the cells of the shown rows for a view.
#include <limits>

#include "goodslist/MemTable.h"

namespace rm {

// --- edit ---

void MemTable::Edit() {
    // Edit needs a current row, so while editing fCurrent is never -1 and the pending edit always
    // belongs to a shown row.
    CheckActive();
    if (fEditing) {
        return;
    }
    if (fCurrent < 0) {
        ThrowError("Cannot edit: no current row");
    }
    fEditing = true;
    // fEditSet is already all zero here: Post clears each slot it writes, and a drop clears them
    // whenever something was written.
    fModified = false;
}

void MemTable::Post() {
    CheckActive();
    PostPending();
}

void MemTable::Cancel() {
    CheckActive();
    // Read before DropPending clears the flags: only an edit that wrote something showed other
    // values, so only then is the row redrawn.
    const bool modified = fEditing && fModified;
    DropPending();
    if (modified) {
        NotifyRow(fCurrent);  // the view showed the written values; it shows the stored ones again
    }
}

void MemTable::PostPending() {
    if (!fEditing) {
        return;
    }
    // An edit that wrote nothing leaves the row and the view as they were, with no notification.
    if (!fModified) {
        fEditing = false;
        return;
    }
    const auto row = RowOf(fCurrent);
    // Only slots written during this edit reach the store, each flag cleared as it goes;
    // fEditBuffer keeps stale values, but none is read without its flag set.
    for (std::size_t i = 0; i < fEditSet.size(); ++i) {
        if (fEditSet[i]) {
            fRows.Set(row, i, ViewOf(fEditBuffer[i]));
            fEditSet[i] = 0;
        }
    }
    fEditing = false;
    fModified = false;
    NotifyRow(fCurrent);
}

void MemTable::DropPending() {
    // Every write sets a slot's flag together with fModified, so without fModified no flag can be
    // set and the loop is skipped.
    if (fModified) {
        for (auto& flag : fEditSet) {
            flag = 0;
        }
    }
    fEditing = false;
    fModified = false;
}

// --- fields of the current row ---

ValueView MemTable::CurrentValue(int field) const {
    // A written slot wins over the stored row.
    if (fEditing && fEditSet[field]) {
        return ViewOf(fEditBuffer[field]);
    }
    if (fCurrent < 0) {
        return {};
    }
    return fRows.Get(RowOf(fCurrent), static_cast<std::size_t>(field));
}

std::int64_t MemTable::FieldAsInteger(const std::string& name) const {
    CheckActive();
    return ValueAsInt64(CurrentValue(FieldIndexOrThrow(name)));
}

std::string MemTable::FieldAsString(const std::string& name) const {
    CheckActive();
    return ValueAsString(CurrentValue(FieldIndexOrThrow(name)));
}

bool MemTable::FieldIsNull(const std::string& name) const {
    CheckActive();
    return IsNull(CurrentValue(FieldIndexOrThrow(name)));
}

Value MemTable::ToFieldValue(int field, std::int64_t value) const {
    const FieldDef& def = fFields[field];
    if (def.type == FieldType::SmallInt || def.type == FieldType::Integer) {
        const bool small = def.type == FieldType::SmallInt;
        const std::int64_t lo = small ? std::numeric_limits<std::int16_t>::min()
                                      : std::numeric_limits<std::int32_t>::min();
        const std::int64_t hi = small ? std::numeric_limits<std::int16_t>::max()
                                      : std::numeric_limits<std::int32_t>::max();
        // Example: 40000 into a SmallInt field fails the -32768..32767 check and throws before
        // anything is stored; other integer types take the full 64-bit range.
        if (value < lo || value > hi) {
            ThrowError(std::to_string(value) + " is not a valid value for field '" + def.name +
                       "'. The allowed range is " + std::to_string(lo) + " to " +
                       std::to_string(hi));
        }
    }
    if (IsIntegerType(def.type)) {
        return Value(value);
    }
    if (IsFloatType(def.type)) {
        return Value(static_cast<double>(value));
    }
    // A field neither integer nor float gets decimal text: 42 becomes "42".
    return Value(std::to_string(value));
}

void MemTable::SetFieldAsInteger(const std::string& name, std::int64_t value) {
    CheckActive();
    const int field = FieldIndexOrThrow(name);
    if (!fEditing) {
        ThrowError("Dataset not in edit or insert mode");
    }
    // ToFieldValue throws before the slot is touched, so a refused value leaves the pending edit
    // as it was.
    fEditBuffer[field] = ToFieldValue(field, value);
    fEditSet[field] = 1;
    fModified = true;
    NotifyRow(fCurrent);
}

void MemTable::SetFieldNull(const std::string& name) {
    CheckActive();
    const int field = FieldIndexOrThrow(name);
    if (!fEditing) {
        ThrowError("Dataset not in edit or insert mode");
    }
    // The slot counts as written, so Post stores an empty value instead of keeping the old one.
    fEditBuffer[field] = Value{};
    fEditSet[field] = 1;
    fModified = true;
    NotifyRow(fCurrent);
}

ValueView MemTable::ShownCell(int shownIndex, int field) const {
    // Out-of-range indexes read as empty rather than throwing, so a stale view cannot fault.
    if (shownIndex < 0 || shownIndex >= ShownCount() || field < 0 ||
        field >= static_cast<int>(fFields.size())) {
        return {};
    }
    if (fEditing && shownIndex == fCurrent && fEditSet[field]) {
        return ViewOf(fEditBuffer[field]);
    }
    return fRows.Get(RowOf(shownIndex), static_cast<std::size_t>(field));
}

}  // namespace rm
