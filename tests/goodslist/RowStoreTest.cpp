// The goods list's compact row store: whatever a column is handed, in whatever order, reads back
// exactly (kind and value), through integer widening, empty values, interned and packed texts,
// blocks grown past a megabyte, values of another kind than the field's, and writes over stored
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "goodslist/RowStore.h"

namespace {

using rm::FieldDef;
using rm::FieldType;
using rm::RowStore;
using rm::Value;
using rm::ValueView;

struct Write {
    std::size_t row;
    Value value;
};

struct ColumnCase {
    const char* what;
    FieldType type;
    std::vector<Value> appended;
    std::vector<Write> writes;  // after every append
};

// Appends each value in its own row of a one-column store, then writes, checking every row
// against the plain copy after each step.
void Check(const ColumnCase& c) {
    SCOPED_TRACE(c.what);
    RowStore store;
    store.Reset({FieldDef{"F", c.type, 0, 0, false}});
    std::vector<Value> expected;
    auto compare = [&](const char* step) {
        ASSERT_EQ(store.Rows(), expected.size()) << step;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(rm::ValueOf(store.Get(r, 0)), expected[r]) << step << ", row " << r;
        }
    };
    for (const Value& v : c.appended) {
        const ValueView view = rm::ViewOf(v);
        store.Append(&view);
        expected.push_back(v);
    }
    compare("appended");
    {
        // The same values handed over a column of several rows at a time, as a load copies
        // batches of fetched rows: they read back the same.
        RowStore byColumns;
        byColumns.Reset({FieldDef{"F", c.type, 0, 0, false}});
        rm::ColumnViews batch;
        batch.stride = 4;
        batch.values.resize(batch.stride);
        for (std::size_t first = 0; first < c.appended.size(); first += 3) {
            batch.rows = std::min<std::size_t>(3, c.appended.size() - first);
            for (std::size_t r = 0; r < batch.rows; ++r) {
                batch.values[r] = rm::ViewOf(c.appended[first + r]);
            }
            byColumns.AppendColumns(batch);
        }
        ASSERT_EQ(byColumns.Rows(), expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(rm::ValueOf(byColumns.Get(r, 0)), expected[r]) << "by columns, row " << r;
        }
    }
    for (const Write& w : c.writes) {
        store.Set(w.row, 0, rm::ViewOf(w.value));
        expected[w.row] = w.value;
        compare("written");
    }
    // Cleared, the column takes its field's kind again and holds new rows as well.
    store.Clear();
    expected.clear();
    for (const Value& v : c.appended) {
        const ValueView view = rm::ViewOf(v);
        store.Append(&view);
        expected.push_back(v);
    }
    compare("appended after clearing");
}

Value I(std::int64_t x) {
    return Value{x};
}
Value T(const std::string& s) {
    return Value{s};
}

// n values made by f(i).
template <typename F>
std::vector<Value> Many(int n, F f) {
    std::vector<Value> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(f(i));
    }
    return out;
}

TEST(RowStore, EveryValueReadsBackAsItWasStored) {
    const Value null;
    std::vector<Value> widening = {I(1),    I(-1),        I(127),          I(-128),
                                   I(-129), I(32767),     I(40000),        I(-2147483648LL),
                                   I(2),    I(1LL << 40), I(-(1LL << 62)), I(0)};
    // Empty values before, between and after the first 64 rows.
    std::vector<Value> nullsLate = Many(130, [](int i) { return I(i % 7 - 3); });
    nullsLate[70] = null;
    nullsLate[129] = null;
    // The first empty value on a word's first bit, far on: its bits must reach that far.
    std::vector<Value> nullsOnAWord = Many(1100, [](int i) { return I(i); });
    nullsOnAWord[64] = null;
    nullsOnAWord[1088] = null;
    std::vector<Value> floatNullOnAWord = Many(200, [](int i) { return Value{i * 0.5}; });
    floatNullOnAWord[128] = null;
    // Past a megabyte of text: the column's block leaves malloc for pages of its own and grows.
    std::vector<Value> distinct = Many(
        40000, [](int i) { return T("Товар " + std::to_string(i) + ", полное наименование"); });
    distinct[5000] = T("");
    distinct[5001] = null;
    distinct[39999] = T("Товар 3, полное наименование");  // a repeat after interning stopped
    // Repeated texts alike but for a few bytes in the middle, as long as whole words and not.
    std::vector<Value> alike = Many(12000, [](int i) {
        return T("Группа товаров №" + std::to_string((i * 7919) % 3000) + " (склад)");
    });
    // Names of their own past the point where interning stops, then a number among them.
    std::vector<Value> distinctThenNumber =
        Many(6000, [](int i) { return T("Наименование " + std::to_string(i)); });
    distinctThenNumber[5500] = I(5500);
    std::vector<Value> groups =
        Many(10000, [](int i) { return T("Группа " + std::to_string(i % 50)); });
    groups[10] = null;
    groups[11] = T("");

    const ColumnCase cases[] = {
        {"integers widen from one byte to eight, earlier rows kept",
         FieldType::Integer,
         widening,
         {}},
        {"empty integers, the first after 64 rows",
         FieldType::Integer,
         nullsLate,
         {{70, I(5)}, {3, null}, {129, I(-9000000000LL)}}},
        {"empty integers on the first bit of a word", FieldType::Integer, nullsOnAWord, {}},
        {"an empty float on the first bit of a word", FieldType::Double, floatNullOnAWord, {}},
        {"an empty value first", FieldType::SmallInt, {null, I(0), null}, {{0, I(1)}, {1, null}}},
        {"ticks written over stored rows",
         FieldType::Integer,
         Many(200, [](int) { return I(0); }),
         {{0, I(1)}, {199, I(1)}, {100, I(70000)}, {100, I(0)}}},
        {"floats",
         FieldType::Numeric,
         {Value{20.0}, null, Value{0.07}, Value{-1e300}},
         {{1, Value{18.5}}, {0, null}}},
        {"texts of their own, past the point where interning stops",
         FieldType::Text,
         distinct,
         {{0, T("18")}, {39998, null}, {5001, T("Группа 1")}}},
        // A column of names keeps no entry per row while each row brought a text of its own;
        // a repeat, an empty value or a first text shared by two rows ends that.
        {"texts of their own, then a number among them",
         FieldType::Text,
         distinctThenNumber,
         {{5500, T("x")}, {5501, I(1)}}},
        {"texts of their own, then one again",
         FieldType::Text,
         {T("a"), T("b"), T("c"), T("b"), T("d")},
         {{0, T("c")}}},
        {"texts of their own, then an empty value",
         FieldType::Text,
         {T("a"), T("b"), null, T("c")},
         {}},
        {"one text in two rows, then texts of their own",
         FieldType::Text,
         {T("a"), T("a"), T("b"), T("c")},
         {{3, T("a")}}},
        {"repeated texts, an empty text apart from an empty value",
         FieldType::Text,
         groups,
         {{12, T("Группа 3")}, {10, T("")}, {11, null}}},
        {"repeated texts that differ only in the middle", FieldType::Text, alike, {}},
        {"texts with zero bytes and the longest UTF-8",
         FieldType::Text,
         {T(std::string("a\0b", 3)), T(std::string(70000, 'x')), T("€")},
         {}},
        {"a text handed to an integer field",
         FieldType::Integer,
         {I(1), T("x"), null, I(300)},
         {{0, T("y")}, {1, I(2)}}},
        {"an integer written into a float field",
         FieldType::Float,
         {Value{1.5}, null},
         {{1, I(7)}, {0, Value{2.5}}}},
        {"the same text in every row, then another",
         FieldType::Text,
         [] {
             auto v = Many(300, [](int) { return T("НДС 20%"); });
             v.push_back(T("НДС 10%"));
             return v;
         }(),
         {{0, null}, {5, T("НДС 20%")}}},
        {"empty in every row, then a number",
         FieldType::Double,
         {null, null, null, Value{1.5}},
         {{0, Value{2.0}}}},
        {"the same key in every row, written with another",
         FieldType::BigInt,
         Many(100, [](int) { return I(1LL << 40); }),
         {{99, I(7)}, {0, null}}},
        {"numbers handed to a text field",
         FieldType::DateTime,
         {T("01.02.2024"), I(5), Value{0.5}},
         {}},
    };
    for (const auto& c : cases) {
        Check(c);
    }
}

// The goods list is loaded again and again into the same columns, which keep their memory from
// one load to the next: loads of very different sizes in turn still read back exactly.
TEST(RowStore, LoadsOfAnySizeInTurnReadBack) {
    const std::vector<FieldDef> fields = {{"ItemID", FieldType::Integer, 0, 0, false},
                                          {"FullName", FieldType::Text, 200, 0, false},
                                          {"Tax", FieldType::Numeric, 0, 2, false}};
    RowStore store;
    store.Reset(fields);
    for (const int rows : {60000, 10, 0, 60000, 70000, 1}) {
        SCOPED_TRACE(rows);
        store.Reset(fields);  // as a reload does: the same fields again
        for (int i = 0; i < rows; ++i) {
            const std::string name = "Товар " + std::to_string(rows + i) + ", полное наименование";
            const ValueView row[] = {std::int64_t{i} * 1000, std::string_view(name),
                                     ValueView{20.0}};
            store.Append(row);
        }
        ASSERT_EQ(store.Rows(), static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; i += 997) {
            ASSERT_EQ(rm::ValueOf(store.Get(i, 0)), I(std::int64_t{i} * 1000));
            ASSERT_EQ(rm::ValueOf(store.Get(i, 1)),
                      T("Товар " + std::to_string(rows + i) + ", полное наименование"));
            ASSERT_EQ(rm::ValueOf(store.Get(i, 2)), Value{20.0});
        }
    }
    // Other fields: columns of their own kinds.
    store.Reset({{"Name", FieldType::Text, 20, 0, false}});
    const ValueView one[] = {std::string_view("x")};
    store.Append(one);
    EXPECT_EQ(rm::ValueOf(store.Get(0, 0)), T("x"));
}

TEST(RowStore, ColumnsOfARowStayInStep) {
    RowStore store;
    store.Reset({{"SelField", FieldType::Integer, 0, 0, false},
                 {"FullName", FieldType::Text, 200, 0, false},
                 {"Tax", FieldType::Numeric, 0, 2, false}});
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "Товар " + std::to_string(i);
        const ValueView row[] = {std::int64_t{0}, std::string_view(name),
                                 i % 3 == 0 ? ValueView{} : ValueView{10.0 * (i % 3)}};
        store.Append(row);
    }
    ASSERT_EQ(store.Rows(), 1000u);
    for (std::size_t r = 0; r < 1000; r += 37) {
        EXPECT_EQ(rm::ValueOf(store.Get(r, 1)), T("Товар " + std::to_string(r)));
        EXPECT_EQ(rm::ValueOf(store.Get(r, 2)), r % 3 == 0 ? Value{} : Value{10.0 * (r % 3)});
    }
    // Rows appended a batch at a time, the texts not kept: those read empty, the rest in step.
    rm::ColumnViews batch;
    batch.rows = batch.stride = 50;
    batch.values.resize(3 * batch.stride);
    const unsigned char kept[] = {1, 0, 1};
    for (int first = 1000; first < 1200; first += 50) {
        for (std::size_t r = 0; r < 50; ++r) {
            batch.values[r] = std::int64_t{first} + static_cast<std::int64_t>(r);
            batch.values[50 + r] = std::string_view("не хранится");
            batch.values[100 + r] = r % 2 == 0 ? ValueView{} : ValueView{0.5};
        }
        store.AppendColumns(batch, kept);
    }
    ASSERT_EQ(store.Rows(), 1200u);
    for (std::size_t r = 999; r < 1200; ++r) {
        const bool loaded = r < 1000;
        EXPECT_EQ(rm::ValueOf(store.Get(r, 0)), I(loaded ? 0 : static_cast<std::int64_t>(r)));
        EXPECT_EQ(rm::ValueOf(store.Get(r, 1)), loaded ? T("Товар 999") : Value{});
        EXPECT_EQ(rm::ValueOf(store.Get(r, 2)), loaded || r % 2 == 0 ? Value{} : Value{0.5}) << r;
    }
    store.Release();
    EXPECT_EQ(store.Columns(), 0u);
    EXPECT_EQ(store.Bytes(), 0u);
}

}  // namespace
