// The sum tree under list box row heights: totals, prefix sums and position searches kept
// by the tree, also across inserts, moves and leaves of zero.

#include "widgets/VBinaryTreeSum.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Appends without keeping the sums and builds them once at the end, so Rebuild has to come before
// the first question to the tree.
VBinaryTreeSum TreeOf(const std::vector<uint32_t>& inLeaves)
{
	VBinaryTreeSum tree;
	for (uint32_t leaf : inLeaves)
		tree.AppendLeaf(leaf, false);
	tree.Rebuild();
	return tree;
}

// Every leaf's prefix sum and every position's leaf against a plain walk of the leaves.
void ExpectConsistent(const VBinaryTreeSum& inTree, const std::vector<uint32_t>& inLeaves)
{
	// A failed assertion leaves only this helper, before the loop can index leaves the tree
	// doesn't have; the calling test goes on.
	ASSERT_EQ(inTree.GetLeafCount(), inLeaves.size());
	uint32_t before = 0;
	for (uint32_t i = 0; i < inLeaves.size(); ++i) {
		EXPECT_EQ(inTree.GetLeaf(i), inLeaves[i]) << i;
		EXPECT_EQ(inTree.GetPrefixSum(i), before) << i;
		// A leaf covers the positions from its prefix sum up to the next one. With 5, 0, 3,
		// positions 0 to 4 give leaf 0 and 5 to 7 give leaf 2, while position 8, the total, gives
		// the leaf count 3.
		for (uint32_t p = before; p < before + inLeaves[i]; ++p)
			EXPECT_EQ(inTree.FindLeaf(p), i) << "position " << p;
		before += inLeaves[i];
	}
	EXPECT_EQ(inTree.GetTotal(), before);
	EXPECT_EQ(inTree.FindLeaf(before), inLeaves.size()) << "past the total";
}

} // namespace

TEST(VBinaryTreeSum, PrefixSumsAndSearchesOverEveryShape)
{
	ExpectConsistent(TreeOf({ 5, 0, 3 }), { 5, 0, 3 });
	EXPECT_EQ(TreeOf({ 5, 0, 3 }).FindLeaf(5), 2u) << "a leaf of zero covers nothing";
	// The counts cover the empty tree, powers of two and one past them.
	for (uint32_t count : { 0u, 1u, 2u, 4u, 5u, 8u, 9u, 17u }) {
		std::vector<uint32_t> leaves(count);
		std::iota(leaves.begin(), leaves.end(), 1);
		ExpectConsistent(TreeOf(leaves), leaves);
	}
}

TEST(VBinaryTreeSum, ChangesKeepOrMarkTheSums)
{
	VBinaryTreeSum tree = TreeOf({ 4, 4, 4 });
	EXPECT_TRUE(tree.SetLeaf(1, 10, true));
	EXPECT_TRUE(tree.AreSumsValid());
	ExpectConsistent(tree, { 4, 10, 4 });
	EXPECT_FALSE(tree.SetLeaf(1, 10, true)) << "no change";
	EXPECT_FALSE(tree.SetLeaf(3, 1, true)) << "past the last leaf";
	EXPECT_TRUE(tree.SetLeaf(0, 1, false));
	EXPECT_FALSE(tree.AreSumsValid());
	// Up-to-date sums would give 1 + 10 = 11 here.
	EXPECT_EQ(tree.GetPrefixSum(2), 0u) << "no answer from sums out of date";
	tree.Rebuild();
	ExpectConsistent(tree, { 1, 10, 4 });
	tree.AppendLeaf(6, true);
	ExpectConsistent(tree, { 1, 10, 4, 6 });
	tree.InsertLeaves(1, 2, 7, true);
	ExpectConsistent(tree, { 1, 7, 7, 10, 4, 6 });
	// Only two leaves remain from index 4, so the count of 9 is cut to them.
	tree.EraseLeaves(4, 9, true);
	ExpectConsistent(tree, { 1, 7, 7, 10 });
	// The destination counts in the old order: leaf 0 lands before the one that was at 3, thus at
	// index 2.
	tree.MoveLeaf(0, 3, false);
	ExpectConsistent(tree, { 7, 7, 1, 10 });
	tree.MoveLeaf(3, 0, false);
	ExpectConsistent(tree, { 10, 7, 7, 1 });
	tree.SetLeafCount(1, 0, true);
	ExpectConsistent(tree, { 10 });
	tree.SetLeafCount(3, 2, true);
	ExpectConsistent(tree, { 10, 2, 2 });
	tree.Clear();
	ExpectConsistent(tree, {});
}
