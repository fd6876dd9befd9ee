// Running form objects through their data-entry context and the headless window server:
// the tab order ring, focus moves with their events, clicks on buttons, check boxes, radio
// buttons and drop-downs, entry in inputs with validation, passwords, and drawing.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormWindowHost.h"
#include "forms/objects/VTabOrderManager.h"
#include "forms/entry/saisierec.h"
#include "language/interpreter/EvaluateSupport.h"
#include "values/VQzPointer.h"
#include "values/LanguageConversions.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The public scrap's text (empty when it holds none).
VString ObjectsScrapText()
{
	VString text;
	(void)VScrap::GetPublicScrap().GetText(text);
	return text;
}


// Page 0: input z. Page 1: inputs a, b (hidden), c and a button d that takes no focus.
const char* const kFocusForm = R"({"pages": [
	{"objects": {"z": {"type": "input", "left": 10, "top": 200, "width": 80, "height": 20, "events": ["onLosingFocus", "onGettingFocus"]}}},
	{"objects": {
		"a": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20, "events": ["onLosingFocus", "onGettingFocus"]},
		"b": {"type": "input", "visibility": "hidden", "left": 10, "top": 40, "width": 80, "height": 20, "events": ["onGettingFocus"]},
		"c": {"type": "input", "left": 10, "top": 70, "width": 80, "height": 20, "events": ["onLosingFocus", "onGettingFocus"]},
		"d": {"type": "button", "text": "D", "focusable": false, "left": 10, "top": 100, "width": 80, "height": 20}}}]})";

// Controls on page 1: a check box, a radio group, a button over another, a position-bound
// drop-down, a number input with a maximum and a password.
const char* const kControlsForm = R"({"pages": [{"objects": {}}, {"objects": {
	"cb": {"type": "checkbox", "text": "Check", "left": 10, "top": 10, "width": 100, "height": 20, "events": ["onClick"]},
	"r1": {"type": "radio", "text": "One", "radioGroup": "g", "left": 10, "top": 40, "width": 100, "height": 20, "events": ["onClick"]},
	"r2": {"type": "radio", "text": "Two", "radioGroup": "g", "left": 10, "top": 60, "width": 100, "height": 20, "events": ["onClick"]},
	"under": {"type": "button", "text": "Under", "left": 150, "top": 10, "width": 80, "height": 24, "events": ["onClick"]},
	"over": {"type": "button", "text": "Over", "action": "cancel", "left": 170, "top": 14, "width": 80, "height": 24, "events": ["onClick"]},
	"dd": {"type": "dropdown", "dataSourceTypeHint": "integer", "choiceList": ["a", "b", "c"], "left": 10, "top": 100, "width": 100, "height": 22, "events": ["onClick", "onDataChange"]},
	"n": {"type": "input", "dataSourceTypeHint": "number", "max": 10, "left": 10, "top": 140, "width": 100, "height": 20, "events": ["onDataChange", "onLosingFocus"]},
	"pw": {"type": "input", "fontFamily": "%password", "left": 10, "top": 170, "width": 100, "height": 20},
	"box": {"type": "rectangle", "left": 300, "top": 10, "width": 40, "height": 30, "fill": "#FF0000", "stroke": "#0000FF", "borderStyle": "none"},
	"plug": {"type": "plugin", "left": 300, "top": 60, "width": 40, "height": 30}}}]})";

std::vector<std::string> Names(const std::vector<VString>& inNames)
{
	std::vector<std::string> out;
	for (const VString& name : inNames)
		out.push_back(name.ToUTF8());
	return out;
}

std::vector<std::string> Log(const saisierec& inEntry)
{
	std::vector<std::string> out;
	for (const FormEventLogEntry& entry : inEntry.GetEventLog()) {
		out.push_back(entry.fObject.ToUTF8() + " " + std::to_string(entry.fEvent));
	}
	return out;
}

class FormObjectsTest : public ::testing::Test {
protected:
	void Load(const char* inForm)
	{
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(inForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void SetUp() override
	{
		// The readers as the library installs them (a test elsewhere may have replaced one).
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
	}
	void TearDown() override
	{
		fHost.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	VFormObject_Control* Control(const char* inName) { return dynamic_cast<VFormObject_Control*>(Object(inName)); }
	MemHandle Ref(const char* inName) { return Object(inName) ? Object(inName)->GetDescription() : nullptr; }
	// The form in a headless window at (100, 100); input goes through the host.
	void Show()
	{
		VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 600, 500 }, { 100, 100, 600, 500 }, 0);
		ASSERT_TRUE(window);
		VWindowMgr::Get().ShowWindow(window, true);
		fHost = std::make_unique<VFormWindowHost>(fEntry, window);
		VWindowMgr::Get().SetEventSink(fHost.get());
	}
	// A click at form coordinates (the window's content is at 100, 100).
	void Click(double inX, double inY)
	{
		VWindowMgr::Get().InjectMouseDown({ 100 + inX, 100 + inY });
		VWindowMgr::Get().InjectMouseUp({ 100 + inX, 100 + inY });
	}
	void Type(const std::string& inText)
	{
		for (char c : inText)
			fEntry.KeyDown(uint32_t(c), 0);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	std::unique_ptr<VFormWindowHost> fHost;
};

} // namespace

TEST_F(FormObjectsTest, TabOrderRingsTheDescriptionOrder)
{
	Load(kFocusForm);
	VTabOrderManager& order = fContext.GetTabOrderManager();
	// The page's own first object comes before page 0's; hidden and unfocusable ones are passed.
	EXPECT_EQ(order.GetFirstObject(1), Ref("a"));
	EXPECT_EQ(order.GetAdjacentObject(Ref("a"), 1, true, true), Ref("c"));
	EXPECT_EQ(order.GetAdjacentObject(Ref("c"), 1, true, true), Ref("z"));
	EXPECT_EQ(order.GetAdjacentObject(Ref("z"), 1, true, true), Ref("a"));
	EXPECT_EQ(order.GetAdjacentObject(Ref("c"), 1, false, true), Ref("a"));
	// Without wrap the walk ends at the end of the order.
	EXPECT_EQ(order.GetAdjacentObject(Ref("z"), 1, true, false), nullptr);
	EXPECT_EQ(order.GetLastObject(1), Ref("z"));
	std::vector<VString> names;
	order.GetEnterableNames(names, 1);
	EXPECT_EQ(Names(names), (std::vector<std::string>{ "a", "c", "z" }));
	EXPECT_EQ(order.GetFirstObject(0), nullptr);
	EXPECT_EQ(order.GetFirstObject(2), nullptr);

	order.SetOrder({ VString("c"), VString("nope"), VString("a"), VString("c") }, 1);
	order.GetDeclaredNames(names, 1);
	EXPECT_EQ(Names(names), (std::vector<std::string>{ "c", "nope", "a", "c" }));
	order.GetEnterableNames(names, 1);
	EXPECT_EQ(Names(names), (std::vector<std::string>{ "c", "a" }));
	EXPECT_EQ(order.GetAdjacentObject(Ref("a"), 1, true, true), Ref("c"));
	// A name already in the ring is not linked twice: the ring and its walks stay whole.
	order.InsertAfter(Ref("a"), Ref("c"), 1);
	order.InsertFirst(Ref("c"), 1);
	order.GetEnterableNames(names, 1);
	EXPECT_EQ(Names(names), (std::vector<std::string>{ "c", "a" }));
	order.InsertLast(Ref("z"), 0);
	order.GetEnterableNames(names, 1);
	EXPECT_EQ(Names(names), (std::vector<std::string>{ "c", "a", "z" }));
	EXPECT_EQ(order.DumpToString().ToUTF8(), "Page: {\n    First = 'c',\n    Order = [\n"
											 "        'c' <- 'a' -> 'z'\n        'z' <- 'c' -> 'a'\n        'a' <- 'z' -> 'c'\n      ]\n  }\n");
	order.SetOrder({}, 1);
	EXPECT_EQ(order.GetFirstObject(1), nullptr);
	EXPECT_EQ(order.GetLastObject(1), nullptr);
}

// Names that a lookup by name takes for one ("Name", "name", "Nâme": equal without case and
// diacritics): the ring still walks each object once, in description order.
TEST_F(FormObjectsTest, TabOrderWalksObjectsWhoseNamesLookAlike)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"Name": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20},
		"name": {"type": "input", "left": 10, "top": 40, "width": 80, "height": 20},
		"Nâme": {"type": "input", "left": 10, "top": 70, "width": 80, "height": 20},
		"zip": {"type": "input", "left": 10, "top": 100, "width": 80, "height": 20}}}]})");
	std::vector<MemHandle> objects;
	for (VFormObject* object : fContext.GetCurrentObjects())
		objects.push_back(object->GetDescription());
	ASSERT_EQ(objects.size(), 4u);
	VTabOrderManager& order = fContext.GetTabOrderManager();
	EXPECT_EQ(order.GetFirstObject(1), objects[0]);
	EXPECT_EQ(order.GetLastObject(1), objects[3]);
	for (size_t i = 0; i < objects.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(order.GetAdjacentObject(objects[i], 1, true, true), objects[(i + 1) % objects.size()]);
		EXPECT_EQ(order.GetAdjacentObject(objects[i], 1, false, true), objects[(i + objects.size() - 1) % objects.size()]);
	}
	fEntry.KeyDown('\t', 0);
	std::vector<MemHandle> focused;
	for (size_t i = 0; i < objects.size(); ++i) {
		focused.push_back(fEntry.GetCurrentObject() ? fEntry.GetCurrentObject()->GetDescription() : nullptr);
		fEntry.KeyDown('\t', 0);
	}
	EXPECT_EQ(focused, objects);
}

TEST_F(FormObjectsTest, TabAndShiftTabMoveTheFocusWithTheirEvents)
{
	Load(kFocusForm);
	fEntry.KeyDown('\t', 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("a"));
	fEntry.KeyDown('\t', 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("c"));
	EXPECT_EQ(fEntry.GetPreviousObject(), Object("a"));
	fEntry.KeyDown('\t', 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("z"));
	fEntry.KeyDown('\t', kShiftKey);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("c"));
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "a 15", "a 14", "c 15", "c 14", "z 15", "z 14", "c 15" }));
	// A click focuses an input; hidden objects and a button that takes no focus do not.
	Show();
	Click(20, 15);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("a"));
	Click(20, 45);
	Click(20, 105);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("a"));
	// Hiding the focused object takes the focus away.
	Object("a")->SetHidden(true);
	EXPECT_EQ(fEntry.GetCurrentObject(), nullptr);
}

TEST_F(FormObjectsTest, ClicksToggleSetAndChoose)
{
	Load(kControlsForm);
	Show();
	Click(20, 15);
	EXPECT_EQ(Control("cb")->GetLongValue(), 1);
	Click(20, 15);
	EXPECT_EQ(Control("cb")->GetLongValue(), 0);
	Control("r1")->SetLongValue(1);
	Click(20, 65);
	EXPECT_EQ(Control("r2")->GetLongValue(), 1);
	EXPECT_EQ(Control("r1")->GetLongValue(), 0);
	// Of two overlapping objects the last in the chain gets the click; it runs its action.
	Click(180, 20);
	// Disabled and hidden objects take no click.
	Object("cb")->SetEnabled(false);
	Click(20, 15);
	Object("cb")->SetEnabled(true);
	Object("cb")->SetHidden(true);
	Click(20, 15);
	EXPECT_EQ(Control("cb")->GetLongValue(), 0);
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "cb 4", "cb 4", "r2 4", "over 4" }));
	// Its "cancel" went along the entry's chain to the data-entry context, which ends the run.
	EXPECT_EQ(fEntry.GetEndingAction(), VString("cancel"));
	EXPECT_TRUE(fEntry.IsEndCancel());

	// The drop-down opens its list below itself; a click on the third row stores 3.
	auto* dropDown = dynamic_cast<VFormObject_PopUpMenu*>(Object("dd"));
	ASSERT_TRUE(dropDown);
	Click(20, 110);
	ASSERT_TRUE(dropDown->IsPopUpOpen());
	const VRect list = dropDown->GetPopUpWindow()->GetContentRect();
	EXPECT_EQ(list.fTop, 100 + 122);
	VWindowMgr::Get().InjectMouseDown({ list.fLeft + 10, list.fTop + 1 + 2.5 * VFormObject_PopUpMenu::kPopUpRowHeight });
	VWindowMgr::Get().InjectMouseUp({ list.fLeft + 10, list.fTop + 1 + 2.5 * VFormObject_PopUpMenu::kPopUpRowHeight });
	EXPECT_FALSE(dropDown->IsPopUpOpen());
	EXPECT_EQ(dropDown->GetLongValue(), 3);
	EXPECT_EQ(dropDown->MakeWidgetPaintObject().fTitle, VString("c"));
	// A click outside closes the list and chooses nothing.
	Click(20, 110);
	Click(400, 400);
	EXPECT_FALSE(dropDown->IsPopUpOpen());
	EXPECT_EQ(dropDown->GetLongValue(), 3);
	const std::vector<std::string> log = Log(fEntry);
	EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{ "dd 4", "dd 20" }));
}

TEST_F(FormObjectsTest, EntryCommitsValidatesAndKeepsPasswords)
{
	Load(kControlsForm);
	// Input n over a real value of its own.
	StLanguageValue cell;
	cell->fKind = lkReal;
	VRefPtr<VDataSource> source(new VDataSource_value(cell.Get(), false, VDataSource::kConvert), false);
	ASSERT_EQ(source->SetReal(0), 0);
	source->Retain();
	VFormObject_TextEdit entry(&fContext, Ref("n"), 1, source.Get());
	ASSERT_TRUE(fEntry.GotoObject(&entry));
	Type("12.5");
	EXPECT_EQ(entry.GetEntryText(), VString("12.5"));
	// Above the maximum of 10: the value, the text and the focus stay.
	fEntry.KeyDown('\t', 0);
	double value = -1;
	ASSERT_TRUE(LanguageValueToReal(cell.Get(), &value, false));
	EXPECT_EQ(value, 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), &entry);
	EXPECT_EQ(entry.GetDisplayText(), VString("12.5"));
	EXPECT_TRUE(fEntry.GetEventLog().empty());
	// Backspace twice and 9: 19 is still too big; Home, Delete: 9 commits once.
	fEntry.KeyDown(8, 0);
	fEntry.KeyDown(8, 0);
	EXPECT_EQ(entry.GetEntryText(), VString("12"));
	fEntry.KeyDown(kKeyHome, 0);
	fEntry.KeyDown(127, 0);
	fEntry.KeyDown(kKeyRightArrow, 0);
	Type(".5");
	EXPECT_EQ(entry.GetEntryText(), VString("2.5"));
	fEntry.KeyDown('\t', 0);
	ASSERT_TRUE(LanguageValueToReal(cell.Get(), &value, false));
	EXPECT_EQ(value, 2.5);
	EXPECT_NE(fEntry.GetCurrentObject(), &entry);
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "n 20", "n 14" }));
	EXPECT_FALSE(entry.ValidateEntry(VString("x1")));
	EXPECT_TRUE(entry.ValidateEntry(VString("")));
	(void)fEntry.GotoObject(nullptr);

	// The password draws bullets, stays off the clipboard and out of the description.
	VScrap::GetPublicScrap().SetText(VString("before"));
	VFormObject_Control* password = Control("pw");
	ASSERT_TRUE(password && password->IsPassword());
	ASSERT_TRUE(fEntry.GotoObject(password));
	Type("abc");
	EXPECT_FALSE(password->DoEditCommand(EFormEditCommand::kCopy));
	EXPECT_FALSE(password->DoEditCommand(EFormEditCommand::kCut));
	EXPECT_EQ(ObjectsScrapText(), VString("before"));
	VRecordingGraphicContext recording;
	password->Draw(recording, 0);
	bool bullets = false;
	for (const VDrawCall& call : recording.GetCalls()) {
		EXPECT_EQ(call.fText.find("abc"), std::string::npos);
		bullets = bullets || call.fText == "\u2022\u2022\u2022";
	}
	EXPECT_TRUE(bullets);
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	password->GetDescriptionJSONBase(*json);
	EXPECT_TRUE(json->GetProperty(VString("value")).IsUndefined());
	EXPECT_EQ(password->GetEntryText(), VString("abc"));
}

TEST_F(FormObjectsTest, KindsDrawThroughTheirPainter)
{
	Load(kControlsForm);
	const std::pair<const char*, const char*> kinds[] = { { "cb", "VFormObject_Control" }, { "dd", "VFormObject_PopUpMenu" }, { "box", "VFormObject_Shape" }, { "plug", "VFormObject_Plugin" } };
	for (const auto& [name, kind] : kinds) {
		ASSERT_TRUE(Object(name)) << name;
		EXPECT_STREQ(Object(name)->GetClassName(), kind);
	}
	// A shape whose border the painter leaves is filled and framed with its plain pen.
	VRecordingGraphicContext recording;
	Object("box")->Draw(recording, 0);
	bool filled = false, framed = false;
	for (const VDrawCall& call : recording.GetCalls()) {
		filled = filled || (call.fOperation == "FillRect" && call.fColor == VColor::FromRGB(0xFF0000));
		framed = framed || (call.fOperation == "FrameRect" && call.fColor == VColor::FromRGB(0x0000FF));
	}
	EXPECT_TRUE(filled);
	EXPECT_TRUE(framed);
	// A plug-in area that names no area command is an empty frame and takes no focus.
	VRecordingGraphicContext plug;
	Object("plug")->Draw(plug, 0);
	ASSERT_EQ(plug.GetCalls().size(), 1u);
	EXPECT_EQ(plug.GetCalls()[0].fOperation, "FrameRect");
	EXPECT_FALSE(Object("plug")->CanTakeFocus(2, -1, nullptr, true));
	// The whole form draws into the window's back buffer.
	Show();
	fHost->Redraw(true);
	const VImage& buffer = fHost->GetWindow()->GetBackBuffer();
	EXPECT_GT(buffer.GetWidth(), 0);
}

TEST_F(FormObjectsTest, MouseEventsShortcutsAndEditKeys)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"e": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20,
			"events": ["onLoad", "onMouseEnter", "onMouseLeave", "onMouseMove", "onDoubleClick", "onAfterEdit"]},
		"sb": {"type": "button", "text": "Save", "tooltip": "Saves the record", "shortcutKey": "k", "shortcutAccel": true, "left": 10, "top": 50, "width": 80, "height": 24, "events": ["onClick"]},
		"t": {"type": "text", "text": "A label", "left": 10, "top": 90, "width": 10, "height": 10}}}]})");
	fEntry.StartEntry();
	Show();
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseMoved({ 120, 115 });
	server.InjectMouseMoved({ 121, 115 });
	server.InjectMouseMoved({ 300, 300 });
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "e 1", " 1", "e 35", "e 37", "e 37", "e 36" }));
	Click(20, 15);
	Click(20, 15);
	EXPECT_EQ(Log(fEntry).back(), "e 13");
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("e"));
	Type("ab");
	EXPECT_EQ(Log(fEntry).back(), "e 45");
	// Control+A and Control+C copy the text; Control+K is the button's shortcut.
	server.InjectKey('a', kControlKey);
	server.InjectKey('c', kControlKey);
	EXPECT_EQ(ObjectsScrapText(), VString("ab"));
	server.InjectKey('k', kControlKey);
	EXPECT_EQ(Log(fEntry).back(), "sb 4");
	// The shortcut's object takes the focus; the input leaving it commits what was typed.
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("sb"));
	server.InjectKey(13);
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	EXPECT_EQ(Control("e")->GetDisplayText(), VString("ab"));
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	Object("e")->GetDescriptionJSONBase(*json);
	VString text;
	EXPECT_TRUE(json->GetPropertyAsString(VString("value"), text));
	EXPECT_EQ(text, VString("ab"));
	EXPECT_TRUE(json->GetPropertyAsString(VString("class"), text));
	EXPECT_EQ(text, VString("VFormObject_TextEdit"));
	EXPECT_EQ(Object("sb")->GetTip(), VString("Saves the record"));
	EXPECT_EQ(Object("e")->GetTip(), VString());
	int16_t width = 0, height = 0;
	ASSERT_TRUE(Object("t"));
	ASSERT_TRUE(Object("t")->ComputeBestSize(width, height));
	EXPECT_GT(width, 30);
	EXPECT_GT(height, 8);
}

TEST_F(FormObjectsTest, StaticKindsFormatsAndTextChoices)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"ln": {"type": "line", "left": 10, "top": 10, "width": 100, "height": 0, "stroke": "#FF0000"},
		"gb": {"type": "groupBox", "text": "Group", "left": 10, "top": 20, "width": 100, "height": 60},
		"sub": {"type": "subform", "detailForm": "Detail", "left": 120, "top": 20, "width": 100, "height": 60},
		"pic": {"type": "picture", "picture": "/nowhere/missing.png", "left": 230, "top": 20, "width": 40, "height": 40},
		"prog": {"type": "progress", "left": 10, "top": 90, "width": 100, "height": 20},
		"price": {"type": "input", "dataSourceTypeHint": "number", "numberFormat": "###,##0.00", "left": 10, "top": 120, "width": 100, "height": 20},
		"dt": {"type": "dropdown", "choiceList": ["red", "green"], "left": 10, "top": 150, "width": 100, "height": 22}}}]})");
	auto calls = [&](const char* inName) {
		VRecordingGraphicContext recording;
		Object(inName)->Draw(recording, 0);
		std::vector<std::string> ops;
		for (const VDrawCall& call : recording.GetCalls())
			ops.push_back(call.fOperation + (call.fText.empty() ? "" : " " + call.fText));
		return ops;
	};
	// A line without a line style is drawn with its plain pen.
	EXPECT_EQ(calls("ln"), (std::vector<std::string>{ "DrawLine" }));
	const std::vector<std::string> group = calls("gb");
	EXPECT_NE(std::find(group.begin(), group.end(), "DrawText Group"), group.end());
	EXPECT_EQ(calls("sub"), (std::vector<std::string>{ "FrameRect", "DrawText Detail" }));
	// A picture that cannot be read leaves its frame; an indicator its track and bar.
	EXPECT_EQ(calls("pic"), (std::vector<std::string>{ "FrameRect" }));
	EXPECT_FALSE(calls("prog").empty());
	EXPECT_FALSE(Object("prog")->CanTakeFocus(2, -1, nullptr, true));

	// A number through its display format, edited as its plain text.
	StLanguageValue number;
	VRefPtr<VDataSource> source(new VDataSource_value(number.Get(), true, VDataSource::kConvert), false);
	ASSERT_EQ(source->SetReal(1234.5), 0);
	source->Retain();
	VFormObject_TextEdit price(&fContext, Ref("price"), 1, source.Get());
	EXPECT_EQ(price.GetDisplayText(), VString("1,234.50"));
	ASSERT_TRUE(fEntry.GotoObject(&price));
	EXPECT_EQ(price.GetDisplayText(), VString("1234.5"));
	ASSERT_TRUE(fEntry.GotoObject(nullptr));

	// A text-bound drop-down stores the chosen text.
	StLanguageValue text;
	VRefPtr<VDataSource> textSource(new VDataSource_value(text.Get(), true, VDataSource::kConvert), false);
	ASSERT_EQ(textSource->SetString(VString("")), 0);
	textSource->Retain();
	VFormObject_PopUpMenu choice(&fContext, Ref("dt"), 1, textSource.Get());
	EXPECT_EQ(choice.GetSelectedPosition(), 0);
	choice.ChoosePosition(2);
	VString chosen;
	EXPECT_EQ(textSource->GetString(chosen), 0);
	EXPECT_EQ(chosen, VString("green"));
	EXPECT_EQ(choice.GetSelectedPosition(), 2);
	choice.ChoosePosition(3); // no such row
	EXPECT_EQ(choice.GetSelectedPosition(), 2);

	// Without a data source the drop-down keeps the chosen position: shown, and its value.
	VFormObject_PopUpMenu unbound(&fContext, Ref("dt"), 1, nullptr);
	EXPECT_EQ(unbound.GetSelectedPosition(), 0);
	unbound.ChoosePosition(2);
	EXPECT_EQ(unbound.GetSelectedPosition(), 2);
	EXPECT_EQ(unbound.GetLongValue(), 2);
	EXPECT_EQ(unbound.MakeWidgetPaintObject().fTitle, VString("green"));
	unbound.ChoosePosition(1);
	EXPECT_EQ(unbound.MakeWidgetPaintObject().fTitle, VString("red"));
}

namespace {

// A number source that holds null (as a field of a new record does: its cell reads 0) until
// a value is written; the writes are counted.
class NullNumberSource : public VDataSource_value {
public:
	NullNumberSource(LanguageValue& ioCell, int32_t* ioWrites)
		: VDataSource_value(ioCell, true, VDataSource::kConvert)
		, fWrites(ioWrites)
	{}
	bool HoldsNull() override { return fNull; }
	void MakeNull() { fNull = true; }
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override
	{
		fNull = false;
		++*fWrites;
		return VDataSource_value::SetValue(ioCell, inMode);
	}

private:
	int32_t* fWrites;
	bool fNull = true;
};

} // namespace

// A null number enters from an empty text: passed through it stays null, a 0 typed is
// written (its cell read 0 all along).
TEST_F(FormObjectsTest, ANullNumberTakesATypedZero)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"n": {"type": "input", "dataSourceTypeHint": "number", "left": 10, "top": 10, "width": 100, "height": 20}}}]})");
	for (const char* typed : { "", "0" }) {
		StLanguageValue number;
		int32_t writes = 0;
		VRefPtr<VDataSource> source(new NullNumberSource(number.Get(), &writes), false);
		ASSERT_EQ(source->SetReal(0), 0);
		static_cast<NullNumberSource*>(source.Get())->MakeNull();
		writes = 0;
		source->Retain();
		VFormObject_TextEdit input(&fContext, Ref("n"), 1, source.Get());
		ASSERT_TRUE(fEntry.GotoObject(&input)) << typed;
		EXPECT_EQ(input.GetEntryText().ToUTF8(), "") << typed;
		Type(typed);
		ASSERT_TRUE(fEntry.GotoObject(nullptr)) << typed;
		EXPECT_EQ(writes, *typed ? 1 : 0) << typed;
		EXPECT_EQ(source->HoldsNull(), !*typed) << typed;
	}
}

TEST_F(FormObjectsTest, IteratorWalksEveryPageOnce)
{
	Load(kFocusForm);
	auto walk = [&](VFormObjectRef* inFilter) {
		std::vector<std::string> names;
		for (VFormObjectIterator it(&fContext, inFilter); it.Current(); it.NextFormObject())
			names.push_back(it.CurrentObject()->GetName().ToUTF8());
		return names;
	};
	// Page 0 first, each page once, whatever the current page.
	fContext.SetCurrentPage(1);
	EXPECT_EQ(walk(nullptr), (std::vector<std::string>{ "z", "a", "b", "c", "d" }));
	VRefPtr<VFormObjectRef> some(new VFormObjectRef(VString("@c"), false), false);
	EXPECT_EQ(walk(some.Get()), (std::vector<std::string>{ "c" }));
	VRefPtr<VFormObjectRef> none(new VFormObjectRef(VString("q@"), false), false);
	EXPECT_TRUE(walk(none.Get()).empty());
	EXPECT_EQ(VFormObjectIterator(nullptr, nullptr).Current(), nullptr);
}

TEST_F(FormObjectsTest, ClicksPassOverStatics)
{
	// A text drawn over a button leaves the click to the button.
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"b": {"type": "button", "text": "Go", "left": 10, "top": 10, "width": 80, "height": 24, "events": ["onClick"]},
		"t": {"type": "text", "text": "over", "left": 10, "top": 10, "width": 80, "height": 24}}}]})");
	Show();
	Click(20, 20);
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "b 4" }));
}

// Each kind of value through its display format, as an input shows it when it has not the
// focus; an entry in a date or a time input is read back into the value.
TEST_F(FormObjectsTest, DisplayFormatsByValueKind)
{
	Load(R"json({"pages": [{"objects": {}}, {"objects": {
		"d": {"type": "input", "dataSourceTypeHint": "date", "dateFormat": "iso8601", "left": 10, "top": 10, "width": 150, "height": 20},
		"dl": {"type": "input", "dataSourceTypeHint": "date", "dateFormat": "short", "left": 10, "top": 40, "width": 150, "height": 20},
		"db": {"type": "input", "dataSourceTypeHint": "date", "dateFormat": "iso8601 blankIfNull", "left": 10, "top": 70, "width": 150, "height": 20},
		"t": {"type": "input", "dataSourceTypeHint": "time", "timeFormat": "hh_mm", "left": 10, "top": 100, "width": 150, "height": 20},
		"tb": {"type": "input", "dataSourceTypeHint": "time", "timeFormat": "hh_mm_ss blankIfNull", "left": 10, "top": 130, "width": 150, "height": 20},
		"b": {"type": "input", "dataSourceTypeHint": "boolean", "booleanFormat": "Yes;No", "left": 10, "top": 160, "width": 150, "height": 20},
		"tx": {"type": "input", "dataSourceTypeHint": "text", "textFormat": "(###) ###-####", "left": 10, "top": 190, "width": 150, "height": 20},
		"neg": {"type": "input", "dataSourceTypeHint": "number", "numberFormat": "###,##0.00;(###,##0.00)", "left": 10, "top": 220, "width": 150, "height": 20},
		"plain": {"type": "input", "dataSourceTypeHint": "number", "left": 10, "top": 250, "width": 150, "height": 20},
		"pd": {"type": "input", "dataSourceTypeHint": "date", "left": 10, "top": 280, "width": 150, "height": 20},
		"pt": {"type": "input", "dataSourceTypeHint": "time", "left": 10, "top": 310, "width": 150, "height": 20}}}]})json");
	struct Case {
		const char* fObject;
		std::function<int32_t(VDataSource&)> fSet;
		const char* fShown;
	};
	const Case cases[] = {
		{ "d", [](VDataSource& s) { return s.SetDateFields(DateFields{ 5, 3, 2024 }); }, "2024-03-05T00:00:00" },
		{ "dl", [](VDataSource& s) { return s.SetDateFields(DateFields{ 5, 3, 2024 }); }, "03/05/2024" },
		{ "db", [](VDataSource& s) { return s.SetDateFields(DateFields{}); }, "" },
		{ "t", [](VDataSource& s) { return s.SetTime(3 * 3600 + 7 * 60 + 9); }, "03:07" },
		{ "tb", [](VDataSource& s) { return s.SetTime(0); }, "" },
		{ "tb", [](VDataSource& s) { return s.SetTime(3661); }, "01:01:01" },
		{ "b", [](VDataSource& s) { return s.SetBoolean(true); }, "Yes" },
		{ "b", [](VDataSource& s) { return s.SetBoolean(false); }, "No" },
		{ "tx", [](VDataSource& s) { return s.SetString(VString("5551234567")); }, "(555) 123-4567" },
		{ "neg", [](VDataSource& s) { return s.SetReal(-1234.5); }, "(1,234.50)" },
		{ "plain", [](VDataSource& s) { return s.SetReal(100); }, "100" },
		{ "plain", [](VDataSource& s) { return s.SetReal(0.1); }, "0.1" },
		// Without a format, dates and times show as they are typed.
		{ "pd", [](VDataSource& s) { return s.SetDateFields(DateFields{ 5, 3, 2024 }); }, "03/05/2024" },
		{ "pt", [](VDataSource& s) { return s.SetTime(3661); }, "01:01:01" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fObject);
		StLanguageValue cell;
		VRefPtr<VDataSource> source(new VDataSource_value(cell.Get(), true, VDataSource::kConvert), false);
		ASSERT_EQ(c.fSet(*source), 0);
		source->Retain();
		VFormObject_TextEdit control(&fContext, Ref(c.fObject), 1, source.Get());
		EXPECT_EQ(control.GetDisplayText().ToUTF8(), c.fShown);
	}

	// Typed dates and times are read into the value; text that is neither is refused.
	StLanguageValue dateCell;
	VRefPtr<VDataSource> dateSource(new VDataSource_value(dateCell.Get(), true, VDataSource::kConvert), false);
	ASSERT_EQ(dateSource->SetDateFields(DateFields{ 1, 1, 2020 }), 0);
	dateSource->Retain();
	VFormObject_TextEdit date(&fContext, Ref("d"), 1, dateSource.Get());
	EXPECT_FALSE(date.ValidateEntry(VString("soon")));
	ASSERT_TRUE(fEntry.GotoObject(&date));
	fEntry.KeyDown(8, 0); // the text came selected: Backspace clears it
	Type("2024-12-31T00:00:00");
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	DateFields stored;
	ASSERT_EQ(dateSource->GetDateFields(stored), 0);
	EXPECT_EQ(stored, (DateFields{ 31, 12, 2024 }));
	EXPECT_EQ(date.GetDisplayText().ToUTF8(), "2024-12-31T00:00:00");

	StLanguageValue timeCell;
	VRefPtr<VDataSource> timeSource(new VDataSource_value(timeCell.Get(), true, VDataSource::kConvert), false);
	ASSERT_EQ(timeSource->SetTime(0), 0);
	timeSource->Retain();
	VFormObject_TextEdit time(&fContext, Ref("t"), 1, timeSource.Get());
	EXPECT_FALSE(time.ValidateEntry(VString("10:75:00")));
	ASSERT_TRUE(fEntry.GotoObject(&time));
	fEntry.KeyDown(8, 0);
	Type("10:30:15");
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	int32_t seconds = 0;
	ASSERT_EQ(timeSource->GetTime(seconds), 0);
	EXPECT_EQ(seconds, 10 * 3600 + 30 * 60 + 15);
	EXPECT_EQ(time.GetDisplayText().ToUTF8(), "10:30");
}

// References by a language pointer designate the objects bound to the pointed variable.
TEST_F(FormObjectsTest, ReferencesByPointerMatchTheBoundObjects)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"city": {"type": "input", "dataSource": "vCity", "left": 10, "top": 10, "width": 80, "height": 20},
		"city2": {"type": "input", "dataSource": "vCity", "left": 10, "top": 40, "width": 80, "height": 20},
		"items": {"type": "dropdown", "dataSource": "aItems", "left": 10, "top": 70, "width": 80, "height": 20},
		"other": {"type": "input", "dataSource": "vOther", "left": 10, "top": 100, "width": 80, "height": 20}}}]})");
	auto walk = [&](VFormObjectRef* inFilter) {
		std::vector<std::string> names;
		for (VFormObjectIterator it(&fContext, inFilter); it.Current(); it.NextFormObject())
			names.push_back(it.CurrentObject()->GetName().ToUTF8());
		return names;
	};
	auto byPointer = [&](VQzPointer* inPointer) {
		StLanguageValue cell;
		MakePointerValue(inPointer, cell.Get()); // the cell takes the reference
		return VRefPtr<VFormObjectRef>(MakeFormObjectRef(&cell.Get(), VString(), nullptr), false);
	};
	VRefPtr<VFormObjectRef> city = byPointer(VQzPointer::MakeVariable(kPointerProcess, VString("vCity")));
	ASSERT_TRUE(city && city->IsByPointer());
	EXPECT_EQ(walk(city.Get()), (std::vector<std::string>{ "city", "city2" }));
	// An element of an array designates the array's objects.
	VRefPtr<VFormObjectRef> element = byPointer(VQzPointer::MakeVariable(kPointerProcess, VString("aItems"), 2));
	EXPECT_EQ(walk(element.Get()), (std::vector<std::string>{ "items" }));
	VRefPtr<VFormObjectRef> nobody = byPointer(VQzPointer::MakeVariable(kPointerProcess, VString("vNobody")));
	EXPECT_TRUE(walk(nobody.Get()).empty());

	// A cell that holds no pointer leaves the name (wildcards allowed); nothing at all, no reference.
	StLanguageValue number;
	number->fKind = lkReal;
	VRefPtr<VFormObjectRef> named(MakeFormObjectRef(&number.Get(), VString("city@"), nullptr), false);
	ASSERT_TRUE(named && !named->IsByPointer());
	EXPECT_EQ(walk(named.Get()), (std::vector<std::string>{ "city", "city2" }));
	EXPECT_EQ(MakeFormObjectRef(nullptr, VString(), nullptr), nullptr);

	// SetNameAndPointer retains the new pointer and releases the old one.
	VRefPtr<VQzPointer> first(VQzPointer::MakeVariable(kPointerProcess, VString("vOther")), false);
	VRefPtr<VQzPointer> second(VQzPointer::MakeVariable(kPointerProcess, VString("vCity")), false);
	VRefPtr<VFormObjectRef> moved(new VFormObjectRef(first.Get(), VString(), nullptr), false);
	EXPECT_EQ(walk(moved.Get()), (std::vector<std::string>{ "other" }));
	EXPECT_EQ(first->GetRefCount(), 2);
	moved->SetNameAndPointer(VString(), second.Get());
	EXPECT_EQ(first->GetRefCount(), 1);
	EXPECT_EQ(second->GetRefCount(), 2);
	EXPECT_EQ(walk(moved.Get()), (std::vector<std::string>{ "city", "city2" }));
	moved->SetNameAndPointer(VString("items"), nullptr);
	EXPECT_EQ(second->GetRefCount(), 1);
	EXPECT_EQ(walk(moved.Get()), (std::vector<std::string>{ "items" }));
}

// A drop-down bound to an array shows the elements and chooses the array's current element.
TEST_F(FormObjectsTest, ArrayBoundDropDownChoosesTheCurrentElement)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"dd": {"type": "dropdown", "dataSource": "aColors", "dataSourceTypeHint": "arrayText", "left": 10, "top": 10, "width": 100, "height": 22, "events": ["onClick", "onDataChange"]},
		"nd": {"type": "dropdown", "dataSource": "aSizes", "dataSourceTypeHint": "arrayNumber", "left": 10, "top": 40, "width": 100, "height": 22}}}]})");
	StLanguageValue colors;
	ASSERT_EQ(InitStringArrayValue(colors.Get(), 3), 0);
	const char* const names[] = { "red", "green", "blue" };
	for (int32_t i = 1; i <= 3; ++i)
		ASSERT_EQ(SetTextArrayElement(colors.Get(), i, VString(names[i - 1])), 0);
	VRefPtr<VDataSource> source(new VDataSource_value(colors.Get(), true, VDataSource::kConvert), false);
	source->Retain();
	VFormObject_PopUpMenu dd(&fContext, Ref("dd"), 1, source.Get());
	ASSERT_TRUE(dd.IsArrayBound());
	EXPECT_EQ(Names(dd.GetChoices()), (std::vector<std::string>{ "red", "green", "blue" }));
	EXPECT_EQ(dd.GetSelectedPosition(), 0);
	dd.ChoosePosition(3);
	EXPECT_EQ(GetArrayCurrentElement(colors.Get()), 3);
	EXPECT_EQ(GetLanguageArraySize(colors.Get()), 3);
	EXPECT_EQ(dd.GetSelectedPosition(), 3);
	// The elements are kept; a position outside them changes nothing.
	VString third;
	ASSERT_EQ(GetTextArrayElement(colors.Get(), 3, third), 0);
	EXPECT_EQ(third, VString("blue"));
	dd.ChoosePosition(4);
	EXPECT_EQ(GetArrayCurrentElement(colors.Get()), 3);
	// Choosing the same element again is a click, not a change.
	dd.ChoosePosition(3);
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "dd 4", "dd 20", "dd 4" }));

	// Number arrays show their elements as plain numbers.
	StLanguageValue sizes;
	ASSERT_EQ(MakeLanguageArrayValue(sizes.Get(), lkRealArray, 0, 2), 0);
	SetNumericArrayElementFromReal(sizes.Get(), 1, 1.5);
	SetNumericArrayElementFromReal(sizes.Get(), 2, 40);
	SetArrayCurrentElement(sizes.Get(), 2);
	VRefPtr<VDataSource> sizeSource(new VDataSource_value(sizes.Get(), true, VDataSource::kConvert), false);
	sizeSource->Retain();
	VFormObject_PopUpMenu nd(&fContext, Ref("nd"), 1, sizeSource.Get());
	EXPECT_EQ(Names(nd.GetChoices()), (std::vector<std::string>{ "1.5", "40" }));
	EXPECT_EQ(nd.GetSelectedPosition(), 2);
}

TEST_F(FormObjectsTest, ReturnIsTheDefaultButtonsKeyUnlessTheInputKeepsIt)
{
	Load(R"({"pages": [{"objects": {}}, {"objects": {
		"e": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20},
		"notes": {"type": "input", "multiline": "yes", "left": 10, "top": 40, "width": 200, "height": 80},
		"ok": {"type": "button", "text": "OK", "defaultButton": true, "left": 10, "top": 130, "width": 80, "height": 24, "events": ["onClick"]}}}]})");
	fEntry.StartEntry();
	Show();
	VWindowMgr& server = VWindowMgr::Get();
	// In a multi-line input Return stays the input's.
	ASSERT_TRUE(fEntry.GotoObject(Object("notes")));
	server.InjectKey(13);
	EXPECT_NE(Log(fEntry).empty() ? std::string() : Log(fEntry).back(), "ok 4");
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("notes"));
	// In a single-line one it clicks the default button, which takes the focus.
	ASSERT_TRUE(fEntry.GotoObject(Object("e")));
	server.InjectKey(13);
	EXPECT_EQ(Log(fEntry).back(), "ok 4");
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("ok"));
	// With a modifier it is no default-button key.
	const size_t events = Log(fEntry).size();
	ASSERT_TRUE(fEntry.GotoObject(Object("e")));
	server.InjectKey(13, kShiftKey);
	EXPECT_EQ(Log(fEntry).size(), events);
	// A dialog's controller that takes the key first keeps it from the default button.
	struct KeyTakingDelegate final : IQzDialogDelegate {
		bool OnKeyDown(VQzDialog*, const VPaneEvent& inEvent) override { return inEvent.fType == kKeyDownEvent && inEvent.fKey == 13; }
	} delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	server.InjectKey(13);
	EXPECT_EQ(Log(fEntry).size(), events);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("e"));
	fEntry.SetDialogDelegate(nullptr, nullptr);
}
