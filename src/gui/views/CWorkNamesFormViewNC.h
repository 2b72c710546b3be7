#pragma once
// The Work names form: one work name at a time, Save with the rename rules, New and Copy
// with free names, Undo, moves, and the commands on the work names of the filter.
#include "core/views/WorkNamesFormFunctionsNC.h"
#include "gui/views/CRecordFormViewNC.h"

#include <memory>

namespace Ui {
class CWorkNamesFormViewNC;
}

namespace nc {

class CWorkNamesFormViewNC : public CRecordFormViewNC {
    Q_OBJECT
public:
    CWorkNamesFormViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc, QWidget* parent = nullptr);
    ~CWorkNamesFormViewNC() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    ViewKind Kind() const override { return ViewKind::WorkNamesForm; }
    CRecordSet* RecordSet() const override;

    CWorkNamesFormData Data() const;
    Ui::CWorkNamesFormViewNC& Form() { return *m_ui; }

    bool Save() override;

protected:
    void Load() override;
    void NotifyMoved() override;

private:
    std::unique_ptr<Ui::CWorkNamesFormViewNC> m_ui;
};

} // namespace nc
