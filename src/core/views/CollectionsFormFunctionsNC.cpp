/*
 * Moves one Collections record between the database set and the form's texts, and keeps the pick
 * list of work names that the form offers. A record is shown by reading it into the set and
 * turning its members into texts. When it is saved, the texts are checked, the record is read
 * again as a snapshot, and only the fields whose text differs from that snapshot are written. New
 * records are either copied from the current one or started from defaults; the filter is widened
 * through SelectionTemp so a new record stays in view. Every step works on the document's shared
 * Collections set and pick-list set, whose current positions the searches here move.
 */
#include "core/views/CollectionsFormFunctionsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/FieldRulesNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CUserInteractionNC.h"
#include "core/views/RecordViewRulesNC.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace nc {

namespace {

// The pick list's filter, set when the list is first opened and set again after the fallback names
// have been flagged.
constexpr const char* kPickListFilter = "[PicklistSpecies]=true";

// Shown as the shortest text that reads back as the same double, so an untouched value saves unchanged.
std::string Number(double d) {
    return DoubleText(d);
}

// Text that cannot be read as a number becomes 0.0 rather than failing, so "abc" is stored as 0;
// the save checks refuse such text before this is reached.
double DoubleOf(const std::string& text) {
    double d = 0;
    return ReadDouble(Trim(text), d) == NumberRead::Ok ? d : 0.0;
}

// A byte-wise prefix test: with caseSensitive false, "Abies alba" starts with "ab". A name shorter
// than the typed text never matches.
bool StartsWith(const std::string& name, const std::string& typed, bool caseSensitive) {
    if (name.size() < typed.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i) {
        const auto a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(typed[i]);
        if (caseSensitive ? a != b : std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// Fills the six lines around the pick-list set's current record.
void Proposals(CWorkNamesSetNC& pickList, CTypingHelp& help) {
    help.proposals = {};
    // Slot 0 takes the name before the current one and slots 1 to 5 take the five after it, so at
    // index 10 the slots show 9, 11, 12, 13, 14 and 15; the current name itself is not among them.
    const int64_t at = pickList.KeysetIndex();
    auto nameAt = [&](int64_t idx) -> std::string {
        // A negative index, a key past the end or a deleted key leaves its slot empty instead of
        // moving the set.
        if (idx < 0 || !pickList.EnsureKeys(idx) || pickList.KeyDeleted(idx)) return {};
        pickList.SetKeysetIndex(idx);
        return pickList.m_Name;
    };
    help.proposals[0] = nameAt(at - 1);
    for (int i = 1; i < 6; ++i)
        help.proposals[static_cast<size_t>(i)] = nameAt(at + i);
    // Reading the neighbours moved the set, so it is put back on the name the caller found.
    pickList.SetKeysetIndex(at);
    help.proposalsChanged = true;
}

// Tells every other view of a work-name change, together with the current Collections record when
// there is one.
void Notify(CNerivoCollectionsDoc& doc, CViewNC* sender, int code, const std::string& oldName,
            const std::string& newName) {
    CZelle hint;
    CCollectionsSet& set = doc.Collections();
    // Identity, bookmark, date and number are only taken from a live record; otherwise the hint
    // keeps its defaults and carries only the names.
    if (set.IsOpen() && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        hint.id = set.m_ID;
        hint.bookmark = set.GetBookmark();
        hint.texts[HintText::Date] = set.m_Date;
        hint.texts[HintText::CollectionNumber] = set.m_CollectionNumber;
    }
    hint.texts[HintText::OldName] = oldName;
    hint.texts[HintText::SpeciesName] = newName;
    hint.texts[HintText::Marker] = "ChangeInWorkname";
    doc.UpdateAllViews(sender, code, hint);
}

// The pick list of work names: sorted by name, only names offered to the Collections form.
void EstablishPickList(CNerivoCollectionsDoc& doc, const std::string& path, const std::string& fallbackName) {
    // If no name is flagged for the pick list, the placeholder names are tried: flagged when
    // present, or the fallback name is created when none exists. The flag filter is then set
    // again.
    CWorkNamesSetNC& w = doc.PickList();
    w.SetSort("[Name]");
    w.SetFilter(kPickListFilter);
    if (w.IsOpen())
        w.Requery();
    else
        w.Open(doc.Database(path));
    // Names already flagged: nothing more to do.
    if (w.GetRecordCount() > 0) return;
    w.SetFilter("[Name]='unspecified' OR [Name]='new' OR [Name]='-' OR [Name]='--'");
    w.Requery();
    // None of the placeholders exists, so the fallback name is made; otherwise the set's own
    // filter is reused as the WHERE clause, which flags exactly the rows the set just found.
    if (w.GetRecordCount() == 0)
        EnsurePicklistWorkName(doc.Database(), fallbackName);
    else
        doc.Database().Execute("UPDATE [WorkNames] SET [PicklistSpecies]=TRUE WHERE " + w.GetFilter());
    w.SetFilter(kPickListFilter);
    w.Requery();
}

// Writes into the members only what the user changed against what the form was loaded with:
// a value another program wrote meanwhile stays, and an untouched number is never converted
// back from its text.
void WriteForm(CCollectionsSet& set, const CCollectionsFormData& d, const CCollectionsFormData& loaded) {
    // A text member is only overwritten when its form text differs from the loaded text.
    auto text = [](std::string& member, const std::string& now, const std::string& was) {
        if (now != was) member = now;
    };
    text(set.m_Family, d.family, loaded.family);
    text(set.m_Genus, d.genus, loaded.genus);
    text(set.m_Epithet, d.epithet, loaded.epithet);
    text(set.m_Subspecies, d.subspecies, loaded.subspecies);
    text(set.m_Variety, d.variety, loaded.variety);
    text(set.m_SpeciesName, d.speciesName, loaded.speciesName);
    text(set.m_SpNameOriginal, d.spNameOriginal, loaded.spNameOriginal);
    text(set.m_CollectionNumber, d.collectionNumber, loaded.collectionNumber);
    text(set.m_Date, d.date, loaded.date);
    text(set.m_Collector_Observer, d.collector, loaded.collector);
    // Numbers are compared as texts, so "12.50" against a loaded "12.5" counts as a change and is
    // written back as 12.5.
    if (d.latitude != loaded.latitude) set.m_Latitude = DoubleOf(d.latitude);
    if (d.longitude != loaded.longitude) set.m_Longitude = DoubleOf(d.longitude);
    text(set.m_GridRef, d.gridRef, loaded.gridRef);
    // A changed altitude that does not read as an integer is stored as 0.
    if (d.altitude != loaded.altitude && ReadInteger(Trim(d.altitude), set.m_Altitude) != NumberRead::Ok)
        set.m_Altitude = 0;
    text(set.m_Locality, d.locality, loaded.locality);
    text(set.m_HerbarID, d.herbarId, loaded.herbarId);
    text(set.m_HerbarLocation, d.herbarLocation, loaded.herbarLocation);
    text(set.m_SourceProvider, d.sourceProvider, loaded.sourceProvider);
    text(set.m_Notes, d.notes, loaded.notes);
    text(set.m_Proposal, d.proposal, loaded.proposal);
    text(set.m_Rationale, d.rationale, loaded.rationale);
    // The two flags follow the same rule: written only if toggled in the form.
    if (d.selection != loaded.selection) set.m_Selection = d.selection;
    if (d.changed != loaded.changed) set.m_Changed = d.changed;
    // The fields the members do not carry are set directly; the set keeps what is set so.
    auto direct = [&](const char* field, const std::string& now, const std::string& was) {
        if (now != was) set.SetFieldValueText(field, now);
    };
    direct("Country", d.country, loaded.country);
    direct("CountryCode", d.countryCode, loaded.countryCode);
    direct("StateProvince", d.stateProvince, loaded.stateProvince);
    direct("Habitat", d.habitat, loaded.habitat);
    direct("Determiner", d.determiner, loaded.determiner);
    direct("DeterminationDate", d.determinationDate, loaded.determinationDate);
    direct("BasisOfRecord", d.basisOfRecord, loaded.basisOfRecord);
    // CoordinateUncertainty is written as a long and Duplicates as an integer; an unchanged or
    // unreadable text writes nothing.
    auto whole = [&](const char* field, const std::string& now, const std::string& was, bool isLong) {
        if (now == was) return;
        int64_t n = 0;
        if (ReadInteger(Trim(now), n) != NumberRead::Ok) return; // the check refused it before
        set.SetFieldValue(field, isLong ? CVariant::FromLong(n) : CVariant::FromInteger(n));
    };
    whole("CoordinateUncertainty", d.coordinateUncertainty, loaded.coordinateUncertainty, true);
    whole("Duplicates", d.duplicates, loaded.duplicates, false);
}

// A field the members do not carry, as the form shows it.
std::string FieldText(CCollectionsSet& set, const char* field) {
    // Integer and long values are shown in decimal; every other kind goes through the variant's
    // own text.
    const CVariant v = set.GetFieldValue(field);
    if (v.Kind() == VariantKind::Integer || v.Kind() == VariantKind::Long) return std::to_string(v.AsInt());
    return v.AsText();
}

} // namespace

// shortInfo is always set, as count then position counted from 1: 250 records at position 0 give
// "250 | 1". Off any record the fields stay empty; a record that could not be loaded also marks
// the data unreadable.
CCollectionsFormData LoadCollectionsForm(CCollectionsSet& set) {
    CCollectionsFormData d;
    d.shortInfo =
        std::to_string(set.GetRecordCount()) + " | " + std::to_string(set.GetAbsolutePosition() + 1);
    if (set.IsBOF() || set.IsEOF() || set.IsDeleted()) return d;
    if (!set.CurrentLoaded()) {
        d.readable = false;
        return d;
    }
    d.family = set.m_Family;
    d.genus = set.m_Genus;
    d.epithet = set.m_Epithet;
    d.subspecies = set.m_Subspecies;
    d.variety = set.m_Variety;
    d.speciesName = set.m_SpeciesName;
    d.spNameOriginal = set.m_SpNameOriginal;
    d.collectionNumber = set.m_CollectionNumber;
    d.date = set.m_Date;
    d.collector = set.m_Collector_Observer;
    // Formatted through Number so that an untouched coordinate saves unchanged.
    d.latitude = Number(set.m_Latitude);
    d.longitude = Number(set.m_Longitude);
    d.gridRef = set.m_GridRef;
    d.altitude = std::to_string(set.m_Altitude);
    d.locality = set.m_Locality;
    d.herbarId = set.m_HerbarID;
    d.herbarLocation = set.m_HerbarLocation;
    d.sourceProvider = set.m_SourceProvider;
    d.notes = set.m_Notes;
    d.proposal = set.m_Proposal;
    d.rationale = set.m_Rationale;
    d.selection = set.m_Selection;
    d.changed = set.m_Changed;
    d.country = FieldText(set, "Country");
    d.countryCode = FieldText(set, "CountryCode");
    d.stateProvince = FieldText(set, "StateProvince");
    d.habitat = FieldText(set, "Habitat");
    d.determiner = FieldText(set, "Determiner");
    d.determinationDate = FieldText(set, "DeterminationDate");
    d.coordinateUncertainty = FieldText(set, "CoordinateUncertainty");
    d.basisOfRecord = FieldText(set, "BasisOfRecord");
    d.duplicates = FieldText(set, "Duplicates");
    d.occurrenceId = FieldText(set, kOccurrenceIdField);
    return d;
}

std::string FormFilterLine(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set) {
    // The filter line is built from the set's table name and its current filter.
    return FilterLine(port, settings, set.TableName(), set.GetFilter());
}

CCollectionsFormData ShowCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc,
                                           CViewNC* sender) {
    CCollectionsSet& set = doc.Collections();
    // A busy read still yields the count and position for shortInfo, but no field of any record.
    const bool busy = ReadCurrentRecord(port, set, &doc, sender) == RecordRead::Busy;
    CCollectionsFormData d = LoadCollectionsForm(set);
    if (!busy) return d;
    CCollectionsFormData none; // nothing of any record
    none.shortInfo = d.shortInfo;
    none.readable = false;
    return none;
}

// True only when the record was actually read; a busy or failed read gives false.
bool RereadCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender) {
    return ReadCurrentRecord(port, doc.Collections(), &doc, sender) == RecordRead::Read;
}

void SetStoredCollectionsCriteria(CSettingsStoreNC& settings, CCollectionsSet& set) {
    // Two lookups: the first gives the name of the key that holds the filter text,
    // "FilterNoCollections" when none is stored; the second reads that key.
    const std::string kind =
        settings.GetText("FilterCriterion", "FilterCollectionsKindOf", "FilterNoCollections");
    set.SetFilter(settings.GetText("FilterCriterion", kind, ""));
    set.SetSort(settings.GetText("SortCriterion", "SortGeneralCollections", ""));
}

void CollectionsFormInitialUpdate(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                  CNerivoCollectionsDoc& doc, const std::string& path) {
    CCollectionsSet& set = doc.Collections();
    const bool wasOpen = set.IsOpen();
    if (!wasOpen) SetStoredCollectionsCriteria(settings, set);
    EstablishPickList(doc, path, "unspecified");
    if (!wasOpen) {
        try {
            set.Open(doc.Database(path));
        } catch (const CEngineError& e) {
            // A stored filter the engine does not accept (an old or damaged settings file).
            port.ShowMessage("Error 124579:\n" + e.Description());
            // Both criteria are dropped and the set is opened without them.
            set.SetFilter("");
            set.SetSort("");
            set.Open(doc.Database(path));
        }
        // The count reflects the filter, so a direct query tells whether the table itself has any
        // record.
        if (set.GetRecordCount() == 0 && !set.GetFilter().empty()) {
            // The stored filter finds nothing in a table that has records: show them all.
            CStatement any(doc.Database(), "SELECT 1 FROM [Collections] LIMIT 1");
            if (any.Step()) {
                set.SetFilter("");
                set.Requery();
            }
        }
    } else if (set.GetRecordCount() > 0 && (set.IsBOF() || set.IsEOF())) {
        set.Requery();
        doc.Database().Execute("UPDATE [Collections] SET [SelectionTemp]=TRUE, [SelectionTemp_2]=TRUE");
        settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterNoCollections");
        settings.WriteText("FilterCriterion", "FilterNoCollections", "");
    }
    // An empty table gets a placeholder record, and the pick list is read anew after it.
    if (set.GetRecordCount() == 0) {
        AddUnspecifiedRecord(port, set, "unspecified");
        doc.PickList().Requery();
    }
    // A fresh set, or one that is on no record, starts at the first record.
    if (!wasOpen || set.IsBOF() || set.IsEOF()) set.MoveFirst();
    doc.m_collectionsChanged = false;
}

// The first name not before the typed text is looked up in the name-sorted pick list; it completes
// the text only if it starts with it, but the proposals around it are filled in either case.
CTypingHelp TypingHelp(CWorkNamesSetNC& pickList, const std::string& before, const std::string& now,
                       bool caseSensitive) {
    CTypingHelp help;
    help.name = now;
    help.typedLength = now.size();
    // Nothing is done for an empty text or when one character was just removed from the end:
    // before "Abie", now "Abi" gives no completion, so deleting does not bring the name back.
    if (now.empty() || (!before.empty() && now == before.substr(0, before.size() - 1))) return help;
    if (!pickList.FindFirst("[Name]>=" + QuoteSql(now))) return help;
    if (StartsWith(pickList.m_Name, now, caseSensitive)) {
        help.completed = true;
        help.name = pickList.m_Name; // as the work name is written, so that saving it needs no correction
    }
    Proposals(pickList, help);
    return help;
}

// direction > 0 steps to the next name and anything else to the previous one, held at both ends:
// text past every name starts at the last name, so +1 stays there and -1 gives the second to last.
CTypingHelp StepWorkName(CWorkNamesSetNC& pickList, const std::string& text, int direction) {
    CTypingHelp help;
    help.name = text;
    help.typedLength = text.size();
    if (pickList.GetRecordCount() == 0) return help;
    if (!pickList.FindFirst("[Name]>=" + QuoteSql(text))) pickList.MoveLast();
    if (direction > 0) {
        pickList.MoveNext();
        if (pickList.IsEOF()) pickList.MoveLast();
    } else {
        pickList.MovePrev();
        if (pickList.IsBOF()) pickList.MoveFirst();
    }
    help.completed = true;
    help.name = pickList.m_Name;
    // The whole stepped-to name counts as typed, so none of it is shown as completion.
    help.typedLength = help.name.size();
    Proposals(pickList, help);
    return help;
}

namespace {

// What both saves ask of the form's texts before anything is written: a species name, and numbers
// (a decimal comma is stored as a point).
bool CheckFormTexts(CUserInteractionNC& port, CCollectionsFormData& data) {
    // The trimmed name is written back into the form data, so the save and the pick list use it
    // without spaces.
    data.speciesName = Trim(data.speciesName);
    if (data.speciesName.empty()) {
        port.ShowMessage(
            "The name must not be empty.\nPlease type or select a name\nand retry to save the record.");
        return false;
    }
    // Numbers are checked before anything is written; a decimal comma is stored as a point.
    auto number = [&](std::string& text, const char* field, ValueClass cls, double lower, double upper) {
        CheckTypedValueRequest r;
        r.text = Trim(text);
        r.iArt = cls;
        r.lowerBound = lower;
        r.upperBound = upper;
        r.field = FieldLabel("Collections", field);
        r.accepted = &text;
        return CheckTypedValue(port, r);
    };
    // The checks stop at the first refusal; altitude is held to -32768 to 32767, the other bounds
    // come from the shared limits.
    if (!number(data.latitude, "Latitude", ValueClass::RATIONAL, -LargestDouble, LargestDouble) ||
        !number(data.longitude, "Longitude", ValueClass::RATIONAL, -LargestDouble, LargestDouble) ||
        !number(data.altitude, "Altitude", ValueClass::INTEGER, -32768, 32767) ||
        !number(data.coordinateUncertainty, "CoordinateUncertainty", ValueClass::INTEGER, 0,
                kMaxCoordinateUncertainty) ||
        !number(data.duplicates, "Duplicates", ValueClass::INTEGER, 0, kMaxDuplicates))
        return false;
    // Country code and basis of record keep their lists; an empty one is left empty.
    for (auto [text, field] :
         {std::pair{&data.countryCode, "CountryCode"}, {&data.basisOfRecord, "BasisOfRecord"}}) {
        *text = Trim(*text);
        // Empty codes skip the list check and stay empty.
        if (text->empty()) continue;
        // A value the list refuses stops the save with the refusal; an accepted one is replaced by
        // the value the rule returns.
        const CRuledValueNC ruled = RuledFieldValue(field, *text);
        if (!ruled.refusal.empty()) {
            port.ShowMessage(FieldLabel("Collections", field) + ": '" + *text + "' " + ruled.refusal + ".");
            return false;
        }
        *text = ruled.value;
    }
    return true;
}

// The form's work name in the pick list: added when new (true), its stored spelling when it
// differs only in letter case.
bool PickListName(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CCollectionsFormData& data) {
    // Answers true only when a new work-name row was added; in every branch data.speciesName ends
    // up with the stored spelling.
    bool added = false;
    CWorkNamesSetNC& pickList = doc.PickList();
    const std::string criterion = "[Name]=" + QuoteSql(data.speciesName);
    // A hit whose spelling differs from the typed text is a name differing only in case; the
    // stored one is adopted.
    if (pickList.IsOpen() && pickList.FindFirst(criterion)) {
        if (pickList.m_Name != data.speciesName) {
            port.ShowMessage("Caution! The entered name and an already existing work name\n"
                             "differ only in upper and lower letters. The existing name will be used.");
            data.speciesName = pickList.m_Name;
        }
    } else {
        // The name is not in the pick list, or the pick list is closed: a separate set over all
        // work names either flags the existing row for the pick list or adds a new row.
        CWorkNamesSetNC all;
        all.SetFilter(criterion);
        all.Open(doc.Database());
        if (!all.IsEOF()) {
            all.Edit();
            all.m_PicklistSpecies = true;
            all.Update();
            data.speciesName = all.m_Name; // the stored spelling
        } else {
            all.AddNew();
            all.m_Name = data.speciesName;
            all.m_PicklistSpecies = true;
            all.Update();
            added = true;
        }
        // The shared pick list is read anew so it contains the name just flagged or added.
        if (pickList.IsOpen()) pickList.Requery();
    }
    return added;
}

} // namespace

bool SaveCollectionsForm(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender,
                         CCollectionsFormData& data) {
    // Steps in order: check the texts, snapshot the record, settle the work name, write the
    // changes, find the record again and notify.
    if (!CheckFormTexts(port, data)) return false;
    CCollectionsSet& set = doc.Collections();
    // The members still hold the record as the form was loaded with it.
    const CCollectionsFormData loaded = LoadCollectionsForm(set);
    if (set.IsOpen() && !set.CurrentLoaded()) {
        // The form shows nothing of this record: saving would write into a record nobody saw.
        port.ShowMessage("Error 063104: It is not possible to save the record in this moment.");
        return false;
    }
    // The work name is settled before the position check below, so a name stays added to the pick
    // list even when the save then stops.
    PickListName(port, doc, data);
    if (set.IsBOF() || set.IsEOF() || set.IsDeleted()) {
        port.ShowMessage("Error 063104: It is not possible to save the record in this moment.");
        return false;
    }
    // The old name is captured before writing; it decides between the name-changed and
    // record-changed notices.
    const std::string oldName = set.m_SpeciesName;
    const int64_t id = set.m_ID;
    try {
        set.Edit();
        WriteForm(set, data, loaded);
        set.Update();
    } catch (const CEngineError& e) {
        set.CancelUpdate();
        port.ShowMessage("Error 063104: It is not possible to save the record in this moment.\n" +
                         e.Description());
        return false;
    }
    // After Update the set may not be on the record any more, so it is found again by ID.
    if (!set.FindFirst("[ID]=" + std::to_string(id))) {
        port.ShowMessage("Error 063105: Impossible case");
        return false;
    }
    doc.m_collectionsChanged = false;
    Notify(doc, sender, oldName != data.speciesName ? Notice::NameChanged : Notice::RecordChanged, oldName,
           data.speciesName);
    return true;
}

namespace {

// The record just added becomes current and stays in view, also where the filter would leave it
// out: the filter then takes the records marked by SelectionTemp too. The other views hear of it.
bool ShowNewRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender, int64_t newId) {
    // Makes the added record current, widening the filter when needed, and tells the other views.
    // Answers false if the record still cannot be reached.
    CCollectionsSet& set = doc.Collections();
    CDatabase& db = doc.Database();
    set.Requery();
    const std::string& filter = set.GetFilter();
    // Widened only when the filter hides the new record and has not already been widened; once
    // widened, later new records are shown because the callers set their SelectionTemp.
    if (!set.HasBookmark(newId) && !filter.empty() &&
        filter.find("[SelectionTemp]=true") == std::string::npos) {
        // Keep the new record in view: the filter takes the records marked by SelectionTemp too.
        CTransaction tx(db);
        // Old marks are cleared first so only the new record is let in by the mark; the
        // transaction writes both updates as one.
        db.Execute("UPDATE [Collections] SET [SelectionTemp]=FALSE WHERE [SelectionTemp]<>FALSE");
        db.Execute("UPDATE [Collections] SET [SelectionTemp]=TRUE WHERE [ID]=" + std::to_string(newId));
        tx.Commit();
        // For example "[Genus]='Abies'" becomes "([Genus]='Abies') OR [SelectionTemp]=true".
        set.SetFilter("(" + filter + ") OR [SelectionTemp]=true");
        set.Requery();
    }
    if (set.GetRecordCount() == 0) {
        port.ShowMessage("Error 534200: impossible case");
        return false;
    }
    if (!set.HasBookmark(newId)) {
        port.ShowMessage("Error 534201: impossible case");
        return false;
    }
    set.SetBookmark(newId);
    CZelle hint;
    hint.id = set.m_ID;
    hint.bookmark = newId;
    hint.texts[HintText::SpeciesName] = set.m_SpeciesName;
    // Sent with the new record's bookmark so the other views can move to it.
    doc.UpdateAllViews(sender, Notice::RecordsAdded, hint);
    return true;
}

} // namespace

// Copies the current record in the database, optionally resetting its content to defaults, and
// shows the copy. The work name "new" is ensured first.
bool NewCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender, bool reset) {
    CCollectionsSet& set = doc.Collections();
    CWorkNamesSetNC& pickList = doc.PickList();
    CDatabase& db = doc.Database();
    // A missing "new" is created and announced, then searched again; a second miss stops the copy.
    if (!pickList.FindFirst("[Name]='new'")) {
        const bool added = EnsurePicklistWorkName(db, "new");
        Notify(doc, sender, added ? Notice::NameChanged : Notice::RecordChanged, "", "new");
        pickList.Requery();
        if (!pickList.FindFirst("[Name]='new'")) {
            port.ShowMessage("Error 789399:\nrecord not available.");
            return false;
        }
    }
    if (set.IsBOF() || set.IsEOF() || set.IsDeleted()) {
        port.ShowMessage("Error 492730: Record couldn't be found!");
        return false;
    }
    // A separate set opened on just the current record's ID supplies the values to copy.
    CCollectionsSet source;
    source.SetFilter("[ID]=" + std::to_string(set.m_ID));
    source.Open(db, true);
    if (source.IsEOF()) {
        port.ShowMessage("Error 492730: Record couldn't be found!");
        return false;
    }
    int64_t newId = 0;
    try {
        set.AddNew();
        // Every field is copied except ID and the occurrence identifier, with text values trimmed.
        for (int i = 0; i < source.GetFieldCount(); ++i) {
            const std::string name = source.GetFieldInfo(i).name;
            // A new record gets an occurrence identifier of its own from the engine.
            if (name == "ID" || name == kOccurrenceIdField) continue;
            CVariant v = source.GetFieldValue(i);
            if (v.Kind() == VariantKind::Text) v = CVariant::FromText(Trim(v.AsText()));
            set.SetFieldValue(name, v);
        }
        // Reset empties the descriptive texts and sets the same defaults that
        // NewCollectionsFormData puts into the form.
        if (reset) {
            for (const char* f : {"Family",        "Genus",
                                  "Epithet",       "Subspecies",
                                  "Variety",       "CollectionNumber",
                                  "Date",          "Collector_Observer",
                                  "GridRef",       "Locality",
                                  "HerbarID",      "HerbarLocation",
                                  "Notes",         "Proposal",
                                  "Rationale",     "SourceProvider",
                                  "Country",       "CountryCode",
                                  "StateProvince", "Habitat",
                                  "Determiner",    "DeterminationDate"})
                set.SetFieldValueText(f, "");
            set.SetFieldValue("CoordinateUncertainty", CVariant::FromLong(0));
            set.SetFieldValueText("BasisOfRecord", kDefaultBasisOfRecord);
            set.SetFieldValue("Duplicates", CVariant::FromInteger(1));
            set.SetFieldValueText("SpeciesName", "new");
            set.SetFieldValue("Latitude", CVariant::FromDouble(0.0));
            set.SetFieldValue("Longitude", CVariant::FromDouble(0.0));
            set.SetFieldValue("Altitude", CVariant::FromInteger(-999));
        }
        // The mark lets the widened filter keep showing the copy.
        set.SetFieldValue("SelectionTemp", CVariant::FromBool(true));
        set.Update();
        // The value from GetLastModifiedBookmark is passed on as the bookmark of the new record.
        newId = set.GetLastModifiedBookmark();
    } catch (const CEngineError& e) {
        set.CancelUpdate();
        port.ShowMessage("Error 147956: Cannot update [Collections]\nDB-Error description:\n" +
                         e.Description());
        return false;
    }
    return ShowNewRecord(port, doc, sender, newId);
}

// Prepares form texts for a record not yet in the database, writing nothing. Without reset it is
// the current record with trimmed texts and no occurrence identifier; with reset only the defaults
// are filled in.
CCollectionsFormData NewCollectionsFormData(CCollectionsSet& set, bool reset) {
    CCollectionsFormData d;
    if (!reset) {
        d = LoadCollectionsForm(set);
        for (std::string* t :
             {&d.family, &d.genus, &d.epithet, &d.subspecies, &d.variety, &d.speciesName, &d.spNameOriginal,
              &d.collectionNumber, &d.date, &d.collector, &d.gridRef, &d.locality, &d.herbarId,
              &d.herbarLocation, &d.sourceProvider, &d.notes, &d.proposal, &d.rationale})
            *t = Trim(*t);
        for (std::string* t : {&d.country, &d.stateProvince, &d.habitat, &d.determiner, &d.determinationDate})
            *t = Trim(*t);
        d.occurrenceId.clear(); // a copy gets its own when it is saved
    } else {
        d.speciesName = "new";
        d.latitude = "0";
        d.longitude = "0";
        d.altitude = "-999";
        d.coordinateUncertainty = "0";
        d.basisOfRecord = kDefaultBasisOfRecord;
        d.duplicates = "1";
    }
    d.readable = true;
    // For example 250 records give "250 | new".
    d.shortInfo = std::to_string(set.GetRecordCount()) + " | new";
    return d;
}

// Checks the texts, settles the work name and adds the record, then shows it like a copy.
bool SaveNewCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender,
                              CCollectionsFormData& data) {
    if (!CheckFormTexts(port, data)) return false;
    // The notice is sent only when a new work-name row was created.
    if (PickListName(port, doc, data)) Notify(doc, sender, Notice::NameChanged, "", data.speciesName);
    // A new record's original name is the name it was first saved with.
    if (Trim(data.spNameOriginal).empty()) data.spNameOriginal = data.speciesName;
    CCollectionsSet& set = doc.Collections();
    int64_t newId = 0;
    try {
        set.AddNew();
        // Against empty loaded data every non-empty text is written, while a field left empty in
        // the form keeps what AddNew gives it.
        WriteForm(set, data, CCollectionsFormData{});
        set.m_SelectionTemp = true;
        set.Update();
        newId = set.GetLastModifiedBookmark();
    } catch (const CEngineError& e) {
        set.CancelUpdate();
        port.ShowMessage("Error 147956: Cannot update [Collections]\nDB-Error description:\n" +
                         e.Description());
        return false;
    }
    doc.m_collectionsChanged = false;
    return ShowNewRecord(port, doc, sender, newId);
}

// Follows other views' notices by reading the set anew or moving it; answers whether the notice
// concerned this form. Notices from the work-names views are handled apart.
bool CollectionsFormOnUpdate(CUserInteractionNC&, CNerivoCollectionsDoc& doc, CViewNC* sender, int code,
                             const CZelle& hint) {
    CCollectionsSet& set = doc.Collections();
    if (!set.IsOpen()) return false;
    // A null sender counts as not from the work-names views.
    const bool fromWorkNames =
        sender && (sender->Kind() == ViewKind::WorkNamesList || sender->Kind() == ViewKind::WorkNamesForm);
    // After reading anew the same record is searched by ID; if it is not found, the first record
    // becomes current.
    auto findAgain = [&](int64_t id) {
        set.Requery();
        if (!set.FindFirst("[ID]=" + std::to_string(id))) set.MoveFirst();
    };
    // A bookmark the set does not hold leaves the position as it is, unless the set is on no
    // record.
    auto goTo = [&](int64_t bookmark) {
        if (set.HasBookmark(bookmark))
            set.SetBookmark(bookmark);
        else if (set.IsBOF() || set.IsEOF())
            set.MoveFirst();
    };
    if (fromWorkNames) {
        switch (code) {
        case Notice::RecordMoved:
        case Notice::ViewOpened:
            // Moves to the first Collections record with the species name the work-names view is
            // on.
            set.FindFirst("[SpeciesName]=" + QuoteSql(hint.texts[HintText::SpeciesName]));
            return true;
        case Notice::NameChanged:
        case Notice::RecordChanged:
        case Notice::RecordsDeleted: {
            // The current ID is taken before the pick list is rebuilt, with 0 when the set is on
            // no record.
            const int64_t id = set.IsBOF() || set.IsEOF() || set.IsDeleted() ? 0 : set.m_ID;
            EstablishPickList(doc, doc.Database().Path(), "new");
            // A name given in the hint is ensured in the pick list before it is read anew.
            if (!hint.texts[HintText::SpeciesName].empty())
                EnsurePicklistWorkName(doc.Database(), hint.texts[HintText::SpeciesName]);
            doc.PickList().Requery();
            findAgain(id);
            return true;
        }
        default:
            return false;
        }
    }
    switch (code) {
    case Notice::NameChanged:
    case Notice::RecordChanged:
    case Notice::RecordsDeleted:
        findAgain(set.IsBOF() || set.IsEOF() || set.IsDeleted() ? 0 : set.m_ID);
        return true;
    case Notice::SortChanged:
    case Notice::FilterChanged:
    case Notice::RecordMoved:
    case Notice::RecordsAdded:
    case Notice::ContentsCopied:
    case Notice::FieldEditEnded:
        goTo(hint.bookmark);
        return true;
    default:
        return false;
    }
}

// A failed split shows its message, but its components are still written into the form.
void SplitSpeciesNameInForm(CUserInteractionNC& port, CCollectionsFormData& form) {
    SpeciesNameComponents components;
    std::string message;
    if (!SplitSpeciesName(form.speciesName, components, message)) port.ShowMessage(message);
    // A genus the table does not know keeps the family the form holds, as the split of all names does.
    if (components.family != kUnknownFamily || form.family.empty()) form.family = components.family;
    form.genus = components.genus;
    form.epithet = components.epithet;
    form.subspecies = components.subspecies;
    form.variety = components.variety;
}

// The name is built from the four parts; a name that had to be cut shows a message and is still
// written into the form.
void ConstructSpeciesNameInForm(CUserInteractionNC& port, CCollectionsFormData& form) {
    bool cut = false;
    SpeciesNameComponents components;
    components.genus = form.genus;
    components.epithet = form.epithet;
    components.subspecies = form.subspecies;
    components.variety = form.variety;
    const std::string name = BuildSpeciesName(components, &cut);
    if (cut) port.ShowMessage(SpeciesNameTooLongMessage());
    form.speciesName = name;
}

} // namespace nc
