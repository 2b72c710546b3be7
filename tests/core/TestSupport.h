#pragma once
// Shared fixture: a fresh temporary folder per test, and a new database made by
// the program's own CreateDatabase.
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/port/CScriptedInteractionNC.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Answers every question so that the work goes on: OK where OK is offered, else Yes.
class CGoOnInteractionNC : public CScriptedInteractionNC {
public:
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon) override {
        shown.push_back({text, caption, true});
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
    }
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

// A child process that runs work, tells the parent it is done, and then waits to be killed
// with SIGKILL, as a program dies: nothing it holds is closed or rolled back.
class KilledChild {
public:
    explicit KilledChild(const std::function<void()>& work) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            int code = 0;
            try {
                work();
            } catch (...) {
                code = 1;
            }
            const char c = code ? 'f' : 'r';
            if (write(ready[1], &c, 1) != 1 || code) _exit(code);
            for (;;)
                pause();
        }
        close(ready[1]);
        char c = 0;
        m_ready = read(ready[0], &c, 1) == 1 && c == 'r';
        close(ready[0]);
    }
    ~KilledChild() { Kill(); }
    // True when the work was done and the child now waits.
    bool Ready() const { return m_ready; }
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// A program that dies in the middle of a large write: its changes have already reached the
// file (a cache of a few pages spills them), and the journal that can undo them is left hot.
inline void DieWhileWriting(const std::string& path) {
    KilledChild writer([&] {
        CDatabase& db = *new CDatabase; // never closed: the process dies holding it
        db.Open(path);
        db.Execute("PRAGMA cache_size=1");
        db.Execute("BEGIN");
        for (int i = 0; i < 800; ++i)
            AddSpecimen(db, "Interrupted " + std::to_string(i), std::string(200, 'x'));
        db.Execute("UPDATE [Settings] SET [Content]='20990101' WHERE [Kind]='DBSTRUCTURE'");
    });
    ASSERT_TRUE(writer.Ready());
    writer.Kill();
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
}

// The first column of the first row as a number; -1 when there is no row.
inline int64_t QueryInt(CDatabase& db, const std::string& sql) {
    CStatement st(db, sql);
    return st.Step() ? st.ColumnInt(0) : -1;
}

// Every table of the file, sqlite_sequence included, every value with its type, in rowid order:
// two dumps are equal when the files hold the same data.
inline std::string Dump(CDatabase& db) {
    std::string out;
    std::vector<std::string> tables;
    {
        CStatement st(db, "SELECT name FROM main.sqlite_schema WHERE type='table' ORDER BY name");
        while (st.Step())
            tables.push_back(st.ColumnText(0));
    }
    for (const auto& t : tables) {
        std::string columns = "quote(rowid)";
        CStatement info(db, "SELECT name FROM pragma_table_info(?1)");
        info.BindText(1, t);
        while (info.Step())
            columns += "||','||quote([" + info.ColumnText(0) + "])";
        out += "[" + t + "]\n";
        CStatement rows(db, "SELECT " + columns + " FROM main.[" + t + "] ORDER BY rowid");
        while (rows.Step())
            out += rows.ColumnText(0) + "\n";
    }
    return out;
}

} // namespace nc::test
