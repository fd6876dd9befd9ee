// The archive's catalogue, writer and reader on files: what the writer records, the layout of
// a plain archive, segment files, and extraction that keeps hostile names and lengths out.

#include "backup/archive/ArchiveFormat.h"
#include "backup/archive/VArchiveCutter.h"
#include "backup/archive/VArchiveStreamWrapper.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFolder.h"
#include "platform/base/VPtrStream.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ulmo;

namespace archive_catalog {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& inPath, const std::string& inBytes)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath, std::ios::binary) << inBytes;
}

VFilePath Folder(const fs::path& inPath)
{
	return VFilePath(VString((inPath.string() + "/").c_str()));
}

VRefPtr<VFile> File(const fs::path& inPath)
{
	return VRefPtr<VFile>(new VFile(VString(inPath.string().c_str())), false);
}

struct Settings {
	sLONG fCompression = 0;
	sLONG fRedundancy = 0;
	sLONG fInterlacing = 0;
	sLONG8 fSegment = 0;
};

VError WriteArchive(const fs::path& inArchive, const fs::path& inBase, const std::vector<fs::path>& inItems, const Settings& inSettings = {})
{
	VArchiveStreamWrapper writer;
	VRefPtr<VFile> archive = File(inArchive);
	writer.SetArchiveFile(archive.Get());
	writer.SetBasePath(Folder(inBase));
	writer.SetCompression(inSettings.fCompression);
	writer.SetRedundancy(inSettings.fRedundancy);
	writer.SetInterlacing(inSettings.fInterlacing);
	writer.SetSegmentSize(inSettings.fSegment);
	for (const fs::path& item : inItems) {
		VError err;
		if (fs::is_directory(item)) {
			VRefPtr<VFolder> folder(new VFolder(Folder(item)), false);
			err = writer.AddFolder(*folder, VString());
		} else {
			err = writer.AddFile(File(item).Get(), VString());
		}
		if (err != VE_OK)
			return err;
	}
	return writer.Proceed();
}

VError ExtractArchive(const fs::path& inArchive, const fs::path& inDestination, const std::vector<std::string>& inSkipped = {})
{
	StErrorContextInstaller errors(false);
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive = File(inArchive);
	reader.SetArchiveFile(archive.Get());
	reader.SetDestinationPath(Folder(inDestination));
	VError err = reader.ReadCatalog();
	if (err != VE_OK)
		return err;
	for (const auto& entry : reader.GetCatalogEntries())
		for (const std::string& name : inSkipped)
			if (entry->GetName().ToUTF8() == name)
				entry->SetExtract(false);
	return reader.ExtractFiles();
}

// An archive written byte by byte, as a hostile or damaged one would be: the segment header
// of settings 0, 0, 0, then what the test puts.
class RawArchive {
public:
	RawArchive()
	{
		Long(archive::kSegmentTag);
		Long(0), Long(0), Long(0), Long(1);
	}
	RawArchive& Header(uint64_t inCount)
	{
		Long(archive::kArchiveTag);
		fBytes.push_back(4);
		Long8(inCount);
		return Long(archive::kListTag);
	}
	RawArchive& Entry(const std::string& inText, int64_t inSize)
	{
		Long(archive::kFileTag);
		Long(uint32_t(inText.size()));
		for (char c : inText)
			fBytes.push_back(c), fBytes.push_back(0);
		Long8(uint64_t(inSize)), Long8(0);
		return Long(0), Long(0);
	}
	RawArchive& Data(const std::string& inBytes, int64_t inLength)
	{
		Long(archive::kDataTag);
		Long8(uint64_t(inLength));
		fBytes += inBytes;
		Long(archive::kSecondTag);
		return Long8(0);
	}
	RawArchive& Long(uint32_t inValue)
	{
		fBytes.append(reinterpret_cast<const char*>(&inValue), 4);
		return *this;
	}
	RawArchive& Long8(uint64_t inValue)
	{
		fBytes.append(reinterpret_cast<const char*>(&inValue), 8);
		return *this;
	}
	const std::string& Bytes() const { return fBytes; }

private:
	std::string fBytes;
};

class ArchiveFiles : public ::testing::Test {
protected:
	void SetUp() override
	{
		WriteAll(Source() / "a.txt", "hello");
		std::mt19937 random(1);
		std::string bytes(300000, '\0');
		for (char& c : bytes)
			c = char(random());
		WriteAll(Source() / "sub" / "b.bin", bytes);
	}
	fs::path Source() const { return fFolder.GetPath() / "src"; }
	fs::path Path(const std::string& inName) const { return fFolder.GetPath() / inName; }

	qztest::TempFolder fFolder{ "qz-archive" };
};

TEST_F(ArchiveFiles, PlainArchiveHasTheDocumentedLayout)
{
	fs::remove(Source() / "sub" / "b.bin");
	WriteAll(Source() / "sub" / "b.bin", "xy");
	ASSERT_EQ(WriteArchive(Path("a.QZBK"), Source(), { Source() }), VE_OK);
	const std::string expected = RawArchive().Header(2).Entry("./a.txt::", 5).Entry("./sub/b.bin::", 2).Data("hello", 5).Data("xy", 2).Bytes();
	EXPECT_EQ(ReadAll(Path("a.QZBK")), expected);
}

TEST_F(ArchiveFiles, EveryLayerCombinationGivesTheFilesBack)
{
	int combination = 0;
	for (sLONG compression : { 0, 1, 2 })
		for (sLONG redundancy : { 0, 8, 32 })
			for (sLONG interlacing : { 0, 2, 64 })
				for (sLONG8 segment : { sLONG8(0), sLONG8(100000) }) {
					const fs::path archive = Path("c" + std::to_string(++combination) + ".QZBK");
					const fs::path destination = Path("d" + std::to_string(combination));
					ASSERT_EQ(WriteArchive(archive, Source(), { Source() }, { compression, redundancy, interlacing, segment }), VE_OK);
					ASSERT_EQ(ExtractArchive(archive, destination), VE_OK) << combination;
					EXPECT_EQ(ReadAll(destination / "a.txt"), "hello");
					EXPECT_EQ(ReadAll(destination / "sub" / "b.bin"), ReadAll(Source() / "sub" / "b.bin")) << combination;
					for (int n = 0; segment && fs::exists(archive.string() + (n ? "." + std::to_string(n) : "")); ++n)
						EXPECT_LE(fs::file_size(archive.string() + (n ? "." + std::to_string(n) : "")), uintmax_t(segment));
				}
}

TEST_F(ArchiveFiles, SegmentsAreCutAtTheirSize)
{
	ASSERT_EQ(WriteArchive(Path("whole.QZBK"), Source(), { Source() }), VE_OK);
	const sLONG8 length = sLONG8(fs::file_size(Path("whole.QZBK")));
	ASSERT_EQ(WriteArchive(Path("one.QZBK"), Source(), { Source() }, { 0, 0, 0, length }), VE_OK);
	EXPECT_FALSE(fs::exists(Path("one.QZBK.1")));
	ASSERT_EQ(WriteArchive(Path("two.QZBK"), Source(), { Source() }, { 0, 0, 0, length - 1 }), VE_OK);
	ASSERT_TRUE(fs::exists(Path("two.QZBK.1")));
	EXPECT_EQ(fs::file_size(Path("two.QZBK.1")), 1u);
	EXPECT_EQ(ReadAll(Path("two.QZBK")) + ReadAll(Path("two.QZBK.1")), ReadAll(Path("whole.QZBK")));
	// Many segments, then one of them missing: under a layer, which cannot tell the length
	// left, the read ends with the file's error.
	ASSERT_EQ(WriteArchive(Path("many.QZBK"), Source(), { Source() }, { 0, 8, 0, 50000 }), VE_OK);
	ASSERT_EQ(ExtractArchive(Path("many.QZBK"), Path("m")), VE_OK);
	EXPECT_EQ(ReadAll(Path("m") / "sub" / "b.bin"), ReadAll(Source() / "sub" / "b.bin"));
	fs::remove(Path("many.QZBK.2"));
	EXPECT_EQ(ExtractArchive(Path("many.QZBK"), Path("m2")), VE_FILE_NOT_FOUND);
}

TEST_F(ArchiveFiles, WriterRecordsEachFileOnceAndOnlyBelowItsBase)
{
	VArchiveStreamWrapper writer;
	writer.SetBasePath(Folder(Source()));
	VRefPtr<VFile> a = File(Source() / "a.txt");
	EXPECT_EQ(writer.AddFile(a.Get(), VString()), VE_OK);
	EXPECT_EQ(writer.AddFile(a.Get(), VString("DataFile")), VE_OK);
	EXPECT_TRUE(writer.IsFileAdded(a.Get()));
	WriteAll(Path("outside.txt"), "x");
	StErrorContextInstaller errors(false);
	EXPECT_EQ(writer.AddFile(File(Path("outside.txt")).Get(), true), VE_INDEX_OUT_OF_RANGE);
	EXPECT_EQ(writer.AddFile(File(Source() / "missing").Get(), VString()), VE_FILE_NOT_FOUND);
	EXPECT_EQ(writer.AddFolder(Folder(Source() / "none")), VE_STREAM_CANNOT_FIND_SOURCE);
	// Deep below the base, a file added with its parent is named after that folder.
	WriteAll(Source() / "sub" / "deep" / "x:y" / "c.txt", "c");
	EXPECT_EQ(writer.AddFile(File(Source() / "sub" / "deep" / "x:y" / "c.txt").Get(), true), VE_OK);
	VRefPtr<VFile> archive = File(Path("w.QZBK"));
	writer.SetArchiveFile(archive.Get());
	ASSERT_EQ(writer.Proceed(), VE_OK);
	VArchiveUnStreamWrapper reader;
	reader.SetArchiveFile(archive.Get());
	ASSERT_EQ(reader.ReadCatalog(), VE_OK);
	std::vector<std::string> names;
	for (const auto& entry : reader.GetCatalogEntries())
		names.push_back(entry->GetName().ToUTF8() + "::" + entry->GetAttributes().ToUTF8());
	EXPECT_EQ(names, (std::vector<std::string>{ "./a.txt::", "./x_y/c.txt::" }));
}

TEST_F(ArchiveFiles, OpenFilesAreReadThroughTheirDescriptorFirst)
{
	VRefPtr<VFile> b = File(Source() / "sub" / "b.bin");
	VFileDesc* opened = nullptr;
	ASSERT_EQ(b->Open(FA_READ, &opened), VE_OK);
	std::unique_ptr<VFileDesc> desc(opened);
	ASSERT_EQ(desc->SetPos(1000), VE_OK); // the writer reads from the start all the same
	VArchiveStreamWrapper writer;
	VRefPtr<VFile> archive = File(Path("o.QZBK"));
	writer.SetArchiveFile(archive.Get());
	writer.SetBasePath(Folder(Source()));
	ASSERT_EQ(writer.AddFile(File(Source() / "a.txt").Get(), VString("DataFile")), VE_OK);
	ASSERT_EQ(writer.AddOpenFile(desc.get(), VString("StructFile")), VE_OK);
	EXPECT_TRUE(writer.IsFileAdded(b.Get()));
	ASSERT_EQ(writer.AddFile(b.Get(), VString()), VE_OK); // recorded already: nothing added
	ASSERT_EQ(writer.Proceed(), VE_OK);
	VArchiveUnStreamWrapper reader;
	reader.SetArchiveFile(archive.Get());
	reader.SetDestinationPath(Folder(Path("D")));
	ASSERT_EQ(reader.ReadCatalog(), VE_OK);
	std::vector<std::string> names;
	for (const auto& entry : reader.GetCatalogEntries())
		names.push_back(entry->GetName().ToUTF8() + "::" + entry->GetAttributes().ToUTF8());
	EXPECT_EQ(names, (std::vector<std::string>{ "./sub/b.bin::StructFile", "./a.txt::DataFile" }));
	ASSERT_EQ(reader.ExtractFiles(), VE_OK);
	EXPECT_EQ(ReadAll(Path("D") / "sub" / "b.bin"), ReadAll(Source() / "sub" / "b.bin"));
}

TEST_F(ArchiveFiles, ReaderOfANonArchiveOrAnEmptyOne)
{
	VConstPtrStream other("not an archive", 14);
	VArchiveUnStream reader;
	reader.SetSourceStream(&other);
	ASSERT_EQ(other.OpenReading(), VE_OK);
	EXPECT_EQ(reader.ReadCatalog(), VE_OK);
	EXPECT_TRUE(reader.GetCatalogEntries().empty());
	static std::vector<sLONG> phases;
	phases.clear();
	WriteAll(Path("empty.QZBK"), RawArchive().Header(0).Bytes());
	VArchiveUnStreamWrapper empty;
	VRefPtr<VFile> archive = File(Path("empty.QZBK"));
	empty.SetArchiveFile(archive.Get());
	empty.SetDestinationPath(Folder(Path("e")));
	empty.SetProgressCallback([](sLONG inPhase, uLONG8, uLONG8, bool*) { phases.push_back(inPhase); });
	EXPECT_EQ(empty.Proceed(), VE_OK);
	EXPECT_EQ(phases, (std::vector<sLONG>{ 0, 3 }));
}

TEST_F(ArchiveFiles, ExtractionMapsColonsAndSkipsClearedEntries)
{
	WriteAll(Path("c.QZBK"), RawArchive().Header(2).Entry("./a:b/c.txt::", 3).Entry("./skip.txt::", 2).Data("abc", 3).Data("no", 2).Bytes());
	ASSERT_EQ(ExtractArchive(Path("c.QZBK"), Path("D"), { "./skip.txt" }), VE_OK);
	EXPECT_EQ(ReadAll(Path("D") / "a_b" / "c.txt"), "abc");
	EXPECT_FALSE(fs::exists(Path("D") / "skip.txt"));
}

TEST_F(ArchiveFiles, CancellingStopsTheWriter)
{
	VArchiveStreamWrapper writer;
	VRefPtr<VFile> archive = File(Path("x.QZBK"));
	writer.SetArchiveFile(archive.Get());
	writer.SetBasePath(Folder(Source()));
	ASSERT_EQ(writer.AddFile(File(Source() / "sub" / "b.bin").Get(), VString()), VE_OK);
	writer.SetProgressCallback([](sLONG inPhase, uLONG8 inDone, uLONG8, bool* ioCancel) {
		if (inPhase == 2 && inDone > 0)
			*ioCancel = true;
	});
	EXPECT_EQ(writer.Proceed(), VE_USER_ABORT);
}

// Hostile archives: nothing is written outside the destination and the read ends with an error.
TEST_F(ArchiveFiles, HostileArchivesWriteNothingOutsideTheDestination)
{
	const fs::path outside = Path("outside");
	fs::create_directories(outside);
	struct Case {
		const char* fWhat;
		std::string fBytes;
		VError fError;
	} cases[] = {
		{ "a parent step", RawArchive().Header(1).Entry("../x::", 1).Data("x", 1).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "an absolute name", RawArchive().Header(1).Entry("/etc/x::", 1).Data("x", 1).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "a parent step inside", RawArchive().Header(1).Entry("./a/../../outside/x::", 1).Data("x", 1).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "a NUL", RawArchive().Header(1).Entry(std::string("./a\0b::", 7), 1).Data("x", 1).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "through a link", RawArchive().Header(1).Entry("./l/x::", 1).Data("x", 1).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "a negative length", RawArchive().Header(1).Entry("./n::", 1).Data("", -1).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "a length past the end", RawArchive().Header(1).Entry("./n::", 1).Data("x", int64_t(1) << 62).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
		{ "a text length past the end", RawArchive().Header(1).Long(archive::kFileTag).Long(0x7fffffff).Bytes(), VE_UNEXPECTED_ARCHIVE_DATA },
	};
	int n = 0;
	for (const Case& c : cases) {
		const fs::path destination = Path("D" + std::to_string(++n));
		fs::create_directories(destination);
		fs::create_directory_symlink(outside, destination / "l");
		WriteAll(Path("h.QZBK"), c.fBytes);
		EXPECT_EQ(ExtractArchive(Path("h.QZBK"), destination), c.fError) << c.fWhat;
		EXPECT_TRUE(fs::is_empty(outside)) << c.fWhat;
		EXPECT_FALSE(fs::exists(Path("x"))) << c.fWhat;
	}
	// Far more entries announced than there are: the read fails at the end, without a
	// catalogue sized from the count.
	WriteAll(Path("h.QZBK"), RawArchive().Header(10000).Entry("./a::", 1).Entry("./b::", 1).Bytes());
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive = File(Path("h.QZBK"));
	reader.SetArchiveFile(archive.Get());
	StErrorContextInstaller errors(false);
	EXPECT_NE(reader.ReadCatalog(), VE_OK);
	EXPECT_EQ(reader.GetCatalogEntries().size(), 2u);
}

TEST_F(ArchiveFiles, ShortcutEntryBecomesALinkFileNotALink)
{
	WriteAll(Path("s.QZBK"), RawArchive().Header(2).Entry("./s::{\"winShortcut\":\"/etc\"}", 4).Entry("./s/x::", 1).Data("data", 4).Data("x", 1).Bytes());
	EXPECT_NE(ExtractArchive(Path("s.QZBK"), Path("D")), VE_OK);
	EXPECT_FALSE(fs::is_symlink(Path("D") / "s"));
	EXPECT_NE(ReadAll(Path("D") / "s").find("URL=file:///etc"), std::string::npos);
	EXPECT_FALSE(fs::exists("/etc/x"));
}

TEST(ArchiveCatalogEntry, AttributesNameTheLinkKind)
{
	struct Case {
		const char* fAttributes;
		EArchiveLinkKind fKind;
		const char* fTarget;
	} cases[] = {
		{ "", eArchiveLinkNone, "" },
		{ "DataFile", eArchiveLinkNone, "" },
		{ "{not json", eArchiveLinkNone, "" },
		{ "{\"symLink\":\"../t\",\"alias\":\"/a\"}", eArchiveLinkSymLink, "../t" },
		{ "{\"alias\":\"/a/b\"}", eArchiveLinkAlias, "/a/b" },
		{ "{\"winShortcut\":\"/c/d\"}", eArchiveLinkShortcut, "/c/d" },
		{ "{\"other\":1}", eArchiveLinkNone, "" },
	};
	for (const Case& c : cases) {
		VRefPtr<VArchiveCatalog> entry(new VArchiveCatalog(nullptr, 1, 2, VString("./x"), VString(c.fAttributes), 0, 0), false);
		EXPECT_EQ(entry->GetLinkKind(), c.fKind) << c.fAttributes;
		EXPECT_EQ(entry->GetTotalSize(), 3);
		VString symlink;
		VFilePath path;
		if (c.fKind == eArchiveLinkSymLink) {
			ASSERT_TRUE(entry->GetSymLinkTarget(symlink));
			EXPECT_EQ(symlink.ToUTF8(), c.fTarget);
		}
		EXPECT_EQ(entry->GetAliasTarget(path), c.fKind == eArchiveLinkAlias);
		EXPECT_EQ(entry->GetShortcutTarget(path), c.fKind == eArchiveLinkShortcut);
	}
}

TEST(ArchiveEntryNames, OnlyRelativeNamesBelowTheDestinationAreSafe)
{
	const std::pair<std::string, bool> cases[] = {
		{ "./a.txt", true }, { "./a/b/c", true }, { "./a:b/c.txt", true },
		{ "../x", false }, { "/etc/x", false }, { "./a/../../x", false }, { "./..", false },
		{ "./", false }, { "./a//b", false }, { "./a/", false }, { "./a/./b", false },
		{ std::string("./a\0b", 5), false }, { "a.txt", false },
	};
	for (const auto& [name, safe] : cases)
		EXPECT_EQ(VArchiveUnStream::IsSafeEntryName(name), safe) << name;
}

} // namespace archive_catalog
