#pragma once
// Shared fixture: a fresh temporary folder per test, and a new database made by
// the program's own CreateDatabase.
#include "core/db/CDatabase.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/port/CScriptedInteractionNC.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace nc::test {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "nc-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    // A new database file made by CreateDatabase; fails the test when creation fails.
    std::string NewDatabase(const std::string& name = "test.mdb") {
        const std::string path = PathOf(name);
        CScriptedInteractionNC quiet;
        EXPECT_TRUE(CreateDatabase(quiet, path, true));
        EXPECT_TRUE(quiet.shown.empty()) << quiet.LastText();
        return path;
    }

    std::filesystem::path dir;
    CScriptedInteractionNC port;
};

// Index of a field in the field lists of the dialogs (the table's descriptors in order).
inline int FieldIndexOf(const std::string& table, const std::string& plainName) {
    CScriptedInteractionNC quiet;
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(quiet, table, 0, rows);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].PlainName() == plainName) return static_cast<int>(i);
    return -1;
}

// Adds a work name and a Collections record that uses it; returns the record's ID.
inline int64_t AddSpecimen(CDatabase& db, const std::string& species, const std::string& locality = "") {
    db.Execute("INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (" + QuoteSql(species) + ")");
    db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality]) VALUES (" +
               QuoteSql(species) + "," + QuoteSql(species) + "," + QuoteSql(locality) + ")");
    return db.LastInsertRowid();
}

} // namespace nc::test
