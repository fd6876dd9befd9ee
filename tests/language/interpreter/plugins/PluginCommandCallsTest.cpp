// Plug-in commands run from code: the test plug-ins (tests/fixtures/plugins) loaded by the
// host from a folder, called with fewer arguments than they declare, with variables they
// change and expressions they must not, with long texts, and through tokens of plug-ins that
// are not installed.

#include "../EvalHarness.h"
#include "support/TempFolder.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/debuglog/VDebugLogFile.h"

#include "language/interpreter/plugins/PluginCommandCalls.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "language/parser/VDatabaseCodeNames.h"
#include "plugins/host/VPluginHost.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"
#include "values/tokens/TokenFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {


struct PluginFlavour {
	const char* fPrefix; // the commands' names
	const char* fNumber; // the plug-in number in the tokens' reference form
};
const PluginFlavour kFlavours[] = { { "TP_", "10001" }, { "TU_", "10002" } };

std::string Call(const PluginFlavour& inFlavour, const char* inCommand, int inIndex)
{
	return std::string(inFlavour.fPrefix) + inCommand + ":P" + inFlavour.fNumber + ":" + std::to_string(inIndex);
}

// Each line of the debug log files of the folder after its depth, up to its duration; and
// the whole text.
std::vector<std::string> SaidInLog(const std::string& inFolder, std::string* outAll = nullptr)
{
	std::vector<std::string> said;
	for (const auto& entry : std::filesystem::directory_iterator(inFolder)) {
		std::ifstream file(entry.path());
		std::string line;
		while (std::getline(file, line)) {
			if (outAll)
				*outAll += line + "\n";
			const size_t start = line.find(") ") + 2;
			if (line.rfind("-- Startup on: ", 0) != 0)
				said.push_back(line.substr(start, line.rfind(". ") - start));
		}
	}
	return said;
}

struct PluginCommands : ::testing::Test {
	EvalHarness fHarness;

	void SetUp() override { ASSERT_EQ(GetPluginHost().LoadFolders({ std::string(QZ_TEST_PLUGIN_DIR) + "/loaded" }), 2); }
};

} // namespace

TEST_F(PluginCommands, ParametersWithoutArgumentsGetEmptyValues)
{
	struct Case {
		const char* arguments;
		const char* result;
	};
	const Case cases[] = {
		{ "(7)", "7||0" },
		{ "(7; \"ab\")", "7|ab|0" },
		{ "(7; \"ab\"; 2.5)", "7|ab|2.5" },
		{ "", "0||0" },
		{ "()", "0||0" },
	};
	for (const PluginFlavour& flavour : kFlavours)
		for (const Case& c : cases) {
			const std::string line = "vResult:=" + Call(flavour, "Three", 1) + c.arguments;
			ASSERT_EQ(fHarness.Execute(line), 0) << line;
			EXPECT_EQ(fHarness.GetText("vResult"), c.result) << line;
		}
}

TEST_F(PluginCommands, VariablesAreWrittenBackExpressionsAreNot)
{
	for (const PluginFlavour& flavour : kFlavours) {
		fHarness.SetLong("vNumber", 4);
		fHarness.SetLong("$local", 5);
		ASSERT_EQ(fHarness.Execute(Call(flavour, "Double", 2) + "(vNumber)"), 0);
		EXPECT_EQ(fHarness.GetReal("vNumber"), 8);
		ASSERT_EQ(fHarness.Execute(Call(flavour, "Double", 2) + "($local)"), 0);
		EXPECT_EQ(fHarness.GetReal("$local"), 10);
		ASSERT_EQ(fHarness.Execute(Call(flavour, "Double", 2) + "(vNumber+1)"), 0);
		ASSERT_EQ(fHarness.Execute(Call(flavour, "Double", 2) + "((vNumber))"), 0);
		EXPECT_EQ(fHarness.GetReal("vNumber"), 8);
	}
}

// Every kind the host passes goes to the plug-in and back in its declared form.
TEST_F(PluginCommands, EveryDeclaredKindRoundTrips)
{
	for (const PluginFlavour& flavour : kFlavours) {
		const char* setup[] = { "vI:=1", "vL:=2", "vE:=3", "vS:=\"s\"", "vT:=\"t\"", "vD:=!2024-01-30!", "vL8:=6", "vE2:=7", "vR:=8", "vH:=?01:00:00?", "vStored20:=1.5", "vStored22:=9" };
		for (const char* line : setup)
			ASSERT_EQ(fHarness.Execute(line), 0) << line;
		const std::string call = Call(flavour, "Every", 4) + "(vI; vL; vE; vS; vT; vD; vL8; vE2; vR; vH; vStored20; vStored22)";
		ASSERT_EQ(fHarness.Execute(call), 0) << call;
		EXPECT_EQ(fHarness.GetReal("vI"), 2);
		EXPECT_EQ(fHarness.GetReal("vL"), 3);
		EXPECT_EQ(fHarness.GetReal("vE"), 3.5);
		EXPECT_EQ(fHarness.GetText("vS"), "s!");
		EXPECT_EQ(fHarness.GetText("vT"), "t?");
		const LanguageValue* date = fHarness.Get("vD");
		ASSERT_NE(date, nullptr);
		EXPECT_EQ(CellGet<int16_t>(date, kDateDayOffset), 31);
		EXPECT_EQ(fHarness.GetReal("vL8"), 7);
		EXPECT_EQ(fHarness.GetReal("vE2"), 14);
		EXPECT_EQ(fHarness.GetReal("vR"), 7);
		EXPECT_EQ(fHarness.GetReal("vH"), 3660);
		EXPECT_EQ(fHarness.GetReal("vStored20"), 15); // passed as a real
		EXPECT_EQ(fHarness.GetReal("vStored22"), 8); // passed as a 16-bit integer
	}
}

// A text of kind 5 reports its length in 16 bits to a plug-in of Mac texts: -1 from 32768
// bytes on; a Unicode-aware plug-in gets the whole count.
TEST_F(PluginCommands, LongTextsReportTheirLengthAsTheFormAllows)
{
	struct Case {
		const PluginFlavour& flavour;
		int length;
		double reported;
	};
	const Case cases[] = {
		{ kFlavours[0], 3, 3 }, { kFlavours[0], 32767, 32767 }, { kFlavours[0], 32768, -1 }, { kFlavours[0], 40000, -1 },
		{ kFlavours[1], 40000, 40000 },
	};
	for (const Case& c : cases) {
		fHarness.SetText("vLong", std::string(size_t(c.length), 'x'));
		ASSERT_EQ(fHarness.Execute("vReported:=" + Call(c.flavour, "Length", 3) + "(vLong)"), 0);
		EXPECT_EQ(fHarness.GetReal("vReported"), c.reported) << c.flavour.fPrefix << c.length;
	}
}

TEST_F(PluginCommands, CallsThatCannotBeMadeRaiseBeforeAnyArgumentIsRead)
{
	struct Case {
		const char* line;
		int16_t error;
	};
	const Case cases[] = {
		{ "TP_Gone:P10009:1(vNumber)", kErrorNoSuchDatabaseMethod }, // no such plug-in
		{ "TP_Gone:P10001:9(vNumber)", kErrorNoSuchDatabaseMethod }, // no such command in it
		{ "vResult:=TP_Double:P10001:2(vNumber)", kErrorPluginCommandWithoutResult },
		{ "TP_Double:P10001:2(vNumber; 1)", kErrorTooManyArguments },
	};
	for (const Case& c : cases) {
		fHarness.SetLong("vNumber", 4);
		EXPECT_EQ(fHarness.Execute(c.line), c.error) << c.line;
		EXPECT_EQ(fHarness.GetReal("vNumber"), 4) << c.line;
	}
}

TEST_F(PluginCommands, ReferencesShowTheCurrentNameOrTheirNumbers)
{
	struct Case {
		int16_t plugin;
		int16_t index;
		const char* text;
	};
	const Case cases[] = {
		{ 10001, 2, "TP_Double" },
		{ 10002, 3, "TU_Length" },
		{ 10009, 1, "\xE2\x80\x98" "10009;1" "\xE2\x80\x98" },
		{ 10001, 9, "\xE2\x80\x98" "10001;9" "\xE2\x80\x98" },
	};
	for (const Case& c : cases) {
		uBYTE payload[] = { kBinaryReferenceLength, kBinaryReferenceMarker, 0, 0, 0, 0 };
		std::memcpy(payload + 2, &c.plugin, 2);
		std::memcpy(payload + 4, &c.index, 2);
		VString text;
		PluginCommandReferenceToText(text, payload);
		EXPECT_EQ(text.ToUTF8(), c.text);
	}
	const uBYTE byName[] = { 9, 'T', 'P', '_', 'D', 'o', 'u', 'b', 'l', 'e' };
	EXPECT_EQ(ResolvePluginCommandNumber(byName), 2);
	VString text;
	PluginCommandReferenceToText(text, byName);
	EXPECT_EQ(text.ToUTF8(), "TP_Double");
}

// A plug-in that declares a kind the host cannot pass loads nothing.
TEST_F(PluginCommands, APluginWithAKindTheHostCannotPassIsRefused)
{
	EXPECT_EQ(GetPluginHost().LoadFolders({ std::string(QZ_TEST_PLUGIN_DIR) + "/refused" }), 0);
	EXPECT_EQ(PluginHostSlot().Get().CountPluginCommands(), 0);
	EXPECT_EQ(fHarness.Execute("TP_Three:P10001:1(1)"), kErrorNoSuchDatabaseMethod);
}

// Code names plug-in commands as the host lists them: the parser finds them by name (without
// regard to case), the renderer and the method editor's tips name them.
TEST_F(PluginCommands, CodeNamesTheHostsCommands)
{
	VDatabaseCodeNames names;
	int16_t plugin = 0;
	int16_t index = 0;
	ASSERT_TRUE(names.FindPluginCommandByName(VString("tu_length"), plugin, index));
	EXPECT_EQ(plugin, 10002);
	EXPECT_EQ(index, 3);
	EXPECT_FALSE(names.FindPluginCommandByName(VString("TP_Nothing"), plugin, index));
	VString name;
	ASSERT_TRUE(names.GetPluginCommandName(10001, 4, name));
	EXPECT_EQ(name.ToUTF8(), "TP_Every");
	EXPECT_FALSE(names.GetPluginCommandName(10001, 5, name));
	std::vector<std::pair<int16_t, VString>> listed;
	names.GetPluginCommandNames(listed);
	ASSERT_EQ(listed.size(), 8u);
	EXPECT_EQ(listed.front().first, 10001);
	EXPECT_EQ(listed.front().second.ToUTF8(), "TP_Three");
	EXPECT_EQ(listed.back().first, 10002);
	EXPECT_EQ(listed.back().second.ToUTF8(), "TU_Every");
}

// With the debug log on, a plug-in call gives the plug-in's name and the command's, with its
// arguments by their declared kinds under flag 2 (a secret variable's, or a value made from
// one, as "***"), and its calls
// of the host inside it; flag 16 leaves plug-in calls and their calls of the host out.
TEST_F(PluginCommands, CallsAreInTheDebugLog)
{
	struct Case {
		int32_t flags;
		const char* arguments;
		std::vector<std::string> said;
	};
	// The plug-in sets its text result through the host: an external call inside its command.
	const char* const kSetText = " plugInName: qz_test_plugin_good externCall: 1";
	const char* const kSetTextEnd = " plugInName: qz_test_plugin_good end_externCall: 1";
	const Case cases[] = {
		{ kDebugLogParameters, "(7; \"a\tb\"; 2.5)", { " plugInName: qz_test_plugin_good cmd: TP_Three(7;\"a\\tb\";2.5)", kSetText, kSetTextEnd, " plugInName: qz_test_plugin_good end_cmd: TP_Three(7;\"a\\tb\";2.5)" } },
		{ kDebugLogParameters, "(7; $password; 2.5)", { " plugInName: qz_test_plugin_good cmd: TP_Three(7;***;2.5)", kSetText, kSetTextEnd, " plugInName: qz_test_plugin_good end_cmd: TP_Three(7;***;2.5)" } },
		{ kDebugLogParameters, "(7; $password+\"!\"; 2.5)", { " plugInName: qz_test_plugin_good cmd: TP_Three(7;***;2.5)", kSetText, kSetTextEnd, " plugInName: qz_test_plugin_good end_cmd: TP_Three(7;***;2.5)" } },
		{ 1, "(7; $password; 2.5)", { " plugInName: qz_test_plugin_good cmd: TP_Three", kSetText, kSetTextEnd, " plugInName: qz_test_plugin_good end_cmd: TP_Three" } },
		{ kDebugLogParameters | kDebugLogNoPlugins, "(7; \"a\"; 2.5)", {} },
	};
	for (const Case& c : cases) {
		qztest::TempFolder folder("qz-pluginlog");
		VDBLanguageRoot* root = fHarness.Context()->GetRoot();
		ASSERT_TRUE(SetDebugLogFlags(root, VString(folder.Path("Logs").c_str()), c.flags));
		fHarness.SetText("$password", "hunter2");
		ASSERT_EQ(fHarness.Execute("vResult:=" + Call(kFlavours[0], "Three", 1) + c.arguments), 0);
		ASSERT_TRUE(SetDebugLogFlags(root, VString(), 0));
		std::string all;
		EXPECT_EQ(SaidInLog(folder.Path("Logs"), &all), c.said) << c.arguments;
		EXPECT_EQ(all.find("hunter2"), std::string::npos) << all;
	}
	// A message to a plug-in, by its code's name; nothing of a plug-in not loaded.
	qztest::TempFolder folder("qz-pluginlog");
	VDBLanguageContext* context = fHarness.Context();
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(folder.Path("Logs").c_str()), 1));
	{
		StDebugLogPluginCall message(context, 10001, -3);
		StDebugLogPluginCall unknown(context, 10009, -3);
	}
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(), 0));
	const std::vector<std::string> expected = { " plugInName: qz_test_plugin_good packMsg: PackMsgProcessInit", "", "", " plugInName: qz_test_plugin_good end_packMsg: PackMsgProcessInit" };
	EXPECT_EQ(SaidInLog(folder.Path("Logs")), expected);
}
