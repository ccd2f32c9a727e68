// The window logic on a product database ready for the apply command: the goods of rate 0
// (101..105) listed, the target box on "НДС 20%" (key 20). The database is reached through the
// embedded engine, or through the private test server where another attachment must work on it
// at the same time.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "GoodsData.h"

namespace rm::test {

using Ids = std::vector<std::int64_t>;

inline const char* const kSecondConfirm =
    "Внимание|Выполнение данной операции не обратимо.\n\r Продолжить?|0x111";

inline std::string FirstConfirm(const std::string& from, const std::string& to, int n) {
    return "Внимание|Выполнить смену ставки НДС cо ставки " + from + " на ставку " + to + " для " +
           std::to_string(n) + " позиций товаров|0x131";
}

enum class Via { Embedded, Server };

struct ApplyFixture : FormFixture {
    explicit ApplyFixture(Via via = Via::Embedded, const std::string& sql = GoodsSql())
        : FormFixture(sql, "apply") {
        target = via == Via::Server ? ServerTarget(dbPath) : dbPath;
        if (target.empty()) {
            ADD_FAILURE() << "RATEMEND_TEST_SERVER is not set";
            target = dbPath;
        }
        const auto colon = target.rfind(':');
        const std::string server =
            via == Via::Server ? "Server=" + target.substr(0, colon) + "\n" : std::string();
        WriteSettings("[Connect]\n" + server + "Database=" + dbPath + "\n");
        form.FormCreate();
        form.LookupChosen(Control::cblNDSSelectTarget,
                          EntryOf(Control::cblNDSSelectTarget, "НДС 20%"));
        s.calls.clear();
    }
    void Tick(std::initializer_list<int> rows) {
        for (int row : rows) {
            form.GridToggleCheck(row);
        }
        form.GridRowSelected(0);
    }
    Ids Rate(std::int64_t nds) { return IdsOfRate(target, nds); }

    std::string target;  // how the window reaches the database
};

}  // namespace rm::test
