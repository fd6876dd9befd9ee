// Signature strings analysed into the syntax and grammar buffers the catalogue keeps: byte
// dumps of the documented example lines, lines that are no command, the 255-byte cut and
// nesting limits.

#include "language/registry/CommandSignature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulmo::VString;

namespace {

std::vector<int> Bytes(const VSyntaxBuffer& inBuffer)
{
	const auto* p = static_cast<const uBYTE*>(inBuffer.GetDataPtr());
	return std::vector<int>(p, p + inBuffer.GetDataSize());
}

// Buffers are native-endian 16-bit fields; the dumps below are little-endian.
bool LittleEndian()
{
	uint16_t one = 1;
	return *reinterpret_cast<const uBYTE*>(&one) == 1;
}

} // namespace

TEST(CommandSignature, ExampleLinesGiveTheirBuffers)
{
	if (!LittleEndian())
		GTEST_SKIP() << "dumps are written for little-endian machines";
	struct Case {
		const char* fLine;
		const char* fName;
		int32_t fTheme;
		std::vector<int> fGrammar;
		std::vector<int> fSyntax;
	};
	const Case cases[] = {
		// One expression, then a repeated group of one expression: the second node is the
		// group's only item (place 3, group start 0x10) and loops to itself; nothing
		// mandatory follows the first.
		{ "j <== push : 1 : E ; { E }", "push", 1,
			{ 2, 0, 57, 0, 0, 0,
				36, 0, 255, 2, 0xAA, 0xAA, 0x40, 0,
				36, 0, 255, 255, 2, 0, 0x53, 0 },
			{ 2, 0, 0, 0,
				11, 0, 0xFF, 0xFF, 0, 0, 1, 0, 2, 0, 0xAA, 0xAA,
				11, 0, 0xFF, 0xFF, 0, 3, 1, 0, 0xFF, 0xFF, 2, 0 } },
		// No result (kind 2); a boolean, then an optional "*" (0x80).
		{ "_Qz_CHECK MEMORY LEAKS : 1 : B; *'", "_Qz_CHECK MEMORY LEAKS", 1,
			{ 2, 0, 2, 0, 0, 0,
				10, 0, 255, 2, 0xAA, 0xAA, 0x40, 0,
				39, 0, 255, 255, 0xAA, 0xAA, 0xC0, 0 },
			{ 2, 0, 0, 0,
				6, 0, 0xFF, 0xFF, 0, 0, 1, 0, 2, 0, 0xAA, 0xAA,
				23, 0, 0xFF, 0xFF, 1, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA } },
		// A group "* ; a" with the alternative Y: after "*" the text is still required (0x20).
		{ "o <==_Qz_Dump LBColumn Display : 0 : ( * ; a ) | Y", "_Qz_Dump LBColumn Display", 0,
			{ 3, 0, 56, 0, 0, 0,
				39, 0, 3, 2, 0xAA, 0xAA, 0x60, 0,
				14, 0, 3, 255, 0xAA, 0xAA, 0x40, 0,
				38, 0, 255, 255, 0xAA, 0xAA, 0x40, 0 },
			{ 3, 0, 0, 0,
				23, 0, 3, 0, 0, 0, 1, 0, 2, 0, 0xAA, 0xAA,
				3, 0, 3, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA,
				16, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA } },
		// A theme and no parameters; "L" gives result kind 4.
		{ "L <== _Qz Count VMenuBar : 67 ", "_Qz Count VMenuBar", 67, { 0, 0, 4, 0, 0, 0 }, { 0, 0, 0, 0 } },
		// A text result with a length; a double quote clears the second mark (0x40).
		{ "a12 <== text_pad : 3 : a\" ; L // the rest : is ignored", "text_pad", 3,
			{ 2, 0, 13, 0, 12, 0,
				14, 0, 255, 2, 0xAA, 0xAA, 0x20, 0,
				6, 0, 255, 255, 0xAA, 0xAA, 0x40, 0 },
			{ 2, 0, 0, 0,
				3, 0, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0xAA, 0xAA,
				1, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA } },
		// A name beginning with "@" is no name, but the command keeps its theme and syntax.
		{ "@hidden : 5 : >= ; +-", "", 5,
			{ 2, 0, 2, 0, 0, 0,
				42, 0, 255, 2, 0xAA, 0xAA, 0x60, 0,
				48, 0, 255, 255, 0xAA, 0xAA, 0x40, 0 },
			{ 2, 0, 0, 0,
				26, 0, 0xFF, 0xFF, 0, 0, 1, 0, 2, 0, 0xAA, 0xAA,
				32, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fLine);
		CommandSignature signature;
		ASSERT_TRUE(AnalyseCommandSignature(VString(c.fLine), signature));
		EXPECT_EQ(signature.fName.ToUTF8(), c.fName);
		EXPECT_EQ(signature.fTheme, c.fTheme);
		EXPECT_EQ(Bytes(signature.fGrammar), c.fGrammar);
		EXPECT_EQ(Bytes(signature.fSyntax), c.fSyntax);
	}
}

TEST(CommandSignature, BlankAndCommentLinesAreNoCommand)
{
	for (const char* line : { "", "    ", "// a note : 3 : L", "  \t // x" }) {
		CommandSignature signature;
		signature.fName = "stale";
		EXPECT_FALSE(AnalyseCommandSignature(VString(line), signature)) << line;
		EXPECT_TRUE(signature.fName.IsEmpty()) << line;
		EXPECT_EQ(signature.fTheme, 0) << line;
		EXPECT_EQ(Bytes(signature.fSyntax), (std::vector<int>{ 0, 0, 0, 0 })) << line;
		EXPECT_EQ(signature.fGrammar.GetDataSize(), 0u) << line;
	}
}

TEST(CommandSignature, LongLinesAreCutTo255Bytes)
{
	// 8 + 247 bytes of "L;L;...L" reach byte 255; what follows would add texts.
	std::string line = "x : 1 : ";
	for (int i = 0; i < 123; ++i)
		line += "L;";
	line += "L";
	ASSERT_EQ(line.size(), 255u);
	line += ";a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a;a";
	ASSERT_GE(line.size(), 300u);
	CommandSignature signature;
	ASSERT_TRUE(AnalyseCommandSignature(VString(std::string_view(line)), signature));
	ASSERT_EQ(GetSyntaxNodeCount(signature.fSyntax), 124);
	ASSERT_EQ(GetGrammarNodeCount(signature.fGrammar), 124);
	const auto* nodes = static_cast<const uBYTE*>(signature.fGrammar.GetDataPtr()) + kGrammarHeaderSize;
	for (int i = 0; i < 124; ++i)
		EXPECT_EQ(nodes[i * kGrammarNodeSize], 6) << "node " << i + 1;

	// A name longer than the cut ends at byte 255.
	CommandSignature named;
	ASSERT_TRUE(AnalyseCommandSignature(VString(std::string_view("a <== " + std::string(300, 'n'))), named));
	EXPECT_EQ(named.fName.GetLength(), 249);
}

TEST(CommandSignature, NestingPastTenLevelsIsRefused)
{
	struct Case {
		int fDepth;
		char fOpen;
		char fClose;
		int16_t fNodes; // the innermost item, or nothing when refused
	};
	const Case cases[] = {
		{ 10, '(', ')', 1 },
		{ 11, '(', ')', 0 },
		{ 40, '(', ')', 0 },
		{ 10, '{', '}', 1 },
		{ 11, '{', '}', 0 },
		{ 120, '{', '}', 0 },
	};
	for (const Case& c : cases) {
		std::string line = "deep : 1 : " + std::string(size_t(c.fDepth), c.fOpen) + "a" + std::string(size_t(c.fDepth), c.fClose);
		SCOPED_TRACE(line);
		CommandSignature signature;
		ASSERT_TRUE(AnalyseCommandSignature(VString(std::string_view(line)), signature));
		EXPECT_EQ(signature.fName.ToUTF8(), "deep");
		EXPECT_EQ(GetSyntaxNodeCount(signature.fSyntax), c.fNodes);
		EXPECT_EQ(GetGrammarNodeCount(signature.fGrammar), c.fNodes);
	}
	// Items before the refused group stay.
	CommandSignature partial;
	ASSERT_TRUE(AnalyseCommandSignature(VString("x : 1 : L ; ((((((((((((a))))))))))))"), partial));
	EXPECT_EQ(GetGrammarNodeCount(partial.fGrammar), 1);
}
