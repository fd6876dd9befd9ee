/*
 * Lays shown names, order and hiding over the real structure of a database. VVirtualStructure
 * looks up the VVirtualTable of a proxy and lets it answer; for an unlisted table it falls back to
 * the real structure or, when hiding, answers with nothing. The two iterators walk fields and
 * tables by the same rules, and the free functions at the end apply them to the structure that
 * HostStructure picks. FindTable and GetTableAt return a counted reference, so their results must
 * be adopted or released.
 */
#include "database/access/VVirtualStructure.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "runtime/ProcessNumbers.h"

#include <new>

using namespace ulmo;

// --- VVirtualTable

VVirtualTable::VVirtualTable(VDBQzTableProxy* inProxy, const VString& inName, VectorOfStVirtualField* inTitles)
	: fProxy(inProxy)
	, fName(inName)
	, fTitles(inTitles)
{
	// With titles the field iterator walks the title list instead, so the numbers stay empty.
	if (!inTitles && inProxy)
		inProxy->GetFieldNumbers(fFieldNumbers);
}

void VVirtualTable::GetName(VString& outName) const
{
	if (fName.IsEmpty())
		::GetTableName(fProxy, outName);
	else
		outName = fName;
}

void VVirtualTable::GetFieldName(sWORD inField, VString& outName) const
{
	if (!fTitles) {
		::GetFieldName(fProxy, inField, outName);
		return;
	}
	for (auto& title : fTitles->GetFields()) {
		if (title.fFieldNumber == inField) {
			outName = title.fName;
			return;
		}
	}
	outName.Clear();
}

void VVirtualTable::GetFieldNameAt(sWORD inPosition, VString& outName) const
{
	if (!fTitles) {
		::GetFieldName(fProxy, inPosition, outName);
		return;
	}
	// Position and number differ here: with titles for fields 5 and 2 in that order, position 1
	// gives the title of field 5, while without titles 1 means field number 1.
	auto& fields = fTitles->GetFields();
	if (inPosition >= 1 && size_t(inPosition) <= fields.size())
		outName = fields[size_t(inPosition - 1)].fName;
	else
		outName.Clear();
}

sWORD VVirtualTable::FindFieldNumber(const VString& inName) const
{
	if (!fTitles)
		return FindFieldNumberByName(fProxy, inName);
	// The first matching title wins, and the result is its field number, not its place in the
	// list; 0 means no match.
	for (auto& title : fTitles->GetFields())
		if (title.fName.EqualToSameKind_Like(inName, false))
			return title.fFieldNumber;
	return 0;
}

bool VVirtualTable::IsFieldListed(sWORD inField) const
{
	// Titles may still name a field that no longer exists, so the real structure is asked first.
	if (!FieldExists(fProxy, inField))
		return false;
	if (!fTitles)
		return true;
	for (auto& title : fTitles->GetFields())
		if (title.fFieldNumber == inField)
			return true;
	return false;
}

// --- VVirtualStructure

VVirtualTable* VVirtualStructure::FindTable(const VDBQzTableProxy* inProxy) const
{
	// A list entry can have a null proxy, which a null argument would otherwise match.
	if (!inProxy)
		return nullptr;
	for (auto& table : fTables)
		if (table->GetProxy() == inProxy)
			return RetainRefCountable(table.Get());
	return nullptr;
}

VVirtualTable* VVirtualStructure::GetTableAt(sWORD inPosition) const
{
	if (inPosition < 1 || size_t(inPosition) > fTables.size())
		return nullptr;
	return RetainRefCountable(fTables[size_t(inPosition - 1)].Get());
}

void VVirtualStructure::GetTableName(const VDBQzTableProxy* inProxy, VString& outName) const
{
	// Passing false makes the pointer take over the reference FindTable already counted; counting
	// it again would keep the virtual table alive for good.
	VRefPtr<VVirtualTable> table(FindTable(inProxy), false);
	if (table)
		table->GetName(outName);
	else if (fHideUnlisted)
		outName.Clear();
	else
		::GetTableName(inProxy, outName);
}

namespace {

// A subtable is never listed: it shows all its fields under their own names, as the
// field iterator walks them.
bool HidesFieldsOf(bool inHideUnlisted, const VDBQzTableProxy* inProxy)
{
	// A null proxy has no parent, so hiding applies to it as to an ordinary table.
	return inHideUnlisted && !(inProxy && inProxy->GetParent());
}

} // namespace

void VVirtualStructure::GetFieldName(const VDBQzTableProxy* inProxy, sWORD inField, VString& outName) const
{
	// Hiding works differently here than in GetTableName: an unlisted subtable gets an empty table
	// name, yet its fields are still named.
	VRefPtr<VVirtualTable> table(FindTable(inProxy), false);
	if (table)
		table->GetFieldName(inField, outName);
	else if (HidesFieldsOf(fHideUnlisted, inProxy))
		outName.Clear();
	else
		::GetFieldName(inProxy, inField, outName);
}

sWORD VVirtualStructure::FindFieldNumber(const VDBQzTableProxy* inProxy, const VString& inName) const
{
	VRefPtr<VVirtualTable> table(FindTable(inProxy), false);
	if (table)
		return table->FindFieldNumber(inName);
	return HidesFieldsOf(fHideUnlisted, inProxy) ? 0 : FindFieldNumberByName(inProxy, inName);
}

sWORD VVirtualStructure::FindTableNumber(const VString& inName) const
{
	// Without hiding, the list holds just what SetFieldTitles put there, whose names are empty or
	// the table's own, so the real names are the ones to search.
	if (!fHideUnlisted)
		return FindTableNumberByName(inName);
	// A listed table without a shown name is compared by its empty shown name.
	for (auto& table : fTables)
		if (table->GetShownName().EqualToSameKind_Like(inName, false))
			return GetTableNumber(table->GetProxy());
	return 0;
}

bool VVirtualStructure::IsActive() const
{
	// Hiding with an empty list counts as active too: SetTableTitles with no titles hides every
	// table.
	return fHideUnlisted || !fTables.empty();
}

bool VVirtualStructure::IsFieldListed(const VDBQzTableProxy* inProxy, sWORD inField) const
{
	VRefPtr<VVirtualTable> table(FindTable(inProxy), false);
	if (table)
		return table->IsFieldListed(inField);
	return !HidesFieldsOf(fHideUnlisted, inProxy) && FieldExists(inProxy, inField);
}

bool VVirtualStructure::IsTableShown(const VDBQzTableProxy* inProxy, bool inCheckFields) const
{
	// Being listed is not enough: a listed table must still pass the real visibility test below.
	if (fHideUnlisted) {
		VRefPtr<VVirtualTable> table(FindTable(inProxy), false);
		if (!table)
			return false;
	}
	if (!IsTableVisibleAndNotTrashed(inProxy))
		return false;
	if (!inCheckFields)
		return true;
	// The walk covers the fields this structure shows, so a visible field left out of the titles
	// does not count. With titles for fields 3 and 7 and only 7 visible, the second step returns
	// true; a table that shows no fields ends in false.
	for (VVirtualFieldIterator it(const_cast<VDBQzTableProxy*>(inProxy), this); it.GetFieldNumber() != 0; it.Next())
		if (IsFieldVisible(inProxy, it.GetFieldNumber()))
			return true;
	return false;
}

bool VVirtualStructure::SetFieldTitles(VDBQzTableProxy* inProxy, VectorOfStVirtualField* inTitles)
{
	try {
		for (auto& table : fTables) {
			if (table->GetProxy() != inProxy)
				continue;
			VString name;
			// GetName falls back to the table's own name, so the new virtual table carries a name
			// even if the old one had none.
			table->GetName(name);
			// The new table takes the same slot, which keeps the shown order. It is built before
			// the old one is let go, so a failed allocation leaves the old one in place.
			table = VRefPtr<VVirtualTable>(new VVirtualTable(inProxy, name, inTitles), false);
			return true;
		}
		// A table not listed so far goes to the end without a shown name. The hiding flag stays as
		// it is: when it is off the other tables remain shown, and when it is on this table now
		// counts as listed.
		fTables.push_back(VRefPtr<VVirtualTable>(new VVirtualTable(inProxy, VString(), inTitles), false));
		return true;
	} catch (const std::bad_alloc&) {
		return false;
	}
}

bool VVirtualStructure::SetTableTitles(const std::vector<StVirtualTableTitle>& inTitles)
{
	try {
		// The new list is built on the side and swapped in at the end, so running out of memory
		// halfway leaves the old list and flag untouched.
		std::vector<VRefPtr<VVirtualTable>> tables;
		tables.reserve(inTitles.size());
		for (auto& title : inTitles) {
			// Field titles carry over by proxy. A table missing from the new list loses its
			// titles, and naming it again later does not bring them back.
			VRefPtr<VVirtualTable> old(FindTable(title.fProxy), false);
			tables.push_back(VRefPtr<VVirtualTable>(new VVirtualTable(title.fProxy, title.fName, old ? old->GetTitles() : nullptr), false));
		}
		fTables.swap(tables);
		fHideUnlisted = true;
		return true;
	} catch (const std::bad_alloc&) {
		return false;
	}
}

void VVirtualStructure::Reset()
{
	// Both must go together: an empty list with the flag still on would hide everything.
	fTables.clear();
	fHideUnlisted = false;
}

// --- VVirtualFieldIterator

VVirtualFieldIterator::VVirtualFieldIterator(VDBQzTableProxy* inProxy, const VVirtualStructure* inStructure)
	: fProxy(inProxy)
{
	// Chooses one source for the whole walk: the table's real field numbers, its title list, or
	// the numbers its virtual table took when it was built. Holding fTable retained keeps that
	// source unchanged even if the structure replaces the table meanwhile.
	bool allFields = false;
	if (!inStructure) {
		allFields = true;
	} else if (inStructure->IsHidingUnlisted()) {
		// An unlisted ordinary table gets no source at all: fNumbers stays empty and the walk is
		// at its end from the start.
		fTable.Adopt(inStructure->FindTable(inProxy));
		// A subtable proxy is never listed: it shows all its fields.
		allFields = !fTable && inProxy && inProxy->GetParent();
	} else {
		fTable.Adopt(inStructure->FindTable(inProxy));
		allFields = !fTable;
	}
	if (allFields) {
		if (inProxy)
			inProxy->GetFieldNumbers(fNumbers);
	} else if (fTable && fTable->GetTitles()) {
		fUsesTitles = true;
		auto& titles = fTable->GetTitles()->GetFields();
		// For titles of fields 5 and 2 the walk starts at position 1 with field 5; an empty title
		// list starts at the end.
		fPosition = titles.empty() ? 0 : 1;
		fFieldNumber = titles.empty() ? 0 : titles.front().fFieldNumber;
		return;
	} else if (fTable) {
		fNumbers = fTable->GetFieldNumbers();
	}
	fCursor = 0;
	fFieldNumber = fNumbers.empty() ? 0 : fNumbers.front();
}

bool VVirtualFieldIterator::Next()
{
	if (fFieldNumber == 0)
		return false;
	if (fUsesTitles) {
		auto& titles = fTable->GetTitles()->GetFields();
		// The position counts from 1, so it also is the index of the next title. With two titles,
		// position 1 moves to 2 and reads index 1; at 2 the test fails and the walk ends.
		if (size_t(fPosition) < titles.size()) {
			++fPosition;
			fFieldNumber = titles[size_t(fPosition - 1)].fFieldNumber;
		} else {
			fPosition = 0;
			fFieldNumber = 0;
		}
	} else {
		++fCursor;
		fFieldNumber = fCursor < fNumbers.size() ? fNumbers[fCursor] : 0;
	}
	return fFieldNumber != 0;
}

// --- VVirtualTableIterator

VVirtualTableIterator::VVirtualTableIterator(const VVirtualStructure* inStructure)
	: fStructure(inStructure)
	, fListed(inStructure && inStructure->IsHidingUnlisted())
{
	// The position has two meanings: a place in the list when hiding, a real table number
	// otherwise. A structure that has titles but does not hide is walked by table number.
	fPosition = fListed ? 1 : GetFirstTableNumber();
	Settle();
}

void VVirtualTableIterator::Settle()
{
	// Turns the position into a proxy, where null means the end. No reference is held between
	// steps: each one reads the structure's current list, so the structure must outlive the
	// iterator and a changed list shows up in the middle of a walk.
	if (fListed) {
		VRefPtr<VVirtualTable> table(fStructure->GetTableAt(fPosition), false);
		fProxy = table ? table->GetProxy() : nullptr;
	} else {
		fProxy = fPosition != 0 ? ::GetTableProxy(fPosition) : nullptr;
	}
}

bool VVirtualTableIterator::Next()
{
	if (!fProxy)
		return false;
	if (fListed)
		++fPosition;
	else
		fPosition = GetNextTableNumber(fPosition);
	Settle();
	return fProxy != nullptr;
}

// --- The host database's structures

namespace {

const VVirtualStructure* HostStructure(sLONG inKind)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// Kind 1 picks the structure for code; any other value gives the one for dialogs.
	return database ? database->GetVirtualStructure(inKind == 1) : nullptr;
}

} // namespace

void GetVirtualTableName(const VDBQzTableProxy* inProxy, VString& outName, sLONG inKind)
{
	const VVirtualStructure* structure = HostStructure(inKind);
	if (structure)
		structure->GetTableName(inProxy, outName);
	else
		::GetTableName(inProxy, outName);
}

void GetVirtualFieldName(const VDBQzTableProxy* inProxy, sWORD inField, VString& outName, sLONG inKind)
{
	const VVirtualStructure* structure = HostStructure(inKind);
	if (structure)
		structure->GetFieldName(inProxy, inField, outName);
	else
		::GetFieldName(inProxy, inField, outName);
}

sWORD FindVirtualTableNumber(const VString& inName, sLONG inKind)
{
	const VVirtualStructure* structure = HostStructure(inKind);
	return structure ? structure->FindTableNumber(inName) : 0;
}

sWORD FindVirtualFieldNumber(const VDBQzTableProxy* inProxy, const VString& inName, sLONG inKind)
{
	const VVirtualStructure* structure = HostStructure(inKind);
	return structure ? structure->FindFieldNumber(inProxy, inName) : FindFieldNumberByName(inProxy, inName);
}

void GetVirtualTableReferenceText(const VDBQzTableProxy* inProxy, VString& outText, sLONG inKind)
{
	outText = "[";
	VString name;
	sWORD index = 0;
	// For a subtable, index receives the number of the parent's field that holds it. A table
	// Orders reads [Orders], and a subtable in its field Lines reads [Orders]Lines.
	const VDBQzTableProxy* parent = GetParentTableProxy(inProxy, &index);
	GetVirtualTableName(parent ? parent : inProxy, name, inKind);
	outText += name;
	outText += "]";
	if (parent) {
		GetVirtualFieldName(parent, index, name, inKind);
		outText += name;
	}
}

void GetVirtualFieldReferenceText(const VDBQzTableProxy* inProxy, sWORD inField, VString& outText, sLONG inKind)
{
	GetVirtualTableReferenceText(inProxy, outText, inKind);
	// Field 0 leaves the table's text alone.
	if (inField == 0)
		return;
	// The apostrophe parts a subtable from its field: [Orders]Lines'Quantity, against [Orders]Date
	// for an ordinary table.
	if (inProxy && inProxy->GetParent())
		outText += "'";
	VString name;
	GetVirtualFieldName(inProxy, inField, name, inKind);
	outText += name;
}

bool IsVirtualFieldListed(const VDBQzTableProxy* inProxy, sWORD inField)
{
	const VVirtualStructure* structure = HostStructure(0);
	return structure ? structure->IsFieldListed(inProxy, inField) : FieldExists(inProxy, inField);
}

bool IsVirtualTableShown(const VDBQzTableProxy* inProxy, bool inCheckFields)
{
	const VVirtualStructure* structure = HostStructure(0);
	if (structure)
		return structure->IsTableShown(inProxy, inCheckFields);
	// An empty structure lists and hides nothing, so just the real visibility tests apply.
	VVirtualStructure empty;
	return empty.IsTableShown(inProxy, inCheckFields);
}

void GetVirtualFieldNumbers(VDBQzTableProxy* inProxy, std::vector<sWORD>& outNumbers, bool inUseTitles)
{
	outNumbers.clear();
	// The design process skips the visibility test only; with titles in use, the structure still
	// decides which fields are walked and in what order.
	bool everything = IsInDesignProcess();
	for (VVirtualFieldIterator it(inProxy, inUseTitles ? HostStructure(0) : nullptr); it.GetFieldNumber() != 0; it.Next())
		if (everything || IsFieldVisible(inProxy, it.GetFieldNumber()))
			outNumbers.push_back(it.GetFieldNumber());
}

void GetVirtualTableProxies(std::vector<VDBQzTableProxy*>& outProxies, bool inUseTitles)
{
	outProxies.clear();
	bool everything = IsInDesignProcess();
	// The shown order is kept, and GetVirtualTableNumbers takes its numbers from this result.
	for (VVirtualTableIterator it(inUseTitles ? HostStructure(0) : nullptr); it.GetTableProxy(); it.Next())
		if (everything || IsTableVisibleAndNotTrashed(it.GetTableProxy()))
			outProxies.push_back(it.GetTableProxy());
}

void GetVirtualTableNumbers(std::vector<sWORD>& outNumbers, bool inUseTitles)
{
	std::vector<VDBQzTableProxy*> proxies;
	GetVirtualTableProxies(proxies, inUseTitles);
	outNumbers.clear();
	for (VDBQzTableProxy* proxy : proxies)
		outNumbers.push_back(GetTableNumber(proxy));
}
