// The start-up steps that find the program's resources: the interface dialect from the
// ".lproj" folders, the resource files of the localization folders in the chain, the type
// identifiers, the keyboard mapping's forced dialect, and, run as a user runs qz, the
// preference, shortcut and favorite files carried forward from older versions.

#include "app/ProgramEntry.h"
#include "app/application/VQzApplication.h"
#include "platform/base/UnalignedValues.h"
#include "platform/base/VIntlMgr.h"
#include "platform/emulation/MacResourceFork.h"
#include "platform/emulation/MacResources.h"
#include "platform/markup/VUTIManager.h"
#include "platform/markup/VPreferences.h"
#include "resources/VResourceChain.h"
#include "resources/VXmlKeyboardMapping.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/formats/FormatCharacters.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// Tests here build a throwaway folder tree, run start-up code over it and check what was found,
// opened or reported. The first fixture works inside the test process: a subclass of the
// application redirects its folders, and single start-up steps are called alone. The second starts
// the qz executable through a shell and judges it by exit status, standard error and the files
// left in its home folder. The in-process tests touch state shared by the whole process, such as
// the LANGUAGE variable, the localization manager, the open resource files and the format
// characters, so the order of setting, constructing and restoring matters.
constexpr ResType kNameType = MakeOsType("NAME");

// A resource file holding one 'NAME' resource: the file's own name.
void WriteNamedResourceFile(const fs::path& inPath)
{
	MacResourceFork fork;
	MacResourceRecord record;
	record.fType = kNameType;
	record.fID = 1;
	std::string name = inPath.filename().string();
	// The bytes go in without a terminating null, so a reader must take the length from the
	// resource's size.
	record.SetData(std::vector<uint8_t>(name.begin(), name.end()));
	fork.fResources.push_back(record);
	// A failed ASSERT leaves only this helper, which is why it returns void; the calling test
	// records the failure and goes on.
	ASSERT_EQ(WriteMacResourceForkFile(inPath.string(), fork), noErr);
}

// The desktop application over a resources folder of the test's own.
class FolderApplication : public VQzApplication {
public:
	explicit FolderApplication(const fs::path& inRoot)
		: VQzApplication(0, nullptr)
		, fRoot(inRoot)
	{}

	VFolder* RetainFolder(OsType inKind) const override
	{
		// Three folder kinds are answered from the test's tree; a kind not listed here still gets
		// the application's normal folder.
		if (inKind == MakeOsType("RSRC"))
			return Folder(fRoot / "share");
		if (inKind == MakeOsType("PLST"))
			return Folder(fRoot / "plist");
		if (inKind == MakeOsType("EXEC"))
			return Folder(fRoot / "bin");
		return VQzApplication::RetainFolder(inKind);
	}

	using VQzCoreApplication::CreateLocalizationManager;
	using VQzCoreApplication::InitFormatCharacters;
	using VQzCoreApplication::LoadTypeIdentifiers;
	using VQzCoreApplication::OpenLocalizedResources;
	using VQzCoreApplication::SetPreferences;

private:
	// A new object on each call, handed over to the caller as the Retain in the caller's name
	// implies. The slash is added because the joined paths do not end in one.
	static VFolder* Folder(const fs::path& inPath) { return new VFolder(VString(inPath.string() + "/"), FPS_POSIX); }

	// Set only after the base constructor has run. Virtual calls made during that constructor
	// would not reach the override above, so the redirection holds from the end of construction
	// on.
	fs::path fRoot;
};

class ResourcesStartup : public ::testing::Test {
protected:
	// The "plist" folder is not made here: the one test that needs it creates it, and elsewhere it
	// is simply missing.
	void SetUp() override
	{
		fs::create_directories(Share());
		fs::create_directories(fTemp.GetPath() / "bin");
		// An unset variable and an empty one are different states, so the flag is kept beside the
		// text. The text is copied because a later setenv may invalidate the pointer getenv gave.
		const char* language = std::getenv("LANGUAGE");
		fHadLanguage = language != nullptr;
		fSavedLanguage = language ? language : "";
		// Held for the length of the test, since creating a localization manager in an application
		// replaces the process's one.
		fSavedManager = VRefPtr<VQzLocalizationManager>(GetApplicationLocalizationManager());
	}
	void TearDown() override
	{
		// TearDown runs even when an ASSERT ended the test early, so the environment is put back
		// here and not at the end of the tests.
		if (fHadLanguage)
			setenv("LANGUAGE", fSavedLanguage.c_str(), 1);
		else
			unsetenv("LANGUAGE");
		// The application's manager other tests rely on comes back.
		SetApplicationLocalizationManager(fSavedManager.Get());
	}

	fs::path Share() const { return fTemp.GetPath() / "share"; }

	qztest::TempFolder fTemp{ "qz-startup" };
	VRefPtr<VQzLocalizationManager> fSavedManager;
	std::string fSavedLanguage;
	bool fHadLanguage = false;
};

TEST_F(ResourcesStartup, TheInterfaceDialectComesFromTheLocalizationFolders)
{
	fs::create_directories(Share() / "fr.lproj");
	fs::create_directories(Share() / "en_US.lproj");
	// German is asked for while only French and US English folders exist: the answer must be 1033,
	// not the French folder that happens to be there too.
	setenv("LANGUAGE", "de_DE", 1);
	{
		FolderApplication application(fTemp.GetPath());
		ASSERT_TRUE(application.CreateLocalizationManager()) << application.GetStartupFailure();
		EXPECT_EQ(application.GetDialect(), 1033u) << "no German folder: English";
	}
	// "fr_FR" has no folder of exactly that name; "fr.lproj", named by the language alone,
	// satisfies it and gives 1036.
	setenv("LANGUAGE", "fr_FR", 1);
	{
		FolderApplication application(fTemp.GetPath());
		ASSERT_TRUE(application.CreateLocalizationManager());
		EXPECT_EQ(application.GetDialect(), 1036u);
	}
	fs::remove_all(Share() / "fr.lproj");
	fs::remove_all(Share() / "en_US.lproj");
	FolderApplication application(fTemp.GetPath());
	EXPECT_FALSE(application.CreateLocalizationManager());
	// The failure text must give both the reason and the folder that was searched.
	EXPECT_NE(application.GetStartupFailure().find("no interface dialect"), std::string::npos) << application.GetStartupFailure();
	EXPECT_NE(application.GetStartupFailure().find(Share().string()), std::string::npos);
}

TEST_F(ResourcesStartup, LocalizedResourcesComeFirstThenTheFolderFilesByName)
{
	fs::path english = Share() / "en.lproj";
	fs::create_directories(english);
	// Written out of alphabetical order, so the sorted result expected below cannot come from the
	// order of creation. "Compatibility.rsrc" is a valid resource file and still must not appear
	// in the chain.
	for (const char* name : { "b.rsrc", "a.qzxr", "Localized.rsrc", "Compatibility.rsrc" })
		WriteNamedResourceFile(english / name);
	std::ofstream(english / "x.txt") << "text";
	fs::create_directories(fTemp.GetPath() / "bin" / "Qz Extensions");
	WriteNamedResourceFile(fTemp.GetPath() / "bin" / "Qz Extensions" / "ext.rsrc");
	// The right extension with unusable content: the file is left out of the chain and the others
	// still open.
	std::ofstream(english / "broken.rsrc") << "no resource file";
	setenv("LANGUAGE", "en_US", 1);
	// Counted before the application opens anything, so files already open in the process do not
	// disturb the comparison at the end.
	const int32_t openBefore = EmuCountOpenResFiles();
	{
		FolderApplication application(fTemp.GetPath());
		ASSERT_TRUE(application.CreateLocalizationManager());
		application.OpenLocalizedResources();
		VResourceChain* chain = application.GetResourceChain();
		std::vector<std::string> names;
		// The resource is asked of one file at a time, because all of them hold 'NAME' 1 and a
		// search through the chain would not tell them apart.
		for (ResFileRefNum file : chain->GetFiles())
			names.push_back(std::string(*chain->GetResourceInFile(file, kNameType, 1), size_t(GetHandleSize(chain->GetResourceInFile(file, kNameType, 1)))));
		EXPECT_EQ(names, (std::vector<std::string>{ "Localized.rsrc", "ext.rsrc", "a.qzxr", "b.rsrc" }));
		EXPECT_EQ(CurResFile(), chain->GetLastFile());
		// Starts as true so that the check passes only if the call really writes false.
		bool owned = true;
		chain->IsResFileInChain(chain->GetFiles().front(), &owned);
		EXPECT_FALSE(owned) << "the localized file is not the chain's to close";
		// Closed by hand while the application still keeps the chain alive; left open, it would
		// make the final count one too high.
		CloseResFile(chain->GetFiles().front());
	}
	// The process's localization held the chain too.
	SetApplicationLocalizationManager(fSavedManager.Get());
	EXPECT_EQ(EmuCountOpenResFiles(), openBefore) << "the chain closed the files it owns";
}

TEST_F(ResourcesStartup, EveryTypeIdentifierFileMustLoad)
{
	// The program's own list: conformance by extension.
	VUTIManager* manager = VUTIManager::GetUTIManager();
	// The manager is shared by the process. Emptying it first makes the answers below depend on
	// this one list alone.
	manager->Clear();
	ASSERT_TRUE(manager->LoadXMLFile(*VRefPtr<VFile>(new VFile(VString(QZ_SOURCE_SHARE_DIR "/BasicUTIs.plist"), FPS_POSIX), false)));
	struct Case {
		const char* fFile;
		const char* fType;
		bool fConforms;
	};
	// A data file counts as "public.data" but not as a structure file, and an extension outside
	// the list, or none, does not fall back to "public.data".
	const Case cases[] = {
		{ "/a/App.QzB", "com.qz.qz.structure-file", true },
		{ "/a/App.qzc", "com.qz.qz.structure-file", true },
		{ "/a/App.QzD", "com.qz.qz.structure-file", false },
		{ "/a/App.QzD", "public.data", true },
		{ "/a/start.qzlink", "public.text", true },
		{ "/a/App.txt", "public.data", false },
		{ "/a/App", "public.data", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(manager->FileConformsTo(VFilePath(VString(c.fFile), FPS_POSIX), VString(c.fType)), c.fConforms) << c.fFile << " " << c.fType;

	// A broken list is not masked by a good "Info.plist" read after it.
	fs::create_directories(fTemp.GetPath() / "plist");
	fs::copy_file(QZ_SOURCE_SHARE_DIR "/BasicUTIs.plist", fTemp.GetPath() / "plist" / "Info.plist");
	// The list breaks off with its elements unclosed. The temporary stream is destroyed at the end
	// of the statement, so the text is on disk before the application reads it.
	std::ofstream(Share() / "BasicUTIs.plist") << "<plist><dict><key>UTExportedTypeDeclarations</key>";
	FolderApplication application(fTemp.GetPath());
	EXPECT_FALSE(application.LoadTypeIdentifiers());
	EXPECT_NE(application.GetStartupFailure().find((Share() / "BasicUTIs.plist").string()), std::string::npos) << application.GetStartupFailure();
	fs::remove(Share() / "BasicUTIs.plist");
	EXPECT_TRUE(application.LoadTypeIdentifiers()) << "missing files are no failure";
}

TEST_F(ResourcesStartup, TheKeyboardMappingMayForceADialect)
{
	struct Case {
		const char* fName;
		const char* fXML; // null: no file
		DialectCode fDialect;
	};
	// In "any case", the lower-case element matches, the blanks around 1031 are ignored, and the
	// first match wins over the later 1. In "first child not text", the 1036 after the empty
	// element is not looked for. An unreachable DTD does not spoil the document: 1034 is still
	// read.
	const Case cases[] = {
		{ "no file", nullptr, kDialectNone },
		{ "forced", "<mapping><ForceDialect>1036</ForceDialect></mapping>", 1036 },
		{ "any case", "<mapping><other/><forcedialect> 1031 </forcedialect><ForceDialect>1</ForceDialect></mapping>", 1031 },
		{ "first child not text", "<mapping><ForceDialect><b/>1036</ForceDialect></mapping>", kDialectNone },
		{ "not a number", "<mapping><ForceDialect>French</ForceDialect></mapping>", kDialectNone },
		{ "not well formed", "<mapping><ForceDialect>1036</mapping>", kDialectNone },
		{ "external entity not read", "<!DOCTYPE m [<!ENTITY e SYSTEM \"number.txt\">]><m><ForceDialect>&e;</ForceDialect></m>", kDialectNone },
		{ "external DTD not fetched", "<!DOCTYPE m SYSTEM \"http://localhost:1/m.dtd\"><m><ForceDialect>1034</ForceDialect></m>", 1034 },
	};
	// What the entity would read, were it read.
	std::ofstream(Share() / "number.txt") << "1049";
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// Clears the previous case's file, so "no file" means that. Removing a file that does not
		// exist is no error.
		fs::remove(Share() / "KeyboardMapping.xml");
		if (c.fXML)
			std::ofstream(Share() / "KeyboardMapping.xml") << c.fXML;
		FolderApplication application(fTemp.GetPath());
		EXPECT_EQ(application.ReadKeyboardMappingDialect(), c.fDialect);
	}
}

TEST_F(ResourcesStartup, TheKeyboardTableIsReadFromTheApplicationsResources)
{
	std::ofstream(Share() / "KeyboardMapping.xml") << "<KeyboardMapping><Version>4</Version><Mapping><Keyboard><DialectCode>1036</DialectCode>"
												  "<MappingMode>By ID</MappingMode></Keyboard></Mapping></KeyboardMapping>";
	FolderApplication application(fTemp.GetPath());
	// The call takes no application, so the one above must already be constructed for its "share"
	// folder to be used.
	MemHandle table = GetKeyboardMappings();
	ASSERT_NE(table, nullptr);
	// The fields are read at byte offsets in a raw block, where alignment is not guaranteed. The
	// widths differ: the version, count and dialect are 32-bit, the mode 16-bit.
	EXPECT_EQ(ReadUnaligned<int32_t>(*table + kKeyboardTableVersion), 4);
	EXPECT_EQ(ReadUnaligned<int32_t>(*table + kKeyboardTableCount), 1);
	MemHandle records = GetKeyboardMappingRecords(table);
	ASSERT_NE(records, nullptr);
	EXPECT_EQ(ReadUnaligned<int32_t>(*records + kKeyboardRecordDialect), 1036);
	EXPECT_EQ(ReadUnaligned<int16_t>(*records + kKeyboardRecordMode), VXmlKeyboardMapping::kModeByID);
	// Comes after the last read of both handles; the records were reached through the table and
	// are not disposed of separately.
	DisposeKeyboardMappings(table);
}

TEST_F(ResourcesStartup, TheZeroCharactersAreReadFromTheApplicationsOwnPreferences)
{
	// Both keys share one element and carry their own defaults, 48 and 0, which are the values
	// expected when nothing is stored.
	const BagAttributeKey zero("zero", sWORD(48), "internal_prefs_qz/AsciiZeroSuivant");
	const BagAttributeKey next("suivant", sWORD(0), "internal_prefs_qz/AsciiZeroSuivant");
	VRefPtr<VPreferences> parent(new VPreferences, false);
	WriteLongPrefToBag(next, parent->GetBag(), 5);
	// This object stores only the zero character. Its parent's 5 for the next one must not show
	// through, so the pair is 1632 and 0; given directly, the parent yields 48 and 5.
	VRefPtr<VPreferences> own(new VPreferences(parent.Get()), false);
	WriteLongPrefToBag(zero, own->GetBag(), 1632);
	struct Case {
		const char* fName;
		VPreferences* fPreferences;
		sWORD fZero, fNext;
	};
	const Case cases[] = {
		{ "no preferences", nullptr, 48, 0 },
		{ "own value; the parent's is not inherited", own.Get(), 1632, 0 },
		{ "own value", parent.Get(), 48, 5 },
	};
	VString separator = VIntlMgr::GetDefaultMgr()->GetDecimalSeparator();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		FolderApplication application(fTemp.GetPath());
		application.SetPreferences(c.fPreferences);
		EXPECT_TRUE(application.InitFormatCharacters());
		EXPECT_EQ(GetFormatCharacters().fZeroCharacter, c.fZero);
		EXPECT_EQ(GetFormatCharacters().fNextCharacter, c.fNext);
		EXPECT_EQ(GetFormatDecimalPoint(), separator.IsEmpty() ? UniChar('.') : separator[0]);
	}
	// The format characters outlive the application objects, so the last case's values would
	// otherwise reach later tests.
	ResetFormatCharacters();
}

// qz run as a user with a home folder of the test's own.
class PreferenceFiles : public ::testing::Test {
protected:
	fs::path Preferences() const { return fHome.GetPath() / ".config" / "qz"; }

	void Put(const std::string& inName, const std::string& inContent)
	{
		fs::create_directories(Preferences());
		std::ofstream(Preferences() / inName, std::ios::binary) << inContent;
	}
	std::string Read(const std::string& inName) const { return qztest::ReadFile(Preferences() / inName); }

	// With the XDG variables removed, HOME alone decides where qz looks. Extra assignments go
	// before the program's name, where env still takes them as variables. No application is named,
	// so a start-up that succeeds ends with the usage status.
	int RunQz(const std::string& inEnvironment = "")
	{
		std::string command = "env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME=" + qztest::Quote(fHome.GetPath().string()) + " " + inEnvironment + " " + qztest::Quote(QZ_QZ_PATH) + " 2>" + qztest::Quote(fHome.Path("stderr.txt"));
		qztest::CommandResult result = qztest::RunCommand(command);
		fErr = qztest::ReadFile(fHome.Path("stderr.txt"));
		// An end by a signal gives -1, which no exit status can equal.
		return WIFEXITED(result.fStatus) ? WEXITSTATUS(result.fStatus) : -1;
	}

	qztest::TempFolder fHome{ "qz-home" };
	std::string fErr;
};

TEST_F(PreferenceFiles, TheNewestOlderFileIsCarriedForwardUnchanged)
{
	const char raw[] = "v14 \x00\xff bytes, not even XML";
	// The length is given explicitly because the text holds a zero byte, at which a plain C string
	// would stop; one is taken off for the literal's own terminator.
	std::string bytes(raw, sizeof(raw) - 1);
	Put("Qz Preferences v14.QzPreferences", bytes);
	EXPECT_EQ(RunQz(), kQzExitUsage) << fErr;
	EXPECT_EQ(Read("Qz Preferences v17.QzPreferences"), bytes);
	EXPECT_EQ(Read("Qz Preferences v14.QzPreferences"), bytes);

	// With v16 and v15 present only v16 is taken; an existing v17 is left alone.
	fs::remove(Preferences() / "Qz Preferences v17.QzPreferences");
	// v14 is still in the folder as well, so the newest of three must win.
	Put("Qz Preferences v16.QzPreferences", "sixteen");
	Put("Qz Preferences v15.QzPreferences", "fifteen");
	EXPECT_EQ(RunQz(), kQzExitUsage);
	EXPECT_EQ(Read("Qz Preferences v17.QzPreferences"), "sixteen");
	// A second run must not copy again: v17 keeps "sixteen" although its source has changed.
	Put("Qz Preferences v16.QzPreferences", "changed");
	EXPECT_EQ(RunQz(), kQzExitUsage);
	EXPECT_EQ(Read("Qz Preferences v17.QzPreferences"), "sixteen");
	for (auto& entry : fs::directory_iterator(Preferences()))
		EXPECT_EQ(entry.path().filename().string().find(".qzcopy-"), std::string::npos) << "no temporary copy left";
}

TEST_F(PreferenceFiles, ShortcutsAndFavoritesAreFoundUnderTheirExactNames)
{
	Put("Qz Shortcuts v13.xml", "with blanks");
	EXPECT_EQ(RunQz(), kQzExitUsage);
	EXPECT_FALSE(fs::exists(Preferences() / "Qz Shortcuts v17.xml")) << "v13's name has no blanks";
	Put("QzShortcutsv13.xml", "thirteen");
	// The favorite lies one folder deeper, so the copy has to be recursive to bring it along.
	fs::create_directories(Preferences() / "Favorites v16" / "Remote");
	// A shortcut that parses: the recent lists read at start-up delete one that does not.
	const std::string link = "<database_shortcut is_remote=\"true\" server_database_name=\"Sales\" server_path=\"host:19813\"/>";
	std::ofstream(Preferences() / "Favorites v16" / "Remote" / "server.qzlink") << link;
	EXPECT_EQ(RunQz(), kQzExitUsage);
	EXPECT_EQ(Read("Qz Shortcuts v17.xml"), "thirteen");
	EXPECT_EQ(Read("Favorites v17/Remote/server.qzlink"), link);

	// An existing "Favorites v17" is left as it is, even when v16 holds more.
	std::ofstream(Preferences() / "Favorites v16" / "more.qzlink") << "more";
	EXPECT_EQ(RunQz(), kQzExitUsage);
	EXPECT_FALSE(fs::exists(Preferences() / "Favorites v17" / "more.qzlink"));
}

TEST_F(PreferenceFiles, LinksAreCopiedAsLinks)
{
	// An older file that is a link to something outside the folder: the copy is the same link,
	// and what it points to is never read on the program's behalf.
	fs::create_directories(Preferences());
	// The target does not exist, so a copy that followed the link would have nothing to read.
	fs::create_symlink("/nonexistent/secret", Preferences() / "Qz Preferences v15.QzPreferences");
	fs::create_directories(fHome.GetPath() / "outside");
	fs::create_directory_symlink(fHome.GetPath() / "outside", Preferences() / "Favorites v16");
	EXPECT_EQ(RunQz(), kQzExitUsage) << fErr;
	fs::path copy = Preferences() / "Qz Preferences v17.QzPreferences";
	ASSERT_TRUE(fs::is_symlink(copy));
	EXPECT_EQ(fs::read_symlink(copy), "/nonexistent/secret");
	ASSERT_TRUE(fs::is_symlink(Preferences() / "Favorites v17"));
	EXPECT_EQ(fs::read_symlink(Preferences() / "Favorites v17"), fHome.GetPath() / "outside");
}

TEST_F(PreferenceFiles, AShareWithoutLocalizationFoldersStopsTheStartUp)
{
	// A copy of the program's share folder with its ".lproj" folders left out.
	fs::path share = fHome.GetPath() / "share";
	fs::create_directories(share);
	// Everything else is copied, which leaves the missing folders as the only reason for the start
	// to fail.
	for (auto& entry : fs::directory_iterator(QZ_SOURCE_SHARE_DIR)) {
		if (entry.path().extension() != ".lproj")
			fs::copy(entry.path(), share / entry.path().filename(), fs::copy_options::recursive);
	}
	// The failure status, not the usage one: the start stops before the lack of an application to
	// open is reported.
	EXPECT_EQ(RunQz("QZ_SHARE_DIR=" + qztest::Quote(share.string())), kQzExitFailure);
	EXPECT_NE(fErr.find("qz: start-up failed: no interface dialect: no \".lproj\" folder"), std::string::npos) << fErr;
	EXPECT_NE(fErr.find(share.string()), std::string::npos) << fErr;
}

} // namespace
