// The goods list's row store when memory runs out in the middle of a load: the load fails, the
// rows before it stay whole, and rows appended afterwards read back as they were handed over.
// Memory runs out at each growth of the store in turn: this program's own calls to realloc go
// through the wrapper below (linked with --wrap=realloc).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "goodslist/RowStore.h"

namespace {

int gFailIn = -1;  // calls to realloc left before the one that fails; -1: none fails

}  // namespace

extern "C" void* __real_realloc(void* block, std::size_t bytes);

extern "C" void* __wrap_realloc(void* block, std::size_t bytes) {
    if (gFailIn >= 0 && gFailIn-- == 0) {
        return nullptr;
    }
    return __real_realloc(block, bytes);
}

namespace {

// A hundred group names that repeat (each kept once) and a name of its own for every item.
std::string Group(int i) {
    return "Группа " + std::to_string(i % 100);
}
std::string Name(int i) {
    return "Товар " + std::to_string(i) + ", полное наименование";
}

void AppendItem(rm::RowStore& store, int i) {
    const std::string group = Group(i);
    const std::string name = Name(i);
    const rm::ValueView row[] = {std::string_view(group), std::string_view(name)};
    store.Append(row);
}

}  // namespace

TEST(RowStoreOutOfMemory, AFailedLoadLeavesItsRowsWholeAndLaterRowsReadBack) {
    const std::vector<rm::FieldDef> fields = {{"Group", rm::FieldType::Text, 60, 0, false},
                                              {"FullName", rm::FieldType::Text, 200, 0, false}};
    int failures = 0;
    for (int failIn = 0;; ++failIn) {
        SCOPED_TRACE(failIn);
        rm::RowStore store;
        store.Reset(fields);
        int rows = 0;
        gFailIn = failIn;
        try {
            for (; rows < 1000; ++rows) {
                AppendItem(store, rows);
            }
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        const bool failed = gFailIn == -1;
        gFailIn = -1;
        if (!failed) {
            break;  // every growth of such a load has failed once
        }
        ASSERT_EQ(store.Rows(), static_cast<std::size_t>(rows));
        for (int i = rows; i < rows + 300; ++i) {
            AppendItem(store, i);
        }
        ASSERT_EQ(store.Rows(), static_cast<std::size_t>(rows + 300));
        for (int i = 0; i < rows + 300; ++i) {
            ASSERT_EQ(rm::ValueOf(store.Get(i, 0)), rm::Value{Group(i)}) << "row " << i;
            ASSERT_EQ(rm::ValueOf(store.Get(i, 1)), rm::Value{Name(i)}) << "row " << i;
        }
    }
    EXPECT_GT(failures, 10) << "the load grew its store too seldom to show anything";
}
