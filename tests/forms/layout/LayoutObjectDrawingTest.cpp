// Layout objects drawn: fonts, colours on a context, heights snapped to lines, the texts an
// object lists, its document's view, heights fitted, and the in-place editor.

#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/VEditInPlace.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"
#include "widgets/painters/VIObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

std::unique_ptr<LayoutObject> Make(const char (&inCode)[5], const MacRect& inRect)
{
	auto object = NewLayoutObjectForChunk(MakeIFFID(inCode));
	object->SetRect(inRect);
	return object;
}

VLayoutObjectFontSpec& FontOf(LayoutObject& inObject)
{
	return static_cast<EditableObject&>(inObject).GetFontSpec();
}

TEST(LayoutObjectFonts, OwnThemeAndStandardFonts)
{
	auto field = Make("FILD", MacRect{ 0, 0, 20, 100 });
	VLayoutObjectFontSpec& font = FontOf(*field);
	font.SetFont(0);
	font.fStyleSheet = -1;
	font.fName = VString("DejaVu Serif");
	font.fSize = 14;
	font.fFace = 1; // bold
	VFont own = field->GetFont(0);
	EXPECT_EQ(own.GetFamily().ToUTF8(), "DejaVu Serif");
	EXPECT_EQ(own.GetSize(), 14);
	EXPECT_EQ(own.GetStyle() & kFontBold, kFontBold);
	// A zoom other than 0 scales the size.
	EXPECT_EQ(field->GetFont(2).GetSize(), 28);

	// A theme: the theme font, with the described face added.
	font.SetFont(1);
	const VFont theme = field->GetThemeFont(0);
	VFont themed = field->GetFont(0);
	EXPECT_EQ(themed.GetFamily(), theme.GetFamily());
	EXPECT_EQ(themed.GetSize(), theme.GetSize());
	EXPECT_EQ(themed.GetStyle() & kFontBold, kFontBold);
	EXPECT_EQ(field->GetThemeFont(2).GetSize(), theme.GetSize() * 2);

	// No font of its own: the standard font.
	auto rect = Make("RECT", MacRect{ 0, 0, 20, 100 });
	EXPECT_EQ(rect->FindFontSpec(), nullptr);
	EXPECT_EQ(rect->GetFont(3), VFont::RetainStdFont(2));

	// The line height: 12 without a context, else the theme font's height rounded up plus 1.
	EXPECT_EQ(rect->GetLineHeight(nullptr), 12);
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_TRUE(context);
	EXPECT_EQ(rect->GetLineHeight(context.get()), int16_t(std::ceil(rect->GetThemeFont(0).GetLineHeight()) + 1));

	// A font number, size and Mac face on a context; number 0 names the standard font.
	LayoutObject::ApplyFontToContext(*context, 0, 10, 2, false);
	EXPECT_EQ(context->GetFont().GetFamily(), VFont::RetainStdFont(2).GetFamily());
	EXPECT_EQ(context->GetFont().GetSize(), 10);
	EXPECT_EQ(context->GetFont().GetStyle() & kFontItalic, kFontItalic);
}

TEST(LayoutObjectColours, AppliedThroughThePainterAndRestored)
{
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_TRUE(context);
	const VColor red = VColor::FromRGB(0xFF0000), blue = VColor::FromRGB(0x0000FF);
	context->SetLineColor(kBlackColor);
	context->SetFillColor(kWhiteColor);

	auto rect = Make("RECT", MacRect{ 0, 0, 20, 100 });
	auto& drawing = static_cast<DrawingObject&>(*rect).GetDrawingSpec();
	drawing.SetLineColor(VQzColor(kColorCodePlain, red));
	drawing.SetFillColor(VQzColor(kColorCodePlain, blue));
	rect->ApplyDrawingColours(*context);
	EXPECT_EQ(context->GetLineColor(), red);
	EXPECT_EQ(context->GetFillColor(), blue);
	rect->RestoreDrawingContext(*context);
	EXPECT_EQ(context->GetLineColor(), kBlackColor);
	EXPECT_EQ(context->GetFillColor(), kWhiteColor);

	// A variable object's colours come from its paint description: its text colour too.
	auto variable = Make("VAR ", MacRect{ 0, 0, 20, 100 });
	ASSERT_TRUE(variable->IsVarObject());
	context->SetTextColor(red);
	variable->ApplyDrawingColours(*context);
	EXPECT_EQ(context->GetLineColor(), kBlackColor);
	EXPECT_EQ(context->GetTextColor(), kBlackColor);
	EXPECT_EQ(context->GetFillColor(), kWhiteColor);
	variable->RestoreDrawingContext(*context);
	EXPECT_EQ(context->GetTextColor(), red);

	// The paint description: the rectangle, the border, the editor flag.
	VIObj info;
	rect->SetBorderStyle(3);
	const VString title("OK");
	rect->FillDrawInfo(info, 2, nullptr, 7, &title);
	EXPECT_EQ(info.fTop, 0);
	EXPECT_EQ(info.fRight, 100);
	EXPECT_EQ(info.fBorderStyle, 3);
	EXPECT_EQ(info.fEditorFlag, 1);
	EXPECT_EQ(info.fMouseState, 2);
	EXPECT_EQ(info.fValue, 7);
	EXPECT_EQ(info.fTitle.ToUTF8(), "OK");
	EXPECT_EQ(info.fBackColor.GetColor(), blue);

	EXPECT_FALSE(info.fHasFont);
	EditableObject::SetDrawInfoFont(info, VString("Lato"), 13, 2);
	EXPECT_TRUE(info.fHasFont);
	EXPECT_EQ(info.fFontName.ToUTF8(), "Lato");
	EXPECT_EQ(info.fFontSize, 13);
	EXPECT_EQ(info.fFontFace, 2);
}

TEST(LayoutObjectHeights, SnappedToWholeLines)
{
	const VFont font = VFont::RetainStdFont(2);
	const double line = std::ceil(font.GetLineHeight());
	const struct {
		double fHeight;
		int32_t fLines;
	} kCases[] = { { 0, 1 }, { 1, 1 }, { 1.5, 1 }, { 2.2, 2 }, { 3.9, 3 } };
	for (const auto& test : kCases) {
		for (bool wrap : { false, true }) {
			int16_t height = int16_t(test.fHeight * line);
			LayoutObject::SnapHeightToLines(font, height, line, wrap);
			// The lines asked for fit, and not one more.
			EXPECT_GE(height, int16_t(std::ceil(test.fLines * line))) << test.fHeight;
			EXPECT_LT(height, int16_t((test.fLines + 1) * line)) << test.fHeight;
		}
	}
	// A line height of 0 leaves the height.
	int16_t height = 33;
	LayoutObject::SnapHeightToLines(font, height, 0, false);
	EXPECT_EQ(height, 33);
}

TEST(LayoutObjectDocument, DisplayTextsViewAndFittedHeight)
{
	VLayoutDocument document(nullptr, 0);
	auto object = Make("RECT", MacRect{ 10, 10, 10, 40 });
	object->SetDocument(&document);
	std::vector<VString> texts{ VString("stale") };
	object->ListDisplayTexts(texts);
	EXPECT_TRUE(texts.empty()); // no name, no display text

	object->SetName(VString("Box"));
	object->ListDisplayTexts(texts);
	EXPECT_TRUE(texts.empty());
	document.SetDisplayText(VString("Entry"));
	object->ListDisplayTexts(texts);
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[1].ToUTF8(), "Entry");
	document.SetTableName(VString("People"));
	object->ListDisplayTexts(texts);
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_EQ(texts[0].ToUTF8(), "Box");
	EXPECT_EQ(texts[2].ToUTF8(), "People");

	EXPECT_EQ(object->GetDocumentView(), nullptr);
	{
		VLayoutDocumentView view(&document);
		document.SetView(&view);
		EXPECT_EQ(object->GetDocumentView(), &view);
	}
	// The view's end leaves the document without a view.
	EXPECT_EQ(document.GetView(), nullptr);
	EXPECT_EQ(object->GetDocumentView(), nullptr);
	auto orphan = Make("RECT", MacRect{});
	EXPECT_EQ(orphan->GetDocumentView(), nullptr);

	// A height of 0 fits to 1; the width is not applied.
	object->FitHeight(false);
	EXPECT_EQ(object->GetRect(), (MacRect{ 10, 10, 11, 40 }));
	auto flat = Make("RECT", MacRect{ 5, 20, 5, 20 });
	flat->FitHeight(true);
	EXPECT_EQ(flat->GetRect(), (MacRect{ 5, 20, 6, 20 }));

	// A theme set on a field fits the height.
	auto field = Make("FILD", MacRect{ 0, 0, 0, 50 });
	static_cast<EditableObject&>(*field).SetFontTheme(2);
	EXPECT_EQ(FontOf(*field).fTheme, 2);
	EXPECT_EQ(field->GetRect(), (MacRect{ 0, 0, 1, 50 }));
}

TEST(EditInPlace, MaximumSizeKeysAndText)
{
	VEditInPlace editor(nullptr, VRect{ 10, 20, 210, 60 }, VString("abc"), false);
	EXPECT_EQ(editor.GetMaxWidth(), 0x7FFF);
	EXPECT_EQ(editor.GetMaxHeight(), 0x7FFF);
	EXPECT_EQ(editor.GetFlags(), 0);
	EXPECT_TRUE(editor.IsMultiLine()); // the default option word has bit 0
	EXPECT_FALSE(editor.IsAttached());
	EXPECT_EQ(editor.GetText().ToUTF8(), "abc");
	EXPECT_EQ(editor.GetWidth(), 200);
	EXPECT_EQ(editor.GetHeight(), 40);

	// Only what is past the maximum is taken off; a larger maximum changes nothing.
	editor.SetMaxSize(150, 100);
	EXPECT_EQ(editor.GetWidth(), 150);
	EXPECT_EQ(editor.GetHeight(), 40);
	editor.SetMaxSize(500, 30);
	EXPECT_EQ(editor.GetWidth(), 150);
	EXPECT_EQ(editor.GetHeight(), 30);
	EXPECT_EQ(editor.GetMaxWidth(), 500);
	EXPECT_EQ(editor.GetX(), 10);

	editor.SetSelection(3, 3);
	VKeyEvent typed;
	typed.fText = VString("d");
	EXPECT_TRUE(editor.DoKeyDown(typed));
	EXPECT_EQ(editor.GetText().ToUTF8(), "abcd");
	VKeyEvent left;
	left.fKeyCode = kFrameKeyLeft;
	EXPECT_TRUE(editor.DoKeyDown(left));
	VKeyEvent backspace;
	backspace.fKeyCode = kFrameKeyBackspace;
	EXPECT_TRUE(editor.DoKeyDown(backspace));
	EXPECT_EQ(editor.GetText().ToUTF8(), "abd");
	VKeyEvent selectAll;
	selectAll.fText = VString("a");
	selectAll.fModifiers = kControlKey;
	EXPECT_TRUE(editor.DoKeyDown(selectAll));
	sLONG start = -1, end = -1;
	editor.GetSelection(start, end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 3);
	EXPECT_FALSE(editor.DoKeyUp(typed));
	EXPECT_EQ(editor.GetText().ToUTF8(), "abd");
	// A key code the view has no key for is not handled.
	VKeyEvent enter;
	enter.fKeyCode = kFrameKeyEnter;
	EXPECT_FALSE(editor.DoKeyDown(enter));

	VEditInPlace single(nullptr, VRect{ 0, 0, 10, 10 }, VString(), false, 0x220E4080);
	EXPECT_FALSE(single.IsMultiLine());
}

// A text object that edits its text, centred both ways.
class EditedText : public LayoutObject {
public:
	EditedText() : LayoutObject(*FindLayoutObjectKind(MakeIFFID("RECT"))) {}
	void GetEditText(VString& outText) const override { outText = fText; }
	void GetEditAlignment(int16_t& outHorizontal, int16_t& outVertical) const override
	{
		outHorizontal = 11;
		outVertical = 11;
	}
	void GetEditRect(VRect& outRect, bool& outFinal) const override
	{
		LayoutObject::GetEditRect(outRect, outFinal);
		outFinal = fFinal;
	}
	bool IsMultiline() const override { return false; }
	VString fText;
	bool fFinal = false;
};

TEST(EditInPlace, OpenedOverTheObjectAndClosed)
{
	VLayoutDocument document(nullptr, 0);
	VLayoutDocumentView view(&document);
	document.SetView(&view);
	EditedText object;
	object.SetDocument(&document);
	object.SetRect(MacRect{ 0, 0, 100, 200 });
	object.fText = VString("Hello");
	ASSERT_TRUE(object.BeginEditInPlace());
	EXPECT_TRUE(object.IsEditingInPlace());
	EXPECT_FALSE(object.BeginEditInPlace()); // open already
	VEditInPlace* editor = object.GetEditView();
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(editor->GetText().ToUTF8(), "Hello");
	EXPECT_FALSE(editor->IsMultiLine());
	EXPECT_TRUE(editor->IsOnDuty());
	EXPECT_EQ(editor->GetAttachedFrame(), &view);
	// Centred on the text's size, both ways (the rectangle is not final).
	const VTextMetrics size = object.GetFont(1).MeasureText(VString("Hello"));
	EXPECT_NEAR(editor->GetX() + editor->GetWidth() / 2, 100, 1);
	EXPECT_NEAR(editor->GetWidth(), size.fWidth, 1);
	EXPECT_NEAR(editor->GetY() + editor->GetHeight() / 2, 50, 1);
	EXPECT_NEAR(editor->GetHeight(), size.fHeight, 1);
	EXPECT_EQ(editor->GetTextFont(), object.GetFont(0));

	object.EndEditInPlace(true);
	EXPECT_FALSE(object.IsEditingInPlace());
	EXPECT_EQ(object.GetEditView(), nullptr);
	object.EndEditInPlace(true); // nothing open: nothing done

	// A final rectangle keeps its height; an empty text is measured as "A".
	object.fFinal = true;
	object.fText = VString();
	ASSERT_TRUE(object.BeginEditInPlace());
	EXPECT_EQ(object.GetEditView()->GetY(), 0);
	EXPECT_EQ(object.GetEditView()->GetHeight(), 100);
	EXPECT_NEAR(object.GetEditView()->GetWidth(), object.GetFont(1).MeasureText(VString("A")).fWidth, 1);
	object.EndEditInPlace(false);
	document.SetView(nullptr);
}

TEST(EditInPlace, AFieldEditsItsDisplayFormat)
{
	auto field = Make("FILD", MacRect{ 0, 0, 20, 120 });
	auto& editable = static_cast<EditableObject&>(*field);
	editable.SetDisplayFormatText(VString("###"));
	EXPECT_TRUE(field->IsMultiline());
	int16_t horizontal = -1, vertical = -1;
	field->GetEditAlignment(horizontal, vertical);
	EXPECT_EQ(horizontal, 0);
	EXPECT_EQ(vertical, 8);

	ASSERT_TRUE(field->BeginEditInPlace());
	EXPECT_EQ(field->GetEditView()->GetText().ToUTF8(), "###");
	field->GetEditView()->SetText(VString("#,##0.00"));
	field->EndEditInPlace(false); // refused: the format stays
	EXPECT_EQ(editable.GetDisplayFormatText().ToUTF8(), "###");

	ASSERT_TRUE(field->BeginEditInPlace());
	field->GetEditView()->SetText(VString("#,##0.00"));
	field->EndEditInPlace(true);
	EXPECT_FALSE(field->IsEditingInPlace());
	EXPECT_EQ(editable.GetDisplayFormatText().ToUTF8(), "#,##0.00");
}

} // namespace
