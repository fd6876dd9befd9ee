// Pages with tags as a user meets them: the fixture application tests/fixtures/web/tags
// served with qzapp serve and asked with curl.

#include "support/ServedApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSite = fs::path(QZ_FIXTURES_DIR) / "web" / "tags";

// A file outside the web folder and a link inside it that leads out.
void PrepareIncludes(const fs::path& inPackage)
{
	qztest::WriteFile(inPackage / "x.html", "<body>outside</body>");
	fs::create_symlink("/etc/hostname", inPackage / "WebFolder" / "a" / "link.html");
}

// The value of a header field in curl -i output ("" when absent).
std::string HeaderValue(const std::string& inHead, const std::string& inName)
{
	size_t at = inHead.find("\n" + inName + ": ");
	if (at == std::string::npos)
		return {};
	size_t start = at + inName.size() + 3;
	return inHead.substr(start, inHead.find('\r', start) - start);
}

class TagPages : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sSite = new qztest::ServedApplication(kSite, "Tags", PrepareIncludes); }
	static void TearDownTestSuite()
	{
		delete sSite;
		sSite = nullptr;
	}
	static qztest::ServedApplication* sSite;
};

qztest::ServedApplication* TagPages::sSite = nullptr;

} // namespace

// Values, escaping, a loop over a selection, conditions, scripts and dollar forms; the page
// is dynamic: dated now and never answered from the page cache.
TEST_F(TagPages, IndexPage)
{
	ASSERT_TRUE(sSite->IsServing());
	// Each answer runs the page: its counter of runs goes up.
	std::string first = sSite->Curl("-i " + qztest::Quote(sSite->URL("/index.shtml")));
	std::string second = sSite->Curl("-i " + qztest::Quote(sSite->URL("/index.shtml")));
	size_t split = first.find("\r\n\r\n");
	ASSERT_NE(split, std::string::npos) << first;
	std::string head = first.substr(0, split + 2);
	std::string body = first.substr(split + 4);
	size_t hit = body.find("<p>hit ");
	ASSERT_NE(hit, std::string::npos) << body;
	int runs = std::atoi(body.c_str() + hit + 7);
	EXPECT_NE(second.find("<p>hit " + std::to_string(runs + 1) + "</p>"), std::string::npos) << second;
	std::string expected = qztest::ReadFile(kSite / "expected" / "index.html");
	size_t mark = expected.find("hit 1");
	ASSERT_NE(mark, std::string::npos);
	expected.replace(mark, 5, "hit " + std::to_string(runs));
	EXPECT_EQ(body, expected);
	EXPECT_NE(head.find("Content-Type: text/html; charset=UTF-8"), std::string::npos) << head;
	EXPECT_FALSE(HeaderValue(head, "Expires").empty()) << head;
	EXPECT_EQ(HeaderValue(head, "Expires"), HeaderValue(head, "Last-Modified")) << head;
	// The stored page code of the third customer reached the page and never ran.
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sSite->GetPackage()))
		EXPECT_NE(entry.path().filename(), "tagrun.txt");
	EXPECT_FALSE(fs::exists("tagrun.txt"));
}

TEST_F(TagPages, MSIEClientsGetAnETag)
{
	ASSERT_TRUE(sSite->IsServing());
	std::string head = sSite->Curl("-D - -o /dev/null -A 'Mozilla/4.0 (compatible; MSIE 6.0)' " + qztest::Quote(sSite->URL("/index.shtml")));
	std::string etag = HeaderValue(head, "ETag");
	EXPECT_EQ(etag.size(), 32u) << head;
	std::string plain = sSite->Curl("-D - -o /dev/null " + qztest::Quote(sSite->URL("/index.shtml")));
	EXPECT_TRUE(HeaderValue(plain, "ETag").empty()) << plain;
}

// Included files confined to the web folder by their canonical paths; loops refused.
TEST_F(TagPages, Includes)
{
	ASSERT_TRUE(sSite->IsServing());
	std::string body = sSite->Curl(qztest::Quote(sSite->URL("/a/page.shtml")));
	const std::string refused = "--&gt; : The document could not be opened.";
	EXPECT_NE(body.find("<p>[PART 2]</p>"), std::string::npos) << body;
	EXPECT_NE(body.find("[&lt;!--QzINCLUDE ../../x.html" + refused + "]"), std::string::npos) << body;
	EXPECT_NE(body.find("[&lt;!--QzINCLUDE link.html" + refused + "]"), std::string::npos) << body;
	EXPECT_NE(body.find("[&lt;!--QzINCLUDE page.shtml" + refused + "]"), std::string::npos) << body;
	EXPECT_NE(body.find("[one two &lt;!--QzINCLUDE loop1.html" + refused + "]"), std::string::npos) << body;
	EXPECT_EQ(body.find("outside"), std::string::npos) << body;
	// A base folder below the page's, then the web folder.
	std::string based = sSite->Curl(qztest::Quote(sSite->URL("/a/base.shtml")));
	EXPECT_NE(based.find("[INC][PART 2]"), std::string::npos) << based;
}

// A page that names ISO-8859-1 is read and answered in it, with numeric references for its
// values while extended characters are not sent.
TEST_F(TagPages, PageCharacterSet)
{
	ASSERT_TRUE(sSite->IsServing());
	std::string head = sSite->Curl("-D - -o /dev/null " + qztest::Quote(sSite->URL("/latin1.shtml")));
	EXPECT_NE(head.find("Content-Type: text/html; charset=ISO-8859-1"), std::string::npos) << head;
	std::string body = sSite->Curl(qztest::Quote(sSite->URL("/latin1.shtml")));
	EXPECT_NE(body.find("<p>caf\xe9 &#233;t&#233;</p>"), std::string::npos) << body;
}

// A picture value is written as an img element whose URL the page cache answers with the
// stored PNG bytes as they are; QzEVAL writes nothing for a picture.
TEST_F(TagPages, PictureValuesAreServedFromThePageCache)
{
	ASSERT_TRUE(sSite->IsServing());
	// The page reads its picture from the server itself, as a picture variable.
	qztest::WriteFile(sSite->GetPackage() / "WebFolder" / "picture.shtml",
		"<html><body>\n<!--#QzCODE variable_declare_picture(vP)\r$s:=http_get_send(\"" + sSite->URL("/dot.png") + "\";vP)-->\n"
		"<p><!--#QzVAR vP--></p>\n<p><!--#QzTEXT vP--></p>\n<p><!--#QzEVAL vP--></p>\n</body></html>\n");
	std::string body = sSite->Curl(qztest::Quote(sSite->URL("/picture.shtml")));
	const std::string element = "<p><img src=\"/QzImg/";
	size_t first = body.find(element);
	ASSERT_NE(first, std::string::npos) << body;
	size_t second = body.find(element, first + 1);
	ASSERT_NE(second, std::string::npos) << body;
	EXPECT_NE(body.find("\" alt=\"Image\" ></p>"), std::string::npos) << body;
	EXPECT_NE(body.find("<p></p>"), std::string::npos) << body;
	auto urlAt = [&](size_t inAt) {
		size_t start = inAt + element.size() - 7;
		return body.substr(start, body.find('"', start) - start);
	};
	const std::string url = urlAt(first);
	EXPECT_NE(url, urlAt(second));
	const std::string png = qztest::ReadFile(kSite / "WebFolder" / "dot.png");
	for (int i = 0; i < 2; ++i) {
		std::string answer = sSite->Curl("-i " + qztest::Quote(sSite->URL(url)));
		size_t split = answer.find("\r\n\r\n");
		ASSERT_NE(split, std::string::npos) << answer;
		EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
		EXPECT_EQ(HeaderValue(answer.substr(0, split + 2), "Content-Type"), "image/png") << answer;
		EXPECT_EQ(answer.substr(split + 4), png);
	}
	std::string unknown = sSite->Curl("-o /dev/null -w '%{http_code}' " + qztest::Quote(sSite->URL("/QzImg/nothing")));
	EXPECT_EQ(unknown, "404");
}

// A method a page calls is authenticated with the call's own text as $1 and the request's
// head without its body as $2; a refusal writes the refusal comment, and the page goes on.
TEST_F(TagPages, PageCallsAreAuthenticatedWithTheirOwnText)
{
	ASSERT_TRUE(sSite->IsServing());
	std::string body = sSite->Curl("-A probe " + qztest::Quote(sSite->URL("/auth.shtml")));
	EXPECT_NE(body.find("<p>Hello /a</p>\n<p>[#QzSCRIPT/Hello/a]</p>"), std::string::npos) << body;
	EXPECT_NE(body.find("<p>[GET /auth.shtml HTTP/1.1\r\n"), std::string::npos) << body;
	EXPECT_NE(body.find("User-Agent: probe\r\n"), std::string::npos) << body;
	EXPECT_NE(body.find("\r\n\r\n]</p>"), std::string::npos) << body;
	EXPECT_NE(body.find("<p>&lt;!--#QzSCRIPT/Hello/Deny--&gt; : The call was refused by the web authentication.</p>"), std::string::npos) << body;
	// The loop method, authenticated by its name, still runs.
	EXPECT_NE(body.find("<p>..</p>\n<p>[Upto]</p>"), std::string::npos) << body;
}

// A run that fails never sends the page's source: the standard error page answers it, as it
// answers a failing method.
TEST_F(TagPages, FailedRunAnswers500)
{
	ASSERT_TRUE(sSite->IsServing());
	std::string answer = sSite->Curl("-i " + qztest::Quote(sSite->URL("/fail.shtml")));
	EXPECT_EQ(answer.rfind("HTTP/1.1 500", 0), 0u) << answer;
	EXPECT_NE(answer.find("Content-Type: text/html; charset=UTF-8"), std::string::npos) << answer;
	EXPECT_NE(answer.find("<title>Internal Server Error</title>"), std::string::npos) << answer;
	for (const char* secret : { "SOURCE", "QzCODE", "aX", "out of range" })
		EXPECT_EQ(answer.find(secret), std::string::npos) << secret << " in\n" << answer;
}

// Answers of the web commands whose type is HTML go through the tag parser too.
TEST_F(TagPages, CommandAnswers)
{
	ASSERT_TRUE(sSite->IsServing());
	EXPECT_EQ(sSite->Curl(qztest::Quote(sSite->URL("/qzaction/SendText"))), "<p>42</p>");
	std::string page = sSite->Curl(qztest::Quote(sSite->URL("/qzaction/SendPage")));
	EXPECT_NE(page.find("PART 2</body>"), std::string::npos) << page;
}

namespace {

// The fixture without "onWebAuthentication": pages without tags need no web process.
class TagPagesWithoutAuthentication : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sSource = new qztest::TempFolder;
		const fs::path source = fs::path(sSource->Path("site"));
		fs::copy(kSite, source, fs::copy_options::recursive);
		fs::remove(source / "database" / "onWebAuthentication.qzm");
		sSite = new qztest::ServedApplication(source, "Tags", [](const fs::path& inPackage) {
			qztest::WriteFile(inPackage / "WebFolder" / "plain.shtml", "<html><!-- note --><!-- #QzVAR 1--><p>$5 \xC3\xA9</p></html>");
			qztest::WriteFile(inPackage / "WebFolder" / "lower.shtml", "<p><!--#qzvar 1+1--> $QzTEXT(\"a<\")</p>");
			qztest::WriteFile(inPackage / "WebFolder" / "mark.shtml", "<p>a\xEF\xB7\x90" "b</p>");
		});
	}
	static void TearDownTestSuite()
	{
		delete sSite;
		sSite = nullptr;
		delete sSource;
		sSource = nullptr;
	}
	static qztest::TempFolder* sSource;
	static qztest::ServedApplication* sSite;
};

qztest::TempFolder* TagPagesWithoutAuthentication::sSource = nullptr;
qztest::ServedApplication* TagPagesWithoutAuthentication::sSite = nullptr;

} // namespace

// A page without tags is answered as the process would answer it: its text, dated now, in
// its character set; comment tags in lower case, dollar forms and marks still go to the parser.
TEST_F(TagPagesWithoutAuthentication, PagesWithoutTagsAnswerAsTheyRead)
{
	ASSERT_TRUE(sSite->IsServing());
	std::string answer = sSite->Curl("-i " + qztest::Quote(sSite->URL("/plain.shtml")));
	size_t split = answer.find("\r\n\r\n");
	ASSERT_NE(split, std::string::npos) << answer;
	std::string head = answer.substr(0, split + 2);
	EXPECT_EQ(answer.substr(split + 4), "<html><!-- note --><!-- #QzVAR 1--><p>$5 \xC3\xA9</p></html>");
	EXPECT_NE(head.find("HTTP/1.1 200"), std::string::npos) << head;
	EXPECT_NE(head.find("Content-Type: text/html; charset=UTF-8"), std::string::npos) << head;
	EXPECT_FALSE(HeaderValue(head, "Expires").empty()) << head;
	EXPECT_EQ(HeaderValue(head, "Expires"), HeaderValue(head, "Last-Modified")) << head;
	EXPECT_EQ(sSite->Curl(qztest::Quote(sSite->URL("/lower.shtml"))), "<p>2 a&lt;</p>");
	EXPECT_EQ(sSite->Curl(qztest::Quote(sSite->URL("/mark.shtml"))), "<p>ab</p>");
	// Pages with tags run in the process as before.
	std::string index = sSite->Curl(qztest::Quote(sSite->URL("/index.shtml")));
	EXPECT_NE(index.find("<p>hit "), std::string::npos) << index;
}

// With its session's cookie, a page without tags is answered as its last answer was while
// its file keeps its stamp: a rewrite of the same size and a page that gains a tag are read
// anew, and the session and dates are those of the worker's answer.
TEST_F(TagPagesWithoutAuthentication, RepeatedPagesFollowTheirFile)
{
	ASSERT_TRUE(sSite->IsServing());
	const fs::path page = sSite->GetPackage() / "WebFolder" / "again.shtml";
	qztest::WriteFile(page, "<p>first</p>");
	qztest::TempFolder jarFolder;
	const std::string jar = qztest::Quote(jarFolder.Path("cookies"));
	const std::string url = qztest::Quote(sSite->URL("/again.shtml"));
	std::string made = sSite->Curl("-i -c " + jar + " " + url);
	ASSERT_NE(made.find("\r\n\r\n<p>first</p>"), std::string::npos) << made;
	const std::string cookie = HeaderValue(made, "Set-Cookie");
	ASSERT_FALSE(cookie.empty()) << made;

	for (int i = 0; i < 3; ++i) {
		std::string again = sSite->Curl("-i -b " + jar + " " + url);
		size_t split = again.find("\r\n\r\n");
		ASSERT_NE(split, std::string::npos) << again;
		std::string head = again.substr(0, split + 2);
		EXPECT_EQ(again.substr(split + 4), "<p>first</p>");
		EXPECT_NE(head.find("Content-Type: text/html; charset=UTF-8"), std::string::npos) << head;
		EXPECT_FALSE(HeaderValue(head, "Expires").empty()) << head;
		EXPECT_EQ(HeaderValue(head, "Expires"), HeaderValue(head, "Last-Modified")) << head;
		EXPECT_EQ(HeaderValue(head, "Set-Cookie"), cookie) << "the same session";
	}
	EXPECT_EQ(sSite->Curl("-I -b " + jar + " " + url).find("HTTP/1.1 200"), 0u);

	// Same size, a later time.
	qztest::WriteFile(page, "<p>other</p>");
	fs::last_write_time(page, fs::last_write_time(page) + std::chrono::seconds(2));
	EXPECT_EQ(sSite->Curl("-b " + jar + " " + url), "<p>other</p>");
	EXPECT_EQ(sSite->Curl("-b " + jar + " " + url), "<p>other</p>");
	qztest::WriteFile(page, "<p><!--#QzVAR 1+1--></p>");
	EXPECT_EQ(sSite->Curl("-b " + jar + " " + url), "<p>2</p>");
	EXPECT_EQ(sSite->Curl("-b " + jar + " " + url), "<p>2</p>");
	// Without a cookie the worker makes a session, as before.
	qztest::WriteFile(page, "<p>last</p>");
	EXPECT_EQ(sSite->Curl(url), "<p>last</p>");
	EXPECT_EQ(sSite->Curl("-b " + jar + " " + url), "<p>last</p>");
	fs::remove(page);
	EXPECT_EQ(sSite->Curl("-o /dev/null -w '%{http_code}' -b " + jar + " " + url), "404");
}
