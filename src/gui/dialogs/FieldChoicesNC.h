#pragma once
// The field choosers of the dialogs: each field appears under its label, the name it is stored
// under in the tooltip, so that one field has one name wherever the user picks it.
#include "core/db/DBStructureFunctionsNC.h"

#include <QComboBox>
#include <string>
#include <vector>

namespace nc {

// Appends one item per stored name ("SpNameOriginal"): text the label, tooltip the stored name.
inline void AddFieldChoices(QComboBox* box, const std::vector<std::string>& storedNames) {
    for (const std::string& name : storedNames) {
        box->addItem(QString::fromStdString(FieldLabel("", name)));
        box->setItemData(box->count() - 1, QString::fromStdString(name), Qt::ToolTipRole);
    }
}

// Appends one item per label, the stored name in the tooltip.
inline void AddLabelChoices(QComboBox* box, const std::vector<std::string>& labels) {
    for (const std::string& label : labels) {
        box->addItem(QString::fromStdString(label));
        box->setItemData(box->count() - 1, QString::fromStdString(StoredFieldName("", label)),
                         Qt::ToolTipRole);
    }
}

// The same for descriptors, whose label is at hand.
inline void AddFieldChoices(QComboBox* box, const std::vector<CFieldDescriptor>& fields) {
    for (const CFieldDescriptor& f : fields) {
        box->addItem(QString::fromStdString(f.label));
        box->setItemData(box->count() - 1, QString::fromStdString(f.PlainName()), Qt::ToolTipRole);
    }
}

} // namespace nc
