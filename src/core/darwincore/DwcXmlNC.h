#pragma once
// The XML files of a Darwin Core archive, written with libxml2: meta.xml, which tells a reader how
// the core file is laid out, and eml.xml, the dataset's metadata after the GBIF metadata profile
// 1.1. Every text goes through the library, so it is escaped and the files are well-formed; the
// texts themselves must be UTF-8 that XML 1.0 can hold (XmlTextOfSetting, FirstNonXmlCharacter).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

// A core file as meta.xml describes it. The separators are written as the text guide spells
// them ("\t" for a tab); terms are full term URIs, by column.
struct CDwcCoreFileNC {
    std::string location;
    std::string rowType;
    std::string encoding = "UTF-8";
    std::string fieldsTerminatedBy;
    std::string linesTerminatedBy;
    std::string fieldsEnclosedBy;
    int ignoreHeaderLines = 0;
    int idIndex = -1; // no id column when negative
    std::vector<std::string> terms;
};
std::string DwcMetaXml(const CDwcCoreFileNC& core, const std::string& metadataFile);

// A responsible party of the dataset: a person (surname only), an organisation, an address.
// Empty parts are left out.
struct CDwcPartyNC {
    std::string surName;
    std::string organisation;
    std::string email;
};

struct CDwcDatasetNC {
    std::string packageId;
    std::string title;
    std::string language; // of the metadata and of the records
    CDwcPartyNC creator;
    CDwcPartyNC metadataProvider;
    CDwcPartyNC contact;
    std::string publisher; // an organisation, named as associated party in the role "publisher"
    std::string pubDate;   // yyyy-mm-dd
    std::string abstract;
    std::string licenceUrl;
    std::string licenceTitle;
};
std::string DwcEmlXml(const CDwcDatasetNC& dataset);

// A text from the settings as UTF-8: valid UTF-8 as it is, anything else read as code page 1252
// (the five bytes that page leaves open become the code points of the same number, as the
// program's text files read them).
std::string XmlTextOfSetting(std::string_view bytes);

// The first character of a UTF-8 text that XML 1.0 cannot hold (a control character other than
// tab, line feed and carriage return, U+FFFE or U+FFFF): its position, counted in characters from
// 1, and its code point. None when every character can stand in XML.
struct CNonXmlCharacterNC {
    size_t position = 0;
    char32_t codePoint = 0;
};
std::optional<CNonXmlCharacterNC> FirstNonXmlCharacter(std::string_view utf8);

} // namespace nc
