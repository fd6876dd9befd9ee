/*
 * Keeps the leaves and their partial sums in one deque: fFirstLeaf internal nodes in front, the
 * leaves behind, the children of node k at 2k+1 and 2k+2. An edit either carries its difference
 * from the leaf up to the root or clears fSumsValid; GetPrefixSum and FindLeaf then answer 0 until
 * Rebuild has resized the internal part and summed it again.
 */
#include "widgets/VBinaryTreeSum.h"

#include <algorithm>
#include <cassert>

namespace {

bool IsPowerOfTwo(uint64_t inValue)
{
	return inValue != 0 && (inValue & (inValue - 1)) == 0;
}

uint64_t PowerOfTwoAtLeast(uint64_t inValue)
{
	// 0 and 1 give 1, 5 gives 8. With 64 bits the power above a 32-bit leaf count still fits.
	uint64_t power = 1;
	while (power < inValue)
		power <<= 1;
	return power;
}

} // namespace

void VBinaryTreeSum::Clear()
{
	fNodes.clear();
	fFirstLeaf = 0;
	fSumsValid = true;
}

uint32_t VBinaryTreeSum::GetLeaf(uint32_t inIndex) const
{
	return inIndex < GetLeafCount() ? fNodes[fFirstLeaf + inIndex] : 0;
}

bool VBinaryTreeSum::SetLeaf(uint32_t inIndex, uint32_t inValue, bool inUpdateNow)
{
	if (inIndex >= GetLeafCount())
		return false;
	const uint32_t old = fNodes[fFirstLeaf + inIndex];
	if (inUpdateNow)
		return AddToLeaf(inIndex, int64_t(inValue) - int64_t(old));
	fNodes[fFirstLeaf + inIndex] = inValue;
	fSumsValid = false;
	return old != inValue;
}

bool VBinaryTreeSum::AddToLeaf(uint32_t inIndex, int64_t inDelta)
{
	if (inDelta == 0 || inIndex >= GetLeafCount())
		return false;
	size_t node = fFirstLeaf + inIndex;
	for (;;) {
		fNodes[node] = uint32_t(int64_t(fNodes[node]) + inDelta);
		if (node == 0)
			break;
		node = (node - 1) / 2;
	}
	return true;
}

void VBinaryTreeSum::AppendLeaf(uint32_t inValue, bool inUpdateNow)
{
	if (!inUpdateNow) {
		fNodes.push_back(inValue);
		fSumsValid = false;
		return;
	}
	// A tree with 7 internal nodes has room for 8 leaves; a ninth needs another level, which
	// Rebuild adds.
	assert(fSumsValid && GetLeafCount() + 1 <= fFirstLeaf + 1);
	// Entering as 0 keeps the sums true; AddToLeaf then carries the value up to the root.
	fNodes.push_back(0);
	AddToLeaf(GetLeafCount() - 1, inValue);
}

void VBinaryTreeSum::InsertLeaves(uint32_t inIndex, uint32_t inCount, uint32_t inValue, bool inRebuildNow)
{
	inIndex = std::min(inIndex, GetLeafCount());
	fNodes.insert(fNodes.begin() + fFirstLeaf + inIndex, inCount, inValue);
	fSumsValid = false;
	if (inRebuildNow)
		Rebuild();
}

void VBinaryTreeSum::EraseLeaves(uint32_t inIndex, uint32_t inCount, bool inRebuildNow)
{
	const uint32_t leaves = GetLeafCount();
	if (inIndex >= leaves)
		return;
	const uint32_t count = std::min(inCount, leaves - inIndex);
	auto first = fNodes.begin() + fFirstLeaf + inIndex;
	fNodes.erase(first, first + count);
	fSumsValid = false;
	if (inRebuildNow)
		Rebuild();
}

void VBinaryTreeSum::MoveLeaf(uint32_t inSource, uint32_t inDestination, bool)
{
	const uint32_t leaves = GetLeafCount();
	if (inSource >= leaves)
		return;
	const uint32_t value = fNodes[fFirstLeaf + inSource];
	const uint32_t destination = std::min(inDestination, leaves);
	fNodes.insert(fNodes.begin() + fFirstLeaf + destination, value);
	// An insertion at or before the source shifts it by one. Moving leaf 0 of A B C D to 3 gives A
	// B C A D, then B C A D.
	const uint32_t source = destination <= inSource ? inSource + 1 : inSource;
	fNodes.erase(fNodes.begin() + fFirstLeaf + source);
	fSumsValid = false;
	Rebuild();
}

void VBinaryTreeSum::SetLeafCount(uint32_t inCount, uint32_t inValue, bool inRebuildNow)
{
	const uint32_t leaves = GetLeafCount();
	if (inCount > leaves)
		fNodes.insert(fNodes.end(), inCount - leaves, inValue);
	else
		fNodes.erase(fNodes.begin() + fFirstLeaf + inCount, fNodes.end());
	fSumsValid = false;
	if (inRebuildNow)
		Rebuild();
}

void VBinaryTreeSum::Rebuild()
{
	if (fSumsValid)
		return;
	const uint32_t leaves = GetLeafCount();
	if (leaves <= 1) {
		fNodes.erase(fNodes.begin(), fNodes.begin() + fFirstLeaf);
		fFirstLeaf = 0;
		fSumsValid = true;
		return;
	}
	const uint32_t internal = uint32_t(PowerOfTwoAtLeast(leaves) - 1);
	if (fFirstLeaf < internal)
		fNodes.insert(fNodes.begin(), internal - fFirstLeaf, 0);
	else
		fNodes.erase(fNodes.begin(), fNodes.begin() + (fFirstLeaf - internal));
	fFirstLeaf = internal;
	// Counting down, both children are final before their parent is summed; places past the last
	// leaf count as 0.
	for (size_t k = internal; k-- > 0;)
		fNodes[k] = NodeOrZero(2 * k + 1) + NodeOrZero(2 * k + 2);
	fSumsValid = true;
}

uint32_t VBinaryTreeSum::GetPrefixSum(uint32_t inIndex) const
{
	if (!fSumsValid || inIndex >= GetLeafCount())
		return 0;
	uint32_t sum = 0;
	size_t node = fFirstLeaf + inIndex;
	// On the left edge of a level node + 1 is a power of two and nothing lies before. Leaves 5, 3,
	// 2 are stored as 10, 8, 2, 5, 3, 2: for leaf 2, node 5 climbs to node 2, adds the left
	// sibling 8 and stops at the root.
	while (!IsPowerOfTwo(node + 1)) {
		if (node % 2 == 0)
			sum += fNodes[node - 1];
		node = (node - 1) / 2;
	}
	return sum;
}

uint32_t VBinaryTreeSum::FindLeaf(uint32_t inPosition) const
{
	if (!fSumsValid || fNodes.empty())
		return 0;
	if (inPosition >= GetTotal())
		return GetLeafCount();
	size_t node = 0;
	uint32_t position = inPosition;
	while (node < fFirstLeaf) {
		const uint32_t left = NodeOrZero(2 * node + 1);
		// The strict comparison steps over leaves of size 0. With leaves 5, 3, 2, position 6 goes
		// left (6 < 8), then right with 1 remaining: leaf 1.
		if (position < left) {
			node = 2 * node + 1;
		} else {
			position -= left;
			node = 2 * node + 2;
		}
	}
	return uint32_t(node - fFirstLeaf);
}
