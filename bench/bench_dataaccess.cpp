// The data-access layer against a bare loop over the client library's OO API, in the same run
// and on the same database:
//   1. the goods query of one rate holding 100,000 goods, fetched to the end (goal: layer/bare
//   <= 1.3);
//   2. 10,000 executions of the update statement, each with a full commit (goal: <= 1.1).
// Prints figures and ratios; does not judge them.
//
// Usage: bench_dataaccess [server-prefix]   e.g. "localhost/30551" to go through a server
// (default: the embedded engine).
#include <dlfcn.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/fb/FbAccess.h"
#include "form/Components.h"
#include "form/Statements.h"
#include "tests/support/TestDb.h"

namespace {

using namespace rm;
using Clock = std::chrono::steady_clock;
using namespace Firebird;

constexpr int kGoods = 100000;
constexpr int kUpdates = 10000;
constexpr int kRounds = 3;

// Runs f kRounds times and returns the fastest wall time in seconds, so outside noise can only
// lengthen the runs it does not keep; e.g. runs of 1.2, 1.0 and 1.1 s give 1.0. Because f runs
// several times, any counter it fills must be reset inside it.
double Seconds(const std::function<void()>& f) {
    double best = 1e100;
    for (int i = 0; i < kRounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// ---- the bare baseline ----------------------------------------------------------------------

struct Bare {
    IMaster* master;
    IStatus* raw;
    CheckStatusWrapper st;
    IAttachment* att = nullptr;

    // Members initialise in declaration order, so master is set before raw asks it for a status
    // and raw before st wraps it. The client library is loaded at run time and the master
    // interface taken from it.
    Bare()
        : master(reinterpret_cast<IMaster* (*)()>(
              dlsym(dlopen("libfbclient.so.2", RTLD_NOW), "fb_get_master_interface"))()),
          raw(master->getStatus()),
          st(raw) {}
    // Called after each client call: any error recorded in st prints the formatted status and ends
    // the process.
    void Check() {
        if (st.getState() & IStatus::STATE_ERRORS) {
            char buf[1024];
            master->getUtilInterface()->formatStatus(buf, sizeof buf, raw);
            std::fprintf(stderr, "bare: %s\n", buf);
            std::exit(1);
        }
    }
    // Builds the attach block from the same parameter lines the layer uses, so both connections
    // attach with the same settings.
    void Attach(const std::string& target) {
        const auto dpb = fb::AttachParameterBlock(ParamLines(sql::kDBParams));
        att = master->getDispatcher()->attachDatabase(
            &st, target.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
        Check();
    }
    // Read committed with record versions and no wait; write selects a writable transaction,
    // otherwise a read-only one.
    ITransaction* Start(bool write) {
        const unsigned char tpb[] = {
            isc_tpb_version3, static_cast<unsigned char>(write ? isc_tpb_write : isc_tpb_read),
            isc_tpb_nowait, isc_tpb_rec_version, isc_tpb_read_committed};
        ITransaction* t = att->startTransaction(&st, sizeof tpb, tpb);
        Check();
        return t;
    }
    // Builds input metadata for n 32-bit integers; the odd type SQL_LONG + 1 marks each as
    // nullable, so each has a null indicator the caller must clear.
    IMessageMetadata* IntParams(unsigned n) {
        IMetadataBuilder* b = master->getMetadataBuilder(&st, n);
        for (unsigned i = 0; i < n; ++i) {
            b->setType(&st, i, SQL_LONG + 1);
            b->setLength(&st, i, 4);
        }
        IMessageMetadata* m = b->getMetadata(&st);
        b->release();
        Check();
        return m;
    }
};

// Passes the statement text through the layer's parameter rewriting, so the bare loop prepares the
// same text the layer executes.
std::string Prepared(const char* sql) {
    std::string text = sql;
    fb::PrepareParameterText(text);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = test::MakeTempDir("bench");
    const std::string path = dir + "/bench.fdb";
    // With an argument "localhost/30551" this gives "localhost/30551:<dir>/bench.fdb", through
    // that server; without one, the bare path, the embedded engine.
    const std::string target = argc > 1 ? std::string(argv[1]) + ":" + path : path;
    std::printf("database: %s\n", target.c_str());
    // The execute block inserts goods with ids 1 to kGoods, each with the same values after its
    // name and text.
    test::CreateProductDb(
        path,
        "insert into \"dcNds\" values (10, 'НДС 10%', 10);\n"
        "insert into \"dcNds\" values (20, 'НДС 20%', 20);\n"
        "insert into \"dcItemsGrps\" values (1, 'Бакалея');\n"
        "execute block as declare i integer = 1; begin while (i <= " +
            std::to_string(kGoods) +
            ") do begin insert into \"dcItems\" values (:i, 'Товар ' || :i, "
            "'Товар номер ' || :i || ', упаковка 1 шт.', 10, 1, 796); i = i + 1; end end;\n");

    // 1. The goods query.
    RatemendComponents window;
    fb::Database& db = window.Database;
    db.SetDBName(target);
    db.Open();
    fb::Dataset& items = window.dsListItems;
    long layerRows = 0;
    // unidirectional true walks the rows once; false keeps them, the "rows kept" figure. The
    // summed column 1 is printed around only when zero, so the reads stay in use.
    auto layerFetch = [&](bool unidirectional) {
        return Seconds([&] {
            items.Close();
            items.SetUnidirectional(unidirectional);
            items.SetParamInt("NdsID", 10);
            items.Open();
            layerRows = 0;
            std::int64_t sum = 0;
            for (; !items.Eof(); items.Next()) {
                const auto& row = items.CurrentRow();
                // Column 1 is the one the bare loop reads through idOffset, so both sides touch
                // the same field.
                sum += std::get<std::int64_t>(row[1]);
                ++layerRows;
            }
            if (sum == 0) {
                std::puts("");
            }
        });
    };
    const double layerOnePass = layerFetch(true);
    const double layerBuffered = layerFetch(false);
    items.Close();

    // A second connection to the same database, opened while the layer's stays open.
    Bare bare;
    bare.Attach(target);
    ITransaction* tra = bare.Start(false);
    const std::string goods = Prepared(sql::kListItems);
    // The 3 is the SQL dialect; metadata is prefetched at prepare.
    IStatement* stmt = bare.att->prepare(&bare.st, tra, 0, goods.c_str(), 3,
                                         IStatement::PREPARE_PREFETCH_METADATA);
    bare.Check();
    IMessageMetadata* in1 = bare.IntParams(1);
    IMessageMetadata* out = stmt->getOutputMetadata(&bare.st);
    std::vector<unsigned char> inBuf(in1->getMessageLength(&bare.st)),
        outBuf(out->getMessageLength(&bare.st));
    const unsigned idOffset = out->getOffset(&bare.st, 1);
    long bareRows = 0;
    const double bareFetch = Seconds([&] {
        const std::int32_t nds = 10;
        std::memcpy(inBuf.data() + in1->getOffset(&bare.st, 0), &nds, 4);
        // A zero null indicator marks the parameter as not null.
        std::memset(inBuf.data() + in1->getNullOffset(&bare.st, 0), 0, 2);
        IResultSet* rs = stmt->openCursor(&bare.st, tra, in1, inBuf.data(), out, 0);
        bare.Check();
        bareRows = 0;
        std::int64_t sum = 0;
        // Stops on any result other than a row, whether end of data or error; the Check after the
        // loop tells the two apart.
        while (rs->fetchNext(&bare.st, outBuf.data()) == IStatus::RESULT_OK) {
            std::int32_t id;
            std::memcpy(&id, outBuf.data() + idOffset, 4);
            sum += id;
            ++bareRows;
        }
        bare.Check();
        rs->close(&bare.st);
        if (sum == 0) {
            std::puts("");
        }
    });
    stmt->free(&bare.st);
    tra->commit(&bare.st);

    std::printf("goods query, %ld rows (bare %ld):\n", layerRows, bareRows);
    std::printf("  bare OO API loop      %8.3f s\n", bareFetch);
    // A ratio above 1 means the layer is slower; 1.3 s against 1.0 s gives 1.30.
    std::printf("  layer, one pass       %8.3f s   ratio %.2f (goal <= 1.3)\n", layerOnePass,
                layerOnePass / bareFetch);
    std::printf("  layer, rows kept      %8.3f s   ratio %.2f\n", layerBuffered,
                layerBuffered / bareFetch);

    // 2. The update statement, one full commit per execution; items alternate between rates.
    fb::AutoCommitStatement& apply = window.qApplyNDS;
    // Shared by both timed blocks, so rates keep alternating across them. Round 0 moves goods from
    // 10 to 20, round 1 back to 10, round 2 to 20. The bare rounds 3, 4, 5 continue with 10, 20,
    // 10. Each execution therefore finds its row at the source rate.
    int round = 0;
    const double layerUpdate = Seconds([&] {
        const int nds = round++ % 2 ? 10 : 20;
        for (int i = 1; i <= kUpdates; ++i) {
            apply.SetParamInt("NdsID", nds);
            apply.SetParamInt("ItemID", i);
            // The source rate is always the other one, the rate the previous round left.
            apply.SetParamInt("SourceNdsID", nds == 10 ? 20 : 10);
            apply.ExecQuery();
        }
    });

    const std::string update = Prepared(sql::kApplyNDS);
    IMessageMetadata* in2 = bare.IntParams(3);
    std::vector<unsigned char> in2Buf(in2->getMessageLength(&bare.st));
    // Prepared lazily inside the first write transaction, since prepare takes one, then kept
    // across every commit.
    IStatement* upd = nullptr;
    const double bareUpdate = Seconds([&] {
        const std::int32_t nds = round++ % 2 ? 10 : 20;
        const std::int32_t from = nds == 10 ? 20 : 10;
        for (std::int32_t i = 1; i <= kUpdates; ++i) {
            // A new write transaction for each execution, committed at its end: the full commit
            // the goal counts.
            ITransaction* t = bare.Start(true);
            if (!upd) {
                upd = bare.att->prepare(&bare.st, t, 0, update.c_str(), 3, 0);
                bare.Check();
            }
            std::memcpy(in2Buf.data() + in2->getOffset(&bare.st, 0), &nds, 4);
            std::memcpy(in2Buf.data() + in2->getOffset(&bare.st, 1), &i, 4);
            std::memcpy(in2Buf.data() + in2->getOffset(&bare.st, 2), &from, 4);
            for (unsigned p = 0; p < 3; ++p) {
                std::memset(in2Buf.data() + in2->getNullOffset(&bare.st, p), 0, 2);
            }
            upd->execute(&bare.st, t, in2, in2Buf.data(), nullptr, nullptr);
            bare.Check();
            upd->getAffectedRecords(&bare.st);
            bare.Check();
            t->commit(&bare.st);
            bare.Check();
        }
    });
    // The statement and connection are released only after all bare rounds, outside the timing.
    upd->free(&bare.st);
    bare.att->detach(&bare.st);
    db.Close();

    std::printf("update statement, %d executions with a commit each:\n", kUpdates);
    std::printf("  bare OO API loop      %8.3f s\n", bareUpdate);
    std::printf("  layer                 %8.3f s   ratio %.2f (goal <= 1.1)\n", layerUpdate,
                layerUpdate / bareUpdate);

    // Removes the temporary folder with the database in it.
    std::filesystem::remove_all(dir);
    return 0;
}
