// qzapp archive and qzapp backup run as a user runs them, their results checked with the
// users' own tools: cmp on extracted files, a reader of the format written apart.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace archive_commands {

namespace fs = std::filesystem;

using qztest::Quote;

std::string Qzapp()
{
	return Quote(QZ_QZAPP_PATH);
}

class ArchiveCommands : public ::testing::Test {
protected:
	void SetUp() override
	{
		qztest::WriteFile(Path("src/a.txt"), "hello");
		std::mt19937 random(3);
		std::string bytes(1500000, '\0');
		for (char& c : bytes)
			c = char(random());
		qztest::WriteFile(Path("src/sub/b.bin"), bytes);
		std::string text;
		while (text.size() < 900000)
			text += "a line of a text file, much like the others around it\n";
		qztest::WriteFile(Path("src/sub/t.txt"), text);
	}
	std::string Path(const std::string& inName) const { return (fFolder.GetPath() / inName).string(); }

	qztest::TempFolder fFolder{ "qz-archive-commands" };
};

TEST_F(ArchiveCommands, ExtractedFilesEqualTheirSources)
{
	const char* const settings[] = { "--compression 0", "--compression 1 --redundancy 8 --interlacing 64 --segment-bytes 1048576", "--compression 2 --redundancy 32 --interlacing 2" };
	int n = 0;
	for (const char* setting : settings) {
		const std::string archive = Path("a" + std::to_string(++n) + ".QZBK");
		const std::string destination = Path("d" + std::to_string(n));
		auto created = qztest::RunTool(Qzapp(), "archive create " + Quote(archive) + " --base " + Quote(Path("src")) + " " + setting + " " + Quote(Path("src")));
		ASSERT_EQ(created.fStatus, 0) << created.fOutput;
		auto extracted = qztest::RunTool(Qzapp(), "archive extract " + Quote(archive) + " " + Quote(destination));
		ASSERT_EQ(extracted.fStatus, 0) << extracted.fOutput;
		for (const char* file : { "a.txt", "sub/b.bin", "sub/t.txt" })
			EXPECT_EQ(qztest::RunTool("cmp", Quote(Path(std::string("src/") + file)) + " " + Quote(destination + "/" + file)).fStatus, 0) << setting << " " << file;
		for (int segment = 0; std::string(setting).find("--segment-bytes") != std::string::npos && fs::exists(archive + (segment ? "." + std::to_string(segment) : "")); ++segment)
			EXPECT_LE(fs::file_size(archive + (segment ? "." + std::to_string(segment) : "")), 1048576u);
	}
}

TEST_F(ArchiveCommands, AnOutsideReaderListsWhatListPrints)
{
	const std::string archive = Path("p.QZBK");
	ASSERT_EQ(qztest::RunTool(Qzapp(), "archive create " + Quote(archive) + " --base " + Quote(Path("src")) + " --segment-bytes 400000 " + Quote(Path("src"))).fStatus, 0);
	ASSERT_TRUE(fs::exists(archive + ".1"));
	auto listed = qztest::RunTool(Qzapp(), "archive list " + Quote(archive));
	ASSERT_EQ(listed.fStatus, 0) << listed.fOutput;
	EXPECT_EQ(listed.fOutput, "./a.txt\t\t5\n./sub/b.bin\t\t1500000\n./sub/t.txt\t\t" + std::to_string(fs::file_size(Path("src/sub/t.txt"))) + "\ncompression\t0\nredundancy\t0\ninterlacing\t0\n");
	auto outside = qztest::RunTool("python3", Quote(QZ_BACKUP_TESTS_DIR "/list_archive.py") + " " + Quote(archive));
	ASSERT_EQ(outside.fStatus, 0) << outside.fOutput;
	EXPECT_EQ(outside.fOutput, listed.fOutput);
}

TEST_F(ArchiveCommands, SkippedEntriesAndHostileNames)
{
	const std::string archive = Path("s.QZBK");
	ASSERT_EQ(qztest::RunTool(Qzapp(), "archive create " + Quote(archive) + " --base " + Quote(Path("src")) + " --compression 1 " + Quote(Path("src"))).fStatus, 0);
	ASSERT_EQ(qztest::RunTool(Qzapp(), "archive extract " + Quote(archive) + " " + Quote(Path("k")) + " --skip ./sub/b.bin").fStatus, 0);
	EXPECT_TRUE(fs::exists(Path("k/sub/t.txt")));
	EXPECT_FALSE(fs::exists(Path("k/sub/b.bin")));
	// An archive naming a file above its destination: refused, with exit status 1.
	std::string bytes("70KB", 4);
	bytes += std::string(12, '\0') + std::string("\x01\0\0\0", 4) + std::string("KBPF\x04", 5) + std::string("\x01\0\0\0\0\0\0\0", 8) + "TSIL" + "elif";
	const std::string name = "../x::";
	bytes += std::string(1, char(name.size())) + std::string(3, '\0');
	for (char c : name)
		bytes += std::string(1, c) + std::string(1, '\0');
	bytes += std::string("\x01", 1) + std::string(23, '\0') + "tadF" + std::string("\x01", 1) + std::string(7, '\0') + "x" + "zerF" + std::string(8, '\0');
	qztest::WriteFile(Path("h.QZBK"), bytes);
	fs::create_directories(Path("D"));
	auto hostile = qztest::RunTool(Qzapp(), "archive extract " + Quote(Path("h.QZBK")) + " " + Quote(Path("D")));
	EXPECT_EQ(hostile.fStatus, 1) << hostile.fOutput;
	EXPECT_FALSE(fs::exists(Path("x")));
	EXPECT_TRUE(fs::is_empty(Path("D")));
}

TEST_F(ArchiveCommands, BackupNextFollowsTheSavedSchedule)
{
	qztest::WriteFile(Path("App.QzB"), "");
	auto saved = qztest::RunTool(Qzapp(), "backup settings " + Quote(Path("App.QzB")) + " --set frequency=4 --set monthly_day=29 --set monthly_time=3600 --save");
	ASSERT_EQ(saved.fStatus, 0) << saved.fOutput;
	EXPECT_NE(saved.fOutput.find("\"monthly_day\":29"), std::string::npos) << saved.fOutput;
	EXPECT_EQ(qztest::RunTool("xmllint", "--noout " + Quote(Path("Preferences/Backup/Backup.xml"))).fStatus, 0);
	for (const auto& [now, next] : { std::pair<const char*, const char*>{ "2024-02-10 12:00", "2024-02-29 01:00:00" }, { "2025-02-10 12:00", "2025-02-28 01:00:00" } }) {
		auto run = qztest::RunTool("TZ=Europe/Paris " + Qzapp(), "backup next " + Quote(Path("App.QzB")) + " --now " + Quote(now));
		ASSERT_EQ(run.fStatus, 0) << run.fOutput;
		EXPECT_EQ(run.fOutput, std::string("next\t") + next + "\ndue\tyes\n") << now;
	}
}

} // namespace archive_commands
