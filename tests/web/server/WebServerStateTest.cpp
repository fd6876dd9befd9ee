// The web server's small state functions without an application: the banner and the server
// information the component sends, the page cache's figures and the process counts.

#include "platform/wire/http/IHTTPServerComponent.h"
#include "support/TempFolder.h"
#include "web/server/VWebServer.h"
#include "web/server/WebServerState.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;

namespace {

// Calls the state functions directly and compares what they return with figures the tests work out
// themselves. No server is started here, but the HTTP component and its page cache are used as
// they are, and they are shared by the whole process. The cache is therefore emptied before and
// after it is measured.
TEST(WebServerState, BannerAndServerInformationCarryTheVersionInHexadecimal)
{
	const sLONG v = GetProgramVersionNumber();
	// The low 16 bits hold the fields: two hexadecimal digits, then one, then one. A version of
	// 0x1234 gives "12.3.4".
	const VString fields = VString::Printf("%X.%X.%X", unsigned((v >> 8) & 0xFF), unsigned((v >> 4) & 0xF), unsigned(v & 0xF));
	VString banner, bare;
	GetServerBanner(banner, false);
	GetServerBanner(bare, true);
	EXPECT_EQ(bare.ToUTF8(), "Qz/" + fields.ToUTF8());
	EXPECT_EQ(banner.ToUTF8(), "Server: " + bare.ToUTF8());
	// Hands the text to the component, so it must come before the text is read back from there.
	SetHTTPServerInformation();
	VString server;
	GetHTTPServerComponent()->GetServerText(server);
	EXPECT_EQ(server.ToUTF8(), bare.ToUTF8());
}

TEST(WebServerState, LocalURLNamesThePortUnless80)
{
	EXPECT_EQ(MakeLocalWebServerURL(80), "http://127.0.0.1/");
	EXPECT_EQ(MakeLocalWebServerURL(8080), "http://127.0.0.1:8080/");
}

TEST(WebServerState, CacheFiguresAndProcessCounts)
{
	IHTTPCacheManager* cache = GetHTTPServerComponent()->GetCacheManager();
	ASSERT_TRUE(cache);
	cache->Clear();
	EXPECT_EQ(GetWebCacheSize(), 0);
	EXPECT_EQ(GetWebCacheEntryCount(), 0);
	ASSERT_TRUE(cache->AddData(VString("/a.html"), VString("hostX"), std::string(100, 'a'), VString("text/html")));
	ASSERT_TRUE(cache->AddData(VString("/b.html"), VString("hostX"), std::string(50, 'b'), VString("text/html")));
	// The size counts the bytes of the page bodies, 100 + 50.
	EXPECT_EQ(GetWebCacheSize(), 150);
	EXPECT_EQ(GetWebCacheEntryCount(), 2);
	std::vector<VString> urls;
	std::vector<sLONG> hits;
	// Fills both lists in step and returns the total size, not the number of pages.
	EXPECT_EQ(cache->GetPageList(urls, hits), 150);
	ASSERT_EQ(urls.size(), 2u);
	EXPECT_EQ(urls[0].ToUTF8(), "/a.html");
	EXPECT_EQ(hits.size(), 2u);
	cache->Clear();

	sLONG current = -1, highest = -1;
	// Both outputs may be null, and the count is still returned.
	EXPECT_EQ(GetWebProcessCounts(nullptr, nullptr), 0);
	EXPECT_EQ(GetWebProcessCounts(&current, &highest), CountWebProcesses());
	EXPECT_EQ(current, CountWebProcesses());
	EXPECT_GE(highest, current);
}

// A missing web folder is made at start; one that exists is left as it is, even empty.
TEST(WebServerState, DefaultIndexPageOnlyInAFolderMadeNow)
{
	qztest::TempFolder folder{ "qz-web-index" };
	// Neither folder of this path exists yet, so the missing parent has to be made as well.
	const std::string made = folder.Path("made/Web");
	VWebServer::CreateDefaultIndexPage(made, VString("index.html"));
	EXPECT_TRUE(std::filesystem::is_directory(made));
	std::filesystem::create_directories(folder.Path("kept"));
	VWebServer::CreateDefaultIndexPage(folder.Path("kept"), VString("index.html"));
	EXPECT_TRUE(std::filesystem::is_empty(folder.Path("kept")));
	// A page name that leads out of the web folder is refused before anything is made, so even the
	// folder itself must be missing afterwards.
	VWebServer::CreateDefaultIndexPage(folder.Path("escape"), VString("../index.html"));
	EXPECT_FALSE(std::filesystem::exists(folder.Path("escape")));
}

} // namespace
