// Processes for plug-ins: a process that runs a routine of the plug-in (85, 158), pausing,
// resuming, delaying, yielding and counting processes, bringing one to the front, what a
// process is (94, 414) and what calls (535), the stack left (255), the calling plug-in's id
// (23), the forms of a process called (135), an event posted to one (165, 652), the event a
// process handles (650, 678, 651), whether the caller
// prints with a form (550), the process taking every mouse event (567) and a function run
// on the main task (663, 687), the channel's character maps (24, 25) and the bracket of a
// plug-in's own window handling (147, 148).
// Process numbers are in `long1`.

#include "plugins/entry/PluginEntry.h"
#include "plugins/host/VApplicationPlugins.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/selectors/SelectorSupport.h"

#include "widgets/treeview/VTreeViewStack.h"

#include "database/application/VQzDatabase.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/VFrameEntryContexts.h"
#include "language/commands/ChannelTransfer.h"
#include "language/commands/PostedEvents.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/bridges/VCooperativeExecutor.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/events/MacEventRecords.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/base/VSystem.h"
#include "platform/base/VRefCountable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kPluginProcessType = -9;
constexpr sLONG kPluginProcessOptions = kProcessWaitForStart | kProcessNoLayer | kProcessLanguageContext | kProcessDatabaseContext | kProcessOwnWindow;
constexpr sLONG kProcessStateGone = -100;
constexpr int16_t kStackFull = -9996;

using PluginProcedure = void (*)();

// The parameters of a process that runs a plug-in's routine: the routine is called with no
// arguments; the parameter the plug-in gave is kept with it.
class VTaskParams_Ext_newprocess final : public IRefCountable {
public:
	VTaskParams_Ext_newprocess(int32_t inParameter, PluginProcedure inProcedure, int16_t inPluginNumber)
		: fParameter(inParameter)
		, fProcedure(inProcedure)
		, fPluginNumber(inPluginNumber)
	{}
	int32_t fParameter;
	PluginProcedure fProcedure;
	int16_t fPluginNumber;
};

// Runs under the plug-in's crash guard.
void ProcedureThunk(int32_t, void* ioParameters, intptr_t*, int32_t*)
{
	static_cast<VTaskParams_Ext_newprocess*>(ioParameters)->fProcedure();
}

// The body of the process: the plug-in is the process's current plug-in while its routine runs.
void PluginProcessEntry(VQzTask* inProcess, IRefCountable* inParameters)
{
	auto* parameters = dynamic_cast<VTaskParams_Ext_newprocess*>(inParameters);
	VQzPluginList* list = GetApplicationPluginList();
	if (!parameters || !list)
		return;
	(void)list->CallPluginFunction(parameters->fPluginNumber, inProcess ? inProcess->GetLanguageContext() : nullptr, reinterpret_cast<const void*>(parameters->fProcedure), &ProcedureThunk, parameters);
}

// 85, 158: the routine at `handle`, the stack |long3| bytes (0: the default), the name
// uniText2; the new number into `long1`, -1 when none started.
void NewPluginProcess(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	const auto procedure = reinterpret_cast<PluginProcedure>(block.handle);
	if (!procedure || ioCall.fPluginNumber == 0) {
		block.long1 = 0;
		block.error = -1;
		return;
	}
	VRefPtr<VTaskParams_Ext_newprocess> parameters(new VTaskParams_Ext_newprocess(block.long1, procedure, ioCall.fPluginNumber), false);
	const int64_t stack = std::llabs(int64_t(block.long3));
	const sLONG number = NewLanguageProcess(&PluginProcessEntry, VSize(stack), GetUniText(ioCall.Unicode().uniText2), kPluginProcessType, kPluginProcessOptions, parameters.Get());
	block.long1 = number > 0 ? number : 0;
	block.error = number > 0 ? 0 : -1;
}

// 94: name into uniText2, state into `long2` (-100 when it ended), CPU time in ticks into
// `long3`; nothing for a number beyond the processes.
void GetProcessInfo(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	if (block.long1 < 1 || block.long1 > CountProcesses())
		return;
	VRefPtr<VQzTask> process(FindProcessByNumber(block.long1), false);
	VString name;
	GetProcessName(block.long1, name);
	const int32_t length = std::min(name.GetLength(), 255);
	for (int32_t i = 0; i < length; ++i)
		unicode.uniText2[i] = name.GetCPointer()[i];
	unicode.uniText2[length] = 0;
	block.long2 = process ? MapTaskStateToProcessState(process->GetTask()->GetUserState()) : kProcessStateGone;
	if (process) {
		Real user = 0, system = 0;
		process->GetTask()->GetCPUTimes(user, system);
		const double ticks = (user + system) * 60.0;
		block.long3 = std::isfinite(ticks) && ticks > 0 ? int32_t(std::min(ticks, double(std::numeric_limits<int32_t>::max()))) : 0;
	}
	block.long4 = 0;
}

// 414: `byte1` 1 when the process is dying or does not exist (0: the caller).
void IsProcessDying(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (block.long1 == 0) {
		block.byte1 = VTask::GetCurrent()->IsDying() ? 1 : 0;
		return;
	}
	VRefPtr<VQzTask> process(FindProcessByNumber(block.long1), false);
	block.byte1 = process && !process->GetTask()->IsDying() ? 0 : 1;
}

// 95: the highest process number into `long1`, the processes alive into `long2`.
void CountProcessesForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long1 = CountProcesses();
	block.long2 = CountAliveProcesses();
}

// 89: `long2` ticks, a sixtieth of a second each.
void DelayProcessForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const int64_t milliseconds = int64_t(block.long2) * 1000 / 60;
	if (milliseconds >= 1 && ProcessExists(block.long1))
		DelayProcess(block.long1, sLONG(std::min<int64_t>(milliseconds, std::numeric_limits<sLONG>::max())));
}

// 535: 0 in the design process, 2 elsewhere.
void GetCallerKind(PluginCall& ioCall)
{
	ioCall.Classic().long1 = IsInDesignProcess() ? 0 : 2;
}

// 255: the free stack in bytes into `long2`; -9996 (also the caller's language error) when
// it is below `long1`.
void CheckStackSpace(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long2 = CheckFreeStackSize();
	if (block.long2 >= block.long1)
		return;
	block.error = kStackFull;
	if (VDBLanguageContext* context = GetCallLanguageContext(ioCall))
		SetLanguageErrorCode(context, kStackFull);
}

// 57: the calling process shows the engine's progress messages unless `long1` is 0.
void SetMessagesShown(PluginCall& ioCall)
{
	if (VQzTask* process = GetCurrentProcessContext())
		process->SetMessagesOff(ioCall.Classic().long1 == 0 ? 1 : 0);
}

// 23: the id of the plug-in that calls into `long1` (its own resources' id), 0 outside a
// plug-in's call.
void GetCurrentPluginResourceId(PluginCall& ioCall)
{
	const VQzPluginContext* running = VQzPluginContext::GetCurrent();
	const VQzPluginList* list = GetApplicationPluginList();
	const VQzPlugin* plugin = running && list ? list->GetPlugin(running->GetPluginNumber()) : nullptr;
	ioCall.Classic().long1 = plugin ? plugin->fId : 0;
}

// 135: with `long1` -1 every form reads its values again; else the forms of process `long1`
// get an outside call at their next turn.
void MarkProcessWindows(PluginCall& ioCall)
{
	const sLONG process = ioCall.Classic().long1;
	if (process == -1)
		NotifyProcessForms(-1);
	else
		(void)RequestProcessOutsideCalls(process);
}

// 165: a copy of the 16-byte event record at `handle` (kind, message, ticks, vertical and
// horizontal global point, modifiers) posted to process `long1` (16 bits; -2 the design
// process): clicks (1, 2) and keys (3 to 5, the Mac character in the message's low byte).
// Nothing for other kinds or a process there is not.
// A 16-byte event record: kind, message, ticks, vertical and horizontal global point, modifiers.
struct EventRecordFields {
	uint16_t fKind = 0;
	uint32_t fMessage = 0;
	int16_t fV = 0;
	int16_t fH = 0;
	uint16_t fModifiers = 0;

	explicit EventRecordFields(const uint8_t* inRecord)
	{
		std::memcpy(&fKind, inRecord, sizeof fKind);
		std::memcpy(&fMessage, inRecord + 2, sizeof fMessage);
		std::memcpy(&fV, inRecord + 10, sizeof fV);
		std::memcpy(&fH, inRecord + 12, sizeof fH);
		std::memcpy(&fModifiers, inRecord + 14, sizeof fModifiers);
	}
	bool IsKey() const { return fKind >= 3 && fKind <= 5; }
	bool Post(sLONG inProcess) const { return PostLanguageEvent(fKind, int32_t(fMessage & 0xFF), VPoint{ double(fH), double(fV) }, fModifiers, inProcess, false); }
};

void SendEventToProcess(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const auto* record = static_cast<const uint8_t*>(block.handle);
	sLONG process = int16_t(block.long1);
	if (process == -2)
		process = GetDesignProcessNumber();
	if (!record || process < 1 || !ProcessExists(process))
		return;
	(void)EventRecordFields(record).Post(process);
}

// 652: a new event from the 16-byte record at `pointer1` posted to process `long1`; a key meant
// for -1, or for a process that does not own the events, goes to the process of the window keys
// go to when there is one. The record at `pointer2` (a native message in the Windows interface)
// and the flag of `long2` have nothing to carry here.
void PostEvent(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const auto* record = static_cast<const uint8_t*>(block.pointer1);
	if (!record)
		return;
	const EventRecordFields event(record);
	const sLONG process = block.classic.long1;
	if (event.IsKey() && (process == -1 || process != EventOwnerProcess.load()) && event.Post(0))
		return;
	if (process >= 1 && ProcessExists(process))
		(void)event.Post(process);
}

// --- Event objects: a process's current event as plug-ins hold it (650, 678), released with 651.

constexpr size_t kEventObjectRecordSize = 28;

// Two 28-byte records and a flag, made of the event a process is handling. The first: the 16-byte
// event record of 361 (kind, message, ticks, vertical and horizontal global point, modifiers),
// then the event's process, its window's reference and its kind (four characters); the second:
// a command event's command, short parameter, then the event's code and message. The flag: the
// event goes by its window. Each reference a plug-in takes is given back with 651.
class VPluginEventObject final : public IRefCountable {
public:
	VPluginEventObject(const VQzEvent& inEvent, sLONG inProcess);
	~VPluginEventObject() override;
	// Whether it was made of that event of the process.
	bool IsOf(const VQzEvent& inEvent, sLONG inProcess) const
	{
		return inProcess == fProcess && inEvent.fKind == fEvent.fKind && inEvent.fMessage == fEvent.fMessage && inEvent.fCode == fEvent.fCode && inEvent.fWindowRef == fEvent.fWindowRef && inEvent.fCommand == fEvent.fCommand && inEvent.fInput.fType == fEvent.fInput.fType && inEvent.fInput.fTime == fEvent.fInput.fTime;
	}
	uint8_t fRecords[2][kEventObjectRecordSize] = {};
	bool fFlag = false;
	const VQzEvent fEvent;
	const sLONG fProcess;

	static std::mutex& LiveMutex()
	{
		static std::mutex sMutex;
		return sMutex;
	}
	static std::vector<VPluginEventObject*>& Live()
	{
		static std::vector<VPluginEventObject*> sLive;
		return sLive;
	}
};

VPluginEventObject::VPluginEventObject(const VQzEvent& inEvent, sLONG inProcess)
	: fFlag(inEvent.fRouteByWindow)
	, fEvent(inEvent)
	, fProcess(inProcess)
{
	MacEventRecord record;
	if (FillFromToolkitEvent(inEvent.fInput, uint32_t(VSystem::GetTickCount()), record)) {
		uint8_t* first = fRecords[0];
		std::memcpy(first, &record.fWhat, 2);
		std::memcpy(first + 2, &record.fMessage, 4);
		std::memcpy(first + 6, &record.fWhen, 4);
		std::memcpy(first + 10, &record.fWhereV, 2);
		std::memcpy(first + 12, &record.fWhereH, 2);
		std::memcpy(first + 14, &record.fModifiers, 2);
	}
	std::memcpy(fRecords[0] + 16, &inEvent.fProcess, 4);
	std::memcpy(fRecords[0] + 20, &inEvent.fWindowRef, 4);
	std::memcpy(fRecords[0] + 24, &inEvent.fKind, 4);
	std::memcpy(fRecords[1], &inEvent.fCommand, 4);
	std::memcpy(fRecords[1] + 4, &inEvent.fShortParameter, 2);
	std::memcpy(fRecords[1] + 6, &inEvent.fCode, 2);
	std::memcpy(fRecords[1] + 8, &inEvent.fMessage, 4);
}

VPluginEventObject::~VPluginEventObject()
{
	std::lock_guard lock(LiveMutex());
	std::vector<VPluginEventObject*>& live = Live();
	live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The event process inProcess is handling, one reference taken for the plug-in (of the object
// a plug-in still holds for that event, else of a new one); pointer1 null (the rest left) when
// it handles none.
void GiveProcessEvent(UnicodeParamBlock& ioBlock, sLONG inProcess)
{
	VQzEvent event;
	ioBlock.pointer1 = nullptr;
	if (inProcess < 0 || !ProcessEventsSlot().Get().GetProcessCurrentEvent(inProcess, event))
		return;
	VPluginEventObject* object = nullptr;
	{
		std::lock_guard lock(VPluginEventObject::LiveMutex());
		std::vector<VPluginEventObject*>& live = VPluginEventObject::Live();
		const auto held = std::find_if(live.begin(), live.end(), [&](const VPluginEventObject* inObject) { return inObject->IsOf(event, inProcess); });
		if (held != live.end()) {
			object = *held;
			object->Retain();
		} else {
			object = new VPluginEventObject(event, inProcess);
			live.push_back(object);
		}
	}
	ioBlock.pointer1 = object->fRecords[0];
	ioBlock.pointer2 = object->fRecords[1];
	ioBlock.pointer3 = object;
	ioBlock.classic.long1 = object->fFlag ? 1 : 0;
}

// 650: the calling process's current event; 678: that of process `long5`.
void GetCurrentEvent(PluginCall& ioCall) { GiveProcessEvent(ioCall.Unicode(), CurrentProcessNumber.load()); }
void GetProcessEvent(PluginCall& ioCall) { GiveProcessEvent(ioCall.Unicode(), ioCall.Unicode().classic.long5); }

// 651: one reference of the event object at pointer1 given back; any other address is left alone.
void ReleaseEvent(PluginCall& ioCall)
{
	void* given = ioCall.Unicode().pointer1;
	VPluginEventObject* object = nullptr;
	{
		std::lock_guard lock(VPluginEventObject::LiveMutex());
		const std::vector<VPluginEventObject*>& live = VPluginEventObject::Live();
		if (const auto found = std::find(live.begin(), live.end(), given); found != live.end())
			object = *found;
	}
	if (object)
		object->Release();
}

// The plug-in's function and argument, called by the main task.
class VMessage_RunInMainProcess final : public VMessage {
public:
	VMessage_RunInMainProcess(QzMainTaskProc inFunction, void* inArgument)
		: fFunction(inFunction)
		, fArgument(inArgument)
	{
	}

protected:
	void DoExecute() override { fFunction(fArgument); }

private:
	QzMainTaskProc fFunction;
	void* fArgument;
};

// 663: the function at pointer1 called with pointer2 on the main task; a preemptive caller
// waits for it there (a process of the main task's calls it at once). error is left alone.
void RunInMainProcess(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const auto function = reinterpret_cast<QzMainTaskProc>(block.pointer1);
	if (!function)
		return;
	VRefPtr<VMessage> message(new VMessage_RunInMainProcess(function, block.pointer2), false);
	(void)RunOnMainTask(message.Get());
}

// 687: the same from the classic block, the function at `handle` and the argument at
// `textHandle` (its 32-bit slots hold no address), through the Unicode entry.
void RunInMainProcessClassic(PluginCall& ioCall)
{
	const ClassicParamBlock& classic = ioCall.Classic();
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.pointer1 = classic.handle;
	block.pointer2 = classic.textHandle;
	(void)PluginCallbackUnicode(-663, &block);
}

void NewPluginProcessAlways(PluginCall& ioCall) { NewPluginProcess(ioCall); }
void YieldProcess(PluginCall&) { VTask::Yield(); }
void YieldProcessNow(PluginCall&) { VTask::YieldNow(); }
void GetMouseOwnerProcess(PluginCall& ioCall) { ioCall.Classic().long1 = EventOwnerProcess.load(); }

// 550: 1 while the calling process prints with a form.
void IsPrinting(PluginCall& ioCall)
{
	VQzTask* process = GetCurrentProcessContext();
	ioCall.Classic().long1 = process && process->IsPrintingInProgress() ? 1 : 0;
}

// 24 and 25: the address of the channel's sending (output) and receiving (input) byte maps,
// which texts sent and received outside Unicode mode go through; the plug-in may change them
// in place.
void GetOutputCharacterMap(PluginCall& ioCall)
{
	ioCall.Classic().handle = GetChannelByteMap(false);
}

void GetInputCharacterMap(PluginCall& ioCall)
{
	ioCall.Classic().handle = GetChannelByteMap(true);
}

// 147 and 148: a plug-in's bracket around its own window handling. 147 takes the shell's
// window traps out and holds the drawing other processes are given (the holds nest); 148
// puts the traps back, lets one hold go (none when none is held) and yields at once.
void RemoveWindowTraps(PluginCall&)
{
	ProcessSchedulerSlot().Get().SuspendProcessSwitching();
}

void InstallWindowTraps(PluginCall&)
{
	ProcessSchedulerSlot().Get().ResumeProcessSwitching();
	VTask::YieldNow();
}

constexpr SelectorHandlerRow kProcessSelectors[] = {
	{ 23, &GetCurrentPluginResourceId },
	{ 57, &SetMessagesShown },
	{ 85, &NewPluginProcess },
	{ 87, [](PluginCall& ioCall) { if (ProcessExists(ioCall.Classic().long1)) PauseProcess(ioCall.Classic().long1); } },
	{ 88, [](PluginCall& ioCall) { if (ProcessExists(ioCall.Classic().long1)) ResumeProcess(ioCall.Classic().long1); } },
	{ 89, &DelayProcessForPlugin },
	{ 93, &YieldProcess },
	{ 94, &GetProcessInfo },
	{ 95, &CountProcessesForPlugin },
	{ 97, [](PluginCall& ioCall) { if (ProcessExists(ioCall.Classic().long1)) BringProcessToFront(ioCall.Classic().long1, VQzDatabase::GetHostDatabase()); } },
	{ 122, &YieldProcessNow },
	{ 135, &MarkProcessWindows },
	{ 158, &NewPluginProcessAlways },
	{ 165, &SendEventToProcess },
	{ 255, &CheckStackSpace },
	{ 414, &IsProcessDying },
	{ 535, &GetCallerKind },
	{ 550, &IsPrinting },
	{ 652, &PostEvent },
	{ 650, &GetCurrentEvent },
	{ 678, &GetProcessEvent },
	{ 651, &ReleaseEvent },
	{ 567, &GetMouseOwnerProcess },
	{ 663, &RunInMainProcess },
	{ 687, &RunInMainProcessClassic },
	{ 24, &GetOutputCharacterMap },
	{ 25, &GetInputCharacterMap },
	{ 147, &RemoveWindowTraps },
	{ 148, &InstallWindowTraps },
};

const StSelectorFamily sProcessFamily(kProcessSelectors);

} // namespace
