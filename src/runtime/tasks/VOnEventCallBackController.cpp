#include "runtime/tasks/VOnEventCallBackController.h"

#include "platform/panes/VWindow.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include <chrono>
#include <cmath>

using namespace ulmo;

std::atomic<bool> EventPassOnFlag{ true };

namespace {

// How long an event-call process waits for one event, and how long Install waits for a
// dying one to end.
constexpr double kEventWaitTicks = 60;
constexpr sLONG kDeathWaitMilliseconds = 20000;

// The language's modifier bits, and the one a right click adds (a control-click).
enum : sLONG {
	kLanguageCommandKey = 0x100,
	kLanguageShiftKey = 0x200,
	kLanguageCapsLock = 0x400,
	kLanguageOptionKey = 0x800,
	kLanguageControlKey = 0x1000,
	kRightButtonBit = 0x1000
};

// A character code's low byte of 16 marks a function key: its key code is the second byte.
constexpr uint32_t kFunctionKeyCharacter = 16;
// The key codes of F1 to F15.
constexpr uint8_t kFunctionKeyCodes[15] = { 0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D, 0x67, 0x6F, 0x69, 0x6B, 0x71 };

sLONG MapModifiers(uint32_t inModifiers)
{
	sLONG bits = 0;
	if (inModifiers & kCommandKey)
		bits |= kLanguageCommandKey;
	if (inModifiers & kShiftKey)
		bits |= kLanguageShiftKey;
	if (inModifiers & kCapsLockKey)
		bits |= kLanguageCapsLock;
	if (inModifiers & kAltKey)
		bits |= kLanguageOptionKey;
	if (inModifiers & kControlKey)
		bits |= kLanguageControlKey;
	return bits;
}

// The character code of a key: the character itself, the navigation keys' control
// characters, and 16 with the key code above it for a function key.
uint32_t TranslateKey(uint32_t inKey)
{
	if (inKey >= kFirstFunctionKey && inKey < kFirstFunctionKey + 15)
		return kFunctionKeyCharacter | (uint32_t(kFunctionKeyCodes[inKey - kFirstFunctionKey]) << 8);
	switch (inKey) {
		case kKeyLeftArrow: return 28;
		case kKeyRightArrow: return 29;
		case kKeyUpArrow: return 30;
		case kKeyDownArrow: return 31;
		case kKeyHome: return 1;
		case kKeyEnd: return 4;
		case kKeyPageUp: return 11;
		case kKeyPageDown: return 12;
		case kKeyHelp: return 5;
		default: return inKey;
	}
}

// The front window of the process, for clicks outside every window.
VWindow* GetProcessFrontWindow(sLONG inProcess)
{
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	if (!manager)
		return nullptr;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		VQzWindowState* state = manager->GetWindowState(window);
		if (state && state->GetProcess() == inProcess)
			return window;
	}
	return nullptr;
}

} // namespace

VOnEventCallBackController::~VOnEventCallBackController()
{
	if (IRefCountable* method = fMethod.exchange(nullptr))
		method->Release();
}

bool VOnEventCallBackController::Install(VQzDatabase* inDatabase, const VString& inProcessName, const VString& inMethodName)
{
	if (inMethodName.IsEmpty()) {
		Stop();
		return true;
	}
	IRefCountable* method = EventProcessHostSlot().Get().FindMethod(inDatabase, inMethodName);
	if (IRefCountable* old = fMethod.exchange(method))
		old->Release();
	fMethodName = inMethodName;
	if (fProcess) {
		VTask* task = fProcess->GetTask();
		if (task->GetState() < TS_DYING) {
			// The running process takes the new method with its next event.
			task->SetName(inProcessName);
			return true;
		}
		// A dying one gets some time to end, and a new process is made all the same.
		VRefPtr<VTask> dying(task);
		auto start = std::chrono::steady_clock::now();
		while (dying->GetState() != TS_DEAD && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kDeathWaitMilliseconds))
			VTask::YieldNow();
	}
	sLONG flags = kProcessEngineContextOption | kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart;
	if (inProcessName.GetLength() > 0 && inProcessName[0] == u'$')
		flags &= ~kProcessEngineContextOption;
	sLONG number = NewLanguageProcess(&VOnEventCallBackController::RunEventCallProcess, 0, inProcessName, kEventCallProcessType, flags, this);
	return number != -1;
}

void VOnEventCallBackController::Stop()
{
	if (!fProcess)
		return;
	sLONG number = fProcess->GetNumber();
	fProcess->GetTask()->Kill();
	ProcessEventsSlot().Get().WakeProcess(number);
}

bool VOnEventCallBackController::IsRunning() const
{
	return fProcess && fProcess->GetTask()->GetState() == TS_RUNNING;
}

void VOnEventCallBackController::GetRunningMethodName(VString& outName) const
{
	if (IsRunning())
		outName = fMethodName;
	else
		outName.Clear();
}

sLONG VOnEventCallBackController::GetProcessNumber() const
{
	return fProcess ? fProcess->GetNumber() : -1;
}

bool VOnEventCallBackController::ComputeEventVariables(const VQzEvent& inEvent, sLONG inProcess, VEventCallVariables& outValues)
{
	outValues = {};
	const VPaneEvent& input = inEvent.fInput;
	if (inEvent.IsKey()) {
		if (input.fType != kKeyDownEvent)
			return false;
		uint32_t character = TranslateKey(input.fKey);
		outValues.fModifiers = MapModifiers(input.fModifiers);
		uint32_t low = character & 0xFF;
		outValues.fKeyCode = low == kFunctionKeyCharacter ? -sLONG((character >> 8) & 0xFF) : sLONG(low);
		return true;
	}
	if (!inEvent.IsMouseDown())
		return false;
	VWindow* window = VWindowMgr::Get().FindWindowByHit(input.fWhere);
	if (!window)
		window = GetProcessFrontWindow(inProcess);
	VPoint local = window ? window->GlobalToLocal(input.fWhere) : input.fWhere;
	outValues.fMouseDown = 1;
	outValues.fMouseX = sLONG(std::trunc(local.fX));
	outValues.fMouseY = sLONG(std::trunc(local.fY));
	outValues.fMouseProcess = GetWindowProcess(window);
	outValues.fModifiers = MapModifiers(input.fModifiers);
	if (input.fButton == VMouseButton::kRight)
		outValues.fModifiers |= kRightButtonBit;
	return true;
}

void VOnEventCallBackController::CallMethodForEvent(const VQzEvent& inEvent)
{
	// The process is cooperative: nothing swaps the method between the load and the retain.
	VRefPtr<IRefCountable> method(fMethod.load());
	if (method && fProcess) {
		if (EventProcessHostSlot().Get().ExecuteMethod(fProcess, method.Get()) != 0)
			fProcess->GetTask()->Kill();
	}
	if (EventPassOnFlag.load())
		ProcessEventsSlot().Get().HandleEventNormally(inEvent);
}

void VOnEventCallBackController::RunEventCallProcess(VQzTask* inProcess, IRefCountable* inParameters)
{
	auto* controller = dynamic_cast<VOnEventCallBackController*>(inParameters);
	if (!controller || !inProcess)
		return;
	VRefPtr<VOnEventCallBackController> keep(controller);
	IEventProcessHost& host = EventProcessHostSlot().Get();
	IProcessEvents& events = ProcessEventsSlot().Get();
	const sLONG number = inProcess->GetNumber();
	VTask* task = inProcess->GetTask();
	controller->fProcess = inProcess;
	host.BindEventVariables(inProcess);
	EventOwnerProcess.store(number);

	while (task->GetState() <= TS_RUNNING && !host.IsApplicationQuitting()) {
		EventPassOnFlag.store(true);
		task->ExecuteMessages(true);
		VQzEvent event;
		if (!events.GetNextProcessEvent(kEventWaitTicks, event))
			continue;
		VEventCallVariables values;
		if (event.IsKey() || (event.IsMouse() && !event.IsMouseUp())) {
			if (ComputeEventVariables(event, number, values)) {
				host.SetEventVariables(inProcess, values);
				controller->CallMethodForEvent(event);
			}
		} else if (event.IsMouseUp() || (event.fKind == 0 && event.fCode == kPressedWindowCode)) {
			events.HandleEventNormally(event);
		} else {
			events.DispatchEvent(event);
		}
	}

	if (controller->fProcess == inProcess) {
		sLONG owner = number;
		EventOwnerProcess.compare_exchange_strong(owner, -1);
		controller->fProcess = nullptr;
	}
	host.UnbindEventVariables(inProcess);
}
