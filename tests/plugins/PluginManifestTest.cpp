// Plug-in descriptions: the command syntax and the manifest rules, the limits that keep a
// hostile manifest out included.

#include "plugins/host/VQzPluginManifest.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// One command text with the entry and the problems it must give. A text with a problem still gives
// an entry, so both are stated for every row.
struct SyntaxCase {
	const char* fText;
	const char* fName;
	std::vector<int> fKinds;
	int fResult;
	bool fArea;
	bool fMenu;
	std::vector<PluginSyntaxProblem> fProblems;
};

TEST(PluginCommandSyntax, DescriptionsGiveNameKindsResultAndFlags)
{
	using P = PluginSyntaxProblem;
	// The prefixes decide the flags: % alone makes an area, but not once there are parameters; _
	// sets both area and menu; _o_ sets neither. An unknown parameter letter takes no slot, so Odd
	// keeps just 22 for &b, and an unknown result letter leaves the result at 0.
	const SyntaxCase cases[] = {
		{ "MyCmd(&L;&T):R", "MyCmd", { 2, 5 }, 13, false, false, {} },
		{ "%MyArea", "%MyArea", {}, 0, true, false, {} },
		{ "%MyArea(&L)", "%MyArea", { 2 }, 0, false, false, {} },
		{ "_MyMenu", "_MyMenu", {}, 0, true, true, {} },
		{ "_o_Old", "_o_Old", {}, 0, false, false, {} },
		{ "Bad(&L):Y", "Bad", { 2 }, 0, false, false, { P::kUnknownResultKind } },
		{ "Odd(&Q;&b)", "Odd", { 22 }, 0, false, false, { P::kUnknownParameterKind } },
		{ "Count:L", "Count", {}, 2, false, false, {} },
		{ "Real(&8;&r):8", "Real", { 14, 20 }, 14, false, false, {} },
	};
	for (const SyntaxCase& c : cases) {
		std::vector<PluginCommandEntry> table;
		std::vector<PluginSyntaxProblem> problems;
		ParsePluginCommandSyntax(3, 7, VString(c.fText), true, table, &problems);
		// Fatal, because the entry is read from table[0] right after.
		ASSERT_EQ(table.size(), 1u) << c.fText;
		const PluginCommandEntry& entry = table[0];
		EXPECT_EQ(entry.fName.ToUTF8(), c.fName) << c.fText;
		// Only the first fParamCount kinds are taken, so this compares their number as well as
		// their values.
		EXPECT_EQ(std::vector<int>(entry.fParamKinds, entry.fParamKinds + entry.fParamCount), c.fKinds) << c.fText;
		EXPECT_EQ(entry.fResultKind, c.fResult) << c.fText;
		EXPECT_EQ(entry.fArea, c.fArea) << c.fText;
		EXPECT_EQ(entry.fMenu, c.fMenu) << c.fText;
		EXPECT_EQ(problems, c.fProblems) << c.fText;
		// The two numbers and the thread-safe flag come from the call, not from the text.
		EXPECT_EQ(entry.fPluginNumber, 3);
		EXPECT_EQ(entry.fCommandNumber, 7);
		EXPECT_TRUE(entry.fThreadSafe);
	}
}

TEST(PluginCommandSyntax, MoreThan25ParametersAreRefusedAndAnEmptyTextAddsNothing)
{
	std::string text = "Many(";
	// 27 parameters, two over the limit of 25.
	for (int i = 0; i < 27; ++i)
		text += i ? ";&L" : "&L";
	text += ")";
	std::vector<PluginCommandEntry> table;
	std::vector<PluginSyntaxProblem> problems;
	ParsePluginCommandSyntax(1, 1, VString(text.c_str()), false, table, &problems);
	// Appends to the same table and problems, so the counts below also show that the empty text
	// added neither an entry nor a problem.
	ParsePluginCommandSyntax(1, 2, VString(), false, table, &problems);
	ASSERT_EQ(table.size(), 1u);
	// The command is kept with its first 25 parameters; the 26th and the 27th are each reported
	// once.
	EXPECT_EQ(table[0].fParamCount, kMaxPluginParameters);
	EXPECT_EQ(problems, std::vector<PluginSyntaxProblem>(2, PluginSyntaxProblem::kTooManyParameters));
}

struct ManifestCase {
	const char* fWhat;
	std::string fText;
	bool fValid;
};

// The pieces go in as raw JSON, so a text value must bring its own quotes. This lets a case put a
// number, a fraction or a text in the place of the id.
std::string Manifest(const std::string& inId, const std::string& inName, const std::string& inCommands)
{
	return "{\"id\": " + inId + ", \"name\": " + inName + ", \"commands\": " + inCommands + "}";
}

TEST(PluginManifest, OnlyManifestsWithinTheRulesAreKept)
{
	const std::string one = "[{\"syntax\": \"A(&L):L\"}]";
	// The ids are tried on both sides of the limits 1 and 32767. Cut to 16 bits, 70000 would
	// become 70000 - 65536 = 4464 and pass, so the range has to be checked on the full number. The
	// name is tried at 255 and 256 bytes.
	const ManifestCase cases[] = {
		{ "valid", Manifest("15500", "\"Sample\"", one), true },
		{ "id 1", Manifest("1", "\"Sample\"", one), true },
		{ "id 32767", Manifest("32767", "\"Sample\"", one), true },
		{ "id 0", Manifest("0", "\"Sample\"", one), false },
		{ "id 70000 (not cut to 16 bits)", Manifest("70000", "\"Sample\"", one), false },
		{ "id 32768", Manifest("32768", "\"Sample\"", one), false },
		{ "negative id", Manifest("-3", "\"Sample\"", one), false },
		{ "fractional id", Manifest("12.5", "\"Sample\"", one), false },
		{ "id as text", Manifest("\"12\"", "\"Sample\"", one), false },
		{ "no name", "{\"id\": 12, \"commands\": " + one + "}", false },
		{ "empty name", Manifest("12", "\"\"", one), false },
		{ "name of 256 bytes", Manifest("12", "\"" + std::string(256, 'n') + "\"", one), false },
		{ "name of 255 bytes", Manifest("12", "\"" + std::string(255, 'n') + "\"", one), true },
		{ "no commands", "{\"id\": 12, \"name\": \"S\"}", false },
		{ "commands without syntax", Manifest("12", "\"S\"", "[{\"theme\": \"x\"}, 3, \"A\"]"), false },
		{ "syntax of 256 bytes", Manifest("12", "\"S\"", "[{\"syntax\": \"" + std::string(256, 'c') + "\"}]"), false },
		{ "not JSON", "{\"id\": 12,", false },
		{ "an array", "[1, 2]", false },
	};
	for (const ManifestCase& c : cases) {
		VQzPluginManifest manifest;
		manifest.ReadText(c.fText);
		EXPECT_EQ(manifest.IsValid(), c.fValid) << c.fWhat << ": " << manifest.GetProblem();
		// The refusal is the manifest's: nothing is left for the loading task's next call.
		EXPECT_EQ(vGetLastError(), VE_OK) << c.fWhat;
		if (!c.fValid) {
			// A refused manifest keeps nothing it had read: the case without a name has the good
			// id 12 and still answers 0.
			EXPECT_EQ(manifest.GetId(), 0) << c.fWhat;
			EXPECT_TRUE(manifest.GetCommands().empty()) << c.fWhat;
			EXPECT_FALSE(manifest.GetProblem().empty()) << c.fWhat;
		}
	}
}

TEST(PluginManifest, CommandCountAndFileSizeAreBounded)
{
	std::string commands = "[";
	// 4097 commands, C0 to C4096, each sound by itself. At about 20 bytes each they come to some
	// 80 KB, far below the file limit, so it is their count that is refused.
	for (int i = 0; i < 4097; ++i)
		commands += std::string(i ? "," : "") + "{\"syntax\": \"C" + std::to_string(i) + "\"}";
	commands += "]";
	VQzPluginManifest tooMany;
	tooMany.ReadText(Manifest("12", "\"S\"", commands));
	EXPECT_FALSE(tooMany.IsValid());
	VQzPluginManifest tooLarge;
	// Trailing spaces are allowed in JSON, so the text is a sound manifest and only its length
	// takes it past the limit.
	tooLarge.ReadText(Manifest("12", "\"S\"", "[{\"syntax\": \"A\"}]") + std::string(VQzPluginManifest::kMaxFileBytes, ' '));
	EXPECT_FALSE(tooLarge.IsValid());
	// The problem text shows that the size was the reason, not the parsing.
	EXPECT_NE(tooLarge.GetProblem().find("1 MiB"), std::string::npos);
}

TEST(PluginManifest, ThemesAreNumberedByFirstUseAndCompilerVariablesLoseTheirMarker)
{
	VQzPluginManifest manifest;
	manifest.ReadText(Manifest("12", "\"S\"",
		"[{\"syntax\": \"A\", \"theme\": \"One\"}, {\"syntax\": \"B\", \"theme\": \"One\", \"threadSafe\": true},"
		" {\"syntax\": \"C\", \"theme\": \"Two\"}, {\"syntax\": \"D\"}], \"compiler variables\": [\"<>gCount\", \"\", 4, \"vLocal\", \"\u25CAgOther\"]"));
	ASSERT_TRUE(manifest.IsValid()) << manifest.GetProblem();
	std::vector<int> themes;
	std::vector<bool> safe;
	for (const auto& command : manifest.GetCommands()) {
		themes.push_back(command.fTheme);
		safe.push_back(command.fThreadSafe);
	}
	// One is met first and gets 1, also for the second command using it; Two gets 2, and the
	// command without a theme 0.
	EXPECT_EQ(themes, (std::vector<int>{ 1, 1, 2, 0 }));
	// A command that does not say threadSafe counts as not thread-safe.
	EXPECT_EQ(safe, (std::vector<bool>{ false, true, false, false }));
	// Of the five elements the empty text and the number 4 are passed over without making the
	// manifest invalid.
	ASSERT_EQ(manifest.CountCompilerVariables(), 3);
	struct Expected {
		const char* fName;
		bool fInterprocess;
	};
	// A leading <> or lozenge is taken off the name and makes the variable an interprocess one; a
	// name without either stays as it is.
	const Expected expected[] = { { "gCount", true }, { "vLocal", false }, { "gOther", true } };
	for (int i = 0; i < 3; ++i) {
		VString name;
		bool interprocess = false;
		// Variables are numbered from 1, without gaps for the elements passed over.
		ASSERT_TRUE(manifest.GetCompilerVariable(i + 1, name, interprocess));
		EXPECT_EQ(name.ToUTF8(), expected[i].fName);
		EXPECT_EQ(interprocess, expected[i].fInterprocess) << expected[i].fName;
	}
}

} // namespace
