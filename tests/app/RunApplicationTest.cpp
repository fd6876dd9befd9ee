// qz runs an application as a user runs it: the example prints what it is expected to, paths
// that name nothing openable and applications that cannot be opened end with their statuses
// and reasons, an error of the on-startup method is reported and the exit method still runs,
// and SIGTERM on an application that never ends its start runs the quit sequence.

#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;
using qztest::ReadFile;

const fs::path& Examples()
{
	static const fs::path sFolder(QZ_EXAMPLES_DIR);
	return sFolder;
}

struct QzRun {
	int fStatus = -1;
	std::string fOut;
	std::string fErr;
};

class RunApplicationTest : public ::testing::Test {
protected:
	// The shop example as a source of its own, its database methods replaced when given, built
	// into OUT/Shop.qzbase.
	fs::path BuildShop(const std::string& inName, const std::string& inOnStartup = std::string(), const std::string& inOnExit = std::string(),
		const std::vector<std::pair<std::string, std::string>>& inMethods = {}, const std::string& inSettings = std::string())
	{
		fs::path source = fTemp.GetPath() / (inName + "-src");
		fs::create_directories(source);
		fs::copy(Examples() / "shop", source, fs::copy_options::recursive);
		fs::remove(source / "expected.txt");
		if (!inSettings.empty())
			qztest::WriteFile(source / "settings.QzSettings", inSettings);
		if (!inOnStartup.empty())
			qztest::WriteFile(source / "database" / "onStartup.qzm", inOnStartup);
		if (!inOnExit.empty())
			qztest::WriteFile(source / "database" / "onExit.qzm", inOnExit);
		for (const auto& [name, text] : inMethods)
			qztest::WriteFile(source / "methods" / (name + ".qzm"), text);
		fs::path out = fTemp.GetPath() / inName;
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote(out.string()) + " 2>&1");
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
		return out / "Shop.qzbase";
	}

	// qz with the arguments, its settings and state in the test's folder.
	QzRun Qz(const std::string& inArguments, const std::string& inEnvironment = std::string())
	{
		fs::path err = fTemp.GetPath() / "stderr.txt";
		qztest::CommandResult run = qztest::RunCommand(Environment() + inEnvironment + Quote(QZ_QZ_PATH) + " " + inArguments + " 2>" + Quote(err.string()));
		return { WIFEXITED(run.fStatus) ? WEXITSTATUS(run.fStatus) : -1, run.fOutput, ReadFile(err) };
	}

	// Settings whose PHP interpreters listen on two ports of their own: another run's on the
	// default ones would take the calls (and leave the count of this run's interpreters).
	static std::string PHPSettingsOfTheirOwn()
	{
		int port = qztest::FreePort();
		for (int attempt = 0; attempt < 20 && qztest::IsListening(port + 1); ++attempt)
			port = qztest::FreePort();
		return "<preferences>\n  <com.qz>\n    <php port_number=\"" + std::to_string(port) + "\"/>\n  </com.qz>\n</preferences>\n";
	}

	std::string Environment() const
	{
		return qztest::FolderHomePrefix(fTemp.GetPath());
	}

	qztest::TempFolder fTemp{ "qz-run" };
};

TEST_F(RunApplicationTest, TheExamplePrintsItsExpectedOutputFromEachFormOfPath)
{
	fs::path package = BuildShop("shop");
	std::string expected = ReadFile(Examples() / "shop" / "expected.txt");
	ASSERT_FALSE(expected.empty());
	const std::string forms[] = {
		Quote(package.string()),
		Quote(package.string() + "/"),
		Quote((package / "Shop.QzB").string()),
		"-s " + Quote((package / "Shop.QzB").string()) + " -d " + Quote((package / "Shop.QzD").string()),
	};
	for (const std::string& arguments : forms) {
		QzRun run = Qz(arguments);
		EXPECT_EQ(run.fStatus, 0) << arguments << "\n"
								  << run.fErr;
		EXPECT_EQ(run.fOut, expected) << arguments << "\n"
									  << run.fErr;
	}
	// A shortcut file names the structure and data file as URLs.
	std::string url = "file://" + (package / "Shop.QzB").string();
	qztest::WriteFile(fTemp.GetPath() / "Shop.QzLink", "<database_shortcut structure_file=\"" + url + "\" data_file=\"file://" + (package / "Shop.QzD").string() + "\"/>\n");
	QzRun shortcut = Qz(Quote((fTemp.GetPath() / "Shop.QzLink").string()));
	EXPECT_EQ(shortcut.fStatus, 0) << shortcut.fErr;
	EXPECT_EQ(shortcut.fOut, expected) << shortcut.fErr;
	// The maintenance centre it may ask for opens on the files instead of the application (with
	// no one to answer, it shows its page and closes): nothing of the application runs.
	qztest::WriteFile(fTemp.GetPath() / "Tools.QzLink", "<database_shortcut structure_file=\"" + url + "\" open_tools=\"true\"/>\n");
	QzRun tools = Qz(Quote((fTemp.GetPath() / "Tools.QzLink").string()));
	EXPECT_EQ(tools.fStatus, 0) << tools.fErr;
	EXPECT_EQ(tools.fOut, "");
	EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "PRAGMA integrity_check;"), "ok\n");
	EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzB").string(), "PRAGMA integrity_check;"), "ok\n");
}

// The start reads the localized texts and settings, which are plain XML: the XML parsers'
// module (and the thirty libraries behind it) stays unloaded, and the texts are the same. So
// does the web engine's (GTK and WebKit), opened by a web area's first page only.
TEST_F(RunApplicationTest, RunsWithoutLoadingTheXMLParsers)
{
	fs::path package = BuildShop("plain");
	QzRun run = Qz(Quote(package.string()), "LD_DEBUG=files ");
	EXPECT_EQ(run.fStatus, 0) << run.fErr;
	EXPECT_EQ(run.fOut, ReadFile(Examples() / "shop" / "expected.txt"));
	ASSERT_NE(run.fErr.find("libqzrt.so"), std::string::npos) << "the loader's trace is missing";
	EXPECT_EQ(run.fErr.find("libqzxmlparsers"), std::string::npos);
	EXPECT_EQ(run.fErr.find("libxerces"), std::string::npos);
	EXPECT_EQ(run.fErr.find("libqzwebkit"), std::string::npos);
	EXPECT_EQ(run.fErr.find("libgtk"), std::string::npos);
}

TEST_F(RunApplicationTest, MethodsMakeSaveAndReadRecordsOfTheDataFile)
{
	// A record made but never saved, two saved, one changed after its save; then every record
	// read back from the file. The sequence of the ID field goes on from run to run; the record
	// never saved used up the number it drew when it was made.
	fs::path package = BuildShop("records",
		"record_create([Customers])\n"
		"[Customers]Name:=\"Ghost\"\n"
		"Add_customer(\"Ada\";boolean_true)\n"
		"Add_customer(\"Brian\";boolean_false)\n"
		"[Customers]Email:=\"b@example.org\"\n"
		"record_save([Customers])\n"
		"selection_all_records([Customers])\n"
		"event_log_write(1;value_to_text(selection_count([Customers]))+\" of \"+value_to_text(table_record_count([Customers])))\n"
		"For ($i;1;selection_count([Customers]))\n"
		"event_log_write(1;value_to_text([Customers]ID)+\" \"+[Customers]Name+\" \"+[Customers]Email)\n"
		"selection_next([Customers])\n"
		"End for\n"
		"event_log_write(1;\"after last \"+value_to_text(selection_is_after_last([Customers])))\n");
	std::string data = (package / "Shop.QzD").string();
	QzRun first = Qz(Quote(package.string()));
	EXPECT_EQ(first.fStatus, 0) << first.fErr;
	EXPECT_EQ(first.fOut, "2 of 2\n2 Ada ada@example.com\n3 Brian b@example.org\nafter last True\n") << first.fErr;
	EXPECT_EQ(qztest::RunSQLite3(data, "SELECT f1, f2, f3, f5 FROM t1 ORDER BY rowid;"), "2|Ada|ada@example.com|1\n3|Brian|b@example.org|0\n");

	QzRun second = Qz(Quote(package.string()));
	EXPECT_EQ(second.fStatus, 0) << second.fErr;
	EXPECT_EQ(second.fOut, "4 of 4\n2 Ada ada@example.com\n3 Brian b@example.org\n5 Ada ada@example.com\n6 Brian b@example.org\nafter last True\n") << second.fErr;
	EXPECT_EQ(qztest::RunSQLite3(data, "SELECT count(*), sum(f2 = 'Ghost') FROM t1; PRAGMA integrity_check;"), "4|0\nok\n");
}

TEST_F(RunApplicationTest, WhatCannotBeOpenedEndsWithItsStatusAndReason)
{
	fs::path package = BuildShop("shop");
	std::string structure = (package / "Shop.QzB").string();
	qztest::WriteFile(fTemp.GetPath() / "x.QzB", "a text file renamed\n");
	fs::create_directories(fTemp.GetPath() / "Plain");
	struct Case {
		std::string fArguments;
		int fStatus;
		std::vector<std::string> fSaid;
	};
	const Case cases[] = {
		{ "/nowhere/App.QzB", 2, { "\"/nowhere/App.QzB\": it does not exist" } },
		{ Quote((fTemp.GetPath() / "x.QzB").string()), 2, { (fTemp.GetPath() / "x.QzB").string() + "\": it is no structure file" } },
		{ Quote((fTemp.GetPath() / "Plain").string()), 2, { (fTemp.GetPath() / "Plain").string() } },
		{ "", 2, { "no application to open", "usage" } },
		{ Quote(structure) + " -d /nowhere/x.QzD", 1, { "-10524", "QzRT", "datafile_path=\"/nowhere/x.QzD\"", "database_name=\"Shop.QzB\"" } },
		{ "--bogus", 2, { "bogus" } },
	};
	for (const Case& c : cases) {
		QzRun run = Qz(c.fArguments);
		EXPECT_EQ(run.fStatus, c.fStatus) << c.fArguments << "\n"
										  << run.fErr;
		EXPECT_EQ(run.fOut, "") << c.fArguments << ": nothing of the application ran";
		for (const std::string& said : c.fSaid)
			EXPECT_NE(run.fErr.find(said), std::string::npos) << c.fArguments << ": \"" << said << "\" in\n"
															  << run.fErr;
	}

	// Without its data file beside it, the structure's own one is missing.
	fs::rename(package / "Shop.QzD", fTemp.GetPath() / "Shop.QzD");
	QzRun missing = Qz(Quote(package.string()));
	EXPECT_EQ(missing.fStatus, 1);
	EXPECT_NE(missing.fErr.find("datafile_path=\"" + (package / "Shop.QzD").string() + "\""), std::string::npos) << missing.fErr;
	fs::rename(fTemp.GetPath() / "Shop.QzD", package / "Shop.QzD");

	// Both copies of the structure resource damaged: its alert, then -10509.
	qztest::WriteFile(fTemp.GetPath() / "junk", "junk");
	for (const char* id : { "0", "1" }) {
		qztest::CommandResult put = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " res put " + Quote(structure) + " PRQz " + id + " " + Quote((fTemp.GetPath() / "junk").string()) + " 2>&1");
		ASSERT_EQ(put.fStatus, 0) << put.fOutput;
	}
	QzRun damaged = Qz(Quote(structure));
	EXPECT_EQ(damaged.fStatus, 1) << damaged.fErr;
	EXPECT_EQ(damaged.fOut, "");
	for (const char* said : { "Both PRQz resource and its previous version are damaged!", "-10509", "database_name=\"Shop.QzB\"" })
		EXPECT_NE(damaged.fErr.find(said), std::string::npos) << said << " in\n"
															  << damaged.fErr;
}

// The start-up's delay lasts its length: the processes the opening starts on its own (the
// controller among them) do not end it when they start.
TEST_F(RunApplicationTest, ADelayInTheStartupLastsItsLength)
{
	fs::path package = BuildShop("delay",
		"$a:=system_tick_count\nprocess_delay(process_current;30)\n$w:=system_tick_count-$a\n"
		"If ($w>=490)\n\tevent_log_write(1;\"waited\")\nElse\n\tevent_log_write(1;\"cut short at \"+value_to_text($w))\nEnd if\n");
	QzRun run = Qz(Quote(package.string()));
	EXPECT_EQ(run.fStatus, 0) << run.fErr;
	EXPECT_EQ(run.fOut, "waited\n") << run.fErr;
}

TEST_F(RunApplicationTest, AnOnStartupErrorIsReportedAndTheExitMethodStillRuns)
{
	fs::path package = BuildShop("broken", "event_log_write(1;\"starting\")\nmethod_execute(\"No_such_method\";*)\nevent_log_write(1;\"not reached\")\n", "event_log_write(1;\"onExit ran\")\n");
	QzRun run = Qz(Quote(package.string()));
	// The error reached the error dialog (its report without a screen): the run failed.
	EXPECT_EQ(run.fStatus, 1) << run.fErr;
	EXPECT_EQ(run.fOut, "starting\nonExit ran\n") << run.fErr;
	EXPECT_NE(run.fErr.find("-10508"), std::string::npos) << run.fErr;
	EXPECT_NE(run.fErr.find("No_such_method"), std::string::npos) << run.fErr;
	EXPECT_NE(run.fErr.find("method: onStartup, line 2"), std::string::npos) << run.fErr;
}

// The headless report says what the dialog would: the error's number, its text, the method
// and the line; the quit sequence still runs onExit, and the run ends with status 1.
TEST_F(RunApplicationTest, ARuntimeErrorIsReportedWithItsMethodAndLineAndFailsTheRun)
{
	fs::path package = BuildShop("divide", "$text:=\"x\"\n// a comment line counts\n$n:=$text/2\nevent_log_write(1;\"not reached\")\n",
		"event_log_write(1;\"onExit ran\")\n");
	QzRun run = Qz(Quote(package.string()));
	EXPECT_EQ(run.fStatus, 1) << run.fErr;
	EXPECT_EQ(run.fOut, "onExit ran\n") << run.fErr;
	EXPECT_NE(run.fErr.find("Error 15 (QzRT)"), std::string::npos) << run.fErr;
	EXPECT_NE(run.fErr.find("The value cannot be converted."), std::string::npos) << run.fErr;
	EXPECT_NE(run.fErr.find("method: onStartup, line 3"), std::string::npos) << run.fErr;

	// A syntax error names what the command expected, in words.
	fs::path syntax = BuildShop("syntax", "array_sort(1)\n");
	QzRun expected = Qz(Quote(syntax.string()));
	EXPECT_EQ(expected.fStatus, 1) << expected.fErr;
	EXPECT_NE(expected.fErr.find("Error 59 (QzRT)\nExpected: a variable or a parameter.\n"), std::string::npos) << expected.fErr;
	EXPECT_NE(expected.fErr.find("method: onStartup, line 1"), std::string::npos) << expected.fErr;
	EXPECT_EQ(expected.fErr.find("STR#"), std::string::npos) << expected.fErr;

	// A method that catches its errors runs to its end, and the run succeeds.
	fs::path caught = BuildShop("caught", "error_method_set(\"Catch\")\n$n:=\"x\"/2\nerror_method_set(\"\")\nevent_log_write(1;\"went on\")\n", "",
		{ { "Catch", "event_log_write(1;\"caught \"+value_to_text(Error)+\" in \"+Error method+\" at \"+value_to_text(Error line))\n" } });
	QzRun quiet = Qz(Quote(caught.string()));
	EXPECT_EQ(quiet.fStatus, 0) << quiet.fErr;
	EXPECT_EQ(quiet.fOut, "caught 15 in onStartup at 2\nwent on\n") << quiet.fErr;
}

// An error in a process of its own is reported while that process runs, as the error dialog
// would show it (its method and line), ends that process's method only, and fails the run.
TEST_F(RunApplicationTest, AnErrorInAStartedProcessIsReportedWhereItHappens)
{
	fs::path package = BuildShop("worker",
		"event_log_write(1;\"start\")\n$p:=process_start(\"Worker\";0;\"w\")\n$ticks:=0\nWhile ((process_state_get($p)>=0) & ($ticks<600))\n\tprocess_delay(process_current;1)\n\t$ticks:=$ticks+1\nEnd while\nevent_log_write(1;\"after\")\n",
		"event_log_write(1;\"onExit ran\")\n", { { "Worker", "$text:=\"x\"\nevent_log_write(1;\"worker\")\n$n:=$text/2\nevent_log_write(1;\"not reached\")\n" } });
	// Both streams in one file: the report comes before the start-up goes on.
	qztest::CommandResult run = qztest::RunCommand(Environment() + Quote(QZ_QZ_PATH) + " " + Quote(package.string()) + " 2>&1");
	EXPECT_EQ(WIFEXITED(run.fStatus) ? WEXITSTATUS(run.fStatus) : -1, 1) << run.fOutput;
	const std::string& said = run.fOutput;
	size_t worker = said.find("worker\n");
	size_t report = said.find("Error 15 (QzRT)");
	size_t place = said.find("method: Worker, line 3");
	size_t after = said.find("after\n");
	ASSERT_NE(worker, std::string::npos) << said;
	ASSERT_NE(report, std::string::npos) << said;
	ASSERT_NE(place, std::string::npos) << said;
	ASSERT_NE(after, std::string::npos) << said;
	EXPECT_LT(worker, report) << said;
	EXPECT_LT(place, after) << said;
	EXPECT_EQ(said.find("not reached"), std::string::npos) << said;
	EXPECT_NE(said.find("onExit ran"), std::string::npos) << said;
}

TEST_F(RunApplicationTest, SigtermOnAnEndlessStartRunsTheQuitSequence)
{
	// A shutdown (TERM) and a log-out or closed terminal (HUP) quit alike.
	for (const std::string signal : { "TERM", "HUP" }) {
		SCOPED_TRACE(signal);
		fs::path package = BuildShop("endless" + signal, "event_log_write(1;\"looping\")\n$i:=0\nWhile ($i>=0)\n$i:=$i+1\nEnd while\n", "event_log_write(1;\"onExit ran\")\n");
		// Files of this signal's own: the background start truncates its output file in the
		// child, after the wait below may already have read the previous run's "looping".
		fs::path out = fTemp.GetPath() / ("out" + signal + ".txt");
		fs::path err = fTemp.GetPath() / ("err" + signal + ".txt");
		// Once the start is under way, the signal; a guard kills qz after 15 s (status 137).
		std::string script = Environment() + Quote(QZ_QZ_PATH) + " " + Quote(package.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " & pid=$!\n"
			+ "for i in $(seq 1 400); do grep -q looping " + Quote(out.string()) + " && break; sleep 0.05; done\n"
			+ "kill -" + signal + " $pid\n"
			+ "( sleep 15; kill -KILL $pid ) >/dev/null 2>&1 & guard=$!\n"
			+ "wait $pid; status=$?\n"
			+ "kill $guard 2>/dev/null\n"
			+ "echo $status\n";
		qztest::CommandResult run = qztest::RunCommand("bash -c " + Quote(script));
		EXPECT_EQ(run.fOutput, "0\n") << ReadFile(err);
		EXPECT_EQ(ReadFile(out), "looping\nonExit ran\n") << ReadFile(err);
		EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "PRAGMA integrity_check;"), "ok\n");
	}
}

// The PHP interpreters a run started end with it: after SIGTERM no process of their groups is
// left (php-cgi's own children included).
TEST_F(RunApplicationTest, SigtermEndsThePHPInterpreters)
{
	fs::path package = BuildShop("php", "$ok:=php_script_run(\"\";\"strtoupper\";$up;\"x\")\nevent_log_write(1;\"php \"+$up)\n$i:=0\nWhile ($i>=0)\n$i:=$i+1\nEnd while\n", "", {}, PHPSettingsOfTheirOwn());
	fs::path out = fTemp.GetPath() / "outPHP.txt";
	fs::path err = fTemp.GetPath() / "errPHP.txt";
	std::string script = Environment() + Quote(QZ_QZ_PATH) + " " + Quote(package.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " & pid=$!\n"
		+ "for i in $(seq 1 400); do grep -q 'php X' " + Quote(out.string()) + " && break; sleep 0.05; done\n"
		+ "leaders=$(pgrep -P $pid -x php-cgi)\n"
		+ "echo leaders $(echo $leaders | wc -w)\n"
		+ "kill -TERM $pid\n"
		+ "( sleep 15; kill -KILL $pid ) >/dev/null 2>&1 & guard=$!\n"
		+ "wait $pid; echo status $?\n"
		+ "kill $guard 2>/dev/null\n"
		// Processes of the groups that still run (zombies wait for init to reap them).
		+ "left=0; for l in $leaders; do for p in $(pgrep -g $l); do case $(ps -o stat= -p $p) in Z*|'') ;; *) left=$((left + 1)) ;; esac; done; done\n"
		+ "echo left $left\n";
	qztest::CommandResult run = qztest::RunCommand("bash -c " + Quote(script));
	EXPECT_EQ(run.fOutput, "leaders 2\nstatus 0\nleft 0\n") << ReadFile(out) << ReadFile(err);
}

// The open kills the interpreters an earlier run left behind as their pid files tell, and only
// those: a process whose executable path matches its file but whose start time does not is
// another program and goes on; both files are deleted.
TEST_F(RunApplicationTest, TheOpenKillsOnlyTheInterpretersItsPidFilesName)
{
	fs::path package = BuildShop("stale", "$ok:=php_script_run(\"\";\"strtoupper\";$up;\"x\")\nevent_log_write(1;\"php \"+$up)\n", "", {}, PHPSettingsOfTheirOwn());
	const std::string run = Environment() + Quote(QZ_QZ_PATH) + " " + Quote(package.string()) + " 2>&1";
	qztest::CommandResult first = qztest::RunCommand(run);
	ASSERT_NE(first.fOutput.find("php X"), std::string::npos) << first.fOutput;
	// The interpreters' pid folder, made by the first run's call (its files gone with them).
	std::vector<fs::path> folders;
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fTemp.GetPath()))
		if (entry.is_directory() && entry.path().filename() == "php" && entry.path().string().find("-src") == std::string::npos && entry.path().string().find(package.string()) != 0)
			folders.push_back(entry.path());
	ASSERT_EQ(folders.size(), 1u) << "the pid folder";
	const std::string folder = folders.front().string();
	// Both sleeps have become sleep (their exec done) before their files are written. After
	// the open, the stale one has ended of a SIGTERM (143); the other ends only of the SIGKILL
	// sent here (137): a SIGTERM from the open would have ended it first.
	std::string script = "path=$(readlink -f \"$(command -v sleep)\")\n"
						 "sleep 60 & other=$!\nsleep 60 & stale=$!\n"
						 "until [ \"$(readlink /proc/$other/exe)\" = \"$path\" ] && [ \"$(readlink /proc/$stale/exe)\" = \"$path\" ]; do :; done\n"
						 "printf '%s\\n%s' \"$path\" 12345 >" + Quote(folder) + "/w$other.pid\n"
						 "printf '%s\\n%s' \"$path\" \"$(sed 's/.*) //' /proc/$stale/stat | cut -d' ' -f20)\" >" + Quote(folder) + "/w$stale.pid\n"
						 + run + " >/dev/null\n"
						 "ls " + Quote(folder) + " | grep -c 'pid$'\n"
						 "( sleep 20; kill -KILL $stale ) >/dev/null 2>&1 & guard=$!\n"
						 "wait $stale; echo stale $?\n"
						 "kill $guard 2>/dev/null\n"
						 "kill -KILL $other; wait $other; echo other $?\n";
	qztest::CommandResult second = qztest::RunCommand("bash -c " + Quote(script));
	EXPECT_EQ(second.fOutput, "0\nstale 143\nother 137\n");
}

// A display run started while another runs from the same installation hands its command
// line to the first and ends with status 1 at once; the first goes on (a database is open
// there, so what it was handed is reported, not opened). Headless runs never hand over.
TEST_F(RunApplicationTest, ASecondDisplayStartHandsOverAndEnds)
{
	fs::path package = BuildShop("first", "event_log_write(1;\"looping\")\n$i:=0\nWhile ($i>=0)\n$i:=$i+1\nEnd while\n", "event_log_write(1;\"onExit ran\")\n");
	fs::path other = BuildShop("second", "event_log_write(1;\"second ran\")\n");
	fs::path runtime = fTemp.GetPath() / "runtime";
	fs::create_directories(runtime);
	fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
	fs::path out = fTemp.GetPath() / "out.txt";
	fs::path err = fTemp.GetPath() / "err.txt";
	std::string display = "env -u DISPLAY -u WAYLAND_DISPLAY QZ_DISPLAY=sdl XDG_RUNTIME_DIR=" + Quote(runtime.string()) + " ";
	std::string script = Environment() + display + Quote(QZ_QZ_PATH) + " " + Quote(package.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " & pid=$!\n"
		+ "for i in $(seq 1 400); do grep -q looping " + Quote(out.string()) + " && break; sleep 0.05; done\n"
		+ Environment() + display + Quote(QZ_QZ_PATH) + " " + Quote(other.string()) + "; echo second $?\n"
		+ Environment() + Quote(QZ_QZ_PATH) + " " + Quote(other.string()) + "; echo headless $?\n"
		+ "for i in $(seq 1 400); do grep -q 'not opened' " + Quote(err.string()) + " && break; sleep 0.05; done\n"
		+ "kill -0 $pid && echo first runs\n"
		+ "kill -TERM $pid\n"
		+ "( sleep 15; kill -KILL $pid ) >/dev/null 2>&1 & guard=$!\n"
		+ "wait $pid; status=$?\n"
		+ "kill $guard 2>/dev/null\n"
		+ "echo first $status\n";
	qztest::CommandResult run = qztest::RunCommand("bash -c " + Quote(script));
	EXPECT_EQ(run.fOutput, "second 1\nsecond ran\nheadless 0\nfirst runs\nfirst 0\n") << ReadFile(err);
	EXPECT_EQ(ReadFile(out), "looping\nonExit ran\n") << ReadFile(err);
	EXPECT_NE(ReadFile(err).find("not opened: " + other.string()), std::string::npos) << ReadFile(err);
	// Without a display server the run says that it goes on without one.
	EXPECT_NE(ReadFile(err).find("qz: no display ("), std::string::npos) << ReadFile(err);
	EXPECT_TRUE(fs::is_empty(runtime / "qz")) << "the socket goes with the run";
}

// An X display named that takes no connection is said once, by its name, and the run goes on
// headless: no other driver is tried in its place (Wayland's, outside a session, complains on
// stderr at each of the tries).
TEST_F(RunApplicationTest, AnXDisplayThatTakesNoConnectionIsSaidOnceByItsName)
{
	fs::path package = BuildShop("nodisplay");
	int number = 907;
	while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
		++number;
	const std::string display = ":" + std::to_string(number);
	QzRun run = Qz(Quote(package.string()), "env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER QZ_DISPLAY=sdl DISPLAY=" + display + " ");
	EXPECT_EQ(run.fStatus, 0) << run.fErr;
	EXPECT_EQ(run.fOut, ReadFile(Examples() / "shop" / "expected.txt")) << run.fErr;
	// Said once, and nothing after it but the sanitizers' list of the suppressions they used.
	const std::string said = "qz: no display (the X display " + display + " takes no connection): the run goes on without one\n";
	EXPECT_EQ(run.fErr.substr(0, said.size()), said) << run.fErr;
	const std::string rest = run.fErr.substr(std::min(said.size(), run.fErr.size()));
	EXPECT_TRUE(rest.empty() || rest.rfind("-----", 0) == 0) << run.fErr;
}

// The quit runs a 2-second exit method to its end, then kills a worker that never ends: the
// data file stays sound, and the status tells that a process was cut short. A worker that
// ended by itself leaves the status at 0.
TEST_F(RunApplicationTest, TheQuitWaitsForTheExitMethodAndKillsAnEndlessWorker)
{
	const std::string onStartup = "event_log_write(1;\"start\")\n$p:=process_start(\"Worker\";0;\"Background worker\")\nevent_log_write(1;\"worker \"+value_to_text($p))\n";
	const std::string onExit = "event_log_write(1;\"exit begins\")\n$t:=system_current_ticks+120\nWhile (system_current_ticks<$t)\nEnd while\nevent_log_write(1;\"exit ends\")\n";
	struct Case {
		const char* fName;
		const char* fWorker;
		int fStatus;
		bool fKilled;
	};
	const Case cases[] = {
		{ "endless", "$i:=0\nWhile ($i>=0)\n$i:=$i+1\nEnd while\n", 4, true },
		{ "finished", "$i:=1\n", 0, false },
	};
	for (const Case& c : cases) {
		fs::path package = BuildShop(c.fName, onStartup, onExit, { { "Worker", c.fWorker } });
		QzRun run = Qz(Quote(package.string()));
		EXPECT_EQ(run.fStatus, c.fStatus) << c.fName << "\n"
										  << run.fErr;
		// Process 2 is the controller ("Timer Process"), started when the database opened.
		EXPECT_EQ(run.fOut, "start\nworker 3\nexit begins\nexit ends\n") << c.fName << "\n"
																			 << run.fErr;
		EXPECT_EQ(run.fErr.find("\"Background worker\" was still running") != std::string::npos, c.fKilled) << c.fName << "\n"
																										  << run.fErr;
		EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "PRAGMA integrity_check;"), "ok\n") << c.fName;
	}
}

TEST_F(RunApplicationTest, ABuiltApplicationOpensItsOwnDatabaseWithEachLookupMode)
{
	fs::path package = BuildShop("shop");
	std::string expected = ReadFile(Examples() / "shop" / "expected.txt");
	// A copy of qz with its application's files beside it.
	fs::path application = fTemp.GetPath() / "Built";
	fs::create_directories(application / "Database");
	fs::copy_file(QZ_QZ_PATH, application / "Shop");
	fs::copy_file(package / "Shop.QzB", application / "Database" / "Shop.QzC");
	fs::copy_file(package / "Shop.QzD", application / "Database" / "Shop.QzD");
	// Its forms beside its structure, as its customers window opens them.
	fs::copy(package / "Forms", application / "Database" / "Forms", fs::copy_options::recursive);
	std::string executable = Quote((application / "Shop").string());
	fs::path map = fTemp.GetPath() / "data" / "qz" / "lastDataPath.xml";
	struct Case {
		const char* fLookup;
		int fStatus;
		bool fRecorded; // the data file goes into the data-path map
	};
	const Case cases[] = {
		{ "InDbStruct", 0, false },
		{ "ByAppName", 0, true },
		{ "ByAppPath", 0, true },
		{ "Nowhere", 1, false },
	};
	for (const Case& c : cases) {
		fs::remove(map);
		qztest::WriteFile(application / "Resources" / "Info.plist", std::string("<plist><dict><key>com.Qz.BuildApp.LastDataPathLookup</key><string>") + c.fLookup + "</string></dict></plist>\n");
		fs::path err = fTemp.GetPath() / "built-stderr.txt";
		// The command line names another application: the built one opens its own.
		qztest::CommandResult run = qztest::RunCommand(Environment() + executable + " /nowhere/Other.QzB 2>" + Quote(err.string()));
		int status = WIFEXITED(run.fStatus) ? WEXITSTATUS(run.fStatus) : -1;
		EXPECT_EQ(status, c.fStatus) << c.fLookup << "\n"
									 << ReadFile(err);
		if (c.fStatus == 0) {
			EXPECT_EQ(run.fOutput, expected) << c.fLookup << "\n"
											 << ReadFile(err);
		} else {
			EXPECT_EQ(run.fOutput, "") << c.fLookup;
			EXPECT_NE(ReadFile(err).find("Invalid datafile path storage/lookup mode"), std::string::npos) << ReadFile(err);
		}
		EXPECT_EQ(fs::exists(map), c.fRecorded) << c.fLookup;
		if (c.fRecorded) {
			EXPECT_NE(ReadFile(map).find((application / "Database" / "Shop.QzD").string()), std::string::npos) << ReadFile(map);
		}
	}
}

} // namespace
