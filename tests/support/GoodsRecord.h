// The goods record as the goods query delivers it from the fixture's schema
// (tests/fixtures/product.sql): field names (the second NdsID arrives as NdsID1), types, text
// sizes and the NOT NULL columns. For checks that fill a goods list by hand.
#pragma once

#include <vector>

#include "data/Value.h"

namespace rm::test {

inline std::vector<FieldDef> GoodsFields() {
    return {
        {"SelField", FieldType::Integer, 0, 0, false},
        {"ItemID", FieldType::Integer, 0, 0, true},
        {"dcItemName", FieldType::Text, 100, 0, false},
        {"FullName", FieldType::Text, 255, 0, false},
        {"NdsID", FieldType::Integer, 0, 0, false},
        {"ItemsGrpID", FieldType::Integer, 0, 0, true},
        {"dcItemsGrpName", FieldType::Text, 100, 0, false},
        {"NdsID1", FieldType::Integer, 0, 0, true},
        {"dcNdsName", FieldType::Text, 50, 0, false},
        {"Tax", FieldType::Numeric, 0, 2, false},
        {"UnitID", FieldType::Integer, 0, 0, false},
    };
}

}  // namespace rm::test
