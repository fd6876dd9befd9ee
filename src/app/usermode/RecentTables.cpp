/*
 * Keeps the table numbers one user worked with last, newest first and without duplicates.
 * LoadRecentTables fills the list and the set of known tables; UpdateRecentTables then compares
 * structure stamps, drops unusable tables, brings unseen ones forward and touches the current
 * table; SaveRecentTables writes the list back. A change counter lets callers notice a difference,
 * and a file-level pointer leads to the instance built last.
 */
#include "app/usermode/RecentTables.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "database/access/StructureAccess.h"
#include "resources/CPseudoResContainer.h"

#include "platform/base/VTime.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr ResType kRecentTablesType = MakeOsType("MUTt");

VQzRecentTables* sRecentTables = nullptr;

} // namespace

sWORD VDatabaseRecentTablesStructure::CountTables() const { return fDatabase ? CountTablesOfDatabase(fDatabase) : 0; }

bool VDatabaseRecentTablesStructure::IsUsableTable(sWORD inTable, bool inVisible) const
{
	// Numbers run from 1, and a null database counts 0 tables, so no number passes then.
	if (!fDatabase || inTable < 1 || inTable > CountTables())
		return false;
	const VDBQzTableProxy* table = fDatabase->GetTableProxy(inTable);
	return table && !table->IsTrashed() && (!inVisible || table->IsVisible());
}

uLONG VDatabaseRecentTablesStructure::GetStructureStamp() const
{
	// The count and each table's stamp and state: any table added, removed or trashed moves it.
	uLONG stamp = uLONG(CountTables()) * 2654435761u;
	for (sWORD n = 1; n <= CountTables(); ++n) {
		const VDBQzTableProxy* table = fDatabase->GetTableProxy(n);
		const uLONG state = table ? table->GetStructureStamp() * 2 + (table->IsTrashed() ? 1 : 0) : 0xFFFFFFFFu;
		stamp = (stamp ^ state) * 16777619u + uLONG(n);
	}
	// 0 is kept out because fStructureStamp starts at 0: the first UpdateRecentTables of an
	// instance thus finds a difference.
	return stamp == 0 ? 1 : stamp;
}

VQzRecentTables::VQzRecentTables() { sRecentTables = this; }

VQzRecentTables::~VQzRecentTables()
{
	// A later instance may have taken the pointer over, and its registration must outlast this
	// one.
	if (sRecentTables == this)
		sRecentTables = nullptr;
}

void VQzRecentTables::LoadRecentTables(CPseudoResContainer* inResources, sLONG inUser, const IRecentTablesStructure& inStructure)
{
	fTables.clear();
	if (inResources) {
		int16_t error = 0;
		MemHandle handle = inResources->GetResource(kRecentTablesType, -inUser, &error);
		const int32_t size = handle ? GetHandleSize(handle) : 0;
		if (handle && error == 0 && size % 4 == 0) {
			// The limit counts accepted tables, so unusable or repeated entries take up no place.
			for (int32_t at = 0; at < size && fTables.size() < kMaxTables; at += 4) {
				uint32_t entry = 0;
				std::memcpy(&entry, *handle + at, 4);
				const sWORD table = sWORD(uWORD(entry & 0xFFFF));
				if (inStructure.IsUsableTable(table, false) && std::find(fTables.begin(), fTables.end(), table) == fTables.end())
					fTables.push_back(table);
			}
		}
		// The container keeps the data it handed out.
		if (handle)
			(void)inResources->MakeResourcePurgeable(handle);
	}
	// Hidden tables count as known too, so showing one later does not bring it to the front as
	// new.
	fKnownTables.clear();
	for (sWORD n = 1; n <= inStructure.CountTables(); ++n)
		if (inStructure.IsUsableTable(n, false))
			fKnownTables.insert(n);
	++fChanges;
}

void VQzRecentTables::SaveRecentTables(CPseudoResContainer* inResources, sLONG inUser) const
{
	if (!inResources)
		return;
	// Without the removal the next load would bring the old list back.
	if (fTables.empty()) {
		(void)inResources->RemoveResource(kRecentTablesType, -inUser);
		return;
	}
	std::vector<uBYTE> bytes;
	for (size_t i = 0; i < fTables.size() && i < kMaxTables; ++i) {
		// Table 258 is stored as the bytes 2, 1, 0, 0.
		const int32_t entry = fTables[i];
		for (int b = 0; b < 4; ++b)
			bytes.push_back(uBYTE(uint32_t(entry) >> (8 * b)));
	}
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	(void)inResources->AddResourceData(bytes.data(), sLONG(bytes.size()), kRecentTablesType, -inUser, &info, &stamp, true);
}

void VQzRecentTables::PutFirst(sWORD inTable)
{
	const auto found = std::find(fTables.begin(), fTables.end(), inTable);
	// With 3, 7, 2 listed, putting 2 first gives 2, 3, 7. Only a table not yet listed pushes the
	// last one out of a full list.
	if (found != fTables.end())
		fTables.erase(found);
	else if (fTables.size() >= kMaxTables)
		fTables.pop_back();
	fTables.insert(fTables.begin(), inTable);
	++fChanges;
}

void VQzRecentTables::TouchRecentTable(sWORD inTable)
{
	if (inTable < 1 || (!fTables.empty() && fTables.front() == inTable))
		return;
	PutFirst(inTable);
}

bool VQzRecentTables::UpdateRecentTables(const IRecentTablesStructure& inStructure, sWORD inCurrentTable)
{
	const uLONG before = fChanges;
	const uLONG stamp = inStructure.GetStructureStamp();
	if (stamp != fStructureStamp) {
		fStructureStamp = stamp;
		std::erase_if(fTables, [&](sWORD inTable) { return !inStructure.IsUsableTable(inTable, false); });
		for (sWORD n = 1; n <= inStructure.CountTables(); ++n) {
			// Visibility is tested before the insertion, so a new hidden table stays unknown and
			// can still come forward once shown. New tables 4 and 5 end up as 5, 4.
			if (!inStructure.IsUsableTable(n, true) || !fKnownTables.insert(n).second)
				continue;
			if (std::find(fTables.begin(), fTables.end(), n) == fTables.end())
				PutFirst(n);
		}
		// A moved stamp counts as a change even when no entry moved.
		++fChanges;
	}
	TouchRecentTable(inCurrentTable);
	return fChanges != before;
}

sWORD VQzRecentTables::GetNthRecentTable(size_t inIndex) const { return inIndex >= 1 && inIndex <= fTables.size() ? fTables[inIndex - 1] : 0; }

VQzRecentTables* GetRecentTables() { return sRecentTables; }

std::vector<sWORD> CopyRecentTables() { return sRecentTables ? sRecentTables->GetTables() : std::vector<sWORD>(); }
