// Values of Darwin Core files mapped exactly on import: names and their components agree,
// dates are read in every form, and whatever has no field is named and kept in Notes.
#include "TestSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/engine/CStatement.h"

#include <fstream>

namespace nc::test {
namespace {

// Agrees to the import: OK to a plain question, and the scripted answer (Yes unless told) where
// the question offers to keep values in Notes. Records the buttons of every question.
class CAgreeingPort : public CScriptedInteractionNC {
public:
    // Records the buttons before answering, so every question is counted even when a test queued
    // its own answer. The default is queued only when the queue is empty, so answers a test queued
    // itself come first. A YesNoCancel question, the one offering to keep values in Notes, gets
    // keepAnswer; any other question gets Ok.
    Answer Ask(const std::string& text, const std::string& caption, Buttons b, MessageIcon icon) override {
        buttons.push_back(b);
        if (answers.empty()) answers.push_back(b == Buttons::YesNoCancel ? keepAnswer : Answer::Ok);
        return CScriptedInteractionNC::Ask(text, caption, b, icon);
    }
    // Tests set this to No or Cancel before Import to take the import's other two branches; Yes is
    // the branch that keeps values in Notes.
    Answer keepAnswer = Answer::Yes;
    // Holds one entry per question, in the order asked; comparing it to a one-element vector
    // proves that exactly one question was asked and of which kind.
    std::vector<Buttons> buttons;
};

// Each test gets a new database from NewDatabase inside its own temporary directory, so no records
// or files are carried over between tests.
class DwcImportValuesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
        // Emptying Collections means the counts of 9 and the row orders checked below come only
        // from the test's own import.
        db.Execute("DELETE FROM [Collections]");
    }

    // Binary mode writes the text byte for byte, so "\n" line ends and the UTF-8 bytes of names
    // such as "×" reach the importer unchanged; the returned path is what Import takes.
    std::string Write(const std::string& name, const std::string& content) {
        const std::string file = PathOf(name);
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    // The remark is cleared first because one test imports twice (No, then Cancel), and the Cancel
    // branch must be seen to leave it empty rather than keep the first remark.
    COutcomeNC Import(const std::string& file) {
        remark.clear();
        return ImportDarwinCoreFile(agree, db, file, &remark);
    }

    // One text per record, its fields joined by "|", in the order of the records.
    std::vector<std::string> Rows(const std::string& fields) {
        // The fields are pasted into the SQL unchanged, so an expression such as "[Determiner] ||
        // '|' || [DeterminationDate]" works as one column. ORDER BY [ID] puts the rows in
        // insertion order, which is the order of the file's lines; for example,
        // "[SpeciesName],[Date]" yields "Acacia erioloba|19340512".
        std::vector<std::string> rows;
        CStatement s(db, "SELECT " + fields + " FROM [Collections] ORDER BY [ID]");
        while (s.Step()) {
            std::string row;
            for (int c = 0; c < s.ColumnCount(); ++c)
                row += (c ? "|" : "") + s.ColumnText(c);
            rows.push_back(row);
        }
        return rows;
    }

    // The nine-record file that four tests share; its directory comes from the NC_DWC_FIXTURES
    // macro given at build time.
    static std::string Fixture() { return std::string(NC_DWC_FIXTURES) + "/aggregator_download.txt"; }

    CDatabase db;
    CAgreeingPort agree;
    std::string remark;
};

// The first word of a species name, a hybrid sign before it aside.
std::string GenusOfName(std::string name) {
    // The form with a trailing blank is tried before the bare sign, so "× Triticosecale rimpaui"
    // loses its blank too and gives "Triticosecale". A plain "x" is stripped only when followed by
    // a blank, so a genus beginning with x keeps its letter.
    for (const std::string sign : {"\xC3\x97 ", "\xC3\x97", "x "})
        if (name.starts_with(sign)) name.erase(0, sign.size());
    // When the name has no blank, find returns npos and substr keeps the whole name, so "Acacia"
    // gives "Acacia".
    return name.substr(0, name.find(' '));
}

// Records with an empty Genus are skipped, since nothing can contradict the name; counting them
// all guards against an empty import passing vacuously.
TEST_F(DwcImportValuesTest, NoRecordsGenusContradictsItsSpeciesName) {
    // LastText is streamed on failure, so a refused import shows the message the user would have
    // seen.
    ASSERT_TRUE(Import(Fixture()).IsDone()) << agree.LastText();
    CStatement s(db, "SELECT [SpeciesName],[Genus] FROM [Collections]");
    int records = 0;
    while (s.Step()) {
        ++records;
        const std::string species = s.ColumnText(0), genus = s.ColumnText(1);
        if (!genus.empty()) {
            EXPECT_EQ(genus, GenusOfName(species)) << species;
        }
    }
    EXPECT_EQ(records, 9);
}

// Whole rows are compared in file order, so a component placed in the wrong column fails here even
// when the SpeciesName is right; the two trailing empty fields are Subspecies and Variety.
TEST_F(DwcImportValuesTest, AnAggregatorsClassificationGivesWayToTheName) {
    ASSERT_TRUE(Import(Fixture()).IsDone()) << agree.LastText();
    const std::vector<std::string> rows =
        Rows("[SpeciesName],[SpNameOriginal],[Family],[Genus],[Epithet],[Subspecies],[Variety]");
    ASSERT_EQ(rows.size(), 9u);
    const std::vector<std::string> expected = {
        "Bertholletia excelsa|Bertholletia excelsa Bonpl.|Lecythidaceae|Bertholletia|excelsa||",
        "Uria lomvia|Uria lomvia (Brünnich, 1764)|Alcidae|Uria|lomvia||",
        "Hevea brasiliensis subsp. brasiliensis|Hevea brasiliensis subsp. brasiliensis (Willd. ex A.Juss.) "
        "Müll.Arg.|Euphorbiaceae|Hevea|brasiliensis|brasiliensis|",
        // the publisher's name, not the backbone's genus; the family of the name's genus
        "Commelina nudiflora|Commelina nudiflora|Commelinaceae|Commelina|nudiflora||",
        "Vernonia cinerea|Vernonia cinerea (L.) Less.|Asteraceae|Vernonia|cinerea||",
        // a genus the program's table does not know: no family rather than another genus's
        "Lindernia crustacea|Lindernia crustacea||Lindernia|crustacea||",
        "Musa ×paradisiaca|Musa ×paradisiaca L.|Musaceae|Musa|paradisiaca||",
        // a form is neither a subspecies nor a variety
        "Galium mollugo f. pubescens|Galium mollugo f. pubescens Schur|Rubiaceae|Galium|mollugo||",
        "× Triticosecale rimpaui|× Triticosecale rimpaui Wittm.|Poaceae|Triticosecale|rimpaui||",
    };
    EXPECT_EQ(rows, expected);
}

// Dates are stored as YYYYMMDD, with 00 for a missing day or month: "17630600" comes from a month
// alone and "18500000" from a year alone. Row 7 is empty because its eventDate "spring 1999"
// cannot be read.
TEST_F(DwcImportValuesTest, DatesInEveryFormAndWhatCannotBeReadIsKept) {
    ASSERT_TRUE(Import(Fixture()).IsDone()) << agree.LastText();
    EXPECT_EQ(Rows("[Date]"), (std::vector<std::string>{"19740821", "17630600", "18500000", "19990307",
                                                        "19990307", "19990307", "19990307", "", "19990307"}));
    // Row 4's dateIdentified "07/03/2001" is not read as a date, so DeterminationDate stays empty;
    // the value is checked in Notes below.
    EXPECT_EQ(Rows("[Determiner] || '|' || [DeterminationDate]")[4], "Jeffrey, C.|");
    const std::vector<std::string> notes = Rows("[Notes]");
    ASSERT_EQ(notes.size(), 9u);
    // A line counts only when it is whole: the entire note, its first line, its last line, or a
    // line between two breaks. This way "genus: Murdannia" is not matched inside a longer line
    // that merely begins with it.
    auto holds = [&](size_t row, const std::string& line) {
        const std::string& n = notes[row];
        const bool found = n == line || n.starts_with(line + "\n") || n.ends_with("\n" + line) ||
                           n.find("\n" + line + "\n") != std::string::npos;
        EXPECT_TRUE(found) << "row " << row << " lacks the line " << line << "\n" << n;
    };
    // The file's own remarks come first.
    EXPECT_TRUE(notes[0].starts_with("Tree 30 m; fruit \"ouriço\" collected\n")) << notes[0];
    // This eventDate holds a time, so the date field gets 19740821 while the full value is also
    // kept in Notes.
    holds(0, "eventDate: 1974-08-21T00:00:00");
    holds(0, "verbatimEventDate: 21/8/1974");
    // For a span, only the start fills the date; the whole span is kept in Notes.
    holds(3, "eventDate: 1999-03-07/1999-03-09");
    // A genus that contradicts the species name is not used, but it is kept in Notes rather than
    // lost.
    holds(3, "genus: Murdannia");
    holds(4, "genus: Cyanthillium");
    holds(4, "specificEpithet: cinereum");
    holds(4, "scientificName: Cyanthillium cinereum (L.) H.Rob.");
    holds(4, "dateIdentified: 07/03/2001");
    // The family of a genus the program's table does not know is not stored as Family, but it
    // survives in Notes.
    holds(5, "family: Linderniaceae");
    holds(5, "eventDate: 1999-03-07T10:00+02:00");
    holds(7, "eventDate: spring 1999");
    // Terms without a field, one line each.
    holds(0, "gbifID: 1928374655");
    holds(3, "acceptedScientificName: Murdannia nudiflora (L.) Brenan");
    // Values used or given back by the fields are not repeated.
    for (const std::string& n : notes) {
        EXPECT_EQ(n.find("scientificName: Commelina"), std::string::npos) << n;
        EXPECT_EQ(n.find("family: Commelinaceae"), std::string::npos) << n;
        EXPECT_EQ(n.find("institutionCode:"), std::string::npos) << n;
        EXPECT_EQ(n.find("taxonRank:"), std::string::npos) << n;
        EXPECT_EQ(n.find("\nyear:"), std::string::npos) << n;
        EXPECT_EQ(n.find("eventDate: 1999-066"), std::string::npos) << n;
    }
}

} // namespace
} // namespace nc::test

namespace nc::test {
namespace {

// The file is built from these cases, one line per case, under the header below. The expected
// texts have seven fields, the last being Notes; several kept values are joined by "\n" in the
// order shown.
TEST_F(DwcImportValuesTest, ComponentsComeFromTheNameOrFromColumnsThatAgreeWithIt) {
    struct Case {
        // The cells are separated by tabs, and an empty cell is two tabs in a row; their order
        // must match the header built at the end of this test.
        const char* row;      // scientificName, verbatimScientificName, genus, family, specificEpithet,
                              // infraspecificEpithet, taxonRank
        const char* expected; // SpeciesName|Family|Genus|Epithet|Subspecies|Variety|Notes
    } cases[] = {
        // a round trip: the columns as they are, an empty Subspecies although the name holds one
        {"Poa annua subsp. exilis\t\tPoa\tPoaceae\tannua\t\tspecies",
         "Poa annua subsp. exilis|Poaceae|Poa|annua|||"},
        {"Helichrysum argyrosphaerum ssp. minor var. "
         "glabrum\t\tHelichrysum\tAsteraceae\targyrosphaerum\tglabrum\t"
         "variety",
         "Helichrysum argyrosphaerum ssp. minor var. "
         "glabrum|Asteraceae|Helichrysum|argyrosphaerum|minor|glabrum|"},
        {"Abrus precatorius ssp. africanus\t\tAbrus\tFabaceae\tprecatorius\tafricanus\tsubspecies",
         "Abrus precatorius ssp. africanus|Fabaceae|Abrus|precatorius|africanus||"},
        {"Acacia erioloba\t\t\t\terioloba\t\tspecies", "Acacia erioloba|||erioloba|||"},
        // a form is neither a subspecies nor a variety
        {"Galium mollugo f. pubescens Schur\t\tGalium\tRubiaceae\tmollugo\tpubescens\tFORM",
         "Galium mollugo f. pubescens|Rubiaceae|Galium|mollugo|||"},
        // without a rank the name says where the epithet belongs
        {"Poa annua var. minor Bab.\t\tPoa\tPoaceae\tannua\tminor\t",
         "Poa annua var. minor|Poaceae|Poa|annua||minor|"},
        // components that contradict the name give way to it and are kept
        {"Poa annua subsp. exilis\t\tPoa\tPoaceae\tannua\tannua\tSUBSPECIES",
         "Poa annua subsp. exilis|Poaceae|Poa|annua|exilis||infraspecificEpithet: annua"},
        {"Commelina nudiflora L.\t\tMurdannia\tCommelinaceae\tnudiflora\t\tSPECIES",
         "Commelina nudiflora|Commelinaceae|Commelina|nudiflora|||genus: Murdannia"},
        {"Cyanthillium cinereum (L.) H.Rob.\tVernonia cinerea (L.) "
         "Less.\tCyanthillium\tCompositae\tcinereum\t\t"
         "SPECIES",
         "Vernonia cinerea|Asteraceae|Vernonia|cinerea|||scientificName: Cyanthillium cinereum (L.) H.Rob.\n"
         "genus: Cyanthillium\nfamily: Compositae\nspecificEpithet: cinereum"},
        {"Lindernia crustacea (L.) F.Muell.\t\tTorenia\tLinderniaceae\tcrustacea\t\tSPECIES",
         "Lindernia crustacea||Lindernia|crustacea|||genus: Torenia\nfamily: Linderniaceae"},
        // hybrids, names above the genus
        {"Salix ×rubens Schrank\t\tSalix\tSalicaceae\trubens\t\tSPECIES",
         "Salix ×rubens|Salicaceae|Salix|rubens|||"},
        {"× Triticosecale rimpaui Wittm.\t\tTriticosecale\tPoaceae\trimpaui\t\tSPECIES",
         "× Triticosecale rimpaui|Poaceae|Triticosecale|rimpaui|||"},
        {"Poaceae Barnhart\t\t\tPoaceae\t\t\tFAMILY", "Poaceae|Poaceae|||||"},
    };
    // This column order is the one each Case.row is written in; changing one without the other
    // shifts every value into another term.
    std::string content = "scientificName\tverbatimScientificName\tgenus\tfamily\tspecificEpithet\t"
                          "infraspecificEpithet\ttaxonRank\n";
    for (const Case& c : cases)
        content += std::string(c.row) + "\n";
    const COutcomeNC r = Import(Write("names.txt", content));
    ASSERT_TRUE(r.IsDone()) << agree.LastText();
    const std::vector<std::string> rows =
        Rows("[SpeciesName],[Family],[Genus],[Epithet],[Subspecies],[Variety],[Notes]");
    // There is one record per case in file order, so rows[i] belongs to cases[i].
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], cases[i].expected) << cases[i].row;
}

// Every expected line begins with "\n" and two blanks and most end with "\n", so a count matches
// only as a whole indented line; "hold more than a date" has no closing break, so more text may
// follow on that line.
TEST_F(DwcImportValuesTest, ThePreviewNamesWhatGoesToNotesAndTheEndCountsIt) {
    ASSERT_TRUE(Import(Fixture()).IsDone()) << agree.LastText();
    // A single YesNoCancel entry shows that the preview is the only question and that it offers to
    // keep values in Notes.
    ASSERT_EQ(agree.buttons, std::vector<Buttons>{Buttons::YesNoCancel});
    const std::string& preview = agree.shown.at(0).text;
    for (const char* line : {
             "\n  gbifID  9 values\n",
             "\n  acceptedScientificName  1 value\n",
             "\n  genus  3 values contradict the species name, whose own components are used\n",
             "\n  eventDate  1 value cannot be read as a date\n",
             "\n  dateIdentified  1 value cannot be read as a date\n",
             "\n  eventDate  3 values hold more than a date",
             "\n  verbatimEventDate  2 values are not taken by the fields\n",
             "Yes imports the records and keeps these values in Notes; No imports the records without them.",
         })
        EXPECT_NE(preview.find(line), std::string::npos) << line << "\n" << preview;
    // Terms used to read others are no terms without a field.
    const size_t from = preview.find("terms have no field;");
    // The section ends at the next blank line; if there is none, npos minus from is clamped by
    // substr to the end of the text.
    ASSERT_NE(from, std::string::npos) << preview;
    const std::string noField = preview.substr(from, preview.find("\n\n", from) - from);
    // Terms that are consumed while reading other terms must not be listed as having no field,
    // while gbifID, which nothing takes, must be.
    for (const char* term : {"\n  institutionCode  ", "\n  taxonRank  ", "\n  month  ", "\n  year  ",
                             "\n  verbatimScientificName  ", "\n  occurrenceRemarks  "})
        EXPECT_EQ(noField.find(term), std::string::npos) << term << "\n" << noField;
    EXPECT_NE(noField.find("\n  gbifID  "), std::string::npos) << noField;
    // The three counts add up to 17 + 2 + 12 = 31, the total that the No branch reports as left
    // out.
    EXPECT_EQ(remark, "17 values of 7 terms without a field are kept in Notes. 2 dates could not be read and "
                      "are kept in Notes. 12 further values (times and spans of dates, verbatim values, "
                      "components that contradict the species name) are kept in Notes.");
    // The done message puts the count of records first and the import's remark after it,
    // unchanged.
    EXPECT_EQ(ImportDoneMessage(9, remark), "Done. 9 new records have been inserted. " + remark);
}

TEST_F(DwcImportValuesTest, NoImportsWithoutTheValuesAndCancelImportsNothing) {
    agree.keepAnswer = Answer::No;
    // With No, only the file's own occurrenceRemarks stays in row 0's Notes, and every other Notes
    // is empty.
    ASSERT_TRUE(Import(Fixture()).IsDone()) << agree.LastText();
    EXPECT_EQ(Rows("[Notes]"), (std::vector<std::string>{"Tree 30 m; fruit \"ouriço\" collected", "", "", "",
                                                         "", "", "", "", ""}));
    EXPECT_EQ(remark, "31 values that only Notes could keep were left out, as asked.");
    // The first import's records are removed so that the Cancel check below can see that nothing
    // was added.
    db.Execute("DELETE FROM [Collections]");
    agree.keepAnswer = Answer::Cancel;
    const COutcomeNC r = Import(Fixture());
    // Cancel declines the whole file: there are no records and no remark, not even a partial one.
    EXPECT_TRUE(r.Declined());
    EXPECT_TRUE(Rows("[ID]").empty());
    EXPECT_EQ(remark, "");
}

// Nothing here needs Notes, so the preview is the plain OkCancel question that CAgreeingPort
// answers with Ok, and none of the Yes/No wording appears.
TEST_F(DwcImportValuesTest, AFileWithNothingForNotesIsAskedAsBefore) {
    const COutcomeNC r =
        Import(Write("plain.txt", "scientificName\tlocality\teventDate\ttaxonRank\n"
                                  "Acacia erioloba E.Mey.\tRehoboth\t1934-05-12\tSPECIES\n"));
    ASSERT_TRUE(r.IsDone()) << agree.LastText();
    EXPECT_EQ(agree.buttons, std::vector<Buttons>{Buttons::OkCancel});
    EXPECT_EQ(agree.shown.at(0).text.find("Yes imports"), std::string::npos);
    EXPECT_EQ(remark, "");
    EXPECT_EQ(Rows("[SpeciesName],[Date],[Notes]"), std::vector<std::string>{"Acacia erioloba|19340512|"});
}

// The empty sex cell adds no line. The remark "pods" comes first with no term label, and the
// backslashes of the fieldNotes value come out doubled, so its "\n" cannot read as a second line.
TEST_F(DwcImportValuesTest, KeptValuesStayOneLineEach) {
    ASSERT_TRUE(Import(Write("kept.txt", "scientificName\toccurrenceRemarks\tfieldNotes\tsex\n"
                                         "Acacia erioloba\tpods\tC:\\scans\\n12\t\n"))
                    .IsDone())
        << agree.LastText();
    EXPECT_EQ(Rows("[Notes]"), std::vector<std::string>{"pods\nfieldNotes: C:\\\\scans\\\\n12"});
}

TEST_F(DwcImportValuesTest, ASpeciesNameLongerThanItsFieldRefusesTheFile) {
    const std::string name = "Acacia " + std::string(104, 'e');
    ASSERT_EQ(name.size(), 111u);
    const COutcomeNC r = Import(Write("long.txt", "scientificName\n"
                                                  "Acacia erioloba\n" +
                                                      name + " L.\n"));
    EXPECT_EQ(r.kind, OutcomeKind::Refused);
    EXPECT_EQ(agree.LastText(),
              "Error 239387: A value of Species name must not have more characters than 110.\n"
              "Species name: " +
                  name +
                  "\nPlease check your input file.\n\nLine 3 of the file. Nothing of the file "
                  "was imported.");
    EXPECT_TRUE(Rows("[ID]").empty());
}

} // namespace
} // namespace nc::test
