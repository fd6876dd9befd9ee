/*
 * Checks how the operators treat texts in the two modes of the process: Mac mode, with short fixed
 * texts (text24) and handles (text2), and Unicode mode (text33). The tables cover concatenation,
 * comparison with the @ wildcard, word search through % and repetition through *. Two tests call
 * ApplyOperator themselves because they look inside the result cell, at its handle and stored
 * length. The same pair of operands can give different kinds in the two modes, so each table is
 * tied to the context it is run with.
 */
#include "OperatorsFixture.h"

#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "runtime/text/MacText.h"

namespace {

class OperatorsTexts : public ::testing::Test {
protected:
	// The constructor argument is the Unicode mode. Both processes live side by side, so one test
	// can run the same operation under either, as the repetition test does.
	OperatorTestProcess fMac{ false };
	OperatorTestProcess fUnicode{ true };
};

TEST_F(OperatorsTexts, MacConcatenationKeepsFixedTextsShortAndCutsHandles)
{
	// The two texts of 200 make 400 bytes, well past the 255 that a fixed text can hold, so their
	// sum has to move to a handle.
	std::string a200(200, 'a'), b200(200, 'b');
	std::string text31990(31990, 'x');
	// The limits are tested from both sides: 100 + 155 is exactly 255 and stays fixed, while 31990
	// + 16 would be 32006, so only the first 10 bytes of the right text survive the cut at 32000.
	// An operator that texts lack gives error 13; a text paired with a date or boolean gives error
	// 15.
	ExpectCases({
					{ Fixed("abc"), OpPlus, Fixed("def"), "text24 abcdef", "two fixed texts stay fixed" },
					{ Fixed(std::string(100, 'a')), OpPlus, Fixed(std::string(155, 'b')), "text24 " + std::string(100, 'a') + std::string(155, 'b'), "255 bytes still fit" },
					{ Fixed(a200), OpPlus, Fixed(b200), "text2 " + a200 + b200, "256 bytes or more give a handle" },
					{ MacHandle("ab"), OpPlus, Fixed("cd"), "text2 abcd", "" },
					{ Fixed("ab"), OpPlus, MacHandle(""), "text2 ab", "an empty handle" },
					{ Unicode("ab"), OpPlus, Fixed("cd"), "text2 abcd", "Unicode operands become Mac text" },
					{ MacHandle(text31990), OpPlus, Fixed("0123456789abcdef"), "text2 " + text31990 + "0123456789", "cut at 32000 bytes" },
					{ Fixed("abc"), OpMinus, Fixed("b"), "error 13", "" },
					{ Fixed("abc"), OpMultiply, Fixed("b"), "error 13", "" },
					{ Fixed("abc"), OpPlus, Date(1, 1, 2000), "error 15", "" },
					{ Fixed("abc"), OpPlus, Bool(true), "error 15", "" },
					{ Date(1, 1, 2000), OpPlus, Fixed("abc"), "error 15", "" },
				},
		fMac.Context());
}

TEST_F(OperatorsTexts, MacComparisonsUseTheWildcard)
{
	// The @ stands for any run of characters, even an empty one, and the pattern is on the right
	// in these rows. % answers a boolean here and needs the whole word, so "wor" is not found in
	// "hello world".
	ExpectCases({
					{ Fixed("abc"), OpLess, Fixed("abd"), "bool 1", "" },
					{ Fixed("abd"), OpGreater, MacHandle("abc"), "bool 1", "" },
					{ Fixed("abc"), OpEqual, MacHandle("abc"), "bool 1", "" },
					{ Fixed("abc"), OpNotEqual, Fixed("abd"), "bool 1", "" },
					{ Fixed("abc"), OpLessOrEqual, Fixed("abc"), "bool 1", "" },
					{ Fixed("abd"), OpLessOrEqual, Fixed("abc"), "bool 0", "" },
					{ Fixed("abc"), OpGreaterOrEqual, Fixed("abd"), "bool 0", "" },
					{ Fixed("abcdef"), OpEqual, Fixed("abc@"), "bool 1", "a pattern on the right" },
					{ MacHandle(""), OpEqual, Fixed("@"), "bool 1", "the wildcard matches nothing too" },
					{ Fixed("abc"), OpEqual, Unicode("abc"), "bool 1", "Unicode converted for the comparison" },
					{ Fixed("hello world"), OpModulo, Fixed("world"), "bool 1", "% looks for a word" },
					{ Fixed("hello world"), OpModulo, Fixed("wor"), "bool 0", "not a whole word" },
					{ Fixed("abc"), OpAnd, Fixed("abc"), "error 13", "" },
				},
		fMac.Context());
}

TEST_F(OperatorsTexts, UnicodeModeWorksOnUnicodeTexts)
{
	// Fixed texts and handles are turned into Unicode, and even two short fixed texts give text33.
	// Comparison and word search both ignore diacritics, so "cafe" finds "café".
	ExpectCases({
					{ Fixed("abc"), OpPlus, Fixed("def"), "text33 abcdef", "" },
					{ Unicode("été"), OpPlus, MacHandle("s"), "text33 étés", "" },
					{ Unicode("e"), OpEqual, Unicode("é"), "bool 1", "diacritics do not count" },
					{ Unicode("abc"), OpLess, Unicode("abd"), "bool 1", "" },
					{ Unicode("abd"), OpGreaterOrEqual, Unicode("abc"), "bool 1", "" },
					{ Unicode("abd"), OpLessOrEqual, Unicode("abc"), "bool 0", "" },
					{ Unicode("abcd"), OpEqual, Unicode("ab@"), "bool 1", "wildcard" },
					{ Unicode("abcd"), OpNotEqual, Unicode("abc"), "bool 1", "" },
					{ Unicode("le café noir"), OpModulo, Unicode("cafe"), "bool 1", "a word, diacritics aside" },
					{ Unicode("abc"), OpMinus, Unicode("b"), "error 13", "" },
				},
		fUnicode.Context());
}

TEST_F(OperatorsTexts, RepetitionRepeatsUnderTheLimit)
{
	// A count of 0 or less gives an empty text of the usual result kind, not an error. A Unicode
	// operand keeps its kind even in this Mac process.
	ExpectCases({
					{ Fixed("ab"), OpMultiply, Long(3), "text2 ababab", "Mac texts give a handle" },
					{ Long(3), OpMultiply, MacHandle("ab"), "text2 ababab", "the number on the left" },
					{ RealNumber(2.6), OpMultiply, Fixed("ab"), "text2 ababab", "the nearest count" },
					{ Fixed("ab"), OpMultiply, Int64(2), "text2 abab", "" },
					{ Fixed("ab"), OpMultiply, Long(0), "text2 ", "no repetition" },
					{ Fixed("ab"), OpMultiply, Long(-5), "text2 ", "" },
					{ MacHandle(""), OpMultiply, Long(5), "text2 ", "" },
					{ Unicode("é"), OpMultiply, Long(3), "text33 ééé", "Unicode text stays Unicode" },
					{ Fixed("ab"), OpPlus, Long(3), "error 15", "only *" },
					{ Long(3), OpMinus, Fixed("ab"), "error 15", "" },
				},
		fMac.Context());
	ExpectCases({
					{ Fixed("ab"), OpMultiply, Long(2), "text33 abab", "Unicode mode" },
					{ Fixed("ab"), OpMultiply, Long(0), "text33 ", "" },
				},
		fUnicode.Context());

	// Repetition stops at the last whole copy, unlike concatenation, which cuts in the middle:
	// 32000 / 3 is 10666 copies of "abc", or 31998 bytes.
	for (auto [text, bytes] : { std::pair<const char*, size_t>{ "x", 32000 }, { "abc", 31998 } }) {
		ResultCell result;
		LanguageValue left, right;
		Fixed(text)(left);
		Long(100000)(right);
		ASSERT_EQ(ApplyOperator(left, right, OpMultiply, result.fCell, false, fMac.Context()), 0);
		// The kind is asserted first because the lines below read the cell as a text handle.
		ASSERT_EQ(result.fCell.fKind, lkTextHandle);
		EXPECT_EQ(GetMemHandleSize(GetCellHandle(result.fCell, kTextHandleOffset)), int32_t(bytes)) << text << ": whole repetitions within 32000 bytes";
		// The length is kept in the cell as well as in the handle's size, and the two have to
		// agree.
		EXPECT_EQ(CellGet<int16_t>(&result.fCell, kTextLengthOffset), int16_t(bytes));
	}
}

TEST_F(OperatorsTexts, FirstOperandIsAnIndependentCopy)
{
	LanguageValue left;
	left.fKind = lkUndefined;
	ResultCell right, result;
	MacHandle("abc")(right.fCell);
	ASSERT_EQ(ApplyOperator(left, right.fCell, OpMultiply, result.fCell, false, fMac.Context()), 0);
	ASSERT_EQ(DescribeOperand(result.fCell), "text2 abc");
	// If both cells held the same handle, changing or releasing one text would affect the other.
	EXPECT_NE(GetCellHandle(result.fCell, kTextHandleOffset), GetCellHandle(right.fCell, kTextHandleOffset));
}

} // namespace
