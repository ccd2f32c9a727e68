/*
 * Drives the Firebird client library through its interface API. A Database loads the library once
 * per file name, attaches with a parameter block built from "key=value" lines, and keeps lists of
 * the transactions, datasets and queries that register with it, so that Close and its destructor
 * can reach their server handles. Dataset and Query share StatementPart: named parameters are
 * rewritten to '?', the statement is prepared once, and 32-bit integers are bound before each run.
 * A Dataset fetches rows into Value vectors, buffered or one at a time. Every failed call becomes
 * an EFIBInterBaseError with a formatted message.
 */
#include "FbAccess.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Platform.h"

namespace rm::fb {

using namespace Firebird;

namespace {

// Parameter block items (values of the client library's public constants).
constexpr unsigned char kDpbVersion1 = 1;
// In a database parameter block each item is a tag byte, a length byte and the value bytes, after
// the version byte; see Database::Open.
constexpr unsigned char kDpbUserName = 28;
constexpr unsigned char kDpbPassword = 29;
constexpr unsigned char kDpbLcCtype = 48;
constexpr unsigned char kDpbUtf8Filename = 77;

// The only tag of a transaction parameter block; the items after it are single bytes with no
// value, see Transaction::ParameterBlock.
constexpr unsigned char kTpbVersion3 = 3;

// Status vector tags and the few error codes the layer looks at.
constexpr intptr_t kArgEnd = 0;
// A status vector is a run of tag and argument words ending at kArgEnd; RaiseStatus steps over
// kArgCString as two words and every other tag as one.
constexpr intptr_t kArgGds = 1;
constexpr intptr_t kArgString = 2;
constexpr intptr_t kArgCString = 3;
constexpr intptr_t kArgNumber = 4;
constexpr intptr_t kArgInterpreted = 5;
constexpr intptr_t kArgSqlState = 19;
// The gds code whose following pair, when it is a number, carries the SQLCODE; RaiseStatus reads
// it from there.
constexpr long kIscSqlerr = 335544436L;

// SQL types of message fields (nullable bit cleared).
constexpr unsigned kSqlVarying = 448;
constexpr unsigned kSqlText = 452;
constexpr unsigned kSqlDouble = 480;
constexpr unsigned kSqlFloat = 482;
constexpr unsigned kSqlLong = 496;
constexpr unsigned kSqlShort = 500;
constexpr unsigned kSqlTimestamp = 510;
constexpr unsigned kSqlBlob = 520;
constexpr unsigned kSqlDFloat = 530;
constexpr unsigned kSqlTypeTime = 560;
constexpr unsigned kSqlTypeDate = 570;
constexpr unsigned kSqlInt64 = 580;
constexpr unsigned kSqlBoolean = 32764;

// The SQL dialect passed to every prepare.
constexpr unsigned kDialect = 3;

// ---------------------------------------------------------------------------------------------
// The client library

struct Client {
    // handle is the loaded library; master comes from its fb_get_master_interface entry, and util
    // and provider come from master.
    void* handle = nullptr;
    IMaster* master = nullptr;
    IUtil* util = nullptr;
    IProvider* provider = nullptr;
};

// Serialises lookups and inserts in the map of loaded libraries.
std::mutex gClientsLock;
std::map<std::string, Client>& Clients() {
    // std::map does not move its entries on insert, so the Client& that LoadClient returns stays
    // valid, and DatabaseImpl keeps it as a pointer.
    static std::map<std::string, Client> clients;  // loaded libraries stay loaded
    return clients;
}

using GetMasterFn = IMaster*(ISC_EXPORT*)();

// Returns the Client for a library name and loads the library on the first call. A failed load
// throws EOSError with the platform's code and text and adds nothing to the map, so a later call
// tries again.
Client& LoadClient(const std::string& name) {
    std::lock_guard lock(gClientsLock);
    auto& clients = Clients();
    if (auto it = clients.find(name); it != clients.end())
        return it->second;
    const platform::LibraryProcedure entry =
        platform::LoadLibraryProcedure(name, "fb_get_master_interface");
    if (entry.procedure == nullptr)
        throw EOSError(entry.errorCode, entry.errorText);
    Client c;
    c.handle = entry.library;
    // The entry found is cast to the master-interface getter and called once per library; util and
    // provider are taken from the master it returns.
    c.master = reinterpret_cast<GetMasterFn>(entry.procedure)();
    c.util = c.master->getUtilInterface();
    c.provider = c.master->getDispatcher();
    return clients.emplace(name, c).first->second;
}

// ---------------------------------------------------------------------------------------------
// Errors

// SQLCODE of the error codes this utility meets whose status vector carries no SQLCODE.
long SqlCodeOf(long gds) {
    switch (gds) {
        case 335544336L:  // deadlock
        case 335544345L:  // lock_conflict
        case 335544451L:  // update_conflict
        case 335544510L:  // lock_timeout
            return -913;
        case 335544349L:  // no_dup
        case 335544665L:  // unique_key_violation
            return -803;
        case 335544347L:  // not_valid
            return -625;
        case 335544466L:  // foreign_key
            return -530;
        case 335544352L:  // no_priv
            return -551;
        case 335544558L:  // check_constraint
            return -297;
        case 335544361L:  // read_only_trans
            return -817;
        case 335544517L:  // except
            return -836;
        case 335544334L:  // convert_error
            return -413;
        case 335544321L:  // arith_except
            return -802;
        case 335544580L:  // dsql_relation_err
            return -204;
        case 335544578L:  // dsql_field_err
            return -206;
        case 335544634L:  // dsql_token_unk_err
            return -104;
        case 335544324L:  // bad_db_handle
        case 335544328L:  // bad_segstr_handle
        case 335544332L:  // bad_trans_handle
        case 335544323L:  // bad_db_format
        case 335544344L:  // io_error
        case 335544375L:  // unavailable
        case 335544421L:  // connect_reject
        case 335544472L:  // login
        case 335544528L:  // shutdown
        case 335544721L:  // network_error
        case 335544726L:  // net_read_err
        case 335544727L:  // net_write_err
        case 335544741L:  // lost_db_connection
        case 335544734L:  // wrong_ods
        case 335544325L:  // bad_dpb_content
            return -902;
        case 335544569L:  // dsql_error
            return -104;
        default:
            return 0;
    }
}

// Wraps a raw vector in a fresh status object so that formatStatus can render it into a 2048-byte
// buffer. The text is cut to the returned count, capped at the buffer size, and then at the first
// NUL, whichever comes first.
std::string FormatVector(IUtil* util, IMaster* master, const intptr_t* vector) {
    IStatus* st = master->getStatus();
    st->setErrors(vector);
    std::string text(2048, '\0');
    const unsigned n = util->formatStatus(text.data(), static_cast<unsigned>(text.size()), st);
    // The status object is disposed before the text is trimmed, so it never outlives this call.
    st->dispose();
    text.resize(std::min<std::size_t>(n, text.size()));
    if (auto z = text.find('\0'); z != std::string::npos)
        text.resize(z);
    return text;
}

// The SQL error text of an SQLCODE, from the client library's message file.
std::string SqlCodeText(const Client& client, long sqlCode) {
    // An SQLCODE of 0 means none is known, and the error message then starts directly with the
    // formatted status lines.
    if (sqlCode == 0)
        return {};
    // Negative SQLCODEs map to 1000 plus the code, so -803 gives 197 and -104 gives 896; positive
    // codes are kept as they are. Anything outside 0..0x3FFF does not fit the code field and gives
    // no text.
    const long number = sqlCode < 0 ? 1000 + sqlCode : sqlCode;
    if (number < 0 || number > 0x3FFF)
        return {};
    constexpr intptr_t kIscMask = 0x14000000;
    constexpr intptr_t kSqlFacility = 13;
    // Some of these texts name an object ("@1"); the SQLCODE alone carries none, so each
    // placeholder gets an empty text instead of the library's "missing argument" remark.
    static const char kNone[] = "";
    const auto none = reinterpret_cast<intptr_t>(kNone);
    // The message code is the mask, the facility shifted left by 16, and the number; for -803 that
    // is 0x14000000 | (13 << 16) | 197. Five string arguments follow, all pointing at the same
    // empty text.
    const intptr_t vector[] = {kArgGds,    kIscMask | (kSqlFacility << 16) | number,
                               kArgString, none,
                               kArgString, none,
                               kArgString, none,
                               kArgString, none,
                               kArgString, none,
                               kArgEnd};
    std::string text = FormatVector(client.util, client.master, vector);
    // A text that starts with "unknown ISC error" (with either case of the first letter), or that
    // contains "not found" anywhere, counts as no message and adds nothing to the error.
    if (text.rfind("unknown ISC error", 0) == 0 || text.rfind("Unknown ISC error", 0) == 0 ||
        text.find("not found") != std::string::npos)
        return {};
    return text;
}

// Trims bytes up to and including the space at both ends, capitalises a leading ASCII letter, and
// ends the piece with a full stop and CR LF; an empty piece adds nothing. For example, "
// connection lost\n" becomes "Connection lost.\r\n".
void AppendPiece(std::string& out, std::string piece) {
    while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32)
        piece.pop_back();
    std::size_t start = 0;
    while (start < piece.size() && static_cast<unsigned char>(piece[start]) <= 32)
        ++start;
    piece.erase(0, start);
    if (piece.empty())
        return;
    if (piece[0] >= 'a' && piece[0] <= 'z')
        piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
    if (piece.back() != '.')
        piece += '.';
    out += piece;
    out += "\r\n";
}

// Builds and throws EFIBInterBaseError from a failed status. The error carries the gds codes, the
// SQLCODE, and a message made of the component path, the SQLCODE's text, and each line of the
// formatted vector as a separate piece.
[[noreturn]] void RaiseStatus(const Client& client, IStatus* status, const std::string& path) {
    const intptr_t* v = status->getErrors();
    std::vector<long> gds;
    long sqlCode = 0;
    // A null vector gives no codes. A kArgCString entry is stepped over as two words; every other
    // tag is read with one argument.
    for (const intptr_t* p = v; p && *p != kArgEnd;) {
        const intptr_t tag = *p++;
        if (tag == kArgCString) {
            p += 2;
            continue;
        }
        const intptr_t arg = *p++;
        if (tag == kArgGds) {
            gds.push_back(static_cast<long>(arg));
            // p already points past the gds pair. Only the first isc_sqlerr followed by a number
            // sets the SQLCODE.
            if (arg == kIscSqlerr && p[0] == kArgNumber && sqlCode == 0)
                sqlCode = static_cast<long>(p[1]);
        }
        (void)kArgString;
        (void)kArgInterpreted;
        (void)kArgSqlState;
    }
    // Without an explicit SQLCODE, the first gds code that SqlCodeOf maps gives one; if none maps,
    // the SQLCODE stays 0.
    if (sqlCode == 0)
        for (long code : gds)
            if ((sqlCode = SqlCodeOf(code)) != 0)
                break;

    // The message is "path:" followed by the SQLCODE text and then the formatted lines, each on
    // its own CR LF line.
    std::string message = path + ":\r\n";
    AppendPiece(message, SqlCodeText(client, sqlCode));
    const std::string all = FormatVector(client.util, client.master, v);
    std::size_t pos = 0;
    // The test is pos <= size so that a last line without a newline is still taken; an empty line
    // that results is dropped by AppendPiece.
    while (pos <= all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(pos, end - pos);
        // A leading '-' on a line is removed before the piece is tidied.
        if (!line.empty() && line[0] == '-')
            line.erase(0, 1);
        AppendPiece(message, line);
        pos = end + 1;
    }
    throw EFIBInterBaseError(message, static_cast<int>(sqlCode), std::move(gds));
}

// Like ShortName, the error names only the part of the path after its last dot: "Form.qryGoods"
// gives "qryGoods: Cannot perform...".
[[noreturn]] void RaiseClosed(const std::string& path) {
    const auto dot = path.rfind('.');
    throw EDatabaseError((dot == std::string::npos ? path : path.substr(dot + 1)) +
                         ": Cannot perform this operation on a closed dataset");
}

std::string ShortName(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// One prepared statement of a connection with its input and output messages.
struct Prepared {
    // Filled by Prepare; while stmt is null, the next Open or ExecQuery prepares again.
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned> inOffsets;  // value offset per placeholder
    // The null-indicator offset of each placeholder, in the same order as inOffsets.
    std::vector<unsigned> inNullOffsets;

    // Releases the metadata before the statement and resets every field, so a second call, or a
    // call on a Prepared that was never filled, does nothing.
    void Release() {
        if (outMeta)
            outMeta->release();
        if (inMeta)
            inMeta->release();
        if (stmt)
            stmt->release();
        stmt = nullptr;
        inMeta = outMeta = nullptr;
        inBuf.clear();
        inOffsets.clear();
        inNullOffsets.clear();
    }
};

// Where one output column lies in the fetched message and how ConvertRow reads it; type has the
// nullable bit cleared.
struct Column {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared state

struct DatabaseImpl {
    std::string componentPath;
    std::string dbName;
    // The default connection lines, in the "key=value" form that Open parses; only lc_ctype,
    // password and user_name are used there.
    std::vector<std::string> params{"lc_ctype=UTF-8", "password=vorplin", "user_name=SYSDBA"};
    // Points into the Clients map; it is set at the first Open and changes only when LibraryName
    // names another library.
    Client* client = nullptr;
    IAttachment* att = nullptr;
    IStatus* status = nullptr;  // of the loaded library, made at the first open
    // Each Transaction, Dataset and Query adds itself in its constructor and removes itself in its
    // destructor. Close walks these lists to drop server handles, and ~Database clears their db
    // pointers so that their later destructors skip the server.
    std::vector<TransactionImpl*> transactions;
    std::vector<DatasetImpl*> datasets;
    std::vector<QueryImpl*> queries;

    // Every call site wraps the same IStatus, so a status result means something only until the
    // next call on this connection.
    CheckStatusWrapper Status() { return CheckStatusWrapper(status); }
    // Throws through RaiseStatus when the wrapped call left errors; otherwise does nothing.
    void Check(CheckStatusWrapper& st, const std::string& path) {
        if (st.getState() & IStatus::STATE_ERRORS)
            RaiseStatus(*client, status, path);
    }
};

struct TransactionImpl {
    Database* db = nullptr;
    std::string componentPath;
    std::vector<std::string> params;
    // Non-null exactly while the transaction is active; Active() tests this pointer.
    ITransaction* tra = nullptr;

    void End(bool commit);
};

namespace {

template <typename T>
void Unregister(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Placeholders of a statement text: parameter names and prepared input message.
void Prepare(DatabaseImpl& d, ITransaction* tra, const std::string& path, const std::string& sql,
             const std::vector<std::string>& names, Prepared& p) {
    // Prepares sql and fetches its output metadata. When there are names, it builds an input
    // message of one nullable 32-bit integer per name and records each value and null offset. A
    // failure after the prepare releases everything and rethrows, leaving p empty.
    auto st = d.Status();
    p.stmt = d.att->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), kDialect,
                            IStatement::PREPARE_PREFETCH_METADATA);
    d.Check(st, path);
    try {
        p.outMeta = p.stmt->getOutputMetadata(&st);
        d.Check(st, path);
        if (!names.empty()) {
            IMetadataBuilder* b =
                d.client->master->getMetadataBuilder(&st, static_cast<unsigned>(names.size()));
            d.Check(st, path);
            for (unsigned i = 0; i < names.size(); ++i) {
                // Each placeholder is typed as a nullable 4-byte integer with scale 0, matching
                // what BindInts copies in.
                b->setType(&st, i, kSqlLong + 1);
                b->setLength(&st, i, sizeof(std::int32_t));
                b->setScale(&st, i, 0);
            }
            p.inMeta = b->getMetadata(&st);
            // The builder is released before the status is checked, so it is let go whether
            // getMetadata failed or not.
            b->release();
            d.Check(st, path);
            // The buffer starts as all zero bytes; BindInts writes the values and clears the null
            // flags before each run.
            p.inBuf.assign(p.inMeta->getMessageLength(&st), 0);
            for (unsigned i = 0; i < names.size(); ++i) {
                p.inOffsets.push_back(p.inMeta->getOffset(&st, i));
                p.inNullOffsets.push_back(p.inMeta->getNullOffset(&st, i));
            }
            // The offset calls share st, so one check covers all of them.
            d.Check(st, path);
        }
    } catch (...) {
        p.Release();
        throw;
    }
}

// Copies each value to its offset and writes 0 to its null flag, marking it not null. Positions
// past the shorter of the two lists are left as they are.
void BindInts(Prepared& p, const std::vector<std::int32_t>& values) {
    for (std::size_t i = 0; i < p.inOffsets.size() && i < values.size(); ++i) {
        std::memcpy(p.inBuf.data() + p.inOffsets[i], &values[i], sizeof(std::int32_t));
        const std::int16_t notNull = 0;
        std::memcpy(p.inBuf.data() + p.inNullOffsets[i], &notNull, sizeof notNull);
    }
}

// Sets every position that carries the name, so ":id" written twice in the text takes the value in
// both places. The match is exact and case-sensitive; an unknown name throws.
void SetParam(const std::vector<std::string>& names, std::vector<std::int32_t>& values,
              const std::string& path, const std::string& name, std::int32_t value) {
    bool found = false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            values[i] = value;
            found = true;
        }
    if (!found)
        throw EDatabaseError(ShortName(path) + ": Parameter \"" + name + "\" not found");
}

}  // namespace

// What a dataset and a statement share: their connection and transaction, the text as written
// and as it goes to the server, the parameters by name, and the statement prepared once.
struct StatementPart {
    Database* db = nullptr;
    Transaction* tr = nullptr;
    std::string componentPath;
    std::string text;
    // text with each ":name" or ":\"name\"" replaced by '?' and blanks, so its length stays the
    // same; this is the text that is prepared.
    std::string preparedText;
    // The names in order of appearance, one per '?', with duplicates kept.
    std::vector<std::string> paramNames;
    // Zero until set, and always as long as paramNames.
    std::vector<std::int32_t> paramValues;
    Prepared prepared;

    // Parses the parameters once. It does not register with the database; the Dataset and Query
    // constructors do that.
    void Init(Database& database, Transaction& transaction, std::string path, std::string sql) {
        db = &database;
        tr = &transaction;
        componentPath = std::move(path);
        text = std::move(sql);
        preparedText = text;
        paramNames = PrepareParameterText(preparedText);
        paramValues.assign(paramNames.size(), 0);
    }
};

struct DatasetImpl : StatementPart {
    IResultSet* cursor = nullptr;
    // True from a successful Open until Close, or until Database::Close resets it.
    bool active = false;
    bool unidirectional = false;
    bool eof = true;
    // True once the cursor has reported its end, and before any open; FetchOne then returns false
    // without a server call.
    bool fetchedAll = true;
    std::vector<FieldDef> fields;
    std::vector<Column> columns;
    std::vector<unsigned char> outBuf;
    std::vector<std::vector<Value>> rows;  // buffered rows; one reused row when unidirectional
    std::size_t current = 0;               // index in rows (buffered)
    // The 1-based number of the current row, or 0 when there is none.
    int recNo = 0;
    // Set by the first Next after an open; from then on a unidirectional First throws.
    bool moved = false;

    void CloseCursor(bool quiet);
    bool FetchOne(std::vector<Value>& row);
    void ConvertRow(std::vector<Value>& row);
};

struct QueryImpl : StatementPart {
    // Unless this is turned off, each successful ExecQuery commits the transaction.
    bool autoCommit = true;
};

// ---------------------------------------------------------------------------------------------
// Parameter text

std::vector<std::string> PrepareParameterText(std::string& sql) {
    std::vector<std::string> names;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    auto isIdent = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$';
    };
    while (i < n) {
        const char c = sql[i];
        // A doubled quote inside a literal belongs to it; an unterminated literal runs to the end
        // of the text.
        if (c == '\'') {  // string literal, '' inside
            ++i;
            while (i < n) {
                if (sql[i] == '\'') {
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote, or past n when there is none, which ends the loop.
            ++i;
        } else if (c == '"') {  // quoted name
            const auto end = sql.find('"', i + 1);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const auto end = sql.find('\n', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == '"') {
            const auto end = sql.find('"', i + 2);
            if (end == std::string::npos)
                break;  // unterminated: left for the server to refuse
            names.push_back(sql.substr(i + 2, end - i - 2));
            sql[i] = '?';
            std::fill(sql.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      sql.begin() + static_cast<std::ptrdiff_t>(end + 1), ' ');
            i = end + 1;
        } else if (c == ':' && i + 1 < n && isIdent(sql[i + 1]) &&
                   !(sql[i + 1] >= '0' && sql[i + 1] <= '9')) {
            std::size_t end = i + 1;
            while (end < n && isIdent(sql[end]))
                ++end;
            // The name keeps the case it has in the text, and SetParam compares names exactly.
            names.push_back(sql.substr(i + 1, end - i - 1));
            sql[i] = '?';
            std::fill(sql.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      sql.begin() + static_cast<std::ptrdiff_t>(end), ' ');
            i = end;
        } else {
            ++i;
        }
    }
    return names;
}

// The usual file name of the client library on this platform; LibraryName starts as this, and Open
// loads whatever LibraryName holds at that time.
const char* DefaultLibraryName() {
#ifdef _WIN32
    return "fbclient.dll";
#else
    return "libfbclient.so.2";
#endif
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(std::string componentPath)
    : LibraryName(DefaultLibraryName()), fImpl(std::make_unique<DatabaseImpl>()) {
    fImpl->componentPath = std::move(componentPath);
}

// Closes first, so server handles go while the attachment still exists. It then cuts the
// registered objects' link to it: their destructors see db == nullptr and return at once.
Database::~Database() {
    Close();
    for (auto* t : fImpl->transactions)
        t->db = nullptr;
    for (auto* d : fImpl->datasets)
        d->db = nullptr;
    for (auto* q : fImpl->queries)
        q->db = nullptr;
    // The status object is disposed last, because Close still uses it.
    if (fImpl->status)
        fImpl->status->dispose();
}

// Allowed only while disconnected; the name is used at the next Open.
void Database::SetDBName(const std::string& target) {
    if (Connected())
        throw EDatabaseError(ShortName(fImpl->componentPath) +
                             ": Cannot perform this operation on an active connection");
    fImpl->dbName = target;
}
const std::string& Database::DBName() const {
    return fImpl->dbName;
}
const std::vector<std::string>& Database::DBParams() const {
    return fImpl->params;
}
// Allowed only while disconnected; the lines are turned into the parameter block at the next Open.
void Database::SetDBParams(std::vector<std::string> lines) {
    if (Connected())
        throw EDatabaseError(ShortName(fImpl->componentPath) +
                             ": Cannot perform this operation on an active connection");
    fImpl->params = std::move(lines);
}
bool Database::Connected() const {
    return fImpl->att != nullptr;
}
DatabaseImpl& Database::Impl() {
    return *fImpl;
}
const std::string& Database::ComponentPath() const {
    return fImpl->componentPath;
}

// Does nothing when already attached.
void Database::Open() {
    auto& d = *fImpl;
    if (d.att)
        return;
    Client& client = LoadClient(LibraryName);
    // A status object comes from its library's master, so a new one is made when LibraryName now
    // names a different library.
    if (d.client != &client) {
        if (d.status)
            d.status->dispose();
        d.client = &client;
        d.status = client.master->getStatus();
    }
    // The name is UTF-8, and the client library is told so: without the tag it takes the name
    // for text in the system's code page (the ANSI code page on Windows) and a name with letters
    // outside ASCII reaches the wrong file.
    std::vector<unsigned char> dpb{kDpbVersion1, kDpbUtf8Filename, 0};
    // The block starts with the version byte and a UTF-8 filename item of length 0. Each line
    // becomes its item, one length byte and the value; a line without '=' has an empty value, and
    // other keys are skipped. Values are cut at 255 bytes to fit the length byte. For example,
    // "lc_ctype=UTF-8" adds kDpbLcCtype, 5 and "UTF-8".
    for (const auto& line : d.params) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        unsigned char item = 0;
        if (key == "lc_ctype")
            item = kDpbLcCtype;
        else if (key == "password")
            item = kDpbPassword;
        else if (key == "user_name")
            item = kDpbUserName;
        else
            continue;
        dpb.push_back(item);
        dpb.push_back(static_cast<unsigned char>(std::min<std::size_t>(value.size(), 255)));
        dpb.insert(
            dpb.end(), value.begin(),
            value.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(value.size(), 255)));
    }
    auto st = d.Status();
    IAttachment* att = client.provider->attachDatabase(
        &st, d.dbName.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    // A handle returned together with an error is released before throwing, so d.att stays null
    // and Connected() stays false.
    if (st.getState() & IStatus::STATE_ERRORS) {
        if (att)
            att->release();
        RaiseStatus(client, d.status, d.componentPath);
    }
    d.att = att;
}

// Cursors and statements are dropped first, then each active transaction is rolled back, and the
// attachment is detached last. Nothing here throws: where a call fails, the handle is released
// instead, and the pointer is cleared either way.
void Database::Close() {
    auto& d = *fImpl;
    if (!d.att)
        return;
    auto st = d.Status();
    // Each dataset becomes inactive, and its next Open prepares and describes its statement again.
    for (auto* ds : d.datasets) {
        ds->CloseCursor(true);
        ds->prepared.Release();
        ds->active = false;
    }
    // Each query is prepared again at its next ExecQuery.
    for (auto* q : d.queries)
        q->prepared.Release();
    for (auto* t : d.transactions) {
        if (!t->tra)
            continue;
        t->tra->rollback(&st);
        if (st.getState() & IStatus::STATE_ERRORS)
            t->tra->release();
        t->tra = nullptr;
    }
    // The detach comes after every statement and transaction of the attachment has been dropped.
    d.att->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        d.att->release();
    d.att = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& db, std::string componentPath, std::vector<std::string> params)
    : fImpl(std::make_unique<TransactionImpl>()) {
    // Registers with the database so that Database::Close can roll it back and ~Database can cut
    // its link.
    fImpl->db = &db;
    fImpl->componentPath = std::move(componentPath);
    fImpl->params = std::move(params);
    db.Impl().transactions.push_back(fImpl.get());
}

// An active transaction is rolled back, never committed. When the database has already gone, db is
// null and nothing is done.
Transaction::~Transaction() {
    auto& t = *fImpl;
    if (!t.db)
        return;
    auto& d = t.db->Impl();
    if (t.tra) {
        auto st = d.Status();
        t.tra->rollback(&st);
        if (st.getState() & IStatus::STATE_ERRORS)
            t.tra->release();
        t.tra = nullptr;
    }
    Unregister(d.transactions, fImpl.get());
}

const std::vector<std::string>& Transaction::TRParams() const {
    return fImpl->params;
}
bool Transaction::Active() const {
    return fImpl->tra != nullptr;
}
TransactionImpl& Transaction::Impl() {
    return *fImpl;
}

// Each word maps to a one-byte item after the version byte. An unknown word throws, so a misspelt
// parameter stops StartTransaction instead of being ignored. An empty list gives only the version
// byte.
std::vector<std::uint8_t> Transaction::ParameterBlock() const {
    static const std::map<std::string, std::uint8_t> kItems = {
        {"consistency", 1},
        {"concurrency", 2},
        {"shared", 3},
        {"protected", 4},
        {"exclusive", 5},
        {"wait", 6},
        {"nowait", 7},
        {"read", 8},
        {"write", 9},
        {"lock_read", 10},
        {"lock_write", 11},
        {"verb_time", 12},
        {"commit_time", 13},
        {"ignore_limbo", 14},
        {"read_committed", 15},
        {"autocommit", 16},
        {"rec_version", 17},
        {"no_rec_version", 18},
        {"restart_requests", 19},
        {"no_auto_undo", 20},
    };
    std::vector<std::uint8_t> tpb{kTpbVersion3};
    for (const auto& p : fImpl->params) {
        auto it = kItems.find(p);
        if (it == kItems.end())
            throw EDatabaseError(ShortName(fImpl->componentPath) +
                                 ": Unknown transaction parameter \"" + p + "\"");
        tpb.push_back(it->second);
    }
    return tpb;
}

// Does nothing when already active, and needs a connected database; Dataset::Open and
// Query::ExecQuery call it when their transaction is not active.
void Transaction::StartTransaction() {
    auto& t = *fImpl;
    if (t.tra)
        return;
    if (!t.db || !t.db->Connected())
        throw EDatabaseError(ShortName(t.componentPath) + ": Database not connected");
    auto& d = t.db->Impl();
    const auto tpb = ParameterBlock();
    auto st = d.Status();
    ITransaction* tra = d.att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    d.Check(st, t.componentPath);
    // Set only after the check, so a failed start leaves Active() false.
    t.tra = tra;
}

// Commit or rollback; either ends the transaction. A failure leaves it active.
void TransactionImpl::End(bool commit) {
    // Throws when not active, so a second Commit is an error rather than doing nothing.
    if (!tra)
        throw EDatabaseError(ShortName(componentPath) + ": Transaction is not active");
    auto& d = db->Impl();
    auto st = d.Status();
    if (commit)
        tra->commit(&st);
    else
        tra->rollback(&st);
    d.Check(st, componentPath);
    // Cleared only after success, which is what leaves a failed commit or rollback active.
    tra = nullptr;
}

void Transaction::Commit() {
    fImpl->End(true);
}

void Transaction::Rollback() {
    fImpl->End(false);
}

// ---------------------------------------------------------------------------------------------
// Dataset

void DatasetImpl::CloseCursor(bool quiet) {
    // The member is cleared before the close, so the dataset holds no cursor whatever the outcome.
    // quiet drops a close error, as Close paths and destructors need; otherwise the error is
    // thrown.
    if (!cursor)
        return;
    auto& d = db->Impl();
    auto st = d.Status();
    IResultSet* c = cursor;
    cursor = nullptr;
    c->close(&st);
    if (st.getState() & IStatus::STATE_ERRORS) {
        c->release();
        if (!quiet)
            RaiseStatus(*d.client, d.status, componentPath);
    }
}

// Decodes outBuf, just filled by fetchNext, into row with one Value per column; a set null flag
// gives monostate. A string slot is reused in place, which suits the unidirectional row that every
// fetch overwrites.
void DatasetImpl::ConvertRow(std::vector<Value>& row) {
    row.resize(columns.size());
    const unsigned char* buf = outBuf.data();
    auto& d = db->Impl();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        Value& v = row[i];
        std::int16_t isNull;
        std::memcpy(&isNull, buf + c.nullOffset, sizeof isNull);
        if (isNull) {
            v.emplace<std::monostate>();
            continue;
        }
        const unsigned char* p = buf + c.offset;
        auto setText = [&v](const char* s, std::size_t n) {
            if (auto* str = std::get_if<std::string>(&v))
                str->assign(s, n);
            else
                v.emplace<std::string>(s, n);
        };
        auto setInt = [&](std::int64_t x) {
            // A negative scale turns the integer into a fixed-point value read as a double: 12345
            // at scale -2 gives 123.45. A zero or positive scale keeps the raw integer.
            if (c.scale < 0) {
                // One division by an exact power of ten: 7 at scale -2 reads as 0.07 exactly
                // as the literal does, not a bit off as repeated divisions would make it.
                static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                     1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                     1e14, 1e15, 1e16, 1e17, 1e18};
                // Scales below -18 are divided by 1e18, the table's last entry.
                const int digits = std::min(-c.scale, 18);
                v = static_cast<double>(x) / kPowers[digits];
            } else {
                v = x;
            }
        };
        switch (c.type) {
            case kSqlShort: {
                std::int16_t x;
                std::memcpy(&x, p, sizeof x);
                setInt(x);
                break;
            }
            case kSqlLong: {
                std::int32_t x;
                std::memcpy(&x, p, sizeof x);
                setInt(x);
                break;
            }
            case kSqlInt64: {
                std::int64_t x;
                std::memcpy(&x, p, sizeof x);
                setInt(x);
                break;
            }
            // BOOLEAN reads as the int64 value 0 or 1.
            case kSqlBoolean:
                v = static_cast<std::int64_t>(*p != 0);
                break;
            case kSqlFloat: {
                float x;
                std::memcpy(&x, p, sizeof x);
                v = static_cast<double>(x);
                break;
            }
            case kSqlDouble:
            case kSqlDFloat: {
                double x;
                std::memcpy(&x, p, sizeof x);
                v = x;
                break;
            }
            case kSqlText: {
                // CHAR holds length bytes padded with blanks; trailing blanks are cut for every
                // character set except set 1.
                std::size_t n = c.length;
                if (c.charSet != 1)  // CHAR padding goes, except for binary text
                    while (n > 0 && p[n - 1] == ' ')
                        --n;
                setText(reinterpret_cast<const char*>(p), n);
                break;
            }
            case kSqlVarying: {
                // VARCHAR starts with a 2-byte length followed by the bytes.
                std::uint16_t n;
                std::memcpy(&n, p, sizeof n);
                setText(reinterpret_cast<const char*>(p + 2), n);
                break;
            }
            // Dates and times become text as DD.MM.YYYY, HH:MM:SS, or both for a timestamp, whose
            // date is followed by its time in the buffer; fractions of a second are dropped.
            case kSqlTypeDate:
            case kSqlTypeTime:
            case kSqlTimestamp: {
                unsigned y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0, fr = 0;
                ISC_DATE date = 0;
                ISC_TIME time = 0;
                if (c.type == kSqlTypeDate)
                    std::memcpy(&date, p, sizeof date);
                else if (c.type == kSqlTypeTime)
                    std::memcpy(&time, p, sizeof time);
                else {
                    std::memcpy(&date, p, sizeof date);
                    std::memcpy(&time, p + sizeof date, sizeof time);
                }
                char out[40];
                int len = 0;
                if (c.type != kSqlTypeTime)
                    d.client->util->decodeDate(date, &y, &mo, &dd);
                if (c.type != kSqlTypeDate)
                    d.client->util->decodeTime(time, &h, &mi, &s, &fr);
                if (c.type == kSqlTypeDate)
                    len = std::snprintf(out, sizeof out, "%02u.%02u.%04u", dd, mo, y);
                else if (c.type == kSqlTypeTime)
                    len = std::snprintf(out, sizeof out, "%02u:%02u:%02u", h, mi, s);
                else
                    len = std::snprintf(out, sizeof out, "%02u.%02u.%04u %02u:%02u:%02u", dd, mo, y,
                                        h, mi, s);
                // A negative snprintf result gives empty text.
                setText(out, static_cast<std::size_t>(std::max(len, 0)));
                break;
            }
            // The column holds a blob id. The whole blob is read in 16 KiB segments under the
            // dataset's transaction and stored as one string.
            case kSqlBlob: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                auto st = d.Status();
                IBlob* blob = d.att->openBlob(&st, tr->Impl().tra, &id, 0, nullptr);
                d.Check(st, componentPath);
                std::string data;
                char chunk[16384];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    // RESULT_SEGMENT means the buffer took only part of a segment, and the rest
                    // comes with the next call, so both results keep reading; any other result
                    // stops the loop.
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
                        data.append(chunk, got);
                        continue;
                    }
                    break;
                }
                // On a read error the blob is released and the error thrown, with the row only
                // partly converted.
                const bool failed = st.getState() & IStatus::STATE_ERRORS;
                if (failed) {
                    blob->release();
                    RaiseStatus(*d.client, d.status, componentPath);
                }
                blob->close(&st);
                if (st.getState() & IStatus::STATE_ERRORS)
                    blob->release();
                v = std::move(data);
                break;
            }
            default:
                // A type not handled above reads as null.
                v.emplace<std::monostate>();
                break;
        }
    }
}

// Fetches the next row from the server into `row`; false at the end of the result.
bool DatasetImpl::FetchOne(std::vector<Value>& row) {
    // Returns false without a server call once the end has been seen, or when there is no cursor.
    if (fetchedAll || !cursor)
        return false;
    auto& d = db->Impl();
    auto st = d.Status();
    const int r = cursor->fetchNext(&st, outBuf.data());
    if (st.getState() & IStatus::STATE_ERRORS)
        RaiseStatus(*d.client, d.status, componentPath);
    // Any result other than RESULT_OK marks the result set as finished; the cursor itself stays
    // open until Close.
    if (r != IStatus::RESULT_OK) {
        fetchedAll = true;
        return false;
    }
    ConvertRow(row);
    return true;
}

Dataset::Dataset(Database& db, Transaction& tr, std::string componentPath, std::string selectSQL)
    : fImpl(std::make_unique<DatasetImpl>()) {
    // The parameters are parsed once here; registering lets Database::Close drop this dataset's
    // cursor and statement.
    fImpl->Init(db, tr, std::move(componentPath), std::move(selectSQL));
    db.Impl().datasets.push_back(fImpl.get());
}

Dataset::~Dataset() {
    auto& s = *fImpl;
    if (!s.db)
        return;
    // Run only while the database exists; otherwise its destructor has already closed everything.
    s.CloseCursor(true);
    s.prepared.Release();
    Unregister(s.db->Impl().datasets, fImpl.get());
}

const std::string& Dataset::SelectSQL() const {
    return fImpl->text;
}

void Dataset::SetParamInt(const std::string& name, std::int32_t value) {
    auto& s = *fImpl;
    // Allowed only while closed; the value is bound at the next Open.
    if (s.active)
        throw EDatabaseError(ShortName(s.componentPath) +
                             ": Cannot perform this operation on an open dataset");
    SetParam(s.paramNames, s.paramValues, s.componentPath, name, value);
}

// Does nothing when active. Otherwise it starts the transaction if needed, prepares and describes
// the fields on the first open only, binds the parameters, opens a cursor and fetches the first
// row, so Eof() is right at once.
void Dataset::Open() {
    auto& s = *fImpl;
    if (s.active)
        return;
    if (!s.db || !s.db->Connected())
        throw EDatabaseError(ShortName(s.componentPath) + ": Database not connected");
    auto& d = s.db->Impl();
    if (!s.tr->Active())
        s.tr->StartTransaction();
    ITransaction* tra = s.tr->Impl().tra;
    if (!s.prepared.stmt) {
        Prepare(d, tra, s.componentPath, s.preparedText, s.paramNames, s.prepared);
        // Fields named by their aliases; a name already taken gets the first free number.
        auto st = d.Status();
        IMessageMetadata* m = s.prepared.outMeta;
        const unsigned n = m->getCount(&st);
        s.fields.clear();
        s.columns.clear();
        for (unsigned i = 0; i < n; ++i) {
            Column c;
            // The nullable bit is cleared here; nullability goes to FieldDef::required instead.
            c.type = m->getType(&st, i) & ~1u;
            c.subType = m->getSubType(&st, i);
            c.scale = m->getScale(&st, i);
            c.length = m->getLength(&st, i);
            c.charSet = m->getCharSet(&st, i);
            c.offset = m->getOffset(&st, i);
            c.nullOffset = m->getNullOffset(&st, i);
            FieldDef f;
            const char* alias = m->getAlias(&st, i);
            // The alias is used when it is not empty, otherwise the field name. Two columns called
            // PRICE give PRICE and PRICE1, and a third gives PRICE2.
            std::string name = alias && *alias ? alias : m->getField(&st, i);
            auto taken = [&s](const std::string& x) {
                return std::any_of(s.fields.begin(), s.fields.end(),
                                   [&](const FieldDef& e) { return e.name == x; });
            };
            if (taken(name)) {
                for (int k = 1;; ++k)
                    if (!taken(name + std::to_string(k))) {
                        name += std::to_string(k);
                        break;
                    }
            }
            f.name = std::move(name);
            f.required = !m->isNullable(&st, i);
            switch (c.type) {
                case kSqlShort:
                    // An integer with a negative scale is reported as Numeric, and ConvertRow
                    // returns it as a double.
                    f.type = c.scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
                    break;
                case kSqlLong:
                    f.type = c.scale < 0 ? FieldType::Numeric : FieldType::Integer;
                    break;
                case kSqlInt64:
                    f.type = c.scale < 0 ? FieldType::Numeric : FieldType::BigInt;
                    break;
                case kSqlBoolean:
                    // BOOLEAN is reported as SmallInt.
                    f.type = FieldType::SmallInt;
                    break;
                case kSqlFloat:
                    f.type = FieldType::Float;
                    break;
                case kSqlDouble:
                case kSqlDFloat:
                    f.type = FieldType::Double;
                    break;
                case kSqlTypeDate:
                case kSqlTypeTime:
                case kSqlTimestamp:
                    f.type = FieldType::DateTime;
                    break;
                case kSqlBlob:
                    f.type = FieldType::Blob;
                    break;
                default: {
                    f.type = FieldType::Text;
                    // The text size is in characters: the byte length is divided by 4 for
                    // character set 4, by 3 for set 3 and by 1 otherwise, so 80 bytes in set 4
                    // give 20.
                    const unsigned bytesPerChar = c.charSet == 4 ? 4 : c.charSet == 3 ? 3 : 1;
                    f.size = static_cast<int>(c.length / bytesPerChar);
                }
            }
            f.scale = c.scale < 0 ? -c.scale : 0;
            s.fields.push_back(std::move(f));
            s.columns.push_back(c);
        }
        s.outBuf.assign(m->getMessageLength(&st), 0);
        // All the metadata calls share st and are checked once here; on error the statement is
        // released, so the next Open prepares it again.
        if (st.getState() & IStatus::STATE_ERRORS) {
            s.prepared.Release();
            RaiseStatus(*d.client, d.status, s.componentPath);
        }
    }
    // The current parameter values are bound at every open, so a SetParamInt between Close and
    // Open takes effect.
    BindInts(s.prepared, s.paramValues);
    auto st = d.Status();
    s.cursor = s.prepared.stmt->openCursor(
        &st, tra, s.prepared.inMeta, s.prepared.inBuf.empty() ? nullptr : s.prepared.inBuf.data(),
        s.prepared.outMeta, 0);
    d.Check(st, s.componentPath);
    s.active = true;
    s.fetchedAll = false;
    s.moved = false;
    s.current = 0;
    // Buffered mode starts again with no rows; unidirectional mode keeps one slot that every fetch
    // overwrites.
    if (!s.unidirectional)
        s.rows.clear();
    else
        s.rows.resize(1);
    try {
        if (s.unidirectional) {
            s.eof = !s.FetchOne(s.rows[0]);
        } else {
            std::vector<Value> row;
            s.eof = !s.FetchOne(row);
            if (!s.eof)
                s.rows.push_back(std::move(row));
        }
    } catch (...) {
        // A failing first fetch closes the cursor and leaves the dataset inactive before the error
        // goes on.
        s.CloseCursor(true);
        s.active = false;
        throw;
    }
    // recNo is 1 on the first row and 0 for an empty result.
    s.recNo = s.eof ? 0 : 1;
}

// Does nothing when inactive. The state is reset before the cursor is closed, so a close error
// still leaves the dataset closed; without a connection, Database::Close has already dropped the
// cursor.
void Dataset::Close() {
    auto& s = *fImpl;
    if (!s.active)
        return;
    s.active = false;
    s.eof = true;
    s.recNo = 0;
    s.rows.clear();
    if (s.db && s.db->Connected())
        s.CloseCursor(false);
}

bool Dataset::Active() const {
    return fImpl->active;
}
const std::vector<FieldDef>& Dataset::Fields() const {
    return fImpl->fields;
}

// An exact, case-sensitive match on the names made in Open; -1 when the name is absent or before
// the first open.
int Dataset::FieldIndex(const std::string& name) const {
    const auto& f = fImpl->fields;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Buffered: back to row 0 with no server call. Unidirectional: allowed only before the first Next,
// when the current row is already the first.
void Dataset::First() {
    auto& s = *fImpl;
    if (!s.active)
        RaiseClosed(s.componentPath);
    if (s.unidirectional) {
        if (s.moved)
            throw EDatabaseError(ShortName(s.componentPath) +
                                 ": Operation not allowed on a unidirectional dataset");
        return;
    }
    s.current = 0;
    s.eof = s.rows.empty();
    s.recNo = s.eof ? 0 : 1;
}

// Does nothing at eof. Buffered rows already fetched, as after First or Locate, are walked before
// the cursor is asked for more.
void Dataset::Next() {
    auto& s = *fImpl;
    if (!s.active)
        RaiseClosed(s.componentPath);
    if (s.eof)
        return;
    s.moved = true;
    if (s.unidirectional) {
        if (s.FetchOne(s.rows[0]))
            ++s.recNo;
        else
            s.eof = true;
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

// Searches the buffered rows from the start, fetching more as needed, and stops at the first row
// whose field is not null and equals key as an int64. With no match, every row has been fetched,
// the position is unchanged, and it returns false.
bool Dataset::Locate(const std::string& field, std::int64_t key) {
    auto& s = *fImpl;
    if (!s.active)
        RaiseClosed(s.componentPath);
    const int idx = FieldIndex(field);
    if (idx < 0)
        throw EDatabaseError(ShortName(s.componentPath) + ": Field '" + field + "' not found");
    if (s.unidirectional)
        throw EDatabaseError(ShortName(s.componentPath) +
                             ": Operation not allowed on a unidirectional dataset");
    for (std::size_t i = 0;; ++i) {
        if (i == s.rows.size()) {
            std::vector<Value> row;
            if (!s.FetchOne(row))
                return false;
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

// Empty when there is no current row, as for an empty result. After Next reaches eof, the last row
// stays current because recNo is kept.
const std::vector<Value>& Dataset::CurrentRow() const {
    auto& s = *fImpl;
    if (!s.active)
        RaiseClosed(s.componentPath);
    static const std::vector<Value> kEmpty;
    if (s.rows.empty() || s.recNo == 0)
        return kEmpty;
    return s.unidirectional ? s.rows[0] : s.rows[s.current];
}

const Value& Dataset::FieldValue(int index) const {
    auto& s = *fImpl;
    const auto& row = CurrentRow();
    // The index is checked against the field list, not the row, so an index out of range throws
    // even when there is no row.
    if (index < 0 || index >= static_cast<int>(s.fields.size()))
        throw EDatabaseError(ShortName(s.componentPath) + ": Field index out of range");
    static const Value kNull;
    if (row.empty())
        return kNull;  // no current row: every field reads as empty
    return row[static_cast<std::size_t>(index)];
}

std::int64_t Dataset::FieldAsInteger(const std::string& name) const {
    const int idx = FieldIndex(name);
    if (idx < 0)
        throw EDatabaseError(ShortName(fImpl->componentPath) + ": Field '" + name + "' not found");
    return ValueAsInt64(FieldValue(idx));
}

std::string Dataset::FieldAsString(const std::string& name) const {
    const int idx = FieldIndex(name);
    if (idx < 0)
        throw EDatabaseError(ShortName(fImpl->componentPath) + ": Field '" + name + "' not found");
    return ValueAsString(FieldValue(idx));
}

// Allowed only while closed; takes effect at the next Open.
void Dataset::SetUnidirectional(bool on) {
    auto& s = *fImpl;
    if (s.active)
        throw EDatabaseError(ShortName(s.componentPath) +
                             ": Cannot perform this operation on an open dataset");
    s.unidirectional = on;
}

// ---------------------------------------------------------------------------------------------
// Query

Query::Query(Database& db, Transaction& tr, std::string componentPath, std::string sql)
    : fImpl(std::make_unique<QueryImpl>()) {
    fImpl->Init(db, tr, std::move(componentPath), std::move(sql));
    // Registering lets Database::Close release this query's statement.
    db.Impl().queries.push_back(fImpl.get());
}

Query::~Query() {
    auto& q = *fImpl;
    if (!q.db)
        return;
    q.prepared.Release();
    Unregister(q.db->Impl().queries, fImpl.get());
}

const std::string& Query::SQL() const {
    return fImpl->text;
}

void Query::SetParamInt(const std::string& name, std::int32_t value) {
    auto& q = *fImpl;
    // Unlike Dataset, this is allowed at any time; the value is bound at the next ExecQuery.
    SetParam(q.paramNames, q.paramValues, q.componentPath, name, value);
}

// Prepares on first use, binds the parameters and executes with no output message, then commits
// when autoCommit is on. The commit ends the transaction, so the next ExecQuery or Open on it
// starts a new one.
void Query::ExecQuery() {
    auto& q = *fImpl;
    if (!q.db || !q.db->Connected())
        throw EDatabaseError(ShortName(q.componentPath) + ": Database not connected");
    auto& d = q.db->Impl();
    if (!q.tr->Active())
        q.tr->StartTransaction();
    ITransaction* tra = q.tr->Impl().tra;
    if (!q.prepared.stmt)
        Prepare(d, tra, q.componentPath, q.preparedText, q.paramNames, q.prepared);
    BindInts(q.prepared, q.paramValues);
    auto st = d.Status();
    q.prepared.stmt->execute(&st, tra, q.prepared.inMeta,
                             q.prepared.inBuf.empty() ? nullptr : q.prepared.inBuf.data(), nullptr,
                             nullptr);
    // A failure goes to the caller with the transaction left as it is.
    d.Check(st, q.componentPath);
    if (q.autoCommit)
        q.tr->Commit();
}

void Query::SetAutoCommit(bool on) {
    // Takes effect at the next ExecQuery.
    fImpl->autoCommit = on;
}

}  // namespace rm::fb
