// Label templates: the built-in ones read and fit their pages; a template with a fault is refused
// with the line of the fault and the reason.
#include "TestSupport.h"
#include "core/labels/LabelTemplateNC.h"

#include <fstream>
#include <gmock/gmock.h>

namespace nc::test {
namespace {

using ::testing::HasSubstr;

TEST(LabelTemplates, TheBuiltInOnesRead) {
    // There are five built-in templates, and each one is loaded by name.
    ASSERT_EQ(BuiltInLabelTemplates().size(), 5u);
    for (const auto& b : BuiltInLabelTemplates()) {
        const CLabelTemplateReadNC read = LoadLabelTemplate(b.name);
        ASSERT_TRUE(read.labelTemplate) << b.name << ": " << read.Message();
        const CLabelTemplateNC& t = *read.labelTemplate;
        EXPECT_FALSE(t.name.empty()) << b.name;
        EXPECT_GE(t.LabelsPerPage(), 4) << b.name;
        // The last label ends inside the page's margins.
        const int last = t.LabelsPerPage() - 1;
        // The last label has index LabelsPerPage() - 1. The 0.05 mm margin absorbs rounding in
        // sums of millimetre values.
        EXPECT_LE(t.LabelLeft(last) + t.labelWidth, t.pageWidth - t.marginRight + 0.05) << b.name;
        EXPECT_LE(t.LabelTop(last) + t.labelHeight, t.pageHeight - t.marginBottom + 0.05) << b.name;
    }
    const auto sheet = LoadLabelTemplate("herbarium-a4").labelTemplate;
    ASSERT_TRUE(sheet);
    // The A4 sheet holds 4 labels of 120 mm by 80 mm.
    EXPECT_EQ(sheet->LabelsPerPage(), 4);
    EXPECT_DOUBLE_EQ(sheet->labelWidth, 120);
    EXPECT_DOUBLE_EQ(sheet->labelHeight, 80);
    const auto letter = LoadLabelTemplate("herbarium-letter").labelTemplate;
    ASSERT_TRUE(letter);
    // 279.4 mm is 11 inches, so the letter page has the long side as its width.
    EXPECT_DOUBLE_EQ(letter->pageWidth, 279.4);
}

TEST(LabelTemplates, FaultsAreRefusedWithTheirLineAndReason) {
    const std::string labels = R"("labels": {"width": 100, "height": 60},)";
    const struct {
        const char* what;
        std::string json;
        int line;
        const char* reason;
    } cases[] = {
        {"invalid JSON", "{\n \"labels\": {\"width\": 100,,\n}", 2, "not valid JSON"},
        {"unclosed", "{\n \"labels\": {\"width\": 100", 2, "not valid JSON"},
        {"empty file", "", 1, "not valid JSON"},
        {"not an object", "[1, 2]", 1, "must be an object"},
        {"unknown field",
         "{" + labels + "\n\"blocks\": [\n{\"width\": 10, \"height\": 5,\n \"parts\": [\"Colector\"]}]}", 4,
         "the field \"Colector\" is not a field of a label"},
        {"unknown field in a part",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"parts\": [\n{\"field\": \"Habitats\"}]}]}",
         3, "\"Habitats\" is not a field"},
        {"unknown setting",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"colour\": \"red\", \"parts\": [\"Family\"]}]}",
         2, "\"colour\" is not a setting of a block"},
        {"negative size", "{\"labels\": {\"width\": 100,\n \"height\": -60}, \"blocks\": []}", 2,
         "\"height\" cannot be negative"},
        {"negative block",
         "{" + labels + "\n\"blocks\": [{\"x\": -1, \"width\": 10, \"height\": 5, \"parts\": [\"Family\"]}]}",
         2, "\"x\" cannot be negative"},
        {"zero width", "{\"labels\": {\"width\": 0, \"height\": 60}, \"blocks\": []}", 1, "more than 0 mm"},
        {"text for a length", "{\"labels\": {\"width\": \"wide\", \"height\": 60}}", 1,
         "a number of millimetres"},
        {"page smaller than a label",
         "{\"page\": {\"width\": 100, \"height\": 50,\n \"margins\": {\"left\": 5, \"top\": 5, \"right\": 5, "
         "\"bottom\": 5}},\n"
         "\"labels\": {\"width\": 120, \"height\": 80}, \"blocks\": []}",
         3, "larger than the page inside its margins (90 mm x 40 mm)"},
        {"rows beyond the page",
         "{\n\"labels\": {\"width\": 100, \"height\": 60, \"rows\": 5}, \"blocks\": []}", 2,
         "5 rows need 300 mm, the page has 277 mm"},
        {"rows not whole", "{\"labels\": {\"width\": 100, \"height\": 60, \"rows\": 1.5}}", 1,
         "a whole number from 1 to 100"},
        {"rows beyond int", "{\"labels\": {\"width\": 100, \"height\": 60, \"rows\": 4294967297}}", 1,
         "a whole number from 1 to 100"},
        {"block beyond the label",
         "{" + labels + "\n\"blocks\": [{\"x\": 95, \"width\": 10, \"height\": 5, \"parts\": [\"Family\"]}]}",
         2, "beyond the label"},
        {"no blocks", "{" + labels + " \"blocks\": []}", 1, "needs \"blocks\""},
        {"no labels", "{\"blocks\": []}", 1, "needs \"labels\""},
        {"barcode of a name",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"barcode\": \"qr\",\n \"field\": "
             "\"SpeciesName\"}]}",
         3, "the \"HerbarID\" or the \"OccurrenceID\""},
        {"unknown barcode",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"barcode\": \"ean13\", \"field\": "
             "\"HerbarID\"}]}",
         2, "\"code128\" or \"qr\""},
        {"font size",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"size\": 0, \"parts\": [\"Family\"]}]}",
         2, "from 2 to 200 points"},
        {"floor above size",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"size\": 8, \"minSize\": 9, \"parts\": "
             "[\"Family\"]}]}",
         2, "\"minSize\" is larger than \"size\""},
        {"align",
         "{" + labels +
             "\n\"blocks\": [{\"width\": 10, \"height\": 5, \"align\": \"middle\", \"parts\": "
             "[\"Family\"]}]}",
         2, "\"left\", \"centre\" or \"right\""},
        {"twice", "{" + labels + "\n\"labels\": {\"width\": 10, \"height\": 5}}", 1,
         "\"labels\" is given twice"},
    };
    for (const auto& c : cases) {
        // ReadLabelTemplate parses the text directly, without a file. Each fault must come back
        // with no template, the stated line, a reason containing the given words, and a Message
        // starting its text with "Line N: ".
        const CLabelTemplateReadNC read = ReadLabelTemplate(c.json);
        EXPECT_FALSE(read.labelTemplate) << c.what;
        EXPECT_EQ(read.line, c.line) << c.what << ": " << read.Message();
        EXPECT_THAT(read.reason, HasSubstr(c.reason)) << c.what;
        EXPECT_THAT(read.Message(), HasSubstr("Line " + std::to_string(c.line) + ": ")) << c.what;
    }
}

// The fixture only adds the temporary directory for the template file.
class LabelTemplateFiles : public TempDirTest {};

TEST_F(LabelTemplateFiles, FromAFileOrByName) {
    const std::string path = PathOf("mine.json");
    std::ofstream(path) << R"({"name": "Mine", "labels": {"width": 50, "height": 20, "rows": 2},
        "blocks": [{"width": 40, "height": 10, "parts": ["Family", {"text": "Herbarium"}]}]})";
    // LoadLabelTemplate takes a path to a JSON file here and a built-in name elsewhere. A part is
    // either a field name ("Family") or an object with a text, so parts[1] holds "Herbarium".
    const auto read = LoadLabelTemplate(path);
    ASSERT_TRUE(read.labelTemplate) << read.Message();
    EXPECT_EQ(read.labelTemplate->name, "Mine");
    EXPECT_EQ(read.labelTemplate->blocks[0].parts[1].text, "Herbarium");

    const auto missing = LoadLabelTemplate(PathOf("none.json"));
    EXPECT_FALSE(missing.labelTemplate);
    EXPECT_THAT(missing.Message(), HasSubstr("cannot be read"));
    // "herbarium" is neither a file nor a built-in name. The message lists the five built-in names
    // in this order, separated by blanks.
    const auto unknown = LoadLabelTemplate("herbarium");
    EXPECT_FALSE(unknown.labelTemplate);
    EXPECT_THAT(unknown.Message(), HasSubstr("herbarium-a4 herbarium-letter packet determination barcode"));
}

} // namespace
} // namespace nc::test
