/*
 * Holds the catalogue of commands and turns its entries into QActions on a view. Each CommandId
 * has a label, shortcut, menu, status tip and help page. AddCommandAction tags each action with
 * its menu, command number and help topic as properties, and limits its shortcut to the view and
 * its children. It connects two handlers to the trigger: the command itself, run with its help
 * topic set on the application, and a queued refresh of the record status of the view's top
 * window. ActionCommand reads the number back from an action, and AllCommands lists every
 * identifier up to AddDatabases.
 */
#include "gui/app/CommandCatalogueNC.h"

#include <QApplication>

#include <QAction>
#include <QMetaObject>
#include <QWidget>

namespace nc {

namespace {

// The help pages of the commands, by their topic file.
constexpr const char* kFilterTopic = "Filter.htm";
constexpr const char* kSortSearchTopic = "SortSearch.htm";
// One page covers both deleting all shown records and deleting all duplicates.
constexpr const char* kDeleteTopic = "DeleteAllRecords.htm";
constexpr const char* kSpeciesNamesTopic = "SpeciesNames.htm";
constexpr const char* kFieldEditsTopic = "CalculateFieldEntries.htm";
constexpr const char* kWorkNamesTopic = "WorkNamesView.htm";
constexpr const char* kDarwinCoreTopic = "DarwinCore.htm";
constexpr const char* kMissingTopic = "ListMissingItems.htm";
constexpr const char* kListTopic = "CollectionsView.htm";

// Wraps a key combination such as Qt::CTRL | Qt::Key_S as a one-key sequence for an entry's key
// field.
QKeySequence Key(QKeyCombination key) {
    return QKeySequence(key);
}

} // namespace

CCommandInfoNC CommandInfo(CommandId id) {
    // A switch without a default: a command added to the enumeration without its entry here
    // does not compile.
    switch (id) {
    case CommandId::Save:
        // Entries give the label, then optionally the key, menu, status tip and help topic. Fields
        // left out take the struct's defaults. The ampersand marks the underlined mnemonic letter,
        // here S.
        return {"&Save", Key(Qt::CTRL | Qt::Key_S)};
    case CommandId::Undo:
        return {"&Undo", Key(Qt::CTRL | Qt::Key_U)};
    case CommandId::NewRecord:
        return {"&New record", Key(Qt::CTRL | Qt::Key_N)};
    case CommandId::CopyRecord:
        return {"&Copy record", Key(Qt::CTRL | Qt::Key_D)};
    case CommandId::FirstRecord:
        return {"&First record"};
    case CommandId::PreviousRecord:
        // Bare Up and Down become shortcuts. With the context set in AddCommandAction, they apply
        // only within the view that owns the action.
        return {"&Previous record", Key(Qt::Key_Up)};
    case CommandId::NextRecord:
        return {"Ne&xt record", Key(Qt::Key_Down)};
    case CommandId::LastRecord:
        return {"&Last record"};
    case CommandId::PageDown:
        return {"Page down", Key(Qt::Key_PageDown)};
    case CommandId::PageUp:
        return {"Page up", Key(Qt::Key_PageUp)};
    case CommandId::ToggleSelection:
        // The menu constant names the menu the action belongs to, recorded on the action by
        // AddCommandAction.
        return {"Select / unselect", Key(Qt::CTRL | Qt::Key_Space), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::Jump:
        return {"&Jump..."};
    case CommandId::RepeatJump:
        return {"&Repeat jump", Key(Qt::CTRL | Qt::Key_F3)};
    case CommandId::SwitchView:
        return {"Switch &view", Key(Qt::CTRL | Qt::Key_Q)};
    case CommandId::CopySelection:
        // Ctrl+C as in every spreadsheet; the edits of a form keep it for their own text.
        return {"Cop&y selected rows", Key(Qt::CTRL | Qt::Key_C), kRecordsMenu,
                "Copies the selected rows or cells as tab-separated text with a header row, for any "
                "spreadsheet",
                kListTopic};
    case CommandId::CloseWindow:
        // Not Ctrl+W as elsewhere on the desktop: that is Set field entries in the data windows.
        return {"&Close", Key(Qt::CTRL | Qt::Key_F4), ""};

    case CommandId::StandardFilter:
        // nullptr in the tip place means no status tip; AddCommandAction checks for it before
        // setting one.
        return {"Set a standard &filter...", Key(Qt::Key_F10), kRecordsMenu, nullptr, kFilterTopic};
    case CommandId::NoFilter:
        return {"&No filter", Key(Qt::SHIFT | Qt::Key_F10), kRecordsMenu, nullptr, kFilterTopic};
    case CommandId::ExtendedFilter:
        return {"Set an &extended filter...", Key(Qt::CTRL | Qt::Key_F10), kRecordsMenu, nullptr,
                kFilterTopic};
    case CommandId::RecoverExtendedFilter:
        // {} leaves the key sequence empty, so AddCommandAction sets no shortcut.
        return {"&Recover last extended filter", {}, kRecordsMenu, nullptr, kFilterTopic};
    case CommandId::CreateFilterFile:
        return {"&Create a file for filter...", {}, kRecordsMenu, nullptr, kFilterTopic};
    case CommandId::Sort:
        return {"&Sort...", Key(Qt::Key_F11), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::Search:
        // Ctrl+F belongs to the find box, as in browsers and spreadsheets.
        return {"Searc&h...", Key(Qt::CTRL | Qt::SHIFT | Qt::Key_F), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::SearchNext:
        return {"Search ne&xt", Key(Qt::Key_F3), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::SearchPrevious:
        return {"Search pre&vious", Key(Qt::SHIFT | Qt::Key_F3), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::QuickFind:
        // The tip names the Enter and Shift+Enter keys that the main window's find box handles.
        return {"&Quick find", Key(Qt::CTRL | Qt::Key_F), kRecordsMenu,
                "Puts the cursor in the find box of the toolbar: Enter finds the next record showing the "
                "text, Shift+Enter the previous one",
                kSortSearchTopic};
    case CommandId::SelectRecords:
        return {"Select records", Key(Qt::Key_F8), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::DeselectRecords:
        return {"Deselect records", Key(Qt::Key_F9), kRecordsMenu, nullptr, kSortSearchTopic};
    case CommandId::RandomSelect:
        // Random select has a help page of its own, given inline rather than through a constant.
        return {"Random select...", Key(Qt::CTRL | Qt::Key_F8), kRecordsMenu, nullptr, "RandomSelect.htm"};

    case CommandId::DeleteRecord:
        // The tip states the rule for work names: a name still used by a Collections record is
        // kept.
        return {"&Delete record", Key(Qt::CTRL | Qt::Key_Delete), kRecordsMenu,
                "Deletes the current record; a work name only when no Collections record uses it",
                kSortSearchTopic};
    case CommandId::DeleteAllShown:
        return {"Delete all shown records...", {}, kRecordsMenu, nullptr, kDeleteTopic};
    case CommandId::DeleteDuplicates:
        return {"Delete all duplicates...", {}, kRecordsMenu, nullptr, kDeleteTopic};
    case CommandId::DeleteUnlinkedWorkNames:
        return {"Delete all unlinked records...",
                {},
                kRecordsMenu,
                "Deletes every work name that no Collections record uses",
                kWorkNamesTopic};
    case CommandId::ImportCsv:
        return {"Import csv file...", {}, kRecordsMenu, nullptr, "ImportCsv.htm"};
    case CommandId::ImportDarwinCore:
        return {"Import Darwin Core occurrences...",
                {},
                kRecordsMenu,
                "Imports an occurrence file or archive of the biodiversity aggregators.",
                kDarwinCoreTopic};
    case CommandId::ImportWorkNames:
        // Unlike the other imports, importing work names goes in the to-do menu rather than the
        // records menu.
        return {"&Import...",
                {},
                kToDoMenu,
                "Imports work names from a semicolon-separated text file",
                kWorkNamesTopic};

    case CommandId::SplitSpeciesName:
        return {"Sp&lit species name",
                {},
                kToDoMenu,
                "The content of genus, epithet, and so on will be taken by splitting the species name.",
                kSpeciesNamesTopic};
    case CommandId::ConstructSpeciesName:
        return {"Construct species &name",
                {},
                kToDoMenu,
                "Build species name out of genus, epithet, and so on",
                kSpeciesNamesTopic};
    case CommandId::SplitAllSpeciesNames:
        return {"Split &all species names",
                {},
                kToDoMenu,
                "Split species names - all in the current filter.",
                kSpeciesNamesTopic};
    case CommandId::LiftNames:
        return {"L&ift names to species level",
                {},
                kToDoMenu,
                "A call of this function lifts the subspecies and varieties to species level ",
                kSpeciesNamesTopic};
    case CommandId::CalculateGridReferences:
        return {"Calculate &grid references",
                {},
                kToDoMenu,
                "Writes the grid reference of every record of the current filter from its latitude and "
                "longitude.",
                "CalculateGridReference.htm"};
    case CommandId::CalculateCoordinates:
        return {
            "Calculate c&o-ordinates",
            {},
            kToDoMenu,
            "Writes latitude and longitude of every record of the current filter from its grid reference.",
            "CalculateCoordinates.htm"};
    case CommandId::FillCountry:
        return {"Fill co&untry from co-ordinates",
                {},
                kToDoMenu,
                "Fills the empty country code and country of every record of the current filter from its "
                "latitude and longitude.",
                "FillCountry.htm"};
    case CommandId::SetFieldEntries:
        return {"Set field &entries", Key(Qt::CTRL | Qt::Key_W), kToDoMenu,
                "The function sets in a specified field a constant value. All records in the current filter "
                "will be changed.",
                kFieldEditsTopic};
    case CommandId::CopyContents:
        return {"&Copy contents",
                {},
                kToDoMenu,
                "The function copies the content of one field in another field of the same record. "
                "The current filter expression will be considered.",
                kFieldEditsTopic};
    case CommandId::CalculateFieldEntries:
        return {"Calculate field entries",
                {},
                kToDoMenu,
                "The function calculates a field entry by the current field entry and a constant.",
                kFieldEditsTopic};
    case CommandId::TrimFieldValues:
        return {"&Trim field values",
                {},
                kToDoMenu,
                "The function removes blanks at the begin and end of the content of a specified field.",
                kFieldEditsTopic};
    case CommandId::ChangeCharactersCase:
        return {
            "C&hange characters case",
            {},
            kToDoMenu,
            "The function changes the character cases of a field content (lower case <-> upper case), for "
            "all records in the current filter.",
            kFieldEditsTopic};
    case CommandId::StandardiseDateFormat:
        return {"Standardise date format",
                {},
                kToDoMenu,
                "The function standardises the date into format yyyymmdd",
                kFieldEditsTopic};
    case CommandId::ReplaceWorkName:
        // Shortcuts in this table must stay distinct among the commands a view shows together. Two
        // active actions with the same key in the same context make Qt treat the key as ambiguous
        // and run neither.
        return {"Replace &name...", Key(Qt::CTRL | Qt::Key_R), kToDoMenu,
                "Replaces this work name in every Collections record by another one", kWorkNamesTopic};
    case CommandId::SetVisibility:
        return {"Set visibility item for all records in the current filter",
                {},
                kToDoMenu,
                "Offers the work names of the filter in the Collections form",
                kWorkNamesTopic};
    case CommandId::RemoveVisibility:
        return {"Remove visibility item for all records in the current filter",
                {},
                kToDoMenu,
                "No longer offers the work names of the filter in the Collections form",
                kWorkNamesTopic};

    case CommandId::ListSelectedFields:
        return {"List selected fields...", Key(Qt::CTRL | Qt::Key_L), kListsMenu,
                "The function lists up to 50 specified fields.", "ListSeveralFields.htm"};
    case CommandId::ExportList:
        return {"Export list...",
                {},
                kListsMenu,
                "Writes the records of the list with its columns into a text, CSV or Excel file",
                "ListSeveralFields.htm"};
    case CommandId::ListMissingEntries:
        return {"List all missing entries...",
                {},
                kListsMenu,
                "The function lists all values of a specified field which are in a file but not in the "
                "database.",
                kMissingTopic};
    case CommandId::CheckData:
        return {"Chec&k data...",
                {},
                kListsMenu,
                "Lists the suspect values of the records of the current filter, by flag, and can mark the "
                "flagged records.",
                "CheckData.htm"};
    case CommandId::CheckNames:
        return {"Check &names against the checklist...",
                {},
                kListsMenu,
                "Holds the work names of the current filter against the checklist and proposes accepted "
                "names, synonym resolutions and near matches for review.",
                "CheckNames.htm"};
    case CommandId::LoadChecklist:
        return {"Load check&list...",
                {},
                kListsMenu,
                "Loads a checklist of names (a Darwin Core archive with a Taxon core, or a text file) that "
                "the program keeps beside its settings.",
                "CheckNames.htm"};
    case CommandId::PrintLabels:
        return {"Print la&bels...",
                {},
                kListsMenu,
                "Prints the labels of the records of the current filter from a template: to the preview, "
                "the printer or a PDF file.",
                "Labels.htm"};
    case CommandId::ComparePairOfFields:
        return {"Compare &pair of fields...",
                {},
                kListsMenu,
                "The function compares the content of two fields.",
                kMissingTopic};
    case CommandId::ExportDarwinCore:
        return {"Export Darwin Core Archive...",
                {},
                kListsMenu,
                "Writes the records of the current filter as a Darwin Core Archive.",
                kDarwinCoreTopic};
    case CommandId::ListNameAndLength:
        return {"List name and length",
                {},
                kListsMenu,
                "Lists every work name with the number of its characters",
                kWorkNamesTopic};

    case CommandId::ExportInFile:
        return {"Export in File", {}, kPrintExportMenu, "Writes the list into a text, CSV or Excel file"};
    case CommandId::Print:
        // The platform's standard print key, such as Ctrl+P.
        return {"&Print", QKeySequence(QKeySequence::Print), kPrintExportMenu, "Prints the list"};
    case CommandId::PrintPreview:
        return {"Print pre&view", {}, kPrintExportMenu, "Shows the printed pages of the list"};
    case CommandId::CloseView:
        return {"Close view", {}, kPrintExportMenu};

    case CommandId::MergeDatabases:
        // The merge and add entries carry neither a key nor a tip.
        return {"&Merge databases", {}, kMergeMenu};
    case CommandId::ControlMerging:
        return {"&Control merging", {}, kMergeMenu};
    case CommandId::MergeCollectionsTable:
        return {"Merges databases table [Collections]", {}, kMergeMenu};
    case CommandId::EnableControlMerging:
        return {"Enable control merging", {}, kMergeMenu};
    case CommandId::CheckAdditionPreconditions:
        return {"Check preconditions for addition", {}, kAddMenu};
    case CommandId::AddDatabases:
        return {"Add databases", {}, kAddMenu};
    }
    // Reached only for a value outside the enumeration, such as a cast integer. It returns an
    // all-default entry.
    return {};
}

// Assumes the identifiers are numbered consecutively from 0 with AddDatabases last. An identifier
// placed after it would be left out here and rejected by ActionCommand.
std::vector<CommandId> AllCommands() {
    std::vector<CommandId> all;
    for (int i = 0; i <= static_cast<int>(CommandId::AddDatabases); ++i)
        all.push_back(static_cast<CommandId>(i));
    return all;
}

std::optional<CommandId> ActionCommand(const QAction* action) {
    bool ok = false;
    // A null action, or one without the property, leaves ok false.
    const int id = action ? action->property(kCommandIdProperty).toInt(&ok) : 0;
    // Numbers outside 0 to AddDatabases give nullopt, so no invalid enumerator is ever produced.
    if (!ok || id < 0 || id > static_cast<int>(CommandId::AddDatabases)) return std::nullopt;
    return static_cast<CommandId>(id);
}

// Creates the action for one catalogue entry on view, appends it to list and returns it; run is
// what the command does.
QAction* AddCommandAction(QWidget* view, QList<QAction*>& list, CommandId id, std::function<void()> run) {
    const CCommandInfoNC info = CommandInfo(id);
    // The action is a child of the view, so it is destroyed with it.
    auto* a = new QAction(QString::fromUtf8(info.label), view);
    // Menu, command number and help topic are stored on the action as dynamic properties, where
    // readers such as ActionCommand find them.
    a->setProperty(kViewMenuProperty, QString::fromUtf8(info.menu));
    a->setProperty(kCommandIdProperty, static_cast<int>(id));
    if (info.helpTopic) a->setProperty(kHelpTopicProperty, QString::fromUtf8(info.helpTopic));
    if (!info.key.isEmpty()) a->setShortcut(info.key);
    if (info.tip) a->setStatusTip(QString::fromUtf8(info.tip));
    // The shortcut fires only while focus is in the view or one of its children. This way, two
    // data windows offering the same commands do not claim one key together.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, view,
                     [run = std::move(run), topic = QString::fromUtf8(info.helpTopic ? info.helpTopic : "")] {
                         // The command's page is F1's answer in its dialogs for as long as it runs.
                         struct CTopicScope {
                             // Saves the previous value, so a command run while another command's
                             // dialog is open gives the outer topic back when it ends.
                             QVariant before = qApp->property(kRunningHelpTopicProperty);
                             explicit CTopicScope(const QString& t) {
                                 // The topic is held by the application object, so any dialog
                                 // opened during the command can read it for F1.
                                 qApp->setProperty(kRunningHelpTopicProperty, t);
                             }
                             // Restored in the destructor, so the topic is put back even if run
                             // throws.
                             ~CTopicScope() { qApp->setProperty(kRunningHelpTopicProperty, before); }
                         } scope(topic);
                         run();
                     });
    // Whether from the menu, a button or the key, every command ends here: the main window's
    // status line follows the set's count, filter and sort once the command has ended.
    QObject::connect(a, &QAction::triggered, view, [view] {
        // window() is the view's top-level widget, which is the main window when the view sits in
        // its MDI area.
        QWidget* top = view->window();
        // Only a top window that declares RefreshRecordStatus is called; any other does nothing.
        // Because the call is queued, the refresh runs after the command and the other trigger
        // handlers have returned.
        if (top->metaObject()->indexOfMethod("RefreshRecordStatus()") >= 0)
            QMetaObject::invokeMethod(top, "RefreshRecordStatus", Qt::QueuedConnection);
    });
    // Adding the action to the view makes its shortcut active there; list gives the caller its own
    // record of the actions.
    view->addAction(a);
    list.push_back(a);
    return a;
}

std::vector<QAction*> AddCommandActions(QWidget* view, QList<QAction*>& list,
                                        const std::vector<CViewCommandNC>& table,
                                        const std::function<void()>& after) {
    std::vector<QAction*> out;
    for (const auto& c : table)
        out.push_back(AddCommandAction(view, list, c.id, [run = c.run, after] {
            run();
            if (after) after();
        }));
    // The returned actions are in table order, and the same ones are also appended to list.
    return out;
}

} // namespace nc
