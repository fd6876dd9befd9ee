#pragma once

// The structure as hierarchical lists for the dialogs that let the user pick a table or a
// field: tables, their fields, subtables as nested lists and tables reached through relations;
// and the graph of the tables relations join, walked in either direction.
//
// Items carry the table proxy as user data, the field number as custom data "X" (the trees
// also "Xl" 0), style 1 for an indexed field and 2 for a subtable, and a reference of table
// number × 65536 + field number unless a counter numbers them. The field type icons are the
// design environment's object lists', which this program does not have: items get none.

#include "database/access/VDBQzTableProxy.h"
#include "platform/base/VTypes.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class VTree;

// The flag word of the list fillers.
enum EStructureListFlag : ulmo::sLONG {
	kStructureListSorted = 0x01,
	kStructureListNoSubtables = 0x02,
	kStructureListNoBlobs = 0x04,
	// The names and order of structure kind 0; invisible tables and fields left out.
	kStructureListShownNames = 0x08,
	kStructureListNoTexts = 0x10,
	kStructureListNoPictures = 0x20,
	kStructureListNoObjects = 0x40,
};

// The modes of FillStructureList.
enum EStructureListMode : ulmo::sLONG {
	kStructureListFields = 1,
	kStructureListFieldTree = 2,
	kStructureListAllTables = 3,
	kStructureListRelatedTables = 4,
};

// Proxies in table number order (then by address, for the subtable proxies' number 0).
struct TableProxyOrder {
	bool operator()(const VDBQzTableProxy* inA, const VDBQzTableProxy* inB) const;
};
using VTableProxySet = std::set<VDBQzTableProxy*, TableProxyOrder>;

// The tables relations join: one node a table, linked to the tables its fields point to (the
// one side) and to those whose fields point to it (the many side).
class VRelatedTablesList {
public:
	class VRelatedTable;
	struct NodeOrder {
		bool operator()(const VRelatedTable* inA, const VRelatedTable* inB) const;
	};
	using NodeSet = std::set<VRelatedTable*, NodeOrder>;

	class VRelatedTable {
	public:
		explicit VRelatedTable(VDBQzTableProxy* inTable)
			: fTable(inTable)
		{}
		VDBQzTableProxy* GetTable() const { return fTable; }
		const NodeSet& GetOneSide() const { return fOneSide; }
		const NodeSet& GetManySide() const { return fManySide; }

	private:
		friend class VRelatedTablesList;
		VDBQzTableProxy* fTable;
		NodeSet fOneSide; // not owned
		NodeSet fManySide; // not owned
	};

	// Bit 3 of the flags: the tables and fields structure kind 0 shows, visible ones only.
	explicit VRelatedTablesList(ulmo::sLONG inFlags);
	VRelatedTablesList(const VRelatedTablesList&) = delete;
	VRelatedTablesList& operator=(const VRelatedTablesList&) = delete;

	// A node for every table taken (not trashed; with titles, visible) and for every table a
	// relation reaches from one.
	void Build();
	// Every table the start's node reaches through either side, added to ioRelated (the start
	// too once it has a related table: the walk comes back to it). Nothing without a node for
	// the start.
	void CollectRelated(VDBQzTableProxy* inStart, VTableProxySet& ioRelated) const;

	// Borrowed; null when the table has no node.
	VRelatedTable* FindNode(const VDBQzTableProxy* inTable) const;
	size_t CountNodes() const { return fNodes.size(); }
	ulmo::sLONG GetFlags() const { return fFlags; }

private:
	// Links the node to the targets of the relations leaving its fields; a target new to the
	// list is linked in turn (the pending nodes, worked through without recursion).
	void AddRelationsOf(VRelatedTable* inNode);
	VRelatedTable* FindOrAddNode(VDBQzTableProxy* inTable, bool* outAdded);

	ulmo::sLONG fFlags;
	bool fUseTitles;
	std::map<VDBQzTableProxy*, std::unique_ptr<VRelatedTable>, TableProxyOrder> fNodes;
};

// Empties the list, then fills it by mode (EStructureListMode) with the flags
// (EStructureListFlag): 1 the table's fields, 2 the field tree with subtables and relations
// followed, 3 every table with its fields (also whatever the mode without a table), 4 the
// table and the tables related to it with their fields. Another mode leaves the list empty.
// The counter numbers the items of mode 2 when it holds a value other than 0.
void FillStructureList(VDBQzTableProxy* inTable, ulmo::sLONG inMode, ulmo::sLONG inFlags, VTree* ioList, ulmo::sLONG* ioCounter);
// One item a field, as the table is shown (bit 3) or all of them; a subtable field's item
// holds the subtable's fields.
void FillFieldList(VDBQzTableProxy* inTable, ulmo::sLONG inFlags, VTree* ioList);
// FillFieldTree four levels deep from the table. inExcludedTypes: a zero-terminated list of
// (field type + 1) bytes, or null.
void FillFieldTreeFrom(VDBQzTableProxy* inTable, VTree* ioList, bool inFollowSubtables, bool inFollowRelations, bool inUseTitles, bool inIcons, const ulmo::uBYTE* inExcludedTypes, ulmo::sLONG* ioCounter, ulmo::sLONG inKind);
// The table's fields, each with a sublist: a subtable's fields, or those of the table a
// relation leaving the field leads to, inDepth levels down at most; a table already on the path
// (being expanded above) adds nothing. Titles of structure kind inKind.
void FillFieldTree(VTree* ioList, VDBQzTableProxy* inTable, bool inFollowSubtables, bool inFollowRelations, ulmo::sLONG inDepth, bool inUseTitles, bool inIcons, std::vector<const VDBQzTableProxy*>& ioPath, const ulmo::uBYTE* inExcludedTypes, ulmo::sLONG* ioCounter, ulmo::sLONG inKind);
// One table item holding the table's field list; nothing for a trashed table, or with bit 3 an
// invisible one.
void AddRelatedTableNode(VDBQzTableProxy* inTable, ulmo::sLONG inFlags, VTree* ioList);
