// Text inputs at run time: a focused input edits in its styled text edit view through the
// description's entry filter; leaving it commits the entered text once, with its events;
// a template shows the value laid out in it and commits only the entered positions; undo
// and the clipboard go through the view.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/text/VEntryFilterMask.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The public scrap's text (empty when it holds none).
VString InputScrapText()
{
	VString text;
	(void)VScrap::GetPublicScrap().GetText(text);
	return text;
}


// Each input isolates one behaviour. A takes digits, "." and "-"; P is a template; U turns letters
// into capitals; W is a password; M and N have equally tall boxes and differ only in "multiline".
// The events listed for an input decide what the tests expect in the log: A does not list
// "onAfterEdit", so typing in it is expected to log nothing.
const char* const kTextForm = R"({"pages": [{"objects": {}}, {"objects": {
	"A": {"type": "input", "entryFilter": "&\"0-9;.;-\"", "left": 10, "top": 10, "width": 120, "height": 20, "events": ["onDataChange", "onLosingFocus", "onGettingFocus"]},
	"B": {"type": "input", "left": 10, "top": 40, "width": 120, "height": 20, "events": ["onGettingFocus", "onAfterEdit"]},
	"P": {"type": "input", "entryFilter": "(###) ###-####", "left": 10, "top": 70, "width": 160, "height": 20, "events": ["onDataChange"]},
	"U": {"type": "input", "entryFilter": "~a", "left": 10, "top": 100, "width": 120, "height": 20},
	"W": {"type": "input", "fontFamily": "%password", "left": 10, "top": 130, "width": 120, "height": 20},
	"M": {"type": "input", "multiline": "yes", "left": 200, "top": 10, "width": 120, "height": 60},
	"N": {"type": "input", "multiline": "no", "left": 200, "top": 80, "width": 120, "height": 60},
	"C": {"type": "input", "left": 200, "top": 160, "width": 120, "height": 20, "events": ["onClick", "onDoubleClick", "onSelectionChange"]}}}]})";

// Drives the inputs as a user would: GotoObject or a click gives the focus, and keys and mouse
// events go to the entry, which passes them to the current object. Results are read from the
// input, from its view or from the entry's event log. Each test gets a fresh form and an empty
// log.
class TextInputTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kTextForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	// Runs while the context and the entry still exist, as members are destroyed only after it.
	// The window manager and the painters' manager are shared by all tests, so neither may keep
	// anything of this one.
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// Null when the name is unknown or belongs to another kind of object.
	VFormObject_TextEdit* Input(const char* inName) { return dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName))); }
	void Type(const std::string& inText)
	{
		// One key per byte, so the text must be ASCII: an accented letter would arrive as two
		// keys. The cast through uint8_t keeps a negative char from becoming a huge key code.
		for (char c : inText)
			fEntry.KeyDown(uint32_t(uint8_t(c)), 0);
	}
	// Gives the whole log since the form was loaded, as the object's name and the event's number:
	// "A 20" is A's "onDataChange". Tests that need only the latest events cut off the start
	// themselves.
	std::vector<std::string> Log() const
	{
		std::vector<std::string> out;
		for (const FormEventLogEntry& entry : fEntry.GetEventLog())
			out.push_back(entry.fObject.ToUTF8() + " " + std::to_string(entry.fEvent));
		return out;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	// Keeps the address of fContext, which must therefore be declared before it.
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(TextInputTest, TypedKeysPassTheFilterAndLeavingCommitsOnce)
{
	VFormObject_TextEdit* a = Input("A");
	ASSERT_TRUE(a);
	ASSERT_TRUE(fEntry.GotoObject(a));
	ASSERT_TRUE(a->GetEditView());
	Type("12a-3.4x");
	// The filter judges each key by itself: "a" and "x" are dropped, and the second "-" position
	// is accepted although "12-3.4" is not a number.
	EXPECT_EQ(a->GetEntryText().ToUTF8(), "12-3.4");
	fEntry.KeyDown('\t', 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), Input("B"));
	// The view stays, showing the value through its display format, without the filter.
	ASSERT_TRUE(a->GetEditView());
	EXPECT_FALSE(a->IsEntering());
	EXPECT_EQ(a->GetEditView()->GetText().ToUTF8(), "12-3.4");
	EXPECT_EQ(a->GetDisplayText().ToUTF8(), "12-3.4");
	// The order is part of the contract: A gains the focus (15), its new value is reported (20)
	// before it loses the focus (14), and only then does B gain it (15).
	EXPECT_EQ(Log(), (std::vector<std::string>{ "A 15", "A 20", "A 14", "B 15" }));
	// Back in A with nothing typed: no second "onDataChange".
	ASSERT_TRUE(fEntry.GotoObject(a));
	fEntry.KeyDown('\t', 0);
	const std::vector<std::string> log = Log();
	// Counted over the whole log, so the single entry is the one from the first visit.
	EXPECT_EQ(std::count(log.begin(), log.end(), "A 20"), 1);
}

TEST_F(TextInputTest, ATemplateShowsTheValueAndCommitsTheEnteredPositions)
{
	VFormObject_TextEdit* p = Input("P");
	ASSERT_TRUE(fEntry.GotoObject(p));
	VStyledTextEditView* view = p->GetEditView();
	ASSERT_TRUE(view);
	EXPECT_EQ(view->GetText().ToUTF8(), "(___) ___-____");
	sLONG start = 0, end = 0;
	view->GetSelection(start, end);
	// Offset 0 is the "(", so the first position is at 1. It is selected as a range of one
	// character, which a typed digit then overwrites.
	EXPECT_EQ(start, 1);
	EXPECT_EQ(end, 2);
	Type("5551234567");
	// Ten digits fill the ten positions, with the caret stepping over ")", the space and "-". The
	// display text has these literals; the entry text has the digits alone.
	EXPECT_EQ(p->GetDisplayText().ToUTF8(), "(555) 123-4567");
	EXPECT_EQ(p->GetEntryText().ToUTF8(), "5551234567");
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// Without the focus the stored value is shown, and P has no text format that would put the
	// literals back.
	EXPECT_EQ(p->GetDisplayText().ToUTF8(), "5551234567");
	// Focused again: the value laid out in the template; Backspace clears a position.
	ASSERT_TRUE(fEntry.GotoObject(p));
	EXPECT_EQ(p->GetEditView()->GetText().ToUTF8(), "(555) 123-4567");
	// The text has 14 characters, at offsets 0 to 13, so this selection starts at its end.
	// Backspace then empties the last position, the "7" at 13, and the template shows "_" there
	// without getting shorter.
	p->GetEditView()->SetSelection(14, 15);
	fEntry.KeyDown(8, 0);
	EXPECT_EQ(p->GetEditView()->GetText().ToUTF8(), "(555) 123-456_");
	// Undo through the edit command.
	EXPECT_TRUE(p->DoEditCommand(EFormEditCommand::kUndo));
	EXPECT_EQ(p->GetEditView()->GetText().ToUTF8(), "(555) 123-4567");
}

TEST_F(TextInputTest, PastesPassTheFilterAndCopiesGiveTheSelection)
{
	VFormObject_TextEdit* u = Input("U");
	ASSERT_TRUE(fEntry.GotoObject(u));
	// The paste is filtered character by character and not refused as a whole: "1" is dropped and
	// the letters become capitals, which gives "ABC".
	VScrap::GetPublicScrap().SetText(VString("ab1c"));
	EXPECT_TRUE(u->DoEditCommand(EFormEditCommand::kPaste));
	EXPECT_EQ(u->GetEntryText().ToUTF8(), "ABC");
	// Copy takes the selection only. The scrap still holds "ab1c" at this point, so finding "ABC"
	// in it shows that the copy was made.
	EXPECT_TRUE(u->DoEditCommand(EFormEditCommand::kSelectAll));
	EXPECT_TRUE(u->DoEditCommand(EFormEditCommand::kCopy));
	EXPECT_EQ(InputScrapText().ToUTF8(), "ABC");
	// B logs one "onAfterEdit" per key typed.
	ASSERT_TRUE(fEntry.GotoObject(Input("B")));
	Type("xy");
	const std::vector<std::string> log = Log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "B 45"), 2);
}

// A menu item (the Edit menu's, its shortcut's) or an outside call commits what was typed
// while the entry goes on: a paste after it, and the keys typed after the paste, are stored
// when the input is left.
TEST_F(TextInputTest, ACommitBeforeACommandKeepsTheEntryGoingOn)
{
	// The two ways to commit in mid-entry, run through the same steps. The lambdas capture
	// nothing, so they convert to plain function pointers.
	struct Road {
		const char* fName;
		void (*fCommit)(saisierec&);
	} roads[] = {
		{ "menu item", [](saisierec& ioEntry) { EXPECT_FALSE(ioEntry.HandleMenuCommand((3 << 16) | 5, true)); } },
		{ "outside call", [](saisierec& ioEntry) { ioEntry.SignalOutsideCall(); } },
	};
	for (const Road& road : roads) {
		VFormObject_TextEdit* b = Input("B");
		ASSERT_TRUE(fEntry.GotoObject(b)) << road.fName;
		// In the second round B still holds "example.com" from the first, so it is emptied before
		// typing.
		b->DoEditCommand(EFormEditCommand::kClear);
		Type("annie");
		road.fCommit(fEntry);
		// The typed text is already stored, yet the input goes on entering and remains the current
		// object.
		EXPECT_EQ(b->GetDisplayText().ToUTF8(), "annie") << road.fName;
		EXPECT_TRUE(b->IsEntering()) << road.fName;
		EXPECT_EQ(fEntry.GetCurrentObject(), b) << road.fName;
		VScrap::GetPublicScrap().SetText(VString("@exa"));
		road.fCommit(fEntry);
		EXPECT_TRUE(b->DoEditCommand(EFormEditCommand::kPaste)) << road.fName;
		Type("mple.com");
		EXPECT_EQ(b->GetEntryText().ToUTF8(), "annie@example.com") << road.fName;
		// A cut through the menu is stored too.
		b->GetEditView()->SetSelection(0, 6);
		// The commit must also keep the selection: 0 to 6 is "annie@", exactly what the cut has to
		// remove and put in the scrap.
		road.fCommit(fEntry);
		EXPECT_TRUE(b->DoEditCommand(EFormEditCommand::kCut)) << road.fName;
		// The cut comes after the last commit, so it is stored only because leaving the input
		// commits once more.
		fEntry.KeyDown('\t', 0);
		EXPECT_NE(fEntry.GetCurrentObject(), b) << road.fName;
		EXPECT_EQ(b->GetDisplayText().ToUTF8(), "example.com") << road.fName;
		EXPECT_EQ(b->GetEditView()->GetText().ToUTF8(), "example.com") << road.fName;
		EXPECT_EQ(InputScrapText().ToUTF8(), "annie@") << road.fName;
	}
}

TEST_F(TextInputTest, APasswordDrawsNothingWithoutItsView)
{
	VFormObject_TextEdit* w = Input("W");
	ASSERT_TRUE(fEntry.GotoObject(w));
	Type("secret");
	VRecordingGraphicContext focused;
	w->Draw(focused, 0);
	// One bullet for each of the six letters typed.
	bool bullets = false;
	for (const VDrawCall& call : focused.GetCalls())
		bullets = bullets || call.fText == "\u2022\u2022\u2022\u2022\u2022\u2022";
	EXPECT_TRUE(bullets);
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// The value itself is not masked. Hiding it is left to the drawing, which without the focus
	// must not issue one text call.
	EXPECT_EQ(w->GetDisplayText().ToUTF8(), "secret");
	VRecordingGraphicContext unfocused;
	w->Draw(unfocused, 0);
	for (const VDrawCall& call : unfocused.GetCalls())
		EXPECT_NE(call.fOperation, "DrawText");
}

TEST_F(TextInputTest, AFocusedInputDrawsItsRingOnce)
{
	VFormObject_TextEdit* a = Input("A");
	// Each call draws into a new context, so earlier drawings are not counted. The ring is
	// recognised as a rectangle frame with a 1, 1 dash.
	auto rings = [a] {
		VRecordingGraphicContext context;
		a->Draw(context, 0);
		return std::count_if(context.GetCalls().begin(), context.GetCalls().end(), [](const VDrawCall& inCall) { return inCall.fOperation == "FrameRect" && inCall.fDash == std::vector<double>{ 1, 1 }; });
	};
	EXPECT_EQ(rings(), 0);
	ASSERT_TRUE(fEntry.GotoObject(a));
	Type("12");
	// The input and its view take part in the same drawing; exactly one ring must come out of it.
	EXPECT_EQ(rings(), 1);
}

TEST_F(TextInputTest, APreeditStaysOutOfTheValueUntilCommitted)
{
	VFormObject_TextEdit* b = Input("B");
	ASSERT_TRUE(fEntry.GotoObject(b));
	// Gaining the focus makes the input the input method's client; without one, Compose fails.
	ASSERT_NE(VIMEManager::Get().GetClient(), nullptr);
	ASSERT_TRUE(VIMEManager::Get().Compose(VString("ka"), 2));
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "");
	VRecordingGraphicContext composing;
	b->Draw(composing, 0);
	// A line counts as the underline only when it is drawn after the text "ka", so lines drawn
	// earlier cannot satisfy the check.
	bool preedit = false, underlined = false;
	for (const VDrawCall& call : composing.GetCalls()) {
		preedit = preedit || (call.fOperation == "DrawText" && call.fText == "ka");
		underlined = underlined || (preedit && call.fOperation == "DrawLine");
	}
	EXPECT_TRUE(preedit);
	EXPECT_TRUE(underlined);
	ASSERT_TRUE(VIMEManager::Get().Commit(VString(std::u16string_view(u"\u304B"))));
	// The three UTF-8 bytes of U+304B, the one character that replaces "ka".
	EXPECT_EQ(b->GetEntryText().ToUTF8(), "\xE3\x81\x8B");
	EXPECT_FALSE(b->GetEditView()->HasMarkedText());
	const std::vector<std::string> log = Log();
	// One edit for the whole composition: the preedit is not reported, only its commit.
	EXPECT_EQ(std::count(log.begin(), log.end(), "B 45"), 1);
	// Leaving the input leaves the input method without a client; a password never gets it.
	ASSERT_TRUE(fEntry.GotoObject(Input("W")));
	EXPECT_FALSE(VIMEManager::Get().Compose(VString("ka"), 2));
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	EXPECT_EQ(VIMEManager::Get().GetClient(), nullptr);
}

TEST_F(TextInputTest, ClickEventsComeAtTheMouseUpAndADoubleClickSendsItsOwn)
{
	VFormObject_TextEdit* c = Input("C");
	ASSERT_TRUE(fEntry.GotoObject(c));
	Type("two words");
	// Gives the events logged from a given position on. The position is limited to the log's size,
	// so the range stays valid even for a shorter log.
	auto since = [this](size_t inFrom) {
		const std::vector<std::string> all = Log();
		return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(inFrom, all.size())), all.end());
	};
	size_t from = Log().size();
	// The point is 10 pixels inside C's left and top edges; the last argument is the number of
	// clicks.
	fEntry.MouseDown(210, 170, 0, 1);
	EXPECT_EQ(since(from), std::vector<std::string>{});
	fEntry.MouseUp(210, 170, 0);
	// The click moved the caret: the selection note, then the click.
	EXPECT_EQ(since(from), (std::vector<std::string>{ "C 31", "C 4" }));
	from = Log().size();
	fEntry.MouseDown(210, 170, 0, 2);
	fEntry.MouseUp(210, 170, 0);
	// The second click replaces the plain click event (4) with the double click's (13); it does
	// not send both. The selection note again comes first.
	EXPECT_EQ(since(from), (std::vector<std::string>{ "C 31", "C 13" }));
}

TEST_F(TextInputTest, AClickPastATemplatesTextLandsOnItsLastPosition)
{
	VFormObject_TextEdit* p = Input("P");
	// P has no focus yet: the press both focuses it and places the selection. The point is near
	// the right end of its box (10 to 170), beyond the text.
	fEntry.MouseDown(160, 80, 0, 1);
	fEntry.MouseUp(160, 80, 0);
	ASSERT_EQ(fEntry.GetCurrentObject(), p);
	sLONG start = 0, end = 0;
	p->GetEditView()->GetSelection(start, end);
	// The last "_" of "(___) ___-____" is at offset 13. The click selects that position and does
	// not leave a caret at the end, where a digit would have no place.
	EXPECT_EQ(start, 13);
	EXPECT_EQ(end, 14);
	Type("5");
	EXPECT_EQ(p->GetEditView()->GetText().ToUTF8(), "(___) ___-___5");
	// Home goes to the first position, not to the "(". Two digits fill offsets 1 and 2; the third
	// position and the "5" at the end stay as they were.
	fEntry.KeyDown(kKeyHome, 0);
	Type("55");
	EXPECT_EQ(p->GetEditView()->GetText().ToUTF8(), "(55_) ___-___5");
}

TEST_F(TextInputTest, SelectionsFilterMasksAndBestSizes)
{
	VFormObject_TextEdit* p = Input("P");
	int32_t start = 0, end = 0;
	p->GetSelection(start, end);
	// With no view being edited the input reports -1 and -2, a pair that cannot be mistaken for a
	// real selection.
	EXPECT_EQ(start, -1);
	EXPECT_EQ(end, -2);
	EXPECT_EQ(p->GetEntryFilterObject(), nullptr);
	ASSERT_TRUE(fEntry.GotoObject(p));
	p->GetSelection(start, end);
	// The input counts from 1 and its view from 0, so the view's 1 to 2 is 2 to 3 here.
	EXPECT_EQ(start, 2); // the first position, counted from 1
	EXPECT_EQ(end, 3);
	// Also counted from 1: 7 is the view's offset 6, the first position after ") ".
	p->SelectRange(7, 8);
	p->GetSelection(start, end);
	EXPECT_EQ(start, 7);
	VRefPtr<VEntryFilterMask> mask(p->GetEntryFilterObject(), false);
	ASSERT_TRUE(mask);
	EXPECT_TRUE(mask->HasTemplate());
	// Tab (9) and Return (13) are among the keys left to the form. A multi-line input gives only
	// Tab, since Return breaks its lines.
	EXPECT_EQ(p->GetFormKeys(), (std::vector<uint32_t>{ 9, 13, 3 }));
	// The best size follows the text; a password measures as empty.
	VFormObject_TextEdit* b = Input("B");
	VFormObject_TextEdit* w = Input("W");
	int16_t emptyWidth = 0, height = 0, longWidth = 0, passwordWidth = 0;
	// Measured before anything is typed, as the width to compare with later.
	ASSERT_TRUE(b->ComputeBestSize(emptyWidth, height));
	ASSERT_TRUE(fEntry.GotoObject(b));
	Type("a long text to measure");
	ASSERT_TRUE(fEntry.GotoObject(w));
	Type("a long text to measure");
	// Leaving W stores its text, as moving to W stored B's, so both are measured with their
	// committed values.
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	ASSERT_TRUE(b->ComputeBestSize(longWidth, height));
	ASSERT_TRUE(w->ComputeBestSize(passwordWidth, height));
	EXPECT_EQ(emptyWidth, 6);
	EXPECT_GT(longWidth, 60);
	// The same width as an empty input in spite of 22 characters, so the size does not give away a
	// password's length.
	EXPECT_EQ(passwordWidth, 6);
	// Each call overwrites the height, so this is the one measured for the password.
	EXPECT_GT(height, 10);
}

TEST_F(TextInputTest, AMultiLineEntryBreaksLinesOnReturn)
{
	VFormObject_TextEdit* m = Input("M");
	ASSERT_TRUE(fEntry.GotoObject(m));
	ASSERT_TRUE(m->GetEditView()->IsMultiLine());
	EXPECT_TRUE(m->IsMultilineView());
	EXPECT_EQ(m->GetFormKeys(), (std::vector<uint32_t>{ 9 }));
	Type("one");
	fEntry.KeyDown(13, 0);
	Type("two");
	// Return stayed in the text: it neither committed the entry nor moved the focus.
	EXPECT_EQ(fEntry.GetCurrentObject(), m);
	EXPECT_EQ(m->GetEditView()->GetLineCount(), 2);
	fEntry.KeyDown(kKeyUpArrow, 0);
	sLONG start = 0, end = 0;
	m->GetEditView()->GetSelection(start, end);
	// "one" covers offsets 0 to 3 and "two" starts at 4, so a caret at 3 or less is on the first
	// line.
	EXPECT_LE(start, 3);
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// The line break is stored as a carriage return.
	EXPECT_EQ(m->GetDisplayText().ToUTF8(), "one\rtwo");
	// "no": one line even in a tall box; Return commits.
	VFormObject_TextEdit* n = Input("N");
	ASSERT_TRUE(fEntry.GotoObject(n));
	// N's box is as tall as M's, so "multiline" decides here and not the height.
	EXPECT_FALSE(n->GetEditView()->IsMultiLine());
	EXPECT_FALSE(n->IsMultilineView());
	Type("x");
	fEntry.KeyDown(13, 0);
	// Return added no line break to the text.
	EXPECT_EQ(n->GetEditView()->GetText().ToUTF8(), "x");
}
