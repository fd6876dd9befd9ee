#include "database/application/VQzDatabase.h"

#include "database/application/ApplicationEvents.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "platform/panes/VWindow.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VOnEventCallBackController.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowStandIns.h"

#include <string>

using namespace ulmo;

namespace {

// The process variables the event-call method reads, as Pascal strings.
constexpr const char* kEventVariableNames[6] = { "Mousedown", "Mousex", "Mousey", "Mouseproc", "Keycode", "Modifiers" };

// Writes a long integer into a process variable of the context, making the variable when it
// does not exist yet.
void WriteProcessLong(VDBLanguageContext* inContext, const char* inName, sLONG inValue)
{
	uBYTE name[32];
	size_t length = std::char_traits<char>::length(inName);
	name[0] = uBYTE(length);
	std::char_traits<char>::copy(reinterpret_cast<char*>(name + 1), inName, length);
	StLanguageValue cell;
	cell->fKind = lkLongInteger;
	CellSet<int32_t>(&cell.Get(), kValueOffset, inValue);
	(void)GetLanguageValueContexts().SetVariableByName(inContext, 1, name, cell.Get(), 0);
}

// The database a caller means: the one given, else the open application's.
VQzDatabase* ResolveDatabase(VQzDatabase* inDatabase)
{
	return inDatabase ? inDatabase : VQzDatabase::GetHostDatabase();
}

class VDatabaseEventProcessHost : public IEventProcessHost {
public:
	IRefCountable* FindMethod(VQzDatabase* inDatabase, const VString& inName) override
	{
		VQzDatabase* database = ResolveDatabase(inDatabase);
		return database ? database->FindMethodByName(inName) : nullptr;
	}

	void BindEventVariables(VQzTask* inProcess) override
	{
		// The variables exist, as long integers at 0, before the first event: a method that
		// reads one before any event reads 0, not an undefined variable.
		SetEventVariables(inProcess, VEventCallVariables{});
	}

	// The variables belong to the process's context and end with it; nothing else is held.
	void UnbindEventVariables(VQzTask*) override {}

	void SetEventVariables(VQzTask* inProcess, const VEventCallVariables& inValues) override
	{
		VDBLanguageContext* context = inProcess ? inProcess->GetOwnLanguageContext() : nullptr;
		if (!context)
			return;
		const sLONG values[6] = { inValues.fMouseDown, inValues.fMouseX, inValues.fMouseY, inValues.fMouseProcess, inValues.fKeyCode, inValues.fModifiers };
		for (size_t index = 0; index < 6; ++index)
			WriteProcessLong(context, kEventVariableNames[index], values[index]);
	}

	sLONG ExecuteMethod(VQzTask* inProcess, IRefCountable* inMethod) override
	{
		VDBLanguageContext* context = inProcess ? inProcess->GetOwnLanguageContext() : nullptr;
		auto* method = dynamic_cast<VMethodInfo_resource*>(inMethod);
		if (!context || !method)
			return -1;
		// Each event starts without the error the previous one left.
		GetRuntimeLanguage().SetLanguageErrorCode(context, 0);
		VLanguageParameterList cells(1, lkUndefined);
		if (cells.GetCount() != 1)
			return kErrorMemoryFull;
		return GetDatabaseLanguage().ExecuteMethod(context, method, 0, reinterpret_cast<LanguageValue**>(cells.GetCells()), nullptr, 0);
	}

	bool HasDatabaseMethod(VQzDatabase* inDatabase, sLONG inSlot) override
	{
		VQzDatabase* database = ResolveDatabase(inDatabase);
		return database && database->GetDatabaseMethod(inSlot) != 0;
	}

	void ExecuteDatabaseMethod(VQzDatabase* inDatabase, sLONG inSlot, sLONG inParameter) override
	{
		VQzDatabase* database = ResolveDatabase(inDatabase);
		VQzTask* process = GetCurrentCooperativeProcess();
		VDBLanguageContext* context = process ? process->GetOwnLanguageContext() : nullptr;
		if (!database || !context)
			return;
		VLanguageParameterList cells(2, lkUndefined);
		if (cells.GetCount() != 2)
			return;
		cells.SetLong(1, inParameter);
		(void)database->ExecuteDatabaseMethod(context, inSlot, 1, reinterpret_cast<LanguageValue**>(cells.GetCells()));
	}

	void HandleApplicationCommand(const VQzEvent& inEvent) override
	{
		ApplicationEventsSlot().Get().HandleApplicationCommand(inEvent);
	}

	bool IsApplicationRunning() override { return VQzDatabase::GetHostDatabase() != nullptr; }

	bool IsApplicationQuitting() override
	{
		return ApplicationEventsSlot().Get().IsApplicationQuitting();
	}

	bool HasFormWindow(sLONG inProcess) override
	{
		VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
		if (!manager)
			return false;
		for (VWindowListIterator iterator(VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
			VQzWindowState* state = manager->GetWindowState(window);
			if (state && state->GetProcess() == inProcess && state->GetFormContext())
				return true;
		}
		return false;
	}
};

VDatabaseEventProcessHost& GetEventProcessHost()
{
	static VDatabaseEventProcessHost host;
	return host;
}

} // namespace

void VQzDatabase::EventCallsStopper::operator()(VOnEventCallBackController* inController) const
{
	if (!inController)
		return;
	// The process keeps its own reference; killed, it ends at its next turn.
	inController->Stop();
	inController->Release();
}

VOnEventCallBackController* VQzDatabase::GetEventCallController()
{
	VQzDatabase* application = GetApplication();
	if (application != this)
		return application->GetEventCallController();
	StLocker<VCriticalSection> locker(fStructureLock);
	if (!fEventCalls)
		fEventCalls.reset(new VOnEventCallBackController);
	return fEventCalls.get();
}

QZ_DEFINE_SERVICE_SLOT(IApplicationEvents, VNoApplicationEvents, ApplicationEventsSlot);

void VQzDatabase::InstallEventProcessHost()
{
	EventProcessHostSlot().Install(&GetEventProcessHost());
}
