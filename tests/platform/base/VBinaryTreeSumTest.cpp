/*
 * Checks a tree that keeps sums over a row of 32-bit leaves, so that a position can be turned into
 * the leaf covering it and a leaf into the sum before it. Each test fills a tree, changes it, then
 * recomputes the sums from the leaves alone and compares them with the tree's answers. Changes
 * made without updating leave the sums stale until a rebuild, so validity is checked before the
 * sums are compared.
 */
#include "platform/base/VBinaryTreeSum.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace ulmo;

namespace {

void Fill(VBinaryTreeSum& ioTree, const std::vector<uint32_t>& inLeaves)
{
	for (uint32_t leaf : inLeaves)
		ioTree.AppendLeaf(leaf, false);
	// One rebuild after the last append computes the sums the callers go on to query.
	ioTree.Rebuild();
}

std::vector<uint32_t> Leaves(const VBinaryTreeSum& inTree)
{
	std::vector<uint32_t> leaves;
	// Reads leaf values only, so it also works while the sums are stale.
	for (uint32_t i = 0; i < inTree.GetLeafCount(); ++i)
		leaves.push_back(inTree.GetLeaf(i));
	return leaves;
}

// Every answer of a valid tree against sums worked out from its leaves.
void ExpectSumsOf(const VBinaryTreeSum& inTree)
{
	const std::vector<uint32_t> leaves = Leaves(inTree);
	// 64 bits wide, since a few 32-bit leaves can add up to more than 32 bits hold.
	uint64_t before = 0;
	for (uint32_t i = 0; i < leaves.size(); ++i) {
		EXPECT_EQ(inTree.GetPrefixSum(i), before) << "leaf " << i;
		// An empty leaf covers no position: in { 5, 0, 3 } leaf 1 starts at 5, but position 5
		// belongs to leaf 2.
		if (leaves[i] > 0) {
			EXPECT_EQ(inTree.FindLeaf(before), i) << "first position of leaf " << i;
			EXPECT_EQ(inTree.FindLeaf(before + leaves[i] - 1), i) << "last position of leaf " << i;
		}
		before += leaves[i];
	}
	EXPECT_EQ(inTree.GetTotal(), before);
	// The total is the first position past the last leaf; the answer is then the leaf count.
	EXPECT_EQ(inTree.FindLeaf(before), leaves.size());
}

} // namespace

TEST(VBinaryTreeSumTest, ShapesAndSearchesOfSmallTrees)
{
	struct Case {
		std::vector<uint32_t> fLeaves;
		uint32_t fInternal;
		std::vector<std::pair<uint64_t, uint32_t>> fFinds;
	};
	const Case cases[] = {
		{ {}, 0, { { 0, 0 }, { 5, 0 } } },
		{ { 30 }, 0, { { 0, 0 }, { 29, 0 }, { 30, 1 }, { 99, 1 } } },
		{ { 5, 0, 3 }, 3, { { 4, 0 }, { 5, 2 }, { 7, 2 }, { 8, 3 } } },
		{ { 1, 2 }, 1, { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 } } },
		{ { 1, 1, 1, 1 }, 3, { { 3, 3 }, { 4, 4 } } },
		{ { 2, 2, 2, 2, 2 }, 7, { { 8, 4 }, { 9, 4 }, { 10, 5 } } },
		{ { 0, 0, 7 }, 3, { { 0, 2 }, { 6, 2 }, { 7, 3 } } },
	};
	for (const Case& c : cases) {
		VBinaryTreeSum tree;
		Fill(tree, c.fLeaves);
		SCOPED_TRACE(testing::PrintToString(c.fLeaves));
		EXPECT_EQ(tree.GetLeafCount(), c.fLeaves.size());
		// Inner nodes number one less than the leaf count rounded up to a power of two: 5 leaves
		// take 8 places, hence 7.
		EXPECT_EQ(tree.GetFirstLeaf(), c.fInternal);
		EXPECT_EQ(tree.GetLeaf(uint32_t(c.fLeaves.size())), 0u);
		for (const auto& [position, leaf] : c.fFinds)
			EXPECT_EQ(tree.FindLeaf(position), leaf) << "position " << position;
		ExpectSumsOf(tree);
	}
}

TEST(VBinaryTreeSumTest, UpdatesKeepOrSpoilTheSums)
{
	VBinaryTreeSum tree;
	Fill(tree, { 10, 20, 30 });
	EXPECT_TRUE(tree.SetLeaf(1, 25, true));
	EXPECT_TRUE(tree.AreSumsValid());
	EXPECT_EQ(tree.GetTotal(), 65u);
	// False means nothing changed: here the value is the same, next the index is past the last
	// leaf.
	EXPECT_FALSE(tree.SetLeaf(1, 25, true));
	EXPECT_FALSE(tree.SetLeaf(3, 1, true));
	ExpectSumsOf(tree);

	// A leaf never goes below 0; its ancestors take only what it lost.
	EXPECT_TRUE(tree.AddToLeaf(0, -1000));
	EXPECT_EQ(tree.GetLeaf(0), 0u);
	EXPECT_EQ(tree.GetTotal(), 55u);
	EXPECT_FALSE(tree.AddToLeaf(0, -1));
	EXPECT_FALSE(tree.AddToLeaf(2, 0));
	ExpectSumsOf(tree);

	// Overwritten without update: the searches answer 0 until the rebuild.
	EXPECT_TRUE(tree.SetLeaf(2, 5, false));
	EXPECT_FALSE(tree.AreSumsValid());
	// With valid sums this would be 25 and the next search would give leaf 2, so the zeros show
	// that stale sums are not used.
	EXPECT_EQ(tree.GetPrefixSum(2), 0u);
	EXPECT_EQ(tree.FindLeaf(26), 0u);
	EXPECT_EQ(tree.GetLeaf(2), 5u);
	tree.Rebuild();
	EXPECT_EQ(tree.GetTotal(), 30u);
	ExpectSumsOf(tree);

	// Appending with update while there is room keeps the sums valid: 3 leaves have room for
	// a fourth, 4 have none for a fifth.
	tree.AppendLeaf(7, true);
	EXPECT_TRUE(tree.AreSumsValid());
	EXPECT_EQ(tree.GetTotal(), 37u);
	ExpectSumsOf(tree);
	tree.AppendLeaf(8, true);
	EXPECT_FALSE(tree.AreSumsValid());
	// The fifth leaf is stored even though its sums must wait for the rebuild.
	EXPECT_EQ(Leaves(tree), (std::vector<uint32_t>{ 0, 25, 5, 7, 8 }));
	tree.Rebuild();
	EXPECT_EQ(tree.GetFirstLeaf(), 7u);
	ExpectSumsOf(tree);

	tree.Clear();
	EXPECT_TRUE(tree.AreSumsValid());
	EXPECT_EQ(tree.GetLeafCount(), 0u);
	tree.AppendLeaf(4, true);
	EXPECT_TRUE(tree.AreSumsValid());
	EXPECT_EQ(tree.GetTotal(), 4u);
}

TEST(VBinaryTreeSumTest, LeavesInsertedErasedAndMoved)
{
	struct Case {
		const char* fName;
		void (*fChange)(VBinaryTreeSum&);
		std::vector<uint32_t> fLeaves;
	};
	// Inserting at the leaf count appends, beyond it does nothing. A move's target is an index
	// before the leaf is taken out: 0 to 3 puts it ahead of the old leaf 3.
	const Case cases[] = {
		{ "insert at the front", [](VBinaryTreeSum& t) { t.InsertLeaves(0, 2, 9, true); }, { 9, 9, 1, 2, 3, 4 } },
		{ "insert appended", [](VBinaryTreeSum& t) { t.InsertLeaves(4, 1, 5, true); }, { 1, 2, 3, 4, 5 } },
		{ "insert past the end", [](VBinaryTreeSum& t) { t.InsertLeaves(5, 1, 5, true); }, { 1, 2, 3, 4 } },
		{ "erase one", [](VBinaryTreeSum& t) { t.EraseLeaves(1, 1, true); }, { 1, 3, 4 } },
		{ "erase past the last", [](VBinaryTreeSum& t) { t.EraseLeaves(2, 10, true); }, { 1, 2 } },
		{ "erase nothing", [](VBinaryTreeSum& t) { t.EraseLeaves(4, 1, true); }, { 1, 2, 3, 4 } },
		{ "move 0 to 3", [](VBinaryTreeSum& t) { t.MoveLeaf(0, 3, false); }, { 2, 3, 1, 4 } },
		{ "move 3 to 0", [](VBinaryTreeSum& t) { t.MoveLeaf(3, 0, false); }, { 4, 1, 2, 3 } },
		{ "move past the end", [](VBinaryTreeSum& t) { t.MoveLeaf(1, 9, false); }, { 1, 3, 4, 2 } },
		{ "count raised", [](VBinaryTreeSum& t) { t.SetLeafCount(6, 7, true); }, { 1, 2, 3, 4, 7, 7 } },
		{ "count lowered", [](VBinaryTreeSum& t) { t.SetLeafCount(1, 7, true); }, { 1 } },
		{ "count 0", [](VBinaryTreeSum& t) { t.SetLeafCount(0, 7, true); }, {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		VBinaryTreeSum tree;
		Fill(tree, { 1, 2, 3, 4 });
		c.fChange(tree);
		// Holds for the moves too, although they pass false.
		EXPECT_TRUE(tree.AreSumsValid());
		EXPECT_EQ(Leaves(tree), c.fLeaves);
		ExpectSumsOf(tree);
	}
	// Without rebuild-now the change waits for Rebuild.
	VBinaryTreeSum tree;
	Fill(tree, { 1, 2, 3, 4 });
	tree.InsertLeaves(0, 1, 5, false);
	EXPECT_FALSE(tree.AreSumsValid());
	EXPECT_EQ(tree.FindLeaf(1), 0u);
	tree.Rebuild();
	EXPECT_EQ(tree.GetTotal(), 15u);
}

TEST(VBinaryTreeSumTest, SumsBeyondThirtyTwoBitsStayExact)
{
	// A million leaves of 3,000 and a few of the largest 32-bit size.
	VBinaryTreeSum tree;
	const uint32_t count = 1'000'000;
	tree.SetLeafCount(count, 3000, true);
	EXPECT_EQ(tree.GetTotal(), uint64_t(count) * 3000);
	EXPECT_EQ(tree.GetPrefixSum(count - 1), uint64_t(count - 1) * 3000);
	EXPECT_EQ(tree.FindLeaf(uint64_t(999'999) * 3000 + 2999), count - 1);
	// The product, 4,500,000,000, needs the 64-bit cast; half of it is where leaf 750,000 starts.
	EXPECT_EQ(tree.FindLeaf(uint64_t(1'500'000) * 3000 / 2), 750'000u);
	EXPECT_TRUE(tree.SetLeaf(10, UINT32_MAX, true));
	// 2,999,997,000 + 4,294,967,295 is 7,294,964,295, past what 32 bits hold.
	EXPECT_EQ(tree.GetTotal(), uint64_t(count - 1) * 3000 + UINT32_MAX);
	EXPECT_EQ(tree.GetPrefixSum(11), uint64_t(10) * 3000 + UINT32_MAX);
	EXPECT_EQ(tree.FindLeaf(uint64_t(10) * 3000 + UINT32_MAX), 11u);
	// The leaf is already at the 32-bit maximum, so there is nothing to add.
	EXPECT_FALSE(tree.AddToLeaf(10, 1));
}
