// What the HTTP client asks of the web side: the charset a body's bytes show and the web
// root folder of the web settings.

#include "web/client/HTTPClientServices.h"
#include "web/server/VWebSettings.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

TEST(HTTPClientServices, DetectsTheCharSetOfBodies)
{
	struct Row {
		const char* fName;
		std::string fBytes;
		CharSet fExpected;
	};
	std::string latin1 = "Le caf\xE9 de la gare est ferm\xE9 le dimanche, mais la boulangerie \xE0 c\xF4t\xE9 reste ouverte toute la journ\xE9"
						 "e pour les habitants du quartier.";
	const Row rows[] = {
		{ "nothing", "", VTC_UNKNOWN },
		{ "UTF-8 mark", "\xEF\xBB\xBF" "abc", VTC_UTF_8 },
		{ "UTF-16 little-endian mark", std::string("\xFF\xFE" "a\0", 4), VTC_UTF_16_SMALLENDIAN },
		{ "UTF-16 big-endian mark", std::string("\xFE\xFF\0a", 4), VTC_UTF_16_BIGENDIAN },
		{ "UTF-32 little-endian mark before UTF-16's", std::string("\xFF\xFE\0\0" "a\0\0\0", 8), VTC_UTF_32_SMALLENDIAN },
		{ "plain ASCII", "hello", VTC_UTF_8 },
		{ "strict UTF-8", "caf\xC3\xA9", VTC_UTF_8 },
		{ "Latin-1 prose", latin1, VTC_ISO_8859_1 },
	};
	for (const Row& row : rows) {
		CharSet found = DetectCharSetFromBytes(row.fBytes.data(), row.fBytes.size());
		// ICU names Latin-1 prose ISO-8859-1 or its Windows superset.
		if (row.fExpected == VTC_ISO_8859_1)
			EXPECT_TRUE(found == VTC_ISO_8859_1 || found == VTC_ISO_8859_1_Web || found == VTC_Win32Ansi) << row.fName << " " << found;
		else
			EXPECT_EQ(found, row.fExpected) << row.fName;
	}
	// Overlong forms, surrogates and cut sequences are no UTF-8.
	for (const std::string& bytes : { std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("ab\xE2\x82"), std::string("\xF4\x90\x80\x80") })
		EXPECT_NE(DetectCharSetFromBytes(bytes.data(), bytes.size()), VTC_UTF_8);
}

TEST(HTTPClientServices, KeepsTheWebRootFolderInTheWebSettings)
{
	VString before = GetWebRootFolder();
	SetWebRootFolder(VString("/tmp/site/"));
	EXPECT_EQ(GetWebRootFolder().ToUTF8(), "/tmp/site/");
	EXPECT_EQ(VWebSettings::Get().GetHTMLRoot().ToUTF8(), "/tmp/site/");
	SetWebRootFolder(before);
	VAuthInfos infos;
	infos.SetUserName(VString("u"));
	EXPECT_FALSE(HTTPAuthenticationDialogCallback(infos, nullptr));
	EXPECT_EQ(infos.GetUserName().ToUTF8(), "u");
}
