/*
 * Runs the server administration window as one host window in which ten forms take turns as pages,
 * with this object as the delegate of the page shown. SelectPage opens the first page or swaps
 * pages inside the host window, then renews the monitor watches, graphs and row filters the new
 * page needs. Page controls come back through the delegate calls: action buttons feed a signal,
 * search fields filter a list. The monitor's signals report its stop and its logs, and the owner
 * task must call Idle regularly, since that is where refreshes happen and a stopped monitor closes
 * the window. Closing a page deletes the object, except while fSwitching marks a page swap.
 */
#include "monitor/window/VQzMonitorDialog.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/context/FormWindowServices.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "language/datasources/VDataSource.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_MonitorGraph.h"
#include "language/context/VDBLanguageContext.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/VQzMonitor.h"
#include "network/requestlog/VRequestLogger.h"
#include "resources/MacGeometry.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VUUID.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <utility>
#include <cstdlib>

using namespace ulmo;

namespace {

// The window built last, or null. The destructor clears it only when it still points to the object
// being deleted.
VQzMonitorDialog* sWindow = nullptr;

// Indexed by page number minus one: page 1 is Server_Window_1 and page 10 is Server_Window_10R.
constexpr const char* kPageForms[VQzMonitorDialog::kPageCount] = { "Server_Window_1", "Server_Window_2", "Server_Window_3", "Server_Window_4", "Server_Window_5",
	"Server_Window_6", "Server_Window_7", "Server_Window_8", "Server_Window_9", "Server_Window_10R" };
constexpr const char* kActionPrefix = "Moni_UIAction_";
constexpr const char* kSearchSuffix = "_SearchValue";
constexpr uLONG kIdleTicks = 60;
// Milliseconds, like the period below: the shortest history is one minute and the shortest
// sampling step one second.
constexpr sLONG kMinimumGraphLength = 60000;
constexpr sLONG kMinimumGraphPeriod = 1000;
constexpr int16_t kWindowWidth = 1020;
constexpr int16_t kWindowHeight = 660;
constexpr int16_t kHostWindowKind = 8;
constexpr uint32_t kHostWindowFlags = 0x2;

bool EndsWith(const VString& inText, const char* inSuffix)
{
	const std::string text = inText.ToUTF8(), suffix = inSuffix;
	return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWith(const VString& inText, const char* inPrefix) { return inText.ToUTF8().rfind(inPrefix, 0) == 0; }

} // namespace

// Turns a time span in seconds and a graph width into a history length and a sampling period in
// milliseconds, about one sample per unit of width. 3600 seconds over a width of 600 give 3600000
// and 6000. 300 seconds over 500 would give a period of 600, which is raised to 1000.
MonitorGraphTiming ComputeGraphTiming(sLONG inSeconds, sLONG inWidth)
{
	// -1 passes through as a length of -1 and takes the shortest period; other values below 60,
	// such as 30, become 60000.
	const sLONG length = inSeconds == -1 ? -1 : inSeconds < 60 ? kMinimumGraphLength
															   : inSeconds * 1000;
	// A graph of no width takes the shortest period instead of dividing by zero.
	sLONG period = inWidth > 0 && length > 0 ? length / inWidth : kMinimumGraphPeriod;
	if (period < kMinimumGraphPeriod)
		period = kMinimumGraphPeriod;
	return { length, period };
}

// Takes over the caller's reference to the monitor: it is not retained here, yet
// ReleaseMonitorReference releases it. Without a monitor no owner task is recorded, so
// IsOnOwnerTask stays false and Show opens nothing.
VQzMonitorDialog::VQzMonitorDialog(VQzMonitor* inMonitor)
	: fMonitor(inMonitor)
{
	if (fMonitor) {
		fOwnerTask = VRefPtr<VTask>(VTask::GetCurrent());
		ConnectMonitor();
	}
	sWindow = this;
}

VQzMonitorDialog::~VQzMonitorDialog()
{
	if (IsOnOwnerTask())
		DisconnectMonitor();
	fActionSignal.Disconnect(this);
	fProcessSelectionSignal.Disconnect(this);
	if (fPage) {
		// The page may outlive this reference, so it must forget its delegate first; otherwise its
		// closing calls would reach an object being destroyed.
		fPage->DetachDelegate();
		fPage = nullptr;
	}
	ReleaseMonitorReference();
	CloseHostWindow();
	if (sWindow == this)
		sWindow = nullptr;
}

VQzMonitorDialog* VQzMonitorDialog::Get() { return sWindow; }

// Handlers are connected for the owner task, the one that built the window, because they touch the
// page and the monitor reference.
void VQzMonitorDialog::ConnectMonitor()
{
	VTask* owner = fOwnerTask.Get();
	fMonitor->GetStopSignal().Connect(this, owner, [this] { OnMonitorStopped(); });
	fMonitor->GetMaintenanceLogPathSignal().Connect(this, owner, [this](VString inPath) { OnMaintenanceLogPath(inPath); });
	fMonitor->GetRequestLogSignal().Connect(this, owner, [this] { OnRequestLogReceived(); });
	fConnected = true;
}

// Can be called repeatedly: fConnected turns later calls into no-ops, as when the destructor
// disconnects and ReleaseMonitorReference then does so again.
void VQzMonitorDialog::DisconnectMonitor()
{
	if (fConnected && fMonitor) {
		fMonitor->GetStopSignal().Disconnect(this);
		fMonitor->GetMaintenanceLogPathSignal().Disconnect(this);
		fMonitor->GetRequestLogSignal().Disconnect(this);
	}
	fConnected = false;
}

// Signals are disconnected while the monitor is still held. The null left in fMonitor is also what
// tells Idle to close the window, and it makes GetDataController return null from then on.
void VQzMonitorDialog::ReleaseMonitorReference()
{
	if (fMonitor) {
		DisconnectMonitor();
		fMonitor->Release();
		fMonitor = nullptr;
	}
}

bool VQzMonitorDialog::IsOnOwnerTask() const { return fOwnerTask && fOwnerTask.Get() == VTask::GetCurrent(); }

VQzServerDataController* VQzMonitorDialog::GetDataController() const { return fMonitor ? fMonitor->GetDataController() : nullptr; }

DialQzRec* VQzMonitorDialog::Record() const { return fPage ? fPage->GetDialogRecord() : nullptr; }

void VQzMonitorDialog::OnMonitorStopped()
{
	CancelPage();
	ReleaseMonitorReference();
}

void VQzMonitorDialog::OnMaintenanceLogPath(const VString& inPath)
{
	if (!CanWrite())
		return;
	fPage->SetBoolVariable("Moni_X_MNTCE_LogPath_U", true);
	fPage->SetTextVariable("Moni_C_MNTCE_LogPath", inPath);
}

// Reveals the request log's folder; without a monitor, database, server or logger nothing happens.
void VQzMonitorDialog::OnRequestLogReceived()
{
	IMonitorServer* server = fMonitor && fMonitor->GetDatabase() ? fMonitor->GetServer() : nullptr;
	if (VRequestLogger* logger = server ? server->GetRequestLogger() : nullptr)
		(void)logger->RevealLogsFolder();
}

// --- Dialog delegate

void VQzMonitorDialog::OnDialogShown(VQzDialog* inDialog)
{
	// Connected anew for each page shown and disconnected in OnDialogClosing, so an action is not
	// handled twice after a page switch.
	fActionSignal.Connect(this, VTask::GetCurrent(), [this](VString inAction) { HandleAction(inAction); });
	fProcessSelectionSignal.Connect(this, VTask::GetCurrent(), [this](const void*) { OnProcessSelectionChanged(); });
	VString title;
	if (!LocalizeXliffKeyC("WinTitle_QzServerAdministration", title) || title.IsEmpty())
		title = VString("Server Administration");
	// A database named Sales gives "Sales - Server Administration" when the fallback title is in
	// use; an unnamed one leaves the title alone.
	if (VQzDatabase* database = fMonitor ? fMonitor->GetDatabase() : nullptr) {
		VString name;
		database->GetName(name);
		if (!name.IsEmpty())
			title = VString((name.ToUTF8() + " - " + title.ToUTF8()).c_str());
	}
	inDialog->SetTitle(title);
}

void VQzMonitorDialog::OnDialogClosing(VQzDialog*)
{
	fShown = false;
	fActionSignal.Disconnect(this);
	fProcessSelectionSignal.Disconnect(this);
	// The graph pointers are plain pointers to objects of the closing page's form, so they must
	// not survive it.
	fMainGraph = nullptr;
	fMultiGraph = nullptr;
	// During a switch SelectPage has already moved the old page out of fPage and handles the rest
	// itself.
	if (fSwitching == 0) {
		fSeenVersion = 0;
		fPage = nullptr;
	}
}

void VQzMonitorDialog::OnDialogDestroyed(VQzDialog*)
{
	// Switching pages destroys the old page as well; the window must live on to receive the next
	// one.
	if (fSwitching != 0)
		return;
	if (fMonitor) {
		// Balances the AddClient of OpenFirstPage. It is skipped if the monitor already stopped
		// and its reference was dropped.
		fMonitor->RemoveClient(VUUID());
		if (fMonitor->IsRemote())
			fMonitor->SetStopped();
	}
	// Nothing may use the window once this call returns.
	delete this;
}

void VQzMonitorDialog::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// Only the release of the button counts, so a press and release give one command.
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VQzMonitorDialog::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VQzMonitorDialog::OnSelectionChange(VQzDialog*, VFormObject* inObject)
{
	if (inObject && inObject->GetName().ToUTF8() == "Moni_Process_LB") {
		// Stored before the signal is raised, so that its handler finds the new selection.
		fSelectedProcessIDs = GetSelectedIDs("_Moni_Process_LB", "_Moni_PS_Process_ID", "_Moni_PS_Process_Hidden");
		TriggerProcessSelectionChanged(nullptr);
	}
}

// Routes by object name. "Moni_UIAction_ProcessMerge" triggers the action "ProcessMerge";
// "Moni_Users_SearchValue" filters the users list with the field's text. Names fitting neither
// pattern are ignored, so renaming a form object can silently cut its function.
void VQzMonitorDialog::OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const VString& inObjectName)
{
	if (StartsWith(inObjectName, kActionPrefix)) {
		const std::string name = inObjectName.ToUTF8().substr(std::char_traits<char>::length(kActionPrefix));
		fActionSignal.Trigger(VString(name.c_str()));
		return;
	}
	// The search field's variable has the field's name.
	if (!EndsWith(inObjectName, kSearchSuffix))
		return;
	const sLONG list = StartsWith(inObjectName, "Moni_Users") ? kListUsers : StartsWith(inObjectName, "Moni_Process") ? kListProcesses
		: StartsWith(inObjectName, "Moni_Console")                                                                    ? kListConsole
																													  : kListNone;
	if (list != kListNone && inDialog)
		ApplyListFilter(inDialog->GetTextVariable(inObjectName.ToUTF8().c_str()), list, false);
}

// --- Pages

void VQzMonitorDialog::SetPageContext(VDBLanguageContext* inContext) { fContext = VRefPtr<VDBLanguageContext>(inContext); }

// Returns null for a page outside 1 to kPageCount. Given a context, the form opens in it and
// shares its variables, which is how choices carry over from page to page.
VQzDialog* VQzMonitorDialog::OpenMonitorPage(sLONG inPage, VDBLanguageContext* inContext)
{
	if (inPage < 1 || inPage > kPageCount)
		return nullptr;
	const VString form(kPageForms[inPage - 1]);
	if (inContext)
		return OpenInternalDialogInContext(inContext, form, this, false);
	return OpenInternalDialog(VQzDatabase_dialqz::Get(), form, this, false);
}

// Runs for the first page only; later pages reuse its context. Most defaults are set only where
// the variable is not yet defined, so a context that already holds the user's choices keeps them.
void VQzMonitorDialog::SetContextVariables()
{
	fPage->SetBoolVariable("Moni_Inited", false);
	// Every kind of process and every console source shown until the user chooses.
	for (const char* option : { "Moni_UIAction_ProcessSearch11", "Moni_UIAction_ProcessSearch12", "Moni_UIAction_ProcessSearch13", "Moni_UIAction_ConsoleSearch1" })
		if (!IsDialogVariableDefined(Record(), option))
			fPage->SetLongVariable(option, 1);
	// The grouping box shows the processes list's switch.
	if (VQzServerDataController* data = GetDataController(); data && data->GetProcessesArray() && !IsDialogVariableDefined(Record(), "Moni_UIAction_ProcessMerge"))
		fPage->SetLongVariable("Moni_UIAction_ProcessMerge", data->GetProcessesArray()->GetGrouping() ? 1 : 0);
	// The main graph's choices, kept across the pages of one context.
	if (!IsDialogArray(Record(), "Moni_R_SetDisplay"))
		FillDialogTextArray(Record(), "Moni_R_SetDisplay", { VString("Processors"), VString("Network"), VString("Memory"), VString("Virtual memory"), VString("Cache memory") });
	if (fMonitor && fMonitor->GetDatabase()) {
		fPage->SetBoolVariable("Moni_C_Context_Remote", fMonitor->IsRemote());
		fPage->SetBoolVariable("Moni_C_Context_Local", !fMonitor->IsRemote());
	}
}

VWindow* VQzMonitorDialog::CreateHostWindow(VDBLanguageContext* inContext)
{
	// Centred on the first screen.
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	const VRect screen = screens.empty() ? VRect::FromSize(0, 0, kWindowWidth, kWindowHeight) : screens.front();
	// On a 1920 by 1080 screen at the origin the window gets left 450 and top 210. On a screen
	// smaller than the window, max keeps the offset at zero, so the top left corner stays visible.
	const auto left = int16_t(screen.fLeft + std::max<Real>(0, (screen.GetWidth() - kWindowWidth) / 2));
	const auto top = int16_t(screen.fTop + std::max<Real>(0, (screen.GetHeight() - kWindowHeight) / 2));
	const MacRect rect{ top, left, int16_t(top + kWindowHeight), int16_t(left + kWindowWidth) };
	const sLONG reference = FormWindowOpenerSlot().Get().OpenLanguageWindow(inContext, rect, kHostWindowKind, 1, false, kHostWindowFlags, VString(), VString());
	VWindow* window = reference != 0 ? GetWindowByReference(reference) : nullptr;
	VWindowStack* stack = inContext ? inContext->GetWindowStack() : nullptr;
	if (window && stack) {
		fHostContext = VRefPtr<VDBLanguageContext>(inContext);
		fHostReference = reference;
		// The stack's count with the new window on it. If it was the third window, the level is 3
		// and CloseHostWindow closes down to 2.
		fHostLevel = stack->GetCount();
	}
	return window;
}

void VQzMonitorDialog::CloseHostWindow()
{
	VWindowStack* stack = fHostContext ? fHostContext->GetWindowStack() : nullptr;
	VWindow* window = fHostReference != 0 ? GetWindowByReference(fHostReference) : nullptr;
	// The window may already have left the stack, and then closing by level would hit other
	// windows.
	if (stack && window && stack->Contains(window) && fHostLevel > 0)
		stack->CloseWindowsDownTo(fHostLevel - 1, true);
	// Forgetting the window makes a second call, such as the destructor's, do nothing.
	fHostContext = nullptr;
	fHostReference = 0;
}

// Opens the first page, swaps to another, or, for the page already shown, only sets it up again.
// Numbers out of range are ignored.
void VQzMonitorDialog::SelectPage(sLONG inPage)
{
	if (inPage < 1 || inPage > kPageCount)
		return;
	// 0 stands for no page, so the first page always counts as a change below.
	const sLONG oldPage = fPage ? fPageNumber : 0;
	if (!fPage) {
		// Every page is hosted by one window, which outlives the pages' switches.
		VRefPtr<VQzDialog> page(OpenMonitorPage(inPage, fContext.Get()), false);
		DialQzRec* record = page ? page->GetDialogRecord() : nullptr;
		VWindow* host = record ? CreateHostWindow(record->GetLanguageContext()) : nullptr;
		if (!host)
			return;
		fPage = page;
		SetContextVariables();
		if (!fPage->OpenInWindow(host) || !StartDialogInLoop(*fPage)) {
			fPage = nullptr;
			CloseHostWindow();
			return;
		}
		fPageNumber = inPage;
		fShown = true;
	} else if (inPage != fPageNumber) {
		fShown = false;
		VWindow* window = fPage->GetWindow();
		// Raised before the old page ends, because OnDialogDestroyed would otherwise delete this
		// window in the middle of the switch.
		++fSwitching;
		// Held here so that the context and its variables survive the old page's release and can
		// serve the new one.
		VRefPtr<VDBLanguageContext> context(Record() ? Record()->GetLanguageContext() : nullptr);
		VRefPtr<VQzDialog> old = std::exchange(fPage, VRefPtr<VQzDialog>());
		EndDialogInLoop(*old, true);
		old = nullptr;
		VRefPtr<VQzDialog> page(OpenMonitorPage(inPage, context.Get()), false);
		if (page && window && page->OpenInWindow(window) && StartDialogInLoop(*page)) {
			fPage = page;
			fPageNumber = inPage;
			fShown = true;
		}
		--fSwitching;
	}
	fTaskCount = 0;
	if (oldPage != inPage)
		StartWatchingPage(oldPage);
	if (fPage)
		SetUpPage();
}

// Keeps the monitor watching only what the page needs: users for page 2, processes for page 3.
// Going from 2 to 3 stops the first watch and starts the second; going from 3 to 5 just stops one.
void VQzMonitorDialog::StartWatchingPage(sLONG inOldPage)
{
	if (!fMonitor)
		return;
	const VUUID own;
	if (inOldPage == 2)
		fMonitor->StopWatching(own, VQzMonitor::kWatchUsers);
	else if (inOldPage == 3)
		fMonitor->StopWatching(own, VQzMonitor::kWatchProcesses);
	if (fPageNumber != 2 && fPageNumber != 3)
		return;
	fMonitor->StartWatching(own, fPageNumber == 2 ? VQzMonitor::kWatchUsers : VQzMonitor::kWatchProcesses);
	fMonitor->RequestRefresh(!fMonitor->IsMonitorTask());
	// Fills the list at once instead of leaving it until Idle's next refresh, then applies the
	// filter to the new rows.
	if (IsOnOwnerTask()) {
		Refresh(true);
		ReapplyListFilter(fPageNumber, true);
	}
}

void VQzMonitorDialog::SetUpPageGraph(sLONG inPage)
{
	// Cleared first, so pages without a graph, or whose form lacks the object, leave both pointers
	// null.
	fMainGraph = nullptr;
	fMultiGraph = nullptr;
	if (!fPage || (inPage != 1 && inPage != 3))
		return;
	auto* graph = dynamic_cast<VFormObject_MonitorGraph*>(fPage->FindFormObject(inPage == 1 ? "Moni_MainGraph" : "Moni_MultiGraph"));
	if (!graph)
		return;
	graph->SetGraphKind(inPage == 1 ? VMonitorGraphDrawing::kGraphMain : VMonitorGraphDrawing::kGraphMulti);
	(inPage == 1 ? fMainGraph : fMultiGraph) = graph;
}

void VQzMonitorDialog::SetUpPage()
{
	SetUpPageGraph(fPageNumber);
	switch (fPageNumber) {
		case 1:
			if (VQzServerDataController* data = GetDataController())
				data->RequestValueRefresh(fGraphValueKind);
			// Makes the next RedrawMainGraphIfNeeded draw the axis of the new page's graph.
			fGraphLengthChanged = true;
			break;
		case 2:
			HideRowsOf("Moni_Users_LB", "_Moni_US_User_Hidden");
			fPage->MarkVariablesChanged();
			break;
		case 3:
			HideRowsOf("Moni_Process_LB", "_Moni_PS_Process_Hidden");
			fPage->MarkVariablesChanged();
			// Raised without a click so that what depends on the selection is brought up to date
			// when the page appears.
			TriggerProcessSelectionChanged(nullptr);
			break;
		case 4:
			HideRowsOf("Moni_Console_LB", "_Moni_CO_Console_Hidden");
			fPage->MarkVariablesChanged();
			break;
		default: break;
	}
}

// Ties a list box to a boolean array, one of the page's process variables, that says which rows to
// hide. Nothing happens if the form has no such list.
void VQzMonitorDialog::HideRowsOf(const char* inListBox, const char* inHidden)
{
	auto* list = dynamic_cast<VFormGrid_Array*>(fPage->FindFormObject(inListBox));
	if (!list)
		return;
	// The list's filters write the array; it is made now when the list has no row yet.
	if (!IsDialogArray(Record(), inHidden))
		MakeDialogBooleanArray(Record(), inHidden);
	VDataSource* hidden = list->MakeVariableSource(kGridProcessScope, VString(inHidden));
	list->SetHiddenRows(hidden);
	// Gives up the reference that MakeVariableSource returned, once the list has been handed the
	// source.
	ReleaseRefCountable(&hidden);
}

void VQzMonitorDialog::TriggerProcessSelectionChanged(const void* inLink) { fProcessSelectionSignal.Trigger(inLink); }

void VQzMonitorDialog::RedrawMainGraphIfNeeded()
{
	// Without a graph the flag stays set, so the redraw waits until there is one.
	if (!fGraphLengthChanged || !fMainGraph)
		return;
	fMainGraph->GetDrawingObject()->Redraw(VMonitorGraphDrawing::kRedrawAxis);
	fGraphLengthChanged = false;
}

// Returns whether the call came from the owner task, not whether a page opened; callers must check
// GetPage as well. Another task can only bring an existing page to the front.
bool VQzMonitorDialog::Show(bool inBringToFront)
{
	const bool owner = IsOnOwnerTask();
	if (owner) {
		if (fPage)
			fPage->Show();
		else
			OpenFirstPage();
	}
	if (inBringToFront && fPage)
		fPage->BringToFront();
	return owner;
}

void VQzMonitorDialog::OpenFirstPage()
{
	if (fMonitor)
		fMonitor->AddClient(VUUID());
	SelectPage(1);
}

// Only cancels the page's run; the window itself is closed later by Idle.
void VQzMonitorDialog::CancelPage()
{
	if (fPage)
		fPage->Cancel();
}

// The object may be deleted on return, so callers must fetch the window again through Get. With no
// page there is no dialog whose end could trigger the deletion, so it is done directly.
void VQzMonitorDialog::CloseWindow()
{
	if (!fPage) {
		delete this;
		return;
	}
	// Held until the close is over: the page's last release deletes this window.
	VRefPtr<VQzDialog> page(fPage);
	EndDialogInLoop(*page, false);
}

VWindow* VQzMonitorDialog::GetWindow() const { return fPage ? fPage->GetWindow() : nullptr; }

void VQzMonitorDialog::Idle()
{
	if (!IsOnOwnerTask())
		return;
	// The monitor stopped (its server went away), or the page's run ended (its close box):
	// the window ends here, outside the signal and the run.
	if (!fMonitor || (fPage && !IsDialogRunningInLoop(*fPage))) {
		// Return at once: the members may no longer exist.
		CloseWindow();
		return;
	}
	const uLONG now = VSystem::GetCurrentTicks();
	// The absolute difference avoids a huge unsigned result if the tick count is lower than the
	// last one. From 100, a refresh comes at 161, not yet at 160.
	const uLONG elapsed = now > fLastIdleTick ? now - fLastIdleTick : fLastIdleTick - now;
	if (elapsed > kIdleTicks) {
		Refresh(false);
		fLastIdleTick = now;
	}
	if (!fPage || !GetWindow())
		fSeenVersion = 0;
}

// Sets how much history the main graph covers. It applies only on page 1, with a value kind chosen
// (-1 means none), and uses the graph's current width, so a wider graph gets finer sampling down
// to the one second limit.
void VQzMonitorDialog::SetGraphTimeLength(sLONG inSeconds)
{
	if (fPageNumber != 1 || !fPage || fGraphValueKind == -1 || !fMonitor)
		return;
	VFormObject* graph = fMainGraph;
	if (!graph)
		return;
	const MacRect frame = graph->GetWindowQDRect();
	const MonitorGraphTiming timing = ComputeGraphTiming(inSeconds, sLONG(frame.fRight) - sLONG(frame.fLeft));
	fMonitor->SetValueHistory(fGraphValueKind, timing.fLength, timing.fPeriod);
}
