// What a path names for opening: the structure file of a package folder in its lookup order,
// the header of a structure file (code kind, stored data path), stored data paths that must
// not climb out of their folder, the data-path map of built applications and shortcut files.

#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/LastDataPath.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VRefCountable.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "database/application/DatabaseObjectFixture.h"
#include "platform/engine/CDBQzDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// These tests write small files into temporary folders, hand their paths to the lookup, header and
// shortcut functions, and compare the native path text that comes back. Structure headers are
// mostly supplied by reader lambdas that fill a VValueBag, so an empty file can stand as a
// structure while its header says anything a case needs. The data-path map and the shortcuts go
// through real files instead: written, read back through the same functions, and searched as plain
// text where the result alone would not show what was kept. The last test works on the engine base
// of a real structure. Tables of cases carry a label that is printed when a row fails.
void Touch(const fs::path& inPath, const std::string& inText = std::string())
{
	// An output stream does not create folders, and a failed open here would pass unnoticed, so
	// the parents are made first.
	fs::create_directories(inPath.parent_path());
	// The temporary stream is closed at the end of this statement, so the content is on disk
	// before the caller goes on. An existing file is replaced, which lets a test turn a good file
	// into a bad one.
	std::ofstream(inPath, std::ios::binary) << inText;
}

VFilePath FileOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

// The final separator is what makes the path a folder's; FileOf gives the same path without it.
VFilePath FolderOf(const fs::path& inPath)
{
	return VFilePath(VString((inPath.string() + "/").c_str()));
}

// A path that was not found or was refused is expected to give an empty text, so the tables can
// write "" for no result.
std::string Text(const VFilePath& inPath)
{
	return inPath.GetNativePath();
}

TEST(DatabasePackage, TheStructureIsFoundInLookupOrder)
{
	struct Case {
		const char* fWhat;
		std::vector<const char*> fFiles;
		const char* fExpected; // "" for none
	};
	// Each row leaves out or outranks the candidates of a neighbouring rule: with Other.QzB and
	// Shop.QzC present, the interpreted file wins although only the compiled one bears the
	// package's name. The third row also shows that the extension matches in lower case.
	const Case cases[] = {
		{ "the named interpreted structure first", { "Other.QzB", "Shop.QzB", "Shop.QzC" }, "Shop.QzB" },
		{ "any interpreted structure before the named compiled one", { "Other.QzB", "Shop.QzC" }, "Other.QzB" },
		{ "the first interpreted structure by name", { "b.QzB", "a.qzb", "z.txt" }, "a.qzb" },
		{ "the named compiled structure", { "Other.QzC", "Shop.QzC", "Shop.QzD" }, "Shop.QzC" },
		{ "any compiled structure last", { "Other.QzC", "Shop.QzD" }, "Other.QzC" },
		{ "no structure: data and text files only", { "Shop.QzD", "Shop.txt" }, "" },
	};
	for (const Case& c : cases) {
		// A fresh folder for each row, since files left from an earlier row would change which
		// structure wins.
		qztest::TempFolder temp("qz-package");
		fs::path package = temp.GetPath() / "Shop.qzbase";
		fs::create_directories(package);
		for (const char* name : c.fFiles)
			Touch(package / name);
		// A folder bearing a structure's name is no structure.
		fs::create_directories(package / "Folder.QzB");
		VFilePath found = FindStructureInPackage(FolderOf(package));
		// Joining an empty name to the package would give the folder's path with a separator at
		// its end, not an empty text, so the case without a result is set apart.
		std::string expected = *c.fExpected ? (package / c.fExpected).string() : std::string();
		EXPECT_EQ(Text(found), expected) << c.fWhat;
		EXPECT_EQ(Text(FindStructureInPackage(FileOf(package))), expected) << c.fWhat << ", the path without its final separator";
	}
	// The file name would match the folder's, so only the folder's missing extension can be the
	// reason for finding nothing.
	qztest::TempFolder temp("qz-package");
	Touch(temp.GetPath() / "Shop" / "Shop.QzB");
	EXPECT_FALSE(FindStructureInPackage(FolderOf(temp.GetPath() / "Shop")).IsValid()) << "a folder without the package extension";
	EXPECT_FALSE(FindStructureInPackage(FolderOf(temp.GetPath() / "Missing.qzbase")).IsValid());
}

TEST(StructureInfo, TheKindComesFromTheHeaderAndTheDataPathIsResolved)
{
	qztest::TempFolder temp("qz-info");
	fs::path structure = temp.GetPath() / "App.QzB";
	fs::path compiled = temp.GetPath() / "App.QzC";
	Touch(structure);
	Touch(compiled);
	// The folder that a relative data path in the header is resolved against.
	VFilePath bundle = FolderOf(temp.GetPath());
	struct Case {
		const char* fWhat;
		std::vector<std::pair<const char*, std::string>> fHeader; // attribute, value ("" no bag)
		EStructureCodeKind fKind;
		sLONG fLastOpeningMode;
	};
	// The kind follows from comparing the stamps. Source 7 with compiled 7 gives both kinds, while
	// source 8 with compiled 7 leaves the interpreted code only. The stored opening mode counts
	// only when there is a choice: the first row stores 1 and still gets 0, the last stores
	// nothing and gets 1.
	const Case cases[] = {
		{ "source without compiled code", { { "source_code_available", "1" }, { "source_code_stamp", "7" }, { "last_opening_mode", "1" } }, kInterpretedCodeOnly, 0 },
		{ "compiled code of the current source", { { "source_code_available", "1" }, { "source_code_stamp", "7" }, { "intel_code_stamp", "7" }, { "last_opening_mode", "1" } }, kInterpretedAndCompiledCode, 1 },
		{ "compiled code of an older source", { { "source_code_available", "1" }, { "source_code_stamp", "8" }, { "intel_code_stamp", "7" } }, kInterpretedCodeOnly, 0 },
		{ "compiled code only", { { "source_code_available", "0" } }, kCompiledCodeOnly, 1 },
	};
	for (const Case& c : cases) {
		// The reader stands in for the engine: it creates the bag, hands it out through outHeader
		// and never releases it itself.
		auto reader = [&](const VFilePath&, VValueBag** outHeader) {
			VValueBag* bag = new VValueBag;
			for (const auto& [name, value] : c.fHeader)
				bag->SetString(name, VString(value.c_str()));
			*outHeader = bag;
			return VE_OK;
		};
		VStructureInfo info = GetStructureInfo(FileOf(structure), bundle, reader);
		EXPECT_EQ(info.fError, VE_OK) << c.fWhat;
		EXPECT_EQ(info.fKind, c.fKind) << c.fWhat;
		EXPECT_EQ(info.fLastOpeningMode, c.fLastOpeningMode) << c.fWhat;
		EXPECT_TRUE(info.fDataPathText.IsEmpty() && !info.fDataPath.IsValid()) << c.fWhat << ": no stored data path";
	}

	// The header holds the path in colon notation. The info must give that text back unchanged
	// and, beside it, the path resolved under the bundle.
	auto stored = [](const VFilePath&, VValueBag** outHeader) {
		VValueBag* bag = new VValueBag;
		bag->SetString("data_file_path", VString(":Data:App.QzD"));
		*outHeader = bag;
		return VE_OK;
	};
	VStructureInfo info = GetStructureInfo(FileOf(structure), bundle, stored);
	EXPECT_EQ(info.fDataPathText.ToUTF8(), ":Data:App.QzD");
	EXPECT_EQ(Text(info.fDataPath), (temp.GetPath() / "Data" / "App.QzD").string());

	// A header the engine cannot read: the extension tells the kind, the error is kept.
	const VError refused = 1234;
	auto failing = [&](const VFilePath&, VValueBag** outHeader) {
		*outHeader = nullptr;
		return refused;
	};
	// The same failing reader gives two different kinds, so only the extension can have decided
	// between them.
	EXPECT_EQ(GetStructureInfo(FileOf(structure), bundle, failing).fKind, kInterpretedCodeOnly);
	EXPECT_EQ(GetStructureInfo(FileOf(compiled), bundle, failing).fKind, kCompiledCodeOnly);
	EXPECT_EQ(GetStructureInfo(FileOf(compiled), bundle, failing).fError, refused);
	// For a file that does not exist the kind is unknown and the error stays VE_OK, although this
	// reader would have returned the refusal. Callers must look at the kind to notice a missing
	// structure.
	VStructureInfo missing = GetStructureInfo(FileOf(temp.GetPath() / "Missing.QzB"), bundle, failing);
	EXPECT_EQ(missing.fKind, kUnknownCode);
	EXPECT_EQ(missing.fError, VE_OK);

	// The engine's own reader refuses a text file that only bears a structure's name.
	Touch(structure, "not a structure\n");
	// Without a reader argument the default one is used, so this call reaches the engine.
	EXPECT_NE(GetStructureInfo(FileOf(structure), bundle).fError, VE_OK);
}

TEST(StructureInfo, TheRecordedDataFilePathIsReadInAnErrorContextOfItsOwn)
{
	qztest::TempFolder temp("qz-recorded");
	fs::path structure = temp.GetPath() / "App.QzB";
	fs::path compiled = temp.GetPath() / "App.QzC";
	Touch(structure);
	Touch(compiled);
	const VError refused = 1234;
	struct Case {
		const char* fWhat;
		fs::path fFile;
		bool fHeader;
		const char* fDataPath; // null: not in the header
		EStructureCodeKind fKind;
		VError fError;
	};
	// The readable headers carry no source attribute and so count as compiled code only, even
	// though the file is named App.QzB: a header that was read outranks the extension. The
	// extension decides just in the two unreadable rows. A path that is not recorded is an error
	// of its own, yet the kind and the header are still delivered.
	const Case cases[] = {
		{ "recorded", structure, true, ":Data:App.QzD", kCompiledCodeOnly, VE_OK },
		{ "not recorded", structure, true, nullptr, kCompiledCodeOnly, VE_PROPERTY_NOT_FOUND },
		{ "unreadable structure", structure, false, nullptr, kInterpretedCodeOnly, refused },
		{ "unreadable compiled structure", compiled, false, nullptr, kCompiledCodeOnly, refused },
	};
	for (const Case& c : cases) {
		auto reader = [&](const VFilePath&, VValueBag** outHeader) {
			*outHeader = nullptr;
			// Raised in each row, including those that then succeed, so that a leak into the
			// caller's context would show everywhere.
			vThrowError(refused); // the engine's complaint stays out of the caller's errors
			if (!c.fHeader)
				return refused;
			VValueBag* bag = new VValueBag;
			if (c.fDataPath)
				bag->SetString("data_file_path", VString(c.fDataPath));
			*outHeader = bag;
			return VE_OK;
		};
		// Installed before the call and anew for each row; it would collect an error that escaped
		// the inner context, and its count must stay at zero.
		StErrorContextInstaller caller;
		// Starts with a text so that a failure which left the old value in place would be seen;
		// the output must come back empty when no path is found.
		VString text("old");
		EStructureCodeKind kind = kUnknownCode;
		VRefPtr<VValueBag> header;
		EXPECT_EQ(ReadRecordedDataFilePath(FileOf(c.fFile), text, kind, &header, reader), c.fError) << c.fWhat;
		EXPECT_EQ(text.ToUTF8(), c.fDataPath ? c.fDataPath : "") << c.fWhat;
		EXPECT_EQ(kind, c.fKind) << c.fWhat;
		EXPECT_EQ(header != nullptr, c.fHeader) << c.fWhat;
		EXPECT_EQ(caller.GetContext()->GetErrorCount(), 0u) << c.fWhat;
	}
	VString text;
	// Starts as a known kind to prove that the call resets it when there is no reader at all. The
	// header pointer is null here, as a caller may not want the bag.
	EStructureCodeKind kind = kCompiledCodeOnly;
	EXPECT_EQ(ReadRecordedDataFilePath(FileOf(structure), text, kind, nullptr, StructureHeaderReader()), VE_UNKNOWN_ERROR);
	EXPECT_EQ(kind, kUnknownCode);
}

TEST(StructureInfo, StoredDataPathsStayInsideTheirFolder)
{
	// These paths are never created on disk; the results are judged as text alone.
	VFilePath bundle(VString("/apps/Shop.qzbase/"));
	struct Case {
		const char* fStored;
		const char* fExpected; // "" refused or none
	};
	// A leading colon or backslash means relative to the base, a leading slash a full path. Going
	// up is allowed while the path stays inside: "Data/../Shop.QzD" goes one down and one up and
	// is accepted, "Data/../../Other.QzD" ends one level above and is refused. Empty parts are
	// skipped, so the doubled colon in "::etc:passwd" is not a step up. Texts that leave no file
	// name, such as "." or ":", give nothing.
	const Case cases[] = {
		{ ":Data:Shop.QzD", "/apps/Shop.qzbase/Data/Shop.QzD" },
		{ "\\Data\\Shop.QzD", "/apps/Shop.qzbase/Data/Shop.QzD" },
		{ "Shop.QzD", "/apps/Shop.qzbase/Shop.QzD" },
		{ "Data/../Shop.QzD", "/apps/Shop.qzbase/Shop.QzD" },
		{ "/srv/data/Shop.QzD", "/srv/data/Shop.QzD" },
		{ ":..:..:etc:passwd", "" },
		{ "\\..\\Other.QzD", "" },
		{ "Data/../../Other.QzD", "" },
		{ "a/../..", "" },
		{ "\\\\.\\b", "/apps/Shop.qzbase/b" }, // a doubled separator names no root
		{ "::etc:passwd", "/apps/Shop.qzbase/etc/passwd" },
		{ "..", "" },
		{ ".", "" },
		{ ":", "" },
		{ "", "" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Text(FileFromTypedPath(bundle, VString(c.fStored))), c.fExpected) << c.fStored;
		// A file as the base: the same inside its folder.
		EXPECT_EQ(Text(FileFromTypedPath(VFilePath(VString("/apps/Shop.qzbase/Shop.QzB")), VString(c.fStored))), c.fExpected) << c.fStored;
	}
	// A NUL inside ends the path where the file system reads it: refused, relative or full.
	for (const std::string& stored : { std::string("..\0/M\\bb", 8), std::string("/etc/passwd\0.QzD", 16) }) {
		VString text;
		// The length is passed on purpose: a constructor taking a plain C string would stop at the
		// NUL and the refused part would never reach the function. The explicit 8 and 16 above
		// keep it in the std::string for the same reason.
		text.FromUTF8(stored.data(), stored.size());
		EXPECT_EQ(Text(FileFromTypedPath(bundle, text)), "") << stored.size();
	}
}

class LastDataPathTest : public ::testing::Test {
protected:
	VFilePath Map() const { return FileOf(fTemp.GetPath() / kLastDataPathFileName); }
	// The entries are put in as they are, without escaping, and the whole map is replaced.
	void WriteMap(const std::string& inEntries) { Touch(fTemp.GetPath() / kLastDataPathFileName, "<DataPathMapping>" + inEntries + "</DataPathMapping>"); }
	static std::string Entry(const char* inExecutable, const char* inData, const char* inWhen)
	{
		return std::string("<DataPathEntry executablePath=\"") + inExecutable + "\" dataFilePath=\"" + inData + "\" lastOpened=\"" + inWhen + "\"/>";
	}
	// The "(none)" text stands for a false result, which keeps it apart from a path that was found
	// but empty.
	std::string Read(EDataFileLookupMode inMode, const char* inExecutable)
	{
		VString path;
		return ReadLastDataPath(Map(), inMode, VString(inExecutable), path) ? path.ToUTF8() : std::string("(none)");
	}

	qztest::TempFolder fTemp{ "qz-lastdata" };
};

TEST_F(LastDataPathTest, ByNameTheLatestAndByPathTheExecutablesOwn)
{
	EXPECT_EQ(Read(kDataFileByApplicationName, "/a/App"), "(none)") << "no map";
	// By name the latest time wins over all entries: two share 2026-03-01, and the one further
	// down, three.QzD, is taken. By path the position decides and not the time: /a/App gets
	// four.QzD from 2025 because it stands after one.QzD from 2026.
	WriteMap(Entry("/a/App", "/d/one.QzD", "2026-01-02T10:00:00Z") + Entry("/b/App", "/d/two.QzD", "2026-03-01T09:00:00Z") + Entry("/c/App", "/d/three.QzD", "2026-03-01T09:00:00Z") + Entry("/a/App", "/d/four.QzD", "2025-12-31T23:00:00Z"));
	EXPECT_EQ(Read(kDataFileByApplicationName, "/x/App"), "/d/three.QzD") << "of two at the same time, the later entry";
	EXPECT_EQ(Read(kDataFileByApplicationPath, "/a/App"), "/d/four.QzD") << "the last entry of the executable";
	EXPECT_EQ(Read(kDataFileByApplicationPath, "/x/App"), "(none)");
	EXPECT_EQ(Read(kDataFileInStructure, "/a/App"), "(none)") << "the structure's own path is not looked up here";

	Touch(fTemp.GetPath() / kLastDataPathFileName, "<DataPathMapping><DataPathEntry");
	EXPECT_EQ(Read(kDataFileByApplicationName, "/a/App"), "(none)") << "a malformed map is a missing one";
}

TEST_F(LastDataPathTest, RecordingUpdatesTheExecutablesEntry)
{
	VTime first;
	ASSERT_TRUE(first.FromUTCTime(2026, 5, 1, 12, 0, 0));
	VTime second;
	ASSERT_TRUE(second.FromUTCTime(2026, 6, 1, 12, 0, 0));
	ASSERT_TRUE(RecordLastDataPath(Map(), VString("/a/App"), VString("/d/one.QzD"), first));
	ASSERT_TRUE(RecordLastDataPath(Map(), VString("/b/App"), VString("/d/two.QzD"), first));
	// The same executable a second time, so its entry must be replaced and not added to. The
	// quote, ampersand and angle brackets would break the XML attribute if they were written
	// unescaped.
	ASSERT_TRUE(RecordLastDataPath(Map(), VString("/a/App"), VString("/d/\"new\" & <odd>.QzD"), second));
	EXPECT_EQ(Read(kDataFileByApplicationPath, "/a/App"), "/d/\"new\" & <odd>.QzD");
	EXPECT_EQ(Read(kDataFileByApplicationPath, "/b/App"), "/d/two.QzD");
	// An executable without an entry gets the newest one by name, here the entry of June over that
	// of May.
	EXPECT_EQ(Read(kDataFileByApplicationName, "/z/App"), "/d/\"new\" & <odd>.QzD");
	std::string map = qztest::ReadFile(fTemp.GetPath() / kLastDataPathFileName);
	// Counted in the raw text, since a read returns a single path and would hide a leftover entry.
	// Three recordings for two executables must leave two.
	size_t entries = 0;
	for (size_t at = map.find("<DataPathEntry"); at != std::string::npos; at = map.find("<DataPathEntry", at + 1))
		++entries;
	EXPECT_EQ(entries, 2u) << map;

	// Holds the error raised by the failed write below, so that it can be asked for afterwards.
	// The folder "missing" does not exist and is not made by the recording.
	StErrorContextInstaller errors(false);
	EXPECT_FALSE(RecordLastDataPath(FileOf(fTemp.GetPath() / "missing" / "map.xml"), VString("/a/App"), VString("/d/x.QzD"), first)) << "a map that cannot be written";
	EXPECT_NE(errors.GetLastError(), VE_OK);
}

TEST(DatabaseShortcutFile, NamesItsFilesAsURLsAndKeepsOtherAttributes)
{
	qztest::TempFolder temp("qz-shortcut");
	fs::path file = temp.GetPath() / "App.QzLink";
	// One URL has an escaped space and no host, the other names localhost; both must come out as
	// plain local paths.
	Touch(file, "<database_shortcut structure_file=\"file:///apps/My%20App/App.QzB\" data_file=\"file://localhost/data/App.QzD\" structure_opening_mode=\"1\"/>");
	VDatabaseShortcut shortcut;
	ASSERT_TRUE(shortcut.Read(FileOf(file)));
	EXPECT_EQ(Text(shortcut.GetStructureFile()), "/apps/My App/App.QzB");
	EXPECT_EQ(Text(shortcut.GetDataFile()), "/data/App.QzD");

	// The percent sign must be escaped for the URL and the ampersand for the XML; a step left out
	// on either side would change the path read back.
	shortcut.SetDataFile(FileOf("/data/100% & more.QzD"));
	// An invalid path takes the structure out of the shortcut instead of storing an empty one that
	// reads as valid.
	shortcut.SetStructureFile(VFilePath());
	ASSERT_TRUE(shortcut.Write(FileOf(file)));
	VDatabaseShortcut again;
	ASSERT_TRUE(again.Read(FileOf(file)));
	EXPECT_EQ(Text(again.GetDataFile()), "/data/100% & more.QzD");
	EXPECT_FALSE(again.GetStructureFile().IsValid());
	// The class offers no setter used here for this attribute, so it survives only because writing
	// carries over what was read.
	EXPECT_NE(qztest::ReadFile(file).find("structure_opening_mode=\"1\""), std::string::npos) << "kept";
	VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest, false);
	again.FillRequest(*request);
	EXPECT_FALSE(request->fData.IsValid()) << "a data file alone opens nothing";

	// Refused in turn: another scheme, an escape cut short, an escape that is not hexadecimal, an
	// encoded NUL, and a text without a scheme.
	for (const char* url : { "http://host/App.QzB", "file:///a%2", "file:///a%zz", "file:///a%00b", "relative/App.QzB" })
		EXPECT_FALSE(ParseFileURL(VString(url)).IsValid()) << url;
	// The XML is well formed and the URL usable, so the root element's name alone causes the
	// refusal.
	Touch(file, "<other structure_file=\"file:///a.QzB\"/>");
	EXPECT_FALSE(shortcut.Read(FileOf(file))) << "another root element";
}

} // namespace

// The data file path recorded in a real structure's engine base: none at first, then the text
// set, the base's other extra properties kept.
class HostDataFilePath : public dbotest::StructureFixture {};

TEST_F(HostDataFilePath, IsRecordedBesideTheOtherProperties)
{
	CDBQzDatabase* base = fStore->GetResourceDatabase();
	ASSERT_NE(base, nullptr);
	// Filled beforehand to show that a missing property empties the text.
	VString text(VString("left as it was"));
	EXPECT_EQ(GetHostDataFilePath(base, text), VE_PROPERTY_NOT_FOUND);
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_EQ(GetHostDataFilePath(nullptr, text), VE_PROPERTY_NOT_FOUND);
	VRefPtr<VValueBag> properties(new VValueBag, false);
	// Set before the data path, so that a setter replacing the whole bag instead of adding to it
	// would lose this property.
	properties->SetString("journal_file", VString("Journal.journal"));
	ASSERT_EQ(base->SetExtraProperties(properties.Get()), VE_OK);
	ASSERT_EQ(SetDataFilePath(base, VString("./Data/Sales.QzD")), VE_OK);
	// Recording the same path again must succeed as well.
	ASSERT_EQ(SetDataFilePath(base, VString("./Data/Sales.QzD")), VE_OK);
	ASSERT_EQ(GetHostDataFilePath(base, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "./Data/Sales.QzD");
	VRefPtr<VValueBag> kept(base->RetainExtraProperties(), false);
	ASSERT_TRUE(kept);
	EXPECT_EQ(kept->GetStringOrDefault("journal_file", VString()).ToUTF8(), "Journal.journal");
	// Reading from a null base is answered like a property not found, but writing to one is a
	// parameter error.
	EXPECT_EQ(SetDataFilePath(nullptr, VString("x")), VE_INVALID_PARAMETER);
}
