// A built client's server link, last-server file and remembered credentials: what they give,
// what a rewrite keeps, and that no password is written and no credentials file others could
// read is believed.

#include "database/opening/ServerLink.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "support/TempFolder.h"

#include "platform/base/VServiceSlot.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

VFilePath FolderPath(const fs::path& inPath)
{
	return VFilePath(VString((inPath.string() + "/").c_str()));
}

std::string ReadText(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const fs::path& inPath)
{
	struct stat status {};
	return ::lstat(inPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class ServerLinkFiles : public ::testing::Test {
protected:
	void SetUp() override
	{
		fs::create_directories(fTemp.GetPath() / "App");
		fs::create_directories(Remote());
		fPlaces.fExecutableFolder = FolderPath(fTemp.GetPath() / "App");
		fPlaces.fUserFolder = FolderPath(fTemp.GetPath() / "User");
		fPlaces.fRemoteRecentFolder = FolderPath(Remote());
		fPlaces.fPublishedName = VString("Sales");
		fPlaces.fBuiltClient = true;
	}
	fs::path Link() const { return fTemp.GetPath() / "App" / "Database" / kServerLinkFileName; }
	fs::path LastServer() const { return fTemp.GetPath() / "User" / kLastServerFileName; }
	fs::path Remote() const { return fTemp.GetPath() / "User" / "Favorites v17" / "Remote"; }
	fs::path Credentials(const char* inName = "Sales") const { return Remote() / (std::string(inName) + ".mdp"); }
	static void Write(const fs::path& inPath, const std::string& inAttributes, mode_t inMode = 0600)
	{
		fs::create_directories(inPath.parent_path());
		std::ofstream(inPath) << "<?xml version=\"1.0\"?><database_shortcut " << inAttributes << "/>";
		::chmod(inPath.c_str(), inMode);
	}
	VServerLink ReadLink(bool* outHasHost = nullptr) const
	{
		VServerLink link;
		bool hasHost = ReadServerLink(fPlaces, link);
		if (outHasHost)
			*outHasHost = hasHost;
		return link;
	}

	qztest::TempFolder fTemp{ "qz-server-link" };
	VServerLinkPlaces fPlaces;
};

const char* const kLinkWithSecrets = "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"db.example:19813\" user_name=\"ann\" password=\"clear\" md5_password=\"d-ann\" custom=\"kept\"";

TEST(ServerHosts, TheHostOfEachFormOfServerPath)
{
	struct Case {
		const char* fPath;
		const char* fHost;
	};
	const Case cases[] = {
		{ "db.example:19813", "db.example" },
		{ "  db.example  ", "db.example" },
		{ "192.168.0.1", "192.168.0.1" },
		{ "[fe80::1]:19813", "fe80::1" },
		{ "fe80::1", "fe80::1" },
		{ ":19813", "" },
		{ "[fe80::1", "" },
		{ "", "" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(GetServerHost(VString(c.fPath)).ToUTF8(), c.fHost) << c.fPath;
}

TEST_F(ServerLinkFiles, TheLinkGivesThePublishedNameWithTheLinksCaret)
{
	struct Case {
		const char* fLinkName;
		const char* fPublished;
		const char* fExpected;
	};
	const Case cases[] = {
		{ "Sales", "Sales", "Sales" },
		{ "^Sales", "Sales", "^Sales" },
		{ "Sales", "^Shop", "Shop" },
		{ "^Old", "^Shop", "^Shop" },
		{ "Stored", "", "Stored" },
	};
	for (const Case& c : cases) {
		Write(Link(), std::string("is_remote=\"true\" server_database_name=\"") + c.fLinkName + "\" server_path=\"db.example\"");
		fPlaces.fPublishedName = VString(c.fPublished);
		bool hasHost = false;
		VServerLink link = ReadLink(&hasHost);
		EXPECT_TRUE(hasHost) << c.fLinkName;
		EXPECT_EQ(link.fServerName.ToUTF8(), c.fExpected) << c.fLinkName << " / " << c.fPublished;
		EXPECT_EQ(link.fServerPath.ToUTF8(), "db.example");
	}
}

TEST_F(ServerLinkFiles, NoLinkOrNoHostGivesNoServer)
{
	bool hasHost = true;
	ReadLink(&hasHost);
	EXPECT_FALSE(hasHost) << "no link";

	Write(Link(), "is_remote=\"true\" server_database_name=\"Sales\" server_path=\":19813\"");
	VServerLink link = ReadLink(&hasHost);
	EXPECT_FALSE(hasHost) << "a port alone";
	EXPECT_EQ(link.fServerName.ToUTF8(), "Sales");

	Write(Link(), "structure_file=\"file:///a/App.QzB\"");
	link = ReadLink(&hasHost);
	EXPECT_FALSE(hasHost) << "a local shortcut";
	EXPECT_TRUE(link.fServerName.IsEmpty());
}

TEST_F(ServerLinkFiles, ABuiltClientWithoutALinkLooksForItsPublishedServer)
{
	struct Case {
		const char* what;
		bool readOnly;
		const char* link; // attributes, or null for no link
		const char* found; // the server path discovery answers, or null for none
		bool lastServer;
		bool named;
		const char* path;
		int asked;
		bool linkWritten;
	};
	const Case cases[] = {
		{ "writable, the link's host", false, "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"db.example\"", "10.9.9.9:19813", false, true, "db.example", 0, true },
		{ "writable, discovery", false, nullptr, "10.9.9.9:19813", false, true, "10.9.9.9:19813", 1, true },
		{ "writable, a host-less link, discovery", false, "is_remote=\"true\" server_database_name=\"Sales\" server_path=\":19813\"", "10.9.9.9", false, true, "10.9.9.9", 1, true },
		{ "writable, nothing found", false, nullptr, nullptr, true, false, "", 1, false },
		{ "writable, an answer without host", false, nullptr, ":19813", false, false, "", 1, false },
		{ "read-only, the link's host", true, "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"db.example\"", "10.9.9.9", false, true, "db.example", 0, true },
		{ "read-only, discovery before the last server", true, nullptr, "10.9.9.9", true, true, "10.9.9.9", 1, false },
		{ "read-only, the last server", true, nullptr, nullptr, true, true, "last.example", 1, false },
		{ "read-only, nothing", true, nullptr, nullptr, false, false, "", 1, false },
	};
	for (const Case& c : cases) {
		fs::remove_all(fTemp.GetPath() / "App" / "Database");
		fs::remove_all(LastServer());
		if (c.link)
			Write(Link(), c.link);
		if (c.lastServer)
			Write(LastServer(), "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"last.example\"");
		fPlaces.fReadOnlyApplication = c.readOnly;
		int asked = 0;
		fPlaces.fDiscoverServerByName = [&](const VString& inName, VString& outPath) {
			++asked;
			EXPECT_EQ(inName.ToUTF8(), "Sales") << c.what;
			if (!c.found)
				return false;
			outPath = VString(c.found);
			return true;
		};
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		bool named = c.readOnly ? ConnectBuiltClientReadOnly(fPlaces, *parameters) : ConnectBuiltClient(fPlaces, *parameters);
		EXPECT_EQ(named, c.named) << c.what;
		EXPECT_EQ(parameters->GetServerPath().ToUTF8(), c.path) << c.what;
		EXPECT_EQ(asked, c.asked) << c.what;
		bool hasHost = false;
		VServerLink link = ReadLink(&hasHost);
		EXPECT_EQ(hasHost, c.linkWritten) << c.what;
		if (c.linkWritten && c.asked) {
			EXPECT_EQ(link.fServerPath.ToUTF8(), c.found) << c.what << ": the next start needs no look";
		}
		EXPECT_EQ(fs::exists(LastServer()), c.lastServer) << c.what << ": a read-only client writes nothing";
	}
}

TEST_F(ServerLinkFiles, CredentialsComeFromTheOwnersFileElseFromTheLink)
{
	Write(Link(), kLinkWithSecrets);
	VServerLink link = ReadLink();
	EXPECT_EQ(link.fCredentials.fUser.ToUTF8(), "ann") << "no credentials file: the link's";
	EXPECT_EQ(link.fCredentials.fPassword.ToUTF8(), "clear") << "an older link's password is still read";

	Write(Credentials(), "user_name=\"bob\" md5_password=\"d-bob\"");
	link = ReadLink();
	EXPECT_EQ(link.fCredentials.fUser.ToUTF8(), "bob");
	EXPECT_EQ(link.fCredentials.fDigest.ToUTF8(), "d-bob");
	EXPECT_TRUE(link.fCredentials.fPassword.IsEmpty());

	for (mode_t open : { 0644, 0640, 0602 }) {
		::chmod(Credentials().c_str(), open);
		EXPECT_EQ(ReadLink().fCredentials.fUser.ToUTF8(), "ann") << "mode " << std::oct << open;
	}

	// A link put in the file's place is no credentials file either.
	fs::remove(Credentials());
	Write(fTemp.GetPath() / "elsewhere.mdp", "user_name=\"mallory\" md5_password=\"d-m\"");
	fs::create_symlink(fTemp.GetPath() / "elsewhere.mdp", Credentials());
	EXPECT_EQ(ReadLink().fCredentials.fUser.ToUTF8(), "ann");

	// Without the remote recent folder no credentials file is looked for.
	fs::remove_all(Remote());
	EXPECT_EQ(ReadLink().fCredentials.fUser.ToUTF8(), "ann");
}

TEST_F(ServerLinkFiles, RewritingTheLinkKeepsItsKeysAndDropsTheSecrets)
{
	Write(Link(), kLinkWithSecrets, 0644);
	VServerCredentials credentials{ VString("ann"), VString("clear"), VString("d-ann") };
	ASSERT_TRUE(WriteServerLink(fPlaces, VString("Shop"), VString("10.1.2.3:19814"), &credentials, false));

	std::string link = ReadText(Link());
	EXPECT_EQ(link.find("password"), std::string::npos) << link;
	EXPECT_NE(link.find("custom=\"kept\""), std::string::npos) << link;
	EXPECT_NE(link.find("server_database_name=\"Shop\""), std::string::npos) << link;
	EXPECT_NE(link.find("user_name=\"ann\""), std::string::npos) << link;

	std::string remembered = ReadText(Credentials("Shop"));
	EXPECT_NE(remembered.find("md5_password=\"d-ann\""), std::string::npos) << remembered;
	EXPECT_EQ(remembered.find("\"clear\""), std::string::npos) << remembered;
	EXPECT_EQ(ModeOf(Credentials("Shop")), mode_t(0600));
	EXPECT_EQ(ModeOf(Remote()), mode_t(0700));

	bool hasHost = false;
	VServerLink read = ReadLink(&hasHost);
	EXPECT_TRUE(hasHost);
	EXPECT_EQ(read.fServerPath.ToUTF8(), "10.1.2.3:19814");
}

TEST_F(ServerLinkFiles, CredentialsOnlyLeaveTheLinkAsItIs)
{
	Write(Link(), kLinkWithSecrets);
	const std::string before = ReadText(Link());
	VServerCredentials credentials{ VString("bob"), VString("pw"), VString("d-bob") };
	ASSERT_TRUE(WriteServerLink(fPlaces, VString(), VString(), &credentials, true));
	EXPECT_EQ(ReadText(Link()), before);
	// An empty name remembers them for the published name.
	EXPECT_EQ(ReadLink().fCredentials.fUser.ToUTF8(), "bob");
}

TEST_F(ServerLinkFiles, EmptyCredentialsForgetTheUserAndAnOldPasswordGoes)
{
	Write(Link(), kLinkWithSecrets);
	Write(Credentials(), "user_name=\"bob\" password=\"clear\" md5_password=\"d-bob\" note=\"n\"");
	VServerCredentials none;
	ASSERT_TRUE(WriteServerLink(fPlaces, VString("Sales"), VString("db.example"), &none, true));
	std::string remembered = ReadText(Credentials());
	EXPECT_EQ(remembered.find("user_name"), std::string::npos) << remembered;
	EXPECT_EQ(remembered.find("password"), std::string::npos) << remembered;
	EXPECT_NE(remembered.find("note=\"n\""), std::string::npos) << remembered;

	// The keys of a file others could read are not taken over.
	::chmod(Credentials().c_str(), 0644);
	VServerCredentials bob{ VString("bob"), VString(), VString("d-bob") };
	ASSERT_TRUE(WriteServerLink(fPlaces, VString("Sales"), VString("db.example"), &bob, true));
	remembered = ReadText(Credentials());
	EXPECT_EQ(remembered.find("note"), std::string::npos) << remembered;
	EXPECT_EQ(ModeOf(Credentials()), mode_t(0600));
	EXPECT_EQ(ReadLink().fCredentials.fDigest.ToUTF8(), "d-bob");
}

TEST_F(ServerLinkFiles, ALinkInTheCredentialsPlaceIsReplacedNotWrittenThrough)
{
	Write(Link(), kLinkWithSecrets);
	const fs::path target = fTemp.GetPath() / "target.txt";
	std::ofstream(target) << "untouched";
	fs::create_symlink(target, Credentials());
	VServerCredentials credentials{ VString("bob"), VString(), VString("d-bob") };
	ASSERT_TRUE(WriteServerLink(fPlaces, VString("Sales"), VString("db.example"), &credentials, true));
	EXPECT_EQ(ReadText(target), "untouched");
	EXPECT_FALSE(fs::is_symlink(Credentials()));
	EXPECT_EQ(ReadLink().fCredentials.fUser.ToUTF8(), "bob");
}

TEST_F(ServerLinkFiles, AReadOnlyClientWritesTheLastServerFile)
{
	fPlaces.fReadOnlyApplication = true;
	fs::remove_all(fTemp.GetPath() / "User");
	EXPECT_FALSE(WriteServerLink(fPlaces, VString("Sales"), VString("db.example"), nullptr, false)) << "no user folder is made";

	fs::create_directories(fTemp.GetPath() / "User");
	ASSERT_TRUE(WriteServerLink(fPlaces, VString("Sales"), VString("db.example"), nullptr, false));
	EXPECT_FALSE(fs::exists(Link()));
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	ASSERT_TRUE(ReadLastServer(fPlaces, *parameters));
	VString name;
	parameters->GetServerDatabaseName(name);
	EXPECT_EQ(name.ToUTF8(), "Sales");
	EXPECT_EQ(parameters->GetServerPath().ToUTF8(), "db.example");

	fPlaces.fBuiltClient = false;
	EXPECT_FALSE(ReadLastServer(fPlaces, *parameters)) << "only a built client has a last server";
	EXPECT_FALSE(WriteLastServer(fPlaces, VString("Sales"), VString("db.example"), nullptr, false));

	fPlaces.fBuiltClient = true;
	std::ofstream(LastServer()) << "<database_shortcut";
	EXPECT_FALSE(ReadLastServer(fPlaces, *parameters)) << "a file that does not parse";
}

} // namespace

namespace {

// A chooser that answers from a list of choices (a name and path each; none left: cancelled)
// and resolves every path but those beginning with "bad".
class VScriptedChooser : public IServerChooser {
public:
	struct Choice {
		const char* fName;
		const char* fPath;
		bool fClearCache;
	};
	explicit VScriptedChooser(std::vector<Choice> inChoices)
		: fChoices(std::move(inChoices))
	{}
	bool RunServerChooser(sLONG inMode, const VString& inFilterText, VString& outName, VString& outServerPath, bool& outClearCache) override
	{
		fModes.push_back(inMode);
		fFilter = inFilterText.ToUTF8();
		if (fShown >= fChoices.size())
			return false;
		const Choice& choice = fChoices[fShown++];
		outName = VString(choice.fName);
		outServerPath = VString(choice.fPath);
		outClearCache = choice.fClearCache;
		return true;
	}
	bool ResolveServerPath(const VString& inServerPath) override { return inServerPath.ToUTF8().rfind("bad", 0) != 0; }

	std::vector<Choice> fChoices;
	size_t fShown = 0;
	std::vector<sLONG> fModes;
	std::string fFilter;
};

} // namespace

TEST_F(ServerLinkFiles, TheChooserIsShownAgainUntilAPathResolvesAndAWritableClientKeepsIt)
{
	const struct {
		const char* fWhat;
		bool fBuilt, fReadOnly;
		std::vector<VScriptedChooser::Choice> fChoices;
		bool fChosen;
		size_t fShown;
		const char* fPath;
		bool fLinkWritten;
	} cases[] = {
		{ "cancelled", true, false, {}, false, 1, "", false },
		{ "a path that does not resolve, then one that does", true, false, { { "Sales", "bad.host", false }, { "Sales", "db.example", true } }, true, 2, "db.example", true },
		{ "a read-only client writes no link", true, true, { { "Sales", "db.example", false } }, true, 1, "db.example", false },
		{ "a plain program has no link", false, false, { { "Sales", "db.example", false } }, true, 1, "db.example", false },
	};
	for (const auto& test : cases) {
		fs::remove_all(fTemp.GetPath() / "App" / "Database");
		fPlaces.fBuiltClient = test.fBuilt;
		fPlaces.fReadOnlyApplication = test.fReadOnly;
		VScriptedChooser chooser(test.fChoices);
		StServiceInstaller<IServerChooser> installed(ServerChooserSlot(), &chooser);
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		EXPECT_EQ(ChooseServer(fPlaces, *parameters, 1, VString("Sales")), test.fChosen) << test.fWhat;
		EXPECT_EQ(chooser.fModes.size(), test.fShown) << test.fWhat;
		EXPECT_EQ(chooser.fFilter, "Sales") << test.fWhat;
		EXPECT_EQ(parameters->GetServerPath().ToUTF8(), test.fPath) << test.fWhat;
		EXPECT_EQ(parameters->GetClearCacheFolder(), test.fChosen && test.fChoices.back().fClearCache) << test.fWhat;
		bool hasHost = false;
		VServerLink link = ReadLink(&hasHost);
		EXPECT_EQ(hasHost, test.fLinkWritten) << test.fWhat;
		if (test.fLinkWritten) {
			EXPECT_EQ(link.fServerPath.ToUTF8(), test.fPath) << test.fWhat;
		}
	}
}

TEST(ServerFailureMessages, OnlyAPathWithAHostIsNamedInTheMessage)
{
	const VString text("No server \"{serverName}\"{serverPath}.");
	const struct {
		const char* fPath;
		const char* fMessage;
	} cases[] = {
		{ "db.example:19813", "No server \"Sales\" (db.example:19813)." },
		{ "", "No server \"Sales\"." },
		{ ":19813", "No server \"Sales\"." },
	};
	for (const auto& test : cases) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		bag->SetString("serverPath", VString(" (old)"));
		MakeServerMessageBag(VString(test.fPath), VString("Sales"), *bag);
		EXPECT_EQ(FormatServerMessage(text, *bag).ToUTF8(), test.fMessage) << test.fPath;
	}
}

TEST_F(ServerLinkFiles, AReadOnlyClientThatFailsMayPickAnotherServerOrQuit)
{
	fPlaces.fReadOnlyApplication = true;
	const struct {
		const char* fWhat;
		sLONG fStartupMode;
		bool fAllowed, fAlt;
		std::vector<bool> fSelectAnswers; // the failure message's answers, in order
		std::vector<VScriptedChooser::Choice> fChoices;
		int fSucceedsAt; // the attempt (from 1) that opens; 0: none
		std::vector<std::string> fMessages;
		int fAttempts;
		bool fOpened, fQuit;
	} cases[] = {
		{ "the first attempt opens", 0, true, false, {}, {}, 1, {}, 1, true, false },
		{ "not allowed: told, then quit", 0, false, false, {}, {}, 0, { "ClientConnectionToServerFailed" }, 1, false, true },
		{ "allowed: select, another server opens", 0, true, false, { true }, { { "Sales", "other.example", false } }, 2,
			{ "ClientConnectionToServerFailedUserPicksAlternateServer" }, 2, true, false },
		{ "allowed: quit at the message", 0, true, false, { false }, {}, 0, { "ClientConnectionToServerFailedUserPicksAlternateServer" }, 1, false, true },
		{ "allowed: the chooser cancelled", 0, true, false, { true }, {}, 0, { "ClientConnectionToServerFailedUserPicksAlternateServer" }, 1, false, true },
		{ "allowed: two failures, asked each time", 0, true, false, { true, true }, { { "Sales", "a.example", false }, { "Sales", "b.example", false } }, 3,
			{ "ClientConnectionToServerFailedUserPicksAlternateServer", "ClientConnectionToServerFailedUserPicksAlternateServer" }, 3, true, false },
		{ "startup mode 3: the chooser first, no message", 3, false, false, {}, { { "Sales", "db.example", false } }, 1, {}, 1, true, false },
		{ "Alt held: the chooser without a message", 0, false, true, {}, { { "Sales", "db.example", false } }, 2, {}, 2, true, false },
	};
	for (const auto& test : cases) {
		VScriptedChooser chooser(test.fChoices);
		StServiceInstaller<IServerChooser> installed(ServerChooserSlot(), &chooser);
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetServer(VString("Sales"), VString("db.example"), nullptr);
		int attempts = 0;
		std::vector<std::string> messages;
		std::vector<std::string> paths;
		size_t answered = 0;
		// The database the attempt gives: only compared.
		char sentinel = 0;
		auto* opened = reinterpret_cast<VQzDatabase_application_impl*>(&sentinel);
		VServerRetryHooks hooks;
		hooks.fStartupMode = test.fStartupMode;
		hooks.fSelectionAllowed = test.fAllowed;
		hooks.fAltHeld = test.fAlt;
		hooks.fOpen = [&](VDatabaseStartupParameters& ioParameters, bool& outQuit) -> VQzDatabase_application_impl* {
			outQuit = false;
			paths.push_back(ioParameters.GetServerPath().ToUTF8());
			return ++attempts == test.fSucceedsAt ? opened : nullptr;
		};
		hooks.fShowMessage = [&](const char* inKey, const VValueBag& inBag, bool inWithSelect) {
			messages.push_back(inKey);
			EXPECT_EQ(inBag.GetStringOrDefault("serverName", VString()).ToUTF8(), "Sales") << test.fWhat;
			EXPECT_EQ(inWithSelect, test.fAllowed) << test.fWhat;
			return answered < test.fSelectAnswers.size() && test.fSelectAnswers[answered++];
		};
		bool quit = false;
		VQzDatabase_application_impl* database = ConnectBuiltClientWithRetry(fPlaces, *parameters, hooks, quit);
		EXPECT_EQ(database == opened, test.fOpened) << test.fWhat;
		EXPECT_EQ(quit, test.fQuit) << test.fWhat;
		EXPECT_EQ(attempts, test.fAttempts) << test.fWhat;
		EXPECT_EQ(messages, test.fMessages) << test.fWhat;
		for (sLONG mode : chooser.fModes)
			EXPECT_EQ(mode, 1) << test.fWhat;
		if (test.fStartupMode == 3) {
			EXPECT_EQ(paths, std::vector<std::string>{ "db.example" }) << test.fWhat << ": no attempt before the chooser";
			EXPECT_EQ(chooser.fModes.size(), 1u) << test.fWhat;
		}
	}
}
