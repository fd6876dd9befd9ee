#include "CallBlockHarness.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/DocumentDialogs.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "values/LanguageConversions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VTime.h"
#include "platform/paint/VPicture.h"

#include <functional>

using namespace ulmo;

namespace {

// How a value reaches the command: as a literal, a writable temporary, a process variable
// passed by reference, or a parameter of the running method passed by reference.
enum class Form {
	Literal,
	Temporary,
	Variable,
	MethodParameter
};
constexpr Form kForms[] = { Form::Literal, Form::Temporary, Form::Variable, Form::MethodParameter };

const char* FormName(Form inForm)
{
	switch (inForm) {
		case Form::Literal: return "literal";
		case Form::Temporary: return "temporary";
		case Form::Variable: return "variable";
		default: return "method parameter";
	}
}

using Maker = std::function<LanguageValue&(CallBlockTest&)>;

} // namespace

class GettersTest : public CallBlockTest {
protected:
	// The block of one parameter carrying the value in the given form.
	CommandCallBlock& Pass(Form inForm, LanguageValue& inValue)
	{
		switch (inForm) {
			case Form::Literal:
				return Call({ &inValue });
			case Form::Temporary:
				return Call({ &Temporary(inValue) });
			case Form::Variable:
				return Call({ &Var("v", inValue) });
			default:
				AssignLanguageValue(inValue, *fMethodParameters[1]);
				return Call({ &ParamRef(-2) });
		}
	}

	// Runs the getter on the value in every form: each must give the same value and raise
	// the same errors.
	template <class T, class Getter>
	void ExpectInEveryForm(const char* inCase, const Maker& inMake, Getter inGet, T inExpected, std::vector<int32_t> inErrors)
	{
		for (Form form : kForms) {
			LanguageValue& value = inMake(*this);
			T got = inGet(Pass(form, value));
			EXPECT_EQ(got, inExpected) << inCase << " as " << FormName(form);
			EXPECT_EQ(TakeErrors(), inErrors) << inCase << " as " << FormName(form);
		}
	}
};

TEST_F(GettersTest, NumbersConvertAndRaiseByExpectedKind)
{
	struct Case {
		const char* fName;
		Maker fMake;
		int32_t fLong;
		std::vector<int32_t> fLongErrors;
		double fReal;
		std::vector<int32_t> fRealErrors;
	};
	const Case cases[] = {
		{ "long 7", [](CallBlockTest& t) -> LanguageValue& { return t.Long(7); }, 7, {}, 7.0, {} },
		{ "integer -3", [](CallBlockTest& t) -> LanguageValue& { return t.Integer(-3); }, -3, {}, -3.0, {} },
		{ "real 2.5", [](CallBlockTest& t) -> LanguageValue& { return t.Real(2.5); }, 3, {}, 2.5, {} },
		{ "real -2.5", [](CallBlockTest& t) -> LanguageValue& { return t.Real(-2.5); }, -3, {}, -2.5, {} },
		{ "real -0.4", [](CallBlockTest& t) -> LanguageValue& { return t.Real(-0.4); }, 0, {}, -0.4, {} },
		{ "real past the top", [](CallBlockTest& t) -> LanguageValue& { return t.Real(1e10); }, INT32_MAX, {}, 1e10, {} },
		{ "real past the bottom", [](CallBlockTest& t) -> LanguageValue& { return t.Real(-2147483648.7); }, INT32_MIN, {}, -2147483648.7, {} },
		{ "real lowest whole", [](CallBlockTest& t) -> LanguageValue& { return t.Real(-2147483648.0); }, INT32_MIN, {}, -2147483648.0, {} },
		{ "int64 low bits", [](CallBlockTest& t) -> LanguageValue& { return t.Int64((int64_t(1) << 32) + 5); }, 5, {}, 4294967301.0, {} },
		{ "time", [](CallBlockTest& t) -> LanguageValue& { return t.Time(3600); }, 3600, {}, 3600.0, {} },
		{ "boolean", [](CallBlockTest& t) -> LanguageValue& { return t.Bool(true); }, 0, { 7 }, 0.0, { 7 } },
		{ "text", [](CallBlockTest& t) -> LanguageValue& { return t.Text("12"); }, 0, { 7 }, 0.0, { 7 } },
		{ "date", [](CallBlockTest& t) -> LanguageValue& { return t.Date(2, 1, 1904); }, 0, { 7 }, 1.0, {} },
	};
	for (const Case& c : cases) {
		ExpectInEveryForm(
			c.fName, c.fMake, [](CommandCallBlock& b) { return GetParamLong(b, 1); }, c.fLong, c.fLongErrors);
		ExpectInEveryForm(
			c.fName, c.fMake, [](CommandCallBlock& b) { return GetParamReal(b, 1); }, c.fReal, c.fRealErrors);
	}
}

TEST_F(GettersTest, IntegerKeepsSixteenBitRange)
{
	const struct {
		int32_t fValue;
		int16_t fExpected;
		std::vector<int32_t> fErrors;
	} cases[] = { { -32768, -32768, {} }, { 32767, 32767, {} }, { 40000, 0, { 53 } }, { -32769, 0, { 53 } } };
	for (const auto& c : cases) {
		int32_t value = c.fValue;
		ExpectInEveryForm(
			std::to_string(value).c_str(), [value](CallBlockTest& t) -> LanguageValue& { return t.Long(value); },
			[](CommandCallBlock& b) { return GetParamInteger(b, 1); }, c.fExpected, c.fErrors);
	}
}

TEST_F(GettersTest, BooleansTakeNumbersButNotTexts)
{
	const struct {
		const char* fName;
		Maker fMake;
		bool fExpected;
		std::vector<int32_t> fErrors;
	} cases[] = {
		{ "true", [](CallBlockTest& t) -> LanguageValue& { return t.Bool(true); }, true, {} },
		{ "false", [](CallBlockTest& t) -> LanguageValue& { return t.Bool(false); }, false, {} },
		{ "number 2", [](CallBlockTest& t) -> LanguageValue& { return t.Long(2); }, true, {} },
		{ "real 0.4", [](CallBlockTest& t) -> LanguageValue& { return t.Real(0.4); }, false, {} },
		{ "text", [](CallBlockTest& t) -> LanguageValue& { return t.Text("true"); }, false, { 55 } },
		{ "date", [](CallBlockTest& t) -> LanguageValue& { return t.Date(1, 1, 2000); }, false, { 55 } },
	};
	for (const auto& c : cases)
		ExpectInEveryForm(
			c.fName, c.fMake, [](CommandCallBlock& b) { return GetParamBoolean(b, 1); }, c.fExpected, c.fErrors);
}

TEST_F(GettersTest, TextsComeFromEveryTextKind)
{
	const struct {
		const char* fName;
		Maker fMake;
		std::string fExpected;
		std::vector<int32_t> fErrors;
	} cases[] = {
		{ "unicode", [](CallBlockTest& t) -> LanguageValue& { return t.Text("Zoë"); }, "Zoë", {} },
		{ "pascal", [](CallBlockTest& t) -> LanguageValue& { return t.Pascal("abc"); }, "abc", {} },
		{ "number", [](CallBlockTest& t) -> LanguageValue& { return t.Long(5); }, "none", { 8 } },
		{ "boolean", [](CallBlockTest& t) -> LanguageValue& { return t.Bool(true); }, "none", { 8 } },
	};
	for (const auto& c : cases) {
		ExpectInEveryForm(
			c.fName, c.fMake, [](CommandCallBlock& b) {
				VString text;
				return GetParamString(b, 1, text) ? text.ToUTF8() : std::string("none");
			},
			c.fExpected, c.fErrors);
		bool isText = c.fErrors.empty();
		ExpectInEveryForm(
			c.fName, c.fMake, [](CommandCallBlock& b) {
				VString text;
				return GetParamString(b, 1, text);
			},
			isText, c.fErrors);
		// Only texts qualify for the optional form, which raises nothing.
		ExpectInEveryForm(c.fName, c.fMake, [](CommandCallBlock& b) {
			VString text;
			return GetParamStringIfText(b, 1, text);
		},
			isText, {});
	}
}

TEST_F(GettersTest, PascalStringsAreCutToTheAskedLength)
{
	for (Form form : kForms) {
		uBYTE pascal[256];
		EXPECT_TRUE(GetParamPascalString(Pass(form, Text("abcdefgh")), 1, pascal, 5)) << FormName(form);
		EXPECT_EQ(PascalText(pascal), "abcde") << FormName(form);
		EXPECT_FALSE(GetParamPascalString(Pass(form, Long(1)), 1, pascal, 5)) << FormName(form);
		EXPECT_EQ(PascalText(pascal), "");
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 8 }) << FormName(form);

		MemHandle handle = GetParamTextHandle(Pass(form, Text("héllo")), 1);
		ASSERT_NE(handle, nullptr) << FormName(form);
		EXPECT_EQ(GetMemHandleSize(handle), 5) << "one Mac byte a character";
		DisposeMemHandle(handle);
	}
}

TEST_F(GettersTest, DatesAndTimesWantTheirOwnKinds)
{
	for (Form form : kForms) {
		DateFields date;
		GetParamDate(Pass(form, Date(29, 2, 2024)), 1, date);
		EXPECT_EQ(date, (DateFields{ 29, 2, 2024 })) << FormName(form);
		VTime time;
		GetParamDateAsTime(Pass(form, Date(29, 2, 2024)), 1, time);
		sWORD year, month, day, hour, minute, second, ms;
		time.GetUTCTime(year, month, day, hour, minute, second, ms);
		EXPECT_EQ((std::vector<int>{ year, month, day, hour, minute }), (std::vector<int>{ 2024, 2, 29, 0, 0 })) << FormName(form);
		GetParamDate(Pass(form, Long(3)), 1, date);
		EXPECT_EQ(date, DateFields()) << FormName(form);
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 32 }) << FormName(form);

		EXPECT_EQ(GetParamTime(Pass(form, Time(90)), 1), 90) << FormName(form);
		EXPECT_EQ(GetParamTime(Pass(form, Text("00:01:30")), 1), 0) << FormName(form);
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 }) << "times have no error number of their own";
	}
}

TEST_F(GettersTest, AbsentParametersGiveNeutralValuesQuietly)
{
	CommandCallBlock& block = Call({ &Long(1), &Long(2) });
	for (int32_t n : { 0, 3, -1 }) {
		EXPECT_EQ(GetParamLong(block, n), 0);
		EXPECT_EQ(GetParamReal(block, n), 0.0);
		EXPECT_FALSE(GetParamBoolean(block, n));
		VString text("kept");
		EXPECT_FALSE(GetParamString(block, n, text));
		EXPECT_EQ(text.ToUTF8(), "kept");
		EXPECT_EQ(GetParamKind(block, n), lkUndefined);
		EXPECT_EQ(GetParamLineEndingMode(block, n), 1);
		VJSONObject* object = GetParamObject(block, n, true);
		EXPECT_EQ(object, nullptr);
		EXPECT_TRUE(TakeErrors().empty()) << n;
		EXPECT_EQ(GetParamObject(block, n, false), nullptr);
		EXPECT_EQ(GetParamCollection(block, n, false), nullptr);
		EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{ 54, 54 })) << "objects are asked for loudly unless quiet";
	}
}

TEST_F(GettersTest, ReferencesThatDesignateNothingGiveNeutralValuesQuietly)
{
	const struct {
		const char* fName;
		Maker fMake;
	} cases[] = {
		{ "method parameter 4 of 3", [](CallBlockTest& t) -> LanguageValue& { return t.ParamRef(4); } },
		{ "method parameter -4 of 3", [](CallBlockTest& t) -> LanguageValue& { return t.ParamRef(-4); } },
		{ "field without a table", [](CallBlockTest& t) -> LanguageValue& {
			 LanguageValue& cell = t.NewCell(lkUndefined);
			 MakeFieldReferenceCell(cell, 1, 1);
			 return cell;
		 } },
	};
	for (const auto& c : cases) {
		CommandCallBlock& block = Call({ &c.fMake(*this) });
		EXPECT_EQ(GetParamLong(block, 1), 0) << c.fName;
		VString text("kept");
		EXPECT_FALSE(GetParamString(block, 1, text)) << c.fName;
		EXPECT_EQ(GetParamKind(block, 1), lkUndefined) << c.fName;
		EXPECT_TRUE(TakeErrors().empty()) << c.fName;
	}
	// A missing variable is designated, but holds no value.
	EXPECT_EQ(GetParamLong(Call({ &VarRef("nobody") }), 1), 0);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 48 });
}

TEST_F(GettersTest, ParameterKindFollowsReferences)
{
	CommandCallBlock& block = Call({ &Real(1.5), &Var("name", Text("x")), &ParamRef(3), &Var("when", Date(1, 1, 2001)) });
	EXPECT_EQ(GetParamKind(block, 1), lkReal);
	EXPECT_EQ(GetParamKind(block, 2), lkUnicodeText);
	EXPECT_EQ(GetParamKind(block, 3), lkLongInteger);
	EXPECT_EQ(GetParamKind(block, 4), lkDate);
}

TEST_F(GettersTest, OptionalGettersLeaveOutputsAloneWhenTheyDoNotApply)
{
	int32_t number = -1;
	EXPECT_FALSE(GetOptionalParamLong(Call({ &Long(1) }), 2, number));
	EXPECT_FALSE(GetOptionalParamLong(Call({ &Text("9") }), 1, number));
	EXPECT_FALSE(GetOptionalParamLong(Call({ &Var("t", Text("9")) }), 1, number));
	EXPECT_EQ(number, -1);
	EXPECT_TRUE(GetOptionalParamLong(Call({ &Var("n", Real(4.5)) }), 1, number));
	EXPECT_EQ(number, 5);
	EXPECT_TRUE(TakeErrors().empty()) << "optional longs raise nothing";

	int16_t small = -1;
	EXPECT_FALSE(GetOptionalParamInteger(Call({ &Text("1") }), 1, small));
	EXPECT_EQ(small, -1);
	EXPECT_TRUE(GetOptionalParamInteger(Call({ &Long(70000) }), 1, small));
	EXPECT_EQ(small, 0);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 53 });

	double real = -1;
	EXPECT_FALSE(GetOptionalParamReal(Call({ &Bool(true) }), 1, real));
	EXPECT_TRUE(GetOptionalParamReal(Call({ &Var("i", Integer(3)) }), 1, real));
	EXPECT_EQ(real, 3.0);

	bool flag = true;
	EXPECT_TRUE(GetOptionalParamBoolean(Call({ &Text("no") }), 1, flag));
	EXPECT_TRUE(flag) << "a text leaves the output as it was";
	EXPECT_TRUE(GetOptionalParamBoolean(Call({ &Long(0) }), 1, flag));
	EXPECT_FALSE(flag);
	EXPECT_FALSE(GetOptionalParamBoolean(Call({}), 1, flag));

	uBYTE pascal[256] = { 3, 'o', 'l', 'd' };
	EXPECT_FALSE(GetOptionalParamPascalString(Call({ &Long(1) }), 1, pascal, 10));
	EXPECT_EQ(PascalText(pascal), "old");
	EXPECT_TRUE(GetOptionalParamPascalString(Call({ &Var("p", Pascal("new")) }), 1, pascal, 10));
	EXPECT_EQ(PascalText(pascal), "new");
	EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GettersTest, ObjectsAndCollectionsAreRetainedForTheCaller)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	LanguageValue& objectCell = NewCell(lkObject);
	SetCellReference(objectCell, RetainRefCountable(object.Get()));
	VRefPtr<VJSONArray> collection(new VJSONArray, false);
	LanguageValue& collectionCell = NewCell(lkCollection);
	SetCellReference(collectionCell, RetainRefCountable(collection.Get()));

	for (Form form : { Form::Literal, Form::Variable }) {
		VRefPtr<VJSONObject> got(GetParamObject(Pass(form, objectCell), 1, false), false);
		EXPECT_EQ(got.Get(), object.Get()) << FormName(form);
		VRefPtr<VJSONArray> gotCollection(GetParamCollection(Pass(form, collectionCell), 1, false), false);
		EXPECT_EQ(gotCollection.Get(), collection.Get()) << FormName(form);
		EXPECT_EQ(GetParamObject(Pass(form, collectionCell), 1, true), nullptr) << FormName(form);
		EXPECT_TRUE(TakeErrors().empty()) << "quiet";
		EXPECT_EQ(GetParamCollection(Pass(form, Long(1)), 1, false), nullptr) << FormName(form);
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 }) << FormName(form);
	}
	EXPECT_EQ(object->GetRefCount(), 2) << "only the test and the cell hold it: no getter leaked a reference";
}

TEST_F(GettersTest, ValuesAndJSONAreIndependentCopies)
{
	for (Form form : kForms) {
		LanguageValue copy;
		GetParamValue(Pass(form, Text("kept")), 1, copy);
		EXPECT_EQ(copy.fKind, lkUnicodeText) << FormName(form);
		EXPECT_EQ(BlockCellText(copy), "kept");
		ClearLanguageValue(copy);

		VJSONValue json;
		GetParamJSON(Pass(form, Real(1.25)), 1, json);
		EXPECT_TRUE(json.IsNumber()) << FormName(form);
		EXPECT_EQ(json.GetNumber(), 1.25);
	}
	VJSONValue json(VString("untouched"));
	GetParamJSON(Call({}), 1, json);
	EXPECT_TRUE(json.IsString()) << "an absent parameter leaves the JSON value";
}

TEST_F(GettersTest, BlobsCopyIntoTheBuffer)
{
	for (Form form : kForms) {
		VMemoryBuffer<> buffer;
		buffer.PutData(0, "old content", 11);
		EXPECT_TRUE(GetParamBlobToBuffer(Pass(form, Blob("abc")), 1, buffer)) << FormName(form);
		ASSERT_EQ(buffer.GetDataSize(), 3u) << FormName(form);
		EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetDataPtr()), 3), "abc");
		EXPECT_FALSE(GetParamBlobToBuffer(Pass(form, Text("abc")), 1, buffer)) << FormName(form);
		EXPECT_EQ(buffer.GetDataSize(), 0u) << "a value that is no BLOB empties the buffer";
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 }) << FormName(form);
	}
}

TEST_F(GettersTest, BlobHandlesAreCopiesForTheCaller)
{
	for (Form form : kForms) {
		LanguageValue& blob = Blob("abc");
		MemHandle handle = GetParamBlobHandle(Pass(form, blob), 1);
		ASSERT_NE(handle, nullptr) << FormName(form);
		ASSERT_EQ(GetMemHandleSize(handle), 3) << FormName(form);
		EXPECT_EQ(std::string(*handle, 3), "abc");
		(*handle)[0] = 'x';
		VMemoryBuffer<> again;
		EXPECT_TRUE(GetParamBlobToBuffer(Pass(form, blob), 1, again));
		EXPECT_EQ(std::string(static_cast<const char*>(again.GetDataPtr()), 3), "abc") << "the parameter keeps its own bytes";
		DisposeMemHandle(handle);
		EXPECT_EQ(GetParamBlobHandle(Pass(form, Blob("")), 1), nullptr) << FormName(form);
		EXPECT_EQ(GetParamBlobHandle(Pass(form, Text("abc")), 1), nullptr) << FormName(form);
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 }) << FormName(form);
	}
}

TEST_F(GettersTest, LineEndingsAndCharacterSets)
{
	const std::pair<int32_t, int32_t> endings[] = { { 0, 1 }, { 1, 2 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 1 }, { -1, 1 } };
	for (auto [given, expected] : endings)
		EXPECT_EQ(GetParamLineEndingMode(Call({ &Long(given) }), 1), expected) << given;

	// A number is first taken as a MIB number, then as a character-set code.
	const std::pair<int32_t, CharSet> numbers[] = {
		{ 106, VTC_UTF_8 },
		{ 7, VTC_ISO_8859_4 },
		{ VTC_ShiftJIS, VTC_ShiftJIS },
		{ 99999, CharSet(99999) },
	};
	for (auto [given, expected] : numbers) {
		EXPECT_EQ(GetParamCharSet(Call({ &Long(given) }), 1), expected) << given;
		EXPECT_EQ(GetParamCharSet(Call({ &Var("cs", Long(given)) }), 1), expected) << given;
	}
	EXPECT_EQ(GetParamCharSet(Call({ &Text("utf-8") }), 1), VTC_UTF_8);
	EXPECT_EQ(GetParamCharSet(Call({ &Var("cs", Text("Shift_JIS")) }), 1), VTC_ShiftJIS);
	EXPECT_EQ(GetParamCharSet(Call({ &Text("no such set") }), 1), VTC_UNKNOWN);
}

TEST_F(GettersTest, VariableDescriptorsComeOnlyFromReferences)
{
	VariableDescriptor descriptor;
	EXPECT_TRUE(GetParamVariableDescriptor(Call({ &VarRef("total", 2) }), 1, descriptor, true));
	EXPECT_EQ(descriptor.fScope, 2);
	EXPECT_EQ(PascalText(descriptor.fName), "total");
	EXPECT_FALSE(GetParamVariableDescriptor(Call({ &Long(1) }), 1, descriptor, false));
	EXPECT_TRUE(TakeErrors().empty());
	EXPECT_FALSE(GetParamVariableDescriptor(Call({ &ParamRef(1) }), 1, descriptor, true));
	EXPECT_FALSE(GetParamVariableDescriptor(Call({}), 1, descriptor, true));
	EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{ 30, 30 }));
}

TEST_F(GettersTest, TableReferencesGiveTheirNumberAndRefuseFields)
{
	fFrame->SetDefaultTable(nullptr, 4);
	LanguageValue& table = NewCell(lkUndefined);
	MakeFieldReferenceCell(table, 3, 0);
	LanguageValue& defaultTable = NewCell(lkUndefined);
	MakeFieldReferenceCell(defaultTable, 0, 0);
	LanguageValue& field = NewCell(lkUndefined);
	MakeFieldReferenceCell(field, 3, 2);
	struct Case {
		const char* fName;
		LanguageValue* fCell;
		bool fRequired;
		bool fFound;
		int16_t fTable;
		std::vector<int32_t> fErrors;
	};
	const Case cases[] = {
		{ "a table", &table, true, true, 3, {} },
		{ "the default table", &defaultTable, true, true, 4, {} },
		{ "a field, required", &field, true, false, 0, { 17 } },
		{ "a field, optional", &field, false, false, 0, {} },
		{ "a number", &Long(3), true, false, 0, { 17 } },
	};
	for (const Case& c : cases) {
		int16_t number = -1;
		EXPECT_EQ(GetParamTableNumber(Call({ c.fCell }), 1, number, c.fRequired), c.fFound) << c.fName;
		EXPECT_EQ(number, c.fTable) << c.fName;
		EXPECT_EQ(TakeErrors(), c.fErrors) << c.fName;
	}
	int16_t number = -1;
	EXPECT_FALSE(GetParamTableNumber(Call({}), 1, number, false)) << "no parameter";
}

// A window reference number: absent, the front window (none here) and 0; -1, no window.
TEST_F(GettersTest, WindowNumbersGiveTheirWindowOrTheFrontOne)
{
	struct Case {
		const char* fName;
		std::vector<LanguageValue*> fParameters;
		int32_t fNumber;
	};
	const Case cases[] = {
		{ "absent", {}, 0 },
		{ "-1", { &Long(-1) }, -1 },
		{ "a number no window has", { &Long(0x00050003) }, 0x00050003 },
	};
	for (const Case& c : cases) {
		int32_t number = 77;
		EXPECT_EQ(GetParamWindowOrFront(Call(c.fParameters), 1, number), nullptr) << c.fName;
		EXPECT_EQ(number, c.fNumber) << c.fName;
		EXPECT_TRUE(TakeErrors().empty()) << c.fName;
	}
}

// An output file need not exist; an empty path opens the save dialog, whose cancel is no
// error; a kind's extension is added only when asked and the name has none.
TEST_F(GettersTest, FilesForWritingNeedNotExistAndAnEmptyPathAsksTheSaveDialog)
{
	struct VChooser : IDocumentDialogs {
		bool ChooseDocument(bool inForSaving, const VString&, VFilePath& outPath) override
		{
			fSaving.push_back(inForSaving);
			outPath = fAnswer;
			return !fAnswer.IsEmpty();
		}
		VFilePath fAnswer;
		std::vector<bool> fSaving;
	} chooser;
	StServiceInstaller<IDocumentDialogs> installed(DocumentDialogsSlot(), &chooser);
	VRefPtr<VFile> file;
	EXPECT_FALSE(GetParamFileForWriting(Pass(Form::Literal, Text("")), 1, VString(), false, file)) << "cancelled";
	EXPECT_EQ(file, nullptr);
	EXPECT_EQ(chooser.fSaving, std::vector<bool>{ true });
	const std::string dir = ::testing::TempDir();
	chooser.fAnswer = VFilePath(VString(std::string_view(dir + "qz_chosen")), FPS_POSIX);
	ASSERT_TRUE(GetParamFileForWriting(Pass(Form::Literal, Text("")), 1, VString("TEXT"), true, file)) << "chosen";
	EXPECT_EQ(file->GetPath().GetPath().ToUTF8(), dir + "qz_chosen.txt");
	struct Case {
		const char* fName;
		bool fAddExtension;
		std::string fExpected;
	};
	const Case cases[] = {
		{ "qz_output_file_absent.txt", true, "qz_output_file_absent.txt" },
		{ "qz_output_file_bare", false, "qz_output_file_bare" },
		{ "qz_output_file_bare", true, "qz_output_file_bare.txt" },
	};
	for (const Case& c : cases) {
		const std::string path = dir + c.fName;
		ASSERT_TRUE(GetParamFileForWriting(Pass(Form::Literal, Text(path.c_str())), 1, VString("TEXT"), c.fAddExtension, file)) << c.fName;
		EXPECT_EQ(file->GetPath().GetPath().ToUTF8(), dir + c.fExpected) << c.fName;
		EXPECT_FALSE(file->Exists()) << c.fName;
	}
	EXPECT_EQ(chooser.fSaving.size(), 2u) << "a path given opens no dialog";
	EXPECT_TRUE(TakeErrors().empty());
}
