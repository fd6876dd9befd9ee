// The print job of a form's process around an action: one a method opens during the outermost
// action ends with it; one the process held before the action stays open for the next.

#include "support/DialogProcessFixture.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class SaisierecPrintJobTest : public DialogProcessFixture {
protected:
	void SetUp() override
	{
		DialogProcessFixture::SetUp();
		ASSERT_TRUE(SetPrinterName(VString("Document Writer")));
		SetPrintDestinationFile(VString(fFolder.Path("out.pdf").c_str()));
	}
	void TearDown() override
	{
		SetPrintDestinationFile(VString());
		DialogProcessFixture::TearDown();
	}

	qztest::TempFolder fFolder{ "qz-print-action" };
};

} // namespace

TEST_F(SaisierecPrintJobTest, AJobOpenedDuringTheActionEndsWithItAndOneOpenBeforeStays)
{
	RunInDialogProcess([](VDBLanguageContext* inLanguage) {
		VQzPrintManager_Legacy& printing = GetLegacyPrintManager();
		VFormContext context(nullptr, inLanguage, nullptr, false);
		saisierec entry(&context);

		// Opened by a method of the action: closed as the action's end closes what it left.
		entry.BeginAction(false);
		printing.OpenPrinter();
		ASSERT_TRUE(printing.IsOpenForCurrentProcess());
		entry.EndAction(false);
		entry.ClosePrintJobOfAction();
		EXPECT_FALSE(printing.IsOpenForCurrentProcess()) << "the job the action opened ends with it";

		// Held before the action: the action's end leaves it.
		printing.OpenPrinter();
		entry.BeginAction(false);
		entry.EndAction(false);
		entry.ClosePrintJobOfAction();
		EXPECT_TRUE(printing.IsOpenForCurrentProcess()) << "a job held before the action stays";
		// An inner action notes nothing: the outermost one's state holds.
		entry.BeginAction(false);
		entry.BeginAction(false);
		entry.EndAction(false);
		entry.EndAction(false);
		entry.ClosePrintJobOfAction();
		EXPECT_TRUE(printing.IsOpenForCurrentProcess());
		printing.StopPrinting();
		EXPECT_FALSE(printing.IsOpenForCurrentProcess());
	});
}
