// The text input with the font and colour panels (on the whole object or the selection,
// reported through the panel delegates), its drag data and drops, the context click, mouse
// tracking, hiding and disabling, the value refresh triggers and its views in a list's body.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VTask.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VFontPanel.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

const char* const kPanelsForm = R"({"pages": [{"objects": {}}, {"objects": {
	"P": {"type": "input", "allowFontColorPicker": true, "left": 10, "top": 10, "width": 150, "height": 20, "events": ["onAfterEdit"]},
	"Q": {"type": "input", "contextMenu": "none", "left": 10, "top": 40, "width": 150, "height": 20},
	"S": {"type": "input", "styledText": true, "left": 10, "top": 70, "width": 200, "height": 20, "events": ["onAfterEdit"]},
	"W": {"type": "input", "fontFamily": "%password", "left": 10, "top": 100, "width": 150, "height": 20},
	"D": {"type": "input", "enterable": false, "focusable": true, "left": 10, "top": 130, "width": 150, "height": 20},
	"M": {"type": "input", "excludedList": ["2"], "left": 10, "top": 160, "width": 150, "height": 20}}}]})";

class TextInputPanelsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VFont::ClearLastUsedFontNames();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kPanelsForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fEntry.StartEntry();
	}
	void TearDown() override
	{
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject_TextEdit* Input(const char* inName) { return dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName))); }
	// The focused input's view with the text typed into it.
	VStyledTextEditView* Focus(const char* inName, const char* inText)
	{
		VFormObject_TextEdit* input = Input(inName);
		EXPECT_TRUE(fEntry.GotoObject(input));
		VStyledTextEditView* view = input->GetEditView();
		EXPECT_NE(view, nullptr);
		if (view && *inText)
			(void)view->TypeText(VString(inText));
		return view;
	}
	size_t AfterEdits() const
	{
		return size_t(std::count_if(fEntry.GetEventLog().begin(), fEntry.GetEventLog().end(), [](const auto& inEntry) { return inEntry.fEvent == kFormEventAfterEdit; }));
	}
	// The font panel answered once: the family (when found), bold toggled, OK.
	void AnswerFontPanel(const char* inFamily)
	{
		fModalIdle.emplace([this, family = std::string(inFamily)] {
			VFontPanel& panel = VFontPanel::Get();
			if (!panel.IsVisible() || std::exchange(fAnswered, true))
				return false;
			VWindowMgr& server = VWindowMgr::Get();
			auto click = [&server](const VRect& inRect) { server.InjectMouseDown({ inRect.fLeft + 2, inRect.fTop + 2 }); };
			const std::vector<VString>& families = panel.GetFamilies();
			for (size_t i = 0; i < families.size(); ++i)
				if (families[i].ToUTF8() == family)
					click(panel.GetFamilyRect(i));
			click(panel.GetToggleRect(0));
			click(panel.GetOKRect());
			return true;
		});
	}
	// The colour panel answered once with a swatch, after the step given.
	void AnswerColorPanel(size_t inSwatch, std::function<void()> inBefore = {})
	{
		fModalIdle.emplace([this, inSwatch, before = std::move(inBefore)] {
			VColorPanel& panel = VColorPanel::Get();
			if (!panel.IsVisible() || std::exchange(fAnswered, true))
				return false;
			if (before)
				before();
			const VRect swatch = panel.GetSwatchRect(inSwatch);
			VWindowMgr::Get().InjectMouseDown({ swatch.fLeft + 2, swatch.fTop + 2 });
			return true;
		});
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	std::optional<StModalLoopIdle> fModalIdle;
	bool fAnswered = false;
};

} // namespace

TEST_F(TextInputPanelsTest, AWholeObjectFontChangesTheInputsFontButNotItsValue)
{
	VFormObject_TextEdit* p = Input("P");
	VStyledTextEditView* view = Focus("P", "keep me");
	const size_t edits = AfterEdits();
	AnswerFontPanel("DejaVu Serif");
	p->ShowFontPanel(false); // a plain input: always the whole object
	EXPECT_TRUE(fAnswered);
	EXPECT_EQ(view->GetTextFont().GetFamily().ToUTF8(), "DejaVu Serif");
	EXPECT_TRUE(view->GetTextFont().GetStyle() & kFontBold);
	EXPECT_EQ(p->GetRecord()->fParts->fFontSpec->fName.ToUTF8(), "DejaVu Serif");
	EXPECT_EQ(AfterEdits(), edits + 1);
	EXPECT_EQ(view->GetText().ToUTF8(), "keep me");
	// The choice lasts as long as the panel: afterwards the selection is the target again.
	EXPECT_FALSE(VFormObject_TextEdit::GetPanelChoice().fontPanelWholeObject);
	std::vector<VString> used;
	VFont::GetLastUsedFontNameList(used);
	EXPECT_EQ(used, std::vector<VString>{ VString("DejaVu Serif") });

	// Without "allowFontColorPicker" the panel shows but its answer changes nothing.
	VFormObject_TextEdit* q = Input("Q");
	VStyledTextEditView* other = Focus("Q", "x");
	const VString family = other->GetTextFont().GetFamily();
	fAnswered = false;
	AnswerFontPanel("DejaVu Serif");
	q->ShowFontPanel(true);
	EXPECT_TRUE(fAnswered);
	EXPECT_EQ(other->GetTextFont().GetFamily(), family);
}

TEST_F(TextInputPanelsTest, TheColourPanelColoursTheWholeInputOrTheSelection)
{
	VFormObject_TextEdit* p = Input("P");
	Focus("P", "text");
	const std::vector<VColor> palette = GetTextColorPanelPalette(false);
	AnswerColorPanel(4);
	p->ShowColorPanel(true, true);
	VColor text, back;
	p->GetDisplayColors(text, back);
	EXPECT_EQ(text, palette[4]);

	// On a styled selection, in one undo step; the panel follows the selection while it shows.
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "paint me");
	view->SetSelection(6, 8);
	fAnswered = false;
	VColor synced;
	AnswerColorPanel(2, [&] {
		VDocCharacterStyle style;
		style.fColor = VColor::FromRGB(0x123456);
		(void)view->ApplyStyleToSelection(style, kDocStyleColor);
		s->SyncColorPanel();
		synced = VColorPanel::Get().GetColor();
	});
	const size_t edits = AfterEdits();
	s->ShowColorPanel(true, false);
	EXPECT_EQ(synced, VColor::FromRGB(0x123456));
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fStart, 6);
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fColor, palette[2]);
	EXPECT_EQ(AfterEdits(), edits + 2); // the step's own change, then the panel's, once
}

TEST_F(TextInputPanelsTest, TheDelegatesActOnTheSelectionInOneUndoStep)
{
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "abcdef");
	view->SetSelection(0, 3);
	view->CloseUndoGroup();
	s->DocumentBackColorChanged(VColor::FromRGB(0x00FF00));
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fBackColor, VColor::FromRGB(0x00FF00));
	EXPECT_FALSE(view->GetStyleRuns()[0].fStyle.fColor.has_value());
	s->ForeColorChanged(VColor::FromRGB(0xFF0000));
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fColor, VColor::FromRGB(0xFF0000));
	s->FontChanged(VFont(VString("DejaVu Sans Mono"), 20, kFontItalic));
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fFontName, VString("DejaVu Sans Mono"));
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fFontSize, 20);
	ASSERT_TRUE(view->Undo());
	EXPECT_FALSE(view->GetStyleRuns()[0].fStyle.fFontName.has_value());
	ASSERT_TRUE(view->Undo());
	ASSERT_TRUE(view->Undo());
	EXPECT_TRUE(view->GetStyleRuns().empty());
	// Unfocused, the view shows the value: the delegates change nothing of its selection.
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	ASSERT_TRUE(s->GetEditView());
	VString shown;
	s->GetEditView()->GetSpanText(shown);
	s->ColorChanged(VColor::FromRGB(0x0000FF));
	VString after;
	s->GetEditView()->GetSpanText(after);
	EXPECT_EQ(after, shown);
	EXPECT_FALSE(s->GetEditView()->CanUndo());
}

TEST_F(TextInputPanelsTest, AChangeArrivingOnAnotherTaskIsMadeOnTheMainTask)
{
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "abc");
	view->SelectAll();
	std::thread([s] { s->ForeColorChanged(VColor::FromRGB(0xFF0000)); }).join();
	EXPECT_TRUE(view->GetStyleRuns().empty());
	(void)VTask::GetMain()->ExecuteMessages();
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fColor, VColor::FromRGB(0xFF0000));
	// An input gone meanwhile takes nothing.
	std::unique_ptr<VFormObject_TextEdit> gone = std::make_unique<VFormObject_TextEdit>(&fContext, s->GetDescription(), 1, nullptr);
	VFormObject_TextEdit* posted = gone.get();
	std::thread([posted] { posted->ColorChanged(VColor::FromRGB(0x00FF00)); }).join();
	gone.reset();
	(void)VTask::GetMain()->ExecuteMessages();
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fColor, VColor::FromRGB(0xFF0000));
}

TEST_F(TextInputPanelsTest, DragDataCarriesTheTextTheRunsAndTheObject)
{
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "bold words");
	view->SetSelection(0, 4);
	VDocCharacterStyle bold;
	bold.fBold = true;
	ASSERT_TRUE(view->ApplyStyleToSelection(bold, kDocStyleBold));
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
	drag->GetScrap()->SetText(VString("stale"));
	s->PutDragData(drag.Get(), { 0, 0 });
	VString text;
	ASSERT_TRUE(drag->GetScrap()->GetText(text));
	EXPECT_EQ(text.ToUTF8(), "bold");
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(drag->GetScrap()->GetData(VString(VStyledTextEditView::kScrapKindRTF), bytes));
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "{\\rtf");
	ASSERT_TRUE(drag->GetScrap()->GetData(VString("com.qz.private.uuid"), bytes));
	VUUID uuid;
	s->GetObjectUUID(uuid);
	EXPECT_FALSE(uuid.IsNullUUID());
	EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), uuid.GetBytes().begin(), uuid.GetBytes().end()));

	// Dropped at the end of another styled text: the bold run comes along, one undo step.
	view->SetSelection(10, 10);
	view->CloseUndoGroup();
	ASSERT_TRUE(s->DropScrap(*drag->GetScrap(), 10, false));
	EXPECT_EQ(view->GetText().ToUTF8(), "bold wordsbold");
	ASSERT_EQ(view->GetStyleRuns().size(), 2u);
	EXPECT_EQ(view->GetStyleRuns()[1].fStart, 10);
	EXPECT_EQ(view->GetStyleRuns()[1].fEnd, 14);
	ASSERT_TRUE(view->Undo());
	EXPECT_EQ(view->GetText().ToUTF8(), "bold words");

	// A plain input gives its text alone; a password gives nothing.
	VFormObject_TextEdit* p = Input("P");
	Focus("P", "plain")->SelectAll();
	p->PutDragData(drag.Get(), { 0, 0 });
	EXPECT_TRUE(drag->GetScrap()->GetText(text));
	EXPECT_EQ(text.ToUTF8(), "plain");
	EXPECT_FALSE(drag->GetScrap()->IsKindAvailable(VString(VStyledTextEditView::kScrapKindRTF)));
	VFormObject_TextEdit* w = Input("W");
	Focus("W", "secret")->SelectAll();
	w->PutDragData(drag.Get(), { 0, 0 });
	EXPECT_FALSE(drag->GetScrap()->IsTextAvailable());
	// A display-only input takes no drop.
	VFormObject_TextEdit* d = Input("D");
	ASSERT_TRUE(fEntry.GotoObject(d));
	VScrap scrap;
	scrap.SetText(VString("x"));
	EXPECT_FALSE(d->DropScrap(scrap, 0, false));
}

TEST_F(TextInputPanelsTest, AContextClickShowsTheMenuOnlyWhereItOpensByItself)
{
	VFormObject_TextEdit* q = Input("Q");
	Focus("Q", "no menu");
	EXPECT_FALSE(q->PopUpContextMenu({ 20, 45 }));
	VFormObject_TextEdit* p = Input("P");
	Focus("P", "menu");
	const VString selectAll("SelectAll");
	p->GetContextMenu()->SetPendingCommand(true, &selectAll);
	EXPECT_TRUE(p->PopUpContextMenu({ 20, 15 }));
	p->GetContextMenu()->SetPendingCommand(false, nullptr);
	sLONG start = 0, end = 0;
	p->GetEditView()->GetSelection(start, end);
	EXPECT_EQ(end - start, 4);
}

TEST_F(TextInputPanelsTest, TrackingTheMouseExtendsTheSelection)
{
	VFormObject_TextEdit* p = Input("P");
	VStyledTextEditView* view = Focus("P", "track the mouse");
	p->TrackMouse(150, 20); // no press: nothing
	sLONG start = 0, end = 0;
	view->GetSelection(start, end);
	EXPECT_EQ(start, end);
	p->MouseDown(13, 20, 0, 1);
	p->TrackMouse(150, 20);
	view->GetSelection(start, end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 15);
	p->MouseUp(150, 20, 0);
}

TEST_F(TextInputPanelsTest, HidingOrDisablingTakesTheFocusAndTheViewFollows)
{
	VFormObject_TextEdit* p = Input("P");
	Focus("P", "x");
	p->SetHidden(true);
	EXPECT_FALSE(p->HasFocus());
	// The view stays, hidden with the input and no longer entered.
	ASSERT_TRUE(p->GetEditView());
	EXPECT_FALSE(p->IsEntering());
	EXPECT_FALSE(p->GetEditView()->GetProperty(VStyledTextEditView::kPropertyVisible));
	p->SetHidden(false);
	ASSERT_TRUE(p->GetEditView());
	EXPECT_TRUE(p->GetEditView()->GetProperty(VStyledTextEditView::kPropertyVisible));
	// An entry that refuses to leave (an excluded text) keeps the focus and its view, which
	// hides and shows with the input and takes the disabled colours.
	VFormObject_TextEdit* m = Input("M");
	VStyledTextEditView* view = Focus("M", "2");
	m->SetHidden(true);
	ASSERT_TRUE(m->HasFocus());
	ASSERT_EQ(m->GetEditView(), view);
	EXPECT_FALSE(view->GetProperty(VStyledTextEditView::kPropertyVisible));
	m->SetHidden(false);
	EXPECT_TRUE(view->GetProperty(VStyledTextEditView::kPropertyVisible));
	m->SetEnabled(false);
	ASSERT_EQ(m->GetEditView(), view);
	EXPECT_EQ(view->GetTextForeColor(), VColor::FromRGB(0x808080));
	EXPECT_FALSE(view->IsEditable());
	m->SetEnabled(true);
	EXPECT_EQ(view->GetTextForeColor(), kBlackColor);
	EXPECT_TRUE(view->IsEditable());
}

TEST_F(TextInputPanelsTest, RefreshTriggersActOnlyWhenSomethingChanged)
{
	VFormObject_TextEdit* p = Input("P");
	VStyledTextEditView* view = Focus("P", "");
	EXPECT_FALSE(p->RefreshForDisplay(false));
	EXPECT_FALSE(p->RefreshForEntry(false));
	// A change announced: the next refresh shows the value again, once.
	p->ValueChanging();
	EXPECT_TRUE(p->IsRefreshPending(false));
	(void)view->TypeText(VString("typed"));
	EXPECT_TRUE(p->RefreshAfterChange(false));
	EXPECT_FALSE(p->IsRefreshPending(false));
	EXPECT_EQ(view->GetText().ToUTF8(), "");
	EXPECT_FALSE(p->RefreshAfterChange(false));
	// The view's edit state no longer the input's: refreshed, the view follows.
	view->SetEditable(false);
	EXPECT_TRUE(p->RefreshForEntry(false));
	EXPECT_TRUE(view->IsEditable());
	// Unfocused, the view shows the value again at the next refresh; without a view (display
	// only) nothing is pending.
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	p->ValueChanging();
	EXPECT_TRUE(p->IsRefreshPending(true));
	ASSERT_FALSE(Input("D")->HasView());
	Input("D")->ValueChanging();
	EXPECT_FALSE(Input("D")->IsRefreshPending(true));
}

TEST_F(TextInputPanelsTest, FocusInAnotherRowAndTheLists)
{
	EXPECT_TRUE(Input("P")->CanTakeFocusInOtherRow(1));
	EXPECT_TRUE(Input("P")->CanTakeFocusInOtherRow(2));
	Input("P")->GetRecord()->fOptions &= ~kObjectOptionFocusable;
	EXPECT_FALSE(Input("P")->CanTakeFocusInOtherRow(2)); // not in the tab order by its description
	EXPECT_TRUE(Input("P")->CanTakeFocusInOtherRow(1));
	Input("P")->GetRecord()->fOptions |= kObjectOptionFocusable;
	EXPECT_FALSE(Input("D")->CanTakeFocusInOtherRow(1)); // display only
	// The list the description holds is taken once, by reference.
	VFormObject_TextEdit* m = Input("M");
	m->ResolveLists();
	EXPECT_NE(m->GetExcludedListRef(), nullptr);
	EXPECT_EQ(m->GetExcludedListNumber(), -1);
	EXPECT_EQ(m->GetRequiredListRef(), nullptr);
	// Loaded again with a view: the value replaces what was typed, the undo history goes.
	VFormObject_TextEdit* p = Input("P");
	VStyledTextEditView* view = Focus("P", "typed");
	p->LoadValue(true);
	EXPECT_EQ(view->GetText().ToUTF8(), "");
	EXPECT_FALSE(view->CanUndo());
}

namespace {

// A list form: its input in the detail band, a title in the header.
const char* const kListViewsForm = R"({
	"windowTitle": "Rows", "width": 300, "height": 300,
	"markerHeader": 20, "markerBody": 40, "markerBreak": 60, "markerFooter": 80,
	"pages": [{"objects": {}}, {"objects": {
		"Title": {"type": "input", "left": 10, "top": 0, "width": 100, "height": 18},
		"Name": {"type": "input", "left": 10, "top": 20, "width": 150, "height": 20}}}]})";

} // namespace

TEST(TextInputListViews, InAListBodyOutsideTheEnteredRowTheViewIsDetached)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Rows", nullptr, ParseObject(kListViewsForm).Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	{
		VFormListContext list{ nullptr, nullptr, nullptr };
		ASSERT_TRUE(list.LoadForm(*info, VString(), true, true, 0));
		list.SetWindowSize(300, 300);
		auto* name = dynamic_cast<VFormObject_TextEdit*>(list.FindReferencedFormObject(VString("Name")));
		auto* title = dynamic_cast<VFormObject_TextEdit*>(list.FindReferencedFormObject(VString("Title")));
		ASSERT_TRUE(name && title);
		EXPECT_TRUE(name->IsInListBody());
		EXPECT_FALSE(title->IsInListBody());
		name->CreateViews();
		VStyledTextEditView* resident = name->GetResidentView();
		ASSERT_NE(resident, nullptr);
		EXPECT_EQ(name->GetActiveView(), resident);
		EXPECT_FALSE(resident->IsEditable());
		// Made again it stays the same view; the edit state leaves it read only.
		name->CreateViews();
		EXPECT_EQ(name->GetResidentView(), resident);
		name->ApplyEditState(true, true, false);
		EXPECT_FALSE(resident->IsEditable());
		// Only the input's own views become active.
		VStyledTextEditView foreign;
		name->SetActiveView(&foreign);
		EXPECT_EQ(name->GetActiveView(), resident);
		name->SetActiveView(nullptr);
		EXPECT_EQ(name->GetActiveView(), nullptr);
		name->SetActiveView(resident);
		// The resident view active: destroying the views takes it too.
		name->DestroyViews(false);
		EXPECT_EQ(name->GetResidentView(), nullptr);
		EXPECT_EQ(name->GetActiveView(), nullptr);
		// Outside the body the view is a live one.
		title->CreateViews();
		EXPECT_NE(title->GetActiveView(), nullptr);
		EXPECT_EQ(title->GetResidentView(), nullptr);
		EXPECT_TRUE(title->GetActiveView()->IsEditable());
		title->DestroyViews(true);
	}
	VWindowMgr::Get().Reset();
	VI_Manager::Destroy();
}
