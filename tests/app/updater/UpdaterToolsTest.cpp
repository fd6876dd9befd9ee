// The updater's copy in the state folder: its version read from its property list, refreshed
// from the application's resources only when they hold one at least as new, the replaced copy
// renamed to a free name, and started with its command line, never through a shell and only
// when nobody else may have changed it.

#include "app/updater/VUpdaterToolUtils.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;
using namespace VUpdaterToolUtils;

namespace {

namespace fs = std::filesystem;

// The key and value go in without escaping, so callers must not pass "&" or "<".
std::string VersionPlist(const std::string& inKey, const std::string& inValue)
{
	return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>" + inKey + "</key><string>" + inValue + "</string></dict></plist>\n";
}

// The slash at the end makes the path name a folder; the tests expect the same form back from
// GetNativePath and in the launch arguments.
VFilePath FolderPath(const fs::path& inFolder)
{
	return VFilePath(VString(inFolder.string() + "/"), FPS_POSIX);
}

// An updater folder: "Contents/Info.plist" with the version and "Updater.exe" a script that
// writes its arguments, one a line, into the file given.
void WriteUpdater(const fs::path& inFolder, const std::string& inKey, const std::string& inVersion, const fs::path& inArgumentsFile = "/dev/null")
{
	qztest::WriteFile(inFolder / "Contents" / "Info.plist", VersionPlist(inKey, inVersion));
	fs::path program = inFolder / kUpdaterProgramName;
	// The quoted "$@" keeps an argument with spaces on one line, so the file shows where each
	// argument began and ended.
	qztest::WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + qztest::Quote(inArgumentsFile.string()) + "\n");
	// Neither group nor others get write permission, because a program they could change does not
	// count as installed.
	fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Googletest builds a new fixture for each test, so each has its own temporary folder. Within it
// "app" plays the application's bundle, whose Resources offer an updater, and "state/Qz/Updater"
// holds the installed one with its "bin" and "Logs".
class UpdaterToolsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// This has to come before any updater call, since the installed copy and the trash are
		// then looked up below the temporary folder.
		qztest::UseFolderHome(fTemp.GetPath());
		fs::create_directories(fTemp.GetPath() / "state");
	}

	fs::path Updater() const { return fTemp.GetPath() / "state" / "Qz" / "Updater"; }
	fs::path Installed() const { return Updater() / "bin"; }
	fs::path Bundle() const { return fTemp.GetPath() / "app"; }
	fs::path Resource() const { return Bundle() / "Resources" / "Updater"; }
	std::string InstalledVersionText() const { return qztest::ReadFile(Installed() / "Contents" / "Info.plist"); }

	qztest::TempFolder fTemp{ "qz-updater" };
};

TEST_F(UpdaterToolsTest, VersionsReadFromTheirPropertyListAndOrder)
{
	struct Case {
		const char* fKey;
		const char* fValue;
		// Kind 0 is a short version and kind 1 a revision; the numbers that do not belong to the
		// kind stay -1.
		sLONG fKind, fMajor, fMinor;
		sLONG8 fRevision;
	};
	// Text after the numbers is ignored, a missing minor number reads as 0, and "3.10" has minor
	// 10, not 1. The revision needs more than 32 bits.
	const Case cases[] = {
		{ "CFBundleShortVersionString", "16.4 (build 12)", 0, 16, 4, -1 },
		{ "CFBundleShortVersionString", "17", 0, 17, 0, -1 },
		{ "CFBundleShortVersionString", "3.10", 0, 3, 10, -1 },
		{ "UpdaterInternalRevision", "987654321012", 1, -1, -1, 987654321012 },
	};
	for (const Case& c : cases) {
		fs::path folder = fTemp.GetPath() / "v";
		fs::remove_all(folder);
		qztest::WriteFile(folder / "Contents" / "Info.plist", VersionPlist(c.fKey, c.fValue));
		VersionNumber version;
		ASSERT_TRUE(ReadUpdaterVersion(FolderPath(folder), version)) << c.fValue;
		EXPECT_EQ(version.fKind, c.fKind) << c.fValue;
		EXPECT_EQ(version.fMajor, c.fMajor) << c.fValue;
		EXPECT_EQ(version.fMinor, c.fMinor) << c.fValue;
		EXPECT_EQ(version.fRevision, c.fRevision) << c.fValue;
	}
	VersionNumber none;
	qztest::WriteFile(fTemp.GetPath() / "other" / "Contents" / "Info.plist", VersionPlist("CFBundleName", "Updater"));
	// A property list with neither version key fails just as a missing one does.
	EXPECT_FALSE(ReadUpdaterVersion(FolderPath(fTemp.GetPath() / "other"), none));
	EXPECT_FALSE(ReadUpdaterVersion(FolderPath(fTemp.GetPath() / "missing"), none));

	VersionNumber v164 = VersionNumber::FromShortVersion(VString("16.4"));
	VersionNumber v170 = VersionNumber::FromShortVersion(VString("17.0"));
	VersionNumber revision = VersionNumber::FromRevision(5);
	EXPECT_TRUE(v164 < v170);
	EXPECT_FALSE(v170 < v164);
	EXPECT_TRUE(v170 == VersionNumber::FromShortVersion(VString("17")));
	EXPECT_TRUE(v170 <= VersionNumber::FromShortVersion(VString("17")));
	// The kind is compared before the numbers, so even 999.9 comes before revision 5.
	EXPECT_TRUE(VersionNumber::FromShortVersion(VString("999.9")) < revision) << "a short version is lower than any revision";
	EXPECT_TRUE(VersionNumber::FromRevision(4) < revision);
}

// Each case installs one version, offers another and checks which one remains. When an older copy
// is replaced its logs leave with it, while equal versions replace the program but keep the logs.
TEST_F(UpdaterToolsTest, TheInstalledCopyIsReplacedOnlyByOneAtLeastAsNew)
{
	struct Case {
		const char* fName;
		const char* fInstalledKey;
		const char* fInstalled;
		const char* fOfferedKey;
		const char* fOffered;
		bool fReplaced;
		bool fLogsKept;
	};
	const char* kShort = "CFBundleShortVersionString";
	const char* kRevision = "UpdaterInternalRevision";
	const Case cases[] = {
		{ "newer installed", kShort, "17.0", kShort, "16.4", false, true },
		{ "older installed", kShort, "16.4", kShort, "17.0", true, false },
		{ "equal versions", kShort, "16.4 (build 3)", kShort, "16.4", true, true },
		{ "revision installed", kRevision, "12", kShort, "99.0", false, true },
		{ "revision offered", kShort, "99.0", kRevision, "12", true, false },
	};
	for (const Case& c : cases) {
		// Both folders are cleared so that a log or program from the case before cannot decide
		// this one.
		fs::remove_all(Updater());
		fs::remove_all(Bundle());
		WriteUpdater(Installed(), c.fInstalledKey, c.fInstalled);
		qztest::WriteFile(Updater() / "Logs" / "2019-01-02 03-04-05.log", "old log\n");
		WriteUpdater(Resource(), c.fOfferedKey, c.fOffered);
		EXPECT_EQ(RefreshInstalledUpdater(FolderPath(Bundle())), 0) << c.fName;
		std::string installed = InstalledVersionText();
		// Searching for the whole element tells the equal versions apart: "16.4" between its tags
		// is not found in "16.4 (build 3)".
		EXPECT_NE(installed.find(std::string("<string>") + (c.fReplaced ? c.fOffered : c.fInstalled) + "</string>"), std::string::npos) << c.fName << ": " << installed;
		EXPECT_EQ(fs::exists(Updater() / "Logs" / "2019-01-02 03-04-05.log"), c.fLogsKept) << c.fName;
		// The log folder must exist in every case, also when the old logs are gone, because the
		// launch passes it as --log-dir.
		EXPECT_TRUE(fs::is_directory(Updater() / "Logs")) << c.fName;
		EXPECT_TRUE(IsUpdaterInstalled()) << c.fName;
	}

	// Without a version in the resources nothing changes.
	fs::remove(Resource() / "Contents" / "Info.plist");
	std::string before = InstalledVersionText();
	// The result 1 means that no version was offered; keeping a newer installed copy still counts
	// as success and gives 0.
	EXPECT_EQ(RefreshInstalledUpdater(FolderPath(Bundle())), 1);
	EXPECT_EQ(InstalledVersionText(), before);
	// A first installation has nothing to rename.
	fs::remove_all(Updater());
	WriteUpdater(Resource(), kShort, "16.4");
	EXPECT_EQ(RefreshInstalledUpdater(FolderPath(Bundle())), 0);
	EXPECT_TRUE(IsUpdaterInstalled());
	EXPECT_FALSE(fs::exists(Updater().string() + "_old"));
}

// With "_old" and "_old001" taken, the search for a free name goes on to "_old002".
TEST_F(UpdaterToolsTest, TheReplacedCopyTakesTheFirstFreeOldName)
{
	WriteUpdater(Installed(), "CFBundleShortVersionString", "1.0");
	// The mark lies beside "bin", so finding it later shows that the whole updater folder was
	// moved, not just its program.
	qztest::WriteFile(Updater() / "mark", "replaced copy\n");
	fs::create_directories(Updater().string() + "_old");
	fs::create_directories(Updater().string() + "_old001");
	WriteUpdater(fTemp.GetPath() / "source", "CFBundleShortVersionString", "2.0");
	VFilePath installed;
	ASSERT_TRUE(InstallUpdaterCopy(FolderPath(fTemp.GetPath() / "source"), false, &installed));
	EXPECT_EQ(installed.GetNativePath(), Installed().string() + "/");
	EXPECT_NE(InstalledVersionText().find("2.0"), std::string::npos);
	// The replaced copy went to the trash under its new name; the other two stay.
	EXPECT_EQ(qztest::ReadFile(fTemp.GetPath() / "data" / "Trash" / "files" / "Updater_old002" / "mark"), "replaced copy\n");
	EXPECT_FALSE(fs::exists(Updater().string() + "_old002"));
	EXPECT_TRUE(fs::exists(Updater().string() + "_old001"));

	// A failed copy leaves the renamed folder where it is.
	EXPECT_FALSE(InstallUpdaterCopy(FolderPath(fTemp.GetPath() / "no such source"), false, nullptr));
	// The first replaced copy has left for the trash, so "_old002" is free again and takes the 2.0
	// copy. It is not trashed when the new copy fails, which leaves a version to recover.
	EXPECT_NE(qztest::ReadFile(Updater().string() + "_old002/bin/Contents/Info.plist").find("2.0"), std::string::npos);
}

TEST_F(UpdaterToolsTest, TheLaunchRunsTheInstalledProgramWithItsArgumentsAsGiven)
{
	fs::path said = fTemp.GetPath() / "arguments.txt";
	WriteUpdater(Resource(), "CFBundleShortVersionString", "16.4", said);
	ASSERT_EQ(RefreshInstalledUpdater(FolderPath(Bundle())), 0);
	VFilePath restart(VString((fTemp.GetPath() / "Shop_restart.QzLink").string()), FPS_POSIX);
	// The semicolon, spaces and quotes would split or change these arguments if a shell read them.
	std::unique_ptr<XWinShellLaunchHelper> launch = MakeUpdaterLaunch(FolderPath(Bundle()), FolderPath(fTemp.GetPath() / "new; touch pwned"), true, VString("svc \"x\""), &restart);
	ASSERT_TRUE(launch);
	EXPECT_FALSE(launch->IsWaitForTerminationEnabled());
	EXPECT_FALSE(launch->IsShowWindowEnabled());
	EXPECT_EQ(launch->GetProgram(), (Installed() / "Updater.exe").string());
	EXPECT_EQ(launch->GetWorkingDirectory().ToUTF8(), Installed().string() + "/");
	const std::string logs = (Updater() / "Logs").string() + "/";
	// "--pid" and its number are a single argument with a space inside, whereas the other options
	// and their values are separate ones. The two folders come last, the bundle before the new
	// version.
	const std::vector<std::string> expected{ "--pid " + std::to_string(getpid()), "--log-dir", logs, "--silent", "--restart-params", restart.GetNativePath(),
		"--win-service-id", "svc \"x\"", Bundle().string() + "/", (fTemp.GetPath() / "new; touch pwned").string() + "/" };
	EXPECT_EQ(launch->GetArguments(), expected);

	// Started (and waited for here), the program gets each argument whole: no shell ran it.
	launch->SetWaitForTerminationEnabled(true);
	ASSERT_TRUE(launch->Start());
	std::string lines;
	for (const std::string& argument : expected)
		lines += argument + "\n";
	EXPECT_EQ(qztest::ReadFile(said), lines);
	EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

	std::unique_ptr<XWinShellLaunchHelper> client = MakeUpdaterLauncher(FolderPath(Bundle()), FolderPath(fTemp.GetPath() / "client"), VFilePath(VString((fTemp.GetPath() / "client" / "info.json").string()), FPS_POSIX));
	ASSERT_TRUE(client);
	// The single quotes around dummy are part of the argument itself. This form has no --silent
	// and passes the information file after --client-info.
	const std::vector<std::string> clientExpected{ "--pid " + std::to_string(getpid()), "--log-dir", logs, "--caller-log", "'dummy'", "--client-info",
		(fTemp.GetPath() / "client" / "info.json").string(), Bundle().string() + "/", (fTemp.GetPath() / "client").string() + "/" };
	EXPECT_EQ(client->GetArguments(), clientExpected);
}

// Each change is undone before the next one, so every refusal has a single cause.
TEST_F(UpdaterToolsTest, AProgramOthersMayHaveChangedIsNotStarted)
{
	WriteUpdater(Resource(), "CFBundleShortVersionString", "16.4");
	ASSERT_EQ(RefreshInstalledUpdater(FolderPath(Bundle())), 0);
	ASSERT_TRUE(IsUpdaterInstalled());
	fs::path program = Installed() / "Updater.exe";
	// The copy made by the installation must itself pass the check, or no updater could be
	// started.
	EXPECT_EQ(fs::status(program).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);

	fs::permissions(program, fs::perms::group_write, fs::perm_options::add);
	EXPECT_FALSE(IsUpdaterInstalled()) << "writable by the group";
	// The launch makes the same check and returns null instead of a helper.
	EXPECT_FALSE(MakeUpdaterLaunch(FolderPath(Bundle()), FolderPath(fTemp.GetPath()), false, VString(), nullptr));
	fs::permissions(program, fs::perms::group_write, fs::perm_options::remove);

	// Write permission on the folder is enough to swap the program for another, whatever the
	// program's own permissions are.
	fs::permissions(Installed(), fs::perms::others_write, fs::perm_options::add);
	EXPECT_FALSE(IsUpdaterInstalled()) << "in a folder others may write into";
	fs::permissions(Installed(), fs::perms::others_write, fs::perm_options::remove);

	fs::path elsewhere = fTemp.GetPath() / "elsewhere.sh";
	fs::rename(program, elsewhere);
	// The target keeps the permissions that were accepted before, so only the link itself can be
	// the reason for the refusal.
	fs::create_symlink(elsewhere, program);
	EXPECT_FALSE(IsUpdaterInstalled()) << "a link to a program elsewhere";
	fs::remove(program);
	EXPECT_FALSE(IsUpdaterInstalled()) << "no program";
}

} // namespace
