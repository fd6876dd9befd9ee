// Files and folders made from the path texts that commands are given: full system paths as
// they stand, other texts against the database's folder (the working folder without a
// structure).

#include "language/registry/CallBlockHarness.h"
#include "language/registry/FileParameters.h"
#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

class FolderFromPathTest : public CallBlockTest {
protected:
	std::string FolderOf(const char* inText, bool inFullPath)
	{
		VRefPtr<VFolder> folder(MakeFolderFromPathText(Call({}), VString(inText), inFullPath), false);
		return folder ? folder->GetPath().GetPath().ToUTF8() : "(none)";
	}
	// The descriptions of the errors raised, without taking them.
	static std::string ErrorTexts()
	{
		std::string texts;
		for (const auto& error : VErrorTaskContext::GetCurrent()->GetContext()->GetErrorStack()) {
			VString description, action;
			error->GetErrorDescription(description);
			error->GetActionDescription(action);
			texts += description.ToUTF8() + " " + action.ToUTF8() + "\n";
		}
		return texts;
	}
	static std::string WorkingFolder()
	{
		char buffer[PATH_MAX];
		return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) + "/" : std::string();
	}
};

TEST_F(FolderFromPathTest, FullAndRelativeTextsNameTheirFolders)
{
	EXPECT_EQ(FolderOf("/tmp", true), "/tmp/");
	EXPECT_EQ(FolderOf("/tmp/a/", true), "/tmp/a/");
	EXPECT_EQ(FolderOf("/tmp/b", false), "/tmp/b/");
	EXPECT_EQ(FolderOf("Resources", false), WorkingFolder() + "Resources/");
	EXPECT_EQ(FolderOf("a/b/", false), WorkingFolder() + "a/b/");
	EXPECT_EQ(FolderOf("", false), "(none)");
	EXPECT_EQ(FolderOf("", true), "(none)");
}

TEST_F(FolderFromPathTest, RelativeTextsStartAtTheDatabaseFolder)
{
	EXPECT_FALSE(IsRelativePathText(VString()));
	EXPECT_FALSE(IsRelativePathText(VString("/tmp/a")));
	EXPECT_TRUE(IsRelativePathText(VString("\\report.txt")));
	EXPECT_TRUE(IsRelativePathText(VString("C:report.txt"))) << "a drive letter is a plain name";
	for (const char* text : { "report.txt", "\\report.txt" }) {
		VRefPtr<VFile> file(MakeFileFromPathText(Call({}), VString(text)), false);
		ASSERT_NE(file, nullptr) << text;
		EXPECT_EQ(file->GetPath().GetPath().ToUTF8(), WorkingFolder() + "report.txt") << text;
	}
	EXPECT_EQ(MakeFileFromPathText(Call({}), VString("Resources/")), nullptr) << "a folder path is no file";
	EXPECT_EQ(MakeFileFromPathText(Call({}), VString()), nullptr);
}

// A name with a trailing dot finds the name without it; when neither exists the error names
// the text without the dot.
TEST_F(FolderFromPathTest, ATrailingDotIsTriedWithoutIt)
{
	const std::string existing = ::testing::TempDir() + "qz_dot_target";
	std::ofstream(existing) << "x";
	const std::string missing = ::testing::TempDir() + "qz_dot_missing";
	VRefPtr<VFile> file;
	ASSERT_TRUE(GetParamFile(Call({ &Text((existing + ".").c_str()) }), 1, true, file));
	EXPECT_EQ(file->GetPath().GetPath().ToUTF8(), existing);
	EXPECT_TRUE(TakeErrors().empty());
	EXPECT_FALSE(GetParamFile(Call({ &Text((missing + ".").c_str()) }), 1, true, file));
	const std::string texts = ErrorTexts();
	EXPECT_NE(texts.find(missing), std::string::npos) << texts;
	EXPECT_EQ(texts.find(missing + "."), std::string::npos) << "the text without its dot: " << texts;
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ -43 });
	std::remove(existing.c_str());
}

TEST_F(FolderFromPathTest, FileURLsGiveExistingFilesAndOtherwiseTheirText)
{
	const std::string existing = ::testing::TempDir() + "qz url target";
	std::ofstream(existing) << "x";
	struct Case {
		std::string fText;
		bool fFound;
	};
	const Case cases[] = {
		{ "file://" + std::string(::testing::TempDir()) + "qz%20url%20target", true },
		{ existing, true },
		{ "file://" + std::string(::testing::TempDir()) + "qz%20url%20missing", false },
		{ "file://localhost" + std::string(::testing::TempDir()) + "qz%20url%20target", true },
		{ "FILE://" + std::string(::testing::TempDir()) + "qz%20url%20target", true },
		{ "file://" + std::string(::testing::TempDir()) + "qz%20url%20target%00", false },
		{ "file://" + std::string(::testing::TempDir()) + "qz%2", false },
		{ "file://" + std::string(::testing::TempDir()), false },
		{ "relative.txt", false },
	};
	for (const Case& c : cases) {
		VString text;
		VRefPtr<VFile> file;
		GetParamFileURLOrPath(Call({ &Text(c.fText.c_str()) }), 1, text, file);
		EXPECT_EQ(file != nullptr, c.fFound) << c.fText;
		EXPECT_EQ(text.ToUTF8(), c.fFound ? std::string() : c.fText) << c.fText;
		if (file) {
			EXPECT_EQ(file->GetPath().GetPath().ToUTF8(), existing);
		}
	}
	std::remove(existing.c_str());
}

} // namespace
