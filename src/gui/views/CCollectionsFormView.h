#pragma once
// The Collections form: one record at a time, typing help for the species
// name, Save with the work-name rules, New, Copy, Undo and moves.
#include "core/app/RecordRoutinesNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "gui/views/CRecordFormViewNC.h"

#include <memory>

class QLabel;

namespace Ui {
class CCollectionsFormView;
}

namespace nc {

class CCollectionsFormView : public CRecordFormViewNC {
    Q_OBJECT
public:
    CCollectionsFormView(CAppContextNC& context, CNerivoCollectionsDoc& doc, QWidget* parent = nullptr);
    ~CCollectionsFormView() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
    CRecordSet* RecordSet() const override;

    CCollectionsFormData Data() const;
    Ui::CCollectionsFormView& Form() { return *m_ui; }
    // Page up and down: the rows of an open Collections list view of the document, or 20.
    int PageRows() const;
    // False while the record could not be read (the file locked): nothing of it is shown or saved.
    bool IsReadable() const { return m_readable; }

    // The commands.
    bool Save() override;
    // New (reset) and Copy: the form shows a record that is written only when it is saved.
    void NewRecord(bool reset);
    bool ShowsNewRecord() const { return m_newRecord; }
    void ToggleSelection();
    void Jump(JumpKind kind);
    // Takes the row of record buttons (moves, New, Copy, Undo, Save) out of the form into a
    // bar of its own, which the window keeps in view below the scrolling fields.
    QWidget* DetachButtonRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Load() override;
    void NotifyMoved() override;
    bool Reread() override;
    void ModifiedChanged(bool modified) override;

private:
    void Show(const CCollectionsFormData& d);
    void SetReadable(bool readable);
    void OnSpeciesEdited(const QString& text);
    void ShowProposals(const CTypingHelp& help);
    void ApplyTypingHelp(const CTypingHelp& help);

    std::unique_ptr<Ui::CCollectionsFormView> m_ui;
    std::vector<QLabel*> m_proposals;
    std::string m_lastSpecies;
    std::string m_shownOccurrenceId; // as loaded: the form never writes it
    bool m_newRecord = false;        // the form holds a New or Copy not yet saved
};

} // namespace nc
