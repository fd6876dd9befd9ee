/*
 * Holds an open database's application-side state: table proxies over the engine's tables, two
 * virtual structures, style sheets, user locks, the security manager and the localization manager.
 * Proxies sit in a vector indexed by table number minus one, with null slots for numbers that have
 * no table. BuildTableProxies fills it from nothing, and SyncStructure later brings it in step
 * with the engine; both do so under the structure lock, which VStructureLocker takes for a scope.
 * One database at a time can be the process-wide host, kept in an atomic pointer that its
 * destructor clears.
 */
#include "database/application/VQzDatabase.h"

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VEnumManager.h"
#include "database/application/VFilterManager.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VMethodList_resource.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "resources/SpecialFolders.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "security/VSecurityManager.h"

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<VQzDatabase*> sHostDatabase{ nullptr };

} // namespace

// What the style sheets ask of the database they belong to.
class VQzDatabase::StyleSheetOwner final : public VStyleSheetManager::IOwner {
public:
	explicit StyleSheetOwner(VQzDatabase& inDatabase)
		: fDatabase(inDatabase)
	{}
	CPseudoResContainer* GetStyleSheetContainer() override { return fDatabase.GetResourceContainer(); }
	bool IsStyleSheetClient() override { return fDatabase.IsApplicationRemote(); }
	VQzUserLockManager* GetStyleSheetLockManager() override { return fDatabase.GetUserLockManager(); }

private:
	// A plain reference, so this object must not outlive the database that owns it.
	VQzDatabase& fDatabase;
};

bool VQzDatabase::LoadStyleSheets()
{
	// The owner is made once and kept, since each manager is given a raw pointer to it; the
	// manager itself is replaced on each call and stays in place even when loading fails.
	if (!fStyleSheetOwner)
		fStyleSheetOwner = std::make_unique<StyleSheetOwner>(*this);
	fStyleSheets = std::make_unique<VStyleSheetManager_resource>(fStyleSheetOwner.get());
	return fStyleSheets->LoadStyleSheets();
}

VQzDatabase::VQzDatabase(CDBQzDatabase* inEngineDatabase)
	: fEngineDatabase(inEngineDatabase)
{
	// Slot 1 is the structure seen by code, slot 0 the other one; GetVirtualStructure picks
	// between them.
	fVirtualStructures[0] = std::make_unique<VVirtualStructure>();
	fVirtualStructures[1] = std::make_unique<VVirtualStructure>();
	fSharedStorage = VRefPtr<VJSONObject>(new VJSONObject, false);
	VRefPtr<VStorageLocker> root(new VStorageLocker(true), false);
	fSharedStorage->SetStorage(root.Get());
	NoteProjectMethodsChanged();
	fUserLocks.Adopt(CreateUserLockManager(this));
}

void VQzDatabase::SetApplicationRemote(bool inRemote)
{
	// The flag is stored before the lock manager is remade, because CreateUserLockManager receives
	// this database and must find the new mode in it. Setting the same mode again keeps the
	// current manager.
	bool changed = inRemote != fRemote;
	fRemote = inRemote;
	if (changed)
		fUserLocks.Adopt(CreateUserLockManager(this));
}

bool VQzDatabase::AllowsJSONDates() const
{
	const VValueBag* misc = fSettings ? fSettings->GetUniqueElementByPath(VString("com.qz/database/misc")) : nullptr;
	// Dates are allowed unless the setting is present and false: missing settings, a missing
	// element or a missing attribute all give true.
	return !misc || misc->GetBoolOrDefault("allow_json_dates", true);
}

VQzDatabase::~VQzDatabase()
{
	// The exchange overwrites its expected value on failure, hence the local copy. It succeeds
	// only when this database is the host, so destroying another one leaves the host and the
	// current folder database alone.
	VQzDatabase* self = this;
	if (sHostDatabase.compare_exchange_strong(self, nullptr))
		SetCurrentFolderDatabase(nullptr);
	NoteProjectMethodsChanged();
	// Virtual tables refer to proxies: they go first.
	fVirtualStructures[0].reset();
	fVirtualStructures[1].reset();
	fProxies.clear();
	fMethodList.reset();
	// Going through the setter also drops the tokens the manager issued, which a bare release
	// would not.
	SetSecurityManager(nullptr);
}

void VQzDatabase::SetSecurityManager(VSecurityManager* inManager)
{
	if (inManager == fSecurity)
		return;
	if (inManager)
		inManager->Retain();
	// The new manager is retained and in place before the old one is let go, so code run by the
	// release already sees the new one.
	VSecurityManager* previous = std::exchange(fSecurity, inManager);
	if (previous) {
		// The tokens it issued hold it: the list it keeps of them goes first.
		previous->ReleaseTokens();
		previous->Release();
	}
}

void VQzDatabase::SetEngineDatabase(CDBQzDatabase* inDatabase)
{
	// Only the engine pointer changes here; the proxies follow at the next BuildTableProxies or
	// SyncStructure.
	fEngineDatabase = VRefPtr<CDBQzDatabase>(inDatabase);
}

bool VQzDatabase::BuildTableProxies()
{
	VStructureLocker lock(this);
	fProxies.clear();
	if (!fEngineDatabase)
		return false;
	sWORD count = fEngineDatabase->CountTables();
	fProxies.resize(size_t(count));
	for (sWORD n = 1; n <= count; ++n) {
		VRefPtr<CDBQzTable> table(fEngineDatabase->RetainTable(n), false);
		if (table)
			fProxies[size_t(n - 1)] = std::make_unique<VDBQzTableProxy>(this, table.Get());
	}
	// Linking waits until every slot is filled, so that a table can be linked to one with a higher
	// number. One failure empties the whole vector: callers get all the proxies or none.
	for (auto& proxy : fProxies) {
		if (proxy && !proxy->LinkSubtables(this)) {
			fProxies.clear();
			return false;
		}
	}
	return true;
}

VDBQzTableProxy* VQzDatabase::GetTableProxy(sWORD inNumber) const
{
	if (inNumber < 1 || size_t(inNumber) > fProxies.size())
		return nullptr;
	return fProxies[size_t(inNumber - 1)].get();
}

sWORD VQzDatabase::CountTableSlots() const
{
	return sWORD(fProxies.size());
}

sWORD VQzDatabase::GetNextTableNumber(sWORD inNumber) const
{
	// The search starts after the given number, and a negative one counts as 0. With tables 1 and
	// 3 only, 0 gives 1, 1 gives 3, and 3 gives 0, which ends the walk.
	for (size_t n = size_t(std::max<sWORD>(inNumber, 0)) + 1; n <= fProxies.size(); ++n)
		if (fProxies[n - 1])
			return sWORD(n);
	return 0;
}

sLONG VQzDatabase::SyncStructure(bool inForce)
{
	sLONG changes = 0;
	// Declared outside the locked block so that what the proxies hand over survives until the lock
	// is gone.
	VReleaseVector release;
	{
		VStructureLocker lock(this);
		if (!fEngineDatabase)
			return 0;
		// Tables gone from the engine empty their proxies first, so that the subtable
		// proxies of their fields are detached before the fields are looked at.
		for (auto& proxy : fProxies) {
			CDBQzTable* table = proxy ? proxy->GetEngineTable() : nullptr;
			if (table && table->IsDeleted() && proxy->ReleaseIfTableUUID(table->GetUUID(), release))
				++changes;
		}
		for (auto& proxy : fProxies)
			if (proxy)
				proxy->SyncFields(inForce, nullptr, &changes, release);
		// Tables made since: new proxies, then their subtables (and new subtable fields
		// of older tables) are linked.
		sWORD count = fEngineDatabase->CountTables();
		// The vector only grows here, so existing table numbers keep their slots.
		if (size_t(count) > fProxies.size())
			fProxies.resize(size_t(count));
		for (sWORD n = 1; n <= count; ++n) {
			auto& slot = fProxies[size_t(n - 1)];
			VRefPtr<CDBQzTable> table(fEngineDatabase->RetainTable(n), false);
			if (table && (!slot || slot->GetEngineTable() != table.Get())) {
				// A number taken again by a new table: the old proxy was emptied above.
				slot = std::make_unique<VDBQzTableProxy>(this, table.Get());
			}
		}
		for (auto& proxy : fProxies)
			if (proxy && proxy->GetEngineTable())
				proxy->LinkSubtables(this);
	}
	// Engine fields are released outside the structure lock.
	release.clear();
	return changes;
}

void VQzDatabase::TableDeleted(const VUUID& inTableUUID)
{
	// Declared before the lock, so it is destroyed after it: the fields collected are released
	// once the structure is unlocked.
	VReleaseVector release;
	VStructureLocker lock(this);
	for (auto& proxy : fProxies)
		if (proxy)
			proxy->ReleaseIfTableUUID(inTableUUID, release);
}

VVirtualStructure* VQzDatabase::GetVirtualStructure(bool inForCode) const
{
	return fVirtualStructures[inForCode ? 1 : 0].get();
}

VQzDatabase* VQzDatabase::GetHostDatabase()
{
	return sHostDatabase.load(std::memory_order_acquire);
}

void VQzDatabase::SetHostDatabase(VQzDatabase* inDatabase)
{
	// The release store pairs with the acquire load in GetHostDatabase, so a thread that reads the
	// pointer also sees the writes made before it was published.
	sHostDatabase.store(inDatabase, std::memory_order_release);
	SetCurrentFolderDatabase(inDatabase);
}

VFile* VQzDatabase::RetainStructureFile() const
{
	return fStructurePath.IsEmpty() ? nullptr : new VFile(fStructurePath);
}

VFile* VQzDatabase::RetainDataFile() const
{
	return nullptr;
}

void VQzDatabase::GetName(VString& outName) const
{
	outName = VString("unknown");
}

VFolder* VQzDatabase::RetainOwnResourcesFolder() const
{
	VRefPtr<VFile> structure(RetainStructureFile(), false);
	VRefPtr<VFolder> parent(structure ? structure->RetainParentFolder() : nullptr, false);
	// The folder is a sibling of the structure file: for a structure in "Work", it is
	// "Work/Resources". Null when there is no structure path or parent; otherwise the caller owns
	// the new object.
	return parent ? new VFolder(*parent, VString("Resources")) : nullptr;
}

VFolder* VQzDatabase::RetainSelectorFolder() const
{
	return fApplication ? fApplication->RetainSelectorFolder() : nullptr;
}

VStructureLocker::VStructureLocker(const VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{
	// A null database is accepted, and the locker then does nothing at either end.
	if (fDatabase)
		fDatabase->GetStructureLock().Lock();
}

VStructureLocker::~VStructureLocker()
{
	if (fDatabase)
		fDatabase->GetStructureLock().Unlock();
}

void VQzDatabase::SetLocalizationManager(VQzLocalizationManager* inManager)
{
	fLocalization = VRefPtr<VQzLocalizationManager>(inManager);
	// Records the dialect the manager has at this moment; SetLocalizationDialect changes the
	// manager's dialect and leaves this value as it was.
	fOwnDialect = inManager ? inManager->GetDialectCode() : kDialectNone;
}

bool VQzDatabase::SetLocalizationDialect(DialectCode inDialect)
{
	return fLocalization && fLocalization->SetDialect(inDialect);
}
