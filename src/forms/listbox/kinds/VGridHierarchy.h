#pragma once

// The groups of a hierarchical list box: the data rows grouped by equal values of the group
// levels (one text per data row and level), each group headed by a break row. Display rows
// count the break rows, data rows do not; both are 1-based. A group's collapsed and selected
// states survive a rebuild when its label comes back at the same place.

#include "platform/base/VString.h"

#include <memory>
#include <vector>

class VGridHierarchyNode {
public:
	explicit VGridHierarchyNode(const ulmo::VString& inLabel, int32_t inLevel = -1)
		: fLevel(inLevel)
		, fLabel(inLabel)
	{}
	VGridHierarchyNode(const VGridHierarchyNode&) = delete;
	VGridHierarchyNode& operator=(const VGridHierarchyNode&) = delete;

	// Before a rebuild: the placement cleared (children too when asked); the level, the
	// label and the collapsed and selected states stay.
	void Reset(bool inChildren);
	// The child of that label (labels compare exactly): the one found last, else the first not
	// placed yet in this rebuild, else a new one.
	VGridHierarchyNode* FindOrAddChild(const ulmo::VString& inLabel);
	// The last rows of the group and its children; children left unused are dropped. The
	// rows below the break row.
	int32_t ComputeSpans(bool inRecursive);
	// The deepest group (of the level, unless -1) that holds the data row.
	VGridHierarchyNode* FindGroup(int32_t inDataRow, int32_t inLevel);

	int32_t fLevel;
	bool fCollapsed = false;
	bool fSelected = false;
	std::vector<std::unique_ptr<VGridHierarchyNode>> fChildren;
	int32_t fEntryCount = 0;
	int32_t fBreakRow = -1;
	int32_t fLastRow = 1;
	int32_t fFirstDataRow = -1;
	int32_t fLastDataRow = 1;
	int32_t fBreaksBefore = 0;
	ulmo::VString fLabel;
	VGridHierarchyNode* fLastChild = nullptr;
};

class VGridHierarchy {
public:
	VGridHierarchy();
	// inGroupTexts: for each group level, the text of each data row (inDataRows of them).
	void Rebuild(const std::vector<std::vector<ulmo::VString>>& inGroupTexts, int32_t inDataRows);
	VGridHierarchyNode& GetRoot() { return *fRoot; }
	int32_t GetDisplayRowCount() const { return int32_t(fRowNodes.size()); }
	// The break row's group; null for a data row or outside the rows.
	VGridHierarchyNode* GetBreakNode(int32_t inDisplayRow) const;
	bool IsBreakRow(int32_t inDisplayRow) const { return GetBreakNode(inDisplayRow) != nullptr; }
	// The group a display row lies in (the root for rows outside every group); null outside the rows.
	VGridHierarchyNode* GetEnclosingGroup(int32_t inDisplayRow) const;
	// 0 for a break row and outside the rows.
	int32_t DisplayRowToDataRow(int32_t inDisplayRow) const;
	int32_t DataRowToDisplayRow(int32_t inDataRow) const;
	// By display row - 1: inside a collapsed group.
	std::vector<bool> GetCollapsedRows() const;

private:
	std::unique_ptr<VGridHierarchyNode> fRoot;
	std::vector<VGridHierarchyNode*> fRowNodes;   // by display row - 1: the break row's group, or null
	std::vector<VGridHierarchyNode*> fRowParents; // by display row - 1: the enclosing group
	int32_t fDataRows = 0;
};
