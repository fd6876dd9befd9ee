// The text input's own operations: its font applied to the view (a "%password" name making
// it a password), entry turned on and off, the keyboard language, the value shown again
// while editing (what was typed committed first), the description written as JSON, the
// drawing without a view, turned to the object's angle, and text drags and drops.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/text/VEntryFilterMask.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string>

using namespace ulmo;

namespace {

const char* const kOperationsForm = R"({"pages": [{"objects": {}}, {"objects": {
	"B": {"type": "input", "left": 10, "top": 10, "width": 150, "height": 20, "events": ["onSelectionChange", "onLosingFocus"]},
	"F": {"type": "input", "entryFilter": "(###) ###-####", "left": 10, "top": 40, "width": 160, "height": 20},
	"J": {"type": "input", "enterable": false, "focusable": true, "spellcheck": true, "showSelection": true,
		"contextMenu": "none", "printFrame": "variable", "textDecoration": "lineThrough", "placeholder": "Who",
		"scrollbarVertical": "automatic", "multiline": "yes", "wordwrap": "none", "keyboardDialect": "fr-FR",
		"entryFilter": "~a", "fontFamily": "Courier", "fontSize": 14, "fontWeight": "bold", "textAlign": "right",
		"choiceList": {"$ref": "list"}, "left": 10, "top": 70, "width": 150, "height": 60},
	"R": {"type": "input", "enterable": false, "textAngle": 90, "left": 200, "top": 10, "width": 30, "height": 120},
	"C": {"type": "input", "dropping": "custom", "left": 10, "top": 140, "width": 150, "height": 20},
	"N": {"type": "input", "entryFilter": "&\"0-9;.;-\"", "left": 10, "top": 170, "width": 150, "height": 20}}}]})";

// A value whose stamp grows with each write, as a variable's does.
class StampedSource : public VDataSource_value {
public:
	using VDataSource_value::VDataSource_value;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override
	{
		++fStamp;
		return VDataSource_value::SetValue(ioCell, inMode);
	}
	uint32_t GetStamp() override { return fStamp; }

private:
	uint32_t fStamp = 1;
};

class TextInputOperationsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kOperationsForm).Get()));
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
	void Type(const std::string& inText)
	{
		for (char c : inText)
			fEntry.KeyDown(uint32_t(uint8_t(c)), 0);
	}
	std::pair<sLONG, sLONG> Selection(const VFormObject_TextEdit& inInput) const
	{
		sLONG start = 0, end = 0;
		inInput.GetEditView()->GetSelection(start, end);
		return { start, end };
	}
	// A text input on its own text value (the stamp counting its writes), with the description
	// of the form's input of that name.
	std::unique_ptr<VFormObject_TextEdit> BoundInput(const char* inName, const char* inValue)
	{
		fSource.Adopt(new StampedSource(fCell.Get(), true, VDataSource::kConvert));
		EXPECT_EQ(fSource->SetString(VString(inValue)), 0);
		fSource->Retain();
		return std::make_unique<VFormObject_TextEdit>(&fContext, Input(inName)->GetDescription(), 1, fSource.Get());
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
};

using Sel = std::pair<sLONG, sLONG>;

} // namespace

TEST_F(TextInputOperationsTest, AppliedFontGoesToTheViewAndPasswordFollowsTheName)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("secret");
	b->ApplyFont(VString("Courier"), 1, 20);
	VStyledTextEditView* view = b->GetEditView();
	ASSERT_TRUE(view);
	EXPECT_EQ(view->GetTextFont().GetSize(), 20);
	EXPECT_TRUE(view->GetTextFont().GetStyle() & kFontBold);
	const VLayoutObjectFontSpec& fontSpec = *b->GetRecord()->fParts->fFontSpec;
	EXPECT_EQ(fontSpec.fName.ToUTF8(), "Courier");
	EXPECT_EQ(fontSpec.fFace & 7, 1);
	// Only the parts given change: the size and bold stay, italic replaces bold.
	b->ApplyFont(VString(), 2, 0);
	EXPECT_EQ(view->GetTextFont().GetSize(), 20);
	EXPECT_EQ(fontSpec.fFace & 7, 2);
	// "%password": bullets, no text for the clipboard, no composition; the typed text stays.
	VScrap::GetPublicScrap().SetText(VString("before"));
	EXPECT_NE(VIMEManager::Get().GetClient(), nullptr);
	b->ApplyFont(VString("%password"), -1, 0);
	EXPECT_TRUE(view->IsPassword());
	EXPECT_EQ(VIMEManager::Get().GetClient(), nullptr);
	fEntry.KeyDown('a', kControlKey);
	EXPECT_FALSE(b->DoEditCommand(EFormEditCommand::kCopy));
	VString scrap;
	ASSERT_TRUE(VScrap::GetPublicScrap().GetText(scrap));
	EXPECT_EQ(scrap.ToUTF8(), "before");
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "secret");
	b->ApplyFont(VString("Arial"), -1, 0);
	EXPECT_FALSE(view->IsPassword());
	EXPECT_TRUE(b->DoEditCommand(EFormEditCommand::kCopy));
}

TEST_F(TextInputOperationsTest, EntryTurnsOffAndOnWithTheViewFollowing)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("ab");
	b->SetEnterable(false);
	EXPECT_FALSE(b->IsEnterable());
	EXPECT_EQ(b->GetVariableKind(), 1);
	EXPECT_FALSE(GetEntryControlFields(b->GetRecord()->fEntryControl).fEnterable);
	// The view stays, read only: keys type nothing, the text can still be selected.
	Type("cd");
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "ab");
	EXPECT_FALSE(b->GetEditView()->IsEditable());
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// Display only, and not focusable by its description: the focus passes it by.
	EXPECT_FALSE(b->CanTakeFocus(1, -1, nullptr, false));
	b->SetEnterable(true);
	EXPECT_TRUE(b->CanTakeFocus(1, -1, nullptr, false));
	// Left while display only, what was typed was not stored.
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("e");
	EXPECT_TRUE(b->GetEditView()->IsEditable());
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "e");
	// One made display only that its description makes focusable keeps the focus.
	VFormObject_TextEdit* j = Input("J");
	j->SetEnterable(true);
	j->SetEnterable(false);
	EXPECT_TRUE(j->CanTakeFocus(1, -1, nullptr, false));
}

TEST_F(TextInputOperationsTest, TheKeyboardLanguageGoesToTheViewAndTheDescription)
{
	VFormObject_TextEdit* j = Input("J");
	VFormObject_TextEdit* b = Input("B");
	DialectCode french{};
	ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr-FR"), french));
	EXPECT_EQ(j->GetKeyboardDialect(), int32_t(french));
	EXPECT_EQ(b->GetKeyboardDialect(), -2);
	ASSERT_TRUE(fEntry.GotoObject(j));
	EXPECT_EQ(j->GetEditView()->GetKeyboardDialect(), sLONG(french));
	DialectCode german{};
	ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("de-DE"), german));
	j->SetKeyboardDialect(int32_t(german));
	EXPECT_EQ(j->GetEditView()->GetKeyboardDialect(), sLONG(german));
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	j->DescribeAsJSON(*json);
	VString code;
	ASSERT_TRUE(json->GetPropertyAsString("keyboardDialect", code));
	EXPECT_EQ(code.ToUTF8(), "de-DE");
	j->SetKeyboardDialect(-2);
	json.Adopt(new VJSONObject);
	j->DescribeAsJSON(*json);
	EXPECT_TRUE(json->GetProperty("keyboardDialect").IsUndefined());
}

TEST_F(TextInputOperationsTest, TheValueIsShownAgainWhileEditing)
{
	std::unique_ptr<VFormObject_TextEdit> input = BoundInput("B", "hello");
	ASSERT_TRUE(fEntry.GotoObject(input.get()));
	VStyledTextEditView* view = input->GetEditView();
	view->SetSelection(2, 2);
	// Changed elsewhere: the new text replaces the view's, the caret stays, nothing to commit.
	ASSERT_EQ(fSource->SetString(VString("jello")), 0);
	input->RefreshView();
	EXPECT_EQ(view->GetText().ToUTF8(), "jello");
	EXPECT_EQ(Selection(*input), Sel(2, 2));
	EXPECT_FALSE(view->CanUndo());
	// The whole text selected stays selected whole.
	view->SelectAll();
	ASSERT_EQ(fSource->SetString(VString("mellow")), 0);
	input->RefreshView();
	EXPECT_EQ(Selection(*input), Sel(0, 6));
	// Unchanged: ReloadValue only selects when asked.
	view->SetSelection(1, 1);
	input->ReloadValue(false);
	EXPECT_EQ(Selection(*input), Sel(1, 1));
	input->ReloadValue(true);
	EXPECT_EQ(Selection(*input), Sel(0, 6));
	// Changed while text was typed: the typed text is committed first, then shown.
	view->SetSelection(6, 6);
	Type("s");
	ASSERT_EQ(fSource->SetString(VString("other")), 0);
	input->ReloadValue(true);
	EXPECT_EQ(SourceText(), "mellows");
	EXPECT_EQ(view->GetText().ToUTF8(), "mellows");
	EXPECT_EQ(Selection(*input), Sel(0, 7));
	// Leaving commits nothing more.
	const uint32_t stamp = fSource->GetStamp();
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	EXPECT_EQ(fSource->GetStamp(), stamp);
}

TEST_F(TextInputOperationsTest, UnderAnEntryFilterTheTemplateIsLaidOutAgain)
{
	std::unique_ptr<VFormObject_TextEdit> input = BoundInput("F", "5551234567");
	ASSERT_TRUE(fEntry.GotoObject(input.get()));
	VStyledTextEditView* view = input->GetEditView();
	EXPECT_EQ(view->GetText().ToUTF8(), "(555) 123-4567");
	ASSERT_EQ(fSource->SetString(VString("555")), 0);
	input->LoadEntryText(false);
	EXPECT_EQ(view->GetText().ToUTF8(), "(555) ___-____");
	EXPECT_FALSE(view->CanUndo());
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
}

TEST_F(TextInputOperationsTest, TheDescriptionAsJSONNamesTheInputsSettings)
{
	VFormObject_TextEdit* j = Input("J");
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	j->DescribeAsJSON(*json);
	const auto text = [&](const char* inName) {
		VString value;
		return json->GetPropertyAsString(inName, value) ? value.ToUTF8() : std::string("(none)");
	};
	const auto flag = [&](const char* inName) {
		const VJSONValue value = json->GetProperty(inName);
		return value.IsBool() ? (value.GetBool() ? 1 : 0) : -1;
	};
	EXPECT_EQ(text("name"), "J");
	EXPECT_EQ(text("fontFamily"), "Courier");
	EXPECT_EQ(text("fontWeight"), "bold");
	EXPECT_EQ(text("textAlign"), "right");
	EXPECT_EQ(flag("enterable"), 0);
	EXPECT_EQ(flag("focusable"), 1);
	EXPECT_EQ(flag("spellcheck"), 1);
	EXPECT_EQ(flag("showSelection"), 1);
	EXPECT_EQ(flag("hideFocusRing"), 0);
	EXPECT_EQ(flag("styledText"), 0);
	EXPECT_EQ(text("contextMenu"), "none");
	EXPECT_EQ(text("printFrame"), "variable");
	EXPECT_EQ(text("textDecoration"), "lineThrough");
	EXPECT_EQ(text("placeholder"), "Who");
	EXPECT_EQ(text("scrollbarVertical"), "automatic");
	EXPECT_EQ(text("scrollbarHorizontal"), "hidden");
	EXPECT_EQ(text("multiline"), "yes");
	EXPECT_EQ(text("wordwrap"), "none");
	EXPECT_EQ(text("entryFilter"), "~a");
	EXPECT_EQ(text("keyboardDialect"), "fr-FR");
	EXPECT_EQ(json->GetProperty("textAngle").GetNumber(), 0);
	// An input with none of them: the defaults, no placeholder, filter or keyboard.
	json.Adopt(new VJSONObject);
	Input("B")->DescribeAsJSON(*json);
	EXPECT_EQ(flag("enterable"), 1);
	EXPECT_EQ(text("contextMenu"), "automatic");
	EXPECT_EQ(text("printFrame"), "fixed");
	EXPECT_EQ(text("multiline"), "automatic");
	EXPECT_EQ(text("wordwrap"), "(none)");
	EXPECT_EQ(text("placeholder"), "(none)");
	EXPECT_EQ(text("entryFilter"), "(none)");
	EXPECT_EQ(text("keyboardDialect"), "(none)");
}

TEST_F(TextInputOperationsTest, DrawnWithoutAViewTheTextTurnsWithTheObject)
{
	std::unique_ptr<VFormObject_TextEdit> input = BoundInput("R", "turned");
	VFormObject_TextEdit* r = input.get();
	EXPECT_EQ(r->GetRotation(), 90);
	const auto drawnText = [&](VRecordingGraphicContext& ioRecording) -> const VDrawCall* {
		EXPECT_TRUE(r->DrawStatic(ioRecording));
		for (const VDrawCall& call : ioRecording.GetCalls())
			if (call.fOperation == "DrawText")
				return &call;
		return nullptr;
	};
	VRecordingGraphicContext turned;
	const VDrawCall* call = drawnText(turned);
	ASSERT_TRUE(call);
	EXPECT_EQ(call->fText, "turned");
	// The baseline's start lands inside the tall, narrow box and the text runs along its
	// height, not across it.
	const VPoint start = call->fTransform.TransformPoint({ call->fArguments[0], call->fArguments[1] });
	const VPoint along = call->fTransform.TransformPoint({ call->fArguments[0] + 50, call->fArguments[1] });
	const MacRect rect = r->GetWindowQDRect();
	EXPECT_GE(start.fX, rect.fLeft);
	EXPECT_LE(start.fX, rect.fRight);
	EXPECT_GE(start.fY, rect.fTop);
	EXPECT_LE(start.fY, rect.fBottom);
	EXPECT_NEAR(along.fX, start.fX, 0.01);
	EXPECT_NEAR(std::abs(along.fY - start.fY), 50, 0.01);
	// Turned back to 0: drawn across, untransformed.
	r->SetRotation(0);
	VRecordingGraphicContext straight;
	call = drawnText(straight);
	ASSERT_TRUE(call);
	EXPECT_TRUE(call->fTransform.IsIdentity());
	// An input with a scroll bar never turns.
	r->SetRotation(90);
	EXPECT_EQ(r->GetRotation(), 90);
	r->SetScrollBars(1, -1);
	EXPECT_EQ(r->GetRotation(), 0);
}

namespace {

// A drag of the text, its effects allowed, dropped at a window point.
struct TextDrop {
	TextDrop(const char* inText, sLONG inAllowed)
		: fDrag(new TestDrag(inAllowed), false)
	{
		fDrag->GetScrap()->SetText(VString(inText));
	}
	struct TestDrag : VDragAndDrop {
		explicit TestDrag(sLONG inAllowed) { fAllowedEffects = inAllowed; }
	};
	VMouseEvent At(double inX, double inY) const
	{
		VMouseEvent event;
		event.fWhere = { inX, inY };
		event.fGlobal = event.fWhere;
		return event;
	}
	VRefPtr<TestDrag> fDrag;
};

} // namespace

TEST_F(TextInputOperationsTest, DroppedTextGoesInAtTheDropPointThroughTheFilter)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("ad");
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// Dropped between "a" and "d" of the unfocused input: it takes the focus and the text.
	TextDrop drop("bc", kDragEffectCopy | kDragEffectMove);
	const VFont font = VFont::RetainStdFont(2);
	const double between = 10 + 3 + font.GetTextWidth(VString("a")) + 0.5;
	EXPECT_TRUE(b->DoCanAcceptDrag(drop.At(between, 20), drop.fDrag.Get()));
	sLONG effect = kDragEffectCopy;
	b->DoDragOver(drop.At(between, 20), drop.fDrag.Get(), effect);
	EXPECT_EQ(effect, kDragEffectMove);
	b->DoReceiveDrag(drop.At(between, 20), drop.fDrag.Get(), effect);
	EXPECT_EQ(fEntry.GetCurrentObject(), b);
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "abcd");
	// The filter has its say: only the digits of "1a2" go into a number.
	TextDrop letters("1a2", kDragEffectCopy);
	effect = kDragEffectCopy;
	Input("N")->DoReceiveDrag(letters.At(20, 180), letters.fDrag.Get(), effect);
	EXPECT_EQ(effect, kDragEffectCopy);
	EXPECT_EQ(Input("N")->GetEntryText().ToUTF8(), "12");
	// Display only, or with custom drops: not taken here.
	EXPECT_FALSE(Input("R")->DoCanAcceptDrag(drop.At(210, 20), drop.fDrag.Get()));
	// A custom drop is the drop event's to take: the text does not go in by itself.
	effect = kDragEffectCopy;
	Input("C")->DoReceiveDrag(drop.At(20, 150), drop.fDrag.Get(), effect);
	EXPECT_FALSE(Input("C")->IsEntering());
	EXPECT_EQ(Input("C")->GetDisplayText().ToUTF8(), "");
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
}

TEST_F(TextInputOperationsTest, APressOnTheSelectionDragsItOnlyPastTheGesture)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("hello world");
	VStyledTextEditView* view = b->GetEditView();
	view->SetSelection(6, 11);
	const VFont font = VFont::RetainStdFont(2);
	const double inWorld = 10 + 3 + font.GetTextWidth(VString("hello wo"));
	// Released before the gesture: an ordinary click, the caret where it was pressed.
	fEntry.MouseDown(int16_t(inWorld), 20, 0, 1);
	fEntry.MouseUp(int16_t(inWorld), 20, 0);
	EXPECT_EQ(Selection(*b).first, Selection(*b).second);
	// Pressed on the selection and moved past the gesture: a drag, here dropped on nothing;
	// the text and its selection stay.
	view->SetSelection(6, 11);
	VWindowMgr& server = VWindowMgr::Get();
	const VPoint start{ inWorld, 20 };
	server.InjectMouseDown(start);
	std::deque<std::function<void()>> steps{ [&] { server.InjectMouseMoved({ start.fX + 10, start.fY + 10 }); },
		[&] { server.InjectMouseMoved({ start.fX + 400, start.fY + 400 }); }, [&] { server.InjectMouseUp({ start.fX + 400, start.fY + 400 }); } };
	std::optional<StModalLoopIdle> idle;
	idle.emplace([&steps] {
		if (steps.empty())
			return false;
		auto step = std::move(steps.front());
		steps.pop_front();
		step();
		return true;
	});
	EXPECT_TRUE(b->TrackTextDrag(int16_t(inWorld), 20, 0));
	idle.reset();
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "hello world");
	EXPECT_EQ(Selection(*b), Sel(6, 11));
	// A password never drags.
	b->ApplyFont(VString("%password"), -1, 0);
	view->SetSelection(6, 11);
	EXPECT_FALSE(b->TrackTextDrag(int16_t(inWorld), 20, 0));
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
}

TEST_F(TextInputOperationsTest, OverTheFocusedTextTheCursorIsTheIBeam)
{
	VFormObject_TextEdit* n = Input("N");
	VWindowMgr& server = VWindowMgr::Get();
	ASSERT_NE(fEntry.GetCurrentObject(), n);
	server.SetCursor(0);
	Input("R")->MouseOver(210, 20); // display only, no view: nothing follows the mouse
	EXPECT_EQ(server.GetCursor(), 0);
	ASSERT_TRUE(fEntry.GotoObject(n));
	VRecordingGraphicContext recording;
	n->Draw(recording, 0); // the view's box laid out
	n->MouseMove(50, 180);
	EXPECT_EQ(server.GetCursor(), 1);
	const VRect box = n->GetEditView()->GetTextBox();
	n->MouseMove(int16_t(box.fLeft - 2), 180); // in the frame's margin, outside the text
	EXPECT_EQ(server.GetCursor(), 0);
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
}

TEST_F(TextInputOperationsTest, TheInputsOwnQueriesAnswerFromItsDescriptionAndView)
{
	VFormObject_TextEdit* b = Input("B");
	VFormObject_TextEdit* j = Input("J");
	VFormObject_TextEdit* r = Input("R");
	EXPECT_FALSE(b->IsSpellcheckSet());
	EXPECT_TRUE(j->IsSpellcheckSet());
	EXPECT_TRUE(b->UsesEditView());
	// Drops: enterable, or focusable; a display-only input that takes no focus refuses them.
	EXPECT_TRUE(b->AcceptsDrop());
	EXPECT_TRUE(j->AcceptsDrop());
	EXPECT_FALSE(r->AcceptsDrop());
	EXPECT_TRUE(r->ReceivesMouse());
	// "contextMenu": "none" until set; the menu opens by itself only with the focus.
	EXPECT_FALSE(j->HasAutomaticContextMenu());
	j->SetAutomaticContextMenu(true);
	EXPECT_TRUE(j->HasAutomaticContextMenu());
	EXPECT_FALSE(j->WantsContextMenu());
	ASSERT_TRUE(fEntry.GotoObject(j));
	EXPECT_TRUE(j->WantsContextMenu());
	EXPECT_EQ(j->GetActiveView(), j->GetEditView());
	j->SetAutomaticContextMenu(false);
	EXPECT_FALSE(j->WantsContextMenu());
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	EXPECT_EQ(j->GetActiveView(), nullptr);
	std::unique_ptr<VFormObjectTextEdit_ContextMenu> menu = b->CreateContextMenu();
	EXPECT_NE(menu, nullptr);
	EXPECT_NE(menu.get(), b->GetContextMenu());
}

TEST_F(TextInputOperationsTest, TheEntryFilterTheCleanMarkAndTheSelectionNoteWorkOnTheView)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	EXPECT_EQ(b->GetEntryFilterObject(), nullptr);
	b->InstallEntryFilter(VString("(###) ###-####"), fContext.GetLanguageContext());
	VRefPtr<VEntryFilterMask> mask(b->GetEntryFilterObject(), false);
	EXPECT_TRUE(mask);
	Type("5551234567");
	EXPECT_EQ(b->GetDisplayText().ToUTF8(), "(555) 123-4567");
	b->RemoveEntryFilter();
	EXPECT_EQ(b->GetEntryFilterObject(), nullptr);
	// A view made again takes the description's settings and the value: nothing was stored.
	b->CreateViews();
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "");
	// Marked clean, leaving stores nothing more.
	Type("abc");
	b->MarkClean();
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	EXPECT_EQ(b->GetDisplayText().ToUTF8(), "");
	// The selection note: onSelectionChange and the tick only when the view's selection moved.
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("hello");
	b->GetEditView()->SetSelection(1, 3);
	EXPECT_FALSE(b->NoteSelection(1, 3));
	EXPECT_FALSE(b->HasSelectionTick());
	const size_t logged = fEntry.GetEventLog().size();
	EXPECT_TRUE(b->NoteSelection(0, 0));
	EXPECT_TRUE(b->HasSelectionTick());
	const auto noted = [this](size_t inFrom) {
		std::vector<int32_t> events;
		for (size_t i = inFrom; i < fEntry.GetEventLog().size(); ++i)
			events.push_back(fEntry.GetEventLog()[i].fEvent);
		return events;
	};
	const std::vector<int32_t> events = noted(logged);
	EXPECT_EQ(std::count(events.begin(), events.end(), 31), 1) << ::testing::PrintToString(events);
	int32_t start = 0, end = 0;
	b->GetDragSelection(start, end);
	EXPECT_EQ(start, -1);
	EXPECT_EQ(end, -1);
	// Losing the focus with the signal: onLosingFocus, the text stored, the view showing it.
	const size_t beforeLeaving = fEntry.GetEventLog().size();
	EXPECT_TRUE(b->LoseFocus(true));
	const std::vector<int32_t> leaving = noted(beforeLeaving);
	EXPECT_EQ(std::count(leaving.begin(), leaving.end(), 14), 1) << ::testing::PrintToString(leaving);
	ASSERT_TRUE(b->GetEditView());
	EXPECT_FALSE(b->IsEntering());
	EXPECT_EQ(b->GetEditView()->GetText().ToUTF8(), "hello");
	EXPECT_EQ(b->GetDisplayText().ToUTF8(), "hello");
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
}

TEST_F(TextInputOperationsTest, TheEditStateAndTheSelectionGoBackToTheView)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("hello");
	VStyledTextEditView* view = b->GetEditView();
	const sLONG stamp = view->GetDirtyStamp();
	b->SetTextColor(VColor::FromRGB(0x102030), false);
	view->SetTextForeColor(kBlackColor);
	b->ApplyEditState(false, true, true);
	EXPECT_FALSE(view->IsEditable());
	EXPECT_EQ(view->GetDirtyStamp(), stamp);
	// The display colours: the object's own text colour.
	EXPECT_EQ(view->GetTextForeColor(), VColor::FromRGB(0x102030));
	b->ApplyEditState(true, true, false);
	EXPECT_TRUE(view->IsEditable());
	// A selection that was the whole text selects the whole new one; another one stays.
	b->RestoreSelection(5, 0, 5);
	EXPECT_EQ(Selection(*b), Sel(0, 5));
	b->RestoreSelection(5, 1, 3);
	EXPECT_EQ(Selection(*b), Sel(1, 3));
	b->RestoreSelection(0, 1, 3);
	EXPECT_EQ(Selection(*b), Sel(0, 5));
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// Without the focus the selection is left as it is.
	const auto unfocused = Selection(*b);
	b->RestoreSelection(5, 1, 3);
	EXPECT_EQ(Selection(*b), unfocused);
}

TEST_F(TextInputOperationsTest, MeasuredForItsWidthATextWrapsIntoMoreLines)
{
	VFormObject_TextEdit* b = Input("B");
	const double line = VFont::RetainStdFont(2).GetLineHeight();
	double width = 0, height = 0;
	b->MeasureForWidth(VString(), width, height);
	EXPECT_EQ(width, 0);
	EXPECT_NEAR(height, line, 1);
	b->MeasureForWidth(VString("short"), width, height);
	EXPECT_GT(width, 0);
	EXPECT_NEAR(height, line, 1);
	// Far wider than the input's 150 points: several lines, none wider than the room.
	b->MeasureForWidth(VString("a long sentence that goes on and on well past the width of the input box"), width, height);
	EXPECT_LE(width, 150 - 6);
	EXPECT_GT(height, 2.5 * line);
	// The lines of the text count too.
	b->MeasureForWidth(VString("one\rtwo\rthree"), width, height);
	EXPECT_NEAR(height, 3 * line, 3);
}
