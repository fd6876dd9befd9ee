// The server's cache of a folder its clients copy: one archive per top-level item named after
// it, kept while the item's signature holds, rebuilt alone when it changes, removed with its
// item; a description of another version or a stray file is not kept.

#include "resources/VClientServerCache.h"
#include "resources/VFolderArchive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& inPath, const std::string& inBytes)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath, std::ios::binary) << inBytes;
}

class FolderCache : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSource = fFolder.GetPath() / "Resources";
		fCache = fSource / "Cache";
		Write(fSource / "Logo.png", "png");
		Write(fSource / "Logo.jpg", "jpg");
		Write(fSource / ".config", "dots");
		Write(fSource / "Images" / "deep" / "a.bin", "a");
		Write(fSource / "Texts" / "t.txt", "t");
		fs::create_directories(fSource / "Images" / "Empty");
	}

	bool Build() { return BuildFolderCache(fSource.string(), fCache.string(), true); }

	VCacheEntries Entries()
	{
		VCacheEntries entries;
		std::unique_ptr<VClientServerCache> cache = OpenFolderCache(fCache.string());
		if (cache)
			cache->ReadEntries(entries, true);
		return entries;
	}

	std::map<std::string, std::string> ArchiveOf()
	{
		VCacheEntries entries = Entries();
		std::map<std::string, std::string> archives;
		for (size_t i = 0; i < entries.size(); ++i)
			archives[entries.fNames[i]] = entries.fArchives[i];
		return archives;
	}

	fs::file_time_type WrittenAt(const std::string& inArchive) { return fs::last_write_time(fCache / inArchive); }

	qztest::TempFolder fFolder{ "qz-folder-cache" };
	fs::path fSource;
	fs::path fCache;
};

} // namespace

TEST_F(FolderCache, EachItemHasItsArchive)
{
	ASSERT_TRUE(Build());
	const std::map<std::string, std::string> expected = {
		{ ".config", "config.qzarchive" },
		{ "Images", "Images.qzarchive" },
		{ "Logo.jpg", "Logo_1.qzarchive" },
		{ "Logo.png", "Logo.qzarchive" },
		{ "Texts", "Texts.qzarchive" },
	};
	EXPECT_EQ(ArchiveOf(), expected) << "the cache folder itself is no item; the later name gets _1";
	VCacheEntries entries = Entries();
	ASSERT_EQ(entries.fFolders.size(), 1u);
	EXPECT_EQ(entries.fFolders[0].GetPath(), "/Images/Empty");
	for (size_t i = 0; i < entries.size(); ++i)
		EXPECT_EQ(entries.fTypes[i], fs::is_directory(fSource / entries.fNames[i]) ? "Folder" : "File") << entries.fNames[i];

	// An archive unpacks to its item, named below the folder.
	VFileFolderUnStream unstream;
	ASSERT_EQ(unstream.SetArchivePath((fCache / "Images.qzarchive").string(), true), VE_OK);
	ASSERT_EQ(unstream.SetDestinationFolder(fFolder.Path("out")), VE_OK);
	ASSERT_EQ(unstream.Proceed(true), VE_OK);
	std::ifstream file(fFolder.Path("out/Images/deep/a.bin"));
	EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), "a");
}

// A rebuild rewrites only the archive of the item that changed (deep inside it counts), drops
// the archive of an item gone and a file no entry names.
TEST_F(FolderCache, OnlyChangedItemsArePackedAgain)
{
	ASSERT_TRUE(Build());
	std::map<std::string, fs::file_time_type> before;
	for (const auto& [name, archive] : ArchiveOf())
		before[archive] = WrittenAt(archive);
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	Write(fSource / "Images" / "deep" / "a.bin", "changed deep inside");
	fs::remove_all(fSource / "Texts");
	Write(fCache / "stray.qzarchive", "nobody's");
	ASSERT_TRUE(Build());
	std::map<std::string, std::string> archives = ArchiveOf();
	EXPECT_EQ(archives.count("Texts"), 0u);
	EXPECT_FALSE(fs::exists(fCache / "Texts.qzarchive"));
	EXPECT_FALSE(fs::exists(fCache / "stray.qzarchive"));
	for (const auto& [name, archive] : archives) {
		if (name == "Images")
			EXPECT_NE(WrittenAt(archive), before[archive]) << "rebuilt";
		else
			EXPECT_EQ(WrittenAt(archive), before[archive]) << name << " kept";
	}
	EXPECT_EQ(archives["Images"], "Images.qzarchive") << "its archive keeps its name";
}

// A description of another version is deleted and the cache rebuilt whole; an empty source
// empties the cache.
TEST_F(FolderCache, ADescriptionOfAnotherVersionIsNotUsed)
{
	ASSERT_TRUE(Build());
	std::string text;
	{
		std::ifstream file(fCache / kCacheDescriptionName);
		text.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	}
	size_t at = text.find(">11<");
	ASSERT_NE(at, std::string::npos) << text;
	text.replace(at, 4, ">10<");
	Write(fCache / kCacheDescriptionName, text);
	EXPECT_EQ(OpenFolderCache(fCache.string()), nullptr);
	EXPECT_FALSE(fs::exists(fCache / kCacheDescriptionName)) << "deleted";
	ASSERT_TRUE(Build());
	EXPECT_EQ(ArchiveOf().size(), 5u);

	for (const auto& entry : fs::directory_iterator(fSource))
		if (entry.path() != fCache)
			fs::remove_all(entry.path());
	ASSERT_TRUE(Build());
	EXPECT_TRUE(fs::is_empty(fCache));
}
