// A list box font naming a style sheet, completed through the grid view's controller: what the
// style sheet gives where the font differs, the face bits it lacks, and nothing for a font
// without a style sheet or a controller that knows no style sheets.

#include "forms/listbox/gridview/VGridView.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Answers for style sheet 3 only: "DejaVu Serif" 18, bold and underlined.
class StyleSheetController : public IGridViewController {
public:
	int fAsked = 0;
	int32_t ResolveStyleSheetFont(const VGridFont& inFont, VString& outName, double& outSize, int32_t& outFace) override
	{
		++fAsked;
		if (inFont.GetStyleSheet() != 3)
			return kGridAnswerRefused;
		outName = "DejaVu Serif";
		outSize = 18;
		outFace = VGridFont::kBold | VGridFont::kUnderline;
		return kGridAnswerHandled;
	}
};

VGridFont MakeFont(int16_t inStyleSheet, const char* inName, int16_t inSize, int32_t inFace)
{
	VGridFont font;
	font.SetStyleSheet(inStyleSheet);
	font.SetName(VString(inName));
	font.SetSize(inSize);
	font.SetFace(inFace);
	return font;
}

TEST(GridStyleSheetFontTest, AStyleSheetFillsWhatTheFontLacks)
{
	const struct {
		const char* fCase;
		VGridFont fFont;
		uint32_t fMask;
		const char* fName;
		int16_t fSize;
		int32_t fFace;
	} cases[] = {
		{ "no style sheet", MakeFont(VGridFont::kNoStyleSheet, "DejaVu Sans", 12, 0), 0, "DejaVu Sans", 12, 0 },
		{ "a style sheet the controller refuses", MakeFont(7, "DejaVu Sans", 12, 0), 0, "DejaVu Sans", 12, 0 },
		{ "everything taken", MakeFont(3, "", -1, 0), VGridFont::kCopyName | VGridFont::kCopySize | VGridFont::kCopyBold | VGridFont::kCopyUnderline, "DejaVu Serif", 18,
			VGridFont::kBold | VGridFont::kUnderline },
		{ "italic kept, bold already there", MakeFont(3, "DejaVu Serif", 18, VGridFont::kItalic | VGridFont::kBold), VGridFont::kCopyUnderline, "DejaVu Serif", 18,
			VGridFont::kItalic | VGridFont::kBold | VGridFont::kUnderline },
		{ "only the size differs", MakeFont(3, "DejaVu Serif", 11, VGridFont::kBold | VGridFont::kUnderline), VGridFont::kCopySize, "DejaVu Serif", 18,
			VGridFont::kBold | VGridFont::kUnderline },
	};
	for (const auto& test : cases) {
		StyleSheetController controller;
		VGridView grid(nullptr, &controller, 0);
		VGridFont font = test.fFont;
		EXPECT_EQ(grid.ApplyControllerFontInfo(font), test.fMask) << test.fCase;
		EXPECT_EQ(font.GetName().ToUTF8(), test.fName) << test.fCase;
		EXPECT_EQ(font.GetSize(), test.fSize) << test.fCase;
		EXPECT_EQ(font.GetFace(), test.fFace) << test.fCase;
		EXPECT_EQ(font.GetStyleSheet(), test.fFont.GetStyleSheet()) << test.fCase;
		EXPECT_EQ(controller.fAsked, test.fFont.GetStyleSheet() == VGridFont::kNoStyleSheet ? 0 : 1) << test.fCase;
	}
}

TEST(GridStyleSheetFontTest, WithoutAControllerNothingIsFilled)
{
	VGridView grid(nullptr, nullptr, 0);
	VGridFont font = MakeFont(3, "", -1, 0);
	EXPECT_EQ(grid.ApplyControllerFontInfo(font), 0u);
	EXPECT_TRUE(font.GetName().IsEmpty());
	EXPECT_EQ(font.GetSize(), -1);
}

} // namespace
