// The text input's views over its life: an enterable input gets its view when it is put in its
// window and keeps it across focus changes (the display text unfocused, the entry text and
// filter focused); a display-only input draws without one; a hidden input gets its view when
// shown; leaving the window takes the view away. The default style is rebuilt after the
// changes that release it.

#include "../../descriptions/JSONFormTestSupport.h"
#include "FixedLengthSource.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VEntryFilterMask.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kViewsForm = R"({"pages": [{"objects": {}}, {"objects": {
	"A": {"type": "input", "entryFilter": "(###) ###-####", "left": 10, "top": 10, "width": 160, "height": 20, "events": ["onDataChange", "onAfterEdit"]},
	"B": {"type": "input", "left": 10, "top": 40, "width": 160, "height": 20, "events": ["onDataChange", "onAfterEdit"]},
	"D": {"type": "input", "enterable": false, "left": 10, "top": 70, "width": 160, "height": 20},
	"F": {"type": "input", "focusable": true, "enterable": false, "left": 10, "top": 100, "width": 160, "height": 20},
	"H": {"type": "input", "left": 10, "top": 130, "width": 160, "height": 20},
	"G": {"type": "input", "textFormat": "###-##", "left": 10, "top": 160, "width": 160, "height": 20},
	"N": {"type": "input", "dataSourceTypeHint": "number", "left": 10, "top": 190, "width": 160, "height": 20},
	"I": {"type": "input", "dataSourceTypeHint": "integer", "left": 10, "top": 220, "width": 160, "height": 20},
	"S": {"type": "input", "showSelection": true, "left": 10, "top": 250, "width": 160, "height": 20}}}]})";

class TextInputViewsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kViewsForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		// H is hidden when the form starts; A and B get their values typed.
		Input("H")->SetHidden(true);
		fEntry.StartEntry();
		TypeInto("A", "5551234567");
		TypeInto("B", "before");
		ASSERT_TRUE(fEntry.GotoObject(nullptr));
		fLogStart = fEntry.GetEventLog().size();
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject_TextEdit* Input(const char* inName) { return dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName))); }
	void TypeInto(const char* inName, const std::string& inText)
	{
		ASSERT_TRUE(fEntry.GotoObject(Input(inName)));
		for (char c : inText)
			fEntry.KeyDown(uint32_t(uint8_t(c)), 0);
	}
	// An input of the form's description on its own text value, not yet in the window.
	std::unique_ptr<VFormObject_TextEdit> BoundInput(const char* inName, const char* inValue, bool inFixedLength = false)
	{
		fSource.Adopt(inFixedLength ? new qztest::FixedLengthSource(fCell.Get(), true, VDataSource::kConvert) : new VDataSource_value(fCell.Get(), true, VDataSource::kConvert));
		EXPECT_EQ(fSource->SetString(VString(inValue)), 0);
		fSource->Retain();
		return std::make_unique<VFormObject_TextEdit>(&fContext, Input(inName)->GetDescription(), 1, fSource.Get());
	}
	std::vector<std::string> Log() const
	{
		std::vector<std::string> out;
		const std::vector<FormEventLogEntry>& log = fEntry.GetEventLog();
		for (size_t index = fLogStart; index < log.size(); ++index)
			out.push_back(log[index].fObject.ToUTF8() + " " + std::to_string(log[index].fEvent));
		return out;
	}
	// Drawn once: a new view takes its display text when first shown.
	static void Show(VFormObject_TextEdit& ioInput)
	{
		VRecordingGraphicContext recording;
		ioInput.Draw(recording, 0);
	}
	std::string SourceText()
	{
		VString text;
		(void)fSource->GetString(text);
		return text.ToUTF8();
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	StLanguageValue fCell;
	VRefPtr<VDataSource> fSource;
	size_t fLogStart = 0; // the events before the test's own
};

} // namespace

TEST_F(TextInputViewsTest, PutInTheWindowOnlyEnterableShownInputsGetAView)
{
	struct Case {
		const char* fName;
		bool fView;
	};
	// Display-only inputs (focusable or not) draw without a view; a hidden one waits.
	static constexpr Case kCases[] = { { "A", true }, { "B", true }, { "G", true }, { "D", false }, { "F", false }, { "H", false } };
	for (const Case& c : kCases) {
		VFormObject_TextEdit* input = Input(c.fName);
		ASSERT_TRUE(input) << c.fName;
		EXPECT_EQ(input->HasView(), c.fView) << c.fName;
		EXPECT_FALSE(input->IsEntering()) << c.fName;
		EXPECT_EQ(input->GetResidentView(), nullptr) << c.fName;
	}
	EXPECT_EQ(Input("B")->GetActiveView()->GetText().ToUTF8(), "before");
	// A new view shows the display text, the caret at the start, nothing to undo.
	std::unique_ptr<VFormObject_TextEdit> g = BoundInput("G", "12345");
	g->Activate();
	VStyledTextEditView* view = g->GetActiveView();
	ASSERT_TRUE(view);
	Show(*g);
	EXPECT_EQ(view->GetText().ToUTF8(), "123-45");
	sLONG start = -1, end = -1;
	view->GetSelection(start, end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 0);
	EXPECT_FALSE(view->CanUndo());
	// Loading the view raised no event.
	EXPECT_TRUE(Log().empty());
	g->Deactivate();
}

TEST_F(TextInputViewsTest, FocusMovesOneViewBetweenTheEntryAndTheDisplayText)
{
	VFormObject_TextEdit* a = Input("A");
	VStyledTextEditView* view = a->GetActiveView();
	ASSERT_TRUE(view);
	EXPECT_EQ(view->GetText().ToUTF8(), "5551234567");
	EXPECT_EQ(VRefPtr<VEntryFilterMask>(a->GetEntryFilterObject(), false).Get(), nullptr);
	// Focused: the same view, the value laid out in the filter's template.
	ASSERT_TRUE(fEntry.GotoObject(a));
	EXPECT_EQ(a->GetActiveView(), view);
	EXPECT_TRUE(a->IsEntering());
	EXPECT_EQ(view->GetText().ToUTF8(), "(555) 123-4567");
	EXPECT_NE(VRefPtr<VEntryFilterMask>(a->GetEntryFilterObject(), false).Get(), nullptr);
	// Left with nothing typed: the display text again, no filter, nothing committed or edited.
	ASSERT_TRUE(fEntry.GotoObject(Input("B")));
	EXPECT_EQ(a->GetActiveView(), view);
	EXPECT_FALSE(a->IsEntering());
	EXPECT_EQ(view->GetText().ToUTF8(), "5551234567");
	EXPECT_EQ(VRefPtr<VEntryFilterMask>(a->GetEntryFilterObject(), false).Get(), nullptr);
	const std::vector<std::string> log = Log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "A 20"), 0);
	EXPECT_EQ(std::count(log.begin(), log.end(), "A 45"), 0);
	// Typed into B, then left: committed once, its view showing the stored value.
	VFormObject_TextEdit* b = Input("B");
	b->GetActiveView()->SelectAll();
	for (char c : std::string("after"))
		fEntry.KeyDown(uint32_t(uint8_t(c)), 0);
	ASSERT_TRUE(fEntry.GotoObject(a));
	EXPECT_EQ(b->GetDisplayText().ToUTF8(), "after");
	EXPECT_EQ(b->GetActiveView()->GetText().ToUTF8(), "after");
	const std::vector<std::string> typed = Log();
	EXPECT_EQ(std::count(typed.begin(), typed.end(), "B 20"), 1);
}

TEST_F(TextInputViewsTest, AFocusedDisplayOnlyInputHasAViewOnlyWhileFocused)
{
	VFormObject_TextEdit* f = Input("F");
	ASSERT_FALSE(f->HasView());
	ASSERT_TRUE(fEntry.GotoObject(f));
	ASSERT_TRUE(f->HasView());
	EXPECT_FALSE(f->GetActiveView()->IsEditable());
	ASSERT_TRUE(fEntry.GotoObject(Input("B")));
	EXPECT_FALSE(f->HasView());
}

TEST_F(TextInputViewsTest, AValueChangedWithoutANoticeIsDrawnAsItIsNow)
{
	std::unique_ptr<VFormObject_TextEdit> g = BoundInput("G", "12345");
	g->Activate();
	VStyledTextEditView* view = g->GetActiveView();
	ASSERT_TRUE(view);
	// Nothing of the value is read until the view is shown.
	EXPECT_EQ(view->GetText().ToUTF8(), "");
	Show(*g);
	EXPECT_EQ(view->GetText().ToUTF8(), "123-45");
	ASSERT_EQ(fSource->SetString(VString("24680")), 0);
	EXPECT_EQ(g->GetDisplayText().ToUTF8(), "246-80");
	VRecordingGraphicContext recording;
	g->Draw(recording, 0);
	EXPECT_EQ(g->GetActiveView(), view);
	EXPECT_EQ(view->GetText().ToUTF8(), "246-80");
	EXPECT_FALSE(view->CanUndo());
	bool drawn = false;
	for (const VDrawCall& call : recording.GetCalls())
		drawn = drawn || (call.fOperation == "DrawText" && call.fText.find("246-80") != std::string::npos);
	EXPECT_TRUE(drawn);
	g->Deactivate();
}

TEST_F(TextInputViewsTest, AHiddenInputGetsItsViewWhenShownAndLeavingTheWindowTakesIt)
{
	VFormObject_TextEdit* h = Input("H");
	ASSERT_FALSE(h->HasView());
	h->SetHidden(false);
	ASSERT_TRUE(h->HasView());
	EXPECT_TRUE(h->GetActiveView()->GetProperty(VStyledTextEditView::kPropertyVisible));
	// Hidden again, the view stays, hidden with the input.
	h->SetHidden(true);
	ASSERT_TRUE(h->HasView());
	EXPECT_FALSE(h->GetActiveView()->GetProperty(VStyledTextEditView::kPropertyVisible));
	h->Deactivate();
	EXPECT_FALSE(h->HasView());
}

TEST_F(TextInputViewsTest, AnUnfocusedViewCommitsNothingOfItsFormattedText)
{
	// The view shows "123-45"; the value stays "12345".
	std::unique_ptr<VFormObject_TextEdit> g = BoundInput("G", "12345");
	g->Activate();
	ASSERT_TRUE(g->HasView());
	Show(*g);
	EXPECT_EQ(g->GetActiveView()->GetText().ToUTF8(), "123-45");
	EXPECT_EQ(g->GetDisplayText().ToUTF8(), "123-45");
	EXPECT_TRUE(g->CommitEntry());
	EXPECT_EQ(SourceText(), "12345");
	// A changed value is shown through the format at the refresh.
	ASSERT_EQ(fSource->SetString(VString("67890")), 0);
	g->DataSourceChanged();
	EXPECT_EQ(g->GetActiveView()->GetText().ToUTF8(), "678-90");
	g->Deactivate();
	EXPECT_FALSE(g->HasView());
}

TEST_F(TextInputViewsTest, TheTextLimitIsGivenAgainWhenTheValueChanges)
{
	// A fixed-length field: limited to its length, unlimited while a format shows.
	std::unique_ptr<VFormObject_TextEdit> plain = BoundInput("B", "abc", true);
	plain->Activate();
	ASSERT_TRUE(plain->HasView());
	Show(*plain);
	EXPECT_EQ(plain->GetActiveView()->GetTextLimit(), 5);
	plain->GetActiveView()->SetTextLimit(0);
	plain->ValueChanging();
	EXPECT_EQ(plain->GetActiveView()->GetTextLimit(), 5);
	std::unique_ptr<VFormObject_TextEdit> formatted = BoundInput("G", "12345", true);
	formatted->Activate();
	ASSERT_TRUE(formatted->HasView());
	Show(*formatted);
	formatted->GetActiveView()->SetTextLimit(3);
	formatted->ValueChanging();
	EXPECT_EQ(formatted->GetActiveView()->GetTextLimit(), 0);
}

TEST_F(TextInputViewsTest, TheDefaultStyleFollowsTheFontColourAndState)
{
	VFormObject_TextEdit* b = Input("B");
	const VDocCharacterStyle& first = b->GetDefaultStyle();
	EXPECT_EQ(&b->GetDefaultStyle(), &first);
	const VColor red = VColor::FromRGB(0xFF0000);
	b->SetTextColor(red, false);
	ASSERT_TRUE(b->GetDefaultStyle().fColor.has_value());
	EXPECT_EQ(*b->GetDefaultStyle().fColor, red);
	b->ApplyFont(VString("DejaVu Serif"), 1, 17);
	EXPECT_EQ(*b->GetDefaultStyle().fFontName, "DejaVu Serif");
	EXPECT_EQ(*b->GetDefaultStyle().fFontSize, 17);
	EXPECT_TRUE(*b->GetDefaultStyle().fBold);
	// Disabled, the text turns grey.
	b->SetEnabled(false);
	EXPECT_EQ(*b->GetDefaultStyle().fColor, VColor::FromRGB(0x808080));
}

TEST_F(TextInputViewsTest, AClickBesideANumbersDigitsSelectsThemAll)
{
	struct Case {
		const char* fName;
		bool fSelectsAll;
	};
	// Numbers (real and integer) select all at a click beside the text; a text places the caret.
	static constexpr Case kCases[] = { { "N", true }, { "I", true }, { "B", false } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		VFormObject_TextEdit* input = Input(c.fName);
		ASSERT_TRUE(fEntry.GotoObject(input));
		VStyledTextEditView* view = input->GetActiveView();
		ASSERT_TRUE(view);
		EXPECT_EQ(view->GetSelectAllOnClickOutside(), c.fSelectsAll);
		view->SelectAll();
		for (char k : std::string("1234"))
			fEntry.KeyDown(uint32_t(uint8_t(k)), 0);
		ASSERT_EQ(view->GetText().ToUTF8(), "1234");
		const VRect box = view->GetTextBox();
		const VFont& font = view->GetTextFont();
		const int16_t middle = int16_t(box.fTop + font.GetLineHeight() / 2);
		const int16_t onText = int16_t(box.fLeft + font.GetTextWidth(VString("12")) + 1);
		const int16_t beside = int16_t(box.fLeft + font.GetTextWidth(VString("1234")) + 30);
		const int16_t below = int16_t(input->GetRect().fBottom - 1);
		ASSERT_GT(double(below), box.fTop + font.GetLineHeight());
		const auto clickAt = [&](int16_t inX, int16_t inY) {
			view->SetSelection(1, 1);
			fEntry.MouseDown(inX, inY, 0, 1);
			fEntry.MouseUp(inX, inY, 0);
			sLONG start = -1, end = -1;
			view->GetSelection(start, end);
			return std::make_pair(start, end);
		};
		const std::pair<sLONG, sLONG> all{ 0, 4 }, atEnd{ 4, 4 }, onDigit{ 2, 2 };
		EXPECT_EQ(clickAt(beside, middle), c.fSelectsAll ? all : atEnd);
		EXPECT_EQ(clickAt(onText, below), c.fSelectsAll ? all : onDigit);
		// On the digits themselves the caret goes where they are clicked.
		EXPECT_EQ(clickAt(onText, middle), onDigit);
		EXPECT_TRUE(input->IsEntering());
	}
}

TEST_F(TextInputViewsTest, ADisabledInputsViewIsReadOnlyUntilEnabled)
{
	std::unique_ptr<VFormObject_TextEdit> b = BoundInput("B", "abc");
	b->SetEnabled(false);
	b->Activate();
	ASSERT_TRUE(b->HasView());
	EXPECT_FALSE(b->GetActiveView()->IsEditable());
	b->SetEnabled(true);
	EXPECT_TRUE(b->GetActiveView()->IsEditable());
	b->Deactivate();
}

TEST_F(TextInputViewsTest, ShowSelectionKeepsAnUnfocusedInputsSelectionDrawn)
{
	// The fills an input draws in its selection's colours, focused or not.
	const auto selectionFills = [](VFormObject_TextEdit& ioInput) {
		VRecordingGraphicContext recording;
		ioInput.Draw(recording, 0);
		size_t fills = 0;
		for (const VDrawCall& call : recording.GetCalls())
			fills += call.fOperation == "FillRect" && (call.fColor == VColor::FromRGB(0xB5D5FF) || call.fColor == VColor::FromRGB(0xD4D4D4)) ? 1 : 0;
		return fills;
	};
	struct Case {
		const char* fName;
		bool fShowSelection;
	};
	for (const Case& c : { Case{ "S", true }, Case{ "B", false } }) {
		SCOPED_TRACE(c.fName);
		VFormObject_TextEdit* input = Input(c.fName);
		TypeInto(c.fName, "kept");
		ASSERT_TRUE(input->HasView());
		EXPECT_EQ(input->GetActiveView()->GetProperty(VStyledTextEditView::kPropertyShowSelection), c.fShowSelection);
		input->GetActiveView()->SelectAll();
		EXPECT_EQ(selectionFills(*input), 1u);
		// Left: the selection stays in the view, drawn only when the description keeps it.
		ASSERT_TRUE(fEntry.GotoObject(Input("A")));
		sLONG start = 0, end = 0;
		input->GetActiveView()->GetSelection(start, end);
		ASSERT_LT(start, end);
		EXPECT_EQ(selectionFills(*input), c.fShowSelection ? 1u : 0u);
		// The list rows' detached view and a rebuilt view follow the description too.
		input->CreateViews();
		EXPECT_EQ(input->GetActiveView()->GetProperty(VStyledTextEditView::kPropertyShowSelection), c.fShowSelection);
	}
}

TEST_F(TextInputViewsTest, AViewMadeWhileTheInputHoldsTheFocusTakesTheEntry)
{
	VFormObject_TextEdit* a = Input("A");
	ASSERT_TRUE(fEntry.GotoObject(a));
	VStyledTextEditView* before = a->GetActiveView();
	ASSERT_TRUE(before && a->IsEntering());
	sLONG start = 0, end = 0;
	before->GetSelection(start, end);
	before->SetKeyboardDialect(77); // marks the old view (the new one may take its address)
	// Made again (as when shown with a rebuild pending, or replacing a view of the wrong kind):
	// the new view holds the entry text in the filter's template, the filter and the caret
	// as the focus gain gave them.
	a->CreateViews();
	VStyledTextEditView* view = a->GetActiveView();
	ASSERT_TRUE(view);
	EXPECT_EQ(view->GetKeyboardDialect(), -2);
	EXPECT_TRUE(a->IsEntering());
	EXPECT_EQ(view->GetText().ToUTF8(), "(555) 123-4567");
	EXPECT_NE(VRefPtr<VEntryFilterMask>(a->GetEntryFilterObject(), false).Get(), nullptr);
	EXPECT_NE(view->GetFilterDelegate(), nullptr);
	sLONG newStart = -1, newEnd = -1;
	view->GetSelection(newStart, newEnd);
	EXPECT_EQ(std::make_pair(newStart, newEnd), std::make_pair(start, end));
	// Typing goes into the new view, and leaving commits it once.
	view->SelectAll();
	for (char c : std::string("4445556666"))
		fEntry.KeyDown(uint32_t(uint8_t(c)), 0);
	EXPECT_EQ(view->GetText().ToUTF8(), "(444) 555-6666");
	ASSERT_TRUE(fEntry.GotoObject(Input("B")));
	EXPECT_EQ(a->GetDisplayText().ToUTF8(), "4445556666");
	const std::vector<std::string> log = Log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "A 20"), 1);
	// Unfocused, a view made anew only shows the display text.
	a->CreateViews();
	EXPECT_FALSE(a->IsEntering());
	EXPECT_EQ(a->GetActiveView()->GetFilterDelegate(), nullptr);
}
