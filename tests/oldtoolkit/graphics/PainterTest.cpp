/*
 * Exercises the painters from coordinate mapping to text layout. Most tests use RecordedPainter,
 * which runs a drawing on a logging DC and returns the log lines it added; Call builds the line
 * expected. Where the resulting colours matter, an offscreen painter is used and its pixels are
 * read back. Set-up done outside RecordedPainter::Calls is not part of the returned lines, so a
 * test sees only what the drawing itself sends to the DC. The remaining tests look at the state
 * kept by the painter and handed back to the DC.
 */
#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace oldulmo;

namespace {

// A painter on a DC that logs its calls; the calls of one drawing, or their drawing calls only.
class RecordedPainter {
public:
	// fDC is declared before fPainter and therefore initialised first, which the painter needs as
	// it is built on that DC. Changing the order of the two members would break this.
	RecordedPainter()
		: fDC(CreateRecordingDC(200, 200))
		, fPainter(std::make_unique<VScreenPainter>(fDC))
	{}
	~RecordedPainter()
	{
		// The painter goes first because it gives the DC its former state back. Left to the
		// automatic destruction of members, it would be destroyed only after DeleteDC.
		fPainter.reset();
		DeleteDC(fDC);
	}
	VPainter& operator*() { return *fPainter; }
	VPainter* operator->() { return fPainter.get(); }
	// Remembers the log's length, runs the drawing and returns the lines added since then. With a
	// name given, only lines whose call field is exactly that name are kept; without one, an empty
	// result means the drawing reached the DC with no call at all.
	std::vector<std::string> Calls(const std::function<void(VPainter&)>& inDraw, const char* inOnly = nullptr)
	{
		const size_t from = GetCallLog(fDC).size();
		inDraw(*fPainter);
		std::vector<std::string> calls;
		for (size_t i = from; i < GetCallLog(fDC).size(); ++i)
			if (!inOnly || GetCallLog(fDC)[i].find(std::string("\"call\":\"") + inOnly + "\"") != std::string::npos)
				calls.push_back(GetCallLog(fDC)[i]);
		return calls;
	}
	// Public so that a test can ask the DC itself, as the text test does for the font metrics.
	HDC fDC;

private:
	std::unique_ptr<VPainter> fPainter;
};

// Gives a complete log line, so it suits calls with nothing but arguments. Text calls carry
// further fields after them and are searched by fragment instead.
std::string Call(const std::string& inName, const std::string& inArgs) { return "{\"call\":\"" + inName + "\",\"args\":[" + inArgs + "]}"; }

// The objects selected during a drawing.
std::vector<std::string> Selections(RecordedPainter& ioPainter, const std::function<void(VPainter&)>& inDraw) { return ioPainter.Calls(inDraw, "SelectObject"); }

// A drawing may select several objects, so one matching selection among them is enough.
bool AnySelects(const std::vector<std::string>& inCalls, const std::string& inFragment)
{
	for (const std::string& call : inCalls)
		if (call.find(inFragment) != std::string::npos)
			return true;
	return false;
}

} // namespace

TEST(PainterTest, ShapesMapThroughOriginZoomAndScale)
{
	// A fill is logged one pixel larger than a frame of the same bounds: at origin 5, a rectangle
	// from 10 of width 20 ends at 35 for the frame and 36 for the fill. Zoomed line ends are cut
	// to whole pixels: the end (3, 1) at zoom 1.5 is (4.5, 1.5) and is logged as 4,1.
	const struct {
		const char* name;
		std::function<void(VPainter&)> setUp;
		std::function<void(VPainter&)> draw;
		const char* call;
		std::string expected;
	} kCases[] = {
		{ "fill at origin", [](VPainter& p) { p.PushOrigin(5, 5); }, [](VPainter& p) { p.FillRect(10, 10, 20, 20); }, "Rectangle", "15,15,36,36" },
		{ "frame at origin", [](VPainter& p) { p.PushOrigin(5, 5); }, [](VPainter& p) { p.FrameRect(VRect(10, 10, 20, 20)); }, "Rectangle", "15,15,35,35" },
		{ "draw at origin", [](VPainter& p) { p.PushOrigin(5, 5); }, [](VPainter& p) { p.DrawRect(10, 10, 20, 20); }, "Rectangle", "15,15,35,35" },
		{ "erase zoomed",
			[](VPainter& p) {
				// Zoom 2 with the origin at (3, 3): an origin pushed while scaled by 0.75.
				p.PushZoom(2, 2);
				// The scale counts only while the origin is pushed: 2 x zoom 2 x 0.75 = 3.
				p.SetScale(0.75, 0.75);
				p.PushOrigin(2, 2);
				// With the scale back at 1 the pushed origin stays at 3, so the left edge is 1 x 2
				// + 3 = 5 and the right one 5 x 2 + 3 + 1 = 14.
				p.SetScale(1, 1);
			},
			[](VPainter& p) { p.EraseRect(1, 1, 4, 4); }, "Rectangle", "5,5,14,14" },
		{ "oval zoomed", [](VPainter& p) { p.PushZoom(1.5, 1.5); }, [](VPainter& p) { p.FillOval(1, 1, 3, 3); }, "Ellipse", "1,1,6,6" },
		{ "round rect scaled", [](VPainter& p) { p.SetScale(2, 2); }, [](VPainter& p) { p.FrameRoundRect(VRoundRect(1, 2, 10, 10, 3, 4)); }, "RoundRect", "2,4,22,24,6,8" },
		{ "line zoomed", [](VPainter& p) { p.PushZoom(1.5, 1.5); }, [](VPainter& p) { p.DrawLine(1, 1, 3, 1); }, "LineTo", "4,1" },
		{ "wide line zoomed", [](VPainter& p) { p.PushZoom(1.5, 1.5); p.SetPenSize(2); }, [](VPainter& p) { p.DrawLine(1, 1, 3, 1); }, "LineTo", "5,1" },
		{ "line shape rising", [](VPainter&) {}, [](VPainter& p) { p.DrawLine(VLine(8, 1, 2, 9)); }, "LineTo", "8,1" },
		{ "line shape falling", [](VPainter&) {}, [](VPainter& p) { p.DrawLine(VLine(2, 1, 8, 9)); }, "LineTo", "8,9" },
		{ "wide dot", [](VPainter& p) { p.SetPenSize(2); }, [](VPainter& p) { p.DrawLine(5, 5, 5, 5); }, "LineTo", "5,6" },
		{ "wide diagonal", [](VPainter& p) { p.SetPenSize(2); }, [](VPainter& p) { p.DrawLine(0, 0, 10, 3); }, "LineTo", "11,3" },
		{ "invert ignores zoom", [](VPainter& p) { p.PushOrigin(1, 1); p.PushZoom(3, 3); }, [](VPainter& p) { p.InvertRect(2, 2, 4, 4); }, "InvertRect", "5,5,9,9" },
		{ "clip at origin", [](VPainter& p) { p.PushOrigin(5, 5); }, [](VPainter& p) { p.ClipToRect(VRect(10, 10, 20, 20), true); }, "IntersectClipRect", "15,15,35,35" },
		{ "polygon at origin", [](VPainter& p) { p.PushOrigin(2, 3); },
			[](VPainter& p) {
				VPolygon triangle;
				triangle.AddPoint(0, 0);
				triangle.AddPoint(10, 0);
				triangle.AddPoint(0, 10);
				p.FillPolygon(triangle);
			},
			"Polygon", "2,3,12,3,2,13" },
	};
	for (const auto& c : kCases) {
		// A new painter for each case, as the set-ups push origins and zooms and never pop them.
		RecordedPainter painter;
		c.setUp(*painter);
		const std::vector<std::string> calls = painter.Calls(c.draw, c.call);
		// Has to be an assertion that stops the test, because the next line reads the first
		// element.
		ASSERT_EQ(calls.size(), 1u) << c.name;
		EXPECT_EQ(calls[0], Call(c.call, c.expected)) << c.name;
	}
}

TEST(PainterTest, StepsOfLinesAddUpAndPolygonsBelowThreeVerticesDrawNothing)
{
	RecordedPainter painter;
	// The numbers are pairs of steps, each added to the point reached so far: (5, 0), then (5, 5).
	// The last step of 0, 0 leads nowhere and draws no line.
	EXPECT_EQ(painter.Calls([](VPainter& p) { p.DrawLinesBy(0, 0, { 5, 0, 0, 5, 0, 0 }); }, "LineTo"), (std::vector<std::string> { Call("LineTo", "5,0"), Call("LineTo", "5,5") }));
	// When all steps are zero, one line to the starting point remains, so the shape still leaves a
	// dot.
	EXPECT_EQ(painter.Calls([](VPainter& p) { p.DrawLinesBy(0, 0, { 0, 0, 0, 0 }); }, "LineTo"), (std::vector<std::string> { Call("LineTo", "0,0") }));
	EXPECT_EQ(painter.Calls([](VPainter& p) { p.DrawCornerBy(1, 1, 2, 0, 0, 3); }, "LineTo"), (std::vector<std::string> { Call("LineTo", "3,1"), Call("LineTo", "3,4") }));
	VPolygon two;
	two.AddPoint(0, 0);
	two.AddPoint(9, 9);
	// No call name is given, so these drawings may not even select a pen or brush.
	EXPECT_TRUE(painter.Calls([&](VPainter& p) {
		p.FillPolygon(two);
		p.FramePolygon(two);
		p.DrawPolygon(two);
		p.InvertPolygon(two);
	}).empty());
}

TEST(PainterTest, TransformedPolygonsLeaveTheCallersVertices)
{
	RecordedPainter painter;
	painter->PushOrigin(4, 4);
	// Zooming after the origin was pushed scales the origin as well: 4 x 2 = 8. The vertex (5, 1)
	// then becomes 5 x 2 + 8 = 18 and 1 x 2 + 8 = 10.
	painter->PushZoom(2, 2);
	VPolygon triangle;
	triangle.AddPoint(1, 1);
	triangle.AddPoint(5, 1);
	triangle.AddPoint(1, 5);
	EXPECT_EQ(painter.Calls([&](VPainter& p) { p.FillPolygon(triangle); }, "Polygon"), (std::vector<std::string> { Call("Polygon", "10,10,18,10,10,18") }));
	// The mapping must work on a copy: both the vertex and the polygon's own left edge keep the
	// values the caller gave.
	EXPECT_EQ(triangle.GetPoint(1), VPoint(5, 1));
	EXPECT_EQ(triangle.x, 1);
}

TEST(PainterTest, PatternsBecomeBrushesByTheirRows)
{
	// The same pattern code can yield different brushes: code 3 is a row pattern at scale 1 and a
	// stock grey at scale 2. Code 13 is ignored, so the pattern set before it stays. Colours are
	// logged with blue first, hence 030201 for RGB(1, 2, 3).
	const struct {
		const char* name;
		std::function<void(VPainter&)> setUp;
		const char* brush;
	} kCases[] = {
		{ "grey unscaled", [](VPainter& p) { p.SetFillPattern(3); }, "\"style\":\"pattern\",\"rows\":\"AA55AA55AA55AA55\"" },
		{ "grey scaled", [](VPainter& p) { p.SetScale(2, 2); p.SetFillPattern(3); }, "\"stock\":\"GRAY_BRUSH\"" },
		{ "light grey scaled", [](VPainter& p) { p.SetScale(2, 2); p.SetFillPattern(2); }, "\"stock\":\"LTGRAY_BRUSH\"" },
		{ "none", [](VPainter& p) { p.SetFillPattern(0); }, "\"stock\":\"WHITE_BRUSH\"" },
		{ "solid", [](VPainter& p) { p.SetFillPattern(6); p.SetFillColor(RGB(1, 2, 3)); }, "\"style\":\"solid\",\"color\":\"030201\"" },
		{ "vertical lines", [](VPainter& p) { p.SetFillPattern(8); }, "\"hatch\":\"vertical\"" },
		{ "horizontal lines", [](VPainter& p) { p.SetFillPattern(7); }, "\"hatch\":\"horizontal\"" },
		{ "grid", [](VPainter& p) { p.SetFillPattern(9); }, "\"hatch\":\"cross\"" },
		{ "diagonal", [](VPainter& p) { p.SetFillPattern(10); }, "\"style\":\"pattern\",\"rows\":\"F7FBFDFE7FBFDFEF\"" },
		{ "code past the table", [](VPainter& p) { p.SetFillPattern(3); p.SetFillPattern(13); }, "\"rows\":\"AA55AA55AA55AA55\"" },
	};
	for (const auto& c : kCases) {
		RecordedPainter painter;
		c.setUp(*painter);
		// The set-up ran unrecorded, so the brush is found only if FillRect itself selects it;
		// choosing a pattern early is not enough.
		EXPECT_TRUE(AnySelects(Selections(painter, [](VPainter& p) { p.FillRect(0, 0, 5, 5); }), c.brush)) << c.name;
	}
}

TEST(PainterTest, PensTakeTheirCapsWidthAndPattern)
{
	// A size of 1.5 is cut to 1. Width 2 has flat caps when it was set as the pen size but round
	// ones when it comes from the zoom, so the width in the log does not decide the caps.
	const struct {
		const char* name;
		std::function<void(VPainter&)> setUp;
		const char* pen;
	} kCases[] = {
		{ "thin", [](VPainter& p) { p.SetPenSize(1.5); }, "\"width\":1,\"caps\":\"round\"" },
		{ "wide", [](VPainter& p) { p.SetPenSize(2); }, "\"width\":2,\"caps\":\"flat\"" },
		{ "zoomed", [](VPainter& p) { p.PushZoom(2, 2); }, "\"width\":2,\"caps\":\"round\"" },
		{ "patterned", [](VPainter& p) { p.SetPenPattern(3); }, "\"style\":\"pattern\",\"rows\":\"55AA55AA55AA55AA\"" },
		{ "no pattern", [](VPainter& p) { p.SetPenPattern(0); }, "\"style\":\"null\"" },
	};
	for (const auto& c : kCases) {
		RecordedPainter painter;
		c.setUp(*painter);
		EXPECT_TRUE(AnySelects(Selections(painter, [](VPainter& p) { p.FrameRect(VRect(0, 0, 5, 5)); }), c.pen)) << c.name;
	}
}

TEST(PainterTest, ClipRegionsArePushedAndPoppedInOrder)
{
	RecordedPainter painter;
	painter->ClipToRect(VRect(0, 0, 50, 50), false);
	painter->PushClipRegion(false);
	// With true the rectangle narrows the current clip, with false it replaces it. The result here
	// is 5 wide at 10, and popping must bring back the 50 set before the push.
	painter->ClipToRect(VRect(10, 10, 5, 5), true);
	VRegion inner;
	painter->GetClipRegion(inner);
	EXPECT_EQ(inner.x, 10);
	EXPECT_EQ(inner.width, 5);
	painter->PopClipRegion();
	VRegion outer;
	painter->GetClipRegion(outer);
	EXPECT_EQ(outer.width, 50);
	// Popping more than was pushed removes the clip.
	painter->PopClipRegion();
	VRegion none;
	painter->GetClipRegion(none);
	// Having no clip is reported as a region, not as an empty one: it runs from -32768 to -32768 +
	// 65535 = 32767.
	EXPECT_EQ(none.x, -32768);
	EXPECT_EQ(none.width, 65535);
	EXPECT_TRUE(painter->IsShapeVisible(VRect(190, 190, 5, 5)));
	painter->ClipToRect(VRect(0, 0, 10, 10), false);
	EXPECT_FALSE(painter->IsShapeVisible(VRect(20, 20, 5, 5)));
	// The region covers 5 to 15 and the clip 0 to 10, so a partial overlap is enough.
	EXPECT_TRUE(painter->RegionIntersectsClip(VRegion(5, 5, 10, 10)));
	EXPECT_FALSE(painter->RegionIntersectsClip(VRegion(50, 50, 10, 10)));
}

TEST(PainterTest, DetachingGivesTheDCItsOwnStateBack)
{
	HDC dc = CreateRecordingDC(100, 100);
	// The DC starts with objects, colours and an origin that differ from the defaults, so a reset
	// to defaults cannot pass for a restored state.
	HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
	HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 1, 1));
	SelectObject(dc, brush);
	SelectObject(dc, pen);
	::SetTextColor(dc, RGB(7, 7, 7));
	::SetBkColor(dc, RGB(8, 8, 8));
	::SetTextAlign(dc, TA_TOP);
	SetViewportOrgEx(dc, 3, 4, nullptr);
	{
		// The block ends the painter's life before the DC is examined, as the state is given back
		// on destruction.
		VScreenPainter painter(dc);
		// Drawing with a pattern and a wide pen makes the painter select objects of its own;
		// otherwise there would be nothing to put back.
		painter.SetFillPattern(3);
		painter.FillRect(0, 0, 10, 10);
		painter.SetPenSize(4);
		painter.FrameRect(VRect(0, 0, 10, 10));
	}
	EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
	EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
	EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
	EXPECT_EQ(::GetTextColor(dc), RGB(7, 7, 7));
	EXPECT_EQ(::GetBkColor(dc), RGB(8, 8, 8));
	POINT origin;
	GetViewportOrgEx(dc, &origin);
	EXPECT_EQ(origin.x, 3);
	EXPECT_EQ(origin.y, 4);
	// GDI does not delete a brush or pen that is still selected into a DC, so stock objects take
	// their place first.
	SelectObject(dc, GetStockObject(BLACK_BRUSH));
	SelectObject(dc, GetStockObject(BLACK_PEN));
	EXPECT_TRUE(DeleteObject(brush));
	EXPECT_TRUE(DeleteObject(pen));
	DeleteDC(dc);
}

TEST(PainterTest, PrepareAndReleaseNest)
{
	HDC dc = CreateRecordingDC(100, 100);
	VPainter painter(dc, false);
	// Pushed before the first Prepare, so this origin belongs to the outer state, which has to
	// reappear after the last Release.
	painter.PushOrigin(7, 7);
	int32_t x, y;
	painter.Prepare();
	painter.Prepare();
	painter.GetLocalOrigin(x, y);
	EXPECT_EQ(x, 0); // attached afresh
	// A balanced push and pop inside the nested use must not disturb the outer origin.
	painter.PushOrigin(1, 1);
	painter.PopOrigin();
	// Release returns the number of uses still open: 1 after two calls to Prepare, so the painter
	// stays attached and the origin stays 0.
	EXPECT_EQ(painter.Release(), 1);
	painter.GetLocalOrigin(x, y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(painter.Release(), 0);
	painter.GetLocalOrigin(x, y);
	EXPECT_EQ(x, 7);
	EXPECT_EQ(y, 7);
	// One Release too many returns 0 again and leaves the restored origin alone.
	EXPECT_EQ(painter.Release(), 0);
	painter.GetLocalOrigin(x, y);
	EXPECT_EQ(x, 7);
	DeleteDC(dc);
}

TEST(PainterTest, LooksMapTheirKindsAndKindZeroHasAHandler)
{
	RecordedPainter painter;
	EXPECT_EQ(painter->GetLookKind(), 6);
	// SetLook returns the kind in force before the call, while its argument is mapped: 1 gives
	// kind 4, and 3 gives kind 6.
	EXPECT_EQ(painter->SetLook(1), 6);
	EXPECT_EQ(painter->GetLookKind(), 4);
	painter->SetLook(3);
	EXPECT_EQ(painter->GetLookKind(), 6);
	EXPECT_EQ(painter->SetLook(-5), 6);
	painter->SetLook(0);
	EXPECT_EQ(painter->GetLookKind(), 0);
	// Kind 0 has no handler of its own and takes that of kind 6, so a colour can still be looked
	// up.
	painter->SetLookFillColor(12);
	EXPECT_EQ(painter->GetFillColor(), 0x00FF00u);
}

TEST(PainterTest, OffscreenPixelsFollowGDIsEdges)
{
	VOffscreenPainter painter(20, 10, 32);
	ASSERT_NE(painter.GetDC(), nullptr);
	ulmo::VImage* image = GetDCImage(painter.GetDC());
	ASSERT_NE(image, nullptr);
	// Filled directly, without the painter, so that every later colour can be traced to one
	// drawing call.
	image->Fill(ulmo::kWhiteColor);
	painter.SetFillColor(RGB(255, 0, 0));
	painter.FillRect(2, 2, 4, 4); // fills 2..5: the pixels a frame of the same bounds draws too
	painter.SetPenColor(RGB(0, 0, 255));
	painter.FrameRect(VRect(10, 2, 4, 4)); // outline on 10..13
	// The extra pixel in a fill's logged bounds does not widen the area painted: column 5 is red
	// and column 6 is still white.
	EXPECT_EQ(painter.GetPixel(5, 5), RGB(255, 0, 0));
	EXPECT_EQ(painter.GetPixel(6, 5), RGB(255, 255, 255));
	EXPECT_EQ(painter.GetPixel(10, 2), RGB(0, 0, 255));
	EXPECT_EQ(painter.GetPixel(13, 5), RGB(0, 0, 255));
	EXPECT_EQ(painter.GetPixel(14, 5), RGB(255, 255, 255));
	EXPECT_EQ(painter.GetPixel(11, 3), RGB(255, 255, 255));
	// Pen mode 2 (not-xor) drawn twice gives the pixels back.
	painter.SetPenMode(2);
	// Not-xor with black inverts what is there: white turns black, and the red pixel at (2, 2)
	// turns into 0, 255, 255. The fill covers 0 to 2, so (3, 3) keeps its red.
	painter.SetFillColor(RGB(0, 0, 0));
	painter.FillRect(0, 0, 3, 3);
	EXPECT_EQ(painter.GetPixel(0, 0), RGB(0, 0, 0));
	EXPECT_EQ(painter.GetPixel(2, 2), RGB(0, 255, 255));
	painter.FillRect(0, 0, 3, 3);
	EXPECT_EQ(painter.GetPixel(0, 0), RGB(255, 255, 255));
	EXPECT_EQ(painter.GetPixel(3, 3), RGB(255, 0, 0));
	// Back to plain drawing, as the fill after the clip is expected to show its own colour.
	painter.SetPenMode(0);
	painter.InvertRect(0, 0, 1, 1);
	EXPECT_EQ(painter.GetPixel(0, 0), RGB(0, 0, 0));
	// Drawing stops at the clip.
	painter.ClipToRect(VRect(15, 0, 2, 2), false);
	painter.SetFillColor(RGB(0, 255, 0));
	painter.FillRect(14, 0, 5, 5);
	EXPECT_EQ(painter.GetPixel(15, 1), RGB(0, 255, 0));
	EXPECT_EQ(painter.GetPixel(17, 1), RGB(255, 255, 255));
	EXPECT_EQ(painter.GetPixel(15, 2), RGB(255, 255, 255));
}

TEST(PainterTest, FontStyleBitsAndTheTextColoursParts)
{
	VComputingPainter painter;
	// Pairs each setter with its getter and its bit. The shadow style is listed without a getter,
	// so the loop has to test the pointer before calling through it.
	const struct {
		void (VPainter::*set)(bool);
		bool (VPainter::*is)() const;
		uint8_t bit;
	} kBits[] = {
		{ &VPainter::SetFontBold, &VPainter::IsFontBold, 1 },
		{ &VPainter::SetFontItalic, &VPainter::IsFontItalic, 2 },
		{ &VPainter::SetFontUnderline, &VPainter::IsFontUnderline, 4 },
		{ &VPainter::SetFontOutline, &VPainter::IsFontOutline, 8 },
		{ &VPainter::SetFontShadow, nullptr, 16 },
		{ &VPainter::SetFontCondense, &VPainter::IsFontCondense, 32 },
		{ &VPainter::SetFontExtend, &VPainter::IsFontExtend, 64 },
	};
	for (const auto& c : kBits) {
		painter.SetFontPlain();
		(painter.*c.set)(true);
		// Compares the whole style byte, so a setter that also touched another bit would fail.
		EXPECT_EQ(painter.GetFontStyle(), c.bit);
		if (c.is) {
			EXPECT_TRUE((painter.*c.is)()) << int(c.bit);
		}
		(painter.*c.set)(false);
		EXPECT_EQ(painter.GetFontStyle(), 0);
		if (c.is) {
			EXPECT_FALSE((painter.*c.is)()) << int(c.bit);
		}
	}
	// Text still measures with the bits the font has no face for.
	painter.SetFontShadow(true);
	painter.SetFontCondense(true);
	EXPECT_GT(painter.GetStringWidth(u"Shadow"), 0.0f);

	// Three different values, so that swapped red and blue parts would show.
	painter.SetTextColor(RGB(0x12, 0x34, 0x56));
	uint8_t red = 0, green = 0, blue = 0;
	painter.GetTextColorRGB(red, green, blue);
	EXPECT_EQ(red, 0x12);
	EXPECT_EQ(green, 0x34);
	EXPECT_EQ(blue, 0x56);
}

TEST(PainterTest, FloodsFillTheConnectedAreaOfTheColourFound)
{
	// A white image split by a blue frame: inside, outside, and a pixel out of reach.
	VOffscreenPainter painter(20, 12, 32);
	ulmo::VImage* image = GetDCImage(painter.GetDC());
	ASSERT_NE(image, nullptr);
	image->Fill(ulmo::kWhiteColor);
	painter.SetPenColor(RGB(0, 0, 255));
	painter.FrameRect(VRect(2, 2, 8, 6)); // outline on 2..9 by 2..7
	// A fill colour other than the one passed to FloodFill, so the check below can show that it is
	// neither used nor changed.
	painter.SetFillColor(RGB(0, 255, 0));
	// The flood spreads from (5, 5) over the white pixels it can reach, columns 3 to 8 and rows 3
	// to 6. The two pixels read next are opposite corners of that area.
	painter.FloodFill(5, 5, RGB(255, 0, 0));
	EXPECT_EQ(painter.GetPixel(3, 3), RGB(255, 0, 0));
	EXPECT_EQ(painter.GetPixel(8, 6), RGB(255, 0, 0));
	EXPECT_EQ(painter.GetPixel(2, 2), RGB(0, 0, 255)) << "the border stays";
	EXPECT_EQ(painter.GetPixel(1, 1), RGB(255, 255, 255)) << "outside stays";
	EXPECT_EQ(painter.GetFillColor(), RGB(0, 255, 0u)) << "the fill colour as it was";
	// Outside, the whole surround; the frame's diagonal neighbours do not connect it inside.
	painter.FloodFill(0, 0, RGB(0, 0, 0));
	// The far corner is reached only by going around the frame; (10, 8) touches the frame's corner
	// (9, 7) diagonally.
	EXPECT_EQ(painter.GetPixel(19, 11), RGB(0, 0, 0));
	EXPECT_EQ(painter.GetPixel(10, 8), RGB(0, 0, 0));
	EXPECT_EQ(painter.GetPixel(4, 4), RGB(255, 0, 0));
	// Within the clip only, and a point past the image changes nothing.
	painter.ClipToRect(VRect(0, 0, 20, 1), false);
	painter.FloodFill(0, 0, RGB(255, 255, 0));
	EXPECT_EQ(painter.GetPixel(19, 0), RGB(255, 255, 0));
	EXPECT_EQ(painter.GetPixel(19, 1), RGB(0, 0, 0));
	painter.FloodFill(40, 40, RGB(255, 255, 255));
	EXPECT_EQ(painter.GetPixel(19, 11), RGB(0, 0, 0));

	// A DC without pixels of its own cannot be flooded.
	HDC recording = CreateRecordingDC(20, 20);
	// ExtFloodFill reports failure by returning 0.
	EXPECT_EQ(ExtFloodFill(recording, 1, 1, RGB(255, 255, 255), FLOODFILLSURFACE), 0);
	DeleteDC(recording);
}

TEST(PainterTest, OffscreenPaintersOfNoHeightKeepTheSizeAsked)
{
	// For a request of 3 x 0 the image behind the DC is 8 x 1, so there is a bitmap to draw on.
	// The size asked for has to be read from the painter, not from the image.
	VOffscreenPainter painter(3, 0, 8);
	EXPECT_EQ(painter.GetWidth(), 3);
	EXPECT_EQ(painter.GetHeight(), 0);
	ASSERT_NE(GetDCImage(painter.GetDC()), nullptr);
	EXPECT_EQ(GetDCImage(painter.GetDC())->GetWidth(), 8);
	EXPECT_EQ(GetDCImage(painter.GetDC())->GetHeight(), 1);
	EXPECT_EQ(GetDeviceCaps(painter.GetDC(), BITSPIXEL), 8);
}

TEST(PainterTest, TextAdvancesThePenAndFitsItsRectangle)
{
	RecordedPainter painter;
	painter->SetFontName(u"DejaVu Sans");
	painter->SetFontSize(12);
	painter->PushOrigin(3, 4);
	painter->MoveTo(10, 20);
	const float width = painter->GetStringWidth(u"Hello ");
	// Also guards the positions below: with a width near 0 both runs would start at the same place
	// and prove nothing.
	ASSERT_GT(width, 10);
	const std::vector<std::string> runs = painter.Calls([](VPainter& p) {
		p.DrawString(u"Hello ");
		p.DrawString(u"world");
	}, "ExtTextOutW");
	ASSERT_EQ(runs.size(), 2u);
	// The pen at (10, 20) plus the origin (3, 4) gives 13,24. The second run starts at 13 plus the
	// rounded width of the first.
	EXPECT_NE(runs[0].find("\"args\":[13,24,0],\"text\":\"Hello \""), std::string::npos) << runs[0];
	EXPECT_NE(runs[1].find("\"args\":[" + std::to_string(13 + int(std::lround(width))) + ",24,0]"), std::string::npos) << runs[1];
	double x, y;
	painter->GetPenPosition(x, y);
	// The pen position is given in the painter's own coordinates, without the origin, so y is 20
	// and not 24.
	EXPECT_EQ(y, 20);
	EXPECT_NEAR(x, 10 + width + painter->GetStringWidth(u"world"), 1);

	// The line metrics add up to the font's height.
	TEXTMETRICW metrics;
	// Reads the metrics from the DC itself, which works because the painter's font is still
	// selected there.
	GetTextMetricsW(painter.fDC, &metrics);
	EXPECT_EQ(painter->GetLineHeight(), metrics.tmHeight);
	EXPECT_EQ(painter->GetAscent(), metrics.tmAscent);

	const std::vector<std::string> cut = painter.Calls([](VPainter& p) { p.DrawTextInRect(u"A text much too wide for the box", 0, 1, 0, 0, 80, 20, true); }, "ExtTextOutW");
	// Text too wide for its box is drawn as two runs: the part that fits, then the ellipsis.
	ASSERT_EQ(cut.size(), 2u);
	EXPECT_NE(cut[1].find("\"text\":\"\u2026\""), std::string::npos) << cut[1];
	EXPECT_EQ(cut[0].find("box"), std::string::npos) << cut[0];

	const std::vector<std::string> lines = painter.Calls([](VPainter& p) { p.DrawTextInRect(u"Several words broken over lines in a box", 1, 0, 0, 0, 110, 60, false); }, "ExtTextOutW");
	ASSERT_GE(lines.size(), 3u);
	// The break comes at a space, and that space stays at the end of the first line's run.
	EXPECT_NE(lines[0].find("\"text\":\"Several words \""), std::string::npos) << lines[0];
	// Empty text and a box of no width both return before anything is sent to the DC.
	EXPECT_TRUE(painter.Calls([](VPainter& p) { p.DrawTextInRect(u"", 0, 0, 0, 0, 50, 50, true); }).empty());
	EXPECT_TRUE(painter.Calls([](VPainter& p) { p.DrawTextInRect(u"x", 0, 0, 0, 0, 0, 50, true); }).empty());
}
