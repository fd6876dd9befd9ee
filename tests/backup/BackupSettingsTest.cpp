// "Backup.xml" read and written by the backup settings, the record's wire form, and the
// stored forms of the destination folder.

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/dialogs/Alerts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace backup_settings {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// The host database's texts as the settings keep them.
class RecordingTexts : public IBackupTextStore {
public:
	bool GetBackupText(EBackupText, VString&) override { return false; }
	void SetBackupText(EBackupText inText, const VString& inValue) override { fWritten.emplace_back(inText, inValue.ToUTF8()); }
	std::vector<std::pair<EBackupText, std::string>> fWritten;
};

class BackupXml : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::ofstream(Path("App.QzB")) << "";
		fPref = std::make_unique<VBackupPref>(VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()));
		fOldSink = SetAlertSink([this](const AlertRecord& inAlert) { fAlerts.push_back(inAlert.fText.ToUTF8()); });
		SetBackupTextStore(&fTexts);
	}
	void TearDown() override
	{
		SetBackupTextStore(nullptr);
		SetAlertSink(fOldSink);
	}
	std::string Path(const std::string& inName) const { return (fFolder.GetPath() / inName).string(); }
	fs::path SettingsFile() const { return fFolder.GetPath() / "Preferences" / "Backup" / "Backup.xml"; }
	// A file holding only the given settings under their keys.
	void WriteSettings(const std::string& inBody)
	{
		fs::create_directories(SettingsFile().parent_path());
		std::ofstream(SettingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PreferencesQz><Backup>" << inBody << "</Backup></PreferencesQz>\n";
	}
	VBackupSettings& Settings() { return fPref->GetSettings(); }
	// What a fresh load of the file gives.
	VBackupSettings Reloaded()
	{
		VBackupPref other(VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()));
		EXPECT_EQ(other.Load(false), VE_OK);
		return other.GetSettings();
	}

	qztest::TempFolder fFolder{ "qz-backup-settings" };
	std::unique_ptr<VBackupPref> fPref;
	RecordingTexts fTexts;
	std::vector<std::string> fAlerts;
	AlertSink fOldSink;
};

TEST_F(BackupXml, TheOldRedundancyKeyIsReadAndTheNewOneWritten)
{
	WriteSettings("<Settings><Advanced><Redondancy>High</Redondancy></Advanced></Settings>");
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_EQ(Settings().GetRedundancy(), 8);
	ASSERT_EQ(fPref->Save(nullptr, false), VE_OK);
	const std::string text = ReadAll(SettingsFile());
	EXPECT_NE(text.find("<Redundancy>High</Redundancy>"), std::string::npos) << text;
	EXPECT_EQ(text.find("Redondancy"), std::string::npos);
}

TEST_F(BackupXml, MissingKeysReadAsTheirOwnDefaults)
{
	WriteSettings("<Settings><Advanced><SetNumber><Value>7</Value></SetNumber></Advanced>"
				  "<Scheduler><Monthly><Day>LAST DAY OF MONTH</Day></Monthly></Scheduler></Settings>");
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_EQ(Settings().GetRetryDelaySeconds(), 0) << "no TryToBackupAfter";
	EXPECT_EQ(Settings().GetSetNumber(), 7);
	EXPECT_EQ(Settings().GetSegmentSize(), 0) << "no DefaultSize is no segmentation";
	EXPECT_EQ(Settings().GetMonthlyDay(), kLastDayOfMonth);
	EXPECT_EQ(Settings().GetRetryCountBeforeAbort(), 5);
	ASSERT_EQ(fPref->Save(nullptr, false), VE_OK);
	EXPECT_NE(ReadAll(SettingsFile()).find("<Day>29</Day>"), std::string::npos);
	EXPECT_EQ(Reloaded().GetMonthlyDay(), kLastDayOfMonth);
}

TEST_F(BackupXml, SettingsSurviveRepeatedSaves)
{
	for (sLONG compression : { 0, 1, 2 }) {
		Settings().SetCompression(compression);
		Settings().SetRedundancy(16);
		Settings().SetInterlacing(64);
		Settings().SetSegmentSize(700);
		Settings().SetFrequency(eBackupDaily);
		Settings().SetDailyTime(3 * 3600 + 25 * 60 + 7);
		Settings().SetRetryDelaySeconds(90);
		for (int round = 0; round < 10; ++round) {
			ASSERT_EQ(fPref->Save(nullptr, false), VE_OK);
			ASSERT_EQ(fPref->Load(false), VE_OK);
		}
		EXPECT_EQ(Settings().GetCompression(), compression);
		EXPECT_EQ(Settings().GetRedundancy(), 16);
		EXPECT_EQ(Settings().GetInterlacing(), 64);
		EXPECT_EQ(Settings().GetSegmentSize(), 700);
		EXPECT_EQ(Settings().GetDailyTime(), 3 * 3600 + 25 * 60 + 7);
		EXPECT_EQ(Settings().GetRetryDelaySeconds(), 90);
	}
	if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
		EXPECT_EQ(std::system(("xmllint --noout '" + SettingsFile().string() + "'").c_str()), 0);
	}
}

TEST_F(BackupXml, DisagreeingDatabaseArraysGiveNoLastBackupAndOneElementAfterSave)
{
	const std::string data = Path("App.QzD");
	WriteSettings("<DataBase><DatabaseName><ItemsCount>2</ItemsCount><Item1>" + data + "</Item1><Item2>/old.QzD</Item2></DatabaseName>"
				  "<LastBackupPath><ItemsCount>1</ItemsCount><Item1>/b/App[0001].QZBK</Item1></LastBackupPath>"
				  "<LastBackupLogPath><ItemsCount>2</ItemsCount><Item1/><Item2/></LastBackupLogPath>"
				  "<CurrentBackupSet><ItemsCount>2</ItemsCount><Item1>4</Item1><Item2>1</Item2></CurrentBackupSet>"
				  "<LastBackupDate><ItemsCount>2</ItemsCount><Item1>2025-03-04T00:00:00</Item1><Item2>2025-03-04T00:00:00</Item2></LastBackupDate>"
				  "<LastBackupTime><ItemsCount>2</ItemsCount><Item1>0000-00-00T10:11:12</Item1><Item2>0000-00-00T10:11:12</Item2></LastBackupTime></DataBase>");
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_TRUE(Settings().GetLastBackupPath().IsEmpty());
	EXPECT_TRUE(Settings().GetLastBackupTime().IsNull());
	EXPECT_EQ(Settings().GetCurrentBackupSet(), 0);
	Settings().SetCurrentBackupSet(5);
	VTime last;
	last.FromLocalTime(2025, 6, 7, 8, 9, 10);
	Settings().SetLastBackupTime(last);
	ASSERT_EQ(fPref->Save(nullptr, false), VE_OK);
	const std::string text = ReadAll(SettingsFile());
	EXPECT_EQ(text.find("/old.QzD"), std::string::npos) << text;
	const VBackupSettings back = Reloaded();
	EXPECT_EQ(back.GetCurrentBackupSet(), 5);
	EXPECT_EQ(back.GetLastBackupTime().GetMilliseconds(), last.GetMilliseconds());
	EXPECT_NE(text.find("2025-06-07T00:00:00"), std::string::npos);
	EXPECT_NE(text.find("0000-00-00T08:09:10"), std::string::npos);
}

TEST_F(BackupXml, WeekdayTimesCountOnlyForAWeeklySchedule)
{
	const std::string week = "<Weekly><Every>1</Every><Monday><Save>True</Save><Hour>1970-01-01T05:00:00Z</Hour></Monday></Weekly>";
	for (const char* frequency : { "Daily", "Weekly" }) {
		WriteSettings(std::string("<Settings><Scheduler><Frequency>") + frequency + "</Frequency>" + week + "</Scheduler></Settings>");
		ASSERT_EQ(fPref->Load(false), VE_OK);
		EXPECT_TRUE(Settings().IsWeekdaySaved(1)) << frequency;
		EXPECT_EQ(Settings().GetWeekdayTime(1), std::string(frequency) == "Weekly" ? 5 * 3600 : 0) << frequency;
	}
}

TEST_F(BackupXml, DestinationIsStoredRelativeToTheStructureFolder)
{
	VString stored;
	fPref->MakeStoredDestination(stored);
	EXPECT_EQ(stored.ToUTF8(), "./");
	fs::create_directories(Path("Backups/Set"));
	ASSERT_TRUE(fPref->SetDestinationFolder(VString(Path("Backups/Set").c_str())));
	fPref->MakeStoredDestination(stored);
	EXPECT_EQ(stored.ToUTF8(), "./Backups/Set/");
	VString full;
	fPref->ResolveStoredPath(stored, full);
	EXPECT_EQ(fs::path(full.ToUTF8()), fs::path(Path("Backups/Set/")));
	qztest::TempFolder elsewhere("qz-backup-elsewhere");
	ASSERT_TRUE(fPref->SetDestinationFolder(VString(elsewhere.GetPath().string().c_str())));
	fPref->MakeStoredDestination(stored);
	EXPECT_EQ(stored.ToUTF8(), elsewhere.GetPath().string() + "/");
	EXPECT_FALSE(fPref->SetDestinationFolder(VString(Path("missing").c_str())));
	// The attached files of a new settings file lie beside the data file.
	fPref->ResetToDefaultsWithIncludes();
	EXPECT_EQ(Settings().GetAttachedFile(1).ToUTF8(), "./App.QzIndx");
	EXPECT_EQ(Settings().CountAttachedFiles(), 3);
}

TEST_F(BackupXml, AnUnreadableFileIsLeftAsItIs)
{
	fs::create_directories(SettingsFile().parent_path());
	std::ofstream(SettingsFile()) << "<PreferencesQz><Backup>";
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_FALSE(fPref->GetLastReadError().IsEmpty());
	EXPECT_EQ(Settings().GetCompression(), 1);
	// The user is told which file and why, at the load and at the save that refuses it.
	const std::string alert = SettingsFile().string() + "\r\n" + fPref->GetLastReadError().ToUTF8();
	EXPECT_EQ(fAlerts, std::vector<std::string>{ alert });
	EXPECT_NE(fPref->Save(nullptr, false), VE_OK);
	EXPECT_EQ(fAlerts, (std::vector<std::string>{ alert, alert }));
	EXPECT_EQ(ReadAll(SettingsFile()), "<PreferencesQz><Backup>");
	// The settings text replaces it whole.
	ASSERT_EQ(fPref->WriteSettingsText(VString("<PreferencesQz><Backup/></PreferencesQz>")), VE_OK);
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_TRUE(fPref->GetLastReadError().IsEmpty());
	EXPECT_EQ(fAlerts.size(), 2u) << "a readable file alerts nothing";
	VString text;
	ASSERT_EQ(fPref->GetSettingsText(text), VE_OK);
	EXPECT_NE(text.ToUTF8().find("<CompressionRate>None</CompressionRate>"), std::string::npos);
}

TEST_F(BackupXml, TheDatabaseKeepsThePathOfTheSettingsFileUsed)
{
	const std::pair<EBackupText, std::string> kept{ EBackupText::kSettingsPath, SettingsFile().string() };
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_TRUE(fTexts.fWritten.empty()) << "no file, none made";
	ASSERT_EQ(fPref->Load(true), VE_OK);
	ASSERT_TRUE(fs::exists(SettingsFile()));
	EXPECT_EQ(fTexts.fWritten, std::vector{ kept }) << "the defaults saved";
	fTexts.fWritten.clear();
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_EQ(fTexts.fWritten, std::vector{ kept }) << "an existing file read";
	// A copy into another file, as the settings text makes one, is not the database's file.
	fTexts.fWritten.clear();
	VString text;
	ASSERT_EQ(fPref->GetSettingsText(text), VE_OK);
	EXPECT_TRUE(fTexts.fWritten.empty());
	// Kept even when the file cannot be read: it is the one the database uses.
	std::ofstream(SettingsFile()) << "<PreferencesQz>";
	ASSERT_EQ(fPref->Load(false), VE_OK);
	EXPECT_EQ(fTexts.fWritten, std::vector{ kept });
	EXPECT_EQ(fAlerts.size(), 1u);
}

TEST_F(BackupXml, SizeEstimateFollowsTheDataFile)
{
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 0) << "no backup yet";
	Settings().SetLastBackupSize(1000);
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 0) << "no data file yet";
	std::ofstream(Path("App.QzD")) << std::string(5000, 'd');
	std::ofstream(Path("App.QzIndx")) << std::string(1000, 'i');
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 1100) << "first size seen: 10 %";
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 1100) << "the same size: the same estimate";
	std::ofstream(Path("App.QzD")) << std::string(3000, 'd');
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 1200) << "smaller than first seen: 20 %";
	std::ofstream(Path("App.QzD")) << std::string(20000, 'd');
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 1100) << "larger: at least 10 %";
	Settings().SetIncludeDataFile(false);
	EXPECT_EQ(fPref->EstimateNextBackupSize(), 1100) << "without the data file the cached estimate stays";
}

TEST(BackupStrategyPreference, TheApplicationsLevelThenItsParents)
{
	EXPECT_TRUE(GetAutomaticBackupStrategyPref(nullptr));
	const BagAttributeKey key("automatic_backup_strategy", true, "com.qz/general/new_databases");
	VRefPtr<VPreferences> parent(new VPreferences, false);
	VRefPtr<VPreferences> application(new VPreferences(parent.Get()), false);
	application->SetBag(VRefPtr<VValueBag>(new VValueBag, false).Get());
	parent->SetBag(VRefPtr<VValueBag>(new VValueBag, false).Get());
	EXPECT_TRUE(GetAutomaticBackupStrategyPref(application.Get())) << "none says";
	WriteBooleanPrefToBag(key, parent->GetBag(), false);
	EXPECT_FALSE(GetAutomaticBackupStrategyPref(application.Get())) << "the parent's";
	WriteBooleanPrefToBag(key, application->GetBag(), true);
	EXPECT_TRUE(GetAutomaticBackupStrategyPref(application.Get())) << "the application's own first";
}

TEST(BackupSettingsRecord, WireFormKeepsEveryFieldItCarries)
{
	VBackupSettings settings;
	settings.SetLastBackupPath(VString("/b/App[0003].QZBK"));
	settings.SetCurrentBackupSet(3);
	settings.SetIncludeAltStructureFile(true);
	settings.AppendAttachedFile(VString("./a"));
	settings.AppendAttachedFile(VString("/b/c"));
	settings.SetDestinationFolderPath(VString("/dest/"));
	settings.SetSegmentSize(640);
	settings.SetRetryDelaySeconds(120);
	settings.SetFrequency(eBackupWeekly);
	settings.SetWeekdaySave(4, true);
	settings.SetWeekdaySave(0, false);
	settings.SetWeekdayTime(4, 3600 * 7);
	settings.SetMonthlyDay(29);
	settings.SetMonthlyTime(60);
	settings.SetCompression(2);
	settings.SetRedundancy(32);
	settings.SetInterlacing(16);
	settings.SetAutomaticRestart(false);
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(settings.WriteToStream(&stream, 42), VE_OK);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	VBackupSettings back;
	sWORD status = 0;
	ASSERT_EQ(back.ReadFromStream(&stream, &status), VE_OK);
	EXPECT_EQ(status, 42);
	EXPECT_EQ(back.GetLastBackupPath().ToUTF8(), "/b/App[0003].QZBK");
	EXPECT_EQ(back.GetCurrentBackupSet(), 3);
	EXPECT_TRUE(back.GetIncludeAltStructureFile());
	EXPECT_EQ(back.GetAttachedFile(2).ToUTF8(), "/b/c");
	EXPECT_EQ(back.GetDestinationFolder().ToUTF8(), "/dest/");
	EXPECT_EQ(back.GetSegmentSize(), 640);
	EXPECT_EQ(back.GetRetryDelaySeconds(), 120);
	EXPECT_TRUE(back.IsWeekdaySaved(4));
	EXPECT_FALSE(back.IsWeekdaySaved(0));
	EXPECT_EQ(back.GetWeekdayTime(4), 3600 * 7);
	EXPECT_EQ(back.GetMonthlyDay(), 29);
	EXPECT_EQ(back.GetMonthlyTime(), 60);
	EXPECT_EQ(back.GetCompression() * 10000 + back.GetRedundancy() * 100 + back.GetInterlacing(), 2 * 10000 + 32 * 100 + 16);
	EXPECT_FALSE(back.GetAutomaticRestart());
	EXPECT_EQ(stream.GetAvailableBytes(), 0) << "every byte written is read";
}

TEST(BackupSettingsRecord, WeekdaysAndTheirTimes)
{
	VBackupSettings settings;
	EXPECT_TRUE(settings.IsWeekdaySaved(0)) << "Sunday by default";
	EXPECT_FALSE(settings.SetWeekdaySave(7, true));
	EXPECT_FALSE(settings.SetWeekdayTime(2, 100)) << "only for a weekly schedule";
	settings.SetFrequency(eBackupWeekly);
	EXPECT_TRUE(settings.SetWeekdayTime(2, 100));
	EXPECT_EQ(settings.GetWeekdayTime(2), 100);
	EXPECT_EQ(settings.GetWeekdayTime(9), settings.GetWeekdayTime(0)) << "outside 1..6 is Sunday";
	settings.SetSingleWeeklyDay(6, 3600);
	for (sLONG day = 0; day < 7; ++day)
		EXPECT_EQ(settings.IsWeekdaySaved(day), day == 6) << day;
	EXPECT_EQ(settings.GetWeekdayTime(6), 3600);
	EXPECT_EQ(settings.GetWeekdayTime(2), 0);
}

} // namespace backup_settings
