// The text input drawn and measured without a view: the value laid out for its box, a single
// line aligned right or centred placed by its own width (turned too), the text clipped to the
// box, the measure in whole lines; the alignment of a right-to-left dialect, the text limit of
// a fixed-length field, span text loaded into the view and the colours set from outside.

#include "../../descriptions/JSONFormTestSupport.h"
#include "FixedLengthSource.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VTextLayout.h"

#include "platform/base/VIntlMgr.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kDrawingForm = R"({"pages": [{"objects": {}}, {"objects": {
	"L": {"type": "input", "left": 10, "top": 10, "width": 150, "height": 20},
	"R": {"type": "input", "textAlign": "right", "left": 10, "top": 40, "width": 150, "height": 20},
	"C": {"type": "input", "textAlign": "center", "left": 10, "top": 70, "width": 150, "height": 20},
	"P": {"type": "input", "fontFamily": "%password", "enterable": false, "left": 10, "top": 100, "width": 150, "height": 20},
	"H": {"type": "input", "placeholder": "Who", "left": 10, "top": 130, "width": 150, "height": 20},
	"M": {"type": "input", "multiline": "yes", "left": 10, "top": 160, "width": 80, "height": 60},
	"S": {"type": "input", "styledText": true, "left": 10, "top": 230, "width": 150, "height": 20},
	"T": {"type": "input", "enterable": false, "textAngle": 90, "textAlign": "right", "multiline": "no", "left": 200, "top": 10, "width": 30, "height": 120},
	"U": {"type": "input", "enterable": false, "textAngle": 270, "left": 240, "top": 10, "width": 30, "height": 120},
	"G": {"type": "input", "textFormat": "###-##", "left": 10, "top": 260, "width": 150, "height": 20}}}]})";

class TextInputDrawingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kDrawingForm).Get()));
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
	// An input of the form's description on its own text value.
	std::unique_ptr<VFormObject_TextEdit> BoundInput(const char* inName, const char* inValue, bool inFixedLength = false)
	{
		fSource.Adopt(inFixedLength ? new qztest::FixedLengthSource(fCell.Get(), true, VDataSource::kConvert) : new VDataSource_value(fCell.Get(), true, VDataSource::kConvert));
		EXPECT_EQ(fSource->SetString(VString(inValue)), 0);
		fSource->Retain();
		return std::make_unique<VFormObject_TextEdit>(&fContext, Input(inName)->GetDescription(), 1, fSource.Get());
	}
	static VRect BoxOf(const VFormObject_TextEdit& inInput)
	{
		const MacRect rect = inInput.GetRect();
		return { double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) };
	}
	// The recorded DrawText calls of a drawing without a view.
	static std::vector<VDrawCall> DrawnTexts(VFormObject_TextEdit& ioInput)
	{
		VRecordingGraphicContext recording;
		EXPECT_TRUE(ioInput.DrawStatic(recording));
		std::vector<VDrawCall> texts;
		for (const VDrawCall& call : recording.GetCalls())
			if (call.fOperation == "DrawText")
				texts.push_back(call);
		return texts;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	StLanguageValue fCell;
	VRefPtr<VDataSource> fSource;
};

} // namespace

// Wrapped and styled texts keep their measures for the next layout of the same text, font and
// width: each layout here measures as the edit view lays it out, whichever came before it.
TEST(TextLayoutMeasures, EachTextFontAndWidthKeepsItsOwnMeasure)
{
	const VString text("one two three four five six seven eight nine ten");
	const VString styled("<span style=\"font-size:30pt\">one two three four five six seven eight nine ten</span>");
	struct Row {
		const char* fName;
		const VString* fText;
		bool fStyled;
		double fSize;
		double fMaxWidth;
	};
	const Row rows[] = {
		{ "wide", &text, false, 12, 600 },
		{ "narrow", &text, false, 12, 80 },
		{ "larger font", &text, false, 20, 80 },
		{ "styled runs", &styled, true, 12, 80 },
		{ "the same text as styled", &text, true, 12, 80 },
	};
	auto measureInView = [](const Row& inRow) {
		VStyledTextEditView view;
		view.SetProperty(VStyledTextEditView::kPropertyStyled, inRow.fStyled);
		view.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
		const VFont font("DejaVu Sans", inRow.fSize);
		view.SetTextFont(font);
		view.SetTextBox({ 0, 0, inRow.fMaxWidth - VTextLayout::kMarginLeft - VTextLayout::kMarginRight, font.GetLineHeight() });
		if (inRow.fStyled)
			(void)view.SetSpanText(*inRow.fText);
		else
			view.SetText(*inRow.fText);
		double width = 0, height = 0;
		view.GetTextBoxSize(width, height);
		return std::max(height, font.GetLineHeight());
	};
	std::vector<double> heights;
	for (int pass = 0; pass < 2; ++pass) {
		for (const Row& row : rows) {
			SCOPED_TRACE(std::string(row.fName) + (pass ? ", again" : ""));
			VRefPtr<VTextLayout> layout(new VTextLayout(row.fStyled ? VString() : *row.fText, VFont("DejaVu Sans", row.fSize), 20), false);
			if (row.fStyled)
				layout->SetStyledValue(*row.fText);
			layout->SetMultiLine(true);
			layout->SetMaxWidth(row.fMaxWidth);
			const double height = layout->GetTypographicBounds().GetHeight();
			EXPECT_DOUBLE_EQ(height, measureInView(row));
			if (pass == 0)
				heights.push_back(height);
		}
	}
	// The rows measure apart: a key mixing any two of them would fail above.
	ASSERT_EQ(heights.size(), 5u);
	EXPECT_LT(heights[0], heights[1]) << "the narrow box wraps to more lines";
	EXPECT_LT(heights[1], heights[2]) << "the larger font is taller";
	EXPECT_LT(heights[1], heights[3]) << "the styled runs are larger";
}

TEST(TextLayoutPlacement, ALayoutOfItsOwnSizeIsPlacedByItsAlignmentAndTurn)
{
	std::unique_ptr<VGraphicContext> measuring = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_TRUE(measuring);
	const VFont font("DejaVu Sans", 12);
	const double width = font.GetTextWidth(VString("Placed")) + VTextLayout::kMarginLeft + VTextLayout::kMarginRight - 1;
	const VRect box{ 10, 20, 110, 40 };
	struct Row {
		sLONG fAlignment;
		sLONG fRotation;
		VRect fPlaced;
	};
	// The layout's own size: the text's width with its margins along the line, the box it was
	// built for across it (20 high, or 100 once turned a quarter).
	const Row rows[] = {
		{ VTextLayout::kAlignRight, 0, VRect::FromSize(110 - 1 - width, 20, width, 20) },
		{ VTextLayout::kAlignCenter, 0, VRect::FromSize(60 - width / 2, 20, width, 20) },
		{ VTextLayout::kAlignRight, 180, VRect::FromSize(10, 20, width, 20) },
		{ VTextLayout::kAlignCenter, 180, VRect::FromSize(60 - width / 2, 20, width, 20) },
		{ VTextLayout::kAlignRight, 90, VRect::FromSize(10, 40 - 1 - width, 100, width) },
		{ VTextLayout::kAlignCenter, 90, VRect::FromSize(10, 30 - width / 2, 100, width) },
		{ VTextLayout::kAlignRight, 270, VRect::FromSize(10, 20, 100, width) },
		{ VTextLayout::kAlignLeft, 0, box },
		{ VTextLayout::kAlignLeft, 90, box },
	};
	for (const Row& row : rows) {
		const bool across = row.fRotation == 90 || row.fRotation == 270;
		VRefPtr<VTextLayout> layout(new VTextLayout(VString("Placed"), font, across ? 100 : 20), false);
		layout->SetTextAlignment(row.fAlignment);
		VRect placed = box;
		PlaceRotatedLayout(*measuring, *layout, placed, row.fRotation);
		EXPECT_EQ(layout->GetTextRotation(), row.fRotation);
		EXPECT_NEAR(placed.fLeft, row.fPlaced.fLeft, 1e-6) << row.fAlignment << " at " << row.fRotation;
		EXPECT_NEAR(placed.fTop, row.fPlaced.fTop, 1e-6) << row.fAlignment << " at " << row.fRotation;
		EXPECT_NEAR(placed.GetWidth(), row.fPlaced.GetWidth(), 1e-6) << row.fAlignment << " at " << row.fRotation;
		EXPECT_NEAR(placed.GetHeight(), row.fPlaced.GetHeight(), 1e-6) << row.fAlignment << " at " << row.fRotation;
	}
	// A layout with a maximum width stays where it is.
	VRefPtr<VTextLayout> bounded(new VTextLayout(VString("Placed"), font, 20), false);
	bounded->SetTextAlignment(VTextLayout::kAlignRight);
	bounded->SetMaxWidth(100);
	VRect placed = box;
	PlaceRotatedLayout(*measuring, *bounded, placed, 0);
	EXPECT_EQ(placed, box);
}

TEST_F(TextInputDrawingTest, TheValueIsLaidOutForTheBoxByAlignmentKindAndTurn)
{
	std::unique_ptr<VFormObject_TextEdit> left = BoundInput("L", "left");
	VRefPtr<VTextLayout> layout = left->BuildTextLayout(BoxOf(*left));
	EXPECT_EQ(layout->GetText(), "left");
	EXPECT_EQ(layout->GetMaxWidth(), 150);
	EXPECT_EQ(layout->GetLayoutMode(), uLONG(VTextLayout::kLayoutNoWrap | VTextLayout::kLayoutPlain));
	// Right or centred, a single line takes its own width.
	std::unique_ptr<VFormObject_TextEdit> right = BoundInput("R", "right");
	layout = right->BuildTextLayout(BoxOf(*right));
	EXPECT_EQ(layout->GetTextAlignment(), VTextLayout::kAlignRight);
	EXPECT_EQ(layout->GetMaxWidth(), 0);
	EXPECT_EQ(layout->GetMaxHeight(), 0);
	// Several lines wrap at the box's width.
	std::unique_ptr<VFormObject_TextEdit> lines = BoundInput("M", "one two three four five six");
	layout = lines->BuildTextLayout(BoxOf(*lines));
	EXPECT_TRUE(layout->IsMultiLine());
	EXPECT_EQ(layout->GetLayoutMode() & VTextLayout::kLayoutNoWrap, 0u);
	EXPECT_GT(layout->GetLineCount(), 1);
	// Turned a quarter, a left-aligned text runs along the box's height.
	std::unique_ptr<VFormObject_TextEdit> turned = BoundInput("U", "turned");
	layout = turned->BuildTextLayout(BoxOf(*turned));
	EXPECT_EQ(layout->GetMaxWidth(), 0);
	EXPECT_EQ(layout->GetMaxHeight(), 120);
	// A password lays out nothing; an empty value its placeholder, in grey.
	std::unique_ptr<VFormObject_TextEdit> password = BoundInput("P", "secret");
	EXPECT_TRUE(password->BuildTextLayout(BoxOf(*password))->GetText().IsEmpty());
	std::unique_ptr<VFormObject_TextEdit> placeholder = BoundInput("H", "");
	layout = placeholder->BuildTextLayout(BoxOf(*placeholder));
	EXPECT_EQ(layout->GetText(), "Who");
	EXPECT_EQ(layout->GetTextColor(), VColor::FromRGB(0x808080));
	// The styled kind keeps its runs and is not laid out as plain text.
	VFormObject_TextEdit* styled = Input("S");
	ASSERT_TRUE(styled && styled->IsMultiStyle());
	EXPECT_EQ(styled->BuildTextLayout(BoxOf(*styled))->GetLayoutMode() & VTextLayout::kLayoutPlain, 0u);
}

TEST_F(TextInputDrawingTest, ARightAlignedLineEndsAtTheMarginTheViewKeeps)
{
	std::unique_ptr<VFormObject_TextEdit> right = BoundInput("R", "Right side");
	const std::vector<VDrawCall> texts = DrawnTexts(*right);
	ASSERT_EQ(texts.size(), 1u);
	const VFont font = right->BuildTextLayout(BoxOf(*right))->GetFont();
	const double end = texts[0].fArguments[0] + font.GetTextWidth(VString("Right side"));
	EXPECT_NEAR(end, 160 - VTextLayout::kMarginRight, 1e-6);
	// Centred: the line's middle at the box's (to the pixel below).
	std::unique_ptr<VFormObject_TextEdit> centred = BoundInput("C", "Middle");
	const std::vector<VDrawCall> middle = DrawnTexts(*centred);
	ASSERT_EQ(middle.size(), 1u);
	EXPECT_EQ(middle[0].fArguments[0], std::floor(10 + (150 - font.GetTextWidth(VString("Middle"))) / 2));
	// Turned a quarter, a single line aligned right ends 3 pixels above the box's bottom.
	std::unique_ptr<VFormObject_TextEdit> turned = BoundInput("T", "Up");
	const std::vector<VDrawCall> up = DrawnTexts(*turned);
	ASSERT_EQ(up.size(), 1u);
	const VPoint start = up[0].fTransform.TransformPoint({ up[0].fArguments[0], up[0].fArguments[1] });
	EXPECT_NEAR(start.fY + font.GetTextWidth(VString("Up")), 130 - VTextLayout::kMarginRight, 1e-6);
	// Several lines go from the top of the box, wrapped.
	std::unique_ptr<VFormObject_TextEdit> lines = BoundInput("M", "one two three four five six");
	EXPECT_GT(DrawnTexts(*lines).size(), 1u);
}

TEST_F(TextInputDrawingTest, TheMeasureIsInWholeLinesAndTurnsWithTheText)
{
	std::unique_ptr<VGraphicContext> measuring = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_TRUE(measuring);
	std::unique_ptr<VFormObject_TextEdit> empty = BoundInput("L", "");
	double width = -1, height = -1, line = 0;
	ASSERT_TRUE(empty->MeasureTextBox(*measuring, width, height, 0, false, -1, &line));
	EXPECT_EQ(width, 0);
	EXPECT_GT(line, 0);
	EXPECT_EQ(height, line);
	std::unique_ptr<VFormObject_TextEdit> lines = BoundInput("M", "one two three four five six seven");
	ASSERT_TRUE(lines->MeasureTextBox(*measuring, width, height, 0, false, -1, &line));
	const double oneLine = height;
	ASSERT_TRUE(lines->MeasureTextBox(*measuring, width, height, 60, false, -1, &line));
	EXPECT_LE(width, 60);
	EXPECT_GT(height, oneLine);
	EXPECT_EQ(std::fmod(height, line), 0);
	ASSERT_TRUE(lines->MeasureTextBox(*measuring, width, height, 60, true, 2, &line));
	EXPECT_EQ(height, 2 * line);
	// Turned a quarter: width and height exchanged.
	std::unique_ptr<VFormObject_TextEdit> turned = BoundInput("U", "turned text");
	ASSERT_TRUE(turned->MeasureTextBox(*measuring, width, height, 0, false, -1, &line));
	EXPECT_EQ(width, line);
	EXPECT_GT(height, line);
}

TEST_F(TextInputDrawingTest, WithoutAnAlignmentARightToLeftKeyboardAlignsRight)
{
	std::unique_ptr<VFormObject_TextEdit> input = BoundInput("L", "x");
	EXPECT_EQ(input->GetEffectiveAlignment(), 8);
	DialectCode arabic = 0;
	ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("ar"), arabic));
	input->SetKeyboardDialect(int32_t(arabic));
	EXPECT_FALSE(VWindowMgr::IsMainWindowLayoutRTL());
	EXPECT_EQ(input->GetEffectiveAlignment(), 9);
	input->SetHorizontalAlignment(11);
	EXPECT_EQ(input->GetEffectiveAlignment(), 11);
}

TEST_F(TextInputDrawingTest, AFixedLengthFieldLimitsTheViewUnlessAFormatShows)
{
	std::unique_ptr<VFormObject_TextEdit> input = BoundInput("L", "", true);
	EXPECT_EQ(input->GetTextLimit(), 5);
	input->CreateViews();
	VStyledTextEditView* view = input->GetActiveView();
	ASSERT_TRUE(view);
	// Shown, the view takes its value and its limit.
	VRecordingGraphicContext shown;
	input->Draw(shown, 0);
	view->SelectAll();
	(void)view->TypeText(VString("abcdefgh"));
	EXPECT_EQ(view->GetText(), "abcde");
	// Under a format, while input is pending or without the focus, the view is not limited.
	std::unique_ptr<VFormObject_TextEdit> formatted = BoundInput("G", "", true);
	ASSERT_TRUE(formatted->HasEntryFormat());
	formatted->CreateViews();
	ASSERT_TRUE(formatted->GetActiveView());
	formatted->ApplyTextLimit(true);
	formatted->GetActiveView()->SelectAll();
	(void)formatted->GetActiveView()->TypeText(VString("abcdefgh"));
	EXPECT_EQ(formatted->GetActiveView()->GetText(), "abcdefgh");
	// A plain value has no limit.
	std::unique_ptr<VFormObject_TextEdit> free = BoundInput("L", "");
	EXPECT_EQ(free->GetTextLimit(), 0);
}

TEST_F(TextInputDrawingTest, SpanTextGoesIntoTheViewOverTheDefaultStyle)
{
	VFormObject_TextEdit* styled = Input("S");
	ASSERT_TRUE(styled);
	// A display-only input has no view to load into.
	ASSERT_FALSE(Input("P")->HasView());
	EXPECT_FALSE(Input("P")->LoadSpanText(nullptr, VString("x"), false, false, kDocStyleAll, -1, true));
	styled->CreateViews();
	ASSERT_TRUE(styled->GetActiveView());
	EXPECT_TRUE(styled->LoadSpanText(nullptr, VString(R"(<span style="font-weight:bold">Bold</span> text)"), false, false, kDocStyleAll, 1, true));
	EXPECT_EQ(styled->GetActiveView()->GetText(), "Bold text");
	EXPECT_EQ(styled->GetActiveView()->GetJustification(), 1);
	const VDocCharacterStyle base = styled->GetDefaultStyle();
	ASSERT_TRUE(base.fFontName.has_value());
	EXPECT_EQ(*base.fFontName, styled->GetActiveView()->GetTextFont().GetFamily());
	// Quietly, with every attribute.
	EXPECT_TRUE(styled->LoadSpanTextDefault(nullptr, VString(R"(<span style="font-style:italic">Again</span>)"), true, -1, true));
	EXPECT_EQ(styled->GetActiveView()->GetText(), "Again");
}

TEST_F(TextInputDrawingTest, ColoursSetFromOutsideReachTheViewAndTheDrawing)
{
	std::unique_ptr<VFormObject_TextEdit> input = BoundInput("L", "coloured");
	input->CreateViews();
	const VColor red = VColor::FromRGBColor(0xFF0000), blue = VColor::FromRGBColor(0x0000FF);
	input->SetColors(red, blue, kBlackColor, kWhiteColor);
	VColor text, back;
	input->GetDisplayColors(text, back);
	EXPECT_EQ(text, red);
	EXPECT_EQ(back, blue);
	EXPECT_EQ(input->GetActiveView()->GetTextForeColor(), red);
	EXPECT_EQ(input->GetActiveView()->GetTextBackColor(), blue);
	// A font theme replaces the font's style sheet.
	input->SetFontValue(2);
	const ObjectDescriptionRecord* record = input->GetRecord();
	ASSERT_TRUE(record && record->fParts && record->fParts->fFontSpec);
	EXPECT_EQ(record->fParts->fFontSpec->fTheme, 2);
	EXPECT_EQ(record->fParts->fFontSpec->fStyleSheet, -1);
}

TEST_F(TextInputDrawingTest, AListRowShowsTheFirst1024CharactersOrTheStyledRunsThroughTheView)
{
	std::string longText;
	for (int i = 0; i < 2000; ++i)
		longText += char('a' + i % 26);
	std::unique_ptr<VFormObject_TextEdit> row = BoundInput("L", longText.c_str());
	VStyledTextEditView resident;
	VRecordingGraphicContext recording;
	row->PaintResidentView(recording, resident);
	std::vector<std::string> texts;
	for (const VDrawCall& call : recording.GetCalls())
		if (call.fOperation == "DrawText")
			texts.push_back(call.fText);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0], longText.substr(0, 1024));
	// Aligned right, the whole text (its end shows).
	std::unique_ptr<VFormObject_TextEdit> right = BoundInput("R", longText.c_str());
	recording.ClearCalls();
	right->PaintResidentView(recording, resident);
	texts.clear();
	for (const VDrawCall& call : recording.GetCalls())
		if (call.fOperation == "DrawText")
			texts.push_back(call.fText);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].size(), 2000u);
	// The styled kind goes through the view with its runs.
	fSource.Adopt(new VDataSource_value(fCell.Get(), true, VDataSource::kConvert));
	ASSERT_EQ(fSource->SetString(VString(R"(<span style="font-weight:bold">Bold</span> text)")), 0);
	fSource->Retain();
	auto styled = std::make_unique<VFormObject_TextEdit_MultiStyle>(&fContext, Input("S")->GetDescription(), 1, fSource.Get());
	VStyledTextEditView styledRow;
	recording.ClearCalls();
	styled->PaintResidentView(recording, styledRow);
	EXPECT_TRUE(styledRow.IsStyled());
	EXPECT_EQ(styledRow.GetText(), "Bold text");
	ASSERT_FALSE(styledRow.GetStyleRuns().empty());
	EXPECT_TRUE(styledRow.GetStyleRuns().front().fStyle.fBold.value_or(false));
}
