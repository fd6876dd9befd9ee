// The application's life from its methods, as a user's application runs them under qz: quitting
// runs the exit method once and ends with status 0, quitting with -3 opens the same data file
// again, the form creation preference is restored as it was, the database's settings come out
// as XML and take the user-settings switch, the settings window answers it cannot show, and
// another process's work over a selection is listed among the long operations while it runs.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Each test writes start-up and exit methods into a copy of the example shop, builds it and runs
// the package under qz. The methods report through event_log_write with lines marked "> ", and the
// test compares these marked lines, the exit status or the preferences file left behind. Source,
// build and home folder share one temporary folder per test, so a second run within a test sees
// the preferences the first one saved. BuildShop comes first, as Qz takes the package path it
// returns.
class ApplicationLifeCommandsTest : public ::testing::Test {
protected:
	// The shop with these start-up and exit methods.
	fs::path BuildShop(const std::string& inOnStartup, const std::string& inOnExit, const std::vector<std::pair<std::string, std::string>>& inMethods = {})
	{
		fs::path source = fTemp.GetPath() / "src";
		// A test may build twice, and a method left from the earlier copy would be compiled into
		// the next package, so the source starts empty each time.
		fs::remove_all(source);
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
		qztest::WriteFile(source / "database" / "onStartup.qzm", inOnStartup);
		qztest::WriteFile(source / "database" / "onExit.qzm", inOnExit);
		// Tests that expect an error install this handler with error_method_set("Catch"), then
		// read the number from <>err.
		qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
		for (const auto& [name, text] : inMethods)
			qztest::WriteFile(source / "methods" / (name + ".qzm"), text);
		fs::path out = fTemp.GetPath() / "out";
		fs::remove_all(out);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote(out.string()) + " 2>&1");
		// An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a
		// function that returns a path.
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
		return out / "Shop.qzbase";
	}

	qztest::CommandResult Qz(const fs::path& inPackage)
	{
		// The time limit turns a hung application into a failure: timeout ends with status 124,
		// which the status checks reject. Input comes from /dev/null, so nothing can wait for a
		// key.
		return qztest::RunCommand(qztest::FolderHomePrefix(fTemp.GetPath()) + "timeout 120 " + Quote(QZ_QZ_PATH) + " " + Quote(inPackage.string()) + " 2>&1 </dev/null");
	}

	// The lines the methods wrote with event_log_write, from the first one marked so.
	static std::string Marked(const std::string& inOutput)
	{
		// Only the text before the first mark is cut. Whatever is printed between or after the
		// marked lines stays, so the exact comparisons fail on an unexpected line; output without
		// a mark gives an empty string.
		size_t at = inOutput.find("> ");
		return at == std::string::npos ? std::string() : inOutput.substr(at);
	}

	qztest::TempFolder fTemp{ "qz-life" };
};

TEST_F(ApplicationLifeCommandsTest, QuitRunsTheExitMethodOnceAndStopsTheCallingMethod)
{
	// The line after application_quit is there to be missed: were the method to go on, "> after
	// the quit" would show in the output.
	fs::path package = BuildShop("event_log_write(1;\"> start\")\napplication_quit\nevent_log_write(1;\"> after the quit\")\n",
		"event_log_write(1;\"> exit\")\n");
	qztest::CommandResult run = Qz(package);
	EXPECT_EQ(Marked(run.fOutput), "> start\n> exit\n") << run.fOutput;
	// fStatus is a wait status, not an exit code, so WIFEXITED has to hold before WEXITSTATUS
	// means anything.
	EXPECT_TRUE(WIFEXITED(run.fStatus) && WEXITSTATUS(run.fStatus) == 0) << run.fOutput;
}

TEST_F(ApplicationLifeCommandsTest, QuitWithMinusThreeReopensTheSameData)
{
	// The record count tells the two lives apart. The first finds 0 customers, adds Ada and quits
	// with -3; the second finds 1 and quits for good. If the data were not the same file, the
	// count would be 0 again and the first branch would repeat until the time limit.
	fs::path package = BuildShop("selection_all_records([Customers])\nIf (selection_count([Customers])=0)\nAdd_customer(\"Ada\";boolean_true)\n"
								 "event_log_write(1;\"> first\")\napplication_quit(-3)\n"
								 "Else\nevent_log_write(1;\"> reopened \"+value_to_text(selection_count([Customers])))\napplication_quit\nEnd if\n",
		"event_log_write(1;\"> exit\")\n");
	qztest::CommandResult run = Qz(package);
	// Both lives appear in the output of one command, and the exit method runs at the end of each,
	// hence the two "> exit" lines.
	EXPECT_EQ(Marked(run.fOutput), "> first\n> exit\n> reopened 1\n> exit\n") << run.fOutput;
	EXPECT_TRUE(WIFEXITED(run.fStatus) && WEXITSTATUS(run.fStatus) == 0) << run.fOutput;
}

// The preference's value in the user's preferences file, as xmllint reads it.
std::string ReadFormCreationPreference(const fs::path& inHome)
{
	qztest::CommandResult found = qztest::RunCommand("find " + Quote(inHome.string()) + " -name 'Qz Preferences v17.QzPreferences' | head -1");
	std::string file = found.fOutput.substr(0, found.fOutput.find('\n'));
	// The text stands in for the value, so the caller's comparison fails with the reason shown.
	if (file.empty())
		return "no preferences file";
	// XPath's string() gives an empty text for an attribute that is absent, so a missing
	// preference reads as "" instead of as an xmllint error.
	std::string value = qztest::RunCommand("xmllint --xpath 'string(//automatisms/@automatic_form_creation)' " + Quote(file) + " 2>&1").fOutput;
	return value.substr(0, value.find('\n'));
}

TEST_F(ApplicationLifeCommandsTest, FormCreationPreferenceComesBackAsItWasBeforeTheFirstChange)
{
	// The first run leaves 4 as the saved value. It outlives the next BuildShop, which deletes
	// only the src and out folders.
	Qz(BuildShop("_Qz_SET TABLE FORM CREATION PREF(4)\napplication_quit\n", ""));
	EXPECT_EQ(ReadFormCreationPreference(fTemp.GetPath()), "4");
	// Starting from 4, the value goes to 3, then 5, and the first -1 must bring back 4, not the 3
	// that came just before 5. The second -1 must leave it at 4.
	Qz(BuildShop("_Qz_SET TABLE FORM CREATION PREF(3)\n_Qz_SET TABLE FORM CREATION PREF(5)\n_Qz_SET TABLE FORM CREATION PREF(-1)\n"
				 "_Qz_SET TABLE FORM CREATION PREF(-1)\napplication_quit\n",
		""));
	EXPECT_EQ(ReadFormCreationPreference(fTemp.GetPath()), "4");
}

TEST_F(ApplicationLifeCommandsTest, SettingsAsXMLTheUserSettingsSwitchAndTheSettingsWindow)
{
	// A text_find result of 1 means the XML begins with the preferences element. The settings are
	// read again after the switch, since $before holds the text from before it.
	fs::path package = BuildShop("error_method_set(\"Catch\")\n$before:=_Qz Get Database Settings as XML\n"
								 "event_log_write(1;\"> root \"+value_to_text(text_find(\"<preferences\";$before)=1))\n"
								 "_Qz Set External Settings(boolean_true)\n$xml:=_Qz Get Database Settings as XML\n"
								 "event_log_write(1;\"> allowed \"+value_to_text(text_find(\"allow_user_settings=\\\"true\\\"\";$xml)>0))\n"
								 "settings_window_open(\"general\")\nevent_log_write(1;\"> settings window \"+value_to_text(OK))\n"
								 "event_log_write(1;\"> string \"+_Qz Get Qz App localized string(13;12))\n"
								 "application_quit\n",
		"");
	qztest::CommandResult run = Qz(package);
	// The settings window's alert comes between (headless, on the output).
	const std::string marked = Marked(run.fOutput);
	// Searching with rfind from position 0 makes this a prefix test, which leaves the wording of
	// the alert open.
	EXPECT_EQ(marked.rfind("> root True\n> allowed True\nalert: ", 0), 0u) << run.fOutput;
	// The 0 is the OK variable after settings_window_open. The localized string is expected to end
	// in a space, so the newline is matched right behind it.
	EXPECT_NE(marked.find("\n> settings window 0\n> string Help for \n"), std::string::npos) << run.fOutput;
}

TEST_F(ApplicationLifeCommandsTest, ValuesOfFieldsByTheTextOfTheirExpression)
{
	// The last expression ends in a bare "+", so reading it must call the handler with 48. Name is
	// printed again to show that the failed read left Bob in place.
	fs::path package = BuildShop("error_method_set(\"Catch\")\nrecord_create([Customers])\n[Customers]Name:=\"Ada\"\n"
								 "event_log_write(1;\"> read \"+_Qz Get datasource value(\"[Customers]Name\"))\n"
								 "_Qz SET DATASOURCE VALUE(\"[Customers]Name\";\"Bob\")\nevent_log_write(1;\"> written \"+[Customers]Name)\n"
								 "$v:=_Qz Get datasource value(\"[Customers]Name+\")\nevent_log_write(1;\"> unfinished \"+value_to_text(<>err)+\" \"+[Customers]Name)\n"
								 "application_quit\n",
		"");
	qztest::CommandResult run = Qz(package);
	EXPECT_EQ(Marked(run.fOutput), "> read Ada\n> written Bob\n> unfinished 48 Bob\n") << run.fOutput;
}

// The worker applies a method to the selection of customers that holds the first record until
// <>go is set: its operation runs while the start-up method looks.
TEST_F(ApplicationLifeCommandsTest, AnotherProcesssWorkOverASelectionIsALongOperation)
{
	// Declaring the arrays again with size 0 before a call keeps the entries of an earlier call
	// from being counted as its answer.
	const std::string arrays = "array_declare_text($ids;0)\narray_declare_text($starts;0)\narray_declare_long($durations;0)\narray_declare_text($messages;0)\n";
	// Ada is added first because selection_apply_formula needs a record for Hold to run on. The
	// start-up method polls until the operation is listed, then delays by 3 so that the duration
	// can exceed 0. Setting <>go to 1 lets Hold return, and the second loop waits for the worker
	// to end before the list is expected to be empty. Both loops give up after about 1200 tries.
	fs::path package = BuildShop("error_method_set(\"Catch\")\n<>go:=0\nAdd_customer(\"Ada\";boolean_true)\n"
								 "$p:=process_start(\"Worker\";0;\"Worker\")\n$tries:=0\n"
								 "Repeat\nprocess_delay(process_current;1)\n" + arrays + "long_operations_get($ids;$starts;$durations;$messages)\n$tries:=$tries+1\n"
								 "Until ((array_size($ids)>0)|($tries>1200))\nprocess_delay(process_current;3)\n" + arrays +
								 "array_declare_object($details;0)\nlong_operations_get($ids;$starts;$durations;$messages;$details)\n"
								 "event_log_write(1;\"> count \"+value_to_text(array_size($ids))+\" \"+value_to_text(array_size($details)))\n"
								 "event_log_write(1;\"> uuid \"+$ids{1})\n"
								 "event_log_write(1;\"> message \"+$messages{1})\n"
								 "event_log_write(1;\"> longer than 0 \"+value_to_text($durations{1}>0))\n"
								 "array_declare_object($records;0)\nlong_operations_get($records)\n"
								 "event_log_write(1;\"> record \"+value_to_text($records{1}.uuid=$ids{1}))\n"
								 "long_operations_get($ids;$starts;$durations)\nevent_log_write(1;\"> three \"+value_to_text(<>err))\n"
								 "<>go:=1\n$tries:=0\nWhile ((process_state_get($p)>=0)&($tries<1200))\nprocess_delay(process_current;1)\n$tries:=$tries+1\nEnd while\n"
								 + arrays + "long_operations_get($ids;$starts;$durations;$messages)\nevent_log_write(1;\"> after \"+value_to_text(array_size($ids)))\n"
								 "application_quit\n",
		"", { { "Worker", "selection_all_records([Customers])\nselection_apply_formula([Customers];Hold)\n" },
				{ "Hold", "While (<>go=0)\nprocess_delay(process_current;1)\nEnd while\n" } });
	qztest::CommandResult run = Qz(package);
	// Kept in a variable because the match results point into this string and are read further
	// down.
	const std::string marked = Marked(run.fOutput);
	std::smatch found;
	ASSERT_TRUE(std::regex_search(marked, found, std::regex("> uuid ([^\n]*)\n"))) << run.fOutput;
	// Python's uuid.UUID raises an error for a malformed text, which gives a non-zero status.
	EXPECT_EQ(qztest::RunCommand("python3 -c 'import sys, uuid; uuid.UUID(sys.argv[1])' " + Quote(found[1].str()) + " 2>&1").fStatus, 0) << found[1];
	EXPECT_TRUE(std::regex_search(marked, std::regex("> message [^\n]*Customers\n"))) << run.fOutput;
	// The 48 is the error number caught when long_operations_get is called with three arrays,
	// where the calls with one, four and five are accepted.
	for (const char* line : { "> count 1 1\n", "> longer than 0 True\n", "> record True\n", "> three 48\n", "> after 0\n" })
		EXPECT_NE(marked.find(line), std::string::npos) << line << " in " << run.fOutput;
}

} // namespace
