// Darwin Core: the archive of a filter's records, and the import of occurrence files.
#include "cli/CliCommandsNC.h"
#include "core/checks/DataChecksNC.h"
#include "core/darwincore/DarwinCoreNC.h"
#include "core/engine/CDatabase.h"
#include "core/import/CsvImportNC.h"

#include <iostream>

namespace nc {
namespace {

// Needs two positionals, the database FILE and the archive path. Nine options take values and
// --check is a flag. The metadata, the filter and the optional check results are gathered here,
// and then one call to ExportDarwinCoreArchive writes the archive.
int RunExport(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args,
                                {"--filter", "--institution", "--collection", "--title", "--publisher",
                                 "--contact", "--email", "--licence", "--date"},
                                {"--check"});
    if (!a || a->positional.size() != 2) return ExitUsage;
    CDialogDarwinCoreNC metadata;
    metadata.institutionCode = a->Value("--institution").value_or("");
    metadata.collectionCode = a->Value("--collection").value_or("");
    metadata.title = a->Value("--title").value_or("");
    metadata.publisher = a->Value("--publisher").value_or("");
    metadata.contactName = a->Value("--contact").value_or("");
    metadata.contactEmail = a->Value("--email").value_or("");
    // The licence defaults to "cc0". Any name other than the three listed is a usage error,
    // returned before the database is opened.
    const std::string licence = a->Value("--licence").value_or("cc0");
    if (licence == "cc0")
        metadata.licence = CDialogDarwinCoreNC::Cc0;
    else if (licence == "cc-by")
        metadata.licence = CDialogDarwinCoreNC::CcBy;
    else if (licence == "cc-by-nc")
        metadata.licence = CDialogDarwinCoreNC::CcByNc;
    else
        return ExitUsage;
    CCliInteractionNC port;
    CDatabase db;
    // Opened read-only and not exclusive, since the export only reads the records.
    db.Open(a->positional[0], {.exclusive = false, .readOnly = true});
    const std::string filter = a->Value("--filter").value_or("");
    // --check is the consent: every flag runs, and its findings go into the problem list unasked.
    CDataCheckResultNC checked;
    // Stays false unless the checks ran to completion. That way a partial or empty check result is
    // never handed to the export.
    bool withChecks = false;
    if (a->Has("--check")) {
        const COutcomeNC outcome = RunDataChecks(port, db, filter, CDataCheckOptionsNC{}, checked);
        // An Empty outcome, for instance a filter that selects no record, does not end the
        // command: the export still runs, only without check lines. Any other outcome that is not
        // done ends the command with that outcome's exit status.
        if (outcome.kind != OutcomeKind::Empty && !outcome.IsDone()) return ExitStatus(outcome);
        withChecks = outcome.IsDone();
    }
    // The check results are passed only when withChecks is true; otherwise nullptr means no flag
    // lines are added to the problem list.
    const CDarwinCoreExportResult r = ExportDarwinCoreArchive(
        port, db, metadata, {.filter = filter, .pubDate = a->Value("--date").value_or("")}, a->positional[1],
        withChecks ? &checked : nullptr);
    return FinishCommand(r.outcome, r.summary);
}

// The preview goes to stderr; the call itself is the user's consent, unless only the preview was
// asked for. Values without a field are kept in Notes unless --drop-unmapped says No to them.
class CPreviewInteractionNC : public CCliInteractionNC {
public:
    // In RunImport, m_write is true unless --preview was given, and m_keep is true unless
    // --drop-unmapped was given.
    CPreviewInteractionNC(bool write, bool keep) : m_write(write), m_keep(keep) {}
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
               MessageIcon icon) override {
        // An Ok/Cancel question prints its text to stderr and is answered without input: Ok when
        // writing, Cancel in preview.
        if (buttons == Buttons::OkCancel) {
            std::cerr << text << "\n";
            return m_write ? Answer::Ok : Answer::Cancel;
        }
        if (buttons == Buttons::YesNoCancel) {
            std::cerr << text << "\n";
            // A Yes/No/Cancel question is cancelled in preview. Otherwise it is answered Yes to
            // keep the values in Notes, or No to drop them. For example, --drop-unmapped without
            // --preview gives m_write true and m_keep false, so the answer is No.
            return !m_write ? Answer::Cancel : m_keep ? Answer::Yes : Answer::No;
        }
        // Any other set of buttons is answered by the ordinary command-line interaction.
        return CCliInteractionNC::Ask(text, caption, buttons, icon);
    }

private:
    bool m_write;
    bool m_keep;
};

// Needs two positionals, the database FILE and the archive, folder or text file. --preview and
// --drop-unmapped are flags. The answers come from CPreviewInteractionNC, so the import itself
// asks nothing at the terminal.
int RunImport(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {}, {"--preview", "--drop-unmapped"});
    if (!a || a->positional.size() != 2) return ExitUsage;
    CPreviewInteractionNC port(!a->Has("--preview"), !a->Has("--drop-unmapped"));
    CDatabase db;
    db.Open(a->positional[0]);
    std::string kept;
    // ImportDarwinCoreFile fills kept. It goes into the closing message together with the number
    // of records changed.
    const COutcomeNC r = ImportDarwinCoreFile(port, db, a->positional[1], &kept);
    // With --preview the answer No ends it as asked: that is no refusal.
    if (r.Declined() && a->Has("--preview")) return ExitDone;
    return FinishCommand(r, ImportDoneMessage(r.changed, kept));
}

} // namespace

// insert does not replace an existing key, so a command name already in the table keeps its
// earlier entry.
void AddDarwinCoreCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"dwca",
         {"dwca FILE OUT.zip [--filter TEXT] [--institution CODE] [--collection CODE] [--title TEXT]\n"
          "     [--publisher TEXT] [--contact NAME] [--email ADDRESS] [--licence cc0|cc-by|cc-by-nc]\n"
          "     [--date YYYY-MM-DD] [--check]",
          "Writes the records of Collections that the filter TEXT selects (all without it) as a\n"
          "Darwin Core Archive OUT.zip: occurrence.txt (tab-separated, one header row of term names),\n"
          "meta.xml and eml.xml (title, publisher, contact, licence, and the date, today unless\n"
          "--date gives it). occurrenceID and basisOfRecord are the records' own Occurrence ID and\n"
          "Basis of record; catalogNumber is HerbarID. Values the terms forbid are left out and\n"
          "listed in OUT_problems.txt beside the archive; the summary names how many. --check runs\n"
          "every flag of check-data over the same records first and adds one line per exported\n"
          "record and flag to that list (ID, the flag's name, the fields concerned, its sentence).",
          RunExport}},
        {"import-dwc",
         {"import-dwc FILE ARCHIVE|FOLDER|OCCURRENCE.txt [--preview] [--drop-unmapped]",
          "Imports a Darwin Core archive into Collections of the database FILE: a zip, a tar or a\n"
          "tar.gz (found by content), or a folder, whose meta.xml names the occurrence core, its\n"
          "files and columns (files one folder deep are found too); or a single text file with a\n"
          "header of term names (tab-separated where the header holds a tab, else comma-separated\n"
          "with double quotes), alone or as the only file of a folder or archive. A Taxon or Event\n"
          "core is refused. Every row needs a scientificName. The mapping, the values only Notes\n"
          "can keep (terms without a field, dates with a time or a span or that cannot be read,\n"
          "components that contradict the species name) with their counts, and the first rows are\n"
          "printed on stderr; --preview prints only them and writes nothing (exit 1 when the file\n"
          "is refused). Those values are kept in Notes, one \"term: value\" line each, unless\n"
          "--drop-unmapped leaves them out; the count printed at the end says how many. All or\n"
          "nothing: a refused line (named on stderr) changes nothing and exits 1; Ctrl-C stops\n"
          "(exit status 130). Archives that unpack to\n"
          "more than their directory states or 250 times their packed size, lines or a meta.xml\n"
          "of more than 4 MB, and NUL characters are refused.",
          RunImport}},
    });
}

} // namespace nc
