// The maintenance centre's restore page over real archives and completion records: each archive
// of this database listed once while its file is there, the external data shown as one row,
// the folder proposed one level above the data file's folder.

#include "database/maintenance/centre/MSC_Restore.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/VBackupModule.h"
#include "support/TempFolder.h"

#include "platform/base/VFile.h"
#include "platform/markup/VPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace maintenance_restore_page {

namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

// Makes real archives and completion records, then drives the restore page as its dialog would:
// opening it, choosing a row, checking entries, browsing to a file. SetUp creates the database's
// files and installs the preferences used for the records, and the records have to be made before
// OnDialogOpened, which builds the list from them. Backups are selected by a number starting at 1,
// and each selection replaces the path, the entries and the proposed folder together.
Texts Strings(const std::vector<VString>& inTexts)
{
	Texts texts;
	for (const VString& each : inTexts)
		texts.push_back(each.ToUTF8());
	return texts;
}

class MaintenanceRestorePage : public ::testing::Test {
protected:
	void SetUp() override
	{
		// One external file lies directly in the folder and one in a subfolder, so the single row
		// expected later has to cover both levels.
		fs::create_directories(Path("db/Base.ExternalData/sub"));
		for (const char* name : { "db/Base.QzB", "db/Base.QzD", "db/Base.ExternalData/a.bin", "db/Base.ExternalData/sub/b.bin" })
			std::ofstream(Path(name)) << name;
		SetBackupApplicationPreferences(fPreferences.Get());
	}
	// Cleared before the fixture's members are destroyed, so the backup code does not keep a
	// pointer to preferences that are gone.
	void TearDown() override { SetBackupApplicationPreferences(nullptr); }
	std::string Path(const std::string& inName) const { return (fFolder.GetPath() / inName).string(); }
	// An archive of the data file and its two external data files.
	std::string MakeArchive(const std::string& inName)
	{
		VArchiveStreamWrapper writer;
		// Entries are named relative to this folder, which is why the page lists "./Base.QzD" and
		// not a full path.
		writer.SetBasePath(VFilePath(VString((Path("db") + "/").c_str())));
		for (const auto& [file, kind] : { std::pair{ "db/Base.QzD", "DataFile" }, { "db/Base.ExternalData/a.bin", "ED" }, { "db/Base.ExternalData/sub/b.bin", "ED" } }) {
			VRefPtr<VFile> each(new VFile(VString(Path(file).c_str())), false);
			// EXPECT and not ASSERT, because ASSERT returns without a value and this method
			// returns a string.
			EXPECT_EQ(writer.AddFile(each.Get(), VString(kind)), VE_OK);
		}
		VRefPtr<VFile> archive(new VFile(VString(Path(inName).c_str())), false);
		writer.SetArchiveFile(archive.Get());
		EXPECT_EQ(writer.Proceed(), VE_OK);
		return Path(inName);
	}
	void Record(const std::string& inArchive, const std::string& inData)
	{
		ASSERT_EQ(RecordBackupCompletion(VString(inArchive.c_str()), VString(Path("db/Base.QzB").c_str()), VString(inData.c_str())), VE_OK);
	}

	qztest::TempFolder fFolder{ "qz-restore-page" };
	VRefPtr<VPreferences> fPreferences{ new VPreferences, false };
};

TEST_F(MaintenanceRestorePage, ListsEachExistingArchiveOfThisDatabaseOnceWithItsEntries)
{
	const std::string first = MakeArchive("Base[0001].QZBK");
	const std::string gone = MakeArchive("Base[0002].QZBK");
	const std::string third = MakeArchive("Base[0003].QZBK");
	fs::remove(gone);
	// Five records give two rows: the second archive's file is gone, the third counts although its
	// data path is spelled with "./", the first is recorded twice, and the last belongs to another
	// data file.
	Record(first, Path("db/Base.QzD"));
	Record(gone, Path("db/Base.QzD"));
	Record(third, Path("db/./Base.QzD")); // the same file named another way
	Record(first, Path("db/Base.QzD"));
	Record(Path("elsewhere.QZBK"), "/other/Base.QzD");

	MSC_Restore page(Path("db/Base.QzB"), Path("db/Base.QzD"));
	page.OnDialogOpened();
	// A reference, so the later checks follow each selection made on the page.
	const MaintenanceRestoreVariables& v = page.GetVariables();
	EXPECT_EQ(Strings(v.fBackupList), (Texts{ "Base[0001].QZBK", "Base[0003].QZBK" }));
	EXPECT_EQ(Strings(page.GetArchivePaths()), (Texts{ first, third }));
	EXPECT_EQ(v.fSelected, 1);
	EXPECT_EQ(v.fPath.ToUTF8(), first);
	EXPECT_FALSE(v.fDateTime.IsEmpty());
	EXPECT_EQ(Strings(v.fContentName), (Texts{ "./Base.QzD", "./Base.ExternalData/" })) << "the external data as one row";
	EXPECT_EQ(v.fContentSel, (std::vector<bool>{ true, true }));
	// The data file is in "db", so the proposal goes one level up, into the temporary folder,
	// under the archive's name without its extension.
	EXPECT_EQ(v.fDestFolder.ToUTF8(), Path("Base[0001]") + "/") << "beside the data file's folder";
	EXPECT_TRUE(v.fViewEnabled && v.fRestoreEnabled);
	ASSERT_TRUE(page.GetSelectedArchive());
	// The rows the user unchecked are left out of the restore, the last row first.
	page.SetContentSelection({ true, false });
	EXPECT_EQ(Strings(page.GetDeselectedNames()), (Texts{ "./Base.ExternalData/" }));
	page.SetContentSelection({ false, false });
	EXPECT_EQ(Strings(page.GetDeselectedNames()), (Texts{ "./Base.ExternalData/", "./Base.QzD" }));
	// One value for two rows changes the first row only.
	page.SetContentSelection({ false });
	EXPECT_EQ(v.fContentSel, (std::vector<bool>{ false, true })) << "rows the list did not say stay checked";

	// The boxes, another row, none.
	EXPECT_TRUE(page.OnObjectCommand(VString("BAK_C_b_UncheckAll")));
	EXPECT_EQ(v.fContentSel, (std::vector<bool>{ false, false }));
	// SelectBackup only sets the row; the list's command then loads the archive, as a click in the
	// dialog would.
	page.SelectBackup(2);
	EXPECT_TRUE(page.OnObjectCommand(VString("BAK_X_Backup_list_LB")));
	EXPECT_EQ(v.fPath.ToUTF8(), third);
	EXPECT_EQ(v.fContentSel, (std::vector<bool>{ true, true })) << "a new archive's entries start checked";
	EXPECT_EQ(v.fDestFolder.ToUTF8(), Path("Base[0003]") + "/");
	// Row 3 is past the end of a list of two and counts as no selection, which empties the details
	// and disables both buttons.
	page.SelectBackup(3);
	EXPECT_TRUE(page.OnObjectCommand(VString("BAK_X_Backup_list_LB")));
	EXPECT_TRUE(v.fPath.IsEmpty() && v.fDestFolder.IsEmpty() && v.fContentName.empty());
	EXPECT_FALSE(v.fViewEnabled || v.fRestoreEnabled);
	EXPECT_FALSE(page.GetSelectedArchive());
	EXPECT_FALSE(page.OnObjectCommand(VString("SecureCenter_01"))) << "the centre's buttons are not the page's";

	// An archive chosen in the open dialog: added once, then found.
	const std::string other = MakeArchive("Copy.QZBK");
	// The new archive goes to the end of the list as row 3; browsing to the first one then adds
	// nothing and selects its existing row 1.
	page.BrowseArchive(VString(other.c_str()));
	page.BrowseArchive(VString(first.c_str()));
	EXPECT_EQ(Strings(v.fBackupList), (Texts{ "Base[0001].QZBK", "Base[0003].QZBK", "Copy.QZBK" }));
	EXPECT_EQ(v.fSelected, 1);
	EXPECT_EQ(v.fPath.ToUTF8(), first);
}

TEST_F(MaintenanceRestorePage, AnUnreadableArchiveListsNoEntriesButCanStillBeChosen)
{
	const std::string junk = Path("Junk.QZBK");
	// 3000 times the same letter: a file that exists but cannot be read as an archive.
	std::ofstream(junk) << std::string(3000, 'x');
	MSC_Restore page(Path("db/Base.QzB"), std::string());
	page.OnDialogOpened();
	// Nothing was recorded in this test, so the list starts empty and the file can only come in by
	// browsing.
	EXPECT_TRUE(page.GetVariables().fBackupList.empty());
	page.BrowseArchive(VString(junk.c_str()));
	EXPECT_TRUE(page.GetVariables().fContentName.empty());
	EXPECT_TRUE(page.GetVariables().fRestoreEnabled);
	EXPECT_EQ(page.GetVariables().fDestFolder.ToUTF8(), Path("Junk") + "/") << "without a data file, beside the structure's folder";
}

// No fixture, since only paths are worked out. The root has no folder above it, so the proposal
// stays in the root; it follows the data file's place and takes only the name from the archive,
// not its folder "/nowhere".
TEST(MaintenanceRestorePageAtTheRoot, AFolderWithoutParentTakesTheArchivesFolderInside)
{
	MSC_Restore page("/Base.QzB", "/Base.QzD");
	page.BrowseArchive(VString("/nowhere/Base[0004].QZBK"));
	EXPECT_EQ(page.GetVariables().fDestFolder.ToUTF8(), "/Base[0004]/");
}

} // namespace maintenance_restore_page
