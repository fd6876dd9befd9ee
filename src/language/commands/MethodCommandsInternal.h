#pragma once

// What the method command families share: the database a command works on, method paths
// resolved to code descriptors, the design locks one command holds, attributes as JSON and
// code as text.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ulmo {
class VJSONObject;
}
class IFormList;
class VCodeDescriptor;
class VDataSource_array;
class VDataSource_array_link;
class VDBQzTableProxy;
class VLayoutDocument;
class VLayoutObject;
class VMethodPath;
class VQzDatabase;
class VQzTokens;
class VQzUserLock;
struct CommandCallBlock;
struct MethodListEntry;
struct VFormInfo;

// Status values of the attribute and text routines (0: success).
constexpr int64_t kMethodStatusMissingArgument = (int64_t(ulmo::MakeOsType("ulmo")) << 32) | 3;
constexpr int64_t kMethodStatusNoInfo = (int64_t(ulmo::MakeOsType("CCQz")) << 32) | 2;
constexpr int64_t kMethodStatusRefused = (int64_t(ulmo::MakeOsType("ulmo")) << 32) | 1;

// The database of the calling code; with the star, the host when that is a component.
VQzDatabase* SelectCommandDatabase(CommandCallBlock& ioBlock, bool inStar);
// The text array of parameter N, emptied; null (the error raised) when it is none.
std::unique_ptr<VDataSource_array_link> OpenResultArray(CommandCallBlock& ioBlock, int32_t inNumber);
// A component (without the star) or compiled code refuses changes; false then, the error
// thrown.
bool MethodCodeMayChange(CommandCallBlock& ioBlock, VQzDatabase* inDatabase, bool inStar);
// The text array of parameter N (null, the error raised, for anything else); an output
// array becomes a text array.
std::unique_ptr<VDataSource_array_link> OpenMethodTextArray(CommandCallBlock& ioBlock, int32_t inNumber, bool inForReading);
// The array of parameter N of one kind (null, the error raised, when an input array cannot
// hold the element kind); an output array becomes an empty array of the kind unless it is one
// already.
std::unique_ptr<VDataSource_array_link> OpenMethodArrayOfKind(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inArrayKind, uint8_t inElementKind, bool inForReading);

// --- Resolving method paths

// Which code a command accepts for a path: the kinds (bits of VMethodPath kinds, 31 every
// kind), whether form object methods may be named, whether the code must exist already.
// Layouts read for object paths are kept for the command's time.
// What a listing of method paths walks: the database, the kinds asked for and, once a stamp
// above 0 is set, the codes changed after it (the other codes are excluded).
class VMethodPathSearchContext {
public:
	VMethodPathSearchContext(VQzDatabase* inDatabase, int32_t inKindsMask);
	virtual ~VMethodPathSearchContext();

	// The resources of the type (method code unless told) changed after the stamp; a stamp of
	// 0 or below, or no database, turns the filter off.
	void SetStampFilter(ulmo::sLONG inStamp, ulmo::uLONG inType = ulmo::MakeOsType("CCQz"));
	bool IsExcluded(ulmo::sLONG inCodeID) const;
	// Whether a list of that many paths may grow: no filter, or fewer paths than kept codes.
	bool CanContinue(int32_t inCount) const;
	int32_t GetKindsMask() const { return fKindsMask; }

private:
	VQzDatabase* const fDatabase;
	const int32_t fKindsMask;
	bool fStampFilterOn = false;
	ulmo::sLONG fStamp = 0;
	std::vector<ulmo::sLONG> fKept;
};

// The paths of the database's code of the kinds of the mask, appended to the text array:
// project methods, project forms, database methods, then each table's trigger and forms.
// False, the error raised, when the array refused one.
bool CollectMethodPaths(CommandCallBlock& ioBlock, VQzDatabase* inDatabase, ulmo::sLONG inMask, const VMethodPathSearchContext& inFilter, VDataSource_array& ioArray);

class VCodeDescriptorSearchContext {
public:
	VCodeDescriptorSearchContext(VQzDatabase* inDatabase, int32_t inKindsMask, bool inAllowObjectMethods, bool inMustExist);
	VCodeDescriptorSearchContext(const VCodeDescriptorSearchContext& inOther);
	VCodeDescriptorSearchContext& operator=(const VCodeDescriptorSearchContext&) = delete;
	virtual ~VCodeDescriptorSearchContext();

	VQzDatabase* GetDatabase() const { return fDatabase; }
	int32_t GetKindsMask() const { return fKindsMask; }
	bool AllowsObjectMethods() const { return fAllowObjectMethods; }
	bool MustExist() const { return fMustExist; }
	// The form's layout, read once and cached (borrowed); null when it can't be read. Form
	// layouts are not built yet: every form answers null.
	VLayoutDocument* GetFormDocument(const VFormInfo& inForm);
	const std::map<int32_t, VLayoutDocument*>& GetFormDocuments() const { return fDocuments; }

private:
	VQzDatabase* fDatabase;
	int32_t fKindsMask;
	bool fAllowObjectMethods;
	bool fMustExist;
	std::map<int32_t, VLayoutDocument*> fDocuments; // by form id, retained
};

// The descriptor of the code the path names under the context (one reference), or null with
// -9768 raised (the error's code in *outError, 0 when nothing was raised).
VCodeDescriptor* ResolveMethodPath(CommandCallBlock* inBlock, const VMethodPath& inPath, VCodeDescriptorSearchContext& inContext, ulmo::VError* outError = nullptr);
VCodeDescriptor* ResolveFormMethodPath(CommandCallBlock* inBlock, const VMethodPath& inPath, IFormList* inForms, VCodeDescriptorSearchContext& inContext, ulmo::VError* outError);
VCodeDescriptor* ResolveFormObjectMethodPath(CommandCallBlock* inBlock, const VMethodPath& inPath, const VFormInfo& inForm, VCodeDescriptorSearchContext& inContext, ulmo::VError* outError);
// The first table in number order whose name equals inName in any case; null when that
// table is deleted or none has the name.
VDBQzTableProxy* FindTableByName(VQzDatabase* inDatabase, const ulmo::VString& inName);
// The first object of the layout, shared page first, whose name equals inName in any case.
VLayoutObject* FindFormObjectByName(VLayoutDocument* inDocument, const ulmo::VString& inName);

// --- Design locks of one command

// Every design lock one command needs, each asked for once, all given back at the end.
class VMethodResourcesUserLock {
public:
	VMethodResourcesUserLock(VQzDatabase* inDatabase, ulmo::sLONG inLockFlags);
	VMethodResourcesUserLock(const VMethodResourcesUserLock&) = delete;
	VMethodResourcesUserLock& operator=(const VMethodResourcesUserLock&) = delete;
	virtual ~VMethodResourcesUserLock();

	bool LockProjectMethodList();
	bool LockDatabaseMethodList();
	bool LockDatabaseSettings();
	bool LockFormList(IFormList* inList, ulmo::sWORD inTable);
	bool LockForm(const VFormInfo& inForm);
	bool LockMethod(VCodeDescriptor* inDescriptor);
	// One lock over every method with code; false when none has code or one is held already.
	bool LockMethods(const std::vector<VCodeDescriptor*>& inDescriptors);
	bool LockGroupManager();

	VQzUserLock* GetProjectMethodListLock() const { return fProjectMethodList.Get(); }
	VQzUserLock* GetFormListLock(ulmo::sWORD inTable) const;
	ulmo::sLONG GetLockFlags() const { return fFlags; }

private:
	VQzDatabase* fDatabase;
	ulmo::sLONG fFlags;
	ulmo::VRefPtr<VQzUserLock> fProjectMethodList;
	ulmo::VRefPtr<VQzUserLock> fDatabaseSettings;
	ulmo::VRefPtr<VQzUserLock> fDatabaseMethodList;
	std::map<ulmo::sWORD, ulmo::VRefPtr<VQzUserLock>> fFormLists;
	std::map<ulmo::sLONG, ulmo::VRefPtr<VQzUserLock>> fForms;
	std::map<ulmo::sLONG, ulmo::VRefPtr<VQzUserLock>> fMethods;
	ulmo::VRefPtr<VQzUserLock> fCombinedMethods;
	ulmo::VRefPtr<VQzUserLock> fGroupManager;
};

// Takes what making the code of the path needs; false when refused or without descriptor.
bool LockResourcesForPath(const VMethodPath& inPath, VCodeDescriptor* inDescriptor, VMethodResourcesUserLock& ioHolder);
// Lock flags from the process's method lock mode: 1 waits (2), 2 asks (1), else 0.
ulmo::sLONG GetMethodLockFlags(CommandCallBlock& ioBlock);

// The design environment learns that code or attributes changed (0: any method).
void NotifyMethodsChanged(int32_t inCodeID, int32_t inFormID, int32_t inTable, int32_t inWhat);

// --- Attributes as JSON

// Mobile publication scopes: 0 "none", 1 "table", 2 "currentRecord", 3 "currentSelection".
bool GetMobileScopeName(ulmo::sLONG inScope, ulmo::VString& outName);
// -1 for a text that names no scope.
ulmo::sLONG ParseMobileScopeName(const ulmo::VString& inName);

int64_t WriteMethodAttributesJSON(VCodeDescriptor* inDescriptor, ulmo::VJSONObject* ioObject, bool inWithAccessAndOwner, bool inWithFolder);
int64_t GetMethodAttributesByPath(CommandCallBlock* inBlock, const ulmo::VString& inPath, VCodeDescriptorSearchContext& inContext, ulmo::VJSONObject* ioObject, bool inWithAccessAndOwner, bool inWithFolder);
int64_t ReadMethodAttributesJSON(const ulmo::VJSONObject* inObject, VQzDatabase* inDatabase, MethodListEntry& ioRecord, bool inWithAccessAndOwner);
int64_t SetMethodAttributesByPath(CommandCallBlock* inBlock, const ulmo::VString& inPath, VCodeDescriptorSearchContext& inContext, VMethodResourcesUserLock& ioHolder, const ulmo::VJSONObject* inObject, bool inNotify);

// --- Code as text

// Option bit 0: commands written as name, ":C" and number.
int64_t ExportMethodText(CommandCallBlock* inBlock, const ulmo::VString& inPath, VCodeDescriptor* inDescriptor, int32_t inOptions, ulmo::VString& outText);
int64_t StoreMethodText(CommandCallBlock* inBlock, const VMethodPath& inPath, VCodeDescriptor* inDescriptor, const ulmo::VString& inText, VCodeDescriptorSearchContext& inContext, VMethodResourcesUserLock& ioHolder);
int64_t MoveMethodToFolder(VCodeDescriptor* inDescriptor, const ulmo::VString& inFolderName);
