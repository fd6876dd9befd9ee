/*
 * Designates a field of a nested subtable by a route of field numbers from a main table, and
 * follows such a route to the table it reaches. Building searches the subtable fields depth first,
 * and resolving walks the stored steps in the same order. Both depend on one layout: the main
 * table's subtable field is kept apart as the first field, and the designated field ends the path.
 */
#include "language/context/FieldDesignations.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"

using namespace ulmo;

namespace {

// Puts the subtable field inField before the designated field, then searches on from the
// subtable it leads to; the designation is kept only when the target is reached.
bool SearchSubtables(VDBQzTableProxy* inFrom, FieldDesignation& ioDesignation, const VDBQzTableProxy* inTarget, int32_t inDepth)
{
	// Subtables nest a few levels at most; a cycle in a damaged structure ends here.
	if (!inFrom || inDepth > 16)
		return false;
	for (VFieldIterator fields(inFrom); fields.GetField() != 0; fields.Next()) {
		int16_t field = fields.GetField();
		if (!IsSubtableField(inFrom, field))
			continue;
		FieldDesignation saved = ioDesignation;
		// The first step moves the designated field into the path, and deeper steps go just before
		// it. For field 2 reached through subtable fields 5 and then 3, the designation goes from
		// first 2 with no path, to first 5 with path {2}, to first 5 with path {3, 2}.
		if (ioDesignation.fPath.empty()) {
			ioDesignation.fPath.push_back(ioDesignation.fFirstField);
			ioDesignation.fFirstField = field;
		} else {
			ioDesignation.fPath.insert(ioDesignation.fPath.end() - 1, field);
		}
		VDBQzTableProxy* subtable = GetSubtableProxy(inFrom, field);
		if (subtable == inTarget || SearchSubtables(subtable, ioDesignation, inTarget, inDepth + 1))
			return true;
		// A branch that misses the target must leave no steps behind, or the next field would
		// extend a wrong route.
		ioDesignation = saved;
	}
	return false;
}

} // namespace

VFieldIterator::VFieldIterator(const VDBQzTableProxy* inTable)
{
	if (!inTable)
		return;
	// The count and the existence tests run under one lock, so the list is consistent. Iteration
	// then uses the copied numbers without the lock and does not notice later changes.
	VStructureLocker lock(inTable->GetDatabase());
	sWORD count = CountFields(inTable);
	for (sWORD field = 1; field <= count; ++field)
		if (FieldExists(inTable, field))
			fFields.push_back(field);
}

bool IsSubtableProxy(const VDBQzTableProxy* inTable)
{
	return inTable && inTable->GetParent() != nullptr;
}

void MakeFieldDesignation(VDBQzTableProxy* inTable, int16_t inField, FieldDesignation& outDesignation)
{
	outDesignation = FieldDesignation();
	outDesignation.fFirstField = inField;
	if (!inTable || !IsSubtableProxy(inTable)) {
		outDesignation.fTable = inTable ? inTable->GetNumber() : int16_t(0);
		return;
	}
	VQzDatabase* database = inTable->GetDatabase();
	sWORD count = database ? database->CountTableSlots() : 0;
	// The loop runs over slots; one without a table gives a null proxy, which SearchSubtables
	// answers with false.
	for (sWORD table = 1; table <= count; ++table) {
		outDesignation = FieldDesignation();
		outDesignation.fFirstField = inField;
		outDesignation.fTable = table;
		if (SearchSubtables(database->GetTableProxy(table), outDesignation, inTable, 0))
			return;
	}
}

bool ResolveFieldPath(VDBQzTableProxy* inStart, const FieldDesignation& inDesignation, VDBQzTableProxy** outTable, int16_t* outField)
{
	*outTable = nullptr;
	*outField = inDesignation.fFirstField;
	VDBQzTableProxy* table = inStart;
	// With a table number, inStart only supplies the database, and the host database is used when
	// inStart is null. IsValidTableNumber also refuses a null database, so the call after it can
	// rely on the pointer.
	if (inDesignation.fTable != 0) {
		VQzDatabase* database = inStart ? inStart->GetDatabase() : VQzDatabase::GetHostDatabase();
		if (!IsValidTableNumber(database, inDesignation.fTable))
			return false;
		table = database->GetTableProxy(inDesignation.fTable);
	}
	if (!table)
		return false;
	// The field in hand is always the one not yet entered: each step enters it as a subtable and
	// takes up the next number. The last number is therefore never entered and becomes the result.
	int16_t field = inDesignation.fFirstField;
	for (int16_t step : inDesignation.fPath) {
		if (!IsSubtableField(table, field))
			return false;
		table = GetSubtableProxy(table, field);
		if (!table)
			return false;
		field = step;
	}
	*outTable = table;
	*outField = field;
	return true;
}

bool IsValidTableNumber(VQzDatabase* inDatabase, int32_t inNumber)
{
	int16_t number = int16_t(inNumber);
	return inDatabase && number >= 1 && number <= CountTablesOfDatabase(inDatabase) && inDatabase->GetTableProxy(number) != nullptr;
}
