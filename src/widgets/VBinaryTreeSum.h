#pragma once

// Non-negative sizes (the leaves, such as a list box's row heights) with the partial sums of
// a complete binary tree over them: the total, the sum before a leaf and the leaf covering a
// position in logarithmic time. Internal nodes are kept in heap order before the leaves; a
// change may leave the sums out of date until Rebuild (the leaves stay exact).

#include <cstddef>
#include <cstdint>
#include <deque>

class VBinaryTreeSum {
public:
	void Clear();
	uint32_t GetLeafCount() const { return uint32_t(fNodes.size()) - fFirstLeaf; }
	// 0 past the last leaf.
	uint32_t GetLeaf(uint32_t inIndex) const;
	// The root's value: the total while the sums are up to date.
	uint32_t GetTotal() const { return fNodes.empty() ? 0 : fNodes.front(); }
	bool AreSumsValid() const { return fSumsValid; }

	// True when the value changed. With inUpdateNow the sums follow; else they are out of date.
	bool SetLeaf(uint32_t inIndex, uint32_t inValue, bool inUpdateNow);
	// Adds to the leaf and its ancestors; false for 0 or a leaf past the last.
	bool AddToLeaf(uint32_t inIndex, int64_t inDelta);
	// With inUpdateNow the sums must be up to date and the leaf fit the room the tree has.
	void AppendLeaf(uint32_t inValue, bool inUpdateNow);
	void InsertLeaves(uint32_t inIndex, uint32_t inCount, uint32_t inValue, bool inRebuildNow);
	void EraseLeaves(uint32_t inIndex, uint32_t inCount, bool inRebuildNow);
	// The leaf moves before the leaf at inDestination (one fewer when that lies past it); the
	// sums are rebuilt.
	void MoveLeaf(uint32_t inSource, uint32_t inDestination, bool inRebuildNow);
	void SetLeafCount(uint32_t inCount, uint32_t inValue, bool inRebuildNow);
	void Rebuild();

	// The sum of the leaves before the leaf; 0 while the sums are out of date.
	uint32_t GetPrefixSum(uint32_t inIndex) const;
	// The leaf whose span holds the position; the leaf count from the total on; 0 while the
	// sums are out of date.
	uint32_t FindLeaf(uint32_t inPosition) const;

private:
	uint32_t NodeOrZero(size_t inPosition) const { return inPosition < fNodes.size() ? fNodes[inPosition] : 0; }

	uint32_t fFirstLeaf = 0;
	std::deque<uint32_t> fNodes;
	bool fSumsValid = true;
};
