// The objects of a form context: the walk of all pages and of the current list, lookups by
// name, point and shortcut, and the tab order.

#include "forms/context/VFormContext.h"

#include "language/datasources/VDataSource.h"
#include "forms/lists/sousrec.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/objects/VTabOrderManager.h"
#include "forms/records/FormRecords.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <algorithm>
#include <string>

using namespace ulmo;

VFormObject* VFormContext::GetObjectOf(MemHandle inDescription) const
{
	// The map owns the objects, so the pointer handed out is borrowed and ends with the map's
	// entry.
	auto found = fObjects.find(inDescription);
	return found == fObjects.end() ? nullptr : found->second.get();
}

std::vector<VFormObject*> VFormContext::GetAllObjects() const
{
	std::vector<VFormObject*> objects;
	// Both ends count: with a page count of 3 the walk takes pages 0, 1, 2 and 3, page 0 being the
	// common one. Without a form nothing is walked and the list is empty.
	for (int32_t page = 0, count = GetPageCount(); fForm && page <= count; ++page)
		ForEachDescription(page, [&](MemHandle inDescription) {
			if (VFormObject* object = GetObjectOf(inDescription))
				objects.push_back(object);
		});
	return objects;
}

std::vector<VFormObject*> VFormContext::GetCurrentObjects() const
{
	std::vector<VFormObject*> objects;
	CollectCurrentObjects(objects);
	return objects;
}

// Fills the caller's vector with a copy, so a rebuild of the cached list during the caller's walk
// does not disturb that walk. The copy does not keep the objects themselves alive.
void VFormContext::CollectCurrentObjects(std::vector<VFormObject*>& outObjects) const
{
	const std::vector<VFormObject*>& list = RefreshCurrentList();
	outObjects.assign(list.begin(), list.end());
}

std::vector<VFormObject*> VFormContext::GetCurrentSubforms(bool* outLastIsSubform) const
{
	const std::vector<VFormObject*>& list = RefreshCurrentList();
	// The subforms are a subsequence of the current list in the same order, so comparing the two
	// last entries tells whether the list ends with one. Both must be non-empty before back() may
	// be called.
	if (outLastIsSubform)
		*outLastIsSubform = !list.empty() && !fCurrentSubforms.empty() && list.back() == fCurrentSubforms.back();
	return fCurrentSubforms;
}

// Gives the cached list of the chain that starts at fPageObjects, rebuilt first when it is out of
// date. The reference is to the cache itself: callers that run other code while walking should
// take a copy.
const std::vector<VFormObject*>& VFormContext::RefreshCurrentList() const
{
	// The chain changes only with the objects or where page 0's chain is linked on (the page
	// shown, or another page walked for a while).
	const PageEntry* common = fForm ? GetFormPage(fForm, 0) : nullptr;
	const MemHandle link = common && common->fLast ? GetRecordHeader(common->fLast)->fNext : nullptr;
	// Three values make the cache's key. If page 0 has objects and its chain is linked on to page
	// 2 instead of page 1, the stamp and the head stay the same and only the link shows the
	// change.
	if (fCurrentListStamp != fObjectsStamp || fCurrentListHead != fPageObjects || fCurrentListLink != link) {
		fCurrentList.clear();
		fCurrentSubforms.clear();
		fCurrentListHasPlugins = false;
		for (MemHandle description = fPageObjects; description; description = GetRecordHeader(description)->fNext)
			if (VFormObject* object = GetObjectOf(description)) {
				fCurrentList.push_back(object);
				fCurrentListHasPlugins = fCurrentListHasPlugins || object->IsKind(FormObjectKind::kPluginArea);
				if (object->ChecksBoundVariable())
					fCurrentSubforms.push_back(object);
			}
		// The key is stored once the list, the subforms and the plug-in flag have all been
		// rebuilt, as the three are valid together.
		fCurrentListStamp = fObjectsStamp;
		fCurrentListHead = fPageObjects;
		fCurrentListLink = link;
	}
	return fCurrentList;
}

bool VFormContext::ContainsPluginArea() const
{
	for (VFormObject* object : GetAllObjects()) {
		if (object->IsKind(FormObjectKind::kPluginArea))
			return true;
		// Plug-in areas inside subforms count too, at any depth. An inner context that is this one
		// is passed over, or the call would recurse into itself.
		const VFormContext* inner = object->GetInnerFormContext();
		if (inner && inner != this && inner->ContainsPluginArea())
			return true;
	}
	return false;
}

VFormObject* VFormContext::FindObjectByUUID(const VUUID& inID) const
{
	for (VFormObject* object : GetAllObjects())
		if (object->GetUUID() == inID)
			return object;
	return nullptr;
}

VFormObject* VFormContext::FindReferencedFormObject(const VString& inName) const
{
	// A name without wildcard matches the names that compare equal without diacritics: those
	// of the same primary key. The index keeps the first object of each key.
	// The first lookup after the objects changed scans them: objects made one at a time
	// between lookups never pay for an index each.
	const VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	const bool indexed = fNameIndexStamp == fObjectsStamp && fNameIndexCollator == collator;
	const bool scan = !indexed && fNameLookupStamp != fObjectsStamp;
	// Set by each lookup, also one with a wildcard. After a change the first lookup scans, a
	// second one without wildcard builds the index, and later ones use it until the stamp or the
	// collator changes.
	fNameLookupStamp = fObjectsStamp;
	if (collator && !scan && inName.View().find(collator->GetWildChar()) == std::u16string_view::npos) {
		if (!indexed) {
			fNameIndex.clear();
			std::string key;
			for (VFormObject* object : GetAllObjects()) {
				collator->GetPrimarySortKey(object->GetName().View(), key);
				fNameIndex.emplace(key, object);
			}
			fNameIndexStamp = fObjectsStamp;
			fNameIndexCollator = collator;
		}
		// The key asked for must come from the same collator as the index's keys, which is why the
		// collator is part of the index's validity.
		std::string key;
		collator->GetPrimarySortKey(inName.View(), key);
		auto found = fNameIndex.find(key);
		return found == fNameIndex.end() ? nullptr : found->second;
	}
	for (VFormObject* object : GetAllObjects())
		if (object->MatchesName(inName))
			return object;
	return nullptr;
}

// Walks the whole list and keeps the last hit, since objects later in the list are drawn over
// earlier ones. If objects 2 and 5 both contain the point, 5 is the answer.
VFormObject* VFormContext::TopmostObjectAt(int16_t inX, int16_t inY, bool inEnterableOnly) const
{
	VFormObject* topmost = nullptr;
	for (VFormObject* object : GetCurrentObjects())
		if (object->IsShown() && object->ContainsPoint(inX, inY) && (!inEnterableOnly || object->IsEnterable()))
			topmost = object;
	return topmost;
}

namespace {

// One of these bits is enough: options of 0x10 masked with 0x38 leave 0x10, which is not zero.
constexpr uint32_t kClickableButtonOptions = 0x08 | 0x10 | 0x20;

bool TakesClicks(const VFormObject& inObject)
{
	const uint8_t kind = inObject.GetKind();
	if (kind == kRecordKindVariable) {
		const ObjectDescriptionRecord* record = inObject.GetRecord();
		// Variables take clicks except invisible buttons, which need either the splitter action or
		// one of the option bits. Without a record the bits count as unset.
		return !inObject.IsKind(FormObjectKind::kInvisibleButton) || inObject.GetAction() == "automaticSplitter" || (record && (record->fOptions & kClickableButtonOptions) != 0);
	}
	return kind == 1 || kind == kRecordKindSubform || kind >= kRecordKindListBox;
}

// The list of a list subform, placed in the parent form, so that it takes parent-form points.
sousrec* PlacedListOf(VFormObject* inObject)
{
	// The cast gives null for a null object and for other kinds of object, so callers can test the
	// result alone.
	auto* subform = dynamic_cast<VFormObject_Subform_list*>(inObject);
	sousrec* list = subform ? subform->GetSubformContext() : nullptr;
	if (list)
		list->PlaceInParent();
	return list;
}

} // namespace

// The answer is in the two out parameters, which must not be null; the returned value is 0 in
// every case. The row stays -1 unless the target lies inside a list subform.
int32_t VFormContext::FindClickTargetAt(int16_t inX, int16_t inY, bool inEnterableOnly, VFormObject** outObject, int32_t* outRow) const
{
	*outObject = nullptr;
	*outRow = -1;
	VFormObject* target = nullptr;
	for (VFormObject* object : GetCurrentObjects())
		if (object->IsShown() && object->ContainsPoint(inX, inY) && (!inEnterableOnly || object->IsEnterable()) && TakesClicks(*object))
			target = object;
	// A list subform is searched further for the object in its rows. A point that meets none of
	// them falls through, and the subform itself becomes the target with row -1.
	if (sousrec* list = target ? PlacedListOf(target) : nullptr) {
		VFormObject* inner = nullptr;
		int32_t row = -1;
		(void)list->FindObjectAt(inX, inY, inEnterableOnly, &inner, &row);
		if (inner) {
			*outObject = inner;
			*outRow = row;
			return 0;
		}
	}
	*outObject = target;
	return 0;
}

bool VFormContext::AcceptsFocusAt(int16_t inX, int16_t inY) const
{
	VFormObject* object = TopmostObjectAt(inX, inY, true);
	int32_t row = -1;
	if (sousrec* list = object ? PlacedListOf(object) : nullptr) {
		VFormObject* inner = nullptr;
		(void)list->FindObjectAt(inX, inY, true, &inner, &row);
		// Replaces the subform even when nothing was found in it, so an empty spot in a list
		// accepts no focus. This differs from the click target, which falls back to the subform.
		object = inner;
	}
	return object && object->CanTakeFocus(1, row, nullptr, true);
}

bool VFormContext::HasObjectAt(int16_t inX, int16_t inY) const
{
	for (VFormObject* object : GetCurrentObjects())
		if (object->IsShown() && object->ContainsPoint(inX, inY))
			return true;
	return false;
}

bool VFormContext::DescriptionAcceptsFocus(MemHandle inDescription, int32_t inCause) const
{
	VFormObject* object = inDescription ? GetObjectOf(inDescription) : nullptr;
	return object && object->CanTakeFocus(inCause, -1, nullptr, false);
}

// A null description stands before the first one. In a chain A, B, C the next of C is A with
// wrapping and null without; a chain of A alone gives null even with wrapping.
MemHandle VFormContext::NextDescription(MemHandle inDescription, bool inWrap) const
{
	if (!inDescription)
		return fPageObjects;
	if (MemHandle next = GetRecordHeader(inDescription)->fNext)
		return next;
	return inWrap && inDescription != fPageObjects ? fPageObjects : nullptr;
}

// The chain is linked forward only, so the predecessor is found by walking from the head. In A, B,
// C nothing points to A, so the walk ends with C as last, which wrapping returns. A null
// description also ends there, and a chain of A alone wraps to A itself.
MemHandle VFormContext::PreviousDescription(MemHandle inDescription, bool inWrap) const
{
	MemHandle last = nullptr;
	for (MemHandle description = fPageObjects; description; description = GetRecordHeader(description)->fNext) {
		if (inDescription && GetRecordHeader(description)->fNext == inDescription)
			return description;
		last = description;
	}
	return inWrap ? last : nullptr;
}

VFormObject* VFormContext::NextObject(VFormObject* inObject) const
{
	const std::vector<VFormObject*> objects = GetCurrentObjects();
	if (!inObject)
		return objects.empty() ? nullptr : objects.front();
	auto found = std::find(objects.begin(), objects.end(), inObject);
	// The last object and one that is not in the current list both give null; there is no wrapping
	// here.
	return found == objects.end() || found + 1 == objects.end() ? nullptr : *(found + 1);
}

VFormObject* VFormContext::PreviousObject(VFormObject* inObject, bool inWrap) const
{
	const std::vector<VFormObject*> objects = GetCurrentObjects();
	if (objects.empty())
		return nullptr;
	if (!inObject)
		return objects.back();
	auto found = std::find(objects.begin(), objects.end(), inObject);
	if (found != objects.end() && found != objects.begin())
		return *(found - 1);
	// Reached for the first object and for one that is not in the current list; with wrapping both
	// lead to the last object.
	return inWrap ? objects.back() : nullptr;
}

IDropable* VFormContext::GetDropableAt(int16_t inX, int16_t inY) const
{
	int16_t x = inX;
	int16_t y = inY;
	// The objects' rectangles are in the form's coordinates, so the window point is converted in
	// place before the tests and is passed on converted.
	ConvertPointFromWindow(x, y);
	VFormObject* topmost = nullptr;
	// An object that cannot take the focus does not hide one beneath it. Among the rest the
	// topmost alone is asked: if it gives null, those under it are not tried.
	for (VFormObject* object : GetCurrentObjects())
		if (object->IsShown() && object->ContainsPoint(x, y) && object->CanTakeFocus(1, -1, nullptr, false))
			topmost = object;
	return topmost ? topmost->GetDropableAt(x, y) : nullptr;
}

// The first match in list order wins, unlike the lookups by point, where the last one does. Hidden
// objects do not answer.
VFormObject* VFormContext::FindObjectByShortcut(const VString& inKey, uint16_t inModifiers) const
{
	for (VFormObject* object : GetCurrentObjects())
		if (object->IsShown() && object->MatchesShortcut(inKey, inModifiers))
			return object;
	return nullptr;
}

VFormObject* VFormContext::FindObjectByShortcutCode(int32_t inCode, uint16_t inModifiers) const
{
	for (VFormObject* object : GetCurrentObjects())
		if (object->IsShown() && object->MatchesShortcutCode(inCode, inModifiers))
			return object;
	return nullptr;
}

std::vector<VFormObject*> VFormContext::GetTabOrder() const
{
	std::vector<VFormObject*> order;
	const size_t limit = GetCurrentObjects().size();
	// The size limit and the search for repeats both make sure that the walk ends, even if the tab
	// order leads back to an entry already taken.
	for (MemHandle entry = NextInTabOrder(nullptr, false); entry && order.size() < limit; entry = NextInTabOrder(entry, false)) {
		VFormObject* object = GetObjectOf(entry);
		// A description without an object ends the order here; entries after it are not collected.
		if (!object || std::find(order.begin(), order.end(), object) != order.end())
			break;
		order.push_back(object);
	}
	return order;
}

MemHandle VFormContext::NextInTabOrder(MemHandle inDescription, bool inWrap) const
{
	// Null asks for the page's first entry, whatever the wrapping; the backward walk likewise
	// starts from the last one.
	if (!inDescription)
		return fTabOrder->GetFirstObject(GetCurrentPage());
	return fTabOrder->GetAdjacentObject(inDescription, GetCurrentPage(), true, inWrap);
}

MemHandle VFormContext::PreviousInTabOrder(MemHandle inDescription, bool inWrap) const
{
	if (!inDescription)
		return fTabOrder->GetLastObject(GetCurrentPage());
	return fTabOrder->GetAdjacentObject(inDescription, GetCurrentPage(), false, inWrap);
}

VFormObject* VFormContext::NextTabObject(VFormObject* inObject, bool inWrap) const
{
	MemHandle found = NextInTabOrder(inObject ? inObject->GetDescription() : nullptr, inWrap);
	return found ? GetObjectOf(found) : nullptr;
}

VFormObject* VFormContext::PreviousTabObject(VFormObject* inObject, bool inWrap) const
{
	MemHandle found = PreviousInTabOrder(inObject ? inObject->GetDescription() : nullptr, inWrap);
	return found ? GetObjectOf(found) : nullptr;
}

// --- Duplication

bool VFormContext::DuplicateObject(VFormObject* inSource, const VString& inNewName, VDataSource* inDataSource, const VString& inAfterName, const MacRect* inRect)
{
	// Makes the copy, then enters it in the object map, the page's chain and the tab order, in
	// that order. False means that the form's objects are as they were before.
	if (!inSource || !fForm)
		return false;
	const std::vector<VFormObject*> objects = GetAllObjects();
	// A new name must be free on all pages, not just the one shown. An empty name passes
	// unchecked.
	if (!inNewName.IsEmpty() && std::any_of(objects.begin(), objects.end(), [&](VFormObject* inObject) { return inObject->GetName() == inNewName; }))
		return false;
	VDuplicateFromObjectParam params;
	params.fLanguageContext = fLanguageContext;
	params.fNewName = inNewName;
	params.fRect = inRect;
	// Without a source given, the copy's own from its variable or expression, as at load.
	VRefPtr<VDataSource> made;
	// The holder keeps the made source alive until the method returns, so the pointer in the
	// parameters stays valid while Duplicate runs.
	if (!inDataSource)
		made.Adopt(MakeDataSource(inSource->GetDescription()));
	params.fDataSource = inDataSource ? inDataSource : made.Get();
	VFormObject* after = nullptr;
	// This reserved text is tested before any lookup, so an object that bore it as its name could
	// not be chosen as the one to follow.
	const bool first = inAfterName == VString(";FirstObject");
	if (first) {
		params.fTabOrderAfter = VDuplicateFromObjectParam::kTabOrderFirst;
	} else if (!inAfterName.IsEmpty()) {
		auto found = std::find_if(objects.begin(), objects.end(), [&](VFormObject* inObject) { return inObject->GetName() == inAfterName; });
		// A name that is not found is no failure: the copy then goes to the end, as with an empty
		// name.
		after = found != objects.end() ? *found : nullptr;
		params.fTabOrderAfter = after ? after->GetDescription() : nullptr;
	}
	std::unique_ptr<VFormObject> copy = inSource->Duplicate(params);
	if (!copy)
		return false;
	VFormObject* object = copy.get();
	MemHandle description = object->GetDescription();
	// The pointer and the handle were read before this move, which leaves copy empty.
	fObjects[description] = std::move(copy);
	// The page's chain: after the named object (its page), first, or at the end of the page.
	if (!LinkObjectDescription(object, first ? kLinkFirst : after)) {
		// Undoes the entry in the map: the object is destroyed first and its description record
		// disposed of after it, so the object never outlives its record.
		fObjects.erase(description);
		DisposeDescriptionRecord(description);
		return false;
	}
	// Read only after the linking, which gives the copy its place, as the tab order is kept by
	// page.
	const int32_t page = object->GetPage();
	if (first)
		fTabOrder->InsertFirst(description, page);
	else if (after)
		fTabOrder->InsertAfter(description, after->GetDescription(), page);
	else
		fTabOrder->InsertLast(description, page);
	NoteObjectsChanged();
	// Objects of page 0 show along with every page. A copy on another page that is not the current
	// one is not activated, but its load method runs all the same.
	if (!params.fDoNotActivate && (page == 0 || page == fCurrentPage))
		object->Activate();
	(void)object->ExecuteObjectMethod(kFormEventLoad);
	// Done after the load method, so that nothing cached while it ran is kept.
	object->InvalidateCache();
	return true;
}
