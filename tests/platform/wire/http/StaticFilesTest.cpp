// The static handler answers only files of the web folder, however the URL path is written,
// and the page cache keeps what its limits allow.

#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPCacheManager.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "platform/wire/http/VStaticRequestHandler.h"
#include "platform/wire/http/VVirtualHost.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Checks the static file handler and the page cache without a socket: the projects are configured
// but never started, and hand-built requests go straight to their default handler. SetUp puts a
// web folder beside things that must stay out of reach: a secret file, a neighbour folder whose
// name begins like the web folder's, and links inside the web folder that lead to both. Get takes
// the ordinary path, which reads files and fills the cache; HandleRequestAtOnce answers only from
// what that path left there. The component's cache is shared by its projects, so its state
// outlives a test.
class StaticFiles : public ::testing::Test {
protected:
	void SetUp() override
	{
		qztest::WriteFile(fFolder.Path("web/index.html"), "home");
		qztest::WriteFile(fFolder.Path("web/sub/page.txt"), "page");
		qztest::WriteFile(fFolder.Path("web2/neighbour.txt"), "neighbour");
		qztest::WriteFile(fFolder.Path("secret.txt"), "secret");
		fs::create_symlink(fFolder.Path("secret.txt"), fFolder.Path("web/link.txt"));
		// Below this link the last name is an ordinary file, so checking only the end of the path
		// for a link would let /dir/neighbour.txt through.
		fs::create_directory_symlink(fFolder.Path("web2"), fFolder.Path("web/dir"));
		fProject = VRefPtr<IHTTPServerProject>(GetHTTPServerComponent()->NewHTTPServerProject(), false);
		std::string web = fFolder.Path("web");
		fProject->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) {
			ioValues.fWebFolder = web;
			ioValues.fDefaultIndexPage = VString("index.html");
		});
	}

	// The handler's code and body for a request of that method and target.
	std::pair<VError, std::string> Get(const std::string& inTarget, const std::string& inMethod = "GET")
	{
		// The target goes in exactly as written. curl would fold "/../" away before sending, and
		// the handler would never see it.
		auto request = std::make_unique<VHTTPRequest>(inMethod, inTarget, 11, VHTTPHeader(), std::string());
		VRefPtr<VHTTPResponse> response(new VHTTPResponse(std::move(request), fProject->GetVirtualHost()), false);
		// The handler's own code comes back, with no error handler or status page in between, so a
		// refusal shows as its code and an empty body.
		VError err = fProject->GetDefaultRequestHandler()->HandleRequest(response.Get());
		return { err, response->GetResponseBody() };
	}

	qztest::TempFolder fFolder{ "qz-static" };
	VRefPtr<IHTTPServerProject> fProject;
};

TEST_F(StaticFiles, ServesOnlyFilesInsideTheWebFolder)
{
	struct Case {
		const char* fTarget;
		VError fError;
		const char* fBody;
	};
	// Targets are decoded once. %70 is "p", so /sub/%70age.txt is served; %2e%2e becomes ".." and
	// climbs out; %252e%252e becomes the literal name "%2e%2e", which does not exist, while a
	// second decoding would turn it into "..". %00 must not cut the name short to index.html.
	// Refusals carry the same code as a missing file, so the answer does not tell whether
	// something exists outside.
	const Case cases[] = {
		{ "/index.html", VE_OK, "home" },
		{ "/", VE_OK, "home" },
		{ "/sub/page.txt", VE_OK, "page" },
		{ "/sub/../index.html", VE_OK, "home" },
		{ "/sub/%70age.txt", VE_OK, "page" },
		{ "/nothing.html", VE_HTTP_NOT_FOUND, "" },
		{ "/sub/", VE_HTTP_NOT_FOUND, "" }, // a folder without its default page
		{ "/../secret.txt", VE_HTTP_NOT_FOUND, "" },
		{ "/%2e%2e/secret.txt", VE_HTTP_NOT_FOUND, "" },
		{ "/sub%2f..%2f..%2fsecret.txt", VE_HTTP_NOT_FOUND, "" },
		{ "/%252e%252e/secret.txt", VE_HTTP_NOT_FOUND, "" },
		{ "/../web2/neighbour.txt", VE_HTTP_NOT_FOUND, "" }, // a folder whose name begins like the web folder's
		{ "/link.txt", VE_HTTP_NOT_FOUND, "" }, // a link that leads outside
		{ "/dir/neighbour.txt", VE_HTTP_NOT_FOUND, "" },
		{ "/index.html%00.txt", VE_HTTP_NOT_FOUND, "" },
		{ "/..\\secret.txt", VE_HTTP_NOT_FOUND, "" },
		{ "relative.txt", VE_HTTP_NOT_FOUND, "" },
	};
	for (const Case& c : cases) {
		auto [err, body] = Get(c.fTarget);
		EXPECT_EQ(err, c.fError) << c.fTarget;
		EXPECT_EQ(body, c.fBody) << c.fTarget;
	}
}

TEST_F(StaticFiles, PathsBelowTheFolderResolveAsTheirCanonicalForm)
{
	// Plain names are resolved from the folder down; "..", links and names past a file take
	// the full resolution: either way the answer is the canonical path or a refusal.
	qztest::WriteFile(fFolder.Path("web/sub/deeper/leaf.txt"), "leaf");
	// The relative target is resolved from the link's own folder, web/sub, so this link stays
	// inside the web folder.
	fs::create_symlink("page.txt", fFolder.Path("web/sub/alias.txt"));
	// The temporary folder may itself lie behind a link, so the expected paths are built from its
	// canonical form.
	const std::string web = fs::canonical(fFolder.Path("web")).string();
	struct Case {
		const char* fRest;
		const char* fCanonical; // null: refused
	};
	// Each rest is appended to the folder's path. "/" gives the folder itself without a trailing
	// slash, and empty or "." parts drop out. "/sub/../../secret.txt" goes into sub, back to the
	// web folder, then above it, and is refused. A file followed by a slash is refused too, since
	// a file has nothing below it.
	const Case cases[] = {
		{ "/index.html", "/index.html" },
		{ "/", "" },
		{ "//sub/./deeper//leaf.txt", "/sub/deeper/leaf.txt" },
		{ "/sub/", "/sub" },
		{ "/sub/deeper/../page.txt", "/sub/page.txt" },
		{ "/sub/alias.txt", "/sub/page.txt" }, // a link that stays inside
		{ "/nothing/leaf.txt", nullptr },
		{ "/index.html/", nullptr },
		{ "/index.html/x", nullptr },
		{ "/../secret.txt", nullptr },
		{ "/../web2/neighbour.txt", nullptr },
		{ "/sub/../../secret.txt", nullptr },
		{ "/link.txt", nullptr },
		{ "/dir/neighbour.txt", nullptr },
		{ "/dir", nullptr },
	};
	for (const Case& c : cases) {
		// The marker shows that a refusal leaves the output string untouched; only an accepted
		// path writes to it.
		std::string canonical = "unchanged";
		const bool inside = VVirtualHost::IsInsideFolder(web, web + c.fRest, canonical);
		EXPECT_EQ(inside, c.fCanonical != nullptr) << c.fRest;
		const std::string expected = c.fCanonical ? web + c.fCanonical : std::string("unchanged");
		EXPECT_EQ(canonical, expected) << c.fRest;
	}
	// A folder named like the web folder's start is not inside it.
	std::string canonical;
	// Gives the path of the real file web2/neighbour.txt, which begins with the web folder's path
	// as text. A comparison that ignores the separator after the folder's name would accept it.
	EXPECT_FALSE(VVirtualHost::IsInsideFolder(web, web + "2/neighbour.txt", canonical));
}

TEST_F(StaticFiles, OtherMethodsAreRefusedWithTheAllowedOnes)
{
	EXPECT_EQ(Get("/index.html", "HEAD").first, VE_OK);
	// Built by hand instead of through Get because the response's headers are examined afterwards:
	// the handler sets Allow itself before returning the error.
	auto request = std::make_unique<VHTTPRequest>("POST", "/index.html", 11, VHTTPHeader(), std::string("a=1"));
	VRefPtr<VHTTPResponse> response(new VHTTPResponse(std::move(request), fProject->GetVirtualHost()), false);
	EXPECT_EQ(fProject->GetDefaultRequestHandler()->HandleRequest(response.Get()), VE_HTTP_METHOD_NOT_ALLOWED);
	std::string allow;
	EXPECT_TRUE(response->GetResponseHeaders().GetHeaderValue("Allow", allow));
	EXPECT_EQ(allow, "GET, HEAD");
}

TEST_F(StaticFiles, TwoProjectsKeepTheirOwnPagesInTheCache)
{
	qztest::WriteFile(fFolder.Path("web2/index.html"), "other home");
	VRefPtr<IHTTPServerProject> other(GetHTTPServerComponent()->NewHTTPServerProject(), false);
	std::string web2 = fFolder.Path("web2");
	other->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) { ioValues.fWebFolder = web2; });
	// Puts this project's page in play first. The other project then asks for the same URL path,
	// so a cache keyed by path alone could answer "home"; the differing host IDs keep the two
	// apart.
	EXPECT_EQ(Get("/index.html").second, "home");
	auto request = std::make_unique<VHTTPRequest>("GET", "/index.html", 11, VHTTPHeader(), std::string());
	VRefPtr<VHTTPResponse> response(new VHTTPResponse(std::move(request), other->GetVirtualHost()), false);
	EXPECT_EQ(other->GetDefaultRequestHandler()->HandleRequest(response.Get()), VE_OK);
	EXPECT_EQ(response->GetResponseBody(), "other home");
	EXPECT_NE(other->GetVirtualHost()->GetHostID().ToUTF8(), fProject->GetVirtualHost()->GetHostID().ToUTF8());
}

TEST_F(StaticFiles, AWebFolderThatIsGoneServesNothing)
{
	// Removes the links but not what they lead to, so secret.txt still exists beside the missing
	// folder and the second request has something to miss.
	fs::remove_all(fFolder.Path("web"));
	EXPECT_EQ(Get("/index.html").first, VE_HTTP_NOT_FOUND);
	EXPECT_EQ(Get("/../secret.txt").first, VE_HTTP_NOT_FOUND);
}

// Only what the page cache holds, still as its file is, is answered at once; anything else
// leaves the exchange untouched for a worker.
TEST_F(StaticFiles, AnswersAtOnceOnlyFromTheCache)
{
	// Enabling and sizing are not part of what is used through the interface here, hence the cast.
	// Both are set explicitly because the cache is shared and an earlier test may have changed
	// them.
	auto* cache = dynamic_cast<VHTTPCacheManager*>(GetHTTPServerComponent()->GetCacheManager());
	ASSERT_NE(cache, nullptr);
	cache->SetEnabled(true);
	cache->SetSizes(524288, 4096);
	qztest::WriteFile(fFolder.Path("web/tags.shtml"), "tags");
	// The error starts as a failure, so a handler that declines without touching it differs from
	// one that answered. Each call also checks that the result, status 200 and VE_OK agree.
	auto atOnce = [&](const std::string& inTarget, const std::string& inMethod, std::string& outBody) {
		auto request = std::make_unique<VHTTPRequest>(inMethod, inTarget, 11, VHTTPHeader(), std::string());
		VRefPtr<VHTTPResponse> response(new VHTTPResponse(std::move(request), fProject->GetVirtualHost()), false);
		VError err = VE_UNKNOWN_ERROR;
		bool answered = fProject->GetDefaultRequestHandler()->HandleRequestAtOnce(response.Get(), err);
		outBody = response->GetResponseBody();
		EXPECT_EQ(answered, response->GetResponseStatus() == 200) << inTarget;
		EXPECT_EQ(answered, err == VE_OK) << inTarget;
		return answered;
	};
	std::string body;
	// The order matters: the first call finds nothing and must not load the file itself, Get then
	// reads it into the cache, and only after that can the same target be answered at once.
	EXPECT_FALSE(atOnce("/sub/page.txt", "GET", body)) << "not read yet";
	EXPECT_EQ(body, "");
	EXPECT_EQ(Get("/sub/page.txt").second, "page");
	EXPECT_TRUE(atOnce("/sub/page.txt", "GET", body));
	EXPECT_EQ(body, "page");
	EXPECT_TRUE(atOnce("/sub/page.txt", "HEAD", body));
	EXPECT_FALSE(atOnce("/sub/page.txt", "POST", body)) << "a worker answers 405";
	EXPECT_EQ(Get("/").second, "home");
	EXPECT_TRUE(atOnce("/", "GET", body)) << "the folder's default page";
	EXPECT_EQ(body, "home");
	EXPECT_EQ(Get("/tags.shtml").second, "tags");
	EXPECT_FALSE(atOnce("/tags.shtml", "GET", body)) << "pages with tags run the language";
	EXPECT_FALSE(atOnce("/missing.txt", "GET", body)) << "a worker answers 404 (the error handler may run)";
	EXPECT_FALSE(atOnce("/../secret.txt", "GET", body));
	// From 4 bytes to 7: the size gives the change away even when the write time looks the same.
	qztest::WriteFile(fFolder.Path("web/sub/page.txt"), "changed");
	EXPECT_FALSE(atOnce("/sub/page.txt", "GET", body)) << "a new size";
	cache->SetEnabled(false);
	// With the cache off the ordinary path still serves from the file; only the answer at once is
	// given up.
	EXPECT_EQ(Get("/index.html").second, "home");
	EXPECT_FALSE(atOnce("/index.html", "GET", body)) << "no cache";
	// Left on for whatever uses the shared cache next.
	cache->SetEnabled(true);
}

TEST(HTTPCacheManager, KeepsWhatItsLimitsAllowAndCountsHits)
{
	VRefPtr<VHTTPCacheManager> cache(new VHTTPCacheManager, false);
	// The total is 10 bytes and a single object may have 6. "/a" takes 5; 7 bytes exceed the
	// object limit; 6 more would make 11 in total. Replacing "/a" by 6 bytes passes because the
	// old 5 are given back first; counted together they would also make 11.
	cache->SetSizes(10, 6);
	EXPECT_TRUE(cache->AddData(VString("/a"), VString("h"), "12345", VString("text/html")));
	EXPECT_FALSE(cache->AddData(VString("/big"), VString("h"), "1234567", VString("text/html"))) << "above the object limit";
	EXPECT_FALSE(cache->AddData(VString("/b"), VString("h"), "123456", VString("text/css"))) << "above the total";
	EXPECT_TRUE(cache->AddData(VString("/a"), VString("h"), "123456", VString("text/html"))) << "a replacement counts once";
	EXPECT_TRUE(cache->Contains(VString("/a"), VString("h")));
	EXPECT_FALSE(cache->Contains(VString("/a"), VString("other host")));

	std::string data;
	VString type;
	EXPECT_TRUE(cache->Lookup(VString("/a"), VString("h"), 0, data, type));
	EXPECT_EQ(data, "123456");
	EXPECT_FALSE(cache->Lookup(VString("/missing"), VString("h"), 0, data, type));
	VString xml;
	// The only text/css page was turned away above, so a count for that type finds none.
	cache->GetStatisticsXML(xml, VString("text/css"));
	EXPECT_NE(xml.ToUTF8().find("pages=\"0\""), std::string::npos) << xml.ToUTF8();
	cache->GetStatisticsXML(xml, VString());
	EXPECT_NE(xml.ToUTF8().find("<page url=\"/a\" host=\"h\" content_type=\"text/html\" size=\"6\" hits=\"1\"/>"), std::string::npos) << xml.ToUTF8();
	// One Lookup found its page and one did not. The two Contains calls before them, one true and
	// one false, are not counted.
	EXPECT_NE(xml.ToUTF8().find("hits=\"1\" misses=\"1\""), std::string::npos) << xml.ToUTF8();
	std::string json;
	cache->GetStatisticsJSON(json);
	EXPECT_NE(json.find("\"currentSize\":6"), std::string::npos) << json;
	cache->Clear();
	EXPECT_FALSE(cache->Contains(VString("/a"), VString("h")));
	cache->SetEnabled(false);
	// A single byte is well within the limits, so the refusal comes from the cache being off.
	EXPECT_FALSE(cache->AddData(VString("/a"), VString("h"), "1", VString("text/html")));
}

} // namespace
