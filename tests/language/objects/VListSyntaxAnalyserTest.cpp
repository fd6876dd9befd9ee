/*
 * Checks how one line of command syntax becomes a binary buffer, for grammar (VMakeGRAM) and for
 * syntax (VMakeSYNT). A line reads as result, arrow, name, theme number and parameters, with
 * colons between the last three. AnalyseGrammar below unpacks a grammar buffer into nodes, so that
 * the tests can follow their links by number; syntax buffers are read at fixed offsets instead.
 * The last tests run the whole shipped grammar and a small text stream through the same analysers.
 */
#include "language/objects/VListSyntaxAnalyser.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// An unpacked node. fAlt and fNext are node numbers that start at 1, with 255 for no link; fLoop
// uses kNoLoopLink for that. In fNodes, node number n is therefore at index n - 1.
struct GrammarNode {
	uint16_t fCode;
	uBYTE fAlt;
	uBYTE fNext;
	uint16_t fLoop;
	uBYTE fFlags;
};

struct Grammar {
	int16_t fCount = 0;
	int16_t fResult = 0;
	int16_t fArray = 0;
	std::vector<GrammarNode> fNodes;
};

// Reads the three 16-bit header fields, then fCount nodes. The checks are EXPECT because gtest's
// ASSERT macros can't be used in a function that returns a value.
Grammar AnalyseGrammar(const char* inLine)
{
	VMakeGRAM analyser;
	VSyntaxBuffer buffer;
	EXPECT_TRUE(analyser.AnalyseGrammar(ulmo::VString(inLine), buffer));
	const uBYTE* p = static_cast<const uBYTE*>(buffer.GetDataPtr());
	Grammar g;
	std::memcpy(&g.fCount, p, 2);
	std::memcpy(&g.fResult, p + 2, 2);
	std::memcpy(&g.fArray, p + 4, 2);
	EXPECT_EQ(buffer.GetDataSize(), size_t(kGrammarHeaderSize + kGrammarNodeSize * g.fCount));
	for (int i = 0; i < g.fCount; ++i) {
		const uBYTE* n = p + kGrammarHeaderSize + kGrammarNodeSize * i;
		// The fields are copied one by one from their offsets in the buffer, since the compiler
		// may lay out GrammarNode differently from the packed bytes.
		GrammarNode node;
		std::memcpy(&node.fCode, n, 2);
		node.fAlt = n[2];
		node.fNext = n[3];
		std::memcpy(&node.fLoop, n + 4, 2);
		node.fFlags = n[6];
		g.fNodes.push_back(node);
	}
	return g;
}

} // namespace

TEST(SyntaxLines, GrammarBuffers)
{
	Grammar none = AnalyseGrammar("o <== _Qz_Dump menu bar : 0");
	EXPECT_EQ(none.fCount, 0);
	EXPECT_EQ(none.fResult, 56);

	// The mark ' makes a parameter optional. The first L links to node 2 but carries no mandatory
	// flag, because all that follows it may be left out.
	Grammar wait = AnalyseGrammar("L <== _Qz_WAIT FOR EXTERNAL PROCESS : 59 : L ; L'");
	ASSERT_EQ(wait.fCount, 2);
	EXPECT_EQ(wait.fResult, 4);
	EXPECT_EQ(wait.fNodes[0].fCode, 6);
	EXPECT_EQ(wait.fNodes[0].fNext, 2);
	EXPECT_EQ(wait.fNodes[0].fAlt, 255);
	EXPECT_EQ(wait.fNodes[0].fFlags & kGrammarMandatoryFollows, 0);
	EXPECT_EQ(wait.fNodes[1].fFlags & kGrammarOptional, kGrammarOptional);
	EXPECT_EQ(wait.fNodes[1].fNext, 255);
	EXPECT_EQ(wait.fNodes[1].fLoop, kNoLoopLink);

	// The bar gives an alternative: X is node 1 and its fAlt leads to node 2, the first of the
	// group. Inside the group, v' goes on to node 3.
	Grammar leaks = AnalyseGrammar("S <== _Qz_Get memory leaks : 1 : X | (v' ; *')");
	ASSERT_EQ(leaks.fCount, 3);
	EXPECT_EQ(leaks.fNodes[0].fCode, 34);
	EXPECT_EQ(leaks.fNodes[0].fAlt, 2);
	EXPECT_EQ(leaks.fNodes[1].fNext, 3);

	Grammar tests = AnalyseGrammar("B <== _Qz Run Tests : 0 : a; {a}");
	ASSERT_EQ(tests.fCount, 2);
	// A group of one node is both its first (1) and its last (2), hence 3, and it loops back to
	// itself, node 2. A repeated group doesn't count as mandatory for the node before it.
	EXPECT_EQ(tests.fNodes[1].fFlags & kGrammarPlaceMask, 3);
	EXPECT_EQ(tests.fNodes[1].fFlags & kGrammarRepeatStart, kGrammarRepeatStart);
	EXPECT_EQ(tests.fNodes[1].fLoop, 2);
	EXPECT_EQ(tests.fNodes[0].fFlags & kGrammarMandatoryFollows, 0);

	// A mandatory parameter after the first; the non-value mark clears the value bit.
	Grammar substring = AnalyseGrammar("a <== text_substring : 3 : a ; L\" ; L'");
	EXPECT_EQ(substring.fResult, 14);
	EXPECT_EQ(substring.fNodes[0].fFlags & kGrammarMandatoryFollows, kGrammarMandatoryFollows);
	// Only the optional L' comes after node 2, so its mandatory flag is clear as well.
	EXPECT_EQ(substring.fNodes[1].fFlags & (kGrammarMandatoryFollows | kGrammarValue), 0);
	EXPECT_EQ(substring.fNodes[0].fFlags & kGrammarValue, kGrammarValue);

	// A repeated group of two: the first leaves through its exit, the last loops back.
	Grammar pairs = AnalyseGrammar("o <== object_new : 8 : { a ; e } // a comment : 5");
	// The text after // adds no node, although it contains a colon.
	ASSERT_EQ(pairs.fCount, 2);
	EXPECT_EQ(pairs.fNodes[0].fFlags & (kGrammarPlaceMask | kGrammarRepeatStart), 1 | kGrammarRepeatStart);
	EXPECT_EQ(pairs.fNodes[0].fLoop, 3); // the exit: the node after the group, here past the end
	EXPECT_EQ(pairs.fNodes[1].fFlags & kGrammarPlaceMask, 2);
	EXPECT_EQ(pairs.fNodes[1].fLoop, 1);

	// The digits after the result letter go to fArray, and the result code becomes 13 where a bare
	// a gives 14. Each two-character sign makes a single node.
	Grammar array = AnalyseGrammar("a12 <== array_thing : 2 : >= ; +- ; ><");
	EXPECT_EQ(array.fResult, 13);
	EXPECT_EQ(array.fArray, 12);
	ASSERT_EQ(array.fCount, 3);
	EXPECT_EQ(array.fNodes[0].fCode, 42);
	EXPECT_EQ(array.fNodes[1].fCode, 48);
	EXPECT_EQ(array.fNodes[2].fCode, 49);

	// A line without an arrow still gets a result code, 2.
	EXPECT_EQ(AnalyseGrammar("print_page_break : 47 : X | * | E").fResult, 2);
}

TEST(SyntaxLines, SyntaxBuffersNamesAndThemes)
{
	VMakeSYNT analyser;
	VSyntaxBuffer buffer;
	ulmo::VString name;
	int32_t theme = -1;
	ASSERT_TRUE(analyser.AnalyseSyntax("o <== _Qz_Dump menu bar : 0", buffer, name, theme));
	EXPECT_EQ(name.ToUTF8(), "_Qz_Dump menu bar");
	EXPECT_EQ(theme, 0);
	// Without parameters the buffer is the header alone.
	EXPECT_EQ(buffer.GetDataSize(), size_t(kSyntaxHeaderSize));

	ASSERT_TRUE(analyser.AnalyseSyntax("L <== text_find : 3 : a ; a ; L' ; v' ; *'", buffer, name, theme));
	EXPECT_EQ(name.ToUTF8(), "text_find");
	EXPECT_EQ(theme, 3);
	ASSERT_EQ(buffer.GetDataSize(), size_t(kSyntaxHeaderSize + 5 * kSyntaxNodeSize));
	const uBYTE* p = static_cast<const uBYTE*>(buffer.GetDataPtr());
	const uBYTE* third = p + kSyntaxHeaderSize + 2 * kSyntaxNodeSize;
	EXPECT_EQ(third[0], 1); // "L"
	EXPECT_EQ(third[4], 1); // optional
	// The link to the next node is a signed 16-bit value at offset 8 of a syntax node, and the
	// last node has -1 there, not the 255 of grammar nodes.
	int16_t next = 0;
	std::memcpy(&next, p + kSyntaxHeaderSize + 4 * kSyntaxNodeSize + 8, 2);
	EXPECT_EQ(next, -1);

	// A name that starts with @ comes back empty, but the theme is still read.
	ASSERT_TRUE(analyser.AnalyseSyntax("@hidden thing : 4 : a", buffer, name, theme));
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_EQ(theme, 4);

	// A line of 300 characters is cut to 255 bytes first.
	std::string longLine = "a <== " + std::string(294, 'n');
	ASSERT_TRUE(analyser.AnalyseSyntax(ulmo::VString(std::string_view(longLine)), buffer, name, theme));
	// "a <== " takes 6 of the 255 bytes, which leaves 249 of the 294 letters for the name.
	EXPECT_EQ(name.GetLength(), 255 - 6);

	// Nesting past ten levels ends the items without harm.
	ASSERT_TRUE(analyser.AnalyseSyntax("x : 1 : ((((((((((((a))))))))))))", buffer, name, theme));
}

// Every line of the shipped grammar gives links that stay inside its nodes.
TEST(SyntaxLines, ShippedGrammarLinksStayInside)
{
	const char* env = std::getenv("QZ_SHARE_DIR");
	// The environment variable wins when it is set and not empty; otherwise the directory fixed at
	// build time is used.
	std::ifstream in(std::filesystem::path(env && *env ? env : QZ_SOURCE_SHARE_DIR) / "gram.qzsyntax");
	ASSERT_TRUE(in);
	std::string line;
	int lines = 0;
	while (std::getline(in, line)) {
		++lines;
		Grammar g = AnalyseGrammar(line.c_str());
		for (const GrammarNode& n : g.fNodes) {
			EXPECT_TRUE(n.fAlt == 255 || (n.fAlt >= 1 && n.fAlt <= g.fCount)) << line;
			EXPECT_TRUE(n.fNext == 255 || (n.fNext >= 1 && n.fNext <= g.fCount)) << line;
			// fLoop may also be fCount + 1: a repeated group that ends the line has its exit just
			// past the last node.
			EXPECT_TRUE(n.fLoop == kNoLoopLink || (n.fLoop >= 1 && n.fLoop <= g.fCount + 1)) << line;
		}
	}
	// Without this check a nearly empty file would pass, as the loop would have little to test.
	EXPECT_GT(lines, 1000);
}

TEST(SyntaxLines, FilesFromAStream)
{
	// The line ends are mixed on purpose: \r\n and \n\r each count as one end, as do a lone \n and
	// a lone \r. That makes five lines, the second of them empty.
	const char text[] = "L <== text_length : 3 : a\r\n\nalert_show : 29 : a ; a'\n\r@hidden : 1 : X\rlast : 2";
	ulmo::VConstPtrStream stream(text, sizeof(text) - 1);
	ASSERT_EQ(stream.OpenReading(), ulmo::VE_OK);
	VMakeSYNT syntax(&stream);
	std::vector<VListSyntaxAnalyser::Entry> entries;
	VSyntaxBuffer buffer;
	ASSERT_TRUE(syntax.AnalyseSyntaxFile(entries, { { 5, ulmo::VString("renamed : 7 : L") } }, buffer));
	ASSERT_EQ(entries.size(), 4u);
	EXPECT_EQ(entries[0].fName.ToUTF8(), "text_length");
	EXPECT_EQ(entries[1].fName.ToUTF8(), "alert_show");
	EXPECT_EQ(entries[1].fTheme, 29);
	EXPECT_TRUE(entries[2].fName.IsEmpty());
	EXPECT_EQ(entries[3].fName.ToUTF8(), "renamed");
	const uBYTE* p = static_cast<const uBYTE*>(buffer.GetDataPtr());
	// The buffer starts with a 32-bit count and then one 32-bit offset per entry. With 4 entries
	// that is 4 + 4 * 4 = 20 bytes, where the first entry's buffer begins.
	int32_t count = 0, second = 0, third = 0;
	std::memcpy(&count, p, 4);
	std::memcpy(&second, p + 8, 4);
	std::memcpy(&third, p + 12, 4);
	EXPECT_EQ(count, 4);
	EXPECT_EQ(second - 20, kSyntaxHeaderSize + kSyntaxNodeSize); // after the first buffer (one node)
	EXPECT_EQ(third - second, kSyntaxHeaderSize + 2 * kSyntaxNodeSize);
	(void)stream.CloseReading(); // the reader ran into the end: that is the error it answers

	ulmo::VConstPtrStream again(text, sizeof(text) - 1);
	ASSERT_EQ(again.OpenReading(), ulmo::VE_OK);
	VMakeGRAM grammar(&again);
	ASSERT_TRUE(grammar.AnalyseGrammarFile({}, buffer));
	p = static_cast<const uBYTE*>(buffer.GetDataPtr());
	int16_t lines = 0;
	std::memcpy(&lines, p + 2, 2);
	EXPECT_EQ(p[0], 0);
	EXPECT_EQ(lines, 5); // the empty line counts and has no nodes
	EXPECT_EQ(buffer.GetDataSize(), size_t(4 + 5 * kGrammarHeaderSize + (1 + 2 + 1 + 0) * kGrammarNodeSize));
	(void)again.CloseReading(); // the reader ran into the end: that is the error it answers
}
