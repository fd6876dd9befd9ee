/*
 * Ties views to the hierarchical lists they show and remembers display settings and selection for
 * them. A link owns one reference to its list and is registered with it; SetTree and the
 * destructor give up both. The property setters store a value and mark it defined, which tells a
 * chosen value from a default. Remembered positions and references are separate lists that are
 * cleared together.
 */
#include "widgets/hierlist/VTreeDisplayLink.h"

#include "widgets/hierlist/VTree.h"

#include <algorithm>

using ulmo::VRefPtr;

IDisplayLink::IDisplayLink(VQzDatabase* inDatabase)
{
	// The link keeps the list's creation reference.
	VTree* tree = new VTree(inDatabase);
	fTree = tree;
	tree->AddDisplayLink(this);
}

IDisplayLink::~IDisplayLink()
{
	// The member is emptied first, so a call back into this link finds no list; the release comes
	// last because the list must outlive RemoveDisplayLink.
	if (VTree* tree = fTree) {
		fTree = nullptr;
		tree->RemoveDisplayLink(this);
		tree->Release();
	}
}

void IDisplayLink::NotifyTreeChanged(VTree*, VTreeItem*, int32_t, int32_t) {}

void IDisplayLink::SetTree(VTree* inTree)
{
	if (inTree == fTree)
		return;
	VTree* old = fTree;
	if (old) {
		old->RemoveDisplayLink(this);
		// GetLinkedTree still gives the old list here, and that list is still retained.
		NotifyTreeChanged(old, nullptr, kTreeLinkDetached, 1);
	}
	fTree = inTree;
	if (inTree) {
		// Retained before the old list is released, which may hold the last other reference to
		// this one, for instance as a sublist.
		inTree->Retain();
		inTree->AddDisplayLink(this);
	}
	if (old)
		old->Release();
	// Sent for a null list too.
	NotifyTreeChanged(inTree, nullptr, kTreeLinkAttached, 1);
}

IDisplayLink* VTreeDisplayLinkManager::GetDisplayLink(int32_t inIndex) const
{
	return (inIndex >= 1 && inIndex <= CountDisplayLinks()) ? fLinks[size_t(inIndex - 1)] : nullptr;
}

// --- Display properties and remembered selection

void VTreeSynchronizableData::SetAppearance(int32_t inAppearance)
{
	fAppearance = inAppearance;
	fAppearanceDefined = true;
	PropertiesChanged();
}

void VTreeSynchronizableData::SetExpandIcon(int32_t inIcon)
{
	fExpandIcon = inIcon;
	fExpandIconDefined = true;
	PropertiesChanged();
}

void VTreeSynchronizableData::SetLineHeight(int32_t inHeight)
{
	fLineHeight = inHeight;
	fLineHeightDefined = true;
	PropertiesChanged();
}

void VTreeSynchronizableData::SetDoubleClickExpands(bool inExpands)
{
	fDoubleClickExpands = inExpands;
	fDoubleClickDefined = true;
	PropertiesChanged();
}

void VTreeSynchronizableData::SetEditable(bool inEditable)
{
	fEditable = inEditable;
	fEditableDefined = true;
	PropertiesChanged();
}

void VTreeSynchronizableData::SetMultipleSelection(bool inMultiple)
{
	fMultipleSelection = inMultiple;
	fMultipleSelectionDefined = true;
}

// A new property must be added here as well, since ResetDisplayData restores the defaults by
// copying from a fresh object, such as 18 for the line height. Calls no PropertiesChanged.
void VTreeSynchronizableData::CopyDisplayProperties(const VTreeSynchronizableData& inSource)
{
	fAppearanceDefined = inSource.fAppearanceDefined;
	fExpandIconDefined = inSource.fExpandIconDefined;
	fLineHeightDefined = inSource.fLineHeightDefined;
	fDoubleClickDefined = inSource.fDoubleClickDefined;
	fDoubleClickExpands = inSource.fDoubleClickExpands;
	fMultipleSelectionDefined = inSource.fMultipleSelectionDefined;
	fMultipleSelection = inSource.fMultipleSelection;
	fEditableDefined = inSource.fEditableDefined;
	fEditable = inSource.fEditable;
	fAppearance = inSource.fAppearance;
	fExpandIcon = inSource.fExpandIcon;
	fLineHeight = inSource.fLineHeight;
}

void VTreeSynchronizableData::ResetDisplayData()
{
	ClearSelection();
	CopyDisplayProperties(VTreeSynchronizableData());
}

void VTreeSynchronizableData::ClearSelection()
{
	fSelectedReferences.clear();
	fSelectedPositions.clear();
	fReferencesRemembered = false;
	fPositionsRemembered = false;
}

int32_t VTreeSynchronizableData::AddSelected(std::vector<int32_t>& ioValues, bool& ioRemembered, int32_t inValue)
{
	// Clearing empties ioValues too, as it is one of the two member lists. With 4 and 7
	// remembered, adding 9 leaves only 9 and returns 1; with multiple selection on it returns 3,
	// and adding 7 returns 2 and stores nothing.
	if (!(fMultipleSelectionDefined && fMultipleSelection))
		ClearSelection();
	auto found = std::find(ioValues.begin(), ioValues.end(), inValue);
	if (found != ioValues.end())
		return int32_t(found - ioValues.begin()) + 1;
	ioValues.push_back(inValue);
	ioRemembered = true;
	return int32_t(ioValues.size());
}

int32_t VTreeSynchronizableData::AddSelectedPosition(int32_t inPosition)
{
	if (inPosition < 1)
		return 0;
	return AddSelected(fSelectedPositions, fPositionsRemembered, inPosition);
}

int32_t VTreeSynchronizableData::AddSelectedReference(int32_t inReference)
{
	return AddSelected(fSelectedReferences, fReferencesRemembered, inReference);
}

int32_t VTreeSynchronizableData::GetSelectedPosition(int32_t inIndex) const
{
	return (inIndex >= 1 && inIndex <= CountSelectedPositions()) ? fSelectedPositions[size_t(inIndex - 1)] : 0;
}

int32_t VTreeSynchronizableData::GetSelectedReference(int32_t inIndex) const
{
	// A remembered reference may itself be 0; only the count tells the cases apart.
	return (inIndex >= 1 && inIndex <= CountSelectedReferences()) ? fSelectedReferences[size_t(inIndex - 1)] : 0;
}
