#pragma once

// What the event-call and background event processes ask of the areas above the runtime:
// methods found by name and run in a process's language context, the event variables that
// the event-call method reads, the database methods, and the application's run state.
// Installed by the database object with the language; until then no method is found and no
// application runs.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

class VQzDatabase;
class VQzTask;
struct VQzEvent;

// The six process variables the event-call method reads.
struct VEventCallVariables {
	ulmo::sLONG fMouseDown = 0;
	ulmo::sLONG fMouseX = 0;
	ulmo::sLONG fMouseY = 0;
	ulmo::sLONG fMouseProcess = 0;
	ulmo::sLONG fKeyCode = 0;
	ulmo::sLONG fModifiers = 0;
	bool operator==(const VEventCallVariables&) const = default;
};

class IEventProcessHost {
public:
	virtual ~IEventProcessHost() = default;
	// The method of that name, retained; null when there is none.
	virtual ulmo::IRefCountable* FindMethod(VQzDatabase* inDatabase, const ulmo::VString& inName) = 0;
	// Binds the variables in the process's language context, and drops them.
	virtual void BindEventVariables(VQzTask* inProcess) = 0;
	virtual void UnbindEventVariables(VQzTask* inProcess) = 0;
	virtual void SetEventVariables(VQzTask* inProcess, const VEventCallVariables& inValues) = 0;
	// Runs the method without parameters in the process's language context; its result,
	// non-zero when it failed.
	virtual ulmo::sLONG ExecuteMethod(VQzTask* inProcess, ulmo::IRefCountable* inMethod) = 0;
	virtual bool HasDatabaseMethod(VQzDatabase* inDatabase, ulmo::sLONG inSlot) = 0;
	// Runs the database method in the database's own context with one long parameter.
	virtual void ExecuteDatabaseMethod(VQzDatabase* inDatabase, ulmo::sLONG inSlot, ulmo::sLONG inParameter) = 0;
	// Application commands nobody else took.
	virtual void HandleApplicationCommand(const VQzEvent& inEvent) = 0;
	// An application database runs, and it is not quitting.
	virtual bool IsApplicationRunning() = 0;
	virtual bool IsApplicationQuitting() = 0;
	// Whether the process shows a window with a form.
	virtual bool HasFormWindow(ulmo::sLONG inProcess) = 0;
};

class VNoEventProcessHost : public IEventProcessHost {
public:
	ulmo::IRefCountable* FindMethod(VQzDatabase*, const ulmo::VString&) override { return nullptr; }
	void BindEventVariables(VQzTask*) override {}
	void UnbindEventVariables(VQzTask*) override {}
	void SetEventVariables(VQzTask*, const VEventCallVariables&) override {}
	ulmo::sLONG ExecuteMethod(VQzTask*, ulmo::IRefCountable*) override { return -1; }
	bool HasDatabaseMethod(VQzDatabase*, ulmo::sLONG) override { return false; }
	void ExecuteDatabaseMethod(VQzDatabase*, ulmo::sLONG, ulmo::sLONG) override {}
	void HandleApplicationCommand(const VQzEvent&) override {}
	bool IsApplicationRunning() override { return false; }
	bool IsApplicationQuitting() override { return false; }
	bool HasFormWindow(ulmo::sLONG) override { return false; }
};

VServiceSlot<IEventProcessHost>& EventProcessHostSlot();
