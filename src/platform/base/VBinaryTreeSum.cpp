/*
 * Keeps leaf values in one deque and partial sums in another, and numbers them as a single heap:
 * indexes below fInternal.size() are sums, the next ones leaves. A change either walks from its
 * leaf to the root, adding the difference, or clears fValid so that Rebuild must recompute the
 * sums. Queries descend or climb one level per step, and give up at once while fValid is false.
 */
#include "platform/base/VBinaryTreeSum.h"

#include <algorithm>

namespace ulmo {

namespace {

constexpr bool IsPowerOfTwo(uint64_t inValue) { return inValue != 0 && (inValue & (inValue - 1)) == 0; }

// Gives 1 for 0 and 1, and 8 for 5; the 64-bit result has room for the power above a 32-bit count.
uint64_t TreeSumPowerAtLeast(uint64_t inCount)
{
	uint64_t power = 1;
	while (power < inCount)
		power <<= 1;
	return power;
}

} // namespace

void VBinaryTreeSum::Clear()
{
	fInternal.clear();
	fLeaves.clear();
	fValid = true;
}

uint64_t VBinaryTreeSum::GetNode(size_t inNode) const
{
	if (inNode < fInternal.size())
		return fInternal[inNode];
	// Places past the last leaf count as 0, so the bottom level needs no padding.
	const size_t leaf = inNode - fInternal.size();
	return leaf < fLeaves.size() ? fLeaves[leaf] : 0;
}

uint64_t VBinaryTreeSum::GetTotal() const { return fLeaves.empty() ? 0 : GetNode(0); }

bool VBinaryTreeSum::SetLeaf(uint32_t inIndex, uint32_t inValue, bool inUpdate)
{
	if (inIndex >= fLeaves.size() || fLeaves[inIndex] == inValue)
		return false;
	if (inUpdate)
		return AddToLeaf(inIndex, int64_t(inValue) - int64_t(fLeaves[inIndex]));
	fLeaves[inIndex] = inValue;
	Invalidate();
	return true;
}

bool VBinaryTreeSum::AddToLeaf(uint32_t inIndex, int64_t inDelta)
{
	if (inDelta == 0 || inIndex >= fLeaves.size())
		return false;
	const int64_t before = fLeaves[inIndex];
	const int64_t after = std::clamp<int64_t>(before + inDelta, 0, UINT32_MAX);
	// Ancestors must move by what the leaf really took: a leaf of 5 given -8 stops at 0, and they
	// lose 5.
	const int64_t applied = after - before;
	if (applied == 0)
		return false;
	fLeaves[inIndex] = uint32_t(after);
	// Stale internal nodes are left to the next rebuild.
	if (!fValid || fInternal.empty())
		return true;
	size_t node = fInternal.size() + inIndex;
	while (node > 0) {
		node = (node - 1) / 2;
		fInternal[node] = uint64_t(int64_t(fInternal[node]) + applied);
	}
	return true;
}

void VBinaryTreeSum::AppendLeaf(uint32_t inValue, bool inUpdate)
{
	if (inUpdate && fValid && fLeaves.size() + 1 <= fInternal.size() + 1) {
		// A new leaf of 0 leaves every sum right, so AddToLeaf only has to add the value along its
		// path.
		fLeaves.push_back(0);
		AddToLeaf(uint32_t(fLeaves.size() - 1), inValue);
		return;
	}
	fLeaves.push_back(inValue);
	Invalidate();
}

void VBinaryTreeSum::InsertLeaves(uint32_t inIndex, uint32_t inCount, uint32_t inValue, bool inRebuild)
{
	if (inIndex > fLeaves.size())
		return;
	fLeaves.insert(fLeaves.begin() + inIndex, inCount, inValue);
	Invalidate();
	if (inRebuild)
		Rebuild();
}

void VBinaryTreeSum::EraseLeaves(uint32_t inIndex, uint32_t inCount, bool inRebuild)
{
	if (inIndex >= fLeaves.size())
		return;
	const size_t count = std::min<size_t>(inCount, fLeaves.size() - inIndex);
	fLeaves.erase(fLeaves.begin() + inIndex, fLeaves.begin() + inIndex + ptrdiff_t(count));
	Invalidate();
	if (inRebuild)
		Rebuild();
}

void VBinaryTreeSum::MoveLeaf(uint32_t inFrom, uint32_t inTo, bool)
{
	if (inFrom >= fLeaves.size())
		return;
	const uint32_t to = std::min(inTo, GetLeafCount());
	const uint32_t value = fLeaves[inFrom];
	fLeaves.insert(fLeaves.begin() + to, value);
	// An insertion at or before the source shifts it by one. Moving leaf 3 to 1 erases index 4;
	// moving 1 to 3 erases index 1, and the value ends at 2.
	fLeaves.erase(fLeaves.begin() + (to <= inFrom ? inFrom + 1 : inFrom));
	Invalidate();
	Rebuild();
}

void VBinaryTreeSum::SetLeafCount(uint32_t inCount, uint32_t inValue, bool inRebuild)
{
	if (inCount == fLeaves.size())
		return;
	fLeaves.resize(inCount, inValue);
	Invalidate();
	if (inRebuild)
		Rebuild();
}

void VBinaryTreeSum::Rebuild()
{
	if (fValid)
		return;
	const uint64_t count = fLeaves.size();
	const size_t internal = count < 2 ? 0 : size_t(TreeSumPowerAtLeast(count) - 1);
	if (fInternal.size() > internal)
		fInternal.erase(fInternal.begin(), fInternal.begin() + ptrdiff_t(fInternal.size() - internal));
	else
		fInternal.insert(fInternal.begin(), internal - fInternal.size(), 0);
	// Children have higher indexes than their parent, so going backwards sums them first; the
	// values kept or inserted above are all overwritten.
	for (size_t node = internal; node-- > 0;)
		fInternal[node] = GetNode(2 * node + 1) + GetNode(2 * node + 2);
	fValid = true;
}

uint64_t VBinaryTreeSum::GetPrefixSum(uint32_t inIndex) const
{
	if (!fValid || inIndex >= fLeaves.size())
		return 0;
	uint64_t sum = 0;
	size_t node = fInternal.size() + inIndex;
	// Nodes 0, 1, 3, 7 begin their levels, with nothing to their left. An even node is a right
	// child, so its left sibling precedes the leaf. With leaves 5, 7, 2, 4, index 3 starts at node
	// 6, adds 2, then 12 at node 2: 14.
	while (!IsPowerOfTwo(node + 1)) {
		if (node % 2 == 0)
			sum += GetNode(node - 1);
		node = (node - 1) / 2;
	}
	return sum;
}

uint32_t VBinaryTreeSum::FindLeaf(uint64_t inPosition) const
{
	if (!fValid || fLeaves.empty())
		return 0;
	if (inPosition >= GetNode(0))
		return GetLeafCount();
	if (fInternal.empty())
		return 0;
	size_t node = 0;
	// With the same leaves, position 12 is not below the left sum 12, so it goes right with 0 left
	// and ends at leaf 2. The strict comparison passes over leaves of 0.
	while (node < fInternal.size()) {
		const size_t left = 2 * node + 1;
		const uint64_t leftSum = GetNode(left);
		if (inPosition < leftSum) {
			node = left;
		} else {
			inPosition -= leftSum;
			node = left + 1;
		}
	}
	return uint32_t(node - fInternal.size());
}

} // namespace ulmo
