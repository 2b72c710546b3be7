#pragma once
// A label template: the page, the grid of labels on it, and the blocks of one label (texts made of
// fields and fixed words, or a barcode), read from a small JSON file that users copy and change.
// Lengths are millimetres, font sizes points. A template that cannot print as written is refused
// with the line of the file and the reason, before anything is printed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

enum class LabelAlign { Left, Centre, Right };
enum class BarcodeKind { None, Code128, Qr };

// One piece of a text block: a field of the record (its value formatted for a label) or a fixed
// text. prefix and suffix belong to the field and are left out with it when it is empty.
struct CLabelPartNC {
    std::string field; // a Collections field or a composed one (see LabelFieldNames); empty: text
    std::string text;  // the fixed text of a part without a field
    std::string prefix, suffix;
    bool italic = false, bold = false, caps = false;
    int line = 0; // where the part stands in the file
};

struct CLabelBlockNC {
    // Where the block lies inside the label, from the label's top left corner.
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<CLabelPartNC> parts;
    std::string separator = ", "; // between parts that are not empty
    double size = 9;              // the font size the block is written in where it fits
    double minSize = 6;           // the floor the text may shrink to before it is cut
    bool italic = false, bold = false, caps = false;
    LabelAlign align = LabelAlign::Left;
    BarcodeKind barcode = BarcodeKind::None;
    std::string barcodeField; // HerbarID or OccurrenceID
    bool barcodeText = false; // the value written under a linear barcode
    int line = 0;
};

struct CLabelTemplateNC {
    std::string name;
    double pageWidth = 210, pageHeight = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    double labelWidth = 0, labelHeight = 0;
    int rows = 1, columns = 1;
    double rowGap = 0, columnGap = 0;
    std::string font = "DejaVu Serif";
    bool border = false; // a thin frame round each label, to cut along
    std::vector<CLabelBlockNC> blocks;

    int LabelsPerPage() const { return rows * columns; }
    // The label's top left corner on the page for slot 0 .. LabelsPerPage()-1, row by row.
    double LabelLeft(int slot) const { return marginLeft + (slot % columns) * (labelWidth + columnGap); }
    double LabelTop(int slot) const { return marginTop + (slot / columns) * (labelHeight + rowGap); }
};

// What reading a template answers: the template, or the line (0 where none applies) and reason.
struct CLabelTemplateReadNC {
    std::optional<CLabelTemplateNC> labelTemplate;
    int line = 0;
    std::string reason;
    // "Line 7: the field \"Colector\" is not a field of a label." for messages.
    std::string Message() const;
};

// Reads a template from its JSON text.
CLabelTemplateReadNC ReadLabelTemplate(std::string_view json);
// Reads a template file; a file that cannot be read is refused as well.
CLabelTemplateReadNC ReadLabelTemplateFile(const std::string& path);

// The fields a text part may name: the Collections fields that make sense on a label and the
// composed ones (ScientificName, CollectorAndNumber, Coordinates, DecimalCoordinates).
const std::vector<std::string>& LabelFieldNames();

// The templates that come with the program: their names ("herbarium-a4", ...) and texts.
struct CBuiltInTemplateNC {
    const char* name;
    const char* title;
    std::string_view json;
};
const std::vector<CBuiltInTemplateNC>& BuiltInLabelTemplates();
// A built-in template by name, or a file by path (anything with a "/" or ending in ".json").
CLabelTemplateReadNC LoadLabelTemplate(const std::string& nameOrPath);

} // namespace nc
