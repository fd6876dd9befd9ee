// A form loaded into a form context: one object per description, page 0's objects on every
// page, lookups by name, point and shortcut, the tab order, the extent by the form's size
// settings, the timer, the context serials and descriptions linked into the pages.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/FormPageObjects.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VTabOrderManager.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Page 0: a button; page 1: two overlapping inputs and a text; page 2: empty.
const char* const kEntryForm = R"({
	"windowTitle": "Customer entry", "width": 420, "windowSizingX": "fixed",
	"events": ["onLoad", "onTimer"],
	"pages": [
		{"objects": {"bOK": {"type": "button", "left": 10, "top": 300, "width": 80, "height": 20, "shortcutKey": "K", "shortcutAccel": true}}},
		{"objects": {
			"Name": {"type": "input", "left": 10, "top": 10, "width": 200, "height": 20},
			"vName": {"type": "input", "left": 100, "top": 15, "width": 200, "height": 20},
			"Label": {"type": "text", "text": "Name", "left": 10, "top": 50, "width": 60, "height": 16}}},
		{"objects": {}}
	]})";

std::vector<std::string> Names(const std::vector<VFormObject*>& inObjects)
{
	std::vector<std::string> names;
	for (VFormObject* object : inObjects)
		names.push_back(object->GetName().ToUTF8());
	return names;
}

class FormContextTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Entry", nullptr, ParseObject(kEntryForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, true, 0));
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

} // namespace

TEST_F(FormContextTest, OneObjectPerDescriptionAndPageZeroOnEveryPage)
{
	EXPECT_EQ(fContext.GetPageCount(), 2);
	EXPECT_EQ(fContext.GetCurrentPage(), 1);
	EXPECT_EQ(Names(fContext.GetAllObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
	fContext.SetCurrentPage(2);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK" }));
	// Page 0 alone: its chain ends with its own last object again.
	fContext.SetCurrentPage(0);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK" }));
	EXPECT_EQ(Names(fContext.GetAllObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
	// A second load keeps the form and refreshes the current list.
	fContext.SetCurrentPage(1);
	EXPECT_TRUE(fContext.LoadForm(*fInfo, VString(), true, true, 0));
	EXPECT_EQ(fContext.GetAllObjects().size(), 4u);
	EXPECT_EQ(GetPageObjects(fContext.GetFormRecord(), 3), nullptr);
}

TEST_F(FormContextTest, LookupsByNamePointShortcutAndTabOrder)
{
	ASSERT_TRUE(fContext.FindReferencedFormObject("vN@"));
	EXPECT_EQ(fContext.FindReferencedFormObject("vN@")->GetName(), VString("vName"));
	EXPECT_EQ(fContext.FindReferencedFormObject("nothing"), nullptr);
	// Two objects hold the point: the later one, drawn last, is hit.
	VFormObject* hit = fContext.TopmostObjectAt(150, 20, false);
	ASSERT_TRUE(hit);
	EXPECT_EQ(hit->GetName(), VString("vName"));
	EXPECT_EQ(fContext.TopmostObjectAt(15, 12, false)->GetName(), VString("Name"));
	EXPECT_EQ(fContext.TopmostObjectAt(500, 500, false), nullptr);
	// Page 0's button is on page 2 too; the inputs are not.
	fContext.SetCurrentPage(2);
	EXPECT_EQ(fContext.TopmostObjectAt(150, 20, false), nullptr);
	ASSERT_TRUE(fContext.TopmostObjectAt(20, 305, false));
	fContext.SetCurrentPage(1);
	VFormObject* button = fContext.FindObjectByShortcut("k", fContext.FindReferencedFormObject("bOK") ? GetObjectRecord(fContext.FindReferencedFormObject("bOK")->GetDescription())->fShortcutModifiers : 0);
	ASSERT_TRUE(button);
	EXPECT_EQ(button->GetName(), VString("bOK"));
	EXPECT_EQ(fContext.FindObjectByShortcut("x", 0), nullptr);
	// The tab order is the manager's ring: it starts on the page's own first object, page 0's
	// button coming after the page's objects.
	std::vector<VFormObject*> order = fContext.GetTabOrder();
	ASSERT_EQ(Names(order), (std::vector<std::string>{ "Name", "vName", "bOK" }));
	EXPECT_EQ(fContext.NextTabObject(nullptr), order[0]);
	EXPECT_EQ(fContext.NextTabObject(order[1]), order[2]);
	EXPECT_EQ(fContext.NextTabObject(order[2]), nullptr);
	EXPECT_EQ(fContext.NextTabObject(order[2], true), order[0]);
	EXPECT_EQ(fContext.PreviousTabObject(nullptr), order[2]);
	EXPECT_EQ(fContext.PreviousTabObject(order[0]), nullptr);
	EXPECT_EQ(fContext.PreviousTabObject(order[0], true), order[2]);
	EXPECT_EQ(fContext.NextInTabOrder(order[0]->GetDescription(), false), order[1]->GetDescription());
	// An order set on the manager is the one the context walks.
	fContext.GetTabOrderManager().SetOrder({ VString("bOK"), VString("vName"), VString("Name") }, 1);
	EXPECT_EQ(Names(fContext.GetTabOrder()), (std::vector<std::string>{ "bOK", "vName", "Name" }));
	EXPECT_EQ(fContext.NextTabObject(order[1])->GetName(), VString("Name"));
}

TEST_F(FormContextTest, ExtentTimerAndSerials)
{
	int32_t width = 0;
	int32_t height = 0;
	fContext.GetContentExtent(width, height);
	// The width is set; the height is the objects' extent (320) plus the margin the -1 gives.
	EXPECT_EQ(width, 420);
	EXPECT_EQ(height, 321);
	EXPECT_TRUE(fContext.IsExtentOutdated());
	fContext.UpdateObjects();
	EXPECT_FALSE(fContext.IsExtentOutdated());
	fContext.MarkExtentChanged();
	EXPECT_TRUE(fContext.IsExtentOutdated());
	fContext.UpdateExtent(false);
	EXPECT_FALSE(fContext.IsExtentOutdated());
	EXPECT_EQ(fContext.GetContentWidth(), 420);
	fContext.SetWindowSize(400, 300);
	EXPECT_EQ(fContext.GetMaxScrollX(), 20);
	EXPECT_FALSE(fContext.ScrollHorizontallyTo(-5));
	EXPECT_TRUE(fContext.ScrollHorizontallyTo(100));
	EXPECT_EQ(fContext.GetScrollX(), 20);

	fContext.SetTimerPeriod(0);
	EXPECT_FALSE(fContext.PeekTimerDue(1000));
	fContext.SetTimerPeriod(-1);
	EXPECT_TRUE(fContext.PeekTimerDue(0));
	fContext.SetTimerPeriod(60);
	fContext.SetLastTimerTick(100);
	EXPECT_FALSE(fContext.PeekTimerDue(160));
	EXPECT_TRUE(fContext.PeekTimerDue(161));
	EXPECT_TRUE(fContext.PeekTimerDue(39)); // a counter that wrapped below counts the distance
	EXPECT_TRUE(fContext.IsTimerDue(200));
	EXPECT_FALSE(fContext.IsTimerDue(201));

	VFormContext next(nullptr, nullptr, nullptr, true);
	EXPECT_EQ(next.GetSerial(), fContext.GetSerial() + 1);
	EXPECT_FALSE(next.HasForm());
	EXPECT_EQ(next.GetPageCount(), 0);
	EXPECT_EQ(next.CallFormEventMethods(1), 0);
	int32_t w = 0;
	int32_t h = 0;
	ComputeFormSizeFromProperties(nullptr, nullptr, w, h);
	EXPECT_EQ(w, 5);
	EXPECT_EQ(h, 5);
}

TEST(FormContextObjects, EveryDescriptionCarriesItsObject)
{
	// A list box whose source is neither an array nor a selection still gets an object, inert.
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Lists", nullptr, ParseObject(R"({"pages": [{"objects": {}}, {"objects": {
		"odd": {"type": "listbox", "listboxType": "nonsense", "left": 0, "top": 0, "width": 50, "height": 50},
		"t": {"type": "text", "text": "x", "left": 0, "top": 60, "width": 10, "height": 10}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	std::vector<VFormObject*> objects = context.GetCurrentObjects();
	ASSERT_EQ(Names(objects), (std::vector<std::string>{ "odd", "t" }));
	EXPECT_EQ(objects[0]->GetDataSource(), nullptr);
	EXPECT_EQ(objects[0]->ExecuteObjectMethod(1), 0);
	EXPECT_EQ(context.TopmostObjectAt(5, 5, false), objects[0]);
}

TEST_F(FormContextTest, ScrollToShowAndConversions)
{
	// Content 420 wide and 321 high in a 100 by 100 area at (5, 5).
	fContext.UpdateExtent(true);
	fContext.SetWindowSize(100, 100);
	fContext.SetOrigin(5, 5);
	// A rectangle right of the area, narrower than it: its right edge ends 10 pixels inside.
	EXPECT_TRUE(fContext.ScrollToShow({ 10, 150, 20, 170 }));
	EXPECT_EQ(fContext.GetScrollX(), 80);
	EXPECT_EQ(fContext.GetScrollY(), 0);
	MacRect shown = fContext.ConvertRectToWindow({ 10, 150, 20, 170 });
	EXPECT_EQ(shown.fRight, 95);
	int16_t x = shown.fLeft;
	int16_t y = shown.fTop;
	fContext.ConvertPointFromWindow(x, y);
	EXPECT_EQ(x, 150);
	EXPECT_EQ(y, 10);
	// Back left of the area: 10 pixels inside its left edge.
	EXPECT_TRUE(fContext.ScrollToShow({ 0, 40, 10, 50 }));
	EXPECT_EQ(fContext.GetScrollX(), 30);
	// A rectangle wider than the area that starts inside it does not scroll horizontally.
	EXPECT_FALSE(fContext.ScrollToShow({ 0, 40, 10, 300 }));
	// Already shown: nothing moves.
	EXPECT_FALSE(fContext.ScrollToShow({ 0, 50, 10, 60 }));
}

TEST_F(FormContextTest, NamesAndListSettings)
{
	EXPECT_EQ(fContext.MakeUniqueObjectName("vName9"), VString("vName10"));
	EXPECT_EQ(fContext.MakeUniqueObjectName("Name"), VString("Name1"));
	EXPECT_EQ(fContext.MakeUniqueObjectName(""), VString());
	EXPECT_EQ(fContext.GetNextNameSuffix("b"), 1);
	fContext.SetNameSuffix("b", 4);
	EXPECT_EQ(fContext.GetNextNameSuffix("b"), 5);
	int16_t first[4] = { 5, -3, -8, 2 };
	AdjustListSettings(first);
	EXPECT_EQ(std::vector<int16_t>(first, first + 4), (std::vector<int16_t>{ 5, 0, 1, 2 }));
	int16_t second[4] = { 0, 4, 9, 9 };
	AdjustListSettings(second);
	EXPECT_EQ(std::vector<int16_t>(second, second + 4), (std::vector<int16_t>{ 9, 4, 9, 9 }));
}

TEST_F(FormContextTest, ReloadFormRemakesObjectsAndTabOrder)
{
	fContext.SetCurrentPage(1);
	VFormObject* before = fContext.FindReferencedFormObject("vName");
	ASSERT_TRUE(before);
	fContext.GetTabOrderManager().SetOrder({ VString("bOK"), VString("Name") }, 1);
	ASSERT_TRUE(fContext.ReloadForm());
	EXPECT_EQ(fContext.GetCurrentPage(), 1);
	EXPECT_EQ(fContext.GetPageCount(), 2);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
	VFormObject* after = fContext.FindReferencedFormObject("vName");
	ASSERT_TRUE(after);
	EXPECT_EQ(after->GetPage(), 1);
	// The objects' descriptions are the new record's; the declared order went with the old one.
	EXPECT_EQ(fContext.GetObjectOf(after->GetDescription()), after);
	EXPECT_EQ(Names(fContext.GetTabOrder()), (std::vector<std::string>{ "Name", "vName", "bOK" }));

	VFormContext empty{ nullptr, nullptr, nullptr, false };
	EXPECT_FALSE(empty.ReloadForm());
	EXPECT_EQ(empty.GetPageCount(), 0);
}

namespace {

// Takes the object's description out of its page's chain, as a new copy would be before it
// is linked.
void UnlinkDescription(MemHandle inForm, VFormObject* inObject)
{
	(void)GetPageObjects(inForm, 0);
	PageEntry* page = GetFormPage(inForm, inObject->GetPage());
	MemHandle target = inObject->GetDescription();
	MemHandle previous = nullptr;
	for (MemHandle description = page->fFirst; description; description = GetRecordHeader(description)->fNext) {
		if (description == target) {
			MemHandle next = description == page->fLast ? nullptr : GetRecordHeader(description)->fNext;
			if (previous)
				GetRecordHeader(previous)->fNext = next;
			else
				page->fFirst = next;
			if (page->fLast == description)
				page->fLast = previous;
			GetRecordHeader(description)->fNext = nullptr;
			return;
		}
		if (description == page->fLast)
			break;
		previous = description;
	}
	FAIL() << "not in its page";
}

} // namespace

TEST_F(FormContextTest, DescriptionsLinkedFirstAfterAnObjectOrLast)
{
	MemHandle form = fContext.GetFormRecord();
	VFormObject* button = fContext.FindReferencedFormObject("bOK");
	VFormObject* name = fContext.FindReferencedFormObject("Name");
	VFormObject* label = fContext.FindReferencedFormObject("Label");
	ASSERT_TRUE(button && name && label);

	UnlinkDescription(form, label);
	ASSERT_TRUE(fContext.LinkObjectDescription(label, VFormContext::kLinkFirst));
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Label", "Name", "vName" }));

	UnlinkDescription(form, label);
	ASSERT_TRUE(fContext.LinkObjectDescription(label, name));
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Name", "Label", "vName" }));

	// After page 0's button: the object moves to page 0, last there, and shows on page 2 too.
	UnlinkDescription(form, label);
	ASSERT_TRUE(fContext.LinkObjectDescription(label, button));
	EXPECT_EQ(label->GetPage(), 0);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Label", "Name", "vName" }));
	EXPECT_EQ(GetFormPage(form, 0)->fLast, label->GetDescription());
	fContext.SetCurrentPage(2);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Label" }));

	// Null: after the last of the object's own page; an empty page takes it as its first.
	UnlinkDescription(form, label);
	label->SetPage(2);
	ASSERT_TRUE(fContext.LinkObjectDescription(label, nullptr));
	EXPECT_EQ(GetFormPage(form, 2)->fFirst, label->GetDescription());
	EXPECT_EQ(GetFormPage(form, 2)->fLast, label->GetDescription());
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Label" }));
	UnlinkDescription(form, label);
	label->SetPage(1);
	ASSERT_TRUE(fContext.LinkObjectDescription(label, nullptr));
	fContext.SetCurrentPage(1);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
	EXPECT_EQ(Names(fContext.GetAllObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));

	label->SetPage(9);
	EXPECT_FALSE(fContext.LinkObjectDescription(label, nullptr)) << "no such page";
	label->SetPage(1);
	VFormContext empty(nullptr, nullptr, nullptr, false);
	EXPECT_FALSE(empty.LinkObjectDescription(label, nullptr));
}

TEST(FormContextNames, ANameIsFoundWithoutCaseOrAccentsFirstInPageOrder)
{
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Names", nullptr, ParseObject(R"({"pages": [
		{"objects": {"NAME": {"type": "input", "left": 0, "top": 0, "width": 10, "height": 10}}},
		{"objects": {"Name": {"type": "input", "left": 0, "top": 20, "width": 10, "height": 10},
			"vName": {"type": "input", "left": 0, "top": 40, "width": 10, "height": 10}}},
		{"objects": {}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	VFormObject* first = context.FindReferencedFormObject("name");
	ASSERT_TRUE(first);
	EXPECT_EQ(first->GetName(), VString("NAME")) << "page 0's comes first";
	EXPECT_EQ(context.FindReferencedFormObject("N\u00E1ME"), first) << "accents do not count";
	EXPECT_EQ(context.FindReferencedFormObject("vname")->GetName(), VString("vName"));
	EXPECT_EQ(context.FindReferencedFormObject("v@")->GetName(), VString("vName"));
	EXPECT_EQ(context.FindReferencedFormObject("@AME")->GetName(), VString("NAME"));
	EXPECT_EQ(context.FindReferencedFormObject("Nam"), nullptr);
	EXPECT_EQ(context.FindReferencedFormObject(""), nullptr);

	// Moved behind page 1's, the other one answers.
	UnlinkDescription(context.GetFormRecord(), first);
	first->SetPage(2);
	ASSERT_TRUE(context.LinkObjectDescription(first, nullptr));
	EXPECT_EQ(context.FindReferencedFormObject("name")->GetName(), VString("Name"));
	EXPECT_EQ(context.FindReferencedFormObject("NAME")->GetName(), VString("Name")) << "the index made again";
	EXPECT_EQ(context.FindReferencedFormObject("vName")->GetName(), VString("vName"));
}

namespace {

// The explorer's sink: what each property wrote, as text.
class WatchValues : public IWatchValueSink {
public:
	void PutNumber(Real inValue) override { fText += std::to_string(int(inValue)); }
	void PutBoolean(bool inValue) override { fText += inValue ? "true" : "false"; }
	std::string fText;
};

std::vector<std::string> Watched(const VFormContext& inContext)
{
	std::vector<std::string> shown;
	for (sLONG n = 0; n < inContext.GetWatchablePropertyCount(); ++n) {
		VString name;
		inContext.GetWatchablePropertyName(n, name);
		WatchValues value;
		inContext.GetWatchablePropertyValue(n, value);
		shown.push_back(name.ToUTF8() + "=" + value.fText);
	}
	return shown;
}

} // namespace

TEST_F(FormContextTest, WatchedPagesCurrentPageAndKind)
{
	VFormContext list(nullptr, nullptr, nullptr, true);
	EXPECT_EQ(Watched(list), (std::vector<std::string>{ "VFormContext=", "nb page=0", "Current Page=0", "Is DialQz=false", "Is List=true" }));
	EXPECT_EQ(list.GetWatchKind(), 501);
	fContext.SetCurrentPage(2);
	EXPECT_EQ(Watched(fContext), (std::vector<std::string>{ "VFormContext=", "nb page=2", "Current Page=2", "Is DialQz=false", "Is List=false" }));
	VString name("kept");
	fContext.GetWatchablePropertyName(5, name);
	EXPECT_TRUE(name.IsEmpty());
	WatchValues none;
	fContext.GetWatchablePropertyValue(5, none);
	EXPECT_TRUE(none.fText.empty());
}

TEST(FormContextFileSystems, TheLoadedFormsFolderIsTheFormRoot)
{
	VRefPtr<VFolder> folder(new VFolder(VString("/tmp/qz-app/Forms/Entry/")), false);
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Entry", folder.Get(), ParseObject(kEntryForm).Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.GetFileSystemNamespace());
	VRefPtr<VFolder> root(context.GetFileSystemNamespace()->RetainFileSystemRootFolder(VString("form")), false);
	EXPECT_EQ(root.Get(), nullptr) << "no form loaded yet";
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	root.Adopt(context.GetFileSystemNamespace()->RetainFileSystemRootFolder(VString("form")));
	EXPECT_EQ(root.Get(), folder.Get());
	// A form without a folder of its own, with no database, registers nothing.
	VRefPtr<VJSONForm> loose(new VJSONForm(nullptr, nullptr, "Entry", nullptr, ParseObject(kEntryForm).Get()), false);
	VRefPtr<VFormInfo> looseInfo(loose->MakeFormInfo(0), false);
	ASSERT_TRUE(looseInfo);
	VFormContext other(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(other.LoadForm(*looseInfo, VString(), true, false, 0));
	root.Adopt(other.GetFileSystemNamespace()->RetainFileSystemRootFolder(VString("form")));
	EXPECT_EQ(root.Get(), nullptr);
}

TEST_F(FormContextTest, CurrentListNavigationAndHits)
{
	std::vector<VFormObject*> list = fContext.GetCurrentObjects();
	ASSERT_EQ(Names(list), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
	MemHandle first = list.front()->GetDescription();
	MemHandle last = list.back()->GetDescription();
	EXPECT_EQ(fContext.NextDescription(nullptr, false), first);
	EXPECT_EQ(fContext.NextDescription(first, false), list[1]->GetDescription());
	EXPECT_EQ(fContext.NextDescription(last, false), nullptr);
	EXPECT_EQ(fContext.NextDescription(last, true), first);
	EXPECT_EQ(fContext.PreviousDescription(list[1]->GetDescription(), false), first);
	EXPECT_EQ(fContext.PreviousDescription(first, false), nullptr);
	EXPECT_EQ(fContext.PreviousDescription(first, true), last);
	EXPECT_EQ(fContext.PreviousDescription(nullptr, true), last);

	EXPECT_EQ(fContext.NextObject(nullptr), list[0]);
	EXPECT_EQ(fContext.NextObject(list[2]), list[3]);
	EXPECT_EQ(fContext.NextObject(list[3]), nullptr);
	EXPECT_EQ(fContext.PreviousObject(nullptr, false), list[3]);
	EXPECT_EQ(fContext.PreviousObject(list[1], false), list[0]);
	EXPECT_EQ(fContext.PreviousObject(list[0], false), nullptr);
	EXPECT_EQ(fContext.PreviousObject(list[0], true), list[3]);

	// Page 2 lists page 0's button alone: a walk with wrap from it goes nowhere.
	fContext.SetCurrentPage(2);
	MemHandle button = fContext.NextDescription(nullptr, true);
	ASSERT_EQ(button, list[0]->GetDescription());
	EXPECT_EQ(fContext.NextDescription(button, true), nullptr);
	fContext.SetCurrentPage(1);

	EXPECT_TRUE(fContext.HasObjectAt(150, 20));
	EXPECT_FALSE(fContext.HasObjectAt(500, 500));
	list[1]->SetHidden(true);
	EXPECT_FALSE(fContext.HasObjectAt(15, 12)) << "a hidden object holds no point";
	list[1]->SetHidden(false);
	EXPECT_TRUE(fContext.DescriptionAcceptsFocus(list[1]->GetDescription(), 1)) << "an input";
	EXPECT_FALSE(fContext.DescriptionAcceptsFocus(list[3]->GetDescription(), 1)) << "a static text";
	EXPECT_FALSE(fContext.DescriptionAcceptsFocus(nullptr, 1));

	VFormContext empty(nullptr, nullptr, nullptr, false);
	EXPECT_EQ(empty.NextDescription(nullptr, true), nullptr);
	EXPECT_EQ(empty.PreviousObject(nullptr, true), nullptr);
	EXPECT_EQ(empty.NextObject(nullptr), nullptr);
}

TEST_F(FormContextTest, ScrollStepsBarThicknessAndContentSize)
{
	fContext.SetWindowSize(400, 300);
	EXPECT_EQ(fContext.GetHorizontalLineStep(), 10);
	EXPECT_EQ(fContext.GetVerticalLineStep(), 10);
	EXPECT_EQ(fContext.GetHorizontalPageStep(), 400);
	EXPECT_EQ(fContext.GetVerticalPageStep(), 300);
	EXPECT_EQ(fContext.GetVerticalBarThickness(), 0) << "no scroller";
	int32_t width = 0;
	int32_t height = 0;
	fContext.GetContentExtent(width, height);
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, true, false), false);
	fContext.SetScroller(scroller.Get());
	EXPECT_EQ(fContext.GetVerticalBarThickness(), GetScrollBarWidth());
	EXPECT_EQ(fContext.GetHorizontalBarThickness(), 0);
	int32_t barredWidth = 0;
	int32_t barredHeight = 0;
	fContext.GetContentExtent(barredWidth, barredHeight);
	EXPECT_EQ(barredWidth, width - GetScrollBarWidth()) << "the vertical bar takes its width";
	EXPECT_EQ(barredHeight, height);
	fContext.SetScroller(nullptr);

	fContext.SetContentWidth(-5);
	EXPECT_EQ(fContext.GetContentWidth(), 0);
	fContext.SetContentHeight(900);
	EXPECT_EQ(fContext.GetContentHeight(), 900);
	EXPECT_EQ(fContext.GetFormMethod(), 0) << "the form names no method";
}

TEST_F(FormContextTest, WindowSizeFormDataAndTables)
{
	fContext.SetWindowWidth(400);
	fContext.SetWindowHeight(300);
	int32_t width = 0;
	int32_t height = 0;
	fContext.GetWindowSize(width, height, false);
	EXPECT_EQ(width, 400);
	EXPECT_EQ(height, 300);
	fContext.GetWindowSize(width, height, true);
	EXPECT_EQ(width, 400 + GetScrollBarWidth()) << "no scroller: both bars counted";
	EXPECT_EQ(height, 300 + GetScrollBarWidth());
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, false, true), false);
	fContext.SetScroller(scroller.Get());
	fContext.GetWindowSize(width, height, true);
	EXPECT_EQ(width, 400);
	EXPECT_EQ(height, 300 + GetScrollBarWidth());
	fContext.SetScroller(nullptr);

	EXPECT_EQ(fContext.GetFormData(), nullptr);
	fContext.SetFormData(nullptr);
	ASSERT_TRUE(fContext.GetFormData());
	EXPECT_EQ(fContext.GetFormData()->GetCount(), 0);
	VRefPtr<VJSONObject> data(new VJSONObject, false);
	fContext.SetFormData(data.Get());
	EXPECT_EQ(fContext.GetFormData(), data.Get());
	EXPECT_EQ(data->GetRefCount(), 2);
	fContext.SetFormData(data.Get());
	EXPECT_EQ(data->GetRefCount(), 2) << "the same object is kept once";

	// No language context: no database context, no table.
	EXPECT_EQ(fContext.GetDatabaseContext(), nullptr);
	EXPECT_EQ(fContext.GetTableContextByNumber(1), nullptr);
	EXPECT_EQ(fContext.GetFormTableNumber(), 0);
	EXPECT_FALSE(fContext.IsSubtableForm());
	EXPECT_EQ(fContext.AsListContext(), nullptr);
}

TEST_F(FormContextTest, ClickTargetsAndFocusAtAPoint)
{
	VFormObject* target = nullptr;
	int32_t row = 7;
	EXPECT_EQ(fContext.FindClickTargetAt(150, 20, false, &target, &row), 0);
	ASSERT_TRUE(target);
	EXPECT_EQ(target->GetName(), VString("vName"));
	EXPECT_EQ(row, -1);
	// A static text takes no click: the point on it has no target, though it is hit.
	ASSERT_TRUE(fContext.TopmostObjectAt(20, 55, false));
	(void)fContext.FindClickTargetAt(20, 55, false, &target, &row);
	EXPECT_EQ(target, nullptr);
	(void)fContext.FindClickTargetAt(20, 305, false, &target, &row);
	ASSERT_TRUE(target);
	EXPECT_EQ(target->GetName(), VString("bOK"));

	// An active object of sub-kind 7 takes clicks only with a splitter action or options 0x38.
	VFormObject* name = fContext.FindReferencedFormObject("Name");
	ASSERT_TRUE(name);
	ObjectDescriptionRecord* record = name->GetRecord();
	const uint8_t type = record->fObjectType;
	const uint32_t options = record->fOptions;
	record->fObjectType = 7;
	record->fOptions = 0;
	(void)fContext.FindClickTargetAt(15, 12, false, &target, &row);
	EXPECT_EQ(target, nullptr);
	record->fOptions = 0x10;
	(void)fContext.FindClickTargetAt(15, 12, false, &target, &row);
	EXPECT_EQ(target, name);
	record->fObjectType = type;
	record->fOptions = options;

	EXPECT_TRUE(fContext.AcceptsFocusAt(15, 12)) << "an input";
	EXPECT_FALSE(fContext.AcceptsFocusAt(20, 55)) << "a static text";
	EXPECT_FALSE(fContext.AcceptsFocusAt(500, 500));
}

TEST(FormContextClickTargets, ASubformWithoutAListIsTheTarget)
{
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Outer", nullptr, ParseObject(R"({"pages": [{"objects": {}}, {"objects": {
		"sub": {"type": "subform", "listForm": "Lines", "left": 10, "top": 10, "width": 200, "height": 100},
		"box": {"type": "groupBox", "text": "Group", "left": 0, "top": 0, "width": 300, "height": 200}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	// The group box drawn above it takes no click: the subform, whose list cannot be made
	// here, is the answer.
	VFormObject* target = nullptr;
	int32_t row = 0;
	(void)context.FindClickTargetAt(50, 50, false, &target, &row);
	ASSERT_TRUE(target);
	EXPECT_EQ(target->GetName(), VString("sub"));
	EXPECT_EQ(row, -1);
	EXPECT_EQ(context.TopmostObjectAt(50, 50, false)->GetName(), VString("box"));
}

// A copy is an object of the source's kind on a description of its own, under the new name,
// in the rectangle given; it goes after the named object in the page's chain and the tab
// order, first for ";FirstObject", last without a name; a name in use makes nothing.
TEST_F(FormContextTest, DuplicatedObjectsTakeTheirPlaceInTheChainAndTheTabOrder)
{
	VFormObject* name = fContext.FindReferencedFormObject("Name");
	VFormObject* label = fContext.FindReferencedFormObject("Label");
	ASSERT_TRUE(name && label);
	EXPECT_FALSE(fContext.DuplicateObject(name, "vName", nullptr, VString(), nullptr)) << "the name is used";
	EXPECT_EQ(fContext.GetAllObjects().size(), 4u);

	const MacRect rect{ 80, 10, 100, 150 };
	ASSERT_TRUE(fContext.DuplicateObject(name, "Name2", nullptr, "Name", &rect));
	VFormObject* copy = fContext.FindReferencedFormObject("Name2");
	ASSERT_TRUE(copy);
	EXPECT_NE(copy, name);
	EXPECT_NE(copy->GetDescription(), name->GetDescription());
	EXPECT_STREQ(copy->GetClassName(), name->GetClassName());
	EXPECT_EQ(copy->GetPage(), 1);
	EXPECT_EQ(copy->GetRect().fTop, 80);
	EXPECT_EQ(copy->GetRect().fRight, 150);
	EXPECT_EQ(name->GetRect().fTop, 10) << "the source keeps its rectangle";
	EXPECT_EQ(name->GetName(), VString("Name")) << "the source keeps its name";
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK", "Name", "Name2", "vName", "Label" }));
	EXPECT_EQ(Names(fContext.GetTabOrder()), (std::vector<std::string>{ "Name", "Name2", "vName", "bOK" }));

	ASSERT_TRUE(fContext.DuplicateObject(name, "First", nullptr, ";FirstObject", nullptr));
	EXPECT_EQ(Names(fContext.GetTabOrder()).front(), "First");
	EXPECT_EQ(fContext.FindReferencedFormObject("First")->GetRect().fTop, 10) << "the source's rectangle";
	ASSERT_TRUE(fContext.DuplicateObject(label, "Label2", nullptr, VString(), nullptr));
	EXPECT_EQ(Names(fContext.GetCurrentObjects()).back(), "Label2") << "the end of the page";
	EXPECT_EQ(fContext.FindReferencedFormObject("Label2")->GetTitle(), label->GetTitle());

	// The copies live with the form: another page leaves them, a reload drops them.
	fContext.SetCurrentPage(2);
	EXPECT_EQ(Names(fContext.GetCurrentObjects()), (std::vector<std::string>{ "bOK" }));
	ASSERT_TRUE(fContext.ReloadForm());
	EXPECT_EQ(fContext.FindReferencedFormObject("Name2"), nullptr);

	// The texts the parts keep apart come along, in a block of the copy's own.
	VFormObject* button = fContext.FindReferencedFormObject("bOK");
	ASSERT_TRUE(button);
	ASSERT_TRUE(fContext.DuplicateObject(button, "bOK2", nullptr, VString(), nullptr));
	const ObjectDescriptionParts& source = *GetObjectRecord(button->GetDescription())->fParts;
	const ObjectDescriptionParts& copied = *GetObjectRecord(fContext.FindReferencedFormObject("bOK2")->GetDescription())->fParts;
	EXPECT_EQ(source.GetShortcutKey(), VString("K"));
	EXPECT_EQ(copied.GetShortcutKey(), VString("K"));
	EXPECT_NE(&copied.GetShortcutKey(), &source.GetShortcutKey());
	EXPECT_TRUE(copied.GetAction().IsEmpty());
}

// A plug-in area on any page makes the form contain one; other kinds do not.
TEST(FormContextPluginAreas, APluginAreaOnAnyPageIsFound)
{
	auto load = [](const char* inJSON, VFormContext& ioContext) {
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Plug", nullptr, ParseObject(inJSON).Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		ASSERT_TRUE(ioContext.LoadForm(*info, VString(), true, false, 0));
	};
	VFormContext with{ nullptr, nullptr, nullptr, false };
	load(R"({"pages": [{"objects": {}}, {"objects": {"box": {"type": "rectangle", "left": 1, "top": 1, "width": 5, "height": 5}}},
		{"objects": {"plug": {"type": "plugin", "left": 30, "top": 60, "width": 40, "height": 30}}}]})", with);
	EXPECT_EQ(with.GetCurrentPage(), 1);
	EXPECT_TRUE(with.ContainsPluginArea()) << "on page 2, not the current one";
	VFormContext without{ nullptr, nullptr, nullptr, false };
	load(R"({"pages": [{"objects": {"b": {"type": "button", "left": 1, "top": 1, "width": 5, "height": 5}}}, {"objects": {}}]})", without);
	EXPECT_FALSE(without.ContainsPluginArea());
	VFormContext empty{ nullptr, nullptr, nullptr, false };
	EXPECT_FALSE(empty.ContainsPluginArea());
}

// Two contexts on one form, each with its own compiled records: objects inserted, renamed and
// removed in one leave the other's as compiled; the first closed while the second stays open
// leaves the second's records and a name the caller kept readable, and every arena goes once
// the records and the kept name are gone.
TEST(FormContextRecords, EditedAndClosedWhileAnotherFormIsOpen)
{
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	{
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Entry", nullptr, ParseObject(kEntryForm).Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		auto first = std::make_unique<VFormContext>(nullptr, nullptr, nullptr, false);
		VFormContext second(nullptr, nullptr, nullptr, false);
		ASSERT_TRUE(first->LoadForm(*info, VString(), true, false, 0));
		ASSERT_TRUE(second.LoadForm(*info, VString(), true, false, 0));
		EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 2);

		VFormObject* name = first->FindReferencedFormObject("Name");
		ASSERT_TRUE(name);
		ASSERT_TRUE(first->DuplicateObject(name, "Name2", nullptr, "Name", nullptr));
		ASSERT_TRUE(first->DuplicateObject(name, "Name3", nullptr, VString(), nullptr));
		// Renamed in place, and through a name read before.
		const VString kept = first->FindReferencedFormObject("vName")->GetName();
		*GetRecordHeader(first->FindReferencedFormObject("vName")->GetDescription())->fName = VString("vRenamed");
		GetRecordHeader(first->FindReferencedFormObject("Label")->GetDescription())->fName->AppendCString("Text");
		// Removed from the chain: the last description of page 1 (the copy made last).
		PageEntry* page = GetFormPage(first->GetFormRecord(), 1);
		ASSERT_NE(page, nullptr);
		MemHandle removed = page->fLast;
		ASSERT_EQ(*GetRecordHeader(removed)->fName, VString("Name3"));
		MemHandle before = page->fFirst;
		while (GetRecordHeader(before)->fNext != removed)
			before = GetRecordHeader(before)->fNext;
		GetRecordHeader(before)->fNext = GetRecordHeader(removed)->fNext;
		page->fLast = before;
		std::vector<std::string> names;
		for (MemHandle h = GetPageObjects(first->GetFormRecord(), 1); h; h = GetRecordHeader(h)->fNext)
			names.push_back(GetRecordHeader(h)->fName->ToUTF8());
		EXPECT_EQ(names, (std::vector<std::string>{ "bOK", "Name", "Name2", "vRenamed", "LabelText" }));
		EXPECT_EQ(kept, VString("vName"));
		EXPECT_EQ(Names(second.GetAllObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));

		// The first closes (its object for the removed description goes with it).
		first.reset();
		DisposeDescriptionRecord(removed);
		EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 1);
		EXPECT_EQ(kept, VString("vName"));
		EXPECT_EQ(Names(second.GetAllObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
		VFormObject* label = second.FindReferencedFormObject("Label");
		ASSERT_TRUE(label);
		ASSERT_TRUE(second.DuplicateObject(label, "Label2", nullptr, VString(), nullptr));
		EXPECT_EQ(Names(second.GetCurrentObjects()).back(), "Label2");
		// Its form compiled again: new records under the same names.
		ASSERT_TRUE(second.ReloadForm());
		EXPECT_EQ(Names(second.GetAllObjects()), (std::vector<std::string>{ "bOK", "Name", "vName", "Label" }));
		EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 1);
	}
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 0);
}
