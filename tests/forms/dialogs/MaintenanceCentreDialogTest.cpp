// The maintenance centre's window on a headless desk: its first page's form shows the files and
// tables, the record counts once their task ended, the toolbar enabled by the centre's state; a
// toolbar button switches the page through the owner process's 'DATT' in the same window and
// language context, the shared variables kept; the page shown asked again changes nothing.

#include "support/DialogProcessFixture.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "forms/dialogs/MaintenanceCentreDialog.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

std::vector<sLONG> Longs(VQzDialog& inDialog, const char* inArray)
{
	std::vector<sLONG> values;
	for (sLONG i = 1; i <= CountDialogArrayElements(inDialog.GetDialogRecord(), inArray); ++i)
		values.push_back(GetDialogArrayLong(inDialog.GetDialogRecord(), inArray, i));
	return values;
}

class MaintenanceCentreWindow : public DialogProcessFixture {
protected:
	std::string Structure() const { return fFolder.Path("Base.QzB"); }
	std::string Data() const { return fFolder.Path("Base.QzD"); }

	// People (Name) holding 30 records and Orders (Number) empty.
	void MakeBase()
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* made = nullptr;
		ASSERT_EQ(manager->CreateDatabase(Structure(), Data(), &made), VE_OK);
		VRefPtr<CDBQzDatabase> database(made, false);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> people(database->CreateTable(nullptr, VString("People"), 0, &err), false);
		DBQzFieldDefinition name;
		name.fKind = DBK_STRING;
		VRefPtr<CDBQzField> nameField(people->CreateField(nullptr, VString("Name"), name, 0, &err), false);
		VRefPtr<CDBQzTable> orders(database->CreateTable(nullptr, VString("Orders"), 0, &err), false);
		DBQzFieldDefinition number;
		VRefPtr<CDBQzField> numberField(orders->CreateField(nullptr, VString("Number"), number, 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		database->Close();
		auto inserted = qztest::RunCommand("sqlite3 " + qztest::Quote(Data()) + " 'with recursive n(i) as (select 1 union all select i + 1 from n where i < 30) insert into t1(rec, f1) select i, i from n'");
		ASSERT_EQ(inserted.fStatus, 0) << inserted.fOutput;
	}

	qztest::TempFolder fFolder;
};

} // namespace

TEST_F(MaintenanceCentreWindow, TheInformationPageShowsTheFilesAndCountsAndAButtonSwitchesPagesInOneWindow)
{
	MakeBase();
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		int step = 0;
		int passes = 0;
		sLONG window = 0;
		const bool shown = RunMaintenanceCentreWindow(inContext, 1, Structure(), Data(), 0, nullptr, [&](VMaintenanceCentreDialog& ioCentre) {
			VQzDialog& page = *ioCentre.GetPage();
			if (++passes > 150) {
				ADD_FAILURE() << "stuck at step " << step;
				return false;
			}
			switch (step) {
				case 0:
					EXPECT_EQ(GetMaintenanceCentrePageNumber(), 1);
					EXPECT_EQ(ArrayTexts(page, "DT_W_Path"), (std::vector<std::string>{ Structure(), Data(), fFolder.Path("Base.QzIndy"), fFolder.Path("Base.QzIndx"), fFolder.Path("Logs") }));
					EXPECT_EQ(Longs(page, "DT_W_PathType"), (std::vector<sLONG>{ 2, 1, 4, 3, 5 }));
					EXPECT_EQ(ArrayTexts(page, "DT_W_TableNames"), (std::vector<std::string>{ "People", "Orders" }));
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_01"), 1);
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_06"), 0);
					// On files: no backup, every other page.
					for (sLONG button = 1; button <= 8; ++button)
						EXPECT_EQ(page.IsObjectEnabled(GetMaintenancePageFormName(button).ToUTF8().c_str(), false), button != 3) << button;
					window = GetWindowReference(ioCentre.GetWindow());
					EXPECT_NE(window, 0);
					step = 1;
					return true;
				case 1:
					// The counts come with the page's tick once their task has ended.
					if (Longs(page, "DT_W_TableRecords") != std::vector<sLONG>{ 30, 0 })
						return true;
					// The page shown asked again: nothing posted, nothing changes.
					ioCentre.OnObjectCommand(&page, nullptr, VString("SecureCenter_01"));
					ioCentre.OnObjectCommand(&page, nullptr, VString("SecureCenter_06"));
					EXPECT_EQ(GetMaintenanceCentrePageNumber(), 1) << "the switch waits for the owner process's loop";
					step = 2;
					return true;
				case 2:
					if (GetMaintenanceCentrePageNumber() != 6)
						return true;
					EXPECT_EQ(GetWindowReference(ioCentre.GetWindow()), window) << "the next page shows in the same window";
					EXPECT_EQ(ArrayTexts(page, "DT_W_TableNames"), (std::vector<std::string>{ "People", "Orders" })) << "the shared variables stay";
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_06"), 1);
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_01"), 0);
					EXPECT_TRUE(page.FindFormObject("BAK_X_Backup_list_LB")) << "the restore page's form";
					for (sLONG button = 1; button <= 8; ++button)
						EXPECT_EQ(page.IsObjectEnabled(GetMaintenancePageFormName(button).ToUTF8().c_str(), false), button != 3) << "the toolbar kept on the next page: " << button;
					EXPECT_FALSE(page.IsObjectEnabled("BAK_C_b_Restore", false)) << "no archive chosen";
					return false;
				default: return false;
			}
		});
		EXPECT_TRUE(shown);
		EXPECT_EQ(step, 2);
		EXPECT_EQ(VMaintenanceCentreDialog::Get(), nullptr) << "the window ends with its page";
		EXPECT_EQ(GetWindowByReference(window), nullptr);
		EXPECT_EQ(GetMaintenanceCentrePageNumber(), -1);
	});
}

TEST_F(MaintenanceCentreWindow, FilesTheEngineCannotOpenShowNoWindow)
{
	ASSERT_TRUE(qztest::RunCommand("printf junk > " + qztest::Quote(Structure())).fStatus == 0);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		EXPECT_FALSE(RunMaintenanceCentreWindow(inContext, 1, Structure(), Data(), 0, nullptr));
		EXPECT_EQ(VMaintenanceCentreDialog::Get(), nullptr);
		EXPECT_EQ(GetMaintenanceCentrePageNumber(), -1);
	});
}
