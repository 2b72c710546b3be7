#pragma once
// Quick find of the data windows: the next (or previous) record of a set that shows a text in
// one of the list's columns, by the rules of the Search command (letter case ignored, "*" any
// run of characters, "?" one character, "[*]" and "[?]" the characters themselves). A find
// that runs past the last record goes on from the first one (and back again).
#include "core/views/ListViewFunctions.h"

#include <string>
#include <vector>

namespace nc {

class CRecordSet;
class CUserInteractionNC;

enum class QuickFindResult {
    Refused, // nothing done, and the user was told why (unsaved edits in a form)
    Found,
    Wrapped,  // found after going on from the other end of the set
    NotFound, // no record shows the text: the current record stays
    Stopped,  // the user stopped a long find: the current record stays
};

// The condition a record meets when one of the columns shows the text (numbers as the list
// shows them); "" when no column shows text. The mark stripes (columns without a label) and the
// yes/no columns show no text.
std::string QuickFindCriterion(const CRecordSet& set, const std::vector<CListColumnNC>& columns,
                               const std::string& text);

// Moves the set to the next record (backwards: the previous one) after the current record whose
// columns show the text. Only the set's records are looked at, in its order; deleted ones are
// skipped.
QuickFindResult QuickFind(CUserInteractionNC& port, CRecordSet& set,
                          const std::vector<CListColumnNC>& columns, const std::string& text, bool backwards);

// What the status line says after a find; "" after a plain find.
std::string QuickFindMessage(QuickFindResult result, const std::string& text, bool backwards);

} // namespace nc
