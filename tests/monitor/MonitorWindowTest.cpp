// The administration window on a headless desk: its page forms opened in one window, the
// monitor's users, processes and console entries copied into their list arrays by version, the
// lists filtered by search text and options, and the buttons' actions reaching the monitor's
// delegate with the selected rows.

#include "MonitorTestSupport.h"
#include "../platform/base/TaskTestSupport.h"
#include "support/DialogProcessFixture.h"

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/MonitorActions.h"
#include "monitor/window/VQzMonitorDialog.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/objects/VFormObject_MonitorGraph.h"
#include "network/requestlog/VRequestLogger.h"
#include "network/users/VQzServerUser.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/windows/WindowLayer.h"
#include "support/TempFolder.h"

#include "platform/base/VTask.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;
using namespace monitor_test;

namespace {

// Dialog arrays count their elements from 1, so element i lands at index i - 1 of the result. The
// whole column is returned in row order, and comparing it with an expected vector checks the
// number of rows as well as their texts.
std::vector<std::string> Texts(VQzDialog& inDialog, const char* inArray)
{
	std::vector<std::string> texts;
	const sLONG count = CountDialogArrayElements(inDialog.GetDialogRecord(), inArray);
	for (sLONG i = 1; i <= count; ++i) {
		VString text;
		GetDialogArrayElementString(inDialog.GetDialogRecord(), inArray, i, text);
		texts.push_back(text.ToUTF8());
	}
	return texts;
}

// The Boolean counterpart of Texts, used for the selection, hidden and new-row columns. Row 1 of
// the list is index 0 of the result.
std::vector<bool> Flags(VQzDialog& inDialog, const char* inArray)
{
	std::vector<bool> flags;
	const sLONG count = CountDialogArrayElements(inDialog.GetDialogRecord(), inArray);
	for (sLONG i = 1; i <= count; ++i)
		flags.push_back(GetDialogArrayBoolean(inDialog.GetDialogRecord(), inArray, i));
	return flags;
}

// The rows the list box hides, after its refresh pass took the arrays' changes.
std::vector<bool> HiddenRows(VQzDialog& inDialog, const char* inListBox)
{
	// Stays empty when the named object is no array grid or has no view. The expectations all name
	// at least one row, so such a lookup fails the comparison instead of passing unnoticed.
	std::vector<bool> hidden;
	auto* list = dynamic_cast<VFormGrid_Array*>(inDialog.FindFormObject(inListBox));
	if (!list || !list->GetGridView())
		return hidden;
	// The grid keeps its own row visibility, so it has to take in the arrays before it is asked.
	// Without this pass the loop below would report the state of an earlier filter.
	bool redrawn = false;
	(void)list->SynchronizeWithData(redrawn, 0);
	for (int32_t row = 1; row <= list->GetRowCount(); ++row)
		hidden.push_back(!list->GetGridView()->IsRowVisible(row));
	return hidden;
}

// Writes the column straight into the form's array without telling the window, as if rows had been
// selected but no event had followed. It does not resize the array: the refresh that makes the
// rows must come first, and rows beyond the end of inFlags keep their value.
void SetFlags(VQzDialog& inDialog, const char* inArray, const std::vector<bool>& inFlags)
{
	for (size_t i = 0; i < inFlags.size(); ++i)
		SetDialogBooleanArrayElement(inDialog.GetDialogRecord(), inArray, sLONG(i + 1), inFlags[i]);
}

// A process of the list with no task behind it, of the type, name and session given.
VRefPtr<VObjectController> MakeProcess(sLONG inType, const char* inName, const char* inSession)
{
	using Proxy = VValueController_ProcessProxy;
	VRefPtr<VObjectController> process(new VObjectController_Process(nullptr), false);
	// Values are put in through their stream form: inWrite produces the bytes and the value of
	// that kind reads them back. Each writer must therefore put just what that value's ReadData
	// expects, in the same order, or the VE_OK check fails.
	auto set = [&](sLONG inKind, const std::function<void(VStream&)>& inWrite) {
		VRefPtr<VValueController> value(process->FindValueByKind(inKind), false);
		EXPECT_EQ(ReadBytes(WriteBytes(inWrite), [&](VStream& ioStream) { return value->ReadData(&ioStream); }), VE_OK);
	};
	set(Proxy::kKindType, [&](VStream& ioStream) { ioStream.PutLong(inType); });
	set(Proxy::kKindName, [&](VStream& ioStream) { ioStream.PutValue(VString(inName), false); });
	set(Proxy::kKindSessionName, [&](VStream& ioStream) {
		// The value of this kind is fed two strings in a row, and both get the same text here.
		ioStream.PutValue(VString(inSession), false);
		ioStream.PutValue(VString(inSession), false);
	});
	return process;
}

// A monitor started on a local database in the dialog process, a window over it, and the
// users of the server it lists.
class MonitorWindow : public DialogProcessFixture {
protected:
	// The body runs with the window open on page inPage; the window is closed after it.
	void RunWithWindow(sLONG inPage, const std::function<void(VQzMonitorDialog&, VQzMonitor&)>& inBody)
	{
		// Everything runs inside the dialog process, in its language context. An ASSERT in this
		// lambda or in a body leaves only that function, not the whole test.
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			// The monitor is reached through a global accessor, so one left by an earlier test is
			// dropped before this test's users and database are attached. Both are set up before
			// the first step runs.
			DiscardMonitor();
			GetMonitor()->SetServerUsers(&fUsers);
			StartMonitorForDatabase(&fDatabase);
			// Holds the monitor for the whole lambda, because it is still asked about its clients
			// after the window has gone.
			VRefPtr<VQzMonitor> monitor(GetMonitor());
			RunMonitorStep();
			ASSERT_TRUE(monitor->GetDataController()) << "the monitor started";
			fDelegate = VRefPtr<RecordingDelegate>(new RecordingDelegate, false);
			// The delegate is handed over as a plain pointer. The fixture's fDelegate holds a
			// reference to it, and the bodies read the recorded calls through that member.
			monitor->SetDelegate(fDelegate.Get());
			monitor->Retain(); // the window's
			auto* window = new VQzMonitorDialog(monitor.Get());
			window->SetPageContext(inContext);
			EXPECT_TRUE(window->Show(true)) << "the first page opens on the window's task";
			// The window's registration is looked up by a default-constructed VUUID. The same
			// value must find nothing once the window has closed.
			EXPECT_TRUE(monitor->IsClient(VUUID())) << "the open window is one of the monitor's clients";
			window->SelectPage(inPage);
			EXPECT_EQ(window->GetPageNumber(), inPage) << "the page's form opens";
			// A page that failed to open has already been reported above. The body is then
			// skipped, since the bodies dereference GetPage() at once.
			if (window->GetPage())
				inBody(*window, *monitor);
			// The body may have ended the window.
			if (VQzMonitorDialog::Get() == window) {
				// The reference is taken before the close because the window's pointers cannot be
				// used afterwards. A body that ends the window itself must store fHostReference
				// first, or the check after this block would look up 0.
				fHostReference = GetWindowReference(window->GetWindow());
				EXPECT_NE(fHostReference, 0);
				window->CloseWindow();
			}
			EXPECT_EQ(VQzMonitorDialog::Get(), nullptr) << "closing its page ends the window";
			EXPECT_EQ(GetWindowByReference(fHostReference), nullptr) << "and closes its toolkit window";
			EXPECT_FALSE(monitor->IsClient(VUUID())) << "the window's client registration ends with it";
			ReleaseMonitor();
		});
	}
	// One tick of the server's data at a later time.
	void Tick(VQzMonitor& inMonitor) { inMonitor.GetDataController()->UpdateAt(fElapsed += 1000); }
	// A connected user with a session.
	VRefPtr<VQzServerUser> Connect(const char* inName, const char* inMachine)
	{
		// Each user gets its own VUUID and a peer name built from the user name, "peer-ann" for
		// "ann". The machine name is what the list shows and what the search looks at besides the
		// user name.
		VRefPtr<VQzServerUser> user = fUsers.AddServerUser(VUUID(true), std::string("peer-") + inName, "127.0.0.1", inMachine, 0);
		user->OpenSession(inName, sLONG(++fSessions), "task");
		return user;
	}
	// The names of the delegate's calls in the order they came. Calls pile up until a test clears
	// fCalls, so the loops clear it before each case.
	std::vector<std::string> Operations() const
	{
		std::vector<std::string> names;
		for (const auto& call : fDelegate->fCalls)
			names.push_back(call.fOperation);
		return names;
	}

	VQzServerUserManager fUsers;
	// The local database the monitor is started on. As a fixture member it outlives the window and
	// the monitor's run.
	OpenedDatabase fDatabase;
	VRefPtr<RecordingDelegate> fDelegate;
	// The time given to UpdateAt. It grows by 1000 at each Tick and never goes back, so the first
	// tick is at 1000 and the second at 2000.
	uLONG fElapsed = 0;
	// Numbers the sessions, so that no two users of a test share one: the first connected user
	// gets 1.
	int fSessions = 0;
	// The toolkit window's reference, kept outside the dialog so that the window can still be
	// looked up, and found missing, after the dialog has gone.
	sLONG fHostReference = 0;
};

} // namespace

// Each step is a change to the users, a Tick that brings it into the monitor's data, and a Refresh
// that copies it into the form. Leaving out the Tick would leave the refresh nothing to copy.
TEST_F(MonitorWindow, UsersComeAndGoAsRowsMarkedNewOnlyAtTheRefreshThatAddedThem)
{
	RunWithWindow(2, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VQzDialog& page = *ioWindow.GetPage();
		VRefPtr<VQzServerUser> ann = Connect("ann", "ann-laptop");
		VRefPtr<VQzServerUser> bob = Connect("bob", "bob-desk");
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		EXPECT_EQ(Texts(page, "_Moni_US_User_Name"), (std::vector<std::string>{ "ann", "bob" }));
		EXPECT_EQ(Texts(page, "_Moni_US_User_MachineName"), (std::vector<std::string>{ "ann-laptop", "bob-desk" }));
		EXPECT_EQ(Texts(page, "_Moni_US_User_ConnectionType"), (std::vector<std::string>{ "-", "-" }));
		EXPECT_EQ(Flags(page, "_Moni_US_User_IsNew"), (std::vector<bool>{ true, true }));
		EXPECT_EQ(Flags(page, "_Moni_US_User_Hidden"), (std::vector<bool>{ false, false })) << "the forced filter shows them";
		// The window remembers the version it has copied up to, and the next refresh works from
		// there. If it lagged behind, the same users would count as new again.
		EXPECT_EQ(ioWindow.GetSeenVersion(), ioMonitor.GetDataController()->GetVersion());
		// The ID column must follow the order of the controller's own objects, because the actions
		// find their targets by the ID that stands in the selected row.
		std::vector<VObjectController*> objects = ioMonitor.GetDataController()->GetUsersArray()->GetObjects();
		ASSERT_EQ(objects.size(), 2u);
		EXPECT_EQ(Texts(page, "_Moni_US_User_ID"), (std::vector<std::string>{ std::to_string(objects[0]->GetID()), std::to_string(objects[1]->GetID()) }));

		// Nothing new: no row is new any more.
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		EXPECT_EQ(Flags(page, "_Moni_US_User_IsNew"), (std::vector<bool>{ false, false }));

		// A third comes, the first goes: every array of the list follows.
		VRefPtr<VQzServerUser> carl = Connect("carl", "carl-pc");
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		EXPECT_EQ(Texts(page, "_Moni_US_User_Name"), (std::vector<std::string>{ "ann", "bob", "carl" }));
		EXPECT_EQ(Flags(page, "_Moni_US_User_IsNew"), (std::vector<bool>{ false, false, true }));
		// The test still holds its reference to ann, so the row disappears because the manager
		// dropped the user, not because the object died.
		fUsers.Remove(*ann);
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		EXPECT_EQ(Texts(page, "_Moni_US_User_Name"), (std::vector<std::string>{ "bob", "carl" }));
		// These arrays are parallel columns of one list. If one kept its old length after a
		// removal, a row would mix the values of two users, so each must be down to 2.
		for (const char* array : { "_Moni_US_User_ID", "_Moni_US_User_MachineName", "_Moni_US_User_IsNew", "_Moni_US_User_Hidden", "_Moni_Users_LB", "_Moni_US_User_LoginDate_D", "_Moni_US_User_LoginDate_H" })
			EXPECT_EQ(CountDialogArrayElements(page.GetDialogRecord(), array), 2) << array;

		// A user that comes and goes between two refreshes leaves the form as it was.
		VRefPtr<VQzServerUser> dora = Connect("dora", "dora-pc");
		// This tick is needed so that dora really enters the data before leaving it. The refresh
		// then meets an addition and a removal that are both newer than the version it has seen.
		Tick(ioMonitor);
		fUsers.Remove(*dora);
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		EXPECT_EQ(Texts(page, "_Moni_US_User_Name"), (std::vector<std::string>{ "bob", "carl" }));
	});
}

// Covers the filter from the typed text down to the list box. A filter only sets flags in the
// hidden column; the rows stay in the arrays, so the expected vectors keep their length
// throughout.
TEST_F(MonitorWindow, TheSearchTextShowsTheRowsMatchingAnyTermAndOptionsNarrowTheProcesses)
{
	RunWithWindow(2, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VQzDialog& page = *ioWindow.GetPage();
		VRefPtr<VQzServerUser> clerk = Connect("Orders clerk", "front");
		VRefPtr<VQzServerUser> stock = Connect("Stock", "back");
		// Only the machine name of this user contains "Sales", so the search has to look at more
		// than the user name to find it.
		VRefPtr<VQzServerUser> desk = Connect("desk", "Sales-pc");
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		struct Case {
			const char* fText;
			std::vector<bool> fHidden;
		};
		// "Orders;  ; Sales" gives the terms Orders and Sales: row 1 matches by user name, row 3
		// by machine name, and Stock is hidden. " ;; " has no term left and so hides nothing, just
		// like an empty text. "orders" finds "Orders clerk", so case does not count.
		for (const Case& c : { Case{ "Orders;  ; Sales", { false, true, false } }, Case{ " ;; ", { false, false, false } }, Case{ "orders", { false, true, true } },
				 Case{ "", { false, false, false } }, Case{ "nobody", { true, true, true } } }) {
			SCOPED_TRACE(c.fText);
			// Typed into the search field, whose change the form reports.
			page.SetTextVariable("Moni_Users_SearchValue", VString(c.fText));
			ioWindow.OnObjectCommand(&page, page.FindFormObject("Moni_Users_SearchValue"), VString("Moni_Users_SearchValue"));
			EXPECT_EQ(Flags(page, "_Moni_US_User_Hidden"), c.fHidden);
			EXPECT_EQ(HiddenRows(page, "Moni_Users_LB"), c.fHidden) << "the list box hides them";
		}
		// A variable that holds no array leaves the list box its hidden-row array.
		{
			auto* list = dynamic_cast<VFormGrid_Array*>(page.FindFormObject("Moni_Users_LB"));
			ASSERT_TRUE(list);
			// The array is remembered by its pointer, so a replacement would show even if the new
			// one held the same flags. The rows are all hidden at this point, from the "nobody"
			// case.
			VGridData* rows = list->GetRowControlData();
			ASSERT_TRUE(rows);
			VDataSource* text = list->MakeVariableSource(kGridProcessScope, VString("Moni_Users_SearchValue"));
			list->SetHiddenRows(text);
			// Gives up the test's own reference to the source once the list has been offered it.
			ReleaseRefCountable(&text);
			EXPECT_EQ(list->GetRowControlData(), rows);
			EXPECT_EQ(HiddenRows(page, "Moni_Users_LB"), (std::vector<bool>{ true, true, true }));
		}
		// Another search field's name does not filter the users.
		ioWindow.OnObjectCommand(&page, page.FindFormObject("Moni_Users_SearchValue"), VString("Moni_Other_SearchValue"));
		EXPECT_EQ(Flags(page, "_Moni_US_User_Hidden"), (std::vector<bool>{ true, true, true }));

		// Processes: option 11 alone shows the users' processes and hides a spare worker,
		// though its type is a server's too.
		VObjectsArrayController_Processes* processes = ioMonitor.GetDataController()->GetProcessesArray();
		// The processes are added under the version that the coming tick is to reach, which makes
		// them newer than what the window has seen.
		const sLONG8 next = ioMonitor.GetDataController()->GetVersion() + 1;
		// The cases below sort these rows: types 6 and 22 show under option 11, type 5 under
		// option 12 and type 9 under option 13. The form of page 2 carries the process arrays too,
		// so no change of page is needed.
		for (const auto& [type, name] : std::vector<std::pair<sLONG, const char*>>{ { 6, "Orders entry" }, { 9, "Spare worker" }, { 5, "Web listener" }, { 22, "Sales report" } })
			processes->AddObject(MakeProcess(type, name, "-").Get(), next);
		ioMonitor.GetDataController()->GetConsoleArray()->AddMessage(1, VString("tick"));
		Tick(ioMonitor);
		// The console message above gives the tick a change to record. If the version did not end
		// up at next, the processes would carry a version other than the data's and the refresh
		// below would prove nothing.
		ASSERT_EQ(ioMonitor.GetDataController()->GetVersion(), next);
		ioWindow.Refresh(false);
		ASSERT_EQ(Texts(page, "_Moni_PS_Process_Name"), (std::vector<std::string>{ "Orders entry", "Spare worker", "Web listener", "Sales report" }));
		struct Options {
			sLONG fUsers, fServer, fSpare;
			const char* fText;
			std::vector<bool> fHidden;
		};
		// The options add up and the search text then narrows what they let through. With all
		// three on, "Orders; Web" leaves rows 1 and 3; with all three off every row is hidden,
		// even though the text is empty.
		for (const Options& o : { Options{ 1, 0, 0, "", { false, true, true, false } }, Options{ 0, 1, 0, "", { true, true, false, true } },
				 Options{ 0, 0, 1, "", { true, false, true, true } }, Options{ 1, 1, 1, "Orders; Web", { false, true, false, true } }, Options{ 0, 0, 0, "", { true, true, true, true } } }) {
			SCOPED_TRACE(testing::Message() << o.fUsers << o.fServer << o.fSpare << " " << o.fText);
			// All three options are read from the variables whenever one of the buttons acts, so
			// the single action below serves each combination.
			page.SetLongVariable("Moni_UIAction_ProcessSearch11", o.fUsers);
			page.SetLongVariable("Moni_UIAction_ProcessSearch12", o.fServer);
			page.SetLongVariable("Moni_UIAction_ProcessSearch13", o.fSpare);
			page.SetTextVariable("Moni_Process_SearchValue", VString(o.fText));
			// The option button's click: its new state takes effect at once.
			ioWindow.HandleAction(VString("ProcessSearch11"));
			EXPECT_EQ(Flags(page, "_Moni_PS_Process_Hidden"), o.fHidden);
		}
	});
}

// The console is filtered by one source out of the four choices and by the search text together. A
// row must pass both.
TEST_F(MonitorWindow, TheConsoleShowsTheChosenSourceOnly)
{
	RunWithWindow(4, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VQzDialog& page = *ioWindow.GetPage();
		VObjectsArrayController_Console* console = ioMonitor.GetDataController()->GetConsoleArray();
		// The first argument is the source. Sources 1 and 3 have one line each and source 2 has
		// two, rows 2 and 4.
		console->AddMessage(1, VString("disk full"));
		console->AddMessage(2, VString("verify done"));
		console->AddMessage(3, VString("web started"));
		console->AddMessage(2, VString("compact done"));
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		ASSERT_EQ(Texts(page, "_Moni_CO_Console_Message"), (std::vector<std::string>{ "disk full", "verify done", "web started", "compact done" }));
		struct Case {
			int fChecked; // 1 all, 2 to 4 sources 1 to 3
			const char* fText;
			std::vector<bool> fHidden;
		};
		// Choice 3 is source 2, so rows 2 and 4 show, and "verify" leaves only row 2. Choice 2 is
		// source 1, whose one line is "disk full": "done" occurs only in lines of source 2, so
		// nothing is shown.
		for (const Case& c : { Case{ 1, "", { false, false, false, false } }, Case{ 3, "", { true, false, true, false } }, Case{ 3, "verify", { true, false, true, true } },
				 Case{ 4, "", { true, true, false, true } }, Case{ 2, "done", { true, true, true, true } } }) {
			SCOPED_TRACE(testing::Message() << c.fChecked << " " << c.fText);
			// Sets one choice and clears the other three, as a group of radio buttons would.
			for (int i = 1; i <= 4; ++i)
				page.SetLongVariable(("Moni_UIAction_ConsoleSearch" + std::to_string(i)).c_str(), i == c.fChecked ? 1 : 0);
			page.SetTextVariable("Moni_Console_SearchValue", VString(c.fText));
			// The action's name carries no number here: the chosen source comes from the four
			// variables, not from the name of the button.
			ioWindow.HandleAction(VString("ConsoleSearch"));
			EXPECT_EQ(Flags(page, "_Moni_CO_Console_Hidden"), c.fHidden);
		}
	});
}

// First the page buttons, then the actions on users. An action on rows takes those that are both
// selected and shown, and where it asks for confirmation it sends nothing unless the answer is
// yes.
TEST_F(MonitorWindow, ButtonsSwitchPagesAndActOnTheSelectedShownRows)
{
	RunWithWindow(1, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		// Kept to compare after each switch: a page change replaces the form but must leave this
		// toolkit window in place.
		VWindow* window = ioWindow.GetWindow();
		ASSERT_TRUE(window);
		// "Toolbar_" and a page number, given by the button's name.
		struct PageCase {
			const char* fAction;
			sLONG fPage;
			const char* fForm;
		};
		// The cases build on each other. Page 12, no number and "2x" name no page, so the window
		// stays on page 3, where the first case left it. The last case goes to page 2, which the
		// rest of the test needs.
		for (const PageCase& c : { PageCase{ "Toolbar_3", 3, "Server_Window_3" }, PageCase{ "Toolbar_12", 3, "Server_Window_3" }, PageCase{ "Toolbar_", 3, "Server_Window_3" },
				 PageCase{ "Toolbar_2x", 3, "Server_Window_3" }, PageCase{ "Toolbar_10", 10, "Server_Window_10R" }, PageCase{ "Toolbar_2", 2, "Server_Window_2" } }) {
			SCOPED_TRACE(c.fAction);
			VQzDialog* before = ioWindow.GetPage();
			// Without an object, the action is known only by the variable name, "Moni_UIAction_"
			// followed by the action. Switching at once would destroy the form whose button is
			// still being handled.
			ioWindow.OnObjectCommand(before, nullptr, VString((std::string("Moni_UIAction_") + c.fAction).c_str()));
			EXPECT_EQ(ioWindow.GetPage(), before) << "the action waits for the button's event to end";
			(void)VTask::GetCurrent()->ExecuteMessages();
			EXPECT_EQ(ioWindow.GetPageNumber(), c.fPage);
			ASSERT_TRUE(ioWindow.GetPage());
			EXPECT_EQ(ioWindow.GetPage()->GetDialogRecord()->GetFormName().ToUTF8(), c.fForm);
			EXPECT_EQ(ioWindow.GetWindow(), window) << "the pages share one window";
		}
		// Bound only after the switches, since each of them puts another form in place of the
		// previous one.
		VQzDialog& page = *ioWindow.GetPage();

		VRefPtr<VQzServerUser> ann = Connect("ann", "a");
		VRefPtr<VQzServerUser> bob = Connect("bob", "b");
		VRefPtr<VQzServerUser> carl = Connect("carl", "c");
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		const std::vector<std::string> ids = Texts(page, "_Moni_US_User_ID");
		ASSERT_EQ(ids.size(), 3u);
		// ann and carl selected, carl hidden by the filter.
		SetFlags(page, "_Moni_Users_LB", { true, false, true });
		// With this text ann and bob are shown and carl is hidden. Of the selected rows 1 and 3
		// only ann's is left, so the ID text is the first ID and one space; bob is shown but not
		// selected.
		page.SetTextVariable("Moni_Users_SearchValue", VString("ann;bob"));
		ioWindow.HandleAction(VString("UserSearch"));
		EXPECT_EQ(ioWindow.GetSelectedIDsText("_Moni_Users_LB", "_Moni_US_User_ID", "_Moni_US_User_Hidden").ToUTF8(), ids[0] + " ");

		struct Case {
			const char* fAction;
			bool fOK;
			std::vector<std::string> fOperations;
			int fAsked;
		};
		page.SetTextVariable("Moni_R_Users_SendMessage", VString("closing at noon"));
		// A declined message is asked about but not sent. An unknown action does nothing at all.
		// VerifyRecords reaches the delegate although the answer would have been no, because it
		// does not ask.
		for (const Case& c : { Case{ "UsersMessage", false, {}, 1 }, Case{ "UsersMessage", true, { "message" }, 1 }, Case{ "UsersDeconnect", true, { "disconnect" }, 1 },
				 Case{ "NoSuchAction", true, {}, 0 }, Case{ "VerifyRecords", false, { "verify" }, 0 } }) {
			SCOPED_TRACE(c.fAction);
			fDelegate->fCalls.clear();
			int asked = 0;
			// Counts the question, then gives the case's answer. It is set anew in each round
			// because it refers to that round's counter and case.
			ioWindow.SetConfirmation([&](const VString&) { return ++asked, c.fOK; });
			ioWindow.HandleAction(VString(c.fAction));
			EXPECT_EQ(Operations(), c.fOperations);
			EXPECT_EQ(asked, c.fAsked);
			// OK is checked only after a question, since an action that asks nothing has no answer
			// to put there.
			if (asked) {
				EXPECT_EQ(page.GetDialogRecord()->GetLanguageContext()->IsOKSet(), c.fOK) << "the answer is the page's OK";
			}
			// VerifyRecords is left out because it works on the database and not on selected rows,
			// so there are no user IDs to compare. The message text is looked for only in the bag
			// of UsersMessage.
			if (!fDelegate->fCalls.empty() && fDelegate->fCalls[0].fBag && c.fAction != std::string("VerifyRecords")) {
				VString text;
				fDelegate->fCalls[0].fBag->GetString("IDs", text);
				EXPECT_EQ(text.ToUTF8(), ids[0] + " ");
				if (c.fAction == std::string("UsersMessage")) {
					fDelegate->fCalls[0].fBag->GetString("message", text);
					EXPECT_EQ(text.ToUTF8(), "closing at noon");
				}
			}
		}
		// Only hidden rows selected: nothing is asked or sent.
		SetFlags(page, "_Moni_Users_LB", { false, false, true });
		fDelegate->fCalls.clear();
		bool asked = false;
		// The assignment also returns true, so a question here would be answered yes and the
		// disconnection would be sent. The empty selection must therefore stop the action before
		// it asks.
		ioWindow.SetConfirmation([&](const VString&) { return asked = true; });
		ioWindow.HandleAction(VString("UsersDeconnect"));
		EXPECT_TRUE(fDelegate->fCalls.empty());
		EXPECT_FALSE(asked);
	});
}

TEST_F(MonitorWindow, ProcessActionsTakeTheSelectedShownRowsAndAKillWaitsForTheConfirmation)
{
	// On the overview page nobody watches the processes: the list holds the test's own.
	RunWithWindow(1, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VQzDialog& page = *ioWindow.GetPage();
		struct Case {
			const char* fAction;
			bool fOK;
			std::vector<std::string> fOperations;
			int fAsked;
		};
		// Processes: a pause of the selected, shown ones; a kill only once confirmed; "Show
		// users" of the selected processes' sessions, on page 2 with its search text.
		const sLONG8 next = ioMonitor.GetDataController()->GetVersion() + 1;
		// The three processes differ only in their sessions, so the checks below have to tell them
		// apart by ID. "-" is what a process without a session carries.
		for (const char* session : { "sales-1", "stock-2", "-" })
			ioMonitor.GetDataController()->GetProcessesArray()->AddObject(MakeProcess(6, "Worker", session).Get(), next);
		ioMonitor.GetDataController()->GetConsoleArray()->AddMessage(1, VString("tick"));
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		const std::vector<std::string> processIDs = Texts(page, "_Moni_PS_Process_ID");
		ASSERT_EQ(processIDs.size(), 3u);
		// The hidden column is written directly, without a search. Rows 1 and 2 are selected and
		// row 2 is hidden, which leaves row 1 as the only target.
		SetFlags(page, "_Moni_Process_LB", { true, true, false });
		SetFlags(page, "_Moni_PS_Process_Hidden", { false, true, false });
		// Pause and run go through although the prepared answer is no, because it is never asked
		// for. ProcessKill comes twice, so that both answers are seen.
		for (const Case& c : { Case{ "ProcessPause", false, { "pause" }, 0 }, Case{ "ProcessRun", false, { "run" }, 0 }, Case{ "ProcessKill", false, {}, 1 }, Case{ "ProcessKill", true, { "kill" }, 1 } }) {
			SCOPED_TRACE(c.fAction);
			fDelegate->fCalls.clear();
			std::vector<std::string> questions;
			// Keeps the question's text and not just a count, so that a kill asking with the wrong
			// words fails too.
			ioWindow.SetConfirmation([&](const VString& inQuestion) { return questions.push_back(inQuestion.ToUTF8()), c.fOK; });
			ioWindow.HandleAction(VString(c.fAction));
			ASSERT_EQ(Operations(), c.fOperations);
			EXPECT_EQ(questions, c.fAsked ? std::vector<std::string>{ "Abort the selected processes?" } : std::vector<std::string>{}) << "only a kill asks first";
			if (!fDelegate->fCalls.empty()) {
				VString text;
				fDelegate->fCalls[0].fBag->GetString("IDs", text);
				EXPECT_EQ(text.ToUTF8(), processIDs[0] + " ") << "the hidden selected row is left out";
			}
		}
		// The test does not clear the hidden flag of row 2, yet its session is still expected in
		// the search text. The ID lists of the earlier actions left that row out.
		SetFlags(page, "_Moni_Process_LB", { true, true, true });
		ioWindow.HandleAction(VString("ProcessUsers"));
		// HandleAction acts at once, so no message pass is needed before looking at the new page.
		// The reference named page belongs to the form of page 1 and must not be used from here
		// on.
		EXPECT_EQ(ioWindow.GetPageNumber(), 2);
		ASSERT_TRUE(ioWindow.GetPage());
		// Each session is followed by a semicolon, the separator of the search terms, so the text
		// also ends with one. The "-" of the third process is taken over like any other session.
		EXPECT_EQ(ioWindow.GetPage()->GetTextVariable("Moni_Users_SearchValue").ToUTF8(), "sales-1;stock-2;-;");
	});
}

// While grouping is on, a child is hidden whatever the search text says. Switching it off makes
// the child an ordinary row that the search decides about.
TEST_F(MonitorWindow, TheGroupBoxShowsAGroupsChildrenAsRowsOfTheirOwnOnlyWhileItIsOff)
{
	RunWithWindow(1, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VQzDialog& page = *ioWindow.GetPage();
		VObjectsArrayController_Processes* processes = ioMonitor.GetDataController()->GetProcessesArray();
		EXPECT_EQ(page.GetLongVariable("Moni_UIAction_ProcessMerge"), 1) << "the box shows the list's switch";
		const sLONG8 next = ioMonitor.GetDataController()->GetVersion() + 1;
		VRefPtr<VObjectController> root = MakeProcess(1, "Client", "sales-1");
		VRefPtr<VObjectController> twin = MakeProcess(8, "Engine", "sales-1");
		VRefPtr<VObjectController> alone = MakeProcess(6, "Worker", "-");
		for (VObjectController* process : { root.Get(), twin.Get(), alone.Get() })
			processes->AddObject(process, next);
		// The group consists of root, which is its own parent, and twin under it. The third
		// process gets no parent and so stays a row of its own in both states.
		root->SetParent(root.Get(), false);
		twin->SetParent(root.Get(), false);
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		// The flags are worked out anew with the parents in place, before the box is touched.
		ioWindow.ReapplyListFilter(VQzMonitorDialog::kListProcesses, true);
		const std::vector<std::string> names = Texts(page, "_Moni_PS_Process_Name");
		ASSERT_EQ(names, (std::vector<std::string>{ "Client", "Engine", "Worker" }));
		const std::vector<bool> merged{ false, true, false };
		EXPECT_EQ(Flags(page, "_Moni_PS_Process_Hidden"), merged) << "the engine task shows inside its client's row";

		page.SetTextVariable("Moni_Process_SearchValue", VString("Engine;Worker"));
		// With the box off, the search alone decides: Client matches no term, Engine and Worker
		// do. With it on, Engine is hidden as a child although it matches, and its match does not
		// bring back Client's row, so only Worker is left.
		for (const auto& [box, hidden] : { std::pair{ 0, std::vector<bool>{ true, false, false } }, std::pair{ 1, std::vector<bool>{ true, true, false } } }) {
			SCOPED_TRACE(box);
			// The action reads the box's variable, so the variable must be set first, as a click
			// on the box would do.
			page.SetLongVariable("Moni_UIAction_ProcessMerge", box);
			ioWindow.HandleAction(VString("ProcessMerge"));
			EXPECT_EQ(processes->GetGrouping(), box != 0);
			EXPECT_EQ(twin->IsGroupedChild(), box != 0);
			EXPECT_EQ(Flags(page, "_Moni_PS_Process_Hidden"), hidden) << "filtered again with the search text";
		}
	});
}

// The graph object belongs to the form of page 1. It goes with that page and is a new one when the
// page comes back, so its pointer must be fetched again after each switch.
TEST_F(MonitorWindow, TheMainGraphShowsTheChosenValuesHistoryOnTheOverviewOnly)
{
	RunWithWindow(1, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VFormObject_MonitorGraph* graph = ioWindow.GetMainGraph();
		ASSERT_TRUE(graph) << "page 1's graph area is a monitor graph";
		EXPECT_EQ(graph, dynamic_cast<VFormObject_MonitorGraph*>(ioWindow.GetPage()->FindFormObject("Moni_MainGraph")));
		EXPECT_EQ(graph->GetDrawingObject()->GetGraphKind(), VMonitorGraphDrawing::kGraphMain);
		EXPECT_FALSE(ioWindow.GetMultiGraph());
		// Each round adds a later moment to the data and lets the window feed the graph. Four
		// rounds leave room for a history of at least the two points asked for below.
		for (int tick = 0; tick < 4; ++tick) {
			Tick(ioMonitor);
			ioWindow.Refresh(false);
		}
		const VMonitorGraphDrawing::Curve* curve = graph->GetDrawingObject()->FindCurve(0);
		ASSERT_TRUE(curve) << "the processors value fed curve 0";
		EXPECT_GE(curve->fPoints.size(), 2u) << "its history";
		EXPECT_GT(curve->fDuration, 0u);
		EXPECT_EQ(curve->fMaximum, 100.0) << "the processors' share tops at 100";
		// Starts at 1 because each point is compared with the one before it. Two points with equal
		// times would fail as well, so each moment may occur only once.
		for (size_t n = 1; n < curve->fPoints.size(); ++n)
			EXPECT_LT(curve->fPoints[n - 1].fTime, curve->fPoints[n].fTime) << "oldest first";

		// Another page feeds no graph; the overview's comes back empty and fills again.
		ioWindow.SelectPage(2);
		EXPECT_FALSE(ioWindow.GetMainGraph());
		ioWindow.SelectPage(1);
		// Fetched anew, as the graph seen at the start went with the old form. Only a tick and a
		// refresh after the return give it a curve again.
		ASSERT_TRUE(ioWindow.GetMainGraph());
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		EXPECT_TRUE(ioWindow.GetMainGraph()->GetDrawingObject()->FindCurve(0));
	});
}

// A curve needs a row that is both selected and shown. Two real tasks are used because the
// processes page lists the server's own tasks, and a curve is fed by the activity of the task
// behind it.
TEST_F(MonitorWindow, TheMultiGraphHasACurveForEachSelectedShownProcessFedByItsActivity)
{
	// Two workers of the server: listed once the processes page watches them.
	std::vector<VRefPtr<VTask>> workers;
	// Counts the workers that have set their names. They use it by reference, so it must outlive
	// both, which the wait at the end of the test ensures.
	std::atomic<int> named{ 0 };
	for (const char* name : { "GraphA", "GraphB" })
		workers.push_back(test::StartTask(eTaskStylePreemptive, [name, &named](VTask* inSelf) {
			inSelf->SetName(VString(name));
			++named;
			while (!inSelf->IsDying())
				VTask::Sleep(5);
			return sLONG(0);
		}));
	// The rows are looked up by name below, so the window is opened only once both names are in
	// place.
	while (named.load() < 2)
		VTask::Sleep(1);
	RunWithWindow(3, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		VQzDialog& page = *ioWindow.GetPage();
		ASSERT_TRUE(ioWindow.GetMultiGraph()) << "page 3's graph area is a monitor graph";
		EXPECT_FALSE(ioWindow.GetMainGraph());
		VMonitorGraphDrawing* drawing = ioWindow.GetMultiGraph()->GetDrawingObject();
		EXPECT_EQ(drawing->GetGraphKind(), VMonitorGraphDrawing::kGraphMulti);
		Tick(ioMonitor);
		ioWindow.Refresh(false);
		const std::vector<std::string> names = Texts(page, "_Moni_PS_Process_Name");
		const std::vector<std::string> ids = Texts(page, "_Moni_PS_Process_ID");
		// An unknown name gives the number of rows, one past the last index. The two ASSERT_LT
		// checks stop the test then, before the index is used.
		const auto rowOf = [&](const char* inName) { return size_t(std::find(names.begin(), names.end(), inName) - names.begin()); };
		const size_t a = rowOf("GraphA"), b = rowOf("GraphB");
		ASSERT_LT(a, ids.size());
		ASSERT_LT(b, ids.size());
		// Sized to the whole list, as other tasks of the process may be listed beside the two
		// workers. Their rows stay unselected.
		std::vector<bool> selected(ids.size()), hidden(ids.size());
		selected[a] = selected[b] = true;
		hidden[b] = true;
		SetFlags(page, "_Moni_Process_LB", selected);
		SetFlags(page, "_Moni_PS_Process_Hidden", hidden);
		// SetFlags tells the window nothing, so the selection change is reported by hand. The
		// curves are checked after the message pass that follows it.
		ioWindow.OnSelectionChange(&page, page.FindFormObject("Moni_Process_LB"));
		VTask::GetCurrent()->ExecuteMessages();
		ASSERT_EQ(drawing->GetCurves().size(), 1u) << "a hidden row has no curve";
		const VMonitorGraphDrawing::Curve& curve = drawing->GetCurves()[0];
		EXPECT_EQ(std::to_string(curve.fID), ids[a]);
		const std::string label = curve.fLabel.ToUTF8();
		// Searching backwards from position 0 is a test for the prefix. The end " - GraphA" is 9
		// characters long, hence the 9 below; a process without a session must not leave a further
		// separator after its name.
		EXPECT_EQ(label.rfind("Type ", 0), 0u) << label;
		EXPECT_TRUE(label.size() > 9 && label.compare(label.size() - 9, 9, " - GraphA") == 0) << "the name, no empty session: " << label;

		// Its activity's history feeds it at the refreshes after.
		for (int tick = 0; tick < 3; ++tick) {
			Tick(ioMonitor);
			ioWindow.Refresh(false);
		}
		// The curves are fetched again after the refreshes rather than read through the earlier
		// reference, and there must still be just one.
		ASSERT_EQ(drawing->GetCurves().size(), 1u);
		EXPECT_FALSE(drawing->GetCurves()[0].fPoints.empty());
		EXPECT_EQ(drawing->GetCurves()[0].fMaximum, 100.0);
	});
	for (const VRefPtr<VTask>& worker : workers) {
		// Kill makes IsDying true and ends the worker's loop. The death is awaited because the
		// task still refers to this function's counter.
		worker->Kill();
		EXPECT_TRUE(worker->WaitForDeath(20000));
	}
}

// The delegate's fRunning says which maintenance action is under way. A request made meanwhile is
// refused with an alert and never becomes a recorded call.
TEST_F(MonitorWindow, ARefusedMaintenanceActionIsShownAndStartsNothing)
{
	std::vector<std::string> alerts;
	// The sink writes into a local vector, so the previous one must be put back before this
	// function returns.
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert.fText.ToUTF8()); });
	RunWithWindow(8, [&](VQzMonitorDialog& ioWindow, VQzMonitor&) {
		struct Case {
			sLONG fRunning;
			const char* fAction;
			std::vector<std::string> fOperations;
			const char* fAlert; // nullptr: none
		};
		// The alert names the action that is running, not the one asked for: CompactRecords during
		// a backup gives "A backup is running." With 0 nothing is running, so the backup starts
		// and no alert appears.
		for (const Case& c : { Case{ kActionBackupRecords, "CompactRecords", {}, "A backup is running." }, Case{ kActionCompactRecords, "VerifyRecords", {}, "A compaction is running." },
				 Case{ kActionVerifyRecords, "RestartServer", {}, "A verification is running." }, Case{ 0, "BackupRecords", { "backup" }, nullptr } }) {
			SCOPED_TRACE(c.fAction);
			alerts.clear();
			fDelegate->fCalls.clear();
			fDelegate->fRunning = c.fRunning;
			ioWindow.HandleAction(VString(c.fAction));
			EXPECT_EQ(Operations(), c.fOperations);
			EXPECT_EQ(alerts, c.fAlert ? std::vector<std::string>{ c.fAlert } : std::vector<std::string>{});
		}
		fDelegate->fRunning = 0;
	});
	SetAlertSink(previous);
}

// Compaction and restart ask their own question, which returns options as well as an answer. The
// options the user gave must reach the delegate in the bag of the call.
TEST_F(MonitorWindow, CompactionAndRestartRunWithTheServerQuitDialogsOptionsOnceAccepted)
{
	std::vector<std::string> alerts;
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert.fText.ToUTF8()); });
	RunWithWindow(8, [&](VQzMonitorDialog& ioWindow, VQzMonitor&) {
		struct Case {
			const char* fAction;
			sLONG fRunning;
			bool fAccept;
			// False gives an answer without filling the options bag. A yes with an empty bag
			// starts nothing, so acceptance alone is not enough.
			bool fWithOptions;
			const char* fQuestion; // nullptr: not asked
			std::vector<std::string> fOperations;
		};
		const char* compact = "The clients will be disconnected, the data file compacted and the server restarted on the compacted copy.";
		const char* restart = "The clients will be disconnected and the server restarted.";
		// The first two cases accept and start. The third declines with options and the fourth
		// accepts without any, and neither starts. In the last a verification is running: the
		// alert comes before any question, so nothing is asked.
		for (const Case& c : { Case{ "CompactRecords", 0, true, true, compact, { "compact" } }, Case{ "RestartServer", 0, true, true, restart, { "restart" } },
				 Case{ "CompactRecords", 0, false, true, compact, {} }, Case{ "RestartServer", 0, true, false, restart, {} },
				 Case{ "CompactRecords", kActionVerifyRecords, true, true, nullptr, {} } }) {
			SCOPED_TRACE(std::string(c.fAction) + (c.fAccept ? " accepted" : " declined"));
			fDelegate->fCalls.clear();
			fDelegate->fRunning = c.fRunning;
			alerts.clear();
			std::vector<std::string> asked;
			// Records the message and fills the bag the window passed in. Whatever is put there is
			// what the delegate should receive.
			ioWindow.SetShutdownQuestion([&](const VString& inMessage, VValueBag& outOptions) {
				asked.push_back(inMessage.ToUTF8());
				if (c.fWithOptions) {
					outOptions.SetString("message", VString("back at noon"));
					outOptions.SetLong("timeout", 120);
				}
				return c.fAccept;
			});
			ioWindow.HandleAction(VString(c.fAction));
			EXPECT_EQ(asked, c.fQuestion ? std::vector<std::string>{ c.fQuestion } : std::vector<std::string>{});
			ASSERT_EQ(Operations(), c.fOperations);
			EXPECT_EQ(alerts, c.fRunning ? std::vector<std::string>{ "A verification is running." } : std::vector<std::string>{});
			// Only the accepted cases have a call to look into. Both options must be present, then
			// equal to the values set in the question: "back at noon" and 120.
			if (!fDelegate->fCalls.empty()) {
				ASSERT_TRUE(fDelegate->fCalls[0].fBag);
				VString message;
				sLONG timeout = 0;
				EXPECT_TRUE(fDelegate->fCalls[0].fBag->GetString("message", message) && fDelegate->fCalls[0].fBag->GetLong("timeout", timeout));
				EXPECT_EQ(message.ToUTF8(), "back at noon");
				EXPECT_EQ(timeout, 120);
			}
		}
		fDelegate->fRunning = 0;
	});
	SetAlertSink(previous);
}

// Stopping the monitor does not take the window down by itself: the window notices at its next
// Idle and then ends on its own.
TEST_F(MonitorWindow, TheMonitorsStopClosesTheWindowAtItsNextIdleStep)
{
	RunWithWindow(3, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		// The window ends inside this body, so the helper never gets to take the reference. It is
		// stored now for the helper's check that the toolkit window is closed.
		fHostReference = GetWindowReference(ioWindow.GetWindow());
		ASSERT_NE(fHostReference, 0);
		ioWindow.Idle();
		ASSERT_EQ(VQzMonitorDialog::Get(), &ioWindow) << "a running monitor keeps it";
		// After the Idle that follows, ioWindow no longer exists and must not be touched. The
		// helper compares the current window with its pointer and so skips its own close.
		EXPECT_TRUE(ioMonitor.Stop());
		ioWindow.Idle();
	});
}

namespace {

// A server whose request logger keeps its files in a folder of the test's.
class LoggingServer final : public IMonitorServer {
public:
	explicit LoggingServer(const std::string& inLogs) : fLogger(inLogs) {}
	sLONG GetPort() const override { return 4242; }
	bool IsPublishing() const override { return true; }
	void StartPublishing() override {}
	void StopPublishing() override {}
	bool SendUserMessage(const VUUID&, const VValueBag&) override { return false; }
	bool IsUserConnected(const VUUID&) const override { return false; }
	void DisconnectUser(const VUUID&) override {}
	bool IsTaskAwaitingResume(sLONG) const override { return false; }
	void RequestRestart(const std::optional<VString>&, std::optional<sLONG>, std::function<std::string()>) override {}
	bool IsShuttingDown() const override { return false; }
	bool IsRequestLogging() const override { return false; }
	void SetRequestLogging(bool) override {}
	sLONG8 GetRequestLogMilliseconds() const override { return 0; }
	// The tests switch the logger off through fWithLogger to get the null answer of a database
	// without one. The method is const yet hands out a changeable logger, which is why fLogger is
	// mutable.
	VRequestLogger* GetRequestLogger() const override { return fWithLogger ? &fLogger : nullptr; }

	mutable VRequestLogger fLogger;
	bool fWithLogger = true;
};

} // namespace

// A script named xdg-open is put first on the PATH, so that opening a folder leaves a trace in a
// file instead of starting a file manager.
TEST_F(MonitorWindow, FetchedRequestLogsShowTheirFolderInTheFileManager)
{
	// The desktop's opener records what it was asked to open.
	qztest::TempFolder folder{ "qz-monitor-reveal" };
	const std::string record = folder.Path("opened");
	const std::string opener = folder.Path("bin/xdg-open");
	std::filesystem::create_directories(folder.Path("bin"));
	// The script appends each of its arguments to the record on a line of its own, so opening one
	// folder leaves its path and a newline. The unnamed stream closes at the end of this
	// statement, before the script can be run.
	std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record << "'\n";
	std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
	// Kept to be restored at the end, since the environment belongs to the whole test process. A
	// missing PATH is taken as an empty text because getenv returns null for it.
	const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
	::setenv("PATH", (folder.Path("bin") + ":" + savedPath).c_str(), 1);
	// The opener runs as a process of its own, so its record may come late. An expected one is
	// awaited for up to 500 steps of 10 ms, 5 seconds; where none is expected, 30 steps, 300 ms,
	// are enough to notice one. Reading also removes the record, so each call sees only what was
	// opened since the last.
	auto opened = [&](bool inExpected) {
		for (int i = 0; i < (inExpected ? 500 : 30) && !std::filesystem::exists(record); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		// When nothing was opened there is no file, the stream reads nothing and the result is an
		// empty text.
		std::ifstream in(record);
		std::stringstream text;
		text << in.rdbuf();
		std::filesystem::remove(record);
		return text.str();
	};

	// Declared outside the body so that it outlives the window. The folder it names is not created
	// yet, which the first fetch relies on.
	LoggingServer server(folder.Path("Logs"));
	RunWithWindow(10, [&](VQzMonitorDialog& ioWindow, VQzMonitor& ioMonitor) {
		ioMonitor.SetServer(&server);
		// The fetch is followed by a message pass, so work the action has left to the task's
		// messages is done before the record is read.
		auto fetch = [&] {
			ioWindow.HandleAction(VString("GetRequestLog"));
			VTask::GetCurrent()->ExecuteMessages();
		};
		// No logs folder yet: nothing opens.
		fetch();
		// The request reaches the delegate even without a folder. Only the opening depends on the
		// folder being there.
		EXPECT_EQ(Operations(), std::vector<std::string>{ "getrequestlog" });
		EXPECT_EQ(opened(false), "");

		std::filesystem::create_directories(folder.Path("Logs"));
		fetch();
		EXPECT_EQ(opened(true), folder.Path("Logs") + "\n");

		// A database without a request logger has no folder to show.
		server.fWithLogger = false;
		// The Logs folder still exists at this point, so the missing logger alone keeps it from
		// being opened.
		fetch();
		EXPECT_EQ(opened(false), "");
		// The monitor holds a plain pointer to this local server, so it is taken back before the
		// server goes out of scope.
		ioMonitor.SetServer(nullptr);
	});
	::setenv("PATH", savedPath.c_str(), 1);
}

// These helpers work from their arguments alone, so the test needs no window, monitor or dialog
// process.
TEST(MonitorWindowTexts, ErrorsGraphTimingAndSearchTerms)
{
	struct ErrorCase {
		sLONG8 fError;
		const char* fText;
	};
	// Known errors have a sentence of their own. For others the number is shown with its sign,
	// followed by the component as four letters in brackets; component 0 has no letters and gets
	// no brackets. Error 0 gives an empty text.
	for (const ErrorCase& c : { ErrorCase{ 0, "" }, ErrorCase{ kMonitorErrVerifyRunning, "A verification is running." }, ErrorCase{ kMonitorErrRestartRunning, "The server is restarting." },
			 ErrorCase{ MakeMonitorResult(kCOMPONENT_MONITOR, 9), "The server answered error 9 (MONI)." },
			 ErrorCase{ MakeMonitorResult(MakeOsType("qzdb"), -9999), "The server answered error -9999 (qzdb)." }, ErrorCase{ MakeMonitorResult(0, 12), "The server answered error 12." } })
		EXPECT_EQ(MonitorErrorText(c.fError).ToUTF8(), c.fText) << c.fError;

	struct TimingCase {
		sLONG fSeconds, fWidth;
		MonitorGraphTiming fTiming;
	};
	// The length is the seconds in milliseconds but at least 60000, so 30 becomes 60000. The
	// period is the length divided by the width but at least 1000: 600000 / 300 = 2000, while
	// 600000 / 1000 = 600 is raised to 1000. A width of 0 also gives 1000, and a length of -1 is
	// passed through unchanged.
	for (const TimingCase& c : { TimingCase{ 30, 300, { 60000, 1000 } }, TimingCase{ 600, 300, { 600000, 2000 } }, TimingCase{ 600, 1000, { 600000, 1000 } },
			 TimingCase{ 600, 0, { 600000, 1000 } }, TimingCase{ -1, 300, { -1, 1000 } }, TimingCase{ 3600, 1200, { 3600000, 3000 } } }) {
		const MonitorGraphTiming timing = ComputeGraphTiming(c.fSeconds, c.fWidth);
		EXPECT_EQ(timing.fLength, c.fTiming.fLength) << c.fSeconds << " on " << c.fWidth;
		EXPECT_EQ(timing.fPeriod, c.fTiming.fPeriod) << c.fSeconds << " on " << c.fWidth;
	}

	auto terms = [](const char* inText) {
		std::vector<std::string> out;
		for (const VString& term : SplitSearchTerms(VString(inText)))
			out.push_back(term.ToUTF8());
		return out;
	};
	// Terms are cut at semicolons and lose the spaces around them, and those left empty are
	// dropped, so a stray separator never becomes a term that would match every row. Spaces inside
	// a term stay: "a b" is one term.
	EXPECT_EQ(terms("Orders;  ; Sales"), (std::vector<std::string>{ "Orders", "Sales" }));
	EXPECT_EQ(terms(" ;; "), std::vector<std::string>{});
	EXPECT_EQ(terms("a b;c"), (std::vector<std::string>{ "a b", "c" }));
	EXPECT_EQ(terms(";x;"), std::vector<std::string>{ "x" });
}
