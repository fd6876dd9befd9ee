/*
 * Keeps one chosen method, either a named method reference or a slot number, and runs it on the
 * cells of a parameter list. SetMethodName and SetDatabaseMethod make the choice, and Run tests
 * the slot first, so a nonzero slot hides a named method. A component name must be set before
 * SetMethodName, which reads it to decide where to search.
 */
#include "values/_qzMethodRunner.h"

#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"

using namespace ulmo;

namespace {

constexpr uint16_t kLastDatabaseMethod = 16;

// The method of that name in a database, retained by the reference made here.
VRefPtr<IRefCountable> FindMethod(VQzDatabase* inDatabase, const VString& inName)
{
	if (!inDatabase)
		return VRefPtr<IRefCountable>();
	return VRefPtr<IRefCountable>(GetLanguageMethodDatabases().FindMethodInfoByName(inDatabase, inName), false);
}

} // namespace

_qzMethodRunner::_qzMethodRunner(const VString& inComponentName)
{
	SetComponentName(inComponentName);
}

void _qzMethodRunner::SetComponentName(const VString& inName)
{
	if (inName.IsEmpty())
		fComponent.reset();
	else
		fComponent = std::make_unique<VString>(inName);
}

bool _qzMethodRunner::SetMethodName(const VString& inName)
{
	ILanguageMethodDatabases& databases = GetLanguageMethodDatabases();
	// Without this reset, Run would go on using an earlier slot instead of the method found here.
	fDatabaseMethod = 0;
	fName = inName;
	VQzDatabase* host = GetHostDatabaseForMethods();
	VRefPtr<IRefCountable> method = FindMethod(host, inName);
	if (method)
		fComponent.reset();
	else if (fComponent)
		method = FindMethod(databases.FindOpenDatabaseByName(*fComponent), inName);
	else if (host) {
		const int32_t count = databases.CountComponents(host);
		for (int32_t i = 1; i <= count && !method; ++i) {
			VQzDatabase* component = databases.GetComponent(host, i);
			method = FindMethod(component, inName);
			if (method) {
				// The name is kept rather than the database, and Run looks it up again: a
				// component closed in between makes Run return false. Later lookups that miss the
				// host search only this component.
				VString name;
				databases.GetDatabaseName(component, name);
				SetComponentName(name);
			}
		}
	}
	fMethod = method;
	return fMethod.Get() != nullptr;
}

bool _qzMethodRunner::SetDatabaseMethod(uint16_t inSlot)
{
	// The slot is stored even when the answer is false. Slot 0 puts Run back on the named method.
	fDatabaseMethod = inSlot;
	VQzDatabase* host = GetHostDatabaseForMethods();
	return inSlot >= 1 && inSlot <= kLastDatabaseMethod && host && GetLanguageMethodDatabases().HasDatabaseMethod(host, inSlot);
}

bool _qzMethodRunner::Run(VLanguageParameterList& ioParameters)
{
	ILanguageMethodDatabases& databases = GetLanguageMethodDatabases();
	// Cell 0 must exist to receive the result.
	if (ioParameters.GetCount() < 1)
		return false;
	MemHandle cells = ioParameters.GetCells();
	// Cell 0 is not a parameter: a list of 3 cells passes 2.
	const int32_t parameters = ioParameters.GetCount() - 1;
	bool ran = false;
	LockMemHandle(cells);
	if (fDatabaseMethod != 0) {
		VQzDatabase* host = GetHostDatabaseForMethods();
		if (host && fDatabaseMethod <= kLastDatabaseMethod)
			ran = !databases.ExecuteDatabaseMethod(host, databases.GetDatabaseLanguageContext(host), fDatabaseMethod, parameters, cells).IsError();
	} else if (fMethod) {
		VQzDatabase* database = fComponent ? databases.FindOpenDatabaseByName(*fComponent) : GetHostDatabaseForMethods();
		VDBLanguageContext* context = database ? databases.GetDatabaseLanguageContext(database) : nullptr;
		if (context)
			ran = !databases.ExecuteMethodByRef(context, fMethod.Get(), parameters, cells, 0).IsError();
	}
	UnlockMemHandle(cells);
	return ran;
}
