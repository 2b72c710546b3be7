/*
 * Reads a label template from JSON into a CLabelTemplateNC, or refuses it with the line of its
 * first fault. The nlohmann SAX parser walks the text through CLineCountingIterator, which counts
 * the line ends passed. CTreeBuilder turns the callbacks into a CNode tree whose nodes carry their
 * lines. ReadTemplate, ReadBlock and ReadPart check that tree through CMembers and throw
 * CTemplateFault at the first bad value; ReadLabelTemplate turns a parse error or such a fault
 * into a line and a reason. Templates come by a built-in name, embedded at build time, or from a
 * file.
 */
#include "core/labels/LabelTemplateNC.h"

#include "core/db/TextFunctions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace nc {

// The texts of the built-in templates, made from resources/labels/*.json by EmbedText.cmake.
extern const char kLabelTemplateHerbariumA4[];
extern const size_t kLabelTemplateHerbariumA4Size;
extern const char kLabelTemplateHerbariumLetter[];
extern const size_t kLabelTemplateHerbariumLetterSize;
extern const char kLabelTemplatePacket[];
extern const size_t kLabelTemplatePacketSize;
extern const char kLabelTemplateDetermination[];
extern const size_t kLabelTemplateDeterminationSize;
extern const char kLabelTemplateBarcode[];
extern const size_t kLabelTemplateBarcodeSize;

namespace {

// A JSON value with the line it starts on, so that a fault names the line a user can find.
struct CNode {
    // kind tells which of the fields below holds the value.
    enum class Kind { Null, Bool, Number, Integer, String, Object, Array } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    // Integer nodes fill number too, so a length or size can be read from either kind; Number
    // nodes leave integer at 0.
    int64_t integer = 0;
    bool integerFits = true; // false for a whole number beyond int64_t
    std::string text;
    std::vector<std::pair<std::string, CNode>> members;
    std::vector<CNode> items;
    // Counts from 1: the line of the key for an object member, otherwise the line the parser had
    // reached when the value was reported.
    int line = 1;
};

// Counts the line ends the parser has read past, for the lines of the values it reports.
struct CLineCountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // lines points to the counter of ReadLabelTemplate, which CTreeBuilder reads by reference
    // while the parse runs.
    const char* p = nullptr;
    int* lines = nullptr;
    reference operator*() const { return *p; }
    // A line is counted when the iterator steps past its '\n', so *lines is the number of line
    // ends consumed and *lines + 1 is the current line.
    CLineCountingIterator& operator++() {
        if (*p == '\n') ++*lines;
        ++p;
        return *this;
    }
    CLineCountingIterator operator++(int) {
        auto old = *this;
        ++*this;
        return old;
    }
    // Only the positions are compared, so the end iterator is reached whatever the counter holds.
    bool operator==(const CLineCountingIterator& o) const { return p == o.p; }
};

// The SAX handler for nlohmann::json: each callback returns true to go on, and false from binary
// or parse_error stops sax_parse. A value is attached under the container on top of m_stack, or
// becomes the root.
class CTreeBuilder {
public:
    explicit CTreeBuilder(const int& lines) : m_lines(lines) {}

    bool null() { return Value(CNode{}); }
    bool boolean(bool b) {
        CNode n;
        n.kind = CNode::Kind::Bool;
        n.boolean = b;
        return Value(std::move(n));
    }
    bool number_integer(int64_t i) {
        CNode n;
        n.kind = CNode::Kind::Integer;
        n.integer = i;
        n.number = static_cast<double>(i);
        return Value(std::move(n));
    }
    // A whole number beyond INT64_MAX keeps its value only as a double; integerFits false makes
    // Count refuse it.
    bool number_unsigned(uint64_t u) {
        CNode n;
        n.kind = CNode::Kind::Integer;
        n.integerFits = u <= static_cast<uint64_t>(INT64_MAX);
        n.integer = n.integerFits ? static_cast<int64_t>(u) : 0;
        n.number = static_cast<double>(u);
        return Value(std::move(n));
    }
    bool number_float(double d, const std::string&) {
        CNode n;
        n.kind = CNode::Kind::Number;
        n.number = d;
        return Value(std::move(n));
    }
    bool string(std::string& s) {
        CNode n;
        n.kind = CNode::Kind::String;
        n.text = std::move(s);
        return Value(std::move(n));
    }
    // JSON text has no binary values; false would end the parse.
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) {
        CNode n;
        n.kind = CNode::Kind::Object;
        return Open(std::move(n));
    }
    // The key comes before its value, which may start on a later line; a member's faults then
    // point to its key's line.
    bool key(std::string& k) {
        m_key = std::move(k);
        m_keyLine = m_lines + 1;
        return true;
    }
    // The container is complete; values that follow go to its parent.
    bool end_object() {
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        CNode n;
        n.kind = CNode::Kind::Array;
        return Open(std::move(n));
    }
    bool end_array() {
        m_stack.pop_back();
        return true;
    }
    // Keeps the line the parser reached, and the library's message without its prefix: the text
    // after the ": " that follows "column ", or after "] " when no column is named. Returning
    // false makes sax_parse return false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        m_errorLine = m_lines + 1;
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        std::string what = e.what();
        const auto column = what.find("column ");
        const auto colon = column == std::string::npos ? what.find("] ") : what.find(": ", column);
        m_error = colon == std::string::npos ? what : what.substr(colon + 2);
        // 35 is the length of that leading phrase.
        if (m_error.rfind("syntax error while parsing value - ", 0) == 0) m_error.erase(0, 35);
        return false;
    }

    CNode root;
    int m_errorLine = 0;
    std::string m_error;

private:
    // The root takes the current line, an object member the line of its key, an array item the
    // current line. The node's address in its parent is returned so that Open can push it.
    CNode* Place(CNode&& n) {
        if (m_stack.empty()) {
            root = std::move(n);
            root.line = m_lines + 1;
            return &root;
        }
        CNode& parent = *m_stack.back();
        if (parent.kind == CNode::Kind::Object) {
            n.line = m_keyLine;
            parent.members.emplace_back(std::move(m_key), std::move(n));
            return &parent.members.back().second;
        }
        n.line = m_lines + 1;
        parent.items.push_back(std::move(n));
        return &parent.items.back();
    }
    bool Value(CNode&& n) {
        Place(std::move(n));
        return true;
    }
    bool Open(CNode&& n) {
        m_stack.push_back(Place(std::move(n)));
        return true;
    }

    // A reference to the counter the iterators update; the builder must not outlive it.
    const int& m_lines;
    std::vector<CNode*> m_stack; // pointers stay valid: a container grows only while it is on top
    std::string m_key;
    int m_keyLine = 1;
};

// A fault of the template: where and why.
struct CTemplateFault {
    int line;
    std::string reason;
};

// The throw leaves the reading at once; ReadLabelTemplate catches it, so only the first fault of a
// template is reported.
[[noreturn]] void Refuse(const CNode& n, std::string reason) {
    throw CTemplateFault{n.line, std::move(reason)};
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The members of an object, each key known and each used once.
class CMembers {
public:
    // Refuses a node that is not an object, a key not in known, and a key given twice, found by
    // comparing each member with every other. The node is held by reference and must outlive the
    // CMembers.
    CMembers(const CNode& n, const std::string& what, std::vector<std::string> known) : m_node(n) {
        if (n.kind != CNode::Kind::Object) Refuse(n, what + " must be an object ({...}).");
        for (const auto& [key, value] : n.members) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                Refuse(value,
                       Quoted(key) + " is not a setting of " + what + "; it takes " + List(known) + ".");
            for (const auto& [k, v] : n.members)
                if (&v != &value && k == key) Refuse(value, Quoted(key) + " is given twice in " + what + ".");
        }
    }
    // The constructor has refused repeated keys, so the first match is the only one.
    const CNode* Find(const std::string& key) const {
        for (const auto& [k, v] : m_node.members)
            if (k == key) return &v;
        return nullptr;
    }
    const CNode& Node() const { return m_node; }

    // A length in millimetres from 0 to 2000.
    void Length(const std::string& key, double& out, bool positive = false) const {
        const CNode* v = Find(key);
        if (!v) return;
        if (v->kind != CNode::Kind::Number && v->kind != CNode::Kind::Integer)
            Refuse(*v, Quoted(key) + " must be a number of millimetres.");
        if (v->number < 0 || !std::isfinite(v->number)) Refuse(*v, Quoted(key) + " cannot be negative.");
        if (positive && v->number == 0) Refuse(*v, Quoted(key) + " must be more than 0 mm.");
        if (v->number > 2000) Refuse(*v, Quoted(key) + " is more than 2000 mm.");
        out = v->number;
    }
    void FontSize(const std::string& key, double& out) const {
        const CNode* v = Find(key);
        if (!v) return;
        if (v->kind != CNode::Kind::Number && v->kind != CNode::Kind::Integer)
            Refuse(*v, Quoted(key) + " must be a number of points.");
        // The test is negated so that a value that is not a number in range, NaN included, is
        // refused.
        if (!(v->number >= 2 && v->number <= 200)) Refuse(*v, Quoted(key) + " must be from 2 to 200 points.");
        out = v->number;
    }
    // Only a JSON whole number counts: 3.0 arrives as a float and is refused, as is a number
    // beyond int64_t.
    void Count(const std::string& key, int& out, int most) const {
        const CNode* v = Find(key);
        if (!v) return;
        if (v->kind != CNode::Kind::Integer || !v->integerFits || v->integer < 1 || v->integer > most)
            Refuse(*v, Quoted(key) + " must be a whole number from 1 to " + std::to_string(most) + ".");
        out = static_cast<int>(v->integer);
    }
    void Flag(const std::string& key, bool& out) const {
        const CNode* v = Find(key);
        if (!v) return;
        if (v->kind != CNode::Kind::Bool) Refuse(*v, Quoted(key) + " must be true or false.");
        out = v->boolean;
    }
    // The result tells whether the key was there, so a caller can tell an absent text from an
    // empty one.
    bool Text(const std::string& key, std::string& out) const {
        const CNode* v = Find(key);
        if (!v) return false;
        if (v->kind != CNode::Kind::String) Refuse(*v, Quoted(key) + " must be a text in quotes.");
        out = v->text;
        return true;
    }

private:
    // Joins the quoted keys with commas and an "and" before the last: "a", "b" and "c".
    static std::string List(const std::vector<std::string>& known) {
        std::string s;
        for (std::size_t i = 0; i < known.size(); ++i)
            s += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + Quoted(known[i]);
        return s;
    }
    const CNode& m_node;
};

// Matches a name ignoring case and returns the spelling in LabelFieldNames, so later code can
// compare exact names. Refuse does not return, so no value is needed after the loop.
std::string CheckedField(const CNode& at, const std::string& name) {
    for (const auto& f : LabelFieldNames())
        if (SameIgnoringCase(f, name)) return f;
    Refuse(at, "the field " + Quoted(name) + " is not a field of a label.");
}

// A part is a bare field name or an object with exactly one of field and text; both, or neither,
// is refused.
CLabelPartNC ReadPart(const CNode& n) {
    CLabelPartNC part;
    part.line = n.line;
    if (n.kind == CNode::Kind::String) { // a bare name is a field
        part.field = CheckedField(n, n.text);
        return part;
    }
    const CMembers m(n, "a part", {"field", "text", "prefix", "suffix", "italic", "bold", "caps"});
    std::string field;
    const bool hasField = m.Text("field", field);
    const bool hasText = m.Text("text", part.text);
    if (hasField == hasText) Refuse(n, "a part has either a \"field\" or a \"text\".");
    if (hasField) part.field = CheckedField(*m.Find("field"), field);
    m.Text("prefix", part.prefix);
    m.Text("suffix", part.suffix);
    m.Flag("italic", part.italic);
    m.Flag("bold", part.bold);
    m.Flag("caps", part.caps);
    return part;
}

// A block needs a width and a height above 0; x and y default as in CLabelBlockNC. A block with
// barcode returns once its barcode settings are read; the text settings below are read only for a
// text block.
CLabelBlockNC ReadBlock(const CNode& n) {
    const CMembers m(n, "a block",
                     {"x", "y", "width", "height", "parts", "separator", "size", "minSize", "italic", "bold",
                      "caps", "align", "barcode", "field", "showText"});
    CLabelBlockNC b;
    b.line = n.line;
    m.Length("x", b.x);
    m.Length("y", b.y);
    if (!m.Find("width") || !m.Find("height")) Refuse(n, "a block needs its \"width\" and \"height\".");
    m.Length("width", b.width, true);
    m.Length("height", b.height, true);
    std::string kind;
    if (m.Text("barcode", kind)) {
        if (kind == "code128")
            b.barcode = BarcodeKind::Code128;
        else if (kind == "qr")
            b.barcode = BarcodeKind::Qr;
        else
            Refuse(*m.Find("barcode"), "\"barcode\" is \"code128\" or \"qr\", not " + Quoted(kind) + ".");
        std::string field;
        if (!m.Text("field", field)) Refuse(n, "a barcode block names its \"field\".");
        b.barcodeField = CheckedField(*m.Find("field"), field);
        // The field has already been given its canonical spelling, so "herbarid" in the file
        // passes this test too.
        if (b.barcodeField != "HerbarID" && b.barcodeField != "OccurrenceID")
            Refuse(*m.Find("field"), "a barcode holds the \"HerbarID\" or the \"OccurrenceID\".");
        m.Flag("showText", b.barcodeText);
        if (m.Find("parts")) Refuse(*m.Find("parts"), "a barcode block has no parts.");
        return b;
    }
    if (m.Find("field")) Refuse(*m.Find("field"), "a text block lists its fields in \"parts\".");
    const CNode* parts = m.Find("parts");
    if (!parts || parts->kind != CNode::Kind::Array || parts->items.empty())
        Refuse(parts ? *parts : n, "a text block needs \"parts\": a list of fields and texts.");
    for (const auto& p : parts->items)
        b.parts.push_back(ReadPart(p));
    m.Text("separator", b.separator);
    m.FontSize("size", b.size);
    // minSize is first lowered to size, so a small size alone is no fault; a minSize given in the
    // file then replaces it and must not exceed size.
    b.minSize = std::min(b.minSize, b.size);
    m.FontSize("minSize", b.minSize);
    if (b.minSize > b.size) Refuse(*m.Find("minSize"), "\"minSize\" is larger than \"size\".");
    m.Flag("italic", b.italic);
    m.Flag("bold", b.bold);
    m.Flag("caps", b.caps);
    std::string align;
    if (m.Text("align", align)) {
        if (align == "left")
            b.align = LabelAlign::Left;
        else if (align == "centre" || align == "center")
            b.align = LabelAlign::Centre;
        else if (align == "right")
            b.align = LabelAlign::Right;
        else
            Refuse(*m.Find("align"),
                   "\"align\" is \"left\", \"centre\" or \"right\", not " + Quoted(align) + ".");
    }
    return b;
}

// Rounds to a tenth of a millimetre and prints in the classic locale, so the decimal point does
// not follow the user's locale. Example: 209.96 gives "210 mm".
std::string Mm(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << std::round(v * 10) / 10;
    return s.str() + " mm";
}

// The page and its margins are optional and keep the defaults of CLabelTemplateNC when absent;
// labels and blocks are required. One label, then the whole grid, must fit inside the margins, and
// then each block must fit inside its label.
CLabelTemplateNC ReadTemplate(const CNode& root) {
    const CMembers top(root, "the template", {"name", "page", "labels", "font", "border", "blocks"});
    CLabelTemplateNC t;
    top.Text("name", t.name);
    top.Text("font", t.font);
    top.Flag("border", t.border);
    if (const CNode* page = top.Find("page")) {
        const CMembers p(*page, "\"page\"", {"width", "height", "margins"});
        p.Length("width", t.pageWidth, true);
        p.Length("height", t.pageHeight, true);
        if (const CNode* margins = p.Find("margins")) {
            const CMembers mm(*margins, "\"margins\"", {"left", "top", "right", "bottom"});
            mm.Length("left", t.marginLeft);
            mm.Length("top", t.marginTop);
            mm.Length("right", t.marginRight);
            mm.Length("bottom", t.marginBottom);
        }
    }
    const CNode* labels = top.Find("labels");
    if (!labels) Refuse(root, "the template needs \"labels\": the size of a label and the rows and columns.");
    const CMembers l(*labels, "\"labels\"", {"width", "height", "rows", "columns", "rowGap", "columnGap"});
    if (!l.Find("width") || !l.Find("height"))
        Refuse(*labels, "\"labels\" needs its \"width\" and \"height\".");
    l.Length("width", t.labelWidth, true);
    l.Length("height", t.labelHeight, true);
    l.Count("rows", t.rows, 100);
    l.Count("columns", t.columns, 100);
    l.Length("rowGap", t.rowGap);
    l.Length("columnGap", t.columnGap);
    const double usableWidth = t.pageWidth - t.marginLeft - t.marginRight;
    const double usableHeight = t.pageHeight - t.marginTop - t.marginBottom;
    if (t.labelWidth > usableWidth || t.labelHeight > usableHeight)
        Refuse(*labels, "a label of " + Mm(t.labelWidth) + " x " + Mm(t.labelHeight) +
                            " is larger than the page inside its margins (" + Mm(usableWidth) + " x " +
                            Mm(usableHeight) + ").");
    // Example: 2 columns of 100 mm with a gap of 5 mm need 205 mm, refused only beyond the usable
    // width plus the 0.05 mm slack.
    const double across = t.columns * t.labelWidth + (t.columns - 1) * t.columnGap;
    const double down = t.rows * t.labelHeight + (t.rows - 1) * t.rowGap;
    constexpr double kSlack = 0.05; // a rounding of the file's numbers is no fault
    if (across > usableWidth + kSlack)
        Refuse(*labels, std::to_string(t.columns) + " columns need " + Mm(across) + ", the page has " +
                            Mm(usableWidth) + " inside its margins.");
    if (down > usableHeight + kSlack)
        Refuse(*labels, std::to_string(t.rows) + " rows need " + Mm(down) + ", the page has " +
                            Mm(usableHeight) + " inside its margins.");
    const CNode* blocks = top.Find("blocks");
    if (!blocks || blocks->kind != CNode::Kind::Array || blocks->items.empty())
        Refuse(blocks ? *blocks : root, "the template needs \"blocks\": a list of what a label shows.");
    for (const auto& b : blocks->items) {
        t.blocks.push_back(ReadBlock(b));
        const CLabelBlockNC& block = t.blocks.back();
        // Each block is checked as soon as it is read, so the fault names that block's line.
        if (block.x + block.width > t.labelWidth + kSlack || block.y + block.height > t.labelHeight + kSlack)
            Refuse(b, "the block reaches beyond the label of " + Mm(t.labelWidth) + " x " +
                          Mm(t.labelHeight) + ".");
    }
    return t;
}

} // namespace

std::string CLabelTemplateReadNC::Message() const {
    if (labelTemplate) return {};
    return line > 0 ? "Line " + std::to_string(line) + ": " + reason : reason;
}

// lines starts at 0 and is shared by both iterators and the builder, which report lines as lines +
// 1. A JSON fault is reported before any template check; either kind of fault leaves labelTemplate
// unset.
CLabelTemplateReadNC ReadLabelTemplate(std::string_view json) {
    CLabelTemplateReadNC result;
    int lines = 0;
    CTreeBuilder builder(lines);
    const CLineCountingIterator first{json.data(), &lines};
    const CLineCountingIterator last{json.data() + json.size(), &lines};
    if (!nlohmann::json::sax_parse(first, last, &builder)) {
        result.line = builder.m_errorLine;
        result.reason = "the file is not valid JSON: " + builder.m_error;
        return result;
    }
    try {
        result.labelTemplate = ReadTemplate(builder.root);
    } catch (const CTemplateFault& fault) {
        result.line = fault.line;
        result.reason = fault.reason;
    }
    return result;
}

// The file is read whole in binary mode, so its bytes reach the parser unchanged and only each
// '\n' counts as a line end.
CLabelTemplateReadNC ReadLabelTemplateFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CLabelTemplateReadNC result;
        result.reason = "The template " + path + " cannot be read.";
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ReadLabelTemplate(text.str());
}

// The stored fields come first and the fields composed of several come last; CheckedField accepts
// any of them.
const std::vector<std::string>& LabelFieldNames() {
    static const std::vector<std::string> names = {
        "ID", "Family", "Genus", "Epithet", "Subspecies", "Variety", "SpeciesName", "SpNameOriginal",
        "Collector_Observer", "CollectionNumber", "Date", "GridRef", "Latitude", "Longitude", "Locality",
        "Altitude", "Notes", "HerbarID", "HerbarLocation", "SourceProvider", "Country", "CountryCode",
        "StateProvince", "Habitat", "Determiner", "DeterminationDate", "CoordinateUncertainty",
        "BasisOfRecord", "Duplicates", "OccurrenceID",
        // Composed of several fields.
        "ScientificName", "CollectorAndNumber", "Coordinates", "DecimalCoordinates"};
    return names;
}

// Each entry pairs the name LoadLabelTemplate matches with a description and the embedded JSON
// text with its size.
const std::vector<CBuiltInTemplateNC>& BuiltInLabelTemplates() {
    static const std::vector<CBuiltInTemplateNC> templates = {
        {"herbarium-a4",
         "Herbarium sheet label, four to an A4 page",
         {kLabelTemplateHerbariumA4, kLabelTemplateHerbariumA4Size}},
        {"herbarium-letter",
         "Herbarium sheet label, four to a US Letter page",
         {kLabelTemplateHerbariumLetter, kLabelTemplateHerbariumLetterSize}},
        {"packet",
         "Packet label for bryophytes and lichens",
         {kLabelTemplatePacket, kLabelTemplatePacketSize}},
        {"determination",
         "Determination slip",
         {kLabelTemplateDetermination, kLabelTemplateDeterminationSize}},
        {"barcode", "Barcode label", {kLabelTemplateBarcode, kLabelTemplateBarcodeSize}},
    };
    return templates;
}

// A built-in name is tried first; otherwise a text with a '/' or ending in ".json" is read as a
// file, and anything else is refused with the list of the built-in names. Example: "packet" loads
// the built-in template, "packet.json" reads that file.
CLabelTemplateReadNC LoadLabelTemplate(const std::string& nameOrPath) {
    for (const auto& t : BuiltInLabelTemplates())
        if (nameOrPath == t.name) return ReadLabelTemplate(t.json);
    if (nameOrPath.find('/') != std::string::npos || nameOrPath.ends_with(".json"))
        return ReadLabelTemplateFile(nameOrPath);
    CLabelTemplateReadNC result;
    result.reason = "No template is called " + Quoted(nameOrPath) + "; the templates are:";
    for (const auto& t : BuiltInLabelTemplates())
        result.reason += std::string(" ") + t.name;
    result.reason += ", or a template file.";
    return result;
}

} // namespace nc
