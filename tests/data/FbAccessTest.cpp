// The data-access layer against a real Firebird: the embedded engine for local paths, and the
// private test server for "host/port:path" targets (under Wine the server alone).
#include <gtest/gtest.h>
#include <ibase.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "data/fb/FbAccess.h"
#include "data/fb/internal/Status.h"
#include "form/Components.h"
#include "form/Statements.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"
#include "tests/support/HostMachine.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace rm;
using namespace rm::fb;
namespace fs = std::filesystem;

// The window's data-access components, with short names for the tests below.
struct Objects : RatemendComponents {
    fb::Database& db = Database;
    Transaction& trRead = TrDefRead;
    Transaction& trWrite = TrDefWrite;
    Dataset& source = dsNDSSelectSource;
    Dataset& target = dsNDSSelectTarget;
    Dataset& items = dsListItems;
    AutoCommitStatement& apply = qApplyNDS;

    explicit Objects(const std::string& target) {
        db.SetDBName(target);
        db.Open();
    }
    std::vector<std::int64_t> Goods(std::int64_t nds) {
        items.Close();
        items.SetParamInt("NdsID", nds);
        items.Open();
        std::vector<std::int64_t> ids;
        for (; !items.Eof(); items.Next()) {
            ids.push_back(items.FieldAsInteger("ItemID"));
        }
        return ids;
    }
    // from: the rate the item has now (the seed puts most goods at 10); an item elsewhere is
    // not touched.
    void Move(std::int64_t item, std::int64_t nds, std::int64_t from = 10) {
        apply.SetParamInt("NdsID", nds);
        apply.SetParamInt("ItemID", item);
        apply.SetParamInt("SourceNdsID", from);
        apply.ExecQuery();
    }
};

// Rates, two groups, goods of rate 10 (item 0 is never listed, item 5 has no group, item 6 a
// rate that does not exist) and one of rate 20.
const char* kSeed = R"(
insert into "dcNds" values (0, 'Без НДС', 0);
insert into "dcNds" values (10, 'НДС 10%', 10);
insert into "dcNds" values (20, 'НДС 20%', 20);
insert into "dcItemsGrps" values (1, 'Молочные продукты');
insert into "dcItemsGrps" values (2, 'Хлеб');
insert into "dcItems" values (0, 'Служебный', 'Служебный товар', 10, 1, 1);
insert into "dcItems" values (1, 'Молоко', 'Молоко 3,2% 1 л', 10, 1, 796);
insert into "dcItems" values (2, 'Кефир', 'Кефир 1% 0,5 л', 10, 1, 796);
insert into "dcItems" values (3, 'Батон', 'Батон нарезной', 10, 2, 796);
insert into "dcItems" values (4, 'Сыр', 'Сыр российский', 20, 1, 166);
insert into "dcItems" values (5, 'Сироты', 'Товар без группы', 10, 99, 796);
insert into "dcItems" values (6, 'Чужая ставка', 'Товар с неизвестной ставкой', 77, 1, 796);
)";

// The current rate of an item, read through a connection of its own.
std::int64_t RateOf(const std::string& target, std::int32_t item) {
    Database db("Check.Database");
    OpenAsTheWindow(db, target);
    Transaction tr(db, "Check.Tr", ParamLines(sql::kTrReadParams));
    Dataset ds(db, tr, "Check.ds", "select \"NdsID\" from \"dcItems\" where \"ItemID\" = :\"ID\"");
    ds.SetParamInt("ID", item);
    ds.Open();
    EXPECT_FALSE(ds.Eof());
    return ds.FieldAsInteger("NdsID");
}

enum class Via { Embedded, Server };
void PrintTo(Via v, std::ostream* os) {
    *os << (v == Via::Server ? "server" : "embedded");
}

class DataAccess : public ::testing::TestWithParam<Via> {
  protected:
    void SetUp() override {
        dir = test::MakeTempDir("dataaccess");
        path = dir + "/product.fdb";
        test::CreateProductDb(path, kSeed);
        if (GetParam() == Via::Server) {
            target = test::ServerTarget(path);
            if (target.empty()) {
                GTEST_SKIP() << "RATEMEND_TEST_SERVER is not set";
            }
        } else {
            target = path;
        }
    }
    void TearDown() override { fs::remove_all(rmtest::PathOf(dir)); }

    std::string dir, path, target;
};

TEST_P(DataAccess, StatementsRunWithTheirTextsAndFieldNames) {
    Objects o(target);
    o.source.Open();
    EXPECT_TRUE(o.trRead.Active());
    o.target.Open();
    std::vector<std::string> names;
    for (; !o.source.Eof(); o.source.Next()) {
        names.push_back(o.source.FieldAsString("Name"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Без НДС", "НДС 10%", "НДС 20%"}));
    EXPECT_TRUE(o.target.Locate("NdsID", 20));
    EXPECT_EQ(o.target.FieldAsString("Name"), "НДС 20%");
    EXPECT_EQ(o.target.RecNo(), 3);

    // The goods query, final semicolon included: item 0, an item without group and an item
    // with an unknown rate are not listed.
    EXPECT_EQ(o.Goods(10), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(o.Goods(77), std::vector<std::int64_t>{});
    std::vector<std::string> fields;
    for (const auto& f : o.items.Fields()) {
        fields.push_back(f.name);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"SelField", "ItemID", "dcItemName", "FullName",
                                                "NdsID", "ItemsGrpID", "dcItemsGrpName", "NdsID1",
                                                "dcNdsName", "Tax", "UnitID"}));
    o.items.Close();
    o.items.SetParamInt("NdsID", 10);
    o.items.Open();
    EXPECT_EQ(o.items.FieldAsInteger("SelField"), 0);
    EXPECT_EQ(o.items.FieldAsString("FullName"), "Молоко 3,2% 1 л");
    EXPECT_EQ(o.items.FieldAsString("dcItemsGrpName"), "Молочные продукты");
    EXPECT_EQ(o.items.FieldAsInteger("NdsID1"), 10);
    EXPECT_EQ(o.items.FieldAsString("dcNdsName"), "НДС 10%");
    EXPECT_EQ(std::get<double>(o.items.FieldValue(o.items.FieldIndex("Tax"))), 10.0);
    EXPECT_EQ(o.items.FieldAsInteger("UnitID"), 796);

    // The update statement, final semicolon included, commits fully after each execution. It
    // changes an item only while the item has the source rate, and says how many rows it changed.
    o.Move(3, 20);
    EXPECT_EQ(o.apply.RowsAffected(), 1u);
    EXPECT_FALSE(o.trWrite.Active());
    o.Move(1, 20, 0);
    EXPECT_EQ(o.apply.RowsAffected(), 0u);
    EXPECT_FALSE(o.trWrite.Active());
    EXPECT_EQ(RateOf(target, 3), 20);
    EXPECT_EQ(RateOf(target, 1), 10);
}

TEST_P(DataAccess, GoodsQueryAgainInTheSameReadTransactionSeesCommittedMoves) {
    Objects o(target);
    Objects other(target);
    EXPECT_EQ(o.Goods(10), (std::vector<std::int64_t>{1, 2, 3}));
    other.Move(2, 20);  // committed by another attachment
    o.Move(1, 0);       // committed by this one's write transaction
    EXPECT_TRUE(o.trRead.Active());
    EXPECT_EQ(o.Goods(10), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(o.Goods(20), (std::vector<std::int64_t>{2, 4}));
}

TEST_P(DataAccess, LockedRowFailsAtOnceAndTheNextSuccessCommitsWithoutTheFailedOne) {
    // A guard: a move to rate 99 changes another row first, then is refused by the database.
    test::ExecSql(target,
                  "create exception \"eRefused\" 'refused';\n"
                  "create trigger \"trGuard\" for \"dcItems\" after update as begin "
                  "if (new.\"NdsID\" = 99) then begin "
                  "update \"dcItems\" set \"UnitID\" = 555 where \"ItemID\" = 3; "
                  "exception \"eRefused\"; end end;\n");
    Objects o(target);

    // Another attachment holds item 1 locked.
    Objects other(target);
    Dataset lock(other.db, other.trWrite, "Other.dsLock",
                 "select \"ItemID\" from \"dcItems\" where \"ItemID\" = 1 with lock");
    lock.Open();

    const auto started = std::chrono::steady_clock::now();
    try {
        o.Move(1, 20);
        FAIL() << "the update of a locked row succeeded";
    } catch (const EFIBInterBaseError& e) {
        EXPECT_TRUE(e.HasGdsCode(isc_lock_conflict) || e.HasGdsCode(isc_update_conflict))
            << e.Message();
        EXPECT_EQ(e.Message().rfind("RatemendForm.qApplyNDS:\r\n", 0), 0u) << e.Message();
        EXPECT_EQ(e.SqlCode(), -913);
        EXPECT_FALSE(e.ConnectionLost());
        EXPECT_FALSE(o.apply.CommitFailed());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "it waited for the lock";
    EXPECT_TRUE(o.trWrite.Active()) << "a failed execution must leave the write transaction active";

    // A refused statement inside the same transaction: its trigger's work must not survive.
    EXPECT_THROW(o.Move(2, 99), EFIBInterBaseError);
    EXPECT_TRUE(o.trWrite.Active());

    other.trWrite.Rollback();
    o.Move(4, 10, 20);
    EXPECT_FALSE(o.trWrite.Active());

    EXPECT_EQ(RateOf(target, 4), 10);
    EXPECT_EQ(RateOf(target, 1), 10);
    EXPECT_EQ(RateOf(target, 2), 10);
    Objects check(target);
    Dataset unit(check.db, check.trRead, "Check.dsUnit",
                 "select \"UnitID\" from \"dcItems\" where \"ItemID\" = 3");
    unit.Open();
    EXPECT_EQ(unit.FieldAsInteger("UnitID"), 796);
}

// Parameters go to the server at 64 bits: a key that an INTEGER column cannot hold is refused,
// never cut to the key of another row (2^32 + 1 and 2^32 + 10 end in item 1 and rate 10).
TEST_P(DataAccess, AKeyItsColumnCannotHoldIsRefusedNotCut) {
    Objects o(target);
    const std::int64_t wide = std::int64_t{1} << 32;
    EXPECT_THROW(o.Move(wide + 1, 20), EFIBInterBaseError);
    EXPECT_THROW(o.Goods(wide + 10), EFIBInterBaseError);
    o.trWrite.Rollback();
    EXPECT_EQ(RateOf(target, 1), 10);
    EXPECT_EQ(o.Goods(10), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_P(DataAccess, ARefusedCommitIsRolledBackAndNotCarriedIntoTheNextExecution) {
    // The database refuses one commit: the first one that would make item 2's move to rate 20
    // durable. The sequence keeps count outside every transaction, so it refuses only once.
    test::ExecSql(target, test::RefuseOneCommitOf(2));
    Objects o(target);
    try {
        o.Move(2, 20);
        FAIL() << "the refused commit went through";
    } catch (const EFIBInterBaseError& e) {
        EXPECT_NE(e.Message().find("Commit refused."), std::string::npos) << e.Message();
        EXPECT_TRUE(o.apply.CommitFailed());
        EXPECT_FALSE(e.ConnectionLost());
    }
    EXPECT_FALSE(o.trWrite.Active()) << "the refused transaction is still active";

    // The next execution runs in a transaction of its own: item 2's move is not in it.
    o.Move(3, 20);
    EXPECT_FALSE(o.trWrite.Active());
    EXPECT_EQ(RateOf(target, 2), 10);
    EXPECT_EQ(RateOf(target, 3), 20);
}

TEST_P(DataAccess, ClosingTheConnectionRollsBackOpenTransactions) {
    // A selectable block that changes a row, run in the write transaction: work that only a
    // commit would keep.
    const char* change =
        "execute block returns (\"N\" integer) as begin "
        "update \"dcItems\" set \"NdsID\" = 20 where \"ItemID\" = 1; \"N\" = row_count; suspend; "
        "end";
    {
        Objects o(target);
        o.source.Open();
        Dataset ds(o.db, o.trWrite, "RatemendForm.dsChange", change);
        ds.Open();
        EXPECT_EQ(ds.FieldAsInteger("N"), 1);
        o.db.Close();
        EXPECT_FALSE(o.db.Connected());
        EXPECT_FALSE(o.trWrite.Active());
        EXPECT_FALSE(o.trRead.Active());
        EXPECT_FALSE(o.source.Active());
        EXPECT_EQ(RateOf(target, 1), 10);

        // The same objects work again after a reconnect (statements prepared anew).
        o.db.Open();
        EXPECT_EQ(o.Goods(10), (std::vector<std::int64_t>{1, 2, 3}));
        o.Move(1, 0);
        EXPECT_EQ(RateOf(target, 1), 0);
        ds.Open();  // leaves the change pending again; the objects are destroyed below
    }
    EXPECT_EQ(RateOf(target, 1), 0);
}

TEST_P(DataAccess, ALostConnectionFailsItsRequestsAndClosesQuietly) {
    Objects o(target);
    o.source.Open();  // a result left open: its cursor goes with the connection
    o.trWrite.StartTransaction();
    Dataset me(o.db, o.trRead, "T.dsMe", "select current_connection as \"A\" from rdb$database");
    me.Open();
    const auto attachment = static_cast<std::int32_t>(me.FieldAsInteger("A"));

    // Another attachment ends this one, as an administrator would.
    Objects admin(target);
    AutoCommitStatement kill(admin.db, admin.trWrite, "Admin.qKill",
                             "delete from mon$attachments where mon$attachment_id = :\"A\"");
    kill.SetParamInt("A", attachment);
    kill.ExecQuery();

    try {
        o.Goods(10);
        FAIL() << "the goods query ran on a lost connection";
    } catch (const EFIBInterBaseError& e) {
        EXPECT_EQ(e.Message().rfind("RatemendForm.dsListItems:\r\n", 0), 0u) << e.Message();
        EXPECT_TRUE(e.ConnectionLost()) << e.Message();
    }
    // The result, both transactions and the attachment are all gone without an error.
    EXPECT_NO_THROW(o.db.Close());
    EXPECT_FALSE(o.db.Connected());
    EXPECT_FALSE(o.source.Active());
    EXPECT_FALSE(o.trRead.Active());
    EXPECT_FALSE(o.trWrite.Active());

    // The same objects work on a new connection.
    o.db.Open();
    EXPECT_EQ(o.Goods(10), (std::vector<std::int64_t>{1, 2, 3}));
    o.Move(3, 20);
    EXPECT_EQ(RateOf(target, 3), 20);
}

TEST_P(DataAccess, EachStatementIsPreparedOncePerConnection) {
    Objects o(target);
    Dataset me(o.db, o.trRead, "T.dsMe", "select current_connection as \"A\" from rdb$database");
    me.Open();
    const auto attachment = me.FieldAsInteger("A");
    me.Close();

    // The ids the server gives the goods query and the update of that attachment, seen from
    // outside; a statement prepared again would get a new id.
    Database mon("Mon.Database");
    OpenAsTheWindow(mon, target);
    auto statementIds = [&] {
        Transaction tr(mon, "Mon.Tr", ParamLines(sql::kTrReadParams));
        Dataset st(mon, tr, "Mon.ds",
                   "select mon$statement_id as \"S\" from mon$statements "
                   "where mon$attachment_id = :\"A\" and (mon$sql_text containing "
                   "'dcItemsGrps' or mon$sql_text starting with 'UPDATE') order by 1");
        st.SetParamInt("A", static_cast<std::int32_t>(attachment));
        st.Open();
        std::vector<std::int64_t> ids;
        for (; !st.Eof(); st.Next()) {
            ids.push_back(st.FieldAsInteger("S"));
        }
        st.Close();
        tr.Rollback();
        return ids;
    };

    o.Goods(0);
    o.Move(4, 10, 20);
    const auto first = statementIds();
    EXPECT_EQ(first.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        o.Goods(10 * (i % 2));
    }
    for (int i = 0; i < 3; ++i) {
        o.Move(4, i % 2 ? 20 : 10, i % 2 ? 10 : 20);
    }
    EXPECT_EQ(statementIds(), first);
}

// Under Wine the embedded engine does not run: the server alone.
INSTANTIATE_TEST_SUITE_P(Firebird, DataAccess,
                         ::testing::ValuesIn(test::kEmbeddedEngine
                                                 ? std::vector<Via>{Via::Embedded, Via::Server}
                                                 : std::vector<Via>{Via::Server}),
                         [](const auto& info) {
                             return info.param == Via::Server ? "Server" : "Embedded";
                         });

// ---------------------------------------------------------------------------------------------

class DataAccessLocal : public ::testing::Test {
  protected:
    void SetUp() override { dir = test::MakeTempDir("dataaccess"); }
    void TearDown() override { fs::remove_all(rmtest::PathOf(dir)); }
    std::string dir;
};

TEST_F(DataAccessLocal, Dialect1DatabaseCannotRunTheStatements) {
    const std::string path = dir + "/d1.fdb";
    test::CreateEmptyDb(test::LocalTarget(path), 1);
    Objects o(test::LocalTarget(path));
    EXPECT_EQ(o.db.SQLDialect(), 3);
    for (Dataset* ds : {&o.source, &o.items}) {
        try {
            ds->SetParamInt("NdsID", 0);
        } catch (const EDatabaseError&) {
        }
        EXPECT_THROW(ds->Open(), EFIBInterBaseError);
        EXPECT_FALSE(ds->Active());
    }
    try {
        o.Move(1, 0, 0);
        FAIL() << "the update ran on a dialect 1 database";
    } catch (const EFIBInterBaseError& e) {
        EXPECT_EQ(e.Message().rfind("RatemendForm.qApplyNDS:\r\n", 0), 0u) << e.Message();
    }
}

TEST_F(DataAccessLocal, UnidirectionalAndBufferedWalks) {
    const std::string path = dir + "/p.fdb";
    std::string seed = kSeed;
    test::CreateProductDb(path, seed);
    Objects o(test::LocalTarget(path));
    o.items.SetParamInt("NdsID", 10);
    o.items.Open();
    o.items.Next();
    o.items.Next();
    EXPECT_EQ(o.items.RecNo(), 3);
    o.items.Next();
    EXPECT_TRUE(o.items.Eof());
    o.items.First();
    EXPECT_EQ(o.items.FieldAsInteger("ItemID"), 1);
    EXPECT_TRUE(o.items.Locate("ItemID", 3));
    EXPECT_FALSE(o.items.Locate("ItemID", 4));
    EXPECT_EQ(o.items.FieldAsInteger("ItemID"), 3);
    o.items.Close();
    EXPECT_THROW(o.items.FieldAsInteger("ItemID"), EDatabaseError);

    o.items.SetUnidirectional(true);
    o.items.Open();
    std::vector<std::int64_t> ids;
    for (; !o.items.Eof(); o.items.Next()) {
        ids.push_back(o.items.FieldAsInteger("ItemID"));
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THROW(o.items.First(), EDatabaseError);

    // CHAR padding is trimmed; NULL reads as empty.
    Dataset misc(o.db, o.trRead, "T.dsMisc",
                 "select cast('ab' as char(5)) as \"C\", cast(null as integer) as \"Z\", "
                 "cast(12.34 as numeric(9,2)) as \"D\" from rdb$database");
    misc.Open();
    EXPECT_EQ(misc.FieldAsString("C"), "ab");
    EXPECT_TRUE(IsNull(misc.FieldValue(misc.FieldIndex("Z"))));
    EXPECT_EQ(misc.FieldAsInteger("Z"), 0);
    EXPECT_EQ(misc.Fields()[2].type, FieldType::Numeric);
    EXPECT_EQ(misc.Fields()[2].scale, 2);
    EXPECT_DOUBLE_EQ(std::get<double>(misc.FieldValue(2)), 12.34);

    // Scaled numbers read exactly as the same decimal literal does.
    Dataset scaled(o.db, o.trRead, "T.dsScaled",
                   "select cast(0.07 as numeric(9,2)) as \"A\", cast(19.99 as numeric(9,2)) as "
                   "\"B\", cast(-0.001 as numeric(18,3)) as \"C\" from rdb$database");
    scaled.Open();
    EXPECT_EQ(std::get<double>(scaled.FieldValue(0)), 0.07);
    EXPECT_EQ(std::get<double>(scaled.FieldValue(1)), 19.99);
    EXPECT_EQ(std::get<double>(scaled.FieldValue(2)), -0.001);
}

// A one-pass walk takes its rows from the library several at a time: every row still comes once
// and in order, the last row stays readable at the end, and an error met further on is raised at
// the row where it belongs, after every row before it.
TEST_P(DataAccess, OnePassWalkFetchesAheadWithoutChangingWhatIsRead) {
    Objects o(target);
    const std::string numbers =
        "with recursive n as (select 1 as i from rdb$database union all select i + 1 from n "
        "where i < 1000) ";
    struct Case {
        const char* what;
        std::string sql;
        int rows;        // read before the end or the error
        bool failsThen;  // an error instead of the end
    };
    const Case cases[] = {
        {"a thousand rows", numbers + "select i, 'row ' || i as t from n", 1000, false},
        {"an error at row 150", numbers + "select i, 'row ' || i as t, 1 / (150 - i) as x from n",
         149, true},
        {"an error at the first row", numbers + "select i, 'row ' || i as t, 1 / (i - 1) from n", 0,
         true},
        {"an error at the first row of a batch fetched ahead",
         numbers + "select i, 'row ' || i as t, 1 / (65 - i) as x from n", 64, true},
    };
    // Row by row, and as a load walks: the rows fetched so far column by column, then past them.
    for (const bool byBatch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (byBatch ? ", batch by batch" : ", row by row"));
            Dataset ds(o.db, o.trRead, "T.dsNumbers", c.sql);
            ds.SetUnidirectional(true);
            int read = 0;
            bool failed = false;
            try {
                for (ds.Open(); !ds.Eof() && !byBatch; ds.Next()) {
                    ++read;
                    ASSERT_EQ(ds.RecNo(), read);
                    const auto& views = ds.CurrentViews();
                    ASSERT_EQ(std::get<std::int64_t>(views[0]), read);
                    ASSERT_EQ(std::get<std::string_view>(views[1]), "row " + std::to_string(read));
                    ASSERT_EQ(ds.FieldAsInteger("I"), read);
                }
                while (!ds.Eof() && byBatch) {
                    ASSERT_EQ(ds.RecNo(), read + 1);
                    const ColumnViews& rows = ds.BufferedColumns();
                    ASSERT_GT(rows.rows, 0u);
                    for (std::size_t r = 0; r < rows.rows; ++r) {
                        ++read;
                        ASSERT_EQ(std::get<std::int64_t>(rows.Column(0)[r]), read);
                        ASSERT_EQ(std::get<std::string_view>(rows.Column(1)[r]),
                                  "row " + std::to_string(read));
                    }
                    ds.Skip(rows.rows);
                }
            } catch (const EFIBInterBaseError& e) {
                failed = true;
                EXPECT_NE(e.Message().find("T.dsNumbers"), std::string::npos) << e.Message();
            }
            EXPECT_EQ(read, c.rows);
            EXPECT_EQ(failed, c.failsThen);
            if (!c.failsThen) {
                EXPECT_EQ(ds.FieldAsString("T"), "row 1000");  // the last row, as before the end
                EXPECT_EQ(ds.BufferedColumns().rows, 0u);
            } else if (c.rows > 0) {
                EXPECT_FALSE(ds.Eof());
                EXPECT_EQ(ds.FieldAsInteger("I"), c.rows);  // the row before the error
                const ColumnViews& rest = ds.BufferedColumns();
                ASSERT_EQ(rest.rows, 1u);
                EXPECT_EQ(std::get<std::int64_t>(rest.Column(0)[0]), c.rows);
                EXPECT_THROW(ds.Next(), EFIBInterBaseError);  // and again
            }
            ds.Close();
        }
    }

    // A walk that views only some columns: the others read as empty in the views (also the row
    // current when they are set), the row's field values stay whole, and all of them again.
    Dataset ds(o.db, o.trRead, "T.dsViewed", numbers + "select i, 'row ' || i as t, -i from n");
    ds.SetUnidirectional(true);
    ds.Open();
    ASSERT_EQ(std::get<std::string_view>(ds.CurrentViews()[1]), "row 1");
    ds.SetViewedColumns({1, 0, 1});
    for (int read = 1; !ds.Eof(); ds.Next(), ++read) {
        if (read == 500) {
            ds.SetViewedColumns({});
        }
        const auto& views = ds.CurrentViews();
        ASSERT_EQ(views.size(), 3u);
        ASSERT_EQ(std::get<std::int64_t>(views[0]), read);
        ASSERT_EQ(std::get<std::int64_t>(views[2]), -read);
        if (read < 500) {
            ASSERT_TRUE(rm::IsNull(views[1])) << read;
        } else {
            ASSERT_EQ(std::get<std::string_view>(views[1]), "row " + std::to_string(read));
        }
        ASSERT_EQ(ds.FieldAsString("T"), "row " + std::to_string(read));
    }
    ds.Close();
    // The same batch by batch: the column not viewed is empty in every row.
    ds.Open();
    ds.SetViewedColumns({1, 0, 1});
    for (int read = 0; !ds.Eof();) {
        const ColumnViews& rows = ds.BufferedColumns();
        for (std::size_t r = 0; r < rows.rows; ++r) {
            ++read;
            ASSERT_EQ(std::get<std::int64_t>(rows.Column(0)[r]), read);
            ASSERT_TRUE(rm::IsNull(rows.Column(1)[r])) << read;
            ASSERT_EQ(std::get<std::int64_t>(rows.Column(2)[r]), -read);
        }
        ds.Skip(rows.rows);
        ASSERT_EQ(ds.Eof() ? 1000 : ds.RecNo() - 1, read);
    }
    ds.Close();
}

// Errors raised by the database on the update (a constraint, a trigger's exception) read as
// whole sentences: no placeholder remarks of the message file in what the operator sees.
TEST_F(DataAccessLocal, ConstraintAndTriggerErrorsReadWithoutPlaceholders) {
    const std::string path = dir + "/c.fdb";
    test::CreateProductDb(
        path,
        "insert into \"dcNds\" (\"NdsID\", \"Name\", \"Tax\") values (1, 'A', 0);\n"
        "insert into \"dcItemsGrps\" (\"ItemsGrpID\", \"Name\") values (1, 'G');\n"
        "insert into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", \"NdsID\", "
        "\"ItemsGrpID\", \"UnitID\") values (1, 'x', 'x', 1, 1, 1);\n"
        "insert into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", \"NdsID\", "
        "\"ItemsGrpID\", \"UnitID\") values (2, 'y', 'y', 1, 1, 1);\n"
        "alter table \"dcItems\" add constraint fk_items_nds foreign key (\"NdsID\") "
        "references \"dcNds\" (\"NdsID\");\n"
        "create exception e_frozen 'Товар заморожен';\n");
    test::ExecSql(test::LocalTarget(path),
                  "create trigger t_frozen for \"dcItems\" before update as begin "
                  "if (new.\"ItemID\" = 2) then exception e_frozen; end");
    Objects o(test::LocalTarget(path));
    for (int item : {1, 2}) {
        SCOPED_TRACE(item);
        try {
            o.Move(item, 99, 1);  // rate 99 does not exist: the foreign key refuses item 1
            FAIL() << "the update went through";
        } catch (const EFIBInterBaseError& e) {
            EXPECT_EQ(e.Message().find("Missing arg"), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().rfind("RatemendForm.qApplyNDS:\r\n", 0), 0u) << e.Message();
        }
    }
}

TEST(ParameterText, PlaceholdersKeepTheTextLength) {
    struct Case {
        std::string sql;
        std::string expected;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {sql::kApplyNDS,
         "UPDATE\r\n  \"dcItems\"\r\nSET\r\n  \"NdsID\" = ?       \r\nWHERE\r\n  \"ItemID\" = ?    "
         "    \r\n  and \"NdsID\" = ?             ;\r\n",
         {"NdsID", "ItemID", "SourceNdsID"}},
        {"where a = :\"NdsID\" and b = ':\"x\"' and \"c:\"\"d\" = :\"NdsID\"",
         "where a = ?        and b = ':\"x\"' and \"c:\"\"d\" = ?       ",
         {"NdsID", "NdsID"}},
        {sql::kRateListSource, sql::kRateListSource, {}},
    };
    for (const auto& c : cases) {
        std::string text = c.sql;
        EXPECT_EQ(PrepareParameterText(text), c.names) << c.sql;
        EXPECT_EQ(text, c.expected);
    }
    std::string goods = sql::kListItems;
    EXPECT_EQ(PrepareParameterText(goods), std::vector<std::string>{"NdsID"});
    EXPECT_EQ(goods.size(), std::string(sql::kListItems).size());
    EXPECT_NE(goods.find("(\"dcItems\".\"NdsID\" = ?       );\r\n"), std::string::npos);
}

TEST(ParameterBlocks, AsTheWindowDefinesThem) {
    RatemendComponents window;
    const Database& db = window.Database;
    EXPECT_EQ(db.LibraryName, DefaultLibraryName());
    EXPECT_EQ(db.DBParams(),
              (std::vector<std::string>{"lc_ctype=UTF-8", "password=vorplin", "user_name=SYSDBA"}));
    const auto dpb = AttachParameterBlock(db.DBParams());
    const std::string attachBlock =
        std::string{isc_dpb_version1, isc_dpb_utf8_filename, 0, isc_dpb_lc_ctype, 5} + "UTF-8" +
        std::string{isc_dpb_password, 7} + "vorplin" + std::string{isc_dpb_user_name, 6} + "SYSDBA";
    EXPECT_EQ(std::string(dpb.begin(), dpb.end()), attachBlock);
    const Transaction& r = window.TrDefRead;
    const Transaction& w = window.TrDefWrite;
    EXPECT_EQ(r.ParameterBlock(),
              (std::vector<std::uint8_t>{isc_tpb_version3, isc_tpb_read, isc_tpb_nowait,
                                         isc_tpb_rec_version, isc_tpb_read_committed}));
    EXPECT_EQ(w.ParameterBlock(),
              (std::vector<std::uint8_t>{isc_tpb_version3, isc_tpb_write, isc_tpb_nowait,
                                         isc_tpb_rec_version, isc_tpb_read_committed}));
}

// ---------------------------------------------------------------------------------------------
// Failures while connecting: each with its error type and text.

// The system's text of a failed load: on Windows the system's own (in the user's language),
// elsewhere the layer's, worded as a Russian Windows does.
std::string LoadErrorText(int code) {
#ifdef _WIN32
    return rmtest::SystemText(static_cast<DWORD>(code));
#else
    return code == 126 ? "Не найден указанный модуль" : "Не найдена указанная процедура";
#endif
}

TEST_F(DataAccessLocal, LibraryLoadFailuresAndTheRetryAtTheNextOpen) {
    const std::string notElf = dir + (rmtest::kWindows ? "/broken.dll" : "/libbroken.so");
    rmtest::WriteBytes(notElf, "not a library\n");
    struct Case {
        std::string library;
        int code;
        std::string message;  // empty: only the prefix is checked
    };
    const std::string missing = "System Error.  Code: 126.\r\n" + LoadErrorText(126);
    const Case cases[] = {
        {rmtest::kWindows ? "fbclient-missing.dll" : "libfbclient-missing.so.2", 126, missing},
        {dir + (rmtest::kWindows ? "/nowhere/fbclient.dll" : "/nowhere/libfbclient.so.2"), 126,
         missing},
        {rmtest::kWindows ? "kernel32.dll" : "libm.so.6", 127,
         "System Error.  Code: 127.\r\n" + LoadErrorText(127)},
        {notElf, 193, ""},
    };
    const std::string path = dir + "/p.fdb";
    test::CreateProductDb(path);
    for (const auto& c : cases) {
        RatemendComponents window;
        Database& db = window.Database;
        db.SetDBName(test::LocalTarget(path));
        db.LibraryName = c.library;
        try {
            db.Open();
            ADD_FAILURE() << c.library << " opened";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.TypeName(), "EOSError");
            EXPECT_EQ(e.Code(), c.code) << c.library;
            if (!c.message.empty()) {
                EXPECT_EQ(e.Message(), c.message);
            } else {
                // The loader's own text names the file; Windows' says what it is not.
                const std::string head = "System Error.  Code: 193.\r\n";
                EXPECT_EQ(e.Message().rfind(rmtest::kWindows ? head : head + notElf, 0), 0u)
                    << e.Message();
            }
        }
        EXPECT_FALSE(db.Connected());
        // The next open tries again.
        db.LibraryName = DefaultLibraryName();
        db.Open();
        EXPECT_TRUE(db.Connected());
    }
}

// The client library adds the system's own text of an error code in the system's 8-bit code page
// (Windows: the ANSI code page; on a Russian workstation a lost connection's "Удаленный хост
// принудительно разорвал существующее подключение."): the message has it in UTF-8, beside the
// library's English text.
TEST(StatusText, TheSystemsTextOfAnErrorCodeIsReadInItsCodePage) {
    const detail::Client& client = detail::LoadClient(DefaultLibraryName());
#ifdef _WIN32
    const intptr_t vector[] = {isc_arg_gds, isc_net_read_err, isc_arg_win32, 10054, isc_arg_end};
#else
    const intptr_t vector[] = {isc_arg_gds, isc_net_read_err, isc_arg_unix, ECONNRESET,
                               isc_arg_end};
#endif
    const std::string m = detail::StatusError(client, vector, "RatemendForm.qApplyNDS").Message();
    EXPECT_TRUE(utf8::Valid(m)) << m;
    EXPECT_NE(m.find("Error reading data from the connection."), std::string::npos) << m;
#ifdef _WIN32
    std::string system = platform::SystemMessage(10054);
    while (!system.empty() &&
           (system.back() == '.' || std::isspace(static_cast<unsigned char>(system.back())))) {
        system.pop_back();
    }
    ASSERT_FALSE(system.empty());
    EXPECT_NE(m.find(system), std::string::npos) << m << "\nthe system's text: " << system;
#endif
}

TEST(OSErrorText, CodeZeroAndTrailingStops) {
    EXPECT_EQ(EOSError(0, "whatever").Message(), "A call to an OS function failed");
    EXPECT_EQ(EOSError(5, "Отказано в доступе.\r\n").Message(),
              "System Error.  Code: 5.\r\nОтказано в доступе");
}

// A name with a NUL in it reads, up to the NUL, as another file's: refused, not opened.
TEST_F(DataAccessLocal, ANameWithANulIsRefusedNotCut) {
    const std::string path = dir + "/p.fdb";
    test::CreateProductDb(path);
    RatemendComponents window;
    window.Database.SetDBName(test::LocalTarget(path) + std::string("\0.old", 5));
    try {
        window.Database.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("NUL"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(window.Database.Connected());
}

TEST_F(DataAccessLocal, AttachFailuresCarryTheLibraryTexts) {
    const std::string path = dir + "/p.fdb";
    test::CreateProductDb(path);
    const std::string server = test::ServerTarget(path);
    if (server.empty()) {
        GTEST_SKIP() << "RATEMEND_TEST_SERVER is not set";
    }

    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> params;
        long gds;
        std::string contains;
    };
    const std::vector<std::string> wrongPassword{"lc_ctype=UTF-8", "password=wrong",
                                                 "user_name=SYSDBA"};
    const Case cases[] = {
        {"wrong password", server, wrongPassword, isc_login,
         "Your user name and password are not defined"},
        {"missing file, embedded", dir + "/missing.fdb", {}, isc_io_error, dir + "/missing.fdb"},
        {"missing file, server",
         test::ServerTarget(dir + "/missing.fdb"),
         {},
         isc_io_error,
         test::HostPath(dir + "/missing.fdb")},
        {"unreachable server",
         "localhost/1:" + path,
         {},
         isc_network_error,
         "Unable to complete network request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.target == dir + "/missing.fdb" && !test::kEmbeddedEngine) {
            continue;  // a plain path: under Wine no embedded engine answers it
        }
        RatemendComponents window;
        Database& db = window.Database;
        db.SetDBName(c.target);
        if (!c.params.empty()) {
            db.SetDBParams(c.params);
        }
        try {
            db.Open();
            ADD_FAILURE() << "opened";
        } catch (const EFIBInterBaseError& e) {
            EXPECT_EQ(e.TypeName(), "EFIBInterBaseError");
            EXPECT_TRUE(e.HasGdsCode(c.gds)) << e.Message();
            EXPECT_EQ(e.SqlCode(), -902);
            EXPECT_NE(e.Message().find(c.contains), std::string::npos) << e.Message();
            // Component path and a line break, then one full sentence per line.
            const std::string& m = e.Message();
            ASSERT_EQ(m.rfind("RatemendForm.Database:\r\n", 0), 0u) << m;
            EXPECT_EQ(m.substr(m.size() - 3), ".\r\n") << m;
            for (std::size_t pos = std::string("RatemendForm.Database:\r\n").size();
                 pos < m.size();) {
                const auto end = m.find("\r\n", pos);
                ASSERT_NE(end, std::string::npos);
                EXPECT_EQ(m[end - 1], '.') << m;
                EXPECT_FALSE(m[pos] >= 'a' && m[pos] <= 'z') << m;
                pos = end + 2;
            }
        }
        EXPECT_FALSE(db.Connected());
    }
}

}  // namespace
