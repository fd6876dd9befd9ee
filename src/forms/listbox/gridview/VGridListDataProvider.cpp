/*
 * Supplies a column's cells with the items of its choice, required and units lists. A list is held
 * as a tree or, for choice and required, a function; one shared set of plain values stands in for
 * whichever list the values mode names. Bags give only numbers, references and values, so the
 * Resolve methods must run before a loaded number or reference has items to show. Reading the
 * choice or required items goes through GetShownList, which puts the required list first, so that
 * texts, references and insertion agree on one list.
 */
#include "forms/listbox/gridview/VGridListDataProvider.h"

#include "forms/listbox/IGridViewController.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/VGridView.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VValueBag.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/NumberText.h"

#include <algorithm>
#include <limits>
#include <memory>

using namespace ulmo;

namespace {

VQzDatabase* DatabaseOf(const VGridView* inView) { return inView ? inView->GetDatabase() : nullptr; }

int16_t ReadNumber(const VValueBag& inBag, const char* inKey)
{
	// A missing attribute gives -1, the mark for no number. Clamping keeps a large value from
	// wrapping to another sign: 40000 becomes 32767, where a bare cast would give -25536.
	return int16_t(std::clamp<sLONG>(inBag.GetLongOrDefault(inKey, -1), std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

void SetLongUnlessDefault(VValueBag& ioBag, const char* inKey, sLONG inValue, sLONG inDefault)
{
	// The default is removed and not just skipped, so that a bag already holding an older value
	// does not keep it.
	if (inValue == inDefault)
		ioBag.RemoveAttribute(inKey);
	else
		ioBag.SetLong(inKey, inValue);
}

void SetBoolUnlessDefault(VValueBag& ioBag, const char* inKey, bool inValue)
{
	if (!inValue)
		ioBag.RemoveAttribute(inKey);
	else
		ioBag.SetBool(inKey, true);
}

// The item text as the cell shows it: localized by the grid view, then filled into the
// column's alpha format.
VString ShownItemText(const VString& inText, const VGridView* inView, const VString& inFormat)
{
	VString text = inText;
	if (inView)
		(void)inView->LocalizeItemText(text);
	if (!inFormat.IsEmpty())
		ApplyNumberMask(text, inFormat);
	return text;
}

// Depth first through the list and its sublists.
VTreeItem* FindByReference(const VTree& inList, int32_t inReference)
{
	for (int32_t i = 1; i <= inList.GetCount(); ++i) {
		VTreeItem* item = inList.PeekItem(i);
		if (!item)
			continue;
		// An item is tested before its sublist, so when a reference occurs twice the first one in
		// reading order is found.
		if (item->GetReference() == inReference)
			return item;
		if (VRefPtr<VTree> sub = item->GetSublist())
			if (VTreeItem* found = FindByReference(*sub, inReference))
				return found;
	}
	return nullptr;
}

} // namespace

// The copy shares the trees with the other provider but has its own plain values. A choice
// inserted into a shared tree therefore shows in both, one added to the values only in this one.
VGridListDataProvider::VGridListDataProvider(const VGridListDataProvider& inOther)
	: fChoice(inOther.fChoice)
	, fRequired(inOther.fRequired)
	, fUnits(inOther.fUnits)
	, fValues(inOther.fValues)
	, fSaveMode(inOther.fSaveMode)
	, fAutoInsert(inOther.fAutoInsert)
	, fAllowDeletion(inOther.fAllowDeletion)
	, fValuesMode(inOther.fValuesMode)
{}

VGridListDataProvider::VGridListDataProvider() = default;
VGridListDataProvider::~VGridListDataProvider() = default;

bool VGridListDataProvider::HasChoiceList() const
{
	// A reference counts even before its tree is there, so this can be true while GetShownList
	// still finds nothing. A number alone does not count until its list has been fetched.
	return fChoice.fReference != 0 || fChoice.fTree || fChoice.fFunction || (!fValues.empty() && fValuesMode == kValuesChoice);
}

bool VGridListDataProvider::HasRequiredList() const
{
	return fRequired.fReference != 0 || fRequired.fTree || fRequired.fFunction || (!fValues.empty() && fValuesMode == kValuesRequired);
}

bool VGridListDataProvider::HasUnitsList() const { return fUnits.fReference != 0 || fUnits.fTree || (!fValues.empty() && fValuesMode == kValuesUnits); }

bool VGridListDataProvider::HasAnyList() const
{
	for (const List* list : { &fChoice, &fRequired, &fUnits })
		if (list->fReference != 0 || list->fTree || list->fFunction)
			return true;
	// Plain values count here under whatever mode they have, unlike in the three tests above.
	return !fValues.empty();
}

void VGridListDataProvider::GetValuesAsText(VString& outText) const
{
	outText.Clear();
	for (size_t i = 0; i < fValues.size(); ++i) {
		// The character 13 goes between values only, so the text neither starts nor ends with an
		// added one.
		if (i > 0)
			outText.AppendUniChar(13);
		outText.AppendString(fValues[i]);
	}
}

// --- Setters

void VGridListDataProvider::Clear(List& ioList)
{
	ioList.fNumber = -1;
	ioList.fFunction = nullptr;
	// The retain taken when the list was set goes back, and only that one.
	ioList.fTree = nullptr;
	ioList.fReference = 0;
}

void VGridListDataProvider::SetNumber(List& ioList, const VGridView* inView, int16_t inNumber)
{
	// Setting the same number again does nothing, even if its list could not be fetched the first
	// time; ResolveListNumbers is the way to try again.
	if (ioList.fNumber == inNumber)
		return;
	Clear(ioList);
	ioList.fNumber = inNumber;
	HoldNumberedList(ioList, inView);
}

void VGridListDataProvider::HoldNumberedList(List& ioList, const VGridView* inView)
{
	// Without a view, or with a number below 1, no list is fetched; the number stays stored for a
	// later attempt.
	if (VTree* list = ioList.fNumber > 0 && inView ? inView->GetChoiceList(ioList.fNumber) : nullptr) {
		ioList.fReference = list->GetListReference();
		// The process's list registry holds the list it made; one no registry took (no process
		// to hold it) is the provider's alone.
		if (ioList.fReference == 0)
			list->SetLanguageHeld(false);
		// The second argument tells whether to add a retain. A registered list gets one of its own
		// beside the registry's; an unregistered one is taken over as it is, since an extra retain
		// would keep it alive for good.
		ioList.fTree = VRefPtr<VTree>(list, ioList.fReference != 0);
	}
}

void VGridListDataProvider::SetReference(List& ioList, const VGridView* inView, int32_t inReference)
{
	if (ioList.fReference == inReference)
		return;
	// The old list is dropped before the lookup, so a reference that is not found leaves no list,
	// with fReference at 0.
	Clear(ioList);
	if (inReference == 0)
		return;
	if (VRefPtr<VTree> list = GetTreeByListReference(inReference, DatabaseOf(inView))) {
		ioList.fTree = list;
		ioList.fReference = inReference;
	}
}

void VGridListDataProvider::SetTree(List& ioList, VTree* inList)
{
	// Setting the tree already held keeps the rest of the list's state, its number included. A
	// null tree goes on to Clear instead.
	if (inList && ioList.fTree.Get() == inList)
		return;
	Clear(ioList);
	if (!inList)
		return;
	ioList.fTree = VRefPtr<VTree>(inList);
	// A tree without a database has its reference recorded as 0; the tree itself is what the
	// reading methods use.
	ioList.fReference = inList->GetDatabase() ? inList->GetListReference() : 0;
}

void VGridListDataProvider::SetFunction(List& ioList, const VGridView*, GridListFunction inFunction)
{
	if (ioList.fFunction == inFunction)
		return;
	Clear(ioList);
	ioList.fFunction = inFunction;
}

void VGridListDataProvider::SetChoiceListNumber(const VGridView* inView, int16_t inNumber) { SetNumber(fChoice, inView, inNumber); }
void VGridListDataProvider::SetRequiredListNumber(const VGridView* inView, int16_t inNumber) { SetNumber(fRequired, inView, inNumber); }
void VGridListDataProvider::SetUnitsListNumber(const VGridView* inView, int16_t inNumber) { SetNumber(fUnits, inView, inNumber); }
void VGridListDataProvider::SetChoiceListReference(const VGridView* inView, int32_t inReference) { SetReference(fChoice, inView, inReference); }
void VGridListDataProvider::SetRequiredListReference(const VGridView* inView, int32_t inReference) { SetReference(fRequired, inView, inReference); }
void VGridListDataProvider::SetUnitsListReference(const VGridView* inView, int32_t inReference) { SetReference(fUnits, inView, inReference); }
void VGridListDataProvider::SetChoiceListTree(VTree* inList) { SetTree(fChoice, inList); }
void VGridListDataProvider::SetRequiredListTree(VTree* inList) { SetTree(fRequired, inList); }
void VGridListDataProvider::SetUnitsListTree(VTree* inList) { SetTree(fUnits, inList); }
void VGridListDataProvider::SetChoiceListFunction(const VGridView* inView, GridListFunction inFunction) { SetFunction(fChoice, inView, inFunction); }
void VGridListDataProvider::SetRequiredListFunction(const VGridView* inView, GridListFunction inFunction) { SetFunction(fRequired, inView, inFunction); }
void VGridListDataProvider::ClearChoiceList(const VGridView*) { Clear(fChoice); }
void VGridListDataProvider::ClearRequiredList(const VGridView*) { Clear(fRequired); }
void VGridListDataProvider::ClearUnitsList(const VGridView*) { Clear(fUnits); }

void VGridListDataProvider::ClearLists(const VGridView* inView)
{
	ClearChoiceList(inView);
	ClearRequiredList(inView);
	ClearUnitsList(inView);
}

// Takes over number, reference and tree of the three lists, sharing the trees. Functions, plain
// values and the save and insertion settings of this provider stay as they are.
void VGridListDataProvider::CopySettings(const VGridListDataProvider& inOther)
{
	for (auto [to, from] : { std::pair{ &fChoice, &inOther.fChoice }, std::pair{ &fRequired, &inOther.fRequired }, std::pair{ &fUnits, &inOther.fUnits } }) {
		to->fNumber = from->fNumber;
		to->fReference = from->fReference;
		to->fTree = from->fTree;
	}
}

// Fetches lists whose number was stored before a view could supply them, as after loading from a
// bag. Lists that already have a tree are passed over, so calling it again is harmless to them.
void VGridListDataProvider::ResolveListNumbers(const VGridView* inView)
{
	for (List* list : { &fChoice, &fRequired, &fUnits })
		if (!list->fTree && list->fNumber != -1)
			HoldNumberedList(*list, inView);
}

// Here the loaded reference is a position in inLists counted from 1: a "choice_list_ref" of 2
// takes inLists[1]. It is replaced by the reference of the resulting tree, so the call belongs
// after loading, and a second call skips the lists already resolved.
void VGridListDataProvider::ResolveDescriptionLists(const std::vector<VRefPtr<VTree>>& inLists)
{
	for (List* list : { &fChoice, &fRequired }) {
		if (list->fTree || list->fReference == 0)
			continue;
		const int32_t index = list->fReference;
		// Cleared before the checks, so that a position out of range or an empty entry ends as no
		// list and is not later taken for a real reference.
		list->fReference = 0;
		if (index < 1 || size_t(index) > inLists.size() || !inLists[size_t(index) - 1])
			continue;
		// The provider gets a copy of its own, so InsertChoice adds to this column's list and not
		// to the description's or to another column's made from the same entry.
		list->fTree = VRefPtr<VTree>(new VTree(*inLists[size_t(index) - 1]), false);
		list->fReference = list->fTree->GetDatabase() ? list->fTree->GetListReference() : 0;
	}
}

// --- Reading

namespace {

// The result belongs to the caller, whoever made it: a list the function hands over is passed on,
// and one it keeps is copied, so the caller can delete it in both cases. Null means no function or
// no list.
std::vector<VString>* CallFunction(GridListFunction inFunction, void* inArgument)
{
	if (!inFunction)
		return nullptr;
	std::vector<VString>* list = nullptr;
	bool handedOver = true;
	inFunction(inArgument, list, handedOver);
	if (!list || handedOver)
		return list;
	return new std::vector<VString>(*list);
}

} // namespace

std::vector<VString>* VGridListDataProvider::CallChoiceListFunction(void* inArgument) const { return CallFunction(fChoice.fFunction, inArgument); }

std::vector<VString>* VGridListDataProvider::CallRequiredListFunction(void* inArgument) const { return CallFunction(fRequired.fFunction, inArgument); }

// The order is required tree or function, required values, then the same for choice. When
// outValues is true the items are in fValues and the returned list only tells which role they
// play. A reference without its tree is passed over, and units are not considered.
const VGridListDataProvider::List* VGridListDataProvider::GetShownList(bool& outValues) const
{
	outValues = false;
	if (fRequired.fTree || fRequired.fFunction)
		return &fRequired;
	if (!fValues.empty() && fValuesMode == kValuesRequired) {
		outValues = true;
		return &fRequired;
	}
	if (fChoice.fTree || fChoice.fFunction)
		return &fChoice;
	if (!fValues.empty() && fValuesMode == kValuesChoice) {
		outValues = true;
		return &fChoice;
	}
	return nullptr;
}

// Null also when the shown list is a function or plain values, which have no item references.
VTree* VGridListDataProvider::GetShownListTree() const
{
	bool values = false;
	const List* list = GetShownList(values);
	return list && !values ? list->fTree.Get() : nullptr;
}

// Positions count from 1, so 3 reads index 2. The text is given as stored, without the localizing
// and formatting GetListItems applies to trees, and outText is left alone on failure.
bool VGridListDataProvider::GetListItemText(int32_t inPosition, VString& outText, const VGridView*, void* inArgument) const
{
	bool values = false;
	const List* list = GetShownList(values);
	if (!list || inPosition < 1)
		return false;
	if (!values && list->fTree) {
		VTreeItem* item = list->fTree->PeekItem(inPosition);
		if (!item)
			return false;
		outText = item->GetText();
		return true;
	}
	if (!values && list->fFunction) {
		if (!inArgument)
			return false;
		// The function is called again for each item asked for, and its list is freed on return;
		// GetListItems gets the whole list with one call.
		std::unique_ptr<std::vector<VString>> items(CallFunction(list->fFunction, inArgument));
		if (!items || size_t(inPosition) > items->size())
			return false;
		outText = (*items)[size_t(inPosition) - 1];
		return true;
	}
	if (size_t(inPosition) > fValues.size())
		return false;
	outText = fValues[size_t(inPosition) - 1];
	return true;
}

// With no list to show, outList keeps what it had. A choice function is called even with a null
// argument, and one that gives no list empties outList.
void VGridListDataProvider::GetListItems(const VGridView* inView, const VGridFormat* inFormat, int32_t inValueType, void* inArgument, std::vector<VString>& outList) const
{
	bool values = false;
	const List* list = GetShownList(values);
	if (!list)
		return;
	if (!values && list->fTree) {
		const VString format = inFormat ? inFormat->GetResolvedAlphaFormat(inView) : VString();
		outList.clear();
		for (int32_t i = 1; i <= list->fTree->GetCount(); ++i)
			if (VTreeItem* item = list->fTree->PeekItem(i))
				outList.push_back(ShownItemText(item->GetText(), inView, format));
	} else if (!values && list->fFunction && (inArgument || list == &fChoice)) {
		std::unique_ptr<std::vector<VString>> items(CallFunction(list->fFunction, inArgument));
		outList = items ? *items : std::vector<VString>();
	} else {
		// A required list's function is asked only with an argument; the values stand in.
		outList = fValues;
	}
	// Applies to the items of whichever source was used: the text is read with a point as decimal
	// separator and written back as a formatted number.
	if (inValueType == kGridReal)
		for (VString& text : outList)
			FormatRealToString(ParseRealText(text, '.'), text, true);
}

void VGridListDataProvider::GetUnitsItems(const VGridView* inView, const VGridFormat* inFormat, std::vector<VString>& outList) const
{
	// Without a tree the plain values serve if they are meant as units; otherwise outList stays
	// unchanged.
	if (!fUnits.fTree) {
		if (fValuesMode == kValuesUnits)
			outList = fValues;
		return;
	}
	const VString format = inFormat ? inFormat->GetResolvedAlphaFormat(inView) : VString();
	outList.clear();
	for (int32_t i = 1; i <= fUnits.fTree->GetCount(); ++i)
		if (VTreeItem* item = fUnits.fTree->PeekItem(i))
			outList.push_back(ShownItemText(item->GetText(), inView, format));
}

// Searches sublists too, and returns 0 with outText untouched when nothing matches.
int32_t VGridListDataProvider::FindItemByReference(int32_t inReference, VString& outText) const
{
	VTree* list = GetShownListTree();
	VTreeItem* item = list ? FindByReference(*list, inReference) : nullptr;
	if (!item)
		return 0;
	outText = item->GetText();
	const int32_t position = list->GetItemPosition(item);
	// The position is asked of the top list. If it has none for the item, 1 is returned, because 0
	// already means not found.
	return position > 0 ? position : 1;
}

int32_t VGridListDataProvider::GetItemReference(int32_t inPosition) const
{
	VTree* list = GetShownListTree();
	VTreeItem* item = list ? list->PeekItem(inPosition) : nullptr;
	return item ? item->GetReference() : 0;
}

bool VGridListDataProvider::InsertChoice(const VString& inText)
{
	if (inText.IsEmpty())
		return false;
	bool values = false;
	const List* list = GetShownList(values);
	// A shown required list blocks insertion, as does having no list; only a choice list can grow.
	if (list != &fChoice)
		return false;
	if (values) {
		for (const VString& value : fValues)
			if (value.View() == inText.View())
				return false;
		fValues.push_back(inText);
		return true;
	}
	VTree* tree = list->fTree.Get();
	// A choice list that comes from a function has no tree to add to.
	if (!tree)
		return false;
	int32_t reference = 0;
	for (int32_t i = 1; i <= tree->GetCount(); ++i) {
		VTreeItem* item = tree->PeekItem(i);
		if (!item)
			continue;
		// An equal text ends the call before anything is changed, so a false result means the list
		// is as it was.
		if (item->GetTextRef().View() == inText.View())
			return false;
		// The new item gets one more than the highest reference met in this loop: 4, 9 and 2 give
		// 10, and an empty list gives 1.
		reference = std::max(reference, item->GetReference());
	}
	(void)tree->InsertNewItem(inText, reference + 1);
	return true;
}

// --- Bags

void VGridListDataProvider::LoadSettingsFromBag(const VValueBag& inBag)
{
	fChoice.fNumber = ReadNumber(inBag, "choice_list");
	fRequired.fNumber = ReadNumber(inBag, "required_list");
	// The defaults here match the ones SaveToBag leaves out, so a setting missing from the bag
	// comes back unchanged.
	fSaveMode = inBag.GetLongOrDefault("choice_list_savemode", kSaveValue);
	fAutoInsert = inBag.GetBoolOrDefault("choice_list_autoinsert", false);
	fAllowDeletion = inBag.GetBoolOrDefault("choice_list_allowdeletion", false);
}

void VGridListDataProvider::LoadValuesFromBag(const VValueBag& inBag)
{
	for (VIndex i = 1; i <= inBag.GetElementsCount("default_values"); ++i) {
		VString value;
		(void)inBag.GetNthElement("default_values", i)->GetString("default_value", value);
		// Values are added after those already held. An element without the attribute still adds
		// an entry, which keeps the positions in line with the bag.
		fValues.push_back(value);
	}
}

void VGridListDataProvider::LoadFromBag(const VValueBag& inBag)
{
	// Only the reference is stored, without a tree, so the list has no items until it is resolved.
	// A missing or zero attribute leaves the present reference alone.
	if (const sLONG reference = inBag.GetLongOrDefault("choice_list_ref", 0); reference != 0)
		fChoice.fReference = reference;
	if (const sLONG reference = inBag.GetLongOrDefault("required_list_ref", 0); reference != 0)
		fRequired.fReference = reference;
	LoadSettingsFromBag(inBag);
	LoadValuesFromBag(inBag);
}

// References, trees and functions are not written; VGridView::RewriteBag copies the references
// over itself for that reason.
void VGridListDataProvider::SaveToBag(VValueBag& ioBag) const
{
	SetLongUnlessDefault(ioBag, "choice_list", fChoice.fNumber, -1);
	SetLongUnlessDefault(ioBag, "required_list", fRequired.fNumber, -1);
	SetLongUnlessDefault(ioBag, "choice_list_savemode", fSaveMode, kSaveValue);
	SetBoolUnlessDefault(ioBag, "choice_list_autoinsert", fAutoInsert);
	SetBoolUnlessDefault(ioBag, "choice_list_allowdeletion", fAllowDeletion);
	for (const VString& value : fValues)
		ioBag.AddNewElement("default_values")->SetString("default_value", value);
}

