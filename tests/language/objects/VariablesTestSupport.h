#pragma once

// Small helpers of the variables tests: Pascal names, value makers and a text form of
// values that tells the kind and the value apart.

#include "language/objects/VQzVariables.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace variables_test {

// A UTF-8 Pascal name (cut to 255 bytes).
class Name {
public:
	explicit Name(const std::string& inText);
	const uBYTE* Bytes() const { return fBytes; }

private:
	uBYTE fBytes[256];
};

// Holds the table's creation reference.
class TableHolder {
public:
	explicit TableHolder(bool inUnicodeMode)
		: fTable(new VQzVariables(inUnicodeMode))
	{}
	~TableHolder() { fTable->Release(); }
	TableHolder(const TableHolder&) = delete;
	TableHolder& operator=(const TableHolder&) = delete;
	VQzVariables* operator->() const { return fTable; }
	VQzVariables& operator*() const { return *fTable; }
	VQzVariables* Get() const { return fTable; }

private:
	VQzVariables* fTable;
};

void MakeLong(LanguageValue& outCell, int32_t inValue);
void MakeReal(LanguageValue& outCell, double inValue);
void MakeBoolean(LanguageValue& outCell, bool inValue);
void MakeDate(LanguageValue& outCell, int16_t inDay, int16_t inMonth, int16_t inYear);
void MakePascalText(LanguageValue& outCell, const std::string& inText);
void MakeCollection(LanguageValue& outCell, std::initializer_list<int> inNumbers);
void MakeObject(LanguageValue& outCell, const char* inKey, int inNumber);
// A two-dimensional array of Unicode texts: two rows, the first holding one text.
void MakeTextGrid(LanguageValue& outCell, const char* inText);
void MakeBlob(LanguageValue& outCell, const std::string& inBytes);

// "kind:value": numbers as numbers, texts as UTF-8, dates d/m/y, BLOBs by size, objects and
// collections as JSON, arrays as [element,...].
std::string Describe(const LanguageValue& inCell);
// Describe of the variable, or "missing".
std::string ReadVariable(const VQzVariables& inTable, const ulmo::VCollator* inCollator, const Name& inName);
std::string Join(const std::vector<ulmo::VString>& inNames);

} // namespace variables_test
