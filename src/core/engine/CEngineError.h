#pragma once
// The one exception the engine layer raises: an error number in the engine's
// numbering and a description that callers append to their own messages.
#include <stdexcept>
#include <string>

namespace nc {

namespace EngineErrorNo {
constexpr int Generic = 3000;
constexpr int TooComplex = 3035;       // statement too complex to run
constexpr int CannotOpen = 3024;       // file not found or cannot be opened
constexpr int AlreadyExists = 3204;    // database file already exists
constexpr int UnknownName = 3061;      // a name the engine does not know
constexpr int UnknownTable = 3078;     // no such table
constexpr int SyntaxError = 3075;      // syntax error in the statement
constexpr int TrailingText = 3142;     // text after the end of the statement
constexpr int DuplicateKey = 3022;     // unique index violated
constexpr int RelatedRecord = 3201;    // relation refuses the record
constexpr int RequiredField = 3314;    // required field left empty
constexpr int ValidationRule = 3317;   // a field's rule refuses the value
constexpr int Locked = 3260;           // file locked by another user
constexpr int NoCurrentRecord = 3021;  // no current record
constexpr int RecordDeleted = 3167;    // record is deleted
constexpr int NotInEdit = 3020;        // Update without AddNew or Edit
constexpr int Conversion = 3421;       // data type conversion error
constexpr int ReadOnly = 3027;         // database or set is read-only
constexpr int NotADatabase = 3343;     // unrecognised database format
constexpr int ItemNotFound = 3265;     // item not found in this collection
constexpr int FieldInIndex = 3280;     // field is part of an index or relation
constexpr int NotOpen = 3420;          // object invalid or no longer set
constexpr int RelationViolated = 3368; // existing data break a new relation
constexpr int InvalidBookmark = 3159;  // bookmark of no record in the set
constexpr int Stopped = 3059;          // the user stopped the operation
} // namespace EngineErrorNo

class CEngineError : public std::runtime_error {
public:
    CEngineError(int number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    int Number() const { return m_number; }
    std::string Description() const { return what(); }

private:
    int m_number;
};

} // namespace nc
