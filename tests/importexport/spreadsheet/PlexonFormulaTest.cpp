// Formula token blocks: the old-syntax text, the swap from the other byte order, and the
// translation of the tree into the spreadsheet area's formulas.

#include "importexport/spreadsheet/PlexonFormula.h"
#include "importexport/spreadsheet/PlexonBytes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;
using namespace plexontest;

namespace {

// The translated cell stands at E10; RefTo gives a reference relative to it.
constexpr sLONG kColumn = 5;
constexpr sLONG kRow = 10;

// Turns an absolute cell into the offsets a relative reference holds: D1 becomes column 4 - 5 = -1
// and row 1 - 10 = -9.
uint16_t RefTo(Formula& ioFormula, int32_t inColumn, int32_t inRow)
{
	return ioFormula.Ref(inColumn - kColumn, inRow - kRow);
}

// Renders the tokens in their written order without regard to the entries, so a block that makes
// no tree can still give a text.
std::string Old(const std::vector<uint8_t>& inBlock, sLONG inColumn = kColumn, sLONG inRow = kRow)
{
	VString text;
	RenderOldFormula(inBlock.data(), inBlock.size(), text, inColumn, inRow);
	return text.ToUTF8();
}

// Cells referred to: A1 a date, B1 a time, C1 a text, D1 a number.
PlexonCellMap TypedCells()
{
	PlexonCellMap cells;
	const EPlexonValueType types[] = { EPlexonValueType::kDate, EPlexonValueType::kHour, EPlexonValueType::kString, EPlexonValueType::kOther };
	// Only row 1 is filled, so references to A2, D2 or I9 find no value type in the map.
	for (sLONG column = 1; column <= 4; ++column) {
		PlexonCellEntry& entry = cells[{ column, 1 }];
		entry.fColumn = column;
		entry.fRow = 1;
		entry.fValueType = types[column - 1];
	}
	return cells;
}

// "formulaPro" of a block for the cell at E10 (no text cell itself); empty when no tree.
std::string Pro(const Formula& inFormula, const PlexonCellMap& inCells = PlexonCellMap())
{
	const std::vector<uint8_t> block = inFormula.Block();
	const VPlexonASTBuilder builder(block.data(), block.size(), nullptr, kRow, kColumn);
	if (!builder.GetRoot())
		return "<no tree>";
	VString text;
	EmitFormula(builder, text, nullptr, inCells, nullptr);
	return text.ToUTF8();
}

// A binary operator over two leaves, tokens in written order.
Formula Binary(uint16_t inCode, const std::function<uint16_t(Formula&)>& inLeft, const std::function<uint16_t(Formula&)>& inRight)
{
	// Tokens are added as left, operator, right, but the entries run operand, operand, operator.
	// The operands are made in separate statements because C++ does not fix the order in which
	// function arguments are evaluated.
	Formula f;
	const uint16_t left = inLeft(f);
	const uint16_t op = f.Op(inCode);
	const uint16_t right = inRight(f);
	f.Leaf(left).Leaf(right).Apply(op, 2);
	return f;
}

// The operand's token is made when the returned function is called, not here, which lets Binary
// place it before or after the operator.
std::function<uint16_t(Formula&)> Cell(int32_t inColumn, int32_t inRow)
{
	return [=](Formula& f) { return RefTo(f, inColumn, inRow); };
}

std::function<uint16_t(Formula&)> Num(double inValue)
{
	return [=](Formula& f) { return f.Number(inValue); };
}

std::function<uint16_t(Formula&)> Str(const std::u16string& inText)
{
	return [=](Formula& f) { return f.Name(771, inText); };
}

// A2, B2 and C2 (cells without value types) with two operators: inInner applies to the
// operands on its side.
Formula Three(uint16_t inOuter, uint16_t inInner, bool inInnerOnTheRight)
{
	// The tokens hold no brackets: A2-(B2+C2) and (A2-B2)+C2 have the same five tokens and differ
	// in their entries, so brackets in a translation come from the tree.
	Formula f;
	const uint16_t a = RefTo(f, 1, 2);
	const uint16_t first = f.Op(inInnerOnTheRight ? inOuter : inInner);
	const uint16_t b = RefTo(f, 2, 2);
	const uint16_t second = f.Op(inInnerOnTheRight ? inInner : inOuter);
	const uint16_t c = RefTo(f, 3, 2);
	// The inner operator is applied first. On the right it follows all three operands and takes B2
	// and C2; the outer one then takes A2 and that result.
	if (inInnerOnTheRight)
		f.Leaf(a).Leaf(b).Leaf(c).Apply(second, 2).Apply(first, 2);
	else
		f.Leaf(a).Leaf(b).Apply(first, 2).Leaf(c).Apply(second, 2);
	return f;
}

} // namespace

TEST(PlexonOldSyntax, Tokens)
{
	struct Case {
		const char* fName;
		std::function<void(Formula&)> fTokens;
		const char* fText;
	};
	// Dates count seconds from 01/01/0000, with 0 kept for the null date, so 86400 gives
	// 01/02/0000. The 64-bit factor is needed because 730485 * 86400 is about 63 billion. A time
	// of 90000 seconds is 25 hours and wraps to 01:00:00. In the special row, 78 is the character
	// code of N.
	const Case cases[] = {
		{ "date 0", [](Formula& f) { f.Date(0); }, "!00/00/00!" },
		{ "date one day", [](Formula& f) { f.Date(86400); }, "!01/02/0000!" },
		{ "date in 2000", [](Formula& f) { f.Date(sLONG8(730485) * 86400); }, "!01/01/2000!" },
		{ "time", [](Formula& f) { f.Time(3661); }, "?01:01:01?" },
		{ "time past a day", [](Formula& f) { f.Time(90000); }, "?01:00:00?" },
		{ "relative", [](Formula& f) { f.Ref(2, -1); }, "E4" },
		{ "absolute", [](Formula& f) { f.Ref(2, 7, 1, 1); }, "$B$7" },
		{ "bracketed", [](Formula& f) { f.Ref(-1, 2, 3, 3); }, "C[-1]R[2]" },
		{ "special row", [](Formula& f) { f.Ref(1, 78, 1, 4); }, "$A{N}" },
		{ "invalid kind", [](Formula& f) { f.Ref(2, 7, int8_t(0xFF), 1); }, "#REF!" },
		{ "field of an unnamed table", [](Formula& f) { f.Field(12, 3); }, "[??:12]??:3" },
		{ "text", [](Formula& f) { f.Name(771, u"hi"); }, "\"hi\"" },
		{ "text with a double quote", [](Formula& f) { f.Name(771, u"say \"hi\""); }, "'say \"hi\"'" },
		{ "variable", [](Formula& f) { f.Name(1026, u"v"); }, "<>v" },
		{ "expression", [](Formula& f) { f.Op(1296); f.Op(257); f.Range(1, 1, 1, 3); f.Op(258); f.Op(520); f.Number(2.5); f.Op(518); f.Op(1282); },
		  "Sum($A$1:$A$3)+2.5>=Or" },
	};
	for (const Case& c : cases) {
		Formula f;
		c.fTokens(f);
		// The host is C5, so the relative offsets 2 and -1 give column 3 + 2 = E and row 5 - 1 =
		// 4.
		EXPECT_EQ(Old(f.Block(), 3, 5), c.fText) << c.fName;
	}
}

TEST(PlexonOldSyntax, MalformedBlocksRenderWithinTheBlock)
{
	Formula f;
	f.Name(771, u"abcdef");
	std::vector<uint8_t> block = f.Block();
	EXPECT_EQ(Old(std::vector<uint8_t>(block.begin(), block.begin() + 5)), "");
	EXPECT_EQ(Old({ 1, 0, 0, 0 }), "");
	// A name longer than the area stops the text.
	block[6] = 200;
	EXPECT_EQ(Old(block), "");
	// A token count past the block stops at the block's end.
	Formula g;
	g.Op(1296);
	std::vector<uint8_t> cut = g.Block();
	// The first word becomes 0x7FFF, low byte first, which is 32767. The token already read is
	// kept, unlike the bad name above, which came first and left nothing.
	cut[0] = 0xFF;
	cut[1] = 0x7F;
	EXPECT_EQ(Old(cut), "Sum");
}

TEST(PlexonOldSyntax, SwappedBlocksMatchNativeOnes)
{
	// Builds the same block in either byte order, mixing token kinds so that the swap meets
	// different layouts as well as the entries.
	const auto build = [](bool inBig) {
		Formula f(inBig);
		const uint16_t a = f.Ref(-1, 2);
		const uint16_t op = f.Op(521);
		const uint16_t t = f.Name(771, u"x\u00e9");
		const uint16_t plus = f.Op(531);
		const uint16_t d = f.Date(86400 * 400);
		// From here on the tokens get no entries, so they show in the old text without being part
		// of the tree.
		f.Op(520);
		// A negative time keeps its sign in the parts: -61 seconds read as -1 minute and -1
		// second.
		f.Time(-61);
		f.Op(520);
		f.Range(1, 2, 3, 4);
		f.Field(1, 2);
		f.Number(-0.25);
		f.Leaf(a).Leaf(t).Apply(op, 2).Leaf(d).Apply(plus, 2);
		return f.Block();
	};
	std::vector<uint8_t> big = build(true);
	const std::vector<uint8_t> little = build(false);
	// If both orders gave the same bytes, the comparison after the swap would prove nothing.
	ASSERT_NE(big, little);
	SwapFormulaBlock(big.data(), big.size());
	EXPECT_EQ(big, little);
	EXPECT_EQ(Old(little), "D12-\"x\u00e9\"+!02/04/0001!+?00:-1:-1?+$A$2:$C$4[??:1]??:2-0.25");
}

TEST(PlexonTranslation, Formulas)
{
	const PlexonCellMap cells = TypedCells();
	struct Case {
		const char* fName;
		Formula fFormula;
		const char* fPro;
	};
	const auto sum = [] {
		Formula f;
		const uint16_t s = f.Op(1296);
		// The bracket tokens have no entries; the brackets of the translated call come from
		// applying the function to one operand.
		f.Op(257);
		const uint16_t range = f.Range(1, 1, 1, 3);
		f.Op(258);
		f.Leaf(range).Apply(s, 1);
		return f;
	};
	const auto ifElse = [] {
		Formula f;
		const uint16_t i = f.Op(1280);
		const uint16_t a = RefTo(f, 4, 1);
		const uint16_t gt = f.Op(516);
		const uint16_t zero = f.Number(0);
		const uint16_t one = f.Number(1);
		const uint16_t two = f.Number(2);
		// The first branch in the entries comes out as the last argument of IF: the first holds 1
		// and the second 2, giving IF(D1>0,2,1).
		f.Leaf(a).Leaf(zero).Apply(gt, 2).If(i, 1, { int16_t(one) }, { int16_t(two) });
		return f;
	};
	const auto unary = [] {
		Formula f;
		const uint16_t minus = f.Op(521);
		const uint16_t a = RefTo(f, 4, 1);
		const uint16_t times = f.Op(524);
		const uint16_t b = RefTo(f, 4, 2);
		// The operand count tells the two uses of code 521 apart: 1 makes it a sign, 2 a
		// subtraction.
		f.Leaf(a).Apply(minus, 1).Leaf(b).Apply(times, 2);
		return f;
	};
	const auto call = [](uint16_t inCode, const std::function<uint16_t(Formula&)>& inOperand) {
		Formula f;
		const uint16_t fn = f.Op(inCode);
		const uint16_t operand = inOperand(f);
		f.Leaf(operand).Apply(fn, 1);
		return f;
	};
	const auto dropped = [] {
		Formula f;
		const uint16_t a = RefTo(f, 4, 1);
		const uint16_t plus = f.Op(520);
		const uint16_t cmd = f.Op(1546);
		const uint16_t b = RefTo(f, 4, 2);
		// The command takes D2 as its operand, and both vanish from the translation while the plus
		// stays.
		f.Leaf(a).Leaf(b).Apply(cmd, 1).Apply(plus, 2);
		return f;
	};
	// Operand types choose an operator's translation. Next to a time, a plain number counts as
	// seconds, so 7 becomes TIME(0,0,7); next to a date it stays 7. With a text, modulo becomes
	// SEARCH with the operands exchanged, the right one being sought in the left. Brackets stay
	// around a right operand of equal rank under minus or divide and go under plus. For the
	// unsupported command, 1600 - 1535 gives the 65 in its name.
	const Case cases[] = {
		{ "sum", sum(), "=SUM($A$1:$A$3)" },
		{ "if", ifElse(), "=IF(D1>0,2,1)" },
		{ "text minus text", Binary(521, Str(u"ab"), Str(u"b")), "=SUBSTITUTE(\"ab\",\"b\",\"\")" },
		{ "text cell minus number", Binary(521, Cell(3, 1), Num(1)), "=C1&1" },
		{ "number plus time", Binary(520, Num(7), Cell(2, 1)), "=TIME(0,0,7)+TIME(HOUR(B1),MINUTE(B1),SECOND(B1))" },
		{ "time plus number", Binary(520, Cell(2, 1), Num(60)), "=TIME(HOUR(B1),MINUTE(B1),SECOND(B1))+TIME(0,0,60)" },
		{ "date plus number", Binary(520, Cell(1, 1), Num(7)), "=DATE(YEAR(A1),MONTH(A1),DAY(A1))+7" },
		{ "modulo of a text", Binary(527, Cell(4, 1), Str(u"x")), "=SEARCH(\"x\",D1)" },
		{ "modulo of a text cell", Binary(527, Str(u"abc"), Cell(3, 1)), "=SEARCH(C1,\"abc\")" },
		{ "modulo of numbers", Binary(527, Cell(4, 1), Num(3)), "=MOD(D1,3)" },
		{ "product under sum", Three(520, 524, true), "=A2+B2*C2" },
		{ "sum under product", Three(524, 520, false), "=(A2+B2)*C2" },
		{ "difference on the right", Three(521, 521, true), "=A2-(B2-C2)" },
		{ "sum on the right of a difference", Three(521, 520, true), "=A2-(B2+C2)" },
		{ "difference on the left", Three(521, 521, false), "=A2-B2-C2" },
		{ "product on the right of a quotient", Three(525, 524, true), "=A2/(B2*C2)" },
		{ "difference on the right of a sum", Three(520, 521, true), "=A2+B2-C2" },
		{ "unary minus under a product", unary(), "=-D1*D2" },
		{ "texts joined", Binary(520, Str(u"a"), Str(u"b")), "=\"a\"&\"b\"" },
		{ "dropped command", dropped(), "=D1+" },
		{ "old function without counterpart", call(1321, Cell(4, 1)), "=UNSUPPORTED_EVALQZ(D1)" },
		{ "variable", call(1296, [](Formula& f) { return f.Name(1027, u"vTotal"); }), "=SUM(UNSUPPORTED_VARIABLE_ACCESS(\"vTotal\"))" },
		{ "string of a date cell", call(1287, Cell(1, 1)), "=TEXT(A1,\"MM/dd/yyyy\")" },
		{ "string of a time cell", call(1287, Cell(2, 1)), "=TEXT(B1,\"HH:mm:ss\")" },
		{ "string of a number cell", call(1287, Cell(4, 1)), "=TEXT(D1,\"\")" },
		{ "string of an absent cell", call(1287, Cell(9, 9)), "=TEXT(I9)" },
		{ "unnamed field", call(1289, [](Formula& f) { return f.Field(3, 1); }), "=LEN()" },
		{ "named command", call(1548, Str(u"a")), "=UPPER(\"a\")" },
		{ "command without counterpart", call(1600, Num(1)), "=UNSUPPORTED_COMMAND_65(1)" },
		{ "date literal", call(1296, [](Formula& f) { return f.Date(86400); }), "=SUM(DATEVALUE(\"0000/01/02\"))" },
		{ "time literal", call(1296, [](Formula& f) { return f.Time(3661); }), "=SUM(TIMEVALUE(\"01:01:01\"))" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Pro(c.fFormula, cells), c.fPro) << c.fName;
}

TEST(PlexonTranslation, TextCellsSubtractTexts)
{
	Formula f = Binary(521, Cell(4, 1), Num(1));
	const std::vector<uint8_t> block = f.Block();
	VRefPtr<VJSONObject> cell(new VJSONObject, false);
	// The map is empty, so D1 has no type of its own; the formula cell's value type is what makes
	// the minus a text removal.
	cell->SetProperty(VString("valueType"), VJSONValue("string"));
	const VPlexonASTBuilder builder(block.data(), block.size(), cell.Get(), kRow, kColumn);
	ASSERT_NE(builder.GetRoot(), nullptr);
	EXPECT_TRUE(IsTextSubtraction(builder, *builder.GetRoot()));
	VString text;
	EmitFormula(builder, text, nullptr, PlexonCellMap(), nullptr);
	EXPECT_EQ(text.ToUTF8(), "=SUBSTITUTE(D1,1,\"\")");
}

TEST(PlexonTranslation, BlocksThatMakeNoTree)
{
	struct Case {
		const char* fName;
		std::function<void(Formula&)> fBuild;
	};
	// A bad offset or count must leave no root at all, not a partial tree: in the marker case the
	// leaf before the marker is valid.
	const Case cases[] = {
		{ "no entries", [](Formula& f) { f.Number(1); } },
		{ "offset past the tokens", [](Formula& f) { f.Number(1); f.Leaf(400); } },
		{ "negative offset", [](Formula& f) { f.Number(1); f.Entry(-1000); } },
		{ "marker pointing past the tokens", [](Formula& f) { f.Leaf(f.Number(1)).Apply(900, 1); } },
		{ "branch count past the area", [](Formula& f) {
			const uint16_t i = f.Op(1280);
			f.Leaf(f.Number(1)).Apply(i, 1).Entry(90);
		} },
		{ "operand cut by the area's end", [](Formula& f) {
			f.Leaf(f.Number(1));
		} },
	};
	for (const Case& c : cases) {
		Formula f;
		c.fBuild(f);
		std::vector<uint8_t> block = f.Block();
		// Converting the name to a string compares characters, not pointers. This block is sound
		// until its first word is lowered.
		if (std::string(c.fName) == "operand cut by the area's end")
			block[0] = 3; // the real's units fall outside the token area
		const VPlexonASTBuilder builder(block.data(), block.size(), nullptr, kRow, kColumn);
		EXPECT_EQ(builder.GetRoot(), nullptr) << c.fName;
	}
}

TEST(PlexonTranslation, NestedIfBranchesAreBounded)
{
	// Each "If" has its condition and a first branch holding the next "If".
	const auto nested = [](int inDepth) {
		Formula f;
		// All levels share these two tokens, so depth adds entries but no tokens.
		const uint16_t i = f.Op(1280);
		const uint16_t one = f.Number(1);
		std::vector<int16_t> entries = { int16_t(one) };
		for (int d = 0; d < inDepth; ++d) {
			// The count is the size of the inner list plus 3: a list of 1 gives 4. Each level adds
			// 7 entries, so 300 levels make 2101, and the largest count, 2094 + 3, still fits in
			// 16 bits.
			std::vector<int16_t> next = { int16_t(one), -2, int16_t(i), int16_t(entries.size() + 3) };
			next.insert(next.end(), entries.begin(), entries.end());
			next.push_back(0);
			next.push_back(2);
			next.push_back(int16_t(one));
			entries = std::move(next);
		}
		for (int16_t e : entries)
			f.Entry(e);
		return f;
	};
	const std::string shallow = Pro(nested(3));
	EXPECT_EQ(shallow, "=IF(1,1,IF(1,1,IF(1,1,1)))");
	// Three levels pass and 300 are refused; where the limit lies between them is left open here.
	EXPECT_EQ(Pro(nested(300)), "<no tree>");
}
