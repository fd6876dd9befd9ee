// The desktop's file associations: the desktop entry and the MIME package written from the
// document kinds, the kinds the program opens, the caches refreshed, and nothing rewritten
// when the files already say the same.

#include "app/application/FileAssociations.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks what is made from a list of document kinds: first the types and the entry's text, then
// the files in a temporary data folder, last the files left by a real start of the program. The
// first three tests share these kinds. The fourth kind gets a type but isn't opened, and its name
// holds an ampersand and quotes to exercise the XML escaping.
const std::vector<VDocumentKind> kKinds = {
	{ ".QzB", "Qz.Structure", "Qz structure", ",1" },
	{ ".QzC", "Qz.CompiledStructure", "Qz compiled structure", ",2" },
	{ ".QzLINK", "Qz.Shortcut", "Qz database shortcut", ",3" },
	{ ".QzD", "Qz.Data", "Qz data & \"values\"", ",4" },
};

TEST(FileAssociations, TypesOfTheKindsAndWhichOpen)
{
	struct Case {
		VDocumentKind fKind;
		const char* fType;
		bool fOpened;
	};
	// The type is the key in lower case after "application/x-", the dot kept, the space and the
	// slash each turned into a hyphen: "My Key/1" gives "my-key-1". That last kind has the first
	// one's extension in lower case and still isn't opened.
	const Case cases[] = {
		{ kKinds[0], "application/x-qz.structure", true },
		{ kKinds[2], "application/x-qz.shortcut", true },
		{ kKinds[3], "application/x-qz.data", false },
		{ { ".qzb", "My Key/1", "", "" }, "application/x-my-key-1", false },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(GetMimeTypeOfKind(c.fKind), c.fType) << c.fKind.fTypeKey;
		EXPECT_EQ(IsOpenedKind(c.fKind), c.fOpened) << c.fKind.fExtension;
	}
}

TEST(FileAssociations, TheDesktopEntryOpensTheThreeKindsWithTheProgram)
{
	std::string entry = MakeDesktopEntry(kKinds, "/opt/My Qz/$bin/qz%");
	// The space needs the quotes, the dollar sign a backslash that is itself doubled in the file,
	// and the percent sign is doubled so as not to start a field code. %f stays outside the
	// quotes, as the field code for the file to open.
	EXPECT_NE(entry.find("\nExec=\"/opt/My Qz/\\\\$bin/qz%%\" %f\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nMimeType=application/x-qz.structure;application/x-qz.compiledstructure;application/x-qz.shortcut;\n"), std::string::npos) << entry;
	EXPECT_EQ(entry.find("x-qz.data"), std::string::npos) << "a data file gets its type only";
}

TEST(FileAssociations, WrittenOnceThenLeftAsTheyAre)
{
	qztest::TempFolder temp{ "qz-associations" };
	const fs::path data = temp.GetPath() / "data";
	ASSERT_TRUE(WriteFileAssociations({}, data, "/usr/bin/qz"));
	EXPECT_FALSE(fs::exists(data)) << "no kinds: nothing is written";

	ASSERT_TRUE(WriteFileAssociations(kKinds, data, "/usr/bin/qz"));
	const fs::path package = data / "mime" / "packages" / "qz.xml";
	const fs::path entry = data / "applications" / "qz.desktop";
	EXPECT_EQ(qztest::ReadFile(entry), MakeDesktopEntry(kKinds, "/usr/bin/qz"));
	qztest::ToolRun lint = qztest::RunTool("xmllint", "--noout " + qztest::Quote(package.string()));
	EXPECT_EQ(lint.fStatus, 0) << lint.fOutput;
	EXPECT_NE(qztest::ReadFile(package).find("<comment>Qz data &amp; &quot;values&quot;</comment>"), std::string::npos);
	// update-mime-database (shared-mime-info) made the cache of the extensions, any case.
	std::string globs = qztest::ReadFile(data / "mime" / "globs2");
	// A globs2 line starts with a weight, so the search begins at the type.
	EXPECT_NE(globs.find("application/x-qz.structure:*.qzb"), std::string::npos) << globs;
	EXPECT_NE(globs.find("application/x-qz.shortcut:*.qzlink"), std::string::npos) << globs;

	// The same again: neither file is written.
	const auto old = fs::file_time_type(std::chrono::seconds(1600000000));
	// A rewrite with the same bytes would show only in the time, so both files get a fixed one.
	fs::last_write_time(package, old);
	fs::last_write_time(entry, old);
	ASSERT_TRUE(WriteFileAssociations(kKinds, data, "/usr/bin/qz"));
	EXPECT_EQ(fs::last_write_time(package), old);
	EXPECT_EQ(fs::last_write_time(entry), old);

	// Another program path rewrites the entry alone.
	ASSERT_TRUE(WriteFileAssociations(kKinds, data, "/opt/qz"));
	EXPECT_EQ(fs::last_write_time(package), old);
	EXPECT_NE(qztest::ReadFile(entry).find("Exec=\"/opt/qz\" %f"), std::string::npos);
}

TEST(FileAssociations, EveryStartOfTheProgramWritesThoseOfItsList)
{
	qztest::TempFolder temp{ "qz-associations-run" };
	const fs::path data = temp.GetPath() / "data";
	// Leads the program's settings, state and data into the temporary folder, away from those of
	// the user running the test.
	const std::string environment = "XDG_CONFIG_HOME=" + qztest::Quote((temp.GetPath() / "config").string()) + " XDG_STATE_HOME=" + qztest::Quote((temp.GetPath() / "state").string()) + " XDG_DATA_HOME=" + qztest::Quote(data.string()) + " ";
	// Nothing to open: the program starts, writes them and stops.
	qztest::RunTool(environment + QZ_QZ_PATH, "");
	std::string entry = qztest::ReadFile(data / "applications" / "qz.desktop");
	// The entry is expected to name the program by its absolute path with links resolved.
	EXPECT_NE(entry.find(std::string("Exec=\"") + fs::canonical(QZ_QZ_PATH).string() + "\" %f"), std::string::npos) << entry;
	EXPECT_NE(entry.find("MimeType=application/x-qz.structure;application/x-qz.compiledstructure;application/x-qz.shortcut;\n"), std::string::npos) << entry;
	std::string package = qztest::ReadFile(data / "mime" / "packages" / "qz.xml");
	EXPECT_NE(package.find("<glob pattern=\"*.QzD\" case-sensitive=\"false\"/>"), std::string::npos) << package;
}

} // namespace
