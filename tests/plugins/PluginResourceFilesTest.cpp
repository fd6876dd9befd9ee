// A plug-in's own resource files: which files of a bundle or beside a plain file are its
// resources, in which order, with which localization, and what a link out of it gets.

#include "plugins/host/PluginResourceFiles.h"

#include "plugins/entry/PluginEntry.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr ulmo::DialectCode kFrench = 1036;
constexpr ulmo::DialectCode kGerman = 1031;

void Touch(const fs::path& inPath)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath) << "r";
}

// The files relative to the bundle, in the order found.
std::vector<std::string> Relative(const std::vector<fs::path>& inFiles, const fs::path& inBundle)
{
	std::vector<std::string> names;
	for (const fs::path& file : inFiles)
		names.push_back(file.lexically_relative(fs::canonical(inBundle)).string());
	return names;
}

} // namespace

TEST(PluginResourceFiles, BundleLayoutsGiveTheirFilesInOrder)
{
	struct Case {
		const char* fWhat;
		std::vector<const char*> fFiles; // below the bundle
		ulmo::DialectCode fDialect;
		std::vector<std::string> fExpected;
	};
	const Case cases[] = {
		{ "Linux library and its rsrc", { "Contents/Linux64/Tool.so", "Contents/Resources/Tool.rsrc" }, kFrench, { "Contents/Resources/Tool.rsrc" } },
		{ "an rsrc of another name is not the library's", { "Contents/Linux64/Tool.so", "Contents/Resources/Other.rsrc" }, kFrench, {} },
		{ "the last rsr of Windows", { "Contents/Windows/Tool.qzx", "Contents/Windows/a.rsr", "Contents/Windows/b.rsr" }, kFrench, { "Contents/Windows/b.rsr" } },
		{ "Windows64 only when Windows has nothing", { "Contents/Windows/Tool.qzx", "Contents/Windows64/x.rsr" }, kFrench, {} },
		{ "Windows64's rsr and library name", { "Contents/Windows64/Tool.qzx", "Contents/Windows64/x.rsr", "Contents/Resources/Tool.rsrc" }, kFrench, { "Contents/Windows64/x.rsr", "Contents/Resources/Tool.rsrc" } },
		{ "all three, localization last found", { "Contents/Windows/Tool.qzx", "Contents/Windows/Tool.rsr", "Contents/Resources/Tool.rsrc", "Contents/Resources/fr.lproj/Localized.rsrc", "Contents/Resources/en.lproj/Localized.rsrc" }, kFrench, { "Contents/Windows/Tool.rsr", "Contents/Resources/Tool.rsrc", "Contents/Resources/fr.lproj/Localized.rsrc" } },
		{ "US English when the language has none", { "Contents/Resources/fr.lproj/Localized.rsrc", "Contents/Resources/en.lproj/Localized.rsrc" }, kGerman, { "Contents/Resources/en.lproj/Localized.rsrc" } },
		{ "else the first localization", { "Contents/Resources/it.lproj/Localized.rsrc", "Contents/Resources/fr.lproj/Localized.rsrc" }, kGerman, { "Contents/Resources/fr.lproj/Localized.rsrc" } },
		{ "a localization folder without the file", { "Contents/Resources/de.lproj/Other.rsrc" }, kGerman, {} },
	};
	for (const Case& c : cases) {
		qztest::TempFolder temp("qz-plugin-res");
		const fs::path bundle = temp.GetPath() / "Tool";
		fs::create_directories(bundle);
		for (const char* file : c.fFiles)
			Touch(bundle / file);
		EXPECT_EQ(Relative(CollectPluginResourceFiles(bundle, c.fDialect), bundle), c.fExpected) << c.fWhat;
	}
}

TEST(PluginResourceFiles, APlainFilesResourcesAreBesideIt)
{
	qztest::TempFolder temp("qz-plugin-res");
	const fs::path library = temp.GetPath() / "Tool.qzx";
	Touch(library);
	EXPECT_EQ(FindLooseResourceFile(library), library);
	Touch(temp.GetPath() / "Tool.rsrc");
	EXPECT_EQ(FindLooseResourceFile(library), temp.GetPath() / "Tool.rsrc");
	Touch(temp.GetPath() / "Tool.rsr");
	EXPECT_EQ(FindLooseResourceFile(library), temp.GetPath() / "Tool.rsr");
	const std::vector<fs::path> files = CollectPluginResourceFiles(library, kFrench);
	ASSERT_EQ(files.size(), 1u);
	EXPECT_EQ(files[0], fs::canonical(temp.GetPath() / "Tool.rsr"));
	EXPECT_TRUE(CollectPluginResourceFiles(temp.GetPath() / "Missing.qzx", kFrench).empty());
}

TEST(PluginResourceFiles, AMacBundlesFileIsNamedByItsExecutable)
{
	qztest::TempFolder temp("qz-plugin-res");
	const fs::path bundle = temp.GetPath() / "Tool";
	EXPECT_TRUE(FindMacBundleResourceFile(bundle).empty());
	Touch(bundle / "Contents" / "MacOS" / "Tool");
	EXPECT_TRUE(FindMacBundleResourceFile(bundle).empty());
	Touch(bundle / "Contents" / "Resources" / "Tool.rsrc");
	EXPECT_EQ(FindMacBundleResourceFile(bundle), bundle / "Contents" / "Resources" / "Tool.rsrc");
}

TEST(PluginResourceFiles, ALinkLeavingTheBundleIsLeftOut)
{
	qztest::TempFolder temp("qz-plugin-res");
	const fs::path bundle = temp.GetPath() / "Tool";
	Touch(bundle / "Contents" / "Linux64" / "Tool.so");
	Touch(temp.GetPath() / "outside.rsrc");
	fs::create_directories(bundle / "Contents" / "Resources" / "en.lproj");
	fs::create_symlink(temp.GetPath() / "outside.rsrc", bundle / "Contents" / "Resources" / "Tool.rsrc");
	Touch(bundle / "Contents" / "Resources" / "real.rsrc");
	fs::create_symlink(bundle / "Contents" / "Resources" / "real.rsrc", bundle / "Contents" / "Resources" / "en.lproj" / "Localized.rsrc");
	// The link inside the bundle is followed to its file; the one out of it is dropped.
	EXPECT_EQ(Relative(CollectPluginResourceFiles(bundle, 1033), bundle), std::vector<std::string>{ "Contents/Resources/real.rsrc" });
}

TEST(PluginResourceFiles, AnUnknownPluginNumberListsNothing)
{
	for (int32_t number : { 0, 1, 9999 }) {
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.classic.long1 = number;
		block.classic.long2 = 5;
		block.classic.long3 = 80;
		block.pointer1 = &block;
		(void)PluginCallbackUnicode(667, &block);
		EXPECT_EQ(block.classic.error, -1) << number;
		EXPECT_EQ(block.classic.long2, 0) << number;
		EXPECT_EQ(block.classic.long3, 0) << number;
		const void* pointer = block.pointer1; // the block is packed: read by value
		EXPECT_EQ(pointer, nullptr) << number;
	}
}
