// Darwin Core archives in the layouts people ship: each layout imports with its exact values or is
// refused with its reason, and a refusal writes nothing.
#include "TestSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/darwincore/DwcArchiveNC.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <fstream>

namespace nc::test {
namespace {

// How the files of a layout are handed to the import.
enum class Pack {
    // Make names Zip and Tar files with .zip and .tar. WriteArchive uses the zip format only for
    // Zip and restricted pax tar for Tar and TarGz.
    Zip,
    Tar,
    TarGz,  // named .dat: the kind is found by content
    Folder, // the files in a folder
    File,   // the first file alone
};

// Prefix joined to each bare term name, in field terms and in the core's rowType.
const std::string kTerm = "http://rs.tdwg.org/dwc/terms/";

// A field of meta.xml.
std::string Field(int index, const std::string& term) {
    // Gives a self-closing field element, for example Field(1, "locality") gives index "1" with
    // the term kTerm + "locality".
    return "<field index=\"" + std::to_string(index) + "\" term=\"" + kTerm + term + "\"/>";
}

// meta.xml with one occurrence core: its attributes, its locations and fields.
std::string Meta(const std::string& attributes, const std::string& body,
                 const std::string& rowType = "Occurrence") {
    // The attributes are pasted raw into the core tag after rowType, so callers pass attribute
    // text that is already quoted. The body goes in verbatim. The refused layouts pass "Taxon" or
    // "Event" as rowType.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<archive xmlns=\"http://rs.tdwg.org/dwc/text/\">\n"
           "<core rowType=\"" +
           kTerm + rowType + "\" " + attributes + ">\n" + body + "\n</core>\n</archive>\n";
}

// The fields most layouts use: name, locality, collector, catalogue number.
const std::string kFourFields =
    Field(0, "scientificName") + Field(1, "locality") + Field(2, "recordedBy") + Field(3, "catalogNumber");
// A single core file, occurrence.txt, which most layouts ship next to meta.xml.
const std::string kFiles = "<files><location>occurrence.txt</location></files>";
// In the raw string, backslash-t is two characters in the XML, which the import must read as a
// tab. The empty enclosure turns quoting off, and one header line is skipped.
const std::string kTabs = R"(fieldsTerminatedBy="\t" fieldsEnclosedBy="" ignoreHeaderLines="1")";
const std::string kHeader = "scientificName\tlocality\trecordedBy\tcatalogNumber\n";
// The second row's recordedBy cell is empty, so its expected collector is empty too.
const std::string kTwoRows =
    kHeader + "Acacia erioloba\tRehoboth\tDinter\tW1\nAbrus precatorius\tWindhoek\t\tW2\n";
// Expected rows in the order RecordsAfter joins the columns: name, locality, collector, HerbarID.
const std::vector<std::string> kTwoRecords = {"Acacia erioloba|Rehoboth|Dinter|W1",
                                              "Abrus precatorius|Windhoek||W2"};

// Writes the little-endian byte-order mark, then widens each input byte with a zero second byte.
// This is UTF-16LE only for ASCII input, so any other character must be spliced in by hand.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// One case: records is empty for a refused layout, and an empty refusal means the layout must
// import.
struct Layout {
    const char* name;
    Pack pack;
    std::vector<std::pair<std::string, std::string>> files; // name in the archive, content
    std::vector<std::string> records;                       // SpeciesName|Locality|Collector|HerbarID
    std::string refusal;                                    // what the message says, when refused
};

// Built once on first call and shared by both tests that read layouts.
const std::vector<Layout>& Layouts() {
    // Worked example for the first case: field 1 is inside an XML comment, so column 1 ("Wrong")
    // is never read. Column 2 becomes locality and no column is recordedBy, which gives "Acacia
    // erioloba|Rehoboth||W1". In the defaults case, index 1 with default Namib fills only the
    // empty cell of the second row. recordedBy has a default but no index, so it is Dinter for
    // both rows even though column 2 holds X. Refusal strings are substrings the message must
    // contain.
    static const std::vector<Layout> layouts = {
        // meta.xml is parsed as XML
        {"a commented-out field is no field",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, kFiles + Field(0, "scientificName") + "<!-- " + Field(1, "locality") +
                                       " -->" + Field(2, "locality") + Field(3, "catalogNumber"))},
          {"occurrence.txt", kHeader + "Acacia erioloba\tWrong\tRehoboth\tW1\n"}},
         {"Acacia erioloba|Rehoboth||W1"},
         {}},
        {"a namespace prefix, attributes in any order, CDATA and entities",
         Pack::Zip,
         {{"meta.xml", "<?xml version='1.0'?>\n<d:archive xmlns:d='http://rs.tdwg.org/dwc/text/'>\n"
                       "<d:core ignoreHeaderLines='1' fieldsEnclosedBy='&quot;' fieldsTerminatedBy='&#x09;'\n"
                       "  rowType='" +
                           kTerm +
                           "Occurrence'>\n<d:files><d:location><![CDATA[occurrence.txt]]></d:location>"
                           "</d:files>\n<d:field index='0' term='" +
                           kTerm + "scientificName'/><d:field term='" + kTerm +
                           "recordedBy' default='Dinter &amp; Sch&#xE4;fer'/>\n<d:field index='1' term='" +
                           kTerm + "locality'/></d:core></d:archive>\n"},
          {"occurrence.txt", "n\tl\nAcacia erioloba\t\"Rehoboth\tsouth\"\n"}},
         {"Acacia erioloba|Rehoboth\tsouth|Dinter & Schäfer|"},
         {}},
        {"./ before the location and \\t as the separator",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, "<files><location>./occurrence.txt</location></files>" + kFourFields)},
          {"occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"a default with an index fills empty cells, one without fills every record",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, kFiles + Field(0, "scientificName") + "<field index=\"1\" term=\"" +
                                       kTerm + "locality\" default=\"Namib\"/><field term=\"" + kTerm +
                                       "recordedBy\" default=\"Dinter\"/>" + Field(3, "catalogNumber"))},
          {"occurrence.txt", kHeader + "Acacia erioloba\tRehoboth\tX\tW1\nAbrus precatorius\t\tX\tW2\n"}},
         {"Acacia erioloba|Rehoboth|Dinter|W1", "Abrus precatorius|Namib|Dinter|W2"},
         {}},
        {"the core's id and an extension's file are read past",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, kFiles + "<id index=\"3\"/>" + kFourFields) + ""},
          {"occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"an extension with a file of its own is never read as the core",
         Pack::Zip,
         {{"meta.xml",
           "<archive xmlns=\"http://rs.tdwg.org/dwc/text/\"><extension "
           "rowType=\"http://rs.gbif.org/terms/1.0/"
           "Multimedia\" fieldsTerminatedBy=\"\\t\" ignoreHeaderLines=\"1\"><files><location>multimedia.txt"
           "</location></files><coreid index=\"0\"/>" +
               Field(1, "scientificName") + "</extension><core rowType=\"" + kTerm + "Occurrence\" " + kTabs +
               ">" + kFiles + kFourFields + "</core></archive>"},
          {"multimedia.txt", "id\tx\nW1\tNot a name\n"},
          {"occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"several locations, each with its header",
         Pack::Zip,
         {{"meta.xml",
           Meta(kTabs, "<files><location>a.txt</location><location>b.txt</location></files>" + kFourFields)},
          {"a.txt", kHeader + "Acacia erioloba\tRehoboth\tDinter\tW1\n"},
          {"b.txt", kHeader + "Abrus precatorius\tWindhoek\t\tW2\n"}},
         kTwoRecords,
         {}},
        // line ends as meta.xml gives them
        {"CR-only lines",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( linesTerminatedBy="\r")", kFiles + kFourFields)},
          {"occurrence.txt",
           "h\th\th\th\rAcacia erioloba\tRehoboth\tDinter\tW1\rAbrus precatorius\tWindhoek\t\tW2\r"}},
         kTwoRecords,
         {}},
        {"CR LF lines",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( linesTerminatedBy="\r\n")", kFiles + kFourFields)},
          {"occurrence.txt",
           "h\th\th\th\r\nAcacia erioloba\tRehoboth\tDinter\tW1\r\nAbrus precatorius\tWindhoek\t\tW2\r\n"}},
         kTwoRecords,
         {}},
        {"a terminator of its own",
         Pack::Zip,
         {{"meta.xml",
           Meta(R"(fieldsTerminatedBy="|" linesTerminatedBy="~" fieldsEnclosedBy="")", kFiles + kFourFields)},
          {"occurrence.txt", "Acacia erioloba|Rehoboth\nsouth|Dinter|W1~Abrus precatorius|Windhoek||W2~"}},
         {"Acacia erioloba|Rehoboth\nsouth|Dinter|W1", "Abrus precatorius|Windhoek||W2"},
         {}},
        // quoting while splitting
        {"quoted separators, line breaks and doubled quotes stay in the value",
         Pack::Zip,
         {{"meta.xml", Meta(R"(ignoreHeaderLines="1")", kFiles + kFourFields)},
          {"occurrence.txt", "a,b,c,d\nTetraodontidae,\"Observation, something\",Borneo,3\n"
                             "Acacia erioloba,\"Farm \"\"Rehoboth\"\"\nsecond line\",Dinter,W1\n"}},
         {"Tetraodontidae|Observation, something|Borneo|3",
          "Acacia erioloba|Farm \"Rehoboth\"\nsecond line|Dinter|W1"},
         {}},
        // encodings
        {"UTF-16 with a byte-order mark",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( encoding="UTF-16")", kFiles + kFourFields)},
          {"occurrence.txt", Utf16Le(kHeader + "Acacia erioloba\tG") + std::string("\xF6\0", 2) +
                                 Utf16Le("llschau\tDinter\tW1\n").substr(2)}},
         {"Acacia erioloba|Göllschau|Dinter|W1"},
         {}},
        {"windows-1252",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( encoding="windows-1252")", kFiles + kFourFields)},
          {"occurrence.txt", kHeader + "Acacia erioloba\tG\xF6llschau \x96 Farm\tDinter\tW1\n"}},
         {"Acacia erioloba|Göllschau – Farm|Dinter|W1"},
         {}},
        {"ISO-8859-1",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( encoding="ISO-8859-1")", kFiles + kFourFields)},
          {"occurrence.txt", kHeader + "Acacia erioloba\tG\xF6llschau\tDinter\tW1\n"}},
         {"Acacia erioloba|Göllschau|Dinter|W1"},
         {}},
        // archives as people ship them
        {"a folder",
         Pack::Folder,
         {{"meta.xml", Meta(kTabs, kFiles + kFourFields)}, {"occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"a folder with one text file", Pack::Folder, {{"specimens.csv", kTwoRows}}, kTwoRecords, {}},
        {"a tar.gz",
         Pack::TarGz,
         {{"meta.xml", Meta(kTabs, kFiles + kFourFields)}, {"occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"a tar",
         Pack::Tar,
         {{"meta.xml", Meta(kTabs, kFiles + kFourFields)}, {"occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"files one folder deep",
         Pack::Zip,
         {{"dwca-xyz/meta.xml", Meta(kTabs, kFiles + kFourFields)}, {"dwca-xyz/occurrence.txt", kTwoRows}},
         kTwoRecords,
         {}},
        {"a single CSV file without meta.xml",
         Pack::File,
         {{"specimens.csv",
           "scientificName,locality,recordedBy,catalogNumber\n"
           "Acacia erioloba,\"Rehoboth, south\",Dinter,W1\nAbrus precatorius,Windhoek,,W2\n"}},
         {"Acacia erioloba|Rehoboth, south|Dinter|W1", "Abrus precatorius|Windhoek||W2"},
         {}},
        {"an aggregator's download with verbatim.txt",
         Pack::Zip,
         {{"meta.xml",
           "<archive xmlns=\"http://rs.tdwg.org/dwc/text/\" metadata=\"metadata.xml\">\n"
           "<core encoding=\"UTF-8\" fieldsTerminatedBy=\"\\t\" linesTerminatedBy=\"\\n\" "
           "fieldsEnclosedBy=\"\" "
           "ignoreHeaderLines=\"1\" rowType=\"" +
               kTerm + "Occurrence\"><files><location>occurrence.txt</location></files><id index=\"0\"/>" +
               Field(0, "gbifID") + Field(1, "scientificName") + Field(2, "locality") +
               Field(3, "recordedBy") + Field(4, "catalogNumber") +
               "</core>\n<extension encoding=\"UTF-8\" fieldsTerminatedBy=\"\\t\" linesTerminatedBy=\"\\n\" "
               "fieldsEnclosedBy=\"\" ignoreHeaderLines=\"1\" rowType=\"" +
               kTerm + "Occurrence\"><files><location>verbatim.txt</location></files><coreid index=\"0\"/>" +
               Field(1, "scientificName") + "</extension></archive>"},
          {"occurrence.txt", "gbifID\tscientificName\tlocality\trecordedBy\tcatalogNumber\n"
                             "17\tAcacia erioloba\tRehoboth \"N-1\"\tDinter\tW1\n"},
          {"verbatim.txt", "gbifID\tscientificName\n17\tAcacia erioloba E.Mey.\n"},
          {"metadata.xml", "<eml/>"}},
         {"Acacia erioloba|Rehoboth \"N-1\"|Dinter|W1"},
         {}},
        {"an aggregator's download without verbatim.txt",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( linesTerminatedBy="\n" encoding="UTF-8")",
                            kFiles + "<id index=\"0\"/>" + Field(0, "gbifID") + Field(1, "scientificName") +
                                Field(2, "locality"))},
          {"occurrence.txt", "gbifID\tscientificName\tlocality\n17\tAcacia erioloba\tRehoboth\n"}},
         {"Acacia erioloba|Rehoboth||"},
         {}},
        // refused, each with its reason
        {"two cores",
         Pack::Zip,
         {{"meta.xml", "<archive><core rowType=\"" + kTerm + "Occurrence\">" + kFiles + kFourFields +
                           "</core><core rowType=\"" + kTerm +
                           "Occurrence\"><files><location>b.txt</location>"
                           "</files>" +
                           kFourFields + "</core></archive>"},
          {"occurrence.txt", kTwoRows},
          {"b.txt", kTwoRows}},
         {},
         "meta.xml describes 2 cores"},
        {"no core",
         Pack::Zip,
         {{"meta.xml", "<archive><extension rowType=\"" + kTerm + "Occurrence\">" + kFiles + kFourFields +
                           "</extension></archive>"},
          {"occurrence.txt", kTwoRows}},
         {},
         "meta.xml describes no core"},
        {"a Taxon core",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, kFiles + kFourFields, "Taxon")}, {"occurrence.txt", kTwoRows}},
         {},
         "The core of the archive holds Taxon records; only occurrence cores are imported."},
        {"an Event core",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, kFiles + kFourFields, "Event")}, {"occurrence.txt", kTwoRows}},
         {},
         "The core of the archive holds Event records; only occurrence cores are imported."},
        {"the core's file is missing",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs, kFiles + kFourFields)}, {"other.txt", kTwoRows}},
         {},
         "holds no file occurrence.txt, which meta.xml names as its core"},
        {"an empty zip", Pack::Zip, {}, {}, "holds no files"},
        {"a zip without meta.xml or an occurrence file",
         Pack::Zip,
         {{"eml.xml", "<eml/>"}, {"picture.jpg", std::string("\xFF\xD8\xFF\0\0", 5)}},
         {},
         "holds neither meta.xml nor an occurrence file"},
        {"a folder without meta.xml or an occurrence file",
         Pack::Folder,
         {{"eml.xml", "<eml/>"}, {"notes.txt", "x"}},
         {},
         "holds neither meta.xml nor an occurrence file"},
        {"a file that is no text",
         Pack::File,
         {{"picture.png",
           std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0", 29)}},
         {},
         "is neither a zip or tar archive nor a text file"},
        {"meta.xml that is no XML",
         Pack::Zip,
         {{"meta.xml", "<archive><core>" + kFiles}, {"occurrence.txt", kTwoRows}},
         {},
         "meta.xml is not well-formed XML"},
        {"an entity declared in a DTD",
         Pack::Zip,
         {{"meta.xml", "<?xml version=\"1.0\"?><!DOCTYPE archive [<!ENTITY f \"occurrence.txt\">]>"
                       "<archive><core rowType=\"" +
                           kTerm + "Occurrence\" " + kTabs + "><files><location>&f;</location></files>" +
                           kFourFields + "</core></archive>"},
          {"occurrence.txt", kTwoRows}},
         {},
         "meta.xml declares entities"},
        {"ignoreHeaderLines that is no number of lines",
         Pack::Zip,
         {{"meta.xml", Meta(R"(ignoreHeaderLines="-1")", kFiles + kFourFields)},
          {"occurrence.txt", kTwoRows}},
         {},
         "ignoreHeaderLines=\"-1\" is not a number of lines"},
        {"a quote that is never closed",
         Pack::Zip,
         {{"meta.xml", Meta(R"(ignoreHeaderLines="1")", kFiles + kFourFields)},
          {"occurrence.txt", "a,b,c,d\nAcacia erioloba,\"Rehoboth,Dinter,W1\nAbrus precatorius,x,y,z\n"}},
         {},
         "The quoted value that begins on line 2 is never closed."},
        {"a record without a name after a quoted line break is named by its first line",
         Pack::Zip,
         {{"meta.xml", Meta(R"(ignoreHeaderLines="1")", kFiles + kFourFields)},
          {"occurrence.txt", "a,b,c,d\nAcacia erioloba,\"Rehoboth\nsouth\",Dinter,W1\n,Windhoek,,W2\n"}},
         {},
         "Line 4 of the file."},
        {"windows-1252 bytes that are no character",
         Pack::Zip,
         {{"meta.xml", Meta(kTabs + R"( encoding="windows-1252")", kFiles + kFourFields)},
          {"occurrence.txt", kHeader + "Acacia erioloba\tG\x81\tDinter\tW1\n"}},
         {},
         "is not windows-1252 text"},
    };
    // Groups above, in order: meta.xml parsing, line ends, quoting, encodings, shipping forms,
    // then refusals.
    return layouts;
}

// Writes the files as an archive with libarchive's writer.
void WriteArchive(const std::string& path, Pack pack,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    // One writer per call, freed at the end; each file becomes one entry in the order given.
    archive* a = archive_write_new();
    if (pack == Pack::Zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    // Only TarGz gets the gzip filter, so the .dat file Make names is a gzipped tar that must be
    // recognised by its content.
    if (pack == Pack::TarGz) archive_write_add_filter_gzip(a);
    // A fatal assertion here returns from this helper only; the calling test carries on.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, content] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        // Each entry is a regular file with mode 0644. Its size is set before the header because
        // the header records it and the data written must match it.
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
        ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK);
        // The whole content must be accepted in one call; a short write fails the check.
        ASSERT_EQ(archive_write_data(a, content.data(), content.size()),
                  static_cast<la_ssize_t>(content.size()));
        archive_entry_free(e);
    }
    // Closing finishes the archive on disk before the writer is released.
    archive_write_close(a);
    archive_write_free(a);
}

// Each test gets its own fresh database, opened before the test body runs.
class DwcArchiveTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
    }

    // The file or folder of the layout.
    std::string Make(const Layout& l, const std::string& stem) {
        // The layout's Pack picks the form: an archive file, a folder of files, or the first file
        // alone.
        switch (l.pack) {
        case Pack::Zip:
        case Pack::Tar:
        case Pack::TarGz: {
            // TarGz gets ".dat" rather than a telling extension, so the importer cannot rely on
            // the name.
            const std::string path = PathOf(stem + (l.pack == Pack::Zip   ? ".zip"
                                                    : l.pack == Pack::Tar ? ".tar"
                                                                          : ".dat"));
            WriteArchive(path, l.pack, l.files);
            return path;
        }
        case Pack::Folder: {
            // The folder is named by the stem inside the test's directory. The files are written
            // in binary mode so CR bytes and UTF-16 content reach disk unchanged.
            const std::filesystem::path folder = dir / stem;
            std::filesystem::create_directories(folder);
            for (const auto& [name, content] : l.files)
                std::ofstream(folder / name, std::ios::binary) << content;
            return folder.string();
        }
        // File falls through to after the switch, which writes the first file alone.
        case Pack::File:
            break;
        }
        // The first file's own name follows the stem, keeping its extension, for example
        // "layout20-specimens.csv". at(0) throws if the layout has no files.
        const std::string path = PathOf(stem + "-" + l.files.at(0).first);
        std::ofstream(path, std::ios::binary) << l.files.at(0).second;
        return path;
    }

    // Rows with an ID above the one given, in ID order. Called with the highest ID taken before an
    // import, it returns only the rows that import added.
    std::vector<std::string> RecordsAfter(int64_t id) {
        std::vector<std::string> rows;
        CStatement s(db, "SELECT [SpeciesName],[Locality],[Collector_Observer],[HerbarID] FROM [Collections] "
                         "WHERE [ID]>" +
                             std::to_string(id) + " ORDER BY [ID]");
        while (s.Step())
            rows.push_back(s.ColumnText(0) + "|" + s.ColumnText(1) + "|" + s.ColumnText(2) + "|" +
                           s.ColumnText(3));
        return rows;
    }

    // Counts and the highest ID of both tables the import writes: any write changes one of them.
    std::string State() {
        CStatement s(db, "SELECT (SELECT count(*) FROM [Collections]),(SELECT coalesce(max([ID]),0) FROM "
                         "[Collections]),(SELECT count(*) FROM [WorkNames])");
        return s.Step() ? s.ColumnText(0) + "/" + s.ColumnText(1) + "/" + s.ColumnText(2) : "?";
    }

    // coalesce gives 0 for an empty table; -1 means the query gave no row.
    int64_t LastId() {
        CStatement s(db, "SELECT coalesce(max([ID]),0) FROM [Collections]");
        return s.Step() ? s.ColumnInt(0) : -1;
    }

    CDatabase db;
};

// Each layout gets a numbered stem, so no two share a path. State and the last ID are read before
// the import, so the checks compare against this layout's starting point.
TEST_F(DwcArchiveTest, EveryLayoutImportsItsValuesOrIsRefusedWithItsReason) {
    int n = 0;
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        const std::string path = Make(l, "layout" + std::to_string(++n));
        const std::string before = State();
        const int64_t lastId = LastId();
        CGoOnInteractionNC goOn;
        // goOn is the interaction the import talks to; its last text holds the message checked on
        // refusal.
        const COutcomeNC r = ImportDarwinCoreFile(goOn, db, path);
        if (l.refusal.empty()) {
            // A layout that imports must be Done, report as many changed records as it expects,
            // and add exactly those rows in order.
            EXPECT_EQ(r.kind, OutcomeKind::Done) << goOn.LastText();
            EXPECT_EQ(r.changed, static_cast<int64_t>(l.records.size()));
            EXPECT_EQ(RecordsAfter(lastId), l.records);
        } else {
            // A refused layout must name its reason, and State must match, so a refusal adds no
            // Collections row and no WorkNames row.
            EXPECT_EQ(r.kind, OutcomeKind::Refused);
            EXPECT_NE(goOn.LastText().find(l.refusal), std::string::npos) << goOn.LastText();
            EXPECT_EQ(State(), before);
        }
    }
}

// The description of a core as meta.xml gives it, and what is left at the defaults.
TEST(DwcMeta, AttributesAndDefaults) {
    // With no attributes the core keeps comma fields, newline lines, double-quote enclosure, no
    // header lines and UTF-8.
    std::string error;
    const auto plain = ParseDwcMeta("<archive><core><files><location>o.txt</location></files>"
                                    "<field index='0' term='http://rs.tdwg.org/dwc/terms/scientificName'/>"
                                    "</core></archive>",
                                    error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->core.fieldsTerminatedBy, ",");
    EXPECT_EQ(plain->core.linesTerminatedBy, "\n");
    EXPECT_EQ(plain->core.fieldsEnclosedBy, "\"");
    EXPECT_EQ(plain->core.ignoreHeaderLines, 0);
    EXPECT_EQ(plain->core.encoding, "UTF-8");

    // The C++ escapes put two backslashes into the XML, which the parser turns into one; "\\r\\n"
    // in the XML becomes CR LF. A field with an index and a default goes into terms and
    // columnDefaults. A field with a default and no index goes into fixed, with "dwc:recordedBy"
    // kept as "recordedBy".
    const auto full = ParseDwcMeta(
        "<archive><core rowType='http://rs.tdwg.org/dwc/terms/Occurrence' encoding='windows-1252' "
        "fieldsTerminatedBy='\\\\' linesTerminatedBy='\\r\\n' fieldsEnclosedBy='' "
        "ignoreHeaderLines='2' dateFormat='DD/MM/YYYY'><files><location>a.txt</location>"
        "<location>b.txt</location></files><id index='4'/>"
        "<field index='0' term='http://rs.tdwg.org/dwc/terms/scientificName'/>"
        "<field index='1' term='http://rs.tdwg.org/dwc/terms/locality' default='Namib'/>"
        "<field term='dwc:recordedBy' default='Dinter'/></core>"
        "<extension rowType='http://rs.gbif.org/terms/1.0/Multimedia'><files><location>m.txt"
        "</location></files><coreid index='0'/></extension></archive>",
        error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->core.encoding, "windows-1252");
    EXPECT_EQ(full->core.fieldsTerminatedBy, "\\");
    EXPECT_EQ(full->core.linesTerminatedBy, "\r\n");
    EXPECT_EQ(full->core.fieldsEnclosedBy, "");
    EXPECT_EQ(full->core.ignoreHeaderLines, 2);
    EXPECT_EQ(full->core.dateFormat, "DD/MM/YYYY");
    EXPECT_EQ(full->core.locations, (std::vector<std::string>{"a.txt", "b.txt"}));
    // The id element's index is kept apart from the field terms.
    EXPECT_EQ(full->core.idIndex, std::optional<size_t>(4));
    EXPECT_EQ(full->core.terms, (std::map<size_t, std::string>{{0, "scientificName"}, {1, "locality"}}));
    EXPECT_EQ(full->core.columnDefaults, (std::map<size_t, std::string>{{1, "Namib"}}));
    EXPECT_EQ(full->core.fixed, (std::map<std::string, std::string>{{"recordedBy", "Dinter"}}));
    // Extensions are parsed with their rowType and locations, though their fields are not checked
    // here.
    ASSERT_EQ(full->extensions.size(), 1u);
    EXPECT_EQ(full->extensions[0].rowType, "http://rs.gbif.org/terms/1.0/Multimedia");
    EXPECT_EQ(full->extensions[0].locations, std::vector<std::string>{"m.txt"});

    // Each malformed value is refused with the attribute or index in the message. 2147483648 is
    // one above the largest 32-bit int. An index of 100000 is refused even with a default. A files
    // element with no location names no file.
    const std::pair<const char*, const char*> refused[] = {
        {"<archive><core ignoreHeaderLines='2147483648'/></archive>", "ignoreHeaderLines"},
        {"<archive><core ignoreHeaderLines='one'/></archive>", "ignoreHeaderLines"},
        {"<archive><core><field index='-1' term='x'/></core></archive>", "index=\"-1\""},
        {"<archive><core><field index='99999999999' term='x'/></core></archive>", "index=\"99999999999\""},
        {"<archive><core><field index='100000' term='x' default='y'/></core></archive>", "index=\"100000\""},
        {"<archive><core><files/></core></archive>", "names no file"},
    };
    for (const auto& [xml, reason] : refused) {
        // Cleared so that each search reads only this case's message.
        error.clear();
        EXPECT_FALSE(ParseDwcMeta(xml, error)) << xml;
        EXPECT_NE(error.find(reason), std::string::npos) << xml << "\n" << error;
    }
}

// The preview names the extensions an archive holds, which the import does not read.
TEST_F(DwcArchiveTest, ThePreviewNamesTheExtensions) {
    const auto& all = Layouts();
    // The extension layout is found by its name, so renaming that case changes what this test
    // opens.
    const Layout& l = *std::find_if(all.begin(), all.end(), [](const Layout& x) {
        return std::string(x.name) == "an extension with a file of its own is never read as the core";
    });
    const std::string path = Make(l, "extension");
    // Cancel declines the preview that the import shows, so nothing is imported and the preview
    // text can be read.
    port.answers = {Answer::Cancel};
    EXPECT_TRUE(ImportDarwinCoreFile(port, db, path).Declined());
    ASSERT_FALSE(port.shown.empty());
    // The preview lists each extension as its rowType followed by its file in parentheses.
    EXPECT_NE(port.shown[0].text.find("http://rs.gbif.org/terms/1.0/Multimedia (multimedia.txt)"),
              std::string::npos)
        << port.shown[0].text;
}

// Records span lines where a quoted value holds a line break: the count is of records, and each
// is named by the line of its file where it begins; several files are read one after the other.
TEST_F(DwcArchiveTest, RecordsAreCountedAndNamedByTheLineWhereTheyBegin) {
    const std::string body = "a,b\n\"Acacia\nerioloba\",\"x\r\ny\"\n\n  \nAbrus,z\n";
    const std::string path = PathOf("lines.zip");
    WriteArchive(path, Pack::Zip,
                 {{"meta.xml", Meta(R"(ignoreHeaderLines="1")",
                                    "<files><location>a.txt</location><location>b.txt</location></files>" +
                                        Field(0, "scientificName") + Field(1, "locality"))},
                  {"a.txt", body},
                  {"b.txt", "a,b\nCarex,w\n"}});
    // Open reads meta.xml and counts the records before any Next, which is why Records is already
    // 3.
    CDwcArchiveNC archive;
    ASSERT_TRUE(archive.Open(path)) << archive.Error();
    EXPECT_EQ(archive.Records(), 3);
    std::vector<std::string> cells;
    int64_t line = 0;
    std::vector<std::string> seen;
    // Next fills the cells and the record's starting line until it returns false. An empty Error
    // afterwards means it stopped at the end and not on a failure.
    while (archive.Next(cells, line))
        seen.push_back(std::to_string(line) + ":" + cells.at(0) + "|" + cells.at(1));
    EXPECT_EQ(archive.Error(), "");
    // Quoted values keep their line break and their CR LF unchanged.
    EXPECT_EQ(seen, (std::vector<std::string>{"2:Acacia\nerioloba|x\r\ny", "7:Abrus|z", "2:Carex|w"}));
    // All three records were read, one from b.txt after the two from a.txt.
    EXPECT_EQ(archive.RecordsRead(), 3);
}

} // namespace
} // namespace nc::test
