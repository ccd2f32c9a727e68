// The state behind the layer's public classes: what a connection shares with its transactions
// and statements. Internal to the layer; callers see only the classes of FbAccess.h.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "data/fb/Database.h"
#include "data/fb/Transaction.h"
#include "data/fb/internal/Library.h"
#include "data/fb/internal/Ref.h"
#include "data/fb/internal/Rows.h"
#include "data/fb/internal/Status.h"

namespace rm::fb::detail {

struct TransactionImpl;
struct StatementCore;

struct DatabaseImpl {
    std::string componentPath;
    std::string dbName;
    std::vector<std::string> params;
    const Client* client = nullptr;
    StatusHolder status;  // of the loaded library, made at the first open
    Ref<Firebird::IAttachment> att;
    // Registered by their constructors, so that closing the connection reaches them.
    std::vector<TransactionImpl*> transactions;
    std::vector<StatementCore*> statements;

    bool Connected() const { return static_cast<bool>(att); }
    Status StatusFor(const std::string& path) const { return Status(*client, status.get(), path); }
};

struct TransactionImpl {
    TransactionImpl(Database& database, std::string path, std::vector<std::string> lines);
    ~TransactionImpl();  // rolls back quietly, leaves the connection
    TransactionImpl(const TransactionImpl&) = delete;
    TransactionImpl& operator=(const TransactionImpl&) = delete;

    DatabaseImpl* db;  // null once the connection object is gone
    std::string componentPath;
    std::vector<std::string> params;
    std::vector<std::uint8_t> tpb;  // made from params at the first start: a run starts one an item
    Ref<Firebird::ITransaction> tra;

    void Start();  // when not active
    void End(bool commit);
    void RollbackQuietly() noexcept;
    // A full commit; when it fails, the transaction is rolled back (or let go, when even that
    // fails) before the commit's error is raised: nothing of it is left for the next start.
    void CommitRollingBackOnFailure();
};

// A statement prepared in dialect 3, with an input message of nullable 64-bit integers, one per
// placeholder: the server converts each to its parameter's type and refuses a value that does not
// fit, so a key is never cut to another one.
struct Prepared {
    Ref<Firebird::IStatement> stmt;
    Ref<Firebird::IMessageMetadata> inMeta;
    Ref<Firebird::IMessageMetadata> outMeta;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned> inOffsets;  // value offset per placeholder
    std::vector<unsigned> inNullOffsets;

    void Bind(const std::vector<std::int64_t>& values);
    unsigned char* InData() { return inBuf.empty() ? nullptr : inBuf.data(); }
};

// What a dataset and the update statement share: their connection and transaction, the text as
// written and as it goes to the server, the parameters by name, the statement prepared once per
// connection.
struct StatementCore {
    StatementCore(Database& database, Transaction& transaction, std::string path, std::string sql);
    virtual ~StatementCore();  // leaves the connection
    StatementCore(const StatementCore&) = delete;
    StatementCore& operator=(const StatementCore&) = delete;

    DatabaseImpl* db;  // null once the connection object is gone
    TransactionImpl* tr;
    std::string componentPath;
    std::string text;
    std::string preparedText;
    std::vector<std::string> paramNames;
    std::vector<std::int64_t> paramValues;
    Prepared prepared;

    void SetParam(const std::string& name, std::int64_t value);
    // Before each request: the connection is open, the transaction started, the statement
    // prepared (first time in a connection) and the parameters bound. Returns the transaction.
    Firebird::ITransaction* Begin();
    // The connection closes: the statement is prepared anew in the next one.
    virtual void Disconnected() noexcept;

  protected:
    // A statement just prepared, before it is kept: a dataset reads its output columns here.
    virtual void Described(Prepared&) {}
};

struct DatasetImpl : StatementCore, BlobSource {
    using StatementCore::StatementCore;
    ~DatasetImpl() override;  // ends the result quietly

    Ref<Firebird::IResultSet> cursor;
    bool active = false;
    bool unidirectional = false;
    bool eof = true;
    bool fetchedAll = true;
    bool moved = false;  // Next() called since Open()
    RowLayout layout;
    std::vector<std::vector<Value>> rows;  // buffered rows; one reused row when unidirectional
    std::size_t current = 0;               // index in rows (buffered)
    int recNo = 0;
    // One-pass: the fetched message is converted only when it is read, into rows[0] or into
    // views; these say whether that has been done for the current message.
    bool rowConverted = false;
    bool viewsConverted = false;
    std::vector<ValueView> views;
    std::vector<unsigned char> viewed;  // SetViewedColumns; empty: every column
    ColumnViews columnViews;            // BufferedColumns
    // One-pass: messages fetched ahead in one go, so that the caller's work on a row and the
    // library's fetching each run many times in a row rather than taking turns row by row (each
    // would find the processor's caches full of the other's). An error met while fetching ahead
    // is raised when the row it stopped at is reached.
    std::vector<unsigned char> batch;
    unsigned batchRows = 0;   // messages in batch
    unsigned batchNext = 0;   // the next of them to hand out
    bool batchEnded = false;  // the result's end or batchError follows the batch
    std::exception_ptr batchError;

    void Disconnected() noexcept override;
    void CloseCursor(bool quiet);
    // Fetches the next message from the server; false at the end of the result.
    bool FetchMessage();
    bool FetchBatch();  // one-pass: the next messages into batch; false when none came
    // One-pass: message `index` of the batch becomes the current one (not yet converted).
    void TakeMessage(unsigned index) {
        layout.message = batch.data() + std::size_t{index} * layout.buffer.size();
        batchNext = index + 1;
        rowConverted = viewsConverted = false;
    }
    // Fetches the next row from the server into row; false at the end of the result.
    bool FetchOne(std::vector<Value>& row);
    std::string ReadBlob(ISC_QUAD id) override;

  protected:
    void Described(Prepared& fresh) override;
};

struct AutoCommitStatementImpl : StatementCore {
    using StatementCore::StatementCore;
    bool autoCommit = true;
    bool commitFailed = false;   // the last execution ran, and its commit failed
    std::uint64_t rowLimit = 0;  // the most rows an execution may change; 0: any
    std::uint64_t rowsAffected = 0;
};

// The layer's classes reach each other's state through this, not through public members.
struct Access {
    static DatabaseImpl& Of(Database& db) { return *db.fImpl; }
    static TransactionImpl& Of(Transaction& tr) { return *tr.fImpl; }
};

}  // namespace rm::fb::detail
