/*
 * Keeps a database's named filters in a map by ID and moves them between memory, a value bag and
 * the resource container. Edits touch only the map and the set of freed IDs until SaveFilters
 * writes the whole collection. Lookups by name scan in ID order, so with duplicate names the
 * lowest ID answers. Filters are replaced rather than modified, so iterators can share them
 * through a copied map. The database builds and loads a new manager first, then swaps it in under
 * its lock, while readers hold their own reference to the old one.
 */
#include "database/application/VFilterManager.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

#include <cstring>

using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

constexpr ResType kFiltersType = ulmo::MakeOsType("STQz");
constexpr int32_t kLegacyRecordSize = 114;
constexpr int32_t kLegacyNameSize = 32;
constexpr int32_t kLegacyValueSize = 80;
constexpr ulmo::sLONG kNewFilterList = 358;
constexpr ulmo::sLONG kDuplicateList = 357;

// A Pascal string of at most inSize - 1 bytes in the Mac character set.
VString ReadLegacyPascal(const uint8_t* inBytes, int32_t inSize)
{
	// The length byte is clamped to the field, so a damaged record cannot read into its neighbour:
	// 200 in a 32-byte field gives 31 characters.
	int32_t length = inBytes[0] < inSize ? inBytes[0] : inSize - 1;
	VString text;
	CopyMacTextToString(inBytes + 1, length, text);
	return text;
}

} // namespace

void VFilter::WriteToBag(VValueBag& ioBag) const
{
	ioBag.SetString("name", fName);
	ioBag.SetString("value", fValue);
}

VFilter* NewFilterFromBag(const VValueBag& inBag)
{
	return new VFilter(inBag.GetStringOrDefault("name", VString()), inBag.GetStringOrDefault("value", VString()));
}

VFilterManager_resource::VFilterManager_resource(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{}

CPseudoResContainer* VFilterManager_resource::GetContainer() const
{
	return fDatabase ? fDatabase->GetResourceContainer() : nullptr;
}

void VFilterManager_resource::Clear()
{
	fFilters.clear();
	// Freed IDs must go with the filters: a leftover one could later be handed out while a freshly
	// loaded filter already uses it, overwriting that filter.
	fFreeIDs.clear();
}

VFilter* VFilterManager_resource::FindFilterByID(int32_t inID) const
{
	auto found = fFilters.find(inID);
	return found == fFilters.end() ? nullptr : found->second.Get();
}

VFilter* VFilterManager_resource::FindFilterByName(const VString& inName) const
{
	for (const auto& [id, filter] : fFilters) {
		if (filter->GetName() == inName)
			return filter.Get();
	}
	return nullptr;
}

int32_t VFilterManager_resource::FindFilterIDByName(const VString& inName) const
{
	for (const auto& [id, filter] : fFilters) {
		if (filter->GetName() == inName)
			return id;
	}
	return 0;
}

bool VFilterManager_resource::GetFilterName(int32_t inID, VString& outName) const
{
	outName.Clear();
	VFilter* filter = FindFilterByID(inID);
	if (filter)
		outName = filter->GetName();
	return filter != nullptr;
}

bool VFilterManager_resource::GetFilterValue(const VString& inName, VString& outValue) const
{
	VFilter* filter = FindFilterByName(inName);
	if (filter)
		outValue = filter->GetValue();
	return filter != nullptr;
}

bool VFilterManager_resource::GetFilterTextByName(const VString& inName, VString& outText) const
{
	return GetFilterValue(inName, outText);
}

int32_t VFilterManager_resource::AddFilter(const VString& inName, const VString& inValue)
{
	VRefPtr<VFilter> filter(new VFilter(inName, inValue), false);
	return AddFilterObject(filter.Get());
}

// Used and freed IDs together cover 1 to N without gaps, which is why count + 1 is unused whenever
// nothing is free. With 1, 2, 3 and 2 deleted, the next filter takes 2 and the one after it 4. The
// map takes its own reference; the caller keeps the one it had.
int32_t VFilterManager_resource::AddFilterObject(VFilter* inFilter)
{
	int32_t id;
	if (!fFreeIDs.empty()) {
		id = *fFreeIDs.begin();
		fFreeIDs.erase(fFreeIDs.begin());
	} else
		id = CountFilters() + 1;
	fFilters[id] = VRefPtr<VFilter>(inFilter);
	return id;
}

void VFilterManager_resource::CreateNewFilter(VFilter*& outFilter)
{
	VString base, value;
	(void)GetListStringOrId(kNewFilterList, 8, base);
	(void)GetListStringOrId(kNewFilterList, 9, value);
	VString name = base;
	// The plain name is tried first, then the name with 1, 2 and so on, each built again from the
	// base so that digits do not pile up.
	for (int32_t n = 1; FindFilterByName(name); ++n) {
		name = base;
		name.AppendLong(n);
	}
	VRefPtr<VFilter> filter(new VFilter(name, value), false);
	AddFilterObject(filter.Get());
	// The map already holds its own reference, so Forget passes the creation reference to the
	// caller instead of releasing it.
	outFilter = filter.Forget();
}

int32_t VFilterManager_resource::DuplicateFilter(const VString& inName)
{
	VFilter* source = FindFilterByName(inName);
	if (!source)
		return -1;
	VString copyWord;
	(void)GetListStringOrId(kDuplicateList, 7, copyWord);
	VString suffix(" - ");
	suffix += copyWord;
	suffix += VString(" ");
	VString candidate = inName;
	// Each attempt restarts from the given name and cuts it at an existing suffix, so copies of
	// copies do not grow longer. If the word were "copy", duplicating "Phone - copy 1" finds the
	// suffix at position 6, keeps the 5 characters "Phone", then tries "Phone - copy " and, while
	// names are taken, "Phone - copy 1", "Phone - copy 2".
	for (int32_t attempt = 0;; ++attempt) {
		VString name = candidate;
		ulmo::VIndex at = name.Find(suffix, 1, true);
		if (at > 0)
			name.Truncate(at - 1);
		name += suffix;
		if (attempt > 0)
			name.AppendLong(attempt);
		if (!FindFilterByName(name)) {
			candidate = name;
			break;
		}
	}
	return AddFilter(candidate, source->GetValue());
}

void VFilterManager_resource::ReplaceFilter(const VString& inOldName, const VString& inNewName, const VString& inNewValue)
{
	// The new filter keeps the old ID, and an unknown old name changes nothing. The new name is
	// not compared with those of other filters. Snapshots taken earlier still hold the old object.
	int32_t id = FindFilterIDByName(inOldName);
	if (id != 0)
		fFilters[id] = VRefPtr<VFilter>(new VFilter(inNewName, inNewValue), false);
}

void VFilterManager_resource::DeleteFilter(const VString& inName)
{
	int32_t id = FindFilterIDByName(inName);
	if (id == 0)
		return;
	fFilters.erase(id);
	fFreeIDs.insert(id);
}

bool VFilterManager_resource::LoadFilters()
{
	CPseudoResContainer* container = GetContainer();
	if (!container)
		return false;
	int16_t err = 0;
	MemHandle handle = container->GetResource(kFiltersType, 0, &err);
	if (!handle || GetMemHandleSize(handle) == 0)
		return true;
	ulmo::VConstPtrStream stream(*handle, ulmo::VSize(GetMemHandleSize(handle)));
	// Reading goes into a separate bag, and the current filters are cleared only once it has
	// succeeded.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	ulmo::VError read = stream.OpenReading();
	if (read == ulmo::VE_OK)
		read = bag->ReadFromStream(&stream);
	(void)stream.CloseReading();
	if (read != ulmo::VE_OK)
		return false;
	ReadFiltersBag(*bag);
	return true;
}

bool VFilterManager_resource::SaveFilters()
{
	CPseudoResContainer* container = GetContainer();
	if (!container)
		return false;
	VValueBag bag;
	WriteFiltersBag(bag);
	ulmo::VPtrStream stream;
	ulmo::VError err = stream.OpenWriting();
	if (err == ulmo::VE_OK)
		err = bag.WriteToStream(&stream);
	// CloseWriting stands first in the condition so that the stream is closed even when opening or
	// writing failed.
	if (stream.CloseWriting() != ulmo::VE_OK || err != ulmo::VE_OK)
		return false;
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, ulmo::VTime::Now());
	ulmo::sLONG stamp = 0;
	return container->AddResourceData(stream.GetDataPtr(), ulmo::sLONG(stream.GetDataSize()), kFiltersType, 0, &info, &stamp, true) == kPseudoResOK;
}

void VFilterManager_resource::ReadFiltersBag(const VValueBag& inBag)
{
	Clear();
	ulmo::VIndex count = inBag.GetElementsCount("filters");
	// Bag elements count from 1 and their position becomes the ID, so filters saved under 1 and 3
	// come back as 1 and 2.
	for (ulmo::VIndex i = 1; i <= count; ++i)
		fFilters[int32_t(i)] = VRefPtr<VFilter>(NewFilterFromBag(*inBag.GetNthElement("filters", i)), false);
}

void VFilterManager_resource::WriteFiltersBag(VValueBag& ioBag) const
{
	for (const auto& [id, filter] : fFilters)
		filter->WriteToBag(*ioBag.AddNewElement("filters"));
}

bool VFilterManager_resource::ReadLegacyFilters(MemHandle inHandle)
{
	Clear();
	if (!inHandle)
		return false;
	size_t size = size_t(GetMemHandleSize(inHandle));
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*inHandle);
	int16_t count = 0;
	if (size >= sizeof(count))
		std::memcpy(&count, bytes, sizeof(count));
	// A record that does not fit in the handle is not read.
	for (int32_t k = 0; k < count; ++k) {
		// Record 1 starts at 2 + 114 = 116, with its name at 116 and its value at 148. The size
		// check asks for 112 bytes, not 114, so a last record lacking its two unread bytes is
		// still accepted. A cut-off handle keeps the records before the cut and still returns
		// true.
		size_t offset = 2 + size_t(k) * kLegacyRecordSize;
		if (offset + kLegacyNameSize + kLegacyValueSize > size)
			break;
		VString name = ReadLegacyPascal(bytes + offset, kLegacyNameSize);
		VString value = ReadLegacyPascal(bytes + offset + kLegacyNameSize, kLegacyValueSize);
		fFilters[k + 1] = VRefPtr<VFilter>(new VFilter(name, value), false);
	}
	return true;
}

VQzUserLock* VFilterManager_resource::LockForEditing(ulmo::VWindow*, VQzUserLock* inHeldLock)
{
	VQzUserLockManager* locks = fDatabase ? fDatabase->GetUserLockManager() : nullptr;
	if (!locks)
		return nullptr;
	return locks->LockFilters(kLockShowDialog, inHeldLock);
}

VFilterManager_resource* NewFilterManager(VQzDatabase* inDatabase)
{
	auto* manager = new VFilterManager_resource(inDatabase);
	if (inDatabase && !inDatabase->IsInternalDialogs())
		(void)manager->LoadFilters();
	return manager;
}

VFilterIterator::VFilterIterator(VQzDatabase* inDatabase)
{
	VRefPtr<VFilterManager_resource> manager;
	if (inDatabase)
		manager = inDatabase->RetainFilterManager();
	if (manager)
		manager->CopyFiltersTo(fFilters);
	// Set only after the map is filled; without a manager the map is empty and the iterator starts
	// at its end.
	fCurrent = fFilters.begin();
}

VFilterIterator::VFilterIterator(const VFilterManager_resource* inManager)
{
	if (inManager)
		inManager->CopyFiltersTo(fFilters);
	fCurrent = fFilters.begin();
}

void VFilterIterator::Next()
{
	if (fCurrent != fFilters.end())
		++fCurrent;
}

VFilter* VFilterIterator::RetainCurrentFilter() const
{
	return ulmo::RetainRefCountable(fCurrent->second.Get());
}

VRefPtr<VFilterManager_resource> VQzDatabase::RetainFilterManager() const
{
	ulmo::StLocker<ulmo::VCriticalSection> lock(&fDatabaseLock);
	return fFilters;
}

void VQzDatabase::SetFilterManager(VFilterManager_resource* inManager)
{
	// Declared outside the locked block so that the old manager's reference is dropped after the
	// lock is released; if it is the last one, the manager and its filters are destroyed without
	// the lock held.
	VRefPtr<VFilterManager_resource> previous;
	{
		ulmo::StLocker<ulmo::VCriticalSection> lock(&fDatabaseLock);
		previous = fFilters;
		fFilters = VRefPtr<VFilterManager_resource>(inManager);
	}
}

void VQzDatabase::ReloadFilterManager()
{
	// Loading happens before the lock is taken, so readers are not held up by it. The local
	// pointer adopts the creation reference and SetFilterManager adds the database's own. When
	// loading fails, the empty manager still replaces the previous one.
	VRefPtr<VFilterManager_resource> manager(NewFilterManager(this), false);
	SetFilterManager(manager.Get());
}
