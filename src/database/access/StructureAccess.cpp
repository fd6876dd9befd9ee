/*
 * Answers questions about tables, fields, subtables and relations from table proxies and the
 * engine objects behind them. A null proxy generally gives null, 0, false or an empty text, so
 * lookups can be chained without tests in between. Functions named Retain hand the caller a
 * reference to release, while the Get functions hand out plain pointers. Table numbers given
 * without a database belong to the host database. Field paths are resolved by descending from a
 * main table through subtable fields, and built by climbing the parents back up.
 */
#include "database/access/StructureAccess.h"

#include "database/application/VQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

// --- Tables and numbers

VDBQzTableProxy* GetTableProxy(sWORD inTableNumber)
{
	return GetTableProxyOfDatabase(VQzDatabase::GetHostDatabase(), inTableNumber);
}

VDBQzTableProxy* GetTableProxyOfDatabase(VQzDatabase* inDatabase, sWORD inTableNumber)
{
	return inDatabase ? inDatabase->GetTableProxy(inTableNumber) : nullptr;
}

sWORD CountTables()
{
	return CountTablesOfDatabase(VQzDatabase::GetHostDatabase());
}

sWORD CountTablesOfDatabase(VQzDatabase* inDatabase)
{
	return inDatabase ? inDatabase->CountTableSlots() : 0;
}

sWORD GetFirstTableNumber()
{
	return GetFirstTableNumber(VQzDatabase::GetHostDatabase());
}

sWORD GetFirstTableNumber(VQzDatabase* inDatabase)
{
	// 0 stands before the first table and is also the answer when no table follows, so a walk
	// starts from 0 and stops at 0.
	return GetNextTableNumber(inDatabase, 0);
}

sWORD GetNextTableNumber(sWORD inTableNumber)
{
	return GetNextTableNumber(VQzDatabase::GetHostDatabase(), inTableNumber);
}

sWORD GetNextTableNumber(VQzDatabase* inDatabase, sWORD inTableNumber)
{
	return inDatabase ? inDatabase->GetNextTableNumber(inTableNumber) : 0;
}

sWORD GetTableNumber(const VDBQzTableProxy* inProxy)
{
	return inProxy ? inProxy->GetNumber() : 0;
}

sWORD GetMainTableNumber(const VDBQzTableProxy* inProxy)
{
	// A subtable can itself have a subtable as parent, so the climb goes on until a proxy has
	// none. A null proxy skips the loop and gives 0.
	while (inProxy && inProxy->GetParent())
		inProxy = inProxy->GetParent();
	return GetTableNumber(inProxy);
}

VQzDatabase* GetTableDatabase(const VDBQzTableProxy* inProxy)
{
	return inProxy ? VQzDatabase::GetHostDatabase() : nullptr;
}

sLONG MakeTableFieldKey(const VDBQzTableProxy* inProxy, sWORD inField)
{
	// The table number fills the high 16 bits and the field number the low ones: table 3, field 5
	// gives 0x00030005, or 196613. The casts to uWORD keep a negative field number from spreading
	// its sign into the table's half.
	return sLONG((uLONG(uWORD(GetTableNumber(inProxy))) << 16) | uWORD(inField));
}

sWORD FindTableNumberByName(const VString& inName)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VString name;
	for (sWORD n = GetFirstTableNumber(database); n != 0; n = GetNextTableNumber(database, n)) {
		// GetTableName empties the name when there is no engine table, so the name of the round
		// before is not compared again.
		GetTableName(GetTableProxyOfDatabase(database, n), name);
		if (name.EqualToSameKind_Like(inName, false))
			return n;
	}
	return 0;
}

CDBQzTable* RetainTableOfProxy(const VDBQzTableProxy* inProxy)
{
	return inProxy ? inProxy->RetainDBTable() : nullptr;
}

CDBQzTable* GetProxyEngineTable(const VDBQzTableProxy* inProxy)
{
	return inProxy ? inProxy->GetEngineTable() : nullptr;
}

bool IsRegularTable(const VDBQzTableProxy* inProxy)
{
	CDBQzTable* table = GetProxyEngineTable(inProxy);
	// A proxy without an engine table is not regular either.
	return table && table->GetSpecialKind() == 0;
}

bool IsTableVisibleAndNotTrashed(const VDBQzTableProxy* inProxy)
{
	return inProxy && inProxy->IsVisible() && !inProxy->IsTrashed();
}

bool IsSubtableStorage(const VDBQzTableProxy* inProxy)
{
	return inProxy && inProxy->GetLink() && !inProxy->GetParent();
}

// --- Fields

sWORD CountFields(const VDBQzTableProxy* inProxy)
{
	return inProxy ? inProxy->GetFieldCount() : 0;
}

bool FieldExists(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return GetFieldObject(inProxy, inField) != nullptr;
}

bool IsFieldMissing(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return !FieldExists(inProxy, inField);
}

CDBQzField* GetFieldObject(const VDBQzTableProxy* inProxy, sWORD inField)
{
	// The pointer comes without a reference. Code that keeps working with the field takes
	// RetainFieldOfTable instead.
	return inProxy ? inProxy->GetFieldObject(inField) : nullptr;
}

CDBQzField* RetainFieldOfTable(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return inProxy ? inProxy->RetainField(inField) : nullptr;
}

void GetFieldStamps(const VDBQzTableProxy* inProxy, std::vector<uLONG>& outStamps)
{
	// Cleared first, so a null proxy gives an empty list and not the caller's old content.
	outStamps.clear();
	if (inProxy)
		inProxy->CollectFieldStamps(outStamps);
}

uBYTE GetFieldTypeAndLength(const VDBQzTableProxy* inProxy, sWORD inField, sWORD* outLength, bool inValueCell)
{
	// The false makes the smart pointer take over the reference already retained, so it is
	// released once when the function ends.
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	return GetFieldType(field.Get(), outLength, inValueCell);
}

void GetTableName(const VDBQzTableProxy* inProxy, VString& outName)
{
	CDBQzTable* table = GetProxyEngineTable(inProxy);
	if (table)
		table->GetName(outName);
	else
		outName.Clear();
}

void GetFieldName(const VDBQzTableProxy* inProxy, sWORD inField, VString& outName)
{
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	if (field)
		field->GetName(outName);
	else
		outName.Clear();
}

sWORD FindFieldNumberByName(const VDBQzTableProxy* inProxy, const VString& inName)
{
	VString name;
	// Counting down means that the field with the highest number wins when several match.
	for (sWORD n = CountFields(inProxy); n >= 1; --n) {
		GetFieldName(inProxy, n, name);
		if (name.EqualToSameKind_Like(inName, false))
			return n;
	}
	return 0;
}

namespace {

// A query on the engine field of a slot; false without a field. No reference is kept.
template <class Query>
bool AskField(const VDBQzTableProxy* inProxy, sWORD inField, Query inQuery)
{
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	// The query runs while the field is retained. It should answer a plain value and not hand out
	// pointers that need the field afterwards.
	return field && inQuery(field.Get());
}

} // namespace

bool IsFieldIndexed(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return AskField(inProxy, inField, [](CDBQzField* f) { return f->IsIndexed(); });
}

bool IsFieldUnique(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return AskField(inProxy, inField, [](CDBQzField* f) { return f->IsUnique(); });
}

bool HasFieldIndex(const VDBQzTableProxy* inProxy, sWORD inField)
{
	// Stricter than IsFieldIndexed: the field must be marked as indexed and an index object must
	// really be there. The index is retained only for the test.
	return AskField(inProxy, inField, [](CDBQzField* f) {
		if (!f->IsIndexed())
			return false;
		VRefPtr<CDBQzIndex> index(f->RetainIndex(), false);
		return bool(index);
	});
}

bool IsFieldOptionA(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return AskField(inProxy, inField, [](CDBQzField* f) { return f->GetOptionA(); });
}

bool IsFieldOptionB(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return AskField(inProxy, inField, [](CDBQzField* f) { return f->GetOptionB(); });
}

bool IsFieldTextOption(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return AskField(inProxy, inField, [](CDBQzField* f) { return f->GetTextOption(); });
}

// --- Subtables

bool IsSubtableField(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return AskField(inProxy, inField, [](CDBQzField* f) { return f->GetKind() == DBK_SUBTABLE; });
}

VDBQzTableProxy* GetSubtableProxy(VDBQzTableProxy* inProxy, sWORD inField)
{
	if (!inProxy)
		return nullptr;
	// Field 0 stands for the table itself, so a caller can pass a table and an optional subtable
	// field without telling the cases apart.
	if (inField == 0)
		return inProxy;
	return inProxy->GetSubtableProxyOfField(inField);
}

VDBQzTableProxy* GetParentTableProxy(const VDBQzTableProxy* inProxy, sWORD* outFieldIndex)
{
	VDBQzTableProxy* parent = inProxy ? inProxy->GetParent() : nullptr;
	// The index is 0 both when there is no parent and when the parent finds no field for this
	// subtable.
	if (outFieldIndex)
		*outFieldIndex = parent ? parent->FindSubtableFieldIndex(inProxy) : 0;
	return parent;
}

bool ResolveFieldReference(const VFieldReference& inReference, VDBQzTableProxy* inProxy, VDBQzTableProxy** outProxy, sWORD* outField)
{
	VDBQzTableProxy* proxy = inProxy;
	sWORD field = 0;
	bool ok = false;
	// Level 0 names a field of a table and level 1 a subfield of a subtable field. Other levels
	// fail.
	if (inReference.fLevel <= 1 && inReference.fLevel >= 0) {
		// Table 0 keeps the proxy that the caller passed, so a reference can be relative to it.
		if (inReference.fTable != 0)
			proxy = GetTableProxy(inReference.fTable);
		if (inReference.fLevel == 1 && inReference.fField != 0) {
			VDBQzTableProxy* subtable = IsSubtableField(proxy, inReference.fField) ? GetSubtableProxy(proxy, inReference.fField) : nullptr;
			// The subfield must lie within the subtable's field count, so 0 is refused here
			// although it is accepted as a field number below.
			if (subtable && inReference.fSubfield >= 1 && inReference.fSubfield <= CountFields(subtable)) {
				proxy = subtable;
				field = inReference.fSubfield;
				ok = true;
			}
		} else {
			// Also taken at level 1 with field 0. The field number is passed on as given, and 0
			// then means the table as a whole.
			field = inReference.fField;
			ok = true;
		}
	}
	// On failure both outputs are cleared, so callers do not see a half-resolved place.
	if (!ok) {
		proxy = nullptr;
		field = 0;
	}
	if (outProxy)
		*outProxy = proxy;
	if (outField)
		*outField = field;
	return ok;
}

bool ResolveFieldPath(const VFieldPath& inPath, VDBQzTableProxy** outProxy, sWORD* outField)
{
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	// The loop below reads one subfield for each step, so the depth may not exceed the number of
	// subfields supplied.
	bool ok = inPath.fFlag == 0 && inPath.fDepth >= 0 && size_t(inPath.fDepth) <= inPath.fSubfields.size();
	if (ok) {
		proxy = GetTableProxy(inPath.fTable);
		field = inPath.fField;
		ok = proxy != nullptr;
	}
	// With table 2, field 4, depth 1 and subfields {3}, field 4 must be a subtable field. The
	// result is that subtable's proxy and field 3. The last field number is not looked up.
	for (sWORD step = 0; ok && step < inPath.fDepth; ++step) {
		ok = IsSubtableField(proxy, field);
		if (ok) {
			proxy = GetSubtableProxy(proxy, field);
			field = inPath.fSubfields[size_t(step)];
			ok = proxy != nullptr;
		}
	}
	if (!ok) {
		proxy = nullptr;
		field = 0;
	}
	if (outProxy)
		*outProxy = proxy;
	if (outField)
		*outField = field;
	return ok;
}

bool MakeFieldPath(VDBQzTableProxy* inProxy, sWORD inField, VFieldPath& outPath)
{
	// Reset at once, so a path that cannot be built is not mixed with old content.
	outPath = VFieldPath();
	if (!inProxy)
		return false;
	// Walk up to the main table, collecting the subtable fields on the way.
	std::vector<sWORD> steps{ inField };
	const VDBQzTableProxy* proxy = inProxy;
	while (proxy->GetParent()) {
		sWORD index = 0;
		VDBQzTableProxy* parent = GetParentTableProxy(proxy, &index);
		// Without the field that holds the subtable the path would have a gap, so none is made.
		if (index == 0)
			return false;
		// Each parent's field goes in front, since the climb meets the steps in reverse. Field 3
		// of a subtable held by field 4 of table 2 starts as {3} and becomes {4, 3}.
		steps.insert(steps.begin(), index);
		proxy = parent;
	}
	outPath.fTable = proxy->GetNumber();
	// The first step is the main table's field and the rest are subfields: {4, 3} gives field 4,
	// depth 1 and subfields {3}, which ResolveFieldPath leads back to the same place.
	outPath.fField = steps.front();
	outPath.fDepth = sWORD(steps.size() - 1);
	outPath.fSubfields.assign(steps.begin() + 1, steps.end());
	return outPath.fTable != 0;
}

bool ResolveSubfieldPath(sWORD inTableNumber, sWORD inField, sWORD inCount, const sWORD* inSubfields, VDBQzTableProxy** ioProxy, sWORD* outField)
{
	// With table number 0 the walk starts from the proxy that ioProxy points to. That pointer must
	// not be null in any case, since the result is written through it, null on failure.
	VDBQzTableProxy* proxy = inTableNumber != 0 ? GetTableProxy(inTableNumber) : *ioProxy;
	sWORD field = inField;
	if (inCount > 0 && !inSubfields)
		proxy = nullptr;
	// Each step enters the subtable of the current field, then takes the next number as a field in
	// it. A step without a proxy ends the loop and makes the whole path fail.
	for (sWORD i = 0; proxy && i < inCount; ++i) {
		proxy = GetSubtableProxy(proxy, field);
		field = inSubfields[i];
	}
	*ioProxy = proxy;
	if (outField)
		*outField = proxy ? field : 0;
	return proxy != nullptr;
}

// --- Reference texts

void GetTableReferenceText(const VDBQzTableProxy* inProxy, VString& outText)
{
	outText = "[";
	VString name;
	sWORD index = 0;
	const VDBQzTableProxy* parent = GetParentTableProxy(inProxy, &index);
	// A subtable is named by the field that holds it, as in "[Invoices]Lines", and a main table as
	// "[Invoices]". Only the nearest parent is named.
	if (parent) {
		GetTableName(parent, name);
		outText += name;
		outText += "]";
		GetFieldName(parent, index, name);
		outText += name;
	} else {
		GetTableName(inProxy, name);
		outText += name;
		outText += "]";
	}
}

void GetFieldReferenceText(const VDBQzTableProxy* inProxy, sWORD inField, VString& outText)
{
	GetTableReferenceText(inProxy, outText);
	if (inField == 0)
		return;
	// The apostrophe parts a subtable field from its subfield, as in "[Invoices]Lines'Price". A
	// field of a main table follows the bracket directly.
	if (inProxy && inProxy->GetParent())
		outText += "'";
	VString name;
	GetFieldName(inProxy, inField, name);
	outText += name;
}

// --- Relations

CDBQzRelation* RetainFieldRelation(const VDBQzTableProxy* inProxy, sWORD inField)
{
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	// The relation's reference passes to the caller, while the field's own is released here.
	return field ? field->RetainRelation() : nullptr;
}

bool GetRelatedField(const VDBQzTableProxy* inProxy, sWORD inField, VDBQzTableProxy** outProxy, sWORD* outField)
{
	// Held until the function ends, because the end field and its table are reached through it
	// without references of their own.
	VRefPtr<CDBQzRelation> relation(RetainFieldRelation(inProxy, inField), false);
	CDBQzField* end = relation ? relation->GetEndField() : nullptr;
	CDBQzTable* table = end ? end->GetTable() : nullptr;
	VDBQzTableProxy* proxy = table ? GetTableProxy(table->GetNumber()) : nullptr;
	sWORD number = end ? end->GetNumber() : 0;
	// The end counts only when its table has a proxy in the host database and the field is found
	// there. Otherwise both outputs are cleared.
	bool ok = proxy && FieldExists(proxy, number);
	if (outProxy)
		*outProxy = ok ? proxy : nullptr;
	if (outField)
		*outField = ok ? number : 0;
	return ok;
}

bool GetRelationFlagA(const VDBQzTableProxy* inProxy, sWORD inField)
{
	VRefPtr<CDBQzRelation> relation(RetainFieldRelation(inProxy, inField), false);
	// False means either that the field has no relation or that its relation is not automatic
	// towards the one side.
	return relation && relation->IsOneAutomatic();
}

bool GetRelationFlagB(const VDBQzTableProxy* inProxy, sWORD inField)
{
	VRefPtr<CDBQzRelation> relation(RetainFieldRelation(inProxy, inField), false);
	// The same test for the many side, so the two flags of one relation can differ.
	return relation && relation->IsManyAutomatic();
}
