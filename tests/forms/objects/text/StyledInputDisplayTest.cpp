// The styled input's display text: with a display format on a text value the plain text goes
// through the format as a number mask and keeps the runs of its first character; with a view,
// expressions are evaluated through the view's context and cache before the format. Entered,
// the stored runs are edited unformatted.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VTextLayout.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VSpanTextRef.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

const char* const kStyledDisplayForm = R"({"pages": [{"objects": {}}, {"objects": {
	"F": {"type": "input", "styledText": true, "textFormat": "###-##", "left": 10, "top": 10, "width": 150, "height": 20},
	"N": {"type": "input", "styledText": true, "left": 10, "top": 40, "width": 150, "height": 20}}}]})";

// Answers a fixed value for every expression evaluated in a context, counting the calls.
class FixedValueDelegate : public ISpanTextRefDelegate {
public:
	void IDSTR_Eval(eSpanTextRef inKind, const VString&, VString& outValue, const VString&, VDBLanguageContext* inContext) override
	{
		if (inKind != kSpanTextRef_Expression || !inContext)
			return;
		++fCalls;
		outValue = VString("98765");
	}
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
	int fCalls = 0;
};

class StyledInputDisplayTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kStyledDisplayForm).Get()));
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
	// A styled input of the form's description on its own text value.
	std::unique_ptr<VFormObject_TextEdit_MultiStyle> Bound(const char* inName, const char* inValue)
	{
		fSource.Adopt(new VDataSource_value(fCell.Get(), true, VDataSource::kConvert));
		EXPECT_EQ(fSource->SetString(VString(inValue)), 0);
		fSource->Retain();
		auto* described = fContext.FindReferencedFormObject(VString(inName));
		EXPECT_TRUE(described);
		return std::make_unique<VFormObject_TextEdit_MultiStyle>(&fContext, described->GetDescription(), 1, fSource.Get());
	}
	static VDocParagraph Parsed(const VString& inSpanText)
	{
		VDocParagraph document;
		EXPECT_TRUE(VDocHTMLParserSerializer::ParseSpanText(inSpanText, document));
		return document;
	}

	FixedValueDelegate fDelegate;
	StServiceInstaller<ISpanTextRefDelegate> fInstalled{ SpanTextRefDelegateSlot(), &fDelegate };
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	StLanguageValue fCell;
	VRefPtr<VDataSource> fSource;
};

const char* const kBoldNumber = R"(<span style="font-weight:bold">12345</span>)";

} // namespace

TEST_F(StyledInputDisplayTest, ANumberMaskFormatsThePlainTextAndKeepsTheRuns)
{
	std::unique_ptr<VFormObject_TextEdit_MultiStyle> input = Bound("F", kBoldNumber);
	EXPECT_EQ(input->GetDisplayText(), "123-45");
	const VDocParagraph shown = Parsed(input->GetStyledDisplayText());
	EXPECT_EQ(shown.GetText(), "123-45");
	ASSERT_EQ(shown.GetRuns().size(), 1u);
	EXPECT_EQ(shown.GetRuns().front().fStart, 0);
	EXPECT_EQ(shown.GetRuns().front().fEnd, 6);
	EXPECT_TRUE(shown.GetRuns().front().fStyle.fBold.value_or(false));
	// Drawn without a view, the layout gets the formatted runs.
	const MacRect rect = input->GetRect();
	VRefPtr<VTextLayout> layout = input->BuildTextLayout({ double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) });
	EXPECT_EQ(layout->GetText(), "123-45");
	EXPECT_EQ(VDocHTMLParserSerializer::GetPlainText(layout->GetStyledValue()), "123-45");
	// No format: the stored value as it is.
	std::unique_ptr<VFormObject_TextEdit_MultiStyle> plain = Bound("N", kBoldNumber);
	EXPECT_EQ(plain->GetStyledDisplayText(), kBoldNumber);
	EXPECT_EQ(plain->GetDisplayText(), "12345");
}

TEST_F(StyledInputDisplayTest, AnExpressionIsEvaluatedByTheViewThenFormatted)
{
	std::unique_ptr<VFormObject_TextEdit_MultiStyle> input = Bound("F", R"(<span qz-ref-type="0" qz-ref="x">0</span>)");
	// Without a view the value stored with the expression is formatted.
	EXPECT_EQ(input->GetDisplayText(), "0");
	EXPECT_EQ(fDelegate.fCalls, 0);
	input->CreateViews();
	VStyledTextEditView* view = input->GetActiveView();
	ASSERT_TRUE(view);
	// The view hands the context on to the delegate and never reads it.
	int contextMarker = 0;
	view->SetDBLanguageContext(reinterpret_cast<VDBLanguageContext*>(&contextMarker));
	view->ClearExpressionCache();
	const VDocParagraph shown = Parsed(input->GetStyledDisplayText());
	EXPECT_EQ(shown.GetText(), "987-65");
	// The formatted text is no longer the reference.
	for (const VDocStyleRun& run : shown.GetRuns())
		EXPECT_FALSE(run.fStyle.fSpanRef);
	EXPECT_EQ(fDelegate.fCalls, 1);
	EXPECT_EQ(view->GetExpressionCache().count(u"x"), 1u);
	// Evaluated again, the cache answers.
	EXPECT_EQ(Parsed(input->GetStyledDisplayText()).GetText(), "987-65");
	EXPECT_EQ(fDelegate.fCalls, 1);
}

TEST_F(StyledInputDisplayTest, EnteredTheStoredRunsAreEditedUnformatted)
{
	std::unique_ptr<VFormObject_TextEdit_MultiStyle> input = Bound("F", kBoldNumber);
	input->CreateViews();
	ASSERT_TRUE(input->GetActiveView());
	// Shown, the view takes the formatted value.
	VRecordingGraphicContext shown;
	input->Draw(shown, 0);
	EXPECT_EQ(input->GetActiveView()->GetText(), "123-45");
	input->LoadEntryText(true);
	EXPECT_EQ(input->GetActiveView()->GetText(), "12345");
	ASSERT_FALSE(input->GetActiveView()->GetStyleRuns().empty());
	EXPECT_TRUE(input->GetActiveView()->GetStyleRuns().front().fStyle.fBold.value_or(false));
}
