// The backup module's bookkeeping of finished backups: the completion records in the
// application's preferences, trimmed to the numbered sets of their own database, and the last
// backup's archive found through the database's texts and "Backup.xml".

#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "platform/base/VFolder.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/markup/VPreferences.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace backup_completion {

namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

// Keeps the database's texts in memory. A text that was never set answers false and leaves the
// output untouched, while one set to empty answers true with an empty value. The cases on the last
// backup path use both.
class MapTexts : public IBackupTextStore {
public:
	bool GetBackupText(EBackupText inText, VString& outText) override
	{
		auto found = fTexts.find(inText);
		if (found == fTexts.end())
			return false;
		outText = VString(found->second.c_str());
		return true;
	}
	void SetBackupText(EBackupText inText, const VString& inValue) override { fTexts[inText] = inValue.ToUTF8(); }
	// Public, so that a test can replace the whole set of texts at once.
	std::map<EBackupText, std::string> fTexts;
};

class BackupCompletion : public ::testing::Test {
protected:
	// Prepares the module for a database in a temporary folder. The structure file is created
	// empty before the settings are set up with its path, and the data file is only named. No
	// preferences are installed here, since one test starts without them.
	void SetUp() override
	{
		std::ofstream(Path("App.QzB")) << "";
		SetUpBackupSettings(VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()));
		SetBackupTextStore(&fTexts);
	}
	// The module was given pointers to the fixture's own preferences and texts. They are taken
	// back here, before those members are destroyed, and only then is the module released.
	void TearDown() override
	{
		SetBackupApplicationPreferences(nullptr);
		SetBackupTextStore(nullptr);
		ReleaseBackupModule();
	}
	std::string Path(const std::string& inName) const { return (fFolder.GetPath() / inName).string(); }
	static VString V(const std::string& inText) { return VString(inText.c_str()); }
	// The completions come as three parallel arrays, so every listing also checks that their
	// lengths agree. The archives are returned in the order the module lists them.
	static Texts Archives()
	{
		std::vector<VString> archives, structures, data;
		ListBackupCompletions(archives, structures, data);
		EXPECT_EQ(archives.size(), structures.size());
		EXPECT_EQ(archives.size(), data.size());
		Texts names;
		for (const VString& each : archives)
			names.push_back(each.ToUTF8());
		return names;
	}
	// Records an archive for the fixture's own database. A failed ASSERT leaves only this helper,
	// not the test that called it.
	void Record(const std::string& inArchive) { ASSERT_EQ(RecordBackupCompletion(V(inArchive), V(Path("App.QzB")), V(Path("App.QzD"))), VE_OK); }

	qztest::TempFolder fFolder{ "qz-backup-completion" };
	MapTexts fTexts;
	VRefPtr<VPreferences> fPreferences{ new VPreferences, false };
};

TEST_F(BackupCompletion, RecordsKeepTheNewestSetsOfTheirOwnDatabaseOnly)
{
	Record("/b/App[0001].QZBK"); // before any preferences: nowhere to go
	SetBackupApplicationPreferences(fPreferences.Get());
	// The earlier record answered VE_OK although no preferences were there to take it. The empty
	// list shows that it was not kept for later.
	EXPECT_TRUE(Archives().empty());
	// The limit applies per database. With 2, the third record of App pushes out its oldest one,
	// while the record of Other neither counts nor goes.
	GetBackupPref()->GetSettings().SetSetNumber(2);
	Record("/b/App[0001].QZBK");
	ASSERT_EQ(RecordBackupCompletion(V("/o/Other[0001].QZBK"), V("/o/Other.QzB"), V("/o/Other.QzD")), VE_OK);
	Record("/b/App[0002].QZBK");
	EXPECT_EQ(Archives(), (Texts{ "/b/App[0001].QZBK", "/o/Other[0001].QZBK", "/b/App[0002].QZBK" })) << "two of this database: none trimmed";
	EXPECT_TRUE(fPreferences->IsChanged());
	// The same files named another way are the same database.
	ASSERT_EQ(RecordBackupCompletion(V("/b/App[0003].QZBK"), V(fFolder.GetPath().string() + "/./App.QzB"), V(fFolder.GetPath().string() + "//App.QzD")), VE_OK);
	// Had the paths been compared as plain text, this record would have counted as another
	// database's and App[0001] would have stayed.
	EXPECT_EQ(Archives(), (Texts{ "/o/Other[0001].QZBK", "/b/App[0002].QZBK", "/b/App[0003].QZBK" }));
	Record("/b/App[0004].QZBK");
	EXPECT_EQ(Archives(), (Texts{ "/o/Other[0001].QZBK", "/b/App[0003].QZBK", "/b/App[0004].QZBK" }));

	std::vector<VString> archives, structures, data;
	ListBackupCompletions(archives, structures, data);
	// The three arrays are indexed together: element 0 is the other database's record and element
	// 2 the newest of this one.
	ASSERT_EQ(data.size(), 3u);
	EXPECT_EQ(structures[0].ToUTF8(), "/o/Other.QzB");
	EXPECT_EQ(data[2].ToUTF8(), Path("App.QzD"));

	// Without numbered sets nothing is trimmed.
	GetBackupPref()->GetSettings().SetSetNumberEnabled(0);
	Record("/b/App[0005].QZBK");
	Record("/b/App[0006].QZBK");
	// Three records were left from before, and two more make five, four of them of this database.
	EXPECT_EQ(Archives().size(), 5u);
}

TEST_F(BackupCompletion, RecordsAreSavedWithTheApplicationsPreferences)
{
	SetBackupApplicationPreferences(fPreferences.Get());
	Record("/b/App[0001].QZBK");
	const fs::path file = fFolder.GetPath() / "prefs.xml";
	ASSERT_EQ(fPreferences->Save(file), VE_OK);
	// Loads into a second object and installs it in place of the first, so the listed record can
	// only have come from the saved file.
	VRefPtr<VPreferences> again(new VPreferences, false);
	ASSERT_EQ(again->Load(file), VE_OK);
	SetBackupApplicationPreferences(again.Get());
	EXPECT_EQ(Archives(), (Texts{ "/b/App[0001].QZBK" }));
}

TEST_F(BackupCompletion, TheLastBackupPathComesFromTheDatabaseElseFromItsSettingsFile)
{
	const std::string settings = Path("Backup.xml");
	// Writes a settings file with two parallel arrays, data file paths and archive paths, matched
	// by position. The stream is a temporary, so the file is complete when the call returns.
	auto arrays = [&](const std::string& inNames, const std::string& inPaths) {
		std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PreferencesQz><Backup><DataBase><DatabaseName>" << inNames << "</DatabaseName><LastBackupPath>"
								<< inPaths << "</LastBackupPath></DataBase></Backup></PreferencesQz>\n";
	};
	// This database is the second item, so taking the first path regardless of the name would give
	// the wrong archive.
	const std::string mine = "<Item1>/o/Other.QzD</Item1><Item2>" + Path("App.QzD") + "</Item2>";
	// The database's own text is used when it holds a path. An absent or empty one leads on to the
	// settings file. Arrays of different lengths count as no source, while a well-formed file
	// without this database gives VE_OK and an empty path.
	const struct {
		const char* fCase;
		std::map<EBackupText, std::string> fTexts;
		std::string fNames, fPaths; // the settings file's arrays (no file when both are empty)
		VError fResult;
		std::string fPath;
	} kCases[] = {
		{ "the database's own text", { { EBackupText::kLastBackupPath, "/b/App[0007].QZBK" } }, "", "", VE_OK, "/b/App[0007].QZBK" },
		{ "no text at all", {}, "", "", VE_STREAM_CANNOT_FIND_SOURCE, "" },
		{ "an empty text and no settings path", { { EBackupText::kLastBackupPath, "" } }, "", "", VE_STREAM_CANNOT_FIND_SOURCE, "" },
		{ "the settings name no file", { { EBackupText::kSettingsPath, "/no/such/Backup.xml" } }, "", "", VE_STREAM_CANNOT_FIND_SOURCE, "" },
		{ "arrays of two lengths", { { EBackupText::kLastBackupPath, "" }, { EBackupText::kSettingsPath, settings } }, "<ItemsCount>2</ItemsCount>" + mine, "<ItemsCount>1</ItemsCount><Item1>/o/x.QZBK</Item1>",
			VE_STREAM_CANNOT_FIND_SOURCE, "" },
		{ "the data file's element", { { EBackupText::kSettingsPath, settings } }, "<ItemsCount>2</ItemsCount>" + mine, "<ItemsCount>2</ItemsCount><Item1>/o/x.QZBK</Item1><Item2>/b/App[0003].QZBK</Item2>", VE_OK,
			"/b/App[0003].QZBK" },
		{ "another database only", { { EBackupText::kSettingsPath, settings } }, "<ItemsCount>1</ItemsCount><Item1>/o/Other.QzD</Item1>", "<ItemsCount>1</ItemsCount><Item1>/o/x.QZBK</Item1>", VE_OK, "" },
	};
	for (const auto& c : kCases) {
		fTexts.fTexts = c.fTexts;
		// Removes the file of the previous case, so a case without arrays really has none.
		// Removing a file that is not there is no error.
		fs::remove(settings);
		if (!c.fNames.empty())
			arrays(c.fNames, c.fPaths);
		// Starts with a text of its own, so the cases that expect an empty path prove that the
		// call clears it, also when it fails.
		VString path("left over");
		// A new error context for each case, so the last error read below belongs to this call
		// alone and is VE_OK when nothing was thrown.
		StErrorContextInstaller errors(false);
		EXPECT_EQ(FindLastBackupPath(path), c.fResult) << c.fCase;
		EXPECT_EQ(path.ToUTF8(), c.fPath) << c.fCase;
		EXPECT_EQ(errors.GetLastError(), c.fResult) << c.fCase << ": the error is thrown too";
	}
}

TEST_F(BackupCompletion, ClosingTheDatabaseReleasesItsSettingsWithOrWithoutTheJournal)
{
	VRefPtr<VFolder> logs(new VFolder(VFilePath(VString((fFolder.GetPath().string() + "/Logs/").c_str()))), false);
	OpenBackupJournal(logs.Get(), VString("Backup Journal"));
	// All three must exist first, or the checks after the release would prove nothing.
	ASSERT_TRUE(GetBackupPref() && GetBackupScheduler() && GetBackupJournal());
	ReleaseBackupSettings();
	// Negating the whole condition requires that both are gone, not just one of them.
	EXPECT_FALSE(GetBackupPref() || GetBackupScheduler());
	EXPECT_TRUE(GetBackupJournal()) << "a reopening keeps the journal";
	// A set-up with the same paths makes them again rather than taking the released ones.
	SetUpBackupSettings(VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()));
	EXPECT_TRUE(GetBackupPref() && GetBackupScheduler());
	// The full release takes the journal too. TearDown calls it again after this test, so it has
	// to bear being called with nothing left to release.
	ReleaseBackupModule();
	EXPECT_FALSE(GetBackupPref() || GetBackupScheduler() || GetBackupJournal());
}

} // namespace backup_completion
