// The opening's integration question "BackupIntegrat" on a headless desk: it opens on
// integrating, and the radio button chosen when OK is clicked is the answer.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/IntegrateDialog.h"
#include "forms/dialogs/VQzDialog.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

using IntegrateDialog = DialogProcessFixture;

} // namespace

// Opens the shipped form once for each answer and drives its delegate by hand. OnDialogShown must
// come first, as it puts the radio variables on integrating; the test then sets them as a user
// would, and OnObjectCommand for b_OK turns them into the answer.
TEST_F(IntegrateDialog, ItOpensOnIntegratingAndTheButtonChosenIsTheAnswer)
{
	struct Case {
		const char* fName;
		sLONG fIntegrate;
		sLONG fChoice;
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		for (const Case& c : { Case { "integrate", 1, kIntegrateChoiceIntegrate }, Case { "reset", 0, kIntegrateChoiceReset } }) {
			SCOPED_TRACE(c.fName);
			// The delegate writes its answer into this variable, so it is declared first and
			// outlives the delegate.
			sLONG choice = 0;
			VBackupIntegrateDelegate delegate(choice);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupIntegrat"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			delegate.OnDialogShown(dialog.Get());
			EXPECT_EQ(choice, kIntegrateChoiceIntegrate);
			EXPECT_EQ(dialog->GetLongVariable("br_Integrate"), 1);
			EXPECT_EQ(dialog->GetLongVariable("br_Reset"), 0);
			EXPECT_FALSE(delegate.IsAccepted());

			dialog->SetLongVariable("br_Integrate", c.fIntegrate);
			// Keeps the two radio buttons exclusive: 1 for integrate gives 0 for reset, and 0
			// gives 1.
			dialog->SetLongVariable("br_Reset", 1 - c.fIntegrate);
			delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("b_OK"), VString("b_OK"));
			EXPECT_EQ(choice, c.fChoice);
			EXPECT_TRUE(delegate.IsAccepted());
			EXPECT_TRUE(dialog->IsAccepted());
		}
	});
}
