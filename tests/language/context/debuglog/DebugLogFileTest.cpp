// The debug log's file: where it goes and who may read it, the lines of calls with and
// without held starts, durations, and the root's log started, tuned and stopped.

#include "support/TempFolder.h"
#include "../../interpreter/EvalHarness.h"

#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/debuglog/DebugLogTexts.h"
#include "language/context/debuglog/VDebugLogFile.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONImporter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The lines after the start-up line of the one log file of the folder.
std::vector<std::string> LogLines(const qztest::TempFolder& inFolder)
{
	std::vector<std::string> lines;
	for (const auto& entry : std::filesystem::directory_iterator(inFolder.GetPath())) {
		std::ifstream file(entry.path());
		std::string line;
		while (std::getline(file, line))
			if (line.rfind("-- Startup on: ", 0) != 0)
				lines.push_back(line);
	}
	return lines;
}

// What a line says after its sequence, time, process and depth: its kind's word onwards.
std::string Said(const std::string& inLine)
{
	const size_t close = inLine.find(") ");
	return close == std::string::npos ? inLine : inLine.substr(close + 2);
}

// The parameters of each start line in the log files of a folder (the text within the
// line's parentheses); every line into *outAll when given.
std::vector<std::string> ShownParameters(const std::string& inLogs, std::string* outAll = nullptr)
{
	std::vector<std::string> texts;
	for (const auto& entry : std::filesystem::directory_iterator(inLogs)) {
		std::ifstream file(entry.path());
		std::string line;
		while (std::getline(file, line)) {
			if (outAll)
				*outAll += line + "\n";
			const size_t open = line.find('(', line.find(") ") + 2);
			if (open != std::string::npos && line.find(" end_") == std::string::npos)
				texts.push_back(line.substr(open + 1, line.rfind(')') - open - 1));
		}
	}
	return texts;
}

// Logs a method's start and end with its parameters, made from the formulas, as its frame
// holds them: a handle of cells, $0 first.
void LogMethodWithParameters(EvalHarness& ioHarness, const std::vector<std::string>& inFormulas, int32_t inCount)
{
	const int32_t held = int32_t(inFormulas.size()) + 1;
	MemHandle cells = NewMemHandle(held * int32_t(sizeof(LanguageValue)));
	ASSERT_NE(cells, nullptr);
	for (int32_t i = 0; i < held; ++i)
		reinterpret_cast<LanguageValue*>(*cells)[i].fKind = lkUndefined;
	for (size_t i = 0; i < inFormulas.size(); ++i)
		ioHarness.Evaluate(inFormulas[i], reinterpret_cast<LanguageValue*>(*cells)[i + 1]);
	{
		StDebugLogMethod logged(ioHarness.Context(), nullptr, reinterpret_cast<LanguageValue**>(cells), inCount);
	}
	for (int32_t i = 0; i < held; ++i)
		ClearLanguageValue(reinterpret_cast<LanguageValue*>(*cells)[i]);
	DisposeMemHandle(cells);
}

VRefPtr<VDebugLoggerInfo> MethodRecord(const char* inName, int16_t inKind = VCodeDescriptor::kProjectMethod)
{
	VRefPtr<VDebugLoggerInfo> record(new VDebugLoggerInfo(0, kDebugLogMethod), false);
	record->fExtra = VString(inName);
	record->fMethodKind = inKind;
	return record;
}

VRefPtr<VDebugLoggerInfo> CommandRecord(int32_t inNumber)
{
	return VRefPtr<VDebugLoggerInfo>(new VDebugLoggerInfo(inNumber), false);
}

} // namespace

TEST(DebugLogFile, IsMadeInItsFolderForItsOwnerOnly)
{
	qztest::TempFolder folder("qz-debuglog");
	const std::string logs = folder.Path("Logs");
	VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(VString(logs.c_str()), 1), false);
	ASSERT_TRUE(log);
	VString path;
	log->GetFilePath(path);
	const std::string file = path.ToUTF8();
	EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(logs));
	EXPECT_EQ(std::filesystem::path(file).filename().string().rfind("QzDebugLog", 0), 0u) << file;
	struct stat status {};
	ASSERT_EQ(stat(file.c_str(), &status), 0);
	EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Held starts (flag 8): a call in which nothing else was logged gives one line with its
// duration; a call around another gives its start, the inner call's line and its end.
TEST(DebugLogFile, HeldStartsJoinCallsWithNothingInside)
{
	struct Case {
		int32_t flags;
		std::vector<std::string> said; // each line's words, durations cut
	};
	const Case cases[] = {
		{ kDebugLogHoldStarts, { " meth: Outer", " meth: Empty", " end_meth: Outer" } },
		{ 1, { " meth: Outer", " meth: Empty", " end_meth: Empty", " end_meth: Outer" } },
		// The log closed on a start held back: the start is written.
		{ -kDebugLogHoldStarts, { " meth: Outer", " meth: Empty" } },
	};
	for (const Case& c : cases) {
		qztest::TempFolder folder("qz-debuglog");
		const bool closedEarly = c.flags < 0;
		VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(VString(folder.Path("").c_str()), closedEarly ? -c.flags : c.flags), false);
		ASSERT_TRUE(log);
		VRefPtr<VDebugLoggerInfo> outer = MethodRecord("Outer");
		VRefPtr<VDebugLoggerInfo> inner = MethodRecord("Empty");
		log->WriteStartRecord(outer.Get());
		log->WriteStartRecord(inner.Get());
		if (!closedEarly) {
			log->WriteRecord(inner.Get());
			log->WriteRecord(outer.Get());
		}
		log = nullptr;
		std::vector<std::string> said;
		for (const std::string& line : LogLines(folder)) {
			std::string words = Said(line);
			said.push_back(words.substr(0, words.find('.')));
		}
		EXPECT_EQ(said, c.said) << c.flags;
	}
}

TEST(DebugLogFile, LinesTellKindsAndDurations)
{
	qztest::TempFolder folder("qz-debuglog");
	VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(VString(folder.Path("").c_str()), 1), false);
	ASSERT_TRUE(log);
	struct Case {
		VRefPtr<VDebugLoggerInfo> record;
		bool end;
		int64_t microseconds;
		const char* said;
	};
	const Case cases[] = {
		{ MethodRecord("Compute"), false, -1, " meth: Compute" },
		{ MethodRecord("Compute"), true, 400, " end_meth: Compute. < ms" },
		{ MethodRecord("Compute"), true, 2600, " end_meth: Compute. 2 ms" },
		{ MethodRecord("Button1", VCodeDescriptor::kFormObjectMethod), false, -1, " obj: Button1" },
		{ MethodRecord("Input", VCodeDescriptor::kFormMethod), true, 1000, " end_form: Input. 1 ms" },
	};
	for (const Case& c : cases) {
		c.record->fDurationMicroseconds = c.microseconds;
		EXPECT_EQ(Said(log->FormatLine(*c.record, c.end, c.microseconds >= 0)), c.said);
	}
	VRefPtr<VDebugLoggerInfo> command = CommandRecord(1);
	command->fProcess = 3;
	command->fSequence = (int64_t(1) << 32) + 7;
	const std::string line = log->FormatLine(*command, false, false);
	EXPECT_EQ(line.rfind("7\t", 0), 0u) << line; // the sequence's low 32 bits
	EXPECT_NE(line.find(" p=3 puid="), std::string::npos) << line;
	EXPECT_NE(line.find("\t(0)  cmd: "), std::string::npos) << line;
}

// Parameter 34 as the root sees it: a non-zero value starts the log or changes its flags, 0
// stops it and the file grows no more.
TEST(DebugLogFile, TheRootsLogStartsChangesAndStops)
{
	EvalHarness harness;
	qztest::TempFolder folder("qz-debuglog");
	const VString logs(folder.Path("Logs").c_str());
	VDBLanguageContext* context = harness.Context();
	VDBLanguageRoot* root = context->GetRoot();
	EXPECT_EQ(GetDebugLogFlags(context), 0);
	ASSERT_TRUE(SetDebugLogFlags(root, logs, 1));
	EXPECT_EQ(GetDebugLogFlags(context), 1);
	ASSERT_TRUE(SetDebugLogFlags(root, logs, kDebugLogHoldStarts));
	EXPECT_EQ(GetDebugLogFlags(context), kDebugLogHoldStarts);
	{
		StDebugLogMethod logged(context, nullptr);
	}
	ASSERT_TRUE(SetDebugLogFlags(root, logs, 0));
	EXPECT_EQ(GetDebugLogFlags(context), 0);
	{
		StDebugLogMethod unlogged(context, nullptr);
	}
	size_t files = 0;
	std::vector<std::string> said;
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path("Logs"))) {
		++files;
		std::ifstream file(entry.path());
		std::string line;
		while (std::getline(file, line))
			if (line.rfind("-- Startup on: ", 0) != 0)
				said.push_back(Said(line).substr(0, Said(line).find('.')));
	}
	EXPECT_EQ(files, 1u);
	EXPECT_EQ(said, std::vector<std::string>{ " meth: _Unknown" });
	EXPECT_FALSE(SetDebugLogFlags(root, VString("/proc/no-such-folder/Logs"), 1));
	EXPECT_EQ(GetDebugLogFlags(context), 0);
}

// The tab-separated form (flag 4): sequence, time of day, process, task, depth, what was
// called or the start's sequence, text, kind (negative at the end), form event, duration;
// past midnight the time begins with the days passed and "+".
TEST(DebugLogFile, TabbedLinesCarryTheirFields)
{
	qztest::TempFolder folder("qz-debuglog");
	VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(VString(folder.Path("").c_str()), kDebugLogTabs), false);
	ASSERT_TRUE(log);
	auto fields = [](const std::string& inLine) {
		std::vector<std::string> out;
		std::stringstream stream(inLine);
		std::string field;
		while (std::getline(stream, field, '\t'))
			out.push_back(field);
		return out;
	};
	VRefPtr<VDebugLoggerInfo> command = CommandRecord(42);
	command->fSequence = (int64_t(1) << 32) + 7;
	command->fProcess = 3;
	command->fStartDepth = 2;
	command->fText = VString("1;x");
	const std::vector<std::string> start = fields(log->FormatLine(*command, false, false, 0));
	ASSERT_EQ(start.size(), 9u) << log->FormatLine(*command, false, false, 0);
	EXPECT_EQ(start[0], std::to_string((int64_t(1) << 32) + 7)); // all 64 bits
	EXPECT_EQ(start[1].find('+'), std::string::npos);
	EXPECT_EQ(std::count(start[1].begin(), start[1].end(), ':'), 3) << start[1];
	EXPECT_EQ(start[2], "3");
	EXPECT_EQ(start[4], "2");
	EXPECT_EQ(start[5], "42");
	EXPECT_EQ(start[6], "1;x");
	EXPECT_EQ(start[7], "1");
	EXPECT_EQ(start[8], "0");

	command->fStartSequence = 5;
	command->fDurationMicroseconds = 1234;
	const std::vector<std::string> end = fields(log->FormatLine(*command, true, true, 0));
	ASSERT_EQ(end.size(), 10u);
	EXPECT_EQ(end[5], "5");
	EXPECT_EQ(end[6], "");
	EXPECT_EQ(end[7], "-1");
	EXPECT_EQ(end[9], "1234");

	// Two days on: 2 or 3 days have passed midnight, as the log began before or after the
	// time of day it is now.
	const std::string later = fields(log->FormatLine(*command, false, false, 2 * 86400000LL))[1];
	EXPECT_TRUE(later.rfind("2+", 0) == 0 || later.rfind("3+", 0) == 0) << later;
}

// Flag 2: the parameters of commands and methods in the lines, cut after 100 characters
// (never for the commands whose texts stay whole), escaped, joined with ";"; variables by
// their names.
TEST(DebugLogFile, ParametersAreShownCutAndEscaped)
{
	EvalHarness harness;
	qztest::TempFolder folder("qz-debuglog");
	VDBLanguageContext* context = harness.Context();
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(folder.Path("Logs").c_str()), kDebugLogParameters));
	const std::string longText = "a\tb" + std::string(120, 'x');
	harness.SetText("vText", longText);
	harness.SetLong("vNumber", 4);
	ASSERT_EQ(harness.Execute("test_show(vText)"), 0);
	ASSERT_EQ(harness.Execute("test_var(vNumber)"), 0);
	ASSERT_EQ(harness.Execute("test_list(3; \"x\"; \"y\")"), 0);
	// A method's parameters; a count past the cells shows those there are.
	for (int32_t count : { 2, 5 })
		LogMethodWithParameters(harness, { "12", "\"two\"" }, count);
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(), 0));

	const std::vector<std::string> texts = ShownParameters(folder.Path("Logs"));
	const std::vector<std::string> expected = {
		"a\\tb" + std::string(97, 'x') + "...",
		"vNumber",
		"3;x;y",
		"12;two",
		"12;two",
	};
	EXPECT_EQ(texts, expected);
}

// A value read from a variable whose name holds "password" is never shown by its value, in
// whichever scope and case; the variable passed as a variable shows its name, and a value of
// another variable shows as usual.
TEST(DebugLogFile, SecretVariablesValuesAreNotShown)
{
	EvalHarness harness;
	qztest::TempFolder folder("qz-debuglog");
	VDBLanguageContext* context = harness.Context();
	harness.SetText("$password", "hunter2");
	harness.SetText("vOldPassWord", "hunter2");
	harness.SetText("$visible", "seen");
	const std::pair<const char*, const char*> cases[] = {
		{ "test_show($password)", "***" },
		{ "test_show(vOldPassWord)", "***" },
		{ "test_list(3; $password; $visible; vOldPassWord)", "3;***;seen;***" },
		{ "test_echo($password)", "***" },
		{ "test_var($password)", "password" },
		{ "test_show($visible)", "seen" },
	};
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(folder.Path("Logs").c_str()), kDebugLogParameters));
	for (const auto& [line, shown] : cases)
		ASSERT_EQ(harness.Execute(line), 0) << line;
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(), 0));
	std::string all;
	const std::vector<std::string> shownTexts = ShownParameters(folder.Path("Logs"), &all);
	ASSERT_EQ(shownTexts.size(), std::size(cases)) << all;
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(shownTexts[i], cases[i].second) << cases[i].first;
	EXPECT_EQ(all.find("hunter2"), std::string::npos) << all;
}

// A value whose text holds the current value of a secret variable the running code reaches
// (any scope, case and accents aside, an array's elements each) is never shown, however it
// was made: by an expression, a nested call, a copy, or as a method's parameter. A secret
// holding its kind's empty value ("", 0) hides nothing. An object whose JSON text names a
// password is not shown either.
TEST(DebugLogFile, ValuesHoldingASecretAreNotShown)
{
	EvalHarness harness;
	qztest::TempFolder folder("qz-debuglog");
	VDBLanguageContext* context = harness.Context();
	harness.SetText("$password", "hunter2");
	harness.SetLong("<>passwordPin", 4711);
	harness.SetText("vPasswordBefore", "");
	harness.SetLong("vPasswordTries", 0);
	LanguageValue list{};
	ASSERT_EQ(MakeLanguageArrayValue(list, lkLongArray, 0, 2), kLvOK);
	SetNumericArrayElementFromLong(list, 0, 1989);
	SetNumericArrayElementFromLong(list, 2, 90210);
	harness.SetCell("$oldPasswords", list);
	harness.SetText("vShouted", "HUNTER2");
	harness.SetText("$copy", "say hunter2 now");
	harness.SetLong("$pin", 4711);
	harness.SetText("$visible", "seen");
	for (const auto& [name, json] : { std::pair{ "vAccount", "{\"user\":\"ann\",\"Password\":\"x1\"}" }, std::pair{ "vPlain", "{\"user\":\"ann\"}" } }) {
		VJSONValue value;
		ASSERT_EQ(VJSONImporter(json).Parse(value), VE_OK);
		LanguageValue cell{};
		cell.fKind = lkObject;
		bool owned = false;
		ASSERT_EQ(SetLanguageValueFromJSON(value, cell, 0, &owned), 0);
		harness.SetCell(name, cell);
	}
	const std::pair<const char*, std::vector<const char*>> cases[] = {
		{ "test_show($password+\"x\")", { "***" } },
		// The nested call's record first, then the call given its result.
		{ "test_show(test_echo($password))", { "***", "***" } },
		{ "test_show(vShouted)", { "***" } },
		{ "test_list(1; $copy; \"plain\")", { "1;***;plain" } },
		{ "test_sum($pin; 1)", { "***;1" } },
		{ "test_sum(90210; 4700)", { "***;4700" } },
		{ "test_sum(1989+1; 11)", { "1990;11" } },
		{ "test_show($visible)", { "seen" } },
		// An object naming a password anywhere in its JSON text; another by its JSON text.
		{ "test_echo(vAccount)", { "***" } },
		{ "test_echo(vPlain)", { "{\"user\":\"ann\"}" } },
	};
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(folder.Path("Logs").c_str()), kDebugLogParameters));
	for (const auto& [line, shown] : cases)
		ASSERT_EQ(harness.Execute(line), 0) << line;
	LogMethodWithParameters(harness, { "\"again hunter2\"", "12" }, 2);
	ASSERT_TRUE(SetDebugLogFlags(context->GetRoot(), VString(), 0));

	std::string all;
	std::vector<std::string> shownTexts = ShownParameters(folder.Path("Logs"), &all);
	std::vector<std::string> expected;
	for (const auto& [line, shown] : cases)
		expected.insert(expected.end(), shown.begin(), shown.end());
	expected.push_back("***;12");
	EXPECT_EQ(shownTexts, expected) << all;
	for (const char* secret : { "hunter2", "HUNTER2", "4711", "90210" })
		EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
}

// Parameter 80: the commands logged, a set of numbers or "all"; a command left out gets no
// record.
TEST(DebugLogFile, OnlyTheListedCommandsAreLogged)
{
	qztest::TempFolder folder("qz-debuglog");
	VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(VString(folder.Path("").c_str()), 1), false);
	ASSERT_TRUE(log);
	struct Case {
		const char* set;
		const char* read;
		std::vector<int32_t> logged, left;
	};
	const Case cases[] = {
		{ "12;7", "7;12", { 7, 12 }, { 8, 1 } },
		{ "5;;x;5", "0;5", { 5 }, { 7 } },
		{ "ALL", "all", { 1, 7, 900 }, {} },
	};
	for (const Case& c : cases) {
		SetLoggedCommands(VString(c.set));
		VString read;
		GetLoggedCommands(read);
		EXPECT_EQ(read.ToUTF8(), c.read) << c.set;
		CommandCallBlock block;
		for (int32_t number : c.logged) {
			block.commandNumber = number;
			VRefPtr<VDebugLoggerInfo> record(log->MakeCommandRecord(nullptr, block), false);
			EXPECT_TRUE(record) << c.set << " " << number;
		}
		for (int32_t number : c.left) {
			block.commandNumber = number;
			VRefPtr<VDebugLoggerInfo> record(log->MakeCommandRecord(nullptr, block), false);
			EXPECT_FALSE(record) << c.set << " " << number;
		}
	}
	SetLoggedCommands(VString("all"));
}

TEST(DebugLogFile, PluginMessagesAreNamedByCode)
{
	const std::pair<int32_t, const char*> cases[] = {
		{ -1, "PackMsgClientInit" }, { -4, "PackMsgProcessDeInit" }, { -200, "PackMsgServerInit" },
		{ -207, "PackMsgServerDisposeData" }, { -220, "PackMsgServerDeInit" }, { -5, "Unknown" }, { 0, "Unknown" },
	};
	for (const auto& [code, name] : cases)
		EXPECT_STREQ(GetPluginMessageName(code), name) << code;
}
