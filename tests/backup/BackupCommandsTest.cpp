// The backup and journal commands run by qzlang over a built application, as a user runs
// them; the archives and exports read back with qzapp, sqlite3 and Python's csv.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace qztest;

namespace backup_commands {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Says four lines. The zero date and time compare as True when no backup is known. Before selector
// 3, $s and $x get values of their own, so the third line shows whether the command left them
// alone. The slashes in the last line make an empty text visible.
const char* const kInfo = "variable_declare_date($d)\n"
						  "variable_declare_time($t)\n"
						  "variable_declare_long($s)\n"
						  "variable_declare_text($x)\n"
						  "backup_info_get(0;$d;$t)\n"
						  "Say(\"last \"+value_to_text($d=!00/00/00!)+\" \"+value_to_text($t=?00:00:00?))\n"
						  "backup_info_get(2;$s;$x)\n"
						  "Say(\"status \"+value_to_text($s)+\" \"+$x)\n"
						  "$s:=77\n$x:=\"kept\"\n"
						  "backup_info_get(3;$s;$x)\n"
						  "Say(\"other \"+value_to_text($s)+\" \"+$x)\n"
						  "restore_info_get(2;$s;$x)\n"
						  "Say(\"restore \"+value_to_text($s)+\"/\"+$x+\"/\")\n";

class BackupCommands : public ::testing::Test {
protected:
	// Runs a command with its error output merged in, so a failure message shows both. A non-zero
	// exit fails the test but does not stop it, and the output is returned either way.
	static std::string Run(const std::string& inCommandLine)
	{
		CommandResult result = RunCommand(inCommandLine + " 2>&1");
		EXPECT_EQ(result.fStatus, 0) << inCommandLine << "\n" << result.fOutput;
		return result.fOutput;
	}
	// The arguments go to the shell as they are, so callers must quote each path themselves.
	static std::string Qzapp(const std::string& inArguments) { return Run(std::string(QZ_QZAPP_PATH) + " " + inArguments); }
};

TEST_F(BackupCommands, ABackupStartedByAMethodIsMadeAndReported)
{
	// The methods set OK to 1 before commands that should fail, so a False can only come from the
	// command. Catch keeps the error number in <>err, which the calling method then says.
	ShopApplication shop({ { "Info", kInfo },
		{ "Backup", "backup_start\nSay(\"backup \"+value_to_text(OK=1))\nvariable_declare_long($s)\nvariable_declare_text($x)\nbackup_info_get(2;$s;$x)\nSay(value_to_text($s)+\" \"+$x)\n" },
		{ "Add", "For ($i;1;12)\nAdd_customer(\"Later \"+value_to_text($i);True)\nEnd for\n" },
		{ "Catch", "<>err:=Error\n" },
		{ "Restore", "restore_run($1;$2)\nSay(\"restored \"+value_to_text(OK=1)+\" \"+Document)\n"
					 "variable_declare_date($d)\nvariable_declare_time($t)\nrestore_info_get(0;$d;$t)\nSay(\"when \"+value_to_text($d=date_today))\n"
					 "restore_run\nSay(\"asked \"+value_to_text(OK=1)+\" [\"+Document+\"]\")\n" },
		{ "Obsolete", "error_method_set(\"Catch\")\nOK:=1\njournal_obsolete_927\nSay(\"927 \"+value_to_text(OK=1)+\" \"+value_to_text(<>err))\n<>err:=0\nOK:=1\njournal_obsolete_1312\nSay(\"1312 \"+value_to_text(OK=1)+\" \"+value_to_text(<>err))\n" },
		{ "Reader", "error_method_set(\"Catch\")\nOK:=1\njournal_reader_open\nSay(\"799 \"+value_to_text(OK=1)+\" \"+value_to_text(<>err))\n" },
		{ "Export", "journal_export(temporary_folder_path)\nSay(\"export \"+value_to_text(OK=1)+\" \"+Document)\n"
					"journal_export(\"" + std::string("/proc/no/such/folder/") + "\")\nSay(\"refused \"+value_to_text(OK=1))\n" },
		{ "../database/onBackupShutdown", "Say(\"shutdown \"+value_to_text($1))\n" } });
	const std::string package = shop.GetPackage().string();
	// Before any backup: no date, no time, the status unknown; other selectors change nothing.
	MethodRun before = shop.Run("Info");
	// The last line shows 0 and an empty text, not the 77 and "kept" set before it, so the restore
	// selector does write its variables.
	EXPECT_EQ(before.fSaid, (Lines{ "last True True", "status -1 ", "other 77 kept", "restore 0//" })) << before.fOutput;
	// Without a journal the reader does not open.
	EXPECT_EQ(shop.Run("Reader").fSaid, (Lines{ "799 False 1403" }));

	// The journal starts with the first backup.
	Qzapp("backup journal " + Quote(shop.GetStructure()) + " --next " + Quote(package + "/Shop.journal"));
	MethodRun backup = shop.Run("Backup");
	// The shutdown line comes first because the database method runs inside backup_start, before
	// the command returns. Its argument 0 goes with a successful backup. The status is asked for
	// in the same method, as it does not outlast the process.
	EXPECT_EQ(backup.fSaid, (Lines{ "shutdown 0", "backup True", "0 The last backup was successful." })) << backup.fOutput;
	EXPECT_TRUE(fs::exists(package + "/Shop[0001].QZBK"));
	std::string listed = Qzapp("archive list " + Quote(package + "/Shop[0001].QZBK"));
	EXPECT_NE(listed.find("./Shop.QzB\tStructFile"), std::string::npos) << listed;
	EXPECT_NE(listed.find("./Shop.QzD\tDataFile"), std::string::npos) << listed;
	MethodRun after = shop.Run("Info");
	// The lines are indexed below, so their count must hold first.
	ASSERT_EQ(after.fSaid.size(), 4u) << after.fOutput;
	EXPECT_EQ(after.fSaid[0], "last False False") << "a date and time once backed up";
	EXPECT_EQ(after.fSaid[1], "status -1 ") << "the status lives as long as the process that made the backup";

	// The methods' records go into the journal; a second backup keeps them in its log backup
	// and the restored application takes them back from it.
	EXPECT_TRUE(shop.Run("Add").fErrors.empty());
	EXPECT_EQ(shop.Run("Backup").fSaid, (Lines{ "shutdown 0", "backup True", "0 The last backup was successful." }));
	// The log backup carries the number of the archive it follows: 0001 holds what was recorded
	// between the first backup and the second.
	EXPECT_TRUE(fs::exists(package + "/Shop[0001].QZBL"));
	EXPECT_TRUE(fs::exists(package + "/Shop[0002].QZBK"));
	const fs::path restored = shop.GetFolder() / "restored";
	// Restores the first archive, made before Add ran. The 12 customers counted below can
	// therefore only come from the integrated log backup.
	std::string restore = Qzapp("restore " + Quote(package + "/Shop[0001].QZBK") + " " + Quote(restored.string()) + " --integrate " + Quote(package + "/Shop[0001].QZBL"));
	EXPECT_NE(restore.find("integrated\t12"), std::string::npos) << restore;
	EXPECT_TRUE(fs::exists(package + "/Shop[0001].integrate/Shop.journal"));
	EXPECT_EQ(RunSQLite3((restored / "Shop.QzD").string(), "SELECT count(*) FROM t1 WHERE f2 LIKE 'Later %';"), "12\n");

	// The export of the journal in use, and a folder that cannot be had.
	EXPECT_TRUE(shop.Run("Add").fErrors.empty());
	// The application now holds 24 such customers, 12 from each run of Add, while the second
	// archive still holds 12.
	MethodRun exported = shop.Run("Export");
	ASSERT_EQ(exported.fSaid.size(), 2u) << exported.fOutput;
	// Document names the journal that was exported. The text itself goes to JournalExport.txt in
	// the temporary folder.
	EXPECT_EQ(exported.fSaid[0], "export True " + package + "/Shop.journal");
	EXPECT_EQ(exported.fSaid[1], "refused False");
	const std::string text = ReadFile(fs::temp_directory_path() / "JournalExport.txt");
	// Searching backwards from position 0 can match only at the start, so this checks that the
	// heading is the very first line.
	EXPECT_EQ(text.rfind("Operation;Action;Table;PrimaryKey;Process;Size;Date;Hour;User;Value;Records\r\n", 0), 0u);
	EXPECT_NE(text.find(";Create record;Customers;"), std::string::npos);
	// The temporary folder is shared with other runs, so the export is not left behind.
	fs::remove(fs::temp_directory_path() / "JournalExport.txt");

	// A restore by the command into a folder of the user's, then one whose archive dialog is
	// cancelled (no display here answers it).
	const fs::path chosen = shop.GetFolder() / "chosen";
	MethodRun restored2 = shop.Run("Restore " + Quote(package + "/Shop[0002].QZBK") + " " + Quote(chosen.string()));
	EXPECT_EQ(restored2.fSaid, (Lines{ "restored True " + chosen.string() + "/", "when True", "asked False []" })) << restored2.fOutput;
	// Still 12 and not 24, because the second archive was made before the second run of Add.
	EXPECT_EQ(RunSQLite3((chosen / "Shop.QzD").string(), "SELECT count(*) FROM t1 WHERE f2 LIKE 'Later %';"), "12\n");

	EXPECT_EQ(shop.Run("Obsolete").fSaid, (Lines{ "927 False 1412", "1312 False 1412" }));
}

TEST_F(BackupCommands, AStartMethodAnsweringNonZeroCancelsTheBackup)
{
	// The startup method answers 1 through $0. backup_start then ends with OK at 0 and status
	// 1406, yet the shutdown method still runs, this time with 1.
	ShopApplication shop({ { "Backup", "backup_start\nSay(\"backup \"+value_to_text(OK=1))\nvariable_declare_long($s)\nvariable_declare_text($x)\nbackup_info_get(2;$s;$x)\nSay(value_to_text($s)+\" \"+$x)\n" },
		{ "../database/onBackupStartup", "$0:=1\n" },
		{ "../database/onBackupShutdown", "Say(\"shutdown \"+value_to_text($1))\n" } });
	MethodRun backup = shop.Run("Backup");
	EXPECT_EQ(backup.fSaid, (Lines{ "shutdown 1", "backup False", "1406 Backup canceled by user." })) << backup.fOutput;
	// Looks for an extension beginning with .QZB, which covers archives and log backups alike. The
	// search from position 0 gives npos when the extension does not begin that way.
	for (const auto& entry : fs::directory_iterator(shop.GetPackage()))
		EXPECT_EQ(entry.path().extension().string().rfind(".QZB", 0), std::string::npos) << entry.path();
}

// The current backup set the settings file records.
int CurrentBackupSet(const std::string& inStructure)
{
	// Reads the number out of the settings as qzapp prints them. The offset 21 is the length of
	// the key with its quotes and colon, and atoi then skips spaces and stops after the digits.
	// Without the key the result is -1.
	CommandResult settings = RunCommand(std::string(QZ_QZAPP_PATH) + " backup settings " + Quote(inStructure));
	size_t at = settings.fOutput.find("\"current_backup_set\":");
	return at == std::string::npos ? -1 : std::atoi(settings.fOutput.c_str() + at + 21);
}

TEST_F(BackupCommands, ABackupKilledAnywhereLeavesTheApplicationWhole)
{
	ShopApplication shop({});
	const std::string structure = shop.GetStructure();
	const std::string package = shop.GetPackage().string();
	// The sqlite3 shell loads the collation extension before it touches the data file here, both
	// to insert the rows and to check them.
	const std::string load = std::string(".load ") + QZ_COLLATION_EXTENSION;
	// Each row carries 200 random hex characters, about 30 MB over 150000 rows, so a backup lasts
	// long enough to be killed at different stages.
	CommandResult filled = RunCommand("sqlite3 -cmd " + Quote(load) + " " + Quote(shop.GetData()) + " " + Quote("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c LIMIT 150000) INSERT INTO t1(f1, f2, f3) SELECT i, 'customer ' || i, hex(randomblob(100)) FROM c;"));
	ASSERT_EQ(filled.fStatus, 0) << filled.fOutput;
	// The count and the sum together show lost, doubled or changed rows after each kill.
	const std::string rows = RunSQLite3(shop.GetData(), "SELECT count(*), sum(f1) FROM t1;");
	Qzapp("backup journal " + Quote(structure) + " --next " + Quote(package + "/Shop.journal"));
	const auto start = std::chrono::steady_clock::now();
	// One full backup is timed first, and the kill delays below are scaled to it. It also gives
	// the set number a starting value.
	Qzapp("backup run " + Quote(structure));
	const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	// The fixed seed repeats the same draws on each run, though the delays still vary with the
	// measured time.
	std::mt19937 random(157);
	// The loop variable hides the system call of the same name, which is why the call below is
	// written ::kill.
	for (int kill = 0; kill < 10; ++kill) {
		// Read again each time, since a backup that finished before its kill has moved the number.
		const int before = CurrentBackupSet(structure);
		// The range runs from 0 to twice the measured time: with 400 ms, from 0 to 800. The + 1
		// also keeps the divisor above zero.
		const int delay = int(random() % uint32_t(took * 2 + 1)); // some backups end before their kill
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			execl(QZ_QZAPP_PATH, "qzapp", "backup", "run", structure.c_str(), static_cast<char*>(nullptr));
			// Reached only when execl fails. _exit ends the child at once, so it does not run on
			// as a second copy of the test.
			_exit(127);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(delay));
		::kill(child, SIGKILL);
		// A child that has already ended keeps its process id until it is waited for, so the kill
		// above cannot hit another process. Waiting also makes sure that nothing is still writing
		// when the files are checked. The status goes unused, as both endings are allowed.
		int status = 0;
		waitpid(child, &status, 0);
		const std::string at = "killed after " + std::to_string(delay) + " ms";
		// The data file is checked before qzapp opens it, so the result shows what the killed
		// backup left and not what an opening put right.
		EXPECT_EQ(RunCommand("sqlite3 -cmd " + Quote(load) + " " + Quote(shop.GetData()) + " 'PRAGMA integrity_check;' 2>&1").fOutput, "ok\n") << at;
		EXPECT_EQ(RunSQLite3(shop.GetData(), "SELECT count(*), sum(f1) FROM t1;"), rows) << at;
		CommandResult opened = RunCommand(std::string(QZ_QZAPP_PATH) + " open " + Quote(structure) + " 2>&1");
		EXPECT_EQ(opened.fStatus, 0) << at << "\n" << opened.fOutput;
		EXPECT_NE(opened.fOutput.find("journal: attached Shop.journal"), std::string::npos) << at << "\n" << opened.fOutput;
		// The opening removes the scratch folder the killed backup left.
		for (const auto& entry : fs::directory_iterator(package))
			EXPECT_EQ(entry.path().filename().string().rfind(".qzbackup-", 0), std::string::npos) << at << ": " << entry.path();
		// The set moves only for an archive that reads whole.
		const int after = CurrentBackupSet(structure);
		// A killed backup leaves the number alone, and a finished one raises it by exactly one.
		EXPECT_TRUE(after == before || after == before + 1) << at;
		if (after == before + 1) {
			char name[32];
			// The set number is padded to four digits as in the archive names, so set 2 gives
			// /Shop[0002].QZBK.
			std::snprintf(name, sizeof(name), "/Shop[%04d].QZBK", after);
			EXPECT_EQ(RunCommand(std::string(QZ_QZAPP_PATH) + " archive list " + Quote(package + name) + " >/dev/null 2>&1").fStatus, 0) << at;
		}
	}
}

} // namespace backup_commands
