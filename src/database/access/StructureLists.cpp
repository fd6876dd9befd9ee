/*
 * Fills tree lists with the tables and fields of the structure, each item carrying a number as its
 * reference. One entry point clears the list and picks a filler by mode: a table's fields, a field
 * tree that follows subtables and relations, all tables, or the tables related to one. The related
 * tables come from a graph that has to be built before it is searched. When shown names are asked
 * for, the host database's virtual structure supplies the iteration and the titles, and hidden
 * tables and fields are left out.
 */
#include "database/access/StructureLists.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "runtime/bags/BagAttributeKey.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/base/VNumbers.h"
#include "platform/engine/CDBQzField.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

// Counts the steps below the starting table. A step is taken while the depth is at least 1, so the
// values 4, 3, 2, 1, 0 put at most five tables on one branch.
constexpr sLONG kTreeDepth = 4;
// The styles are added up in the field tree, where an indexed subtable field that was followed
// gets 2 + 1 = 3.
constexpr int32_t kSubtableStyle = 2;
constexpr int32_t kIndexedStyle = 1;

const VVirtualStructure* ShownStructure(sLONG inKind)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// Kind 1 passes true and every other kind false. The result is null without a host database.
	return database ? database->GetVirtualStructure(inKind == 1) : nullptr;
}

bool IsSubtableProxy(const VDBQzTableProxy* inTable)
{
	return inTable && inTable->GetParent();
}

// The table a reference names: a subtable's records live in its storage table.
sWORD StoredTableNumber(const VDBQzTableProxy* inTable)
{
	if (IsSubtableProxy(inTable) && inTable->GetLink())
		return GetTableNumber(inTable->GetLink());
	return GetTableNumber(inTable);
}

int32_t MakeReference(sWORD inTable, sWORD inField)
{
	// The casts to unsigned 16 bits keep a negative field number from spreading its sign into the
	// table half. Table 3, field 2 gives 0x00030002, which is 196610; field 0 stands for the table
	// itself.
	return int32_t((uLONG(uWORD(inTable)) << 16) | uWORD(inField));
}

// The field's title where its table's shown form titles fields (empty when it lists it not),
// else the field's own name.
VString FieldText(const VDBQzTableProxy* inTable, sWORD inField, bool inUseTitles, sLONG inKind)
{
	VString text;
	if (inUseTitles)
		if (const VVirtualStructure* structure = ShownStructure(inKind)) {
			// A table the structure does not know, or one without titles, falls through to the
			// field's own name.
			VRefPtr<VVirtualTable> table(structure->FindTable(inTable), false);
			if (table && table->GetTitles()) {
				table->GetFieldName(inField, text);
				return text;
			}
		}
	GetFieldName(inTable, inField, text);
	return text;
}

VString TableText(const VDBQzTableProxy* inTable, bool inUseTitles)
{
	VString text;
	if (inUseTitles)
		GetVirtualTableReferenceText(inTable, text, 0);
	else
		GetTableReferenceText(inTable, text);
	return text;
}

// A subtable's storage keeps the number of each subrecord's owner in a field of its own, which
// no user chooses.
bool IsOwnerKey(const VDBQzTableProxy* inTable, sWORD inField)
{
	const CDBQzField* field = GetFieldObject(inTable, inField);
	return field && field->GetKind() == DBK_SUBTABLE_KEY;
}

bool LeftOutByFlags(uBYTE inType, sLONG inFlags)
{
	switch (inType) {
		case LFT_TEXT: return (inFlags & kStructureListNoTexts) != 0;
		case LFT_PICTURE: return (inFlags & kStructureListNoPictures) != 0;
		case LFT_BLOB: return (inFlags & kStructureListNoBlobs) != 0;
		case LFT_OBJECT: return (inFlags & kStructureListNoObjects) != 0;
		case LFT_SUBTABLE: return (inFlags & kStructureListNoSubtables) != 0;
		default: return false;
	}
}

bool IsExcluded(const uBYTE* inExcludedTypes, uBYTE inType)
{
	if (!inExcludedTypes)
		return false;
	// The list ends at 0 and holds each type plus 1, so that a type code of 0 can be listed
	// without ending it.
	for (const uBYTE* type = inExcludedTypes; *type != 0; ++type)
		if (*type == uBYTE(inType + 1))
			return true;
	return false;
}

VRefPtr<VTree> NewSublist(const VTree* inList)
{
	return VRefPtr<VTree>(new VTree(inList->GetDatabase()), false);
}

void SetItemLong(VTreeItem& ioItem, const char* inName, sLONG inValue)
{
	SetBagAttributeValue(ioItem.RetainedBag(), inName, VLong(inValue));
}

// The order of the titles is kept when the list shows them and structure kind 0 is in force.
bool KeepsTitlesOrder(sLONG inFlags)
{
	if (!(inFlags & kStructureListShownNames))
		return false;
	const VVirtualStructure* structure = ShownStructure(0);
	return structure && structure->IsActive();
}

void AddTableItem(VDBQzTableProxy* inTable, sLONG inFlags, VTree* ioList)
{
	VRefPtr<VTree> fields = NewSublist(ioList);
	FillFieldList(inTable, inFlags, fields.Get());
	VRefPtr<VTreeItem> item = ioList->InsertNewItem(TableText(inTable, (inFlags & kStructureListShownNames) != 0), MakeReference(StoredTableNumber(inTable), 0), 0, inTable);
	(void)item->SetSublist(fields.Get());
}

void FillAllTables(sLONG inFlags, VTree* ioList)
{
	const bool titles = (inFlags & kStructureListShownNames) != 0;
	for (VVirtualTableIterator it(titles ? ShownStructure(0) : nullptr); VDBQzTableProxy* table = it.GetTableProxy(); it.Next()) {
		if (table->IsTrashed() || (titles && !table->IsVisible()))
			continue;
		// The sorted flag is cleared for the field lists, which would otherwise each sort
		// themselves before ioList is sorted below.
		AddTableItem(table, inFlags & ~kStructureListSorted, ioList);
	}
	if ((inFlags & kStructureListSorted) && !KeepsTitlesOrder(inFlags))
		ioList->SortItems(true);
}

void FillRelatedTables(VDBQzTableProxy* inTable, sLONG inFlags, VTree* ioList)
{
	VRelatedTablesList graph(inFlags);
	graph.Build();
	VTableProxySet tables;
	graph.CollectRelated(inTable, tables);
	// The search adds the starting table only when a neighbour leads back to it, so a table
	// without relations would be missing here. The set absorbs a second insertion.
	tables.insert(inTable);
	for (VDBQzTableProxy* table : tables)
		AddRelatedTableNode(table, inFlags & ~kStructureListSorted, ioList);
	if (!(inFlags & kStructureListSorted))
		return;
	if (KeepsTitlesOrder(inFlags))
		ioList->SortTopItems(true);
	else
		ioList->SortItems(true);
}

} // namespace

bool TableProxyOrder::operator()(const VDBQzTableProxy* inA, const VDBQzTableProxy* inB) const
{
	const sWORD a = GetTableNumber(inA);
	const sWORD b = GetTableNumber(inB);
	if (a != b)
		return a < b;
	// Distinct proxies with equal numbers still need an order, or a set would merge them.
	// std::less orders unrelated pointers, which the plain operator does not guarantee.
	return std::less<const VDBQzTableProxy*>()(inA, inB);
}

bool VRelatedTablesList::NodeOrder::operator()(const VRelatedTable* inA, const VRelatedTable* inB) const
{
	return TableProxyOrder()(inA->GetTable(), inB->GetTable());
}

// --- VRelatedTablesList

VRelatedTablesList::VRelatedTablesList(sLONG inFlags)
	: fFlags(inFlags)
	, fUseTitles((inFlags & kStructureListShownNames) != 0)
{}

VRelatedTablesList::VRelatedTable* VRelatedTablesList::FindNode(const VDBQzTableProxy* inTable) const
{
	// The cast only satisfies the map's key type; the table is not changed.
	auto found = fNodes.find(const_cast<VDBQzTableProxy*>(inTable));
	return found != fNodes.end() ? found->second.get() : nullptr;
}

VRelatedTablesList::VRelatedTable* VRelatedTablesList::FindOrAddNode(VDBQzTableProxy* inTable, bool* outAdded)
{
	// A new entry starts with a null pointer and is filled at once. The map owns the node; the raw
	// pointer returned does not. outAdded is written without a test and must not be null.
	auto [at, added] = fNodes.try_emplace(inTable);
	if (added)
		at->second = std::make_unique<VRelatedTable>(inTable);
	*outAdded = added;
	return at->second.get();
}

void VRelatedTablesList::Build()
{
	for (VVirtualTableIterator it(fUseTitles ? ShownStructure(0) : nullptr); VDBQzTableProxy* table = it.GetTableProxy(); it.Next()) {
		if (table->IsTrashed() || (fUseTitles && !table->IsVisible()))
			continue;
		bool added = false;
		VRelatedTable* node = FindOrAddNode(table, &added);
		// A table already reached through an earlier table's relations had its own followed then,
		// so only a new node needs it.
		if (added)
			AddRelationsOf(node);
	}
}

void VRelatedTablesList::AddRelationsOf(VRelatedTable* inNode)
{
	// A work list takes the place of recursion. A node other than the first enters it only when
	// newly created, so relations that form a circle come to an end.
	std::vector<VRelatedTable*> pending{ inNode };
	while (!pending.empty()) {
		VRelatedTable* node = pending.back();
		pending.pop_back();
		VDBQzTableProxy* table = node->fTable;
		for (VVirtualFieldIterator it(table, fUseTitles ? ShownStructure(0) : nullptr); it.GetFieldNumber() != 0; it.Next()) {
			const sWORD field = it.GetFieldNumber();
			if (fUseTitles && !IsFieldVisible(table, field))
				continue;
			VDBQzTableProxy* target = nullptr;
			if (!GetRelatedField(table, field, &target, nullptr) || !target || IsSubtableProxy(target))
				continue;
			if (fUseTitles ? !IsVirtualTableShown(target, true) : target->IsTrashed())
				continue;
			bool added = false;
			VRelatedTable* targetNode = FindOrAddNode(target, &added);
			// The edge is recorded even when the target is already known, and in both directions:
			// for a field of Invoices related to Clients, Clients joins the one side of Invoices
			// and Invoices the many side of Clients.
			node->fOneSide.insert(targetNode);
			targetNode->fManySide.insert(node);
			if (added)
				pending.push_back(targetNode);
		}
	}
}

void VRelatedTablesList::CollectRelated(VDBQzTableProxy* inStart, VTableProxySet& ioRelated) const
{
	// Tables already in ioRelated count as visited and are not entered, so a full result needs a
	// set that arrives empty.
	VRelatedTable* start = FindNode(inStart);
	if (!start)
		return;
	// Depth first; a node is entered when its table joins the set, so each once.
	std::vector<VRelatedTable*> stack{ start };
	while (!stack.empty()) {
		VRelatedTable* node = stack.back();
		stack.pop_back();
		// Both sides are followed, so two tables that relate to the same third one find each
		// other.
		for (const NodeSet* side : { &node->fOneSide, &node->fManySide })
			for (VRelatedTable* next : *side)
				if (ioRelated.insert(next->fTable).second)
					stack.push_back(next);
	}
}

// --- The list fillers

void FillStructureList(VDBQzTableProxy* inTable, sLONG inMode, sLONG inFlags, VTree* ioList, sLONG* ioCounter)
{
	if (!ioList)
		return;
	ioList->RemoveAllItems(true, false, false, false, true);
	// Without a table, the request becomes a listing of all tables whatever the mode. An unknown
	// mode leaves the list empty, since it was cleared above.
	const sLONG mode = inTable ? inMode : kStructureListAllTables;
	switch (mode) {
		case kStructureListFields: FillFieldList(inTable, inFlags, ioList); break;
		case kStructureListFieldTree: {
			std::vector<uBYTE> excluded;
			const std::pair<sLONG, uBYTE> kinds[] = { { kStructureListNoSubtables, LFT_SUBTABLE }, { kStructureListNoBlobs, LFT_BLOB }, { kStructureListNoTexts, LFT_TEXT }, { kStructureListNoPictures, LFT_PICTURE }, { kStructureListNoObjects, LFT_OBJECT } };
			for (const auto& [flag, type] : kinds)
				if (inFlags & flag)
					excluded.push_back(uBYTE(type + 1));
			// The ending 0 is added only when something is excluded; otherwise null is passed
			// below and no type is filtered.
			if (!excluded.empty())
				excluded.push_back(0);
			FillFieldTreeFrom(inTable, ioList, true, true, (inFlags & kStructureListShownNames) != 0, true, excluded.empty() ? nullptr : excluded.data(), ioCounter, 0);
			break;
		}
		case kStructureListAllTables: FillAllTables(inFlags, ioList); break;
		case kStructureListRelatedTables: FillRelatedTables(inTable, inFlags, ioList); break;
		default: break;
	}
}

void FillFieldList(VDBQzTableProxy* inTable, sLONG inFlags, VTree* ioList)
{
	if (!ioList || !inTable)
		return;
	const bool titles = (inFlags & kStructureListShownNames) != 0;
	for (VVirtualFieldIterator it(inTable, titles ? ShownStructure(0) : nullptr); it.GetFieldNumber() != 0; it.Next()) {
		const sWORD field = it.GetFieldNumber();
		if ((titles && !IsFieldVisible(inTable, field)) || IsOwnerKey(inTable, field))
			continue;
		const uBYTE type = GetFieldTypeAndLength(inTable, field, nullptr, false);
		if (LeftOutByFlags(type, inFlags))
			continue;
		VString text = FieldText(inTable, field, titles, 0);
		int32_t style = 0;
		VRefPtr<VTree> subfields;
		if (type == LFT_SUBTABLE) {
			VDBQzTableProxy* subtable = GetSubtableProxy(inTable, field);
			// A subtable is listed under its reference text instead of its field's name, and its
			// own fields are filled with the same flags, sorting included.
			text = TableText(subtable, titles);
			style = kSubtableStyle;
			subfields = NewSublist(ioList);
			FillFieldList(subtable, inFlags, subfields.Get());
		} else if (type != LFT_PICTURE && type != LFT_BLOB && IsFieldIndexed(inTable, field)) {
			style = kIndexedStyle;
		}
		VRefPtr<VTreeItem> item = ioList->InsertNewItem(text, MakeReference(StoredTableNumber(inTable), field), 0, inTable);
		SetItemLong(*item, "X", field);
		item->SetStyle(style);
		if (subfields)
			(void)item->SetSublist(subfields.Get());
	}
	if ((inFlags & kStructureListSorted) && !KeepsTitlesOrder(inFlags))
		ioList->SortItems(true);
}

void FillFieldTreeFrom(VDBQzTableProxy* inTable, VTree* ioList, bool inFollowSubtables, bool inFollowRelations, bool inUseTitles, bool inIcons, const uBYTE* inExcludedTypes, sLONG* ioCounter, sLONG inKind)
{
	// Each call starts with an empty path, by which the recursion recognizes the tables it is
	// already inside.
	std::vector<const VDBQzTableProxy*> path;
	FillFieldTree(ioList, inTable, inFollowSubtables, inFollowRelations, kTreeDepth, inUseTitles, inIcons, path, inExcludedTypes, ioCounter, inKind);
}

void FillFieldTree(VTree* ioList, VDBQzTableProxy* inTable, bool inFollowSubtables, bool inFollowRelations, sLONG inDepth, bool inUseTitles, bool inIcons, std::vector<const VDBQzTableProxy*>& ioPath, const uBYTE* inExcludedTypes, sLONG* ioCounter, sLONG inKind)
{
	// The icons are the design lists': none here.
	(void)inIcons;
	// The path holds the tables of the current branch alone, so a table may appear under several
	// branches but not inside itself: a relation from Clients to Invoices and back stops at the
	// second Clients. A null subtable proxy ends here too.
	if (!ioList || !inTable || std::find(ioPath.begin(), ioPath.end(), inTable) != ioPath.end())
		return;
	ioPath.push_back(inTable);
	for (VVirtualFieldIterator it(inTable, inUseTitles ? ShownStructure(inKind) : nullptr); it.GetFieldNumber() != 0; it.Next()) {
		const sWORD field = it.GetFieldNumber();
		if ((inUseTitles && !IsFieldVisible(inTable, field)) || IsOwnerKey(inTable, field))
			continue;
		const uBYTE type = GetFieldTypeAndLength(inTable, field, nullptr, false);
		if (IsExcluded(inExcludedTypes, type))
			continue;
		VRefPtr<VTree> sublist = NewSublist(ioList);
		int32_t style = 0;
		if (type == LFT_SUBTABLE) {
			// At depth 0 the subtable field is still listed, with an empty sublist and without the
			// subtable style.
			if (inFollowSubtables && inDepth >= 1) {
				FillFieldTree(sublist.Get(), GetSubtableProxy(inTable, field), inFollowSubtables, inFollowRelations, inDepth - 1, inUseTitles, inIcons, ioPath, inExcludedTypes, ioCounter, inKind);
				style = kSubtableStyle;
			}
		} else if (inFollowRelations && type != LFT_PICTURE && type != LFT_BLOB && inDepth >= 1) {
			VDBQzTableProxy* related = nullptr;
			if (GetRelatedField(inTable, field, &related, nullptr) && related && !IsSubtableProxy(related))
				FillFieldTree(sublist.Get(), related, inFollowSubtables, inFollowRelations, inDepth - 1, inUseTitles, inIcons, ioPath, inExcludedTypes, ioCounter, inKind);
		}
		if (IsFieldIndexed(inTable, field))
			style += kIndexedStyle;
		int32_t reference = MakeReference(GetTableNumber(inTable), field);
		// A non-zero counter replaces the packed reference by a running number. Sublists are
		// filled first, so with the counter at 10 and three fields below that have no sublists of
		// their own, those get 10, 11 and 12 and this item 13.
		if (ioCounter && *ioCounter != 0)
			reference = (*ioCounter)++;
		VRefPtr<VTreeItem> item = ioList->InsertNewItem(FieldText(inTable, field, inUseTitles, inKind), reference, 0, inTable);
		// The field number is kept apart because a counted reference does not contain it.
		SetItemLong(*item, "X", field);
		SetItemLong(*item, "Xl", 0);
		item->SetStyle(style);
		(void)item->SetSublist(sublist.Get());
	}
	// Leaves the branch; if the table stayed on the path, later branches could not show it.
	ioPath.pop_back();
}

void AddRelatedTableNode(VDBQzTableProxy* inTable, sLONG inFlags, VTree* ioList)
{
	// The starting table of a related list gets here without passing the graph's filters, so
	// trashed and hidden tables are tested again.
	if (!ioList || !inTable || inTable->IsTrashed() || ((inFlags & kStructureListShownNames) && !inTable->IsVisible()))
		return;
	AddTableItem(inTable, inFlags, ioList);
}
