#pragma once
// The field-wide edits as commands of a record view: each reads its dialog's stored
// choices, asks through its dialog, stores the choices, runs the edit on the filter of
// the view's record set, shows the view's record again and tells the other views.
#include "core/app/CCommandContextNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/port/CUserInteractionNC.h"

#include <string>
#include <vector>

namespace nc {

class CRecordSet;

// "Set field entry": the field, the value control that follows the field's kind, and for a
// text field Append and Prepend, each with its separator.
struct CSetFieldEntryDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title = "Set field entry";
    std::string information;
    std::vector<CFieldDescriptor> fields;
    std::vector<std::string> separators = SetEntrySeparators();
    int fieldIndex = 0;
    std::string value;   // the free input
    int booleanTerm = 0; // a boolean field's choice: 0 true, 1 false
    bool append = false;
    bool prepend = false;
    int appendSeparator = 0;
    int prependSeparator = 0;
};
// What the value control of the dialog says for a field: its label and its explanation.
std::string SetEntryValueLabel(const CFieldDescriptor& field);
std::string SetEntryExplanation(const CFieldDescriptor& field);

struct CCopyContentsDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title = "Copy contents";
    std::string information;
    std::vector<CFieldDescriptor> fields;
    std::vector<std::string> separators = CopySeparators();
    int fromIndex = 0;
    int toIndex = 0;
    bool append = false;
    bool prepend = false;
    int appendSeparator = -1; // -1: none chosen
    int prependSeparator = -1;
    bool backup = true;
};
// Append and Prepend are offered only for a textual to-field.
bool OffersJoining(const CFieldDescriptor& toField);

struct CCalculateDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title = "Calculate field entries";
    std::string information;
    std::string helpTopic = "CalculateFieldEntries.htm";
    std::vector<CFieldDescriptor> fields; // table order
    std::vector<std::string> operations = {"+ Addition", "- Subtraction", "x Multiplication", "/ Division"};
    bool alphabetical = false;
    int fieldIndex = 0; // in table order
    int operation = 0;
    std::string constant = "0.0";
};
// The order the field list shows: indexes into fields, in table order or by display name.
std::vector<int> CalculateFieldOrder(const CCalculateDialogModel& model);
// The constant box's text once left: the typed text when it is a number, else the previous
// constant again.
std::string CheckedConstant(CUserInteractionNC& port, const std::string& typed, const std::string& previous);

// Trim field values and Change field characters case: a field list, and for the case the two
// check boxes.
struct CFieldCaseDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title;
    std::string information;
    std::string prompt;
    std::vector<CFieldDescriptor> fields;
    int fieldIndex = 0;
    bool offerCase = false;
    bool upper = true;
    bool firstUpper = false;
};

bool SetFieldEntriesCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool CopyContentsCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool CalculateFieldEntriesCommand(const CCommandContextNC& ctx, CRecordSet& set);
// For Collections and Work names alike.
bool TrimFieldValuesCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool ChangeFieldCaseCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool StandardiseDateFormatCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
