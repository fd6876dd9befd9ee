/*
 * Checks what an opening's start-up parameters hold: their defaults, what they write into a value
 * bag and read back, the copy made for a reopening, and the two-way conversion between files and
 * file URLs. The tests set fields or bag keys, save or load, then compare through the getters, so
 * a key name or default changed on one side alone shows up here. A local target is a structure
 * file and a remote one a server, and much of what is read, kept or cleared depends on which of
 * the two is present. The shortcut test writes a real file in the temporary folder; the paths in
 * the other tests are names that they do not create.
 */
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/OpeningStandIns.h"
#include "platform/wire/net/VNetAddress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

VRefPtr<VDatabaseStartupParameters> NewParameters()
{
	// The false makes the pointer take over the reference that new gives; with an extra one the
	// object would outlive its last pointer.
	return VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, false);
}

VRefPtr<VFile> FileAt(const char* inPath)
{
	return VRefPtr<VFile>(new VFile(VString(inPath)), false);
}

// A null file gives an empty string, so a missing file fails the comparison in a test instead of
// crashing it.
std::string PathOf(const VFile* inFile)
{
	return inFile ? inFile->GetPath().GetNativePath() : std::string();
}

// A link's keys of the shop on "host:19813".
void SetShopServer(VValueBag& ioBag)
{
	ioBag.SetBool("is_remote", true);
	ioBag.SetString("server_database_name", VString("Shop"));
	ioBag.SetString("server_path", VString("host:19813"));
}

} // namespace

TEST(StartupParameters, NewObjectSavesNothingAndEmptyBagGivesNewValues)
{
	auto parameters = NewParameters();
	VValueBag bag;
	// A fresh object names neither a structure file nor a server, and saving it must not add a
	// single key.
	parameters->SaveToBag(bag);
	EXPECT_TRUE(bag.IsEmpty());

	// Loading resets everything but the cache folder name.
	parameters->SetCacheFolderName(VString("cache A"));
	// These fields are moved off their defaults first, so the checks after the load prove a reset.
	// The journal choice and the reopening of design windows are not touched before, so their
	// checks show the defaults only.
	parameters->SetDataOpeningMode(kDataOpeningRestore);
	parameters->SetStructureFile(FileAt("/tmp/x/App.QzB").Get(), true);
	parameters->SetOpenTools(true);
	parameters->SetStructureVersion(0x500000003ULL);
	parameters->LoadFromBag(VValueBag());
	EXPECT_EQ(parameters->GetDataOpeningMode(), kDataOpeningNormal);
	EXPECT_FALSE(parameters->HasStructureFile());
	EXPECT_FALSE(parameters->GetCreateStructureFile());
	EXPECT_FALSE(parameters->GetOpenTools());
	// Dropping the known version matters because the version check does not read a header again
	// once a version is stored; a kept one would be taken for that of the next structure.
	EXPECT_EQ(parameters->GetStructureVersion(), 0u);
	EXPECT_EQ(parameters->GetUseJournalFile(), kJournalNotSpecified);
	// This flag is true when its key is absent, unlike the other flags checked here.
	EXPECT_TRUE(parameters->GetReopenDesignWindows());
	EXPECT_EQ(parameters->GetCacheFolderName().ToUTF8(), "cache A");
}

TEST(StartupParameters, LocalRoundTripThroughTheBag)
{
	auto parameters = NewParameters();
	// The space, the percent sign and the accented letter must be escaped in the stored URL. A
	// bare "%1" would be taken for the start of an escape when the bag is loaded.
	parameters->SetStructureFile(FileAt("/tmp/a b/App%1.QzB").Get(), true);
	parameters->SetDataFile(FileAt("/tmp/a b/Data é.QzD").Get(), true);
	parameters->SetStructureOpeningMode(2);
	// The two conversion modes differ, 2 for the structure and 1 for the data, so keys swapped
	// between them would be noticed.
	parameters->SetStructureConversionMode(2);
	parameters->SetDataConversionMode(1);
	parameters->SetOpenTools(true);
	parameters->SetSkipOnStartupMethod(true);
	parameters->SetAllowNewerData(true);
	parameters->SetOpenPrimaryKeyAssistant(true);
	// Set to false because true is the default and would come back even if the key were lost.
	parameters->SetReopenDesignWindows(false);
	parameters->SetDefinitionImportFile(FileAt("/tmp/def.xml").Get());
	parameters->SetUseJournalFile(kJournalNo);
	VValueBag bag;
	parameters->SaveToBag(bag);
	EXPECT_FALSE(bag.AttributeExists("data_opening_mode")); // 1 is not written

	auto loaded = NewParameters();
	loaded->LoadFromBag(bag);
	EXPECT_EQ(PathOf(loaded->GetStructureFile()), "/tmp/a b/App%1.QzB");
	EXPECT_EQ(PathOf(loaded->GetDataFile()), "/tmp/a b/Data é.QzD");
	EXPECT_TRUE(loaded->GetCreateStructureFile());
	EXPECT_TRUE(loaded->GetCreateDataFile());
	EXPECT_EQ(loaded->GetStructureOpeningMode(), 2);
	EXPECT_EQ(loaded->GetStructureConversionMode(), 2);
	EXPECT_EQ(loaded->GetDataConversionMode(), 1);
	// The key was not in the bag, so this value comes from the reset at loading and not from a
	// stored one.
	EXPECT_EQ(loaded->GetDataOpeningMode(), kDataOpeningNormal);
	EXPECT_TRUE(loaded->GetOpenTools());
	EXPECT_TRUE(loaded->GetSkipOnStartupMethod());
	EXPECT_TRUE(loaded->GetAllowNewerData());
	EXPECT_TRUE(loaded->GetOpenPrimaryKeyAssistant());
	EXPECT_FALSE(loaded->GetReopenDesignWindows());
	EXPECT_EQ(PathOf(loaded->GetDefinitionImportFile()), "/tmp/def.xml");
	EXPECT_EQ(loaded->GetResourcesImportFile(), nullptr);
	EXPECT_EQ(loaded->GetUseJournalFile(), kJournalNo);
}

TEST(StartupParameters, JournalChoiceLoadsInThreeStatesAndOnlyNoIsWritten)
{
	struct Case {
		int fStored; // -1 absent, else the boolean
		sLONG fLoaded;
		bool fWrittenBack;
	};
	// Yes does not survive a round trip: a stored true loads as kJournalYes, the save leaves the
	// key out, and loading that saved bag gives kJournalNotSpecified, as in the first row.
	const Case cases[] = { { -1, kJournalNotSpecified, false }, { 1, kJournalYes, false }, { 0, kJournalNo, true } };
	for (const Case& c : cases) {
		VValueBag bag;
		bag.SetString("structure_file", VString("file:///tmp/App.QzB"));
		if (c.fStored >= 0)
			bag.SetBool("use_journal_file", c.fStored == 1);
		auto parameters = NewParameters();
		parameters->LoadFromBag(bag);
		EXPECT_EQ(parameters->GetUseJournalFile(), c.fLoaded) << c.fStored;
		VValueBag saved;
		parameters->SaveToBag(saved);
		EXPECT_EQ(saved.AttributeExists("use_journal_file"), c.fWrittenBack) << c.fStored;
	}
}

// A link's trust in its server's certificate (a pinned SHA-256 or a CA file) comes with its
// server, is kept by every copy and goes when a local bag is loaded.
TEST(StartupParameters, ARemoteBagsTrustTravelsWithItsServer)
{
	VValueBag bag;
	SetShopServer(bag);
	bag.SetString("server_certificate_sha256", VString("ab12"));
	bag.SetString("server_ca_file", VString("/etc/qz/ca.pem"));
	auto parameters = NewParameters();
	parameters->LoadFromBag(bag);
	// CopyForReopen leaves some fields behind, such as the open tools flag, so the trust has to be
	// shown to be among those it keeps; the copy constructor below is checked separately.
	VRefPtr<VDatabaseStartupParameters> reopened(parameters->CopyForReopen(), false);
	ASSERT_TRUE(reopened);
	VRefPtr<VDatabaseStartupParameters> copied(new VDatabaseStartupParameters(*parameters), false);
	for (const VDatabaseStartupParameters* each : { parameters.Get(), reopened.Get(), copied.Get() }) {
		EXPECT_EQ(each->GetServerCertificatePin().ToUTF8(), "ab12");
		EXPECT_EQ(each->GetServerCAFile().ToUTF8(), "/etc/qz/ca.pem");
	}
	// A local bag's keys of the same names are no trust of a server.
	bag.SetBool("is_remote", false);
	// The same object and bag are used again, so two things must happen: the trust loaded before
	// is cleared, and the trust keys still in the bag are passed over because is_remote is now
	// false.
	bag.SetString("structure_file", VString("file:///tmp/App.QzB"));
	parameters->LoadFromBag(bag);
	EXPECT_TRUE(parameters->GetServerCertificatePin().IsEmpty());
	EXPECT_TRUE(parameters->GetServerCAFile().IsEmpty());
}

TEST(StartupParameters, RemoteBagsReadNoLocalKeysButWriteBoth)
{
	VValueBag bag;
	SetShopServer(bag);
	bag.SetString("structure_file", VString("file:///tmp/App.QzB"));
	bag.SetBool("open_login_dialog", true);
	auto parameters = NewParameters();
	parameters->LoadFromBag(bag);
	EXPECT_TRUE(parameters->IsRemote());
	// The structure_file key is in the bag, but is_remote makes the load pass over it, while
	// open_login_dialog is read all the same.
	EXPECT_FALSE(parameters->HasStructureFile());
	EXPECT_TRUE(parameters->GetOpenLoginDialog());

	// Saving has no such filter: a structure file set afterwards is written beside the server
	// keys. Loading that saved bag would drop it again.
	parameters->SetStructureFile(FileAt("/tmp/App.QzB").Get(), false);
	VValueBag saved;
	parameters->SaveToBag(saved);
	EXPECT_TRUE(saved.GetBoolOrDefault("is_remote", false));
	EXPECT_EQ(saved.GetStringOrDefault("server_path", VString()).ToUTF8(), "host:19813");
	EXPECT_EQ(saved.GetStringOrDefault("structure_file", VString()).ToUTF8(), "file:///tmp/App.QzB");
}

TEST(StartupParameters, CredentialsNeverReachTheBag)
{
	auto parameters = NewParameters();
	parameters->SetStructureFile(FileAt("/tmp/App.QzB").Get(), false);
	// The three strings are all non-empty, so the keys missing below show that saving leaves them
	// out, not that there was nothing to write.
	parameters->SetUserStrings(VString("Designer"), VString("secret"), VString("5eb65d433a752f20d1da4eb86c784c8a"));
	VValueBag bag;
	parameters->SaveToBag(bag);
	EXPECT_EQ(bag.GetStringOrDefault("user_name", VString()).ToUTF8(), "Designer");
	EXPECT_FALSE(bag.AttributeExists("password"));
	EXPECT_FALSE(bag.AttributeExists("md5_password"));
}

TEST(StartupParameters, LoadUserFromBag)
{
	auto parameters = NewParameters();
	parameters->SetUserStrings(VString("old"), VString("pw"), VString("digest"));
	VValueBag empty;
	// False means that no user name was found, whether the bag is empty or null, and the stored
	// user is then kept as it was.
	EXPECT_FALSE(parameters->LoadUserFromBag(&empty));
	EXPECT_FALSE(parameters->LoadUserFromBag(nullptr));
	VString user, password, digest;
	parameters->GetUserStrings(user, password, digest);
	EXPECT_EQ(user.ToUTF8(), "old");

	VValueBag named;
	named.SetString("user_name", VString("Ann"));
	// A name that is found replaces all three strings. The bag has no password, so the old
	// password and digest are emptied and Ann is not paired with those of the user before.
	EXPECT_TRUE(parameters->LoadUserFromBag(&named));
	parameters->GetUserStrings(user, password, digest);
	EXPECT_EQ(user.ToUTF8(), "Ann");
	EXPECT_TRUE(password.IsEmpty());
	EXPECT_TRUE(digest.IsEmpty());
}

TEST(StartupParameters, CopyForReopen)
{
	auto none = NewParameters();
	// Without a structure file or a server there is nothing to reopen, and the result is null,
	// which a caller has to check.
	EXPECT_EQ(none->CopyForReopen(), nullptr);

	auto local = NewParameters();
	local->SetStructureFile(FileAt("/tmp/App.QzB").Get(), true);
	local->SetDataFile(FileAt("/tmp/App.QzD").Get(), true);
	local->SetStructureOpeningMode(1);
	local->SetOpenTools(true);
	local->SetDataOpeningMode(kDataOpeningRestore);
	local->SetUserStrings(VString("u"), VString("p"), VString("d"));
	VRefPtr<VDatabaseStartupParameters> copy(local->CopyForReopen(), false);
	ASSERT_TRUE(copy);
	// The pointers themselves are compared: the copy refers to the same file objects, unlike the
	// server address further down.
	EXPECT_EQ(copy->GetStructureFile(), local->GetStructureFile());
	EXPECT_EQ(copy->GetDataFile(), local->GetDataFile());
	// A create flag that was carried over would ask for the files to be made a second time at the
	// reopening.
	EXPECT_FALSE(copy->GetCreateStructureFile());
	EXPECT_FALSE(copy->GetCreateDataFile());
	EXPECT_EQ(copy->GetStructureOpeningMode(), 1);
	// The tools flag and the restore mode fall back to their defaults, while the structure opening
	// mode and the user strings are carried over.
	EXPECT_FALSE(copy->GetOpenTools());
	EXPECT_EQ(copy->GetDataOpeningMode(), kDataOpeningNormal);
	VString user, password, digest;
	copy->GetUserStrings(user, password, digest);
	EXPECT_EQ(password.ToUTF8(), "p");

	auto remote = NewParameters();
	remote->SetServer(VString("Shop"), VString("host"), new VNetAddress("10.0.0.1", 19813));
	remote->SetCacheFolderName(VString("c"));
	remote->SetStructureFile(FileAt("/tmp/App.QzB").Get(), false);
	VRefPtr<VDatabaseStartupParameters> remoteCopy(remote->CopyForReopen(), false);
	ASSERT_TRUE(remoteCopy);
	EXPECT_TRUE(remoteCopy->IsRemote());
	// The structure file set on the remote parameters is left out, since the server is the target
	// of the reopening.
	EXPECT_FALSE(remoteCopy->HasStructureFile());
	ASSERT_NE(remoteCopy->GetServerAddress(), nullptr);
	EXPECT_NE(remoteCopy->GetServerAddress(), remote->GetServerAddress()); // duplicated, not shared
	EXPECT_EQ(remoteCopy->GetServerAddress()->GetPort(), 19813);
	EXPECT_EQ(remoteCopy->GetCacheFolderName().ToUTF8(), "c");
	// The result is true for the remote parameters, which still name a server, and false for the
	// local ones, although their files were cleared too and nothing is left to open.
	EXPECT_TRUE(remote->ClearLocalFiles());
	EXPECT_FALSE(local->ClearLocalFiles());
	EXPECT_FALSE(local->HasStructureFile());
}

TEST(StartupParameters, FileURLs)
{
	struct Case {
		const char* fURL;
		const char* fPath; // null: no file
	};
	// The refused rows are a path ending in a slash, a host name, another scheme, an escape that
	// is not hexadecimal, an escaped null character and an empty string. In the second row %C3%A9
	// is the UTF-8 form of the accented letter.
	const Case cases[] = {
		{ "file:///tmp/App.QzB", "/tmp/App.QzB" },
		{ "file:///tmp/a%20b/%C3%A9.QzD", "/tmp/a b/é.QzD" },
		{ "file:///tmp/", nullptr },
		{ "file://host/tmp/App.QzB", nullptr },
		{ "http://x/App.QzB", nullptr },
		{ "file:///tmp/%zz", nullptr },
		{ "file:///tmp/a%00b", nullptr },
		{ "", nullptr },
	};
	for (const Case& c : cases) {
		VRefPtr<VFile> file(NewFileFromURL(VString(c.fURL)), false);
		if (!c.fPath) {
			EXPECT_FALSE(file) << c.fURL;
			continue;
		}
		ASSERT_TRUE(file) << c.fURL;
		EXPECT_EQ(PathOf(file.Get()), c.fPath);
		// The way back must give the very same text, so an accepted row has to be spelled as
		// MakeFileURL spells it: with %c3%a9 in small letters it would fail.
		EXPECT_EQ(MakeFileURL(*file).ToUTF8(), c.fURL);
	}
}

TEST(StartupParameters, ShortcutFiles)
{
	auto folder = std::filesystem::temp_directory_path() / ("qz_shortcut_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
	std::filesystem::create_directories(folder);
	auto path = folder / "App.Qzlink";
	// Three outcomes are told apart: a file that is not there gives null, a file that is not XML
	// gives parameters without a target, and a good one gives parameters with its target. A caller
	// has to test for both null and HasNoTarget.
	EXPECT_EQ(ReadStartupParametersFromFile(*FileAt(path.c_str())), nullptr);
	{
		// The block ends the stream's life, which flushes and closes the file before it is read.
		std::ofstream out(path);
		out << "not xml";
	}
	VRefPtr<VDatabaseStartupParameters> broken(ReadStartupParametersFromFile(*FileAt(path.c_str())), false);
	ASSERT_TRUE(broken);
	EXPECT_TRUE(broken->HasNoTarget());
	{
		// Opening the stream empties the file first, so nothing of the broken text stays behind.
		std::ofstream out(path);
		out << "<?xml version=\"1.0\"?><database_shortcut structure_file=\"file:///tmp/S.QzB\" use_journal_file=\"true\"/>";
	}
	VRefPtr<VDatabaseStartupParameters> read(ReadStartupParametersFromFile(*FileAt(path.c_str())), false);
	ASSERT_TRUE(read);
	EXPECT_EQ(PathOf(read->GetStructureFile()), "/tmp/S.QzB");
	EXPECT_EQ(read->GetUseJournalFile(), kJournalYes);
	std::filesystem::remove_all(folder);
}
