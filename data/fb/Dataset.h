// A query with its result: prepared once per connection, run in its transaction, rows fetched
// from the server as they are reached and kept (or, one-pass, only the current one), fields by
// name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Value.h"
#include "data/fb/Database.h"
#include "data/fb/Transaction.h"

namespace rm::fb {

namespace detail {
struct DatasetImpl;
}

// Rows are kept as they are fetched, so the current row can move back (First) and be located by
// key.
class Dataset {
  public:
    Dataset(Database& db, Transaction& tr, std::string componentPath, std::string selectSQL);
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
    const std::string& SelectSQL() const;

    // Integer parameter by name (case-sensitive); only while closed. Passed as a 64-bit integer:
    // a value its column cannot hold is refused by the server, never cut.
    void SetParamInt(const std::string& name, std::int64_t value);

    // Starts the transaction if not active, prepares on the first open in a connection,
    // executes, positions on the first row (fetched).
    void Open();
    void Close();  // ends the result; the transaction stays active
    bool Active() const;

    // Fields of the result, named by aliases; a repeated name gets 1, 2, ... (NdsID1).
    const std::vector<FieldDef>& Fields() const;
    int FieldIndex(const std::string& name) const;  // -1 when absent

    void First();
    void Next();
    bool Eof() const;   // past the last row
    int RecNo() const;  // 1-based index of the current row, 0 when empty
    // Moves to the first row whose field equals key (fetches as far as needed). False and the
    // current row unchanged when there is none.
    bool Locate(const std::string& field, std::int64_t key);

    const Value& FieldValue(int index) const;
    const std::vector<Value>& CurrentRow() const;
    // The current row read where it lies, without a copy of its texts (one-pass: straight from
    // the fetched message). Valid until the dataset moves or closes. Empty with no current row.
    const std::vector<ValueView>& CurrentViews() const;
    // One-pass: the columns CurrentViews reads, one flag per field (empty, as at first: all of
    // them); the others view as empty and cost nothing a row. The rows and field values read
    // by CurrentRow and FieldValue are whole.
    void SetViewedColumns(std::vector<unsigned char> columns);
    // The rows from the current one to the last one fetched so far, read where they lie, column
    // by column (a one-pass walk has up to a batch of them; otherwise it is the current row
    // alone), at most `most` of them; the columns not viewed are empty. No rows at the end.
    // Valid until the dataset moves or closes. Skip(rows) then walks past them.
    const ColumnViews& BufferedColumns(std::size_t most = SIZE_MAX);
    // Next(), n times.
    void Skip(std::size_t n);
    std::int64_t FieldAsInteger(const std::string& name) const;
    std::string FieldAsString(const std::string& name) const;

    // When set (before Open), rows are not kept: only the current row lives, and First() is
    // allowed only before the first Next(). For copying a large result once.
    void SetUnidirectional(bool on);

  private:
    std::unique_ptr<detail::DatasetImpl> fImpl;
};

}  // namespace rm::fb
