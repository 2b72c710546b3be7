#pragma once
// "Print labels..." of the Collections form and list: the dialog, the check for text that does
// not fit (with the question whether to go on), and the labels of the set's filter in its sort
// order drawn into the preview, onto the printer or into a PDF file by the rendering library.
#include "core/app/CCommandContextNC.h"

#include <QString>

namespace nc {

class CRecordSet;

// Where the user's own label templates live: a folder beside the settings file.
QString UserLabelTemplateFolder();

bool PrintLabelsCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
