#pragma once
// What the user chooses in "Print labels...": the template (a built-in one by name, or a file),
// the copies, the first place on the sheet and where the labels go; kept in the settings so that
// the next run starts from the last one.
#include "core/labels/LabelRunNC.h"

#include <string>
#include <vector>

namespace nc {

class CSettingsStoreNC;

enum class LabelOutput { Preview = 0, Printer = 1, Pdf = 2 };

struct CLabelChoicesNC {
    std::string templateChoice = "herbarium-a4"; // a built-in template's name or a file's path
    bool perDuplicates = true;
    int copies = 1;
    int start = 1;
    LabelOutput output = LabelOutput::Preview;
    std::string pdfPath;
};

CLabelChoicesNC LoadLabelChoices(CSettingsStoreNC& settings);
void SaveLabelChoices(CSettingsStoreNC& settings, const CLabelChoicesNC& choices);

// The run options of the choices over a filter and sort.
CLabelRunOptionsNC LabelRunOptions(const CLabelChoicesNC& choices, const std::string& filter,
                                   const std::string& sort);

// The template files (*.json) of a folder, sorted by name; none when there is no such folder.
std::vector<std::string> TemplateFilesIn(const std::string& folder);

} // namespace nc
