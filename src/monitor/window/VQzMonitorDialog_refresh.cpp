// The window's periodic copy: the objects added and removed and the values changed since the
// version last copied, written as list rows, cells and plain variables of the page's form.

#include "monitor/window/VQzMonitorDialog.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject_MonitorGraph.h"
#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VObjectController.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/data/VValueController.h"
#include "monitor/model/VQzMonitor.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"

#include <algorithm>
#include <string>

using namespace ulmo;

namespace {

// Measured in the ticks of VSystem::GetTickCount, as is kRemoteCountWindow; UpdateCounters
// compares both with the time since the last count.
constexpr uLONG kRemoteCountInterval = 1000;

// A process's curve in the multi graph: its type's text, then its name and its session's.
VString ProcessCurveLabel(const VObjectController& inProcess)
{
	using Proxy = VValueController_ProcessProxy;
	// Gives empty text when the process has no value of that kind, so the loop below simply leaves
	// the part out.
	auto text = [&](sLONG inKind) {
		VString value;
		if (VRefPtr<VValueController> found(inProcess.FindValueByKind(inKind), false); found)
			found->GetString(value);
		return value.ToUTF8();
	};
	VRefPtr<VValueController> type(inProcess.FindValueByKind(Proxy::kKindType), false);
	const std::string number = std::to_string(type ? type->GetLong() : 0);
	VString localized;
	// Falls back to the bare number when the type has no localized text. Type 5 without a
	// translation, named "Worker" and with session "-", gives "Type 5 - Worker".
	std::string label = LocalizeXliffKeyC(("MONI_PROCESS_Type" + number).c_str(), localized) && !localized.IsEmpty() ? localized.ToUTF8() : "Type " + number;
	for (const std::string& part : { text(Proxy::kKindName), text(Proxy::kKindSessionName) })
		if (!part.empty() && part != "-")
			label += " - " + part;
	return VString(label.c_str());
}
constexpr uLONG kRemoteCountWindow = 900000;
constexpr size_t kMaxFlagLength = 32;

// The arrays of one list besides its value arrays.
struct ListArrays {
	sLONG fList;
	// Also identifies the list when a row is removed: ArraysOfIDKey compares it with the first key
	// kept for the removed object.
	const char* fID;
	const char* fIsNew;
	const char* fHidden;
	const char* fSelection;
};

constexpr ListArrays kListArrays[] = {
	{ VQzMonitorDialog::kListUsers, "_Moni_US_User_ID", "_Moni_US_User_IsNew", "_Moni_US_User_Hidden", "_Moni_Users_LB" },
	{ VQzMonitorDialog::kListProcesses, "_Moni_PS_Process_ID", "_Moni_PS_Process_IsNew", "_Moni_PS_Process_Hidden", "_Moni_Process_LB" },
	{ VQzMonitorDialog::kListConsole, "_Moni_CO_Console_ID", "_Moni_CO_Console_IsNew", "_Moni_CO_Console_Hidden", "_Moni_Console_LB" },
};

const ListArrays* ArraysOfList(sLONG inList)
{
	for (const ListArrays& arrays : kListArrays)
		if (arrays.fList == inList)
			return &arrays;
	return nullptr;
}

const ListArrays* ArraysOfIDKey(const VString& inIDKey)
{
	const std::string key = inIDKey.ToUTF8();
	for (const ListArrays& arrays : kListArrays)
		if (key == arrays.fID)
			return &arrays;
	return nullptr;
}

std::string Key(const VString& inKey) { return inKey.ToUTF8(); }

// Local date and seconds of the day of a date-and-time value.
void LocalDateAndSeconds(const VValueController& inValue, DateFields& outDate, sLONG& outSeconds)
{
	VTime time;
	inValue.GetTime(time);
	sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
	time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	outDate.fYear = year;
	outDate.fMonth = month;
	outDate.fDay = day;
	// 13:05:09 gives 46800 + 300 + 9 = 47109; the milliseconds are dropped.
	outSeconds = sLONG(hour) * 3600 + sLONG(minute) * 60 + sLONG(second);
}

// The array kind a value's cells take: an empty array of it made unless the variable is one.
void MakeValueArray(DialQzRec* inRecord, const char* inName, sLONG inType)
{
	// A date-and-time value isn't handled here because it needs two arrays, a date and a long one,
	// which AddObjectRows makes itself.
	switch (inType) {
		case VValueController::kTypeString: MakeDialogTextArray(inRecord, inName); break;
		case VValueController::kTypeReal: MakeDialogRealArray(inRecord, inName); break;
		case VValueController::kTypeLong:
		case VValueController::kTypeDuration: MakeDialogLongArray(inRecord, inName); break;
		case VValueController::kTypePicture: MakeDialogPictureArray(inRecord, inName); break;
		default: break;
	}
}

// With inFresh the maker runs even if the array exists, so a list that starts again doesn't keep
// elements of its earlier rows.
void EnsureArray(DialQzRec* inRecord, const char* inName, void (*inMake)(DialQzRec*, const char*), bool inFresh)
{
	if (inFresh || !IsDialogArray(inRecord, inName))
		inMake(inRecord, inName);
}

} // namespace

// The kind alone isn't enough: the array must also be the very one the data controller holds for
// that kind. Another array of the same kind gives kListNone and so gets no new, hidden or
// selection flags.
sLONG VQzMonitorDialog::ListOfArray(const VObjectsArrayController* inArray) const
{
	VQzServerDataController* data = GetDataController();
	if (!data || !inArray)
		return kListNone;
	switch (inArray->GetArrayKind()) {
		case VObjectsArrayController::kArrayUsers: return inArray == data->GetUsersArray() ? kListUsers : kListNone;
		case VObjectsArrayController::kArrayProcesses: return inArray == data->GetProcessesArray() ? kListProcesses : kListNone;
		case VObjectsArrayController::kArrayConsole: return inArray == data->GetConsoleArray() ? kListConsole : kListNone;
		default: break;
	}
	return kListNone;
}

// Leaves the value arrays alone. AddObjectRows makes those again when it adds a list's first row,
// which works because the ID array is emptied here.
void VQzMonitorDialog::ClearListArrays()
{
	DialQzRec* record = Record();
	for (const ListArrays& arrays : kListArrays) {
		MakeDialogLongArray(record, arrays.fID);
		for (const char* flags : { arrays.fIsNew, arrays.fHidden, arrays.fSelection })
			MakeDialogBooleanArray(record, flags);
	}
}

void VQzMonitorDialog::Refresh(bool inForce)
{
	// A forced refresh counts as shown for its duration only. The old state is put back at the
	// end, so the block between must not return early.
	const bool wasShown = fShown;
	if (inForce)
		fShown = true;
	VQzServerDataController* data = GetDataController();
	if (fShown && fPage && data) {
		// The first copy (and the first after a page closed) lists every object again.
		if (fSeenVersion == 0)
			ClearListArrays();
		bool processesCounted = false, variablesChanged = false;
		UpdateCounters(inForce, processesCounted, variablesChanged);
		ClearNewRowFlags();

		IDToVersionMap added, removed;
		// Both queries must start from the same old version, so the object changes are collected
		// before fSeenVersion moves on to the version returned with the values.
		data->CollectObjectChangesSince(fSeenVersion, added, removed);
		std::vector<VValueController*> values;
		fSeenVersion = data->GetChangedValuesSince(fSeenVersion, values);
		// The history every client has seen is trimmed from this window's stamp.
		fMonitor->SetClientStamp(VUUID(), fSeenVersion);

		std::set<sLONG> lists;
		// The order matters. Removing first lets a list that is emptied and refilled in one pass
		// start again at row 1, and adding before the value changes gives new objects a row for
		// FindRow to find.
		RemoveObjectRows(removed);
		AddObjectRows(added, lists);
		ApplyValueChanges(values, lists);
		// A curve's last point holds until the monitor's clock: the graphs end there.
		for (VFormObject_MonitorGraph* graph : { fMainGraph, fMultiGraph })
			if (graph)
				graph->GetDrawingObject()->SetEndTime(data->GetLastChangeElapsed());
		// Noted before the list is handed over for release, since it is needed for the redraw test
		// below.
		const bool valuesChanged = !values.empty();
		VQzServerDataController::ReleaseValueList(values);
		// A change in the number of grouped children alters which rows FilterRows hides, so the
		// list is filtered again even if no value of it changed.
		if (processesCounted)
			lists.insert(kListProcesses);

		// Removals lead to a redraw but not to a new filter run by themselves: RemoveObjectRows
		// deletes the hidden flags with the rows, so the remaining flags still match.
		if (fPage && (variablesChanged || !lists.empty() || !removed.empty() || valuesChanged)) {
			if (lists.count(kListUsers) && fPageNumber == 2)
				ReapplyListFilter(kListUsers, true);
			if (lists.count(kListProcesses) && fPageNumber == 3) {
				ReapplyListFilter(kListProcesses, true);
				// Runs after the filter because it reads the hidden flags the filter has just
				// written.
				ReselectProcesses();
			}
			if (lists.count(kListConsole) && fPageNumber == 4)
				ReapplyListFilter(kListConsole, true);
			fPage->MarkVariablesChanged();
			fPage->RefreshIfChanged();
		}
	}
	if (inForce)
		fShown = wasShown;
}

void VQzMonitorDialog::UpdateCounters(bool inForce, bool& ioProcessesChanged, bool& ioVariablesChanged)
{
	// The tick difference is unsigned, so it stays right when the counter wraps. A remote monitor
	// last counted 5000 ticks ago gets interval 1000 and counts now; once 900000 ticks or more
	// have passed, the monitor's own update interval applies if it is positive.
	const uLONG now = VSystem::GetTickCount();
	uLONG interval = 0;
	if (fMonitor->IsRemote() && now - fLastCountTime < kRemoteCountWindow)
		interval = kRemoteCountInterval;
	else if (const sLONG update = fMonitor->GetUpdateInterval(); update > 0)
		interval = uLONG(update);
	else
		interval = kRemoteCountInterval;
	if (!inForce && now - fLastCountTime <= interval)
		return;
	fLastCountTime = now;
	VObjectsArrayController_Processes* processes = GetDataController()->GetProcessesArray();
	if (!processes)
		return;
	// Grouped children matter to the process list alone, so they are counted only while its page
	// is open. The task count below is kept up on every page.
	if (fPageNumber == 3) {
		const sLONG groups = processes->CountGroupedChildren();
		if (groups != fProcessGroupCount) {
			fProcessGroupCount = groups;
			ioProcessesChanged = true;
		}
	}
	if (const sLONG tasks = processes->GetTaskCount(); tasks != fTaskCount) {
		fPage->SetLongVariable("Moni_C_countOfTasks", tasks);
		fTaskCount = tasks;
		ioVariablesChanged = true;
	}
}

// Runs before rows are added, so a row's new flag lasts from the refresh that added it until the
// next one that gets this far. Only set flags are written.
void VQzMonitorDialog::ClearNewRowFlags()
{
	DialQzRec* record = Record();
	for (const ListArrays& arrays : kListArrays) {
		const sLONG count = CountDialogArrayElements(record, arrays.fIsNew);
		for (sLONG row = 1; row <= count; ++row)
			if (GetDialogArrayBoolean(record, arrays.fIsNew, row))
				SetDialogBooleanArrayElement(record, arrays.fIsNew, row, false);
	}
}

sLONG VQzMonitorDialog::FindRow(const VString& inIDArray, sLONG inID) const { return FindDialogArrayLong(Record(), Key(inIDArray).c_str(), inID); }

void VQzMonitorDialog::RaiseFlag(const VString& inKey)
{
	// Keys of 32 or more UTF-8 bytes are ignored, as are empty ones; 31 bytes still pass.
	if (!inKey.IsEmpty() && Key(inKey).size() < kMaxFlagLength && fPage)
		fPage->SetBoolVariable(Key(inKey).c_str(), true);
}

// Appends one row per object: its ID, its flags and one cell for each value. The arrays of a list
// stay parallel only because each of them grows by one here and shrinks by one in
// RemoveObjectRows.
void VQzMonitorDialog::AddObjectRows(const IDToVersionMap& inAdded, std::set<sLONG>& ioChangedLists)
{
	VQzServerDataController* data = GetDataController();
	DialQzRec* record = Record();
	for (const auto& [id, version] : inAdded) {
		VRefPtr<VObjectController> object(data->FindObjectRetained(id), false);
		VObjectsArrayController* array = object ? object->GetArray() : nullptr;
		if (!array)
			continue;
		const std::string idKey = Key(object->GetIDKey());
		EnsureArray(record, idKey.c_str(), &MakeDialogLongArray, false);
		// Row -1 appends. The count read next is therefore the new object's row number, and 1
		// means the list was empty before.
		SetDialogArrayLong(record, idKey.c_str(), -1, id);
		const sLONG rows = CountDialogArrayElements(record, idKey.c_str());
		if (const ListArrays* arrays = ArraysOfList(ListOfArray(array))) {
			for (const char* flags : { arrays->fIsNew, arrays->fHidden, arrays->fSelection }) {
				EnsureArray(record, flags, &MakeDialogBooleanArray, rows == 1);
				// Kept as long as the list: new rows are new and hidden until filtered.
				while (CountDialogArrayElements(record, flags) < rows - 1)
					SetDialogBooleanArrayElement(record, flags, -1, false);
				// The pointers come from the same entry, so comparing them is enough to tell the
				// arrays apart: new and hidden become true, selection false.
				SetDialogBooleanArrayElement(record, flags, rows, flags != arrays->fSelection);
			}
			ioChangedLists.insert(arrays->fList);
		}
		std::vector<VValueController*> values;
		object->GetValues(values, true);
		for (VValueController* value : values) {
			// A list starting again starts its value arrays again.
			if (rows == 1) {
				if (value->GetValueType() == VValueController::kTypeDateTime) {
					MakeDialogDateArray(record, Key(value->GetDateKey()).c_str());
					MakeDialogLongArray(record, Key(value->GetTimeKey()).c_str());
				} else {
					MakeValueArray(record, Key(value->GetFullKey()).c_str(), value->GetValueType());
				}
			}
			// Appends the cell. UpdateCell feeds the multi graph only for rows from 1 up, so an
			// appended cell never reaches it.
			UpdateCell(value, -1);
			if (value->HasFlagKey())
				RaiseFlag(value->GetFlagKey());
			// GetValues hands over a reference with each value, which must be given back once the
			// cell is written.
			value->Release();
		}
		RaiseFlag(array->GetListKey());
		RaiseFlag(array->GetSortKey());
	}
}

void VQzMonitorDialog::RemoveObjectRows(const IDToVersionMap& inRemoved)
{
	VQzServerDataController* data = GetDataController();
	DialQzRec* record = Record();
	for (const auto& [id, version] : inRemoved) {
		// The first key names the ID array, used to find the row; the others name the value arrays
		// that lose the same row.
		const std::vector<VString> keys = data->GetRemovedKeys(id);
		if (keys.empty())
			continue;
		// Looked up once, before anything is deleted: the ID itself goes with the first key, and
		// the same row number must serve for all the arrays.
		const sLONG row = FindRow(keys.front(), id);
		if (row < 1)
			continue;
		for (const VString& key : keys)
			DeleteDialogArrayElements(record, Key(key).c_str(), row, 1);
		if (const ListArrays* arrays = ArraysOfIDKey(keys.front()))
			for (const char* flags : { arrays->fIsNew, arrays->fHidden, arrays->fSelection })
				DeleteDialogArrayElements(record, flags, row, 1);
	}
}

void VQzMonitorDialog::UpdateCell(VValueController* inValue, sLONG inRow)
{
	DialQzRec* record = Record();
	const std::string key = Key(inValue->GetFullKey());
	switch (inValue->GetValueType()) {
		case VValueController::kTypeString: {
			VString text;
			SetDialogArrayString(record, key.c_str(), inRow, inValue->GetString(text));
			break;
		}
		case VValueController::kTypeReal: {
			SetDialogArrayReal(record, key.c_str(), inRow, inValue->GetReal());
			// A selected process's activity feeds its curve of the multi graph.
			const VObjectController* owner = inValue->GetOwner();
			if (fPageNumber == 3 && fMultiGraph && owner && inValue->GetKind() == VValueController_ProcessProxy::kKindActivity && inRow >= 1
				&& GetDialogArrayBoolean(record, "_Moni_Process_LB", inRow))
				FeedGraph(fMultiGraph, inValue, owner->GetID());
			break;
		}
		case VValueController::kTypeLong: SetDialogArrayLong(record, key.c_str(), inRow, inValue->GetLong()); break;
		// From milliseconds to whole seconds: 2500 becomes 2.
		case VValueController::kTypeDuration: SetDialogArrayLong(record, key.c_str(), inRow, inValue->GetLong() / 1000); break;
		// One value fills two cells of the same row, the date in one array and the seconds of the
		// day in the other.
		case VValueController::kTypeDateTime: {
			DateFields date;
			sLONG seconds = 0;
			LocalDateAndSeconds(*inValue, date, seconds);
			SetDialogDateArrayElement(record, Key(inValue->GetDateKey()).c_str(), inRow, date);
			SetDialogArrayLong(record, Key(inValue->GetTimeKey()).c_str(), inRow, seconds);
			break;
		}
		default: break;
	}
}

// Writes a value that belongs to no object, so it goes to a plain variable or a whole array
// instead of a cell. It uses fPage untested; ApplyValueChanges calls it only after its CanWrite
// check.
void VQzMonitorDialog::WriteStandaloneValue(VValueController* inValue)
{
	const std::string key = Key(inValue->GetFullKey());
	const char* name = key.c_str();
	switch (inValue->GetValueType()) {
		case VValueController::kTypeString: {
			VString text;
			fPage->SetTextVariable(name, inValue->GetString(text));
			break;
		}
		case VValueController::kTypeReal: fPage->SetRealVariable(name, inValue->GetReal()); break;
		case VValueController::kTypeLong: fPage->SetLongVariable(name, inValue->GetLong()); break;
		case VValueController::kTypeDuration: SetDurationVariable(*inValue); break;
		case VValueController::kTypeDateTime: SetDateTimeVariables(*inValue); break;
		case VValueController::kTypeLongList: FillLongArray(*inValue); break;
		case VValueController::kTypeRealList: FillRealArray(*inValue); break;
		default: break;
	}
}

void VQzMonitorDialog::SetDateTimeVariables(VValueController& inValue)
{
	if (!CanWrite())
		return;
	DateFields date;
	sLONG seconds = 0;
	LocalDateAndSeconds(inValue, date, seconds);
	fPage->SetDateVariable(Key(inValue.GetDateKey()).c_str(), date);
	fPage->SetTimeVariable(Key(inValue.GetTimeKey()).c_str(), seconds);
}

void VQzMonitorDialog::SetDurationVariable(VValueController& inValue)
{
	if (CanWrite())
		fPage->SetTimeVariable(Key(inValue.GetFullKey()).c_str(), inValue.GetLong() / 1000);
}

void VQzMonitorDialog::FillLongArray(VValueController& inValue)
{
	if (!CanWrite())
		return;
	const std::string name = Key(inValue.GetFullKey());
	std::vector<sLONG> list;
	inValue.GetLongList(list);
	DialQzRec* record = Record();
	EnsureArray(record, name.c_str(), &MakeDialogLongArray, false);
	for (size_t i = 0; i < list.size(); ++i)
		SetDialogArrayLong(record, name.c_str(), sLONG(i + 1), list[i]);
}

void VQzMonitorDialog::FillRealArray(VValueController& inValue)
{
	if (!CanWrite())
		return;
	const std::string name = Key(inValue.GetFullKey());
	std::vector<Real> list;
	inValue.GetRealList(list);
	DialQzRec* record = Record();
	// The array is made anew and then appended to, so a list shorter than the last one leaves no
	// old elements at its end.
	MakeDialogRealArray(record, name.c_str());
	for (Real element : list)
		SetDialogArrayReal(record, name.c_str(), -1, element);
}

void VQzMonitorDialog::ApplyValueChanges(const std::vector<VValueController*>& inValues, std::set<sLONG>& ioChangedLists)
{
	if (!CanWrite())
		return;
	for (VValueController* value : inValues) {
		if (!value)
			continue;
		if (VObjectController* owner = value->GetOwner()) {
			// The row is searched by ID each time because removals shift the rows. An owner
			// without a row is skipped, along with its flags and its list's new filter run.
			const sLONG row = FindRow(owner->GetIDKey(), owner->GetID());
			if (row < 1)
				continue;
			UpdateCell(value, row);
			if (value->HasFlagKey())
				RaiseFlag(value->GetFlagKey());
			if (VObjectsArrayController* array = owner->GetArray()) {
				RaiseFlag(array->GetListKey());
				if (const sLONG list = ListOfArray(array); list != kListNone)
					ioChangedLists.insert(list);
			}
		} else if (!value->GetName().IsEmpty()) {
			WriteStandaloneValue(value);
			// A negative fGraphValueKind matches no value, so the main graph is then not fed. Its
			// single curve has number 0, while the multi graph numbers its curves by process ID.
			if (fPageNumber == 1 && fMainGraph && fGraphValueKind >= 0 && value->GetKind() == fGraphValueKind) {
				RedrawMainGraphIfNeeded();
				FeedGraph(fMainGraph, value, 0);
			}
			if (value->HasFlagKey())
				RaiseFlag(value->GetFlagKey());
		}
	}
}

// Passes the whole history each time, not just the latest point, together with the range, unit and
// duration the curve is drawn with.
void VQzMonitorDialog::FeedGraph(VFormObject_MonitorGraph* inGraph, const VValueController* inValue, sLONG inCurve)
{
	HistoryPoints history;
	inValue->CopyHistory(history);
	std::vector<MonitorGraphPoint> points;
	points.reserve(history.size());
	for (const HistoryPoint& point : history)
		points.push_back({ point.fTime, point.fValue });
	VString unit;
	inValue->GetUnit(unit);
	inGraph->GetDrawingObject()->SetCurveData(std::move(points), inValue->GetMinimum(), inValue->GetMaximum(), unit, inValue->GetHistoryDuration(), inCurve);
}

void VQzMonitorDialog::OnProcessSelectionChanged()
{
	if (fPageNumber != 3 || !fMultiGraph || !fPage)
		return;
	fSelectedProcessIDs = GetSelectedIDs("_Moni_Process_LB", "_Moni_PS_Process_ID", "_Moni_PS_Process_Hidden");
	VMonitorGraphDrawing* drawing = fMultiGraph->GetDrawingObject();
	// The curves are set before the loop because labels and points are then addressed to them by
	// process ID. A process that can't be found gets neither.
	drawing->SetCurves(fSelectedProcessIDs);
	VQzServerDataController* data = GetDataController();
	for (sLONG id : fSelectedProcessIDs) {
		VRefPtr<VObjectController> process(data ? data->FindObjectRetained(id) : nullptr, false);
		if (!process)
			continue;
		drawing->SetCurveLabel(ProcessCurveLabel(*process), id);
		// An idle process's history changes at its next change only: its curve starts now.
		if (VRefPtr<VValueController> activity(process->FindValueByKind(VValueController_ProcessProxy::kKindActivity), false); activity)
			FeedGraph(fMultiGraph, activity.Get(), id);
	}
	Refresh(false);
}

// Puts the remembered selection back by ID, since row numbers change as processes come and go. A
// hidden row is deselected but its ID stays in fSelectedProcessIDs, so it is selected again once a
// later filter run shows it.
void VQzMonitorDialog::ReselectProcesses()
{
	DialQzRec* record = Record();
	const char* selection = "_Moni_Process_LB";
	const sLONG rows = CountDialogArrayElements(record, selection);
	if (fSelectedProcessIDs.empty() || rows == 0)
		return;
	for (sLONG row = 1; row <= rows; ++row) {
		const sLONG id = GetDialogArrayLong(record, "_Moni_PS_Process_ID", row);
		const bool selected = !GetDialogArrayBoolean(record, "_Moni_PS_Process_Hidden", row) && std::find(fSelectedProcessIDs.begin(), fSelectedProcessIDs.end(), id) != fSelectedProcessIDs.end();
		SetDialogBooleanArrayElement(record, selection, row, selected);
	}
}

// Returns the IDs in row order. Rows that are selected but hidden are left out, as are rows with
// ID 0, so the result covers just what the user can see selected.
std::vector<sLONG> VQzMonitorDialog::GetSelectedIDs(const char* inSelection, const char* inIDs, const char* inHidden) const
{
	std::vector<sLONG> ids;
	DialQzRec* record = Record();
	const sLONG rows = CountDialogArrayElements(record, inSelection);
	for (sLONG row = 1; row <= rows; ++row) {
		if (!GetDialogArrayBoolean(record, inSelection, row) || GetDialogArrayBoolean(record, inHidden, row))
			continue;
		if (const sLONG id = GetDialogArrayLong(record, inIDs, row); id != 0)
			ids.push_back(id);
	}
	return ids;
}

VString VQzMonitorDialog::GetSelectedIDsText(const char* inSelection, const char* inIDs, const char* inHidden) const
{
	// Each ID is followed by a space, the last one too: 12 and 15 give "12 15 ". No selection
	// gives empty text.
	std::string text;
	for (sLONG id : GetSelectedIDs(inSelection, inIDs, inHidden))
		text += std::to_string(id) + " ";
	return VString(text.c_str());
}
