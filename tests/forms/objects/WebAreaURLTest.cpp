// The texts a web area takes as URLs: hosts made URLs, network paths and drive letters made
// file URLs, an existing file's path made its URL, and the texts refused.

#include "forms/objects/WebAreaURL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using ulmo::VString;

namespace {

struct URLCase {
	const char* fText;
	bool fResolveFiles;
	bool fCheckRFC;
	bool fAccepted;
	const char* fResult; // null: not looked at
};

// As the open command asks (files resolved, syntax checked) and as the URL variable is read
// (neither).
constexpr URLCase kURLCases[] = {
	{ "www.ab", true, true, false, nullptr },
	{ "www.ab", false, false, false, nullptr },
	{ "www.abc", true, true, false, nullptr },
	{ "www.example.com", true, true, true, "http://www.example.com/" },
	{ "www.example.com", false, false, true, "http://www.example.com" },
	{ "mail.a", true, true, false, nullptr },
	{ "mail.example.org", true, true, true, "http://mail.example.org/" },
	{ "mailto:someone@example.com", true, true, true, "mailto:someone@example.com" },
	{ "about:blank", true, true, true, "about:blank" },
	{ "http://example.com/a/b?c=1", true, true, true, "http://example.com/a/b?c=1" },
	{ "\\\\server\\share\\page.html", false, false, true, "file://server/share/page.html" },
	{ "file://C:/folder/a.html", true, true, true, "file:///C:/folder/a.html" },
	{ "file://C:\\folder\\a.html", false, false, true, "file:///C:/folder/a.html" },
	{ "file:/a/b/c.html", true, true, false, nullptr },
	{ "file://a", true, true, false, nullptr },
	{ "http://exa mple.com/", true, true, false, nullptr },
	{ "http:///path", true, true, false, nullptr },
	{ "1http://example.com/", true, true, false, nullptr },
	{ "no/such/file/here.html", true, false, true, "no/such/file/here.html" },
};

} // namespace

TEST(WebAreaURL, HostsPathsAndDrivesAreMadeURLsAndBadTextsRefused)
{
	for (const URLCase& c : kURLCases) {
		VString text(c.fText);
		EXPECT_EQ(NormalizeWebAreaURL(text, true, c.fResolveFiles, c.fCheckRFC), c.fAccepted) << c.fText;
		if (c.fResult) {
			EXPECT_EQ(text.ToUTF8(), c.fResult) << c.fText;
		}
	}
}

TEST(WebAreaURL, AnExistingFilesPathBecomesItsEncodedURL)
{
	const std::filesystem::path file = std::filesystem::temp_directory_path() / "web area page.html";
	std::ofstream(file) << "<p>page</p>";
	VString text(file.string().c_str());
	EXPECT_TRUE(NormalizeWebAreaURL(text, true, true, true));
	std::string expected = "file://" + file.string();
	expected.replace(expected.find(' '), 1, "%20");
	expected.replace(expected.find(' '), 1, "%20");
	EXPECT_EQ(text.ToUTF8(), expected);
	// Not resolved, the path stays a path.
	VString kept(file.string().c_str());
	EXPECT_TRUE(NormalizeWebAreaURL(kept, true, false, false));
	EXPECT_EQ(kept.ToUTF8(), file.string());
	std::filesystem::remove(file);
}
