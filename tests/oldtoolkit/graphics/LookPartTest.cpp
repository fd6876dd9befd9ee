/*
 * Draws the parts of several looks and checks them in two ways. Shapes are read from the call log
 * of a recording DC and compared as short strings, while icons are checked by single pixels of an
 * offscreen painter. Each case gets a fresh painter, so no state passes from one to the next. The
 * metrics test needs no painter, as it asks the handlers directly.
 */
#include "oldtoolkit/graphics/VPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace oldulmo;

namespace {

// The shapes a look's part draws: its rectangles as "R l,t,r,b" and its lines as "L x1,y1-x2,y2".
std::vector<std::string> PartShapes(const VLookHandler& inLook, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const VLookPartExtra* inExtra = nullptr)
{
	HDC dc = CreateRecordingDC(300, 200);
	std::vector<std::string> shapes;
	{
		// The painter lives in an inner block because it has to let go of the DC before DeleteDC.
		VScreenPainter painter(dc);
		// Calls logged while the painter attached itself are skipped by starting at the present
		// end of the log.
		const size_t from = GetCallLog(dc).size();
		const std::u16string text = u"Text";
		// Even a part the look does not know must return true, as it is drawn as the default box.
		EXPECT_TRUE(inLook.DrawPart(painter, inPart, inState, inX, inY, inWidth, inHeight, &text, inExtra));
		const std::vector<std::string>& log = GetCallLog(dc);
		// Takes the text between the first bracket and its closing one, so a logged [4,4,16,16]
		// gives 4,4,16,16.
		const auto args = [](const std::string& inLine) {
			const size_t open = inLine.find('[') + 1;
			return inLine.substr(open, inLine.find(']') - open);
		};
		// A line is logged in two calls, so the start is kept until LineTo arrives. LineTo does
		// not move it: in a chain of lines each one is listed from the last MoveToEx.
		std::string moveTo;
		for (size_t i = from; i < log.size(); ++i) {
			if (log[i].find("\"Rectangle\"") != std::string::npos)
				shapes.push_back("R " + args(log[i]));
			else if (log[i].find("\"MoveToEx\"") != std::string::npos)
				moveTo = args(log[i]);
			else if (log[i].find("\"LineTo\"") != std::string::npos)
				shapes.push_back("L " + moveTo + "-" + args(log[i]));
		}
	}
	DeleteDC(dc);
	return shapes;
}

// The whole string has to match, so a shape one pixel off counts as missing.
bool Has(const std::vector<std::string>& inShapes, const std::string& inShape) { return std::find(inShapes.begin(), inShapes.end(), inShape) != inShapes.end(); }

const VLookHandler& Mac() { return GetLookHandler(1); }
const VLookHandler& Win() { return GetLookHandler(2); }
const VLookHandler& Cop() { return GetLookHandler(4); }
const VLookHandler& XP() { return GetLookHandler(6); }
const VLookHandler& Print() { return GetLookHandler(7); }

} // namespace

TEST(LookPartTest, PartsDrawTheirShapesInEachLook)
{
	// For the expander the mere presence of an extra matters: with a null pointer it draws the
	// plus of the closed state, with the default extra only the minus. The sort mark is given the
	// extra holding 1.
	const VLookPartExtra upward { 1 };
	const VLookPartExtra open;
	// Filled rectangles are logged one pixel past their right and bottom. The drop-down at 10,20
	// of size 100 x 20 thus gives 10 + 100 + 1 = 111 and 20 + 20 + 1 = 41, and its 16-pixel button
	// at 92,22 gives 109 and 39.
	const struct {
		const char* name;
		const VLookHandler& look;
		int32_t part, state, x, y, w, h;
		const VLookPartExtra* extra;
		// The absent shapes tell apart cases that share some of their lines. The etched line, for
		// example, runs vertically when the width is 0 and horizontally when it is 50, with the
		// same height of 30.
		std::vector<std::string> present, absent;
	} kCases[] = {
		// A drop-down: the sunken field over the whole rectangle, the arrow button at (92, 22), 16 x 16.
		{ "win drop-down", Win(), 32, 0, 10, 20, 100, 20, nullptr, { "R 10,20,111,41", "R 92,22,109,39" }, {} },
		{ "xp drop-down unthemed", XP(), 32, 0, 10, 20, 100, 20, nullptr, { "R 10,20,111,41", "R 92,22,109,39" }, {} },
		{ "win etched vertical", Win(), 1, 0, 5, 5, 0, 30, nullptr, { "L 5,5-5,35", "L 6,5-6,35" }, { "L 5,5-55,5" } },
		{ "win etched horizontal", Win(), 1, 0, 5, 5, 50, 30, nullptr, { "L 5,5-55,5", "L 5,6-55,6" }, { "L 5,5-5,35" } },
		{ "win expander closed", Win(), 45, 0, 0, 0, 20, 20, nullptr, { "L 8,10-12,10", "L 10,8-10,12" }, {} },
		{ "win expander open", Win(), 45, 0, 0, 0, 20, 20, &open, { "L 8,10-12,10" }, { "L 10,8-10,12" } },
		{ "win sort mark", Win(), 39, 0, 0, 0, 40, 20, &upward, { "L 31,8-31,8", "L 28,11-34,11" }, {} },
		{ "win arrow pressed", Win(), 28, kPartPressed, 0, 0, 16, 16, nullptr, { "R 0,0,16,16" }, {} },
		// The Mac and print looks' check box: a 12 x 12 box, crossed when on; the print cross ends
		// one pixel earlier.
		{ "mac check on", Mac(), 13, 1, 0, 0, 40, 20, nullptr, { "R 4,4,16,16", "L 4,4-16,16", "L 4,16-16,4" }, {} },
		{ "mac check off", Mac(), 13, 0, 0, 0, 40, 20, nullptr, { "R 4,4,16,16" }, { "L 4,4-16,16" } },
		{ "print check on", Print(), 13, 1, 0, 0, 40, 20, nullptr, { "R 4,4,16,16", "L 4,4-15,15", "L 4,15-15,4" }, { "L 4,4-16,16" } },
		// The print look's scroll arrows are line triangles: 7, 5, 3 and 1 pixels, pointing up.
		{ "print arrow up", Print(), 28, 0, 0, 0, 16, 16, nullptr, { "L 5,6-11,6", "L 8,9-8,9" }, {} },
		{ "mac drop-down", Mac(), 32, 0, 0, 0, 30, 20, nullptr, { "R 0,0,29,19", "L 2,19-29,19", "L 29,2-29,19" }, {} },
		// The Cop look's part 30 is a part 9 button one pixel taller on each side.
		{ "cop down arrow", Cop(), 30, 0, 10, 10, 20, 16, nullptr, { "R 10,9,32,28" }, {} },
		{ "cop header is the default box", Cop(), 39, 0, 0, 0, 40, 20, &upward, { "R 0,0,40,20" }, { "L 31,8-31,8" } },
		{ "unknown part is the default box", Win(), 99, 0, 3, 4, 10, 10, nullptr, { "R 3,4,13,14" }, {} },
	};
	for (const auto& c : kCases) {
		const std::vector<std::string> shapes = PartShapes(c.look, c.part, c.state, c.x, c.y, c.w, c.h, c.extra);
		// Joined only for the failure message, so that a wrong coordinate can be seen beside the
		// expected one.
		std::string all;
		for (const std::string& shape : shapes)
			all += shape + "; ";
		for (const std::string& shape : c.present)
			EXPECT_TRUE(Has(shapes, shape)) << c.name << ": no " << shape << " in " << all;
		for (const std::string& shape : c.absent)
			EXPECT_FALSE(Has(shapes, shape)) << c.name << ": " << shape << " in " << all;
	}
}

TEST(LookPartTest, MetricsOfEachLook)
{
	// An unknown kind such as 40 gives 0, which is also a valid value for known kinds; a caller
	// cannot tell the two apart.
	const struct {
		const char* name;
		const VLookHandler& look;
		int32_t kind, value;
	} kCases[] = {
		{ "win 0", Win(), 0, 1 },	  { "win 7 is the vertical bar's width", Win(), 7, 16 }, { "win 10", Win(), 10, 18 },
		{ "win 12", Win(), 12, 17 },  { "win 13", Win(), 13, 9 },  { "win unknown", Win(), 40, 0 },
		{ "xp unthemed 6", XP(), 6, 0 }, { "xp unthemed 12", XP(), 12, 17 },
		{ "mac 0", Mac(), 0, 0 },	  { "mac 11", Mac(), 11, 12 }, { "mac 12", Mac(), 12, 0 },
		{ "print 9", Print(), 9, 16 }, { "cop 7", Cop(), 7, 24 },  { "cop 8", Cop(), 8, 22 },
		{ "cop 11", Cop(), 11, 0 },	  { "cop 10", Cop(), 10, 18 },
	};
	for (const auto& c : kCases)
		EXPECT_EQ(c.look.GetMetric(c.kind), c.value) << c.name;
}

TEST(LookPartTest, PaintersDrawPartsThroughTheirLook)
{
	// The same call on painters of two looks draws each look's part.
	const auto drawn = [](int16_t inLook) {
		// A DC for each look keeps the two logs separate.
		HDC dc = CreateRecordingDC(100, 100);
		std::vector<std::string> calls;
		{
			VScreenPainter painter(dc);
			painter.SetLook(inLook);
			// Taken after SetLook, so only the calls of the part itself are counted.
			const size_t from = GetCallLog(dc).size();
			painter.DrawLookPart(13, 1, VRect(0, 0, 40, 20));
			// The calls are copied out while the DC still exists, since the log is reached through
			// it.
			calls.assign(GetCallLog(dc).begin() + long(from), GetCallLog(dc).end());
		}
		DeleteDC(dc);
		return calls;
	};
	const auto count = [](const std::vector<std::string>& inCalls, const char* inName) {
		// The names are passed with their quotes, so a longer call name that merely contains
		// LineTo is not counted.
		return std::count_if(inCalls.begin(), inCalls.end(), [&](const std::string& inCall) { return inCall.find(inName) != std::string::npos; });
	};
	// The print look (7) draws the box and its cross; the Win look (6) leaves the box to its icon.
	EXPECT_EQ(count(drawn(7), "\"LineTo\""), 2);
	EXPECT_EQ(count(drawn(6), "\"LineTo\""), 0);
}

TEST(LookPartTest, CheckBoxesRadioButtonsAndArrowsDrawTheirLooksIcons)
{
	// All three have equal red, green and blue bytes, so the byte order of a colour does not
	// matter for them.
	constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kShadow = 0x808080;
	// The 13-pixel icon in a part 20 high starts at (20 - 13) / 2 = 3, cut to a whole pixel, which
	// is why the box edge is looked for at (4, 3). The pixel at (13, 6) lies on the check mark:
	// black when on, white when off.
	const struct {
		const char* name;
		const VLookHandler& look;
		int32_t part, state;
		int32_t x, y;
		uint32_t color;
	} kCases[] = {
		// The box's icon at (x + 4, centred): 13 x 13 with its shadow at the top left.
		{ "win box edge", Win(), 13, 0, 4, 3, kShadow },
		{ "win box on", Win(), 13, 1, 13, 6, kBlack },
		{ "win box off", Win(), 13, 0, 13, 6, kWhite },
		{ "a state without an icon takes the normal one", Win(), 13, 3, 13, 6, kWhite },
		{ "win box pushed is the face", Win(), 13, kPartPressed, 10, 10, 0xC8D0D4 },
		{ "win radio on", Win(), 12, 1, 9, 8, kBlack },
		{ "win radio corner left out", Win(), 12, 1, 4, 4, 0xC0C0C0 },
		{ "cop box edge", Cop(), 13, 0, 4, 3, kBlack },
		// The down arrow centred in the button's icon area: its widest row.
		{ "win arrow", Win(), 29, 0, 6, 5, kBlack },
		{ "win arrow left of its tip", Win(), 29, 0, 6, 3, GetLookColor(17) },
	};
	for (const auto& c : kCases) {
		VOffscreenPainter painter(40, 20, 32);
		// The background differs from every colour the icons are expected to show, so a pixel the
		// icon leaves out, such as the radio button's corner, can be recognised.
		painter.SetFillColor(0xC0C0C0);
		painter.FillRect(0, 0, 40, 20);
		// Part 29 is drawn as a 16 x 16 button, the others in the whole 40 x 20 image.
		c.look.DrawPart(painter, c.part, c.state, 0, 0, c.part == 29 ? 16 : 40, c.part == 29 ? 16 : 20);
		EXPECT_EQ(painter.GetPixel(c.x, c.y), c.color) << c.name;
	}
}
