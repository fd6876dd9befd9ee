// The frame window's saved bounds, on a fake frame and screens: where the frame goes for each
// file, the fall-back to the work area when the saved place can no longer be reached, and what
// is written back.

#include "app/application/VQzFrameBounds.h"
#include "platform/base/VFolder.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ulmo;

namespace {

// Runs the reading and writing of the saved bounds against a fake frame that answers questions
// about screens from a fixed table and records where it is moved and whether it is shown. A test
// puts JSON in MDI.json, or has the bounds written there, then reads it and compares the frame's
// rectangle. The first screen stands for the main one: its work area and size are the ones given
// when no rectangle is asked about.
struct Screen {
	VQzScreenRect fBounds;
	VQzScreenRect fWorkArea;
};

// Two screens side by side; the frame's client part is its rectangle less a border of 4 and
// the caption.
class FakeFrame : public IQzFrameWindow {
public:
	bool IsSingleWindowMode() const override { return fSingleWindow; }
	bool HasFrame() const override { return true; }
	// The area is filled in even when the answer is false, so a caller that ignored the result
	// would end at a bottom of 1040 instead of 1080.
	bool GetWorkArea(VQzScreenRect& outArea) const override
	{
		outArea = fScreens[0].fWorkArea;
		return fWorkAreaKnown;
	}
	void GetScreenSize(sLONG& outWidth, sLONG& outHeight) const override
	{
		outWidth = fScreens[0].fBounds.Width();
		outHeight = fScreens[0].fBounds.Height();
	}
	sLONG GetCaptionHeight() const override { return 20; }
	// Picks the screen that shares the largest area with the rectangle. One from 1890 to 1930 has
	// 30 columns on the first screen and 10 on the second, so the first wins. Edges that only
	// touch share nothing; with no overlap the answer is false and the output is left alone.
	bool GetScreenWorkAreaOf(const VQzScreenRect& inRect, VQzScreenRect& outWorkArea) const override
	{
		int64_t best = 0;
		for (const Screen& screen : fScreens) {
			int64_t width = std::min(inRect.fRight, screen.fBounds.fRight) - std::max(inRect.fLeft, screen.fBounds.fLeft);
			int64_t height = std::min(inRect.fBottom, screen.fBounds.fBottom) - std::max(inRect.fTop, screen.fBounds.fTop);
			if (width > 0 && height > 0 && width * height > best) {
				best = width * height;
				outWorkArea = screen.fWorkArea;
			}
		}
		return best > 0;
	}
	VQzScreenRect GetFrameRect() const override { return fFrame; }
	VQzScreenRect GetClientRect() const override { return { fFrame.fLeft + 4, fFrame.fTop + 20, fFrame.fRight - 4, fFrame.fBottom - 4 }; }
	void MoveFrame(const VQzScreenRect& inRect) override
	{
		fFrame = inRect;
		++fMoves;
	}
	void ShowFrame() override { fShown = true; }

	std::vector<Screen> fScreens{ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } }, { { 1920, 0, 3200, 1024 }, { 1920, 0, 3200, 1024 } } };
	// No test expects this starting place, so a frame still here was never moved.
	VQzScreenRect fFrame{ 5, 5, 50, 50 };
	bool fSingleWindow = false;
	bool fWorkAreaKnown = true;
	bool fShown = false;
	int fMoves = 0;
};

class FrameBounds : public ::testing::Test {
protected:
	VQzScreenRect ReadWith(const char* inJSON, FakeFrame& ioFrame)
	{
		// Null leaves the folder as it is, either for the case without a file or to read what
		// WriteMDIBounds left. The unnamed stream closes at the end of its statement, so the file
		// is complete before it is read.
		if (inJSON)
			std::ofstream(fTemp.Path("MDI.json")) << inJSON;
		ReadMDIBounds(&ioFrame, fFolder.Get());
		return ioFrame.fFrame;
	}

	qztest::TempFolder fTemp{ "qz-bounds" };
	// Built from the path of fTemp, which must therefore be declared first.
	VRefPtr<VFolder> fFolder{ new VFolder(VString(fTemp.GetPath().string() + "/"), FPS_POSIX), false };
};

TEST_F(FrameBounds, TheSavedPlaceIsUsedWhileItCanBeReached)
{
	const VQzScreenRect workArea{ 0, 0, 1920, 1040 };
	struct Case {
		const char* fName;
		const char* fJSON;
		VQzScreenRect fFrame;
	};
	// A missing height comes from the work area: 20 + 1040 gives 1060. Fractions are cut before
	// adding: 10 + 300 gives 310, where 10.9 + 300.7 would give 311. With top -400 and height 600
	// the frame still reaches down to 200 on the screen, but its caption ends at -380, so the
	// place is refused.
	const Case cases[] = {
		{ "no file", nullptr, workArea },
		{ "whole bounds", R"({"bounds": {"left": 100, "top": 50, "width": 800, "height": 600}})", { 100, 50, 900, 650 } },
		{ "left and top only", R"({"bounds": {"left": 10, "top": 20}})", { 10, 20, 1930, 1060 } },
		{ "width 0 is the screen's width", R"({"bounds": {"left": 10, "top": 20, "width": 0, "height": 500}})", { 10, 20, 1930, 520 } },
		{ "fractions truncated", R"({"bounds": {"left": 10.9, "top": 20.2, "width": 300.7, "height": 200}})", { 10, 20, 310, 220 } },
		{ "on the second screen", R"({"bounds": {"left": 2000, "top": 100, "width": 800, "height": 600}})", { 2000, 100, 2800, 700 } },
		{ "members that are no numbers", R"({"bounds": {"left": "x", "top": null, "width": 400, "height": 300}})", { 0, 0, 400, 300 } },
		{ "a screen no longer attached", R"({"bounds": {"left": 5000, "top": 100, "width": 800, "height": 600}})", workArea },
		{ "title strip off every screen", R"({"bounds": {"left": 100, "top": -400, "width": 800, "height": 600}})", workArea },
		{ "client part too narrow to grab", R"({"bounds": {"left": 1890, "top": 100, "width": 40, "height": 600}})", workArea },
		{ "bounds not an object", R"({"bounds": [1, 2, 3, 4]})", workArea },
		{ "not JSON", "{bounds", workArea },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// The cases share one folder, and a file left by an earlier one would be read by a case
		// that has none.
		std::filesystem::remove(fTemp.Path("MDI.json"));
		FakeFrame frame;
		EXPECT_EQ(ReadWith(c.fJSON, frame), c.fFrame);
		EXPECT_TRUE(frame.fShown);
	}
}

TEST_F(FrameBounds, NothingHappensWithoutAFrameToPlace)
{
	FakeFrame single;
	single.fSingleWindow = true;
	ReadMDIBounds(&single, fFolder.Get());
	WriteMDIBounds(&single, fFolder.Get());
	EXPECT_EQ(single.fMoves, 0);
	EXPECT_FALSE(single.fShown);
	EXPECT_FALSE(std::filesystem::exists(fTemp.Path("MDI.json")));
	// Passes by returning: a null frame has to be accepted.
	ReadMDIBounds(nullptr, fFolder.Get());

	// Without a work area, the screen's whole size is the fall-back.
	FakeFrame unknown;
	unknown.fWorkAreaKnown = false;
	ReadMDIBounds(&unknown, nullptr);
	EXPECT_EQ(unknown.fFrame, (VQzScreenRect{ 0, 0, 1920, 1080 }));
}

TEST_F(FrameBounds, WrittenBoundsReadBack)
{
	FakeFrame frame;
	frame.fFrame = { 120, 80, 1020, 780 };
	WriteMDIBounds(&frame, fFolder.Get());
	FakeFrame next;
	// The outer rectangle has to come back. Had the client part been saved, left and top would be
	// 124 and 100 instead of 120 and 80.
	EXPECT_EQ(ReadWith(nullptr, next), frame.fFrame);

	// A missing bounds folder is not made.
	VRefPtr<VFolder> missing(new VFolder(VString(fTemp.Path("missing") + "/"), FPS_POSIX), false);
	WriteMDIBounds(&frame, missing.Get());
	EXPECT_FALSE(std::filesystem::exists(fTemp.Path("missing")));
}

} // namespace
