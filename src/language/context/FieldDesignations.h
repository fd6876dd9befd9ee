#pragma once

// Fields of tables and subtables as the runtime designates them around language evaluation:
// iterating a table's fields, the designation of a subtable's field by a path from a main
// table (the form field pointer records use), its resolution and the test of a table number.

#include <cstddef>
#include <cstdint>
#include <vector>

class VDBQzTableProxy;
class VQzDatabase;

// Kind 3 (a field): the first field number and the table; with a path, the first field is a
// subtable field of the table, each path entry but the last a subtable field of the subtable
// reached so far, and the last the field designated.
struct FieldDesignation {
	uint8_t fKind = 3;
	int16_t fFirstField = 0;
	int16_t fTable = 0;
	std::vector<int16_t> fPath;
};

// The existing fields of a table, in number order, read once under the structure lock.
class VFieldIterator {
public:
	explicit VFieldIterator(const VDBQzTableProxy* inTable);
	// 0 once the iteration is over (at once for no table or a table without fields).
	int16_t GetField() const { return fPosition < fFields.size() ? fFields[fPosition] : int16_t(0); }
	void Next() { ++fPosition; }

private:
	std::vector<int16_t> fFields;
	size_t fPosition = 0;
};

// The designation of a field of a table: a subtable's field by its path from the first main
// table (in number order) that leads to it.
void MakeFieldDesignation(VDBQzTableProxy* inTable, int16_t inField, FieldDesignation& outDesignation);
// The table reached and the field designated; false (null table) when a table or a step of
// the path does not exist. A designation of table 0 starts from inStart.
bool ResolveFieldPath(VDBQzTableProxy* inStart, const FieldDesignation& inDesignation, VDBQzTableProxy** outTable, int16_t* outField);
// 1 to the table count, with a table.
bool IsValidTableNumber(VQzDatabase* inDatabase, int32_t inNumber);
// The table is a subtable (it has a parent table).
bool IsSubtableProxy(const VDBQzTableProxy* inTable);
