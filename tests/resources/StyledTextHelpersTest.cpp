// Styled text made plain: span text and RTF read, markup that does not read kept as it is.

#include "resources/VStyledTextHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

const VString kHalfBold(u"<span style=\"font-weight:bold\">Bold</span> and plain");

TEST(StyledTextHelpersTest, PlainTextOfSpanTextAndRTF)
{
	const struct {
		const char* fCase;
		VString fText;
		const char* fPlain;
	} cases[] = {
		{ "span text", kHalfBold, "Bold and plain" },
		{ "RTF", VString(u"{\\rtf1\\ansi {\\b Bold} plain}"), "Bold plain" },
		{ "plain text", VString(u"a < b"), "a < b" },
	};
	for (const auto& test : cases) {
		VString plain;
		ConvertSpanTextToPlainText(test.fText, plain, nullptr);
		EXPECT_EQ(plain.ToUTF8(), test.fPlain) << test.fCase;
	}
	// Markup nested deeper than the parser takes stays as it is.
	std::u16string deep;
	for (int i = 0; i < 300; ++i)
		deep += u"<span>";
	deep += u"x";
	VString plain;
	ConvertSpanTextToPlainText(VString(std::u16string_view(deep)), plain, nullptr);
	EXPECT_EQ(plain.GetLength(), VIndex(deep.size()));
}

} // namespace
