#pragma once

// Query files: the binary layouts older versions saved (a first word of 9999 and 270-byte
// lines, or a count of 0 to 100 and 96-byte lines) converted to the JSON query object, and
// JSON query files read as they are.
//
// A binary line's value is a language value cell in file byte order, so everything in it
// comes from the file: only kinds whose cell holds the whole value are taken (text kinds
// through their lengths, checked against the cell), and a line whose value does not fit its
// cell, or whose kind holds a reference, is dropped while the others convert. An inline
// Unicode text (kind 33) is stored as a 32-bit length at +2 and UTF-16 characters from +6.
// A count the file cannot hold ends the lines at the last whole one.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <cstddef>

namespace ulmo {
class VFile;
class VJSONObject;
} // namespace ulmo

// What the conversion asks of the structure: a line's value converts to native order only
// when its table and field exist (a negative field number asks for the table only).
class IQueryFileStructure {
public:
	virtual ~IQueryFileStructure() = default;
	virtual bool HasTable(ulmo::sWORD inTable) const = 0;
	virtual bool HasField(ulmo::sWORD inTable, ulmo::sWORD inField) const = 0;
};

// Every table and field exists: each value converts as its kind says (a file read without
// its structure).
const IQueryFileStructure& AnyQueryFileStructure();

// The JSON query of a binary query file's bytes; null when they are not one. outNotBinary is
// set when the first word is neither 9999 nor a count of 0 to 100 (the file may be JSON).
ulmo::VRefPtr<ulmo::VJSONObject> ConvertQueryBytesToJSON(const ulmo::uBYTE* inBytes, size_t inSize, ulmo::sWORD inMainTable, const IQueryFileStructure& inStructure, bool* outNotBinary);
// The same of a file, opened read-only; null when it cannot be read.
ulmo::VRefPtr<ulmo::VJSONObject> ConvertQueryFileToJSON(const ulmo::VFile& inFile, ulmo::sWORD inMainTable, const IQueryFileStructure& inStructure, bool* outNotBinary);
// A binary query file converted, or a JSON one read (its top object); null when neither.
ulmo::VRefPtr<ulmo::VJSONObject> LoadQueryFile(const ulmo::VFile& inFile, ulmo::sWORD inMainTable, const IQueryFileStructure& inStructure);
