// The message window commands run by methods over windows opened on the process's stack: text
// at the cursor wraps at the right edge and a carriage return ends a line, the bottom scrolls
// by one line height, the cursor moves on its grid and is held inside the content, a window
// too narrow for one character still ends, a window alone on its stack shows the text in its
// box, and erasing whitens the content and homes the cursor.

#include "menus/DesignWindowsFixture.h"
#include "app/MethodDatabase.h"

#include "app/ProgramEntry.h"
#include "forms/commands/MessageWindow.h"
#include "forms/entry/saisierec.h"
#include "platform/paint/VImage.h"
#include "runtime/windows/VWindowStack.h"
#include "language/context/VDBLanguageContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class MessageWindowCommandsTest : public DesignWindowsFixture {
protected:
	void SetUp() override
	{
		DesignWindowsFixture::SetUp();
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
	}
	void TearDown() override
	{
		fHost.StopBeingHost();
		DesignWindowsFixture::TearDown();
	}
	// Runs the method text in the test's one language context (its window stack kept between
	// runs); its error code. fWindow is the stack's front window afterwards.
	int Run(const std::string& inText)
	{
		const std::string name = "Check" + std::to_string(++fRuns);
		fHost.AddMethodText(name.c_str(), inText.c_str());
		const int code = fHost.ExecuteProjectMethodByName(fHost.GetTestContext(), VString(name.c_str()));
		VWindowStack* stack = fHost.GetTestContext()->GetWindowStack();
		fWindow = stack ? stack->GetFrontWindow() : nullptr;
		return code;
	}
	VMessageDialogInfo* Info() const
	{
		auto* entry = fWindow ? dynamic_cast<saisierec*>(FindLiveEntryOfWindow(fWindow)) : nullptr;
		return entry ? GetMessageDialogInfo(*entry) : nullptr;
	}
	// Whether a pixel of the content's rows from inTop to inBottom is dark (text ink).
	bool HasInk(double inTop, double inBottom, double inLeft = 0, double inRight = 1e9) const
	{
		VImage& image = fWindow->GetBackBuffer();
		for (sLONG y = std::max<sLONG>(0, sLONG(inTop)); y < std::min<sLONG>(image.GetHeight(), sLONG(inBottom)); ++y)
			for (sLONG x = std::max<sLONG>(0, sLONG(inLeft)); x < std::min<sLONG>(image.GetWidth(), sLONG(inRight)); ++x)
				if (const VColor pixel = image.GetPixel(x, y); pixel.GetAlpha() > 0 && pixel.GetRed() < 0.5)
					return true;
		return false;
	}
	static std::string Repeat(char inCharacter, int inCount) { return std::string(size_t(inCount), inCharacter); }

	MethodDatabase fHost;
	int fRuns = 0;
	VWindow* fWindow = nullptr;
};

// Two windows: the second's content is 300 by 200.
const char* const kTwoWindows = "$a:=window_open(40;80;240;180;8;\"A\")\r$b:=window_open(300;80;600;280;8;\"B\")\r";

} // namespace

TEST_F(MessageWindowCommandsTest, TextAtTheCursorWrapsAndEndsLines)
{
	const VFont font = RetainGeneralPrefsFont(nullptr, 0);
	// The number of "x" that fit on a 300-point line, measured apart.
	int perLine = 0;
	while (font.GetTextWidth(VString(Repeat('x', perLine + 1))) <= 300)
		++perLine;
	ASSERT_GT(perLine, 0);
	const int lines = (200 + perLine - 1) / perLine;
	const struct {
		const char* fWhat;
		std::string fMethod;
		int fLine;           // where the cursor ends, in lines
		std::string fOnLine; // the text before the cursor on its line
	} kCases[] = {
		{ "200 x wrap", "message_write(\"" + Repeat('x', 200) + "\")", lines - 1, Repeat('x', 200 - (lines - 1) * perLine) },
		{ "a carriage return ends the line", "message_write(\"ab\"+text_from_character_code(13))", 1, "" },
		{ "two messages go on on one line", "message_write(\"ab\")\rmessage_write(\"cd\")", 0, "abcd" },
		{ "a return inside", "message_write(\"ab\"+text_from_character_code(13)+\"cd\")", 1, "cd" },
	};
	for (const auto& test : kCases) {
		ASSERT_EQ(Run(kTwoWindows + test.fMethod), 0) << test.fWhat;
		VMessageDialogInfo* info = Info();
		ASSERT_NE(info, nullptr) << test.fWhat;
		const double line = info->GetLineHeight();
		EXPECT_EQ(info->GetCursor().fY, test.fLine * line) << test.fWhat;
		EXPECT_NEAR(info->GetCursor().fX, font.GetTextWidth(VString(test.fOnLine)), 1.0) << test.fWhat;
		for (int row = 0; row <= test.fLine; ++row)
			EXPECT_TRUE(HasInk(row * line, (row + 1) * line) || (row == test.fLine && test.fOnLine.empty())) << test.fWhat << ": line " << row;
		EXPECT_FALSE(HasInk((test.fLine + 1) * line, 200)) << test.fWhat << ": nothing below";
		EXPECT_FALSE(HasInk(0, 200, 300)) << test.fWhat << ": nothing past the right edge";
	}
}

TEST_F(MessageWindowCommandsTest, TheBottomScrollsByOneLineHeight)
{
	std::string method = kTwoWindows;
	for (int i = 0; i < 40; ++i)
		method += "message_write(\"line " + std::to_string(i) + "\"+text_from_character_code(13))\r";
	ASSERT_EQ(Run(method), 0);
	VMessageDialogInfo* info = Info();
	ASSERT_NE(info, nullptr);
	const double line = info->GetLineHeight();
	const double last = std::floor((200 - line) / line) * line;
	EXPECT_EQ(info->GetCursor().fY, last) << "the cursor stays on the last whole line";
	EXPECT_FALSE(HasInk(last, 200)) << "the line scrolled in is white";
	const VRefPtr<VImage> before = fWindow->GetBackBuffer().Clone();

	ASSERT_EQ(Run("message_write(\"one more\"+text_from_character_code(13))"), 0);
	VImage& after = fWindow->GetBackBuffer();
	// Above the line written now, each row is the row one line height below it before.
	int moved = 0;
	for (sLONG y = 0; y < sLONG(last - line); ++y)
		for (sLONG x = 0; x < before->GetWidth(); ++x)
			moved += after.GetPixel(x, y) == before->GetPixel(x, y + sLONG(line)) ? 0 : 1;
	EXPECT_EQ(moved, 0) << "the content moved up by one line height";
	EXPECT_TRUE(HasInk(last - line, last)) << "the new line is above the white one";
}

TEST_F(MessageWindowCommandsTest, TheCursorMovesOnItsGridWithinTheContent)
{
	const struct {
		const char* fArguments;
		bool fAtRightEdge;
		bool fAtBottom;
		double fColumn, fRow;
	} kCases[] = {
		{ "-1;-1", false, false, 0, 0 },
		{ "3;2", false, false, 3, 2 },
		{ "1000;1000", true, true, 0, 0 },
	};
	for (const auto& test : kCases) {
		ASSERT_EQ(Run(std::string(kTwoWindows) + "message_write(\"x\")\rmessage_cursor_move(" + test.fArguments + ")"), 0) << test.fArguments;
		VMessageDialogInfo* info = Info();
		ASSERT_NE(info, nullptr);
		const double x = test.fAtRightEdge ? 300 - info->GetCharacterWidth() : test.fColumn * info->GetCharacterWidth();
		const double y = test.fAtBottom ? 200 - info->GetLineHeight() : test.fRow * info->GetLineHeight();
		EXPECT_NEAR(info->GetCursor().fX, x, 1e-3) << test.fArguments;
		EXPECT_NEAR(info->GetCursor().fY, y, 1e-3) << test.fArguments;
	}
}

TEST_F(MessageWindowCommandsTest, AWindowTooNarrowForACharacterStillEnds)
{
	const double wide = RetainGeneralPrefsFont(nullptr, 0).GetTextWidth(VString("W"));
	const struct {
		const char* fWhat;
		int fWidth;          // of the second window's content
		const char* fText;   // the argument of message_write
		int fLines;          // the lines the cursor went down, ending at the left
	} kCases[] = {
		// Too narrow to write in at all: the text is dropped, the cursor stays.
		{ "1 point", 1, "\"WWW\"", 0 },
		// "W" does not fit: each goes on a line of its own, the last wrap too.
		{ "11 points", 11, "\"WWW\"", 3 },
		// A return after a lone character ends the line that character's wrap opened.
		{ "11 points, a return", 11, "\"W\"+text_from_character_code(13)+\"W\"", 3 },
	};
	for (const auto& test : kCases) {
		const std::string method = "$a:=window_open(40;80;240;180;8;\"A\")\r$b:=window_open(300;80;" + std::to_string(300 + test.fWidth) + ";280;8;\"B\")\r"
		                           "message_write(" + std::string(test.fText) + ")";
		ASSERT_EQ(Run(method), 0) << test.fWhat;
		VMessageDialogInfo* info = Info();
		ASSERT_NE(info, nullptr) << test.fWhat;
		ASSERT_EQ(fWindow->GetContentRect().GetWidth(), test.fWidth) << test.fWhat;
		ASSERT_LT(test.fWidth, wide) << test.fWhat;
		EXPECT_EQ(info->GetCursor().fY, test.fLines * info->GetLineHeight()) << test.fWhat;
		EXPECT_EQ(info->GetCursor().fX, 0) << test.fWhat;
		if (test.fLines == 0) {
			EXPECT_FALSE(HasInk(0, 200)) << test.fWhat << ": nothing drawn";
		}
	}
}

TEST_F(MessageWindowCommandsTest, AloneOnItsStackTheTextGoesInTheBoxAndErasingWhitens)
{
	ASSERT_EQ(Run("$a:=window_open(40;80;540;380;8;\"A\")\rmessage_write(\"Hello\")"), 0);
	VMessageDialogInfo* info = Info();
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->GetCursor().fX, 0) << "the box leaves the cursor";
	EXPECT_EQ(info->GetCursor().fY, 0);
	EXPECT_TRUE(HasInk(40, 220, 60, 440)) << "the box and its text";
	EXPECT_FALSE(HasInk(0, 38)) << "nothing above the box";
	EXPECT_FALSE(HasInk(224, 300)) << "nothing below the box";

	ASSERT_EQ(Run(std::string(kTwoWindows) + "message_write(\"abc\")\rmessage_window_erase"), 0);
	info = Info();
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->GetCursor().fX, 0);
	EXPECT_FALSE(HasInk(0, 200)) << "the content is white again";
	ASSERT_EQ(Run("message_write(\"abc\")"), 0);
	EXPECT_TRUE(HasInk(0, info->GetLineHeight(), 0, 40)) << "the next text starts at the top left";
}
