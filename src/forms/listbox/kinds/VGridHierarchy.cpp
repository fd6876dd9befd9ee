/*
 * Groups consecutive data rows by their texts at each level and lays them out as display rows,
 * with a break row ahead of each group. Rebuild walks the data rows once, creating or reusing
 * nodes and recording for each display row its break node and its enclosing group. ComputeSpans
 * then drops unused nodes and works out where each group ends. The conversions between display and
 * data rows rest on the count of breaks before a group, so they hold only after a rebuild.
 */
#include "forms/listbox/kinds/VGridHierarchy.h"

#include <algorithm>

using namespace ulmo;

// The children, their labels and fCollapsed are left alone, so a group found again by the next
// build is still collapsed. A break row of -1 marks a node not yet placed in this build.
void VGridHierarchyNode::Reset(bool inChildren)
{
	fEntryCount = 0;
	fBreakRow = -1;
	fBreaksBefore = 0;
	fLastChild = nullptr;
	fFirstDataRow = -1;
	fLastDataRow = 1;
	if (inChildren)
		for (const auto& child : fChildren)
			child->Reset(true);
}

VGridHierarchyNode* VGridHierarchyNode::FindOrAddChild(const VString& inLabel)
{
	VGridHierarchyNode* found = nullptr;
	// The same label as the row before continues that group. Otherwise only nodes not yet placed
	// are considered, so the labels A, B, A give two separate groups A, and a second build meets
	// them again in the same order.
	if (fLastChild && fLastChild->fLabel.View() == inLabel.View())
		found = fLastChild;
	else {
		for (const auto& child : fChildren)
			if (child->fBreakRow == -1 && child->fLabel.View() == inLabel.View()) {
				found = child.get();
				break;
			}
		if (!found) {
			fChildren.push_back(std::make_unique<VGridHierarchyNode>(inLabel, fLevel + 1));
			found = fChildren.back().get();
		}
		fLastChild = found;
	}
	// A group is counted by its parent once, when it is about to be placed. Entries are thus child
	// groups on the inner levels and data rows on the deepest.
	if (found->fBreakRow == -1)
		++fEntryCount;
	return found;
}

// Answers how many display rows lie below the node's break row. A group at row 1 with two child
// groups of two and three data rows has 2 + 3 rows inside them and two break rows, so it answers 7
// and ends at row 8.
int32_t VGridHierarchyNode::ComputeSpans(bool inRecursive)
{
	fLastRow = fBreakRow;
	fLastDataRow = fFirstDataRow;
	for (auto it = fChildren.begin(); it != fChildren.end();) {
		// No entry in this build means the label has gone from the data.
		if ((*it)->fEntryCount == 0) {
			it = fChildren.erase(it);
			continue;
		}
		if (inRecursive) {
			fLastRow += (*it)->ComputeSpans(true);
			fLastDataRow = std::max(fLastDataRow, (*it)->fLastDataRow);
		}
		++it;
	}
	fLastChild = nullptr;
	fLastRow += fEntryCount;
	// This sets the end of a deepest group. An inner group can meet the condition only with a
	// single entry, and the sum then gives the same row.
	if (fLastDataRow == fFirstDataRow)
		fLastDataRow = fFirstDataRow + fEntryCount - 1;
	return fLastRow - fBreakRow;
}

// Goes down to the given level, or with -1 to the deepest group holding the data row. Null when
// the row lies outside this node.
VGridHierarchyNode* VGridHierarchyNode::FindGroup(int32_t inDataRow, int32_t inLevel)
{
	if (inDataRow <= 0 || inDataRow < fFirstDataRow || inDataRow > fLastDataRow)
		return nullptr;
	if ((inLevel != -1 && inLevel == fLevel) || fChildren.empty())
		return this;
	for (const auto& child : fChildren)
		if (VGridHierarchyNode* group = child->FindGroup(inDataRow, inLevel))
			return group;
	return this;
}

VGridHierarchy::VGridHierarchy()
	: fRoot(std::make_unique<VGridHierarchyNode>(VString("Root")))
{}

void VGridHierarchy::Rebuild(const std::vector<std::vector<VString>>& inGroupTexts, int32_t inDataRows)
{
	fRoot->Reset(true);
	// The root has no display row of its own; 0 places it just above row 1, so the spans count
	// from there.
	fRoot->fBreakRow = 0;
	fRoot->fFirstDataRow = inDataRows > 0 ? 1 : -1;
	fRowNodes.clear();
	fRowParents.clear();
	fDataRows = std::max(0, inDataRows);
	const size_t levels = inGroupTexts.size();
	std::vector<VGridHierarchyNode*> lastGroups(levels, nullptr);
	int32_t breaks = 0;
	static const VString kEmpty;
	for (int32_t row = 1; row <= fDataRows; ++row) {
		VGridHierarchyNode* node = fRoot.get();
		for (size_t level = 0; level < levels; ++level) {
			const std::vector<VString>& texts = inGroupTexts[level];
			// A level with fewer texts than rows gives its missing rows an empty label.
			VGridHierarchyNode* child = node->FindOrAddChild(size_t(row - 1) < texts.size() ? texts[size_t(row - 1)] : kEmpty);
			if (child != lastGroups[level]) {
				// A new break row; the groups below it start again too.
				fRowNodes.push_back(child);
				fRowParents.push_back(node);
				lastGroups[level] = child;
				std::fill(lastGroups.begin() + std::ptrdiff_t(level) + 1, lastGroups.end(), nullptr);
				// For the texts A, A, B the first group has no break before it and stands at row
				// 1. B begins at data row 3 with one break before it, so its break row is 1 + 3 =
				// 4.
				child->fBreaksBefore = breaks++;
				child->fBreakRow = child->fBreaksBefore + row;
				child->fFirstDataRow = row;
			}
			node = child;
		}
		// The data row belongs to the deepest group, or to the root when there are no levels.
		++node->fEntryCount;
		fRowNodes.push_back(nullptr);
		fRowParents.push_back(node);
	}
	(void)fRoot->ComputeSpans(true);
}

VGridHierarchyNode* VGridHierarchy::GetBreakNode(int32_t inDisplayRow) const
{
	return inDisplayRow >= 1 && inDisplayRow <= GetDisplayRowCount() ? fRowNodes[size_t(inDisplayRow - 1)] : nullptr;
}

VGridHierarchyNode* VGridHierarchy::GetEnclosingGroup(int32_t inDisplayRow) const
{
	return inDisplayRow >= 1 && inDisplayRow <= GetDisplayRowCount() ? fRowParents[size_t(inDisplayRow - 1)] : nullptr;
}

int32_t VGridHierarchy::DisplayRowToDataRow(int32_t inDisplayRow) const
{
	if (inDisplayRow < 1 || inDisplayRow > GetDisplayRowCount() || IsBreakRow(inDisplayRow))
		return 0;
	// A data row follows its group's break row and the break rows above that one.
	const VGridHierarchyNode* parent = fRowParents[size_t(inDisplayRow - 1)];
	// With the texts A, A, B, display row 5 lies in B, which has one break before it: 5 - 1 - 1 =
	// 3.
	return parent == fRoot.get() ? inDisplayRow : inDisplayRow - parent->fBreaksBefore - 1;
}

int32_t VGridHierarchy::DataRowToDisplayRow(int32_t inDataRow) const
{
	if (inDataRow <= 0)
		return inDataRow;
	// A row past the last is looked up in the last group but keeps its own number in the sum, so
	// it lands past the last display row.
	const VGridHierarchyNode* group = fRoot->FindGroup(std::min(inDataRow, fDataRows), -1);
	return group && group != fRoot.get() ? group->fBreaksBefore + inDataRow + 1 : inDataRow;
}

std::vector<bool> VGridHierarchy::GetCollapsedRows() const
{
	std::vector<bool> hidden(fRowNodes.size(), false);
	const auto mark = [&](const VGridHierarchyNode& inNode, const auto& inSelf) -> void {
		// The break row itself stays in sight unless a collapsed group further out covers it.
		if (inNode.fCollapsed && inNode.fBreakRow >= 0)
			for (int32_t row = inNode.fBreakRow + 1; row <= std::min(inNode.fLastRow, int32_t(hidden.size())); ++row)
				hidden[size_t(row - 1)] = true;
		for (const auto& child : inNode.fChildren)
			inSelf(*child, inSelf);
	};
	for (const auto& child : fRoot->fChildren)
		mark(*child, mark);
	return hidden;
}
