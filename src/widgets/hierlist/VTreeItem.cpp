/*
 * Implements a list item that is linked upwards to its list and downwards to an optional sublist.
 * Setters for text, colour, font and icon references store the value and then report through
 * NotifyChanged, which reaches the parent list only while that list is heard; changes to the bag
 * or the sublist are not reported. The item owns one reference to its sublist and is registered
 * there as a parent, so both sides must change together. Tip and additional text live in the
 * parameter bag, which is made on first write.
 */
#include "widgets/hierlist/VTreeItem.h"

#include "platform/paint/VPicture.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

const char* const kTipParameter = "Qz_tip";
const char* const kAdditionalTextParameter = "Qz_additional_text";
const char* const kDistantChildrenParameter = "DistantChildrenID";

} // namespace

VQzPictureProxy* MakeIconProxy(VQzDatabase* inDatabase, int32_t inIconReference)
{
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	if (!inDatabase || !services)
		return nullptr;
	const ISpecialFolderDatabase* pictures = services->GetPictureDatabase(inDatabase);
	if (!pictures)
		return nullptr;
	// Cast to unsigned before the shift so that a negative reference does not spread its sign into
	// the kind. 0x00020080 gives kind 2 and number 128, a library picture; -1 gives kind 0xFFFF
	// and so no icon.
	uint32_t kind = uint32_t(inIconReference) >> 16;
	ulmo::sLONG number = ulmo::sLONG(uint32_t(inIconReference) & 0xFFFF);
	VQzPictureProxy* proxy = nullptr;
	switch (kind) {
		case 0:
			// The second number-keyed cache (colour icons); 0 is no icon.
			if (number != 0)
				proxy = MakeCicnPictureProxy(pictures, number);
			break;
		case 1:
			proxy = GetPictureProxyByNumber(pictures, number);
			break;
		case 2:
			proxy = services->GetLibraryPictureProxy(inDatabase, number);
			break;
		default:
			// Other kinds name no icon.
			break;
	}
	if (proxy)
		proxy->Synchronize();
	return proxy;
}

VTreeItem::VTreeItem(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{}

VTreeItem::VTreeItem(VQzDatabase* inDatabase, const VString& inText, int32_t inReference, int32_t inIconReference, void* inUserData)
	: fDatabase(inDatabase)
	, fUserData(inUserData)
	, fText(inText)
	, fIconReference(inIconReference)
	, fReference(inReference)
	, fIconProxy(MakeIconProxy(inDatabase, inIconReference))
{}

VTreeItem::VTreeItem(const VTreeItem& inSource, VQzDatabase* inDatabase)
	: IRefCountable()
	, fDatabase(inDatabase ? inDatabase : inSource.fDatabase)
	, fUserData(inSource.fUserData)
	, fText(inSource.fText)
	, fColor(inSource.fColor)
	, fFontName(inSource.fFontName)
	, fStyle(inSource.fStyle)
	, fFontSize(inSource.fFontSize)
	, fIconReference(inSource.fIconReference)
	, fSelectedIconReference(inSource.fSelectedIconReference)
	, fReference(inSource.fReference)
	, fFlags(inSource.fFlags)
{
	// The reference that comes with the clone is taken over, not added to. The bag must be copied
	// before the sublist, because SetSublist writes into it.
	if (inSource.fBag)
		fBag = VRefPtr<VValueBag>(inSource.fBag->Clone(), false);
	if (inSource.fIconProxy)
		fIconProxy = std::make_unique<VQzPictureProxy>(*inSource.fIconProxy);
	if (inSource.fSublist) {
		// SetSublist takes a reference of its own; the creation reference goes with this local at
		// the end of the block.
		VRefPtr<VTree> copy(new VTree(*inSource.fSublist), false);
		SetSublist(copy.Get());
	}
}

VTreeItem::~VTreeItem()
{
	DetachSublist();
	if (fParentTree) {
		// Held by no list any more (the list retains its items), so only a list being torn
		// down can still point here.
		fParentTree->RemoveItem(this, false);
	}
}

void VTreeItem::DetachSublist()
{
	if (VTree* sublist = fSublist) {
		// Emptied first so that a call back from the list finds no sublist; the release is last so
		// that the list outlives RemoveParentItem.
		fSublist = nullptr;
		sublist->RemoveParentItem(this);
		sublist->Release();
	}
}

void VTreeItem::NotifyChanged()
{
	// The null sender never equals the parent list, so the item's own change passes the test in
	// NotifyChange.
	if (fParentTree && fParentTree->IsHeard())
		NotifyChange(nullptr, this, 5, 0);
}

void VTreeItem::NotifyChange(VTree* inSender, VTreeItem* inItem, int32_t inCode, int32_t inExtra)
{
	// A change sent by the parent list is not handed back to it, which could go round in a loop.
	if (fParentTree && fParentTree != inSender)
		fParentTree->Notify(inSender, inItem, inCode, inExtra);
}

bool VTreeItem::GetTip(VString& outTip) const
{
	outTip.Clear();
	return GetBagParameterAsText(fBag.Get(), VString(kTipParameter), outTip, nullptr);
}

void VTreeItem::SetText(const VString& inText)
{
	fText = inText;
	NotifyChanged();
}

VString VTreeItem::GetDisplayText() const
{
	if (IsLocalized() && fDatabase) {
		if (ITreeDatabaseServices* services = GetTreeDatabaseServices()) {
			VString resolved;
			if (services->ResolveLocalizedText(fDatabase, fText, resolved))
				return resolved;
		}
	}
	// Also reached when the text cannot be resolved, so the raw text is shown instead of nothing.
	return fText;
}

void* VTreeItem::SetUserData(void* inData)
{
	void* previous = fUserData;
	fUserData = inData;
	return previous;
}

void VTreeItem::SetColor(int32_t inColor)
{
	fColor = inColor;
	NotifyChanged();
}

void VTreeItem::SetFontName(const VString& inName)
{
	fFontName = inName;
	// An empty name gives up the item's own font, whereas style and size count as its own even
	// when set to 0.
	SetFlag(kTreeItemOwnFontName, !inName.IsEmpty());
	NotifyChanged();
}

void VTreeItem::SetStyle(int32_t inStyle)
{
	fStyle = inStyle;
	SetFlag(kTreeItemOwnStyle, true);
	NotifyChanged();
}

void VTreeItem::SetFontSize(int32_t inSize)
{
	fFontSize = inSize;
	SetFlag(kTreeItemOwnFontSize, true);
	NotifyChanged();
}

void VTreeItem::SetIconReference(int32_t inReference, bool inLoad)
{
	fIconReference = inReference;
	fIconProxy.reset(inLoad ? MakeIconProxy(fDatabase, inReference) : nullptr);
	NotifyChanged();
}

void VTreeItem::SetIconPicture(const ulmo::VPicture* inPicture)
{
	// The icon reference keeps its number, so it need not match the picture now held.
	fIconProxy.reset(inPicture ? new VQzPictureProxy(*inPicture) : nullptr);
	NotifyChanged();
}

void VTreeItem::SetIconProxy(VQzPictureProxy* inProxy)
{
	// Resetting to the pointer already held would delete the proxy and keep its dangling address.
	// Sends no notification.
	if (inProxy != fIconProxy.get())
		fIconProxy.reset(inProxy);
}

void VTreeItem::GetIconPicture(ulmo::VPicture& outPicture) const
{
	if (fIconProxy)
		outPicture = fIconProxy->GetPicture();
	else
		outPicture = ulmo::VPicture();
}

void VTreeItem::SetSelectedIconReference(int32_t inReference)
{
	fSelectedIconReference = inReference;
	NotifyChanged();
}

void VTreeItem::SetTip(const VString& inTip)
{
	RetainedBag().SetString(kTipParameter, inTip);
}

bool VTreeItem::GetAdditionalText(VString& outText) const
{
	outText.Clear();
	return fBag && fBag->GetString(kAdditionalTextParameter, outText);
}

void VTreeItem::SetAdditionalText(const VString& inText)
{
	RetainedBag().SetString(kAdditionalTextParameter, inText);
}

VValueBag& VTreeItem::RetainedBag()
{
	if (!fBag)
		fBag = VRefPtr<VValueBag>(new VValueBag, false);
	return *fBag;
}

void VTreeItem::SetBag(const VValueBag* inBag)
{
	fBag = inBag ? VRefPtr<VValueBag>(inBag->Clone(), false) : VRefPtr<VValueBag>();
}

void VTreeItem::AdoptBag(VValueBag* inBag)
{
	// Shares the caller's bag where SetBag clones it, so a change made through another holder
	// would show in this item.
	fBag = VRefPtr<VValueBag>(inBag);
}

VRefPtr<VTree> VTreeItem::GetParentTree() const
{
	return VRefPtr<VTree>(fParentTree);
}

int32_t VTreeItem::GetPosition() const
{
	return fParentTree ? fParentTree->GetItemPosition(this) : 0;
}

VRefPtr<VTreeItem> VTreeItem::GetParentItem() const
{
	// A list can be the sublist of several items; the first one is taken as the parent.
	return fParentTree ? fParentTree->GetParentItem(1) : VRefPtr<VTreeItem>();
}

VRefPtr<VTreeItem> VTreeItem::GetNextSibling() const
{
	int32_t position = GetPosition();
	// A position above 0 also proves that there is a parent list to ask.
	return position > 0 ? fParentTree->GetItem(position + 1) : VRefPtr<VTreeItem>();
}

VRefPtr<VTreeItem> VTreeItem::GetPreviousSibling() const
{
	int32_t position = GetPosition();
	return position > 1 ? fParentTree->GetItem(position - 1) : VRefPtr<VTreeItem>();
}

VRefPtr<VTreeItem> VTreeItem::GetFirstChild() const
{
	// Asks HasChildren and not GetSublist, so that looking for a child does not create an empty
	// sublist.
	return HasChildren() ? fSublist->GetItem(1) : VRefPtr<VTreeItem>();
}

bool VTreeItem::HasChildren() const
{
	return fSublist && fSublist->HasItems();
}

VRefPtr<VTree> VTreeItem::GetSublist()
{
	if (fSublist)
		return VRefPtr<VTree>(fSublist);
	ulmo::sLONG distant = 0;
	// A positive value means no list is made, so callers must be ready for null. A sublist already
	// present was returned above, whatever this value is.
	if (fBag && fBag->GetLong(kDistantChildrenParameter, distant) && distant > 0)
		return VRefPtr<VTree>();
	// The item keeps the creation reference.
	fSublist = new VTree(fDatabase);
	fSublist->AddParentItem(this);
	return VRefPtr<VTree>(fSublist);
}

bool VTreeItem::SetSublist(VTree* inList)
{
	if (inList == fSublist)
		return true;
	// Refuses a cycle: an item anywhere below list L cannot take L as its sublist, as the two
	// would keep each other alive and a walk downwards would not end.
	if (inList && inList->ContainsItem(this, true))
		return false;
	if (inList) {
		// Retained before the old list is released, which may hold the last other reference to it.
		inList->Retain();
		inList->AddParentItem(this);
		// With the value at 0, GetSublist can create a list again after this one has been taken
		// away.
		RetainedBag().SetLong(kDistantChildrenParameter, 0);
	}
	VTree* old = fSublist;
	fSublist = inList;
	if (old) {
		old->RemoveParentItem(this);
		old->Release();
	}
	return true;
}

TreeRowDrawProc VTreeItem::GetListRowDrawProc() const
{
	// Null when the item is in no list.
	return fParentTree ? fParentTree->GetRowDrawProc() : nullptr;
}
