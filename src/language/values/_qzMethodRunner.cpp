#include "language/values/_qzMethodRunner.h"

#include "language/values/LanguageValueHooks.h"
#include "language/values/VLanguageParameterList.h"

using namespace ulmo;

namespace {

constexpr uint16_t kLastDatabaseMethod = 16;

// The method of that name in a database, retained by the reference made here.
VRefPtr<IRefCountable> FindMethod(VQzDatabase* inDatabase, const VString& inName)
{
	const LanguageValueHooks& hooks = GetLanguageValueHooks();
	if (!inDatabase || !hooks.FindMethodInfoByName)
		return VRefPtr<IRefCountable>();
	return VRefPtr<IRefCountable>(hooks.FindMethodInfoByName(inDatabase, inName), false);
}

}	// namespace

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
	const LanguageValueHooks& hooks = GetLanguageValueHooks();
	fDatabaseMethod = 0;
	fName = inName;
	VQzDatabase* host = GetHostDatabaseForMethods();
	VRefPtr<IRefCountable> method = FindMethod(host, inName);
	if (method)
		fComponent.reset();
	else if (fComponent) {
		if (hooks.FindOpenDatabaseByName)
			method = FindMethod(hooks.FindOpenDatabaseByName(*fComponent), inName);
	} else if (host && hooks.CountComponents && hooks.GetComponent) {
		const int32_t count = hooks.CountComponents(host);
		for (int32_t i = 1; i <= count && !method; ++i) {
			VQzDatabase* component = hooks.GetComponent(host, i);
			method = FindMethod(component, inName);
			if (method && hooks.GetDatabaseName) {
				VString name;
				hooks.GetDatabaseName(component, name);
				SetComponentName(name);
			}
		}
	}
	fMethod = method;
	return fMethod.Get() != nullptr;
}

bool _qzMethodRunner::SetDatabaseMethod(uint16_t inSlot)
{
	const LanguageValueHooks& hooks = GetLanguageValueHooks();
	fDatabaseMethod = inSlot;
	VQzDatabase* host = GetHostDatabaseForMethods();
	return inSlot >= 1 && inSlot <= kLastDatabaseMethod && host && hooks.HasDatabaseMethod && hooks.HasDatabaseMethod(host, inSlot);
}

bool _qzMethodRunner::Run(VLanguageParameterList& ioParameters)
{
	const LanguageValueHooks& hooks = GetLanguageValueHooks();
	// Cell 0 must exist to receive the result.
	if (ioParameters.GetCount() < 1)
		return false;
	MemHandle cells = ioParameters.GetCells();
	const int32_t parameters = ioParameters.GetCount() - 1;
	int16_t err = -1;
	LockMemHandle(cells);
	auto* block = reinterpret_cast<LanguageValue*>(*cells);
	if (fDatabaseMethod != 0) {
		VQzDatabase* host = GetHostDatabaseForMethods();
		if (host && fDatabaseMethod <= kLastDatabaseMethod && hooks.ExecuteDatabaseMethod) {
			VDBLanguageContext* context = hooks.GetDatabaseLanguageContext ? hooks.GetDatabaseLanguageContext(host) : nullptr;
			err = hooks.ExecuteDatabaseMethod(host, context, fDatabaseMethod, parameters, block);
		}
	} else if (fMethod && hooks.ExecuteMethodByRef && hooks.GetDatabaseLanguageContext) {
		VQzDatabase* database = nullptr;
		if (fComponent)
			database = hooks.FindOpenDatabaseByName ? hooks.FindOpenDatabaseByName(*fComponent) : nullptr;
		else
			database = GetHostDatabaseForMethods();
		VDBLanguageContext* context = database ? hooks.GetDatabaseLanguageContext(database) : nullptr;
		if (context)
			err = hooks.ExecuteMethodByRef(context, fMethod.Get(), parameters, block, 0);
	}
	UnlockMemHandle(cells);
	return err == 0;
}
