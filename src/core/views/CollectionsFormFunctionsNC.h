#pragma once
// The Collections form's work: loading a record into the form's texts, typing
// help from the pick list, Save with the work-name rules, New and Copy, Undo,
// Select/unselect, the initial update and the reaction to other views' notices.
#include <array>
#include <cstdint>
#include <string>

namespace nc {

class CCollectionsSet;
class CNerivoCollectionsDoc;
class CRecordSet;
class CSettingsStoreNC;
class CUserInteractionNC;
class CViewNC;
class CWorkNamesSetNC;
struct CZelle;

// What the form's controls hold.
struct CCollectionsFormData {
    std::string family, genus, epithet, subspecies, variety;
    std::string speciesName, spNameOriginal, collectionNumber, date, collector;
    std::string latitude, longitude, gridRef, altitude;
    std::string locality, herbarId, herbarLocation, sourceProvider, notes, proposal, rationale;
    std::string country, countryCode, stateProvince, habitat, determiner, determinationDate;
    std::string coordinateUncertainty, basisOfRecord, duplicates;
    std::string occurrenceId; // shown, never written: the engine gives a new record its own
    bool selection = false;
    bool changed = false;
    std::string shortInfo; // "count | position"
    bool readable = true;  // false: the record could not be read; the form shows nothing of it
    bool operator==(const CCollectionsFormData&) const = default;
};

// The form's family, genus, epithet, subspecies and variety from its species name, also when the
// name does not fit (after the message).
void SplitSpeciesNameInForm(CUserInteractionNC& port, CCollectionsFormData& form);
// The form's species name from its genus, epithet, subspecies and variety.
void ConstructSpeciesNameInForm(CUserInteractionNC& port, CCollectionsFormData& form);

// The texts of the current record.
CCollectionsFormData LoadCollectionsForm(CCollectionsSet& set);
// The texts of the current record for the form. A record another program deleted is skipped
// with a message: the next one becomes current and the other views hear -8. A record that
// cannot be read now (the file is locked) gives readable=false after the busy message.
CCollectionsFormData ShowCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc,
                                           CViewNC* sender);
// Reads the current record again before a command works from it; false (after the messages
// of ShowCollectionsRecord) when it is gone or cannot be read, and the command must not run.
bool RereadCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender);

// The form's filter line: the filter in force on the set, whichever view or command set it.
// The stored description when it names that filter (or that filter widened to keep a new
// record in view); otherwise the filter text itself.
std::string FormFilterLine(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set);

// The filter and sort stored for the Collections windows, given to a set not yet open: every
// window of the table starts with them.
void SetStoredCollectionsCriteria(CSettingsStoreNC& settings, CCollectionsSet& set);

// Opening the form: filter and sort from the settings store, the pick list of work
// names made sure, a record in an empty table.
void CollectionsFormInitialUpdate(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                  CNerivoCollectionsDoc& doc, const std::string& databasePath);

// Typing help: the completed name and the six proposal lines (one above, five below).
struct CTypingHelp {
    bool completed = false; // the species name was completed
    std::string name;       // the species name after completion
    size_t typedLength = 0; // characters the user typed; the rest is selected
    bool proposalsChanged = false;
    std::array<std::string, 6> proposals{};
};
CTypingHelp TypingHelp(CWorkNamesSetNC& pickList, const std::string& before, const std::string& now,
                       bool caseSensitive);
// Ctrl Arrow down / up: the next or previous pick-list name from the text.
CTypingHelp StepWorkName(CWorkNamesSetNC& pickList, const std::string& text, int direction);

// Save with the work-name rules; data.speciesName may be corrected. False (nothing saved) on refusal.
bool SaveCollectionsForm(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender,
                         CCollectionsFormData& data);
// New (reset) or Copy of the current record; the new record becomes current.
bool NewCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender, bool reset);
// The form's texts of a record not yet written: New (reset) from the defaults, Copy from the
// current record. Nothing is written until SaveNewCollectionsRecord; Undo leaves no trace.
CCollectionsFormData NewCollectionsFormData(CCollectionsSet& set, bool reset);
// Writes the texts as a new record with the rules of SaveCollectionsForm; the record becomes
// current and stays in view. False (nothing written) on refusal.
bool SaveNewCollectionsRecord(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender,
                              CCollectionsFormData& data);

// Notices from other views; true when the form must reload its record.
bool CollectionsFormOnUpdate(CUserInteractionNC& port, CNerivoCollectionsDoc& doc, CViewNC* sender, int code,
                             const CZelle& hint);

} // namespace nc
