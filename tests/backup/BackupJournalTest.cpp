// The backup journal's files and entries: which numbered file a line goes to, the lines of
// an entry, and a journal that cannot write.

#include "backup/run/VBackupJournal.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VTime.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace ulmo;

namespace backup_journal {

namespace fs = std::filesystem;

// Checks VBackupJournal by the bytes it leaves on disk: each test writes lines or entries through
// a journal and reads the numbered files back with ReadAll. The fixture gives every test its own
// temporary folder, the base path Journal.txt and fixed local times, while the numbers in names
// such as Journal[001].txt come from the journal itself. Several tests put files, or a folder, in
// place before the journal is constructed, because the file it goes on in depends on what it finds
// there. Files are read in binary mode so that the CR LF ending each line is compared as written.
std::string ReadAll(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

class JournalFolder : public ::testing::Test {
protected:
	fs::path Path(const std::string& inName) const { return fFolder.GetPath() / inName; }
	VString Base() const { return VString(Path("Journal.txt").string().c_str()); }
	VTime At(sLONG inHour) const
	{
		VTime time;
		// Only the hour varies, so At(9) prints as 09:05:06 and the times of an entry can be told
		// apart by their hour.
		time.FromLocalTime(2025, 3, 4, inHour, 5, 6);
		return time;
	}

	qztest::TempFolder fFolder{ "qz-journal" };
};

TEST_F(JournalFolder, GoesOnInTheHighestNumberedFile)
{
	std::ofstream(Path("Journal[001].txt")) << "one\r\n";
	std::ofstream(Path("Journal[007].txt")) << "seven\r\n";
	std::ofstream(Path("Other[009].txt")) << "other\r\n";
	VBackupJournal journal(Base());
	// The highest number counts, not the number of files or the gap at 2; Other[009].txt has
	// another base name and is passed over.
	EXPECT_EQ(journal.GetFileNumber(), 7);
	EXPECT_EQ(journal.WriteLine(VString("next")), VE_OK);
	EXPECT_EQ(ReadAll(Path("Journal[007].txt")), "seven\r\nnext\r\n");
	EXPECT_EQ(ReadAll(Path("Journal[001].txt")), "one\r\n");
}

TEST_F(JournalFolder, StartsWithTheFirstFileAtTheFirstLine)
{
	VBackupJournal journal(Base());
	// Constructing a journal creates no file; the first write does.
	EXPECT_FALSE(fs::exists(Path("Journal[001].txt")));
	EXPECT_EQ(journal.LogNewLogFile(At(9)), VE_OK);
	EXPECT_EQ(ReadAll(Path("Journal[001].txt")), "*** New log file created.\r\nStarting : 2025-03-04 09:05:06\r\n\r\n");
}

TEST_F(JournalFolder, ALineThatWouldFillTheFileStartsTheNext)
{
	{
		std::ofstream(Path("Journal[001].txt")) << "x";
	}
	// Resizing gives the size without writing the content. From limit - 6, "abc" and its CR LF
	// lead to limit - 1.
	fs::resize_file(Path("Journal[001].txt"), uintmax_t(VBackupJournal::kFileLimit - 6));
	VBackupJournal journal(Base());
	EXPECT_EQ(journal.WriteLine(VString("abc")), VE_OK); // 5 bytes: just below the limit
	EXPECT_EQ(fs::file_size(Path("Journal[001].txt")), uintmax_t(VBackupJournal::kFileLimit - 1));
	// Six bytes would take the file to limit + 5. The line is not split: it goes whole into file
	// 002, and file 001 keeps its size.
	EXPECT_EQ(journal.WriteLine(VString("abcd")), VE_OK);
	EXPECT_EQ(fs::file_size(Path("Journal[001].txt")), uintmax_t(VBackupJournal::kFileLimit - 1));
	EXPECT_EQ(ReadAll(Path("Journal[002].txt")), "abcd\r\n");
	EXPECT_EQ(journal.GetFileNumber(), 2);
}

TEST_F(JournalFolder, FullBackupEntryLeavesOutWhatItDidNotDo)
{
	VBackupJournal journal(Base());
	// An attachment comes as its path, a comma and the error code in decimal. The journal turns
	// the code into the mark in brackets; "plain" has no code and gets no mark.
	const std::string okPath = "/b/a.txt," + std::to_string(uLONG8(VE_OK));
	const std::string missing = "/b/m.txt," + std::to_string(uLONG8(VE_FILE_NOT_FOUND));
	const std::string failed = "/b/f.txt," + std::to_string(uLONG8(VE_FILE_CANNOT_READ));
	EXPECT_EQ(journal.LogFullBackup(VString("/b/App[0001].QZBK"), { VString("/b/App[0000].QZBK") }, VString(), {}, { VString(okPath.c_str()), VString(missing.c_str()), VString(failed.c_str()), VString("plain") }, At(1), At(2), At(3)), VE_OK);
	EXPECT_EQ(ReadAll(Path("Journal[001].txt")),
		"*** Full Backup\r\n"
		"Creating archive : /b/App[0001].QZBK\r\n"
		"Deleting old archive(s): \r\n"
		"\t/b/App[0000].QZBK\r\n"
		"Attachment(s): \r\n"
		"\t/b/a.txt [OK]\r\n"
		"\t/b/m.txt [NOT FOUND]\r\n"
		"\t/b/f.txt [UNKNOWN ERROR]\r\n"
		"\tplain\r\n"
		"Scheduled 2025-03-04 01:05:06\r\n"
		"Starting 2025-03-04 02:05:06\r\n"
		"Ending 2025-03-04 03:05:06\r\n"
		"\r\n");
}

TEST_F(JournalFolder, ResultLinesTellTheCode)
{
	struct Case {
		VError fCode;
		const char* fStart;
		const char* fEnd;
	} cases[] = {
		{ VE_OK, "Result: OK\r\n", "" },
		{ VE_FILE_NOT_FOUND, "Result: file not found\r\n", "" },
		{ MakePosixError(13), "Result: Failed ", " - Native code 13\r\n" },
		{ VE_MEMORY_FULL, "Result: Failed ", "\r\n" },
	};
	int n = 0;
	for (const Case& c : cases) {
		// A base name of its own for each case makes each journal start at [001] with nothing but
		// its one result line.
		VBackupJournal journal(VString(Path("R" + std::to_string(++n) + ".txt").string().c_str()));
		EXPECT_EQ(journal.WriteResultLine(c.fCode), VE_OK);
		const std::string text = ReadAll(Path("R" + std::to_string(n) + "[001].txt"));
		// rfind from position 0 can match only at the start, so this tests a prefix. The error's
		// own wording between start and end is left open.
		EXPECT_EQ(text.rfind(c.fStart, 0), 0u) << text;
		EXPECT_EQ(text.substr(text.size() - std::string(c.fEnd).size()), c.fEnd) << text;
	}
}

TEST_F(JournalFolder, LongLinesAreCutAtACharacter)
{
	VBackupJournal journal(Base());
	std::string text;
	for (int i = 0; i < 1500; ++i)
		text += "\xC3\xA9"; // é, two bytes
	EXPECT_EQ(journal.WriteLine(VString(text.c_str())), VE_OK);
	const std::string line = ReadAll(Path("Journal[001].txt"));
	// The 3000 bytes of text are cut so that the line fits 2047 bytes with its CR LF. That leaves
	// at most 2045 for text, hence 2044 when characters take two bytes each.
	EXPECT_LE(line.size(), 2047u);
	ASSERT_GE(line.size(), 2u);
	EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
	EXPECT_EQ((line.size() - 2) % 2, 0u) << "a character was split";
}

TEST_F(JournalFolder, AJournalThatCannotWriteSaysSoAndWritesNothing)
{
	VBackupJournal nameless(VString(""));
	EXPECT_EQ(nameless.LogSchedulerStarted(), VE_STREAM_CANNOT_WRITE);
	// A directory bearing the first file's name cannot be opened for writing, which makes the
	// write fail whatever the user's rights.
	fs::create_directories(Path("Journal[001].txt")); // a folder where the file would go
	VBackupJournal blocked(Base());
	EXPECT_EQ(blocked.LogSchedulerStopped(), VE_STREAM_CANNOT_WRITE);
	EXPECT_TRUE(fs::is_directory(Path("Journal[001].txt")));
	EXPECT_EQ(blocked.WriteTextLine("Label", VString()), VE_STREAM_CANNOT_WRITE) << "an empty text leaves the status";
}

} // namespace backup_journal
