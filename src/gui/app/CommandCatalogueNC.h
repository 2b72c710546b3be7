#pragma once
// The one catalogue of the commands the windows offer: for each command its menu label, key,
// menu, status-bar tip and help topic. A view lists the commands it offers and binds each to
// the core command it runs; what the user sees of a command always comes from here, so a
// command reads and answers to the same key in every window.
#include "gui/app/CommandMenusNC.h"

#include <QKeySequence>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QWidget;

namespace nc {

enum class CommandId {
    // The record in the form or list.
    Save,
    Undo,
    NewRecord,
    CopyRecord,
    FirstRecord,
    PreviousRecord,
    NextRecord,
    LastRecord,
    PageDown,
    PageUp,
    ToggleSelection,
    Jump,
    RepeatJump,
    SwitchView,
    CopySelection,
    // The data window's own menu.
    CloseWindow,
    // Filter, sort, search and the selection marks of the filter.
    StandardFilter,
    NoFilter,
    ExtendedFilter,
    RecoverExtendedFilter,
    CreateFilterFile,
    Sort,
    Search,
    SearchNext,
    SearchPrevious,
    QuickFind,
    SelectRecords,
    DeselectRecords,
    RandomSelect,
    // Deleting and importing records.
    DeleteRecord,
    DeleteAllShown,
    DeleteDuplicates,
    DeleteUnlinkedWorkNames,
    ImportCsv,
    ImportDarwinCore,
    ImportWorkNames,
    // Work on the species names and the fields of the filter.
    SplitSpeciesName,
    ConstructSpeciesName,
    SplitAllSpeciesNames,
    LiftNames,
    CalculateGridReferences,
    CalculateCoordinates,
    FillCountry,
    SetFieldEntries,
    CopyContents,
    CalculateFieldEntries,
    TrimFieldValues,
    ChangeCharactersCase,
    StandardiseDateFormat,
    ReplaceWorkName,
    SetVisibility,
    RemoveVisibility,
    // Lists.
    ListSelectedFields,
    ListMissingEntries,
    CheckData,
    CheckNames,
    LoadChecklist,
    PrintLabels,
    ExportList,
    ComparePairOfFields,
    ExportDarwinCore,
    ListNameAndLength,
    // The preview.
    ExportInFile,
    Print,
    PrintPreview,
    CloseView,
    // The merge panel.
    MergeDatabases,
    ControlMerging,
    MergeCollectionsTable,
    EnableControlMerging,
    CheckAdditionPreconditions,
    AddDatabases,
};

struct CCommandInfoNC {
    const char* label = ""; // the menu entry, with its Alt letter
    QKeySequence key = {};  // empty: none
    const char* menu = kRecordsMenu;
    const char* tip = nullptr;       // the status-bar prompt
    const char* helpTopic = nullptr; // the help page F1 opens on the menu entry
};

CCommandInfoNC CommandInfo(CommandId id);
// Every command of the catalogue, in the order of the enumeration.
std::vector<CommandId> AllCommands();

// The properties of a view's command action besides its menu (kViewMenuProperty).
inline constexpr const char* kCommandIdProperty = "commandId";
inline constexpr const char* kHelpTopicProperty = "helpTopic";
// The application's property that holds the help topic of the command running now, for F1 in a
// dialog of the command that has no Help button of its own.
inline constexpr const char* kRunningHelpTopicProperty = "runningHelpTopic";

// The command an action stands for; none for an action that is no catalogue command.
std::optional<CommandId> ActionCommand(const QAction* action);

// A command of a view: an action with the catalogue's label, key, menu and tip, active while the
// view (or a control in it) has the focus, and listed in its menu while the view's window is the
// active one. The action is added to the view and to list.
QAction* AddCommandAction(QWidget* view, QList<QAction*>& list, CommandId id, std::function<void()> run);

// One row of a view's command table: the command and what it runs.
struct CViewCommandNC {
    CommandId id;
    std::function<void()> run;
};

// Builds the view's actions from its command table, in the table's order; after (if any) runs
// behind every command, to repaint.
std::vector<QAction*> AddCommandActions(QWidget* view, QList<QAction*>& list,
                                        const std::vector<CViewCommandNC>& table,
                                        const std::function<void()>& after = {});

} // namespace nc
