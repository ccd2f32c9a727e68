// A dataset: opening runs the query in its transaction (prepared once per connection), rows are
// fetched as they are reached and kept, or only the current one when one-pass; the walk, the
// search by key and the reads of the current row's fields.
#include "data/fb/Dataset.h"

#include <algorithm>

#include "data/fb/internal/Impl.h"

namespace rm::fb {

using namespace Firebird;
using detail::DatasetImpl;
using detail::RaiseClosed;
using detail::RaiseDatabaseError;

namespace detail {

DatasetImpl::~DatasetImpl() {
    if (db) {
        CloseCursor(true);
    }
}

void DatasetImpl::Described(Prepared& fresh) {
    auto st = db->StatusFor(componentPath);
    layout.Describe(fresh.outMeta.Get(), st);
}

void DatasetImpl::Disconnected() noexcept {
    CloseCursor(true);
    active = false;
    StatementCore::Disconnected();
}

void DatasetImpl::CloseCursor(bool quiet) {
    if (!cursor) {
        return;
    }
    auto st = db->StatusFor(componentPath);
    if (quiet) {
        EndQuietly(cursor, [&st](IResultSet* c) { c->close(&st); });
        return;
    }
    Ref<IResultSet> c = std::move(cursor);  // gone from the dataset whatever close says
    c->close(&st);
    c.Ended();
}

bool DatasetImpl::FetchMessage() {
    if (fetchedAll || !cursor) {
        return false;
    }
    if (unidirectional) {
        if (batchNext == batchRows && !FetchBatch()) {
            fetchedAll = true;  // the message of the last row stays as it was
            return false;
        }
        TakeMessage(batchNext);
        return true;
    }
    auto st = db->StatusFor(componentPath);
    if (cursor->fetchNext(&st, layout.buffer.data()) != IStatus::RESULT_OK) {
        fetchedAll = true;  // the message of the last row stays as it was
        return false;
    }
    rowConverted = viewsConverted = false;
    return true;
}

bool DatasetImpl::FetchBatch() {
    // Up to 64 messages or 64 KiB: the batch stays in the processor's cache until it is read.
    constexpr std::size_t kBatchBytes = 64 * 1024;
    constexpr std::size_t kMostRows = 64;
    if (batchError) {
        std::rethrow_exception(batchError);
    }
    if (batchEnded) {
        return false;
    }
    const std::size_t length = layout.buffer.size();
    const std::size_t capacity =
        std::clamp<std::size_t>(kBatchBytes / std::max<std::size_t>(length, 1), 1, kMostRows);
    batch.resize(length * capacity);
    batchRows = batchNext = 0;
    auto st = db->StatusFor(componentPath);
    try {
        while (batchRows < capacity) {
            if (cursor->fetchNext(&st, batch.data() + batchRows * length) != IStatus::RESULT_OK) {
                batchEnded = true;
                break;
            }
            ++batchRows;
        }
    } catch (...) {
        // Raised again at every later step: a client that answers the next fetch after an
        // error with the end of the result (through a server) must not end the walk as if
        // every row had come.
        batchError = std::current_exception();
        batchEnded = true;
        if (batchRows == 0) {
            throw;  // raised at the row it belongs to
        }
    }
    return batchRows > 0;
}

bool DatasetImpl::FetchOne(std::vector<Value>& row) {
    if (!FetchMessage()) {
        return false;
    }
    layout.Convert(row, *db->client, *this);
    return true;
}

std::string DatasetImpl::ReadBlob(ISC_QUAD id) {
    auto st = db->StatusFor(componentPath);
    Ref<IBlob> blob(db->att->openBlob(&st, tr->tra.Get(), &id, 0, nullptr));
    std::string data;
    char chunk[16384];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) {
            break;
        }
        data.append(chunk, got);
    }
    EndQuietly(blob, [&st](IBlob* b) { b->close(&st); });
    return data;
}

}  // namespace detail

Dataset::Dataset(Database& db, Transaction& tr, std::string componentPath, std::string selectSQL)
    : fImpl(std::make_unique<DatasetImpl>(db, tr, std::move(componentPath), std::move(selectSQL))) {
}

Dataset::~Dataset() = default;

const std::string& Dataset::SelectSQL() const {
    return fImpl->text;
}

void Dataset::SetParamInt(const std::string& name, std::int64_t value) {
    auto& s = *fImpl;
    if (s.active) {
        RaiseDatabaseError(s.componentPath, "Cannot perform this operation on an open dataset");
    }
    s.SetParam(name, value);
}

void Dataset::Open() {
    auto& s = *fImpl;
    if (s.active) {
        return;
    }
    ITransaction* tra = s.Begin();
    auto st = s.db->StatusFor(s.componentPath);
    s.cursor = detail::Ref<IResultSet>(s.prepared.stmt->openCursor(
        &st, tra, s.prepared.inMeta.Get(), s.prepared.InData(), s.prepared.outMeta.Get(), 0));
    s.active = true;
    s.fetchedAll = false;
    s.batchRows = s.batchNext = 0;
    s.batchEnded = false;
    s.batchError = nullptr;
    s.layout.message = s.layout.buffer.data();
    s.moved = false;
    s.current = 0;
    if (!s.unidirectional) {
        s.rows.clear();
    } else {
        s.rows.resize(1);
    }
    try {
        if (s.unidirectional) {
            s.eof = !s.FetchMessage();
        } else {
            std::vector<Value> row;
            s.eof = !s.FetchOne(row);
            if (!s.eof) {
                s.rows.push_back(std::move(row));
            }
        }
    } catch (...) {
        s.CloseCursor(true);
        s.active = false;
        throw;
    }
    s.recNo = s.eof ? 0 : 1;
}

void Dataset::Close() {
    auto& s = *fImpl;
    if (!s.active) {
        return;
    }
    s.active = false;
    s.eof = true;
    s.recNo = 0;
    s.rows.clear();
    if (s.db && s.db->Connected()) {
        s.CloseCursor(false);
    }
}

bool Dataset::Active() const {
    return fImpl->active;
}

const std::vector<FieldDef>& Dataset::Fields() const {
    return fImpl->layout.fields;
}

int Dataset::FieldIndex(const std::string& name) const {
    const auto& f = fImpl->layout.fields;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Dataset::First() {
    auto& s = *fImpl;
    if (!s.active) {
        RaiseClosed(s.componentPath);
    }
    if (s.unidirectional) {
        if (s.moved) {
            RaiseDatabaseError(s.componentPath,
                               "Operation not allowed on a unidirectional dataset");
        }
        return;
    }
    s.current = 0;
    s.eof = s.rows.empty();
    s.recNo = s.eof ? 0 : 1;
}

void Dataset::Next() {
    auto& s = *fImpl;
    if (!s.active) {
        RaiseClosed(s.componentPath);
    }
    if (s.eof) {
        return;
    }
    s.moved = true;
    if (s.unidirectional) {
        if (s.FetchMessage()) {
            ++s.recNo;
        } else {
            s.eof = true;
        }
        return;
    }
    if (s.current + 1 < s.rows.size()) {
        ++s.current;
        ++s.recNo;
        return;
    }
    std::vector<Value> row;
    if (s.FetchOne(row)) {
        s.rows.push_back(std::move(row));
        ++s.current;
        ++s.recNo;
    } else {
        s.eof = true;  // the current row stays the last one
    }
}

bool Dataset::Eof() const {
    return fImpl->eof;
}

int Dataset::RecNo() const {
    return fImpl->recNo;
}

bool Dataset::Locate(const std::string& field, std::int64_t key) {
    auto& s = *fImpl;
    if (!s.active) {
        RaiseClosed(s.componentPath);
    }
    const int idx = FieldIndex(field);
    if (idx < 0) {
        RaiseDatabaseError(s.componentPath, "Field '" + field + "' not found");
    }
    if (s.unidirectional) {
        RaiseDatabaseError(s.componentPath, "Operation not allowed on a unidirectional dataset");
    }
    for (std::size_t i = 0;; ++i) {
        if (i == s.rows.size()) {
            std::vector<Value> row;
            if (!s.FetchOne(row)) {
                return false;
            }
            s.rows.push_back(std::move(row));
        }
        const Value& v = s.rows[i][static_cast<std::size_t>(idx)];
        if (!IsNull(v) && ValueAsInt64(v) == key) {
            s.current = i;
            s.recNo = static_cast<int>(i) + 1;
            s.eof = false;
            return true;
        }
    }
}

const std::vector<Value>& Dataset::CurrentRow() const {
    auto& s = *fImpl;
    if (!s.active) {
        RaiseClosed(s.componentPath);
    }
    static const std::vector<Value> kEmpty;
    if (s.rows.empty() || s.recNo == 0) {
        return kEmpty;
    }
    if (!s.unidirectional) {
        return s.rows[s.current];
    }
    if (!s.rowConverted) {
        s.layout.Convert(s.rows[0], *s.db->client, s);
        s.rowConverted = true;
    }
    return s.rows[0];
}

const std::vector<ValueView>& Dataset::CurrentViews() const {
    auto& s = *fImpl;
    if (!s.active) {
        RaiseClosed(s.componentPath);
    }
    if (s.rows.empty() || s.recNo == 0) {
        s.views.clear();
        return s.views;
    }
    if (!s.unidirectional) {
        const auto& row = s.rows[s.current];
        s.views.resize(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            s.views[i] = ViewOf(row[i]);
        }
    } else if (!s.viewsConverted) {
        s.layout.ConvertViews(s.views, *s.db->client, s, s.viewed);
        s.viewsConverted = true;
    }
    return s.views;
}

const Value& Dataset::FieldValue(int index) const {
    auto& s = *fImpl;
    const auto& row = CurrentRow();
    if (index < 0 || index >= static_cast<int>(s.layout.fields.size())) {
        RaiseDatabaseError(s.componentPath, "Field index out of range");
    }
    static const Value kNull;
    if (row.empty()) {
        return kNull;  // no current row: every field reads as empty
    }
    return row[static_cast<std::size_t>(index)];
}

std::int64_t Dataset::FieldAsInteger(const std::string& name) const {
    const int idx = FieldIndex(name);
    if (idx < 0) {
        RaiseDatabaseError(fImpl->componentPath, "Field '" + name + "' not found");
    }
    return ValueAsInt64(FieldValue(idx));
}

std::string Dataset::FieldAsString(const std::string& name) const {
    const int idx = FieldIndex(name);
    if (idx < 0) {
        RaiseDatabaseError(fImpl->componentPath, "Field '" + name + "' not found");
    }
    return ValueAsString(FieldValue(idx));
}

const ColumnViews& Dataset::BufferedColumns(std::size_t most) {
    auto& s = *fImpl;
    if (!s.active) {
        RaiseClosed(s.componentPath);
    }
    ColumnViews& out = s.columnViews;
    const std::size_t n = s.layout.columns.size();
    if (s.eof || s.recNo == 0 || most == 0) {
        out.rows = 0;
        return out;
    }
    if (!s.unidirectional) {
        const std::vector<ValueView>& row = CurrentViews();
        out.rows = out.stride = 1;
        out.values.assign(row.begin(), row.end());
        if (s.viewed.size() == n) {
            for (std::size_t i = 0; i < n; ++i) {
                if (s.viewed[i] == 0) {
                    out.values[i] = ValueView{};
                }
            }
        }
        return out;
    }
    // The current message is the one before batchNext, followed by the rest of the batch. Once
    // fetching the next batch failed at its first row, there is no batch: the current message
    // (the last one read) stands alone.
    const std::size_t length = s.layout.buffer.size();
    const std::size_t rows = s.batchNext == 0 ? 1 : s.batchRows - (s.batchNext - 1);
    const std::size_t stride = length == 0 ? 1 : std::max<std::size_t>(s.batch.size() / length, 1);
    s.layout.ConvertColumns(out, s.layout.message, std::min(rows, most), stride, *s.db->client, s,
                            s.viewed);
    return out;
}

void Dataset::Skip(std::size_t n) {
    auto& s = *fImpl;
    // A one-pass walk moves within the fetched batch without fetching: all but the last step.
    if (n > 1 && s.active && s.unidirectional && !s.eof && s.batchNext + n - 1 <= s.batchRows) {
        // The row before the last step is current, also if the fetch of the next one fails.
        s.TakeMessage(static_cast<unsigned>(s.batchNext + n - 2));
        s.recNo += static_cast<int>(n - 1);
        n = 1;
    }
    for (; n > 0; --n) {
        Next();
    }
}

void Dataset::SetViewedColumns(std::vector<unsigned char> columns) {
    auto& s = *fImpl;
    s.viewed = std::move(columns);
    // The columns not viewed read as empty from now on, the current row's too: the conversions
    // leave them as they are.
    s.views.assign(s.views.size(), ValueView{});
    s.columnViews.values.clear();
    s.viewsConverted = false;
}

void Dataset::SetUnidirectional(bool on) {
    auto& s = *fImpl;
    if (s.active) {
        RaiseDatabaseError(s.componentPath, "Cannot perform this operation on an open dataset");
    }
    s.unidirectional = on;
}

}  // namespace rm::fb
