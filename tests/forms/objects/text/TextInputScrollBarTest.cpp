// Scroll bars of text inputs: the description's modes go to the edit view, an automatic bar
// shows once the text outgrows its box and takes its room from the text, a visible one always
// shows, a mode past 2 is none; the wheel and a click on a bar scroll the text. Then the
// input's alignment, colours, validation lists and rotation.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kScrollForm = R"({"pages": [{"objects": {}}, {"objects": {
	"V": {"type": "input", "multiline": "yes", "scrollbarVertical": "automatic", "left": 10, "top": 10, "width": 150, "height": 60},
	"S": {"type": "input", "multiline": "no", "scrollbarHorizontal": "visible", "left": 10, "top": 100, "width": 150, "height": 36},
	"N": {"type": "input", "multiline": "yes", "left": 10, "top": 150, "width": 150, "height": 60}}}]})";

class TextInputScrollBarTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kScrollForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fEntry.StartEntry();
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject_TextEdit* Focus(const char* inName)
	{
		auto* input = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName)));
		EXPECT_TRUE(input && fEntry.GotoObject(input) && input->GetEditView());
		return input;
	}
	void Type(const std::string& inText)
	{
		for (char c : inText)
			fEntry.KeyDown(c == '\n' ? 13 : uint32_t(uint8_t(c)), 0);
	}
	// What a draw leaves the view with.
	void Draw(VFormObject_TextEdit& inInput)
	{
		VRecordingGraphicContext recording;
		inInput.Draw(recording, 0);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(TextInputScrollBarTest, AnAutomaticBarShowsOnceTheTextOutgrowsItsBox)
{
	VFormObject_TextEdit* v = Focus("V");
	ASSERT_TRUE(v);
	int32_t horizontal = -1, vertical = -1;
	v->GetScrollBarModes(horizontal, vertical);
	EXPECT_EQ(horizontal, 0);
	EXPECT_EQ(vertical, 2);
	bool hShown = true, vShown = true;
	Type("one line");
	Draw(*v);
	v->GetScrollBarVisibility(hShown, vShown);
	EXPECT_FALSE(hShown);
	EXPECT_FALSE(vShown);
	EXPECT_FALSE(v->CanScrollHorizontally());
	EXPECT_TRUE(v->CanScrollVertically()); // its mode is not 0
	const double fullWidth = v->GetEditView()->GetTextBox().GetWidth();
	Type("\ntwo\nthree\nfour\nfive\nsix");
	Draw(*v);
	v->GetScrollBarVisibility(hShown, vShown);
	EXPECT_FALSE(hShown);
	EXPECT_TRUE(vShown);
	// The bar takes its width from the text, at the box's right edge.
	EXPECT_EQ(v->GetEditView()->GetTextBox().GetWidth(), fullWidth - VStyledTextEditView::kScrollBarThickness);
	const VRect bar = v->GetEditView()->GetScrollBarRect(true);
	EXPECT_EQ(bar.fLeft, v->GetEditView()->GetTextBox().fRight);
	EXPECT_EQ(bar.GetWidth(), VStyledTextEditView::kScrollBarThickness);
	// The caret at the end keeps the last line in view; the wheel away from the user scrolls up.
	const double atEnd = v->GetEditView()->GetScrollY();
	EXPECT_GT(atEnd, 0);
	EXPECT_TRUE(v->MouseWheel(0, 1, false));
	EXPECT_EQ(v->GetEditView()->GetScrollY(), std::max(0.0, atEnd - 12));
	while (v->MouseWheel(0, 1, false)) {
	}
	EXPECT_EQ(v->GetEditView()->GetScrollY(), 0);
	// A click on the bar below its thumb scrolls a page down; the caret stays where it was.
	sLONG start = 0, end = 0;
	v->GetEditView()->GetSelection(start, end);
	v->MouseDown(int16_t(bar.fLeft + 5), int16_t(bar.fBottom - 2), 0, 1);
	v->MouseUp(int16_t(bar.fLeft + 5), int16_t(bar.fBottom - 2), 0);
	EXPECT_GT(v->GetEditView()->GetScrollY(), 0);
	sLONG afterStart = 0, afterEnd = 0;
	v->GetEditView()->GetSelection(afterStart, afterEnd);
	EXPECT_EQ(afterStart, start);
	EXPECT_EQ(afterEnd, end);
	// The text shortened again: the bar goes and the text has its room back.
	v->GetEditView()->SelectAll();
	Type("x");
	Draw(*v);
	v->GetScrollBarVisibility(hShown, vShown);
	EXPECT_FALSE(vShown);
	EXPECT_EQ(v->GetEditView()->GetTextBox().GetWidth(), fullWidth);
}

TEST_F(TextInputScrollBarTest, AVisibleBarAlwaysShowsAndModesCanChange)
{
	VFormObject_TextEdit* s = Focus("S");
	ASSERT_TRUE(s);
	bool hShown = false, vShown = true;
	s->GetScrollBarVisibility(hShown, vShown);
	EXPECT_TRUE(hShown);
	EXPECT_FALSE(vShown);
	// Nothing to scroll in a short text; a long one scrolls sideways with the wheel's tilt.
	EXPECT_FALSE(s->MouseWheel(1, 0, false));
	Type("a single line far longer than the box of one hundred and fifty pixels is wide");
	Draw(*s);
	s->GetEditView()->Scroll(0, 0);
	EXPECT_TRUE(s->MouseWheel(-2, 0, true));
	EXPECT_EQ(s->GetEditView()->GetScrollX(), 2);
	// 5 is no mode: the horizontal one stays; 0 takes the bar away.
	s->SetScrollBars(5, 0);
	int32_t horizontal = -1, vertical = -1;
	s->GetScrollBarModes(horizontal, vertical);
	EXPECT_EQ(horizontal, 1);
	EXPECT_EQ(vertical, 0);
	s->SetScrollBars(0, 5);
	s->GetScrollBarVisibility(hShown, vShown);
	EXPECT_FALSE(hShown);
	EXPECT_TRUE(s->GetEditView()->GetScrollBarRect(false).IsEmpty());
}

TEST_F(TextInputScrollBarTest, NoBarsWithoutAModeAndNoneWithoutAView)
{
	auto* n = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString("N")));
	ASSERT_TRUE(n);
	bool hShown = true, vShown = true;
	n->GetScrollBarVisibility(hShown, vShown);
	EXPECT_FALSE(hShown);
	EXPECT_FALSE(vShown);
	EXPECT_FALSE(n->CanScrollVertically());
	EXPECT_FALSE(n->MouseWheel(0, 1, false));
	ASSERT_TRUE(Focus("N"));
	Type("1\n2\n3\n4\n5\n6\n7");
	Draw(*n);
	n->GetScrollBarVisibility(hShown, vShown);
	EXPECT_FALSE(vShown);
	// The text still scrolls under the wheel: it is taller than its box.
	EXPECT_TRUE(n->CanScrollVertically());
	EXPECT_TRUE(n->MouseWheel(0, 1, false));
}

namespace {

const char* const kSettingsForm = R"({"pages": [{"objects": {}}, {"objects": {
	"E": {"type": "input", "placeholder": "Name", "left": 10, "top": 10, "width": 150, "height": 22, "events": ["onDataChange"]},
	"D": {"type": "input", "enterable": false, "textAngle": 90, "left": 10, "top": 50, "width": 150, "height": 22}}}]})";

class TextInputSettingsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kSettingsForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fEntry.StartEntry();
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject_TextEdit* Input(const char* inName) { return dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName))); }
	// The texts drawn and their colours, as "text #RRGGBB".
	std::vector<std::string> DrawnTexts(VFormObject_TextEdit& inInput)
	{
		VRecordingGraphicContext recording;
		inInput.Draw(recording, 0);
		std::vector<std::string> texts;
		char colour[8];
		for (const VDrawCall& call : recording.GetCalls())
			if (call.fOperation == "DrawText") {
				std::snprintf(colour, sizeof(colour), "#%02X%02X%02X", call.fColor.fRed, call.fColor.fGreen, call.fColor.fBlue);
				texts.push_back(call.fText + " " + colour);
			}
		return texts;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(TextInputSettingsTest, AlignmentAndColoursGoToTheDrawing)
{
	VFormObject_TextEdit* e = Input("E");
	ASSERT_TRUE(e && fEntry.GotoObject(e));
	e->GetEditView()->TypeText(VString("abc"));
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	EXPECT_EQ(e->GetHorizontalAlignment(), 8);
	const auto leftOf = [&] {
		VRecordingGraphicContext recording;
		e->Draw(recording, 0);
		for (const VDrawCall& call : recording.GetCalls())
			if (call.fOperation == "DrawText")
				return call.fArguments[0];
		return -1.0;
	};
	const double left = leftOf();
	e->SetHorizontalAlignment(9);
	EXPECT_EQ(e->GetHorizontalAlignment(), 9);
	EXPECT_GT(leftOf(), left + 50);
	e->SetHorizontalAlignment(42); // no such code: left
	EXPECT_EQ(e->GetHorizontalAlignment(), 8);
	EXPECT_EQ(leftOf(), left);
	e->SetTextColor(VColor::FromRGB(0x112233), false);
	e->SetBackColor(VColor::FromRGB(0xFFEEDD));
	EXPECT_EQ(DrawnTexts(*e), std::vector<std::string>{ "abc #112233" });
	VColor text, back;
	e->GetDisplayColors(text, back);
	EXPECT_EQ(back, VColor::FromRGB(0xFFEEDD));
	// The view draws with them too; disabled, the text is grey.
	ASSERT_TRUE(fEntry.GotoObject(e));
	EXPECT_EQ(DrawnTexts(*e), std::vector<std::string>{ "abc #112233" });
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	e->SetEnabled(false);
	EXPECT_EQ(DrawnTexts(*e), std::vector<std::string>{ "abc #808080" });
}

TEST_F(TextInputSettingsTest, ListsGivenByReferenceValidateTheEntry)
{
	VFormObject_TextEdit* e = Input("E");
	VRefPtr<VTree> allowed(new VTree, false);
	allowed->InsertNewItem(VString("yes"), 1);
	allowed->InsertNewItem(VString("no"), 2);
	e->SetRequiredListRef(allowed.Get());
	EXPECT_EQ(e->GetRequiredListRef(), allowed.Get());
	EXPECT_EQ(e->GetRequiredListNumber(), -1);
	EXPECT_TRUE(e->ValidateEntry(VString("no")));
	EXPECT_FALSE(e->ValidateEntry(VString("maybe")));
	VRefPtr<VTree> banned(new VTree, false);
	banned->InsertNewItem(VString("no"), 1);
	e->SetExcludedListRef(banned.Get());
	EXPECT_FALSE(e->ValidateEntry(VString("no")));
	e->SetRequiredListRef(nullptr);
	e->SetExcludedListRef(nullptr);
	EXPECT_TRUE(e->ValidateEntry(VString("maybe")));
	// No database: a number gives no list, and the entry is free.
	e->SetRequiredList(5);
	EXPECT_EQ(e->GetRequiredListNumber(), 5);
	EXPECT_TRUE(e->ValidateEntry(VString("maybe")));
}

TEST_F(TextInputSettingsTest, TheObjectsOwnPlaceholderReplacesTheDescriptions)
{
	VFormObject_TextEdit* e = Input("E");
	ASSERT_TRUE(fEntry.GotoObject(nullptr)); // drawn without its view
	EXPECT_EQ(e->GetPlaceholder().ToUTF8(), "Name");
	EXPECT_EQ(DrawnTexts(*e), std::vector<std::string>{ "Name #808080" });
	e->SetPlaceholder(VString("Surname"));
	EXPECT_EQ(e->GetPlaceholder().ToUTF8(), "Surname");
	EXPECT_EQ(DrawnTexts(*e), std::vector<std::string>{ "Surname #808080" });
	ASSERT_TRUE(fEntry.GotoObject(e));
	EXPECT_EQ(e->GetEditView()->GetPlaceholder().ToUTF8(), "Surname");
}

TEST_F(TextInputSettingsTest, OnlyAnInputThatTakesNoEntryTurns)
{
	VFormObject_TextEdit* d = Input("D");
	VFormObject_TextEdit* e = Input("E");
	EXPECT_EQ(d->GetRotation(), 90);
	d->SetRotation(45);
	EXPECT_EQ(d->GetRotation(), 90);
	d->SetRotation(180);
	EXPECT_EQ(d->GetRotation(), 180);
	e->SetRotation(90);
	EXPECT_EQ(e->GetRotation(), 0);
}
