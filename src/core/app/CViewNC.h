#pragma once
// What a document knows of a view: its kind and record set, it can be told about changes
// (update notices) and its window can be brought to the front.
#include "core/app/CZelle.h"

namespace nc {

class CNerivoCollectionsDoc;
class CRecordSet;

// The kinds of view the program has; a view answers its kind, never a name to compare.
enum class ViewKind {
    StartPanel,
    CollectionsForm,
    CollectionsList,
    WorkNamesForm,
    WorkNamesList,
    Preview,
    CheckPanel,
    UpdatePanel,
    MergePanel,
};

// The class name of a kind's view, as messages show it and as object names keep it.
constexpr const char* ViewClassName(ViewKind kind) {
    switch (kind) {
    case ViewKind::StartPanel:
        return "CStartPanelFormViewNC";
    case ViewKind::CollectionsForm:
        return "CCollectionsFormView";
    case ViewKind::CollectionsList:
        return "CCollectionsListView";
    case ViewKind::WorkNamesForm:
        return "CWorkNamesFormViewNC";
    case ViewKind::WorkNamesList:
        return "CWorkNamesListViewNC";
    case ViewKind::Preview:
        return "CPreview";
    case ViewKind::CheckPanel:
        return "CCheckPanelFormViewNC";
    case ViewKind::UpdatePanel:
        return "CUpdatePanelFormViewNC";
    case ViewKind::MergePanel:
        return "CMergePanelFormViewNC";
    }
    return "";
}

// The views of records, the forms and lists of both tables: they hand lists to the preview.
constexpr bool IsRecordView(ViewKind kind) {
    return kind == ViewKind::CollectionsForm || kind == ViewKind::CollectionsList ||
           kind == ViewKind::WorkNamesForm || kind == ViewKind::WorkNamesList;
}

// Update notice codes sent between the views of a document.
namespace Notice {
constexpr int FilterChanged = -1;
constexpr int SortChanged = -2;
constexpr int NameChanged = -3;
constexpr int RecordChanged = -4;
constexpr int FieldEditEnded = -5;
constexpr int ViewOpened = -6;
constexpr int RecordsAdded = -7;
constexpr int RecordsDeleted = -8;
constexpr int RecordMoved = -9;
constexpr int ListToPreview = -12;
constexpr int ContentsCopied = -27;
constexpr int DatabaseOpened = -91;
constexpr int DatabaseSavedAs = -92;
} // namespace Notice

// Which of a notice's texts holds what.
namespace HintText {
constexpr int Filter = 0;
constexpr int Sort = 1;
constexpr int RecordCount = 2;
constexpr int SetClass = 3;
constexpr int SpeciesName = 4; // the species name or work name of the current record
constexpr int Date = 5;
constexpr int CollectionNumber = 6;
constexpr int OldName = 7;
constexpr int Marker = 8; // "ChangeInWorkname" after a save that may rename
} // namespace HintText

class CViewNC {
public:
    virtual ~CViewNC() = default;
    // A notice from another view of the document; views ignore codes they do not handle.
    virtual void OnUpdate(CViewNC* sender, int code, const CZelle& hint) = 0;
    virtual ViewKind Kind() const = 0;
    // The record set the view shows; none for the panels and the preview.
    virtual CRecordSet* RecordSet() const { return nullptr; }
    // Brings the view's window to the front.
    virtual void ActivateFrame() {}
    // A form's open edit: Save keeps it (false after the message that refused it), Discard drops it.
    virtual bool SaveEdit() { return true; }
    virtual void DiscardEdit() {}

    CNerivoCollectionsDoc* GetDocument() const { return m_document; }

private:
    friend class CNerivoCollectionsDoc;
    CNerivoCollectionsDoc* m_document = nullptr;
};

} // namespace nc
