// The language's update folder and restart, as a user's application runs them: a copy of qz
// with an updater in its "Resources" sets the folder of a new version, is refused folders in
// its own bundle or that are missing, and restarting quits and starts the installed updater
// with the restart shortcut; without an update folder the restart opens the same data again.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;
using qztest::ReadFile;

class UpdaterCommandsTest : public ::testing::Test {
protected:
	// The shop with the start-up method given and a method "Catch" keeping the last error.
	fs::path BuildShop(const std::string& inOnStartup)
	{
		fs::path source = fTemp.GetPath() / "src";
		fs::remove_all(source);
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
		qztest::WriteFile(source / "database" / "onStartup.qzm", inOnStartup);
		qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
		fs::path out = fTemp.GetPath() / "out";
		fs::remove_all(out);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote(out.string()) + " 2>&1");
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
		return out / "Shop.qzbase";
	}

	// A copy of qz whose bundle holds an updater that writes its arguments into a file.
	void MakeBundle(bool inWithUpdater)
	{
		fs::create_directories(Bundle());
		fs::copy_file(QZ_QZ_PATH, Bundle() / "qz", fs::copy_options::overwrite_existing);
		if (!inWithUpdater)
			return;
		fs::path updater = Bundle() / "Resources" / "Updater";
		qztest::WriteFile(updater / "Contents" / "Info.plist",
			"<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>16.4</string></dict></plist>\n");
		fs::path arguments = Arguments();
		qztest::WriteFile(updater / "Updater.exe", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + Quote(arguments.string() + ".part") + "\nmv " + Quote(arguments.string() + ".part") + " " + Quote(arguments.string()) + "\n");
		fs::permissions(updater / "Updater.exe", fs::perms::owner_all);
	}

	qztest::CommandResult Qz(const fs::path& inPackage)
	{
		return qztest::RunCommand(qztest::FolderHomePrefix(fTemp.GetPath()) + Quote((Bundle() / "qz").string()) + " " + Quote(inPackage.string()) + " 2>&1 </dev/null");
	}

	// The updater's arguments once it has written them (it runs after qz has ended).
	std::string WaitForArguments() const
	{
		for (int i = 0; i < 200 && !fs::exists(Arguments()); ++i)
			usleep(50 * 1000);
		return ReadFile(Arguments());
	}

	fs::path Bundle() const { return fTemp.GetPath() / "bin"; }
	fs::path Arguments() const { return fTemp.GetPath() / "arguments.txt"; }
	fs::path NewVersion() const { return fTemp.GetPath() / "new version"; }

	qztest::TempFolder fTemp{ "qz-update" };
};

// Each call, then its error and success flag on a line of the output.
std::string Call(const std::string& inLabel, const std::string& inCall)
{
	return "<>err:=0\n" + inCall + "\nevent_log_write(1;\"" + inLabel + " \"+value_to_text(<>err)+\" \"+value_to_text(OK))\n";
}

TEST_F(UpdaterCommandsTest, TheUpdateFolderIsCheckedAndTheRestartStartsTheUpdater)
{
	MakeBundle(true);
	fs::create_directories(NewVersion());
	fs::create_directories(Bundle() / "inside");
	fs::path package = BuildShop("error_method_set(\"Catch\")\n"
		+ Call("inside", "update_folder_set(\"" + (Bundle() / "inside").string() + "\")")
		+ Call("missing", "update_folder_set(\"" + (fTemp.GetPath() / "no such folder").string() + "\")")
		+ Call("set", "update_folder_set(\"" + NewVersion().string() + "\";boolean_true)")
		+ Call("restart", "application_restart"));
	qztest::CommandResult run = Qz(package);
	EXPECT_EQ(run.fOutput.substr(run.fOutput.find("inside")), "inside -10612 0\nmissing -10608 0\nset 0 1\nrestart 0 1\n") << run.fOutput;
	EXPECT_EQ(WEXITSTATUS(run.fStatus), 0) << run.fOutput;

	// The updater was installed from the bundle when the folder was set, and started from there.
	fs::path state = fTemp.GetPath() / "state";
	EXPECT_TRUE(fs::exists(state / "Qz" / "Updater" / "bin" / "Contents" / "Info.plist"));
	EXPECT_TRUE(fs::is_directory(state / "Qz" / "Updater" / "Logs"));
	std::string arguments = WaitForArguments();
	fs::path shortcut = state / "qz" / "Shop_restart.QzLink";
	std::regex expected("--pid [0-9]+\n--log-dir\n" + (state / "Qz" / "Updater" / "Logs").string() + "/\n--silent\n--restart-params\n" + shortcut.string() + "\n" + Bundle().string() + "/\n" + NewVersion().string() + "/\n");
	EXPECT_TRUE(std::regex_match(arguments, expected)) << arguments;

	// The restart shortcut opens the same files, in open modes 2.
	std::string link = ReadFile(shortcut);
	fs::path canonical = fs::canonical(package);
	for (const std::string& attribute : { std::string("structure_opening_mode=\"2\""), std::string("data_opening_mode=\"2\""),
			 "structure_file=\"file://" + (canonical / "Shop.QzB").string() + "\"", "data_file=\"file://" + (canonical / "Shop.QzD").string() + "\"" })
		EXPECT_NE(link.find(attribute), std::string::npos) << attribute << " in " << link;
	EXPECT_EQ(qztest::RunCommand("xmllint --noout " + Quote(shortcut.string()) + " 2>&1").fStatus, 0);
}

TEST_F(UpdaterCommandsTest, ABundleWithoutUpdaterRefusesTheFolderAndTheRestartReopens)
{
	MakeBundle(false);
	fs::create_directories(NewVersion());
	// The first start adds a customer and restarts; the second finds it in the same data file.
	fs::path package = BuildShop("error_method_set(\"Catch\")\n"
		+ Call("set", "update_folder_set(\"" + NewVersion().string() + "\")")
		+ "selection_all_records([Customers])\nIf (selection_count([Customers])=0)\n"
		+ "Add_customer(\"Ada\";boolean_true)\n" + Call("restart", "application_restart")
		+ "Else\nevent_log_write(1;\"reopened \"+value_to_text(selection_count([Customers])))\nEnd if\n");
	qztest::CommandResult run = Qz(package);
	std::string output = run.fOutput.substr(std::min(run.fOutput.find("set "), run.fOutput.size()));
	EXPECT_EQ(output, "set -10604 0\nrestart 0 1\nset -10604 0\nreopened 1\n") << run.fOutput;
	EXPECT_FALSE(fs::exists(fTemp.GetPath() / "state" / "Qz" / "Updater"));
}

} // namespace
