// The in-memory goods list: its structure and loading, the filter, the walk over the shown rows
// and the counted suspension of its observers. Edits and reads are in MemTableEdit.cpp, the
// rows in RowStore, the filter text's reading in FilterText.
#include "goodslist/MemTable.h"

#include <algorithm>
#include <utility>

#include "goodslist/FilterText.h"

namespace rm {

namespace {

// Only A to Z are lowered; every other byte, including the bytes of UTF-8 letters, is compared as
// it is.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lengths are compared first, so names of different lengths never match, while "itemid" and
// "ItemID" do.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The name starts every error text this table throws.
MemTable::MemTable(std::string name) : fName(std::move(name)) {}

// --- errors and checks ---

void MemTable::ThrowError(const std::string& text) const {
    throw EDatabaseError(fName + ": " + text);
}

void MemTable::ThrowClosed() const {
    ThrowError("Cannot perform this operation on a closed dataset");
}

void MemTable::CheckActive() const {
    if (!fActive) {
        ThrowClosed();
    }
}

// An exact match wins; the case-blind pass finds a field only when its case differs. Since
// CreateFields refuses names that differ only in case, at most one field can match. -1 when no
// field matches.
int MemTable::FieldIndex(const std::string& name) const {
    const int count = static_cast<int>(fFields.size());
    for (int i = 0; i < count; ++i) {
        if (fFields[i].name == name) {
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (EqualIgnoringCase(fFields[i].name, name)) {
            return i;
        }
    }
    return -1;
}

// A field whose values were dropped at CreateFields has empty cells in every row, so it cannot
// serve as a filter field.
int MemTable::FieldIndexOrThrow(const std::string& name) const {
    const int index = FieldIndex(name);
    if (index < 0) {
        ThrowError("Field '" + name + "' not found");
    }
    if (fKept[static_cast<std::size_t>(index)] == 0) {
        ThrowError("Field '" + name + "' has no values kept in the list");
    }
    return index;
}

// --- structure and loading ---

void MemTable::Close() {
    // The edit that is still pending is discarded, not posted, before the rows go.
    DropPending();
    fActive = false;
    // A closed list holds no rows. Its columns keep their memory for the next open, which in
    // practice loads the same query again (the goods of another rate).
    fRows.Clear();
    fShown.clear();
    // shrink_to_fit hands the index memory back, since a closed list will rebuild its index
    // anyway.
    fShown.shrink_to_fit();
    fFields.clear();
    fEditBuffer.clear();
    fEditSet.clear();
    fFilterField = -1;
    fCurrent = -1;
    fEof = true;
    NotifyReset();
}

// Does nothing on a closed table. Unlike Close, it keeps the fields and the filter, and the table
// stays open.
void MemTable::EmptyTable() {
    if (!fActive) {
        return;
    }
    DropPending();
    fRows.Clear();
    fShown.clear();
    fCurrent = -1;
    fEof = true;
    NotifyReset();
}

// Every check runs before any member changes, so a throw leaves the previous structure whole.
// Names must be non-empty and distinct when case is ignored.
void MemTable::CreateFields(const std::vector<FieldDef>& fields) {
    if (fActive) {
        ThrowError("Cannot perform this operation on an open dataset");
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.empty()) {
            ThrowError("Field name missing");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (EqualIgnoringCase(fields[i].name, fields[j].name)) {
                ThrowError("Duplicate field name '" + fields[i].name + "'");
            }
        }
    }
    fFields = fields;
    fKept.assign(fFields.size(), 1);
    fDropsValues = false;
    // With no keep list, every column keeps its values. Otherwise only names found in it, with
    // their exact case, keep values, and fDropsValues records whether any column drops them.
    if (!fKeepNames.empty()) {
        for (std::size_t i = 0; i < fFields.size(); ++i) {
            fKept[i] = std::find(fKeepNames.begin(), fKeepNames.end(), fFields[i].name) !=
                       fKeepNames.end();
            fDropsValues = fDropsValues || fKept[i] == 0;
        }
    }
    fRows.Reset(fFields);
    fEditBuffer.assign(fFields.size(), Value{});
    fEditSet.assign(fFields.size(), 0);
    NotifyReset();
}

// The filter field is resolved before any state changes, so an unknown or unkept filter field
// throws and leaves the table closed. An open table ignores the call.
void MemTable::Open() {
    if (fActive) {
        return;
    }
    int filterField = -1;
    if (!fFilterFieldName.empty()) {
        filterField = FieldIndexOrThrow(fFilterFieldName);
    }
    fFilterField = filterField;
    fRows.Clear();
    fShown.clear();
    fCurrent = -1;
    fEof = true;
    fEditing = false;
    fModified = false;
    fActive = true;
    NotifyReset();
}

// The views point into `values`, which lives until AppendViews returns.
void MemTable::AppendRecord(const std::vector<Value>& values) {
    std::vector<ValueView> views;
    views.reserve(values.size());
    for (const Value& v : values) {
        views.push_back(ViewOf(v));
    }
    AppendViews(views);
}

void MemTable::AppendViews(const std::vector<ValueView>& values) {
    CheckActive();
    if (values.size() != fFields.size()) {
        ThrowError("Row has " + std::to_string(values.size()) + " values for " +
                   std::to_string(fFields.size()) + " fields");
    }
    AppendRows(values.data(), 1, 1);
}

void MemTable::AppendColumns(const ColumnViews& rows) {
    CheckActive();
    // `values` holds `stride` slots for each field, and only the first `rows` of them are read.
    // For example, 3 fields with a stride of 100 need exactly 300 values, however few rows are
    // given.
    if (rows.rows > rows.stride || rows.values.size() != fFields.size() * rows.stride) {
        ThrowError("Rows have " + std::to_string(rows.values.size()) + " values for " +
                   std::to_string(rows.rows) + " rows of " + std::to_string(fFields.size()) +
                   " fields");
    }
    AppendRows(rows.values.data(), rows.rows, rows.stride);
}

void MemTable::AppendRows(const ValueView* values, std::size_t rows, std::size_t stride) {
    // A pending edit is posted before the new rows arrive, because appending moves the current
    // row.
    PostPending();
    const std::size_t first = fRows.Rows();
    // A column that keeps no values stays empty in every row: it costs nothing a row.
    fRows.AppendRows(values, rows, stride, fDropsValues ? fKept.data() : nullptr);
    // With no filter, fShown stays empty and every row counts as shown. With a filter, only the
    // new rows are tested and added to the index.
    bool shown = fFilterField < 0 && rows > 0;
    if (fFilterField >= 0) {
        for (std::size_t row = first; row < fRows.Rows(); ++row) {
            if (Passes(row)) {
                fShown.push_back(static_cast<int>(row));
                shown = true;
            }
        }
    }
    // The last row shown becomes current.
    if (shown) {
        // With 10 shown rows the current row becomes index 9. When no new row passes, the current
        // row stays where it was.
        fCurrent = ShownCount() - 1;
        fEof = false;
    }
    NotifyReset();
}

// --- filter ---

void MemTable::SetFilter(const std::string& text) {
    // The text is read first, so a bad filter throws before anything changes.
    FilterExpr expr;
    if (!ParseFilter(text, expr)) {
        ThrowError("Filter '" + text +
                   "' not understood: expected a field compared with an integer, such as "
                   "(SelField = 1), or an empty text");
    }
    int filterField = -1;
    // On a closed table the field stays unresolved; Open resolves it later from fFilterFieldName.
    if (fActive && !expr.field.empty()) {
        filterField = FieldIndexOrThrow(expr.field);
    }
    // The pending edit is posted before the shown indexes are rebuilt, while its row index is
    // still valid.
    PostPending();
    fFilter = text;
    fFilterFieldName = std::move(expr.field);
    fFilterValue = expr.value;
    fFilterField = filterField;
    if (!fActive) {
        return;
    }
    Rebuild();
    // After a filter change the first shown row becomes current, or none when nothing passes. Both
    // the reset and the current row are notified.
    fCurrent = ShownCount() == 0 ? -1 : 0;
    fEof = ShownCount() == 0;
    NotifyReset();
    NotifyCurrent();
}

// A double passes only when it equals the filter value exactly: 1.0 passes "= 1", and 1.5 does
// not.
bool MemTable::Passes(std::size_t row) const {
    if (fFilterField < 0) {
        return true;
    }
    const ValueView v = fRows.Get(row, static_cast<std::size_t>(fFilterField));
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return *i == fFilterValue;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d == static_cast<double>(fFilterValue);
    }
    return false;  // empty and text values never pass
}

void MemTable::Rebuild() {
    fShown.clear();
    if (fFilterField < 0) {
        fShown.shrink_to_fit();  // every row is shown: no index is kept
        return;
    }
    fShown.reserve(fRows.Rows());
    const int count = static_cast<int>(fRows.Rows());
    for (int i = 0; i < count; ++i) {
        if (Passes(static_cast<std::size_t>(i))) {
            fShown.push_back(i);
        }
    }
}

// --- walk ---

int MemTable::RecordCount() const {
    // A closed table throws rather than reporting 0.
    CheckActive();
    return ShownCount();
}

// Only a change of index is notified; setting only the end flag sends nothing.
void MemTable::SetCurrent(int shownIndex, bool eof) {
    const bool moved = shownIndex != fCurrent;
    fCurrent = shownIndex;
    fEof = eof;
    if (moved) {
        NotifyCurrent();
    }
}

void MemTable::First() {
    CheckActive();
    PostPending();
    if (ShownCount() == 0) {
        SetCurrent(-1, true);
    } else {
        SetCurrent(0, false);
    }
}

// At the last row the current row stays where it is and only the end flag is set, so a loop of Eof
// and Next visits each shown row once.
void MemTable::Next() {
    CheckActive();
    PostPending();
    if (fCurrent + 1 < ShownCount()) {
        SetCurrent(fCurrent + 1, false);
    } else {
        fEof = true;
    }
}

// An empty table reports the end even when fEof is false.
bool MemTable::Eof() const {
    CheckActive();
    return fEof || ShownCount() == 0;
}

int MemTable::RecNo() const {
    CheckActive();
    // 1-based: 0 when there is no current row.
    return fCurrent + 1;
}

void MemTable::MoveTo(int shownIndex) {
    CheckActive();
    // An index out of range throws before the pending edit is posted.
    if (shownIndex < 0 || shownIndex >= ShownCount()) {
        ThrowError("Row " + std::to_string(shownIndex) + " is not among the " +
                   std::to_string(ShownCount()) + " shown rows");
    }
    PostPending();
    SetCurrent(shownIndex, false);
}

// --- observer ---

void MemTable::DisableControls() {
    // Calls are counted: each DisableControls needs its own EnableControls before notifications
    // resume.
    ++fDisableCount;
}

void MemTable::EnableControls() {
    // An extra call at zero is ignored. The last matching call sends one TableReset and no
    // CurrentChanged.
    if (fDisableCount == 0) {
        return;
    }
    if (--fDisableCount == 0) {
        if (fObserver) {
            fObserver->TableReset();
        }
    }
}

void MemTable::NotifyReset() {
    // While suspended nothing is sent: the last EnableControls resets the view anyway.
    if (fDisableCount == 0 && fObserver) {
        fObserver->TableReset();
    }
}

void MemTable::NotifyRow(int shownIndex) {
    // A negative index is never sent.
    if (fDisableCount == 0 && fObserver && shownIndex >= 0) {
        fObserver->RowChanged(shownIndex);
    }
}

void MemTable::NotifyCurrent() {
    // Sends the 0-based shown index, or -1 when there is no current row.
    if (fDisableCount == 0 && fObserver) {
        fObserver->CurrentChanged(fCurrent);
    }
}

}  // namespace rm
