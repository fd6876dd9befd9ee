// Controls over arrays: the shared array source of nested holders, elements as display and
// plain text, pop-up menus built from an array, radio groups, the object kind tests, and the
// cells of picture strips.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/editors/ControlArrayAccess.h"
#include "forms/editors/PictureButtonCells.h"
#include "forms/editors/VDataSource_array_ptr.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Radio buttons "alpha", "amber" and "apple" group by their first letter, "bravo" apart.
const char* const kArrayForm = R"({"pages": [{"objects": {}}, {"objects": {
	"dd": {"type": "dropdown", "dataSource": "aItems", "dataSourceTypeHint": "arrayText", "left": 10, "top": 10, "width": 100, "height": 22},
	"alpha": {"type": "radio", "text": "A", "radioGroup": "g", "left": 10, "top": 40, "width": 80, "height": 20},
	"bravo": {"type": "radio", "text": "B", "radioGroup": "g", "left": 10, "top": 60, "width": 80, "height": 20},
	"amber": {"type": "radio", "text": "C", "radioGroup": "h", "left": 10, "top": 80, "width": 80, "height": 20},
	"go": {"type": "button", "text": "Go", "left": 10, "top": 100, "width": 80, "height": 20},
	"apple": {"type": "radio", "text": "D", "radioGroup": "g", "left": 10, "top": 120, "width": 80, "height": 20}}}]})";

class ControlArrayAccessTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kArrayForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override { VI_Manager::Destroy(); }
	VFormObject_Control* Control(const char* inName) { return dynamic_cast<VFormObject_Control*>(fContext.FindReferencedFormObject(inName)); }
	MemHandle Description(const char* inName) { return fContext.FindReferencedFormObject(inName)->GetDescription(); }
	// A control over the text array of the elements, on the drop-down's description.
	std::unique_ptr<VFormObject_Control> TextArrayControl(const std::vector<const char*>& inElements)
	{
		ClearLanguageValue(fCell.Get());
		EXPECT_EQ(InitStringArrayValue(fCell.Get(), int32_t(inElements.size())), 0);
		for (size_t i = 0; i < inElements.size(); ++i)
			EXPECT_EQ(SetTextArrayElement(fCell.Get(), int32_t(i + 1), VString(inElements[i])), 0);
		return MakeControl();
	}
	std::unique_ptr<VFormObject_Control> MakeControl()
	{
		VRefPtr<VDataSource> source(new VDataSource_value(fCell.Get(), true, VDataSource::kConvert), false);
		source->Retain(); // the object's reference
		return std::make_unique<VFormObject_Control>(&fContext, Description("dd"), 1, source.Get());
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	StLanguageValue fCell;
};

std::vector<std::string> Titles(const VMenu& inMenu)
{
	std::vector<std::string> out;
	for (sLONG i = 1; i <= inMenu.CountItems(); ++i) {
		const VMenuItem* item = inMenu.GetItem(i);
		out.push_back(item->IsSeparator() ? "---" : item->GetTitle().ToUTF8() + "#" + item->GetCommandID().ToUTF8());
	}
	return out;
}

class RecordingDelegate : public IMenuDelegate {
public:
	void MenuCommandChosen(const VString& inCommandID) override { fChosen = inCommandID; }
	VString fChosen;
};

} // namespace

TEST_F(ControlArrayAccessTest, NestedHoldersShareOneArraySource)
{
	auto control = TextArrayControl({ "x", "y" });
	EXPECT_EQ(control->GetArraySource(), nullptr);
	{
		VDataSource_array_ptr outer(*control);
		{
			VDataSource_array_ptr inner(*control);
			EXPECT_EQ(inner.Get(), outer.Get());
			EXPECT_EQ(control->GetArraySourceUsers(), 2);
			// A write through one holder is what the other reads.
			ASSERT_EQ(inner->SetElementString(2, "z"), 0);
		}
		EXPECT_EQ(control->GetArraySourceUsers(), 1);
		VString text;
		ASSERT_EQ(outer->GetElementString(2, text), 0);
		EXPECT_EQ(text, VString("z"));
	}
	EXPECT_EQ(control->GetArraySource(), nullptr);
	// The last holder wrote the change back to the variable.
	VString second;
	ASSERT_EQ(GetTextArrayElement(fCell.Get(), 2, second), 0);
	EXPECT_EQ(second, VString("z"));
}

TEST_F(ControlArrayAccessTest, ElementsReadAsDisplayAndPlainText)
{
	ASSERT_EQ(MakeLanguageArrayValue(fCell.Get(), lkRealArray, 0, 2), 0);
	SetNumericArrayElementFromReal(fCell.Get(), 1, 1.5);
	SetNumericArrayElementFromReal(fCell.Get(), 2, -3);
	auto control = MakeControl();
	ObjectDescriptionRecord* record = control->GetRecord();
	record->fParts->fFormat = std::make_unique<FormatField>();
	record->fParts->fFormat->fText = "#0.00";
	VString text;
	int32_t style = -1;
	EXPECT_TRUE(GetControlElementText(*control, 1, text, &style, false));
	EXPECT_EQ(text, VString("1.50"));
	EXPECT_EQ(style, 0);
	EXPECT_TRUE(GetControlElementText(*control, 1, text, nullptr, true));
	EXPECT_EQ(text, VString("1.5"));
	// "!" shows the elements unformatted.
	record->fParts->fFormat->fText = "!";
	EXPECT_TRUE(GetControlElementText(*control, 2, text, nullptr, false));
	EXPECT_EQ(text, VString("-3"));
	// Past the end, or element 0 asked as an element: empty, style 0, false.
	style = 9;
	EXPECT_FALSE(GetControlElementText(*control, 3, text, &style, false));
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_EQ(style, 0);
	EXPECT_TRUE(GetControlElementPlainText(*control, 2, text));
	EXPECT_EQ(text, VString("-3"));
	EXPECT_FALSE(GetControlElementPlainText(*control, 5, text));
	EXPECT_TRUE(text.IsEmpty());
	// Booleans are no kind a plain text is given for.
	ClearLanguageValue(fCell.Get());
	ASSERT_EQ(MakeLanguageArrayValue(fCell.Get(), lkBooleanArray, 0, 1), 0);
	auto flags = MakeControl();
	EXPECT_FALSE(GetControlElementPlainText(*flags, 1, text));
	EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ControlArrayAccessTest, PopupMenuFromTheArray)
{
	auto control = TextArrayControl({ "Open", "-", "Close" });
	RecordingDelegate delegate;
	std::unique_ptr<VMenu> menu = BuildPopupMenuFromArray(*control, control->GetDescription(), false, &delegate);
	ASSERT_TRUE(menu);
	// The separator's number is skipped: the items keep their element numbers.
	EXPECT_EQ(Titles(*menu), (std::vector<std::string>{ "Open#1", "---", "Close#3" }));
	EXPECT_TRUE(menu->GetItem(3)->Choose());
	EXPECT_EQ(delegate.fChosen, VString("3"));
	// An inactive control or an empty array has no menu.
	control->SetEnabled(false);
	EXPECT_FALSE(BuildPopupMenuFromArray(*control, control->GetDescription(), false, &delegate));
	auto empty = TextArrayControl({});
	EXPECT_FALSE(BuildPopupMenuFromArray(*empty, empty->GetDescription(), false, &delegate));
	// At most 255 elements.
	std::vector<std::string> many(300, "e");
	std::vector<const char*> texts;
	for (const std::string& text : many)
		texts.push_back(text.c_str());
	auto large = TextArrayControl(texts);
	EXPECT_EQ(BuildPopupMenuFromArray(*large, large->GetDescription(), false, nullptr)->CountItems(), 255);
}

TEST_F(ControlArrayAccessTest, RadioGroups)
{
	// By "radioGroup": alpha and apple share g; amber (h) stays on.
	Control("alpha")->SetLongValue(1);
	Control("amber")->SetLongValue(1);
	Control("apple")->SetLongValue(1);
	ClearRadioGroupSiblings(*Control("apple"));
	EXPECT_EQ(Control("alpha")->GetLongValue(), 0);
	EXPECT_EQ(Control("apple")->GetLongValue(), 1);
	EXPECT_EQ(Control("amber")->GetLongValue(), 1);
	// By the first letter of the names, over the page's chain: alpha, amber, apple.
	MemHandle first = GetFormPage(fContext.GetFormRecord(), 1)->fFirst;
	EXPECT_EQ(FindRadioButtonInGroup(Description("alpha"), first, false), Description("amber"));
	EXPECT_EQ(FindRadioButtonInGroup(Description("amber"), first, false), Description("apple"));
	EXPECT_EQ(FindRadioButtonInGroup(Description("apple"), first, false), Description("alpha"));
	EXPECT_EQ(FindRadioButtonInGroup(Description("apple"), first, true), Description("amber"));
	EXPECT_EQ(FindRadioButtonInGroup(Description("alpha"), first, true), Description("apple"));
	// Alone in its group.
	EXPECT_EQ(FindRadioButtonInGroup(Description("bravo"), first, false), nullptr);
}

TEST_F(ControlArrayAccessTest, KindTests)
{
	auto texts = TextArrayControl({ "a" });
	EXPECT_TRUE(IsArraySourceObject(*texts));
	EXPECT_FALSE(IsArraySourceObject(*Control("alpha")));
	ClearLanguageValue(fCell.Get());
	ASSERT_EQ(MakeLanguageArrayValue(fCell.Get(), lkBooleanArray, 0, 1), 0);
	EXPECT_FALSE(IsArraySourceObject(*MakeControl()));
	EXPECT_TRUE(IsTriggerKindObject(Description("go")));
	EXPECT_FALSE(IsTriggerKindObject(Description("alpha")));
	EXPECT_FALSE(IsTriggerKindObject(nullptr));
	// A control that shows no array has no elements and no menu.
	VString text = "kept";
	EXPECT_FALSE(GetControlElementText(*Control("go"), 1, text, nullptr, false));
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_FALSE(BuildPopupMenuFromArray(*Control("go"), Description("go"), false, nullptr));
	EXPECT_EQ(Control("go")->GetArraySource(), nullptr);
}

TEST(PictureButtonCells, CellRectanglesAndHits)
{
	MacRect cell;
	// 301 wide in 3 columns: cut on 300, each cell one wider.
	ASSERT_TRUE(ComputeCellRect({ 0, 0, 40, 301 }, 2, 3, 2, 0, 0, cell));
	EXPECT_EQ(cell, (MacRect{ 0, 100, 20, 201 }));
	ASSERT_TRUE(ComputeCellRect({ 0, 0, 40, 301 }, 6, 3, 2, 0, 0, cell));
	EXPECT_EQ(cell, (MacRect{ 20, 200, 40, 301 }));
	// Gaps move the later cells: 0, then 30 + 5, then 35 + 27 + 5.
	ASSERT_TRUE(ComputeCellRect({ 0, 0, 20, 90 }, 3, 3, 1, 5, 0, cell));
	EXPECT_EQ(cell.fLeft, 67);
	for (int32_t bad : { 0, 7, -1 })
		EXPECT_FALSE(ComputeCellRect({ 0, 0, 40, 301 }, bad, 3, 2, 0, 0, cell)) << bad;
	// Hits: rows from the top, columns from the left; outside gives the default.
	const MacRect rect{ 10, 10, 50, 70 };
	EXPECT_EQ(GetCellAtPoint(rect, 3, 2, 0, 15, 15), 1);
	EXPECT_EQ(GetCellAtPoint(rect, 3, 2, 0, 65, 15), 3);
	EXPECT_EQ(GetCellAtPoint(rect, 3, 2, 0, 35, 45), 5);
	EXPECT_EQ(GetCellAtPoint(rect, 3, 2, -4, 5, 45), -4);
}

namespace {

// A picture of the size, as its PNG data.
VPicture StripPicture(sLONG inWidth, sLONG inHeight)
{
	VPicture picture;
	VRefPtr<VImage> image = VImage::Create(inWidth, inHeight);
	EXPECT_TRUE(image);
	EXPECT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	return picture;
}

} // namespace

TEST(PictureButtonCells, SettingsAndTheCellShown)
{
	RegisterJSONFormObjectReaders();
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"pages": [{"objects": {
		"pb": {"type": "pictureButton", "picture": "strip.png", "columnCount": 3, "rowCount": 2, "useLastFrameAsDisabled": true, "switchBackWhenReleased": true, "left": 0, "top": 0, "width": 10, "height": 10},
		"pp": {"type": "picturePopup", "picture": "menu.png", "columnCount": 2, "rowCount": 1, "left": 0, "top": 20, "width": 10, "height": 10},
		"b": {"type": "button", "text": "B", "left": 0, "top": 40, "width": 10, "height": 10}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context{ nullptr, nullptr, nullptr, false };
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	PictureButtonInfo button;
	ASSERT_TRUE(ReadPictureButtonInfo(context.FindReferencedFormObject("pb")->GetDescription(), button));
	EXPECT_EQ(button.fColumns, 3);
	EXPECT_EQ(button.fRows, 2);
	EXPECT_EQ(button.fReference, VString("path:/FORM/strip.png"));
	EXPECT_EQ(button.fOptions, kPictureButtonInactiveLast | kPictureButtonBackWhenReleased);
	// A picture button switching back when released is an action trigger.
	EXPECT_TRUE(IsTriggerKindObject(context.FindReferencedFormObject("pb")->GetDescription()));
	PictureButtonInfo popup;
	ASSERT_TRUE(ReadPictureButtonInfo(context.FindReferencedFormObject("pp")->GetDescription(), popup));
	EXPECT_EQ(popup.fColumns * popup.fRows, 2);
	EXPECT_FALSE(ReadPictureButtonInfo(context.FindReferencedFormObject("b")->GetDescription(), popup));

	struct Case {
		uint32_t fOptions;
		int32_t fValue;
		int32_t fOffset;
		bool fInactive;
		bool fReleased;
		int32_t fCell;
		bool fDimmed;
	};
	for (const Case& c : std::vector<Case>{
			 { kPictureButtonInactiveLast, 2, 1, true, false, 6, false }, // the inactive cell
			 { 0, 2, 1, true, false, 3, true },                            // the value's cell dimmed
			 { kPictureButtonReleasedLast, 0, 1, false, true, 6, false },  // the released cell
			 { kPictureButtonReleasedLast | kPictureButtonInactiveLast, 0, 1, false, true, 5, false },
			 { kPictureButtonReleasedLast, 1, 0, false, false, 1, false }, // pressed: the value's
		 }) {
		button.fOptions = c.fOptions;
		const PictureCellChoice choice = ChoosePictureButtonCell(button, c.fValue, c.fOffset, c.fInactive, c.fReleased);
		EXPECT_EQ(choice.fCell, c.fCell) << c.fOptions << " " << c.fValue;
		EXPECT_EQ(choice.fDimmed, c.fDimmed) << c.fOptions << " " << c.fValue;
	}
}

TEST(PictureButtonCells, TheCellFallsOnTheRectangle)
{
	PictureButtonInfo info;
	info.fColumns = 3;
	info.fRows = 2;
	VRecordingGraphicContext context;
	// No picture: the rectangle framed.
	DrawPictureCell(context, info, { 10, 10, 30, 110 }, 2, false);
	ASSERT_EQ(context.GetCalls().size(), 1u);
	EXPECT_EQ(context.GetCalls()[0].fOperation, "FrameRect");
	// Cell 2 of 300 x 40 (100 x 20 cells) on a 100 x 20 rectangle at (10, 10): the picture is
	// drawn from x -90, clipped to the rectangle.
	info.fPicture = StripPicture(300, 40);
	context.ClearCalls();
	DrawPictureCell(context, info, { 10, 10, 30, 110 }, 2, false);
	ASSERT_EQ(context.GetCalls().size(), 1u);
	EXPECT_EQ(context.GetCalls()[0].fArguments, (std::vector<double>{ -90, 10, 210, 50, 300, 40 }));
	EXPECT_TRUE(context.GetCalls()[0].fClipped);
	// Twice the cell's size: the picture scaled by 2; the dimmed picture when there is one.
	info.fDimmedPicture = StripPicture(600, 80);
	context.ClearCalls();
	DrawPictureCell(context, info, { 0, 0, 40, 200 }, 6, true);
	ASSERT_EQ(context.GetCalls().size(), 1u);
	EXPECT_EQ(context.GetCalls()[0].fArguments, (std::vector<double>{ -400, -40, 200, 40, 600, 80 }));
	// Cell 0 and a cell past the last draw nothing.
	context.ClearCalls();
	DrawPictureCell(context, info, { 0, 0, 40, 200 }, 0, false);
	DrawPictureCell(context, info, { 0, 0, 40, 200 }, 7, false);
	EXPECT_TRUE(context.GetCalls().empty());
}
