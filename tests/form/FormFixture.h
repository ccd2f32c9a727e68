// A window logic over the recording surface, started in a fresh working directory whose
// Net/ConnectionInfo.ini names a fresh product database.
#pragma once

#include "tests/support/TestFiles.h"  // first: it brings <windows.h> on Windows

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "form/Components.h"
#include "form/RatemendForm.h"
#include "form/Statements.h"
#include "tests/support/FakeSurface.h"
#include "tests/support/RateReads.h"
#include "tests/support/TestDb.h"

namespace rm::test {

class FormFixture {
  public:
    // extraSql fills the fresh database (rates, groups, goods).
    explicit FormFixture(const std::string& extraSql, const std::string& tag = "form")
        : fOld(std::filesystem::current_path()), dir(MakeTempDir(tag)) {
        dbPath = dir + "/product.fdb";
        CreateProductDb(dbPath, extraSql);
        dbTarget = LocalTarget(dbPath);
        std::filesystem::current_path(rmtest::PathOf(dir));
    }
    ~FormFixture() {
        form.FormDestroy();
        std::filesystem::current_path(fOld);
    }

    // Writes Net/ConnectionInfo.ini in the working directory, byte for byte: on Windows a file
    // without a byte-order mark is read in the ANSI code page (rmtest::SystemBytes).
    void WriteSettings(const std::string& body) const {
        rmtest::WriteBytes(dir + "/Net/ConnectionInfo.ini", body);
    }

    // Settings naming the database as the tests reach it (LocalTarget), in the system's code
    // page as the operator's file is, then the start-up handlers.
    void StartLocal() {
        WriteSettings(rmtest::SystemBytes("[Connect]\n" + LocalConnectLines(dbPath)));
        form.FormCreate();
    }

    // A field of every shown row of the goods list, as integers.
    std::vector<std::int64_t> Column(const std::string& field) {
        std::vector<std::int64_t> values;
        auto& t = form.GoodsList();
        const int f = t.FieldIndex(field);
        for (int i = 0; i < t.ShownCount(); ++i) {
            values.push_back(ValueAsInt64(t.ShownValue(i, f)));
        }
        return values;
    }
    std::vector<std::int64_t> ListedIds() { return Column("ItemID"); }
    std::vector<std::int64_t> Ticks() { return Column("SelField"); }

    // Index of the rate with this name in the drop-down of a box (first match).
    int EntryOf(Control box, const std::string& name) {
        const auto& items = s.lookupItems[box];
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

  private:
    std::filesystem::path fOld;

  public:
    std::string dir;
    std::string dbPath;    // the database file, as this process names it
    std::string dbTarget;  // how the tests reach it: LocalTarget(dbPath)
    FakeSurface s;
    TRatemendForm form{s, "Ratemend"};
};

}  // namespace rm::test
