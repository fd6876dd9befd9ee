// The themed painter over a recording theme, and its fall-back to the classic look.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/XWinUxTheme.h"
#include "widgets/painters/GCVI_Handler_WindowsTheme.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// Themed: records each part drawn; contents are the part inset by 3.
class RecordingTheme : public XWinUxTheme {
public:
	struct Part {
		std::string fClass;
		sLONG fPart, fState;
		VRect fRect;
	};
	bool IsAppThemed() const override { return fThemed; }
	bool DrawThemeBackground(VGraphicContext&, const char* inClass, sLONG inPart, sLONG inState, const VRect& inRect) override
	{
		fParts.push_back({ inClass, inPart, inState, inRect });
		return true;
	}
	bool GetThemeBackgroundContentRect(const char*, sLONG, sLONG, const VRect& inRect, VRect& outContent) override
	{
		outContent = inRect.Inset(3, 3);
		return true;
	}
	bool fThemed = true;
	std::vector<Part> fParts;
};

class ThemedPainterTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		XWinUxTheme::Install(&fTheme);
		fThemed.Init();
		fClassic.Init();
	}
	void TearDown() override { XWinUxTheme::Install(nullptr); }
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
	GCVI_Handler_WindowsTheme fThemed;
	GCVI_Handler_WindowsClassic fClassic;
};

TEST_F(ThemedPainterTest, PushButtonStates)
{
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
		EXPECT_EQ(focus, test.fFocus) << int(test.fFlags) << "/" << test.fMouse;
	}
}

TEST_F(ThemedPainterTest, ThemeOffDrawsTheClassicCallsButTheTabContent)
{
	fTheme.fThemed = false;
	for (uBYTE flags : { uBYTE(kVIObjEnabled), uBYTE(kVIObjEnabled | kVIObjCurrent), uBYTE(0) }) {
		const std::vector<VDrawCall> themed = Draw(fThemed, Button(flags, 0));
		const std::vector<VDrawCall> classic = Draw(fClassic, Button(flags, 0));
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
	EXPECT_EQ(themedContent, (VRect{ 5, 5, 205, 105 }));
	EXPECT_EQ(classicContent, (VRect{ 10, 10, 200, 100 }));
}

} // namespace
