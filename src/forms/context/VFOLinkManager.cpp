/*
 * Keeps linked list boxes in step and hands out the link managers of a form context. Members are
 * held as plain VFormObject pointers, and a cast skips those that are not list boxes whenever an
 * action goes round, in joining order. Since the pointers are not owned, an object must be removed
 * before it is destroyed. Synchronizing reads all the states first and then applies one shared
 * state.
 */
#include "forms/context/VFOLinkManager.h"

#include "forms/context/VFormContext.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"

#include <algorithm>
#include <memory>

namespace {

template <typename F>
void ForEachListBox(const std::vector<VFormObject*>& inMembers, F&& inVisit)
{
	for (VFormObject* member : inMembers)
		if (auto* grid = dynamic_cast<VFormGrid*>(member))
			inVisit(*grid);
}

} // namespace

void VFOLinkManager::AddMember(VFormObject* inObject) { fMembers.push_back(inObject); }

// Takes out all entries of the object, as AddMember does not check for doubles.
void VFOLinkManager::RemoveMember(VFormObject* inObject) { std::erase(fMembers, inObject); }

void VFOLinkManager::SyncLinkedListBoxes()
{
	bool seeded = false;
	GridRowState shared;
	ForEachListBox(fMembers, [&](VFormGrid& inGrid) {
		const GridRowState state = inGrid.GetLinkState();
		if (!seeded) {
			// The first list box gives the starting values, so the comparisons below involve only
			// states of real members.
			shared = state;
			seeded = true;
			return;
		}
		// Row heights 18 and 24, counts 100 and 80 and positions 40 and 10 give 24, 80 and 10 for
		// both.
		shared.fRowHeight = std::max(shared.fRowHeight, state.fRowHeight);
		shared.fRowCount = std::min(shared.fRowCount, state.fRowCount);
		shared.fScrollY = std::min(shared.fScrollY, state.fScrollY);
	});
	if (seeded)
		ForEachListBox(fMembers, [&](VFormGrid& ioGrid) { ioGrid.ApplyLinkState(shared); });
}

void VFOLinkManager::ForwardRowToMembers(int32_t inRow)
{
	if (inRow < 0)
		return;
	ForEachListBox(fMembers, [&](VFormGrid& ioGrid) { ioGrid.SelectRowForLanguage(inRow); });
}

void VFOLinkManager::ForwardViewToMembers(int32_t inHorizontal, int32_t inVertical, int32_t inRedraw)
{
	ForEachListBox(fMembers, [&](VFormGrid& ioGrid) { ioGrid.ScrollView(inHorizontal, inVertical, inRedraw != 0); });
}

bool VFOLinkManager::TestMembers(int32_t inColumn, int32_t inRow, int32_t inWholly)
{
	bool any = false;
	// The |= asks every list box, even after one has answered true.
	ForEachListBox(fMembers, [&](VFormGrid& inGrid) { any |= inGrid.IsCellVisible(inColumn, inRow, inWholly != 0); });
	return any;
}

bool VFOLinkManager::ForwardQueryToMembers(int32_t inRow)
{
	bool answer = false;
	ForEachListBox(fMembers, [&](VFormGrid& inGrid) { answer = inGrid.IsRowSelected(inRow); });
	return answer;
}

// --- The context's managers

VFOLinkManager* VFormContext::GetLinkManager(int32_t inKey)
{
	for (const auto& manager : fLinkManagers)
		if (manager->GetKey() == inKey)
			return manager.get();
	// Managers are separate heap objects, so pointers handed out earlier stay valid when the
	// vector grows.
	fLinkManagers.push_back(std::make_unique<VFOLinkManager>(inKey));
	return fLinkManagers.back().get();
}

// A lookup only: unlike GetLinkManager it makes nothing, so the caller must expect null.
VFOLinkManager* VFormContext::FindLinkManager(int32_t inKey) const
{
	for (const auto& manager : fLinkManagers)
		if (manager->GetKey() == inKey)
			return manager.get();
	return nullptr;
}

void VFormContext::SyncAllLinks()
{
	for (const auto& manager : fLinkManagers)
		manager->SyncLinkedListBoxes();
}
