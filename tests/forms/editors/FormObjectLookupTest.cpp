// The object lookup of the object and list box commands: the first list box a reference
// finds, the bounds of the matching objects, the refresh callback, the alignment codes of the
// matching objects, and the neutral results without a context or a list box.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/editors/FormObjectLookup.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

const char* const kLookupForm = R"({"pages": [{"objects": {
	"boxText": {"type": "input", "left": 5, "top": 300, "width": 50, "height": 20},
	"boxList": {"type": "listbox", "left": 10, "top": 10, "width": 100, "height": 80, "columns": [{"name": "col"}]},
	"boxRecords": {"type": "listbox", "listboxType": "currentSelection", "table": 1, "left": 200, "top": 20, "width": 100, "height": 80}}}]})";

class FormObjectLookupTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kLookupForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override
	{
		SetDefaultObjectsBounds({});
		VI_Manager::Destroy();
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

} // namespace

TEST_F(FormObjectLookupTest, FirstListBoxOfTheReference)
{
	VFormGrid* found = nullptr;
	VRefPtr<VFormObjectRef> reference(FindListBoxByReference(&fContext, nullptr, "box@", found), false);
	ASSERT_TRUE(reference);
	EXPECT_EQ(reference->GetName(), VString("box@"));
	// The text comes first in the form but is no list box.
	EXPECT_EQ(found, fContext.FindReferencedFormObject("boxList"));
	VRefPtr<VFormObjectRef> none(FindListBoxByReference(&fContext, nullptr, "boxText", found), false);
	EXPECT_EQ(found, nullptr);
	// Without a context: a reference all the same, no list box.
	found = reinterpret_cast<VFormGrid*>(&fContext);
	VRefPtr<VFormObjectRef> bare(FindListBoxByReference(nullptr, nullptr, "boxList", found), false);
	EXPECT_TRUE(bare);
	EXPECT_EQ(found, nullptr);
	// The first shape: the operation's result, or the neutral one.
	auto count = [](VFormGrid& inGrid, const VFormObjectRef&) { return int32_t(inGrid.GetColumns().size()); };
	EXPECT_EQ(ApplyToFirstListBox(&fContext, nullptr, "boxList", int32_t(-1), count), 1);
	EXPECT_EQ(ApplyToFirstListBox(&fContext, nullptr, "boxText", int32_t(-1), count), -1);
	EXPECT_EQ(ApplyToFirstListBox<VFormGrid_Field>(&fContext, nullptr, "boxList", int32_t(-1), count), -1);
	EXPECT_EQ(ApplyToFirstListBox(nullptr, nullptr, "boxList", int32_t(0), count), 0);
}

TEST_F(FormObjectLookupTest, BoundsOfTheMatchingObjects)
{
	MacRect bounds;
	GetObjectsBounds(&fContext, nullptr, "box@", bounds);
	EXPECT_EQ(bounds, (MacRect{ 10, 5, 320, 300 }));
	GetObjectsBounds(&fContext, nullptr, "boxRecords", bounds);
	EXPECT_EQ(bounds, (MacRect{ 20, 200, 100, 300 }));
	// Nothing matched: the application's default rectangle.
	SetDefaultObjectsBounds({ 1, 2, 3, 4 });
	GetObjectsBounds(&fContext, nullptr, "nothing", bounds);
	EXPECT_EQ(bounds, (MacRect{ 1, 2, 3, 4 }));
	GetObjectsBounds(nullptr, nullptr, "box@", bounds);
	EXPECT_EQ(bounds, (MacRect{ 1, 2, 3, 4 }));
}

TEST_F(FormObjectLookupTest, RefreshReadsFieldListBoxRows)
{
	VRefPtr<VFormObjectRef> reference(new VFormObjectRef("box@", false), false);
	auto* records = dynamic_cast<VFormGrid_Field*>(fContext.FindReferencedFormObject("boxRecords"));
	ASSERT_TRUE(records);
	for (VFormObject* object : fContext.GetAllObjects())
		RefreshListBoxFieldOrObject(*object, true, *reference);
	EXPECT_EQ(records->GetRowRefreshCount(), 1);
	// The every-list-box shape: true with nothing to reach.
	EXPECT_TRUE(ApplyToEveryListBox(&fContext, nullptr, "nothing", [](VFormGrid&, const VFormObjectRef&) { return false; }));
	EXPECT_FALSE(ApplyToEveryListBox(&fContext, nullptr, "box@", [](VFormGrid& inGrid, const VFormObjectRef&) { return inGrid.GetColumns().size() == 1; }));
}

TEST_F(FormObjectLookupTest, AlignmentCodesOfTheMatchingObjects)
{
	const char* const form = R"({"pages": [{"objects": {
		"alignNone": {"type": "input", "left": 5, "top": 10, "width": 50, "height": 20},
		"alignLeft": {"type": "input", "textAlign": "left", "left": 5, "top": 40, "width": 50, "height": 20},
		"alignCenter": {"type": "text", "text": "c", "textAlign": "center", "left": 5, "top": 70, "width": 50, "height": 20},
		"alignRight": {"type": "input", "textAlign": "right", "left": 5, "top": 100, "width": 50, "height": 20},
		"alignJustify": {"type": "text", "text": "j", "textAlign": "justify", "left": 5, "top": 130, "width": 50, "height": 20}}}]})";
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Aligned", nullptr, ParseObject(form).Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	auto code = [&context](const char* inName, bool inVertical, int32_t inStart) {
		int32_t result = inStart;
		ForEachMatchingFormObject(&context, nullptr, VString(inName), [&](VFormObject& ioObject, bool, const VFormObjectRef&) { GetObjectStateCode(ioObject, inVertical, result); });
		return result;
	};
	EXPECT_EQ(code("alignNone", false, 0), 1);
	EXPECT_EQ(code("alignLeft", false, 0), 2);
	EXPECT_EQ(code("alignCenter", false, 0), 3);
	EXPECT_EQ(code("alignRight", false, 0), 4);
	EXPECT_EQ(code("alignJustify", false, 0), 5);
	// Over several matches the last one's code stays; nothing matched keeps the start value.
	EXPECT_EQ(code("align@", false, 0), 5);
	EXPECT_EQ(code("nothing", false, 7), 7);
	// The vertical alignment: no description gives one, every object answers automatic.
	EXPECT_EQ(code("alignRight", true, 0), 1);
	// A code outside the five leaves the value as it was.
	ObjectDescriptionRecord* record = context.FindReferencedFormObject("alignLeft")->GetRecord();
	ASSERT_TRUE(record && record->fParts && record->fParts->fFontSpec);
	record->fParts->fFontSpec.Mutable()->fJustification = 3;
	EXPECT_EQ(code("alignLeft", false, 6), 6);
}
