// The journal reader "BackupLogReader" on a headless desk: the shipped form listing a journal
// row by row while its parse task reads it, the buttons held until the reading is over, the
// integration offered only for a chosen row while the last backup archive exists, and a close
// during the reading ending the task.

#include "support/DialogProcessFixture.h"
#include "support/TempFolder.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "forms/dialogs/BackupLogReaderDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "platform/base/VUUID.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using BackupLogReaderDialog = DialogProcessFixture;

// A journal of inCount operations: a transaction around each pair of creations of a record
// whose one text holds "Name <n>".
std::string WriteJournal(const qztest::TempFolder& inFolder, const char* inName, uLONG8 inCount)
{
	// One table id is drawn here and used by each creation, so the created records belong to a
	// single table.
	VUUID table;
	table.Regenerate();
	std::vector<std::pair<uLONG, std::vector<uBYTE>>> operations;
	for (uLONG8 i = 0; i < inCount; ++i) {
		DBQzJournal::Operation op;
		// The phase repeats in groups of four: start, create, create, validate. A count that is
		// not a multiple of four stops inside a group: with 25 operations, i = 24 has phase 0, so
		// the journal ends on a transaction start with no validation after it.
		const uLONG8 phase = i % 4;
		op.fKind = phase == 0 ? DBQzJournal::kStartTransaction : phase == 3 ? DBQzJournal::kValidateTransaction : DBQzJournal::kCreateRecord;
		op.fTime = 1767225600000LL + sLONG8(i) * 60000;
		op.fProcess = uLONG(5);
		op.fUser = "Grace";
		if (op.fKind == DBQzJournal::kCreateRecord) {
			op.fTable = table;
			// The record number is the zero-based index while the text counts from one: i = 5
			// gives record 5 holding "Name 6". The first test below relies on this offset to tell
			// the two columns apart.
			op.fRecord = sLONG(i);
			DBQzJournal::ImageColumn name;
			name.fName = "f1";
			name.fType = SQLITE_TEXT;
			const std::string text = "Name " + std::to_string(i + 1);
			name.fBytes.assign(text.begin(), text.end());
			op.fImage = { name };
		}
		operations.emplace_back(op.fKind, DBQzJournal::EncodeOperation(op));
	}
	const std::string path = inFolder.Path(inName);
	VUUID data;
	data.Regenerate();
	// EXPECT is used because gtest's ASSERT macros need a function returning void, and this one
	// returns the path. The state is read between creating and appending because the append takes
	// the journal's current length as its position.
	EXPECT_EQ(DBQzJournal::Create(path, data), VE_OK);
	DBQzJournal::State state;
	EXPECT_EQ(DBQzJournal::ReadState(path, state), VE_OK);
	uLONG8 length = 0;
	EXPECT_EQ(DBQzJournal::AppendOperations(path, state.fLength, 1, operations, &length), VE_OK);
	return path;
}

// The periodic call as the dialog makes it, until the reading is over.
void ReadToTheEnd(VRollbackDialogDelegate& ioDelegate, VQzDialog& ioDialog)
{
	// There is no limit on the number of ticks: the loop ends only when IsAnalysing() turns false,
	// so a reading that never finishes hangs the test instead of failing it.
	while (ioDelegate.IsAnalysing())
		ioDelegate.OnIdleTick(&ioDialog);
}

// The five flags are filled, compared and printed by position, so a new flag needs the same place
// here, in ButtonsOf, in the stream operator and in both constants below.
struct Buttons {
	bool fIntegrate, fAnalyse, fBrowse, fExport, fThermometerShown;
	bool operator==(const Buttons&) const = default;
};

Buttons ButtonsOf(const VQzDialog& inDialog)
{
	return { inDialog.IsObjectEnabled("b_Integrate", false), inDialog.IsObjectEnabled("BAK_C_b_Analyse", false), inDialog.IsObjectEnabled("BAK_C_b_Browse", false),
		inDialog.IsObjectEnabled("BAK_C_b_ExportLog", false), inDialog.IsObjectVisible("BAK_C_the_ThermoLog", false) };
}

// Lets gtest print a mismatch as five digits in field order: kWhileReading appears as 00001 and
// kOnceRead as 01110.
std::ostream& operator<<(std::ostream& inStream, const Buttons& inButtons)
{
	return inStream << inButtons.fIntegrate << inButtons.fAnalyse << inButtons.fBrowse << inButtons.fExport << inButtons.fThermometerShown;
}

constexpr Buttons kWhileReading { false, false, false, false, true };
// fIntegrate is false here as well, since the end of the reading alone does not offer the
// integration; a row has to be chosen first.
constexpr Buttons kOnceRead { false, true, true, true, false };

} // namespace

TEST_F(BackupLogReaderDialog, EveryOperationOfTheJournalIsListedOnceTheButtonsComeBack)
{
	qztest::TempFolder folder("reader");
	struct Case {
		uLONG8 fOperations;
		sLONG fThermometer; // once read
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		// The counts cover an empty journal, a lone transaction start, six full groups of four
		// plus a start (25), and 750 groups plus a start (3001). The thermometer is expected to
		// stay at 0 only for the empty one.
		for (const Case& c : { Case { 0, 0 }, Case { 1, 100 }, Case { 25, 100 }, Case { 3001, 100 } }) {
			SCOPED_TRACE(c.fOperations);
			// The cases share one folder, so the count goes into the file name, as in
			// "j25.journal", and each case creates its own journal.
			const std::string journal = WriteJournal(folder, ("j" + std::to_string(c.fOperations) + ".journal").c_str(), c.fOperations);
			// The delegate is declared before the dialog that receives its address, so at the end
			// of the scope the dialog reference is released first.
			VRollbackDialogDelegate delegate(journal, nullptr);
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupLogReader"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			delegate.OnDialogShown(dialog.Get());
			// No tick has run yet, so the held buttons are expected even for the journal of 0
			// operations: the end of a reading is noticed at a tick, not while the dialog is being
			// shown.
			EXPECT_EQ(ButtonsOf(*dialog), kWhileReading);
			EXPECT_EQ(dialog->GetIdlePeriod(), 15) << "the list fills at the periodic call";
			ReadToTheEnd(delegate, *dialog);
			EXPECT_EQ(ButtonsOf(*dialog), kOnceRead);
			EXPECT_EQ(dialog->GetIdlePeriod(), 0);
			EXPECT_EQ(dialog->GetLongVariable("BAK_C_the_ThermoLog"), c.fThermometer);
			EXPECT_EQ(delegate.GetReceivedCount(), c.fOperations);

			// One row an operation in every column, in the journal's order.
			const std::vector<std::string> numbers = ArrayTexts(*dialog, "Bkp_Operation");
			// This must stop the case on failure, because the loop below indexes the other columns
			// up to this size.
			ASSERT_EQ(numbers.size(), c.fOperations);
			for (const char* column : { "LB_Backup", "Bkp_Action", "Bkp_Table", "Bkp_RecordBlob", "Bkp_Process", "Bkp_Size", "Bkp_Date", "Bkp_Hour", "Bkp_User", "Bkp_Values" })
				EXPECT_EQ(CountDialogArrayElements(dialog->GetDialogRecord(), column), sLONG(c.fOperations)) << column;
			const std::vector<std::string> actions = ArrayTexts(*dialog, "Bkp_Action");
			const std::vector<std::string> values = ArrayTexts(*dialog, "Bkp_Values");
			const std::vector<std::string> records = ArrayTexts(*dialog, "Bkp_RecordBlob");
			const std::vector<std::string> users = ArrayTexts(*dialog, "Bkp_User");
			for (size_t i = 0; i < numbers.size(); ++i) {
				EXPECT_EQ(numbers[i], std::to_string(i + 1));
				EXPECT_EQ(users[i], "Grace");
				const bool created = i % 4 == 1 || i % 4 == 2;
				EXPECT_EQ(actions[i], i % 4 == 0 ? "Start transaction" : i % 4 == 3 ? "Validate transaction" : "Create record") << i;
				EXPECT_EQ(records[i], created ? std::to_string(i) : "") << i;
				// Comparing two booleans checks both directions: i = 5 must contain "Name 6",
				// while the transaction rows i = 4 and i = 7 must not contain "Name 5" or "Name
				// 8".
				EXPECT_EQ(values[i].find("Name " + std::to_string(i + 1)) != std::string::npos, created) << values[i];
			}
		}
	});
}

TEST_F(BackupLogReaderDialog, IntegrationIsOfferedForAChosenRowWhileTheLastBackupExists)
{
	qztest::TempFolder folder("reader");
	const std::string journal = WriteJournal(folder, "Base.journal", 8);
	// The file holds nothing but the word "archive", yet the cases that have it expect the button
	// enabled, so its presence is what counts here and not its content.
	const std::string archive = folder.Path("Base[0001].QZBK");
	{
		std::ofstream(archive) << "archive";
	}
	std::ofstream(folder.Path("Base.QzB")) << "";
	SetUpBackupSettings(VFilePath(VString(folder.Path("Base.QzB").c_str())), VString(folder.Path("Base.QzD").c_str()));
	// The cases dereference GetBackupPref() without a check, so the test stops here if the
	// settings were not set up.
	ASSERT_NE(GetBackupPref(), nullptr);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VRollbackDialogDelegate delegate(journal, nullptr);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupLogReader"), &delegate, false), false);
		ASSERT_TRUE(dialog);
		delegate.OnDialogShown(dialog.Get());
		ReadToTheEnd(delegate, *dialog);
		// (last backup path, current row, integration enabled)
		struct Case {
			bool fArchiveNamed;
			bool fArchiveThere;
			sLONG fRow;
			bool fEnabled;
		};
		// The first case meets every condition, and the next three each break one: no row, no path
		// named, file removed. The last meets them all again on another row, which shows that the
		// button comes back after the file was gone.
		for (const Case& c : { Case { true, true, 3, true }, Case { true, true, 0, false }, Case { false, true, 3, false }, Case { true, false, 3, false }, Case { true, true, 1, true } }) {
			SCOPED_TRACE(::testing::Message() << c.fArchiveNamed << c.fArchiveThere << c.fRow);
			GetBackupPref()->GetSettings().SetLastBackupPath(c.fArchiveNamed ? VString(archive.c_str()) : VString());
			if (c.fArchiveThere)
				std::ofstream(archive) << "archive";
			else
				std::filesystem::remove(archive);
			// The button is first put in the opposite of the expected state, so a command that
			// changes nothing fails the case. For row 0, for instance, it starts enabled and must
			// end up disabled.
			dialog->SetObjectsEnabled("b_Integrate", false, !c.fEnabled);
			// The row has to be current before the list's command is sent, since the command
			// itself carries only the object and its name.
			SetDialogArrayCurrentElement(dialog->GetDialogRecord(), "LB_Backup", c.fRow);
			delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("LB_Backup"), VString("LB_Backup"));
			EXPECT_EQ(dialog->IsObjectEnabled("b_Integrate", false), c.fEnabled);
		}
		// No row: nothing asked, nothing accepted.
		SetDialogArrayCurrentElement(dialog->GetDialogRecord(), "LB_Backup", 0);
		// The last case left the button enabled and no list command followed the change to row 0,
		// so the integration command itself has to refuse a missing row.
		delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("b_Integrate"), VString("b_Integrate"));
		EXPECT_FALSE(dialog->IsAccepted());
	});
	ReleaseBackupModule();
}

TEST_F(BackupLogReaderDialog, AClosingDuringTheReadingEndsItsTaskAndAnAnalysisAgainListsAll)
{
	qztest::TempFolder folder("reader");
	// More than the task keeps waiting (a tenth of the journal), so that untaken rows hold
	// the reading back until the close.
	const std::string journal = WriteJournal(folder, "Base.journal", 12345);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VRollbackDialogDelegate delegate(journal, nullptr);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("BackupLogReader"), &delegate, false), false);
		ASSERT_TRUE(dialog);
		delegate.OnDialogShown(dialog.Get());
		delegate.OnIdleTick(dialog.Get());
		// The close only proves something while the task is still reading; had one tick finished
		// the journal, the checks below would be meaningless.
		ASSERT_TRUE(delegate.IsAnalysing());
		// The closing is delivered straight to the delegate, and the dialog reference stays held,
		// so the same dialog can be inspected and used for the second analysis.
		delegate.OnDialogClosing(dialog.Get());
		EXPECT_FALSE(delegate.IsAnalysing()) << "the task ended with the close";
		EXPECT_LT(delegate.GetReceivedCount(), 12345u);
		EXPECT_EQ(dialog->GetIdlePeriod(), 0);

		// "Analyse" reads the journal anew into an emptied list.
		delegate.OnObjectCommand(dialog.Get(), dialog->FindFormObject("BAK_C_b_Analyse"), VString("BAK_C_b_Analyse"));
		EXPECT_TRUE(delegate.IsAnalysing());
		// Checked before any tick of the new reading. Rows left from the interrupted one would
		// otherwise add to the 12345 expected at the end, and the numbering has to start again at
		// 1.
		EXPECT_EQ(CountDialogArrayElements(dialog->GetDialogRecord(), "LB_Backup"), 0);
		ReadToTheEnd(delegate, *dialog);
		EXPECT_EQ(delegate.GetReceivedCount(), 12345u);
		const std::vector<std::string> numbers = ArrayTexts(*dialog, "Bkp_Operation");
		ASSERT_EQ(numbers.size(), 12345u);
		EXPECT_EQ(numbers.front(), "1");
		EXPECT_EQ(numbers.back(), "12345");
	});
}
