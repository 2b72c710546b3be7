/*
 * Writes test input: a fixed checklist of 24 names as semicolon-separated rows, plain text files,
 * and zip archives through libarchive. WriteChecklistArchive splits the rows back into cells and
 * reorders the columns. It writes them tab-separated beside a meta.xml that maps each column index
 * to its Darwin Core term. WriteZip then puts both files in one folder of the zip.
 */
#pragma once
// A small made-up checklist with the traps real ones hold (synonyms, homonyms with other authors,
// a hybrid, infraspecific names, genera one letter apart in different families), written as a
// semicolon-separated file or as the Taxon core of a Darwin Core archive.
#include <archive.h>
#include <archive_entry.h>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace nc::test {

// Its ten column names match the ten cells of every row of kChecklistRows.
inline const std::string kChecklistHeader =
    "taxonID;scientificName;scientificNameAuthorship;taxonRank;taxonomicStatus;acceptedNameUsageID;family;"
    "genus;specificEpithet;infraspecificEpithet\n";

// IDs run 1 to 25 without 14; row 16 repeats the name of row 15 under another author. Row 12
// writes its status Accepted, row 13 heterotypicSynonym and row 20 unchecked. Synonym 23 points to
// ID 999, which no row has, and synonym 18 points forward to 19.
inline const std::string kChecklistRows =
    "1;Abies alba;Mill.;species;accepted;;Pinaceae;Abies;alba;\n"
    "2;Abies pectinata;(Lam.) DC.;species;synonym;1;Pinaceae;Abies;pectinata;\n"
    "3;Bellis perennis;L.;species;accepted;;Asteraceae;Bellis;perennis;\n"
    "4;Prunella vulgaris;L.;species;accepted;;Lamiaceae;Prunella;vulgaris;\n"
    "5;Brunellia;Ruiz & Pav.;genus;accepted;;Brunelliaceae;Brunellia;;\n"
    "6;Brunellia comocladifolia;Bonpl.;species;accepted;;Brunelliaceae;Brunellia;comocladifolia;\n"
    "7;Prunella;L.;genus;accepted;;Lamiaceae;Prunella;;\n"
    "8;Mentha \xC3\x97piperita;L.;species;accepted;;Lamiaceae;Mentha;piperita;\n"
    "9;Mentha aquatica;L.;species;accepted;;Lamiaceae;Mentha;aquatica;\n"
    "10;Festuca ovina subsp. guestfalica;(Boenn. ex Rchb.) "
    "K.Richt.;subspecies;accepted;;Poaceae;Festuca;ovina;"
    "guestfalica\n"
    "11;Festuca ovina;L.;species;accepted;;Poaceae;Festuca;ovina;\n"
    "12;Quercus robur;L.;species;Accepted;;Fagaceae;Quercus;robur;\n"
    "13;Quercus pedunculata;Ehrh. ex Hoffm.;species;heterotypicSynonym;12;Fagaceae;Quercus;pedunculata;\n"
    "15;Arabis alpina;L.;species;accepted;;Brassicaceae;Arabis;alpina;\n"
    "16;Arabis alpina;Sm.;species;synonym;17;Brassicaceae;Arabis;alpina;\n"
    "17;Arabis caucasica;Willd. ex Schltdl.;species;accepted;;Brassicaceae;Arabis;caucasica;\n"
    "18;Picea abies var. acuminata;(Beck) Dallim. & A.B.Jacks.;variety;synonym;19;Pinaceae;Picea;abies;"
    "acuminata\n"
    "19;Picea abies;(L.) H.Karst.;species;accepted;;Pinaceae;Picea;abies;\n"
    "20;Carex flava;L.;species;unchecked;;Cyperaceae;Carex;flava;\n"
    "21;Carex viridula;Michx.;species;accepted;;Cyperaceae;Carex;viridula;\n"
    "22;Carex;L.;genus;accepted;;Cyperaceae;Carex;;\n"
    "23;Rosa canina var. dumalis;Baker;variety;synonym;999;Rosaceae;Rosa;canina;dumalis\n"
    "24;Bellis;L.;genus;accepted;;Asteraceae;Bellis;;\n"
    "25;Grewia flava;DC.;species;accepted;;Malvaceae;Grewia;flava;\n";

// The rows of the checklist.
inline constexpr int kChecklistNames = 24;

// Binary mode keeps the text byte for byte, and the unnamed stream closes the file at the end of
// the statement.
inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The files as a zip, with libarchive's writer.
inline bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // ok holds whether the open, every header and every full data write succeeded. Once it is
    // false, later entries skip their header and data but are still made and freed. Closing and
    // freeing run in every case.
    bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const auto& [name, content] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK &&
             archive_write_data(a, content.data(), content.size()) == static_cast<la_ssize_t>(content.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return ok;
}

// A Darwin Core archive of the checklist: the rows tab-separated, in another column order than the
// semicolon file, described by meta.xml with a Taxon core inside a folder of the archive.
inline bool WriteChecklistArchive(const std::string& path, const std::string& rowType = "Taxon") {
    std::string tabbed;
    std::size_t start = 0;
    // Every row, the last included, ends with a newline, so end is found for each row and start
    // lands just past it.
    while (start < kChecklistRows.size()) {
        const auto end = kChecklistRows.find('\n', start);
        std::vector<std::string> cells;
        std::size_t at = start;
        for (;;) {
            const auto semi = kChecklistRows.find(';', at);
            // A semicolon beyond end belongs to the next row, so the last cell runs to the
            // newline; each row gives ten cells.
            if (semi == std::string::npos || semi > end) {
                cells.push_back(kChecklistRows.substr(at, end - at));
                break;
            }
            cells.push_back(kChecklistRows.substr(at, semi - at));
            at = semi + 1;
        }
        // Columns: id, family, scientificName, authorship, rank, status, accepted, genus, epithet, infra.
        tabbed += cells[0] + "\t" + cells[6] + "\t" + cells[1] + "\t" + cells[2] + "\t" + cells[3] + "\t" +
                  cells[4] + "\t" + cells[5] + "\t" + cells[7] + "\t" + cells[8] + "\t" + cells[9] + "\n";
        // Row 2, for example, was written as 2, Pinaceae, Abies pectinata, (Lam.) DC., species,
        // synonym, 1, Abies, pectinata and an empty last cell, joined by tabs.
        start = end + 1;
    }
    // The terms follow columns 1 to 9 of the tabbed rows, since column 0 is given to the id
    // element.
    const std::string terms[] = {"family",    "scientificName",  "scientificNameAuthorship",
                                 "taxonRank", "taxonomicStatus", "acceptedNameUsageID",
                                 "genus",     "specificEpithet", "infraspecificEpithet"};
    std::string fields = "<id index=\"0\"/>";
    for (int i = 0; i < 9; ++i)
        fields += "<field index=\"" + std::to_string(i + 1) + "\" term=\"http://rs.tdwg.org/dwc/terms/" +
                  terms[i] + "\"/>";
    // ignoreHeaderLines=1 skips the first line of taxon.txt, so that line's text plays no part;
    // rowType lets a test write a core of another row type.
    const std::string meta =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<archive xmlns=\"http://rs.tdwg.org/dwc/text/\">"
        "<core encoding=\"UTF-8\" fieldsTerminatedBy=\"\\t\" linesTerminatedBy=\"\\n\" fieldsEnclosedBy=\"\" "
        "ignoreHeaderLines=\"1\" rowType=\"http://rs.tdwg.org/dwc/terms/" +
        rowType + "\"><files><location>taxon.txt</location></files>" + fields + "</core></archive>\n";
    // meta.xml names taxon.txt without a folder, and both files sit in the same backbone folder of
    // the zip.
    return WriteZip(
        path, {{"backbone/meta.xml", meta}, {"backbone/taxon.txt", "id\tfamily\tname\t...\n" + tabbed}});
}

} // namespace nc::test
