// The conversion wizard "DTC_Wizard" run for real on a headless desk over a legacy data file of
// two segments: what it shows of the structure and the data file, and the user's answers (the
// start-up method skipped, a new empty data file at another place) taken into the choices on
// "DTC_OK"; cancelled, the choices keep their proposals. "FDDetails" shows the text it is given.

#include "support/DialogProcessFixture.h"

#include "app/conversion/ConversionWizardDialogs.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/tasks/VQzTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// At its first idle pass it notes what the wizard shows, then answers and accepts (or cancels).
class AnsweringWizard : public VConversionWizardDelegate {
public:
	// The choices go to the base delegate, which is the one to write the answers into them; this
	// class keeps only how the dialog is to end.
	AnsweringWizard(VImportLegacyDataParser& ioChoices, bool inAccept)
		: VConversionWizardDelegate(ioChoices)
		, fAccept(inAccept)
	{}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		// The base handler runs first. The idle period set after it brings on the tick in which
		// OnIdleTick plays the user.
		VConversionWizardDelegate::OnDialogShown(inDialog);
		inDialog->SetIdlePeriod(-1, 0);
	}
	void OnIdleTick(VQzDialog* inDialog) override
	{
		// Stopped before anything else, so the pass happens once: a second one would add the
		// segments again and read back the answers in place of the proposals.
		inDialog->StopIdleTimer();
		fStructure = inDialog->GetTextVariable("STC_Path").ToUTF8();
		fData = inDialog->GetTextVariable("DTC_Path").ToUTF8();
		fVersion = inDialog->GetLongVariable("DTC_C_Data_Version");
		fValid = inDialog->GetLongVariable("DTC_C_Valid");
		fSizeKB = inDialog->GetLongVariable("DTC_Size");
		fFromCatalog = inDialog->GetLongVariable("STC_W_StructureConverted");
		fNewPath = inDialog->GetTextVariable("DTC_R_New_Path").ToUTF8();
		DialQzRec* record = inDialog->GetDialogRecord();
		// Elements of a dialog array count from 1, so the last index is the count itself.
		for (sLONG i = 1; i <= CountDialogArrayElements(record, "DTC_C_SegmentsList"); ++i) {
			VString segment;
			GetDialogArrayElementString(record, "DTC_C_SegmentsList", i, segment);
			fSegments.push_back(segment.ToUTF8());
		}
		// The answers are set after the proposals have been read, and in the cancelled run too:
		// that run then shows that values already in the dialog do not reach the choices.
		inDialog->SetLongVariable("STC_R_NoExecCode", 1);
		inDialog->SetLongVariable("DTC_R_NewDataFile", 1);
		inDialog->SetTextVariable("DTC_R_New_Path", VString("/elsewhere/New.QzD"));
		if (fAccept)
			OnObjectCommand(inDialog, nullptr, VString("DTC_OK"));
		else
			inDialog->Cancel();
	}

	bool fAccept;
	std::string fStructure, fData, fNewPath;
	// No expected value is -1, so a variable that was never read cannot pass, not even where 0 is
	// expected.
	sLONG fVersion = -1, fValid = -1, fSizeKB = -1, fFromCatalog = -1;
	std::vector<std::string> fSegments;
};

class DetailsWatcher : public VImportDetailsDelegate {
public:
	using VImportDetailsDelegate::VImportDetailsDelegate;
	void OnDialogShown(VQzDialog* inDialog) override { inDialog->SetIdlePeriod(-1, 0); }
	void OnIdleTick(VQzDialog* inDialog) override
	{
		inDialog->StopIdleTimer();
		// Read before Accept ends the dialog; the test looks only at this copy.
		fShown = inDialog->GetTextVariable("vDetails").ToUTF8();
		inDialog->Accept();
	}
	std::string fShown;
};

class ConversionWizardDialog : public DialogProcessFixture {
protected:
	void SetUp() override
	{
		DialogProcessFixture::SetUp();
		// The process number keeps test programs that run at the same time apart. A folder left by
		// an earlier process of the same number is removed before use.
		fFolder = fs::temp_directory_path() / ("qz_wizard_" + std::to_string(::getpid()));
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
	}
	void TearDown() override
	{
		fs::remove_all(fFolder);
		DialogProcessFixture::TearDown();
	}
	fs::path fFolder;
};

} // namespace

TEST_F(ConversionWizardDialog, ItShowsTheDataFileAndTakesTheAnswers)
{
	const std::string data = (fFolder / "Old.QzD").string();
	const std::string command = "python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + data + "' little --segments 2 --slots 60";
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
	const std::string structure = (fFolder / "Old.QzB").string();
	for (const bool accept : { true, false }) {
		SCOPED_TRACE(accept ? "accepted" : "cancelled");
		// Made anew for each round, since an accepted wizard changes the choices and the cancelled
		// round has to start from the proposals.
		VImportLegacyDataParser choices(data, structure, true);
		AnsweringWizard wizard(choices, accept);
		bool shown = false;
		RunInDialogProcess([&](VDBLanguageContext*) { shown = RunInternalDialog(VString("DTC_Wizard"), wizard, nullptr); });
		ASSERT_TRUE(shown);
		EXPECT_EQ(wizard.fStructure, structure);
		EXPECT_EQ(wizard.fData, data);
		EXPECT_EQ(wizard.fVersion, 2004);
		EXPECT_EQ(wizard.fValid, 1);
		// Whole kilobytes, rounded down: 10000 bytes would show as 9. Only the first segment's
		// file is measured. The next check rules out a file under 1024 bytes, for which both sides
		// would be 0.
		EXPECT_EQ(wizard.fSizeKB, sLONG(fs::file_size(data) / 1024));
		EXPECT_GT(wizard.fSizeKB, 0);
		EXPECT_EQ(wizard.fFromCatalog, 0);
		EXPECT_EQ(wizard.fNewPath, data) << "the new data file is proposed at the old one's place";
		// The data file itself counts as the first segment; the second lies beside it with the
		// segment number as its extension.
		EXPECT_EQ(wizard.fSegments, (std::vector<std::string>{ data, (fFolder / "Old.2").string() }));
		EXPECT_EQ(wizard.IsAccepted(), accept);
		// The loop's flag is also the expected value: both options are on after accepting and off
		// after cancelling.
		EXPECT_EQ(choices.GetSkipOnStartup(), accept);
		EXPECT_EQ(choices.GetNewDataFile(), accept);
		EXPECT_EQ(choices.GetNewDataPath(), accept ? "/elsewhere/New.QzD" : data);
	}
}

TEST_F(ConversionWizardDialog, TheDetailsShowTheLogsText)
{
	// Two lines with their line ends, compared as a whole, so a changed or trimmed line end would
	// show.
	DetailsWatcher details(VString("Step: Converting the tables\r\nError 1005 in record 3 of table 1\r\n"));
	bool shown = false;
	RunInDialogProcess([&](VDBLanguageContext*) { shown = RunInternalDialog(VString("FDDetails"), details, nullptr); });
	ASSERT_TRUE(shown);
	EXPECT_EQ(details.fShown, "Step: Converting the tables\r\nError 1005 in record 3 of table 1\r\n");
}
