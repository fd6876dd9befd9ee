// The break spacing dialog on a headless desk: the shipped form "NQR Break Properties"
// opened with its controller shows a stored spacing as its choices, and an accept writes the
// choices back as the report keeps them.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/VQzDialog.h"
#include "forms/quickreport/VQRDelegate_BreakSpacing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

using BreakSpacingDialog = DialogProcessFixture;

} // namespace

TEST_F(BreakSpacingDialog, StoredSpacingsShowAsChoicesAndChoicesWriteBack)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		// Shown unchanged and accepted: the spacing the report gets back.
		struct ShowCase {
			int16_t fStored;
			sLONG fNothing, fPageBreak, fSpace, fPoints, fPercent;
			Real fPointsValue, fPercentValue;
			int16_t fWritten;
		};
		const std::vector<ShowCase> cases = {
			{ 0, 1, 0, 0, 1, 0, 0, 0, 0 },
			{ 30500, 0, 1, 0, 1, 0, 0, 0, 32000 },
			{ 12, 0, 0, 1, 1, 0, 12, 0, 12 },
			{ -20, 0, 0, 1, 0, 1, 0, 20, -20 },
		};
		for (const ShowCase& c : cases) {
			SCOPED_TRACE(c.fStored);
			VQRDelegate_BreakSpacing delegate(c.fStored);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("NQR Break Properties"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			delegate.OnDialogShown(dialog.Get());
			EXPECT_EQ(dialog->GetLongVariable("rDoNothing"), c.fNothing);
			EXPECT_EQ(dialog->GetLongVariable("rPageBreak"), c.fPageBreak);
			EXPECT_EQ(dialog->GetLongVariable("rAddSpace"), c.fSpace);
			EXPECT_EQ(dialog->GetLongVariable("qExtraPoints"), c.fPoints);
			EXPECT_EQ(dialog->GetLongVariable("qPercent"), c.fPercent);
			EXPECT_EQ(dialog->GetRealVariable("vExtraPoints"), c.fPointsValue);
			EXPECT_EQ(dialog->GetRealVariable("vPercent"), c.fPercentValue);
			EXPECT_FALSE(delegate.WasAccepted());
			delegate.OnDialogAccepted(dialog.Get());
			EXPECT_TRUE(delegate.WasAccepted());
			EXPECT_EQ(delegate.GetResult(), c.fWritten);
		}

		// Choices made: percent 20 is kept as -20; points chosen with 0 points is nothing; the
		// first choice set wins.
		struct ChoiceCase {
			sLONG fNothing, fPageBreak, fPoints;
			Real fPointsValue, fPercentValue;
			int16_t fWritten;
		};
		for (const ChoiceCase& c : { ChoiceCase { 0, 0, 0, 0, 20, -20 }, ChoiceCase { 0, 0, 1, 0, 20, 0 }, ChoiceCase { 0, 0, 1, 45, 0, 45 }, ChoiceCase { 0, 1, 1, 45, 0, 32000 },
				 ChoiceCase { 1, 1, 1, 45, 0, 0 } }) {
			VQRDelegate_BreakSpacing delegate(7);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("NQR Break Properties"), &delegate, false), false);
			ASSERT_TRUE(dialog);
			dialog->SetLongVariable("rDoNothing", c.fNothing);
			dialog->SetLongVariable("rPageBreak", c.fPageBreak);
			dialog->SetLongVariable("rAddSpace", 1);
			dialog->SetLongVariable("qExtraPoints", c.fPoints);
			dialog->SetLongVariable("qPercent", c.fPoints ? 0 : 1);
			dialog->SetRealVariable("vExtraPoints", c.fPointsValue);
			dialog->SetRealVariable("vPercent", c.fPercentValue);
			delegate.OnDialogAccepted(dialog.Get());
			EXPECT_EQ(delegate.GetResult(), c.fWritten) << c.fNothing << c.fPageBreak << c.fPoints;
		}
	});
}
