// Listing the application's code from the language: the project method names (1166), the
// form names of a table or of the project (1167), the method paths of forms (1168) and of
// the kinds asked for (1163; with a stamp, only code changed after it), and the path of the
// method running (1201). A form contributes its form method's path, then its objects' paths;
// with a folder name 1163 lists the code filed in that Explorer folder and its sub-folders.

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/application/ObjectQzGroupManager.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/TextCommandBodies.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/registry/VMethodPath.h"
#include "values/LanguageValue.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using namespace ulmo;

// The text array of parameter N, emptied; null (the error raised) when it is none.
std::unique_ptr<VDataSource_array_link> OpenResultArray(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -1, lkUnicodeTextArray);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
	if (!array->ResizeChecked(0, lkUnicodeTextArray))
		return nullptr;
	return array;
}

namespace {

constexpr sLONG kAllPathKinds = VMethodPath::kProjectMethod | VMethodPath::kDatabaseMethod | VMethodPath::kProjectForm | VMethodPath::kTrigger | VMethodPath::kTableForm;
const char kTriggerNamePrefix[] = "[trigger]/";


// False (the error reported) when the append failed.
bool AppendPathChecked(CommandCallBlock& ioBlock, VDataSource_array& ioArray, const VMethodPath& inPath)
{
	VString text;
	inPath.GetPathText(text);
	int32_t code = ioArray.AppendString(text);
	return code == 0 || (ReportDataSourceError(ioBlock.frame, code, lkUndefined), false);
}

bool IsTriggerMethod(const VMethodInfo_resource* inMethod)
{
	return inMethod->GetName().BeginsWith(VString(kTriggerNamePrefix));
}

// Result array; optional pattern; optional "*".
void MethodNamesGet(CommandCallBlock& ioBlock)
{
	VString pattern;
	const bool filtered = ioBlock.count >= 2 && GetParamStringIfText(ioBlock, 2, pattern);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, ioBlock.count >= 2 && IsStarParam(ioBlock, ioBlock.count));
	std::unique_ptr<VDataSource_array_link> array(OpenResultArray(ioBlock, 1));
	if (!array || !database)
		return;
	VMethodListIterator it(database, false);
	for (; it.GetCurrent(); (void)it.Next()) {
		VMethodInfo_resource* method = it.GetCurrent();
		if (method->IsInvisible() || IsTriggerMethod(method))
			continue;
		if (filtered && !method->GetName().EqualToString_Like(pattern, false))
			continue;
		int32_t code = array->AppendString(method->GetName());
		if (code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
	}
}

} // namespace

VMethodPathSearchContext::VMethodPathSearchContext(VQzDatabase* inDatabase, int32_t inKindsMask)
	: fDatabase(inDatabase)
	, fKindsMask(inKindsMask)
{
}

VMethodPathSearchContext::~VMethodPathSearchContext() = default;

void VMethodPathSearchContext::SetStampFilter(sLONG inStamp, uLONG inType)
{
	fStamp = inStamp;
	fStampFilterOn = false;
	fKept.clear();
	CPseudoResContainer* resources = fDatabase ? fDatabase->GetResourceContainer() : nullptr;
	if (!resources || inStamp <= 0)
		return;
	(void)resources->GetResourceIDListMatching(inType, inStamp, fKept);
	std::sort(fKept.begin(), fKept.end());
	fStampFilterOn = true;
}

bool VMethodPathSearchContext::IsExcluded(sLONG inCodeID) const
{
	return fStampFilterOn && std::find(fKept.begin(), fKept.end(), inCodeID) == fKept.end();
}

bool VMethodPathSearchContext::CanContinue(int32_t inCount) const
{
	return !fStampFilterOn || inCount < 0 || size_t(inCount) < fKept.size();
}

namespace {

// The current stamp of the database's resources into parameter N.
void WriteCurrentStamp(CommandCallBlock& ioBlock, int32_t inNumber, VQzDatabase* inDatabase)
{
	CPseudoResContainer* resources = inDatabase ? inDatabase->GetResourceContainer() : nullptr;
	SetParamLong(ioBlock, inNumber, resources ? resources->GetCurrentStamp() : 0);
}

// The form list of a table of the application (none in a component, none for a table that
// does not exist) or, without table, the database's project forms.
IFormList* SelectFormList(VQzDatabase* inDatabase, bool inWithTable, sWORD inTable)
{
	if (!inDatabase)
		return nullptr;
	if (!inWithTable)
		return inDatabase->GetProjectFormList();
	if (inDatabase->IsComponent())
		return nullptr;
	VQzDatabase* application = inDatabase->GetApplication();
	return application && GetTableProxyOfDatabase(application, inTable) ? application->GetTableFormList(inTable) : nullptr;
}

// Optional table; result array; optional pattern; optional stamp (only after a pattern);
// optional "*".
void FormNamesGet(CommandCallBlock& ioBlock)
{
	sWORD table = 0;
	const bool withTable = GetParamTableNumber(ioBlock, 1, table, false);
	const int32_t first = withTable ? 2 : 1;
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	const int32_t last = star ? ioBlock.count - 1 : ioBlock.count;
	VString pattern;
	const bool filtered = last >= first + 1 && GetParamStringIfText(ioBlock, first + 1, pattern);
	sLONG stamp = 0;
	const bool stamped = filtered && last >= first + 2 && GetOptionalParamLong(ioBlock, first + 2, stamp);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	std::unique_ptr<VDataSource_array_link> array(OpenResultArray(ioBlock, first));
	if (!array || !database)
		return;
	if (IFormList* forms = SelectFormList(database, withTable, table)) {
		VMethodPathSearchContext filter(database, VMethodPath::kProjectForm | VMethodPath::kTableForm);
		filter.SetStampFilter(stamp, kFormLayoutResType);
		for (const VFormInfo& form : forms->GetForms()) {
			if (!form.fListed || (filtered && !form.fName.EqualToString_Like(pattern, false)) || filter.IsExcluded(form.fID))
				continue;
			int32_t code = array->AppendString(form.fName);
			if (code != 0) {
				ReportDataSourceError(ioBlock.frame, code, lkUndefined);
				return;
			}
		}
	}
	if (stamped)
		WriteCurrentStamp(ioBlock, first + 2, database);
}

// The form method's path of a form that has one not filtered out, then the paths of its
// objects with methods, page by page. False when the collection ends: an append failed, two
// objects share a name (-9802) or an object without name has a method (-9803).
bool CollectFormMethodPaths(CommandCallBlock& ioBlock, const VFormInfo& inForm, const VMethodPathSearchContext& inFilter, VDataSource_array& ioArray)
{
	VString table;
	if (inForm.fTable)
		GetTableName(inForm.fTable, table);
	if (inForm.fMethodID != 0 && !inFilter.IsExcluded(inForm.fMethodID)) {
		VMethodPath path;
		if (inForm.fTable)
			path.SetTableForm(table, inForm.fName);
		else
			path.SetProjectForm(inForm.fName);
		if (!AppendPathChecked(ioBlock, ioArray, path))
			return false;
	}
	if (!inFilter.CanContinue(ioArray.GetArraySize()))
		return true;
	// A form whose layout cannot be built adds nothing more.
	bool going = true;
	std::set<VString> met;
	(void)inForm.VisitObjects([&](const VString* inName, sLONG inMethod) {
		if (!inFilter.CanContinue(ioArray.GetArraySize()))
			return going = false;
		if (inName && !inName->IsEmpty()) {
			VMethodPath path;
			if (inForm.fTable)
				path.SetTableFormObject(table, inForm.fName, *inName);
			else
				path.SetProjectFormObject(inForm.fName, *inName);
			if (!met.insert(*inName).second) {
				VString text;
				path.GetPathText(text);
				(void)ThrowGenericErrorWithPath(GetCommandContext(ioBlock), kErrorDuplicateObjectName, text);
				going = false;
			} else if (inMethod != 0 && !inFilter.IsExcluded(inMethod))
				going = AppendPathChecked(ioBlock, ioArray, path);
		} else if (inMethod != 0) {
			VValueBag bag;
			bag.SetString("form", inForm.fTable ? VString("[") + table + VString("]") + inForm.fName : inForm.fName);
			(void)ThrowGenericErrorWithBag(GetCommandContext(ioBlock), kErrorUnnamedObjectMethod, bag);
			going = false;
		}
		return going;
	});
	return going;
}

// The listed forms of a list, in order; false when an append failed.
bool CollectFormListMethodPaths(CommandCallBlock& ioBlock, IFormList* inForms, const VString* inPattern, const VMethodPathSearchContext& inFilter, VDataSource_array& ioArray)
{
	if (!inForms)
		return true;
	for (const VFormInfo& form : inForms->GetForms()) {
		if (!inFilter.CanContinue(ioArray.GetArraySize()))
			return true;
		if (!form.fListed || (inPattern && !form.fName.EqualToString_Like(*inPattern, false)))
			continue;
		if (!CollectFormMethodPaths(ioBlock, form, inFilter, ioArray))
			return false;
	}
	return true;
}

// Optional table; result array; optional pattern; optional stamp; optional "*".
void FormMethodPathsGet(CommandCallBlock& ioBlock)
{
	sWORD table = 0;
	const bool withTable = GetParamTableNumber(ioBlock, 1, table, false);
	const int32_t first = withTable ? 2 : 1;
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	const int32_t last = star ? ioBlock.count - 1 : ioBlock.count;
	VString pattern;
	const bool filtered = last >= first + 1 && GetParamStringIfText(ioBlock, first + 1, pattern);
	// The stamp follows the pattern, or the array when no pattern is given.
	const int32_t stampParam = filtered ? first + 2 : first + 1;
	sLONG stamp = 0;
	const bool stamped = last >= stampParam && GetOptionalParamLong(ioBlock, stampParam, stamp);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	std::unique_ptr<VDataSource_array_link> array(OpenResultArray(ioBlock, first));
	if (!array || !database)
		return;
	VMethodPathSearchContext search(database, withTable ? VMethodPath::kTableForm : VMethodPath::kProjectForm);
	search.SetStampFilter(stamp);
	(void)CollectFormListMethodPaths(ioBlock, SelectFormList(database, withTable, table), filtered ? &pattern : nullptr, search, *array);
	if (stamped)
		WriteCurrentStamp(ioBlock, stampParam, database);
}


// The form of an identifier in the application: a project form, else a table's.
const VFormInfo* FindFormByID(VQzDatabase* inApplication, sLONG inID)
{
	auto find = [inID](IFormList* inForms) -> const VFormInfo* {
		if (inForms)
			for (const VFormInfo& form : inForms->GetForms())
				if (form.fID == inID)
					return &form;
		return nullptr;
	};
	if (const VFormInfo* form = find(inApplication->GetProjectFormList()))
		return form;
	for (sWORD n = GetFirstTableNumber(inApplication); n > 0; n = GetNextTableNumber(inApplication, n))
		if (const VFormInfo* form = GetTableProxyOfDatabase(inApplication, n) ? find(inApplication->GetTableFormList(n)) : nullptr)
			return form;
	return nullptr;
}

// The code of an Explorer folder by kind, each kind in its stored order: methods, the tables'
// triggers, forms, then the sub-folders the same way, depth first (a folder met again is not
// walked twice). False when the collection ends.
bool CollectGroupMethodPaths(CommandCallBlock& ioBlock, VQzDatabase* inApplication, const ObjectQzGroup& inFolder, sLONG inMask, const VMethodPathSearchContext& inFilter, VDataSource_array& ioArray, std::set<const ObjectQzGroup*>& ioWalked)
{
	if (!inApplication || !ioWalked.insert(&inFolder).second)
		return true;
	VMethodPath path;
	if (inMask & VMethodPath::kProjectMethod) {
		for (sLONG id : inFolder.GetMemberIDs(kGroupMemberMethod)) {
			VRefPtr<VMethodInfo_resource> method(inApplication->GetMethodInfo(id), false);
			if (!method || inFilter.IsExcluded(method->GetMethodID()))
				continue;
			path.SetProjectMethod(method->GetName());
			if (!AppendPathChecked(ioBlock, ioArray, path))
				return false;
		}
	}
	if (inMask & VMethodPath::kTrigger) {
		for (sLONG number : inFolder.GetMemberIDs(kGroupMemberTable)) {
			VDBQzTableProxy* table = number > 0 && number <= 0x7FFF ? GetTableProxyOfDatabase(inApplication, sWORD(number)) : nullptr;
			VRefPtr<VMethodInfo_resource> trigger(table ? inApplication->RetainTriggerMethod(table) : nullptr, false);
			if (!trigger || inFilter.IsExcluded(trigger->GetMethodID()))
				continue;
			VString name;
			GetTableName(table, name);
			path.SetTrigger(name);
			if (!AppendPathChecked(ioBlock, ioArray, path))
				return false;
		}
	}
	if (inMask & (VMethodPath::kProjectForm | VMethodPath::kTableForm)) {
		for (sLONG id : inFolder.GetMemberIDs(kGroupMemberForm)) {
			const VFormInfo* form = FindFormByID(inApplication, id);
			if (!form || !(inMask & (form->fTable ? VMethodPath::kTableForm : VMethodPath::kProjectForm)))
				continue;
			if (!CollectFormMethodPaths(ioBlock, *form, inFilter, ioArray))
				return false;
		}
	}
	for (const ObjectQzGroup* child : inFolder.GetSubgroups())
		if (!CollectGroupMethodPaths(ioBlock, inApplication, *child, inMask, inFilter, ioArray, ioWalked))
			return false;
	return true;
}

// Optional folder name; kinds mask; result array; optional stamp; optional "*".
void MethodPathsGet(CommandCallBlock& ioBlock)
{
	VString folder;
	const bool named = GetParamStringIfText(ioBlock, 1, folder);
	const int32_t first = named ? 2 : 1;
	const sLONG mask = GetParamLong(ioBlock, first);
	if (HasPendingLanguageError(ioBlock))
		return;
	if ((mask & kAllPathKinds) == 0) {
		ThrowGenericError(GetCommandContext(ioBlock), kErrorBadMethodPathKind);
		return;
	}
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	const int32_t stampParam = first + 2;
	sLONG stamp = 0;
	const bool stamped = ioBlock.count >= stampParam && !(star && ioBlock.count == stampParam) && GetOptionalParamLong(ioBlock, stampParam, stamp);
	std::unique_ptr<VDataSource_array_link> array(OpenResultArray(ioBlock, first + 1));
	if (!array || !database)
		return;
	VMethodPathSearchContext search(database, mask);
	search.SetStampFilter(stamp);
	if (folder.IsEmpty())
		(void)CollectMethodPaths(ioBlock, database, mask, search, *array);
	else if (ObjectQzGroupManager* manager = database->IsComponent() ? nullptr : database->GetGroupManager()) {
		// An unknown folder lists nothing and raises nothing.
		std::set<const ObjectQzGroup*> walked;
		if (const ObjectQzGroup* found = manager->FindFolderByName(folder))
			(void)CollectGroupMethodPaths(ioBlock, database->GetApplication(), *found, mask, search, *array, walked);
	}
	if (stamped)
		WriteCurrentStamp(ioBlock, stampParam, database);
}

} // namespace

bool CollectMethodPaths(CommandCallBlock& ioBlock, VQzDatabase* inDatabase, sLONG inMask, const VMethodPathSearchContext& inFilter, VDataSource_array& ioArray)
{
	VQzDatabase* database = inDatabase;
	const sLONG mask = inMask;
	VDataSource_array* array = &ioArray;
	VMethodPath path;
	if (mask & VMethodPath::kProjectMethod) {
		VMethodListIterator it(database, false);
		for (; it.GetCurrent() && inFilter.CanContinue(array->GetArraySize()); (void)it.Next()) {
			VMethodInfo_resource* method = it.GetCurrent();
			if (method->IsInvisible() || IsTriggerMethod(method) || inFilter.IsExcluded(method->GetMethodID()))
				continue;
			path.SetProjectMethod(method->GetName());
			if (!AppendPathChecked(ioBlock, *array, path))
				return false;
		}
	}
	if ((mask & VMethodPath::kProjectForm) && !CollectFormListMethodPaths(ioBlock, database->GetProjectFormList(), nullptr, inFilter, *array))
		return false;
	if (database->IsComponent())
		return true;
	VQzDatabase* application = database->GetApplication();
	if (mask & VMethodPath::kDatabaseMethod) {
		for (sLONG n = 1; n <= kDatabaseMethodCount && inFilter.CanContinue(array->GetArraySize()); ++n) {
			const sLONG code = application->GetDatabaseMethod(n);
			if (code == 0 || inFilter.IsExcluded(code))
				continue;
			VString name;
			(void)GetDatabaseMethodName(int32_t(n), name);
			path.SetDatabaseMethod(name);
			if (!AppendPathChecked(ioBlock, *array, path))
				return false;
		}
	}
	// A table's trigger, then its forms.
	if (mask & (VMethodPath::kTrigger | VMethodPath::kTableForm)) {
		for (sWORD n = GetFirstTableNumber(application); n > 0 && inFilter.CanContinue(array->GetArraySize()); n = GetNextTableNumber(application, n)) {
			VDBQzTableProxy* table = GetTableProxyOfDatabase(application, n);
			if (!table || !IsTableVisibleAndNotTrashed(table))
				continue;
			VRefPtr<VMethodInfo_resource> trigger((mask & VMethodPath::kTrigger) ? application->RetainTriggerMethod(table) : nullptr, false);
			if (trigger && !inFilter.IsExcluded(trigger->GetMethodID())) {
				VString name;
				GetTableName(table, name);
				path.SetTrigger(name);
				if (!AppendPathChecked(ioBlock, *array, path))
					return false;
			}
			if ((mask & VMethodPath::kTableForm) && !CollectFormListMethodPaths(ioBlock, application->GetTableFormList(n), nullptr, inFilter, *array))
				return false;
		}
	}
	return true;
}

namespace {

// Empty when no method runs or its code names no path.
void MethodPathCurrent(CommandCallBlock& ioBlock)
{
	VString text;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VRefPtr<VCodeDescriptor> descriptor(context ? context->GetCurrentMethodDescriptor(nullptr) : nullptr, false);
	VectorOfVString parts;
	if (descriptor && descriptor->FillMethodPath(parts) && parts.size() == 1) {
		VMethodPath path;
		if (dynamic_cast<VDatabaseMethodDesc*>(descriptor.Get()))
			path.SetDatabaseMethod(parts[0]);
		else if (parts[0].BeginsWith(VString(kTriggerNamePrefix), true))
			path.ParseText(parts[0]); // a table's trigger is the method of its path's name
		else
			path.SetProjectMethod(parts[0]);
		path.GetPathText(text);
	}
	SetResultString(ioBlock, text);
}

} // namespace

const CommandRow kMethodListRows[] = {
	{ 1166, &MethodNamesGet, 0 },
	{ 1167, &FormNamesGet, 0 },
	{ 1168, &FormMethodPathsGet, 0 },
	{ 1163, &MethodPathsGet, 0 },
	{ 1201, &MethodPathCurrent, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(MethodListCommands, kMethodListRows);
