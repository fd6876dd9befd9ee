// The maintenance centre's backup page over a real "Backup.xml": the last backup's result as
// the status code and the settings give it, the next backup only while a frequency is set.

#include "database/maintenance/centre/MSC_Backup.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "support/TempFolder.h"

#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace ulmo;

namespace maintenance_backup_page {

// Writes the backup settings for a case, sets the status code, then opens a fresh page on the same
// paths and compares the texts it shows. SaveSettings releases the backup module once the settings
// are saved, so the page starts from what was written and not from the module that wrote it. The
// status is passed by a separate call after the save, and TearDown puts it back to unknown so that
// the next test starts without it.
class MaintenanceBackupPage : public ::testing::Test {
protected:
	// The structure is an empty file and the data file is only ever a path here: the page needs
	// neither opened.
	void SetUp() override { std::ofstream(Path("App.QzB")) << ""; }
	void TearDown() override
	{
		SetBackupStatus(kBackupStatusUnknown);
		ReleaseBackupModule();
	}
	std::string Path(const std::string& inName) const { return (fFolder.GetPath() / inName).string(); }
	// The settings saved as a backup run leaves them.
	void SaveSettings(sLONG inCurrentSet, sLONG inFrequency)
	{
		SetUpBackupSettings(VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()));
		VBackupSettings& settings = GetBackupPref()->GetSettings();
		settings.SetCurrentBackupSet(inCurrentSet);
		settings.SetFrequency(inFrequency);
		VTime last;
		last.FromLocalTime(2025, 6, 7, 8, 9, 10);
		// Set 0 means no backup was made, so it is saved with a default time; set 4 is saved with
		// 7 June 2025, 08:09:10.
		settings.SetLastBackupTime(inCurrentSet ? last : VTime());
		ASSERT_EQ(GetBackupPref()->Save(nullptr, false), VE_OK);
		ReleaseBackupModule();
	}

	qztest::TempFolder fFolder{ "qz-backup-page" };
};

TEST_F(MaintenanceBackupPage, TheLastBackupsResultAndTheNextOne)
{
	// Result and dates vary separately: a cancelled run with set 0 gives 1406 and no date, a
	// failed one with set 4 gives 1409 beside the last date.
	const struct {
		const char* fCase;
		sLONG fSet, fFrequency;
		sWORD fStatus;
		const char* fNumber;
		const char* fExplanation;
		bool fLastShown, fNextShown;
	} kCases[] = {
		{ "never backed up, status unknown", 0, 0, kBackupStatusUnknown, "", "", false, false },
		{ "never backed up, cancelled", 0, 0, kBackupStatusCancelled, "1406", "Backup canceled by user.", false, false },
		{ "backed up, success", 4, 0, 0, "", "The last backup was successful.", true, false },
		{ "backed up, scheduled hourly", 4, 1, 0, "", "The last backup was successful.", true, true },
		{ "backed up, then the archive failed", 4, 2, kBackupStatusArchiveFailed, "1409", "Error during Backup.", true, true },
	};
	for (const auto& c : kCases) {
		SaveSettings(c.fSet, c.fFrequency);
		SetBackupStatus(c.fStatus);
		MSC_Backup page(Path("App.QzB"), Path("App.QzD"));
		page.OnDialogOpened();
		const MaintenanceBackupVariables& v = page.GetVariables();
		EXPECT_EQ(v.fStatusNr.ToUTF8(), c.fNumber) << c.fCase;
		EXPECT_EQ(v.fStatusExpl.ToUTF8(), c.fExplanation) << c.fCase;
		EXPECT_EQ(!v.fLastDate.IsEmpty() && !v.fLastTime.IsEmpty(), c.fLastShown) << c.fCase;
		EXPECT_EQ(!v.fNextDate.IsEmpty() && !v.fNextTime.IsEmpty(), c.fNextShown) << c.fCase;
		EXPECT_EQ(v.fDestFolder.ToUTF8(), fFolder.GetPath().string() + "/") << c.fCase;
		// The free space depends on the machine, so only the placeholder text is ruled out.
		EXPECT_NE(v.fFreeSize.ToUTF8(), "???") << c.fCase;
		ReleaseBackupModule();
	}
}

} // namespace maintenance_backup_page
