// Generated method text: calls with and without arguments, assignments, and string
// literals cut into pieces joined by the concatenation operator.

#include "language/tools/VCodeGenerator.h"
#include "language/registry/LanguageCatalog.h"

#include <gtest/gtest.h>

#include <string>

using ulmo::VString;

namespace {

std::string Code(const VCodeGenerator& inGenerator)
{
	VString code;
	inGenerator.GetCode(code);
	return code.ToUTF8();
}

// A catalogue whose command 16 is named text_length.
const VLegacyLanguage& Catalog()
{
	static VLegacyLanguage sCatalog;
	// Fifteen carriage returns put the definition on the sixteenth line, which makes it command
	// 16. The static runs the load once, while the check below repeats on each call and reports a
	// failed load in each test that uses the catalogue.
	static const bool sLoaded = sCatalog.LoadGrammarText(VString(std::string_view(std::string(15, '\r') + "L <== text_length : 3 : a\r")), nullptr);
	EXPECT_TRUE(sLoaded);
	return sCatalog;
}

} // namespace

TEST(VCodeGenerator, CallsAndAssignmentsInTheLanguagesNames)
{
	constexpr int32_t kCommand = 16;
	VCodeGenerator generator(Catalog());
	generator.AppendComment(VString("made"));
	generator.AppendCall(kCommand, {});
	// A null argument leaves its place empty between two semicolons, so later arguments keep their
	// positions. The call above has no arguments and gets no parentheses at all.
	generator.AppendCall(kCommand, { "$a", nullptr, "\"b\"" });
	generator.AppendAssignmentCall(kCommand, "$n", { "$t" });
	generator.AppendNumber(-42);
	generator.AppendNewline();
	const std::string name = "text_length";
	EXPECT_EQ(Code(generator), "// made\n" + name + "\n" + name + "($a;;\"b\")\n$n:=" + name + "($t)\n-42\n");
}

TEST(VCodeGenerator, LongTextsAreCutIntoJoinedLiterals)
{
	const std::string eighty(80, 'x');
	struct Case {
		std::string fText;
		std::string fLiteral;
	};
	// Eighty characters still fit one literal, and the 81st opens the next. With 161 characters
	// the pieces are 80, 80 and 1.
	const Case cases[] = {
		{ eighty, eighty },
		{ eighty + "y", eighty + "\"+\"y" },
		{ eighty + eighty + "z", eighty + "\"+\"" + eighty + "\"+\"z" },
		{ "", "" },
	};
	for (const Case& c : cases) {
		VCodeGenerator generator;
		generator.AppendStringAssignment("$s", VString(std::string_view{ c.fText }));
		EXPECT_EQ(Code(generator), "$s:=\"" + c.fLiteral + "\"\n") << c.fText.size();
	}
	VCodeGenerator exact;
	// The limit counts from the start of each AppendText call. The first text has exactly 10
	// characters and stays whole; the second has 11 and is cut before the k, although 10
	// characters already stand in front of it.
	exact.AppendText(VString("abcdefghij"), 10);
	exact.AppendText(VString("abcdefghijk"), 10);
	EXPECT_EQ(Code(exact), "abcdefghijabcdefghij\"+\"k");
}
