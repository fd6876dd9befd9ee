// The opening's questions on a headless desk: "BackupIntegrat" opens on integrating and the
// radio button chosen when OK is clicked is the answer; "BackupRestoreManual" names the file
// the damaged one becomes, opens on keeping it, and the radio button clicked last before
// "b_next" is the choice.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/IntegrateDialog.h"
#include "forms/dialogs/ManualRestoreDialog.h"
#include "forms/dialogs/VQzDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

using OpeningQuestions = DialogProcessFixture;

} // namespace

// The delegate is driven by hand, without a window loop. Each case opens the form anew, checks the
// state it starts in, sets the two radio variables and then clicks OK.
TEST_F(OpeningQuestions, TheIntegrationQuestionOpensOnIntegratingAndTheButtonChosenAnswers)
{
	struct Case {
		const char* fName;
		sLONG fIntegrate;
		sLONG fChoice;
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		for (const Case& c : { Case { "integrate", 1, kIntegrateChoiceIntegrate }, Case { "reset", 0, kIntegrateChoiceReset } }) {
			SCOPED_TRACE(c.fName);
			// The delegate writes its answer straight into this variable, so it is declared first
			// and outlives the delegate.
			sLONG choice = 0;
			VBackupIntegrateDelegate delegate(choice);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupIntegrat"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			delegate.OnDialogShown(dialog.Get());
			// The default is in place once the dialog has been shown, before any click, while the
			// delegate is not yet accepted.
			EXPECT_EQ(choice, kIntegrateChoiceIntegrate);
			EXPECT_EQ(dialog->GetLongVariable("br_Integrate"), 1);
			EXPECT_EQ(dialog->GetLongVariable("br_Reset"), 0);
			EXPECT_FALSE(delegate.IsAccepted());

			dialog->SetLongVariable("br_Integrate", c.fIntegrate);
			// Both variables are set because exactly one may be on: fIntegrate 1 gives 1 and 0,
			// fIntegrate 0 gives 0 and 1.
			dialog->SetLongVariable("br_Reset", 1 - c.fIntegrate);
			// The answer is taken from the radio variables when "b_OK" arrives, so they have to be
			// set before this call.
			delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("b_OK"), VString("b_OK"));
			EXPECT_EQ(choice, c.fChoice);
			EXPECT_TRUE(delegate.IsAccepted());
			EXPECT_TRUE(dialog->IsAccepted());
		}
	});
}

TEST_F(OpeningQuestions, TheRestoreOfferNamesTheKeptFileAndTheLastClickChooses)
{
	struct Case {
		const char* fName;
		// Sent in this order. With "rd_Delete", "rd_Rename", "b_next" the second click replaces
		// the first, and the file is kept.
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
			VBackupRestoreManualDelegate delegate;
			SetManualRestoreMessage(delegate, VString("Base 2027-01-02 10h11m12.QzD"));
			EXPECT_NE(delegate.GetMessage().ToUTF8().find("\"Base 2027-01-02 10h11m12.QzD\""), std::string::npos) << delegate.GetMessage().ToUTF8();
			EXPECT_EQ(delegate.GetMessage().ToUTF8().find("{FileName}"), std::string::npos);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupRestoreManual"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			// Must come before the clicks, as the checks below expect the keeping choice to be set
			// by then.
			delegate.OnDialogShown(dialog.Get());
			EXPECT_EQ(dialog->GetLongVariable("rd_Rename"), 1);
			EXPECT_EQ(delegate.GetChoice(), kManualRestoreRename);
			for (const char* click : c.fClicks)
				delegate.OnObjectCommand(dialog.Get(), nullptr, VString(click));
			// The choice is compared even where "b_next" was not clicked: it then holds the last
			// radio button, and both the delegate and the dialog report that nothing was accepted.
			EXPECT_EQ(delegate.GetChoice(), c.fChoice);
			EXPECT_EQ(delegate.IsAccepted(), c.fAccepted);
			EXPECT_EQ(dialog->IsAccepted(), c.fAccepted);
		}
	});
}
