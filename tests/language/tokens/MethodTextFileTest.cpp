#include "language/tokens/MethodTextFile.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ulmo;

TEST(MethodTextFile, LineEndsBecomeCR)
{
	const struct {
		std::string fBytes;
		std::string fText; // as UTF-8, lines separated by CR
	} cases[] = {
		{ "", "" },
		{ "\n", "" }, // one empty line, closed
		{ "a", "a" },
		{ "a\nb\n", "a\rb" },
		{ "a\rb\r", "a\rb" },
		{ "a\r\nb\r\n", "a\rb" },
		{ "a\r\r\nb", "a\r\rb" }, // a CR, then a CR LF: two line ends
		{ "a\n\r\nb\r", "a\r\rb" }, // mixed ends, one blank line
		{ "a\n\n", "a\r" }, // only the final line end goes
		{ "\xC3\xA9t\xC3\xA9\r\n", "\xC3\xA9t\xC3\xA9" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(MethodTextFromBytes(c.fBytes).ToUTF8(), c.fText) << testing::PrintToString(c.fBytes);
}

TEST(MethodTextFile, ReadsAFileOrAnswersFalse)
{
	std::string path = ::testing::TempDir() + "method_text_file.txt";
	std::ofstream(path, std::ios::binary) << "x:=1\ry:=2\r";
	VString text("stale");
	ASSERT_TRUE(ReadMethodTextFile(path, text));
	EXPECT_EQ(text.ToUTF8(), "x:=1\ry:=2");
	EXPECT_FALSE(ReadMethodTextFile("/nonexistent/method.txt", text));
}
