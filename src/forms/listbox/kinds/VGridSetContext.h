#pragma once

// Which rows of a record list box are highlighted, asked afresh for each operation: the
// records of the highlight set, a named set of the process looked up by name (or, when the
// list box names none, a set of its own), for the rows of a selection context; for a
// collection, the indexes of the list box's selected items.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <set>

class VDBLanguageContext;
class VDBTableContext;
class VGridSelectionContext;
class VNamedSet;

// The highlighted elements of a collection list box: their indexes, and a stamp each change
// moves.
struct VGridSelectedItems {
	std::set<int32_t> fIndexes;
	uint32_t fStamp = 1;
};

class VGridSetContext {
public:
	// With a name, the set of that name (looked up when first needed); with none, inOwnSet
	// (retained, may be null). A collection's selection context takes inItems instead.
	VGridSetContext(VDBLanguageContext* inContext, const ulmo::VString& inSetName, const VGridSelectionContext& inSelection, VNamedSet* inOwnSet, VGridSelectedItems* inItems = nullptr);
	~VGridSetContext();
	VGridSetContext(const VGridSetContext&) = delete;
	VGridSetContext& operator=(const VGridSetContext&) = delete;

	// 0 without a set.
	int32_t CountSelected();
	// Changes whenever the set's records change; 0 without a set.
	uint32_t GetStamp();
	bool Contains(int32_t inRecord);
	// Nothing without a set or a valid selection context.
	void Add(int32_t inRecord);
	void Remove(int32_t inRecord);
	// The records of the rows inFirst to inLast (0-based) of the selection context.
	void AddRange(int32_t inFirst, int32_t inLast);
	void Clear();
	// The set's records deleted from the table (the table context of the selection); the set
	// keeps those left, another process holding them, and outLeft counts them. False without a
	// set or when nothing could be done.
	bool DeleteRecords(VDBTableContext& ioTable, int32_t& outLeft);
	// Whether the set exists now; with inCreate a named set missing is made empty, for the
	// selection's table.
	bool EnsureSet(bool inCreate);

private:
	VNamedSet* FindSet();

	VDBLanguageContext* fContext; // not retained: the form's, which outlives the operation
	ulmo::VString fSetName;
	const VGridSelectionContext& fSelection;
	ulmo::VRefPtr<VNamedSet> fSet;
	bool fLookedUp = false;
	VGridSelectedItems* fItems = nullptr; // the list box's
};
