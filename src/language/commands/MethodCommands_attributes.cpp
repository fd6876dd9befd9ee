// The attributes of project methods as JSON and from the language: one attribute as a
// boolean (1169), attributes set by number (1192), attribute objects read (1334) and applied
// (1335).
// "access" and "owner" name groups of the database's users and groups (an unknown name is no
// group). "folder" names the Explorer folder a method is filed in; attribute 1024 moves it
// into another.

#include "database/access/StructureAccess.h"
#include "database/application/MethodListEntry.h"
#include "database/application/ObjectQzGroupManager.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource.h"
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
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "security/VSecurityManager.h"

#include <memory>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// Reads and changes the stored properties of project methods, one by one by attribute number or
// together as a JSON object. A path is resolved first, and the work goes on only when the result
// is a VProjectMethodDesc. Reads go from the method's list entry to the result or the object.
// Writes take the project method list lock, copy the entry into a local record, change the copy
// and hand it back through UpdateMethodInfo with that lock. Folder moves go another way, through
// the group manager lock and MoveMethodToFolder. The array forms repeat the single-path routines
// over one search context and, for writes, one lock holder.
const char* const kMobileScopeNames[] = { "none", "table", "currentRecord", "currentSelection" };

VSecurityManager* SecurityOf(VQzDatabase* inDatabase)
{
	// A null database means the host database, so callers without one at hand still reach a
	// security manager. The result can still be null, and both helpers below test for it.
	VQzDatabase* database = inDatabase ? inDatabase : VQzDatabase::GetHostDatabase();
	return database ? database->GetSecurityManager() : nullptr;
}

// Empty for no group.
VString GroupNameOfID(VQzDatabase* inDatabase, sLONG inID)
{
	VString name;
	if (VSecurityManager* manager = SecurityOf(inDatabase))
		(void)manager->GetNameOfID(inID, name);
	return name;
}

// 0 for a name no group has.
sLONG GroupIDOfName(VQzDatabase* inDatabase, const VString& inName)
{
	VSecurityManager* manager = SecurityOf(inDatabase);
	return manager ? manager->GetGroupIDByName(inName) : 0;
}

} // namespace

bool GetMobileScopeName(sLONG inScope, VString& outName)
{
	// The scope comes from a stored byte, so the range is checked before it indexes the table. For
	// example 2 gives "currentRecord", while 4 returns false and leaves outName as it was.
	if (inScope < 0 || inScope > 3)
		return false;
	outName = VString(kMobileScopeNames[inScope]);
	return true;
}

// -1 for a text that names no scope.
sLONG ParseMobileScopeName(const VString& inName)
{
	// The position in the name table is the stored value, which makes this the inverse of
	// GetMobileScopeName: "currentSelection" gives 3. Reordering the table would change the
	// meaning of scopes already stored.
	for (sLONG n = 0; n < 4; ++n)
		if (inName == VString(kMobileScopeNames[n]))
			return n;
	return -1;
}

void NotifyMethodsChanged(int32_t, int32_t, int32_t, int32_t)
{
	// Only the design environment listens for changed code, and none runs in this program.
}

// Adds keys to the object it is given without clearing it first. The status is 0 on success; a
// null descriptor or object and a method without info each have their own status, and no language
// error is raised here, so that is left to the caller.
int64_t WriteMethodAttributesJSON(VCodeDescriptor* inDescriptor, VJSONObject* ioObject, bool inWithAccessAndOwner, bool inWithFolder)
{
	if (!inDescriptor || !ioObject)
		return kMethodStatusMissingArgument;
	VRefPtr<VMethodInfo_resource> method(inDescriptor->GetMethodInfo(), false);
	if (!method)
		return kMethodStatusNoInfo;
	const MethodListEntry& entry = method->GetEntry();
	if (inWithAccessAndOwner) {
		// A group id without a name writes no key at all, so a reader can tell "no group" by the
		// missing key. The owner below follows the same rule.
		if (VString name = GroupNameOfID(nullptr, entry.GetAccess()); !name.IsEmpty())
			ioObject->SetPropertyAsString("access", name);
		if (VString name = GroupNameOfID(nullptr, entry.GetOwner()); !name.IsEmpty())
			ioObject->SetPropertyAsString("owner", name);
	}
	// A method that is unavailable counts as invisible even when its own flag is clear. Attribute
	// 1 in MethodAttributeGet uses the same test, so both commands agree.
	ioObject->SetPropertyAsBool("invisible", method->IsUnavailable() || !method->IsVisible(false));
	ioObject->SetPropertyAsBool("publishedWeb", entry.Flag(kEntryWeb));
	ioObject->SetPropertyAsBool("publishedSoap", entry.Flag(kEntrySoap));
	ioObject->SetPropertyAsBool("publishedWsdl", entry.Flag(kEntryWsdl));
	ioObject->SetPropertyAsBool("shared", entry.Flag(kEntryShared));
	ioObject->SetPropertyAsBool("publishedSql", entry.Flag(kEntrySql));
	ioObject->SetPropertyAsBool("executedOnServer", entry.Flag(kEntryOnServer));
	// Any byte other than the capable and indifferent values is written as "incapable", so an
	// unexpected stored value still gives one of the three words.
	const uBYTE preemptive = entry.fBytes[kEntryPreemptive];
	ioObject->SetPropertyAsString("preemptive", VString(preemptive == kPreemptiveCapable ? "capable" : preemptive == kPreemptiveIndifferent ? "indifferent" : "incapable"));
	const sLONG scope = entry.fBytes[kEntryMobileScope];
	VString scopeName;
	// A stored scope above 3 has no name, and then the whole "publishedQzMobile" key is left out.
	if (GetMobileScopeName(scope, scopeName)) {
		VRefPtr<VJSONObject> mobile(new VJSONObject, false);
		mobile->SetPropertyAsString("scope", scopeName);
		VDBQzTableProxy* table = nullptr;
		if (scope != 0) {
			VQzDatabase* database = inDescriptor->GetDatabase();
			// The table number is looked up in the application of the method's database.
			// ReadMethodAttributesJSON searches the same place by name, so a table written here
			// can be read back.
			table = database ? GetTableProxyOfDatabase(database->GetApplication(), entry.GetMobileTable()) : nullptr;
			if (table) {
				VString name;
				GetTableName(table, name);
				mobile->SetPropertyAsString("table", name);
			}
		}
		// Scope 0 needs no table. Any other scope is published only when its table is found: scope
		// 1 with an unknown table number writes nothing, rather than an object with a scope and no
		// table.
		if (scope == 0 || table)
			ioObject->SetProperty("publishedQzMobile", VJSONValue(mobile.Get()));
	}
	if (inWithFolder) {
		VQzDatabase* database = inDescriptor->GetDatabase();
		ObjectQzGroupManager* manager = database ? database->GetGroupManager() : nullptr;
		// No folder key is written when there is no database, no group manager, or no folder for
		// this method.
		if (const ObjectQzGroup* folder = manager ? manager->FindObjectGroupEntry(method->GetMethodID()).fFolder : nullptr)
			ioObject->SetPropertyAsString("folder", folder->GetName());
	}
	return 0;
}

// Resolves the path and fills the object. A path that gives no project method returns 0 with the
// object untouched, so 0 alone does not prove that keys were written.
int64_t GetMethodAttributesByPath(CommandCallBlock* inBlock, const VString& inPath, VCodeDescriptorSearchContext& inContext, VJSONObject* ioObject, bool inWithAccessAndOwner, bool inWithFolder)
{
	if (!inBlock)
		return kMethodStatusMissingArgument;
	VMethodPath path(inPath);
	// ResolveMethodPath hands back one reference; the pointer takes it over without adding another
	// and releases it on every way out.
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(inBlock, path, inContext), false);
	// The cast of a null descriptor is null too, so this one test covers an unresolved path and
	// code of another kind.
	if (!dynamic_cast<VProjectMethodDesc*>(descriptor.Get()))
		return 0;
	int64_t status = WriteMethodAttributesJSON(descriptor.Get(), ioObject, inWithAccessAndOwner, inWithFolder);
	if (status == kMethodStatusNoInfo)
		ThrowGenericErrorWithPath(GetCommandContext(*inBlock), kErrorMethodNoInfo, inPath);
	return status;
}

namespace {

// The boolean of the key, when it is one.
bool ReadBool(const VJSONObject* inObject, const char* inKey, bool& outValue)
{
	// A missing key or a value of another type returns false and leaves outValue alone. The
	// callers then skip the attribute, which is what makes a partial object change only what it
	// names.
	VJSONValue value = inObject->GetProperty(VString(inKey));
	if (!value.IsBool())
		return false;
	outValue = value.GetBool();
	return true;
}

bool ReadText(const VJSONObject* inObject, const char* inKey, VString& outText)
{
	VJSONValue value = inObject->GetProperty(VString(inKey));
	if (!value.IsString())
		return false;
	value.GetString(outText);
	return true;
}

} // namespace

// Changes only the attributes the object names with the expected type; all others keep the value
// already in ioRecord. It touches the record alone, so nothing is stored until the caller passes
// the record to UpdateMethodInfo.
int64_t ReadMethodAttributesJSON(const VJSONObject* inObject, VQzDatabase* inDatabase, MethodListEntry& ioRecord, bool inWithAccessAndOwner)
{
	if (!inDatabase || !inObject)
		return kMethodStatusMissingArgument;
	bool flag = false;
	if (ReadBool(inObject, "invisible", flag))
		ioRecord.SetFlag(kEntryInvisible, flag);
	if (ReadBool(inObject, "publishedWeb", flag))
		ioRecord.SetFlag(kEntryWeb, flag);
	// SOAP is read before WSDL because WSDL may be on only while SOAP is. Turning SOAP off clears
	// WSDL as well, even if the object does not mention it.
	if (ReadBool(inObject, "publishedSoap", flag)) {
		ioRecord.SetFlag(kEntrySoap, flag);
		if (!flag)
			ioRecord.SetFlag(kEntryWsdl, false);
	}
	// Tests the SOAP flag as just updated. With both flags off, an object setting both to true
	// turns both on, while one with only "publishedWsdl" true changes nothing. Turning WSDL off is
	// accepted in either case.
	if (ReadBool(inObject, "publishedWsdl", flag) && (!flag || ioRecord.Flag(kEntrySoap)))
		ioRecord.SetFlag(kEntryWsdl, flag);
	if (ReadBool(inObject, "shared", flag))
		ioRecord.SetFlag(kEntryShared, flag);
	if (ReadBool(inObject, "publishedSql", flag))
		ioRecord.SetFlag(kEntrySql, flag);
	if (ReadBool(inObject, "executedOnServer", flag))
		ioRecord.SetFlag(kEntryOnServer, flag);
	VString text;
	// A word other than these three leaves the stored byte unchanged and raises no error.
	if (ReadText(inObject, "preemptive", text)) {
		if (text == VString("capable"))
			ioRecord.fBytes[kEntryPreemptive] = kPreemptiveCapable;
		else if (text == VString("incapable"))
			ioRecord.fBytes[kEntryPreemptive] = 1;
		else if (text == VString("indifferent"))
			ioRecord.fBytes[kEntryPreemptive] = kPreemptiveIndifferent;
	}
	VJSONValue mobileValue = inObject->GetProperty(VString("publishedQzMobile"));
	if (const VJSONObject* mobile = mobileValue.GetObject()) {
		// Starts from the stored scope, so an object with only "table" can move the method to
		// another table. With scope 2 stored, it keeps 2 and changes the table; with 0 stored, the
		// next branch clears both and the table name is not read.
		sLONG scope = ioRecord.fBytes[kEntryMobileScope];
		bool known = true;
		if (ReadText(mobile, "scope", text)) {
			scope = ParseMobileScopeName(text);
			// An unknown scope name gives -1, which fails both branches below and keeps the stored
			// scope and table. It also keeps -1 from being narrowed into the byte.
			known = scope >= 0;
		}
		// Scope "none" also clears the table number, so no old table stays behind.
		if (known && scope == 0) {
			ioRecord.fBytes[kEntryMobileScope] = 0;
			ioRecord.SetMobileTable(0);
		} else if (known && ReadText(mobile, "table", text)) {
			// Scope and table are written together, and only when the table exists. A new scope
			// other than "none" without a "table" text, or with an unknown table, changes neither.
			if (VDBQzTableProxy* table = FindTableByName(inDatabase->GetApplication(), text)) {
				ioRecord.fBytes[kEntryMobileScope] = uBYTE(scope);
				ioRecord.SetMobileTable(GetTableNumber(table));
			}
		}
	}
	if (inWithAccessAndOwner) {
		if (ReadText(inObject, "access", text))
			ioRecord.SetAccess(GroupIDOfName(inDatabase, text));
		if (ReadText(inObject, "owner", text))
			ioRecord.SetOwner(GroupIDOfName(inDatabase, text));
	}
	return 0;
}

// Resolves the path, locks the list, then copies, edits and stores the entry. The caller owns the
// lock holder, so a loop over many paths can share one. A return of 0 also covers an unresolved
// path and a refused list lock, where the error has been raised instead.
int64_t SetMethodAttributesByPath(CommandCallBlock* inBlock, const VString& inPath, VCodeDescriptorSearchContext& inContext, VMethodResourcesUserLock& ioHolder, const VJSONObject* inObject, bool inNotify)
{
	if (!inBlock)
		return kMethodStatusMissingArgument;
	VDBLanguageContext* context = GetCommandContext(*inBlock);
	VMethodPath path(inPath);
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(inBlock, path, inContext), false);
	if (!dynamic_cast<VProjectMethodDesc*>(descriptor.Get()))
		return 0;
	if (!ioHolder.LockProjectMethodList()) {
		ThrowGenericErrorWithPath(context, kErrorMethodListRefused, inPath);
		return 0;
	}
	VRefPtr<VMethodInfo_resource> method(descriptor->GetMethodInfo(), false);
	VQzDatabase* database = descriptor->GetDatabase();
	VMethodList_resource* list = database ? database->GetMethodList() : nullptr;
	if (!method || !list)
		return 0;
	MethodListEntry record;
	method->GetAttributes(record);
	// The last argument keeps "access" and "owner" from being read, so these commands do not
	// change a method's groups.
	const int64_t read = ReadMethodAttributesJSON(inObject, database, record, false);
	if (!list->UpdateMethodInfo(record, ioHolder.GetProjectMethodListLock())) {
		ThrowGenericErrorWithPath(context, kErrorMethodListRefused, inPath);
		return kMethodStatusRefused;
	}
	if (read != 0)
		ThrowGenericErrorWithPath(context, kErrorMethodListRefused, inPath);
	else if (inNotify)
		NotifyMethodsChanged(method->GetMethodID(), 0, 0, 1);
	return 0;
}

namespace {

constexpr sLONG kFolderAttribute = 1024;

bool IsValidAttributeNumber(sLONG inNumber, bool inFolderToo)
{
	// Numbers 1 to 8 without 6 pass; 1024 passes only when the caller also handles folders.
	// MethodAttributeGet does not, because its result is a boolean and a folder is a name.
	return (inNumber >= 1 && inNumber <= 8 && inNumber != 6) || (inFolderToo && inNumber == kFolderAttribute);
}

// Path; attribute number; optional star.
void MethodAttributeGet(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	const sLONG number = GetParamLong(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// Checked before the number reaches MethodAttributeOffset, whose result indexes the entry's
	// flags.
	if (!IsValidAttributeNumber(number, false)) {
		ThrowGenericErrorWithPath(context, kErrorBadMethodAttribute, text);
		return;
	}
	VCodeDescriptorSearchContext search(SelectCommandDatabase(ioBlock, IsStarParam(ioBlock, ioBlock.count)), VMethodPath::kProjectMethod, true, true);
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(text), search), false);
	if (!dynamic_cast<VProjectMethodDesc*>(descriptor.Get()))
		return;
	VRefPtr<VMethodInfo_resource> method(descriptor->GetMethodInfo(), false);
	if (!method) {
		ThrowGenericErrorWithPath(context, kErrorMethodNoInfo, text);
		return;
	}
	// Attribute 1 is worked out from the method's availability and visibility; every other number
	// reads one flag of the entry.
	const bool value = number == 1 ? (method->IsUnavailable() || !method->IsVisible(false)) : method->GetEntry().Flag(size_t(MethodAttributeOffset(number)));
	SetResultBoolean(ioBlock, value);
}

// Path; pairs of attribute number and value (a folder name for 1024); optional star.
void MethodAttributeSet(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	// The star is not part of a pair, so it is left out of the count. With a path, 2, True and
	// "*", count is 4 and last is 3, and the loop reads one pair at 2 and 3.
	const int32_t last = star ? ioBlock.count - 1 : ioBlock.count;
	std::vector<std::pair<sLONG, bool>> pairs;
	VString folder;
	bool folderGiven = false;
	// All pairs are read and checked before any lock is taken or anything is changed, so a bad
	// number in the last pair leaves the method as it was.
	for (int32_t n = 2; n <= last; n += 2) {
		const sLONG number = GetParamLong(ioBlock, n);
		if (HasPendingLanguageError(ioBlock))
			return;
		if (!IsValidAttributeNumber(number, true)) {
			ThrowGenericErrorWithPath(context, kErrorBadMethodAttribute, text);
			return;
		}
		// A number without its value ends the command. With a path and 3 alone, last is 2, and the
		// value would have to be parameter 3.
		if (n + 1 > last) {
			RaiseCommandError(number == kFolderAttribute ? 8 : 55, ioBlock);
			ThrowGenericErrorWithPath(context, kErrorBadMethodAttribute, text);
			return;
		}
		if (number == kFolderAttribute) {
			// Only one folder is kept, so when 1024 is given twice the later name wins.
			GetParamString(ioBlock, n + 1, folder);
			folderGiven = true;
		} else
			pairs.emplace_back(number, GetParamBoolean(ioBlock, n + 1));
		if (HasPendingLanguageError(ioBlock))
			return;
	}
	if (pairs.empty() && !folderGiven) {
		ThrowGenericErrorWithPath(context, kErrorBadMethodAttribute, text);
		return;
	}
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!MethodCodeMayChange(ioBlock, database, star))
		return;
	VCodeDescriptorSearchContext search(database, VMethodPath::kProjectMethod, true, true);
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(text), search), false);
	if (!dynamic_cast<VProjectMethodDesc*>(descriptor.Get()))
		return;
	VMethodResourcesUserLock holder(database, GetMethodLockFlags(ioBlock));
	// Each lock is asked for only when its kind of change was given: setting flags does not need
	// the group manager, and a folder move alone does not need the method list.
	if ((!pairs.empty() && !holder.LockProjectMethodList()) || (folderGiven && !holder.LockGroupManager())) {
		ThrowGenericErrorWithPath(context, kErrorMethodListRefused, text);
		return;
	}
	VRefPtr<VMethodInfo_resource> method(descriptor->GetMethodInfo(), false);
	VMethodList_resource* list = descriptor->GetDatabase() ? descriptor->GetDatabase()->GetMethodList() : nullptr;
	if (!pairs.empty() && method && list) {
		MethodListEntry record;
		method->GetAttributes(record);
		// Pairs apply in the order given, and the SOAP and WSDL rule is tested at each step.
		// Starting with both off, 3 True then 4 True turns both on; 4 True then 3 True leaves WSDL
		// off, because SOAP was still off when 4 was applied.
		for (const auto& [number, value] : pairs) {
			if (number == 3) {
				record.SetFlag(kEntrySoap, value);
				if (!value)
					record.SetFlag(kEntryWsdl, false);
			} else if (number == 4) {
				if (!value || record.Flag(kEntrySoap))
					record.SetFlag(kEntryWsdl, value);
			} else
				record.SetFlag(size_t(MethodAttributeOffset(number)), value);
		}
		// The lock held by the holder goes along with the record. A refusal returns here, before
		// the folder move, so the method then stays in its folder as well.
		if (!list->UpdateMethodInfo(record, holder.GetProjectMethodListLock())) {
			ThrowGenericErrorWithPath(context, kErrorMethodListRefused, text);
			return;
		}
	}
	if (folderGiven)
		(void)MoveMethodToFolder(descriptor.Get(), folder);
	NotifyMethodsChanged(descriptor->GetCodeResourceID(), 0, 0, 1);
}

// Path and object variable; optional star. The keys join what the object holds.
// With the database's checks passed and its project method list locked, runs inWork with the
// lock holder and a search context over the project methods.
template <typename Work>
void WithProjectMethodListLocked(CommandCallBlock& ioBlock, Work&& inWork)
{
	// Runs inWork at once and at most once, so callers may capture their locals by reference. When
	// changes are refused or the lock is not granted, the error has been raised and inWork is not
	// called. The holder lives until inWork returns and then gives its locks back.
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!MethodCodeMayChange(ioBlock, database, star))
		return;
	VMethodResourcesUserLock holder(database, GetMethodLockFlags(ioBlock));
	if (!holder.LockProjectMethodList()) {
		ThrowGenericError(GetCommandContext(ioBlock), kErrorMethodLockRefused);
		return;
	}
	VCodeDescriptorSearchContext search(database, VMethodPath::kProjectMethod, true, true);
	inWork(holder, search);
}

// Text array of paths, object array (out); optional star. A path that fails leaves its
// element empty.
void MethodAttributesGetArrays(CommandCallBlock& ioBlock)
{
	std::unique_ptr<VDataSource_array_link> paths(OpenMethodTextArray(ioBlock, 1, true));
	// The second array is opened only when the first one was, so a single test of objects covers
	// both failures.
	std::unique_ptr<VDataSource_array_link> objects(paths ? OpenMethodArrayOfKind(ioBlock, 2, lkObjectArray, lkObject, false) : nullptr);
	if (!objects)
		return;
	const int32_t count = paths->GetArraySize();
	// Sized to the path count before the loop, so element n of the result belongs to path n.
	// Elements are counted from 1.
	if (!objects->ResizeChecked(count, lkObjectArray))
		return;
	VCodeDescriptorSearchContext search(SelectCommandDatabase(ioBlock, IsStarParam(ioBlock, ioBlock.count)), VMethodPath::kProjectMethod, true, true);
	for (int32_t n = 1; n <= count; ++n) {
		VString path;
		if (int32_t code = paths->GetElementString(n, path); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
		// Each path gets an object of its own; a shared one would carry keys from one method to
		// the next.
		VRefPtr<VJSONObject> object(new VJSONObject, false);
		// A failed status skips this element only, and the remaining paths are still read.
		if (GetMethodAttributesByPath(&ioBlock, path, search, object.Get(), false, false) != 0)
			continue;
		if (int32_t code = objects->SetElementObject(n, object.Get()); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
	}
}

// Text array of paths, object array; optional star. The methods are told of the change once.
void MethodAttributesSetArrays(CommandCallBlock& ioBlock)
{
	std::unique_ptr<VDataSource_array_link> paths(OpenMethodTextArray(ioBlock, 1, true));
	std::unique_ptr<VDataSource_array_link> objects(paths ? OpenMethodArrayOfKind(ioBlock, 2, lkObjectArray, lkObject, true) : nullptr);
	if (!objects)
		return;
	const int32_t count = paths->GetArraySize();
	// Paths and objects are paired by index, so arrays of different sizes are refused before any
	// lock is taken.
	if (objects->GetArraySize() != count) {
		RaiseCommandError(74, ioBlock);
		return;
	}
	// One lock and one search context serve the whole array, instead of being taken again for each
	// path.
	WithProjectMethodListLocked(ioBlock, [&](VMethodResourcesUserLock& holder, VCodeDescriptorSearchContext& search) {
		int32_t changed = 0;
		for (int32_t n = 1; n <= count; ++n) {
			VString path;
			VJSONObject* held = nullptr;
			int32_t code = paths->GetElementString(n, path);
			if (code == 0)
				code = objects->GetElementObject(n, held);
			// Takes over the element's reference before the error test, so it is released on the
			// break as well.
			VRefPtr<VJSONObject> object(held, false);
			if (code != 0) {
				ReportDataSourceError(ioBlock.frame, code, lkUndefined);
				// Leaves the loop rather than the function, so methods counted before the failing
				// element are still announced below.
				break;
			}
			// An element without an object is skipped and not counted.
			if (object && SetMethodAttributesByPath(&ioBlock, path, search, holder, object.Get(), false) == 0)
				++changed;
		}
		if (changed > 0)
			NotifyMethodsChanged(0, 0, 0, 1);
	});
}

void MethodAttributesGet(CommandCallBlock& ioBlock)
{
	// A first parameter that is not text is handled as an array of paths; the array routine raises
	// the error if it is not one.
	if (!IsTextKind(GetParamKind(ioBlock, 1)))
		return MethodAttributesGetArrays(ioBlock);
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 2, false), false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -1, lkObject);
		return;
	}
	VJSONObject* held = nullptr;
	int32_t code = source->GetObjectValue(held);
	VRefPtr<VJSONObject> object(held, false);
	if (code != 0 && GetParamKind(ioBlock, 2) == lkUndefined)
		code = 0; // a variable not typed yet receives the new object
	if (code != 0) {
		ReportDataSourceError(ioBlock.frame, code, lkObject);
		return;
	}
	// An empty variable gets a new object, while an existing one is kept and its other keys stay.
	// The new object is stored before it is filled, so a variable that refuses it stops the
	// command before the path is resolved.
	if (!object) {
		object = VRefPtr<VJSONObject>(new VJSONObject, false);
		code = source->SetObjectValue(object.Get());
		if (code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkObject);
			return;
		}
	}
	VCodeDescriptorSearchContext search(SelectCommandDatabase(ioBlock, IsStarParam(ioBlock, ioBlock.count)), VMethodPath::kProjectMethod, true, true);
	(void)GetMethodAttributesByPath(&ioBlock, text, search, object.Get(), false, false);
}

// Path and object; optional star.
void MethodAttributesSet(CommandCallBlock& ioBlock)
{
	// The same choice as in MethodAttributesGet: text goes on here, anything else goes to the
	// array form.
	if (!IsTextKind(GetParamKind(ioBlock, 1)))
		return MethodAttributesSetArrays(ioBlock);
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 2, false), false);
	if (!object)
		return;
	// The single form passes true for inNotify, since no later step announces the change.
	WithProjectMethodListLocked(ioBlock, [&](VMethodResourcesUserLock& holder, VCodeDescriptorSearchContext& search) {
		(void)SetMethodAttributesByPath(&ioBlock, text, search, holder, object.Get(), true);
	});
}

} // namespace

// Ties each command number to its routine. 1334 and 1335 have one row each for both the text and
// the array form, because the routine itself chooses by the kind of its first parameter.
const CommandRow kMethodAttributeRows[] = {
	{ 1169, &MethodAttributeGet, 0 },
	{ 1192, &MethodAttributeSet, 0 },
	{ 1334, &MethodAttributesGet, 0 },
	{ 1335, &MethodAttributesSet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MethodAttributeCommands, kMethodAttributeRows);
