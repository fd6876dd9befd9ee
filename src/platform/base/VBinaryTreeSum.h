#pragma once

// A sequence of non-negative 32-bit sizes (the leaves) with the partial sums of a complete
// binary tree over them: the total, the sum before a leaf and the leaf covering a position
// are answered in logarithmic time. Internal nodes are in heap order (node 0 the root, the
// children of i at 2i + 1 and 2i + 2), leaf j being node "first leaf" + j. The sums are
// 64-bit, so that many large leaves never overflow them.
//
// Changes that do not update the sums leave them not valid until Rebuild; while they are
// not valid the leaves stay exact but GetTotal, GetPrefixSum and FindLeaf answer 0.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <deque>

namespace ulmo {

class VBinaryTreeSum {
public:
	VBinaryTreeSum() = default;
	VBinaryTreeSum(const VBinaryTreeSum&) = delete;
	VBinaryTreeSum& operator=(const VBinaryTreeSum&) = delete;

	void Clear();
	uint32_t GetLeafCount() const { return uint32_t(fLeaves.size()); }
	// 0 past the leaves.
	uint32_t GetLeaf(uint32_t inIndex) const { return inIndex < fLeaves.size() ? fLeaves[inIndex] : 0; }
	// The root: the total while the sums are valid.
	uint64_t GetTotal() const;
	bool AreSumsValid() const { return fValid; }
	// The number of internal nodes, which is also the node index of the first leaf.
	uint32_t GetFirstLeaf() const { return uint32_t(fInternal.size()); }

	// Whether the leaf changed. With inUpdate the sums follow at once (AddToLeaf); without,
	// the leaf is overwritten and the sums become not valid.
	bool SetLeaf(uint32_t inIndex, uint32_t inValue, bool inUpdate);
	// Adds to the leaf and to every ancestor; the leaf stays within 0..2^32 - 1 and the
	// ancestors take what the leaf took. False for a delta of 0 or no such leaf.
	bool AddToLeaf(uint32_t inIndex, int64_t inDelta);
	// With inUpdate on valid sums that have room for one more leaf (leaf count after the
	// append at most first leaf + 1), the sums stay valid; otherwise they become not valid.
	void AppendLeaf(uint32_t inValue, bool inUpdate);
	// Count leaves of the value before the leaf at the index (the leaf count appends; beyond
	// it nothing is inserted).
	void InsertLeaves(uint32_t inIndex, uint32_t inCount, uint32_t inValue, bool inRebuild);
	// At most up to the last leaf; an index past the leaves does nothing.
	void EraseLeaves(uint32_t inIndex, uint32_t inCount, bool inRebuild);
	// The source's value goes before the leaf at the destination (past the leaves: after the
	// last), then the source is removed; the sums are rebuilt.
	void MoveLeaf(uint32_t inFrom, uint32_t inTo, bool inRebuild);
	// Leaves of the value appended, or leaves removed from the end.
	void SetLeafCount(uint32_t inCount, uint32_t inValue, bool inRebuild);
	void Rebuild();

	// The sum of the leaves before the leaf; 0 when the sums are not valid or the index is not
	// that of a leaf.
	uint64_t GetPrefixSum(uint32_t inIndex) const;
	// The leaf j with prefix(j) <= position < prefix(j) + leaf j; a position at or past the
	// total gives the leaf count, no node or sums not valid 0.
	uint32_t FindLeaf(uint64_t inPosition) const;

private:
	uint64_t GetNode(size_t inNode) const;
	void Invalidate() { fValid = false; }

	std::deque<uint64_t> fInternal;
	std::deque<uint32_t> fLeaves;
	bool fValid = true;
};

} // namespace ulmo
