#pragma once
// What a value is stored as, whatever its column's declared type: the kind a column of a row or an
// argument of one of our SQL functions has.
namespace nc {

// The numbers are fixed: the history keeps digests made from them in its files.
enum class StorageKind { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

} // namespace nc
