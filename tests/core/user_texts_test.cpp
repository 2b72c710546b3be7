// The words of questions and dialogs the user reads: plain, correctly spelt English, the same
// meaning as before. Each case reads the text where the command shows it.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/app/ShellCommandsNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/service/MergeDatabasesNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/views/ListsNC.h"
#include "core/views/SelectionDeletionNC.h"

#include <fstream>

#include <functional>

namespace nc::test {

// Two specimens go into the file before the document opens its Collections set on it, and the set
// is placed on the first record.
class UserTextsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const std::string path = NewDatabase();
        {
            CDatabase db;
            db.Open(path);
            for (const char* species : {"Abrus precatorius ssp. africanus", "Acacia erioloba"})
                AddSpecimen(db, species);
        }
        set = &doc.CollectionsSet(path);
        set->MoveFirst();
    }
    // The text of the first dialog model of type M the command runs, which is then cancelled.
    template <class M> std::string DialogText(const std::function<void()>& run, std::string M::*member) {
        std::string text;
        port.dialogs.push_back([&](CDialogModel& m) {
            if (auto* d = dynamic_cast<M*>(&m)) text = d->*member;
            return false;
        });
        run();
        port.dialogs.clear();
        return text;
    }

    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
};

// Each case checks one shown text for phrases it must contain and phrases it must not. Question
// texts are captured with port.LastText right after the command that asked them.
TEST_F(UserTextsTest, QuestionsAndDialogsReadAsPlainEnglish) {
    const CCommandContextNC ctx{port, settings, &doc, nullptr};
    CApplicationStateNC app;
    struct Case {
        const char* where;
        std::string text;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    // Answering No leaves the record in place. The question is saved at once, before the reset
    // command shows its own text.
    port.answers = {Answer::No};
    DeleteRecordCommand(ctx, *set);
    const std::string deleteQuestion = port.LastText();
    port.answers = {Answer::No};
    ResetSettingsCommand(port, settings, app);
    const std::string resetQuestion = port.LastText();
    const Case cases[] = {
        {"Jump", CJumpDialogModel{}.prompt, {"positive number", "negative number"}, {"positiv ", "negativ "}},
        {"Delete record", deleteQuestion, {"Delete this record?"}, {"Are you sure to"}},
        {"Delete duplicates",
         DialogText<CConfirmDialogModel>([&] { DeleteDuplicatesCommand(ctx, *set); },
                                         &CConfirmDialogModel::text),
         {"deletes all duplicates"},
         {"dublicate"}},
        {"Delete duplicates title",
         DialogText<CConfirmDialogModel>([&] { DeleteDuplicatesCommand(ctx, *set); },
                                         &CConfirmDialogModel::title),
         {"duplicates"},
         {"duplikate"}},
        {"Lift names backup box",
         DialogText<CConfirmDialogModel>([&] { LiftNamesCommand(ctx, *set); },
                                         &CConfirmDialogModel::backupLabel),
         {"Backup"},
         {"Backup1"}},
        {"Reset settings", resetQuestion, {"in the settings", "sort criteria"}, {"registry", "criterions"}},
        {"Check panel",
         kCheckInformationText,
         {"conforms to", "wait a moment"},
         {"it's conform", "a Moment"}},
        {"Open two databases",
         CDialogOpenTwoDatabasesModel{}.text,
         {"the target database", "will be unchanged"},
         {"goal", "unchanced"}},
    };
    // An empty text would pass every absence check, so it fails the case first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_FALSE(c.text.empty());
        for (const std::string& s : c.says)
            EXPECT_NE(c.text.find(s), std::string::npos) << c.text;
        for (const std::string& s : c.never)
            EXPECT_EQ(c.text.find(s), std::string::npos) << c.text;
    }
    // Both records are still there, so none of the commands deleted anything.
    EXPECT_EQ(set->GetRecordCount(), 2); // every question answered No, every dialog cancelled
}

// The end of a list written to a file says what went where and how many, under the command's name.
TEST_F(UserTextsTest, ListFilesEndWithWhatWasWrittenWhere) {
    const CCommandContextNC ctx{port, settings, &doc, nullptr};
    CScriptedInteractionNC quiet;
    std::vector<CFieldDescriptor> rows;
    // species becomes the row index of SpeciesName among the Collections field descriptors, and
    // the missing-entries dialog is given it as the field to compare. If no row matches, it stays
    // -1.
    FieldDescriptors(quiet, "Collections", 1, rows);
    int species = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].PlainName() == "SpeciesName") species = static_cast<int>(i);
    // Of the three entries, only Acacia erioloba is a species in the database, so the report must
    // count 2 missing entries.
    std::ofstream(PathOf("entries.txt")) << "Acacia erioloba\nBauhinia\nCassia\n";
    struct Case {
        const char* command;
        std::function<void()> run;
        std::string text, caption;
    };
    const Case cases[] = {
        {"missing entries into a file",
         [&] {
             port.dialogs.push_back([&](CDialogModel& m) {
                 auto& d = dynamic_cast<CMissingEntriesDialogModel&>(m);
                 d.path = PathOf("entries.txt");
                 d.field = species;
                 d.preview = false;
                 return true;
             });
             port.files.push_back(PathOf("report.txt"));
             EXPECT_TRUE(ListMissingEntriesCommand(ctx, *set));
         },
         "Exported 2 missing entries to " + PathOf("report.txt"), "Export"},
        {"a predefinition of the list's fields",
         [&] {
             // The handler selects a three-field predefinition, runs it, queues the file name the
             // save asks for, saves, and then cancels. So the command returns false, but the save
             // message is still the last one shown.
             port.dialogs.push_back([&](CDialogModel& m) {
                 auto& d = dynamic_cast<CListFieldsDialogModel&>(m);
                 d.predefinedCase = "Lat | Long | Species name";
                 d.go(d);
                 port.files.push_back(PathOf("fields.txt"));
                 d.save(d);
                 return false;
             });
             EXPECT_FALSE(ListSelectedFieldsCommand(ctx, *set));
         },
         "Predefinition of 3 fields saved to " + PathOf("fields.txt"), "Save predefinition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The messages are cleared for each case, so back() is the final message of this command
        // alone.
        port.shown.clear();
        c.run();
        ASSERT_FALSE(port.shown.empty());
        EXPECT_EQ(port.shown.back().text, c.text);
        EXPECT_EQ(port.shown.back().caption, c.caption);
    }
}

} // namespace nc::test
