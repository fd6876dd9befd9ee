// Which files the start-up opens: a built application's compiled structure and the data file
// found for it step by step, the database outside the package, the command line and an open
// request, and the check that a data file is there (or chosen) before the opening.

#include "database/opening/DatabaseLocation.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/XMLBagFile.h"
#include "database/opening/StartupLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VErrorContext.h"
#include "runtime/errors/LanguageErrors.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

VFilePath FileOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

std::string PathOf(const VFile* inFile)
{
	return inFile ? inFile->GetPath().GetNativePath() : std::string("(none)");
}

class StartupLocation : public ::testing::Test {
protected:
	fs::path App() const { return fTemp.GetPath() / "app"; }
	fs::path Compiled() const { return App() / "Database" / "Shop.QzC"; }

	// A built stand-alone "Shop" whose structure stores fStoredDataPath.
	VStartupLayout BuiltLayout()
	{
		VStartupLayout layout;
		layout.fExecutableFolder = VFilePath(VString((App().string() + "/").c_str()));
		layout.fExecutableName = VString("Shop");
		layout.fExecutablePath = FileOf(App() / "Shop").GetPath();
		layout.fLastDataPathFile = FileOf(fTemp.GetPath() / "lastDataPath.xml");
		layout.fReader = [this](const VFilePath& inStructure, VValueBag** outHeader) {
			auto it = fHeaders.find(inStructure.GetNativePath());
			if (it == fHeaders.end())
				return VError(1);
			auto* bag = new VValueBag;
			bag->SetBool("source_code_available", false);
			if (!it->second.empty())
				bag->SetString("data_file_path", VString(it->second.c_str()));
			*outHeader = bag;
			return VE_OK;
		};
		return layout;
	}
	void Structure(const fs::path& inPath, const std::string& inStoredData = std::string())
	{
		qztest::WriteFile(inPath, "");
		fHeaders[inPath.string()] = inStoredData;
	}

	qztest::TempFolder fTemp{ "qz-locate" };
	std::map<std::string, std::string> fHeaders;
};

TEST_F(StartupLocation, TheBuiltApplicationsDataFileStepByStep)
{
	struct Case {
		const char* fWhat;
		std::string fStored; // the data path the structure stores
		std::vector<std::string> fFiles; // made under the application folder
		EDataFileLookupMode fMode;
		std::string fMapped; // the map's data file under the application folder, "" none
		std::string fCommandLine;
		std::string fExpected; // under the application folder, "" none
		const char* fStep;
	};
	const Case cases[] = {
		{ "the stored file, found", ":Data:Shop.QzD", { "Data/Shop.QzD", "Database/Shop.QzD" }, kDataFileInStructure, "", "", "Data/Shop.QzD", "stored in the structure" },
		{ "the stored path again beside the structure", ":Data:Shop.QzD", { "Database/Data/Shop.QzD" }, kDataFileInStructure, "", "", "Database/Data/Shop.QzD", "stored, beside the structure" },
		{ "stored file missing: the default data file", ":Data:Shop.QzD", { "Database/Default Data/Default.QzD", "Database/Shop.QzD" }, kDataFileInStructure, "", "", "Database/Default Data/Default.QzD", "default data file" },
		{ "the stored name in the structure's folder", "/nowhere/Sales.QzD", { "Database/Sales.QzD", "Database/Shop.QzD" }, kDataFileInStructure, "", "", "Database/Sales.QzD", "stored name, beside the structure" },
		{ "the structure's own name", "", { "Database/Shop.QzD" }, kDataFileInStructure, "", "", "Database/Shop.QzD", "same name as the structure" },
		{ "nothing found still decides", ":Data:Shop.QzD", {}, kDataFileInStructure, "", "", "", "none" },
		{ "the map by name", ":Data:Shop.QzD", { "Data/Shop.QzD", "Mine.QzD" }, kDataFileByApplicationName, "Mine.QzD", "", "Mine.QzD", "last data path" },
		{ "a mapped file that is gone is passed over", ":Data:Shop.QzD", { "Data/Shop.QzD" }, kDataFileByApplicationPath, "Gone.QzD", "", "Data/Shop.QzD", "stored in the structure" },
		{ "the map is not read in the structure's mode", ":Data:Shop.QzD", { "Data/Shop.QzD", "Mine.QzD" }, kDataFileInStructure, "Mine.QzD", "", "Data/Shop.QzD", "stored in the structure" },
		{ "the command line's data file first", ":Data:Shop.QzD", { "Data/Shop.QzD", "Given.QzD" }, kDataFileByApplicationName, "Data/Shop.QzD", "Given.QzD", "Given.QzD", "command line" },
		{ "a command line's file that is not there is passed over", "", { "Database/Shop.QzD" }, kDataFileInStructure, "", "Missing.QzD", "Database/Shop.QzD", "same name as the structure" },
	};
	for (const Case& c : cases) {
		fs::remove_all(App());
		fs::remove(fTemp.GetPath() / "lastDataPath.xml");
		Structure(Compiled(), c.fStored);
		for (const std::string& file : c.fFiles)
			qztest::WriteFile(App() / file, "");
		VStartupLayout layout = BuiltLayout();
		layout.fLookupMode = c.fMode;
		if (!c.fMapped.empty()) {
			VTime when;
			ASSERT_TRUE(when.FromUTCTime(2026, 1, 1));
			ASSERT_TRUE(RecordLastDataPath(layout.fLastDataPathFile, layout.fExecutablePath, FileOf(App() / c.fMapped).GetPath(), when));
		}
		if (!c.fCommandLine.empty())
			layout.fCommandLineData = FileOf(App() / c.fCommandLine).GetPath();
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VLocationReport report;
		ASSERT_TRUE(LocateBuiltApplicationFiles(*parameters, layout, &report)) << c.fWhat;
		EXPECT_EQ(PathOf(parameters->GetStructureFile()), Compiled().string()) << c.fWhat;
		EXPECT_EQ(PathOf(parameters->GetDataFile()), c.fExpected.empty() ? "(none)" : (App() / c.fExpected).string()) << c.fWhat;
		EXPECT_FALSE(parameters->GetCreateDataFile()) << c.fWhat;
		EXPECT_STREQ(report.fDataStep, c.fStep) << c.fWhat;
	}
}

TEST_F(StartupLocation, WithoutItsCompiledStructureTheBuiltApplicationDecidesNothing)
{
	Structure(App() / "Database" / "Other.QzC");
	qztest::WriteFile(App() / "Database" / "Shop.QzD", "");
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	EXPECT_FALSE(LocateBuiltApplicationFiles(*parameters, BuiltLayout()));
	EXPECT_FALSE(parameters->GetStructureFile());
	EXPECT_FALSE(parameters->GetDataFile());

	// A built client goes to its server, which nothing here connects to.
	Structure(Compiled());
	VStartupLayout client = BuiltLayout();
	client.fBuiltClient = true;
	EXPECT_FALSE(LocateBuiltApplicationFiles(*parameters, client));
	EXPECT_FALSE(parameters->GetStructureFile()) << "a client never opens the structure beside it";
}

TEST_F(StartupLocation, OutsideThePackageTheShortcutsFilesDecide)
{
	fs::path structure = fTemp.GetPath() / "user" / "1.0" / "Database" / "Shop.QzB";
	VStartupLayout layout = BuiltLayout();
	layout.fDatabaseOutsidePackage = true;
	layout.fShortcutStructure = FileOf(structure);
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	EXPECT_FALSE(LocateBuiltApplicationFiles(*parameters, layout)) << "the shortcut's structure is not there";

	Structure(structure, "/nowhere/Shop.QzD");
	qztest::WriteFile(structure.parent_path() / "Default Data" / "Default.QzD", "");
	ASSERT_TRUE(LocateBuiltApplicationFiles(*parameters, layout));
	EXPECT_EQ(PathOf(parameters->GetStructureFile()), structure.string());
	EXPECT_EQ(PathOf(parameters->GetDataFile()), (structure.parent_path() / "Default Data" / "Default.QzD").string());

	// The shortcut's data file is taken as it stands, there or not.
	layout.fShortcutData = FileOf(fTemp.GetPath() / "user" / "UserData" / "Mine.QzD");
	ASSERT_TRUE(LocateBuiltApplicationFiles(*parameters, layout));
	EXPECT_EQ(PathOf(parameters->GetDataFile()), layout.fShortcutData.GetNativePath());
}

TEST_F(StartupLocation, TheCommandLineAndTheOpenRequest)
{
	fs::path package = fTemp.GetPath() / "Shop.qzbase";
	Structure(package / "Other.QzB", "");
	Structure(package / "Shop.QzC", "");
	VStartupLayout layout = BuiltLayout();
	layout.fCommandLineStructure = VString(package.string().c_str());
	layout.fCommandLineData = VString("/data/Shop.txt");
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VLocationReport report;
	ASSERT_TRUE(LocateStartupDatabase(*parameters, layout, &report)) << "no compiled Shop beside: the command line decides";
	EXPECT_STREQ(report.fStep, "command line");
	EXPECT_EQ(PathOf(parameters->GetStructureFile()), (package / "Other.QzB").string());
	EXPECT_FALSE(parameters->GetDataFile()) << "a data file needs the data file extension";

	layout.fCommandLineData = VString("/data/Shop.QzD");
	parameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, false);
	ASSERT_TRUE(ApplyCommandLineDatabase(*parameters, layout));
	EXPECT_EQ(PathOf(parameters->GetDataFile()), "/data/Shop.QzD") << "named, whether there or not";

	// An open request wins over the command line.
	fs::path requested = fTemp.GetPath() / "Requested.QzB";
	Structure(requested, "");
	layout.fOpenRequestText = VString(("[open(" + requested.string() + ")]").c_str());
	parameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, false);
	ASSERT_TRUE(ApplyCommandLineDatabase(*parameters, layout, &report));
	EXPECT_STREQ(report.fStep, "open request");
	EXPECT_EQ(PathOf(parameters->GetStructureFile()), requested.string());

	layout.fOpenRequestText = VString();
	layout.fCommandLineStructure = VString((fTemp.GetPath() / "Missing.QzB").string().c_str());
	parameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, false);
	EXPECT_FALSE(ApplyCommandLineDatabase(*parameters, layout));
}

TEST_F(StartupLocation, AShortcutOpensOnlyTheKnownKinds)
{
	struct Case {
		const char* fWhat;
		std::string fStructure; // as the shortcut names it
		bool fRead;
		std::string fExpected;
	};
	fs::path shop = fTemp.GetPath() / "Shop.QzB";
	Structure(shop);
	qztest::WriteFile(fTemp.GetPath() / "secret.txt", "secret");
	const Case cases[] = {
		{ "a structure", "file://" + shop.string(), true, shop.string() },
		{ "another kind of file", "file://" + (fTemp.GetPath() / "secret.txt").string(), false, "(none)" },
		{ "a folder", "file://" + fTemp.GetPath().string() + "/", false, "(none)" },
	};
	for (const Case& c : cases) {
		fs::path link = fTemp.GetPath() / "Open.QzLink";
		qztest::WriteFile(link, "<?xml version=\"1.0\"?><database_shortcut structure_file=\"" + c.fStructure + "\" data_file=\"file:///etc/passwd\"/>");
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> file(new VFile(FileOf(link)), false);
		EXPECT_EQ(ReadDatabaseFile(file.Get(), parameters.Get()), c.fRead) << c.fWhat;
		EXPECT_EQ(PathOf(parameters->GetStructureFile()), c.fExpected) << c.fWhat;
		EXPECT_FALSE(parameters->GetDataFile()) << c.fWhat << ": a data file of another kind is dropped";
	}
	VRefPtr<VFile> text(new VFile(FileOf(fTemp.GetPath() / "secret.txt")), false);
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	EXPECT_FALSE(ReadDatabaseFile(text.Get(), parameters.Get()));
	EXPECT_FALSE(ReadDatabaseFile(text.Get(), nullptr));
}

TEST_F(StartupLocation, AMissingDataFileIsChosenOrReported)
{
	fs::path structure = fTemp.GetPath() / "Shop.QzB";
	qztest::WriteFile(structure, "");
	struct Case {
		const char* fWhat;
		const char* fData; // relative, null for none
		bool fCreate;
		int fError; // 0: none pushed
		bool fPresent;
	};
	const Case cases[] = {
		{ "none set", nullptr, false, kErrorNoDataFileSet, false },
		{ "set and missing", "Gone.QzD", false, kErrorDataFileMissing, false },
		{ "set and to be made", "New.QzD", true, 0, true },
	};
	for (const Case& c : cases) {
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		SetStructureFilePath(*parameters, FileOf(structure));
		if (c.fData) {
			VRefPtr<VFile> data(new VFile(FileOf(fTemp.GetPath() / c.fData)), false);
			parameters->SetDataFile(data.Get(), c.fCreate);
		}
		StErrorContextInstaller errors(false, true);
		EXPECT_EQ(CheckDatabaseFilesPresent(*parameters), c.fPresent) << c.fWhat;
		VErrorBase* error = errors.GetContext()->GetLast();
		if (!c.fError) {
			EXPECT_EQ(error, nullptr) << c.fWhat;
			continue;
		}
		ASSERT_NE(error, nullptr) << c.fWhat;
		EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(error->GetError()), c.fError) << c.fWhat;
		VString name, path;
		ASSERT_TRUE(error->GetBag() && error->GetBag()->GetString("database_name", name)) << c.fWhat;
		EXPECT_EQ(name.ToUTF8(), "Shop.QzB");
		EXPECT_EQ(error->GetBag()->GetString("datafile_path", path), c.fData != nullptr) << c.fWhat;
		if (c.fData) {
			EXPECT_EQ(path.ToUTF8(), (fTemp.GetPath() / c.fData).string());
		}
	}

	// Someone to ask: the chosen file and its create flag, or no opening.
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	SetStructureFilePath(*parameters, FileOf(structure));
	EXPECT_FALSE(CheckDatabaseFilesPresent(*parameters, [](const VDatabaseStartupParameters&, VFilePath&, bool&) { return EMissingDataChoice::kRefused; }));
	{
		StErrorContextInstaller errors(false, true);
		EXPECT_FALSE(CheckDatabaseFilesPresent(*parameters, [](const VDatabaseStartupParameters&, VFilePath&, bool&) { return EMissingDataChoice::kNotAsked; }));
		ASSERT_NE(errors.GetContext()->GetLast(), nullptr) << "a dialog that could not show reports as if no one were there";
		EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(errors.GetContext()->GetLast()->GetError()), kErrorNoDataFileSet);
	}
	VFilePath chosen = FileOf(fTemp.GetPath() / "Shop1.QzD");
	ASSERT_TRUE(CheckDatabaseFilesPresent(*parameters, [&](const VDatabaseStartupParameters&, VFilePath& outData, bool& outCreate) {
		outData = chosen;
		outCreate = true;
		return EMissingDataChoice::kChosen;
	}));
	EXPECT_EQ(PathOf(parameters->GetDataFile()), chosen.GetNativePath());
	EXPECT_TRUE(parameters->GetCreateDataFile());

	// Nothing to check without a structure file there.
	VRefPtr<VDatabaseStartupParameters> missing(new VDatabaseStartupParameters, false);
	SetStructureFilePath(*missing, FileOf(fTemp.GetPath() / "Gone.QzB"));
	EXPECT_TRUE(CheckDatabaseFilesPresent(*missing));
}

TEST_F(StartupLocation, ShortcutsAndTheDataPathMapAreReadOnlyWhenSafe)
{
	fs::path shop = fTemp.GetPath() / "Shop.QzB";
	Structure(shop);
	const std::string attributes = "structure_file=\"file://" + shop.string() + "\"";
	struct Case {
		const char* fWhat;
		std::string fText;
		bool fRead;
	};
	const Case cases[] = {
		{ "a plain shortcut", "<?xml version=\"1.0\"?><database_shortcut " + attributes + "/>", true },
		{ "an internal entity", "<?xml version=\"1.0\"?><!DOCTYPE database_shortcut [<!ENTITY x \"y\">]><database_shortcut " + attributes + "/>", false },
		{ "an external entity", "<?xml version=\"1.0\"?><!DOCTYPE database_shortcut SYSTEM \"file:///etc/passwd\"><database_shortcut " + attributes + "/>", false },
		{ "past the bound", "<?xml version=\"1.0\"?><database_shortcut " + attributes + "/>" + std::string(kMaxUntrustedXMLFileSize, ' '), false },
	};
	for (const Case& c : cases) {
		fs::path link = fTemp.GetPath() / "Open.QzLink";
		qztest::WriteFile(link, c.fText);
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> file(new VFile(FileOf(link)), false);
		EXPECT_EQ(ReadDatabaseFile(file.Get(), parameters.Get()), c.fRead) << c.fWhat;
		VDatabaseShortcut shortcut;
		EXPECT_EQ(shortcut.Read(FileOf(link)), c.fRead) << c.fWhat;
	}

	fs::path map = fTemp.GetPath() / "lastDataPath.xml";
	qztest::WriteFile(map, "<?xml version=\"1.0\"?><!DOCTYPE DataPathMapping [<!ENTITY p \"/data/x.QzD\">]><DataPathMapping><DataPathEntry executablePath=\"/a\" dataFilePath=\"&p;\" lastOpened=\"2026-01-01T00:00:00Z\"/></DataPathMapping>");
	VString found;
	EXPECT_FALSE(ReadLastDataPath(FileOf(map), kDataFileByApplicationName, VString("/a"), found)) << "a map with a document type is no map";
}

} // namespace
