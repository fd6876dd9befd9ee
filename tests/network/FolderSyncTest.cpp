// A client's copy of the server's Resources folder over a real connection: a tree of 200
// files arrives whole, a change brings only its item's archive and the description, an item
// removed on the server goes from the copy; downloads reach only files of the folder itself.

#include "ServerFixture.h"

#include "network/client/VSpecialFolderSync.h"
#include "network/server/VSpecialFolderRequests.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& inPath, const std::string& inBytes)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath, std::ios::binary) << inBytes;
}

std::map<std::string, std::string> Tree(const fs::path& inFolder, const fs::path& inSkip = {})
{
	std::map<std::string, std::string> files;
	for (auto it = fs::recursive_directory_iterator(inFolder); it != fs::recursive_directory_iterator(); ++it) {
		if (!inSkip.empty() && it->path() == inSkip) {
			it.disable_recursion_pending();
			continue;
		}
		std::string relative = fs::relative(it->path(), inFolder).generic_string();
		if (it->is_directory()) {
			files[relative + "/"] = "";
		} else {
			std::ifstream file(it->path(), std::ios::binary);
			files[relative] = std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		}
	}
	return files;
}

class FolderSync : public ServerSession {
protected:
	void SetUp() override
	{
		ServerSession::SetUp();
		fResources = fFolder.GetPath() / "Resources";
		for (int i = 0; i < 200; ++i)
			Write(fResources / (i % 2 ? "Images" : "Texts") / ("f" + std::to_string(i)), std::string(size_t(i * 37), char('a' + i % 26)));
		Write(fResources / "logo.png", "logo");
		fs::create_directories(fResources / "Images" / "Empty");
		fFolders.SetFolder(kFolderKindResources, fResources.string());
		fFolders.SetFolder(kFolderKindResourcesCache, (fResources / "Cache").string());
		fServer->SetSpecialFolders(&fFolders);
		VValueBag answer;
		ASSERT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other"), fSession, answer), 0);
	}
	void TearDown() override
	{
		fSession.reset();
		fServer->Stop();
		fServer->SetSpecialFolders(nullptr);
		ServerSession::TearDown();
	}
	int16_t Sync(VFolderSyncResult& outResult)
	{
		return SyncSpecialFolder(*fSession, kFolderKindResources, fFolder.Path("copy"), fFolder.Path("copy-cache"), outResult);
	}
	// The raw download: its status, and the bytes that came.
	int16_t Download(const std::string& inName, std::string& outBytes)
	{
		std::string path = fFolder.Path("download");
		int16_t code = DownloadFork(*fSession, kFolderKindResources, inName, false, path, VTime());
		std::ifstream file(path, std::ios::binary);
		outBytes.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		fs::remove(path);
		return code;
	}

	fs::path fResources;
	VSpecialFolders fFolders;
	std::unique_ptr<VQzServerSession> fSession;
};

} // namespace

TEST_F(FolderSync, TheCopyFollowsTheServersFolder)
{
	VFolderSyncResult result;
	ASSERT_EQ(Sync(result), 0);
	EXPECT_EQ(Tree(fFolder.Path("copy")), Tree(fResources, fResources / "Cache"));
	EXPECT_EQ(result.fExtracted.size(), 3u);

	// Unchanged: nothing travels.
	ASSERT_EQ(Sync(result), 0);
	EXPECT_TRUE(result.fDownloaded.empty());
	EXPECT_TRUE(result.fExtracted.empty());

	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	Write(fResources / "Texts" / "f10", "changed");
	ASSERT_EQ(Sync(result), 0);
	EXPECT_EQ(result.fDownloaded, (std::vector<std::string>{ "Cache.xml", "Texts.qzarchive" }));
	EXPECT_EQ(result.fExtracted, std::vector<std::string>{ "Texts" });
	EXPECT_EQ(Tree(fFolder.Path("copy")), Tree(fResources, fResources / "Cache"));

	fs::remove(fResources / "logo.png");
	ASSERT_EQ(Sync(result), 0);
	EXPECT_EQ(result.fRemoved, std::vector<std::string>{ "logo.png" });
	EXPECT_EQ(Tree(fFolder.Path("copy")), Tree(fResources, fResources / "Cache"));
}

// A download names a file of the folder itself: a way up, an absolute path, a step into a
// sub-folder and a link inside the folder are refused, and the next request is served.
TEST_F(FolderSync, DownloadsStayInTheirFolder)
{
	fs::create_symlink("/etc/passwd", fResources / "link");
	std::string bytes;
	ASSERT_EQ(Download("logo.png", bytes), 0);
	EXPECT_EQ(bytes, "logo");
	for (const char* name : { "../../etc/passwd", "/etc/passwd", "Texts/f0", "link", "..", "" }) {
		EXPECT_NE(Download(name, bytes), 0) << name;
		EXPECT_TRUE(bytes.empty()) << name;
		RemoteFileMap files;
		EXPECT_EQ(ListRemoteFolder(*fSession, kFolderKindResources, files), 0) << "served after " << name;
		EXPECT_EQ(files.count("logo.png"), 1u);
		EXPECT_EQ(files.count("link"), 0u) << "links are not listed";
	}
}

// Each file request does what it says inside its folder, and every path that would leave it
// (a way up, an absolute path, a link inside the folder to a folder outside, the link itself)
// or a new name with a separator gives 650 and touches nothing.
TEST_F(FolderSync, FileRequestsActOnlyInsideTheirFolder)
{
	const int32_t kind = kFolderKindResources;
	std::string big(300 * 1024 + 17, '\0');
	for (size_t i = 0; i < big.size(); ++i)
		big[i] = char((i * 7919) >> 3);
	Write(fFolder.GetPath() / "big.bin", big);
	ASSERT_EQ(UploadFile(*fSession, kind, "up/big.bin", fFolder.Path("big.bin"), 64 * 1024), VE_OK);
	std::string bytes;
	EXPECT_NE(Download("up/big.bin", bytes), 0) << "a download names a file of the folder itself";
	ASSERT_EQ(ReadRemoteFile(*fSession, kind, "up/big.bin", bytes), VE_OK);
	EXPECT_TRUE(bytes == big) << "uploaded in 64 KiB chunks, read back whole";

	ASSERT_EQ(WriteRemoteFile(*fSession, kind, "notes/a.txt", "hello"), VE_OK);
	ASSERT_EQ(ReadRemoteFile(*fSession, kind, "notes/a.txt", bytes), VE_OK);
	EXPECT_EQ(bytes, "hello");
	const struct {
		const char* fWhat;
		std::function<VError()> fRun;
		std::vector<std::string> fThere;
		std::vector<std::string> fGone;
	} steps[] = {
		{ "create", [&] { return CreateRemoteFolder(*fSession, kind, "x/y/z"); }, { "x/y/z" }, {} },
		{ "rename a file", [&] { return RenameRemoteFile(*fSession, kind, "notes/a.txt", "b.txt"); }, { "notes/b.txt" }, { "notes/a.txt" } },
		{ "rename a folder", [&] { return RenameRemoteFolder(*fSession, kind, "x", "w"); }, { "w/y/z" }, { "x" } },
		{ "move a file", [&] { return MoveRemoteFile(*fSession, kind, "notes/b.txt", "w/y", false); }, { "w/y/b.txt" }, { "notes/b.txt" } },
		{ "move a folder", [&] { return MoveRemoteFolder(*fSession, kind, "w/y/z", "notes"); }, { "notes/z" }, { "w/y/z" } },
		{ "delete a file", [&] { return DeleteRemoteFile(*fSession, kind, "w/y/b.txt"); }, { "w/y" }, { "w/y/b.txt" } },
		{ "delete a folder with its contents", [&] { return DeleteRemoteFolder(*fSession, kind, "w", true); }, {}, { "w" } },
	};
	for (const auto& step : steps) {
		EXPECT_EQ(step.fRun(), VE_OK) << step.fWhat;
		for (const std::string& path : step.fThere)
			EXPECT_TRUE(fs::exists(fResources / path)) << step.fWhat << ": " << path;
		for (const std::string& path : step.fGone)
			EXPECT_FALSE(fs::exists(fResources / path)) << step.fWhat << ": " << path;
	}
	EXPECT_EQ(DeleteRemoteFile(*fSession, kind, "missing"), VE_FILE_NOT_FOUND);
	EXPECT_EQ(DeleteRemoteFolder(*fSession, kind, "notes", false), VE_FOLDER_NOT_EMPTY);

	fs::path outside = fFolder.GetPath() / "outside";
	Write(outside / "victim", "safe");
	fs::create_directory_symlink(outside, fResources / "link");
	const std::map<std::string, std::string> before = Tree(outside);
	for (const std::string& path : std::vector<std::string>{ "../outside/victim", fFolder.Path("outside/victim"), "link/victim", "link", "notes/../../outside/victim" }) {
		const std::function<VError()> hostile[] = {
			[&] { return DeleteRemoteFile(*fSession, kind, path); },
			[&] { return DeleteRemoteFolder(*fSession, kind, path, true); },
			[&] { return RenameRemoteFile(*fSession, kind, path, "renamed"); },
			[&] { return RenameRemoteFolder(*fSession, kind, path, "renamed"); },
			[&] { return MoveRemoteFile(*fSession, kind, path, "notes", true); },
			[&] { return MoveRemoteFolder(*fSession, kind, path, "notes"); },
			[&] { return WriteRemoteFile(*fSession, kind, path, "overwritten"); },
			[&] { return UploadFile(*fSession, kind, path, fFolder.Path("big.bin"), 64 * 1024); },
			[&] { return ReadRemoteFile(*fSession, kind, path, bytes); },
			[&] { return CreateRemoteFolder(*fSession, kind, path + "/made"); },
			[&] { return MoveRemoteFile(*fSession, kind, "up/big.bin", path, true); },
		};
		for (size_t i = 0; i < std::size(hostile); ++i)
			EXPECT_EQ(hostile[i](), VE_FOLDER_NOT_FOUND) << path << " #" << i;
		EXPECT_EQ(Tree(outside), before) << path;
	}
	for (const char* name : { "a/b", "..", ".", "" })
		EXPECT_EQ(RenameRemoteFile(*fSession, kind, "up/big.bin", name), VE_FOLDER_NOT_FOUND) << name;
	EXPECT_TRUE(fs::exists(fResources / "up" / "big.bin"));
	EXPECT_TRUE(fs::is_symlink(fResources / "link")) << "the link itself is left too";
}

// The folders a client copies at its opening, each through its own cache on the server: the
// form descriptions, the plug-ins and the components arrive whole, each kind from its own
// folder, and a folder the server empties empties the copy.
TEST_F(FolderSync, EachCachedKindCopiesItsOwnFolder)
{
	const struct {
		int32_t fKind;
		const char* fFolderName;
	} kinds[] = {
		{ kFolderKindForms, "Forms" },
		{ kFolderKindPlugins, "Plugins" },
		{ kFolderKindProgramPlugins, "Program Plugins" },
		{ kFolderKindExtras, "Extras" },
		{ kFolderKindComponents, "Components" },
		{ kFolderKindProgramComponents, "Program Components" },
	};
	for (const auto& kind : kinds) {
		fs::path source = fFolder.GetPath() / "server" / kind.fFolderName;
		Write(source / (std::string(kind.fFolderName) + ".json"), std::string("{\"of\": \"") + kind.fFolderName + "\"}");
		Write(source / "Sub" / "inner.txt", kind.fFolderName);
		fFolders.SetFolder(kind.fKind, source.string());
		fFolders.SetFolder(GetFolderCacheKind(kind.fKind), (source / "Cache").string());
	}
	for (const auto& kind : kinds) {
		fs::path source = fFolder.GetPath() / "server" / kind.fFolderName;
		fs::path copy = fFolder.GetPath() / "client" / kind.fFolderName;
		fs::path cache = fFolder.GetPath() / "client-cache" / kind.fFolderName;
		VFolderSyncResult result;
		ASSERT_EQ(SyncSpecialFolder(*fSession, kind.fKind, copy.string(), cache.string(), result), 0) << kind.fFolderName;
		EXPECT_EQ(Tree(copy), Tree(source, source / "Cache")) << kind.fFolderName;
		EXPECT_EQ(result.fExtracted.size(), 2u) << kind.fFolderName;
		EXPECT_TRUE(fs::exists(cache / "Cache.xml")) << kind.fFolderName;
	}
	fs::path forms = fFolder.GetPath() / "server" / "Forms";
	fs::remove_all(forms / "Sub");
	fs::remove(forms / "Forms.json");
	VFolderSyncResult result;
	ASSERT_EQ(SyncSpecialFolder(*fSession, kFolderKindForms, fFolder.Path("client/Forms"), fFolder.Path("client-cache/Forms"), result), 0);
	EXPECT_TRUE(fs::is_empty(fFolder.GetPath() / "client" / "Forms"));
	EXPECT_EQ(Tree(fFolder.GetPath() / "client" / "Plugins"), Tree(fFolder.GetPath() / "server" / "Plugins", fFolder.GetPath() / "server" / "Plugins" / "Cache")) << "the other kinds keep their copies";
}

// A folder without a cache on the server ("WinQzX") is copied file by file: a local file of
// another size is replaced, a local file the server has not goes, an unchanged one stays.
TEST_F(FolderSync, AFolderWithoutCacheIsCopiedFileByFile)
{
	EXPECT_EQ(GetFolderCacheKind(kFolderKindWindowsExtensions), -1);
	fs::path source = fFolder.GetPath() / "WinQzX";
	Write(source / "a.dll", "aaaa");
	Write(source / "b.dll", "bb");
	fs::create_symlink("/etc/passwd", source / "link");
	fFolders.SetFolder(kFolderKindWindowsExtensions, source.string());
	fs::path copy = fFolder.GetPath() / "copy-win";
	VFolderSyncResult result;
	ASSERT_EQ(SyncSpecialFolder(*fSession, kFolderKindWindowsExtensions, copy.string(), fFolder.Path("unused"), result), 0);
	EXPECT_EQ(Tree(copy), (std::map<std::string, std::string>{ { "a.dll", "aaaa" }, { "b.dll", "bb" } })) << "the link is not copied";
	EXPECT_FALSE(fs::exists(fFolder.GetPath() / "unused"));

	Write(copy / "a.dll", "changed locally");
	Write(copy / "stray.txt", "x");
	ASSERT_EQ(SyncSpecialFolder(*fSession, kFolderKindWindowsExtensions, copy.string(), fFolder.Path("unused"), result), 0);
	EXPECT_EQ(result.fDownloaded, std::vector<std::string>{ "a.dll" });
	EXPECT_EQ(result.fRemoved, std::vector<std::string>{ "stray.txt" });
	EXPECT_EQ(Tree(copy), (std::map<std::string, std::string>{ { "a.dll", "aaaa" }, { "b.dll", "bb" } }));
}

// Each folder kind maps to its cache kind, a cache kind to itself; the others have none.
TEST(FolderCacheKinds, EachFolderHasTheCacheAfterIt)
{
	const std::pair<int32_t, int32_t> rows[] = {
		{ 18, -1 }, { 19, -1 }, { 20, 21 }, { 21, 21 }, { 22, 23 }, { 23, 23 }, { 24, 25 }, { 25, 25 }, { 26, -1 },
		{ 30, 31 }, { 31, 31 }, { 32, 33 }, { 33, 33 }, { 34, -1 }, { 40, 41 }, { 41, 41 }, { 42, -1 }, { 60, 61 }, { 61, 61 }, { -1, -1 },
	};
	for (const auto& [kind, cache] : rows)
		EXPECT_EQ(GetFolderCacheKind(kind), cache) << kind;
}
