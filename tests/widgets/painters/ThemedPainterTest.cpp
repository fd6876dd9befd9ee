// The themed painter over a recording theme, and its fall-back to the classic look.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/XWinUxTheme.h"
#include "platform/win/HDC_MapModeSaverSetter.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace ulmo;

namespace {

// Themed: records each part drawn; contents are the part inset by 3; part sizes, colours,
// numbers and margins come from the fixture below.
class RecordingTheme : public XWinUxTheme {
public:
	// One drawing request as the painter made it. The rectangle is in the painter's coordinates,
	// before the context's transform.
	struct Part {
		std::string fClass;
		sLONG fPart, fState;
		VRect fRect;
	};
	bool IsAppThemed() const override { return fThemed; }
	// Classes open whether or not the application is themed, unless refused.
	bool OpenClass(eUxThemeName inName) override { return fRefused.count(GetUxThemeClassName(inName)) == 0; }
	// The open class's name; every call below answers for it.
	std::string Class() const { return GetUxThemeClassName(GetOpenName()); }
	bool CanUseBackgroundEx() const override { return fBackgroundEx; }
	bool DrawBackground(VGraphicContext& ioContext, sLONG inPart, sLONG inState, const VRect& inRect) override
	{
		fParts.push_back({ Class(), inPart, inState, inRect });
		// Taken before the untidy branch moves the context, so it holds the mapping the painter
		// handed over. Each background drawn overwrites it.
		fSeenTransform = ioContext.GetTransform();
		if (fUntidy) {
			// A theme that leaves its state behind.
			ioContext.Translate(50, 50);
			// A clip of one pixel would swallow whatever is drawn next if the painter did not
			// restore the context.
			ioContext.ClipRect({ 0, 0, 1, 1 });
			ioContext.SetTextColor(VColor::FromRGB(0xFF0000));
		}
		return true;
	}
	bool DrawEdge(VGraphicContext&, sLONG inPart, sLONG inState, const VRect& inRect, uLONG, uLONG) override
	{
		// The prefix keeps edges apart from backgrounds: Drawn("WINDOW") does not return them,
		// because it compares whole names.
		fParts.push_back({ "edge:" + Class(), inPart, inState, inRect });
		return true;
	}
	bool GetBackgroundContentRect(sLONG, sLONG, const VRect& inRect, VRect& outContent) override
	{
		// Many expected values below rest on this inset: a button at { 10, 10, 90, 34 } has the
		// content { 13, 13, 87, 31 }.
		outContent = inRect.Inset(3, 3);
		return true;
	}
	bool GetPartSize(sLONG inPart, sLONG, VRect& outSize) override
	{
		// The state plays no part in the size. A part missing from this table has no size, and the
		// call fails for it.
		static const struct {
			const char* fClass;
			sLONG fPart;
			double fWidth, fHeight;
		} kSizes[] = {
			{ "BUTTON", 3, 15, 15 },
			{ "BUTTON", 2, 14, 14 },
			{ "COMBOBOX", 6, 17, 20 },
			{ "COMBOBOX", 1, 18, 20 },
			{ "TRACKBAR", 3, 11, 19 },
			{ "TRACKBAR", 1, 100, 4 },
			{ "TOOLBAR", 4, 12, 22 },
			{ "PROGRESS", 8, 30, 16 },
		};
		for (const auto& size : kSizes) {
			if (Class() == size.fClass && inPart == size.fPart) {
				outSize = VRect::FromSize(0, 0, size.fWidth, size.fHeight);
				return true;
			}
		}
		return false;
	}
	// Colours exist for three cases: property 3801 of EDIT, and 3803 of TEXTSTYLE part 1 and of
	// BUTTON. A request for 3801 from another class falls through to the next test and fails
	// there.
	bool GetColor(sLONG inPart, sLONG inState, sLONG inProperty, VColor& outColor) override
	{
		if (inProperty == 3801 && Class() == std::string("EDIT")) {
			outColor = kBorderColour;
			return true;
		}
		if (inProperty != 3803)
			return false;
		if (Class() == std::string("TEXTSTYLE") && inPart == 1) {
			outColor = kInstructionColour;
			return true;
		}
		// Part and state can be read back from the colour: part 4 in state 1 gives 0x400001, and
		// part 1 in state 0 gives 0x100000.
		if (Class() == std::string("BUTTON")) {
			// Each state its own colour: the state shows in the text drawn.
			outColor = VColor::FromRGB(uint32_t(0x100000 * inPart + inState));
			return true;
		}
		return false;
	}
	bool GetInt(sLONG, sLONG, sLONG inProperty, sLONG& outValue) override
	{
		if (Class() != std::string("PROGRESS"))
			return false;
		// A chunk of 6 and a gap of 2 make the pitch of 8 that the progress test counts with.
		outValue = inProperty == 2411 ? 6 : 2;
		return true;
	}
	// All-zero tab margins: the painter's defaults (4, 4, 3, 1) apply.
	bool GetMargins(sLONG, sLONG, sLONG, sLONG (&outMargins)[4]) override
	{
		outMargins[0] = outMargins[1] = outMargins[2] = outMargins[3] = 0;
		return true;
	}
	bool GetFont(sLONG inPart, sLONG, sLONG inProperty, XWinThemeFont& outFont) override
	{
		if (Class() != std::string("TEXTSTYLE") || inPart != 1 || inProperty != 210)
			return false;
		// The height is negative here, while the font test expects a size of 15: the painter must
		// drop the sign. Weight 700 is what makes the font bold.
		outFont = { VString("DejaVu Serif"), -15, 700, false };
		return true;
	}
	bool GetSysFont(sLONG inProperty, XWinThemeFont& outFont) override
	{
		if (inProperty != 805 || !fMessageFont)
			return false;
		// The weight is ordinary and the italic flag set, so the resulting style tells this font
		// from the bold one above.
		outFont = { VString("DejaVu Sans Mono"), 11, 400, true };
		return true;
	}
	// Returns copies in drawing order, so a result stays usable after fParts is cleared for the
	// next draw.
	std::vector<Part> Drawn(const std::string& inClass) const
	{
		std::vector<Part> parts;
		for (const Part& part : fParts) {
			if (part.fClass == inClass)
				parts.push_back(part);
		}
		return parts;
	}
	static constexpr VColor kBorderColour = VColor::FromRGB(0x123456);
	static constexpr VColor kInstructionColour = VColor::FromRGB(0x003399);
	// Tests flip these switches after SetUp has run; the defaults describe a themed application
	// with a well-behaved theme.
	bool fThemed = true;
	bool fBackgroundEx = false;
	bool fMessageFont = true;
	bool fUntidy = false;
	std::set<std::string> fRefused; // classes Open fails for
	VAffineTransform fSeenTransform;
	// Grows with every draw. A test that draws more than once clears it in between, or its counts
	// and indexes would include the earlier parts.
	std::vector<Part> fParts;
};

// Holds a themed and a classic painter side by side, so that the same object can be drawn by both
// and the recorded calls compared. The installed theme is a member of the fixture, which is why
// TearDown takes it out before the fixture is destroyed.
class ThemedPainterTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Installed ahead of both Init calls, so that the painters start up with the recording
		// theme in place.
		XWinUxTheme::Install(&fTheme);
		fThemed.Init();
		fClassic.Init();
	}
	void TearDown() override { XWinUxTheme::Install(nullptr); }
	// The object comes in by value, but its info blocks are pointers: what a painter writes into a
	// block reaches the test, while changes to the object itself are lost. Each call starts with a
	// fresh context, so no state passes from one draw to the next.
	std::vector<VDrawCall> Draw(GCVI_Handler& inPainter, VIObj inObject)
	{
		VRecordingGraphicContext context;
		GCVI_Handler::DrawObject(inPainter, context, inObject, 0);
		return context.GetCalls();
	}
	static VIObj Button(uBYTE inFlags, sLONG inMouse)
	{
		VIObj button;
		button.fAppearance = kVIPushButton;
		button.fWidgetKind = 2;
		button.fTitle = VString("OK");
		button.fFlags = inFlags;
		button.fMouseState = inMouse;
		button.SetFrameFromRect({ 10, 10, 90, 34 });
		return button;
	}

	RecordingTheme fTheme;
	// The default Versions stand for the newest release, which gives the fast progress pace; the
	// tests on paces compare it with older ones.
	GCVI_Handler_WindowsTheme fThemed{ GCVI_Handler_WindowsTheme::Versions{} };
	GCVI_Handler_WindowsClassic fClassic;
};

TEST_F(ThemedPainterTest, PushButtonStates)
{
	// At rest a current or default button takes state 5 and a plain one 1. Pressing (mouse 1)
	// gives 3 even when the button is current, hovering (mouse 3) gives 2, and a disabled button
	// gives 4. Only the current button shows focus; being the default is not enough.
	struct Case {
		uBYTE fFlags;
		sLONG fMouse;
		sLONG fState;
		bool fFocus;
	} cases[] = {
		{ kVIObjEnabled | kVIObjCurrent, 0, 5, true },
		{ kVIObjEnabled | kVIObjCurrent, 1, 3, true },
		{ kVIObjEnabled | kVIObjDefault, 0, 5, false },
		{ kVIObjEnabled, 0, 1, false },
		{ 0, 0, 4, false },
		{ kVIObjEnabled, 3, 2, false },
	};
	for (const Case& test : cases) {
		fTheme.fParts.clear();
		const std::vector<VDrawCall> calls = Draw(fThemed, Button(test.fFlags, test.fMouse));
		ASSERT_EQ(fTheme.fParts.size(), 1u);
		EXPECT_EQ(fTheme.fParts[0].fClass, "BUTTON");
		EXPECT_EQ(fTheme.fParts[0].fPart, 1);
		EXPECT_EQ(fTheme.fParts[0].fState, test.fState) << int(test.fFlags) << "/" << test.fMouse;
		EXPECT_EQ(fTheme.fParts[0].fRect, (VRect{ 10, 10, 90, 34 }));
		// The focus rectangle's first dot sits at the content's corner (13, 13).
		const bool focus = !calls.empty() && calls[0].fArguments == std::vector<double>{ 13, 13, 14, 14 };
		// The theme's parts go to fParts and not to the context, so the first recorded call is the
		// focus dot when there is focus and something else when there is none.
		EXPECT_EQ(focus, test.fFocus) << int(test.fFlags) << "/" << test.fMouse;
	}
}

TEST_F(ThemedPainterTest, AClassThatDoesNotOpenAnswersNothing)
{
	// BUTTON refused: nothing of it is drawn or measured, and the title takes the button text
	// colour of the system, not the theme's state colour.
	fTheme.fRefused = { "BUTTON" };
	const std::vector<VDrawCall> calls = Draw(fThemed, Button(kVIObjEnabled, 0));
	EXPECT_TRUE(fTheme.Drawn("BUTTON").empty());
	bool title = false;
	for (const VDrawCall& call : calls) {
		if (call.fOperation == "DrawText" && call.fText == "OK") {
			title = true;
			EXPECT_EQ(call.fColor, VWinClassicKit::GetSysColor(COLOR_BTNTEXT));
		}
	}
	EXPECT_TRUE(title);
	// Once the class opens again the next draw uses it without another Init, so an earlier refusal
	// must not be remembered by the painter.
	fTheme.fRefused.clear();
	fTheme.fParts.clear();
	Draw(fThemed, Button(kVIObjEnabled, 0));
	EXPECT_EQ(fTheme.Drawn("BUTTON").size(), 1u);
}

TEST_F(ThemedPainterTest, ThemeOffDrawsTheClassicCallsButTheTabContent)
{
	// Switched off after Init has run: the painter has to ask the theme when it draws, not only
	// when it starts.
	fTheme.fThemed = false;
	for (uBYTE flags : { uBYTE(kVIObjEnabled), uBYTE(kVIObjEnabled | kVIObjCurrent), uBYTE(0) }) {
		const std::vector<VDrawCall> themed = Draw(fThemed, Button(flags, 0));
		const std::vector<VDrawCall> classic = Draw(fClassic, Button(flags, 0));
		// Stops the test on a mismatch, because the loop below indexes both lists with one
		// counter.
		ASSERT_EQ(themed.size(), classic.size());
		for (size_t index = 0; index < themed.size(); ++index)
			EXPECT_EQ(themed[index].ToJSON(), classic[index].ToJSON());
	}
	EXPECT_TRUE(fTheme.fParts.empty());
	VIObj tabs;
	tabs.fAppearance = kVITabControl;
	tabs.SetFrameFromRect({ 10, 10, 200, 100 });
	VRect themedContent, classicContent;
	fThemed.GetContentRect(tabs, themedContent);
	fClassic.GetContentRect(tabs, classicContent);
	// The themed painter grows the tab frame by 5 on each side, 10 - 5 and 200 + 5, even with the
	// theme off; the classic one returns the frame unchanged.
	EXPECT_EQ(themedContent, (VRect{ 5, 5, 205, 105 }));
	EXPECT_EQ(classicContent, (VRect{ 10, 10, 200, 100 }));
	// The same rectangles in 16-bit edges, through each painter's own content rectangle.
	VI_ShortRect themedShort, classicShort;
	fThemed.GetContentShortRect(tabs, themedShort);
	fClassic.GetContentShortRect(tabs, classicShort);
	EXPECT_EQ(themedShort, (VI_ShortRect{ 5, 5, 205, 105 }));
	EXPECT_EQ(classicShort, (VI_ShortRect{ 10, 10, 200, 100 }));
	// Edges past the 16-bit range stop at it instead of wrapping round; halves round.
	tabs.fRect = { -40000.4, 10.5, 40000, 99.4 };
	fClassic.GetContentShortRect(tabs, classicShort);
	// Edge by edge: -40000.4 stops at -32768, 10.5 rounds up to 11, 40000 stops at 32767 and 99.4
	// rounds down to 99.
	EXPECT_EQ(classicShort, (VI_ShortRect{ -32768, 11, 32767, 99 }));
}

TEST_F(ThemedPainterTest, CheckBoxAndRadioStatesBoxAndTitle)
{
	// The value picks a group of four states starting at 1, 5 or 9, and the mouse adds to it: 0 at
	// rest, 1 hovering, 2 pressed. Disabled adds 3 and outranks the mouse, so value 2 with mouse 2
	// gives 9 + 3 = 12. A radio button has two groups only, and a value of 3 counts as set.
	struct Case {
		sWORD fAppearance;
		sLONG fMouse, fValue;
		bool fEnabled;
		sLONG fState;
	} cases[] = {
		{ kVICheckBox, 0, 0, true, 1 },
		{ kVICheckBox, 0, 1, true, 5 },
		{ kVICheckBox, 0, 2, true, 9 },
		{ kVICheckBox, 0, 1, false, 8 },
		{ kVICheckBox, 2, 2, false, 12 },
		{ kVICheckBox, 0, 0, false, 4 },
		{ kVICheckBox, 1, 0, true, 3 },
		{ kVICheckBox, 1, 1, true, 7 },
		{ kVICheckBox, 1, 2, true, 11 },
		{ kVICheckBox, 3, 0, true, 2 },
		{ kVICheckBox, 3, 1, true, 6 },
		{ kVICheckBox, 3, 2, true, 10 },
		{ kVICheckBox, 9, 1, true, 5 }, // an unlisted mouse state is drawn as at rest
		{ kVIRadioButton, 0, 1, true, 5 },
		{ kVIRadioButton, 0, 1, false, 8 },
		{ kVIRadioButton, 0, 0, true, 1 },
		{ kVIRadioButton, 0, 0, false, 4 },
		{ kVIRadioButton, 1, 3, true, 7 },
		{ kVIRadioButton, 1, 0, true, 3 },
		{ kVIRadioButton, 3, 1, true, 6 },
		{ kVIRadioButton, 3, 0, true, 2 },
	};
	for (const Case& test : cases) {
		fTheme.fParts.clear();
		VIObj box;
		box.fAppearance = test.fAppearance;
		box.fWidgetKind = test.fAppearance == kVICheckBox ? 4 : 3;
		box.fTitle = VString("Remember");
		box.fMouseState = test.fMouse;
		box.fValue = test.fValue;
		box.fFlags = test.fEnabled ? kVIObjEnabled : 0;
		box.SetFrameFromRect({ 10, 10, 150, 40 });
		const std::vector<VDrawCall> calls = Draw(fThemed, box);
		ASSERT_EQ(fTheme.fParts.size(), 1u);
		const RecordingTheme::Part& part = fTheme.fParts[0];
		EXPECT_EQ(part.fPart, test.fAppearance == kVICheckBox ? 3 : 2);
		EXPECT_EQ(part.fState, test.fState) << test.fAppearance << " mouse " << test.fMouse << " value " << test.fValue << " enabled " << test.fEnabled;
		// The fixture's box (15 or 14 square) at the left, centred vertically.
		const double side = test.fAppearance == kVICheckBox ? 15 : 14;
		// The frame is 30 high: the check box starts at 10 + floor(7.5) = 17 and the radio button
		// at 10 + 8 = 18. Rounding down keeps the box on whole pixels.
		EXPECT_EQ(part.fRect, VRect::FromSize(10, 10 + std::floor((30 - side) / 2), side, side));
		// The title once, never embossed, in the part's colour of that state, after box + 3.
		const auto texts = std::count_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawText"; });
		EXPECT_EQ(texts, 1);
		for (const VDrawCall& call : calls) {
			if (call.fOperation == "DrawText") {
				// Ties the text to the state drawn: a disabled, checked check box is part 3 in
				// state 8, so its title must be 0x300008.
				EXPECT_EQ(call.fColor, VColor::FromRGB(uint32_t(0x100000 * part.fPart + test.fState)));
				EXPECT_EQ(call.fArguments[0], 10 + side + 3);
			}
		}
	}
}

TEST_F(ThemedPainterTest, GroupBoxFrameAndTitle)
{
	VIObj group;
	group.fAppearance = kVIGroupBox;
	group.fTitle = VString("Options");
	group.fTextAlign = 9;
	group.SetFrameFromRect({ 10, 10, 210, 110 });
	const std::vector<VDrawCall> calls = Draw(fThemed, group);
	ASSERT_EQ(fTheme.fParts.size(), 1u);
	EXPECT_EQ(fTheme.fParts[0].fPart, 4);
	EXPECT_EQ(fTheme.fParts[0].fState, 1);
	// The title sits across the frame's top line, so the line starts lower while the bottom edge
	// stays at 110.
	EXPECT_GT(fTheme.fParts[0].fRect.fTop, 10); // moved down by half a line
	EXPECT_EQ(fTheme.fParts[0].fRect.fBottom, 110);
	const auto text = std::find_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawText"; });
	ASSERT_NE(text, calls.end());
	EXPECT_EQ(text->fColor, VColor::FromRGB(0x400001));
	// 110 is the middle of the frame, from 10 to 210; a left-aligned or centred title would begin
	// before it.
	EXPECT_GT(text->fArguments[0], 110); // right-aligned
	fTheme.fParts.clear();
	// The first draw relied on the default flags of VIObj, which count as enabled. With none set
	// the frame takes the disabled state 2.
	group.fFlags = 0;
	Draw(fThemed, group);
	ASSERT_EQ(fTheme.fParts.size(), 1u);
	EXPECT_EQ(fTheme.fParts[0].fState, 2);
}

TEST_F(ThemedPainterTest, StepperHalvesByMouseState)
{
	// Mouse states 5 and 7 press and hover over the up half, 8 and 10 do the same for the down
	// half, and the other half stays at rest. Both halves turn to 4 unless the object is enabled
	// and enterable at once.
	struct Case {
		sLONG fMouse;
		uBYTE fFlags;
		sLONG fUp, fDown;
	} cases[] = {
		{ 0, kVIObjEnabled | kVIObjEnterable, 1, 1 },
		{ 9, kVIObjEnabled | kVIObjEnterable, 1, 1 },
		{ 5, kVIObjEnabled | kVIObjEnterable, 3, 1 },
		{ 7, kVIObjEnabled | kVIObjEnterable, 2, 1 },
		{ 8, kVIObjEnabled | kVIObjEnterable, 1, 3 },
		{ 10, kVIObjEnabled | kVIObjEnterable, 1, 2 },
		{ 5, kVIObjEnabled, 4, 4 }, // not enterable
		{ 0, kVIObjEnterable, 4, 4 },
	};
	for (const Case& test : cases) {
		fTheme.fParts.clear();
		VIObj stepper;
		stepper.fAppearance = kVIStepper;
		stepper.fFlags = test.fFlags;
		stepper.fMouseState = test.fMouse;
		stepper.SetFrameFromRect(VRect::FromSize(0, 0, 17, 23));
		Draw(fThemed, stepper);
		ASSERT_EQ(fTheme.fParts.size(), 2u);
		EXPECT_EQ(fTheme.fParts[0].fPart, 1);
		// The height of 23 is odd: the upper half gets 11 and the split falls on a whole pixel.
		EXPECT_EQ(fTheme.fParts[0].fRect, (VRect{ 0, 0, 17, 11 }));
		EXPECT_EQ(fTheme.fParts[0].fState, test.fUp) << test.fMouse;
		EXPECT_EQ(fTheme.fParts[1].fPart, 2);
		EXPECT_EQ(fTheme.fParts[1].fState, test.fDown) << test.fMouse;
	}
	// Horizontal: down on the left, up on the right.
	fTheme.fParts.clear();
	// No field asks for a horizontal stepper; a frame wider than it is high is what changes the
	// parts and their order.
	VIObj wide;
	wide.fAppearance = kVIStepper;
	wide.fFlags = kVIObjEnabled | kVIObjEnterable;
	wide.SetFrameFromRect(VRect::FromSize(0, 0, 30, 12));
	Draw(fThemed, wide);
	ASSERT_EQ(fTheme.fParts.size(), 2u);
	EXPECT_EQ(fTheme.fParts[0].fPart, 4);
	EXPECT_EQ(fTheme.fParts[0].fRect, (VRect{ 0, 0, 15, 12 }));
	EXPECT_EQ(fTheme.fParts[1].fPart, 3);
	VRect best;
	ASSERT_TRUE(fThemed.GetBestSize(wide, best, 0));
	// The best size is the upright one even for this wide object, so it does not follow the
	// current frame.
	EXPECT_EQ(best, VRect::FromSize(0, 0, 17, 23));
}

TEST_F(ThemedPainterTest, ScrollBarPartsAndAnEmptyRange)
{
	VI_ScrollBarInfoBlock block{ 0, 0, 0, 0 };
	VIObj bar;
	bar.fAppearance = kVIScrollBar;
	// The bar keeps a pointer, so assigning new values to the block is enough to change the next
	// draw, and the painter's results come back through it.
	bar.fScrollInfo = &block;
	bar.SetFrameFromRect({ 0, 0, 200, 16 });
	Draw(fThemed, bar);
	// Nothing to scroll: background and disabled arrows only.
	ASSERT_EQ(fTheme.fParts.size(), 3u);
	EXPECT_EQ(fTheme.fParts[0].fPart, 6);
	EXPECT_EQ(fTheme.fParts[1].fState, 12);
	EXPECT_EQ(fTheme.fParts[2].fState, 16);
	// A page past the range: the same, and no division by zero.
	block = { 0, 50, 60, 3 };
	fTheme.fParts.clear();
	Draw(fThemed, bar);
	EXPECT_EQ(fTheme.fParts.size(), 3u);

	// Between the two 16-pixel arrows lie 200 - 32 = 168 pixels. The thumb takes 10 x 168 / 100 =
	// 16.8, cut to 16, which leaves a range of 152 for it to move in.
	block = { 0, 100, 10, 45 };
	bar.fMouseState = 13;
	fTheme.fParts.clear();
	Draw(fThemed, bar);
	ASSERT_EQ(fTheme.fParts.size(), 7u);
	EXPECT_EQ(fTheme.fParts[1].fRect, (VRect{ 0, 0, 16, 16 }));
	// Usable arrows take states 9 and 13, against 12 and 16 when there was nothing to scroll. The
	// pressed thumb does not change them.
	EXPECT_EQ(fTheme.fParts[1].fState, 9);
	EXPECT_EQ(fTheme.fParts[2].fState, 13);
	// The track before and after the thumb, the thumb pressed and its gripper.
	EXPECT_EQ(fTheme.fParts[3].fPart, 4);
	EXPECT_EQ(fTheme.fParts[4].fPart, 5);
	EXPECT_EQ(fTheme.fParts[5].fPart, 2);
	EXPECT_EQ(fTheme.fParts[5].fState, 3);
	EXPECT_EQ(fTheme.fParts[6].fPart, 8);
	// The thumb must meet the track without a gap or an overlap, wherever rounding puts it.
	EXPECT_EQ(fTheme.fParts[3].fRect.fRight, fTheme.fParts[5].fRect.fLeft);
	EXPECT_EQ(fTheme.fParts[3].fRect.fLeft, 16);
	EXPECT_EQ(fTheme.fParts[4].fRect.fRight, 184);
	// The track less the thumb goes back into the block: 168 - 10 x 168 / 100.
	EXPECT_EQ(block.fTrackRange, 168 - 16);
	EXPECT_EQ(fTheme.fParts[5].fRect.GetWidth(), 16);
}

TEST_F(ThemedPainterTest, ComboBoxHitTestThemedOrNot)
{
	VIObj combo;
	combo.fAppearance = kVIComboBox;
	combo.fWidgetKind = 25;
	combo.SetFrameFromRect({ 10, 10, 110, 30 });
	// The answers must be the same with the theme on or off, since they depend on the size of the
	// button part and not on whether the application is themed.
	for (bool themed : { true, false }) {
		fTheme.fThemed = themed;
		VRect part;
		EXPECT_EQ(fThemed.HitTestPart(combo, { 100, 20 }, &part), 10);
		// The button is 17 wide in the fixture, so it begins at 110 - 17 = 93. Point 100 hits it
		// and answers 10, while 92 lies just left of it and answers 1, the field. The classic
		// painter answers 0.
		EXPECT_EQ(part, (VRect{ 93, 10, 110, 30 }));
		EXPECT_EQ(fThemed.HitTestPart(combo, { 92, 20 }), 1);
		EXPECT_EQ(fClassic.HitTestPart(combo, { 100, 20 }), 0);
	}
	combo.fWidgetKind = 26; // a drop-down list from Vista on: one part
	EXPECT_EQ(fThemed.HitTestPart(combo, { 100, 20 }), 1);
	// A theme that cannot size the button: every point is the field.
	XWinUxTheme::Install(nullptr);
	combo.fWidgetKind = 25;
	// Point 109 would be inside the button if its size were known; it answers 1 because the
	// fixture's theme is gone.
	EXPECT_EQ(fThemed.HitTestPart(combo, { 109, 20 }), 1);
}

TEST_F(ThemedPainterTest, TabsAlwaysAtTheTopWithThemeParts)
{
	VI_TabInfoBlock block;
	for (const char* label : { "One", "Two", "Three" }) {
		VI_TabInfo tab;
		tab.fLabel = VString(label);
		block.fTabs.push_back(tab);
	}
	block.fTabs[2].fEnabled = false;
	VIObj tabs;
	tabs.fAppearance = kVITabControl;
	tabs.fWidgetKind = 16;
	tabs.fBorderStyle = 9; // bottom
	tabs.fTabInfo = &block;
	tabs.SetFrameFromRect({ 0, 0, 300, 150 });
	Draw(fThemed, tabs);
	// The object asks for tabs at the bottom, but the themed painter overrules it and writes the
	// position it used into the block. Code that reads the layout must take it from there and not
	// from the border style.
	EXPECT_EQ(block.fTabPosition, 0);
	EXPECT_EQ(block.fPageRect.fBottom, 150);
	EXPECT_GT(block.fPageRect.fTop, 0);
	const std::vector<RecordingTheme::Part> parts = fTheme.Drawn("TAB");
	// The page first, then one part for each of the three tabs in their order.
	ASSERT_EQ(parts.size(), 4u);
	EXPECT_EQ(parts[0].fPart, 9);
	EXPECT_EQ(parts[0].fRect, block.fPageRect);
	EXPECT_EQ(parts[1].fPart, 2); // the first tab, selected
	// The test selects no tab, so the block's default makes the first one current. The second is
	// at rest in state 1 and the disabled third takes state 4.
	EXPECT_EQ(parts[1].fState, 3);
	EXPECT_EQ(parts[2].fPart, 1);
	EXPECT_EQ(parts[2].fState, 1);
	EXPECT_EQ(parts[3].fState, 4);
	// Strip depth: the line height plus the default top and bottom margins (3 + 1), plus 2.
	EXPECT_EQ(block.fStripDepth, block.fLineHeight + 4 + 2);
}

TEST_F(ThemedPainterTest, ProgressChunksAndChasingArrows)
{
	VI_ThermoRulerInfoBlock block;
	block.fValue = 50;
	VIObj bar;
	bar.fAppearance = kVIProgressIndicator;
	bar.fThermoInfo = &block;
	// The width of 106 less 3 on each side leaves a content of exactly 100, so a value of 50 fills
	// 50 pixels.
	bar.SetFrameFromRect({ 0, 0, 106, 20 });
	Draw(fThemed, bar);
	const std::vector<RecordingTheme::Part> parts = fTheme.Drawn("PROGRESS");
	ASSERT_FALSE(parts.empty());
	EXPECT_EQ(parts[0].fPart, 1);
	EXPECT_EQ(parts[0].fRect, (VRect{ 0, 0, 106, 20 }));
	// Half of the 100-pixel content is 50: chunks of 6 every 8 pixels, the last one cut.
	ASSERT_EQ(parts.size(), 1u + 7u);
	EXPECT_EQ(parts[1].fRect, (VRect{ 3, 3, 9, 17 }));
	// The seventh chunk starts at 3 + 6 x 8 = 51 and would end at 57; the fill ends at 3 + 50 = 53
	// and cuts it there.
	EXPECT_EQ(parts[7].fRect, (VRect{ 51, 3, 53, 17 }));
	EXPECT_EQ(block.fFillLength, 50);

	// Chasing arrows: 40 by 20 draws the small strip when themed (the classic painter the large one).
	fThemed.LoadPictures();
	// Both flags together choose the chasing arrows; with only the indeterminate one set, the
	// moving overlay further down is drawn.
	block.fIndeterminate = true;
	block.fAsynchronous = true;
	bar.SetFrameFromRect({ 0, 0, 40, 20 });
	const std::vector<VDrawCall> calls = Draw(fThemed, bar);
	ASSERT_EQ(calls.size(), 1u);
	// The fifth argument is the width of the picture used, here the 16-pixel strip.
	EXPECT_EQ(calls[0].fArguments[4], 16);
	fThemed.Release();

	// Indeterminate on Windows 7: the moving overlay of its own width, clipped to the content.
	block.fAsynchronous = false;
	block.fIndeterminatePosition = 51;
	bar.SetFrameFromRect({ 0, 0, 106, 20 });
	fTheme.fParts.clear();
	Draw(fThemed, bar);
	std::vector<RecordingTheme::Part> moving = fTheme.Drawn("PROGRESS");
	ASSERT_EQ(moving.size(), 2u);
	EXPECT_EQ(moving[0].fPart, 11); // the transparent bar
	EXPECT_EQ(moving[1].fPart, 8);
	// Position 51 is 50 steps past the start. The overlay is 30 wide and starts fully left of the
	// content, so it stands at 3 + 50 - 30 = 23. The step is a whole number: 1.6 is cut to 1.
	EXPECT_EQ(moving[1].fRect, VRect::FromSize(3 + 50 * 1 - 30, 3, 30, 14)); // (100 + 60) / 100 = 1 a step
	// With a marquee picture: the picture at whole widths, then the transparent bar.
	VRefPtr<VImage> marquee = VImage::Create(20, 14);
	ASSERT_TRUE(marquee);
	fThemed.SetMarqueePicture(marquee.Get());
	fTheme.fParts.clear();
	const std::vector<VDrawCall> withPicture = Draw(fThemed, bar);
	const auto image = std::find_if(withPicture.begin(), withPicture.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawImage"; });
	ASSERT_NE(image, withPicture.end());
	// The picture moves in jumps of its own width of 20: half of the 5 that fit is 2.5, cut to 2,
	// so it is drawn at 43.
	EXPECT_EQ(image->fArguments[0], 3 + 2 * 20); // 5 widths fit, half-way: 2
	moving = fTheme.Drawn("PROGRESS");
	ASSERT_EQ(moving.size(), 2u);
	EXPECT_EQ(moving[1].fPart, 11);
	// Takes the picture away while the image is still alive, and returns the painter to the
	// theme's own overlay.
	fThemed.SetMarqueePicture(nullptr);

	// NextAnimationStep draws nothing: it moves the position in the block and reports the delay
	// until the next step.
	sLONG interval = 0;
	block.fIndeterminatePosition = 0;
	block.fAsynchronous = false;
	EXPECT_TRUE(fThemed.NextAnimationStep(block, interval));
	EXPECT_EQ(block.fIndeterminatePosition, 2);
	EXPECT_EQ(interval, 10);
	block.fVertical = true;
	EXPECT_TRUE(fThemed.NextAnimationStep(block, interval));
	// A vertical bar keeps the slow pace even on the newest release: 2 + 5 = 7, and 100
	// milliseconds to the next step.
	EXPECT_EQ(block.fIndeterminatePosition, 7);
	EXPECT_EQ(interval, 100);
}

TEST_F(ThemedPainterTest, SystemBorderDrawnByTheThemeAnsweredAsNone)
{
	VIObj field;
	field.fAppearance = kVIFieldFrame;
	field.fWidgetKind = 0;
	field.fBorderStyle = 6;
	field.SetFrameFromRect({ 10, 10, 110, 30 });
	// Without options: a frame in the theme's border colour around the content grown by 1.
	std::vector<VDrawCall> calls = Draw(fThemed, field);
	ASSERT_FALSE(calls.empty());
	EXPECT_EQ(calls[0].fColor, RecordingTheme::kBorderColour);
	EXPECT_TRUE(fTheme.fParts.empty());
	// With options from Vista: EDIT part 6 in state 3 when current, the content left out.
	fTheme.fBackgroundEx = true;
	// Init runs again so that the painter starts over with a theme that can draw with options;
	// SetUp's Init met one that could not.
	fThemed.Init();
	field.fFlags |= kVIObjCurrent;
	calls = Draw(fThemed, field);
	ASSERT_EQ(fTheme.fParts.size(), 1u);
	EXPECT_EQ(fTheme.fParts[0].fClass, "EDIT");
	EXPECT_EQ(fTheme.fParts[0].fPart, 6);
	EXPECT_EQ(fTheme.fParts[0].fState, 3);
	EXPECT_EQ(fTheme.fParts[0].fRect, (VRect{ 9, 9, 111, 31 }));
	field.fContext = nullptr;
	// The theme has drawn style 6 already, so -1 keeps a caller that acts on the answer from
	// adding a border of its own. Style 4 below is answered unchanged.
	EXPECT_EQ(fThemed.GetEffectiveBorderStyle(field), -1);
	field.fBorderStyle = 4;
	EXPECT_EQ(fThemed.GetEffectiveBorderStyle(field), 4);
	// Sunken: the themed edge around the content grown by 2.
	fTheme.fParts.clear();
	Draw(fThemed, field);
	ASSERT_EQ(fTheme.fParts.size(), 1u);
	EXPECT_EQ(fTheme.fParts[0].fClass, "edge:WINDOW");
	EXPECT_EQ(fTheme.fParts[0].fRect, (VRect{ 8, 8, 112, 32 }));
}

TEST_F(ThemedPainterTest, SymbolicTextColourOfAFontKind)
{
	VColor color;
	// Font kind 2 leads to TEXTSTYLE part 1, the one text style the fixture has a colour for.
	ASSERT_TRUE(fThemed.GetSymbolicColor(-1, color, 2));
	EXPECT_EQ(color, RecordingTheme::kInstructionColour);
	// No TEXTSTYLE colour for kind 3: the BUTTON part 1 text colour.
	ASSERT_TRUE(fThemed.GetSymbolicColor(-1, color, 3));
	EXPECT_EQ(color, VColor::FromRGB(0x100000));
	fTheme.fThemed = false;
	ASSERT_TRUE(fThemed.GetSymbolicColor(-1, color, 2));
	EXPECT_EQ(color, kBlackColor);
	// The theme is off by now, so these answers come from the painter's class and not from the
	// theme. A ruler counts as button-like for the themed painter only.
	EXPECT_TRUE(fThemed.IsButtonLike(Button(kVIObjEnabled, 0)));
	VIObj ruler;
	ruler.fAppearance = kVIRuler;
	EXPECT_TRUE(fThemed.IsButtonLike(ruler));
	EXPECT_FALSE(fClassic.IsButtonLike(ruler));
}

TEST_F(ThemedPainterTest, FontsOfTheFontKinds)
{
	// Kind 2: the main instruction's font, bold above weight 500, its height in points at 72 dpi.
	VFont font = fThemed.RetainFont(kVIPlainArea, 0, 0, 2);
	EXPECT_EQ(font.GetFamily(), VString("DejaVu Serif"));
	EXPECT_EQ(font.GetSize(), 15);
	EXPECT_EQ(font.GetStyle(), kFontBold);
	// The third argument scales the font: 2 doubles the size of 15.
	EXPECT_EQ(fThemed.RetainFont(kVIPlainArea, 0, 2, 2).GetSize(), 30);
	// No TEXTSTYLE font for the body text: the message-box font, then the classic one.
	font = fThemed.RetainFont(kVIPlainArea, 0, 0, 1);
	EXPECT_EQ(font.GetFamily(), VString("DejaVu Sans Mono"));
	EXPECT_EQ(font.GetStyle(), kFontItalic);
	fTheme.fMessageFont = false;
	// With both theme fonts missing, the painter falls through to the family the classic painter
	// would choose, so a font is still returned.
	EXPECT_EQ(fThemed.RetainFont(kVIPlainArea, 0, 0, 1).GetFamily(), fClassic.RetainFont(kVIPlainArea, 0, 0, 1).GetFamily());
	fTheme.fThemed = false;
	EXPECT_EQ(fThemed.RetainFont(kVIPlainArea, 0, 0, 2).GetFamily(), VString("DejaVu Sans"));
}

// With the theme off, every class draws the classic calls.
TEST_F(ThemedPainterTest, ThemeOffEveryClassDrawsClassic)
{
	fTheme.fThemed = false;
	// Runs through every appearance code up to kVIPopUpMenu, at rest, pressed and hovering. The
	// flags, blocks and title are filled in generously so that each class finds the data it needs.
	for (sWORD appearance = 0; appearance <= kVIPopUpMenu; ++appearance) {
		for (sLONG mouse : { 0, 1, 3 }) {
			VI_ThermoRulerInfoBlock thermo;
			thermo.fValue = 40;
			thermo.fGraduation = true;
			thermo.fGraduationCount = 3;
			VI_ScrollBarInfoBlock scroll{ 0, 100, 10, 30 };
			VI_TabInfoBlock tabs;
			tabs.fTabs.resize(2);
			tabs.fTabs[0].fLabel = VString("A");
			tabs.fTabs[1].fLabel = VString("B");
			VI_BevelInfoBlock bevel;
			bevel.fBevelStyle = 3;
			bevel.fPopUpArrowMode = 2;
			VIObj object;
			object.fAppearance = appearance;
			object.fWidgetKind = appearance == kVIComboBox ? 26 : 0;
			object.fTitle = VString("Title");
			object.fBorderStyle = 6;
			object.fMouseState = mouse;
			object.fValue = 1;
			object.fFlags = kVIObjEnabled | kVIObjCurrent | kVIObjShowFocus | kVIObjEnterable;
			object.fThermoInfo = &thermo;
			object.fScrollInfo = &scroll;
			object.fTabInfo = &tabs;
			object.fBevelInfo = &bevel;
			object.fGridColumns = 2;
			object.fGridRows = 2;
			object.SetFrameFromRect({ 10, 10, 140, 50 });
			// The copy still points at the first object's blocks. It needs its own, because
			// painters write results into them and the second draw would otherwise start from what
			// the first one left.
			VIObj classicObject = object;
			VI_ThermoRulerInfoBlock thermo2 = thermo;
			VI_ScrollBarInfoBlock scroll2 = scroll;
			VI_TabInfoBlock tabs2 = tabs;
			VI_BevelInfoBlock bevel2 = bevel;
			classicObject.fThermoInfo = &thermo2;
			classicObject.fScrollInfo = &scroll2;
			classicObject.fTabInfo = &tabs2;
			classicObject.fBevelInfo = &bevel2;
			const std::vector<VDrawCall> themed = Draw(fThemed, object);
			const std::vector<VDrawCall> classic = Draw(fClassic, classicObject);
			ASSERT_EQ(themed.size(), classic.size()) << "class " << appearance << " mouse " << mouse;
			for (size_t index = 0; index < themed.size(); ++index)
				EXPECT_EQ(themed[index].ToJSON(), classic[index].ToJSON()) << "class " << appearance;
		}
	}
	EXPECT_TRUE(fTheme.fParts.empty());
}

} // namespace

TEST_F(ThemedPainterTest, HelpBevelDrawsTheQuestionMarkCentredAndClipped)
{
	// The question mark is one of the pictures loaded here, so this has to come before the first
	// draw.
	fThemed.LoadPictures();
	VI_BevelInfoBlock block;
	VIObj bevel;
	bevel.fAppearance = kVIBevelButton;
	bevel.fWidgetKind = 2;
	bevel.fBevelInfo = &block;
	// The content is the frame less 3 on each side. The large icon needs 24 pixels both ways; with
	// 20 or 14 the small one is used, and it is never shrunk further.
	const struct {
		sLONG fStyle;
		VRect fFrame;
		double fSide;
	} kCases[] = {
		{ 11, { 10, 10, 50, 46 }, 24 }, // content 34 by 30
		{ 1973, { 10, 10, 50, 36 }, 16 }, // content 20 high: the small icon
		{ 11, { 0, 0, 20, 20 }, 16 }, // content 14 by 14: the icon is cut to it
	};
	for (const auto& test : kCases) {
		block.fBevelStyle = test.fStyle;
		bevel.SetFrameFromRect(test.fFrame);
		fTheme.fParts.clear();
		const std::vector<VDrawCall> calls = Draw(fThemed, bevel);
		const auto image = std::find_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawImage"; });
		ASSERT_NE(image, calls.end()) << test.fStyle;
		const VRect content = test.fFrame.Inset(3, 3);
		ASSERT_EQ(image->fArguments.size(), 6u);
		EXPECT_EQ(image->fArguments[4], test.fSide);
		// In the last case (14 - 16) / 2 gives -1, so the icon starts one pixel outside the
		// content and the clip trims it evenly. In the first case it starts at 13 + 5 = 18.
		EXPECT_EQ(image->fArguments[0], content.fLeft + std::floor((content.GetWidth() - test.fSide) / 2));
		EXPECT_EQ(image->fArguments[1], content.fTop + std::floor((content.GetHeight() - test.fSide) / 2));
		EXPECT_EQ(image->fArguments[2] - image->fArguments[0], test.fSide);
		ASSERT_TRUE(image->fClipped);
		ASSERT_EQ(image->fClip.size(), 1u);
		EXPECT_EQ(image->fClip[0], content);
		const std::vector<RecordingTheme::Part> toolbar = fTheme.Drawn("TOOLBAR");
		ASSERT_EQ(toolbar.size(), 1u);
		EXPECT_EQ(toolbar[0].fRect, test.fFrame);
	}
	// Themes off: the classic frame and no icon.
	fTheme.fThemed = false;
	block.fBevelStyle = 11;
	const std::vector<VDrawCall> classic = Draw(fThemed, bevel);
	EXPECT_TRUE(std::none_of(classic.begin(), classic.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawImage"; }));
}

TEST(QuestionIconTest, WhiteMarkOnABlueDiscAtBothSizes)
{
	for (sLONG side : { 24, 16 }) {
		VRefPtr<VImage> icon = GCVI_Handler_WindowsTheme::MakeQuestionIcon(side);
		ASSERT_TRUE(icon);
		EXPECT_EQ(icon->GetWidth(), side);
		EXPECT_EQ(icon->GetHeight(), side);
		EXPECT_EQ(icon->GetPixel(0, 0).fAlpha, 0) << side;
		EXPECT_EQ(icon->GetPixel(side - 1, side - 1).fAlpha, 0) << side;
		// Column side / 2 in the second row lies on the disc near its top edge, above the mark, so
		// the colour must be clearly blue.
		const VColor rim = icon->GetPixel(side / 2, 1);
		EXPECT_GT(rim.fBlue, rim.fRed + 60) << side;
		// The mark: white pixels down the middle column, none at the disc's left edge.
		sLONG white = 0;
		for (sLONG y = 0; y < side; ++y) {
			const VColor pixel = icon->GetPixel(side / 2, y);
			white += pixel.fRed > 220 && pixel.fGreen > 220 && pixel.fBlue > 220;
			const VColor left = icon->GetPixel(2, y);
			// Blue is left out of the test on purpose: the disc itself may have a high blue value,
			// and only red and green tell it from white.
			EXPECT_FALSE(left.fRed > 220 && left.fGreen > 220) << side << " " << y;
		}
		EXPECT_GE(white, 3) << side;
	}
}

TEST_F(ThemedPainterTest, ThemeBackgroundsLeaveTheContextAsTheyFoundIt)
{
	fTheme.fUntidy = true;
	VRecordingGraphicContext context;
	context.Translate(5, 7);
	VIObj button = Button(kVIObjEnabled, 0);
	// Called directly and not through the Draw helper, because the context has to carry its own
	// translation before the painter gets it.
	GCVI_Handler::DrawObject(fThemed, context, button, 0);
	ASSERT_FALSE(fTheme.Drawn("BUTTON").empty());
	// The theme draws in the mapping in force.
	EXPECT_EQ(fTheme.fSeenTransform, VAffineTransform().Translate(5, 7));
	const std::vector<VDrawCall> calls = context.GetCalls();
	const auto title = std::find_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawText"; });
	ASSERT_NE(title, calls.end());
	// The untidy theme moved the context by another 50 each way, so without a restore the title
	// would be drawn at an offset of (55, 57).
	EXPECT_EQ(title->fTransform, VAffineTransform().Translate(5, 7));
	for (const VRect& clip : title->fClip)
		EXPECT_GT(clip.GetWidth(), 1);
	EXPECT_NE(title->fColor, VColor::FromRGB(0xFF0000));
}

TEST(MapModeSaverSetterTest, TextModeDrawsInDevicePixelsThenTheMappingComesBack)
{
	VRecordingGraphicContext context;
	context.Scale(2, 3);
	{
		HDC_MapModeSaverSetter text(context, MM_TEXT);
		EXPECT_TRUE(context.GetTransform().IsIdentity());
		// Changes the fill colour inside the scope as well: black must be back afterwards, so the
		// saver restores more than the transform.
		context.SetFillColor(kWhiteColor);
		context.FillRect({ 0, 0, 4, 4 });
	}
	EXPECT_EQ(context.GetTransform(), VAffineTransform().Scale(2, 3));
	EXPECT_EQ(context.GetFillColor(), kBlackColor);
	{
		HDC_MapModeSaverSetter anisotropic(context, MM_ANISOTROPIC);
		// Only text mode resets the transform; this mode leaves the scaling in force.
		EXPECT_EQ(context.GetTransform(), VAffineTransform().Scale(2, 3));
	}
}

TEST(ScaleRectToDeviceTest, PrintingScalesFrom72DotsUnlessAlreadyScaled)
{
	// At 300 / 72 the edges become 41.67, 83.33, 125 and 166.67, rounded to 42, 83, 125 and 167.
	// The scale is set in the other rows too, to show that it is ignored when not printing or when
	// scaling has been done already.
	const struct {
		bool fPrinting, fAlreadyScaled;
		double fScale;
		VRect fIn, fOut;
	} kCases[] = {
		{ false, false, 300.0 / 72, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
		{ true, false, 300.0 / 72, { 10, 20, 30, 40 }, { 42, 83, 125, 167 } },
		{ true, true, 300.0 / 72, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
		{ true, false, 1.5, { -3, 1, 5, 7 }, { -5, 2, 8, 11 } }, // halves away from zero
	};
	for (const auto& test : kCases) {
		VIObj object;
		object.fPrinting = test.fPrinting;
		object.fAlreadyScaled = test.fAlreadyScaled;
		object.fPrinterScale = test.fScale;
		VRect rect = test.fIn;
		GCVI_Handler_WindowsTheme::ScaleRectToDevice(object, rect);
		EXPECT_EQ(rect, test.fOut) << test.fPrinting << test.fAlreadyScaled << " " << test.fIn.fLeft;
	}
}

TEST_F(ThemedPainterTest, DesktopReleasesSetTheIndeterminatePace)
{
	// From the desktop: no release of visual styles on Linux, the slow pace; the newest one
	// steps by 2 every 10 milliseconds.
	GCVI_Handler_WindowsTheme desktop;
	desktop.Init();
	GCVI_Handler_WindowsTheme older(GCVI_Handler_WindowsTheme::Versions{ true, false, false });
	older.Init();
	const struct {
		GCVI_Handler_WindowsTheme* fPainter;
		sLONG fStep, fInterval;
	} kCases[] = { { &desktop, 5, 100 }, { &older, 5, 100 }, { &fThemed, 2, 10 } };
	// Every block starts at 10 and is not vertical, so the release alone decides the pace. The
	// older painter has just its first flag set, which is not enough for the fast one.
	for (const auto& test : kCases) {
		VI_ThermoRulerInfoBlock block;
		block.fIndeterminatePosition = 10;
		sLONG interval = 0;
		EXPECT_TRUE(test.fPainter->NextAnimationStep(block, interval));
		EXPECT_EQ(block.fIndeterminatePosition, 10 + test.fStep);
		EXPECT_EQ(interval, test.fInterval);
	}
}

TEST_F(ThemedPainterTest, TextRectFollowsTheThemedLayout)
{
	// Themed, a push button's title sits in BUTTON part 1's content; classic, in the frame.
	VIObj button = Button(kVIObjEnabled, 0);
	VRect text;
	fThemed.GetTextRect(button, text);
	// The frame less the fixture's 3 pixels on each side. No context is passed in, so the layout
	// can be asked for without drawing.
	EXPECT_EQ(text, (VRect{ 13, 13, 87, 31 }));
	fTheme.fThemed = false;
	fThemed.GetTextRect(button, text);
	EXPECT_EQ(text, (VRect{ 10, 10, 90, 34 }));
}
