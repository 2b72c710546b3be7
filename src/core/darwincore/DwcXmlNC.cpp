/*
 * Builds Darwin Core archive documents in memory through libxml2's text writer: meta.xml, which
 * describes the core file's format and columns, and an EML dataset document. CXmlDocument wraps
 * the writer; the first failing call latches, later calls do nothing, and Finish returns an empty
 * string. Callers open and close elements in matching Start/End pairs and call Finish last.
 * Setting text is also converted to UTF-8, with a Windows-1252 fallback through iconv, and the
 * first character that XML 1.0 forbids can be located.
 */
#include "core/darwincore/DwcXmlNC.h"

#include "core/db/TextFunctions.h"
#include "core/filter/TextFileLinesNC.h"

#include <libxml/xmlwriter.h>

#include <cerrno>
#include <iconv.h>

namespace nc {

namespace {

constexpr const char* kEmlNamespace = "eml://ecoinformatics.org/eml-2.1.1";
constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kEmlSchemaLocation =
    "eml://ecoinformatics.org/eml-2.1.1 http://rs.gbif.org/schema/eml-gbif-profile/1.1/eml.xsd";
constexpr const char* kTextNamespace = "http://rs.tdwg.org/dwc/text/";

// libxml2 takes unsigned-char strings, and X only reinterprets the pointer. The std::string
// overload points into the string's own storage, so the string must outlive the call.
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}
const xmlChar* X(const std::string& text) {
    return X(text.c_str());
}

// One document written into memory, indented by two blanks; a failing call of the library
// makes the whole document fail, so that no half-written file goes into an archive.
class CXmlDocument {
public:
    // Without a buffer or writer, m_failed is set at once, every later call does nothing, and
    // Finish returns empty.
    CXmlDocument() {
        m_buffer = xmlBufferCreate();
        if (m_buffer) m_writer = xmlNewTextWriterMemory(m_buffer, 0);
        m_failed = !m_writer;
        if (m_failed) return;
        // Check latches: after any negative result, every further write is skipped.
        Check(xmlTextWriterSetIndent(m_writer, 1));
        Check(xmlTextWriterSetIndentString(m_writer, X("  ")));
        Check(xmlTextWriterStartDocument(m_writer, nullptr, "UTF-8", nullptr));
    }
    // Finish frees the writer and sets it to null, so the destructor frees the writer only if
    // Finish was never called; the buffer is freed here in every case.
    ~CXmlDocument() {
        if (m_writer) xmlFreeTextWriter(m_writer);
        if (m_buffer) xmlBufferFree(m_buffer);
    }
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Each Start or StartNs needs a matching End before Finish, since the writer nests elements in
    // call order.
    void Start(const char* name) {
        if (!m_failed) Check(xmlTextWriterStartElement(m_writer, X(name)));
    }
    // A null prefix declares the namespace as the default one, as the archive root of meta.xml
    // uses it.
    void StartNs(const char* prefix, const char* name, const char* ns) {
        if (!m_failed)
            Check(xmlTextWriterStartElementNS(m_writer, prefix ? X(prefix) : nullptr, X(name), X(ns)));
    }
    void Attribute(const char* name, const std::string& value) {
        if (!m_failed) Check(xmlTextWriterWriteAttribute(m_writer, X(name), X(value)));
    }
    void AttributeNs(const char* prefix, const char* name, const char* ns, const std::string& value) {
        if (!m_failed) Check(xmlTextWriterWriteAttributeNS(m_writer, X(prefix), X(name), X(ns), X(value)));
    }
    void Text(const std::string& text) {
        if (!m_failed) Check(xmlTextWriterWriteString(m_writer, X(text)));
    }
    void End() {
        if (!m_failed) Check(xmlTextWriterEndElement(m_writer));
    }
    void Element(const char* name, const std::string& text) {
        Start(name);
        Text(text);
        End();
    }
    // The document; empty when the library failed.
    std::string Finish() {
        if (!m_failed) Check(xmlTextWriterEndDocument(m_writer));
        xmlFreeTextWriter(m_writer); // flushes into the buffer
        m_writer = nullptr;
        // The buffer is read only after the writer is freed, since freeing flushes it; on failure
        // the writer is still freed before the empty result.
        if (m_failed) return {};
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(m_buffer)),
                           static_cast<size_t>(xmlBufferLength(m_buffer)));
    }

private:
    void Check(int result) {
        if (result < 0) m_failed = true;
    }

    xmlBufferPtr m_buffer = nullptr;
    xmlTextWriterPtr m_writer = nullptr;
    bool m_failed = false;
};

// Each of surName, organisation and email is written only when it is non-empty, while the party
// element itself is always written.
void WriteParty(CXmlDocument& doc, const char* element, const CDwcPartyNC& party,
                const char* role = nullptr) {
    doc.Start(element);
    if (!party.surName.empty()) {
        doc.Start("individualName");
        doc.Element("surName", party.surName);
        doc.End();
    }
    if (!party.organisation.empty()) doc.Element("organizationName", party.organisation);
    if (!party.email.empty()) doc.Element("electronicMailAddress", party.email);
    if (role) doc.Element("role", role);
    doc.End();
}

} // namespace

// The core element gives the file's format attributes, then its location, the optional id column
// and one field per term. A field's index is its position in core.terms: terms {"id",
// "scientificName"} give fields 0 and 1.
std::string DwcMetaXml(const CDwcCoreFileNC& core, const std::string& metadataFile) {
    CXmlDocument doc;
    doc.StartNs(nullptr, "archive", kTextNamespace);
    doc.Attribute("metadata", metadataFile);
    doc.Start("core");
    doc.Attribute("encoding", core.encoding);
    doc.Attribute("fieldsTerminatedBy", core.fieldsTerminatedBy);
    doc.Attribute("linesTerminatedBy", core.linesTerminatedBy);
    doc.Attribute("fieldsEnclosedBy", core.fieldsEnclosedBy);
    doc.Attribute("ignoreHeaderLines", std::to_string(core.ignoreHeaderLines));
    doc.Attribute("rowType", core.rowType);
    doc.Start("files");
    doc.Element("location", core.location);
    doc.End();
    // A negative idIndex leaves out the id element.
    if (core.idIndex >= 0) {
        doc.Start("id");
        doc.Attribute("index", std::to_string(core.idIndex));
        doc.End();
    }
    for (size_t i = 0; i < core.terms.size(); ++i) {
        doc.Start("field");
        doc.Attribute("index", std::to_string(i));
        doc.Attribute("term", core.terms[i]);
        doc.End();
    }
    doc.End();
    doc.End();
    return doc.Finish();
}

std::string DwcEmlXml(const CDwcDatasetNC& d) {
    CXmlDocument doc;
    // The eml prefix binds the EML namespace on the root, and the schema location goes on the root
    // under the xsi prefix.
    doc.StartNs("eml", "eml", kEmlNamespace);
    doc.AttributeNs("xsi", "schemaLocation", kXsiNamespace, kEmlSchemaLocation);
    doc.Attribute("packageId", d.packageId);
    doc.Attribute("system", "http://gbif.org");
    doc.Attribute("scope", "system");
    // xml:lang goes in as a plain attribute name; the xml prefix is predefined by XML, so it needs
    // no declaration.
    doc.Attribute("xml:lang", d.language);
    // The profile's elements have no namespace: the order below is the order it prescribes.
    doc.Start("dataset");
    doc.Start("title");
    doc.Attribute("xml:lang", d.language);
    doc.Text(d.title);
    doc.End();
    WriteParty(doc, "creator", d.creator);
    WriteParty(doc, "metadataProvider", d.metadataProvider);
    // The publisher becomes an associatedParty with only an organisation and the role "publisher",
    // and only when a publisher is given.
    if (!d.publisher.empty())
        WriteParty(doc, "associatedParty", {.surName = {}, .organisation = d.publisher, .email = {}},
                   "publisher");
    doc.Element("pubDate", d.pubDate);
    doc.Element("language", d.language);
    doc.Start("abstract");
    doc.Element("para", d.abstract);
    doc.End();
    doc.Start("intellectualRights");
    doc.Start("para");
    doc.Text("This work is licensed under a ");
    doc.Start("ulink");
    doc.Attribute("url", d.licenceUrl);
    doc.Element("citetitle", d.licenceTitle);
    doc.End();
    doc.Text(".");
    doc.End();
    doc.End();
    WriteParty(doc, "contact", d.contact);
    doc.End();
    doc.End();
    return doc.Finish();
}

// Valid UTF-8 is returned as it is. Anything else is read as Windows-1252, through iconv when it
// opens and through Cp1252ToUtf8 otherwise.
std::string XmlTextOfSetting(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return Cp1252ToUtf8(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data()); // iconv's interface; the bytes are only read
    size_t inLeft = bytes.size();
    char buffer[256];
    // Each round converts into at most 256 bytes. E2BIG only means the buffer filled, so the
    // output is appended and the loop resumes where iconv stopped.
    while (inLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
        // Any other failure stops iconv at the offending byte, so exactly that one byte is
        // appended by hand and skipped before the next round.
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte the code page leaves open: the code point of its number, as the text files
            // of the program read it.
            AppendUtf8(out, static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// position counts characters from 1, not bytes, because continuation bytes are skipped: in "é\x01"
// the control character is at position 2.
std::optional<CNonXmlCharacterNC> FirstNonXmlCharacter(std::string_view utf8) {
    size_t position = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) == 0x80) continue; // a continuation byte of the character before
        ++position;
        // Control characters below 0x20, other than tab, newline and carriage return, are reported
        // with their own value.
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return CNonXmlCharacterNC{position, b};
        // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF: 0xFF00 | (0xBE + 0x40)
        // gives 0xFFFE.
        if (b == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF) {
            const auto last = static_cast<unsigned char>(utf8[i + 2]);
            if (last == 0xBE || last == 0xBF)
                return CNonXmlCharacterNC{position, static_cast<char32_t>(0xFF00 | (last + 0x40))};
        }
    }
    return std::nullopt;
}

} // namespace nc
