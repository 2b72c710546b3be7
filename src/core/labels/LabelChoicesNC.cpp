/*
 * Reads and writes the label choices in the settings' "Labels" section, turns them into the
 * options of a label run, and lists the template files of a folder.
 */
#include "core/labels/LabelChoicesNC.h"

#include "core/app/CSettingsStoreNC.h"

#include <algorithm>
#include <filesystem>

namespace nc {

namespace {

constexpr const char* kSection = "Labels";

} // namespace

CLabelChoicesNC LoadLabelChoices(CSettingsStoreNC& settings) {
    CLabelChoicesNC c;
    c.templateChoice = settings.GetText(kSection, "Template", c.templateChoice);
    c.perDuplicates = settings.GetInt(kSection, "PerDuplicates", 1) != 0;
    // Stored values out of range are pulled back: 0 becomes 1, and anything above kMaxLabelCopies
    // becomes kMaxLabelCopies.
    c.copies = std::clamp(settings.GetInt(kSection, "Copies", 1), 1, kMaxLabelCopies);
    c.start = 1; // a half-used sheet is a matter of the day: always from the first place
    const int output = settings.GetInt(kSection, "Output", 0);
    // Only 0, 1 and 2 name an output; any other stored number falls back to Preview.
    c.output = output >= 0 && output <= 2 ? static_cast<LabelOutput>(output) : LabelOutput::Preview;
    c.pdfPath = settings.GetText(kSection, "PdfFile", "");
    return c;
}

// start is not written, since LoadLabelChoices always sets it to 1.
void SaveLabelChoices(CSettingsStoreNC& settings, const CLabelChoicesNC& c) {
    settings.WriteText(kSection, "Template", c.templateChoice);
    settings.WriteInt(kSection, "PerDuplicates", c.perDuplicates ? 1 : 0);
    settings.WriteInt(kSection, "Copies", c.copies);
    settings.WriteInt(kSection, "Output", static_cast<int>(c.output));
    settings.WriteText(kSection, "PdfFile", c.pdfPath);
}

CLabelRunOptionsNC LabelRunOptions(const CLabelChoicesNC& c, const std::string& filter,
                                   const std::string& sort) {
    CLabelRunOptionsNC o;
    o.filter = filter;
    o.sort = sort;
    o.perDuplicates = c.perDuplicates;
    o.copies = c.copies;
    o.start = c.start;
    return o;
}

std::vector<std::string> TemplateFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder yield no entries rather than
    // throw.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json")
            files.push_back(entry.path().string());
    // Full paths in one folder sort as their file names do.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace nc
