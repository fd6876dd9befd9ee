// The document's pages and the current page's chain: switching, inserting and deleting pages
// (with their undo groups), attaching objects to their page, linking objects into the chain,
// saving and reloading.

#include "forms/layout/VLayoutDocument.h"

#include "forms/layout/LayoutObjectIterator.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr int32_t kUndoChangePage = 33;
constexpr int32_t kUndoInsertPage = 34;
constexpr int32_t kUndoDeletePage = 19;
constexpr int32_t kGoToPageDelta = 1000;
constexpr sLONG kPageQuestionList = 132;
constexpr int32_t kSaveWriteFailed = -36;
constexpr ResType kCachedLayoutResType = MakeOsType("LAYc");
constexpr ResType kCachedPositionsResType = MakeOsType("POSW");

// The position of the object in the chain; the chain's size when it is not there.
size_t ChainIndex(const LayoutObjectChain& inChain, const LayoutObject* inObject)
{
	auto found = std::find_if(inChain.begin(), inChain.end(), [&](const auto& inEntry) { return inEntry.get() == inObject; });
	return size_t(found - inChain.begin());
}

// Where an object goes after inAfter (null: the head; kAfterLastObject: the end); false when
// inAfter is not in the chain.
bool InsertionIndex(const LayoutObjectChain& inChain, const LayoutObject* inAfter, size_t& outIndex)
{
	// kAfterLastObject is a marker compared by address, so it must be tested before the search and
	// never be dereferenced.
	if (!inAfter)
		outIndex = 0;
	else if (inAfter == kAfterLastObject)
		outIndex = inChain.size();
	else {
		outIndex = ChainIndex(inChain, inAfter);
		if (outIndex == inChain.size())
			return false;
		// The new object takes the place behind the one found: after B in A, B, C the index goes
		// from 1 to 2, in front of C.
		++outIndex;
	}
	return true;
}

} // namespace

// Null without a page list or with the current page out of range, which the callers test. The
// chain is the page's own, so changes made through the pointer are changes to the page.
LayoutObjectChain* VLayoutDocument::CurrentChain() const
{
	if (!fPages || fCurrentPage < 0 || fCurrentPage >= fPages->CountPages())
		return nullptr;
	return &fPages->GetPage(fCurrentPage);
}

LayoutObject* VLayoutDocument::GetPageFirstObject(int32_t inPage) const
{
	int32_t page = ResolvePage(inPage);
	if (!fPages || page < 0 || page >= fPages->CountPages() || fPages->GetPage(page).empty())
		return nullptr;
	return fPages->GetPage(page).front().get();
}

LayoutObject* VLayoutDocument::GetPageLastObject(int32_t inPage) const
{
	int32_t page = ResolvePage(inPage);
	if (!fPages || page < 0 || page >= fPages->CountPages() || fPages->GetPage(page).empty())
		return nullptr;
	return fPages->GetPage(page).back().get();
}

// MoveObjectAfter works on the current page's chain, so a request for another page is ignored
// without a sign to the caller.
void VLayoutDocument::SetPageFirstObject(LayoutObject* inObject, int32_t inPage)
{
	if (ResolvePage(inPage) == fCurrentPage && inObject)
		(void)MoveObjectAfter(inObject, nullptr);
}

void VLayoutDocument::SetPageLastObject(LayoutObject* inObject, int32_t inPage)
{
	if (ResolvePage(inPage) == fCurrentPage && inObject)
		(void)MoveObjectAfter(inObject, kAfterLastObject);
}

// The objects stay in their page's entry while it is current, so there is no separate chain to
// copy back.
LayoutObjectChain* VLayoutDocument::SyncCurrentPage()
{
	return CurrentChain();
}

// Changes the index only. SetCurrentPage and GoToPage detach and attach the objects around this
// call, and an index out of range leaves the page as it was.
void VLayoutDocument::SwitchPage(int32_t inPage)
{
	if (fPages && inPage >= 0 && inPage < fPages->CountPages())
		fCurrentPage = inPage;
}

void VLayoutDocument::SetCurrentPage(int32_t inPage, bool inRecordUndo)
{
	if (!fPages)
		return;
	int32_t last = fPages->CountPages() - 1;
	// With three entries, pages 0 to 2, a request for 7 gives 2 and a request for -1 gives 1. With
	// page 0 alone, -1 gives 0. An empty list leaves -1, which the next test turns away.
	int32_t page = std::min(inPage, last);
	if (page < 0)
		page = std::min(1, last);
	if (page == fCurrentPage || page < 0)
		return;
	if (inRecordUndo) {
		// Recorded before the switch, while fCurrentPage is still the page to come back to.
		fUndo.BeginGroup(kUndoChangePage);
		fUndo.AddCommand(std::make_unique<VUndoChangePageCmd>(fCurrentPage));
	}
	// Page 0 stays attached while fShowPage0 is set, in line with Reload, which then attaches it
	// along with the current page.
	if (fCurrentPage == 0 && !fShowPage0)
		DetachPageObjects(0);
	SwitchPage(page);
	AttachPageObjects(page);
}

void VLayoutDocument::GoToPage(int32_t inDelta)
{
	if (!fPages)
		return;
	int32_t last = fPages->CountPages() - 1;
	// The delta counts from the current page, except for kGoToPageDelta, which means a new page
	// behind the last. With pages 0 to 2, the current one being 2, both a delta of 1 and the
	// special value give 3, but only the delta of 1 asks the user first.
	int32_t target = inDelta == kGoToPageDelta ? last + 1 : fCurrentPage + inDelta;
	bool inserted = false;
	if (target > last) {
		// A document that cannot be changed neither asks nor adds; its target falls back to the
		// current page and the method ends without an undo group.
		bool add = IsChangeable() && inDelta == kGoToPageDelta;
		if (!add && IsChangeable()) {
			VString question;
			(void)GetListStringOrId(kPageQuestionList, 1, question);
			add = AskYesNo(VString(), question);
		}
		if (add) {
			fUndo.BeginGroup(kUndoInsertPage);
			fUndo.AddCommand(std::make_unique<VUndoChangePageCmd>(fCurrentPage));
			fUndo.AddCommand(std::make_unique<VUndoInsertPageCmd>(target));
			fPages->SetPageCount(target);
			++fProperties.fStamp;
			SetModified();
			// The group opened for the insertion already holds the page change, so the code below
			// must not begin a second one.
			inserted = true;
		} else
			target = fCurrentPage;
	}
	// No sound layer here: a negative target only falls back to the current page.
	if (target < 0)
		target = fCurrentPage;
	if (target == fCurrentPage)
		return;
	if (!inserted) {
		fUndo.BeginGroup(kUndoChangePage);
		fUndo.AddCommand(std::make_unique<VUndoChangePageCmd>(fCurrentPage));
	}
	if (fCurrentPage == 0 && !fShowPage0)
		DetachPageObjects(0);
	SwitchPage(target);
	AttachPageObjects(target);
}

int32_t VLayoutDocument::InsertPage(int32_t inPage, bool inRecordUndo)
{
	// Page 0 cannot be displaced. An index equal to the number of entries is allowed and appends:
	// with three entries, 1 to 3 are valid.
	if (!fPages || inPage < 1 || inPage > fPages->CountPages())
		return -1;
	fPages->InsertPage(inPage);
	if (inRecordUndo) {
		fUndo.BeginGroup(kUndoInsertPage);
		// The current page is still the old one here, so undoing leads back to it; fCurrentPage
		// must not be set any earlier.
		fUndo.AddCommand(std::make_unique<VUndoChangePageCmd>(fCurrentPage));
		fUndo.AddCommand(std::make_unique<VUndoInsertPageCmd>(inPage));
	}
	// The chain was already in its own entry, which the insertion shifted with it.
	fCurrentPage = inPage;
	SetModified();
	++fProperties.fStamp;
	return 0;
}

void VLayoutDocument::DeletePage(int32_t inPage, bool inRecordUndo)
{
	if (!fPages || inPage <= 0 || inPage >= fPages->CountPages())
		return;
	if (inRecordUndo) {
		fUndo.BeginGroup(kUndoDeletePage);
		// The order is taken before the chain is emptied, since nothing would be left to list if
		// the page being deleted is the current one.
		fUndo.AddCommand(std::make_unique<VUndoObjOrder>(GetObjectOrder(), fCurrentPage));
		LayoutObjectChain& chain = fPages->GetPage(inPage);
		// The undo commands take ownership of the objects, which therefore outlive their page, and
		// the plain pointers in the order recorded above go on pointing at live objects. Each is
		// detached before it is handed over.
		while (!chain.empty()) {
			std::unique_ptr<LayoutObject> object = std::move(chain.front());
			chain.erase(chain.begin());
			object->DetachFromPage(0);
			fUndo.AddCommand(std::make_unique<VUndoDeleteCmd>(*this, std::move(object)));
		}
		fUndo.AddCommand(std::make_unique<VUndoDeletePageCmd>(inPage));
	}
	fPages->RemovePage(inPage);
	// With page 3 current, deleting page 2 gives 2, the same page under its new number; deleting
	// the current page 2 gives 1. As page 0 is never deleted here, the result cannot fall below 0.
	if (fCurrentPage >= inPage)
		--fCurrentPage;
	++fProperties.fStamp;
	SetModified();
	++fStructureCount;
}

// Removes the bare entry, without an undo group, a new stamp or a modification mark. Unlike
// DeletePage it accepts page 0.
void VLayoutDocument::RemovePageEntry(int32_t inPage)
{
	if (!fPages)
		return;
	if (inPage >= 0 && inPage < fPages->CountPages())
		fPages->RemovePage(inPage);
	// The number is kept when it still fits, so after the current page 1 of four entries is
	// removed, the page that followed it is current. Only a number past the end moves: 3 becomes
	// 2. An empty list gives 0.
	fCurrentPage = std::clamp(fCurrentPage, 0, std::max(0, fPages->CountPages() - 1));
}

void VLayoutDocument::AppendPage()
{
	// The first call creates the list and starts on page 0; later calls make the page they
	// appended the current one.
	if (!fPages) {
		fPages = std::make_unique<VLayoutPageList>(1);
		fCurrentPage = 0;
		return;
	}
	fPages->AppendPage();
	fCurrentPage = fPages->CountPages() - 1;
}

void VLayoutDocument::AttachPageObjects(int32_t inPage)
{
	int32_t page = ResolvePage(inPage);
	for (LayoutObjectIterator it(GetPageFirstObject(page), false, true, false); it.GetCurrent(); it.Next())
		it.GetCurrent()->AttachToPage(page);
}

void VLayoutDocument::DetachPageObjects(int32_t inPage)
{
	int32_t page = ResolvePage(inPage);
	for (LayoutObjectIterator it(GetPageFirstObject(page), false, true, false); it.GetCurrent(); it.Next())
		it.GetCurrent()->DetachFromPage(page);
}

void VLayoutDocument::DetachAllPages()
{
	// The inherited form is a document with pages of its own and may inherit in turn, so the call
	// goes up through all of them before this document's pages.
	if (fInherited)
		fInherited->DetachAllPages();
	for (int32_t page = 0; fPages && page < fPages->CountPages(); ++page)
		DetachPageObjects(page);
}

bool VLayoutDocument::InsertObjectAfter(std::unique_ptr<LayoutObject>&& ioObject, LayoutObject* inAfter)
{
	LayoutObjectChain* chain = CurrentChain();
	size_t index = 0;
	// On failure the object has not been moved from, so the caller still owns it.
	if (!chain || !ioObject || !InsertionIndex(*chain, inAfter, index))
		return false;
	ioObject->SetDocument(this);
	ioObject->SetParent(nullptr);
	chain->insert(chain->begin() + ptrdiff_t(index), std::move(ioObject));
	// The insertion gives the objects around the index new neighbours, so the links are made again
	// from the chain's new order.
	LinkLayoutChain(*chain);
	return true;
}

bool VLayoutDocument::InsertChainAfter(LayoutObjectChain&& ioChain, LayoutObject* inAfter)
{
	LayoutObjectChain* chain = CurrentChain();
	size_t index = 0;
	if (!chain || !InsertionIndex(*chain, inAfter, index))
		return false;
	// The entries must not be null, as each is used here without a test. Nothing is changed before
	// the position is known to be valid.
	for (auto& object : ioChain) {
		object->SetDocument(this);
		object->SetParent(nullptr);
	}
	chain->insert(chain->begin() + ptrdiff_t(index), std::make_move_iterator(ioChain.begin()), std::make_move_iterator(ioChain.end()));
	// Moving leaves null entries behind; clearing hands the caller an empty chain instead.
	ioChain.clear();
	LinkLayoutChain(*chain);
	return true;
}

bool VLayoutDocument::MoveObjectAfter(LayoutObject* inObject, LayoutObject* inAfter)
{
	LayoutObjectChain* chain = CurrentChain();
	if (!chain || inObject == inAfter || ChainIndex(*chain, inObject) == chain->size())
		return false;
	// Both objects are looked up before anything is unlinked. If the insertion failed after the
	// unlinking, the local pointer would be the object's only owner and would destroy it on
	// return.
	if (inAfter && inAfter != kAfterLastObject && ChainIndex(*chain, inAfter) == chain->size())
		return false;
	// The object is not detached, as it stays on its page. The target position is found after the
	// removal: moving A behind C in A, B, C, D leaves B, C, D first, then gives B, C, A, D.
	std::unique_ptr<LayoutObject> object = UnlinkObject(inObject, false);
	return InsertObjectAfter(std::move(object), inAfter);
}

// Looks among the direct entries of the current page only, and returns null for anything else. The
// caller owns the result; dropping it destroys the object.
std::unique_ptr<LayoutObject> VLayoutDocument::UnlinkObject(LayoutObject* inObject, bool inDetach)
{
	LayoutObjectChain* chain = CurrentChain();
	if (!chain)
		return nullptr;
	size_t index = ChainIndex(*chain, inObject);
	if (index == chain->size())
		return nullptr;
	std::unique_ptr<LayoutObject> object = std::move((*chain)[index]);
	chain->erase(chain->begin() + ptrdiff_t(index));
	LinkLayoutChain(*chain);
	if (inDetach)
		object->DetachFromPage(0);
	return object;
}

void VLayoutDocument::RestoreObjectOrder(const std::vector<LayoutObject*>& inOrder, LayoutObject* inParent)
{
	LayoutObjectChain* chain = CurrentChain();
	if (!chain)
		return;
	LayoutObjectChain ordered;
	ordered.reserve(chain->size());
	for (LayoutObject* wanted : inOrder) {
		size_t index = ChainIndex(*chain, wanted);
		// Each entry moved out leaves null in its place, so an object listed twice is not found
		// the second time. The second test keeps a null in the order from matching such an emptied
		// place.
		if (index < chain->size() && (*chain)[index])
			ordered.push_back(std::move((*chain)[index]));
	}
	// Objects the order does not name keep their sequence behind the named ones, so none is lost:
	// A, B, C, D with the order C, A becomes C, A, B, D.
	for (auto& rest : *chain) {
		if (rest)
			ordered.push_back(std::move(rest));
	}
	*chain = std::move(ordered);
	for (auto& object : *chain) {
		object->SetParent(inParent);
		object->AttachToPage(0);
	}
	LinkLayoutChain(*chain);
}

// The pointers are borrowed and hold only as long as the objects live; RestoreObjectOrder takes
// such a list back.
std::vector<LayoutObject*> VLayoutDocument::GetObjectOrder() const
{
	std::vector<LayoutObject*> order;
	if (const LayoutObjectChain* chain = CurrentChain()) {
		for (const auto& object : *chain)
			order.push_back(object.get());
	}
	return order;
}

LayoutObject* VLayoutDocument::FindObjectByName(const VString& inName) const
{
	if (const LayoutObjectChain* chain = CurrentChain()) {
		// When several objects share the name, the first in chain order is returned. The members
		// of groups are not looked into.
		for (const auto& object : *chain) {
			if (object->GetName() == inName)
				return object.get();
		}
	}
	return nullptr;
}

bool VLayoutDocument::HasFormResource() const
{
	return fResourceNumber != 0 && fContainer && fContainer->HasResource(kFormLayoutResType, fResourceNumber);
}

bool VLayoutDocument::SaveForm(const void*)
{
	// A form without modifications also gives false, and fLastError is then left alone, so false
	// by itself does not mean that a write failed.
	if (!IsChangeable() || fModificationCount < 1)
		return false;
	int16_t err = 0;
	bool done = false;
	if (!fContainer || fContainer->IsReadOnly())
		err = kPseudoResReadOnly;
	else {
		VString name;
		name.SetNull(true);
		VResourceInfo info(name, VTime::Now());
		bool isNew = fResourceNumber == 0;
		// A form that has a number but no resource in the container comes here too: it receives a
		// new number, and its content is written under that number further down.
		if (isNew || !HasFormResource()) {
			// A new resource: a 10-byte placeholder under a new unique number.
			sLONG number = fContainer->GetUniqueID(kFormLayoutResType, &err);
			if (err == 0) {
				const uint8_t placeholder[10] = {};
				err = fContainer->AddResourceData(placeholder, sLONG(sizeof(placeholder)), kFormLayoutResType, number, &info, nullptr, true);
			}
			if (err == 0)
				fResourceNumber = number;
		}
		// The two cached resources are removed before the description is written, so that they do
		// not outlast the one they belong to. Their results are ignored, since either may be
		// absent.
		if (err == 0 && !isNew && fPages) {
			(void)fContainer->RemoveResource(kCachedLayoutResType, fResourceNumber);
			(void)fContainer->RemoveResource(kCachedPositionsResType, fResourceNumber);
			MemHandle handle = NewMemHandle(0);
			if (!handle)
				err = -108;
			else if (!WriteLayoutIFF(handle, true))
				err = kSaveWriteFailed;
			else
				err = fContainer->AddResourceData(*handle, GetMemHandleSize(handle), kFormLayoutResType, fResourceNumber, &info, nullptr, true);
			DisposeMemHandle(handle);
		}
		done = err == 0;
	}
	if (err != 0)
		fLastError = err;
	fStructureCount = 0;
	fModificationCount = 0;
	return done;
}

bool VLayoutDocument::Reload()
{
	// The undo commands can refer to the objects that go with the pages, so they are dropped
	// first.
	fUndo.Clear();
	fPages.reset();
	bool read = ReadForm(-1);
	if (fShowPage0)
		AttachPageObjects(0);
	// Reading makes new objects, which have to be attached again. After a failed read without
	// pages there is no first object, and nothing is attached.
	AttachPageObjects(fCurrentPage);
	return read;
}

bool VLayoutDocument::ReloadWithFormProperties()
{
	fModificationCount = 0;
	// Must come before Reload, which clears the undo list and the saved mark with it.
	fUndo.RevertToSavedMark(*this);
	return Reload();
}

void VLayoutDocument::DeclareVariables(VariableVisitor& ioVisitor, VariableChecker& ioChecker, void* inContext) const
{
	if (!fPages)
		return;
	int32_t index = 0;
	for (int32_t page = 0; page < fPages->CountPages(); ++page) {
		const LayoutObjectChain& chain = fPages->GetPage(page);
		for (LayoutObjectIterator it(chain.empty() ? nullptr : chain.front().get(), false, true, false); it.GetCurrent(); it.Next()) {
			// The index runs on across pages and counts grids too, although they are not given it:
			// with a grid second on page 0, the third object gets 3, and the first on the next
			// page gets 4.
			++index;
			if (const auto* grid = dynamic_cast<const VLayoutGrid*>(it.GetCurrent())) {
				// A grid that reports failure ends the whole pass, so later objects and pages are
				// not declared.
				if (!grid->ReportVariables(inContext, ioChecker))
					return;
			} else {
				it.GetCurrent()->DeclareVariables(ioVisitor, index);
			}
		}
	}
}
