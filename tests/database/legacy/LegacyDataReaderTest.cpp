// The legacy data file reader over files the fixture writer makes in both byte orders: what
// opens and what is refused with which error, segments found, missing or out of the folder,
// and records read slot by slot with their envelopes checked.

#include "database/legacy/LegacyDataErrors.h"
#include "database/legacy/LegacyQzData.h"
#include "database/legacy/LegacyQzDataReader.h"

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own, where Write makes the fixture files. The tests then
// move, copy or damage those files by path and open them again.
class LegacyDataReader : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The process id and the test's name keep tests that run at the same time out of each
		// other's folders.
		fFolder = fs::temp_directory_path() / ("qz_legacy_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		// A run that ended before TearDown may have left a folder under the same name; old segment
		// files in it could be found by a test that expects them missing.
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
	}
	void TearDown() override { fs::remove_all(fFolder); }

	// Runs the Python writer through the shell and returns the path of the main file. inOptions
	// goes into the command as it stands, so an option holding backslashes or spaces must bring
	// its own quotes. A writer that fails marks the test as failed, but the path is still
	// returned.
	std::string Write(const std::string& inOrder, const std::string& inOptions = "", const std::string& inName = "Data.QzD")
	{
		std::string path = (fFolder / inName).string();
		std::string command = "python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + path + "' " + inOrder + " " + inOptions;
		qztest::UseProcessFolderHomeWhereUnset();
		EXPECT_EQ(std::system(command.c_str()), 0) << command;
		return path;
	}

	fs::path fFolder;
};

// What one pass over a table gave. fRecords is indexed by slot from 0, while the problems carry
// record numbers from 1: slot 7 is record 8.
struct TableRead {
	// A refused record leaves an empty entry too, so fPresent and fProblems are needed to tell the
	// cases apart.
	std::vector<std::vector<uint8_t>> fRecords; // empty for a free slot
	std::vector<LegacyRecordProblem> fProblems;
	size_t fPresent = 0;
};

// Reads every slot of a table in order. The result of each single read is dropped so that a
// refused record doesn't end the loop; its error is found in fProblems instead.
TableRead ReadTable(LegacyQzData& ioData, sLONG inTable)
{
	TableRead read;
	LegacyQzDataReader reader(ioData);
	EXPECT_EQ(reader.OpenSegmentReaders(), VE_OK);
	// A block index that can't be loaded gives an empty result and no test failure, which the
	// rounds over damaged files depend on.
	if (reader.LoadBlockIndex(inTable) != VE_OK)
		return read;
	for (sLONG slot = 0; slot < ioData.GetSlotCount(inTable); ++slot) {
		// Declared inside the loop, so a failed read can't pass on the bytes or the flag of the
		// slot before it.
		std::vector<uint8_t> data;
		bool present = false, swapped = false;
		(void)reader.ReadRecordBlock(inTable, slot, &read.fProblems, data, present, swapped);
		read.fPresent += present;
		read.fRecords.push_back(present ? data : std::vector<uint8_t>());
	}
	return read;
}

// The text up to the first zero byte, as the fixture's records are padded with zeros. Without a
// zero, find gives npos and the whole text is returned.
std::string Text(const std::vector<uint8_t>& inBytes)
{
	std::string text(inBytes.begin(), inBytes.end());
	return text.substr(0, text.find('\0'));
}

} // namespace

TEST_F(LegacyDataReader, TheHeaderDecidesWhatOpens)
{
	struct Case {
		const char* fOrder;
		const char* fOptions;
		VError fError;
		bool fReaderOrder;
	};
	// fReaderOrder is compared only where the file opens; in the refused cases it has no effect.
	const Case cases[] = {
		{ "little", "", VE_OK, true },
		{ "big", "", VE_OK, false },
		{ "big", "--signature ffffffff", VE_OK, false },
		{ "little", "--signature 00ffffff", VE_LEGACY_NOT_LEGACY_FILE, true },
		{ "little", "--version 0", VE_LEGACY_BAD_VERSION, true },
		{ "big", "--version 4", VE_LEGACY_BAD_VERSION, false },
		{ "little", "--version 3", VE_OK, true },
		{ "little", "--segments 65", VE_LEGACY_TOO_MANY_SEGMENTS, true },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(test.fOrder) + " " + test.fOptions);
		// Every case writes the same Data.QzD. The reader of one case is destroyed at the end of
		// its round, before the next Write replaces the file.
		LegacyQzData data(Write(test.fOrder, test.fOptions));
		EXPECT_EQ(data.Open(false), test.fError);
		if (test.fError == VE_OK) {
			EXPECT_EQ(data.IsReaderByteOrder(), test.fReaderOrder);
			EXPECT_EQ(data.CountTables(), 2);
			// Table 1's last sequence number is 1000 plus its slots in these fixtures: 3 slots
			// give 1003 here, 5 give 1005 in the dump test.
			EXPECT_EQ(data.GetLastSequenceNumber(1), 1003);
		} else {
			// A refused file leaves nothing open.
			EXPECT_EQ(data.CountSegments(), 0u);
			EXPECT_TRUE(data.GetSegmentFiles().empty());
		}
	}
	LegacyQzData missing((fFolder / "None.QzD").string());
	EXPECT_EQ(missing.Open(false), VE_FILE_NOT_FOUND);
}

TEST_F(LegacyDataReader, SegmentsAreFoundInTheMainFilesFolderOnly)
{
	// The blocks below share this one set of files and change it step by step, so their order
	// matters. Each reader has its own scope and is gone before the files are moved.
	const std::string main = Write("big", "--segments 3");
	{
		LegacyQzData data(main);
		ASSERT_EQ(data.Open(false), VE_OK);
		ASSERT_EQ(data.GetSegmentFiles().size(), 3u);
		// The list counts from 0 and GetDescriptor from 1: entry 2 here is segment 3.
		EXPECT_EQ(data.GetSegmentFiles()[2], (fFolder / "Data.3").string());
	}
	// A missing segment 3: tolerated, it is listed and the rest is open; else all is closed.
	fs::rename(fFolder / "Data.3", fFolder / "Aside");
	{
		LegacyQzData data(main);
		// With true the error is still returned, but the data stays open for reading.
		EXPECT_EQ(data.Open(true), VE_LEGACY_SEGMENT_MISSING);
		ASSERT_EQ(data.GetSegmentFiles().size(), 3u);
		EXPECT_EQ(data.GetSegmentFiles()[2], (fFolder / "Data.3").string());
		EXPECT_GE(data.GetDescriptor(2), 0);
		EXPECT_EQ(data.GetDescriptor(3), -1);
		// The records of the missing segment are refused and logged; the others read.
		TableRead read = ReadTable(data, 1);
		EXPECT_EQ(read.fPresent, 2u);
		ASSERT_EQ(read.fProblems.size(), 1u);
		EXPECT_EQ(read.fProblems[0].fRecord, 3);
	}
	{
		LegacyQzData data(main);
		EXPECT_EQ(data.Open(false), VE_LEGACY_SEGMENT_MISSING);
		EXPECT_TRUE(data.GetSegmentFiles().empty());
	}
	// A segment file carrying another number.
	fs::copy_file(fFolder / "Data.2", fFolder / "Data.3");
	{
		LegacyQzData data(main);
		EXPECT_EQ(data.Open(false), VE_LEGACY_SEGMENT_NUMBER);
	}
	// A drive path is taken by its name in the folder; a path climbing out of it is missing.
	struct Case {
		const char* fPath;
		VError fError;
	};
	// Colons part the folders of a Mac path. "Sub:..:Other.2" goes down one and up one, so it ends
	// in the folder; "..:Other.2" ends above it.
	const Case paths[] = { { "C:\\Elsewhere\\Other.2", VE_OK }, { "Sub:..:Other.2", VE_OK }, { "..:Other.2", VE_LEGACY_SEGMENT_MISSING }, { "::..:..:Other.2", VE_LEGACY_SEGMENT_MISSING } };
	for (const Case& test : paths) {
		SCOPED_TRACE(test.fPath);
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
		// The single quotes keep the shell from taking the backslashes of the drive path as
		// escapes.
		const std::string other = Write("little", std::string("--segments 2 --segment-path '2=") + test.fPath + "'", "Other.QzD");
		LegacyQzData data(other);
		EXPECT_EQ(data.Open(false), test.fError);
	}
}

TEST_F(LegacyDataReader, BothByteOrdersGiveTheSameRecords)
{
	for (const char* order : { "little", "big" }) {
		SCOPED_TRACE(order);
		// 4097 slots take two index blocks, so slot 4096, the last, is reached through the second.
		// Slot 5 is free, which leaves 4096 records present.
		LegacyQzData data(Write(order, "--segments 2 --slots 4097 --free 5", std::string(order) + ".QzD"));
		ASSERT_EQ(data.Open(false), VE_OK);
		EXPECT_EQ(data.GetBlockIndexLength(1), 2);
		TableRead read = ReadTable(data, 1);
		ASSERT_EQ(read.fRecords.size(), 4097u);
		EXPECT_TRUE(read.fProblems.empty());
		EXPECT_EQ(read.fPresent, 4096u);
		EXPECT_EQ(Text(read.fRecords[0]), "rec0");
		EXPECT_TRUE(read.fRecords[5].empty());
		EXPECT_EQ(Text(read.fRecords[4096]), "rec4096");
		// A record of size 0 passes whatever its check word.
		TableRead empty = ReadTable(data, 2);
		EXPECT_EQ(empty.fPresent, 1u);
		EXPECT_TRUE(empty.fProblems.empty());
	}
}

TEST_F(LegacyDataReader, DamagedRecordsAreLoggedAndTheNextOnesRead)
{
	for (const char* order : { "little", "big" }) {
		SCOPED_TRACE(order);
		// The options name slots from 0, the log names records from 1: slots 7, 8, 10 and 11 are
		// reported as 8, 9, 11 and 12. Of 12 slots 8 remain.
		LegacyQzData data(Write(order, "--slots 12 --bad-check 7 --bad-check 8 --bad-identity 10 --past-limit 11", std::string(order) + ".QzD"));
		ASSERT_EQ(data.Open(false), VE_OK);
		TableRead read = ReadTable(data, 1);
		EXPECT_EQ(read.fPresent, 8u);
		ASSERT_EQ(read.fProblems.size(), 4u);
		const std::pair<sLONG, VError> expected[] = { { 8, VE_LEGACY_RECORD_CHECKSUM }, { 9, VE_LEGACY_RECORD_CHECKSUM }, { 11, VE_LEGACY_RECORD_IDENTITY }, { 12, VE_LEGACY_RECORD_PAST_LIMIT } };
		for (size_t i = 0; i < 4; ++i) {
			EXPECT_EQ(read.fProblems[i].fRecord, expected[i].first);
			EXPECT_EQ(read.fProblems[i].fError, expected[i].second);
		}
		// Slot 9 lies between damaged slots 8 and 10, so it shows that reading goes on after a
		// refusal.
		EXPECT_EQ(Text(read.fRecords[9]), "rec9");
	}
}

TEST_F(LegacyDataReader, DamagedFilesNeverReadOutsideThemselves)
{
	const std::string path = Write("big", "--slots 40");
	std::ifstream in(path, std::ios::binary);
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The fixed seed gives the same damage on each run, so a failing round can be repeated.
	std::mt19937 random(180);
	auto readAll = [&](const std::vector<char>& inBytes) {
		// The temporary stream is closed at the end of this statement, so the bytes are on file
		// before Open reads them.
		std::ofstream(path, std::ios::binary | std::ios::trunc).write(inBytes.data(), long(inBytes.size()));
		LegacyQzData data(path);
		if (data.Open(true) != VE_OK)
			return;
		for (sLONG t = 1; t <= data.CountTables(); ++t)
			(void)ReadTable(data, t);
	};
	for (size_t cut = 97; cut < whole.size(); cut += 97)
		readAll(std::vector<char>(whole.begin(), whole.begin() + long(cut)));
	for (int round = 0; round < 200; ++round) {
		std::vector<char> damaged = whole;
		// Two of the three may hit the same byte, or write the value already there; a round can
		// then damage less, which does no harm.
		for (int flip = 0; flip < 3; ++flip)
			damaged[random() % damaged.size()] = char(random());
		readAll(damaged);
	}
	// The last round left its damaged bytes in the file, so the whole ones are written back before
	// the final check.
	readAll(whole);
	LegacyQzData data(path);
	ASSERT_EQ(data.Open(false), VE_OK);
	EXPECT_EQ(ReadTable(data, 1).fPresent, 40u);
}

TEST_F(LegacyDataReader, QzappLegacyDumpPrintsTheSameForBothOrders)
{
	auto dump = [](const std::string& inPath, int& outStatus) {
		std::string output;
		qztest::UseProcessFolderHomeWhereUnset();
		FILE* pipe = ::popen((std::string(QZ_QZAPP_PATH) + " legacy-dump '" + inPath + "' 2>/dev/null").c_str(), "r");
		char buffer[4096];
		for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
			output.append(buffer, n);
		int status = pipe ? ::pclose(pipe) : -1;
		// An exit gives its own code, a signal 128 plus its number: signal 11 gives 139, which
		// neither check below takes for its result.
		outStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		return output;
	};
	int status = -1;
	const std::string little = dump(Write("little", "--segments 2 --slots 5 --bad-check 3", "Little.QzD"), status);
	EXPECT_EQ(status, 0);
	const std::string big = dump(Write("big", "--segments 2 --slots 5 --bad-check 3", "Big.QzD"), status);
	EXPECT_EQ(status, 0);
	// The two files have different names, so the dump can be equal only if it shows neither name
	// nor byte order.
	EXPECT_EQ(little, big);
	EXPECT_NE(little.find("{\"table\":1,\"slots\":5,\"sequence\":1005}"), std::string::npos) << little;
	// The data is in hexadecimal: 72 65 63 30 is "rec0", followed by four zero bytes of padding.
	EXPECT_NE(little.find("{\"table\":1,\"record\":1,\"data\":\"7265633000000000\"}"), std::string::npos) << little;
	// Slot 3 is record 4. The 1005 here is an error code and only by chance equals the sequence
	// number above. A refused record leaves the exit status at 0.
	EXPECT_NE(little.find("{\"table\":1,\"record\":4,\"error\":1005}"), std::string::npos) << little;
	(void)dump(Write("little", "--signature 01020304", "Not.QzD"), status);
	EXPECT_EQ(status, 1);
}
