// The backup dialog "BackupFromServer" on a headless desk: the last backup shown from the
// settings, and while a backup process runs the start button turned into its stop, the cancel
// held, and the dialog closing by itself once that process has ended.

#include "support/DialogProcessFixture.h"
#include "support/TempFolder.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPeriodicCheck.h"
#include "backup/run/VBackupPref.h"
#include "forms/dialogs/BackupDialog.h"
#include "forms/dialogs/VQzDialog.h"

#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

using BackupDialog = DialogProcessFixture;

// 2026-03-14 15:09:26 local time in the system's own format.
std::string PiDayText(const char* inFormat)
{
	std::tm parts{};
	parts.tm_year = 126;
	parts.tm_mon = 2;
	parts.tm_mday = 14;
	parts.tm_hour = 15;
	parts.tm_min = 9;
	parts.tm_sec = 26;
	parts.tm_isdst = -1;
	const std::time_t when = std::mktime(&parts);
	char text[128] = {};
	(void)std::strftime(text, sizeof text, inFormat, std::localtime(&when));
	return text;
}

std::string TitleOf(const VQzDialog& inDialog, const char* inVariable)
{
	VString title;
	inDialog.GetObjectTitle(inVariable, true, title);
	return title.ToUTF8();
}

} // namespace

TEST_F(BackupDialog, TheLastBackupIsShownOnlyOnceOneWasMade)
{
	qztest::TempFolder folder("backupdialog");
	std::ofstream(folder.Path("Base.QzB")) << "";
	SetUpBackupSettings(VFilePath(VString(folder.Path("Base.QzB").c_str())), VString(folder.Path("Base.QzD").c_str()));
	ASSERT_NE(GetBackupPref(), nullptr);
	VTime when;
	when.FromLocalTime(2026, 3, 14, 15, 9, 26);
	struct Case {
		sLONG fSet;
		bool fDateShown;
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		for (const Case& c : { Case { 0, false }, Case { 3, true } }) {
			SCOPED_TRACE(c.fSet);
			VBackupSettings& settings = GetBackupPref()->GetSettings();
			settings.SetCurrentBackupSet(c.fSet);
			settings.SetLastBackupTime(when);
			VBackupDialog delegate;
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupFromServer"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			delegate.OnDialogShown(dialog.Get());
			EXPECT_EQ(dialog->GetTextVariable("txt_LastSaveDate").ToUTF8(), c.fDateShown ? PiDayText("%x") : "");
			EXPECT_EQ(dialog->GetTextVariable("txt_LastSaveTime").ToUTF8(), c.fDateShown ? PiDayText("%X") : "");
			EXPECT_EQ(dialog->GetTextVariable("txt_BackupFullName").ToUTF8(), settings.GetDestinationFolder().ToUTF8());
			EXPECT_FALSE(settings.GetDestinationFolder().IsEmpty()) << "the structure's folder by default";
			// No backup runs: nothing waits, the start button keeps the form's title.
			EXPECT_EQ(dialog->GetIdlePeriod(), 0);
			EXPECT_EQ(TitleOf(*dialog, "b_Save"), "");
		}
	});
	ReleaseBackupModule();
}

TEST_F(BackupDialog, WhileABackupRunsTheDialogWaitsForItsEndAndClosesByItself)
{
	RunInDialogTask([&](VQzTask* inProcess) {
		VBackupDialog delegate;
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inProcess->GetLanguageContext(), VString("BackupFromServer"), &delegate, false), false);
		ASSERT_TRUE(dialog);
		// This process stands for the running backup process.
		SetBackupProcessNumber(inProcess->GetNumber());
		EXPECT_EQ(GetRunningBackupProcess(), inProcess->GetNumber());
		delegate.OnDialogShown(dialog.Get());
		EXPECT_FALSE(dialog->IsObjectEnabled("b_Cancel", true));
		EXPECT_EQ(TitleOf(*dialog, "b_Save"), "Stop");
		EXPECT_EQ(dialog->GetIdlePeriod(), 15);

		// The stop wakes the running process and starts no other.
		delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("b_Save"), VString("b_Save"));
		EXPECT_EQ(GetBackupProcessNumber(), inProcess->GetNumber());
		EXPECT_FALSE(dialog->IsCancelled());

		delegate.OnIdleTick(dialog.Get());
		EXPECT_FALSE(dialog->IsCancelled()) << "the backup still runs";
		EXPECT_EQ(dialog->GetIdlePeriod(), 15);

		// A recorded number whose process has ended is no running backup.
		SetBackupProcessNumber(inProcess->GetNumber() + 1000);
		EXPECT_EQ(GetRunningBackupProcess(), 0);
		delegate.OnIdleTick(dialog.Get());
		EXPECT_TRUE(dialog->IsCancelled()) << "closed as cancelled once the backup ended";
		EXPECT_TRUE(dialog->IsObjectEnabled("b_Cancel", true));
		EXPECT_EQ(dialog->GetIdlePeriod(), 0);
		SetBackupProcessNumber(0);
	});
}

TEST_F(BackupDialog, WithoutADatabaseTheStartButtonStartsNothing)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		SetBackupProcessNumber(0);
		VBackupDialog delegate;
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupFromServer"), &delegate, false), false);
		ASSERT_TRUE(dialog);
		delegate.OnDialogShown(dialog.Get());
		delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("b_Save"), VString("b_Save"));
		EXPECT_EQ(GetBackupProcessNumber(), 0);
		EXPECT_FALSE(dialog->IsCancelled()) << "the dialog stays for another choice";
		EXPECT_EQ(TitleOf(*dialog, "b_Save"), "") << "no stop offered";
	});
}
