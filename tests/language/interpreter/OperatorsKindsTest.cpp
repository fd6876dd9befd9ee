/*
 * Checks operators on the kinds other than plain numbers and text: dates, booleans, Null,
 * references and pictures. Most cases are rows for ExpectCases, which compares the outcome as
 * text, so the error numbers and the kind of the result are checked along with the value. Pictures
 * need more than their text form, so those tests call ApplyOperator themselves and look into the
 * resulting VPicture. One test runs "=" over all pairs of sixteen sample operands against a matrix
 * of expected outcomes.
 */
#include "OperatorsFixture.h"

#include "values/tokens/TokenFormat.h"
#include "platform/paint/VPicture.h"

namespace {

class OperatorsKinds : public ::testing::Test {
protected:
	// The root is in Mac mode, not Unicode mode. The test framework makes a new fixture object for
	// each test, so no root or context is shared between them.
	OperatorTestProcess fProcess{ false };
	VDBLanguageContext* Context() { return fProcess.Context(); }
};

TEST_F(OperatorsKinds, DatesMoveByDaysFrom1904)
{
	// A date and a number give a date, while two dates give their distance as a real: 1/3/2024 -
	// 1/2/2024 is 29 because February 2024 has 29 days. A real number of days is rounded, so 1.6
	// moves 1/1/2024 by two days to 3/1/2024. A result out of range is the empty date and not an
	// error. Adding two dates has an error of its own, 14, while an operator that does not fit a
	// date and a number gives 15.
	ExpectCases({
					{ Date(28, 2, 2024), OpPlus, Long(1), "date 29/2/2024", "leap day" },
					{ Date(28, 2, 2023), OpPlus, Long(1), "date 1/3/2023", "no leap day" },
					{ Date(1, 3, 2024), OpMinus, RealNumber(1), "date 29/2/2024", "back over the leap day" },
					{ Date(28, 2, 1900), OpPlus, Long(1), "date 1/3/1900", "1900 is no leap year" },
					{ Date(28, 2, 2000), OpPlus, Long(1), "date 29/2/2000", "2000 is one" },
					{ Date(1, 1, 1904), OpPlus, Long(366), "date 1/1/1905", "1904 has 366 days" },
					{ Date(1, 1, 1904), OpMinus, Long(1), "date 31/12/1903", "before the day count's start" },
					{ Long(3), OpMinus, Date(10, 1, 2024), "date 7/1/2024", "number - date is date - number" },
					{ Long(1), OpPlus, Date(31, 12, 2023), "date 1/1/2024", "" },
					{ Date(1, 1, 2024), OpPlus, RealNumber(1.6), "date 3/1/2024", "nearest day count" },
					{ Date(1, 1, 2024), OpPlus, Int64(31), "date 1/2/2024", "" },
					{ Date(0, 0, 0), OpPlus, Long(5), "date 0/0/0", "an empty date stays empty" },
					{ Date(1, 1, 2024), OpPlus, Long(2147483647), "date 0/0/0", "beyond the last year: empty" },
					{ Date(1, 3, 2024), OpMinus, Date(1, 2, 2024), "real 29", "days between" },
					{ Date(1, 1, 1904), OpMinus, Date(2, 1, 1904), "real -1", "" },
					{ Date(1, 2, 2024), OpLess, Date(1, 3, 2024), "bool 1", "" },
					{ Date(31, 1, 2024), OpLess, Date(1, 2, 2024), "bool 1", "months before days" },
					{ Date(1, 1, 2025), OpGreater, Date(31, 12, 2024), "bool 1", "years before months" },
					{ Date(1, 2, 2024), OpEqual, Date(1, 2, 2024), "bool 1", "" },
					{ Date(1, 2, 2024), OpNotEqual, Date(1, 2, 2024), "bool 0", "" },
					{ Date(1, 2, 2024), OpGreaterOrEqual, Date(1, 2, 2024), "bool 1", "" },
					{ Date(1, 2, 2024), OpLessOrEqual, Date(31, 1, 2024), "bool 0", "" },
					{ Date(1, 2, 2024), OpPlus, Date(1, 2, 2024), "error 14", "" },
					{ Date(1, 2, 2024), OpMultiply, Long(2), "error 15", "only + and - with a number" },
					{ Long(2), OpMultiply, Date(1, 2, 2024), "error 15", "" },
					{ Date(1, 2, 2024), OpPlus, Time(60), "error 15", "" },
				},
		Context());
}

TEST_F(OperatorsKinds, Booleans)
{
	// Two errors are told apart here: 11 when both sides are booleans but the operator does not
	// apply to them, and 15 when only one side is a boolean.
	ExpectCases({
					{ Bool(true), OpEqual, Bool(true), "bool 1", "" },
					{ Bool(true), OpNotEqual, Bool(false), "bool 1", "" },
					{ Bool(true), OpAnd, Bool(false), "bool 0", "" },
					{ Bool(true), OpOr, Bool(false), "bool 1", "" },
					{ Bool(true), OpPlus, Bool(false), "error 11", "" },
					{ Bool(true), OpLess, Bool(false), "error 11", "" },
					{ Bool(true), OpEqual, Long(1), "error 15", "no mixing with numbers" },
					{ Long(1), OpEqual, Bool(true), "error 15", "" },
					{ RealNumber(1), OpAnd, Bool(true), "error 15", "" },
				},
		Context());
}

TEST_F(OperatorsKinds, NullRows)
{
	// Numbers, text, dates and booleans differ from Null even when they are zero, empty or false;
	// pointers, objects, collections and pictures equal it when they hold nothing. An undefined
	// cell equals Null too, but it does not compare with a number. The last row shows an undefined
	// left cell with Null on its right: the Null comes back, whereas a number in that place gives
	// error 15.
	ExpectCases({
					{ Null(), OpEqual, Null(), "bool 1", "" },
					{ Null(), OpNotEqual, Null(), "bool 0", "" },
					{ Null(), OpEqual, Empty(), "bool 1", "" },
					{ Empty(), OpEqual, Null(), "bool 1", "" },
					{ Empty(), OpNotEqual, Null(), "bool 0", "" },
					{ Long(5), OpEqual, Null(), "bool 0", "" },
					{ Long(5), OpNotEqual, Null(), "bool 1", "" },
					{ Int64(5), OpEqual, Null(), "bool 0", "" },
					{ RealNumber(0), OpEqual, Null(), "bool 0", "" },
					{ Fixed(""), OpEqual, Null(), "bool 0", "" },
					{ Date(0, 0, 0), OpEqual, Null(), "bool 0", "" },
					{ Bool(false), OpNotEqual, Null(), "bool 1", "" },
					{ Time(0), OpEqual, Null(), "bool 0", "" },
					{ Null(), OpEqual, Long(5), "bool 0", "" },
					{ Null(), OpNotEqual, Unicode("a"), "bool 1", "" },
					{ Blob("x"), OpEqual, Null(), "bool 0", "a BLOB is never Null" },
					{ Blob(""), OpNotEqual, Null(), "bool 1", "" },
					{ Object(false), OpEqual, Null(), "bool 1", "" },
					{ Object(true), OpEqual, Null(), "bool 0", "" },
					{ Collection(true), OpNotEqual, Null(), "bool 1", "" },
					{ Null(), OpEqual, Object(false), "bool 1", "" },
					{ Null(), OpEqual, Collection(true), "bool 0", "" },
					{ PointerTo(nullptr), OpEqual, Null(), "bool 1", "" },
					{ PointerTo("v"), OpEqual, Null(), "bool 0", "" },
					{ Null(), OpNotEqual, PointerTo("v"), "bool 1", "" },
					{ NoPicture(), OpEqual, Null(), "bool 1", "" },
					{ Picture(""), OpEqual, Null(), "bool 1", "a picture with nothing to draw" },
					{ Picture("data"), OpEqual, Null(), "bool 0", "" },
					{ Null(), OpEqual, Picture("data"), "bool 0", "" },
					{ Null(), OpEqual, NoPicture(), "bool 1", "" },
					// Only = and # allow Null.
					{ Null(), OpPlus, Long(5), "error 15", "" },
					{ Null(), OpLess, Null(), "error 15", "" },
					{ Long(5), OpLess, Null(), "error 15", "" },
					{ Object(false), OpLess, Null(), "error 15", "" },
					{ Empty(), OpPlus, Long(5), "error 15", "an operator before the first operand" },
					{ Empty(), OpEqual, Long(5), "error 15", "" },
					{ Empty(), OpMultiply, Null(), "null", "the first operand may be Null" },
				},
		Context());
}

TEST_F(OperatorsKinds, ReferenceKindsCompareOnlyWithNullOrTheirOwn)
{
	// Pointers are compared by the variable they name: the two cells for "a" are filled by
	// separate calls and are still equal. Objects, collections and BLOBs have no comparison among
	// themselves, not even for equality, although the Null rows show that each can be compared
	// with Null.
	ExpectCases({
					{ PointerTo("a"), OpEqual, PointerTo("a"), "bool 1", "same variable" },
					{ PointerTo("a"), OpEqual, PointerTo("b"), "bool 0", "" },
					{ PointerTo("a"), OpNotEqual, PointerTo("b"), "bool 1", "" },
					{ PointerTo(nullptr), OpEqual, PointerTo(nullptr), "bool 1", "two null pointers" },
					{ PointerTo("a"), OpEqual, PointerTo(nullptr), "bool 0", "" },
					{ PointerTo("a"), OpLess, PointerTo("a"), "error 15", "" },
					{ PointerTo("a"), OpEqual, Long(1), "error 15", "" },
					{ Object(true), OpEqual, Object(true), "error 15", "objects are not compared" },
					{ Collection(true), OpNotEqual, Collection(true), "error 15", "" },
					{ Blob("a"), OpEqual, Blob("a"), "error 15", "" },
					{ Object(true), OpEqual, Long(1), "error 15", "" },
					{ Long(1), OpEqual, Object(true), "error 15", "" },
				},
		Context());

	// Kinds outside the rows.
	LanguageValue integer;
	// A 16-bit integer cell is refused on either side, even next to a long integer, so a value of
	// this kind has to be turned into another numeric kind before an operator can use it.
	integer.fKind = lkInteger;
	CellSet<int16_t>(&integer, kValueOffset, 3);
	// Plain assignment is enough to fill the cell, because an integer cell owns nothing that would
	// then be cleared twice.
	EXPECT_EQ(Apply([&](LanguageValue& c) { c = integer; }, OpPlus, Long(1), Context()), "error 15");
	EXPECT_EQ(Apply(
				  Long(1), OpPlus, [&](LanguageValue& c) { c = integer; }, Context()),
		"error 15");
}

// "=" over every pair of kinds: b a boolean comes back, x error 15, 7 error 70.
TEST_F(OperatorsKinds, EqualityOverEveryPairOfKinds)
{
	// The order of the samples is the order of both the rows and the columns of the matrix below.
	// A new sample needs a row, a letter in every existing row and a letter in the header, all at
	// the same position.
	const std::vector<std::pair<const char*, Operand>> samples = {
		{ "real", RealNumber(1) },
		{ "long", Long(1) },
		{ "int64", Int64(1) },
		{ "time", Time(1) },
		{ "date", Date(1, 1, 2000) },
		{ "bool", Bool(true) },
		{ "empty", Empty() },
		{ "null", Null() },
		{ "fixed", Fixed("a") },
		{ "handle", MacHandle("a") },
		{ "unicode", Unicode("a") },
		{ "blob", Blob("a") },
		{ "object", Object(true) },
		{ "collection", Collection(true) },
		{ "pointer", PointerTo("a") },
		{ "picture", Picture("a") },
	};
	// The row is the left operand and the column the right one. Row "date" has b at its fifth
	// place, date = date, and at its eighth, date = null, and x elsewhere. The matrix is
	// symmetric, so swapping the operands does not change whether a pair can be compared. Only
	// Null compares with every kind; an empty cell does not even compare with another empty one.
	const char* expected[] = {
		//          rlitdbenfhuojcpg
		/* real */ "bbbbxxxbxxxxxxxx",
		/* long */ "bbbbxxxbxxxxxxxx",
		/* int64 */ "bbbbxxxbxxxxxxxx",
		/* time */ "bbbbxxxbxxxxxxxx",
		/* date */ "xxxxbxxbxxxxxxxx",
		/* bool */ "xxxxxbxbxxxxxxxx",
		/* empty */ "xxxxxxxbxxxxxxxx",
		/* null */ "bbbbbbbbbbbbbbbb",
		/* fixed */ "xxxxxxxbbbbxxxxx",
		/* handle */ "xxxxxxxbbbbxxxxx",
		/* unicode */ "xxxxxxxbbbbxxxxx",
		/* blob */ "xxxxxxxbxxxxxxxx",
		/* object */ "xxxxxxxbxxxxxxxx",
		/* collection */ "xxxxxxxbxxxxxxxx",
		/* pointer */ "xxxxxxxbxxxxxxbx",
		/* picture */ "xxxxxxxbxxxxxxx7",
	};
	for (size_t row = 0; row < samples.size(); ++row) {
		for (size_t column = 0; column < samples.size(); ++column) {
			// Both operands are built anew for each pair, so the diagonal compares two separate
			// cells filled from the same description.
			std::string outcome = Apply(samples[row].second, OpEqual, samples[column].second, Context());
			char code = expected[row][column];
			std::string pair = std::string(samples[row].first) + " = " + samples[column].first;
			// Only the kind of the outcome is checked for b, since the matrix does not say whether
			// the pair is equal.
			if (code == 'b')
				EXPECT_EQ(outcome.substr(0, 5), "bool ") << pair << ": " << outcome;
			else
				EXPECT_EQ(outcome, code == '7' ? "error 70" : "error 15") << pair;
		}
	}
}

// The picture in a result cell.
const ulmo::VPicture* PictureOf(const LanguageValue& inCell)
{
	// Gives null both for a cell of another kind and for a picture cell without a picture. The
	// cell keeps the picture, so the pointer may be used only while the cell lives.
	return inCell.fKind == lkPicture ? static_cast<const ulmo::VPicture*>(GetCellPointer(inCell)) : nullptr;
}

TEST_F(OperatorsKinds, PictureTransformsComposeWithTheSourceMatrix)
{
	ResultCell source, moved, scaled;
	Picture("pixels")(source.fCell);
	// A bare cell is enough here, and it can be refilled without clearing, because the numbers put
	// into it own nothing.
	LanguageValue amount;
	Long(10)(amount);
	// A failed operation must end the test, since the checks below dereference the pictures
	// without testing each one.
	ASSERT_EQ(ApplyOperator(source.fCell, amount, OpPlus, moved.fCell, false, Context()), 0);
	RealNumber(2)(amount);
	ASSERT_EQ(ApplyOperator(moved.fCell, amount, OpMultiply, scaled.fCell, false, Context()), 0);
	const ulmo::VPicture* result = PictureOf(scaled.fCell);
	ASSERT_NE(result, nullptr);
	EXPECT_EQ(result->GetData(), PictureOf(source.fCell)->GetData()) << "the data is shared";
	// Moving by 10 and then scaling by 2 takes x to 2 * (x + 10) = 2x + 20. Had the scale been
	// applied before the move, the translation would still be 10.
	EXPECT_EQ(result->GetSettings().fTranslateX, 20) << "the scale applies after the move";
	EXPECT_EQ(result->GetSettings().fScaleX, 2);
	EXPECT_EQ(result->GetSettings().fScaleY, 2);
	// Scaling must not write into the picture it started from, which is still held by another
	// cell.
	EXPECT_EQ(PictureOf(moved.fCell)->GetSettings().fScaleX, 1) << "the intermediate picture is its own";

	struct Case {
		uBYTE fOperator;
		bool fNumberLeft;
		ulmo::VPictureDrawingSettings fExpected;
	};
	// Only scale and translation are set; the other settings keep their defaults, which the result
	// must match as well because whole settings are compared.
	auto settings = [](double sx, double sy, double tx, double ty) {
		ulmo::VPictureDrawingSettings s;
		s.fScaleX = sx;
		s.fScaleY = sy;
		s.fTranslateX = tx;
		s.fTranslateY = ty;
		return s;
	};
	// With the number 3, + and - move along X by 3 and -3, and / moves along Y. * scales both
	// axes, while the operators OpStarPlus and OpStarSlash scale X alone and Y alone. For + and *
	// the number may also stand on the left with the same effect.
	for (const Case& c : std::vector<Case>{
			 { OpPlus, false, settings(1, 1, 3, 0) },
			 { OpPlus, true, settings(1, 1, 3, 0) },
			 { OpMinus, false, settings(1, 1, -3, 0) },
			 { OpDivide, false, settings(1, 1, 0, 3) },
			 { OpMultiply, true, settings(3, 3, 0, 0) },
			 { OpStarPlus, false, settings(3, 1, 0, 0) },
			 { OpStarSlash, false, settings(1, 3, 0, 0) },
		 }) {
		// The cells are declared inside the loop so that each case starts from an unchanged
		// picture and releases its result before the next one.
		ResultCell picture, number, out;
		Picture("pixels")(picture.fCell);
		Long(3)(number.fCell);
		int16_t error = c.fNumberLeft ? ApplyOperator(number.fCell, picture.fCell, c.fOperator, out.fCell, false, Context())
									  : ApplyOperator(picture.fCell, number.fCell, c.fOperator, out.fCell, false, Context());
		ASSERT_EQ(error, 0) << int(c.fOperator);
		ASSERT_NE(PictureOf(out.fCell), nullptr);
		EXPECT_TRUE(PictureOf(out.fCell)->GetSettings() == c.fExpected) << int(c.fOperator) << (c.fNumberLeft ? " number left" : "");
	}

	// Multiplying by 0 still gives a picture, not an error and not an absent one. The text form
	// cannot show that it is empty, so this is checked separately below.
	ExpectCases({
					{ Picture("pixels"), OpMultiply, Long(0), "picture", "a new empty picture" },
					{ NoPicture(), OpPlus, Long(5), "no picture", "absent stays absent" },
					{ Picture("pixels"), OpPower, Long(2), "error 15", "" },
					{ Picture("pixels"), OpPlus, Fixed("a"), "error 15", "" },
					{ Picture("pixels"), OpPlus, Date(1, 1, 2000), "error 15", "" },
				},
		Context());
	ResultCell picture, zero, out;
	Picture("pixels")(picture.fCell);
	Long(0)(zero.fCell);
	ASSERT_EQ(ApplyOperator(picture.fCell, zero.fCell, OpMultiply, out.fCell, false, Context()), 0);
	EXPECT_TRUE(PictureOf(out.fCell)->IsEmpty());
}

TEST_F(OperatorsKinds, PictureCombinationsAndKeywords)
{
	struct Case {
		uBYTE fOperator;
		ulmo::PictureComposition fKind;
	};
	// Between two pictures the operator chooses the layout: + sets them side by side, / one above
	// the other, and & lays one over the other.
	for (const Case& c : { Case{ OpPlus, ulmo::PC_HORIZONTAL }, Case{ OpDivide, ulmo::PC_VERTICAL }, Case{ OpAnd, ulmo::PC_SUPERIMPOSED } }) {
		ResultCell left, right, out;
		Picture("left")(left.fCell);
		Picture("right")(right.fCell);
		ASSERT_EQ(ApplyOperator(left.fCell, right.fCell, c.fOperator, out.fCell, false, Context()), 0);
		const ulmo::VPicture* composed = PictureOf(out.fCell);
		ASSERT_NE(composed, nullptr);
		EXPECT_EQ(composed->GetComposition(), c.fKind);
		// The count is asserted before the parts are indexed. The left operand must come first,
		// and both parts must share the data of their sources.
		ASSERT_EQ(composed->GetParts().size(), 2u);
		EXPECT_EQ(composed->GetParts()[0].GetData(), PictureOf(left.fCell)->GetData());
		EXPECT_EQ(composed->GetParts()[1].GetData(), PictureOf(right.fCell)->GetData());
	}

	ResultCell present, absent, out;
	Picture("only")(present.fCell);
	NoPicture()(absent.fCell);
	ASSERT_EQ(ApplyOperator(absent.fCell, present.fCell, OpPlus, out.fCell, false, Context()), 0);
	ASSERT_NE(PictureOf(out.fCell), nullptr);
	// With one side absent there is nothing to combine, so the result has no composition. It is a
	// separate VPicture over equal data, which lets the two cells be cleared independently.
	EXPECT_EQ(PictureOf(out.fCell)->GetComposition(), ulmo::PC_NONE) << "one absent: a copy of the other";
	EXPECT_TRUE(PictureOf(out.fCell)->HasSameData(*PictureOf(present.fCell)));
	EXPECT_NE(PictureOf(out.fCell), PictureOf(present.fCell));

	// The | operator gives the difference: none for equal pictures, hence no picture, and a
	// picture for different ones. Operators that have no meaning between two pictures give error
	// 70, not the 15 seen when a picture meets a kind it cannot work with.
	ExpectCases({
					{ NoPicture(), OpDivide, NoPicture(), "no picture", "both absent" },
					{ Picture("same"), OpOr, Picture("same"), "no picture", "no difference" },
					{ Picture("one"), OpOr, Picture("two"), "picture", "" },
					{ Picture("one"), OpMinus, Picture("two"), "error 70", "" },
					{ Picture("one"), OpEqual, Picture("one"), "error 70", "" },
				},
		Context());

	// Keywords belong to the picture and not to the cell, so the cell has to be filled before they
	// can be set.
	auto withKeywords = [](LanguageValue& c) {
		Picture("pixels")(c);
		static_cast<ulmo::VPicture*>(GetCellPointer(c))->SetKeywords(ulmo::VString("sunset over the beach"));
	};
	// % asks whether the text on the right is one of the words in the picture's keywords. "Béach"
	// matches "beach", but "bea" does not, as it is only the start of a word. A picture without
	// keywords answers false and gives no error.
	ExpectCases({
					{ withKeywords, OpModulo, Fixed("beach"), "bool 1", "" },
					{ withKeywords, OpModulo, Unicode("Béach"), "bool 1", "case and diacritics aside" },
					{ withKeywords, OpModulo, Fixed("bea"), "bool 0", "whole words only" },
					{ Picture("pixels"), OpModulo, Fixed("beach"), "bool 0", "no keywords" },
					{ withKeywords, OpEqual, Fixed("beach"), "error 15", "only %" },
				},
		Context());
}

} // namespace
