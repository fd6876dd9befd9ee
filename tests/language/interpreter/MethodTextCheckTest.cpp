// The check of a method's code before it is stored: what would fail when the line runs, with
// the line it is on, and nothing for code that runs.

#include "language/interpreter/MethodTextCheck.h"

#include "../parser/CodeTestSupport.h"

#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

namespace {

// Expected messages are compared word for word, so the tests run with a US English localization
// manager set for the application, on top of what CodeTest prepares.
class MethodTextCheckTest : public CodeTest {
protected:
	void SetUp() override
	{
		CodeTest::SetUp();
		VRefPtr<VFolder> share(RetainApplicationResourcesFolder(), false);
		ASSERT_TRUE(share);
		VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(nullptr, kDialectEnglishUS, share.Get()), false);
		SetApplicationLocalizationManager(manager.Get());
	}
	void TearDown() override
	{
		// The manager is taken away before the base class tears down, the reverse of the order in
		// SetUp, so that no later test finds it still set.
		SetApplicationLocalizationManager(nullptr);
		CodeTest::TearDown();
	}

	// "LINE: message" of each problem of the text (lines separated by LF).
	std::vector<std::string> Problems(const std::string& inText)
	{
		std::string text = inText;
		// The test sources use LF to stay legible, while the tokenizer is handed CR line ends.
		// "$a:=1\n$a:=(1+2\n" thus becomes two lines ended by CR, and its problem is expected with
		// the number 2.
		for (char& c : text)
			if (c == '\n')
				c = '\r';
		VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0, nullptr), false);
		EXPECT_TRUE(tokens);
		std::vector<std::string> out;
		for (const MethodTextProblem& problem : CheckMethodTokens(tokens.Get()))
			out.push_back(std::to_string(problem.fLine) + ": " + problem.fMessage.ToUTF8());
		return out;
	}
};

TEST_F(MethodTextCheckTest, CodeThatRunsHasNoProblem)
{
	// Some of these texts hold brackets that must not be counted: an opening parenthesis inside a
	// comment, and "(" and "{" inside string literals. The Case text also has a branch with no
	// statement between its condition and Else.
	const char* const sound[] = {
		"$a:=(1+2)*3\n$t:=text_substring(\"abc\";1;2)\n",
		"If ($a=1)\n$b:=1\nElse\n$b:=2\nEnd if\n",
		"Case of\n: ($a=1)\n$b:=1\n: ($a=2)\nElse\n$b:=3\nEnd case\n",
		"For ($i;1;3)\nWhile ($i<0)\nEnd while\nEnd for\nRepeat\n$i:=$i+1\nUntil ($i>5)\n",
		"Compute total\n$n:=[Employees]Salary\n// a comment (with an open parenthesis\n\n",
		"$c:=\"(\"+\"{\"\n$s:=$t[[1]]\n",
	};
	for (const char* text : sound)
		EXPECT_EQ(Problems(text), std::vector<std::string>()) << text;
}

TEST_F(MethodTextCheckTest, EachProblemIsToldOnItsLine)
{
	struct Case {
		const char* fName;
		const char* fText;
		std::vector<std::string> fProblems;
	} cases[] = {
		{ "open parenthesis", "$a:=1\n$a:=(1+2\n", { "2: An opening parenthesis \"(\" is not closed." } },
		{ "close parenthesis", "$a:=1+2)\n", { "1: A closing parenthesis \")\" has no opening parenthesis." } },
		{ "If without End if", "If ($a=1)\n$b:=1\n", { "1: If has no matching End if." } },
		{ "end that closes nothing", "$a:=1\nEnd while\n", { "2: End while closes nothing: no While is open." } },
		{ "inner structure left open", "For ($i;1;2)\nIf ($i=1)\nEnd for\n", { "2: If has no matching End if." } },
		{ "Else outside", "Else\n", { "1: Else stands outside any If structure." } },
		{ "unknown command", "$b:=text_trim(\"x\")\n", { "1: No command or method is named text_trim." } },
		{ "unknown table", "$c:=[NoTable]Field\n", { "1: \"[NoTable]Field\" cannot be read: no table, field, command or variable of that name, or a mistyped expression." } },
		{ "every problem, in line order", "Repeat\n$a:=(1\n$b:=nothing_here(2)\n",
			{ "1: Repeat has no matching Until.", "2: An opening parenthesis \"(\" is not closed.", "3: No command or method is named nothing_here." } },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Problems(c.fText), c.fProblems) << c.fName;
}

} // namespace
