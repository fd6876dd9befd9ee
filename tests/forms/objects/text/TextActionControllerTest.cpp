// The text action controller of text inputs: states and execution of the edit commands, the
// font style toggles (mixed selections), font sizes and colours of a styled input.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObjectTextActionController.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VScrap.h"
#include "platform/scribe/VSpanTextRef.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kActionForm = R"({"pages": [{"objects": {}}, {"objects": {
	"T": {"type": "input", "left": 10, "top": 10, "width": 120, "height": 20},
	"W": {"type": "input", "fontFamily": "%password", "left": 10, "top": 40, "width": 120, "height": 20},
	"S": {"type": "input", "styledText": true, "left": 10, "top": 70, "width": 200, "height": 20}}}]})";

class TextActionControllerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kActionForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject_TextEdit* Input(const char* inName) { return dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName))); }
	// The focused input with its text typed and the range selected.
	VStyledTextEditView* Focus(const char* inName, const char* inText, sLONG inStart, sLONG inEnd)
	{
		VFormObject_TextEdit* input = Input(inName);
		EXPECT_TRUE(fEntry.GotoObject(input));
		VStyledTextEditView* view = input->GetEditView();
		view->TypeText(VString(inText));
		view->SetSelection(inStart, inEnd);
		return view;
	}
	// The state of each action as the input answers it: "" when not handled, else "+" enabled
	// or "-", then "v" visible, "c" checked, "m" mixed and "=value" when there is one.
	std::string State(VFormObject_TextEdit* inInput, const char* inAction)
	{
		VQzActionUIStateCollection collection;
		(void)collection.AddAction(VString(inAction));
		VQzUIState before = collection.GetActionUIState(VString(inAction));
		inInput->UpdateActionStates(collection);
		const VQzActionUIState& entry = *collection.Find(VString(inAction));
		const VQzUIState& state = entry.GetUIState();
		if (state == before && entry.GetValue().IsEmpty())
			return "";
		std::string out = state.IsEnabled() ? "+" : "-";
		out += std::string(state.IsVisible() ? "v" : "") + (state.IsChecked() ? "c" : "") + (state.IsMixed() ? "m" : "");
		if (!entry.GetValue().IsEmpty())
			out += "=" + entry.GetValue().ToUTF8();
		return out;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(TextActionControllerTest, FontTogglesFollowTheSelectionAndSwitchAMixedOneOff)
{
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "make this bold", 5, 9);
	EXPECT_EQ(State(s, "fontBold"), "+v");
	ASSERT_TRUE(s->HandleAction(VString("fontBold")));
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fStart, 5);
	EXPECT_EQ(view->GetStyleRuns()[0].fEnd, 9);
	EXPECT_EQ(State(s, "fontBold"), "+vc");
	EXPECT_EQ(State(s, "fontItalic"), "+v");
	// Partly bold: checked and mixed; executing removes bold from the whole selection.
	view->SetSelection(0, 9);
	EXPECT_EQ(State(s, "fontBold"), "+vcm");
	ASSERT_TRUE(s->HandleAction(VString("fontBold")));
	for (const VDocStyleRun& run : view->GetStyleRuns())
		EXPECT_FALSE(run.fStyle.fBold.value_or(false));
	EXPECT_EQ(State(s, "fontBold"), "+v");
	// A plain input hides them and changes nothing.
	VFormObject_TextEdit* t = Input("T");
	Focus("T", "plain", 0, 5);
	EXPECT_EQ(State(t, "fontBold"), "-");
	EXPECT_TRUE(t->HandleAction(VString("fontBold")));
	EXPECT_TRUE(t->GetEditView()->GetStyleRuns().empty());
}

TEST_F(TextActionControllerTest, SizesAndColoursTakeCSSValues)
{
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "some text", 0, 4);
	// A size without "pt" is hidden and does nothing.
	EXPECT_EQ(State(s, "fontSize?value=12"), "-");
	EXPECT_TRUE(s->HandleAction(VString("fontSize?value=12")));
	EXPECT_TRUE(view->GetStyleRuns().empty());
	ASSERT_TRUE(s->HandleAction(VString("fontSize?value=14pt")));
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fFontSize.value_or(0), 14);
	EXPECT_EQ(State(s, "fontSize?value=14pt"), "+vc");
	EXPECT_EQ(State(s, "fontSize?value=12pt"), "+v");
	EXPECT_EQ(State(s, "fontSize"), "+v=fontSize?value=14pt");

	ASSERT_TRUE(s->HandleAction(VString("color?value=#FF0000")));
	EXPECT_EQ(view->GetStyleRuns()[0].fStyle.fColor.value_or(VColor()), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(State(s, "color"), "+v=color?value=#FF0000");
	EXPECT_EQ(State(s, "color?value=red"), "+vc");
	// Over text of two colours the colour is mixed.
	view->SetSelection(0, 9);
	EXPECT_EQ(State(s, "color"), "+vm");
	// A paragraph's colour is the text's; its background is not this input's action.
	ASSERT_TRUE(s->HandleAction(VString("paragraph/color?value=#00FF00")));
	EXPECT_EQ(State(s, "color"), "+v=color?value=#00FF00");
	EXPECT_FALSE(s->HandleAction(VString("paragraph/backgroundColor?value=#FF0000")));
	EXPECT_EQ(State(s, "paragraph/backgroundColor?value=#FF0000"), "");
	// A font by name is no action: hidden, and running it changes nothing.
	EXPECT_EQ(State(s, "font?value=Arial"), "-");
	EXPECT_TRUE(s->HandleAction(VString("font?value=Arial")));
	EXPECT_EQ(State(s, "font?value=?"), "+v");
	EXPECT_EQ(State(s, "color?value=?"), "+v"); // the panels are offered
	EXPECT_EQ(State(s, "backgroundColor?value=?"), "+v");
	ASSERT_TRUE(s->HandleAction(VString("backgroundColor?value=yellow")));
	EXPECT_EQ(State(s, "backgroundColor"), "+v=backgroundColor?value=#FFFF00");
}

TEST_F(TextActionControllerTest, EditCommandsByPasswordSelectionAndUndo)
{
	VScrap::GetPublicScrap().SetText(VString("x"));
	VFormObject_TextEdit* w = Input("W");
	Focus("W", "secret", 0, 6);
	EXPECT_EQ(State(w, "cut"), "-v");
	EXPECT_EQ(State(w, "copy"), "-v");
	EXPECT_EQ(State(w, "paste"), "+v");
	EXPECT_EQ(State(w, "undo"), "+v");
	EXPECT_EQ(State(w, "redo"), "-v");
	VFormObject_TextEdit* t = Input("T");
	Focus("T", "text", 1, 1);
	EXPECT_EQ(State(t, "copy"), "-v");
	EXPECT_EQ(State(t, "selectAll"), "+v");
	ASSERT_TRUE(t->HandleAction(VString("selectAll")));
	EXPECT_EQ(State(t, "copy"), "+v");
	ASSERT_TRUE(t->HandleAction(VString("copy")));
	VString scrap;
	ASSERT_TRUE(VScrap::GetPublicScrap().GetText(scrap));
	EXPECT_EQ(scrap, VString("text"));
}

namespace {

// Answers "=" and the source of each expression.
class EchoSpanDelegate : public ISpanTextRefDelegate {
public:
	void IDSTR_Eval(eSpanTextRef, const VString& inReference, VString& outValue, const VString&, VDBLanguageContext* inContext) override
	{
		++fCalls;
		outValue = inContext ? VString("=") + inReference : VString();
	}
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
	int fCalls = 0;
};

} // namespace

TEST_F(TextActionControllerTest, ExpressionsAreComputedFrozenAndShownAsSources)
{
	EchoSpanDelegate delegate;
	StServiceInstaller<ISpanTextRefDelegate> installed(SpanTextRefDelegateSlot(), &delegate);
	VFormObject_TextEdit* s = Input("S");
	VStyledTextEditView* view = Focus("S", "", 0, 0);
	int marker = 0; // handed on to the delegate, never read
	view->SetDBLanguageContext(reinterpret_cast<VDBLanguageContext*>(&marker));
	ASSERT_TRUE(view->SetSpanText(VString("x <span qz-ref-type=\"0\" qz-ref=\"a\">1</span>")));
	EXPECT_EQ(view->GetText(), VString("x =a"));
	EXPECT_EQ(State(s, "computeExpressions"), "+v");
	EXPECT_EQ(State(s, "freezeExpressions"), "+v");
	EXPECT_EQ(State(s, "visibleReferences"), "+v");
	// Computed again from a cleared cache.
	view->ClearExpressionCache();
	const int calls = delegate.fCalls;
	ASSERT_TRUE(s->HandleAction(VString("computeExpressions")));
	EXPECT_EQ(delegate.fCalls, calls + 1);
	ASSERT_TRUE(s->HandleAction(VString("visibleReferences")));
	EXPECT_EQ(view->GetText(), VString("x a"));
	EXPECT_EQ(State(s, "visibleReferences"), "+vc");
	ASSERT_TRUE(s->HandleAction(VString("visibleReferences")));
	EXPECT_EQ(view->GetText(), VString("x =a"));
	view->ClearUndo();
	ASSERT_TRUE(s->HandleAction(VString("freezeExpressions")));
	EXPECT_FALSE(view->HasSpanReferences());
	EXPECT_EQ(view->GetText(), VString("x =a"));
	ASSERT_TRUE(view->Undo());
	EXPECT_TRUE(view->HasSpanReferences());
	EXPECT_FALSE(view->CanUndo());
	// A plain input shows none of them.
	VFormObject_TextEdit* t = Input("T");
	Focus("T", "plain", 0, 5);
	EXPECT_EQ(State(t, "computeExpressions"), "-");
	EXPECT_EQ(State(t, "freezeExpressions"), "-");
}
