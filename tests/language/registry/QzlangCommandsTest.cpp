// qzlang commands, the listing docs/commands.md is generated from, as a user runs it.

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

qztest::ToolRun QzlangCommands(const std::string& inArguments)
{
	return qztest::RunTool(qztest::Quote(QZ_QZLANG_PATH), "commands " + inArguments);
}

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
		ASSERT_TRUE(std::getline(fields, number, '\t') && std::getline(fields, name, '\t') && std::getline(fields, theme, '\t') && std::getline(fields, built)) << line;
		EXPECT_TRUE(built == "built" || built == "33") << line;
		state[name] = built;
	}
	EXPECT_EQ(state["text_find"], "built");
	EXPECT_EQ(state["array_sort"], "built");
	EXPECT_EQ(state["values_sum"], "built");
	// A command with a grammar line and no body yet: a call raises error 33.
	EXPECT_EQ(state["form_print"], "33");
}

TEST(QzlangCommands, ListsTheBuiltCommandsOfATheme)
{
	// The built commands of theme 3, from the whole listing.
	std::set<std::string> expected;
	for (const std::string& line : OutputLines(QzlangCommands("").fOutput)) {
		std::istringstream fields(line);
		std::string number, name, theme, built;
		std::getline(fields, number, '\t') && std::getline(fields, name, '\t') && std::getline(fields, theme, '\t') && std::getline(fields, built);
		if (theme == "3" && built == "built" && name[0] != '_')
			expected.insert(name);
	}
	ASSERT_FALSE(expected.empty());
	for (const char* theme : { "Text", "text", "3" }) {
		qztest::ToolRun run = QzlangCommands(theme);
		ASSERT_EQ(run.fStatus, 0) << theme << run.fOutput;
		std::vector<std::string> lines = OutputLines(run.fOutput);
		EXPECT_NE(std::find(lines.begin(), lines.end(), "text_find(a ; a ; L' ; v' ; *')"), lines.end()) << run.fOutput;
		std::set<std::string> listed;
		for (const std::string& line : lines)
			listed.insert(line.substr(0, line.find('(')));
		EXPECT_EQ(listed, expected) << theme;
	}
	qztest::ToolRun printing = QzlangCommands("Printing");
	EXPECT_EQ(printing.fStatus, 0);
	EXPECT_EQ(printing.fOutput.find("form_print"), std::string::npos) << "not built: not listed";

	qztest::ToolRun unknown = QzlangCommands("Astrology");
	EXPECT_EQ(unknown.fStatus, 1);
	EXPECT_NE(unknown.fOutput.find("no theme is named Astrology"), std::string::npos) << unknown.fOutput;
	EXPECT_NE(unknown.fOutput.find("3 Text"), std::string::npos) << "the themes are listed";
	EXPECT_EQ(QzlangCommands("Text Math").fStatus, 2);
}
