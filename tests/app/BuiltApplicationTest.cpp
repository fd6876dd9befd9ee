// A built application finds its own database beside the executable ("Database/NAME.QzC",
// NAME the executable's), whatever the command line says, with the data file its settings'
// lookup mode gives; or copies its database to a per-user folder and remembers it there.

#include "app/ProgramEntry.h"
#include "app/application/VQzApplication.h"
#include "database/opening/DatabaseShortcut.h"
#include "platform/base/VFolder.h"
#include "platform/link/VCommandLineParser.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, since an output stream does not make missing folders and would
// fail silently. The stream is a temporary, so the file is written and closed when the statement
// ends, and a test may read it straight away.
void WriteText(const fs::path& inPath, const std::string& inText)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath, std::ios::binary) << inText;
}

// Reads the name of the running test program from the /proc link, which ties the fixture to Linux.
// Compiled() builds its path from this name, so the tests go on matching when the test binary is
// renamed.
std::string ExecutableName()
{
	return fs::read_symlink("/proc/self/exe").filename().string();
}

// "Info.plist" with the keys given: strings, or <true/>/<false/> for "true"/"false".
std::string InfoPlist(const std::vector<std::pair<std::string, std::string>>& inKeys)
{
	// Keys are written in the order given, and neither keys nor values are escaped: text holding
	// "<" or "&" would give a malformed property list.
	std::string text = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n";
	for (const auto& [key, value] : inKeys) {
		text += "<key>" + key + "</key>";
		// The comparison binds tighter than the conditional, so "true" becomes <true/> while "1.2"
		// becomes <string>1.2</string>. The string "true" itself therefore cannot be written as a
		// string value.
		text += value == "true" || value == "false" ? "<" + value + "/>\n" : "<string>" + value + "</string>\n";
	}
	return text + "</dict></plist>\n";
}

// The desktop application with its executable in a folder of the test's own.
class BuiltApplication : public VQzApplication {
public:
	// The base gets no arguments; they are parsed here by a separate parser. Parsing has to finish
	// inside the constructor, because the tests pass c_str() pointers of temporary paths, which
	// dangle once the declaration that builds the application ends.
	BuiltApplication(const fs::path& inExecutableFolder, std::vector<const char*> inArgs)
		: VQzApplication(0, nullptr)
		, fFolder(inExecutableFolder)
	{
		// The parser expects the program name at index 0, as in argv. Without it the first real
		// argument would be taken for the name.
		inArgs.insert(inArgs.begin(), "qz");
		VCommandLineParser parser(int(inArgs.size()), inArgs.data());
		// Both outputs are swallowed, so a parse message does not reach the standard error text
		// that Prepare captures later.
		parser.SetOutputs([](const std::string&) {}, [](const std::string&) {});
		DoParseCommandLine(parser);
		SetProductFolderName(VString("qz"));
	}

	VFolder* RetainFolder(OsType inKind) const override
	{
		// Only the executable's folder is redirected; other kinds still come from the base class,
		// which is why SetUp also moves the XDG folders. The trailing slash makes the path name a
		// folder and not a file.
		if (inKind == MakeOsType("EXEC"))
			return new VFolder(VString(fFolder.string() + "/"), FPS_POSIX);
		return VQzApplication::RetainFolder(inKind);
	}

	// The start-up choice as Init and the run loop make it; the text written on standard error.
	bool Prepare(std::string& outSaid)
	{
		::testing::internal::CaptureStderr();
		// The copy outside the package has to be looked at first: it can supply the structure and
		// data file that PrepareStartup then finds. Both calls run under the capture, so messages
		// of either one land in outSaid.
		ReadDatabaseOutsidePackage();
		bool ready = PrepareStartup();
		outSaid = ::testing::internal::GetCapturedStderr();
		return ready;
	}
	// An empty string stands both for nothing pending and for a pending start-up without a
	// structure path, so tests that need the difference check the result of Prepare as well.
	std::string PendingStructure() const { return GetPendingStartup() ? GetPendingStartup()->fStructure.GetNativePath() : std::string(); }
	std::string PendingData() const { return GetPendingStartup() ? GetPendingStartup()->fData.GetNativePath() : std::string(); }
	// "NAME (PATH)" of the server's application pending, empty for none.
	std::string PendingServer() const
	{
		// The server parameters are a part of the pending start-up that may be null, as for a
		// local database; both levels are tested before use.
		const VDatabaseStartupParameters* server = GetPendingStartup() ? GetPendingStartup()->fServer.Get() : nullptr;
		if (!server)
			return std::string();
		VString name;
		server->GetServerDatabaseName(name);
		return name.ToUTF8() + " (" + server->GetServerPath().ToUTF8() + ")";
	}
	// The names a look for a published server asked for, in order.
	const std::vector<std::string>& NamesLookedFor() const { return fLookedFor; }

protected:
	// No server answers on this network: the look ends at once, not after the discovery's wait.
	bool FindServerByName(const VString& inName, VString&) const override
	{
		// The override is const, hence the mutable list. Recording the name lets a test tell a
		// look that found nothing from no look at all.
		fLookedFor.push_back(inName.ToUTF8());
		return false;
	}

private:
	fs::path fFolder;
	mutable std::vector<std::string> fLookedFor;
};

// Gives each test an application folder, a state folder and a data folder under one temporary
// folder, with an empty compiled database already in place. Tests about other sources remove that
// database first, since it would win over them.
class BuiltApplicationTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (const char* name : { "XDG_STATE_HOME", "XDG_DATA_HOME" }) {
			const char* value = std::getenv(name);
			// An unset variable is kept as nullopt and one set to an empty string as an empty
			// string, so TearDown can restore either state exactly.
			fSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
		}
		fs::create_directories(State());
		// The environment belongs to the whole process. These values must be set before an
		// application is built, so that its per-user folders fall inside the temporary folder and
		// not in the home of whoever runs the tests.
		setenv("XDG_STATE_HOME", State().c_str(), 1);
		setenv("XDG_DATA_HOME", (fTemp.GetPath() / "data").c_str(), 1);
		// Empty content is enough: the tests look at which file is chosen for start-up and do not
		// open it.
		WriteText(Compiled(), "");
	}
	void TearDown() override
	{
		// Puts back what SetUp saved, so later tests in the same program do not inherit paths into
		// a deleted folder.
		for (const auto& [name, value] : fSaved) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}

	fs::path App() const { return fTemp.GetPath() / "app"; }
	fs::path Compiled() const { return App() / "Database" / (ExecutableName() + ".QzC"); }
	std::string State() const { return (fTemp.GetPath() / "state").string(); }
	void WriteSettings(const std::vector<std::pair<std::string, std::string>>& inKeys) { WriteText(App() / "Resources" / "Info.plist", InfoPlist(inKeys)); }

	qztest::TempFolder fTemp{ "qz-built" };
	std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST_F(BuiltApplicationTest, ItsOwnDatabaseWinsOverTheCommandLine)
{
	// A complete other database is offered through "-s", so the expectation below fails if the
	// command line has any say while the compiled one exists.
	WriteText(fTemp.GetPath() / "Other.qzbase" / "Other.QzB", "");
	BuiltApplication application(App(), { "-s", (fTemp.GetPath() / "Other.qzbase").c_str() });
	std::string said;
	ASSERT_TRUE(application.Prepare(said)) << said;
	EXPECT_EQ(application.PendingStructure(), Compiled().string());
	EXPECT_EQ(application.PendingData(), "") << "the data file the structure names, found when it opens";

	// With the compiled database gone, the command line counts again. Its path does not exist, so
	// preparing fails with the usage status and the message names the path.
	fs::remove(Compiled());
	BuiltApplication plain(App(), { (fTemp.GetPath() / "nowhere.QzB").c_str() });
	EXPECT_FALSE(plain.Prepare(said));
	EXPECT_EQ(plain.GetExitStatus(), kQzExitUsage);
	EXPECT_NE(said.find("nowhere.QzB"), std::string::npos) << said;
}

TEST_F(BuiltApplicationTest, TheLookupModeOfItsSettings)
{
	struct Case {
		const char* fLookup; // null: absent
		bool fReadOnly;
		bool fHardLink;
		int fMode; // -1 invalid
	};
	// With no lookup key the read-only flag decides: false gives the mode in the structure, true
	// the one by application name. "InDbStruct" together with read-only is refused, and
	// "byappname" shows that names are compared with their case.
	const Case cases[] = {
		{ nullptr, false, false, kDataFileInStructure },
		{ nullptr, true, false, kDataFileByApplicationName },
		{ "InDbStruct", false, false, kDataFileInStructure },
		{ "InDbStruct", true, false, -1 },
		{ "ByAppName", false, false, kDataFileByApplicationName },
		{ "ByAppName", true, false, kDataFileByApplicationName },
		{ "ByAppPath", false, false, kDataFileByApplicationPath },
		{ "ByAppPath", true, false, kDataFileByApplicationPath },
		{ "Elsewhere", false, false, -1 },
		{ "Elsewhere", true, false, -1 },
		{ "byappname", false, false, -1 },
		// A hard link fixes the mode whatever the key says.
		{ "ByAppPath", false, true, kDataFileInStructure },
		{ "Elsewhere", true, true, kDataFileInStructure },
	};
	for (const Case& c : cases) {
		std::vector<std::pair<std::string, std::string>> keys;
		// An absent key is left out of the file altogether, which is not the same as an empty
		// value; the read-only key is written in both states.
		if (c.fHardLink)
			keys.emplace_back("BuildHardLink", "server.example:19813");
		if (c.fLookup)
			keys.emplace_back("com.Qz.BuildApp.LastDataPathLookup", c.fLookup);
		keys.emplace_back("com.Qz.BuildApp.ReadOnlyApp", c.fReadOnly ? "true" : "false");
		WriteSettings(keys);
		BuiltApplication application(App(), {});
		std::string said;
		bool ready = application.Prepare(said);
		// Names the case in failure messages, for example "ByAppPath read-only" or "Elsewhere
		// read-only hard link".
		std::string what = std::string(c.fLookup ? c.fLookup : "(absent)") + (c.fReadOnly ? " read-only" : "") + (c.fHardLink ? " hard link" : "");
		// A built client never opens the structure beside it: it goes to its server, which
		// no link names here.
		EXPECT_EQ(ready, c.fMode >= 0 && !c.fHardLink) << what << "\n"
													   << said;
		if (c.fHardLink) {
			EXPECT_NE(said.find("connecting to the server \"server.example:19813\""), std::string::npos) << what << "\n"
																									 << said;
		}
		// The mode is checked even where Prepare returned false: a hard link case has a valid mode
		// but no server to open. Only the cases marked -1 must end with the failure status and the
		// message about the mode.
		if (c.fMode >= 0) {
			EXPECT_EQ(int(application.GetDataFileLookupMode()), c.fMode) << what;
		} else {
			EXPECT_EQ(application.GetExitStatus(), kQzExitFailure) << what;
			EXPECT_NE(said.find("Invalid datafile path storage/lookup mode"), std::string::npos) << what << "\n"
																								 << said;
		}
	}
}

TEST_F(BuiltApplicationTest, ByNameTheDataFileLastOpenedByAnyCopy)
{
	// Lookup by name shares one map between copies of an application. The entry recorded below
	// belongs to "/elsewhere/copy", not to this folder, yet it must be found.
	WriteSettings({ { "com.Qz.BuildApp.LastDataPathLookup", "ByAppName" } });
	BuiltApplication application(App(), {});
	VTime when;
	ASSERT_TRUE(when.FromUTCTime(2026, 1, 1));
	// The file is not created yet. The first application therefore meets a map entry whose target
	// is missing and must leave the data path empty without failing.
	fs::path last = fTemp.GetPath() / "data" / "Last.QzD";
	ASSERT_TRUE(RecordLastDataPath(application.GetLastDataPathFile(), VString("/elsewhere/copy"), VString(last.c_str()), when));
	std::string said;
	ASSERT_TRUE(application.Prepare(said)) << said;
	EXPECT_EQ(application.PendingData(), "") << "the file the map names is not there";
	WriteText(last, "");
	// A new application is built so that the lookup starts afresh now that the file exists; the
	// first one already holds its pending start-up.
	BuiltApplication again(App(), {});
	ASSERT_TRUE(again.Prepare(said)) << said;
	EXPECT_EQ(again.PendingStructure(), Compiled().string());
	EXPECT_EQ(again.PendingData(), last.string());
}

TEST_F(BuiltApplicationTest, OutsideThePackageTheDatabaseIsCopiedOnceAVersion)
{
	// Without a compiled database the "Shop.QzB" structure is the one to copy. The symbolic link
	// to a file outside the folder shows whether copying follows links or keeps them.
	fs::remove(Compiled());
	WriteText(App() / "Database" / "Shop.QzB", "structure");
	WriteText(fTemp.GetPath() / "secret.txt", "secret");
	fs::create_symlink(fTemp.GetPath() / "secret.txt", App() / "Database" / "link");
	WriteText(App() / "UserData" / "Shop.QzD", "data");
	// Rewrites the whole settings file with another version. The bundle name holds "../" steps on
	// purpose: used as it stands, it would lead out of the state folder.
	auto settings = [&](const char* inVersion) {
		WriteSettings({ { "DatabaseOutsidePackage", "true" }, { "CFBundleName", "../../Shop" }, { "CFBundleShortVersionString", inVersion } });
	};
	settings("1.2");
	std::string said;
	BuiltApplication first(App(), {});
	ASSERT_TRUE(first.Prepare(said)) << said;
	std::vector<fs::path> inState;
	for (const fs::directory_entry& entry : fs::directory_iterator(State()))
		inState.push_back(entry.path());
	// Exactly one entry in the state folder shows that the name was reduced to a single folder
	// name; had the steps been followed, the copy would lie elsewhere and the folder would not
	// hold it.
	ASSERT_EQ(inState.size(), 1u) << "the bundle name is one step inside the folder";
	fs::path user = inState[0];
	EXPECT_EQ(user.parent_path(), fs::path(State()));
	// The structure goes under the version, "1.2/Database", while the data file lies beside the
	// version folders in "UserData". That split lets a new version replace the structure and keep
	// the data.
	EXPECT_EQ(first.PendingStructure(), (user / "1.2" / "Database" / "Shop.QzB").string());
	EXPECT_EQ(first.PendingData(), (user / "UserData" / "Shop.QzD").string());
	EXPECT_TRUE(fs::is_symlink(user / "1.2" / "Database" / "link")) << "links are copied as links";
	VDatabaseShortcut shortcut;
	// The shortcut is read back with the program's own reader, and then checked by xmllint, so it
	// must be well-formed XML and not merely text this reader accepts.
	ASSERT_TRUE(shortcut.Read(VFilePath(VString((user / VQzApplication::kShortcutFileName).c_str()))));
	EXPECT_EQ(shortcut.GetStructureFile().GetNativePath(), first.PendingStructure());
	qztest::ToolRun lint = qztest::RunTool("xmllint", "--noout " + qztest::Quote((user / VQzApplication::kShortcutFileName).string()));
	EXPECT_EQ(lint.fStatus, 0) << lint.fOutput;

	// The same version again: only the shortcut is read.
	WriteText(user / "UserData" / "Shop.QzD", "the user's data");
	// Removing the source makes a second copy impossible, so the second start can succeed only
	// through the shortcut.
	fs::remove_all(App() / "Database");
	BuiltApplication second(App(), {});
	ASSERT_TRUE(second.Prepare(said)) << said;
	EXPECT_EQ(second.PendingStructure(), first.PendingStructure());
	EXPECT_EQ(second.PendingData(), first.PendingData());

	// A new version: its database is copied, the user's data stays as it is.
	WriteText(App() / "Database" / "Shop.QzB", "structure 1.3");
	settings("1.3");
	BuiltApplication third(App(), {});
	ASSERT_TRUE(third.Prepare(said)) << said;
	EXPECT_EQ(third.PendingStructure(), (user / "1.3" / "Database" / "Shop.QzB").string());
	EXPECT_EQ(third.PendingData(), first.PendingData());
	// The package still holds "data" in its own UserData folder; finding the changed text here
	// shows that the new version did not copy it over the user's file.
	EXPECT_EQ(qztest::ReadFile(user / "UserData" / "Shop.QzD"), "the user's data");
}

TEST_F(BuiltApplicationTest, ABuiltClientNamesTheServerItsLinkGives)
{
	fs::remove(Compiled());
	// The hard link value "yes" is not an address but is still taken as the server's name in the
	// message, while the look on the network uses the published name.
	WriteSettings({ { "BuildHardLink", "yes" }, { "PublishName", "Sales" } });
	BuiltApplication noLink(App(), {});
	std::string said;
	EXPECT_FALSE(noLink.Prepare(said));
	EXPECT_NE(said.find("server \"yes\""), std::string::npos) << said;
	EXPECT_EQ(noLink.NamesLookedFor(), std::vector<std::string>{ "Sales" }) << "without a link it looks for the published name";

	// The link carries "^Old" and the settings publish "Sales". The result is "^Sales": the
	// leading mark and the path come from the link, the name from the settings.
	WriteText(App() / "Database" / "EnginedServer.Qzlink", "<database_shortcut is_remote=\"true\" server_database_name=\"^Old\" server_path=\"db.example:19813\"/>");
	// The link's server opens, under the published name.
	BuiltApplication linked(App(), {});
	EXPECT_TRUE(linked.Prepare(said)) << said;
	EXPECT_EQ(linked.PendingServer(), "^Sales (db.example:19813)");
	EXPECT_TRUE(linked.PendingStructure().empty());
	EXPECT_TRUE(linked.NamesLookedFor().empty()) << "a link is used without looking";
}

TEST_F(BuiltApplicationTest, SwitchingKeepsTheParametersPendingAndEndsTheRun)
{
	BuiltApplication application(App(), {});
	// Passing false makes the pointer take over the reference that new created instead of adding
	// one, so the counts compared below start from a known owner.
	VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(VFilePath(VString("/a/App.QzB")), VFilePath()), false);
	application.OpenDatabase(request.Get());
	EXPECT_EQ(application.GetPendingStartup(), request.Get());
	EXPECT_TRUE(VQzCoreApplication::IsQuitRequested()) << "the current run ends for the next one";
	// The same parameters again are neither released nor retained once more.
	request->Retain();
	// Release returns the count that remains, so a Retain and Release pair reads the count without
	// changing it. The same pair after SwitchDatabase must give the same number.
	sLONG count = request->Release();
	application.SwitchDatabase(1, request.Get());
	request->Retain();
	EXPECT_EQ(request->Release(), count);
	// A null request clears what was pending, so no later run would be started from it.
	application.SwitchDatabase(0, nullptr);
	EXPECT_EQ(application.GetPendingStartup(), nullptr);
	// The quit flags are static and outlive this application; left up, they would end the run of a
	// later test at once.
	VQzCoreApplication::ResetQuitFlags();
}

} // namespace
