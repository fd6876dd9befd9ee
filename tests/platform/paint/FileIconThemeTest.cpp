// Document and folder icons from a small desktop data folder: the globs' weights, lengths
// and case, the icon names of a type, the size chosen among a theme's folders, the themes'
// order, and the picture read or scaled to the size asked.

#include "platform/paint/VFileIconTheme.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

class FileIconThemeData : public ::testing::Test {
protected:
	void SetUp() override
	{
		Write("mime/globs2",
			"# weight:type:glob\n"
			"50:application/pdf:*.pdf\n"
			"50:application/x-gzpdf:*.pdf.gz\n"
			"50:text/plain:*.txt\n"
			"40:text/x-weak:*.txt\n"
			"60:text/x-readme:README:cs\n"
			"broken line\n");
		Write("mime/generic-icons", "application/pdf:x-office-document\napplication/x-gzpdf:package-x-generic\n");
		// Adwaita: the document icon at 16 and 48, the folder at 32; hicolor: a pdf icon of
		// its own at 32, which Adwaita's generic one goes before.
		Icon("Adwaita", 16, "mimetypes", "x-office-document", 0xFF0000);
		Icon("Adwaita", 48, "mimetypes", "x-office-document", 0x00FF00);
		Icon("Adwaita", 32, "places", "folder", 0x0000FF);
		Icon("hicolor", 32, "mimetypes", "application-pdf", 0xFFFF00);
		Icon("hicolor", 32, "mimetypes", "text-x-generic", 0x00FFFF);
	}

	void Write(const std::string& inRelative, const std::string& inText)
	{
		const fs::path path = fData.GetPath() / inRelative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << inText;
	}

	std::string Icon(const std::string& inTheme, sLONG inSize, const std::string& inContext, const std::string& inName, uLONG inRGB)
	{
		const fs::path folder = fData.GetPath() / "icons" / inTheme / (std::to_string(inSize) + "x" + std::to_string(inSize)) / inContext;
		fs::create_directories(folder);
		VRefPtr<VImage> image = VImage::CreateFilled(inSize, inSize, VColor::FromRGB(inRGB));
		const std::string path = (folder / (inName + ".png")).string();
		EXPECT_EQ(image->WritePNGFile(VString(path)), VE_OK);
		return path;
	}

	VFileIconTheme Theme() const { return VFileIconTheme({ "/nonexistent-data", fData.GetPath().string() }); }

	qztest::TempFolder fData{ "qz-icons" };
};

TEST_F(FileIconThemeData, TypesOfNamesFollowWeightLengthAndCase)
{
	const VFileIconTheme theme = Theme();
	const struct {
		const char* fName;
		const char* fType;
	} cases[] = {
		{ "x.pdf", "application/pdf" },
		{ "X.PDF", "application/pdf" },             // case-insensitive glob
		{ "a.pdf.gz", "application/x-gzpdf" },      // the longer pattern of equal weight
		{ "notes.txt", "text/plain" },              // the heavier of two matches
		{ "README", "text/x-readme" },
		{ "readme", "" },                           // a case-sensitive glob
		{ "archive.unknownext", "" },
		{ "", "" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(theme.GetMimeType(c.fName), c.fType) << c.fName;
}

TEST_F(FileIconThemeData, IconNamesOfTypes)
{
	const VFileIconTheme theme = Theme();
	EXPECT_EQ(theme.GetIconNames("application/pdf"), (std::vector<std::string>{ "application-pdf", "x-office-document" }));
	EXPECT_EQ(theme.GetIconNames("text/plain"), (std::vector<std::string>{ "text-plain", "text-x-generic" }));
	EXPECT_TRUE(theme.GetIconNames("nonsense").empty());
}

TEST_F(FileIconThemeData, FilesChosenByThemeThenNameThenSize)
{
	const VFileIconTheme theme = Theme();
	const std::vector<std::string> pdf = theme.GetIconNames("application/pdf");
	const struct {
		sLONG fAsked;
		sLONG fFound;
		const char* fTheme;
	} cases[] = {
		{ 16, 16, "Adwaita" }, // exact
		{ 32, 48, "Adwaita" }, // the nearest larger, before hicolor's exact one
		{ 20, 48, "Adwaita" },
		{ 64, 48, "Adwaita" }, // none larger: the largest
	};
	for (const auto& c : cases) {
		sLONG size = 0;
		const std::string file = theme.FindIconFile(pdf, c.fAsked, &size);
		EXPECT_EQ(size, c.fFound) << c.fAsked;
		EXPECT_NE(file.find(std::string("/icons/") + c.fTheme + "/"), std::string::npos) << file;
		EXPECT_NE(file.find("x-office-document.png"), std::string::npos) << file;
	}
	sLONG size = 0;
	EXPECT_NE(theme.FindIconFile({ "text-plain", "text-x-generic" }, 32, &size).find("/hicolor/32x32/"), std::string::npos);
	EXPECT_EQ(theme.FindIconFile({ "nothing-here" }, 32, &size), "");
}

TEST_F(FileIconThemeData, PicturesAreOfTheAskedSize)
{
	const VFileIconTheme theme = Theme();
	const struct {
		const char* fName;
		bool fFolder;
		sLONG fSize;
		uLONG fRGB;
	} cases[] = {
		{ "x.pdf", false, 16, 0xFF0000 },  // read as it stands
		{ "x.pdf", false, 32, 0x00FF00 },  // the 48 scaled down
		{ "Docs", true, 32, 0x0000FF },
		{ "Docs", true, 64, 0x0000FF },    // the 32 scaled up
		{ "a.txt", false, 24, 0x00FFFF },  // text/plain through text-x-generic
	};
	for (const auto& c : cases) {
		VPicture picture;
		ASSERT_TRUE(theme.GetIconPicture(c.fName, c.fFolder, c.fSize, picture)) << c.fName << " " << c.fSize;
		VRefPtr<VImage> image;
		ASSERT_EQ(picture.GetImage(image), VE_OK);
		EXPECT_EQ(image->GetWidth(), c.fSize);
		EXPECT_EQ(image->GetHeight(), c.fSize);
		EXPECT_EQ(image->GetPixel(c.fSize / 2, c.fSize / 2).ToText(), VColor::FromRGB(c.fRGB).ToText()) << c.fName << " " << c.fSize;
	}
	// Nothing for an unknown type without a generic icon, a size out of range or no theme.
	VPicture picture;
	EXPECT_FALSE(theme.GetIconPicture("archive.unknownext", false, 32, picture));
	EXPECT_TRUE(picture.IsEmpty());
	EXPECT_FALSE(theme.GetIconPicture("x.pdf", false, 0, picture));
	EXPECT_FALSE(theme.GetIconPicture("x.pdf", false, VImage::kMaxDimension + 1, picture));
	EXPECT_FALSE(VFileIconTheme({ "/nonexistent-data" }).GetIconPicture("x.pdf", false, 32, picture));
}

} // namespace
