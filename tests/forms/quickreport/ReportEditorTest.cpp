// The report editor dialog run for real through its shipped form on a headless desk: a
// responder acts on the editor as its buttons would and answers with a key; what the editor
// hands back is read as a report again.

#include "support/AnsweredDialogs.h"

#include "database/application/VQzDatabase.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/DialogLists.h"
#include "forms/quickreport/VQRDelegate_Report.h"
#include "printing/quickreport/QRFixture.h"
#include "printing/quickreport/VQRController.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/base/VFile.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int16_t kPeople = 1;

// What one run leaves behind, copied out by value so that a test can still read it after the
// dialog, its process and the memory handles are gone.
struct EditorRun {
	bool fAccepted = false;
	// Kept apart from fAccepted because a cancelled editor hands its report out as well.
	bool fHandedOut = false;
	std::vector<char> fDocument;
	VString fPath;
	VString fFilePath;
	// The caller's own process variables after the run: one the editor's form also has,
	// set to 77 before, and whether the form's area variable turned up.
	int32_t fCallersOption = 0;
	// Starts as true, and the option above as 0, so that a run whose process function never gets
	// as far as reading them fails the checks in Run instead of passing by default.
	bool fCallerHasArea = true;
};

// Run builds the start handle, opens the editor in a dialog process and lets the test's action
// work on it. The static helpers are what those actions use while the dialog is open; Read turns
// the bytes handed back into a report. All reports, the editor's too, live in the one fFactory,
// which is how a test can count what is left over.
class ReportEditor : public AnsweredDialogFixture {
protected:
	void TearDown() override
	{
		// The name is reached by reference and is shared beyond this fixture, so a name set by one
		// test would show in the titles of the next.
		GetQRPackageDocumentName() = VQRPackageDocumentName();
		TearDownFolder();
		AnsweredDialogFixture::TearDown();
	}

	// A list report of People whose columns have the sources, sorted by its first column.
	std::vector<char> StartDocument(const std::vector<std::string>& inSources)
	{
		VQRController* controller = fFactory.FindController(fFactory.NewController());
		(void)controller->SetMasterTable(kPeople);
		// Inserting at the current column count appends: the first source goes in at 0, the second
		// at 1, so the columns keep the order of inSources.
		for (const std::string& source : inSources)
			controller->InsertColumn(controller->GetDocument().CountColumns(), source);
		// Sort entries count columns from 1, while GetColumnSourceText counts from 0. The 1 here
		// is the first source, the column that the list then shows with an arrow.
		controller->SetSortOrder({ 1 });
		VPtrStream stream;
		EXPECT_TRUE(controller->WriteDocument(stream));
		// The stream holds the bytes by now. The controller has to go, or it would still be
		// counted when a test checks that the factory is empty after the editor.
		fFactory.DeleteControllerOf(controller);
		const char* bytes = static_cast<const char*>(stream.GetDataPtr());
		return std::vector<char>(bytes, bytes + stream.GetDataSize());
	}

	// The editor over People from the document (empty: none) in a process whose context
	// shares this factory; the responder acts once the editor's report area is made.
	EditorRun Run(const std::vector<char>& inStart, const std::array<int32_t, 4>& inOptions, const VString& inPath, std::function<void(VQzDialog*)> inAction, const char* inKey, int16_t inTable = kPeople)
	{
		EditorRun run;
		run.fPath = inPath;
		// Stays null for an empty document, so the editor is given no handle at all and not one of
		// length zero.
		MemHandle start = nullptr;
		if (!inStart.empty()) {
			start = NewMemHandle(int32_t(inStart.size()));
			std::memcpy(*start, inStart.data(), inStart.size());
		}
		// The last function holds the responder back until the dialog has a report controller. The
		// actions use the editor's lists and its report, which they could not reach before that.
		DialogResponder responder(std::move(inAction), inKey, [](VQzDialog* inDialog) { return GetDialogReportController(inDialog) != nullptr; });
		// Both functions capture locals of Run by reference, and the checks below read what they
		// wrote, so this relies on the call returning after the process is done.
		RunInDialogTask(
			[&](VQzTask* inProcess) {
				VDBLanguageContext* context = inProcess->GetLanguageContext();
				// Must come before the editor runs: the tests look up and count the editor's
				// report in fFactory.
				context->SetQRControllerFactory(&fFactory);
				// A second record in the same context as the editor, standing for the code that
				// opened it. It shows whether the form's variables stay in the form's own record.
				const std::unique_ptr<DialQzRec> caller(CreateDialogRecord(nullptr, context));
				// The editor's form sets a variable of the same name from the first option. The
				// runs here pass 0 or 1 for it, so 77 can survive only if the caller's record was
				// left alone.
				SetDialogVariableLong(caller.get(), "nqr_hier", 77);
				VRefPtr<VFile> file;
				MemHandle made = nullptr;
				// The path goes both ways: the given one is passed in through run.fPath, and the
				// one the editor ends with is read from the same member.
				run.fAccepted = RunReportEditor(&file, &made, inTable, start, inOptions[0], inOptions[1], inOptions[2], inOptions[3], run.fPath, nullptr, nullptr, context);
				if (made) {
					run.fHandedOut = true;
					// The handle handed out belongs to the caller, so its bytes are copied first
					// and then it is disposed of here.
					run.fDocument.assign(*made, *made + GetMemHandleSize(made));
					(void)DisposeMemHandle(made);
				}
				if (file)
					run.fFilePath = file->GetPath().GetPath();
				run.fCallersOption = GetDialogVariableLong(caller.get(), "nqr_hier");
				run.fCallerHasArea = IsDialogVariableDefined(caller.get(), "Lon_reportArea");
			},
			[&] { responder.Step(); });
		EXPECT_TRUE(responder.fAnswered) << "no editor came up";
		EXPECT_EQ(run.fCallersOption, 77) << "the editor's form wrote into the caller's variables";
		EXPECT_FALSE(run.fCallerHasArea) << "the editor's form wrote into the caller's variables";
		if (start) {
			// Compared byte by byte before it is disposed of: the editor may read the start
			// document but must neither change it nor free it.
			EXPECT_EQ(std::vector<char>(*start, *start + GetMemHandleSize(start)), inStart) << "the start document is the caller's";
			(void)DisposeMemHandle(start);
		}
		return run;
	}

	// A report read back from the bytes.
	VQRController* Read(const std::vector<char>& inBytes)
	{
		// The controller stays in fFactory and is not deleted here, so the pointer is good for the
		// rest of the test. A check that the factory is empty has to come before the first Read.
		VQRController* controller = fFactory.FindController(fFactory.NewController());
		VConstPtrStream input(inBytes.data(), inBytes.size());
		EXPECT_TRUE(controller->ReadDocument(input));
		return controller;
	}

	// The cast is unchecked, so this is only for a dialog whose delegate is the report editor's.
	static VQRDelegate_Report& Editor(VQzDialog* inDialog) { return *static_cast<VQRDelegate_Report*>(inDialog->GetDelegate()); }
	static const VRefPtr<VTree>& List(VQzDialog* inDialog, const char* inName)
	{
		return std::string(inName) == "aFields" ? Editor(inDialog).GetFieldList() : Editor(inDialog).GetColumnList();
	}
	// The texts of a list of the editor, which its list object shows.
	static std::vector<std::string> Items(VQzDialog* inDialog, const char* inName)
	{
		std::vector<std::string> items;
		const VRefPtr<VTree>& list = List(inDialog, inName);
		// The dialog's variable holds the reference of the list on show. The match proves that the
		// texts read below come from that list and not from another tree.
		EXPECT_EQ(inDialog->GetLongVariable(inName), list->GetListReference());
		// List positions count from 1, here as in Choose, where the tests pass 0 for no choice.
		for (int32_t i = 1; i <= list->GetCount(); ++i)
			items.push_back(list->PeekItem(i)->GetText().ToUTF8());
		return items;
	}
	// The item at the position chosen in the list object, as a click would.
	static void Choose(VQzDialog* inDialog, const char* inName, int32_t inPosition) { SelectDialogListItem(inDialog, inName, *List(inDialog, inName), inPosition); }
	// A path of a folder of this test's own.
	std::string TempPath(const char* inName)
	{
		// The process id in the folder name keeps test programs that run at the same time out of
		// each other's files.
		const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qr_editor_" + std::to_string(::getpid()));
		std::filesystem::create_directories(folder);
		fFolder = folder;
		// A file left by an earlier process with the same id would otherwise pass for one that the
		// editor saved.
		std::filesystem::remove(folder / inName);
		return (folder / inName).string();
	}
	void TearDownFolder()
	{
		// Empty as long as the test has not called TempPath; then there is nothing to remove.
		if (!fFolder.empty())
			std::filesystem::remove_all(fFolder);
	}

	// Goes straight to the delegate and not through the button, so the command arrives even when
	// the button is disabled. The cross table test depends on that.
	static void Press(VQzDialog* inDialog, const char* inButton) { inDialog->GetDelegate()->OnObjectCommand(inDialog, nullptr, VString(inButton)); }

	// Declared before the factory, which keeps its address: members are built in this order and
	// destroyed in the reverse one.
	QRTestDatabase fDatabase;
	VQRControllerFactory fFactory { &fDatabase };
	std::filesystem::path fFolder;
};

} // namespace

TEST_F(ReportEditor, AnAcceptedEditorHandsBackTheReportItsAreaWasGivenAndChanged)
{
	const std::vector<char> start = StartDocument({ "[People]City", "[People]Name" });
	const std::string path = TempPath("accepted.qzqr");
	std::vector<std::string> fields, columns, columnsAfter;
	int32_t areaInCallersFactory = 0;
	bool commandWhileOpen = false;
	bool firstFieldChosen = false;
	VQzDatabase* dialogDatabase = nullptr;
	// The first three options differ from each other, so an option that ended up in the wrong
	// variable would show in the checks below.
	const EditorRun run = Run(start, { 1, 2, 3, 0 }, VString(path.c_str()), [&](VQzDialog* inDialog) {
		EXPECT_EQ(inDialog->GetLongVariable("C_QR_MASTERTABLE"), kPeople);
		EXPECT_EQ(inDialog->GetLongVariable("nqr_hier"), 1);
		EXPECT_EQ(inDialog->GetLongVariable("nqr_wizard"), 2);
		EXPECT_EQ(inDialog->GetLongVariable("nqr_recherche"), 3);
		EXPECT_EQ(inDialog->GetLongVariable("nqr_ud"), 0);
		EXPECT_FALSE(IsDialogVariableDefined(inDialog->GetDialogRecord(), "C_QR_INITBLOB")) << "the built-in form gets its document through the hand-over";
		areaInCallersFactory = fFactory.FindController(inDialog->GetLongVariable("Lon_reportArea")) ? 1 : 0;
		dialogDatabase = inDialog->GetDialogRecord()->GetDatabase();
		// Looked up while the editor is open as well as afterwards. Without this, the later check
		// for its absence would also pass if the command had never been there.
		commandWhileOpen = dialogDatabase && dialogDatabase->FindInternalCommand(VString("C_NQR_GET_FIELD_TYPE")) != nullptr;
		fields = Items(inDialog, "aFields");
		columns = Items(inDialog, "aColumns");
		const VTreeItem* chosenField = GetSelectedDialogListItem(inDialog, "aFields");
		firstFieldChosen = chosenField && chosenField->GetReference() == 1;
		// Amount as a third column; the first column out of the sort order.
		Choose(inDialog, "aFields", 4);
		Press(inDialog, "bAdd");
		// The buttons work on the chosen column, so the choice is moved to column 1 before the
		// sort button is pressed.
		Choose(inDialog, "aColumns", 1);
		// The button toggles: City is already in the sort order, so this press takes it out and
		// its arrow disappears. On a column outside the order the same press adds it.
		Press(inDialog, "bSort");
		columnsAfter = Items(inDialog, "aColumns");
	}, "Return");

	EXPECT_TRUE(run.fAccepted);
	EXPECT_EQ(fields, (std::vector<std::string> { "Name", "City", "Year", "Amount" }));
	EXPECT_EQ(columns, (std::vector<std::string> { "City ([People]City) \u2191", "Name ([People]Name)" }));
	EXPECT_EQ(columnsAfter, (std::vector<std::string> { "City ([People]City)", "Name ([People]Name)", "Amount ([People]Amount)" }));
	EXPECT_EQ(areaInCallersFactory, 1) << "the editor's report is found by the caller's context";
	EXPECT_TRUE(commandWhileOpen);
	EXPECT_TRUE(firstFieldChosen) << "the editor opens with its first field chosen";
	ASSERT_NE(dialogDatabase, nullptr);
	EXPECT_EQ(dialogDatabase->FindInternalCommand(VString("C_NQR_GET_FIELD_TYPE")), nullptr) << "the field type command outlives the editor";
	// StartDocument has deleted its own controller, so zero means that the editor's is gone too.
	// The calls of Read further down add new ones.
	EXPECT_EQ(fFactory.Count(), 0u) << "the editor's report outlives the editor";

	ASSERT_TRUE(run.fHandedOut);
	VQRController* back = Read(run.fDocument);
	VQRDocument& document = back->GetDocument();
	EXPECT_EQ(document.GetMasterTable(), kPeople);
	ASSERT_EQ(document.CountColumns(), 3);
	EXPECT_EQ(document.GetColumnSourceText(0), "[People]City");
	EXPECT_EQ(document.GetColumnSourceText(2), "[People]Amount");
	EXPECT_TRUE(document.GetSortList().empty());

	// The report shown is saved to its path.
	EXPECT_EQ(run.fPath.ToUTF8(), path);
	std::ifstream saved(path, std::ios::binary);
	const std::vector<char> file((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(file.empty());
	EXPECT_EQ(Read(file)->GetDocument().CountColumns(), 3);
}

TEST_F(ReportEditor, ACancelledEditorStillHandsBackItsReportAndThePathItShows)
{
	const std::string path = TempPath("cancelled.qzqr");
	const EditorRun run = Run({}, { 0, 0, 0, 0 }, VString("given.qzqr"), [&](VQzDialog* inDialog) {
		EXPECT_EQ(inDialog->GetTextVariable("C_QR_INITPATH").ToUTF8(), "given.qzqr");
		EXPECT_TRUE(Items(inDialog, "aColumns").empty());
		Choose(inDialog, "aFields", 2);
		Press(inDialog, "bAdd");
		// Changes the path while the dialog is open, so the run must give back this one and not
		// "given.qzqr".
		inDialog->SetTextVariable("C_QR_INITPATH", VString(path.c_str()));
	}, "Escape");

	EXPECT_FALSE(run.fAccepted);
	EXPECT_EQ(run.fPath.ToUTF8(), path);
	EXPECT_EQ(run.fFilePath.ToUTF8(), path);
	ASSERT_TRUE(run.fHandedOut);
	VQRController* back = Read(run.fDocument);
	ASSERT_EQ(back->GetDocument().CountColumns(), 1);
	EXPECT_EQ(back->GetDocument().GetColumnSourceText(0), "[People]City");
	// TempPath removed any older file of this name, so one found here could only come from this
	// run.
	EXPECT_FALSE(std::filesystem::exists(path)) << "a cancelled editor saves nothing";
}

TEST_F(ReportEditor, TheEditorsButtonsChangeItsReport)
{
	// Each case: what is pressed, then the columns the list shows (title, data, sort).
	struct Case {
		const char* fName;
		std::function<void(VQzDialog*)> fSteps;
		std::vector<std::string> fColumns;
	};
	// Each case starts again from City, Name, Amount with City sorted. Moving position 3 up, for
	// example, gives City, Amount, Name, and the arrow stays with City.
	const std::vector<Case> cases = {
		{ "the chosen column moves up", [](VQzDialog* inDialog) { Choose(inDialog, "aColumns", 3); Press(inDialog, "bLeft"); }, { "City ([People]City) \u2191", "Amount ([People]Amount)", "Name ([People]Name)" } },
		{ "the first column stays first", [](VQzDialog* inDialog) { Choose(inDialog, "aColumns", 1); Press(inDialog, "bLeft"); }, { "City ([People]City) \u2191", "Name ([People]Name)", "Amount ([People]Amount)" } },
		{ "the chosen column goes", [](VQzDialog* inDialog) { Choose(inDialog, "aColumns", 2); Press(inDialog, "bRemove"); }, { "City ([People]City) \u2191", "Amount ([People]Amount)" } },
		{ "a column joins the sort order", [](VQzDialog* inDialog) { Choose(inDialog, "aColumns", 3); Press(inDialog, "bSort"); }, { "City ([People]City) \u2191", "Name ([People]Name)", "Amount ([People]Amount) \u2191" } },
		{ "no column chosen removes nothing", [](VQzDialog* inDialog) { Choose(inDialog, "aColumns", 0); Press(inDialog, "bRemove"); }, { "City ([People]City) \u2191", "Name ([People]Name)", "Amount ([People]Amount)" } },
	};
	const std::vector<char> start = StartDocument({ "[People]City", "[People]Name", "[People]Amount" });
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		std::vector<std::string> shown;
		const EditorRun run = Run(start, { 0, 0, 0, 1 }, VString(), [&](VQzDialog* inDialog) {
			test.fSteps(inDialog);
			// Read inside the action, because the lists belong to the open dialog.
			shown = Items(inDialog, "aColumns");
		}, "Return");
		EXPECT_EQ(shown, test.fColumns);
		ASSERT_TRUE(run.fHandedOut);
		// The list could change without the report behind it, so the document handed back must
		// have as many columns as the list showed: 2 after the removal, 3 in the other cases.
		EXPECT_EQ(Read(run.fDocument)->GetDocument().CountColumns(), int32_t(test.fColumns.size()));
	}
}

TEST_F(ReportEditor, ACrossTableKeepsItsColumnsAndTheVirtualStructureFollowsOption4)
{
	// "Form_C_UseVirtualStructure" is 1 exactly when option 4 is 0.
	for (const int32_t option4 : { 0, 5, -1 }) {
		SCOPED_TRACE(option4);
		// Neither 0 nor 1, so a value that was never read cannot pass for a right one.
		int32_t virtualStructure = -7;
		bool removeEnabled = true;
		const EditorRun run = Run({}, { 0, 0, 0, option4 }, VString(), [&](VQzDialog* inDialog) {
			virtualStructure = inDialog->GetLongVariable("Form_C_UseVirtualStructure");
			Press(inDialog, "rCross");
			removeEnabled = inDialog->IsObjectEnabled("bRemove", false);
			// Removing and adding are tried even though the button is disabled: the command itself
			// has to leave the three columns alone.
			Choose(inDialog, "aColumns", 1);
			Press(inDialog, "bRemove");
			Press(inDialog, "bAdd");
		}, "Return");
		EXPECT_EQ(virtualStructure, option4 == 0 ? 1 : 0);
		EXPECT_FALSE(removeEnabled);
		ASSERT_TRUE(run.fHandedOut);
		VQRDocument& document = Read(run.fDocument)->GetDocument();
		EXPECT_EQ(document.GetReportKind(), kQRCrossTable);
		EXPECT_EQ(document.CountColumns(), 3);
	}
}

TEST_F(ReportEditor, TheTitleEndsWithTheDocumentNameItsDatabaseGave)
{
	// The editor runs for the database of the dialogs' process.
	const VString own = VQzDatabase_dialqz::Get()->GetStructureFilePath();
	struct Case {
		const char* fName;
		VString fDatabase;
		std::string fTitle;
	};
	// The name is shown only when it is not empty and its database is the one the dialogs run for;
	// otherwise the title ends without a dash.
	const Case cases[] = {
		{ "Sales", own, "Quick Report - Sales" },
		{ "Sales", VString("/elsewhere/Other.qzbase"), "Quick Report" },
		{ "", own, "Quick Report" },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fTitle);
		// Set before the run, so that it is in place when the editor makes its title. TearDown
		// clears it again.
		GetQRPackageDocumentName() = VQRPackageDocumentName { VString(test.fName), test.fDatabase };
		std::string title;
		(void)Run({}, { 0, 0, 0, 0 }, VString(), [&](VQzDialog* inDialog) {
			VString shown;
			inDialog->GetTitle(shown);
			title = shown.ToUTF8();
		}, "Escape");
		EXPECT_EQ(title, test.fTitle);
	}
}

TEST_F(ReportEditor, Option3KeepsTheStartDocumentsOwnTable)
{
	// A report of People opened for Towns: the table given, or with option 3 the report's own.
	constexpr int16_t kTowns = 2;
	const std::vector<char> start = StartDocument({ "[People]City" });
	for (const int32_t option3 : { 0, 1 }) {
		SCOPED_TRACE(option3);
		std::vector<std::string> fields;
		// The start document says table 1 and the call says table 2. With option 3 at 0 the report
		// and the field list follow the call, with 1 they follow the document.
		const EditorRun run = Run(start, { 0, 0, option3, 0 }, VString(), [&](VQzDialog* inDialog) { fields = Items(inDialog, "aFields"); }, "Escape", kTowns);
		ASSERT_TRUE(run.fHandedOut);
		EXPECT_EQ(Read(run.fDocument)->GetDocument().GetMasterTable(), option3 ? kPeople : kTowns);
		EXPECT_EQ(fields, option3 ? (std::vector<std::string> { "Name", "City", "Year", "Amount" }) : (std::vector<std::string> { "Name", "Person" }));
	}
}
