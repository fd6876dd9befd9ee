/*
 * Checks how a command body writes its result and its parameters through a call block. A test
 * builds a block with Call, runs setters on it, then looks at the cell, variable or method
 * parameter written and collects the raised errors with TakeErrors. The result tests share one
 * result cell that keeps its value and kind from call to call, so clearing it or calling
 * DeclareResult decides what the next setter meets. An empty cell takes the kind written; a
 * declared one converts the value or refuses it with an error. Errors gather until taken, so each
 * group of calls has to collect its own.
 */
#include "CallBlockHarness.h"

#include "language/datasources/VDataSource_value.h"

#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"
#include "platform/paint/VPicture.h"

#include "values/VQzPointer.h"

#include <cmath>
#include <cstdio>
#include <functional>

using namespace ulmo;

namespace {

// Reads a fixed-width text cell, whose characters sit in the cell itself behind a length byte.
std::string FixedText(const LanguageValue& inCell)
{
	return PascalText(CellBytes(inCell) + kFixedTextOffset);
}

} // namespace

class SettersTest : public CallBlockTest {
protected:
	// Makes the result cell a value of a declared kind.
	void DeclareResult(LanguageValue& inValue)
	{
		// The old value is released first, then the new one is assigned from a cell that stays
		// usable, so a test can declare the same starting value many times.
		ClearLanguageValue(fResult);
		AssignLanguageValue(inValue, fResult);
	}
};

TEST_F(SettersTest, ResultLongWritesInPlaceOrConvertsToTheDeclaredKind)
{
	CommandCallBlock& block = Call({});
	SetResultLong(block, 42);
	EXPECT_EQ(fResult.fKind, lkLongInteger) << "an empty result becomes a long";
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), 42);
	SetResultLong(block, -7);
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), -7);

	// The long 3 is stored as 3.0 and not as a long: a result that already has a number kind
	// decides the form of what is written.
	DeclareResult(Real(0.5));
	SetResultLong(block, 3);
	EXPECT_EQ(fResult.fKind, lkReal) << "a declared real keeps its kind";
	EXPECT_EQ(CellGet<double>(&fResult, kValueOffset), 3.0);
	SetResultReal(block, 2.5);
	EXPECT_EQ(CellGet<double>(&fResult, kValueOffset), 2.5);

	DeclareResult(Integer(1));
	SetResultReal(block, 2.5);
	EXPECT_EQ(fResult.fKind, lkInteger);
	// 2.5 becomes 3, so a real is rounded into an integer and not cut off.
	EXPECT_EQ(CellGet<int16_t>(&fResult, kValueOffset), 3);
	EXPECT_TRUE(TakeErrors().empty());

	DeclareResult(Text("declared text"));
	SetResultLong(block, 3);
	EXPECT_EQ(fResult.fKind, lkUnicodeText);
	EXPECT_EQ(BlockCellText(fResult), "declared text") << "a refused conversion leaves the result";
	// 7 goes with writing a long; a refused text gives 8 in the tests below. The code depends on
	// what was written and not on the kind that refused it.
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 7 }) << "named by the kind written";
}

TEST_F(SettersTest, ResultStringSharesTheStringsBufferWithAFreshTag)
{
	CommandCallBlock& block = Call({});
	VString text("shared characters");
	// Taken before the write, so that a larger tag afterwards proves the record got a new one.
	uLONG before = VInlineString::NextTag();
	SetResultString(block, text);
	ASSERT_EQ(fResult.fKind, lkUnicodeText);
	const uBYTE* record = CellBytes(fResult) + kInlineStringOffset;
	EXPECT_EQ(VInlineString::GetBuffer(record), text.GetCPointer()) << "retained, not copied";
	EXPECT_GT(VInlineString::GetTag(record), before);
	uLONG tag = VInlineString::GetTag(record);

	VString other("other");
	SetResultString(block, other);
	EXPECT_EQ(BlockCellText(fResult), "other");
	// The second string replaces the buffer inside the record already there, which is why the tag
	// does not change.
	EXPECT_EQ(VInlineString::GetTag(record), tag) << "a text result keeps its record";

	const UniChar chars[] = { 'h', 'i', '!' };
	SetResultUnicodeChars(block, chars, 3);
	EXPECT_EQ(BlockCellText(fResult), "hi!");

	DeclareResult(Long(1));
	// The text would read as a number, but a long result refuses any text written this way and
	// does not try to parse it.
	SetResultString(block, VString("12"));
	EXPECT_EQ(fResult.fKind, lkLongInteger);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 8 });
}

TEST_F(SettersTest, ResultPascalStringFitsTheDeclaredLength)
{
	CommandCallBlock& block = Call({});
	// A length byte and 40 characters, longer than the declared width of 31 used below and well
	// within the 255 a length byte can count.
	uBYTE forty[41];
	forty[0] = 40;
	for (int i = 1; i <= 40; ++i)
		forty[i] = uBYTE('a' + (i - 1) % 26);

	LanguageValue& declared = NewCell(lkFixedPascalText);
	CellSet<int16_t>(&declared, kFixedWidthOffset, 31);
	DeclareResult(declared);
	SetResultPascalString(block, forty);
	EXPECT_EQ(fResult.fKind, lkFixedPascalText);
	// The 40 characters are cut to the declared 31 without an error.
	EXPECT_EQ(FixedText(fResult), std::string(reinterpret_cast<char*>(forty + 1), 31));
	const uBYTE shortText[] = { 3, 'a', 'b', 'c' };
	SetResultPascalString(block, shortText);
	// The shorter text has to bring its own length; the rest of the earlier 31 characters must not
	// show.
	EXPECT_EQ(FixedText(fResult), "abc");

	// An empty result takes the database's text form.
	ClearLanguageValue(fResult);
	SetResultPascalString(block, shortText);
	EXPECT_EQ(fResult.fKind, lkUnicodeText);
	EXPECT_EQ(BlockCellText(fResult), "abc");
	// The database's text mode decides the form an empty result takes. Without Unicode it becomes
	// a fixed-width text of the full 255, still holding the 40 characters given.
	fHarness.fHost.SetUnicodeMode(false);
	ClearLanguageValue(fResult);
	SetResultPascalString(block, forty);
	EXPECT_EQ(fResult.fKind, lkFixedPascalText);
	EXPECT_EQ(CellGet<int16_t>(&fResult, kFixedWidthOffset), 255);
	EXPECT_EQ(FixedText(fResult).size(), 40u);
	// Put back so that the rest of the test runs in the mode it started with.
	fHarness.fHost.SetUnicodeMode(true);

	DeclareResult(Real(1));
	SetResultPascalString(block, shortText);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 8 });
}

TEST_F(SettersTest, TypedResultsGoThroughTheValueSource)
{
	struct Case {
		const char* fName;
		std::function<void(CommandCallBlock&)> fSet;
		uBYTE fKind;
		// The error expected when the value is written over a long result, where 0 means that the
		// value converts and raises nothing.
		int32_t fErrorIntoLong;
	};
	const Case cases[] = {
		{ "boolean", [](CommandCallBlock& b) { SetResultBoolean(b, true); }, lkBoolean, 55 },
		{ "date", [](CommandCallBlock& b) { SetResultDate(b, DateFields{ 1, 2, 2003 }); }, lkDate, 32 },
		{ "time", [](CommandCallBlock& b) { SetResultTime(b, 61); }, lkTime, 0 },
		{ "picture", [](CommandCallBlock& b) {
			 VPicture picture;
			 picture.EncapsulateBlob("PNG", 3);
			 SetResultPicture(b, picture);
		 },
			lkPicture, 64 }
	};
	for (const Case& c : cases) {
		ClearLanguageValue(fResult);
		CommandCallBlock& block = Call({});
		c.fSet(block);
		EXPECT_EQ(fResult.fKind, c.fKind) << c.fName << ": an empty result takes the kind";
		// The second half writes the same value over a long. The kind has to stay long whether the
		// value was converted or refused.
		DeclareResult(Long(5));
		c.fSet(block);
		EXPECT_EQ(fResult.fKind, lkLongInteger) << c.fName;
		std::vector<int32_t> expected;
		if (c.fErrorIntoLong)
			expected.push_back(c.fErrorIntoLong);
		EXPECT_EQ(TakeErrors(), expected) << c.fName;
	}
	DeclareResult(Long(5));
	SetResultTime(Call({}), 61);
	// A time is a number of seconds, so 61 arrives as the long 61.
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), 61) << "a time converts into a long";
}

namespace {

// The kind, mark and value of a result cell, as a line.
std::string DescribeResult(const LanguageValue& inCell)
{
	std::string out = "kind " + std::to_string(inCell.fKind) + " mark " + std::to_string(inCell.fMode) + " ";
	char number[64];
	switch (inCell.fKind) {
		case lkLongInteger:
		case lkTime: out += std::to_string(CellGet<int32_t>(&inCell, kValueOffset)); break;
		case lkInteger: out += std::to_string(CellGet<int16_t>(&inCell, kValueOffset)); break;
		case lkInt64: out += std::to_string(CellGet<int64_t>(&inCell, kValueOffset)); break;
		case lkReal:
			// 17 significant digits tell any two different doubles apart. Comparing text also lets
			// two NaN results match, which a numeric comparison would not, and keeps -0 distinct
			// from 0.
			std::snprintf(number, sizeof(number), "%.17g", CellGet<double>(&inCell, kValueOffset));
			out += number;
			break;
		case lkBoolean: out += std::to_string(inCell.fPayload[0]); break;
		case lkDate:
			out += std::to_string(CellGet<int16_t>(&inCell, kDateDayOffset)) + "/" + std::to_string(CellGet<int16_t>(&inCell, kDateMonthOffset)) + "/"
				+ std::to_string(CellGet<int16_t>(&inCell, kDateYearOffset));
			break;
		case lkUnicodeText:
		case lkTextHandle: out += BlockCellText(inCell); break;
		// Other kinds, such as an undefined cell, are described by kind and mark alone.
		default: break;
	}
	return out;
}

} // namespace

// Each result setter leaves what the value source over the result cell leaves, for a result
// cell of every kind: an empty one takes the value's kind, one of the value's kind takes the
// value, a declared one of another kind converts it or refuses it with the same error; the
// cell's mark stays.
TEST_F(SettersTest, ResultSettersLeaveWhatTheValueSourceLeaves)
{
	// Pairs a setter with the data source call it has to match, plus the kind that has to be named
	// when that call fails.
	struct Setter {
		const char* fName;
		std::function<void(CommandCallBlock&)> fSet;
		std::function<int32_t(VDataSource&)> fSource;
		uBYTE fKind; // the kind an error names
	};
	const DateFields day{ 15, 3, 2020 };
	// The values sit on edges as well as in the middle: -70000 does not fit the 16 bits of an
	// integer cell, and negative zero, NaN, an empty date and an empty text are easily lost in a
	// shortcut.
	const Setter setters[] = {
		{ "long 7", [](CommandCallBlock& b) { SetResultLong(b, 7); }, [](VDataSource& s) { return s.SetLong(7); }, lkLongInteger },
		{ "long -70000", [](CommandCallBlock& b) { SetResultLong(b, -70000); }, [](VDataSource& s) { return s.SetLong(-70000); }, lkLongInteger },
		{ "real 2.5", [](CommandCallBlock& b) { SetResultReal(b, 2.5); }, [](VDataSource& s) { return s.SetReal(2.5); }, lkReal },
		{ "real -0", [](CommandCallBlock& b) { SetResultReal(b, -0.0); }, [](VDataSource& s) { return s.SetReal(-0.0); }, lkReal },
		{ "real NaN", [](CommandCallBlock& b) { SetResultReal(b, std::nan("")); }, [](VDataSource& s) { return s.SetReal(std::nan("")); }, lkReal },
		{ "true", [](CommandCallBlock& b) { SetResultBoolean(b, true); }, [](VDataSource& s) { return s.SetBoolean(true); }, lkBoolean },
		{ "false", [](CommandCallBlock& b) { SetResultBoolean(b, false); }, [](VDataSource& s) { return s.SetBoolean(false); }, lkBoolean },
		{ "date", [&](CommandCallBlock& b) { SetResultDate(b, day); }, [&](VDataSource& s) { return s.SetDateFields(day); }, lkDate },
		{ "no date", [](CommandCallBlock& b) { SetResultDate(b, DateFields{}); }, [](VDataSource& s) { return s.SetDateFields(DateFields{}); }, lkDate },
		{ "time", [](CommandCallBlock& b) { SetResultTime(b, 3661); }, [](VDataSource& s) { return s.SetTime(3661); }, lkTime },
		{ "time 0", [](CommandCallBlock& b) { SetResultTime(b, 0); }, [](VDataSource& s) { return s.SetTime(0); }, lkTime },
		{ "text 12", [](CommandCallBlock& b) { SetResultString(b, VString("12")); }, [](VDataSource& s) { return s.SetString(VString("12")); }, lkTextHandle },
		{ "empty text", [](CommandCallBlock& b) { SetResultString(b, VString()); }, [](VDataSource& s) { return s.SetString(VString()); }, lkTextHandle },
	};
	// One start for each kind of cell, some with two values. With 13 setters, 13 starts and 2
	// marks, 338 pairs are compared.
	LanguageValue* starts[] = { &NewCell(lkUndefined), &NewCell(12), &Long(1), &Integer(2), &Int64(9), &Real(0.5), &Bool(true), &Bool(false),
		&Date(1, 2, 2003), &Date(15, 3, 2020), &Time(5), &Text("a"), &Text("") };
	int refused = 0;
	for (const Setter& w : setters) {
		for (LanguageValue* start : starts) {
			for (const uBYTE mark : { uBYTE(0), uBYTE(1) }) {
				SCOPED_TRACE(std::string(w.fName) + " over " + DescribeResult(*start) + " marked " + std::to_string(mark));
				std::string outcomes[2];
				for (int road = 0; road < 2; ++road) {
					// Both roads start from the same value, so the cell is declared again each
					// time. The mark is set afterwards because the assignment replaces the cell's
					// contents.
					DeclareResult(*start);
					fResult.fMode = mark;
					CommandCallBlock& block = Call({});
					if (road == 0) {
						w.fSet(block);
					} else {
						// The reference road: a value source directly over the result cell, in
						// converting mode, with its error reported by hand as a setter would have
						// to do.
						VDataSource_value source(fResult, false, VDataSource::kConvert);
						ReportDataSourceError(block.frame, w.fSource(source), w.fKind);
					}
					std::string errors;
					// Errors are collected inside the road's own pass. Left for later, those of
					// the setter would be counted for the source.
					for (const int32_t code : TakeErrors())
						errors += " error " + std::to_string(code);
					outcomes[road] = DescribeResult(fResult) + errors;
				}
				EXPECT_EQ(outcomes[0], outcomes[1]);
				refused += outcomes[0].find(" error ") != std::string::npos ? 1 : 0;
			}
		}
	}
	// Makes sure that some pairs were refused. If all had converted, the error half of the
	// comparison would have tested nothing.
	EXPECT_GT(refused, 0);
	ClearLanguageValue(fResult);
	fResult.fKind = lkUndefined;
}

TEST_F(SettersTest, NoWindowGivesReferenceZero)
{
	// Starts from 5 so that the 0 below has to come from the setter.
	DeclareResult(Long(5));
	SetResultWindowReference(Call({}), nullptr);
	EXPECT_EQ(fResult.fKind, lkLongInteger);
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), 0) << "the result is written, not left";
}

TEST_F(SettersTest, HandlesAreCopiedUnlessGivenAway)
{
	MemHandle mine = NewMemHandle(3);
	std::memcpy(*mine, "abc", 3);
	// With false the handle is copied and stays with the test, which is why it can be used again
	// below.
	SetResultTextHandle(Call({}), mine, false);
	EXPECT_EQ(BlockCellText(fResult), "abc");
	EXPECT_NE(GetCellHandle(fResult, kTextHandleOffset), mine) << "the caller keeps its handle";
	ClearLanguageValue(fResult);
	// With true the result owns the handle, so the test does not dispose of it; clearing the
	// result does away with it.
	SetResultTextHandle(Call({}), mine, true);
	EXPECT_EQ(GetCellHandle(fResult, kTextHandleOffset), mine) << "the result takes the handle";

	ClearLanguageValue(fResult);
	MemHandle picture = NewMemHandle(4);
	std::memcpy(*picture, "PICT", 4);
	SetResultMacPicture(Call({}), picture, false);
	ASSERT_EQ(fResult.fKind, lkPicture);
	EXPECT_EQ(static_cast<VPicture*>(GetCellPointer(fResult))->GetDataSize(), 4u);
	// Still the test's own, as it was passed with false. The handle given away below is not
	// disposed of here.
	DisposeMemHandle(picture);
	ClearLanguageValue(fResult);
	MemHandle given = NewMemHandle(2);
	SetResultMacPicture(Call({}), given, true);
	EXPECT_EQ(static_cast<VPicture*>(GetCellPointer(fResult))->GetDataSize(), 2u);
	// The result cell now serves as a parameter, and the picture is read back from it as a new
	// handle that the caller has to dispose of.
	MemHandle back = GetParamMacPicture(Call({ &fResult }), 1);
	EXPECT_EQ(GetMemHandleSize(back), 2);
	DisposeMemHandle(back);
}

TEST_F(SettersTest, JSONAndObjectResults)
{
	const struct {
		const char* fName;
		VJSONValue fValue;
		uBYTE fAskedKind;
		uBYTE fResultKind;
	} cases[] = {
		{ "number as untyped", VJSONValue(2.5), 12, lkReal },
		{ "string as untyped", VJSONValue(VString("s")), 12, lkUnicodeText },
		{ "null as untyped", VJSONValue(JSON_null), 12, lkNull },
		{ "string as Pascal text", VJSONValue(VString("s")), lkPascalText, lkUnicodeText },
		{ "number as long", VJSONValue(4.0), lkLongInteger, lkLongInteger },
	};
	for (const auto& c : cases) {
		ClearLanguageValue(fResult);
		SetResultJSON(Call({}), c.fValue, c.fAskedKind);
		EXPECT_EQ(fResult.fKind, c.fResultKind) << c.fName;
		EXPECT_TRUE(TakeErrors().empty()) << c.fName;
	}
	DeclareResult(Date(1, 1, 2000));
	SetResultJSON(Call({}), VJSONValue(VString("text")), lkTextHandle);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 8 }) << "a date result refuses text";

	VRefPtr<VJSONObject> object(new VJSONObject, false);
	ClearLanguageValue(fResult);
	SetResultObject(Call({}), object.Get());
	ASSERT_EQ(fResult.fKind, lkObject);
	EXPECT_EQ(GetCellReference(fResult), object.Get());
	// One reference is held by the local pointer and one by the result, which makes 2.
	EXPECT_EQ(object->GetRefCount(), 2) << "the result holds its own reference";
	VRefPtr<VJSONArray> collection(new VJSONArray, false);
	SetResultCollection(Call({}), collection.Get());
	// The cell still holds the object from above, so the collection meets a declared object
	// result. The count of 1 that follows shows that a refused value is not retained.
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 }) << "an object result refuses a collection";
	EXPECT_EQ(collection->GetRefCount(), 1);
}

TEST_F(SettersTest, PointerResults)
{
	VQzPointer* pointer = VQzPointer::MakeVariable(1, VString("target"));
	SetResultPointer(Call({}), pointer);
	ASSERT_EQ(fResult.fKind, lkPointer);
	EXPECT_EQ(GetCellReference(fResult), pointer);
	EXPECT_EQ(pointer->GetRefCount(), 2);
	// Gives up the test's reference. The result's own keeps the pointer alive for the reading
	// below.
	pointer->Release();

	// The variable is made after the pointer to it. The pointer holds the name, which is looked up
	// when its target is asked for.
	Var("target", Long(99));
	VDataSource* target = GetParamPointerTarget(Call({ &fResult }), 1);
	ASSERT_NE(target, nullptr);
	int32_t value = 0;
	EXPECT_EQ(target->GetLong(value), 0);
	EXPECT_EQ(value, 99) << "the pointer designates the variable";
	// The target comes back with a reference that the caller has to release.
	target->Release();
	// A long designates nothing, so the answer is null together with error 54, not null alone.
	EXPECT_EQ(GetParamPointerTarget(Call({ &Long(1) }), 1), nullptr);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 });
}

// Every parameter setter on every form of parameter: references and writable temporaries
// take the value, literals and absent parameters raise 45 and stay as they were.
TEST_F(SettersTest, ParameterSettersWriteOnlyWhatCanBeWritten)
{
	struct Case {
		const char* fName;
		std::function<void(CommandCallBlock&)> fSet;
		uBYTE fKind;
		std::string fText; // the value read back as text, when it is one
	};
	// For bytes the length picks the kind: 5 fit a fixed-width text, while 300 are more than a
	// length byte can count and go into a text handle. The empty handle expects an empty text,
	// which the loop does not compare, so just its kind is checked.
	const Case cases[] = {
		{ "long", [](CommandCallBlock& b) { SetParamLong(b, 1, 12); }, lkLongInteger, "" },
		{ "real", [](CommandCallBlock& b) { SetParamReal(b, 1, 1.5); }, lkReal, "" },
		{ "boolean", [](CommandCallBlock& b) { SetParamBoolean(b, 1, true); }, lkBoolean, "" },
		{ "string", [](CommandCallBlock& b) { SetParamString(b, 1, VString("new")); }, lkUnicodeText, "new" },
		{ "pascal", [](CommandCallBlock& b) {
			 const uBYTE text[] = { 2, 'o', 'k' };
			 SetParamPascalString(b, 1, text);
		 },
			lkFixedPascalText, "ok" },
		{ "short bytes", [](CommandCallBlock& b) { SetParamTextBytes(b, 1, "bytes", 5); }, lkFixedPascalText, "bytes" },
		{ "long bytes", [](CommandCallBlock& b) {
			 std::string text(300, 'x');
			 SetParamTextBytes(b, 1, text.data(), 300);
		 },
			lkTextHandle, std::string(300, 'x') },
		{ "empty handle", [](CommandCallBlock& b) { SetParamTextFromHandle(b, 1, nullptr); }, lkUnicodeText, "" },
		{ "date", [](CommandCallBlock& b) { SetParamDate(b, 1, DateFields{ 3, 4, 2005 }); }, lkDate, "" },
		{ "date from time", [](CommandCallBlock& b) {
			 VTime time;
			 time.FromUTCTime(2005, 4, 3, 13, 0, 0);
			 SetParamDateFromTime(b, 1, time);
		 },
			lkDate, "" },
		{ "time", [](CommandCallBlock& b) { SetParamTime(b, 1, 5); }, lkTime, "" },
		{ "picture", [](CommandCallBlock& b) { SetParamPicture(b, 1, VPicture()); }, lkPicture, "" },
		{ "blob", [](CommandCallBlock& b) { SetParamBlobBytes(b, 1, "xyz", 3); }, lkBlob, "" },
		{ "blob handle", [](CommandCallBlock& b) { SetParamBlobHandle(b, 1, NewMemHandle(8)); }, lkBlob, "" },
	};
	for (const Case& c : cases) {
		// A process variable.
		Var("v", NewCell(lkUndefined));
		c.fSet(Call({ &VarRef("v") }));
		EXPECT_EQ(VarValue("v").fKind, c.fKind) << c.fName << " into a variable";
		if (!c.fText.empty()) {
			EXPECT_EQ(BlockCellText(VarValue("v")), c.fText) << c.fName;
		}
		// A parameter of the running method that may change kind.
		ClearLanguageValue(*fMethodParameters[2]);
		// Index 2 of fMethodParameters is $3, as the array leaves out $0. It is cleared first
		// because an empty parameter may take the kind written.
		c.fSet(Call({ &ParamRef(3) }));
		EXPECT_EQ(fMethodParameters[2]->fKind, c.fKind) << c.fName << " into a method parameter";
		// A writable temporary, which becomes a literal.
		LanguageValue& temporary = Temporary(NewCell(lkUndefined));
		c.fSet(Call({ &temporary }));
		EXPECT_EQ(temporary.fKind, c.fKind) << c.fName << " into a temporary";
		// A temporary can be written once: the write turns it into a literal, and literals are
		// refused as the next check shows.
		EXPECT_EQ(temporary.fMode, kPassLiteral) << c.fName;
		EXPECT_TRUE(TakeErrors().empty()) << c.fName;

		LanguageValue& literal = Long(5);
		c.fSet(Call({ &literal }));
		c.fSet(Call({}));
		EXPECT_EQ(literal.fKind, lkLongInteger) << c.fName;
		EXPECT_EQ(CellGet<int32_t>(&literal, kValueOffset), 5) << c.fName;
		// Both calls raise 45 and the errors are taken together, so one missing or doubled error
		// shows in the list.
		EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{ 45, 45 })) << c.fName << " into a literal, then an absent parameter";
	}
}

TEST_F(SettersTest, FixedKindsConvertOrRefuseByTheWrittenKind)
{
	// The last argument fixes the variable's kind, so writes have to convert: 2.6 is rounded to 3
	// and stays a long.
	Var("count", Long(1), true);
	SetParamReal(Call({ &VarRef("count") }), 1, 2.6);
	EXPECT_EQ(VarValue("count").fKind, lkLongInteger);
	EXPECT_EQ(GetLanguageValueAsLong(VarValue("count")), 3);
	SetParamString(Call({ &VarRef("count") }), 1, VString("4"));
	// Still 3: the refused text "4" has changed nothing.
	EXPECT_EQ(GetLanguageValueAsLong(VarValue("count")), 3);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 8 }) << "the error names the kind written, not the variable's";

	// A method parameter whose kind was declared.
	fMethodParameters[0]->fMode = 1;
	// The mark set to 1 above makes $1 a parameter of declared kind, which refuses the text and
	// the boolean where the unmarked $3 of the earlier test took them.
	SetParamString(Call({ &ParamRef(1) }), 1, VString("no"));
	SetParamBoolean(Call({ &ParamRef(1) }), 1, true);
	EXPECT_EQ(fMethodParameters[0]->fKind, lkLongInteger);
	EXPECT_EQ(fMethodParameters[0]->fMode, 1) << "the mark stays";
	EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{ 8, 55 }));
	// A value that suits the declared kind still goes in after two refusals.
	SetParamLong(Call({ &ParamRef(1) }), 1, 77);
	EXPECT_EQ(CellGet<int32_t>(fMethodParameters[0], 2), 77);

	// $0, the method's result, is the first cell of the frame's parameters.
	SetParamString(Call({ &ParamRef(0) }), 1, VString("result"));
	EXPECT_EQ(BlockCellText(reinterpret_cast<LanguageValue*>(*fMethodCells)[0]), "result");
	// $0 and $1 are neighbouring cells, so this catches a write that is off by one.
	EXPECT_EQ(CellGet<int32_t>(fMethodParameters[0], 2), 77) << "$1 is untouched";
	EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(SettersTest, NumbersWrittenToAnArrayVariableSelectItsElement)
{
	LanguageValue& array = NewCell(lkUndefined);
	ASSERT_EQ(InitLanguageValue(lkLongArray, 0, array), kLvOK);
	Var("list", array);
	// A number written to a whole array moves its current element and replaces nothing. 3.6 is
	// rounded to 4, and this happens although no elements were inserted, so the position is not
	// checked against the size.
	SetParamReal(Call({ &VarRef("list") }), 1, 3.6);
	EXPECT_EQ(VarValue("list").fKind, lkLongArray) << "the variable stays an array";
	EXPECT_EQ(GetArrayCurrent(VarValue("list")), 4);
}

TEST_F(SettersTest, SuccessStatusAndDocument)
{
	// Any flag other than 0 counts as success and is stored as 1, so 7 and 255 do not reach the OK
	// variable as they are.
	const std::pair<uBYTE, int32_t> flags[] = { { 1, 1 }, { 0, 0 }, { 7, 1 }, { 255, 1 } };
	for (auto [flag, expected] : flags) {
		SetSuccessFlag(Call({}), flag);
		EXPECT_EQ(fContext->GetLong("OK"), expected) << int(flag);
		EXPECT_EQ(fContext->IsOKSet(), expected == 1);
	}
	SetLastDocumentPath(Call({}), VString("/tmp/report.txt"));
	EXPECT_EQ(BlockCellText(VarValue("Document")), "/tmp/report.txt");
	// A null file empties the path. The earlier path is still there before the call, so the empty
	// text has to come from it.
	SetLastDocumentFromFile(Call({}), nullptr);
	EXPECT_EQ(BlockCellText(VarValue("Document")), "");
}

TEST_F(SettersTest, ElementsOfArrayVariablesReadAndWrite)
{
	LanguageValue& array = NewCell(lkUndefined);
	ASSERT_EQ(InitLanguageValue(lkLongArray, 0, array), kLvOK);
	ASSERT_EQ(InsertLanguageArrayElements(array, 1, 3), kLvOK);
	for (int32_t i = 1; i <= 3; ++i)
		SetNumericArrayElementFromLong(array, i, 100 * i);
	// Filled before it is made a variable, so list starts with 100, 200 and 300.
	Var("list", array);

	// The last argument of VarRef is the element number, counted from 1, so element 2 reads 200.
	EXPECT_EQ(GetParamLong(Call({ &VarRef("list", 1, 2) }), 1), 200);
	EXPECT_EQ(GetParamKind(Call({ &VarRef("list", 1, 3) }), 1), lkLongInteger);
	SetParamReal(Call({ &VarRef("list", 1, 3) }), 1, 7.4);
	EXPECT_EQ(GetNumericArrayElementAsLong(VarValue("list"), 3), 7) << "converted into the element kind";
	EXPECT_EQ(GetNumericArrayElementAsLong(VarValue("list"), 2), 200) << "the other elements stay";
	EXPECT_TRUE(TakeErrors().empty());

	// The array has three elements, so reading the fourth gives 0 and raises 53 as well; the write
	// after it raises the second 53.
	EXPECT_EQ(GetParamLong(Call({ &VarRef("list", 1, 4) }), 1), 0);
	SetParamLong(Call({ &VarRef("list", 1, 4) }), 1, 1);
	SetParamString(Call({ &VarRef("list", 1, 1) }), 1, VString("x"));
	SetParamLong(Call({ &VarRef("missing", 1, 1) }), 1, 1);
	EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{ 53, 53, 8, 48 })) << "out of range, a refused kind, a missing variable";
	// Writing to a whole variable may create it, but an element needs an array that exists.
	EXPECT_EQ(VarValue("missing").fKind, lkUndefined) << "an element write creates no variable";
	EXPECT_EQ(GetNumericArrayElementAsLong(VarValue("list"), 1), 100);

	// The last argument makes this a pointer to element 2 and not to the array, so the write of 55
	// below has to land in that element.
	VQzPointer* pointer = VQzPointer::MakeVariable(1, VString("list"), 2);
	LanguageValue& pointerCell = NewCell(lkPointer);
	SetCellReference(pointerCell, pointer);
	VDataSource* target = GetParamPointerTarget(Call({ &pointerCell }), 1);
	ASSERT_NE(target, nullptr);
	EXPECT_EQ(target->SetLong(55), kDsOK);
	target->Release();
	EXPECT_EQ(GetNumericArrayElementAsLong(VarValue("list"), 2), 55) << "a pointer to an element designates it";
}
