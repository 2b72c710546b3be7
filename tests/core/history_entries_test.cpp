// What the History window lists of a command: what Set field entries set, and the filter in the
// words of the filter line; companions written before the detail column read on.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/history/HistoryNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"

namespace nc::test {

class HistoryEntriesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        for (const char* locality : {"Namib", "Kuiseb", "Erongo"})
            AddSpecimen(db, "Acacia erioloba", locality);
    }

    // Set field entries on the records of filter; the newest entry of the history afterwards.
    CHistoryEntryNC SetEntries(const CSetFieldOptions& options, const std::string& filter = "") {
        const COutcomeNC r = SetFieldEntries(port, {db, DataSet::Collections, filter}, options);
        EXPECT_TRUE(r.IsDone()) << port.LastText();
        const auto history = ReadHistory(db);
        return history.empty() ? CHistoryEntryNC{} : history.front();
    }

    // A standard filter on one field of the Collections put in force as the filter dialog leaves it.
    void StandardFilterInForce(const std::string& field, const std::string& criterion,
                               const std::string& text) {
        settings.WriteInt("FilterStandardCollections", "ComboBoxFieldOne",
                          FieldIndexOf("Collections", field));
        settings.WriteText("FilterStandardCollections", "EditFilterOne", criterion);
        settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterStandardCollections");
        settings.WriteText("FilterCriterion", "FilterStandardCollections", text);
    }

    std::string path;
    CDatabase db;
    CMemorySettingsStoreNC settings;
};

TEST_F(HistoryEntriesTest, SetFieldEntriesNamesTheFieldByItsLabelAndTheValueSet) {
    const std::string cut = "Dinter, K. & Dinter, J. \xC3\xBC" + std::string(30, 'x');
    const struct {
        CSetFieldOptions options;
        const char* listed;
    } cases[] = {
        {{.field = "Collector_Observer", .value = "Dinter"}, "Set field entries: Collector = \"Dinter\""},
        {{.field = "[SpNameOriginal]", .value = "Abrus"},
         "Set field entries: Species name (original) = \"Abrus\""},
        {{.field = "Latitude", .value = "-22,5"}, "Set field entries: Latitude = -22.5"}, // a decimal comma
        {{.field = "Altitude", .value = "1200"}, "Set field entries: Altitude = 1200"},
        {{.field = "Selection", .value = "true"}, "Set field entries: Selection = true"},
        {{.field = "Locality", .value = ""}, "Set field entries: Locality = \"\""},
        {{.field = "Locality", .value = "dry", .append = true, .appendSeparator = ", "},
         "Set field entries: Locality: \"dry\" appended"},
        {{.field = "Locality", .value = "N", .prepend = true, .prependSeparator = " "},
         "Set field entries: Locality: \"N\" prepended"},
        // Forty characters and a mark that more was set; the cut keeps the letter whole.
        {{.field = "Locality", .value = cut},
         "Set field entries: Locality = \"Dinter, K. & Dinter, J. \xC3\xBCxxxxxxxxxxxxxxx\xE2\x80\xA6\""},
    };
    for (const auto& c : cases) {
        const CHistoryEntryNC e = SetEntries(c.options);
        EXPECT_EQ(HistoryEntryText(e), c.listed) << c.options.value;
        // The command keeps its name where the menus and questions use it.
        EXPECT_EQ(e.caption, "Set field entries");
    }
    EXPECT_EQ(UndoMenuText(ReadHistory(db)).rfind("Undo Set field entries (3 records, ", 0), 0u);
}

TEST_F(HistoryEntriesTest, ACompanionWrittenBeforeTheDetailReadsOnAndKeepsItsCommands) {
    SetEntries({.field = "Locality", .value = "Namib"});
    {
        // The companion as a program without the detail column wrote it.
        CDatabase companion;
        companion.Open(HistoryPath(path));
        companion.Execute("ALTER TABLE commands DROP COLUMN detail");
    }
    ASSERT_EQ(ReadHistory(db).size(), 1u);
    EXPECT_EQ(HistoryEntryText(ReadHistory(db).front()), "Set field entries");

    SetEntries({.field = "Locality", .value = "Erongo"});
    const auto history = ReadHistory(db);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(HistoryEntryText(history[0]), "Set field entries: Locality = \"Erongo\"");
    EXPECT_EQ(HistoryEntryText(history[1]), "Set field entries");
    EXPECT_TRUE(port.shown.empty()) << port.LastText(); // nothing was set aside as damaged
}

TEST_F(HistoryEntriesTest, TheFilterOfAnEntryReadsAsTheFilterLine) {
    CNerivoCollectionsDoc doc;
    CRecordSet& set = doc.CollectionsSet(path);
    const struct {
        const char* filter;
        bool inForce; // the filter dialog in force made it
        const char* line;
    } cases[] = {
        {"[Locality]='Namib'", true, "Standard: Collections.Locality=Namib"},
        {"([Locality]='Namib') OR [SelectionTemp]=true", true, "Standard: Collections.Locality=Namib"},
        {"[ID]<3", false, "Filter: [ID]<3"},
        {"", false, "no filter"},
    };
    for (const auto& c : cases) {
        StandardFilterInForce("Locality", "Namib", c.inForce ? "[Locality]='Namib'" : "[Altitude]>0");
        const CHistoryEntryNC e = SetEntries({.field = "Notes", .value = c.filter}, c.filter);
        EXPECT_EQ(e.filter, c.filter); // the history keeps the filter's text
        set.SetFilter(c.filter);
        EXPECT_EQ(HistoryFilterLine(port, settings, e.filter), FormFilterLine(port, settings, set))
            << c.filter;
        EXPECT_EQ(HistoryFilterLine(port, settings, e.filter), c.line);
    }

    // A filter of the Work names reads in the words of their filter dialog.
    settings.WriteInt("FilterStandardWorkNames", "ComboBoxFieldOne", FieldIndexOf("WorkNames", "Name"));
    settings.WriteText("FilterStandardWorkNames", "EditFilterOne", "Acacia*");
    settings.WriteText("FilterCriterion", "FilterWorkNamesKindOf", "FilterStandardWorkNames");
    settings.WriteText("FilterCriterion", "FilterStandardWorkNames", "[Name] LIKE 'Acacia*'");
    EXPECT_EQ(HistoryFilterLine(port, settings, "[Name] LIKE 'Acacia*'"), "Standard: WorkNames.Name=Acacia*");
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

} // namespace nc::test
