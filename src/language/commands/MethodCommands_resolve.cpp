// Method paths resolved to code descriptors under a search context, and the design locks a
// method command holds for its time.

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/VMethodPath.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/locks/VQzUserLockManager.h"

using namespace ulmo;

VQzDatabase* SelectCommandDatabase(CommandCallBlock& ioBlock, bool inStar)
{
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : VQzDatabase::GetHostDatabase();
	if (inStar && database && database->IsComponent())
		database = GetCommandApplicationDatabase(ioBlock);
	return database;
}

// --- Search context

VCodeDescriptorSearchContext::VCodeDescriptorSearchContext(VQzDatabase* inDatabase, int32_t inKindsMask, bool inAllowObjectMethods, bool inMustExist)
	: fDatabase(inDatabase)
	, fKindsMask(inKindsMask)
	, fAllowObjectMethods(inAllowObjectMethods)
	, fMustExist(inMustExist)
{}

VCodeDescriptorSearchContext::VCodeDescriptorSearchContext(const VCodeDescriptorSearchContext& inOther)
	: fDatabase(inOther.fDatabase)
	, fKindsMask(inOther.fKindsMask)
	, fAllowObjectMethods(inOther.fAllowObjectMethods)
	, fMustExist(inOther.fMustExist)
	, fDocuments(inOther.fDocuments)
{
	// Layout documents are not built: the cache stays empty, so there is nothing to retain.
}

VCodeDescriptorSearchContext::~VCodeDescriptorSearchContext() = default;

VLayoutDocument* VCodeDescriptorSearchContext::GetFormDocument(const VFormInfo& inForm)
{
	auto found = fDocuments.find(inForm.fID);
	if (found != fDocuments.end())
		return found->second;
	// No form layout can be read yet: nothing is cached, object paths name nothing.
	return nullptr;
}

VLayoutObject* FindFormObjectByName(VLayoutDocument* inDocument, const VString&)
{
	// Without layout documents there are no pages to walk.
	(void)inDocument;
	return nullptr;
}

VDBQzTableProxy* FindTableByName(VQzDatabase* inDatabase, const VString& inName)
{
	for (sWORD n = GetFirstTableNumber(inDatabase); n > 0; n = GetNextTableNumber(inDatabase, n)) {
		VDBQzTableProxy* table = GetTableProxyOfDatabase(inDatabase, n);
		if (!table)
			continue;
		VString name;
		GetTableName(table, name);
		if (name.EqualToString(inName, false))
			return table->IsTrashed() ? nullptr : table;
	}
	return nullptr;
}

namespace {

bool IsObjectPath(const VMethodPath& inPath)
{
	const int32_t kind = inPath.GetKind();
	return (kind == VMethodPath::kProjectForm || kind == VMethodPath::kTableForm) && !inPath.GetObjectName().IsEmpty();
}

VDBLanguageContext* ContextOf(CommandCallBlock* inBlock)
{
	return inBlock ? GetCommandContext(*inBlock) : nullptr;
}

VError RaiseNotFound(CommandCallBlock* inBlock, const VMethodPath& inPath)
{
	VString text;
	inPath.GetPathText(text);
	return ThrowGenericErrorWithPath(ContextOf(inBlock), kErrorNotMethodPath, text);
}

} // namespace

VCodeDescriptor* ResolveFormObjectMethodPath(CommandCallBlock* inBlock, const VMethodPath& inPath, const VFormInfo& inForm, VCodeDescriptorSearchContext& inContext, VError* outError)
{
	if (outError)
		*outError = VE_OK;
	if (IsObjectPath(inPath)) {
		VLayoutDocument* document = inContext.GetFormDocument(inForm);
		if (document && FindFormObjectByName(document, inPath.GetObjectName())) {
			// An object's method needs the layout's object records, which are not built.
		}
	}
	VError err = RaiseNotFound(inBlock, inPath);
	if (outError)
		*outError = err;
	return nullptr;
}

VCodeDescriptor* ResolveFormMethodPath(CommandCallBlock* inBlock, const VMethodPath& inPath, IFormList* inForms, VCodeDescriptorSearchContext& inContext, VError* outError)
{
	if (outError)
		*outError = VE_OK;
	const int32_t kind = inPath.GetKind();
	const bool formPath = (kind == VMethodPath::kProjectForm && !inPath.GetName().IsEmpty())
		|| (kind == VMethodPath::kTableForm && !inPath.GetTableName().IsEmpty() && !inPath.GetName().IsEmpty());
	if (!formPath || !inForms)
		return nullptr;
	VFormInfo form;
	const sLONG id = inForms->GetFormIDByName(inPath.GetName());
	VCodeDescriptor* descriptor = nullptr;
	if (id != 0 && inForms->GetFormInfoByID(id, form)) {
		if (IsObjectPath(inPath)) {
			if (inContext.AllowsObjectMethods())
				return ResolveFormObjectMethodPath(inBlock, inPath, form, inContext, outError);
		} else if (form.fMethodID != 0 || !inContext.MustExist()) {
			VString name;
			form.GetName(name);
			descriptor = new VFormMethodDesc(inContext.GetDatabase(), form.fTable, name, form.fID, form.fMethodID);
		}
	}
	if (!descriptor) {
		VError err = RaiseNotFound(inBlock, inPath);
		if (outError)
			*outError = err;
	}
	return descriptor;
}

VCodeDescriptor* ResolveMethodPath(CommandCallBlock* inBlock, const VMethodPath& inPath, VCodeDescriptorSearchContext& inContext, VError* outError)
{
	if (outError)
		*outError = VE_OK;
	VQzDatabase* database = inContext.GetDatabase();
	if (!database || !inBlock)
		return nullptr;
	const int32_t mask = inContext.GetKindsMask();
	const int32_t kind = inPath.GetKind();
	const VString& name = inPath.GetName();
	VCodeDescriptor* descriptor = nullptr;
	VError err = VE_OK;
	if ((mask & VMethodPath::kProjectMethod) && kind == VMethodPath::kProjectMethod && !name.IsEmpty()) {
		VRefPtr<VMethodInfo_resource> method(database->FindOwnMethodByName(name), false);
		if (method) {
			// A method hidden from the process names nothing.
			if (!method->IsUnavailable())
				descriptor = new VProjectMethodDesc(database, method->GetName(), method->GetMethodID());
		} else if (!inContext.MustExist())
			descriptor = new VProjectMethodDesc(database, name, 0);
	} else if ((mask & VMethodPath::kProjectForm) && kind == VMethodPath::kProjectForm && !name.IsEmpty()) {
		descriptor = ResolveFormMethodPath(inBlock, inPath, database->GetProjectFormList(), inContext, &err);
	} else if (!database->IsComponent()) {
		VQzDatabase* application = database->GetApplication();
		if ((mask & VMethodPath::kDatabaseMethod) && kind == VMethodPath::kDatabaseMethod && !name.IsEmpty()) {
			if (const int32_t number = GetDatabaseMethodIndex(name); number != 0) {
				const sLONG code = application->GetDatabaseMethod(number);
				if (code != 0 || !inContext.MustExist())
					descriptor = new VDatabaseMethodDesc(application, int16_t(number), code);
			}
		} else if ((mask & VMethodPath::kTrigger) && kind == VMethodPath::kTrigger && !inPath.GetTableName().IsEmpty()) {
			if (VDBQzTableProxy* table = FindTableByName(application, inPath.GetTableName())) {
				VRefPtr<VMethodInfo_resource> trigger(application->RetainTriggerMethod(table), false);
				const int32_t code = trigger ? trigger->GetMethodID() : 0;
				if (code != 0 || !inContext.MustExist())
					descriptor = new VTriggerMethodDesc(table, code);
			}
		} else if ((mask & VMethodPath::kTableForm) && kind == VMethodPath::kTableForm && !inPath.GetTableName().IsEmpty() && !name.IsEmpty()) {
			if (VDBQzTableProxy* table = FindTableByName(application, inPath.GetTableName()))
				descriptor = ResolveFormMethodPath(inBlock, inPath, application->GetTableFormList(GetTableNumber(table)), inContext, &err);
		}
	}
	if (!descriptor && err == VE_OK)
		err = RaiseNotFound(inBlock, inPath);
	if (outError)
		*outError = err;
	return descriptor;
}

// --- Locks

ulmo::sLONG GetMethodLockFlags(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetEffectiveLanguageContext(GetCommandContext(ioBlock));
	switch (context ? context->GetMethodLockMode() : 0) {
	case 1:
		return kLockWaitAndRetry;
	case 2:
		return kLockShowDialog;
	default:
		return 0;
	}
}

VMethodResourcesUserLock::VMethodResourcesUserLock(VQzDatabase* inDatabase, sLONG inLockFlags)
	: fDatabase(inDatabase)
	, fFlags(inLockFlags)
{}

VMethodResourcesUserLock::~VMethodResourcesUserLock()
{
	// The settings go first (triggers are kept with the method list here, so nothing of the
	// settings is written), then the others in the reverse order of their scope.
	fDatabaseSettings = VRefPtr<VQzUserLock>();
	fGroupManager = VRefPtr<VQzUserLock>();
	fCombinedMethods = VRefPtr<VQzUserLock>();
	fMethods.clear();
	fForms.clear();
	fFormLists.clear();
	fDatabaseMethodList = VRefPtr<VQzUserLock>();
	fProjectMethodList = VRefPtr<VQzUserLock>();
}

namespace {

VQzUserLockManager* ManagerOf(VQzDatabase* inDatabase)
{
	return inDatabase ? inDatabase->GetUserLockManager() : nullptr;
}

// Keeps a granted lock; true when held.
bool Keep(VRefPtr<VQzUserLock>& ioSlot, VQzUserLock* inGranted)
{
	if (!inGranted)
		return false;
	ioSlot = VRefPtr<VQzUserLock>(inGranted, false);
	return true;
}

} // namespace

bool VMethodResourcesUserLock::LockProjectMethodList()
{
	if (fProjectMethodList)
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	return manager && Keep(fProjectMethodList, manager->LockProjectMethodList(0, fFlags, nullptr));
}

bool VMethodResourcesUserLock::LockDatabaseMethodList()
{
	if (fDatabaseMethodList)
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	return manager && Keep(fDatabaseMethodList, manager->LockDatabaseMethodList(fFlags, nullptr));
}

bool VMethodResourcesUserLock::LockDatabaseSettings()
{
	if (fDatabaseSettings)
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	return manager && Keep(fDatabaseSettings, manager->LockDatabaseSettings(fFlags, nullptr));
}

bool VMethodResourcesUserLock::LockFormList(IFormList* inList, sWORD inTable)
{
	if (!inList)
		return false;
	if (fFormLists.count(inTable))
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	VRefPtr<VQzUserLock> lock;
	if (!manager || !Keep(lock, manager->LockObject("form_list", inTable, nullptr, "LOCKED_CS_FormList", "LOCKED_CS_ExplainCantEdit", nullptr, fFlags)))
		return false;
	fFormLists[inTable] = lock;
	return true;
}

bool VMethodResourcesUserLock::LockForm(const VFormInfo& inForm)
{
	if (fForms.count(inForm.fID))
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	VRefPtr<VQzUserLock> lock;
	VString name;
	inForm.GetName(name);
	if (!manager || !Keep(lock, manager->LockForm(inForm.fID, name, fFlags, nullptr, "LOCKED_CS_ExplainCantEdit")))
		return false;
	fForms[inForm.fID] = lock;
	return true;
}

bool VMethodResourcesUserLock::LockMethod(VCodeDescriptor* inDescriptor)
{
	if (!inDescriptor)
		return false;
	const sLONG id = inDescriptor->GetCodeResourceID();
	if (fMethods.count(id))
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	VRefPtr<VQzUserLock> lock;
	VString path;
	inDescriptor->GetDisplayPath(path);
	if (!manager || !Keep(lock, manager->LockMethod(id, path, fFlags, nullptr, "LOCKED_CS_ExplainCantEdit")))
		return false;
	fMethods[id] = lock;
	return true;
}

bool VMethodResourcesUserLock::LockMethods(const std::vector<VCodeDescriptor*>& inDescriptors)
{
	if (fCombinedMethods)
		return false;
	LockObjectList objects;
	for (VCodeDescriptor* descriptor : inDescriptors)
		if (descriptor && descriptor->GetCodeResourceID() != 0)
			objects.emplace_back("method", descriptor->GetCodeResourceID());
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	return !objects.empty() && manager && Keep(fCombinedMethods, manager->LockObjects(objects, "LOCKED_CS_Method", "LOCKED_CS_ExplainCantEdit", nullptr, fFlags));
}

bool VMethodResourcesUserLock::LockGroupManager()
{
	if (fGroupManager)
		return true;
	VQzUserLockManager* manager = ManagerOf(fDatabase);
	return manager && Keep(fGroupManager, manager->LockObject("group_manager", 0, nullptr, "LOCKED_CS_GroupManager", nullptr, nullptr, fFlags));
}

VQzUserLock* VMethodResourcesUserLock::GetFormListLock(sWORD inTable) const
{
	auto found = fFormLists.find(inTable);
	return found == fFormLists.end() ? nullptr : found->second.Get();
}

bool LockResourcesForPath(const VMethodPath& inPath, VCodeDescriptor* inDescriptor, VMethodResourcesUserLock& ioHolder)
{
	if (!inDescriptor)
		return false;
	const int32_t kind = inPath.GetKind();
	if (kind == VMethodPath::kProjectMethod && !inPath.GetName().IsEmpty())
		return ioHolder.LockProjectMethodList();
	if ((kind == VMethodPath::kProjectForm || kind == VMethodPath::kTableForm) && !inPath.GetName().IsEmpty()) {
		VQzDatabase* database = inDescriptor->GetDatabase();
		VDBQzTableProxy* table = inDescriptor->GetTable();
		const sWORD number = table ? GetTableNumber(table) : 0;
		IFormList* list = !database ? nullptr : (table ? database->GetTableFormList(number) : database->GetProjectFormList());
		const bool listLocked = ioHolder.LockFormList(list, number);
		if (!IsObjectPath(inPath) || !listLocked)
			return listLocked;
		VFormInfo form;
		const sLONG id = list->GetFormIDByName(inPath.GetName());
		return id != 0 && list->GetFormInfoByID(id, form) && ioHolder.LockForm(form);
	}
	if (kind == VMethodPath::kDatabaseMethod && !inPath.GetName().IsEmpty())
		return ioHolder.LockDatabaseMethodList();
	if (kind == VMethodPath::kTrigger && !inPath.GetTableName().IsEmpty())
		return ioHolder.LockDatabaseSettings();
	return false;
}
