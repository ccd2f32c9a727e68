// The fixed statement texts and connection settings of the utility. Each line of a statement
// ends with CR LF; the rate list query of the source box carries one extra empty line.
#pragma once

namespace rm::sql {

// The texts stand line for line as the server gets them.
// clang-format off
inline constexpr const char* kRateListTarget =
    "select\r\n"
    "  \"NdsID\",\r\n"
    "  \"Name\",\r\n"
    "  \"Tax\"\r\n"
    "from\r\n"
    "  \"dcNds\"\r\n";

inline constexpr const char* kRateListSource =
    "select\r\n"
    "  \"NdsID\",\r\n"
    "  \"Name\",\r\n"
    "  \"Tax\"\r\n"
    "from\r\n"
    "  \"dcNds\"\r\n"
    "\r\n";

inline constexpr const char* kListItems =
    "select\r\n"
    "    0 AS \"SelField\",\r\n"
    "    \"dcItems\".\"ItemID\",\r\n"
    "    \"dcItems\".\"Name\" as  \"dcItemName\" ,\r\n"
    "    \"dcItems\".\"FullName\",\r\n"
    "    \"dcItems\".\"NdsID\",\r\n"
    "    \"dcItemsGrps\".\"ItemsGrpID\",\r\n"
    "    \"dcItemsGrps\".\"Name\" as  \"dcItemsGrpName\",\r\n"
    "    \"dcNds\".\"NdsID\",\r\n"
    "    \"dcNds\".\"Name\" as \"dcNdsName\",\r\n"
    "    \"dcNds\".\"Tax\",\r\n"
    "    \"dcItems\".\"UnitID\"\r\n"
    "from \"dcItems\"\r\n"
    "   inner join \"dcItemsGrps\" on (\"dcItems\".\"ItemsGrpID\" = \"dcItemsGrps\".\"ItemsGrpID\")\r\n"
    "   inner join \"dcNds\" on (\"dcItems\".\"NdsID\" = \"dcNds\".\"NdsID\")\r\n"
    "where\r\n"
    "  ( \"dcItems\".\"ItemID\" <> 0) and (\"dcItems\".\"NdsID\" = :\"NdsID\");\r\n";

// The item is touched only while it still has the source rate: one changed or deleted by someone
// else since the goods list was loaded changes no row.
inline constexpr const char* kApplyNDS =
    "UPDATE\r\n"
    "  \"dcItems\"\r\n"
    "SET\r\n"
    "  \"NdsID\" = :\"NdsID\"\r\n"
    "WHERE\r\n"
    "  \"ItemID\" = :\"ItemID\"\r\n"
    "  and \"NdsID\" = :\"SourceNdsID\";\r\n";

// Whether a rate (the target, just before a run) is still in the database.
inline constexpr const char* kRateCheck =
    "select\r\n"
    "  \"NdsID\"\r\n"
    "from\r\n"
    "  \"dcNds\"\r\n"
    "where\r\n"
    "  \"NdsID\" = :\"NdsID\"\r\n";

// Attach parameter lines of the connection, in this order.
inline constexpr const char* kDBParams[] = {"lc_ctype=UTF-8", "password=vorplin", "user_name=SYSDBA"};

// Transaction parameter lines.
inline constexpr const char* kTrReadParams[] = {"read", "nowait", "rec_version", "read_committed"};
inline constexpr const char* kTrWriteParams[] = {"write", "nowait", "rec_version", "read_committed"};
// clang-format on

}  // namespace rm::sql
