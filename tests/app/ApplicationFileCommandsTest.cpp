// The files of a built application a method asks for: the backup settings file, the newest
// logs of the logs folder by their names and times, and the newest updater log by the time its
// name gives. touch sets the times; qzlang prints the method's locals when it ends.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Builds a small database with qzapp, fills its logs folder and an updater folder with files of
// chosen names and times, then runs one method that asks for each path. The method's printed
// locals are the only result: every expectation is a whole line of the form $name=value in that
// output. The files have to exist before the run, since the method looks them up while it runs.
TEST(ApplicationFileCommands, FilesByKindAndTheNewestLogs)
{
	qztest::TempFolder folder("qz-application-files");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source / "methods");
	qztest::WriteFile(source / "structure.xml", "<base name=\"Files\"><table name=\"T\" id=\"1\"><field name=\"A\" id=\"1\" kind=\"long\"/></table></base>\n");
	qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
	// Kind 15 is asked for to raise an error: Catch stores the number in <>err, $e keeps it, and
	// <>err is set back to 0 before the next calls.
	qztest::WriteFile(source / "methods" / "Files.qzm", "error_method_set(\"Catch\")\n$backup:=application_file_path(1)\n$http:=application_file_path(9)\n"
							  "$journal:=application_file_path(13)\n$own:=application_file_path(11)\n$build:=application_file_path(14)\n"
							  "$bad:=application_file_path(15)\n$e:=<>err\n<>err:=0\n$updater:=updater_log_path\n$ok:=OK\n"
							  "$verify:=application_file_path(5)\n$compact:=application_file_path(6)\n$settings:=application_file_path(3)\n"
							  "$web:=application_file_path(8)\n");
	fs::path out = folder.GetPath() / "out";
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote(out.string()) + " 2>&1");
	// Stops here on a failed build, because fs::canonical below throws when the package does not
	// exist.
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	fs::path package = out / "Files.qzbase";
	fs::path logs = package / "Logs";
	fs::path updater = folder.GetPath() / "state" / "Qz" / "Updater" / "Logs";
	fs::create_directories(logs);
	fs::create_directories(updater);
	// The names that must lose are mostly written after the expected one: HTTPDebugLog.txt follows
	// HTTPDebugLog_1.txt and the 2023 verify log follows the 2024 one. A choice by file time alone
	// would therefore give other answers.
	for (const char* name : { "HTTPDebugLog_1.txt", "HTTPDebugLog_7.txt", "HTTPDebugLog.txt", "HTTPDebugLog_x.txt", "Backup Journal[3].txt", "Backup Journal.txt", "Files_2.txt",
			 "Files_Verify_Log_2024-01-02 03-04-05.xml", "Files_Verify_Log_2023-01-02 03-04-05.xml", "logweb.txt" })
		qztest::WriteFile(logs / name, "log\n");
	// The expected name is written first here too, so its later date must win over the file times.
	// The last name has month 00, which is no date.
	for (const char* name : { "2024-05-06 07-08-09.txt", "2023-12-31 23-59-59.txt", "2024-00-06 07-08-09.txt" })
		qztest::WriteFile(updater / name, "log\n");
	// The file with the smaller number was written last.
	qztest::RunCommand("touch -d '2020-01-01' " + Quote((logs / "HTTPDebugLog_7.txt").string()) + " " + Quote((logs / "HTTPDebugLog_x.txt").string()));

	// The leading newline lets the first printed line match the "\n" + line + "\n" search like the
	// others. XDG_STATE_HOME leads the run to the updater folder made above.
	std::string output = "\n" + qztest::RunCommand("XDG_STATE_HOME=" + Quote((folder.GetPath() / "state").string()) + " " + QZ_QZLANG_PATH + " run --structure " + Quote((package / "Files.QzB").string()) + " Files 2>&1").fOutput;
	std::string package_path = fs::canonical(package).string();
	// Values that must be empty, such as $build=, are checked as well: the newline right after the
	// equals sign would not match if a path followed.
	for (const std::string& line : { "$backup=" + package_path + "/Preferences/Backup/Backup.xml", "$http=" + package_path + "/Logs/HTTPDebugLog_1.txt",
			 "$journal=" + package_path + "/Logs/Backup Journal[3].txt", "$own=" + package_path + "/Logs/Files_2.txt", std::string("$build="),
			 std::string("$e=-9851"), "$verify=" + package_path + "/Logs/Files_Verify_Log_2024-01-02 03-04-05.xml", std::string("$compact="),
			 std::string("$settings="), "$web=" + package_path + "/Logs/logweb.txt", "$updater=" + fs::canonical(updater).string() + "/2024-05-06 07-08-09.txt", std::string("$ok=1") })
		EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << line << " in" << output;
}

} // namespace
