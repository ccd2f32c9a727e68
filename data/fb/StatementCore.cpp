// The statement part of a dataset and of the update statement: the text with placeholders,
// parameters set by name, the statement prepared once per connection in dialect 3 with an
// input message of 64-bit integers, and the values bound by position before each request.
#include <algorithm>
#include <cstring>

#include "data/fb/ParameterText.h"
#include "data/fb/internal/Impl.h"

namespace rm::fb::detail {

using namespace Firebird;

namespace {

// Prepares sql on the connection's attachment within tra; a failing call raises through the
// status, so nothing half-made is returned. Every placeholder is described as a nullable 64-bit
// integer with scale 0, whatever its column's type.
Prepared Prepare(const DatabaseImpl& d, ITransaction* tra, const std::string& path,
                 const std::string& sql, std::size_t paramCount) {
    auto st = d.StatusFor(path);
    Prepared p;
    p.stmt =
        Ref<IStatement>(d.att->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.c_str(),
                                       SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
    p.outMeta = Ref<IMessageMetadata>(p.stmt->getOutputMetadata(&st));
    // With no placeholders, inMeta stays empty and inBuf stays empty, so InData yields null as the
    // request's input.
    if (paramCount == 0) {
        return p;
    }
    const auto count = static_cast<unsigned>(paramCount);
    Ref<IMetadataBuilder> builder(d.client->master->getMetadataBuilder(&st, count));
    for (unsigned i = 0; i < count; ++i) {
        builder->setType(&st, i, SQL_INT64 + 1);  // nullable
        builder->setLength(&st, i, sizeof(std::int64_t));
        builder->setScale(&st, i, 0);
    }
    p.inMeta = Ref<IMessageMetadata>(builder->getMetadata(&st));
    // The buffer is zero-filled, so a placeholder Bind never reaches goes out as a non-null 0.
    p.inBuf.assign(p.inMeta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < count; ++i) {
        // Offsets are read once here, so Bind copies bytes without asking the metadata again.
        p.inOffsets.push_back(p.inMeta->getOffset(&st, i));
        p.inNullOffsets.push_back(p.inMeta->getNullOffset(&st, i));
    }
    return p;
}

}  // namespace

void Prepared::Bind(const std::vector<std::int64_t>& values) {
    const std::int16_t notNull = 0;
    // Stops at the shorter of placeholders and values; for example, 3 placeholders with 2 values
    // leaves the third at its previous contents.
    for (std::size_t i = 0; i < inOffsets.size() && i < values.size(); ++i) {
        std::memcpy(inBuf.data() + inOffsets[i], &values[i], sizeof(std::int64_t));
        // A null indicator of 0 marks the value as present; nothing here ever sends NULL.
        std::memcpy(inBuf.data() + inNullOffsets[i], &notNull, sizeof notNull);
    }
}

StatementCore::StatementCore(Database& database, Transaction& transaction, std::string path,
                             std::string sql)
    : db(&Access::Of(database)),
      tr(&Access::Of(transaction)),
      componentPath(std::move(path)),
      text(std::move(sql)),
      preparedText(text) {
    paramNames = PrepareParameterText(preparedText);
    paramValues.assign(paramNames.size(), 0);
    // Registered so that closing the connection can reach this statement through the list.
    db->statements.push_back(this);
}

StatementCore::~StatementCore() {
    if (!db) {
        return;
    }
    auto& list = db->statements;
    // Leaves the connection's list so a later close never reaches a destroyed statement.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void StatementCore::SetParam(const std::string& name, std::int64_t value) {
    bool found = false;
    // Each entry equal to name is set, so a name listed twice takes the value in both positions.
    for (std::size_t i = 0; i < paramNames.size(); ++i) {
        if (paramNames[i] == name) {
            paramValues[i] = value;
            found = true;
        }
    }
    if (!found) {
        RaiseDatabaseError(componentPath, "Parameter \"" + name + "\" not found");
    }
}

ITransaction* StatementCore::Begin() {
    if (!db || !db->Connected()) {
        RaiseDatabaseError(componentPath, "Database not connected");
    }
    // Start does nothing when the transaction is already active.
    tr->Start();
    ITransaction* tra = tr->tra.Get();
    if (!prepared.stmt) {
        // Prepared into a local and kept only after Described succeeds; if either throws, prepared
        // stays empty and the next Begin prepares again.
        Prepared fresh = Prepare(*db, tra, componentPath, preparedText, paramNames.size());
        Described(fresh);
        prepared = std::move(fresh);
    }
    // Bound before every request, so SetParam calls since the last request take effect.
    prepared.Bind(paramValues);
    return tra;
}

void StatementCore::Disconnected() noexcept {
    // Dropping the references empties stmt, so the next Begin prepares in the new connection.
    prepared = Prepared();
}

}  // namespace rm::fb::detail
