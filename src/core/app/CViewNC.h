#pragma once
// What a document knows of a view: it can be told about changes (update notices)
// and its window can be brought to the front.
#include "core/app/CZelle.h"

#include <string>

namespace nc {

class CNerivoCollectionsDoc;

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
    // The view's class name: "CCollectionsFormView", "CStartPanelFormViewNC", ...
    virtual std::string ViewClassName() const = 0;
    // Brings the view's window to the front.
    virtual void ActivateFrame() {}

    CNerivoCollectionsDoc* GetDocument() const { return m_document; }

private:
    friend class CNerivoCollectionsDoc;
    CNerivoCollectionsDoc* m_document = nullptr;
};

} // namespace nc
