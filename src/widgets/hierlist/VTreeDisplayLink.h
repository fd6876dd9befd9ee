#pragma once

// The views that show a hierarchical list are attached to it as display links; the list tells
// them of every change. A list also carries its display properties and, while no view shows
// it, the selection the language asked for (VTreeSynchronizableData), so that a view attached
// later takes them over. Main task only.

#include "platform/base/VString.h"

#include <cstdint>
#include <vector>

class VFormContext;
class VQzDatabase;
class VTree;
class VTreeItem;

// Notification codes of VTree::Notify.
enum ETreeNotification : int32_t {
	kTreeWillInsert = 0,
	kTreeDidInsert = 1,
	kTreeWillRemove = 2,
	kTreeDidRemove = 3,
	kTreeChanged = 5,
	kTreeLinkAttached = 6,
	kTreeLinkDetached = 7,
	kTreeWillClear = 8,
	kTreeDidClear = 9,
};

// A view of a list. The link holds its list; the list does not hold its links.
class IDisplayLink {
public:
	// Shows no list yet.
	IDisplayLink() = default;
	// Shows a new empty list of the database.
	explicit IDisplayLink(VQzDatabase* inDatabase);
	IDisplayLink(const IDisplayLink&) = delete;
	IDisplayLink& operator=(const IDisplayLink&) = delete;

	virtual void NotifyTreeChanged(VTree* inTree, VTreeItem* inItem, int32_t inCode, int32_t inExtra);
	virtual ~IDisplayLink();

	// Sends 7 (old list) then 6 (new list) to this link.
	void SetTree(VTree* inTree);
	VTree* GetLinkedTree() const { return fTree; }

	// What a link is, for the lookups by object name and form context; a tree view also
	// answers its form object's state.
	enum EKind { eKindOther = 0, eKindTreeView, eKindPopUpMenu, eKindTabControl };
	virtual EKind GetDisplayLinkKind() const { return eKindOther; }
	virtual bool GetLinkObjectName(ulmo::VString& outName) const
	{
		outName.Clear();
		return false;
	}
	virtual VFormContext* GetLinkFormContext() const { return nullptr; }
	virtual bool IsLinkActivated() const { return false; }
	virtual bool IsLinkHidden() const { return false; }
	virtual bool LinkHasFocus() const { return false; }
	// A pop-up menu's current item (borrowed; null when none) and a tab control's value
	// (a position, 0 when none).
	virtual VTreeItem* GetLinkCurrentItem() const { return nullptr; }
	virtual void SetLinkCurrentItem(VTreeItem* /*inItem*/, int32_t /*inPosition*/) {}
	virtual int32_t GetLinkValue() const { return 0; }
	virtual void SetLinkValue(int32_t /*inValue*/) {}
	// The name of the description record (kind 9) of a tree view's form object.
	virtual bool GetLinkDescriptionName(ulmo::VString& outName) const
	{
		outName.Clear();
		return false;
	}

private:
	friend class VTree;
	VTree* fTree = nullptr; // retained
};

class VTreeDisplayLinkManager {
public:
	virtual ~VTreeDisplayLinkManager() = default;

	int32_t CountDisplayLinks() const { return int32_t(fLinks.size()); }
	// 1-based; null outside 1..count.
	IDisplayLink* GetDisplayLink(int32_t inIndex) const;
	void SetCurrentDisplayLink(const ulmo::VString& inName, IDisplayLink* inLink)
	{
		fCurrentLinkName = inName;
		fCurrentLink = inLink;
	}
	IDisplayLink* GetCurrentDisplayLink() const { return fCurrentLink; }
	const ulmo::VString& GetCurrentDisplayLinkName() const { return fCurrentLinkName; }

protected:
	std::vector<IDisplayLink*> fLinks; // not retained
	ulmo::VString fCurrentLinkName;
	IDisplayLink* fCurrentLink = nullptr;
};

class VTreeSynchronizableData {
public:
	virtual ~VTreeSynchronizableData() = default;
	virtual void PropertiesChanged() {}

	int32_t GetAppearance() const { return fAppearance; }
	int32_t GetExpandIcon() const { return fExpandIcon; }
	int32_t GetLineHeight() const { return fLineHeight; }
	bool IsAppearanceDefined() const { return fAppearanceDefined; }
	bool IsExpandIconDefined() const { return fExpandIconDefined; }
	bool IsLineHeightDefined() const { return fLineHeightDefined; }
	bool IsDoubleClickDefined() const { return fDoubleClickDefined; }
	bool GetDoubleClickExpands() const { return fDoubleClickExpands; }
	bool IsMultipleSelectionDefined() const { return fMultipleSelectionDefined; }
	bool IsMultipleSelection() const { return fMultipleSelection; }
	bool IsEditableDefined() const { return fEditableDefined; }
	bool IsEditable() const { return fEditable; }

	void SetAppearance(int32_t inAppearance);
	void SetExpandIcon(int32_t inIcon);
	void SetLineHeight(int32_t inHeight);
	void SetDoubleClickExpands(bool inExpands);
	void SetEditable(bool inEditable);
	// No notification.
	void SetMultipleSelection(bool inMultiple);

	// Every defined byte and property value of another list; not the selection.
	void CopyDisplayProperties(const VTreeSynchronizableData& inSource);
	// Forgets the selection and resets every property to its default.
	void ResetDisplayData();

	void ClearSelection();
	// 1-based entry of the value; 0 (nothing changed) for a position below 1. Unless multiple
	// selection is defined and on, a new value replaces the remembered selection.
	int32_t AddSelectedPosition(int32_t inPosition);
	int32_t AddSelectedReference(int32_t inReference);
	// 1-based; 0 outside 1..count.
	int32_t GetSelectedPosition(int32_t inIndex) const;
	int32_t GetSelectedReference(int32_t inIndex) const;
	int32_t CountSelectedPositions() const { return int32_t(fSelectedPositions.size()); }
	int32_t CountSelectedReferences() const { return int32_t(fSelectedReferences.size()); }
	bool HasRememberedPositions() const { return fPositionsRemembered; }
	bool HasRememberedReferences() const { return fReferencesRemembered; }

private:
	int32_t AddSelected(std::vector<int32_t>& ioValues, bool& ioRemembered, int32_t inValue);

	bool fReferencesRemembered = false;
	std::vector<int32_t> fSelectedReferences;
	bool fPositionsRemembered = false;
	std::vector<int32_t> fSelectedPositions;
	bool fAppearanceDefined = false;
	bool fExpandIconDefined = false;
	bool fLineHeightDefined = false;
	bool fDoubleClickDefined = false;
	bool fDoubleClickExpands = true;
	bool fMultipleSelectionDefined = false;
	bool fMultipleSelection = false;
	bool fEditableDefined = false;
	bool fEditable = false;
	int32_t fAppearance = 0;
	int32_t fExpandIcon = 0;
	int32_t fLineHeight = 18;
};
