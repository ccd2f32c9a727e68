/*
 * Lets benchmarks drive the Firebird client directly, beneath the program's data layer, and prints
 * the results. BareDb attaches with the program's own parameter block; BareFetch and
 * BareUpdateLoop prepare statements on that attachment through Prepared, which fills integer
 * parameters into a raw message buffer. BareScalar reads one number from a query. MedianMs,
 * RunSideBySide and Line time the work and compare it. WorkingDir, FillSql, GoodsInListOrder and
 * BenchServer set up the database, the connection file and the server the runs use.
 */
#include "bench/BareLoops.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "data/fb/FbAccess.h"
#include "form/Components.h"
#include "form/Statements.h"
#include "tests/support/BareClient.h"
#include "tests/support/HostMachine.h"
#include "tests/support/TestFiles.h"

namespace rm::bench {

using namespace Firebird;

namespace {

using test::bare::Master;
using test::bare::Status;

// The window's transaction parameters: read committed, record versions, no wait.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_nowait,
                                  isc_tpb_rec_version, isc_tpb_read_committed};
// Differs from kReadTpb only in allowing writes; BareUpdateLoop starts one such transaction per
// item.
const unsigned char kWriteTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait,
                                   isc_tpb_rec_version, isc_tpb_read_committed};

// The integer parameters of a prepared statement, set in a message buffer of its own layout.
struct Prepared {
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned char> outBuf;
    // Parallel to inTypes: entry i holds parameter i's offset in inBuf, and inTypes holds its type
    // with the nullable bit cleared.
    std::vector<unsigned> inOffsets;
    std::vector<unsigned> inTypes;

    // Prepares in a short read transaction that is committed at once; the statement is used later
    // under other transactions. If it throws, stmt and the metadata may already be set, so the
    // caller must call Release.
    void Prepare(IAttachment* att, std::string sql, bool withOutput, bool builtLayout = false) {
        fb::PrepareParameterText(sql);
        Status st;
        ITransaction* tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        st.Check("start transaction");
        // The 3 is the SQL dialect.
        stmt = att->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), 3,
                            IStatement::PREPARE_PREFETCH_METADATA);
        st.Check("prepare");
        tra->commit(&st);
        st.Check("commit");
        inMeta = stmt->getInputMetadata(&st);
        st.Check("input metadata");
        // Takes only the parameter count from the statement and releases its metadata. It then
        // declares every parameter as a nullable 64-bit integer with scale 0, so SQL_INT64 + 1
        // sets the nullable bit.
        if (builtLayout) {
            // The layer's layout (nullable 64-bit integers), built here instead of taken from
            // the statement.
            const unsigned count = inMeta->getCount(&st);
            inMeta->release();
            IMetadataBuilder* b = Master()->getMetadataBuilder(&st, count);
            st.Check("metadata builder");
            for (unsigned i = 0; i < count; ++i) {
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(std::int64_t));
                b->setScale(&st, i, 0);
            }
            inMeta = b->getMetadata(&st);
            b->release();
            st.Check("built metadata");
        }
        inBuf.assign(inMeta->getMessageLength(&st), 0);
        const unsigned n = inMeta->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            // Clearing bit 0 drops the nullable flag, so SQL_INT64 + 1 compares as SQL_INT64. Only
            // 32-bit and 64-bit integer parameters are accepted.
            const unsigned type = inMeta->getType(&st, i) & ~1u;
            if (type != SQL_LONG && type != SQL_INT64) {
                throw std::runtime_error("parameter " + std::to_string(i) + " is not an integer");
            }
            // The null indicators stay 0: the buffer starts zeroed.
            inOffsets.push_back(inMeta->getOffset(&st, i));
            inTypes.push_back(type);
        }
        // The status is checked once after the loop, so a failure in getType or getOffset is
        // reported here under "input layout".
        st.Check("input layout");
        if (withOutput) {
            outMeta = stmt->getOutputMetadata(&st);
            st.Check("output metadata");
            outBuf.assign(outMeta->getMessageLength(&st), 0);
        }
    }

    // Writes 8 bytes into a 64-bit slot and 4 into a 32-bit one. An index past the parameter count
    // throws from at().
    void SetInt(std::size_t index, std::int32_t value) {
        if (inTypes.at(index) == SQL_INT64) {
            const std::int64_t wide = value;
            std::memcpy(inBuf.data() + inOffsets.at(index), &wide, sizeof wide);
        } else {
            std::memcpy(inBuf.data() + inOffsets.at(index), &value, sizeof value);
        }
    }

    // Can be called more than once: the pointers are cleared, so a second call does nothing. A
    // failed free is ignored.
    void Release() {
        if (outMeta) {
            outMeta->release();
        }
        if (inMeta) {
            inMeta->release();
        }
        if (stmt) {
            Status st;
            stmt->free(&st);
        }
        outMeta = inMeta = nullptr;
        stmt = nullptr;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

BareDb::BareDb(const std::string& target) {
    // The parameter block is built from the lines of sql::kDBParams, as the program's own
    // connection does.
    const auto dpb = fb::AttachParameterBlock(ParamLines(sql::kDBParams));
    Status st;
    fAtt = Master()->getDispatcher()->attachDatabase(&st, target.c_str(),
                                                     static_cast<unsigned>(dpb.size()), dpb.data());
    st.Check("attach");
}

BareDb::~BareDb() {
    if (fAtt) {
        Status st;
        fAtt->detach(&st);  // a failed detach is of no interest to a benchmark ending anyway
    }
}

// att is borrowed from the BareDb, which must outlive this object.
struct BareFetch::Impl {
    IAttachment* att;
    Prepared p;
};

// If Prepare throws, the destructor never runs, so the half-prepared statement and Impl are freed
// here before rethrowing.
BareFetch::BareFetch(BareDb& db, std::string sql) : fImpl(new Impl{db.Attachment(), {}}) {
    try {
        fImpl->p.Prepare(fImpl->att, std::move(sql), true);
    } catch (...) {
        fImpl->p.Release();
        delete fImpl;
        throw;
    }
}

BareFetch::~BareFetch() {
    fImpl->p.Release();
    delete fImpl;
}

// Each call binds param as parameter 0 and opens the cursor in its own read transaction. It
// fetches every row into outBuf and counts them, then commits. The loop also stops on an error,
// which the following Check reports.
int BareFetch::Run(std::int32_t param) {
    Prepared& p = fImpl->p;
    p.SetInt(0, param);
    Status st;
    ITransaction* tra = fImpl->att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    st.Check("start transaction");
    IResultSet* rs = p.stmt->openCursor(&st, tra, p.inMeta, p.inBuf.data(), p.outMeta, 0);
    st.Check("open cursor");
    int rows = 0;
    while (rs->fetchNext(&st, p.outBuf.data()) == IStatus::RESULT_OK) {
        ++rows;
    }
    st.Check("fetch");
    rs->close(&st);
    st.Check("close cursor");
    tra->commit(&st);
    st.Check("commit");
    return rows;
}

// Binds newRate, the item id and sourceRate as parameters 0, 1 and 2 of sql. Each item runs and
// commits in its own write transaction, and afterItem is called after that commit. The result sums
// the affected records: three ids matching one row each give 3.
int BareUpdateLoop(BareDb& db, std::string sql, std::int32_t newRate, std::int32_t sourceRate,
                   const std::vector<std::int32_t>& itemIds, bool builtLayout,
                   const std::function<void()>& afterItem) {
    Prepared p;
    int done = 0;
    try {
        p.Prepare(db.Attachment(), std::move(sql), false, builtLayout);
        Status st;
        for (const std::int32_t id : itemIds) {
            p.SetInt(0, newRate);
            p.SetInt(1, id);
            p.SetInt(2, sourceRate);
            ITransaction* tra = db.Attachment()->startTransaction(&st, sizeof kWriteTpb, kWriteTpb);
            st.Check("start transaction");
            p.stmt->execute(&st, tra, p.inMeta, p.inBuf.data(), nullptr, nullptr);
            st.Check("execute");
            const auto rows = p.stmt->getAffectedRecords(&st);
            st.Check("affected rows");
            tra->commit(&st);
            st.Check("commit");
            done += static_cast<int>(rows);
            if (afterItem) {
                afterItem();
            }
        }
    } catch (...) {
        p.Release();
        throw;
    }
    p.Release();
    return done;
}

std::int64_t BareScalar(BareDb& db, const std::string& sql) {
    Status st;
    ITransaction* tra = db.Attachment()->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    st.Check("start transaction");
    // A text length of 0 tells the client the SQL text is zero-terminated.
    IStatement* stmt = db.Attachment()->prepare(&st, tra, 0, sql.c_str(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    st.Check("prepare");
    IMessageMetadata* meta = stmt->getOutputMetadata(&st);
    st.Check("output metadata");
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    const unsigned type = meta->getType(&st, 0) & ~1u;
    const unsigned offset = meta->getOffset(&st, 0);
    IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    st.Check("open cursor");
    std::int64_t value = 0;
    // Only the first row's first column is read. With no row the result stays 0.
    if (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        if (type == SQL_INT64) {
            std::memcpy(&value, buf.data() + offset, sizeof value);
        } else if (type == SQL_LONG) {
            std::int32_t v = 0;
            std::memcpy(&v, buf.data() + offset, sizeof v);
            value = v;
        } else {
            throw std::runtime_error("the first column is not an integer");
        }
    }
    st.Check("fetch");
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    st.Check("commit");
    return value;
}

// ---------------------------------------------------------------------------------------------

double MedianMs(int runs, const std::function<void()>& fn, bool warmUp) {
    if (warmUp) {
        fn();
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        times.push_back(MsSince(start));
    }
    return Median(std::move(times));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Takes the upper of the two middle values for an even count: {1, 2, 3, 4} gives index 2, the
    // value 3.
    return values[values.size() / 2];
}

// The order swaps each round, baseline first on even rounds, so neither side always runs first.
// Each ratio is subject over baseline: 12 ms against 10 ms gives 1.2.
SideBySide RunSideBySide(int rounds, const std::function<double()>& subject,
                         const std::function<double()>& baseline) {
    SideBySide r;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            r.baseline.push_back(baseline());
            r.subject.push_back(subject());
        } else {
            r.subject.push_back(subject());
            r.baseline.push_back(baseline());
        }
        r.ratios.push_back(r.subject.back() / r.baseline.back());
    }
    return r;
}

// Opens the program's own goods list for the given rate and collects ItemID in the order that list
// returns the rows.
std::vector<std::int32_t> GoodsInListOrder(const std::string& target, std::int32_t rate) {
    RatemendComponents c;
    c.Database.SetDBName(target);
    c.Database.Open();
    c.dsListItems.SetParamInt("NdsID", rate);
    c.dsListItems.Open();
    std::vector<std::int32_t> ids;
    for (; !c.dsListItems.Eof(); c.dsListItems.Next()) {
        ids.push_back(static_cast<std::int32_t>(c.dsListItems.FieldAsInteger("ItemID")));
    }
    c.dsListItems.Close();
    c.Database.Close();
    return ids;
}

std::string Fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Writes Net/ConnectionInfo.ini under dir naming dbPath, then makes dir the current folder. The
// destructor returns to the former folder and ignores any error.
WorkingDir::WorkingDir(const std::string& dir, const std::string& dbPath)
    : fOld(std::filesystem::current_path()) {
    rmtest::WriteBytes(dir + "/Net/ConnectionInfo.ini",
                       rmtest::SystemBytes("[Connect]\nDatabase=" + dbPath + "\n"));
    std::filesystem::current_path(rmtest::PathOf(dir));
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(fOld, ec);
}

// Makes rates 0, 10 and 20, 50 groups and goods 1 to rateZeroGoods + otherGoods. The first
// rateZeroGoods goods take rate 0 and the rest rate 10. Good i goes to group mod(i, 50) + 1, so
// good 50 goes to group 1 and good 1 to group 2.
std::string FillSql(int rateZeroGoods, int otherGoods) {
    return "insert into \"dcNds\" (\"NdsID\", \"Name\", \"Tax\") values (0, 'Без НДС', 0);\n"
           "insert into \"dcNds\" (\"NdsID\", \"Name\", \"Tax\") values (10, 'НДС 10%', 10);\n"
           "insert into \"dcNds\" (\"NdsID\", \"Name\", \"Tax\") values (20, 'НДС 20%', 20);\n"
           "execute block as declare i integer = 1; begin while (i <= 50) do begin "
           "insert into \"dcItemsGrps\" (\"ItemsGrpID\", \"Name\") values (:i, 'Группа товаров "
           "№ ' || :i); i = i + 1; end end;\n"
           "execute block as declare i integer = 1; begin while (i <= " +
           std::to_string(rateZeroGoods + otherGoods) +
           ") do begin "
           "insert into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", \"NdsID\", "
           "\"ItemsGrpID\", \"UnitID\") values (:i, 'Товар ' || :i, 'Товар ' || :i || ', "
           "полное наименование для чека и накладной', iif(:i <= " +
           std::to_string(rateZeroGoods) + ", 0, 10), mod(:i, 50) + 1, 1); i = i + 1; end end;\n";
}

// Only goals written as "<= X" get a verdict: a ratio of 1.2 against "<= 1.5" is "met". Any other
// goal gives an empty string and no verdict is printed.
std::string Verdict(double value, const char* goal) {
    if (std::strncmp(goal, "<= ", 3) != 0) {
        return "";
    }
    return value <= std::atof(goal + 3) ? "met" : "NOT MET";
}

void Line(const std::string& what, const std::string& a, double aMs, const std::string& b,
          double bMs, const char* goal) {
    const double ratio = aMs / bMs;
    const std::string verdict = Verdict(ratio, goal);
    std::printf("%s: %s %s ms, %s %s ms, ratio %s (goal %s)%s%s\n", what.c_str(), a.c_str(),
                Fixed(aMs).c_str(), b.c_str(), Fixed(bMs).c_str(), Fixed(ratio, 2).c_str(), goal,
                verdict.empty() ? "" : ": ", verdict.c_str());
}

// A named host is used as given. Otherwise the private server is started by script on
// RM_BENCH_SERVER_PORT, and only then does the destructor stop it again. stdout is flushed first
// so earlier output is not mixed with the script's.
BenchServer::BenchServer(const std::string& named) : fHost(named) {
    if (!fHost.empty()) {
        return;
    }
    const std::string port = std::to_string(RM_BENCH_SERVER_PORT);
    const std::string command = std::string(RM_SOURCE_DIR) + "/scripts/test-server.sh start " +
                                RM_BENCH_SERVER_DIR + " " + port;
    std::fflush(stdout);
    if (test::RunOnHost(command) != 0) {
        throw std::runtime_error("cannot start the private server: " + command);
    }
    fStarted = true;
    fHost = "localhost/" + port;
}

BenchServer::~BenchServer() {
    if (fStarted) {
        const std::string command = std::string(RM_SOURCE_DIR) + "/scripts/test-server.sh stop " +
                                    RM_BENCH_SERVER_DIR + " " +
                                    std::to_string(RM_BENCH_SERVER_PORT);
        if (test::RunOnHost(command) != 0) {
            std::fprintf(stderr, "could not stop the private server: %s\n", command.c_str());
        }
    }
}

// Gives the "host:path" form, with the path as test::HostPath maps it.
std::string BenchServer::Target(const std::string& path) const {
    return fHost + ":" + test::HostPath(path);
}

void Expect(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("unexpected: " + what);
    }
}

}  // namespace rm::bench
