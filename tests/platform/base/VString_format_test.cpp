/*
 * Runs VString::Format over a table of templates against one bag of values and compares the UTF-8
 * result, so a new placeholder rule is one more row.
 */
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(VStringFormat, ReplacesBagPlaceholders)
{
	VValueBag bag;
	bag.SetString("name", VString("World"));
	bag.SetString("0", VString("token"));
	bag.SetLong("errornumber", -43);
	bag.SetString("braces", VString("{name}"));
	bag.SetString("serverPath", VString(""));
	bag.SetString("\xC3\xA9t\xC3\xA9", VString("summer"));

	struct Case {
		const char* text;
		const char* expected;
	};
	// An unknown, empty or unclosed name keeps its text, while a known name with an empty value is
	// replaced by nothing. In "{na{name}me}" the innermost pair matches and the outer text stays,
	// giving "{naWorldme}".
	const Case cases[] = {
		{ "Hello {name}!", "Hello World!" },
		{ "{0} expected", "token expected" },
		{ "error {errornumber}", "error -43" },
		{ "{name}{name}", "WorldWorld" },
		{ "{missing} stays", "{missing} stays" },
		{ "value {braces} is not expanded again", "value {name} is not expanded again" },
		{ "empty {serverPath}.", "empty ." },
		{ "{} and { } stay", "{} and { } stay" },
		{ "{{name}}", "{World}" },
		{ "unclosed {name", "unclosed {name" },
		{ "{na{name}me}", "{naWorldme}" },
		{ "{\xC3\xA9t\xC3\xA9}", "summer" },
		{ "{Name} is case sensitive", "{Name} is case sensitive" },
		{ "no placeholder", "no placeholder" },
		{ "", "" },
	};
	for (const Case& c : cases) {
		VString s(c.text);
		s.Format(bag);
		EXPECT_EQ(s.ToUTF8(), c.expected) << c.text;
	}

	VString untouched("{name}");
	untouched.Format(VValueBag());
	EXPECT_EQ(untouched, "{name}");
}
