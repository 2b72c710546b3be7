/*
 * Opens a database file read-only and without exclusive access, then reads its Settings rows to
 * classify it. It returns "current" when the version row equals the latest structure version, and
 * the version text itself when that version is older or newer. It returns "unknown" for anything
 * else. Each outcome other than "current" shows its reason unless quiet is set. Engine errors at
 * every stage are caught and turned into "unknown", so callers never see an exception from here.
 */
#include "core/app/IdentifyDatabase.h"

#include "core/db/BackupCopies.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/port/CUserInteractionNC.h"

#include <filesystem>

namespace nc {

namespace {

constexpr const char* kContactLines = "support@nerivolab.example\n"
                                      "data@nerivolab.example\n";

// The first version row, when it holds a version: an empty or null one tells no version.
bool FindVersionRow(CRecordSet& rs) {
    // On true, rs stays positioned on the version row, and callers read Content from it straight
    // away. A value that is blank after trimming counts as no version.
    return rs.FindFirst("[Kind]='DBSTRUCTURE'") && !Trim(rs.GetFieldValue("Content").AsText()).empty();
}

} // namespace

std::string FirstBackupFileName(const std::string& path) {
    // Only the file name of backup number 1, without its folder.
    return std::filesystem::path(BackupNameWithNumber(path, 1)).filename().string();
}

namespace {

// The newest backup copy beside path (the one an update made last), else the first one's name.
std::string NewestBackupFileName(const std::string& path) {
    std::string newest = FirstBackupFileName(path);
    std::error_code ec;
    // Counts upward while the numbered backups exist and stops at the first gap. When there is no
    // backup at all, the name of number 1 is returned.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = BackupNameWithNumber(path, n);
        if (!std::filesystem::exists(name, ec)) break;
        newest = std::filesystem::path(name).filename().string();
    }
    return newest;
}

} // namespace

std::string IdentifyDatabase(CUserInteractionNC& port, const std::string& path, bool quiet) {
    auto show = [&](const std::string& text) {
        if (!quiet) port.ShowMessage(text);
    };
    const std::string latest = LatestStructureVersion;
    CDatabase db;
    try {
        // Opening read-only and not exclusively lets the file be identified without locking or
        // changing it.
        db.Open(path, {.exclusive = false, .readOnly = true});
    } catch (const CEngineError& e) {
        show("Message 466728:\n" + e.Description());
        return "unknown";
    }
    CRecordSet rs;
    try {
        rs.Open(db, "SELECT * FROM Settings", true);
    } catch (const CEngineError& e) {
        show("Message 466719:\n" + e.Description());
        return "unknown";
    }
    try {
        if (rs.IsEOF()) {
            show("There is no record in table [Settings].\nThis is no known NerivoCollections "
                 "database.\nSorry!");
            return "unknown";
        }
        std::string product;
        // The product row decides first; only when it is absent does the version row stand in for
        // it.
        if (rs.FindFirst("[Kind]='PRODUCT'")) {
            product = rs.GetFieldValue("Content").AsText();
        } else if (!FindVersionRow(rs)) {
            show("There is no information about the version in table [Settings].\n"
                 "This is not a NerivoCollections database.\nSorry!");
            return "unknown";
        } else {
            // The two oldest structures kept no product row.
            const std::string v = Trim(rs.GetFieldValue("Content").AsText());
            // This is a text comparison, which orders digit strings of equal length as numbers. A
            // version at or after this one must carry a product row.
            if (v >= "20090805") {
                show("There is no product information in table [Settings].\n"
                     "This is not a NerivoCollections database.\nSorry!");
                return "unknown";
            }
            // Only these two versions are accepted without a product row, and they are then
            // treated as this program's product.
            if (v != "20081204" && v != "20080220") {
                show("This is not a NerivoCollections database.\nSorry!");
                return "unknown";
            }
            product = ProductName;
        }
        if (product == "NerivoBase") {
            show("The file is not a NerivoCollections database but a NerivoBase database.\n\n"
                 "Please, call the file with the NerivoBase software.");
            return "unknown";
        }
        if (product != ProductName) {
            show("The file '" + path + "' is not a NerivoCollections database and not a NerivoBase database" +
                 (product.empty() ? std::string() : " but from type " + product) + ".\n\nSorry!");
            return "unknown";
        }
        if (!FindVersionRow(rs)) {
            show("There is no information about the version in table [Settings].\n"
                 "This is an unknown NerivoCollections database.\nSorry!");
            return "unknown";
        }
        const std::string v = Trim(rs.GetFieldValue("Content").AsText());
        // Only an exact text match counts as current.
        if (v == latest) return "current";
        if (v == "invalid") {
            show("Presumably, this is a NerivoCollection database but not of a valid version. "
                 "If there is an update run of a NerivoCollection database which fails then the version is "
                 "changed "
                 "to 'invalid'. Please, look at a file like: '" +
                 NewestBackupFileName(path) + "'. This might be the backup of the last valid database.");
            return "unknown";
        }
        // Older versions return their version text so the caller can offer the update. A newer
        // version also returns its text (below), so callers tell success apart by the word
        // "current".
        if (v < latest) {
            show("The database:\n" + path + "\n" +
                 "which you want to open is of an older version. In the meantime it was\n"
                 "necessary to change the structure of tables or fields.\n"
                 "Your database is of version:\t" +
                 v + "\n" + "The latest version is:\t" + latest + "\n" +
                 "Please open the same file with the menu item <Service tools>/<Update database structure> "
                 "\r\n"
                 "of the start panel and update the database.\n");
            return v;
        }
        show("The software is of an older version than the database:\n"
             "Database: \t" +
             v + "\n" + "Software: \t" + latest + "\n" +
             "Please use the NerivoCollection version which fitted the datebase.\n"
             "Please contact:\n" +
             kContactLines);
        return v;
    } catch (const CEngineError& e) {
        // Reading the rows failed (a damaged file): still only "unknown", never a raise.
        show("Message 466719:\n" + e.Description());
        return "unknown";
    }
}

} // namespace nc
