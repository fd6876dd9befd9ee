#pragma once

// The server administration window: one window per process showing the monitor's data on ten
// pages, each a built-in form ("Server_Window_1" to "Server_Window_9", "Server_Window_10R")
// opened in one language context and shown in one toolkit window. The window copies what the
// data controller changed since the version it last copied into the form's variables and
// arrays (Refresh), filters the three lists by writing their hidden-row arrays, and turns the
// forms' "Moni_UIAction_" buttons into display changes or monitor actions (HandleAction).
// Everything that writes the form runs on the task that built the window.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "monitor/data/VObjectsArrayController.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/link/VSignal.h"

#include <functional>
#include <set>
#include <vector>

namespace ulmo {
class VTask;
class VValueBag;
class VWindow;
} // namespace ulmo
class DialQzRec;
class VDBLanguageContext;
class VFormObject_MonitorGraph;
class VObjectController;
class VQzDatabase;
class VQzMonitor;
class VQzServerDataController;
class VValueController;

// The main graph's history for a time length on a graph so many pixels wide: the length in
// milliseconds (-1: the automatic levels; below a minute: one minute) and the sampling period,
// one point a pixel but at least a second (a graph without width samples every second).
struct MonitorGraphTiming {
	ulmo::sLONG fLength;
	ulmo::sLONG fPeriod;
	bool operator==(const MonitorGraphTiming&) const = default;
};
MonitorGraphTiming ComputeGraphTiming(ulmo::sLONG inSeconds, ulmo::sLONG inWidth);

// The alert text of a monitor error (component in the high half, number in the low); empty for
// no error. "MONI" 2 to 5 name the maintenance action that runs.
ulmo::VString MonitorErrorText(ulmo::sLONG8 inError);

// The search terms of a filter text: the pieces between ";", trimmed, empty ones dropped.
std::vector<ulmo::VString> SplitSearchTerms(const ulmo::VString& inText);

class VQzMonitorDialog final : public IQzDialogDelegate {
public:
	enum EList : ulmo::sLONG { kListNone = 0,
		kListUsers = 2,
		kListProcesses = 3,
		kListConsole = 4 };
	static constexpr ulmo::sLONG kPageCount = 10;
	// Main graph value kinds "Moni_R_SetDisplay" 1 to 5 choose.
	static constexpr ulmo::sLONG kGraphProcessors = 20;

	// Takes over one reference to the monitor (released once: on its stop or here). Without an
	// available monitor the window connects nothing and has no owner task.
	explicit VQzMonitorDialog(VQzMonitor* inMonitor);
	~VQzMonitorDialog();
	VQzMonitorDialog(const VQzMonitorDialog&) = delete;
	VQzMonitorDialog& operator=(const VQzMonitorDialog&) = delete;

	// The window of this process, or null.
	static VQzMonitorDialog* Get();

	// --- Dialog delegate
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	// Deletes the window unless a page switch is under way.
	void OnDialogDestroyed(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject) override;
	// "Moni_UIAction_NAME" raises the action NAME; "..._SearchValue" filters its list.
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	// --- Pages. The pages open in inContext when given (the window task's process), else in
	// the internal dialogs' own.
	void SetPageContext(VDBLanguageContext* inContext);
	// Pages outside 1 to 10 are ignored.
	void SelectPage(ulmo::sLONG inPage);
	// On the owner task: the page shown, or the first one opened; false from any other task.
	bool Show(bool inBringToFront);
	void OpenFirstPage();
	VQzDialog* OpenMonitorPage(ulmo::sLONG inPage, VDBLanguageContext* inContext);
	void CancelPage();
	// The page closed cancelled, as its close box does: the window is deleted.
	void CloseWindow();
	// About once a second the refresh; once the monitor stopped, the window closes (deleted).
	void Idle();
	bool IsOnOwnerTask() const;
	ulmo::VWindow* GetWindow() const;
	VQzDialog* GetPage() const { return fPage.Get(); }
	ulmo::sLONG GetPageNumber() const { return fPage ? fPageNumber : 0; }
	bool IsShown() const { return fShown; }
	void SetGraphTimeLength(ulmo::sLONG inSeconds);
	ulmo::sLONG GetGraphValueKind() const { return fGraphValueKind; }
	// Page 1's main graph and page 3's multi graph, of the page on screen only.
	void SetUpPageGraph(ulmo::sLONG inPage);
	VFormObject_MonitorGraph* GetMainGraph() const { return fMainGraph; }
	VFormObject_MonitorGraph* GetMultiGraph() const { return fMultiGraph; }
	// The processes' selection changed: the multi graph takes it, as a message on the owner task.
	void TriggerProcessSelectionChanged(const void* inLink);
	ulmo::sLONG8 GetSeenVersion() const { return fSeenVersion; }

	// --- Refresh: what the data controller changed since the last copy, into the form.
	void Refresh(bool inForce);
	ulmo::sLONG FindRow(const ulmo::VString& inIDArray, ulmo::sLONG inID) const;
	// The identifiers of the selected rows that are not hidden, in row order, zeros skipped.
	std::vector<ulmo::sLONG> GetSelectedIDs(const char* inSelection, const char* inIDs, const char* inHidden) const;
	// The same in decimal, each followed by a space.
	ulmo::VString GetSelectedIDsText(const char* inSelection, const char* inIDs, const char* inHidden) const;

	// --- Filters
	void ApplyListFilter(const ulmo::VString& inText, ulmo::sLONG inList, bool inForce);
	void ReapplyListFilter(ulmo::sLONG inList, bool inForce);

	// --- Actions
	void HandleAction(const ulmo::VString& inAction);
	// The alert of a monitor error; nothing for none.
	void ShowMonitorError(ulmo::sLONG8 inError);
	// How an action on the selected rows is confirmed: the question asked, the answer
	// becoming the page's "OK"; by default the "doconfirm" dialog over the window.
	void SetConfirmation(std::function<bool(const ulmo::VString&)> inConfirm) { fConfirm = std::move(inConfirm); }
	// How a compaction or restart asks when and how the clients are told: the message shown,
	// the chosen options (empty when nothing is to be done); by default the server-quit dialog.
	using ShutdownQuestion = std::function<bool(const ulmo::VString& inMessage, ulmo::VValueBag& outOptions)>;
	void SetShutdownQuestion(ShutdownQuestion inAsk) { fAskShutdown = std::move(inAsk); }
	// The server-quit dialog's answers: the action runs with the options unless they are empty.
	void OnCompactConfirmed(ulmo::VValueBag* inOptions);
	void OnRestartConfirmed(ulmo::VValueBag* inOptions);
	// Raised with each action name a form's button gives; delivered on the owner task as a
	// message, once the form's event is over (an action may close the page that raised it).
	ulmo::VSignalT_1<ulmo::VString>& GetActionSignal() { return fActionSignal; }

private:
	void ConnectMonitor();
	void DisconnectMonitor();
	void OnMonitorStopped();
	void OnMaintenanceLogPath(const ulmo::VString& inPath);
	// The request log files have come: the file manager shows the folder the logger keeps them in.
	void OnRequestLogReceived();
	// The window the pages show in: the form windows' kind, centred on the first screen.
	ulmo::VWindow* CreateHostWindow(VDBLanguageContext* inContext);
	void CloseHostWindow();
	void SetContextVariables();
	void SetUpPage();
	void StartWatchingPage(ulmo::sLONG inOldPage);
	void ReleaseMonitorReference();
	VQzServerDataController* GetDataController() const;
	DialQzRec* Record() const;
	bool CanWrite() const { return fShown && fPage; }

	// Refresh parts
	void ClearListArrays();
	void UpdateCounters(bool inForce, bool& ioProcessesChanged, bool& ioVariablesChanged);
	void AddObjectRows(const IDToVersionMap& inAdded, std::set<ulmo::sLONG>& ioChangedLists);
	void RemoveObjectRows(const IDToVersionMap& inRemoved);
	void ApplyValueChanges(const std::vector<VValueController*>& inValues, std::set<ulmo::sLONG>& ioChangedLists);
	// The value's cell of the row (1 on); -1 appends one.
	void UpdateCell(VValueController* inValue, ulmo::sLONG inRow);
	void WriteStandaloneValue(VValueController* inValue);
	// The standalone writes, by the value's type.
	void SetDateTimeVariables(VValueController& inValue);
	void SetDurationVariable(VValueController& inValue);
	// From element 1 on: the elements there are overwritten in order, the rest appended.
	void FillLongArray(VValueController& inValue);
	// The array made anew at the list's length.
	void FillRealArray(VValueController& inValue);
	void RaiseFlag(const ulmo::VString& inKey);
	void ClearNewRowFlags();
	ulmo::sLONG ListOfArray(const VObjectsArrayController* inArray) const;
	void ReselectProcesses();
	void RedrawMainGraphIfNeeded();
	void FeedGraph(VFormObject_MonitorGraph* inGraph, const VValueController* inValue, ulmo::sLONG inCurve);
	void OnProcessSelectionChanged();

	// Filter parts
	void FilterRows(const char* inHidden, const ulmo::VString& inText, const std::vector<const char*>& inSearched, ulmo::sLONG inList);
	void ApplyProcessOptions();
	void ApplyConsoleSource();
	// The page's list box hides the rows its hidden-row array marks.
	void HideRowsOf(const char* inListBox, const char* inHidden);

	// Action parts
	ulmo::sLONG8 RunAction(ulmo::sLONG inAction, ulmo::VValueBag* inOptions);
	ulmo::sLONG8 RunSelectionAction(ulmo::sLONG inAction, bool inUsers, const char* inQuestionKey, const char* inQuestion);
	bool Confirm(const ulmo::VString& inQuestion);
	// "CompactRecords" and "RestartServer": refused while another maintenance action runs,
	// else asked through the server-quit dialog.
	ulmo::sLONG8 RunConfirmedShutdownAction(ulmo::sLONG inAction);
	ulmo::sLONG8 RunShutdownAction(ulmo::sLONG inAction, ulmo::VValueBag* inOptions);
	void ShowRelated(bool inFromUsers);
	// "ProcessMerge": the processes' groups shown merged or not, as its box says.
	void MergeProcessGroups();

	VQzMonitor* fMonitor; // one reference, cleared at its stop
	ulmo::VRefPtr<ulmo::VTask> fOwnerTask;
	ulmo::VRefPtr<VQzDialog> fPage;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
	// The host window: its context, reference and level on the context's window stack.
	ulmo::VRefPtr<VDBLanguageContext> fHostContext;
	ulmo::sLONG fHostReference = 0;
	size_t fHostLevel = 0;
	ulmo::sLONG fPageNumber = 0;
	ulmo::sLONG fSwitching = 0;
	bool fShown = false;
	bool fConnected = false;
	ulmo::sLONG8 fSeenVersion = 0;
	ulmo::sLONG fTaskCount = 0;
	ulmo::sLONG fProcessGroupCount = 0;
	ulmo::uLONG fLastIdleTick = 0;
	ulmo::uLONG fLastCountTime = 0;
	ulmo::sLONG fFilterKind = kListNone;
	ulmo::VString fFilterText;
	ulmo::sLONG fGraphValueKind = kGraphProcessors;
	bool fGraphLengthChanged = false;
	VFormObject_MonitorGraph* fMainGraph = nullptr;
	VFormObject_MonitorGraph* fMultiGraph = nullptr;
	std::vector<ulmo::sLONG> fSelectedProcessIDs;
	ulmo::VSignalT_1<ulmo::VString> fActionSignal{ ulmo::VSignal::ESM_Deferred };
	ulmo::VSignalT_1<const void*> fProcessSelectionSignal{ ulmo::VSignal::ESM_Deferred };
	std::function<bool(const ulmo::VString&)> fConfirm;
	ShutdownQuestion fAskShutdown;
};
