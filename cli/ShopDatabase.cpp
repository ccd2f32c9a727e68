/*
 * Reads one product database for the console commands, using the window's components plus two
 * datasets of its own: the goods count per rate and the rate of one item. Every reading opens its
 * dataset through OpenResult, which closes the dataset when the reading ends, even by an
 * exception. The next reading of the same dataset therefore starts anew.
 */
#include "cli/ShopDatabase.h"

#include <unordered_map>

#include "data/Errors.h"
#include "data/Value.h"
#include "form/Texts.h"
#include "settings/Trim.h"

namespace rm::cli {

namespace {

// clang-format off
const char* const kRateCounts =
    "select \"dcItems\".\"NdsID\", count(*)\r\n"
    "from \"dcItems\"\r\n"
    "   inner join \"dcItemsGrps\" on (\"dcItems\".\"ItemsGrpID\" = \"dcItemsGrps\".\"ItemsGrpID\")\r\n"
    "where \"dcItems\".\"ItemID\" <> 0\r\n"
    "group by \"dcItems\".\"NdsID\"\r\n";
const char* const kItemRate =
    "select \"NdsID\" from \"dcItems\" where \"ItemID\" = :\"ItemID\"\r\n";
// clang-format on

// Ends the result of a dataset when the scope ends, also by an error.
class OpenResult {
  public:
    // An active dataset is closed before opening, so a reading never continues a result that an
    // earlier reading left open.
    explicit OpenResult(fb::Dataset& ds) : fDs(ds) {
        if (fDs.Active()) {
            fDs.Close();
        }
        fDs.Open();
    }
    // Errors from closing are dropped because the destructor may run while another exception
    // unwinds, and a throw from it would end the program.
    ~OpenResult() {
        try {
            fDs.Close();
        } catch (...) {
        }
    }
    // Not copyable, since two guards would close the same dataset twice.
    OpenResult(const OpenResult&) = delete;
    OpenResult& operator=(const OpenResult&) = delete;

  private:
    fb::Dataset& fDs;
};

}  // namespace

// Both of the class's own datasets use the components' connection and read transaction. A failed
// Open throws out of the constructor.
ShopDatabase::ShopDatabase(const std::string& target)
    : fCounts(fData.Database, fData.TrDefRead, "Console.dsRateCounts", kRateCounts),
      fItemRate(fData.Database, fData.TrDefRead, "Console.dsItemRate", kItemRate) {
    fData.Database.SetDBName(target);
    fData.Database.Open();
}

ShopDatabase::~ShopDatabase() {
    try {
        fData.Database.Close();
    } catch (...) {
    }
}

// Counts come first, into a map from rate key to goods count. Each rate of the list then gets its
// count, or 0 when the map lacks it. For example, a count row (5, 12) gives rate 5 twelve goods.
// Count rows whose key is not a whole number are skipped, not refused.
std::vector<RateRow> ShopDatabase::Rates(bool counted) {
    std::unordered_map<std::int64_t, std::int64_t> counts;
    if (counted) {
        fCounts.SetUnidirectional(true);
        const OpenResult open(fCounts);
        for (; !fCounts.Eof(); fCounts.Next()) {
            std::int64_t rate = 0;
            if (ExactInt64(fCounts.CurrentViews()[0], rate)) {
                counts[rate] = ValueAsInt64(fCounts.CurrentViews()[1]);
            }
        }
    }
    std::vector<RateRow> rates;
    fb::Dataset& list = fData.dsNDSSelectTarget;
    const OpenResult open(list);
    const int key = list.FieldIndex("NdsID");
    for (; !list.Eof(); list.Next()) {
        RateRow r;
        const Value& value = list.FieldValue(key);
        r.name = TrimControl(list.FieldAsString("Name"));
        // The name is read before the check so the refusal can name the rate, along with the raw
        // key and whether it was null.
        if (!ExactInt64(ViewOf(value), r.id)) {
            throw EDatabaseError(
                texts::RateKeyRefused(r.name, ValueAsString(value), IsNull(value)));
        }
        r.tax = list.FieldAsString("Tax");
        const auto c = counts.find(r.id);
        r.goods = c == counts.end() ? 0 : c->second;
        rates.push_back(std::move(r));
    }
    return rates;
}

std::vector<GoodsRow> ShopDatabase::GoodsOfRate(std::int64_t rate) {
    fb::Dataset& list = fData.dsListItems;
    list.SetUnidirectional(true);
    list.SetParamInt("NdsID", rate);
    const OpenResult open(list);
    const int key = list.FieldIndex("ItemID");
    const int name = list.FieldIndex("FullName");
    const int group = list.FieldIndex("dcItemsGrpName");
    std::vector<GoodsRow> goods;
    for (; !list.Eof(); list.Next()) {
        GoodsRow g;
        const std::vector<ValueView>& row = list.CurrentViews();
        // Views point into the current row and last only until Next, so the key, name and group
        // are copied out before the loop moves on.
        const ValueView& value = row[static_cast<std::size_t>(key)];
        g.name = ValueAsString(row[static_cast<std::size_t>(name)]);
        if (!ExactInt64(value, g.id)) {
            throw EDatabaseError(texts::ItemKeyRefused(g.name, ValueAsString(value)));
        }
        g.group = ValueAsString(row[static_cast<std::size_t>(group)]);
        goods.push_back(std::move(g));
    }
    return goods;
}

// Returns false both when no item has this key and when the item's rate is not a whole number.
bool ShopDatabase::RateOfItem(std::int64_t item, std::int64_t& rate) {
    fItemRate.SetParamInt("ItemID", item);
    const OpenResult open(fItemRate);
    if (fItemRate.Eof()) {
        return false;
    }
    return ExactInt64(fItemRate.CurrentViews()[0], rate);
}

}  // namespace rm::cli
