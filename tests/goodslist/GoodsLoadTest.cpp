// Loading the goods list as the reload does it, straight from a one-pass dataset's fetched rows
// into the row store: every kind of column the server sends reads back from the list exactly as
// the same row reads from a dataset that keeps its rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/fb/FbAccess.h"
#include "form/Components.h"
#include "form/Statements.h"
#include "goodslist/MemTable.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace rm;

// Every kind of column: CHAR padding, VARCHAR, empty values, scaled numbers, 64-bit and small
// integers, doubles, dates, timestamps, booleans, text blobs; repeated and distinct texts.
const char* const kEveryKind =
    "select 0 as \"SelField\", cast(1 as integer) as \"ItemID\", "
    "cast('Группа товаров' as varchar(60)) as \"Grp\", cast('ab' as char(5)) as \"C\", "
    "cast(null as integer) as \"Z\", cast(12.34 as numeric(9,2)) as \"Tax\", "
    "cast(9000000000 as bigint) as \"B\", cast(-5 as smallint) as \"S\", "
    "cast(1.5 as double precision) as \"F\", cast('2024-02-01' as date) as \"DT\", "
    "cast('2024-02-01 10:20:30' as timestamp) as \"TS\", true as \"BO\", "
    "cast('текст в блобе' as blob sub_type text) as \"BL\" from rdb$database "
    "union all select 0, 2, 'Группа товаров', null, 7, null, -9000000000, 32767, null, null, "
    "null, false, null from rdb$database "
    "union all select 0, 3, '', '', -1, 0.07, 0, -32768, -2.25, '1999-12-31', "
    "'1999-12-31 23:59:59', null, '' from rdb$database "
    "union all select 0, 2147483647, 'Другая группа', 'abcde', 128, -19.99, 127, 0, 0, null, "
    "null, true, 'x' from rdb$database";

TEST(GoodsLoad, ARowCopiedFromTheFetchedMessageReadsAsTheDatasetReadsIt) {
    const std::string dir = test::MakeTempDir("goodsload");
    const std::string path = dir + "/product.fdb";
    test::CreateProductDb(path);
    {
        RatemendComponents c;
        c.Database.SetDBName(test::LocalTarget(path));
        c.Database.Open();

        fb::Dataset kept(c.Database, c.TrDefRead, "T.kept", kEveryKind);
        kept.Open();
        std::vector<std::vector<Value>> expected;
        for (kept.First(); !kept.Eof(); kept.Next()) {
            expected.push_back(kept.CurrentRow());
        }
        ASSERT_EQ(expected.size(), 4u);

        // Row by row, and batch by batch as the reload copies: one-pass (a batch is the rows
        // fetched ahead) and from a dataset that keeps its rows (a batch of one row).
        for (const bool oneBatchAtATime : {false, true}) {
            for (const bool unidirectional : {true, false}) {
                SCOPED_TRACE(std::string(oneBatchAtATime ? "batches" : "rows") +
                             (unidirectional ? ", one-pass" : ", rows kept"));
                fb::Dataset ds(c.Database, c.TrDefRead, "T.onePass", kEveryKind);
                ds.SetUnidirectional(unidirectional);
                ds.Open();
                MemTable t("MemTableData");
                t.CreateFields(ds.Fields());
                t.Open();
                while (!ds.Eof()) {
                    if (oneBatchAtATime) {
                        const ColumnViews& rows = ds.BufferedColumns();
                        t.AppendColumns(rows);
                        ds.Skip(rows.rows);
                    } else {
                        t.AppendViews(ds.CurrentViews());
                        ds.Next();
                    }
                }
                // The message of the last row is still what the dataset reads past the end.
                EXPECT_EQ(ds.CurrentRow(), expected.back());

                ASSERT_EQ(t.ShownCount(), 4);
                for (int r = 0; r < 4; ++r) {
                    for (std::size_t f = 0; f < t.Fields().size(); ++f) {
                        EXPECT_EQ(t.ShownValue(r, static_cast<int>(f)), expected[r][f])
                            << "row " << r << ", field " << t.Fields()[f].name;
                    }
                }
                ds.Close();
            }
        }
        kept.Close();
        c.Database.Close();
    }
    std::filesystem::remove_all(rmtest::PathOf(dir));
}

}  // namespace
