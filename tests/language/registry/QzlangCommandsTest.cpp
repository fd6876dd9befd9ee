// qzlang commands, the listing docs/commands.md is generated from, as a user runs it.

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

// The arguments are passed on unquoted, so "Text Math" arrives as two arguments. The theme test
// relies on that to get the usage status 2.
qztest::ToolRun QzlangCommands(const std::string& inArguments)
{
	return qztest::RunTool(qztest::Quote(QZ_QZLANG_PATH), "commands " + inArguments);
}

// Splits on newlines and drops them. A last line without a newline is kept, and empty output gives
// no lines at all.
std::vector<std::string> OutputLines(const std::string& inText)
{
	std::vector<std::string> lines;
	std::istringstream in(inText);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

} // namespace

TEST(QzlangCommands, ListsEveryCommandBuiltOrNot)
{
	qztest::ToolRun run = QzlangCommands("");
	ASSERT_EQ(run.fStatus, 0) << run.fOutput;
	std::map<std::string, std::string> state; // name -> "built" or "33"
	for (const std::string& line : OutputLines(run.fOutput)) {
		std::istringstream fields(line);
		std::string number, name, theme, built;
		// The first three fields end at a tab and the last takes the rest of the line. A line with
		// too few fields fails one of the reads and stops the test with that line shown.
		ASSERT_TRUE(std::getline(fields, number, '\t') && std::getline(fields, name, '\t') && std::getline(fields, theme, '\t') && std::getline(fields, built)) << line;
		EXPECT_TRUE(built == "built" || built == "33") << line;
		state[name] = built;
	}
	// Looking up a name that was not listed adds it with an empty state, so a missing command
	// shows as "" against "built".
	EXPECT_EQ(state["text_find"], "built");
	EXPECT_EQ(state["array_sort"], "built");
	EXPECT_EQ(state["values_sum"], "built");
	// A command with a grammar line and no body yet: a call raises error 33.
	EXPECT_EQ(state["graph_legacy_draw"], "33");
}

TEST(QzlangCommands, ListsTheBuiltCommandsOfATheme)
{
	// The built commands of theme 3, from the whole listing.
	std::set<std::string> expected;
	for (const std::string& line : OutputLines(QzlangCommands("").fOutput)) {
		std::istringstream fields(line);
		std::string number, name, theme, built;
		std::getline(fields, number, '\t') && std::getline(fields, name, '\t') && std::getline(fields, theme, '\t') && std::getline(fields, built);
		// Names that begin with an underscore are left out because the listing by theme does not
		// show them, while the whole listing may.
		if (theme == "3" && built == "built" && name[0] != '_')
			expected.insert(name);
	}
	// With nothing expected, a theme listing that printed nothing would compare equal and prove
	// nothing.
	ASSERT_FALSE(expected.empty());
	// The theme's name, the same name in lower case and its number all have to select the same
	// commands.
	for (const char* theme : { "Text", "text", "3" }) {
		qztest::ToolRun run = QzlangCommands(theme);
		ASSERT_EQ(run.fStatus, 0) << theme << run.fOutput;
		std::vector<std::string> lines = OutputLines(run.fOutput);
		EXPECT_NE(std::find(lines.begin(), lines.end(), "text_find(a ; a ; L' ; v' ; *')"), lines.end()) << run.fOutput;
		// Holds the names alone, cut at the parenthesis: "text_find(a ; a ..." becomes
		// "text_find". A line without a parenthesis is kept whole. As a set, it compares without
		// regard to order.
		std::set<std::string> listed;
		for (const std::string& line : lines)
			listed.insert(line.substr(0, line.find('(')));
		EXPECT_EQ(listed, expected) << theme;
	}
	qztest::ToolRun graphs = QzlangCommands("Graphs");
	EXPECT_EQ(graphs.fStatus, 0);
	EXPECT_EQ(graphs.fOutput.find("graph_legacy_draw"), std::string::npos) << "not built: not listed";

	qztest::ToolRun unknown = QzlangCommands("Astrology");
	// The statuses differ by cause: 1 for a theme that does not exist, 2 for a command line of the
	// wrong form.
	EXPECT_EQ(unknown.fStatus, 1);
	EXPECT_NE(unknown.fOutput.find("no theme is named Astrology"), std::string::npos) << unknown.fOutput;
	EXPECT_NE(unknown.fOutput.find("3 Text"), std::string::npos) << "the themes are listed";
	EXPECT_EQ(QzlangCommands("Text Math").fStatus, 2);
}

// qzlang signature: the analysed parts of a signature line, one line each.
TEST(QzlangCommands, SignaturesShowTheirAnalysedParts)
{
	struct Case {
		const char* fLine;
		std::vector<std::string> fExpected; // lines the output holds
	};
	// Only some lines of the output are named per case; others may be present. In a12 the digits
	// are a length, hence kind 13 with length 12, and the apostrophe in *' is what marks parameter
	// 2 as optional.
	const Case cases[] = {
		{ "j <== push : 1 : E ; { E }", { "name: push", "theme: 1", "result: 57", "parameters: 2", "1: kind 11 next 2 alternative - repeat -" } },
		{ "L <== _Qz Count VMenuBar : 67 ", { "name: _Qz Count VMenuBar", "theme: 67", "result: 4", "parameters: 0" } },
		{ "_Qz_CHECK MEMORY LEAKS : 1 : B; *'", { "name: _Qz_CHECK MEMORY LEAKS", "result: 2", "parameters: 2", "1: kind 6 next 2 alternative - repeat -", "2: kind 23 optional next - alternative - repeat -" } },
		{ "o <==_Qz_Dump LBColumn Display : 0 : ( * ; a ) | Y", { "name: _Qz_Dump LBColumn Display", "theme: 0", "result: 56" } },
		{ "a12 <== cut : 3 : a", { "name: cut", "result: 13 length 12" } },
		{ "@x : 3 : L", { "name: (none)", "theme: 3", "parameters: 1", "1: kind 1 next - alternative - repeat -" } },
		{ "   ", { "no command" } },
		{ "// only a comment", { "no command" } },
	};
	for (const Case& c : cases) {
		qztest::ToolRun run = qztest::RunTool(qztest::Quote(QZ_QZLANG_PATH), "signature " + qztest::Quote(c.fLine));
		ASSERT_EQ(run.fStatus, 0) << c.fLine << run.fOutput;
		std::vector<std::string> lines = OutputLines(run.fOutput);
		for (const std::string& expected : c.fExpected)
			EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << c.fLine << ": no line " << expected << " in\n" << run.fOutput;
	}
	// The signature line is required, so leaving it out is a usage error.
	EXPECT_EQ(qztest::RunTool(qztest::Quote(QZ_QZLANG_PATH), "signature").fStatus, 2);
}

// qzlang datasource: a reference gets a writable source, anything else an expression.
TEST(QzlangCommands, FormulasGetTheDataSourceTheirCodeCallsFor)
{
	struct Case {
		const char* fCode;
		const char* fSource;
	};
	// The expected text reads from the last access inwards: $o.a.b is b, taken from a, taken from
	// the variable. An array indexed by itself, aT{aT}, stands for its current element.
	const Case cases[] = {
		{ "$v", "variable" },
		{ "vProcess", "variable" },
		{ "$v+1", "expression" },
		{ "<>p->", "pointer over variable" },
		{ "$o.a", "ds a over variable" },
		{ "$o.a.b", "ds b over ds a over variable" },
		{ "aT{3}", "element 3 over variable" },
		{ "aT{aT}", "element current over variable" },
		{ "aT{$i+1}", "element (expression) over variable" },
		{ "aT{1}{2}", "element 2 over element 1 over variable" },
		{ "$c[2]", "element 2 over variable" },
		{ "($a+$b).x", "expression" },
		{ "text_length(\"ab\")", "expression" },
	};
	for (const Case& c : cases) {
		qztest::ToolRun run = qztest::RunTool(qztest::Quote(QZ_QZLANG_PATH), "datasource " + qztest::Quote(c.fCode));
		EXPECT_EQ(run.fStatus, 0) << c.fCode << run.fOutput;
		std::vector<std::string> lines = OutputLines(run.fOutput);
		// Judges the last line of output alone. Empty output is compared as an empty string, since
		// back() on no lines would be undefined.
		EXPECT_EQ(lines.empty() ? std::string() : lines.back(), c.fSource) << c.fCode << ": " << run.fOutput;
	}
}
