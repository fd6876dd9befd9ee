// The folder archive: trees packed and unpacked byte for byte through every layer setting,
// part files cut at the part size and checked when read back, and archives whose names would
// lead out of the destination, through a link, or whose header is not one of ours.

#include "backup/archive/VCompressStream.h"
#include "resources/VFolderArchive.h"
#include "platform/base/VProgressIndicator.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& inPath, const std::string& inBytes)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath, std::ios::binary) << inBytes;
}

std::string Noise(size_t inCount, unsigned inSeed)
{
	std::mt19937 random(inSeed);
	std::string bytes(inCount, '\0');
	for (char& byte : bytes)
		byte = char(random());
	return bytes;
}

// Every regular file below the folder, by its path relative to it.
std::map<std::string, std::string> Tree(const fs::path& inFolder)
{
	std::map<std::string, std::string> files;
	if (!fs::exists(inFolder))
		return files;
	for (const auto& entry : fs::recursive_directory_iterator(inFolder))
		if (entry.is_regular_file() && !entry.is_symlink())
			files[fs::relative(entry.path(), inFolder).generic_string()] = Contents(entry.path());
	return files;
}

// An archive written entry by entry as a peer could: any names, with the data of each.
void WriteRawArchive(const std::string& inPath, sLONG inVersion, const std::vector<std::pair<std::string, std::string>>& inEntries)
{
	VFileStreamCutter cutter(inPath, 0);
	{
		VCompressStream header(&cutter, true, 2, true);
		ASSERT_EQ(header.OpenWriting(), VE_OK);
		(void)header.PutLong(sLONG(kFolderArchiveMagic));
		(void)header.PutLong(inVersion);
		(void)header.PutByte(1);
		(void)header.PutLong(0);
		(void)header.PutLong(0);
		(void)header.PutLong(sLONG(inEntries.size()));
		for (const auto& [name, data] : inEntries) {
			VString text;
			text.FromUTF8(name);
			ASSERT_EQ(WriteStreamString(text, header), VE_OK);
			(void)header.PutLong(sLONG(kFolderArchiveEntryMarker));
			(void)header.PutLong(sLONG(kFolderArchiveEntryMarker));
			(void)header.PutLong(sLONG(data.size()));
			(void)header.PutLong(0);
		}
		ASSERT_EQ(header.CloseWriting(), VE_OK);
	}
	VCompressStream data(&cutter, true, 2, true);
	ASSERT_EQ(data.OpenWriting(), VE_OK);
	for (const auto& [name, bytes] : inEntries) {
		(void)data.PutLong(sLONG(kFolderArchiveForkMarker));
		(void)data.PutData(bytes.data(), bytes.size());
	}
	ASSERT_EQ(data.CloseWriting(), VE_OK);
}

class FolderArchive : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSource = fFolder.GetPath() / "Resources";
		Write(fSource / "a.txt", "alpha");
		Write(fSource / "sub" / "deep" / "b.bin", Noise(200000, 1));
		Write(fSource / "sub" / "empty", "");
		Write(fSource / "sub" / ".DS_Store", "finder");
	}

	std::map<std::string, std::string> Expected() const
	{
		std::map<std::string, std::string> expected = Tree(fSource);
		expected.erase("sub/.DS_Store");
		return expected;
	}

	VError Pack(const std::string& inArchive, uLONG inPartSize = 0, sLONG inMethod = 2, sLONG inRedundancy = 0, sLONG inInterlacing = 0)
	{
		VFileFolderStream stream;
		EXPECT_EQ(stream.AddFolder(fSource.string()), VE_OK);
		stream.SetBaseFolder(fSource.string());
		EXPECT_EQ(stream.SetDestinationFile(inArchive), VE_OK);
		stream.SetCompression(inMethod, true);
		stream.SetRedundancy(inRedundancy);
		stream.SetInterlacing(inInterlacing);
		stream.SetPartSize(inPartSize);
		VError err = stream.Proceed();
		fArchivePath = stream.GetArchivePath();
		fNames = stream.GetEntryNames();
		return err;
	}

	VError Unpack(const std::string& inArchive, const fs::path& inDestination, bool inStrict = false)
	{
		VFileFolderUnStream unstream;
		if (VError err = unstream.SetArchivePath(inArchive, false); err != VE_OK)
			return err;
		EXPECT_EQ(unstream.SetDestinationFolder(inDestination.string()), VE_OK);
		VError err = unstream.Proceed(inStrict);
		fSkipped = unstream.GetSkippedCount();
		return err;
	}

	qztest::TempFolder fFolder{ "qz-folder-archive" };
	fs::path fSource;
	std::string fArchivePath;
	std::vector<std::string> fNames;
	sLONG fSkipped = 0;
};

} // namespace

// Each setting of the layers gives back the tree byte for byte, ".DS_Store" left out, the
// names relative to the base folder.
TEST_F(FolderArchive, TreesComeBackByteForByte)
{
	const struct {
		sLONG fMethod;
		sLONG fRedundancy;
		sLONG fInterlacing;
	} settings[] = { { 2, 0, 0 }, { 1, 0, 0 }, { 2, 8, 0 }, { 1, 4, 3 } };
	int run = 0;
	for (const auto& setting : settings) {
		std::string archive = fFolder.Path("out" + std::to_string(run) + "/Resources.qzarchive");
		fs::path destination = fFolder.GetPath() / ("copy" + std::to_string(run++));
		ASSERT_EQ(Pack(archive, 0, setting.fMethod, setting.fRedundancy, setting.fInterlacing), VE_OK) << run;
		EXPECT_EQ(fArchivePath, "") << "one part: the archive keeps its own name";
		EXPECT_EQ(Contents(archive).substr(0, 4), std::string("CSFV")) << "'VFSC' in this machine's order";
		ASSERT_EQ(Unpack(archive, destination, true), VE_OK) << run;
		EXPECT_EQ(Tree(destination), Expected()) << run;
	}
	std::vector<std::string> names = fNames;
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "./a.txt", "./sub/deep/b.bin", "./sub/empty" }));
	// A method the format does not know is refused before anything is written.
	EXPECT_EQ(Pack(fFolder.Path("bad/x.qzarchive"), 0, 3), VE_UNIMPLEMENTED);
	EXPECT_FALSE(fs::exists(fFolder.Path("bad/x.qzarchive")));
}

// Past the part size the archive is cut: every part but the last exactly the part size, each
// with 'VFSC', the archive's id and its number; read back through its first part's name.
// A part of another archive, or out of its place, stops the reading.
TEST_F(FolderArchive, PartsAreCutAndCheckedInOrder)
{
	const uLONG part = 16384;
	std::string archive = fFolder.Path("parts/Resources.qzarchive");
	ASSERT_EQ(Pack(archive, part, 2), VE_OK);
	EXPECT_EQ(fArchivePath, fFolder.Path("parts/Resources.part001.qzarchive"));
	EXPECT_FALSE(fs::exists(archive));
	std::vector<fs::path> parts;
	for (int n = 1; fs::exists(fFolder.Path("parts/Resources.part00" + std::to_string(n) + ".qzarchive")); ++n)
		parts.push_back(fFolder.Path("parts/Resources.part00" + std::to_string(n) + ".qzarchive"));
	ASSERT_GE(parts.size(), 3u) << "200 KB of noise in 16 KB parts";
	std::string id;
	for (size_t i = 0; i < parts.size(); ++i) {
		std::string bytes = Contents(parts[i]);
		if (i + 1 < parts.size()) {
			EXPECT_EQ(bytes.size(), part) << i;
		}
		EXPECT_EQ(bytes.substr(0, 4), std::string("CSFV")) << i;
		uLONG number = 0;
		std::memcpy(&number, bytes.data() + 8, 4);
		EXPECT_EQ(number, uLONG(i + 1));
		if (i == 0) {
			id = bytes.substr(4, 4);
		}
		EXPECT_EQ(bytes.substr(4, 4), id) << "one id in every part";
	}
	ASSERT_EQ(Unpack(archive, fFolder.GetPath() / "whole", true), VE_OK);
	EXPECT_EQ(Tree(fFolder.GetPath() / "whole"), Expected());

	// Part 2 of another archive, then part 3 where part 2 belongs.
	std::string other = fFolder.Path("other/Resources.qzarchive");
	ASSERT_EQ(Pack(other, part, 2), VE_OK);
	const struct {
		const char* fWhat;
		fs::path fReplacement;
	} faults[] = {
		{ "another archive's part", fFolder.Path("other/Resources.part002.qzarchive") },
		{ "a part out of its place", parts[2] },
	};
	for (const auto& fault : faults) {
		fs::path damaged = fFolder.GetPath() / "damaged";
		fs::remove_all(damaged);
		fs::create_directories(damaged);
		for (size_t i = 0; i < parts.size(); ++i)
			fs::copy_file(i == 1 ? fault.fReplacement : parts[i], damaged / parts[i].filename());
		fs::path out = fFolder.GetPath() / "damaged-out";
		fs::remove_all(out);
		EXPECT_NE(Unpack((damaged / "Resources.qzarchive").string(), out, true), VE_OK) << fault.fWhat;
		EXPECT_FALSE(fs::exists(out / "sub" / "deep" / "b.bin") && Contents(out / "sub" / "deep" / "b.bin") == Expected()["sub/deep/b.bin"]) << fault.fWhat;
	}
}

// Names from an archive write only below the destination: "..", absolute names, empty
// steps and a way through a link are read past, and the entries after them still land.
TEST_F(FolderArchive, NamesNeverLeaveTheDestination)
{
	fs::path destination = fFolder.GetPath() / "dest";
	fs::path outside = fFolder.GetPath() / "outside";
	fs::create_directories(destination);
	fs::create_directories(outside);
	fs::create_directory_symlink(outside, destination / "link");
	std::string archive = fFolder.Path("hostile.qzarchive");
	WriteRawArchive(archive, 2, {
		{ "../x", "up" },
		{ "./../y", "up again" },
		{ "./a/../../z", "through a step" },
		{ fFolder.Path("outside/abs"), "absolute" },
		{ "./link/through", "through a link" },
		{ "./a//b", "empty step" },
		{ "./good/file.txt", "kept" },
		{ "./marked::StructFile::", "marked" },
	});
	ASSERT_EQ(Unpack(archive, destination, false), VE_OK);
	EXPECT_TRUE(Tree(outside).empty()) << "nothing outside";
	EXPECT_FALSE(fs::exists(fFolder.GetPath() / "x"));
	EXPECT_FALSE(fs::exists(fFolder.GetPath() / "y"));
	EXPECT_FALSE(fs::exists(fFolder.GetPath() / "z"));
	std::map<std::string, std::string> expected = { { "good/file.txt", "kept" }, { "marked", "marked" } };
	EXPECT_EQ(Tree(destination), expected);
	EXPECT_EQ(fSkipped, 6);
	// Strict, an entry whose file cannot be made (here through the link) fails the extraction;
	// a name that is not plain is read past in either mode.
	fs::path strict = fFolder.GetPath() / "strict";
	fs::create_directories(strict);
	fs::create_directory_symlink(outside, strict / "link");
	EXPECT_EQ(Unpack(archive, strict, true), VE_STREAM_CANNOT_WRITE);
	EXPECT_TRUE(Tree(outside).empty());
}

// A header of another version, or not a folder archive, fails before anything is written; a
// cancel at the first progress call writes nothing.
// The progress the system hands to archives stops them once its indicator is interrupted.
TEST_F(FolderArchive, AnInterruptedIndicatorStopsTheArchive)
{
	ASSERT_EQ(Pack(fFolder.Path("tree.qzarchive")), VE_OK);
	for (bool interrupted : { false, true }) {
		VRefPtr<VProgressIndicator> indicator(new VProgressIndicator, false);
		VProgressIndicator& progress = *indicator;
		progress.BeginSession(10, VString("unpacking"));
		if (interrupted)
			progress.UserAbort();
		fs::path destination = fFolder.GetPath() / (interrupted ? "stopped" : "whole");
		VFileFolderUnStream unstream;
		ASSERT_EQ(unstream.SetArchivePath(fFolder.Path("tree.qzarchive"), false), VE_OK);
		ASSERT_EQ(unstream.SetDestinationFolder(destination.string()), VE_OK);
		unstream.SetProgressCallback(FolderArchiveProgress(&progress));
		EXPECT_EQ(unstream.Proceed(false), interrupted ? VE_USER_ABORT : VE_OK) << interrupted;
		if (interrupted) {
			EXPECT_TRUE(Tree(destination).empty());
		} else {
			EXPECT_EQ(Tree(destination), Expected());
		}

		VFileFolderStream stream;
		ASSERT_EQ(stream.AddFolder(fSource.string()), VE_OK);
		std::string archive = fFolder.Path(interrupted ? "stopped.qzarchive" : "again.qzarchive");
		ASSERT_EQ(stream.SetDestinationFile(archive), VE_OK);
		stream.SetProgressCallback(FolderArchiveProgress(&progress));
		EXPECT_EQ(stream.Proceed(), interrupted ? VE_USER_ABORT : VE_OK) << interrupted;
		EXPECT_EQ(fs::exists(archive), !interrupted);
	}
	bool cancel = false;
	FolderArchiveProgress(nullptr)(1, 0, 0, cancel);
	EXPECT_FALSE(cancel) << "a running task without an indicator goes on";
}

TEST_F(FolderArchive, ForeignArchivesAndCancelsWriteNothing)
{
	std::string archive = fFolder.Path("v3.qzarchive");
	WriteRawArchive(archive, 3, { { "./file", "data" } });
	EXPECT_EQ(Unpack(archive, fFolder.GetPath() / "v3"), VE_UNEXPECTED_ARCHIVE_DATA);
	EXPECT_TRUE(Tree(fFolder.GetPath() / "v3").empty());

	Write(fFolder.GetPath() / "junk.qzarchive", std::string("VFSC") + Noise(100, 2));
	EXPECT_NE(Unpack(fFolder.Path("junk.qzarchive"), fFolder.GetPath() / "junk"), VE_OK);
	EXPECT_TRUE(Tree(fFolder.GetPath() / "junk").empty());

	VFileFolderStream stream;
	ASSERT_EQ(stream.AddFolder(fSource.string()), VE_OK);
	ASSERT_EQ(stream.SetDestinationFile(fFolder.Path("cancelled/x.qzarchive")), VE_OK);
	stream.SetProgressCallback([](sLONG, uLONG8, uLONG8, bool& ioCancel) { ioCancel = true; });
	EXPECT_EQ(stream.Proceed(), VE_USER_ABORT);
	EXPECT_FALSE(fs::exists(fFolder.Path("cancelled/x.qzarchive")));
}
