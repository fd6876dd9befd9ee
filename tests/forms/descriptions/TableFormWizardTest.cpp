// The form wizard's templates: which kind and name find one, which names may name a form file,
// and the forms they describe (a column of fields for the detail kinds, a row under titles
// with the list markers for the list kinds), read back as JSON.

#include "forms/descriptions/TableFormWizard.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ulmo;

// Tests the wizard by its results: tables of inputs for the template and name lookups, and
// relative positions for the generated forms. Each layout test builds a description as JSON text,
// has PageOne parse it, then reads single properties through Number and Text. The parsed tree
// belongs to the VJSONValue the test declares, which must stay alive while the object pointers are
// in use. Coordinates are compared with each other and not with fixed numbers, so spacing can
// change as long as the order holds.
TEST(TableFormWizard, FindsTheDefaultTemplateOfKindsOneToFour)
{
	struct Case {
		int32_t fKind;
		const char* fName;
		int32_t fTemplate;
	};
	// The name ignores case and accepts "@" as a wildcard, so "Def@" finds "Default". Kinds
	// outside 1 to 4 and names that match nothing give -1.
	const Case cases[] = {
		{ 1, "Default", 1 }, { 2, "default", 1 }, { 3, "Def@", 1 }, { 4, "Default", 1 },
		{ 0, "Default", -1 }, { 5, "Default", -1 }, { -1, "Default", -1 }, { 1, "Fancy", -1 }, { 2, "", -1 },
	};
	for (const Case& test : cases)
		EXPECT_EQ(FindFormTemplate(test.fKind, VString(test.fName)), test.fTemplate) << test.fKind << " " << test.fName;
}

TEST(TableFormWizard, FormNamesStayInsideTheFormsFolder)
{
	struct Case {
		const char* fName;
		bool fValid;
	};
	// The length limit is 31 characters: 26 letters and 5 digits pass, one more digit fails. Path
	// separators, a colon, a control character and a leading dot are refused, while accented
	// letters and inner spaces are accepted.
	const Case cases[] = {
		{ "People input", true }, { "Été", true }, { "", false }, { "../Outside", false }, { "a/b", false },
		{ "a\\b", false }, { ".hidden", false }, { "tab\there", false }, { "x:y", false },
		{ "abcdefghijklmnopqrstuvwxyz01234", true }, { "abcdefghijklmnopqrstuvwxyz012345", false },
	};
	for (const Case& test : cases)
		EXPECT_EQ(IsValidTableFormName(VString(test.fName)), test.fValid) << test.fName;
}

// The description's page 1 objects.
VJSONObject* PageOne(const std::string& inText, VJSONValue& outHeld)
{
	// The caller supplies the value that keeps the tree alive; the pointer returned below points
	// into it and must not outlive it.
	EXPECT_EQ(VJSONImporter::ParseUTF8(inText, outHeld), VE_OK) << inText;
	VJSONObject* form = outHeld.GetObject();
	VJSONArray* pages = form ? form->GetProperty(VString("pages")).GetArray() : nullptr;
	// Exactly two pages are expected. Any other count, like a missing step on the way, ends in
	// null instead of a bad dereference.
	VJSONObject* page = pages && pages->GetCount() == 2 ? pages->GetNth(1).GetObject() : nullptr;
	return page ? page->GetProperty(VString("objects")).GetObject() : nullptr;
}

double Number(VJSONObject* inObject, const char* inName, const char* inProperty)
{
	VJSONObject* object = inObject ? inObject->GetProperty(VString(inName)).GetObject() : nullptr;
	// An object that is not found gives -1.
	return object ? object->GetProperty(VString(inProperty)).GetNumber() : -1;
}

std::string Text(VJSONObject* inObject, const char* inName, const char* inProperty)
{
	VJSONObject* object = inObject ? inObject->GetProperty(VString(inName)).GetObject() : nullptr;
	VString text;
	return object && object->GetPropertyAsString(VString(inProperty), text) ? text.ToUTF8() : "<none>";
}

// The third field comes from another table and has quotes in its name, so it exercises both the
// table prefix and the escaping in the JSON text.
const std::vector<TableFormField> kFields = { { VString("People"), VString("Name") }, { VString("People"), VString("Age") }, { VString("Pets"), VString("Say \"hi\"") } };

TEST(TableFormWizard, DetailKindsPutTheFieldsInAColumn)
{
	for (int32_t kind : { 1, 3 }) {
		VJSONValue held;
		VJSONObject* objects = PageOne(BuildTableFormDescription(kFields, kind, 1), held);
		// Fatal, because held.GetObject() is dereferenced at the end of the loop and a failed
		// parse could leave no form there.
		ASSERT_NE(objects, nullptr) << kind;
		// An equal left edge with growing tops is what makes a column; each label shares the top
		// of its field.
		EXPECT_EQ(Number(objects, "Field1", "left"), Number(objects, "Field3", "left"));
		EXPECT_LT(Number(objects, "Field1", "top"), Number(objects, "Field2", "top"));
		EXPECT_LT(Number(objects, "Field2", "top"), Number(objects, "Field3", "top"));
		EXPECT_EQ(Number(objects, "Field2_label", "top"), Number(objects, "Field2", "top"));
		// A data source is the table in brackets followed by the field name. The quotes must come
		// back unchanged after being escaped and parsed.
		EXPECT_EQ(Text(objects, "Field3", "dataSource"), "[Pets]Say \"hi\"");
		EXPECT_EQ(Text(objects, "Field2_label", "text"), "Age");
		EXPECT_EQ(Text(objects, "OK", "action"), "accept");
		EXPECT_EQ(Text(objects, "Cancel", "action"), "cancel");
		EXPECT_GT(Number(objects, "OK", "top"), Number(objects, "Field3", "top"));
		// Detail forms carry no list markers, so the key must be absent, not merely zero.
		EXPECT_TRUE(held.GetObject()->GetProperty(VString("markerBody")).IsUndefined());
	}
}

TEST(TableFormWizard, ListKindsPutTheFieldsInARowUnderTheirTitles)
{
	for (int32_t kind : { 2, 4 }) {
		VJSONValue held;
		VJSONObject* objects = PageOne(BuildTableFormDescription(kFields, kind, 1), held);
		ASSERT_NE(objects, nullptr) << kind;
		// For the list kinds the axes swap: one shared top, with left edges growing in field
		// order.
		EXPECT_EQ(Number(objects, "Field1", "top"), Number(objects, "Field3", "top"));
		EXPECT_LT(Number(objects, "Field1", "left"), Number(objects, "Field2", "left"));
		EXPECT_LT(Number(objects, "Field2", "left"), Number(objects, "Field3", "left"));
		VJSONObject* form = held.GetObject();
		const double header = form->GetProperty(VString("markerHeader")).GetNumber();
		const double body = form->GetProperty(VString("markerBody")).GetNumber();
		// Titles in the header, the fields in the row's area, the buttons below it.
		EXPECT_LT(Number(objects, "Field2_title", "top"), header);
		// The row runs from the header marker, included, to the body marker, excluded. A field
		// exactly on the header marker belongs to the row, and a button exactly on the body marker
		// is already below it.
		EXPECT_GE(Number(objects, "Field2", "top"), header);
		EXPECT_LT(Number(objects, "Field2", "top"), body);
		EXPECT_GE(Number(objects, "Done", "top"), body);
		EXPECT_EQ(Text(objects, "Add", "action"), "addSubrecord");
		// The form must reach at least the right edge of the last field, its left plus its width.
		EXPECT_GE(form->GetProperty(VString("width")).GetNumber(), Number(objects, "Field3", "left") + Number(objects, "Field3", "width"));
	}
}

} // namespace
