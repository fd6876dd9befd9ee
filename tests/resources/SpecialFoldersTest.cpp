// Special folders by kind: the table of kinds over a database of files in a temporary folder and
// a process whose folders lie there too, the kinds that give null, creation on demand, names from
// databases kept to one path step, links followed, and the selectors of the folder command.

#include "database/application/VQzDatabase_application.h"
#include "database/application/VQzDatabase_component.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VProcess.h"
#include "resources/SpecialFolders.h"
#include "resources/VResourceChain.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// A process whose executable folder is "bin" and whose resources are "share" in the folder.
class FolderProcess : public VProcess {
public:
	explicit FolderProcess(const fs::path& inRoot)
		: fRoot(inRoot)
	{
		SetProductFolderName(VString("qz"));
	}

	VFolder* RetainFolder(OsType inKind) const override
	{
		if (inKind == MakeOsType("EXEC") || inKind == MakeOsType("BNDL"))
			return Folder("bin");
		if (inKind == MakeOsType("RSRC"))
			return Folder("share");
		if (inKind == MakeOsType("QzEX"))
			return Folder("bin/Qz Extensions");
		return VProcess::RetainFolder(inKind);
	}

private:
	VFolder* Folder(const char* inName) const { return new VFolder(VString((fRoot / inName).string() + "/"), FPS_POSIX); }

	fs::path fRoot;
};

// A database whose files lie in a folder; a component when it has an application.
class FolderDatabase : public ISpecialFolderDatabase {
public:
	FolderDatabase(const fs::path& inFolder, const char* inName)
		: fName(inName)
		, fFolder(inFolder)
	{}

	VFile* RetainStructureFile() const override { return fHasStructure ? File(fName + ".QzB") : nullptr; }
	VFile* RetainDataFile() const override { return fHasData ? File(fName + ".QzD") : nullptr; }
	void GetName(VString& outName) const override { outName = VString(fName.c_str()); }
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return fApplication ? fApplication : this; }
	bool IsApplicationRemote() const override { return fRemote; }
	bool IsInternalDialogs() const override { return false; }
	bool HasOwnResourceBundle() const override { return false; }
	VFolder* RetainOwnResourcesFolder() const override { return nullptr; }
	VFolder* RetainSelectorFolder() const override { return nullptr; }
	VQzPictureManager* GetPictureManager() const override { return nullptr; }
	VFileSystemNamespace* GetFileSystemNamespace() const override { return nullptr; }

	bool fHasStructure = true;
	bool fHasData = true;
	bool fRemote = false;
	const ISpecialFolderDatabase* fApplication = nullptr;
	std::string fName;

private:
	VFile* File(const std::string& inName) const { return new VFile(VString((fFolder / inName).string()), FPS_POSIX); }

	fs::path fFolder;
};

class SpecialFolders : public ::testing::Test {
protected:
	void SetUp() override
	{
		fs::create_directories(Root() / "bin");
		fs::create_directories(Root() / "share");
		fs::create_directories(Root() / "app");
		const char* config = std::getenv("XDG_CONFIG_HOME");
		fSavedConfig = config ? config : "";
		fHadConfig = config != nullptr;
		setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
	}
	void TearDown() override
	{
		SetCurrentFolderDatabase(nullptr);
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
	}

	fs::path Root() const { return fTemp.GetPath(); }
	std::string PathOf(sLONG inKind, bool inCreate, const ISpecialFolderDatabase* inDatabase)
	{
		VString path;
		GetSpecialFolderPath(inDatabase, path, inKind, inCreate, FPS_POSIX);
		return path.ToUTF8();
	}
	std::string Under(const std::string& inRelative) const { return (Root() / inRelative).string(); }

	qztest::TempFolder fTemp{ "qz-special" };
	FolderProcess fProcess{ fTemp.GetPath() };
	FolderDatabase fDatabase{ fTemp.GetPath() / "app", "Invoices" };
	std::string fSavedConfig;
	bool fHadConfig = false;
};

TEST_F(SpecialFolders, KindsBuildTheirFoldersAndCreateThemOnDemand)
{
	struct Case {
		sLONG fKind;
		const char* fPath; // below the temporary folder; "" for null
	};
	const Case cases[] = {
		{ 0, "bin/" },
		{ 1, "bin/" },
		{ 2, "app/" },
		{ 3, "app/" },
		{ 4, "config/qz/" },
		{ 5, "config/qz/Invoices/" },
		{ 7, "bin/Qz Extensions/" },
		{ 8, "bin/Native Components/" },
		{ 9, "share/Internal Components/" },
		{ 13, "config/qz/Favorites v17/Remote/" },
		{ 14, "config/qz/Favorites v17/Local/" },
		{ 16, "bin/UpgradeQzClient/" },
		{ 18, "app/WinQzX/" },
		{ 19, "app/MacQzX/" },
		{ 20, "app/Plugins/" },
		{ 21, "app/Plugins/Cache/" },
		{ 22, "bin/Plugins/" },
		{ 23, "config/qz/Invoices/QzServer/Plugins/Cache/" },
		{ 24, "app/Extras/" },
		{ 25, "app/Extras/Cache/" },
		{ 30, "bin/Components/" },
		{ 31, "config/qz/Invoices/QzServer/Components/Cache/" },
		{ 32, "app/Components/" },
		{ 33, "app/Components/Cache/" },
		{ 10, "share/DTD/" },
		{ 11, "share/XSD/" },
		{ 12, "share/XSL/" },
		{ 34, "share/" },
		{ 35, "share/" },
		{ 36, "app/Resources/" },
		{ 37, "share/Info/" },
		{ 38, "share/" },
		{ 39, "app/" },
		{ 40, "app/Resources/" },
		{ 41, "app/Resources/Cache/" },
		{ 42, "app/Preferences/" },
		{ 43, "app/" },
		{ 44, "app/Logs/" },
		{ 48, "config/qz/Qz Window Bounds v17/" },
		{ 49, "share/GraphTemplates/" },
		{ 50, "share/Internal User Components/" },
		{ 51, "app/Preferences/" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fKind);
		std::string expected = Under(c.fPath);
		// Without creation a missing folder is null; with it, it is made with its parents.
		if (!fs::exists(expected)) {
			EXPECT_EQ(PathOf(c.fKind, false, &fDatabase), "");
		}
		EXPECT_EQ(PathOf(c.fKind, true, &fDatabase), expected);
		EXPECT_TRUE(fs::is_directory(expected));
		EXPECT_EQ(PathOf(c.fKind, false, &fDatabase), expected);
	}
}

TEST_F(SpecialFolders, KindsWithoutAFolderGiveNull)
{
	FolderDatabase bare(Root() / "app", "Bare");
	bare.fHasStructure = false;
	bare.fHasData = false;
	struct Case {
		sLONG fKind;
		const ISpecialFolderDatabase* fDatabase;
	};
	const Case cases[] = {
		{ 15, &fDatabase },
		{ 53, &fDatabase },
		{ -1, &fDatabase },
		{ 1000, &fDatabase },
		{ 2, nullptr },
		{ 2, &bare },
		{ 5, nullptr },
		{ 39, &bare },
		{ 43, nullptr },
		{ 48, nullptr },
		{ 51, &bare },
		// No current application either: no structure to fall back on.
		{ 40, &bare },
		{ 44, nullptr },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fKind);
		VRefPtr<VFolder> folder(RetainSpecialFolder(c.fKind, true, c.fDatabase), false);
		EXPECT_EQ(folder.Get(), nullptr);
	}
	VString path("left");
	GetSpecialFolderPath(&fDatabase, path, 15, true, FPS_SYSTEM);
	EXPECT_TRUE(path.IsEmpty());
}

TEST_F(SpecialFolders, FallBacksAndNestedComponentFolders)
{
	// Without a database kind 3 is the executable's folder; a database without structure takes
	// the current application's.
	EXPECT_EQ(PathOf(3, false, nullptr), Under("bin/"));
	FolderDatabase bare(Root() / "elsewhere", "Bare");
	bare.fHasStructure = false;
	SetCurrentFolderDatabase(&fDatabase);
	EXPECT_EQ(PathOf(3, false, &bare), Under("app/"));
	EXPECT_EQ(PathOf(40, true, nullptr), Under("app/Resources/"));

	// A component: the application's name and the component's as two nested folders.
	FolderDatabase component(Root() / "app" / "Components", "Tools");
	component.fApplication = &fDatabase;
	EXPECT_EQ(PathOf(5, true, &component), Under("config/qz/Invoices/Tools/"));
	EXPECT_EQ(PathOf(48, true, &component), Under("config/qz/Qz Window Bounds v17/Tools/"));

	// A remote application keeps its plug-ins beside its structure, in a localized middle folder.
	fDatabase.fRemote = true;
	EXPECT_EQ(PathOf(22, true, &fDatabase), Under("app/Qz/Plugins/"));
	EXPECT_EQ(PathOf(23, true, &fDatabase), Under("app/Qz/Plugins/Cache/"));
	EXPECT_EQ(PathOf(31, true, &component), Under("app/Components/Qz/Components/Cache/")) << "a component of a remote application too";

	// The structure's own graph templates when it has them.
	fs::create_directories(Root() / "app/Resources/GraphTemplates");
	EXPECT_EQ(PathOf(49, false, &fDatabase), Under("app/Resources/GraphTemplates/"));
}

TEST_F(SpecialFolders, NamesFromDatabasesStayOnePathStep)
{
	struct Case {
		const char* fName;
		const char* fStep;
	};
	const Case cases[] = {
		{ "..", "__" },
		{ "../../etc", "___.._etc" },
		{ ".hidden", "_hidden" },
		{ "a/b\\c:d", "a_b_c_d" },
		{ "x*y?\"<>|%", "x_y______" },
		{ "tab\there\x01", "tab_here_" },
		{ "", "_" },
		{ "plain name", "plain name" },
		{ "a..b", "a..b" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		EXPECT_EQ(MakeFolderNameStep(VString(c.fName)).ToUTF8(), c.fStep);
		fDatabase.fName = c.fName;
		std::string path = PathOf(5, true, &fDatabase);
		EXPECT_EQ(path, Under(std::string("config/qz/") + c.fStep + "/"));
	}
}

TEST_F(SpecialFolders, PreferencesAndLogsLinksAreFollowedButNeverCreatedThrough)
{
	fs::create_directories(Root() / "real prefs");
	fs::create_directory_symlink(Root() / "real prefs", Root() / "app" / "Preferences");
	EXPECT_EQ(PathOf(42, false, &fDatabase), Under("real prefs/"));

	// A link that leads nowhere: null, even with creation, and nothing made where it points.
	fs::create_directory_symlink(Root() / "gone" / "logs", Root() / "app" / "Logs");
	EXPECT_EQ(PathOf(44, true, &fDatabase), "");
	EXPECT_FALSE(fs::exists(Root() / "gone"));
	VRefPtr<VFile> structure(fDatabase.RetainStructureFile(), false);
	VRefPtr<VFolder> logs(RetainLogsFolder(structure.Get(), true), false);
	EXPECT_EQ(logs.Get(), nullptr);
	EXPECT_EQ(RetainLogsFolder(nullptr, true), nullptr);
}

TEST_F(SpecialFolders, SelectorsOfTheFolderCommand)
{
	struct Case {
		sLONG fSelector;
		const char* fPath; // "left" when the path is left as it was
	};
	const Case cases[] = {
		{ 0, "config/qz/" },
		{ 2, "app/Extras/" },
		{ 3, "left" },
		{ 4, "app/" },
		{ 5, "app/" },
		{ 6, "app/Resources/" },
		{ 7, "app/Logs/" },
		{ 8, "" },
		{ 9, "app/" },
		{ -1, "share/" },
		{ 1, "left" },
		{ 10, "left" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fSelector);
		VString path("left");
		GetFolderPathBySelector(&fDatabase, path, c.fSelector, true);
		std::string expected = std::string(c.fPath) == "left" || *c.fPath == 0 ? std::string(c.fPath) : Under(c.fPath);
		EXPECT_EQ(path.ToUTF8(), expected);
	}
	// Selector 3 names the structure's folder only for an application opened from a server.
	fDatabase.fRemote = true;
	VString path("left");
	GetFolderPathBySelector(&fDatabase, path, 3, false);
	EXPECT_EQ(path.ToUTF8(), Under("app/"));
	GetExecutablePath(path);
	EXPECT_FALSE(path.IsEmpty());
}

TEST_F(SpecialFolders, KindsOfTheApplicationFolderCommand)
{
	struct Case {
		sLONG fKind;
		const char* fPath; // below the temporary folder; "" for none
	};
	// Kind 1 is special kind 26, which names no folder; kind 3 only for a remote application;
	// only 2, 6 and 7 are made.
	const Case cases[] = {
		{ 0, "" },
		{ 1, "" },
		{ 2, "app/Extras/" },
		{ 3, "" },
		{ 4, "app/" },
		{ 5, "app/" },
		{ 6, "app/Resources/" },
		{ 7, "app/Logs/" },
		{ 8, "" },
		{ 9, "app/" },
		{ -1, "share/" },
		{ 10, "" },
		{ -2, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fKind);
		VString path("left");
		GetLanguageFolderPath(&fDatabase, path, c.fKind);
		EXPECT_EQ(path.ToUTF8(), *c.fPath ? Under(c.fPath) : std::string());
	}
	EXPECT_FALSE(fs::exists(Under("config/qz"))) << "kind 0 is looked up, not made";
	EXPECT_FALSE(fs::exists(Under("app/Resources/Cache")));
}

// The database objects answer for their own files: an application in a package with its data
// elsewhere, a component of it, the program's dialog database and a database without files.
TEST_F(SpecialFolders, DatabaseObjectsAnswerForTheirFiles)
{
	auto file = [&](const char* inRelative) { return VRefPtr<VFile>(new VFile(VString(Under(inRelative).c_str()), FPS_POSIX), false); };
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	parameters->SetStructureFile(file("Invoices.qzbase/Invoices.QzB").Get(), false);
	auto application = std::make_unique<VQzDatabase_application_impl>(parameters.Get(), false, false);
	application->SetStructureFile(file("Invoices.qzbase/Invoices.QzB").Get());
	application->SetDataFile(file("data/Invoices.QzD").Get());
	auto owned = std::make_unique<VQzDatabase_component>(application.get(), 32, VFilePath(VString(Under("Invoices.qzbase/Components/Tools.QzB").c_str()), FPS_POSIX), 1);
	VQzDatabase_component* component = owned.get();
	component->SetStructureFilePath(VString(Under("Invoices.qzbase/Components/Tools.QzB").c_str()));
	application->AdoptComponent(std::move(owned));
	VRefPtr<VResourceChain> chain(new VResourceChain, false);
	VQzDatabase_dialqz dialogs(chain.Get(), nullptr);
	VQzDatabase bare(nullptr);

	struct Case {
		const char* fWhat;
		const VQzDatabase* fDatabase;
		sLONG fKind;
		const char* fPath; // below the temporary folder; "" for null
	};
	auto run = [&](const std::vector<Case>& inCases) {
		for (const Case& c : inCases) {
			SCOPED_TRACE(std::string(c.fWhat) + " kind " + std::to_string(c.fKind));
			EXPECT_EQ(PathOf(c.fKind, true, c.fDatabase), *c.fPath ? Under(c.fPath) : std::string());
		}
	};
	run({
		{ "application", application.get(), 3, "Invoices.qzbase/" },
		{ "application", application.get(), 2, "data/" },
		{ "application", application.get(), 5, "config/qz/Invoices/" },
		{ "application", application.get(), 40, "Invoices.qzbase/Resources/" },
		{ "application", application.get(), 51, "data/Preferences/" },
		{ "component", component, 3, "Invoices.qzbase/Components/" },
		{ "component", component, 2, "" },
		{ "component", component, 5, "config/qz/Invoices/Tools/" },
		{ "component", component, 48, "config/qz/Qz Window Bounds v17/Tools/" },
		{ "application", application.get(), 48, "config/qz/Qz Window Bounds v17/" },
		{ "dialogs, no application open", &dialogs, 43, "bin/" },
		{ "dialogs", &dialogs, 5, "config/qz/dialqz/" },
		{ "without files, no application open", &bare, 3, "" },
	});

	// The open application is the one a database without files falls back on.
	VQzDatabase::SetHostDatabase(application.get());
	run({
		{ "without files", &bare, 3, "Invoices.qzbase/" },
		{ "without files", &bare, 44, "Invoices.qzbase/Logs/" },
		{ "dialogs", &dialogs, 43, "Invoices.qzbase/" },
	});

	// A component follows its application's opening from a server.
	application->SetApplicationRemote(true);
	run({
		{ "component of a remote application", component, 22, "Invoices.qzbase/Components/Qz/Plugins/" },
		{ "local program", &bare, 22, "bin/Plugins/" },
	});

	// Selector 8 is the folder of the application's user preferences, for its components too.
	VString path("left");
	GetFolderPathBySelector(component, path, 8, false);
	EXPECT_EQ(path.ToUTF8(), "");
	fs::create_directories(Under("config/qz/Invoices"));
	application->GetSettingsLevels().SetUserPreferences(nullptr, file("config/qz/Invoices/Invoices.QzPreferences").Get());
	GetFolderPathBySelector(component, path, 8, false);
	EXPECT_EQ(path.ToUTF8(), Under("config/qz/Invoices/"));

	// When the application goes, nothing falls back on it any more.
	application.reset();
	EXPECT_EQ(GetCurrentFolderDatabase(), nullptr);
	EXPECT_EQ(VQzDatabase::GetHostDatabase(), nullptr);
	run({ { "without files, the application closed", &bare, 3, "" } });
}

} // namespace
