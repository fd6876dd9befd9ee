// Running objects in a form's memorized geometry: members with bounds, hidden state and the
// memorized value (never a password's), and members taken back.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/VFormGeometry.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/FormObjectsGeometry.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONObject.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// The first entry of "pages" is empty and all four objects sit in the second. "memo" and "pw" both
// ask for memorizeValue and differ in fontFamily, so that pair isolates the password rule; "plain"
// doesn't ask for it, and "box" is the one object that starts hidden.
const char* const kGeometryForm = R"({"pages": [{"objects": {}}, {"objects": {
	"memo": {"type": "input", "memorizeValue": true, "left": 10, "top": 10, "width": 100, "height": 20},
	"pw": {"type": "input", "fontFamily": "%password", "memorizeValue": true, "left": 10, "top": 40, "width": 100, "height": 20},
	"plain": {"type": "input", "left": 10, "top": 70, "width": 100, "height": 20},
	"box": {"type": "rectangle", "visibility": "hidden", "left": 200, "top": 10, "width": 40, "height": 30}}}]})";

class FormObjectGeometryTest : public ::testing::Test {
protected:
	// A failed ASSERT here makes gtest skip the test body, so tests can use fContext without
	// checking that the form loaded. TearDown still runs.
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kGeometryForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override
	{
		// The test's locals are gone by now, but the fixture's members, fContext included, are
		// destroyed only after TearDown returns.
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// Callers dereference the result unchecked, so the name must be one of those in kGeometryForm.
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	// A control of the form's description over a text cell of its own.
	std::unique_ptr<VFormObject_Control> WithText(const char* inName, const char* inText, StLanguageValue& ioCell)
	{
		auto* source = new VDataSource_value(ioCell.Get(), true, VDataSource::kConvert);
		// EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function
		// that returns a value.
		EXPECT_EQ(source->SetString(VString(inText)), 0);
		// This is a second object built on the description of the one the form already holds, so
		// it writes its geometry under the same name. Tests declare the cell before the control,
		// which keeps the cell alive longer.
		auto control = std::make_unique<VFormObject_TextEdit>(&fContext, Object(inName)->GetDescription(), 1, source);
		return control;
	}

	// Members are destroyed in reverse order: fEntry goes before the context it points to, and
	// fContext before the form and info it was loaded from.
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

TEST_F(FormObjectGeometryTest, MembersHoldBoundsHiddenAndMemorizedValues)
{
	VRefPtr<VJSONObject> geometry(BuildObjectsGeometryJSON(&fContext), false);
	VJSONObject* objects = geometry->GetProperty("objects").GetObject();
	ASSERT_NE(objects, nullptr);
	// The password input counts too: it gets a member with bounds, and only its value is withheld.
	EXPECT_EQ(objects->GetCount(), 4);
	VJSONObject* box = objects->GetProperty("box").GetObject();
	ASSERT_NE(box, nullptr);
	EXPECT_TRUE(box->GetProperty("hidden").GetBool());
	GeometryRect bounds;
	ASSERT_TRUE(ReadGeometryBounds(*box, bounds));
	// GeometryRect reads left, top, width, height, unlike MacRect in the later tests.
	EXPECT_EQ(bounds, (GeometryRect{ 200, 10, 40, 30 }));
	EXPECT_TRUE(geometry->GetProperty("page").IsNumber());
	// With no inner form in the context, the property is left out instead of being written as an
	// empty object.
	EXPECT_TRUE(geometry->GetProperty("subforms").IsUndefined());
	// A null context yields an object without properties, not a null pointer.
	VRefPtr<VJSONObject> none(BuildObjectsGeometryJSON(nullptr), false);
	EXPECT_EQ(none->GetCount(), 0);

	// Values: the memorizing input writes its own; the password and the plain input none.
	StLanguageValue memoCell, passwordCell, plainCell;
	auto memo = WithText("memo", "kept", memoCell);
	auto password = WithText("pw", "secret", passwordCell);
	auto plain = WithText("plain", "other", plainCell);
	EXPECT_TRUE(memo->MemorizesValue());
	EXPECT_FALSE(password->MemorizesValue());
	VRefPtr<VJSONObject> members(new VJSONObject, false);
	VRefPtr<VJSONObject> subforms(new VJSONObject, false);
	// All three write into the same members object, each under its own name.
	for (const VFormObject* object : { static_cast<const VFormObject*>(memo.get()), static_cast<const VFormObject*>(password.get()), static_cast<const VFormObject*>(plain.get()) })
		object->WriteGeometry(*members, *subforms);
	EXPECT_EQ(members->GetProperty("memo").GetObject()->GetProperty("value").GetString().ToUTF8(), "kept");
	EXPECT_TRUE(members->GetProperty("pw").GetObject()->GetProperty("value").IsUndefined());
	EXPECT_TRUE(members->GetProperty("plain").GetObject()->GetProperty("value").IsUndefined());
	// "hidden" is written for hidden objects; a visible one has no such property, not a false one.
	EXPECT_TRUE(members->GetProperty("memo").GetObject()->GetProperty("hidden").IsUndefined());
}

TEST_F(FormObjectGeometryTest, MembersTakenBackMoveHideAndAnswerValues)
{
	// Each entry is partial on purpose: "plain" has no bounds, and "absent" matches no object in
	// the form and must be passed over.
	VRefPtr<VJSONObject> file = ParseObject(R"({"objects": {
		"memo": {"bounds": {"left": 30, "top": 15, "width": 150, "height": 25}, "value": "restored"},
		"plain": {"hidden": true},
		"absent": {"bounds": {"left": 1, "top": 1, "width": 1, "height": 1}}}})");
	VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
	geometry->SetJSON(file.Get());
	// Copied by value before applying, so a change to the record would show up in the comparison
	// below.
	const MacRect designed = Object("memo")->GetRecord()->fRect;
	ApplyGeometryToObjects(*geometry, fContext);
	// MacRect reads top, left, bottom, right: top 15 and left 30 are kept, bottom is 15 + 25 = 40
	// and right is 30 + 150 = 180.
	EXPECT_EQ(Object("memo")->GetRect(), (MacRect{ 15, 30, 40, 180 }));
	// The description keeps the rectangle as designed.
	EXPECT_EQ(Object("memo")->GetRecord()->fRect, designed);
	VJSONValue value;
	ASSERT_TRUE(Object("memo")->GetSavedValue(value));
	EXPECT_EQ(value.GetString().ToUTF8(), "restored");
	EXPECT_TRUE(Object("plain")->IsHidden());
	// Without "bounds" in its entry, the object is hidden but stays where it was designed.
	EXPECT_EQ(Object("plain")->GetRect(), Object("plain")->GetRecord()->fRect);
	EXPECT_FALSE(Object("pw")->GetSavedValue(value));
	// value still held "restored" from the earlier call, so this shows that a failed GetSavedValue
	// also clears its output.
	EXPECT_TRUE(value.IsUndefined());
}

// A subform over the form's "box" whose inner form is a context of its own.
class InnerFormSubform : public VFormObject {
public:
	// inInner is kept as a plain pointer and not owned, so the inner context must outlive this
	// object.
	InnerFormSubform(VFormContext* inContext, MemHandle inDescription, VFormContext* inInner)
	: VFormObject(inContext, inDescription, 1, nullptr)
	, fInner(inInner)
	{}
	VFormContext* GetInnerFormContext() const override { return fInner; }
	VFormContext* fInner;
};

TEST_F(FormObjectGeometryTest, SubformsNestTheirInnerForms)
{
	VRefPtr<VJSONForm> innerForm(new VJSONForm(nullptr, nullptr, "Inner", nullptr, ParseObject(R"({"pages": [{"objects": {}}, {"objects": {
		"line": {"type": "input", "left": 5, "top": 6, "width": 50, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> innerInfo(innerForm->MakeFormInfo(0), false);
	VFormContext inner(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(inner.LoadForm(*innerInfo, VString(), true, false, 0));
	// Declared after inner, and so destroyed before it. Its name comes from the description of
	// "box", which is the key expected under "subforms".
	InnerFormSubform subform(&fContext, Object("box")->GetDescription(), &inner);

	VRefPtr<VJSONObject> objects(new VJSONObject, false);
	VRefPtr<VJSONObject> subforms(new VJSONObject, false);
	subform.WriteGeometry(*objects, *subforms);
	// The subform writes its own member into objects as well as its inner form's geometry into
	// subforms.
	EXPECT_TRUE(objects->GetProperty("box").IsObject());
	VJSONObject* nested = subforms->GetProperty("box").GetObject();
	ASSERT_NE(nested, nullptr);
	VJSONObject* innerObjects = nested->GetProperty("objects").GetObject();
	ASSERT_NE(innerObjects, nullptr);
	GeometryRect bounds;
	ASSERT_TRUE(innerObjects->GetProperty("line").IsObject());
	ASSERT_TRUE(ReadGeometryBounds(*innerObjects->GetProperty("line").GetObject(), bounds));
	// Inner bounds are in the inner form's own coordinates: left 5 and top 6 aren't shifted by the
	// position of "box" at 200, 10.
	EXPECT_EQ(bounds, (GeometryRect{ 5, 6, 50, 20 }));
	EXPECT_TRUE(nested->GetProperty("page").IsNumber());
	EXPECT_TRUE(nested->GetProperty("subforms").IsUndefined());
	// An object without an inner form writes no subform.
	VRefPtr<VJSONObject> none(new VJSONObject, false);
	Object("plain")->WriteGeometry(*objects, *none);
	EXPECT_EQ(none->GetCount(), 0);

	// Taken back: the child of the subform's name moves the inner object; another name or no
	// child leaves it as designed.
	VFormObject* line = inner.FindReferencedFormObject(VString("line"));
	ASSERT_NE(line, nullptr);
	const MacRect designed = line->GetRect();
	VRefPtr<VFormGeometry> other(new VFormGeometry, false);
	// The inner object's name matches but the subform's doesn't, so nothing may be applied.
	other->SetJSON(ParseObject(R"({"subforms": {"elsewhere": {"objects": {"line": {"bounds": {"left": 1, "top": 1, "width": 9, "height": 9}}}}}})").Get());
	subform.ApplyStoredGeometry(*other);
	EXPECT_EQ(line->GetRect(), designed);
	VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
	geometry->SetJSON(ParseObject(R"({"objects": {}, "subforms": {"box": {"objects": {"line": {"bounds": {"left": 40, "top": 30, "width": 60, "height": 22}}}}}})").Get());
	subform.ApplyStoredGeometry(*geometry);
	// Top 30 and left 40 come from the file, bottom is 30 + 22 = 52 and right is 40 + 60 = 100.
	// The same line pointer sees the change, so the object is moved in place.
	EXPECT_EQ(line->GetRect(), (MacRect{ 30, 40, 52, 100 }));
}

} // namespace
