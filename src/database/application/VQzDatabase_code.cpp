// The database's method code and its design resources: the method list, the code resources
// "CCQz" and the source code stamp.

#include "database/application/VQzDatabase.h"

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VMethodCodeCache.h"
#include "database/application/VMethodList_resource.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VBlob.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <cstring>

using namespace ulmo;

namespace {

constexpr const char* kSourceCodeStamp = "source_code_stamp";
constexpr OsType kDatabaseMethodTableType = MakeOsType("DBPR");

// The position of a name is its number less one, and the same position is its slot in the "DBPR"
// table. Moving or inserting a name would tie stored method code to another event.
constexpr const char* kDatabaseMethodNames[kDatabaseMethodCount] = {
	"onStartup", "onServerStartup", "onExit", "onServerShutdown", "onServerOpenConnection", "onWebConnection",
	"onServerCloseConnection", "onWebAuthentication", "onBackupStartup", "onBackupShutdown", "onDrop",
	"onSqlAuthentication", "onWebSessionSuspend", "onSystemEvent", "onHostDatabaseEvent", "onRESTAuthentication"
};

// The addition is unsigned so that 2147483647 steps to -2147483648 without signed overflow. The
// count then climbs through the negatives, and from -1 it goes to 1.
sLONG NextStamp(sLONG inStamp)
{
	// Wraps past the largest value; 0 is never a stamp once set.
	sLONG next = sLONG(uLONG(inStamp) + 1u);
	return next == 0 ? 1 : next;
}

} // namespace

// The cache gets the container and a reader that calls back into RetainMethodTokens, so reading
// and parsing a method resource stays in one place.
VQzTokens* VQzDatabase::RetainMethodCode(sLONG inMethodID, sWORD* outError)
{
	sWORD error = 0;
	VQzTokens* tokens = fCodeCache->Retain(fResources, inMethodID, &error, [this](sLONG inID, sWORD* outReadError) { return RetainMethodTokens(inID, outReadError); });
	// Here the error from the cache is replaced. With a structure present, it reaches the caller
	// unchanged.
	if (!tokens && !fResources)
		error = kErrorNoMethod; // no structure: no method has code
	if (outError)
		*outError = error;
	return tokens;
}

bool VQzDatabase::IsMethodCodeCurrent(sLONG inMethodID, const VQzTokens* inCode) const
{
	return fResources && fCodeCache->IsCurrent(fResources, inMethodID, inCode);
}

// Reads one method resource, brings it to this machine's byte order when needed, then parses it.
// Missing or unreadable data gives kPseudoResNotFound; a refused swap or a stream that doesn't
// parse gives kPseudoResFailed.
VQzTokens* VQzDatabase::RetainMethodTokens(sLONG inMethodID, sWORD* outError)
{
	auto fail = [outError](sWORD inError) -> VQzTokens* {
		if (outError)
			*outError = inError;
		return nullptr;
	};
	// ID 0 names no method, so it gets the same answer as a resource that can't be read.
	if (inMethodID == 0 || !fResources)
		return fail(kPseudoResNotFound);
	VBlobWithPtr blob;
	bool swap = false;
	if (fResources->GetResourceIntoValue(kMethodCodeResType, inMethodID, 0, blob, &swap) != kPseudoResOK)
		return fail(kPseudoResNotFound);
	sLONG size = sLONG(blob.GetSize());
	// Bytes in the other order are handed to the container's swapper; nothing is parsed
	// when it refuses.
	if (swap && !fResources->SwapAfterRead(true, kMethodCodeResType, size, blob.GetDataPtr()))
		return fail(kPseudoResFailed);
	int32_t result = 0;
	VQzTokens* tokens = MakeTokensFromStream(blob.GetDataPtr(), size, &result);
	if (!tokens)
		return fail(kPseudoResFailed);
	// Success writes 0 as well, so the caller need not initialise the variable.
	if (outError)
		*outError = 0;
	return tokens;
}

// Writes the code, then brings everything derived from it into line. The stamp moves and the
// published parameters go only after a successful write; the change notice is sent in both cases.
sWORD VQzDatabase::StoreMethodTokens(sLONG inMethodID, const VQzTokens* inTokens)
{
	if (!inTokens)
		return kPseudoResFailed;
	sWORD err = inTokens->StoreAsMethodResource(fResources, inMethodID);
	if (err == kPseudoResOK) {
		IncrementSourceCodeStamp();
		// Published parameters kept for the old code are derived again from the new.
		if (fResources && fResources->HasResource(kPublishedMethodResType, inMethodID))
			(void)fResources->RemoveResource(kPublishedMethodResType, inMethodID);
	}
	NoteProjectMethodsChanged(); // kept code and lookups read again, even after a partial write
	return err;
}

// Removes the code and the help of a method. ID 0 counts as done, since there is nothing to
// remove.
bool VQzDatabase::DeleteMethodResources(sLONG inMethodID)
{
	if (inMethodID == 0)
		return true;
	if (!fResources)
		return false;
	int16_t err = fResources->RemoveResource(kMethodCodeResType, inMethodID);
	(void)fResources->RemoveResource(kMethodHelpResType, inMethodID);
	NoteProjectMethodsChanged();
	// Code that was already absent counts as deleted, so a method that never had any doesn't fail.
	// The result for the help resource is not looked at.
	return err == kPseudoResOK || err == kPseudoResNotFound;
}

// Takes a method out of the list and then removes its resources, with the method, its comment and
// the list locked together until the function returns.
bool VQzDatabase::DeleteProjectMethod(sLONG inMethodID)
{
	VString name;
	// The name is read before locking because the lock request takes it as a parameter. An ID the
	// list doesn't know ends here, before anything is locked.
	if (!fMethodList || !fMethodList->GetNameById(inMethodID, name))
		return false;
	VRefPtr<VQzUserLock> lock(fUserLocks->LockObjects({ { "method", inMethodID }, { "method_comment", inMethodID }, { "method_list", 0 } }, "LOCKED_CS_Method", "LOCKED_CS_ExplainRetryLater", &name, kLockShowDialog), false);
	// The list entry goes first: when the lock or the list refuses, the code and help resources
	// are still untouched.
	if (!lock || !fMethodList->DeleteMethod(inMethodID, lock.Get()))
		return false;
	return DeleteMethodResources(inMethodID);
}

// Loads the stored list, or stores a new empty one when the structure can be written.
// LoadDatabaseMethodTable doesn't depend on it, but DeleteProjectMethod fails until it has
// succeeded.
bool VQzDatabase::InitMethodList()
{
	if (!fResources)
		return false;
	std::unique_ptr<VMethodList_resource> list;
	if (fResources->HasResource(kMethodListResType, 0)) {
		list.reset(LoadMethodList(this, fResources, 0));
	} else if (!fResources->IsReadOnly()) {
		// The empty list is stored before the object is made, because the object is built with the
		// stamp this write returns.
		std::vector<uBYTE> bytes = NewMethodListHandle();
		sLONG stamp = 0;
		if (fResources->AddResourceData(bytes.data(), sLONG(bytes.size()), kMethodListResType, 0, nullptr, &stamp, false) == kPseudoResOK)
			list = std::make_unique<VMethodList_resource>(this, fResources, 0, std::move(bytes), stamp, true);
	} else {
		// A read-only structure without a list has no methods.
		list = std::make_unique<VMethodList_resource>(this, nullptr, 0, NewMethodListHandle(), 0, false);
	}
	if (!list)
		return false;
	// Reached only with a usable list, so a failed call leaves the former one in place.
	fMethodList = std::move(list);
	return true;
}

void VQzDatabase::IncrementSourceCodeStamp()
{
	// Without an engine base the count lives in the member; GetSourceCodeStamp makes the same
	// choice, so both use the same counter.
	if (!fEngineDatabase) {
		fSourceCodeStamp = NextStamp(fSourceCodeStamp);
		return;
	}
	VRefPtr<VValueBag> stored(fEngineDatabase->RetainExtraProperties(), false);
	// The change is made on a clone, which keeps the other extra properties and leaves the
	// retained bag as it was. With no bag stored, a new one starts from 0 and receives stamp 1.
	VRefPtr<VValueBag> bag(stored ? stored->Clone() : new VValueBag, false);
	sLONG stamp = 0;
	(void)bag->GetLong(kSourceCodeStamp, stamp);
	bag->SetLong(kSourceCodeStamp, NextStamp(stamp));
	(void)fEngineDatabase->SetExtraProperties(bag.Get());
}

sLONG VQzDatabase::GetSourceCodeStamp() const
{
	if (!fEngineDatabase)
		return fSourceCodeStamp;
	VRefPtr<VValueBag> bag(fEngineDatabase->RetainExtraProperties(), false);
	sLONG stamp = 0;
	if (bag)
		(void)bag->GetLong(kSourceCodeStamp, stamp);
	return stamp;
}

// Numbers start at 1: "onExit" is at index 2 and gives 3. An unknown name gives 0.
sLONG FindDatabaseMethodNumber(const VString& inName)
{
	for (sLONG n = 1; n <= kDatabaseMethodCount; ++n)
		if (inName.EqualToStringRaw(VString(kDatabaseMethodNames[n - 1])))
			return n;
	return 0;
}

const char* GetDatabaseMethodSlotName(sLONG inNumber)
{
	return inNumber >= 1 && inNumber <= kDatabaseMethodCount ? kDatabaseMethodNames[inNumber - 1] : "";
}

// Replaces the table in memory with the stored one. When the read or the swap fails, the former
// table stays.
bool VQzDatabase::LoadDatabaseMethodTable()
{
	if (!fResources)
		return false;
	VBlobWithPtr blob;
	bool swap = false;
	int16_t err = fResources->GetResourceIntoValue(kDatabaseMethodTableType, 0, 0, blob, &swap);
	// A structure with no table, or an empty one, is valid: it has no database methods, and
	// GetDatabaseMethod then answers 0.
	if (err == kPseudoResNotFound || err == kPseudoResEmpty) {
		fDatabaseMethods.clear();
		return true;
	}
	if (err != kPseudoResOK)
		return false;
	if (swap && !fResources->SwapAfterRead(true, kDatabaseMethodTableType, sLONG(blob.GetSize()), blob.GetDataPtr()))
		return false;
	// Only whole entries count: with 4-byte entries, 10 bytes give 2 and the last 2 bytes are
	// ignored.
	size_t count = blob.GetSize() / sizeof(sLONG);
	fDatabaseMethods.assign(count, 0);
	if (count)
		std::memcpy(fDatabaseMethods.data(), blob.GetDataPtr(), count * sizeof(sLONG));
	return true;
}

sLONG VQzDatabase::GetDatabaseMethod(sLONG inNumber) const
{
	// A stored table may be shorter than the list of names. With 3 entries, number 5 gives 0, the
	// same answer as an empty slot.
	if (inNumber < 1 || inNumber > kDatabaseMethodCount || size_t(inNumber) > fDatabaseMethods.size())
		return 0;
	return fDatabaseMethods[size_t(inNumber - 1)];
}

// Stores code for a database method, giving it a method ID on first use, then records the ID in
// the table.
sWORD VQzDatabase::SetDatabaseMethodCode(sLONG inNumber, const VQzTokens* inTokens)
{
	if (inNumber < 1 || inNumber > kDatabaseMethodCount || !inTokens || !fResources)
		return kPseudoResFailed;
	// The stored table is read again first, because the whole table is written back below and must
	// start from its current slots.
	if (!LoadDatabaseMethodTable())
		return kPseudoResFailed;
	// A slot already in use keeps its ID, so its code is replaced under the same resource and the
	// other slots aren't affected.
	sLONG id = GetDatabaseMethod(inNumber);
	if (id == 0) {
		int16_t err = 0;
		id = fResources->GetUniqueID(kMethodCodeResType, &err);
		if (err != kPseudoResOK)
			return err;
	}
	// The code first: a slot never names code that is not there.
	if (sWORD err = StoreMethodTokens(id, inTokens); err != kPseudoResOK)
		return err;
	// The change is made on a copy that replaces the member only after the write succeeds, so
	// memory and structure agree on failure.
	std::vector<sLONG> table = fDatabaseMethods;
	// Setting number 5 in a table of 2 entries extends it to 5, with slots 3 and 4 left at 0 for
	// no method.
	if (table.size() < size_t(inNumber))
		table.resize(size_t(inNumber), 0);
	table[size_t(inNumber - 1)] = id;
	sLONG stamp = 0;
	int16_t err = fResources->AddResourceData(table.data(), sLONG(table.size() * sizeof(sLONG)), kDatabaseMethodTableType, 0, nullptr, &stamp, false);
	if (err == kPseudoResOK)
		fDatabaseMethods = std::move(table);
	return err;
}
