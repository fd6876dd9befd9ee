// The opening's restore offer "BackupRestoreManual" on a headless desk: its message names the
// file the damaged one becomes, it opens on keeping that file, and the radio button clicked
// last before "b_next" is the choice.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/ManualRestoreDialog.h"
#include "forms/dialogs/VQzDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

using ManualRestoreDialog = DialogProcessFixture;

} // namespace

// No window loop runs here: the test opens the form and calls the delegate itself, first
// OnDialogShown, which sets the starting choice, then one command per click.
TEST_F(ManualRestoreDialog, TheMessageNamesTheKeptFileAndTheLastClickChooses)
{
	struct Case {
		const char* fName;
		std::vector<const char*> fClicks;
		sLONG fChoice;
		bool fAccepted;
	};
	const Case cases[] = {
		{ "kept", { "b_next" }, kManualRestoreRename, true },
		{ "deleted", { "rd_Delete", "b_next" }, kManualRestoreDelete, true },
		{ "deleted, then kept", { "rd_Delete", "rd_Rename", "b_next" }, kManualRestoreRename, true },
		{ "not accepted", { "rd_Delete" }, kManualRestoreDelete, false },
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		for (const Case& c : cases) {
			SCOPED_TRACE(c.fName);
			// A new delegate for each case, so neither the choice nor the acceptance carries over
			// from the case before.
			VBackupRestoreManualDelegate delegate;
			SetManualRestoreMessage(delegate, VString("Base 2027-01-02 10h11m12.QzD"));
			// The name must stand in the message between double quotes, and the placeholder
			// {FileName} must be gone.
			EXPECT_NE(delegate.GetMessage().ToUTF8().find("\"Base 2027-01-02 10h11m12.QzD\""), std::string::npos) << delegate.GetMessage().ToUTF8();
			EXPECT_EQ(delegate.GetMessage().ToUTF8().find("{FileName}"), std::string::npos);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupRestoreManual"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			delegate.OnDialogShown(dialog.Get());
			EXPECT_EQ(dialog->GetLongVariable("rd_Rename"), 1);
			EXPECT_EQ(delegate.GetChoice(), kManualRestoreRename);
			for (const char* click : c.fClicks)
				delegate.OnObjectCommand(dialog.Get(), nullptr, VString(click));
			// A radio click changes the choice at once, while acceptance comes from "b_next". In
			// "not accepted" the choice is therefore already kManualRestoreDelete though nothing
			// was accepted, so a caller has to look at IsAccepted as well.
			EXPECT_EQ(delegate.GetChoice(), c.fChoice);
			EXPECT_EQ(delegate.IsAccepted(), c.fAccepted);
			EXPECT_EQ(dialog->IsAccepted(), c.fAccepted);
		}
	});
}
