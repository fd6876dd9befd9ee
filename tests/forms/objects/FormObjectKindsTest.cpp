// The table of form-object kinds: the kinds a form file's objects are read as, the class each
// runs as, and the table's rows found back by what a description stores.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/layout/VarObject.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/objects/VFormObject.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using namespace ulmo;

namespace {

using K = FormObjectKind;

// One object of every family and variant the readers tell apart: its "type" and other
// properties, the kind it is read as, the class it runs as and the language's type code.
const struct KindCase {
	// The type and the properties are pasted into the JSON text as they stand, with no escaping,
	// so both must already be valid JSON content.
	const char* fType;
	// Bare JSON members, without braces or a leading comma. An empty string means the object has
	// nothing but its type, and the defaults test picks its cases by that.
	const char* fProperties;
	uint8_t fRecordKind;
	// -1 for an object whose record kind is not kRecordKindVariable; the object itself must report
	// the same -1.
	int fVariableKind;
	const char* fClass;
	int32_t fObjectType; // the language's code
} kCases[] = {
	{ "text", R"("text": "T")", kRecordKindStaticText, -1, "VFormObject_StaticText", 1 },
	{ "input", "", kRecordKindVariable, StoredKind(K::kEnterableInput), "VFormObject_TextEdit", 3 },
	{ "input", R"("enterable": false)", kRecordKindVariable, StoredKind(K::kNonEnterableInput), "VFormObject_TextEdit", 3 },
	{ "input", R"("styledText": true)", kRecordKindVariable, StoredKind(K::kEnterableInput), "VFormObject_TextEdit_MultiStyle", 3 },
	{ "input", R"("dataSource": "vPicture", "dataSourceTypeHint": "picture")", kRecordKindVariable, StoredKind(K::kEnterableInput), "VFormObject_Picture", 4 },
	{ "input", R"("dataSource": "vPicture", "dataSourceTypeHint": "picture", "enterable": false)", kRecordKindVariable, StoredKind(K::kNonEnterableInput), "VFormObject_Picture", 4 },
	{ "button", R"("text": "B")", kRecordKindVariable, StoredKind(K::kButton), "VFormObject_Control", 15 },
	{ "button", R"("display": false)", kRecordKindVariable, StoredKind(K::kInvisibleButton), "VFormObject", 18 },
	{ "button", R"("defaultButton": true)", kRecordKindVariable, StoredKind(K::kDefaultButton), "VFormObject_Control", 15 },
	{ "button", R"("style": "bevel")", kRecordKindVariable, StoredKind(K::kThreeDButton), "VFormObject_Control", 16 },
	{ "checkbox", "", kRecordKindVariable, StoredKind(K::kCheckBox), "VFormObject_Control", 25 },
	{ "checkbox", R"("style": "bevel")", kRecordKindVariable, StoredKind(K::kThreeDCheckBox), "VFormObject_Control", 26 },
	{ "checkbox", R"("text": "Yes;No")", kRecordKindVariable, StoredKind(K::kCheckBox), "VFormObject_Control", 5 },
	{ "radio", "", kRecordKindVariable, StoredKind(K::kRadioButton), "VFormObject_Control", 22 },
	{ "radio", R"("style": "bevel")", kRecordKindVariable, StoredKind(K::kThreeDRadioButton), "VFormObject_Control", 23 },
	{ "dropdown", R"("choiceList": ["a"])", kRecordKindVariable, StoredKind(K::kDropDownListOfTexts), "VFormObject_PopUpMenu", 12 },
	{ "dropdown", R"("dataSourceTypeHint": "integer", "choiceList": ["a"])", kRecordKindVariable, StoredKind(K::kDropDownListOfNumbers), "VFormObject_PopUpMenu", 12 },
	{ "combo", "", kRecordKindVariable, StoredKind(K::kComboBox), "VFormObject", 11 },
	{ "groupBox", "", kRecordKindGroupBox, -1, "VFormObject_GroupBox", 30 },
	{ "tab", "", kRecordKindVariable, StoredKind(K::kTabControl), "VFormObject_TabControl", 37 },
	{ "rectangle", "", kRecordKindShape, -1, "VFormObject_Shape", 31 },
	{ "rectangle", R"("borderRadius": 5)", kRecordKindRoundRect, -1, "VFormObject_Shape", 33 },
	{ "line", "", kRecordKindLine, -1, "VFormObject_Shape", 32 },
	{ "oval", "", kRecordKindOval, -1, "VFormObject_Shape", 34 },
	{ "plugin", "", kRecordKindVariable, StoredKind(K::kPluginArea), "VFormObject_Plugin", 38 },
	{ "plugin", R"("pluginAreaKind": "!mogr")", kRecordKindComponentArea, -1, "VFormObject_MonitorGraph", 38 },
	{ "plugin", R"("pluginAreaKind": "!abcd")", kRecordKindComponentArea, -1, "VFormObject_CPlugin", 38 },
	{ "webArea", "", kRecordKindWebArea, -1, "VFormObject_WebView", 40 },
	{ "splitter", "", kRecordKindVariable, StoredKind(K::kSplitter), "VFormObject", 36 },
	{ "progress", "", kRecordKindVariable, StoredKind(K::kProgressIndicator), "VFormObject", 29 },
	{ "spinner", "", kRecordKindVariable, StoredKind(K::kProgressIndicator), "VFormObject", 29 },
	{ "ruler", "", kRecordKindVariable, StoredKind(K::kRuler), "VFormObject", 28 },
	{ "stepper", "", kRecordKindVariable, StoredKind(K::kRuler), "VFormObject", 28 },
	{ "list", "", kRecordKindVariable, StoredKind(K::kHierarchicalList), "VFormObject_Tree", 6 },
	{ "buttonGrid", "", kRecordKindVariable, StoredKind(K::kButtonGrid), "VFormObject", 20 },
	{ "picturePopup", "", kRecordKindVariable, StoredKind(K::kPicturePopUpMenu), "VFormObject", 14 },
	{ "pictureButton", "", kRecordKindVariable, StoredKind(K::kPictureButton), "VFormObject", 20 },
};

// The form with the cases' objects on page 1, named "o<index>".
std::string KindsForm()
{
	std::string objects;
	for (size_t i = 0; i < std::size(kCases); ++i) {
		const KindCase& test = kCases[i];
		// The explicit std::string is needed because two character pointers cannot be added. Case
		// 0 gives "o0": {"type": "text", "text": "T"} and case 1, with no properties, gives ,
		// "o1": {"type": "input"}.
		objects += (i ? ", " : "") + std::string("\"o") + std::to_string(i) + "\": {\"type\": \"" + test.fType + "\"";
		objects += *test.fProperties ? std::string(", ") + test.fProperties + "}" : std::string("}");
	}
	// The first page stays empty so that the cases land on page 1. The tail closes, in turn, the
	// objects, the page, the page array and the form.
	return R"({"pages": [{"objects": {}}, {"objects": {)" + objects + "}}]}";
}

// Loads the form of all cases afresh for each test, so a test may look up any case by its index in
// kCases.
class FormObjectKindsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(KindsForm()).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		// A fatal failure here ends SetUp and Google Test skips the test body, so the tests may
		// use the context without checking that it loaded.
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	// Runs before the fixture's members are destroyed, so the context and the form are released
	// after the painters' manager is gone.
	void TearDown() override { VI_Manager::Destroy(); }

	// Members are destroyed in reverse order: the context goes first, then the form info, then the
	// form both were made from. Keep this declaration order.
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

} // namespace

TEST_F(FormObjectKindsTest, EachFamilyIsReadAsItsKindAndRunsAsItsClass)
{
	// The indicators' variants share their kind; the row names the first variant's family.
	const std::set<std::string> kVariantFamilies = { "spinner", "stepper" };
	for (size_t i = 0; i < std::size(kCases); ++i) {
		const KindCase& test = kCases[i];
		// Must match the names KindsForm gives, since the index is the sole tie between a case and
		// its object.
		const std::string name = "o" + std::to_string(i);
		VFormObject* object = fContext.FindReferencedFormObject(VString(name.c_str()));
		ASSERT_NE(object, nullptr) << test.fType << " " << test.fProperties;
		SCOPED_TRACE(std::string(test.fType) + " " + test.fProperties);
		EXPECT_EQ(object->GetKind(), test.fRecordKind);
		EXPECT_EQ(object->GetVariableKind(), test.fVariableKind);
		// The class follows from more than the stored kind: three cases stored as kEnterableInput
		// run as a text edit, a multi-style text edit and a picture.
		EXPECT_STREQ(object->GetClassName(), test.fClass);
		// The type code too can differ within a kind: a plain checkbox answers 25, one with the
		// text "Yes;No" answers 5, and both are stored as kCheckBox.
		EXPECT_EQ(object->GetObjectType(), test.fObjectType);
		// Looked up by what the object reports, not by the case's columns, so this ties the live
		// object to its row.
		const FormObjectKindRow* row = FindFormObjectKind(object->GetKind(), object->GetVariableKind());
		ASSERT_NE(row, nullptr);
		// "spinner" is stored with the same kind as "progress", so both reach one row, which has
		// room for one type name.
		if (!kVariantFamilies.contains(test.fType)) {
			EXPECT_STREQ(row->fJSONType, test.fType);
		}
	}
}

TEST_F(FormObjectKindsTest, WhatAFileLeavesOutIsTheKindsDefault)
{
	// Gathers the borders seen, so that the loop cannot pass merely because the compared kinds all
	// share one default.
	std::set<int> borders;
	for (size_t i = 0; i < std::size(kCases); ++i) {
		const KindCase& test = kCases[i];
		// A property in the file could replace a default, so cases with properties are left out.
		// So are record kinds other than variables, whose -1 is no FormObjectKind to look defaults
		// up by.
		if (*test.fProperties || test.fRecordKind != kRecordKindVariable)
			continue;
		SCOPED_TRACE(test.fType);
		const std::string name = "o" + std::to_string(i);
		VFormObject* object = fContext.FindReferencedFormObject(VString(name.c_str()));
		ASSERT_NE(object, nullptr);
		const FormObjectDefaults& defaults = GetFormObjectDefaults(static_cast<FormObjectKind>(test.fVariableKind));
		const ObjectDescriptionRecord& record = *object->GetRecord();
		// A kind that does not read a border must leave 0 in the record, whatever its
		// fBorderDefault holds.
		EXPECT_EQ(record.fBorder, defaults.fReadBorder ? defaults.fBorderDefault : 0);
		// Compares two truths, so it fails both when a painter look is missing and when one
		// appears on a kind without it.
		EXPECT_EQ(record.fPainterLook == kScreenPainterLook, defaults.fPainter);
		borders.insert(record.fBorder);
	}
	// The cases reach kinds of different defaults.
	EXPECT_EQ(borders, (std::set<int>{ 0, 5, 6 }));
}

TEST(FormObjectKindRowsTest, EachRowIsFoundByWhatADescriptionStores)
{
	std::set<std::pair<int, int>> stored;
	// Bound by reference because the lookups below are compared with the row's own address; a copy
	// would never match.
	for (const FormObjectKindRow& row : GetFormObjectKindRows()) {
		const bool variable = row.fVariableKind != kNoVariableKind;
		EXPECT_EQ(variable, row.fRecordKind == kRecordKindVariable) << int(row.fRecordKind);
		// Two rows with the same pair could not both be found by it; emplace reports the repeat
		// through its second member.
		EXPECT_TRUE(stored.emplace(row.fRecordKind, row.fVariableKind).second) << "twice: " << int(row.fRecordKind) << "/" << row.fVariableKind;
		EXPECT_EQ(FindFormObjectKind(row.fRecordKind, row.fVariableKind), &row);
		// A record kind of its own is found whatever its unused object type byte holds.
		if (!variable) {
			// 7 is also a variable kind, one of the button kinds listed below, so this shows that
			// the record kind decides before the number is looked at.
			EXPECT_EQ(FindFormObjectKind(row.fRecordKind, 7), &row);
		}
		EXPECT_NE(row.fMake, nullptr);
		// Every family a row names has its reader, and a variable its reader's defaults.
		if (row.fJSONType) {
			EXPECT_NE(FindJSONObjectReader(VString(row.fJSONType)), nullptr) << row.fJSONType;
			// Holds in both directions, but just for rows that name a type: a variable must have
			// defaults and any other record kind must have none.
			EXPECT_EQ(row.fDefaults != nullptr, variable) << row.fJSONType;
		}
	}
	// Numbers inside, just past and far outside the range of variable kinds that have no row; 15
	// and 31 are also gaps with code 0 in the layout table below.
	for (int kind : { 15, 31, 33, 63, 64, 255, -1 })
		EXPECT_EQ(FindFormObjectKind(kRecordKindVariable, kind), nullptr) << kind;
	EXPECT_EQ(FindFormObjectKind(kRecordKindFormHeader, kNoVariableKind), nullptr);
	EXPECT_EQ(FindFormObjectKind(FormObjectKind::kSplitter)->fVariableKind, StoredKind(FormObjectKind::kSplitter));
	// The kinds clicked as buttons.
	std::set<int> buttons;
	for (int kind = 0; kind < 64; ++kind)
		if (IsButtonKind(kind))
			buttons.insert(kind);
	// These are exactly the kinds whose layout codes in the next test lie from 14 to 18; kinds 2
	// and 28 share 14.
	EXPECT_EQ(buttons, (std::set<int>{ 2, 7, 8, 18, 27, 28 }));
}

// The form editor's type code of every variable kind, as its property tables index them.
TEST(FormObjectKindRowsTest, VariablesAnswerTheirLayoutTypeCodes)
{
	// The position is the variable kind, so an entry put in the middle shifts all that follow.
	// Codes repeat, as 28 does for kinds 5, 21 and 26, so a code does not lead back to one kind.
	const int16_t kCodes[] = { 13, 13, 14, 22, 20, 28, 25, 16, 17, 24, 35, 100, 33, 34, 32, 0, 31, 29, 15, 21, 23, 28, 19, 26, 30, 27, 28, 18, 14, 36, 38, 0, 40 };
	for (int32_t kind = 0; kind < int32_t(std::size(kCodes)); ++kind)
		EXPECT_EQ(VarObject::TypeCodeOfVariableKind(kind), kCodes[kind]) << kind;
	// Starts at the first kind after the 33 codes above and must move if that table grows. It runs
	// past 255 to catch a kind cut down to a byte: 295 is 256 + 39 and must answer 0, not 42.
	for (int32_t kind = 33; kind < 300; ++kind)
		EXPECT_EQ(VarObject::TypeCodeOfVariableKind(kind), kind == 39 ? 42 : 0) << kind;
	EXPECT_EQ(VarObject::TypeCodeOfVariableKind(-1), 0);
}
