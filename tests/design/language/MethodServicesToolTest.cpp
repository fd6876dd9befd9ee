// The method editor's services as qzlang gives them over a method's line and a names file:
// the argument's choices as tips, the line's message, the command at the cursor with its
// syntax text, and the argument being typed.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MethodServicesTool : public ::testing::Test {
protected:
	void SetUp() override
	{
		qztest::WriteFile(fFolder.GetPath() / "names.txt", "table 1 Customers\nfield 1 1 Name\ntable 2 Invoices\n");
	}
	// qzlang's output for a one-line method, the cursor at the line's end.
	std::string Run(const char* inService, const std::string& inLine)
	{
		const auto method = fFolder.GetPath() / "method.txt";
		qztest::WriteFile(method, inLine + "\n");
		const qztest::ToolRun run = qztest::RunTool(QZ_QZLANG_PATH, "--names " + qztest::Quote((fFolder.GetPath() / "names.txt").string()) + " " + inService
				+ " " + qztest::Quote(method.string()) + " 1 " + std::to_string(inLine.size() + 5));
		EXPECT_EQ(run.fStatus, 0) << run.fOutput;
		return run.fOutput;
	}
	qztest::TempFolder fFolder{ "qz-method-services" };
};

} // namespace

TEST_F(MethodServicesTool, SyntaxAtTheCursor)
{
	struct Case {
		const char* fLine;
		const char* fOutput;
	};
	const Case cases[] = {
		{ "$n:=text_length(", "message\t4\t" }, // the line's message, its text after it
		{ "))((", "message\t3\t" },
		{ "$n:=text_length(", "command\t16\ttext_length\nsyntax\ttext_length ( text )\nargument\t1\t1\t\n" },
		{ "table_all_records(", "argument\t1\t1\t[Customers]|[Invoices]\n" },
		{ "table_all_records([Customers])", "command\t0\t\nsyntax\t\nargument\t0\t0\t\n" },
	};
	for (const Case& test : cases)
		EXPECT_NE(Run("syntax-at", test.fLine).find(test.fOutput), std::string::npos) << test.fLine << "\n" << Run("syntax-at", test.fLine);
}

TEST_F(MethodServicesTool, ArgumentChoicesAsTips)
{
	EXPECT_EQ(Run("tips", "table_all_records("), "[Customers]\t[Customers]\ttable\t2\n[Invoices]\t[Invoices]\ttable\t2\n");
	// A text argument offers no choice; past the call the word is completed again.
	EXPECT_EQ(Run("tips", "$n:=text_length("), "");
	EXPECT_EQ(Run("tips", "table_all_records([Invoices]) Cust"), "Customers]\t[Customers]\ttable\t2\n");
}

// A line or column that is no whole number (or a line before the first) is refused with the
// argument named and status 2, for both services, before anything is read.
TEST_F(MethodServicesTool, PositionsThatAreNoNumbersAreRefused)
{
	const auto method = fFolder.GetPath() / "method.txt";
	qztest::WriteFile(method, "table_all_records(\n");
	const struct {
		const char* fLine;
		const char* fColumn;
		const char* fNamed;
	} cases[] = {
		{ "x", "3", "LINE" },
		{ "0", "3", "LINE" },
		{ "1", "abc", "COLUMN" },
		{ "1", "-2", "COLUMN" },
		{ "1", "", "COLUMN" },
		{ "1.5", "3", "LINE" },
		{ "1", "3x", "COLUMN" },
		{ "99999999999999999999", "3", "LINE" },
	};
	for (const char* service : { "tips", "syntax-at" })
		for (const auto& c : cases) {
			const qztest::ToolRun run = qztest::RunTool(QZ_QZLANG_PATH, std::string(service) + " " + qztest::Quote(method.string()) + " " + qztest::Quote(c.fLine) + " " + qztest::Quote(c.fColumn));
			EXPECT_EQ(run.fStatus, 2) << service << " " << c.fLine << " " << c.fColumn << ": " << run.fOutput;
			EXPECT_NE(run.fOutput.find(std::string("qzlang: ") + c.fNamed + " takes a whole number"), std::string::npos) << service << ": " << run.fOutput;
		}
}
