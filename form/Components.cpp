// The window's components wired together, named as the window names them.
#include "form/Components.h"

#include "form/Statements.h"

namespace rm {

RatemendComponents::RatemendComponents()
    : Database("RatemendForm.Database"),
      TrDefRead(Database, "RatemendForm.TrDefRead", ParamLines(sql::kTrReadParams)),
      TrDefWrite(Database, "RatemendForm.TrDefWrite", ParamLines(sql::kTrWriteParams)),
      dsNDSSelectSource(Database, TrDefRead, "RatemendForm.dsNDSSelectSource",
                        sql::kRateListSource),
      dsNDSSelectTarget(Database, TrDefRead, "RatemendForm.dsNDSSelectTarget",
                        sql::kRateListTarget),
      dsListItems(Database, TrDefRead, "RatemendForm.dsListItems", sql::kListItems),
      dsNDSTargetCheck(Database, TrDefRead, "RatemendForm.dsNDSTargetCheck", sql::kRateCheck),
      qApplyNDS(Database, TrDefWrite, "RatemendForm.qApplyNDS", sql::kApplyNDS) {
    Database.SetDBParams(ParamLines(sql::kDBParams));
    // An item's key names one row. A table where it names more (one without its primary key)
    // must not have rows changed that nobody ticked: such an update is rolled back.
    qApplyNDS.SetRowLimit(1);
}

void OpenAsTheWindow(fb::Database& db, const std::string& target) {
    db.SetDBParams(ParamLines(sql::kDBParams));
    db.SetDBName(target);
    db.Open();
}

}  // namespace rm
