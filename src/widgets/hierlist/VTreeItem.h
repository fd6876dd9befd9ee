#pragma once

// An item of a hierarchical list: text, reference number, icons, font, flags, a parameter bag
// and an optional sublist. Items are reference counted; a list retains each of its items once
// and an item retains its sublist. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <cstdint>
#include <memory>

class VQzDatabase;
class VQzPictureProxy;
class ITreeCollapseState;
class VTree;
class VTreeItem;

namespace ulmo {
class VJSONValue;
class VPicture;
}

// Item flags.
enum ETreeItemFlag : uint16_t {
	kTreeItemOwnFontName = 0x0001,
	kTreeItemOwnStyle = 0x0002,
	kTreeItemOwnFontSize = 0x0004,
	kTreeItemSelectable = 0x0008,
	kTreeItemEditable = 0x0010,
	kTreeItemCollapsed = 0x0020,
	kTreeItemForceExpandMark = 0x0040,
	kTreeItemExclusiveExpansion = 0x0080,
	kTreeItemHideExpandMark = 0x0100,
	kTreeItemClickExpands = 0x0200,
	kTreeItemSelectOnExpansion = 0x0400,
	kTreeItemLocalized = 0x0800,
	kTreeItemDoubleClickExpands = 0x1000,
};
constexpr uint16_t kTreeItemDefaultFlags = 0x1C28;

// A list's own row-drawing procedure (the tree view calls it instead of drawing the text).
using TreeRowDrawProc = void (*)(void* inContext, VTreeItem* inItem, int32_t inRow);

class VTreeItem : public ulmo::IRefCountable {
public:
	explicit VTreeItem(VQzDatabase* inDatabase = nullptr);
	VTreeItem(VQzDatabase* inDatabase, const ulmo::VString& inText, int32_t inReference, int32_t inIconReference, void* inUserData);
	// A deep copy (bag, icon, sublist); extra number 0; in no list. A null database: the source's.
	VTreeItem(const VTreeItem& inSource, VQzDatabase* inDatabase);
	VTreeItem& operator=(const VTreeItem&) = delete;

	// Passes a change to the parent list unless it is the sender. The item's own changes come
	// here only while the parent list is heard.
	virtual void NotifyChange(VTree* inSender, VTreeItem* inItem, int32_t inCode, int32_t inExtra);
	// The "Qz_tip" parameter; false when absent.
	virtual bool GetTip(ulmo::VString& outTip) const;

	ulmo::VString GetText() const { return fText; }
	const ulmo::VString& GetTextRef() const { return fText; }
	void SetText(const ulmo::VString& inText);
	// The text, resolved through the database's localisation when flag 0x0800 is set.
	ulmo::VString GetDisplayText() const;

	int32_t GetReference() const { return fReference; }
	void SetReference(int32_t inReference) { fReference = inReference; }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	void SetDatabase(VQzDatabase* inDatabase) { fDatabase = inDatabase; }
	void* GetUserData() const { return fUserData; }
	void* SetUserData(void* inData);
	int32_t GetExtraNumber() const { return fExtraNumber; }
	void SetExtraNumber(int32_t inNumber) { fExtraNumber = inNumber; }

	int32_t GetColor() const { return fColor; }
	void SetColor(int32_t inColor);
	const ulmo::VString& GetFontName() const { return fFontName; }
	void SetFontName(const ulmo::VString& inName);
	int32_t GetStyle() const { return fStyle; }
	void SetStyle(int32_t inStyle);
	int32_t GetFontSize() const { return fFontSize; }
	void SetFontSize(int32_t inSize);

	int32_t GetIconReference() const { return fIconReference; }
	void SetIconReference(int32_t inReference, bool inLoad = true);
	void SetIconPicture(const ulmo::VPicture* inPicture);
	// Takes ownership.
	void SetIconProxy(VQzPictureProxy* inProxy);
	VQzPictureProxy* GetIconProxy() const { return fIconProxy.get(); }
	void GetIconPicture(ulmo::VPicture& outPicture) const;
	int32_t GetSelectedIconReference() const { return fSelectedIconReference; }
	void SetSelectedIconReference(int32_t inReference);

	uint16_t GetFlags() const { return fFlags; }
	void SetFlags(uint16_t inFlags) { fFlags = inFlags; }
	bool IsEditable() const { return HasFlag(kTreeItemEditable); }
	void SetEditable(bool inSet) { SetFlag(kTreeItemEditable, inSet); }
	bool IsCollapsed() const { return HasFlag(kTreeItemCollapsed); }
	void SetCollapsed(bool inSet) { SetFlag(kTreeItemCollapsed, inSet); }
	bool IsSelectable() const { return HasFlag(kTreeItemSelectable); }
	void SetSelectable(bool inSet) { SetFlag(kTreeItemSelectable, inSet); }
	bool IsExpandMarkForced() const { return HasFlag(kTreeItemForceExpandMark); }
	void SetExpandMarkForced(bool inSet) { SetFlag(kTreeItemForceExpandMark, inSet); }
	bool IsExclusiveExpansion() const { return HasFlag(kTreeItemExclusiveExpansion); }
	void SetExclusiveExpansion(bool inSet) { SetFlag(kTreeItemExclusiveExpansion, inSet); }
	bool IsExpandMarkHidden() const { return HasFlag(kTreeItemHideExpandMark); }
	void SetExpandMarkHidden(bool inSet) { SetFlag(kTreeItemHideExpandMark, inSet); }
	bool IsClickExpanding() const { return HasFlag(kTreeItemClickExpands); }
	void SetClickExpanding(bool inSet) { SetFlag(kTreeItemClickExpands, inSet); }
	bool IsSelectedOnExpansion() const { return HasFlag(kTreeItemSelectOnExpansion); }
	void SetSelectedOnExpansion(bool inSet) { SetFlag(kTreeItemSelectOnExpansion, inSet); }
	bool IsLocalized() const { return HasFlag(kTreeItemLocalized); }
	void SetLocalized(bool inSet) { SetFlag(kTreeItemLocalized, inSet); }
	bool IsDoubleClickExpanding() const { return HasFlag(kTreeItemDoubleClickExpands); }
	void SetDoubleClickExpanding(bool inSet) { SetFlag(kTreeItemDoubleClickExpands, inSet); }

	void SetTip(const ulmo::VString& inTip);
	bool GetAdditionalText(ulmo::VString& outText) const;
	void SetAdditionalText(const ulmo::VString& inText);

	// The parameter bag; null until first written.
	ulmo::VValueBag* GetBag() const { return fBag.Get(); }
	// The bag, created when missing.
	ulmo::VValueBag& RetainedBag();
	// Replaces the bag by a copy of the given one (null: no bag).
	void SetBag(const ulmo::VValueBag* inBag);
	// The given bag becomes the item's own, retained and not copied (null: no bag): for a
	// bag read to be given away, whose other holders let it go.
	void AdoptBag(ulmo::VValueBag* inBag);

	// Retained, may be null.
	ulmo::VRefPtr<VTree> GetParentTree() const;
	VTree* GetParentTreeBorrowed() const { return fParentTree; }
	int32_t GetPosition() const;
	ulmo::VRefPtr<VTreeItem> GetParentItem() const;
	ulmo::VRefPtr<VTreeItem> GetNextSibling() const;
	ulmo::VRefPtr<VTreeItem> GetPreviousSibling() const;
	ulmo::VRefPtr<VTreeItem> GetFirstChild() const;
	bool HasSublist() const { return fSublist != nullptr; }
	bool HasChildren() const;
	// The sublist, created empty for an ordinary item; null when "DistantChildrenID" > 0.
	ulmo::VRefPtr<VTree> GetSublist();
	// The sublist as it is (no creation); borrowed.
	VTree* PeekSublist() const { return fSublist; }
	// False (nothing changed) when the list contains this item at any depth.
	bool SetSublist(VTree* inList);
	TreeRowDrawProc GetListRowDrawProc() const;

	// --- Descriptions (VTree_descriptions.cpp)
	void WriteToBag(ulmo::VValueBag& ioBag) const;
	// A new item (one reference); null when nested too deep.
	static VTreeItem* ReadFromBag(VQzDatabase* inDatabase, const ulmo::VValueBag& inBag);
	void WriteToLegacyBag(ulmo::VValueBag& ioBag, const ITreeCollapseState* inView) const;
	[[nodiscard]] bool ReadFromLegacyBag(const ulmo::VValueBag& inBag);
	void WriteToJSON(ulmo::VJSONValue& outValue) const;
	[[nodiscard]] bool ReadFromJSON(const ulmo::VJSONValue& inValue);

protected:
	~VTreeItem() override;

private:
	friend class VTree;
	bool HasFlag(uint16_t inFlag) const { return (fFlags & inFlag) != 0; }
	void SetFlag(uint16_t inFlag, bool inSet) { fFlags = uint16_t(inSet ? (fFlags | inFlag) : (fFlags & ~inFlag)); }
	void NotifyChanged();
	void DetachSublist();
	static VTreeItem* ReadFromBagAt(VQzDatabase* inDatabase, const ulmo::VValueBag& inBag, int32_t inDepth);
	bool ReadFromLegacyBagAt(const ulmo::VValueBag& inBag, int32_t inDepth);
	bool ReadFromJSONAt(const ulmo::VJSONValue& inValue, int32_t inDepth);

	ulmo::VRefPtr<ulmo::VValueBag> fBag;
	VTree* fParentTree = nullptr; // not retained
	VTree* fSublist = nullptr; // retained
	VQzDatabase* fDatabase = nullptr; // not retained
	void* fUserData = nullptr;
	int32_t fExtraNumber = 0;
	ulmo::VString fText;
	int32_t fColor = 0;
	ulmo::VString fFontName;
	int32_t fStyle = 0;
	int32_t fFontSize = 0;
	int32_t fIconReference = 0;
	int32_t fSelectedIconReference = 0;
	int32_t fReference = 0;
	std::unique_ptr<VQzPictureProxy> fIconProxy;
	uint16_t fFlags = kTreeItemDefaultFlags;
};

// The icon of an icon reference: the high 16 bits choose the cache, the low 16 bits give the
// picture number. Null without a database or picture. Owned by the caller.
VQzPictureProxy* MakeIconProxy(VQzDatabase* inDatabase, int32_t inIconReference);
