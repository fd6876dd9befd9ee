// Form objects drawn into images: shapes against the same shapes drawn with plain Cairo,
// static text in the font its description gives, and the fill of inputs by kind.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Picture.h"
#include "forms/objects/VFormWindowHost.h"
#include "forms/objects/VPictureViewer.h"
#include "forms/records/FormRecords.h"
#include "language/datasources/VDataSource_null.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"

#include "support/ScriptedModalLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kWidth = 160, kHeight = 100;

class FormObjectDrawingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	void Load(const std::string& inObjects)
	{
		const std::string form = R"({"pages": [{"objects": {}}, {"objects": {)" + inObjects + "}}]}";
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(form).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	// The object drawn on white.
	VRefPtr<VImage> Drawn(const char* inName)
	{
		VRefPtr<VImage> image = VImage::Create(kWidth, kHeight);
		image->Fill(kWhiteColor);
		VImageGraphicContext context(*image);
		if (VFormObject* object = Object(inName))
			object->Draw(context, 0);
		return image;
	}
	// What plain Cairo draws on white.
	static VRefPtr<VImage> Cairo(const std::function<void(cairo_t*)>& inDraw)
	{
		VRefPtr<VImage> image = VImage::Create(kWidth, kHeight);
		image->Fill(kWhiteColor);
		cairo_t* cairo = cairo_create(image->GetCairoSurface());
		inDraw(cairo);
		cairo_destroy(cairo);
		cairo_surface_flush(image->GetCairoSurface());
		return image;
	}
	static sLONG CountDifferences(const VImage& inOne, const VImage& inOther)
	{
		sLONG count = 0;
		for (sLONG y = 0; y < kHeight; ++y) {
			for (sLONG x = 0; x < kWidth; ++x)
				count += inOne.GetPixel(x, y) != inOther.GetPixel(x, y);
		}
		return count;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

void Ellipse(cairo_t* inCairo, double inLeft, double inTop, double inRight, double inBottom)
{
	cairo_new_path(inCairo);
	cairo_save(inCairo);
	cairo_translate(inCairo, (inLeft + inRight) / 2, (inTop + inBottom) / 2);
	cairo_scale(inCairo, (inRight - inLeft) / 2, (inBottom - inTop) / 2);
	cairo_arc(inCairo, 0, 0, 1, 0, 2 * M_PI);
	cairo_close_path(inCairo);
	cairo_restore(inCairo);
}

void RoundedRectangle(cairo_t* inCairo, double inLeft, double inTop, double inRight, double inBottom, double inRadius)
{
	cairo_new_path(inCairo);
	cairo_arc(inCairo, inRight - inRadius, inTop + inRadius, inRadius, -M_PI / 2, 0);
	cairo_arc(inCairo, inRight - inRadius, inBottom - inRadius, inRadius, 0, M_PI / 2);
	cairo_arc(inCairo, inLeft + inRadius, inBottom - inRadius, inRadius, M_PI / 2, M_PI);
	cairo_arc(inCairo, inLeft + inRadius, inTop + inRadius, inRadius, M_PI, 3 * M_PI / 2);
	cairo_close_path(inCairo);
}

// Each shape, its frame inside its rectangle and its lines on whole pixels, as Cairo draws
// it with the path laid half a line inside (and lines half a pixel over).
TEST_F(FormObjectDrawingTest, ShapesMatchPlainCairo)
{
	// The reference lays its path (for frames half the line inside), fills it yellow when the
	// shape is filled and strokes it blue.
	struct Case {
		const char* fName;
		const char* fObject;
		std::function<void(cairo_t*, double inInset)> fPath;
		bool fFilled;
		double fWidth;
	};
	const Case cases[] = {
		{ "rect", R"("type": "rectangle", "left": 10, "top": 10, "width": 60, "height": 40, "fill": "#FFCC00", "stroke": "#0000FF", "strokeWidth": 3)",
			[](cairo_t* c, double inInset) { cairo_rectangle(c, 10 + inInset, 10 + inInset, 60 - 2 * inInset, 40 - 2 * inInset); }, true, 3 },
		{ "thin", R"("type": "rectangle", "left": 20, "top": 20, "width": 50, "height": 30, "fill": "transparent", "stroke": "#0000FF")",
			[](cairo_t* c, double inInset) { cairo_rectangle(c, 20 + inInset, 20 + inInset, 50 - 2 * inInset, 30 - 2 * inInset); }, false, 1 },
		{ "oval", R"("type": "oval", "left": 10, "top": 10, "width": 80, "height": 50, "fill": "#FFCC00", "stroke": "#0000FF", "strokeWidth": 2)",
			[](cairo_t* c, double inInset) { Ellipse(c, 10 + inInset, 10 + inInset, 90 - inInset, 60 - inInset); }, true, 2 },
		{ "round", R"("type": "rectangle", "borderRadius": 10, "left": 10, "top": 10, "width": 80, "height": 50, "fill": "#FFCC00", "stroke": "#0000FF")",
			[](cairo_t* c, double inInset) { RoundedRectangle(c, 10 + inInset, 10 + inInset, 90 - inInset, 60 - inInset, 10 - inInset); }, true, 1 },
		{ "across", R"("type": "line", "left": 10, "top": 30, "width": 100, "height": 0, "stroke": "#0000FF")",
			[](cairo_t* c, double) {
				cairo_move_to(c, 10, 30.5);
				cairo_line_to(c, 110, 30.5);
			}, false, 1 },
		{ "down", R"("type": "line", "left": 40, "top": 10, "width": 0, "height": 70, "stroke": "#0000FF", "strokeWidth": 3)",
			[](cairo_t* c, double) {
				cairo_move_to(c, 40.5, 10);
				cairo_line_to(c, 40.5, 80);
			}, false, 3 },
	};
	const auto reference = [](const Case& inCase) {
		return [&inCase](cairo_t* c) {
			if (inCase.fFilled) {
				inCase.fPath(c, 0);
				cairo_set_source_rgb(c, 1, 0.8, 0);
				cairo_fill(c);
			}
			inCase.fPath(c, inCase.fWidth / 2);
			cairo_set_source_rgb(c, 0, 0, 1);
			cairo_set_line_width(c, inCase.fWidth);
			cairo_stroke(c);
		};
	};
	std::string objects;
	for (const Case& test : cases)
		objects += std::string(objects.empty() ? "" : ", ") + "\"" + test.fName + "\": {" + test.fObject + "}";
	Load(objects);
	for (const Case& test : cases) {
		ASSERT_TRUE(Object(test.fName)) << test.fName;
		EXPECT_EQ(CountDifferences(*Drawn(test.fName), *Cairo(reference(test))), 0) << test.fName;
	}
}

// A shape whose line the painter leaves frames with the dash pattern of its description.
TEST_F(FormObjectDrawingTest, DashedShapesFrameWithTheirPattern)
{
	Load(R"("dashed": {"type": "oval", "strokeDashArray": "2 2", "left": 10, "top": 10, "width": 40, "height": 30},
		"dots": {"type": "line", "strokeDashArray": [1, 7], "left": 10, "top": 50, "width": 100, "height": 0},
		"solid": {"type": "rectangle", "left": 10, "top": 10, "width": 40, "height": 30})");
	const struct {
		const char* fName;
		const char* fOperation;
		std::vector<double> fDash;
	} cases[] = { { "dashed", "FrameOval", { 2, 2 } }, { "dots", "DrawLine", { 1, 7 } }, { "solid", "FrameRect", {} } };
	for (const auto& test : cases) {
		VRecordingGraphicContext recording;
		Object(test.fName)->Draw(recording, 0);
		ASSERT_FALSE(recording.GetCalls().empty()) << test.fName;
		EXPECT_EQ(recording.GetCalls().back().fOperation, test.fOperation);
		EXPECT_EQ(recording.GetCalls().back().fDash, test.fDash) << test.fName;
	}
}

// Without a family the painter's font is drawn at the description's size and weight.
TEST_F(FormObjectDrawingTest, StaticTextTakesItsSizeAndWeightWithoutAFamily)
{
	Load(R"("plain": {"type": "text", "text": "Marrowin", "left": 10, "top": 10, "width": 200, "height": 40},
		"big": {"type": "text", "text": "Marrowin", "fontSize": 24, "left": 10, "top": 10, "width": 200, "height": 40},
		"bold": {"type": "text", "text": "Marrowin", "fontWeight": "bold", "left": 10, "top": 10, "width": 200, "height": 40},
		"named": {"type": "text", "text": "Marrowin", "fontFamily": "DejaVu Serif", "fontSize": 24, "left": 10, "top": 10, "width": 200, "height": 40})");
	auto best = [&](const char* inName) {
		int16_t width = 0, height = 0;
		EXPECT_TRUE(Object(inName)->ComputeBestSize(width, height)) << inName;
		return std::pair<int, int>(width, height);
	};
	const VFont standard = VFont::RetainStdFont(2);
	const auto plain = best("plain");
	EXPECT_EQ(plain.first, int(std::ceil(standard.GetTextWidth(VString("Marrowin")))) + 2);
	EXPECT_EQ(best("big").first, int(std::ceil(standard.DeriveFontSize(24).GetTextWidth(VString("Marrowin")))) + 2);
	EXPECT_GT(best("big").second, 2 * plain.second - 4);
	EXPECT_EQ(best("bold").first, int(std::ceil(standard.DeriveFontFace(kFontBold).GetTextWidth(VString("Marrowin")))) + 2);
	EXPECT_EQ(best("named").first, int(std::ceil(VFont(VString("DejaVu Serif"), 24).GetTextWidth(VString("Marrowin")))) + 2);
	VRecordingGraphicContext recording;
	Object("big")->Draw(recording, 0);
	ASSERT_FALSE(recording.GetCalls().empty());
	EXPECT_EQ(recording.GetCalls().back().fOperation, "DrawText");
	EXPECT_EQ(recording.GetCalls().back().fArguments.back(), 24);
}

// A static text draws in its foreground colour over its fill; without either, in black over
// what is below; disabled, in grey whatever its colour.
TEST_F(FormObjectDrawingTest, StaticTextDrawsInItsColoursOverItsFill)
{
	Load(R"("plain": {"type": "text", "text": "Marrowin", "left": 10, "top": 10, "width": 200, "height": 30},
		"coloured": {"type": "text", "text": "Marrowin", "stroke": "#FF0000", "fill": "#FFFF00", "left": 10, "top": 10, "width": 200, "height": 30},
		"clear": {"type": "text", "text": "Marrowin", "stroke": "#0000FF", "fill": "transparent", "left": 10, "top": 10, "width": 200, "height": 30},
		"disabled": {"type": "text", "text": "Marrowin", "stroke": "#FF0000", "fill": "#FFFF00", "left": 10, "top": 10, "width": 200, "height": 30})");
	Object("disabled")->SetEnabled(false);
	const struct {
		const char* fName;
		VColor fText;
		bool fFilled;
		VColor fFill;
	} cases[] = {
		{ "plain", kBlackColor, false, {} },
		{ "coloured", VColor::FromRGB(0xFF0000), true, VColor::FromRGB(0xFFFF00) },
		{ "clear", VColor::FromRGB(0x0000FF), false, {} },
		{ "disabled", VColor::FromRGB(0x808080), true, VColor::FromRGB(0xFFFF00) },
	};
	for (const auto& test : cases) {
		VRecordingGraphicContext recording;
		Object(test.fName)->Draw(recording, 0);
		const auto& calls = recording.GetCalls();
		ASSERT_FALSE(calls.empty()) << test.fName;
		EXPECT_EQ(calls.back().fOperation, "DrawText") << test.fName;
		EXPECT_EQ(calls.back().fColor, test.fText) << test.fName;
		const auto fill = std::find_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "FillRect"; });
		ASSERT_EQ(fill != calls.end(), test.fFilled) << test.fName;
		if (test.fFilled) {
			EXPECT_EQ(fill->fColor, test.fFill) << test.fName;
			EXPECT_LT(fill - calls.begin(), calls.end() - 1 - calls.begin()) << test.fName;
		}
	}
}

// An input that cannot be entered shows the button face, one that can the window colour; a
// fill of its own stands for either, and a transparent one leaves what is below.
TEST_F(FormObjectDrawingTest, InputsFillByWhetherTheyCanBeEntered)
{
	Load(R"("entry": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20},
		"readOnly": {"type": "input", "enterable": false, "left": 10, "top": 10, "width": 100, "height": 20},
		"own": {"type": "input", "enterable": false, "fill": "#FFCC00", "left": 10, "top": 10, "width": 100, "height": 20},
		"clear": {"type": "input", "fill": "transparent", "left": 10, "top": 10, "width": 100, "height": 20})");
	const struct {
		const char* fName;
		VColor fFill;
	} cases[] = {
		{ "entry", kWhiteColor },
		{ "readOnly", VColor::FromRGB(0xD4D0C8) },
		{ "own", VColor::FromRGB(0xFFCC00) },
		{ "clear", kBlackColor },
	};
	for (const auto& test : cases) {
		VRefPtr<VImage> image = VImage::Create(kWidth, kHeight);
		image->Fill(kBlackColor);
		{
			VImageGraphicContext context(*image);
			Object(test.fName)->Draw(context, 0);
		}
		EXPECT_EQ(image->GetPixel(60, 20), test.fFill) << test.fName;
	}
}

} // namespace

// Where each picture format puts a 40 by 20 picture in a 100 by 50 area at (10, 10); a picture
// larger than the area is shrunk by the proportional formats only.
TEST(PicturePlacementTest, EachFormatPlacesThePicture)
{
	const VRect area = VRect::FromSize(10, 10, 100, 50);
	const struct {
		uint8_t fFormat;
		double fWidth, fHeight;
		VRect fPlace;
	} cases[] = {
		{ 1, 40, 20, VRect::FromSize(40, 25, 40, 20) },
		{ 0, 40, 20, VRect::FromSize(40, 25, 40, 20) }, // none: truncated and centred
		{ 2, 40, 20, area },
		{ 4, 40, 20, VRect::FromSize(10, 10, 40, 20) },
		{ 7, 40, 20, VRect::FromSize(10, 10, 40, 20) },
		{ 5, 40, 20, VRect::FromSize(10, 10, 40, 20) }, // never enlarged
		{ 6, 40, 20, VRect::FromSize(40, 25, 40, 20) },
		{ 5, 200, 50, VRect::FromSize(10, 10, 100, 25) },
		{ 6, 200, 50, VRect::FromSize(10, 22.5, 100, 25) },
		{ 1, 200, 50, VRect::FromSize(-40, 10, 200, 50) }, // cut by the area's clip
	};
	for (const auto& test : cases) {
		VRect place;
		ASSERT_TRUE(PlacePicture(test.fFormat, test.fWidth, test.fHeight, area, place)) << int(test.fFormat);
		EXPECT_EQ(place, test.fPlace) << "format " << int(test.fFormat) << ", " << test.fWidth << " by " << test.fHeight;
	}
	VRect place;
	EXPECT_FALSE(PlacePicture(2, 0, 20, area, place)) << "no width";
	EXPECT_FALSE(PlacePicture(2, 40, std::nan(""), area, place)) << "no height";
	EXPECT_FALSE(PlacePicture(2, 40, 20, VRect::FromSize(10, 10, 0, 50), place)) << "no area";
}

// A progress indicator's range is its format's (0 to 100 without one, or without a maximum
// above its minimum); setting the maximum keeps the minimum and the mode. Other objects have
// no range.
TEST_F(FormObjectDrawingTest, ProgressIndicatorsTakeTheirRangeFromTheirFormat)
{
	Load(R"("given": {"type": "progress", "max": 200, "left": 0, "top": 0, "width": 150, "height": 14},
		"both": {"type": "progress", "min": 10, "max": 50, "left": 0, "top": 20, "width": 150, "height": 14},
		"none": {"type": "progress", "left": 0, "top": 40, "width": 150, "height": 14},
		"sweeping": {"type": "progress", "min": 5, "max": 40, "left": 0, "top": 100, "width": 150, "height": 14},
		"upside": {"type": "progress", "min": 60, "max": 50, "left": 0, "top": 60, "width": 150, "height": 14},
		"button": {"type": "button", "text": "B", "left": 0, "top": 80, "width": 60, "height": 20})");
	const struct {
		const char* fName;
		double fMinimum, fMaximum;
		sLONG fMode;
		double fKeptMinimum; // once the maximum is 500
	} cases[] = { { "given", 0, 200, 1, 0 }, { "both", 10, 50, 1, 10 }, { "none", 0, 100, 1, 0 }, { "upside", 0, 100, 1, 60 } };
	for (const auto& test : cases) {
		SCOPED_TRACE(test.fName);
		VFormObject* object = Object(test.fName);
		ASSERT_NE(object, nullptr);
		double minimum = -1, maximum = -1;
		ASSERT_TRUE(object->GetIndicatorRange(minimum, maximum));
		EXPECT_EQ(minimum, test.fMinimum);
		EXPECT_EQ(maximum, test.fMaximum);
		EXPECT_EQ(object->GetIndicatorMode(), test.fMode);
		object->SetIndicatorMaximum(500);
		ASSERT_TRUE(object->GetIndicatorRange(minimum, maximum));
		EXPECT_EQ(maximum, 500);
		EXPECT_EQ(minimum, test.fKeptMinimum) << "the minimum kept";
		EXPECT_EQ(object->GetIndicatorMode(), test.fMode);
	}
	VFormObject* sweeping = Object("sweeping");
	sweeping->SetIndicatorMode(2);
	sweeping->SetIndicatorMaximum(70);
	EXPECT_EQ(sweeping->GetIndicatorMode(), 2) << "a sweeping bar keeps sweeping";
	double minimum = -1, maximum = -1;
	ASSERT_TRUE(sweeping->GetIndicatorRange(minimum, maximum));
	EXPECT_EQ(minimum, 5);
	EXPECT_EQ(maximum, 70);
	EXPECT_FALSE(Object("button")->GetIndicatorRange(minimum, maximum));
}

// A bar whose end is not known moves on at each step, goes out of sight past the track's end
// and comes round again from the left; a bar with an end does not animate.
TEST_F(FormObjectDrawingTest, SweepingBarsGoRound)
{
	Load(R"("sweep": {"type": "progress", "left": 0, "top": 0, "width": 150, "height": 14},
		"bar": {"type": "progress", "max": 100, "left": 0, "top": 20, "width": 150, "height": 14})");
	VFormObject* sweep = Object("sweep");
	ASSERT_NE(sweep, nullptr);
	sweep->SetIndicatorMode(2);
	sLONG interval = 0;
	EXPECT_FALSE(Object("bar")->AnimateIndicator(interval));
	// The columns of the bar's middle row that differ from its right end (the track).
	auto blocks = [&] {
		VRefPtr<VImage> image = Drawn("sweep");
		std::vector<sLONG> found;
		const VColor track = image->GetPixel(146, 7);
		for (sLONG x = 3; x < 147; ++x)
			if (image->GetPixel(x, 7) != track)
				found.push_back(x);
		return found;
	};
	const std::vector<sLONG> first = blocks();
	ASSERT_TRUE(sweep->AnimateIndicator(interval));
	EXPECT_GT(interval, 0) << "the painter paces its steps";
	ASSERT_TRUE(sweep->AnimateIndicator(interval));
	const std::vector<sLONG> moved = blocks();
	ASSERT_FALSE(moved.empty());
	EXPECT_GT(moved.back(), first.empty() ? 0 : first.back()) << "its head moves right";
	int steps = 0;
	while (!blocks().empty() && steps < 100)
		(void)sweep->AnimateIndicator(interval), ++steps;
	ASSERT_LT(steps, 100) << "it leaves the track";
	while (blocks().empty() && steps < 200)
		(void)sweep->AnimateIndicator(interval), ++steps;
	ASSERT_LT(steps, 200) << "and comes round";
	EXPECT_LT(blocks().front(), 20) << "from the left";
}

namespace {

// A source that holds a picture: of one colour, or the image given.
class FixedPictureSource final : public VDataSource_null {
public:
	FixedPictureSource(sLONG inWidth, sLONG inHeight)
	{
		VRefPtr<VImage> image = VImage::CreateFilled(inWidth, inHeight, VColor::FromRGB(0x00A000));
		if (image)
			(void)fPicture.SetImage(*image, VPictureCodec::GetPNGCodec());
	}
	explicit FixedPictureSource(const VImage& inImage) { (void)fPicture.SetImage(inImage, VPictureCodec::GetPNGCodec()); }
	int32_t GetPicture(VPicture& outPicture) override
	{
		outPicture = fPicture;
		return 0;
	}

private:
	VPicture fPicture;
};

} // namespace

TEST_F(FormObjectDrawingTest, APictureTruncatedAtTheTopLeftScrollsInItsViewer)
{
	Load(R"("pic": {"type": "input", "dataSource": "vPicture", "dataSourceTypeHint": "picture", "pictureFormat": "truncatedTopLeft",
		"left": 10, "top": 10, "width": 100, "height": 80})");
	auto* object = dynamic_cast<VFormObject_Picture*>(Object("pic"));
	ASSERT_TRUE(object);
	// Each case: the picture's size, then whether each bar shows.
	const struct {
		sLONG fWidth, fHeight;
		bool fHorizontal, fVertical;
	} cases[] = { { 60, 40, false, false }, { 150, 80, true, true } };
	for (const auto& c : cases) {
		VRefPtr<VDataSource> source(new FixedPictureSource(c.fWidth, c.fHeight), false);
		object->SetDataSource(source.Get());
		VRefPtr<VImage> image = Drawn("pic");
		ASSERT_TRUE(object->GetViewer());
		EXPECT_EQ(object->GetViewer()->IsHScrollBarVisible(), c.fHorizontal) << c.fWidth;
		EXPECT_EQ(object->GetViewer()->IsVScrollBarVisible(), c.fVertical) << c.fWidth;
		EXPECT_EQ(image->GetPixel(12, 12), VColor::FromRGB(0x00A000)) << "the picture at the top left";
		// Inside the object, right of a smaller picture; the vertical bar for the wider one.
		EXPECT_NE(image->GetPixel(100, 30), VColor::FromRGB(0x00A000)) << c.fWidth;
	}
	// The wheel moves the wider picture; a smaller one stays.
	EXPECT_TRUE(object->MouseWheel(-3, 0, false));
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualX(), 36);

	// The same picture in an object resized (by a method, a window): the bars follow the new
	// size at the next draw, without a new picture.
	VRefPtr<VDataSource> small(new FixedPictureSource(60, 40), false);
	object->SetDataSource(small.Get());
	(void)Drawn("pic");
	ASSERT_FALSE(object->GetViewer()->IsHScrollBarVisible() || object->GetViewer()->IsVScrollBarVisible());
	const struct {
		int16_t fWidth, fHeight;
		bool fHorizontal, fVertical;
	} sizes[] = { { 40, 80, true, false }, { 40, 30, true, true }, { 100, 80, false, false } };
	for (const auto& size : sizes) {
		object->SetQDRect({ 10, 10, int16_t(10 + size.fHeight), int16_t(10 + size.fWidth) });
		(void)Drawn("pic");
		EXPECT_EQ(object->GetViewer()->IsHScrollBarVisible(), size.fHorizontal) << size.fWidth << "x" << size.fHeight;
		EXPECT_EQ(object->GetViewer()->IsVScrollBarVisible(), size.fVertical) << size.fWidth << "x" << size.fHeight;
	}
}

// A scroll redraws only the area it reports: the image drawn before the scroll, drawn again
// inside that area alone, is the image drawn whole after it, along either axis; the bar of
// the other axis lies outside the area.
TEST_F(FormObjectDrawingTest, AScrolledPictureRedrawsOnlyWhatTheScrollChanged)
{
	Load(R"("pic": {"type": "input", "dataSource": "vPicture", "dataSourceTypeHint": "picture", "pictureFormat": "truncatedTopLeft",
		"left": 10, "top": 10, "width": 100, "height": 80})");
	auto* object = dynamic_cast<VFormObject_Picture*>(Object("pic"));
	ASSERT_TRUE(object);
	// Diagonal bands, so that every step shows other pixels.
	VRefPtr<VImage> bands = VImage::Create(300, 240);
	ASSERT_TRUE(bands);
	for (sLONG y = 0; y < 240; ++y) {
		auto* row = reinterpret_cast<uint32_t*>(bands->GetData() + y * bands->GetStride());
		for (sLONG x = 0; x < 300; ++x)
			row[x] = 0xFF000000u | uint32_t((x + y) * 7 % 256) << 8 | uint32_t(y % 256);
	}
	bands->MarkDirty();
	VRefPtr<VDataSource> source(new FixedPictureSource(*bands), false);
	object->SetDataSource(source.Get());
	const MacRect rect = object->GetRect(), inWindow = object->GetWindowQDRect();
	const double dx = rect.fLeft - inWindow.fLeft, dy = rect.fTop - inWindow.fTop;
	const struct {
		const char* fName;
		double fDeltaX, fDeltaY;
		VPoint fUnchanged; // a pixel of the other axis's bar
	} cases[] = {
		{ "down", 0, -2, { 50, 85 } },
		{ "right", -2, 0, { 105, 40 } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		VRefPtr<VImage> image = Drawn("pic");
		ASSERT_TRUE(object->GetViewer() && object->GetViewer()->IsHScrollBarVisible() && object->GetViewer()->IsVScrollBarVisible());
		ASSERT_TRUE(object->MouseWheel(c.fDeltaX, c.fDeltaY, false));
		const MacRect changed = object->GetScrolledArea(c.fDeltaX != 0, c.fDeltaY != 0);
		const VRect area{ changed.fLeft + dx, changed.fTop + dy, changed.fRight + dx, changed.fBottom + dy };
		EXPECT_FALSE(area.Contains(c.fUnchanged));
		EXPECT_TRUE(area.Contains({ 12, 12 })) << "the content";
		{
			VImageGraphicContext context(*image);
			context.ClipRect(area);
			object->Draw(context, 0);
		}
		VRefPtr<VImage> whole = Drawn("pic");
		EXPECT_EQ(CountDifferences(*image, *whole), 0);
	}
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualX(), 24);
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualY(), 24);
}

// In a form window the wheel leaves the window just the scrolled area to draw again, not the
// whole object nor the whole form.
TEST_F(FormObjectDrawingTest, TheWheelLeavesAFormWindowOnlyTheScrolledAreaToDraw)
{
	Load(R"("pic": {"type": "input", "dataSource": "vPicture", "dataSourceTypeHint": "picture", "pictureFormat": "truncatedTopLeft",
		"left": 10, "top": 10, "width": 100, "height": 80})");
	fContext.SetCurrentPage(1);
	auto* object = dynamic_cast<VFormObject_Picture*>(Object("pic"));
	ASSERT_TRUE(object);
	VRefPtr<VDataSource> source(new FixedPictureSource(300, 240), false);
	object->SetDataSource(source.Get());
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 100, 400, 300 }, { 100, 100, 400, 300 }, 0);
	ASSERT_TRUE(window);
	VWindowMgr::Get().ShowWindow(window, true);
	fContext.SetWindowSize(300, 200);
	saisierec entry{ &fContext };
	auto host = std::make_unique<VFormWindowHost>(entry, window);
	entry.StartEntry();
	host->Redraw(true);
	ASSERT_TRUE(object->GetViewer() && object->GetViewer()->IsHScrollBarVisible() && object->GetViewer()->IsVScrollBarVisible());
	entry.ClearRedraw();
	window->ValidateAll();

	ASSERT_TRUE(object->MouseWheel(0, -1, false));
	EXPECT_FALSE(entry.NeedsRedraw());
	const MacRect changed = object->GetScrolledArea(false, true);
	EXPECT_EQ(window->GetInvalidRegion(), VRegion(VRect{ double(changed.fLeft), double(changed.fTop), double(changed.fRight), double(changed.fBottom) }));
	const MacRect whole = object->GetWindowQDRect();
	EXPECT_LT(changed.fBottom, whole.fBottom) << "the horizontal bar is left as it is";
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualY(), 12);

	// The window's wheel: 120 a notch, as the display gives it; a notch scrolls the object
	// under the mouse by one step, sideways with Shift.
	VPaneEvent wheel{ kWheelEvent, { 100 + 50, 100 + 40 }, 0 };
	wheel.fWheelDelta = -120;
	host->PostPaneEvent(wheel);
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualY(), 24) << "one notch down";
	wheel.fModifiers = kShiftKey;
	host->PostPaneEvent(wheel);
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualX(), 12) << "one notch sideways";
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualY(), 24);
	host.reset();
}

// A picture input set to show its picture on the background (a one-character format, as a
// method sets it): the picture follows a drag, the input keeps where it was left and draws it
// there, and a copy of the input shows it at the same place. Scaled again, it fills the input.
TEST_F(FormObjectDrawingTest, APictureOnTheBackgroundIsDraggedAndStaysWhereItWasLeft)
{
	Load(R"("pic": {"type": "input", "dataSource": "vPicture", "dataSourceTypeHint": "picture", "pictureFormat": "scaled",
		"left": 10, "top": 10, "width": 100, "height": 80})");
	auto* object = dynamic_cast<VFormObject_Picture*>(Object("pic"));
	ASSERT_TRUE(object);
	VRefPtr<VDataSource> source(new FixedPictureSource(30, 20), false);
	object->SetDataSource(source.Get());
	const uint8_t onBackground[] = { 1, 3 };
	object->SetFormatPascal(onBackground);
	EXPECT_EQ(object->GetPictureFormat(), 3);
	const uint8_t date[] = { 1, 'x' };
	object->SetFormatPascal(date);
	EXPECT_EQ(object->GetPictureFormat(), 3) << "not a picture format";
	VRefPtr<VImage> first = Drawn("pic");
	ASSERT_TRUE(object->GetViewer());
	EXPECT_EQ(first->GetPixel(12, 12), VColor::FromRGB(0x00A000));

	VWindowMgr::Get().Reset();
	ScriptedModalLoop loop;
	loop.Script({ [] { VWindowMgr::Get().InjectMouseMoved({ 40, 30 }); }, [] { VWindowMgr::Get().InjectMouseMoved({ 60, 45 }); },
		[] { VWindowMgr::Get().InjectMouseUp({ 60, 45 }); } });
	VWindowMgr::Get().InjectMouseDown({ 20, 20 });
	object->MouseDown(20, 20, 0, 1);
	loop.Reset();
	EXPECT_EQ(object->GetPictureOffset().fX, 40);
	EXPECT_EQ(object->GetPictureOffset().fY, 25);
	VRefPtr<VImage> moved = Drawn("pic");
	EXPECT_NE(moved->GetPixel(12, 12), VColor::FromRGB(0x00A000)) << "gone from the top left";
	EXPECT_EQ(moved->GetPixel(52, 37), VColor::FromRGB(0x00A000));
	EXPECT_EQ(moved->GetPixel(79, 54), VColor::FromRGB(0x00A000)) << "its bottom right corner";

	VDuplicateFromObjectParam params;
	params.fNewName = VString("copy");
	std::unique_ptr<VFormObject> copy = object->Duplicate(params);
	auto* copied = dynamic_cast<VFormObject_Picture*>(copy.get());
	ASSERT_TRUE(copied);
	EXPECT_EQ(copied->GetPictureOffset().fX, 40);
	EXPECT_EQ(copied->GetPictureOffset().fY, 25);
	// The description is the form's to dispose of once linked; this copy never is.
	MemHandle copiedDescription = copy->GetDescription();
	copy.reset();
	DisposeDescriptionRecord(copiedDescription);

	const uint8_t scaled[] = { 1, 2 };
	object->SetFormatPascal(scaled);
	EXPECT_EQ(object->GetViewer()->GetArea().GetDisplayFormat(), 2) << "the viewer told at once";
	VRefPtr<VImage> filled = Drawn("pic");
	EXPECT_EQ(filled->GetPixel(12, 12), VColor::FromRGB(0x00A000));
	EXPECT_EQ(filled->GetPixel(100, 80), VColor::FromRGB(0x00A000));
}

// Focused, a picture truncated at the top left scrolls by its keys; the keys it does not take
// go on to the form. A scaled picture takes no focus.
TEST_F(FormObjectDrawingTest, APictureThatScrollsTakesTheFocusAndItsKeys)
{
	Load(R"("pic": {"type": "input", "dataSource": "vPicture", "dataSourceTypeHint": "picture", "pictureFormat": "truncatedTopLeft",
		"left": 10, "top": 10, "width": 100, "height": 80},
		"still": {"type": "input", "dataSource": "vStill", "dataSourceTypeHint": "picture", "pictureFormat": "scaled",
		"left": 10, "top": 95, "width": 40, "height": 4})");
	fContext.SetCurrentPage(1);
	auto* object = dynamic_cast<VFormObject_Picture*>(Object("pic"));
	auto* still = dynamic_cast<VFormObject_Picture*>(Object("still"));
	ASSERT_TRUE(object && still);
	EXPECT_TRUE(object->CanTakeFocus(1, -1, nullptr, true));
	EXPECT_FALSE(still->CanTakeFocus(1, -1, nullptr, true));
	VRefPtr<VDataSource> source(new FixedPictureSource(300, 240), false);
	object->SetDataSource(source.Get());
	EXPECT_EQ(object->KeyDown(kKeyDownArrow, 0), kKeyNotHandled) << "no viewer before the first draw";
	(void)Drawn("pic");
	const struct {
		const char* fName;
		uint32_t fKey, fModifiers;
		int32_t fAnswer;
		double fX, fY;
	} cases[] = {
		{ "down", kKeyDownArrow, 0, kKeyHandled, 0, 12 },
		{ "right with Alt", kKeyRightArrow, kAltKey, kKeyHandled, 1, 12 },
		{ "end", kKeyEnd, 0, kKeyHandled, 1, 175 },
		{ "tab", 9, 0, kKeyNotHandled, 1, 175 },
		{ "a letter", 'a', 0, kKeyNotHandled, 1, 175 },
		{ "home with Shift", kKeyHome, kShiftKey, kKeyHandled, 0, 175 },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(object->KeyDown(c.fKey, c.fModifiers), c.fAnswer) << c.fName;
		EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualX(), c.fX) << c.fName;
		EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualY(), c.fY) << c.fName;
	}
	// A press on the vertical bar's track above its thumb (at the bottom) goes up a page.
	object->MouseDown(102, 15, 0, 1);
	object->MouseUp(102, 15, 0);
	EXPECT_EQ(object->GetViewer()->GetArea().GetVirtualY(), 175 - 65);
}
