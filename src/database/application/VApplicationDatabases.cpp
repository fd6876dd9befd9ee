/*
 * Answers the runtime services and the method runner by forwarding their questions to a database,
 * its filter manager, its localization or the language. The object holds no state of its own here:
 * the database or context comes in with the call, or is looked up as the host or from the current
 * task. A null database gives false, null, zero or an empty name, so callers may pass on a failed
 * lookup. Runs of methods come back as an ErrorOr built from the language's 16-bit error word.
 */
#include "database/application/VApplicationDatabases.h"

#include "database/application/DatabaseLanguage.h"
#include "database/application/VFilterManager.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VMethodInfo_resource.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

VApplicationDatabases& VApplicationDatabases::Get()
{
	// Built on the first call and shared by later ones, so the pointers put in the slots stay
	// valid until the program's statics are destroyed.
	static VApplicationDatabases databases;
	return databases;
}

void VApplicationDatabases::Install()
{
	// One object goes into both slots, each seeing it through its own interface.
	RuntimeDatabasesSlot().Install(&Get());
	LanguageMethodDatabasesSlot().Install(&Get());
}

VQzDatabase* VApplicationDatabases::GetContextDatabase(VDBLanguageContext* inContext)
{
	return inContext ? GetDatabaseLanguage().GetDatabase(inContext) : VQzDatabase::GetHostDatabase();
}

bool VApplicationDatabases::HasNamedFormats(VQzDatabase* inDatabase)
{
	// The reference is held until the function returns, so the filter manager can't go away
	// between the test and the count.
	VRefPtr<VFilterManager_resource> filters = inDatabase ? inDatabase->RetainFilterManager() : VRefPtr<VFilterManager_resource>();
	return filters && filters->CountFilters() > 0;
}

bool VApplicationDatabases::GetNamedFormat(VQzDatabase* inDatabase, const VString& inName, VString& outFormat)
{
	VRefPtr<VFilterManager_resource> filters = inDatabase ? inDatabase->RetainFilterManager() : VRefPtr<VFilterManager_resource>();
	return filters && filters->GetFilterTextByName(inName, outFormat);
}

bool VApplicationDatabases::UsesSystemSeparators(VQzDatabase* inDatabase)
{
	return inDatabase && inDatabase->GetCachedSettings().fPeriodAndCommasInNumerics;
}

bool VApplicationDatabases::GetDatabaseListString(VQzDatabase* inDatabase, sLONG inList, sLONG inIndex, VString& outText)
{
	const VQzLocalizationManager* localization = inDatabase ? inDatabase->GetLocalizationManager() : nullptr;
	return localization && localization->GetListString(inList, inIndex, outText);
}

VQzDatabase* VApplicationDatabases::GetHostDatabase()
{
	return VQzDatabase::GetHostDatabase();
}

IRefCountable* VApplicationDatabases::FindMethodInfoByName(VQzDatabase* inDatabase, const VString& inName)
{
	return inDatabase ? inDatabase->FindOwnMethodByName(inName) : nullptr;
}

int32_t VApplicationDatabases::CountComponents(VQzDatabase* inDatabase)
{
	return inDatabase ? inDatabase->CountComponents() : 0;
}

VQzDatabase* VApplicationDatabases::GetComponent(VQzDatabase* inDatabase, int32_t inIndex)
{
	return inDatabase ? inDatabase->GetComponent(inIndex) : nullptr;
}

void VApplicationDatabases::GetDatabaseName(VQzDatabase* inDatabase, VString& outName)
{
	// Cleared first, so a null database leaves an empty name and not the caller's old text.
	outName.Clear();
	if (inDatabase)
		inDatabase->GetComponentName(outName);
}

VQzDatabase* VApplicationDatabases::FindOpenDatabaseByName(const VString& inName)
{
	return VQzDatabase::FindDatabaseInListByName(GetHostDatabase(), inName);
}

VDBLanguageContext* VApplicationDatabases::GetDatabaseLanguageContext(VQzDatabase* inDatabase)
{
	if (!inDatabase)
		return nullptr;
	// The context of the code running now; between two runs (a process that serves calls,
	// such as the bridge process) the process's own.
	VDBLanguageContext* running = GetDatabaseLanguage().GetTaskContext();
	if (!running) {
		VQzTask* process = GetCurrentProcessContext();
		running = process ? process->GetOwnLanguageContext() : nullptr;
	}
	// With neither a running context nor a process of its own, the answer is null; otherwise the
	// language looks for the context that goes with the running one for this database.
	return running ? GetDatabaseLanguage().FindContextForDatabase(running, inDatabase) : nullptr;
}

namespace {

// A run's language error word as the run's result.
ErrorOr<void> RunResultOf(int16_t inLanguageError)
{
	// Zero means success; any other word becomes a language error.
	if (inLanguageError != 0)
		return VFailure(MakeLanguageError(inLanguageError));
	return {};
}

} // namespace

ErrorOr<void> VApplicationDatabases::ExecuteMethodByRef(VDBLanguageContext* inContext, IRefCountable* inMethod, int32_t inCount, MemHandle ioCells, int32_t)
{
	// The cast gives null for a null reference and for an object of another class, so both end as
	// kErrorUnavailable and nothing runs.
	auto* method = dynamic_cast<VMethodInfo_resource*>(inMethod);
	if (!inContext || !method)
		return RunResultOf(kErrorUnavailable);
	return RunResultOf(GetDatabaseLanguage().ExecuteMethod(inContext, method, inCount, reinterpret_cast<LanguageValue**>(ioCells), nullptr, 0));
}

bool VApplicationDatabases::HasDatabaseMethod(VQzDatabase* inDatabase, uint16_t inSlot)
{
	return inDatabase && inDatabase->GetDatabaseMethod(inSlot) != 0;
}

ErrorOr<void> VApplicationDatabases::ExecuteDatabaseMethod(VQzDatabase* inDatabase, VDBLanguageContext* inContext, uint16_t inSlot, int32_t inCount, MemHandle ioCells)
{
	if (!inDatabase || !inContext)
		return RunResultOf(kErrorUnavailable);
	// The language error is the high half of the returned value: 0x00350001 gives 53, and the low
	// half is dropped.
	return RunResultOf(int16_t(inDatabase->ExecuteDatabaseMethod(inContext, inSlot, inCount, reinterpret_cast<LanguageValue**>(ioCells)) >> 16));
}
