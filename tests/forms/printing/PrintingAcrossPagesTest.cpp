// Objects that take the height of their content, printed across pages: the parts cut at whole
// lines, the page breaks between them, the neighbours beside each line, the border around each
// part, pictures in 16-unit slices, and the detail's height with such objects.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/printing/VPrintingFormContext.h"
#include "language/datasources/VDataSource_null.h"
#include "language/datasources/VDataSource_value.h"
#include "values/LanguageConversions.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"
#include "platform/scribe/VDocText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The printable area lies kMargin below the paper's top, so that a border reaching above a
// part at its top still shows.
constexpr int32_t kPageWidth = 400, kPageHeight = 200, kMargin = 10;
const VColor kRed = VColor::FromRGB(0xFF0000);
const VColor kGreen = VColor::FromRGB(0x00A000);

// Pages drawn on images; a page break notes the position it came at and begins the next page
// at its top.
class PagesRun : public VPrintRunState {
public:
	explicit PagesRun(VPrintingFormContext& ioForm)
		: fForm(ioForm)
	{
		fPrintable = MacRect{ int16_t(kMargin), 0, int16_t(kMargin + kPageHeight), int16_t(kPageWidth) };
		fPageHeight = kPageHeight;
		NewPage();
	}
	~PagesRun() override { fForm.ReleaseDrawingContext(); }
	void PrintPageBreak() override
	{
		fBreaks.push_back(fPosition);
		fPosition = 0;
		NewPage();
	}
	bool IsCancelled() const override { return false; }
	bool HasRoomToGain() const override { return fPosition > 0; }
	void UpdateProgress() override { fProgress.push_back(fPosition); }

	// Whether a pixel of the colour (or without one, of anything but white) lies in the rows
	// (from the printable area's top).
	bool RowsHold(size_t inPage, int32_t inLeft, int32_t inRight, int32_t inTop, int32_t inBottom, const VColor* inColor) const
	{
		for (int32_t y = std::max(inTop + kMargin, 0); y < std::min(inBottom + kMargin, kPageHeight + 2 * kMargin); ++y)
			for (int32_t x = inLeft; x < inRight; ++x) {
				const VColor pixel = fPages[inPage]->GetPixel(x, y);
				if (inColor ? pixel == *inColor : pixel != kWhiteColor)
					return true;
			}
		return false;
	}

	// The right end of the ink in the rows (from the printable area's top); -1 for none.
	int32_t RightmostInk(size_t inPage, int32_t inTop, int32_t inBottom) const
	{
		for (int32_t x = kPageWidth - 1; x >= 0; --x)
			if (RowsHold(inPage, x, x + 1, inTop, inBottom, nullptr))
				return x;
		return -1;
	}

	std::vector<int32_t> fBreaks, fProgress;
	std::vector<VRefPtr<VImage>> fPages;

private:
	void NewPage()
	{
		fForm.ReleaseDrawingContext();
		fPages.push_back(VImage::Create(kPageWidth, kPageHeight + 2 * kMargin));
		fPages.back()->Fill(kWhiteColor);
		fContexts.push_back(std::make_unique<VImageGraphicContext>(*fPages.back()));
		fForm.SetDrawingContext(fContexts.back().get());
	}

	VPrintingFormContext& fForm;
	std::vector<std::unique_ptr<VImageGraphicContext>> fContexts;
};

// A source that holds a picture of one colour.
class PictureSource final : public VDataSource_null {
public:
	PictureSource(sLONG inWidth, sLONG inHeight)
	{
		VRefPtr<VImage> image = VImage::CreateFilled(inWidth, inHeight, kGreen);
		if (image)
			(void)fPicture.SetImage(*image, VPictureCodec::GetPNGCodec());
	}
	uBYTE GetKind(int16_t*) override { return lkPicture; }
	int32_t GetPicture(VPicture& outPicture) override
	{
		outPicture = fPicture;
		return 0;
	}

private:
	VPicture fPicture;
};

// What a styled-document area's variable holds: an object over a document.
class DocumentHolder final : public IJSONObject, public IDocTextHolder {
public:
	VDocText& GetDocText() override { return fDocument; }
	IDocTextView* GetView() const override { return fView; }
	void AttachView(IDocTextView* inView) override { fView = inView; }
	void DetachView(const IDocTextView* inView) override
	{
		if (fView == inView)
			fView = nullptr;
	}
	VDocText fDocument;
	IDocTextView* fView = nullptr;
};

// A detail 0-60 holding the variable-height input "notes" at 10-24 (x 10-210), framed or not,
// a red neighbour beside it from 10 to 50 (x 230-250), the variable-height picture "photo" at
// 30-50 (x 260-360), and a fixed input below the notes.
class AcrossPagesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		Load("none");
	}
	void TearDown() override
	{
		fRun.reset();
		fForm.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// inMore: more objects, each after a comma.
	void Load(const std::string& inBorder, const std::string& inMore = "")
	{
		const std::string form = R"({"markerHeader": 0, "markerBody": 60, "markerBreak": 60, "markerFooter": 60,
			"pages": [{"objects": {}}, {"objects": {
			"notes": {"type": "input", "left": 10, "top": 10, "width": 200, "height": 14, "printFrame": "variable", "borderStyle": ")" + inBorder + R"(",
				"fill": "transparent"},
			"side": {"type": "rectangle", "left": 230, "top": 10, "width": 20, "height": 40, "fill": "#FF0000", "stroke": "transparent"},
			"photo": {"type": "input", "dataSourceTypeHint": "picture", "left": 260, "top": 30, "width": 100, "height": 20, "printFrame": "variable"},
			"fixed": {"type": "input", "left": 10, "top": 40, "width": 100, "height": 14})" + inMore + "}}]}";
		LoadDescription(form);
	}
	// The form of the description in a printing context, and a run over new pages.
	void LoadDescription(const std::string& inForm)
	{
		fRun.reset();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(inForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		fForm = std::make_unique<VPrintingFormContext>(nullptr, nullptr, nullptr);
		fForm->LoadForm(*fInfo, VString(), true, false, 0);
		ASSERT_TRUE(fForm->HasForm());
		fRun = std::make_unique<PagesRun>(*fForm);
	}
	VFormObject& Object(const char* inName) { return *fForm->FindReferencedFormObject(VString(inName)); }
	// The notes show the text.
	void SetNotes(const char* inText)
	{
		fCell = std::make_unique<StLanguageValue>();
		SetLanguageValueFromString(VString(inText), fCell->Get());
		VRefPtr<VDataSource> source(new VDataSource_value(fCell->Get(), false, 0), false);
		Object("notes").SetDataSource(source.Get());
	}
	// The measured line height of the notes, and their whole height.
	int32_t Measure(double& outLine)
	{
		bool picture = true;
		const int32_t height = fForm->MeasureObjectHeight(Object("notes"), *fRun, picture, false, 0);
		EXPECT_FALSE(picture);
		outLine = fRun->fLineHeight;
		return height;
	}

	// The styled-document area shows a document of the text.
	void SetDocument(const char* inArea, const std::u16string& inText)
	{
		VRefPtr<DocumentHolder> holder(new DocumentHolder, false);
		holder->fDocument.ReplaceText(0, 0, VString(std::u16string_view(inText)));
		VRefPtr<VJSONObject> object(new VJSONObject(holder.Get()), false);
		fCell = std::make_unique<StLanguageValue>();
		fCell->Get().fKind = lkObject;
		fCell->Get().fMode = 0;
		SetCellReference(fCell->Get(), RetainRefCountable(object.Get()));
		VRefPtr<VDataSource> source(new VDataSource_value(fCell->Get(), false, 0), false);
		Object(inArea).SetDataSource(source.Get());
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VPrintingFormContext> fForm;
	std::unique_ptr<PagesRun> fRun;
	std::unique_ptr<StLanguageValue> fCell;
};

TEST(RepeatOffset, TheMiddleSliceRepeatsOnlyWhenTheObjectHasOne)
{
	const struct {
		int32_t fHeight, fLine, fOffset;
	} cases[] = { { 10, 12, 0 }, { 15, 12, 0 }, { 16, 12, 12 }, { 40, 16, 16 }, { 20, 16, 16 }, { 19, 16, 0 }, { 30, 0, 0 } };
	for (const auto& c : cases)
		EXPECT_EQ(ComputeRepeatOffset(c.fHeight, c.fLine), c.fOffset) << c.fHeight << " high, lines of " << c.fLine;
}

// The text's top margin in its frame; the bottom margin is as wide.
constexpr double kTextMargin = 2;

TEST_F(AcrossPagesTest, TextIsMeasuredInWholeLines)
{
	SetNotes("one\rtwo\rthree");
	double line = 0;
	const int32_t whole = Measure(line);
	ASSERT_GT(line, 4);
	EXPECT_EQ(fRun->fLineUnit, int16_t(std::lround(line)));
	EXPECT_NEAR(whole, 3 * line + 2 * kTextMargin, 1.0);
	bool picture = false;
	const struct {
		double fLimitInLines;
		double fHeight; // in lines past the top margin; -1 none, 9 the whole text
	} limits[] = { { 0.5, -1 }, { 0.95, -1 }, { 1, 1 }, { 1.7, 1 }, { 2.95, 2 }, { 3, 9 }, { 10, 9 } };
	for (const auto& l : limits) {
		// A limit of whole units: at or past a line's end for whole lines, before it for parts.
		const double end = kTextMargin + l.fLimitInLines * line;
		const int32_t limit = int32_t(l.fLimitInLines == std::floor(l.fLimitInLines) ? std::ceil(end) : std::floor(end));
		const double expected = l.fHeight < 0 ? 0 : l.fHeight > 3 ? whole : kTextMargin + l.fHeight * line;
		EXPECT_NEAR(fForm->MeasureObjectHeight(Object("notes"), *fRun, picture, true, limit), expected, 1.0) << l.fLimitInLines << " lines of room";
	}
	SetNotes("");
	EXPECT_EQ(Measure(line), 0);
}

TEST_F(AcrossPagesTest, ThreeLinesWithRoomForOnePrintOneThenTwoOnTheNextPage)
{
	SetNotes("one\rtwo\rthree");
	double line = 0;
	const int32_t whole = Measure(line);
	const int32_t unit = int32_t(std::lround(line));
	const int32_t start = kPageHeight - int32_t(kTextMargin + line * 5 / 3); // 20 units left for lines of 12
	fRun->fPosition = start;
	fForm->PrintTextAcrossPages(Object("notes"), *fRun);
	ASSERT_EQ(fRun->fBreaks.size(), 1u);
	EXPECT_NEAR(fRun->fBreaks[0], start + kTextMargin + line, 1.0) << "one line on the first page";
	EXPECT_EQ(fRun->fBreaks[0] - start + fRun->fPosition, whole) << "two on the next, nothing lost or twice";
	EXPECT_EQ(Object("notes").GetRect(), (MacRect{ 10, 10, 24, 210 })) << "the rectangle comes back";
	// The text's ink on each page lies in its part; the neighbour repeats beside each line.
	EXPECT_TRUE(fRun->RowsHold(0, 10, 210, start, start + unit, nullptr));
	EXPECT_FALSE(fRun->RowsHold(0, 0, kPageWidth, start + unit + 3, kPageHeight, nullptr)) << "nothing below the first part";
	EXPECT_TRUE(fRun->RowsHold(0, 230, 250, start, start + unit, &kRed));
	EXPECT_TRUE(fRun->RowsHold(1, 10, 210, 0, unit, nullptr));
	EXPECT_TRUE(fRun->RowsHold(1, 10, 210, unit, 2 * unit, nullptr));
	EXPECT_TRUE(fRun->RowsHold(1, 230, 250, 1, unit - 1, &kRed));
	EXPECT_TRUE(fRun->RowsHold(1, 230, 250, unit + 1, 2 * unit - 1, &kRed));
	EXPECT_FALSE(fRun->RowsHold(1, 0, kPageWidth, 2 * unit + 3, kPageHeight, nullptr)) << "nothing below the second part";
}

TEST_F(AcrossPagesTest, PartsFollowTheRoomLeft)
{
	SetNotes("one\rtwo\rthree");
	double line = 0;
	const int32_t whole = Measure(line);
	const struct {
		const char* fWhat;
		int32_t fStart;
		size_t fBreaks;
		int32_t fEnd;
	} cases[] = {
		{ "all of it fits", 100, 0, 100 + whole },
		{ "not one line fits: a page first", kPageHeight - int32_t(line / 2), 1, whole },
		{ "it fits to the point", kPageHeight - whole, 0, kPageHeight },
	};
	for (const auto& c : cases) {
		Load("none");
		SetNotes("one\rtwo\rthree");
		fRun->fPosition = c.fStart;
		fForm->PrintTextAcrossPages(Object("notes"), *fRun);
		EXPECT_EQ(fRun->fBreaks.size(), c.fBreaks) << c.fWhat;
		EXPECT_EQ(fRun->fPosition, c.fEnd) << c.fWhat;
	}
}

TEST_F(AcrossPagesTest, TextLongerThanAPageNeverBreaksWithoutProgress)
{
	// Lines taller than the room of an empty page: the text prints cut at the page bottom
	// and the run goes on.
	std::string text;
	for (int n = 0; n < 40; ++n)
		text += "line " + std::to_string(n) + "\r";
	SetNotes(text.c_str());
	fRun->fReservedBottom = kPageHeight; // no room on any page
	fRun->fPosition = 0;
	fForm->PrintTextAcrossPages(Object("notes"), *fRun);
	EXPECT_TRUE(fRun->fBreaks.empty());
	EXPECT_EQ(fRun->fPosition, kPageHeight);
	// With room, it spans pages of whole lines, each page filled to within a line of its
	// end, nothing lost or printed twice.
	Load("none");
	SetNotes(text.c_str());
	double line = 0;
	const int32_t whole = Measure(line);
	fForm->PrintTextAcrossPages(Object("notes"), *fRun);
	EXPECT_GE(fRun->fBreaks.size(), 2u);
	int32_t printed = fRun->fPosition;
	for (int32_t at : fRun->fBreaks) {
		EXPECT_GT(at, kPageHeight - line);
		EXPECT_LE(at, kPageHeight);
		printed += at;
	}
	EXPECT_EQ(printed, whole);
	EXPECT_GT(whole, kPageHeight);
}

TEST_F(AcrossPagesTest, EachPartOfAFramedTextHasAWholeBorder)
{
	for (const char* border : { "solid", "none" }) {
		Load(border);
		SetNotes("one\rtwo\rthree");
		double line = 0;
		(void)Measure(line);
		const int32_t unit = int32_t(std::lround(line));
		const int32_t start = kPageHeight - int32_t(kTextMargin + line * 5 / 3);
		fRun->fPosition = start;
		const sLONG style = Object("notes").GetBorderStyle();
		fForm->PrintTextAcrossPages(Object("notes"), *fRun);
		ASSERT_EQ(fRun->fBreaks.size(), 1u) << border;
		EXPECT_EQ(Object("notes").GetBorderStyle(), style) << border << ": the style comes back";
		// Past the text's end (x 150-170) only a border draws: the top and bottom edges of each
		// part, on both pages.
		const bool framed = std::string(border) == "solid";
		EXPECT_EQ(fRun->RowsHold(0, 150, 170, start - 1, start + 2, nullptr), framed) << border << ": top of the first part";
		EXPECT_EQ(fRun->RowsHold(0, 150, 170, start + unit - 1, start + unit + 3, nullptr), framed) << border << ": bottom of the first part";
		EXPECT_EQ(fRun->RowsHold(1, 150, 170, -2, 2, nullptr), framed) << border << ": top of the second part";
		EXPECT_EQ(fRun->RowsHold(1, 150, 170, 2 * unit - 1, 2 * unit + 3, nullptr), framed) << border << ": bottom of the second part";
		EXPECT_FALSE(fRun->RowsHold(1, 150, 170, 4, 2 * unit - 4, nullptr)) << border << ": nothing inside";
	}
}

TEST_F(AcrossPagesTest, APictureTallerThanTheRoomPrintsInSlicesOverTwoPages)
{
	VRefPtr<PictureSource> source(new PictureSource(100, 50), false);
	Object("photo").SetDataSource(source.Get());
	bool picture = false;
	EXPECT_EQ(fForm->MeasureObjectHeight(Object("photo"), *fRun, picture, false, 0), 50);
	EXPECT_TRUE(picture);
	EXPECT_EQ(fRun->fLineUnit, 16);
	fRun->fPosition = kPageHeight - 20;
	fForm->PrintTextAcrossPages(Object("photo"), *fRun);
	ASSERT_EQ(fRun->fBreaks.size(), 1u);
	EXPECT_EQ(fRun->fBreaks[0], kPageHeight - 4) << "one slice of 16 on the first page";
	EXPECT_EQ(fRun->fPosition, 34) << "the rest on the next";
	EXPECT_TRUE(fRun->RowsHold(0, 260, 360, kPageHeight - 20, kPageHeight - 4, &kGreen));
	EXPECT_FALSE(fRun->RowsHold(0, 260, 360, kPageHeight - 4, kPageHeight, &kGreen));
	EXPECT_TRUE(fRun->RowsHold(1, 260, 360, 0, 34, &kGreen));
	EXPECT_FALSE(fRun->RowsHold(1, 260, 360, 34, kPageHeight, &kGreen));
}

TEST_F(AcrossPagesTest, TheDetailIsCutAtItsVariableObjects)
{
	const std::vector<VVariableObject> objects = fForm->CollectVariableObjects(0);
	ASSERT_EQ(objects.size(), 3u) << "the notes, the photo and the closing entry; the fixed input is not among them";
	EXPECT_EQ(objects[0].fObject, &Object("notes"));
	EXPECT_EQ(objects[0].fTop, 10);
	EXPECT_EQ(objects[0].fBottom, 23);
	EXPECT_EQ(objects[1].fObject, &Object("photo"));
	EXPECT_EQ(objects[1].fTop, 30);
	EXPECT_EQ(objects[2].fObject, nullptr);
	EXPECT_EQ(objects[2].fTop, 60);
	// The bands about the objects (10 above, 6 between, 10 below) and the objects at their
	// content's height; empty, they keep their rows for the neighbours beside them.
	SetNotes("");
	EXPECT_EQ(fForm->ComputeDetailHeight(*fRun), 60);
	SetNotes("one\rtwo\rthree");
	double line = 0;
	const int32_t whole = Measure(line);
	EXPECT_EQ(fForm->ComputeDetailHeight(*fRun), 46 + whole);
	VRefPtr<PictureSource> source(new PictureSource(100, 50), false);
	Object("photo").SetDataSource(source.Get());
	EXPECT_EQ(fForm->ComputeDetailHeight(*fRun), 26 + whole + 50);
	// Without neighbours an empty object takes no room.
	Object("side").SetHidden(true);
	Object("fixed").SetHidden(true);
	SetNotes("");
	EXPECT_EQ(fForm->ComputeDetailHeight(*fRun), 26 + 50);
}

// Two styled-document areas beside the notes' column: "doc" takes the height of its text,
// "still" keeps its frame.
const std::string kDocumentAreas = R"(,
	"doc": {"type": "quillon", "left": 10, "top": 100, "width": 380, "height": 14, "printFrame": "variable"},
	"still": {"type": "quillon", "left": 10, "top": 120, "width": 380, "height": 14, "printFrame": "fixed"})";

// Lines "W", "WW", ... of growing width: the ink of a row tells which line printed there.
std::u16string GrowingLines(int inCount)
{
	std::u16string text;
	for (int n = 1; n <= inCount; ++n)
		text += std::u16string(size_t(n), u'W') + (n < inCount ? u"\r" : u"");
	return text;
}

TEST_F(AcrossPagesTest, AStyledDocumentAreaTakesTheHeightOfItsTextInWholeLines)
{
	Load("none", kDocumentAreas);
	EXPECT_TRUE(IsVariableHeightObject(Object("doc")));
	EXPECT_FALSE(IsVariableHeightObject(Object("still"))) << "a fixed frame prints as the form has it";
	bool picture = true;
	EXPECT_EQ(fForm->MeasureObjectHeight(Object("doc"), *fRun, picture, false, 0), 0) << "no document";
	SetDocument("doc", GrowingLines(3));
	const int32_t whole = fForm->MeasureObjectHeight(Object("doc"), *fRun, picture, false, 0);
	EXPECT_FALSE(picture);
	const double line = fRun->fLineHeight;
	ASSERT_GT(line, 4);
	EXPECT_NEAR(whole, 3 * line, 1.0) << "the text's lines, not a page";
	const struct {
		double fLimitInLines;
		int fLines; // 9: the whole text
	} limits[] = { { 0.5, 0 }, { 1, 1 }, { 1.7, 1 }, { 2.9, 2 }, { 3, 9 }, { 10, 9 } };
	for (const auto& l : limits) {
		// At or past a line's end for whole lines, before it for parts.
		const double end = l.fLimitInLines * line;
		const int32_t limit = int32_t(l.fLimitInLines == std::floor(l.fLimitInLines) ? std::ceil(end) : std::floor(end));
		const double expected = l.fLines > 3 ? whole : l.fLines * line;
		EXPECT_NEAR(fForm->MeasureObjectHeight(Object("doc"), *fRun, picture, true, limit), expected, 1.0) << l.fLimitInLines << " lines of room";
	}
}

TEST_F(AcrossPagesTest, AStyledDocumentAreaContinuesOnTheNextPageWithItsNextLine)
{
	Load("none", kDocumentAreas);
	SetDocument("doc", GrowingLines(30));
	bool picture = false;
	const int32_t whole = fForm->MeasureObjectHeight(Object("doc"), *fRun, picture, false, 0);
	const int32_t unit = fRun->fLineUnit;
	ASSERT_GT(whole, 2 * kPageHeight);
	// The lines that fit on the first page end where its part ends.
	const int32_t firstPart = fForm->MeasureObjectHeight(Object("doc"), *fRun, picture, true, kPageHeight);
	fRun->fPosition = 0;
	fForm->PrintTextAcrossPages(Object("doc"), *fRun);
	ASSERT_GE(fRun->fBreaks.size(), 2u);
	EXPECT_EQ(fRun->fBreaks[0], firstPart);
	int32_t printed = fRun->fPosition;
	for (int32_t at : fRun->fBreaks) {
		EXPECT_GT(at, kPageHeight - unit - 1) << "each page filled to within a line";
		EXPECT_LE(at, kPageHeight);
		printed += at;
	}
	EXPECT_EQ(printed, whole) << "nothing lost or printed twice";
	EXPECT_EQ(Object("doc").GetRect(), (MacRect{ 100, 10, 114, 390 })) << "the rectangle comes back";
	// Each page begins with the line after the last one of the page before: the lines grow,
	// so its first row is wider than that last one.
	const int32_t lastOnFirst = fRun->fBreaks[0] - unit;
	EXPECT_LT(fRun->RightmostInk(0, 0, unit), fRun->RightmostInk(0, unit, 2 * unit)) << "line 1, then line 2";
	EXPECT_LT(fRun->RightmostInk(0, lastOnFirst, fRun->fBreaks[0]), fRun->RightmostInk(1, 0, unit)) << "page 2 goes on";
	EXPECT_GT(fRun->RightmostInk(0, lastOnFirst, fRun->fBreaks[0]), fRun->RightmostInk(0, unit, 2 * unit));
	EXPECT_EQ(fRun->RightmostInk(1, fRun->fBreaks[1] + 1, kPageHeight), -1) << "nothing below the second page's part";
}

} // namespace

namespace {

const VColor kBlue = VColor::FromRGB(0x0000FF);

// A plug-in for the areas of a form being printed: it takes its content's height when asked
// to (fVariable), has fTotal units to print, fills each part it is given in blue and counts it
// printed (nothing when stuck); an update fills the area in blue too.
class PrintingAreas final : public VNoFormPluginAreas {
public:
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override
	{
		switch (ioEvent.fWhat) {
			case VFormObject_Plugin::kPrintNotice:
				fNotices.push_back(int32_t(ioEvent.fMessage));
				if (ioEvent.fMessage == 1) {
					fLeft = fTotal;
					if (fVariable)
						ioEvent.fMessage = VFormObject_Plugin::kPrintsVariable;
				}
				break;
			case VFormObject_Plugin::kPrintHeight:
				fMeasuredOnPrinter = fMeasuredOnPrinter && ioEvent.fDrawing;
				ioEvent.fMessage = fLeft;
				break;
			case VFormObject_Plugin::kPrint:
			case VFormObject_Plugin::kUpdate: {
				const MacRect rect = ioArea.GetRect();
				if (ioEvent.fWhat == VFormObject_Plugin::kPrint) {
					fParts.push_back(rect.fBottom - rect.fTop);
					fLeft = fStuck ? fLeft : std::max(fLeft - (rect.fBottom - rect.fTop), 0);
				}
				ioEvent.fDrawing->SetFillColor(kBlue);
				ioEvent.fDrawing->FillRect({ double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) });
				break;
			}
			default: break;
		}
		return true;
	}

	bool fVariable = true;
	bool fStuck = false;
	int32_t fTotal = 0;
	int32_t fLeft = 0;
	bool fMeasuredOnPrinter = true;
	std::vector<int32_t> fNotices, fParts;
};

// A detail 0-60 holding the plug-in area "plug" at 26-46 (x 120-220), run by PrintingAreas,
// beside the red "side" (10-50, x 230-250) and a fixed input (40-54, x 10-110).
class PluginAcrossPagesTest : public AcrossPagesTest {
protected:
	void SetUp() override
	{
		AcrossPagesTest::SetUp();
		fPrevious = FormPluginAreasSlot().Install(&fAreas);
		LoadDescription(R"({"markerHeader": 0, "markerBody": 60, "markerBreak": 60, "markerFooter": 60,
			"pages": [{"objects": {}}, {"objects": {
			"side": {"type": "rectangle", "left": 230, "top": 10, "width": 20, "height": 40, "fill": "#FF0000", "stroke": "transparent"},
			"fixed": {"type": "input", "left": 10, "top": 40, "width": 100, "height": 14},
			"plug": {"type": "plugin", "pluginAreaKind": "%Printed", "left": 120, "top": 26, "width": 100, "height": 20}}}]})");
	}
	void TearDown() override
	{
		AcrossPagesTest::TearDown();
		FormPluginAreasSlot().Install(fPrevious);
	}
	VFormObject_Plugin& Plug() { return dynamic_cast<VFormObject_Plugin&>(Object("plug")); }
	void Start(int32_t inTotal)
	{
		fAreas.fTotal = inTotal;
		fForm->NotifyPluginAreas(true);
	}

	PrintingAreas fAreas;
	IFormPluginAreas* fPrevious = nullptr;
};

TEST_F(PluginAcrossPagesTest, AnAreaTallerThanTheRoomPrintsThePartThatFitsThenTheRestOnTheNextPage)
{
	Start(120);
	ASSERT_TRUE(IsVariableHeightObject(Plug()));
	fRun->fPosition = kPageHeight - 50;
	fForm->PrintPluginAcrossPages(Plug(), *fRun);
	EXPECT_EQ(fAreas.fParts, (std::vector<int32_t>{ 50, 70 }));
	ASSERT_EQ(fRun->fBreaks, (std::vector<int32_t>{ kPageHeight }));
	EXPECT_EQ(fRun->fPosition, 70);
	EXPECT_EQ(Plug().GetRect(), (MacRect{ 26, 120, 46, 220 })) << "the rectangle comes back";
	EXPECT_TRUE(fAreas.fMeasuredOnPrinter);
	// Each part where the plug-in printed it, nothing past it; the neighbour in each slice.
	EXPECT_TRUE(fRun->RowsHold(0, 120, 220, kPageHeight - 50, kPageHeight, &kBlue));
	EXPECT_FALSE(fRun->RowsHold(0, 0, kPageWidth, 0, kPageHeight - 50, &kBlue));
	EXPECT_TRUE(fRun->RowsHold(1, 120, 220, 0, 70, &kBlue));
	EXPECT_FALSE(fRun->RowsHold(1, 0, kPageWidth, 70, kPageHeight, &kBlue));
	for (int32_t slice : { 0, 16, 32 })
		EXPECT_TRUE(fRun->RowsHold(0, 230, 250, kPageHeight - 50 + slice + 1, kPageHeight - 50 + slice + 3, &kRed)) << "slice at " << slice;
	EXPECT_TRUE(fRun->RowsHold(1, 230, 250, 1, 3, &kRed));
	EXPECT_TRUE(fRun->RowsHold(1, 230, 250, 65, 68, &kRed));
}

TEST_F(PluginAcrossPagesTest, WhatThePluginAnswersDecidesTheHeightAndWhetherItPrintsAtAll)
{
	// Nothing left: no part, no room taken.
	Start(0);
	fRun->fPosition = 40;
	fForm->PrintPluginAcrossPages(Plug(), *fRun);
	EXPECT_TRUE(fAreas.fParts.empty());
	EXPECT_TRUE(fRun->fBreaks.empty());
	EXPECT_EQ(fRun->fPosition, 40);
	// The detail: the bands above (26) and below (14) the area, and the height it has left.
	Start(90);
	EXPECT_EQ(fForm->ComputeDetailHeight(*fRun), 26 + 90 + 14);
	const std::vector<VVariableObject> objects = fForm->CollectVariableObjects(0);
	ASSERT_EQ(objects.size(), 2u) << "the plug-in area and the closing entry";
	EXPECT_EQ(objects[0].fObject, &Plug());
	// A plug-in that does not take its content's height prints in its frame with the form.
	fAreas.fVariable = false;
	Start(90);
	EXPECT_FALSE(IsVariableHeightObject(Plug()));
	EXPECT_EQ(fForm->CollectVariableObjects(0).size(), 1u);
	fForm->SetPrintOrigin(0, kMargin);
	fForm->PrintRect(SetPrintAreaRect(fRun->fPrintable, 0, 0, 30000, 60), nullptr);
	EXPECT_TRUE(fRun->RowsHold(0, 120, 220, 26, 46, &kBlue)) << "drawn by its update";
	EXPECT_FALSE(fRun->RowsHold(0, 0, kPageWidth, 46, kPageHeight, &kBlue));
}

TEST_F(PluginAcrossPagesTest, APluginThatPrintsNothingOfItsPartsStopsAfterAWholePage)
{
	Start(1000);
	fAreas.fStuck = true;
	fRun->fPosition = kPageHeight - 50;
	fForm->PrintPluginAcrossPages(Plug(), *fRun);
	EXPECT_EQ(fAreas.fParts, (std::vector<int32_t>{ 50, kPageHeight })) << "the part that fitted, then one whole page";
	EXPECT_EQ(fRun->fBreaks.size(), 1u);
}

TEST_F(PluginAcrossPagesTest, TheAreasHearThatPrintingEndsOnceWhenTheContextGoes)
{
	fForm->NotifyPluginAreas(false);
	EXPECT_TRUE(fAreas.fNotices.empty()) << "no end without a start";
	Start(10);
	Start(10);
	fRun.reset();
	fForm.reset();
	EXPECT_EQ(fAreas.fNotices, (std::vector<int32_t>{ 1, 1, 0 }));
}

} // namespace
