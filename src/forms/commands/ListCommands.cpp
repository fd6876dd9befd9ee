// Hierarchical lists from methods: create, fill, read, change, select, sort, search, copy,
// clear and keep them in BLOBs, addressed by list reference numbers of the language root's
// registry; and the database's choice lists, loaded, saved and listed by name. Items are found by reference depth first, or by their position among the items
// as displayed (an expanded item's sublist follows it). The object-name form ("*; name")
// reaches the list the form object shows; the current item ("*") is the last entry of the
// view's selection, or of the selection the list records itself.

#include "language/commands/BlobParameters.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "forms/commands/VTreeCommandsIterator.h"

#include "database/application/VEnumManager.h"
#include "language/datasources/VDataSource.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/FormObjectLists.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueDisplay.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "resources/MacFontNames.h"
#include "runtime/errors/ErrorRaisers.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/treeview/VTreeView.h"

#include <memory>
#include <optional>
#include <vector>

using namespace ulmo;

namespace {

// The toolkit's error 3 ("ulmo", named for its index use): the list is missing or the change
// did not happen.
void ThrowListFailure(CommandCallBlock& ioBlock)
{
	// Pushing the error does not leave the calling command. The commands call this as their last
	// step, so nothing is written after the failure is reported.
	PushRuntimeError(GetCommandContext(ioBlock), new VErrorBase(VE_INDEX_OUT_OF_RANGE), false);
}

// Null without a language context, so callers test it. Reading commands then answer with the
// presets of their locals, and the three that append, insert or set an item report a list failure.
VTreeCommands* GetRegistry(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? context->GetTreeCommands() : nullptr;
}

// The database of the calling method's frame, or null without a frame. The commands hand the
// result on without testing it.
VQzDatabase* GetListDatabase(CommandCallBlock& ioBlock)
{
	return ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
}

// Null when no entry runs in the command's context. That is no error here: the null goes to the
// registry calls as their form.
VFormContext* GetRunningForm(CommandCallBlock& ioBlock)
{
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	return entry ? entry->GetFormContext() : nullptr;
}

// "L": a list reference, or the star and a form object's name (all later parameters one place
// to the right), with the running form the list's views are looked up in. The object is the
// first one the name matches; fPattern keeps the name as given for the commands that run on
// every match.
struct ListParam {
	// Stays 0 in the star form. The registry calls take both the reference and the object name,
	// and ReadListParam fills just one of the two.
	int32_t fReference = 0;
	VString fPattern;
	VString fObjectName;
	VFormContext* fForm = nullptr;
	// The number of the first parameter after the list: 2 after a reference, 3 after the star and
	// a name. The commands copy it to n and count from there, so a parameter at n + 2 is the
	// fourth or the fifth.
	int32_t fNext = 2;
};

// The reading commands use fReference and fObjectName directly. The changing ones hand the whole
// result to RunOnEveryListObject, which walks the matches of fPattern anew.
ListParam ReadListParam(CommandCallBlock& ioBlock)
{
	ListParam param;
	param.fForm = GetRunningForm(ioBlock);
	if (IsStarParam(ioBlock, 1)) {
		(void)GetParamString(ioBlock, 2, param.fPattern);
		// One step is enough here, as only the first match is kept.
		VTreeCommandsIterator first(ioBlock, param.fPattern, false);
		// Without a match the name stays as it was given, so the registry is still asked by that
		// name and not with an empty one next to reference 0.
		param.fObjectName = first.Next() ? first.GetCurrentName() : param.fPattern;
		param.fNext = 3;
	} else {
		param.fReference = GetParamLong(ioBlock, 1);
	}
	return param;
}

// Runs the operation with the name of each object the list parameter matches (once for the
// reference form). The result is the last run's; with inStopOnFailure a failed run ends the
// walk. False when nothing ran.
template <class Run>
bool RunOnEveryListObject(CommandCallBlock& ioBlock, const ListParam& inParam, bool inStopOnFailure, Run inRun)
{
	// Stays false when the walk has no step, which InsertListItem and SetListItem report as a
	// failure.
	bool succeeded = false;
	VTreeCommandsIterator it(ioBlock, inParam.fPattern, true);
	while (it.Next()) {
		// Each run overwrites the answer of the one before. Without inStopOnFailure, runs
		// answering false, true give true and true, false give false. With it, true, false, true
		// ends after the second run and gives false.
		succeeded = inRun(it.GetCurrentName());
		if (!succeeded && inStopOnFailure)
			break;
	}
	return succeeded;
}

// "Item": a reference (0: the list's current item), or the star for the selected item; in
// the position commands a position or the star.
struct ItemParam {
	// Stays 0 with the star, and a 0 given as a reference means the current item. The value alone
	// therefore does not tell the two apart: fSelected has to travel with it.
	int32_t fValue = 0;
	bool fSelected = false;
};

ItemParam ReadItemParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	ItemParam item;
	// The star is looked for first, so that a number is read only from a parameter that is not the
	// marker.
	item.fSelected = IsStarParam(ioBlock, inNumber);
	if (!item.fSelected)
		item.fValue = GetParamLong(ioBlock, inNumber);
	return item;
}

// A long array parameter read whole; false (emptied) for anything else.
bool ReadLongArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, std::vector<int32_t>& outValues)
{
	// Emptied before any test, so that every way of failing leaves no values from an earlier use.
	outValues.clear();
	// Integer and real arrays are taken as well; their elements are read as longs below.
	uint8_t kind = GetParamKind(ioBlock, inNumber);
	if (kind != lkLongArray && kind != lkIntegerArray && kind != lkRealArray)
		return false;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, true), false);
	if (!source)
		return false;
	VDataSource_array_link array(source.Get());
	int32_t size = array.GetArraySize();
	// Array elements count from 1: a size of 3 reads elements 1, 2 and 3. An array of size 0 skips
	// the loop and is a success with no values.
	for (int32_t i = 1; i <= size; ++i) {
		int32_t value = 0;
		// One element that cannot be read drops the whole array. If the third of three fails, the
		// caller gets false and no values, not the first two, so it cannot act on a part.
		if (array.GetElementLong(i, &value) != 0) {
			outValues.clear();
			return false;
		}
		outValues.push_back(value);
	}
	return true;
}

// An array parameter emptied to the kind; null after reporting a failure.
std::unique_ptr<VDataSource_array_link> OpenArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inKind)
{
	// The link is returned ready for appending. A caller that gets null just ends, because the
	// failure has been reported here.
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source) {
		// With no data source there is no code from the array to report, so -1 stands in its
		// place.
		ReportDataSourceError(ioBlock.frame, -1, inKind);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source.Get());
	// The kind is settled first and the size only after that worked, so the code tested below
	// belongs to the first step that failed. Resizing to 0 matters because the writers append: old
	// elements would otherwise stay in front of the new ones.
	int32_t code = array->EnsureArrayKind(inKind);
	if (code == 0)
		code = array->Resize(0);
	if (code != 0) {
		ReportDataSourceError(ioBlock.frame, code, inKind);
		return nullptr;
	}
	return array;
}

// Used at the end of each array write. inKind serves only the error report and should be the kind
// the array was opened with.
bool FlushArray(CommandCallBlock& ioBlock, VDataSource_array_link& ioArray, uint8_t inKind)
{
	int32_t code = ioArray.Flush();
	// Code 0 ends the expression with true. For any other code the comma reports the error first
	// and then yields false.
	return code == 0 || (ReportDataSourceError(ioBlock.frame, code, inKind), false);
}

// Expects an array fresh from OpenArrayParam with the long array kind. The codes of the single
// appends are dropped, and the flush alone decides the answer.
bool WriteLongArray(CommandCallBlock& ioBlock, VDataSource_array_link& ioArray, const std::vector<int32_t>& inValues)
{
	for (int32_t value : inValues)
		(void)ioArray.AppendNumber(value);
	return FlushArray(ioBlock, ioArray, lkLongArray);
}

// The counterpart for texts, under the same conditions as WriteLongArray.
bool WriteTextArray(CommandCallBlock& ioBlock, VDataSource_array_link& ioArray, const std::vector<VString>& inValues)
{
	for (const VString& value : inValues)
		(void)ioArray.AppendString(value);
	return FlushArray(ioBlock, ioArray, lkUnicodeTextArray);
}

// The forms layer's objects, for the lists the commands name by object.
class VFormListObjects : public IListObjectFinder {
public:
	// The leading :: is needed. Without it the name would find this member itself, and the call
	// would recurse without end.
	VRefPtr<VTree> FindListOfObject(const VString& inName, const VFormContext* inContext) override { return ::FindListOfObject(inName, inContext); }
};

// Bag values that are no texts, shown as the language displays values.
class VLanguageBagValueFormatter : public IBagValueFormatter {
public:
	// False when the value has no counterpart in the language; outText is then left as it came in.
	bool FormatBagValue(const VValueSingle& inValue, VString& outText, VDBLanguageContext* inContext) override
	{
		// The value goes through a language cell because the display formatting works on language
		// values, not on toolkit values.
		StLanguageValue cell;
		if (SetLanguageValueFromVValue(inValue, cell.Get()) != 0)
			return false;
		FormatLanguageValueForDisplay(cell.Get(), -1, outText, 0, inContext);
		return true;
	}
};

// --- Lists

// 375
void NewList(CommandCallBlock& ioBlock)
{
	VTreeCommands* registry = GetRegistry(ioBlock);
	// 0 stands for no list, here without a registry. LoadListFromBlob reads a reference of 0 the
	// same way, as a failure.
	SetResultLong(ioBlock, registry ? registry->NewList(GetListDatabase(ioBlock)) : 0);
}

// 626
void CopyList(CommandCallBlock& ioBlock)
{
	// The preset 0 is the answer without a registry.
	int32_t reference = 0;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->CopyList(GetParamLong(ioBlock, 1), reference, GetRunningForm(ioBlock));
	SetResultLong(ioBlock, reference);
}

// 377: the star clears the sublists too.
void ClearList(CommandCallBlock& ioBlock)
{
	// Parameter 1 is read as a plain reference: this command has no object-name form, which is why
	// the star is looked for at a fixed place.
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->ClearList(GetParamLong(ioBlock, 1), 0, IsStarParam(ioBlock, 2), GetListDatabase(ioBlock));
}

// 621
void IsListReference(CommandCallBlock& ioBlock)
{
	bool isList = false;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->IsList(GetParamLong(ioBlock, 1), isList, GetListDatabase(ioBlock));
	SetResultBoolean(ioBlock, isList);
}

// 382
void AcceptListReference(CommandCallBlock& ioBlock)
{
	// The parameter is still read, but no registry is asked, no list is changed and no result is
	// set.
	VTreeCommands::DoNothing(GetParamLong(ioBlock, 1));
}

// --- Items

// 376
void AppendListItem(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 2, text);
	// A missing sublist counts as 0, and a missing expanded flag as false. Both are tested before
	// reading because the two parameters are optional.
	const int32_t sublist = IsParamGiven(ioBlock, 4) ? GetParamLong(ioBlock, 4) : 0;
	const bool expanded = IsParamGiven(ioBlock, 5) && GetParamBoolean(ioBlock, 5);
	VTreeCommands* registry = GetRegistry(ioBlock);
	// A missing registry and a refused append end in the same error. The list is taken by
	// reference only, so the parameters keep fixed numbers here.
	if (!registry || !registry->AppendItem(GetParamLong(ioBlock, 1), text, GetParamLong(ioBlock, 3), sublist, expanded))
		ThrowListFailure(ioBlock);
}

// 625
void InsertListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	// After a reference n is 2, so the text is parameter 3, the new item's reference 4, the
	// sublist 5 and the expanded flag 6. After the star and a name each is one higher.
	const int32_t n = param.fNext;
	ItemParam before = ReadItemParam(ioBlock, n);
	VString text;
	(void)GetParamString(ioBlock, n + 1, text);
	const int32_t reference = GetParamLong(ioBlock, n + 2);
	const int32_t sublist = IsParamGiven(ioBlock, n + 3) ? GetParamLong(ioBlock, n + 3) : 0;
	const bool expanded = IsParamGiven(ioBlock, n + 4) && GetParamBoolean(ioBlock, n + 4);
	VTreeCommands* registry = GetRegistry(ioBlock);
	// The walk ends at the first object whose insertion fails. Items inserted for the objects
	// before it stay, and the command still reports the failure.
	const bool inserted = registry && RunOnEveryListObject(ioBlock, param, true, [&](const VString& inObjectName) {
		// InsertItem has no argument for the expanded flag, unlike AppendItem and SetItem, so the
		// opening is a step of its own below.
		if (!registry->InsertItem(param.fReference, inObjectName, before.fSelected, before.fValue, text, reference, param.fForm, sublist))
			return false;
		// The new item is the list's current one; an attached sublist opens when asked.
		if (VRefPtr<VTree> list = registry->FindListOperand(param.fReference, inObjectName, param.fForm))
			if (VRefPtr<VTreeItem> item = list->GetCurrentItem(); item && expanded && item->HasSublist())
				item->SetCollapsed(false);
		// Only the insertion counts. A list or a current item that is not found, or an item
		// without a sublist, leaves nothing to open and is no failure.
		return true;
	});
	if (!inserted)
		ThrowListFailure(ioBlock);
}

// 385: without a sublist argument the item's sublist goes.
void SetListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	VString text;
	(void)GetParamString(ioBlock, n + 1, text);
	const int32_t reference = GetParamLong(ioBlock, n + 2);
	// A missing argument becomes 0, the same value as an explicit 0, so SetItem cannot tell the
	// two apart. To keep a sublist, the method has to pass its reference again.
	const int32_t sublist = IsParamGiven(ioBlock, n + 3) ? GetParamLong(ioBlock, n + 3) : 0;
	const bool expanded = IsParamGiven(ioBlock, n + 4) && GetParamBoolean(ioBlock, n + 4);
	VTreeCommands* registry = GetRegistry(ioBlock);
	// The walk goes on after a failed object, so the remaining matches are still changed. The
	// error below depends on the last run, or on there being no run at all.
	const bool changed = registry && RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
		return registry->SetItem(param.fReference, inObjectName, item.fValue, item.fSelected, text, reference, sublist, expanded, param.fForm);
	});
	if (!changed)
		ThrowListFailure(ioBlock);
}

// 624: the star deletes the sublist's items too.
void DeleteListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	ItemParam item = ReadItemParam(ioBlock, param.fNext);
	// The item may be a star of its own, so the place decides the meaning: in a call with star,
	// name, star, star, the third parameter is the selected item and the fourth asks for the
	// sublist's items.
	const bool withSublist = IsStarParam(ioBlock, param.fNext + 1);
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
			// Nothing is learned about success here, so the run answers true and the command
			// reports no failure for an item that is missing.
			registry->DeleteItem(param.fReference, inObjectName, item.fSelected, item.fValue, withSublist, param.fForm);
			return true;
		});
}

// 378
void GetListItem(CommandCallBlock& ioBlock)
{
	// A reading command: with the star form it asks the first object that matches the name, not
	// every match.
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam position = ReadItemParam(ioBlock, n);
	// These presets are what the method's variables receive without a registry. The reference and
	// the text are written back in any case, so old contents do not survive the call.
	int32_t reference = 0;
	VString text;
	int32_t sublist = 0;
	bool expanded = false;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->GetItem(param.fReference, param.fObjectName, position.fValue, position.fSelected, param.fForm, reference, text, &sublist, &expanded);
	SetParamLong(ioBlock, n + 1, reference);
	SetParamString(ioBlock, n + 2, text);
	// The sublist and the expanded flag are optional and are written only to parameters that were
	// given.
	if (IsParamGiven(ioBlock, n + 3))
		SetParamLong(ioBlock, n + 3, sublist);
	if (IsParamGiven(ioBlock, n + 4))
		SetParamBoolean(ioBlock, n + 4, expanded);
}

// 629: the items on the path are expanded.
void GetListItemPosition(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	VTreeCommands* registry = GetRegistry(ioBlock);
	// The item is read as a number only: this command does not look for the star in its place.
	// Without a registry the answer is 0.
	SetResultLong(ioBlock, registry ? registry->GetItemPosition(param.fReference, param.fObjectName, GetParamLong(ioBlock, param.fNext), param.fForm) : 0);
}

// 633
void GetListItemParent(CommandCallBlock& ioBlock)
{
	// The item may be the star here, so it goes through ReadItemParam and both of its fields are
	// handed on. The answer is 0 without a registry.
	ListParam param = ReadListParam(ioBlock);
	ItemParam item = ReadItemParam(ioBlock, param.fNext);
	VTreeCommands* registry = GetRegistry(ioBlock);
	SetResultLong(ioBlock, registry ? registry->GetItemParent(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm) : 0);
}

// 380: the star counts every level.
void CountListItems(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	// The star that counts every level is the parameter right after the list: the second after a
	// reference, the third after an object's name.
	int32_t count = 0;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->CountItems(param.fReference, param.fObjectName, IsStarParam(ioBlock, param.fNext), count, param.fForm);
	SetResultLong(ioBlock, count);
}

// 952: scope 1 searches the sublists; the star answers references.
void FindInList(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	VString pattern;
	(void)GetParamString(ioBlock, n, pattern);
	// Any scope other than 1, including 0 or 2, searches without the sublists.
	const bool recursive = GetParamLong(ioBlock, n + 1) == 1;
	// The array is optional, so the star may stand in its place or after it. With a reference for
	// the list that is parameter 4 or 5.
	const bool byReference = IsStarParam(ioBlock, n + 2) || IsStarParam(ioBlock, n + 3);
	std::unique_ptr<VDataSource_array_link> array;
	// A star at n + 2 is not taken for an array. The array is opened before the search, so one
	// that cannot be used ends the command with neither a search nor a result.
	if (IsParamGiven(ioBlock, n + 2) && !IsStarParam(ioBlock, n + 2)) {
		array = OpenArrayParam(ioBlock, n + 2, lkLongArray);
		if (!array)
			return;
	}
	int32_t first = 0;
	std::vector<int32_t> results;
	// The vector is passed only when there is an array to receive it. The single value for the
	// command's result comes back through first in both cases.
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->FindInList(param.fReference, param.fObjectName, param.fReference, pattern, recursive, array ? &results : nullptr, byReference, first, param.fForm, GetCommandCollator(ioBlock));
	if (array)
		(void)WriteLongArray(ioBlock, *array, results);
	// Set even when writing the array failed, as that failure has been reported on its own.
	SetResultLong(ioBlock, first);
}

// The order-sign marker with code 4 ("<").
bool IsOrderSignParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	// The marker is compared only after GetParamMarker succeeded; a parameter that is no marker
	// answers false.
	uint8_t marker = 0;
	return GetParamMarker(inBlock, inNumber, &marker) && marker == 4;
}

// 391: ">" or "<".
void SortList(CommandCallBlock& ioBlock)
{
	// Only "<" sorts downwards. Any other parameter, or none, sorts upwards, and the registry
	// takes the opposite flag: ascending.
	const bool descending = IsOrderSignParam(ioBlock, 2);
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->SortList(GetParamLong(ioBlock, 1), !descending, GetCommandCollator(ioBlock));
}

// 288: a list by reference, or a choice list by name.
void ListToArray(CommandCallBlock& ioBlock)
{
	std::vector<VString> texts;
	std::vector<int32_t> references;
	const bool withReferences = IsParamGiven(ioBlock, 3);
	VString name;
	// The kind of parameter 1 chooses the source: a text names a choice list of the database,
	// anything else is read as a reference in the registry.
	if (GetParamStringIfText(ioBlock, 1, name))
		VTreeCommands::ChoiceListToArray(name, texts, withReferences ? &references : nullptr, GetListDatabase(ioBlock));
	else if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->ListToArray(GetParamLong(ioBlock, 1), texts, withReferences ? &references : nullptr);
	// The list has been read into locals by now. Only then are the method's arrays emptied, and
	// both are opened before either is filled, so a reference array that cannot be used stops the
	// command before texts are appended.
	std::unique_ptr<VDataSource_array_link> textArray = OpenArrayParam(ioBlock, 2, lkUnicodeTextArray);
	if (!textArray)
		return;
	std::unique_ptr<VDataSource_array_link> referenceArray;
	if (withReferences) {
		referenceArray = OpenArrayParam(ioBlock, 3, lkLongArray);
		if (!referenceArray)
			return;
	}
	// The references follow only when the texts were written, so a failed text array is not paired
	// with new references.
	if (WriteTextArray(ioBlock, *textArray, texts) && referenceArray)
		(void)WriteLongArray(ioBlock, *referenceArray, references);
}

// 287: a list by reference is cleared and filled; a choice list by name is filled and stored
// back.
void ArrayToList(CommandCallBlock& ioBlock)
{
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, true), false);
	if (!source)
		return;
	VDataSource_array_link textArray(source.Get());
	std::vector<VString> texts;
	for (int32_t i = 1, size = textArray.GetArraySize(); i <= size; ++i) {
		VString text;
		(void)textArray.GetElementString(i, text);
		// A text is added for each element, even when its reading failed. This keeps texts[i - 1]
		// in step with element i, and so with the reference at the same index.
		texts.push_back(text);
	}
	std::vector<int32_t> references;
	// References that cannot be read are ignored as a whole: the list is then filled from the
	// texts alone, as if parameter 3 were missing.
	const bool withReferences = IsParamGiven(ioBlock, 3) && ReadLongArrayParam(ioBlock, 3, references);
	VString name;
	if (GetParamStringIfText(ioBlock, 2, name)) {
		// Only this way reports a failure, with -1. Filling a list by reference gives no answer to
		// test.
		if (!VTreeCommands::ArrayToChoiceList(texts, name, withReferences ? &references : nullptr, GetListDatabase(ioBlock)))
			RaiseCommandError(-1, ioBlock);
	} else if (VTreeCommands* registry = GetRegistry(ioBlock)) {
		registry->ArrayToList(texts, GetParamLong(ioBlock, 2), withReferences ? &references : nullptr);
	}
}

// --- Choice lists

// 383: 0 for a name the store does not hold.
void LoadChoiceList(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, 1, name);
	// The look-up is a static call with the name and the database, so it works without a registry.
	SetResultLong(ioBlock, VTreeCommands::GetChoiceListReferenceByName(name, GetListDatabase(ioBlock)));
}

// 384
void SaveChoiceList(CommandCallBlock& ioBlock)
{
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VTreeCommands* registry = GetRegistry(ioBlock);
	// A missing registry or an unknown reference leaves this null. The command then ends without
	// saving and without an error; -1 is raised only when a list was found and the save failed.
	VRefPtr<VTree> list(registry ? registry->FindList(GetParamLong(ioBlock, 1)) : nullptr);
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	if (list && !VTreeCommands::SaveListByName(*list, name, GetListDatabase(ioBlock)))
		RaiseCommandError(-1, ioBlock);
}

// 957: numbers and names in ID order; the success flag says whether every append worked.
void ListChoiceLists(CommandCallBlock& ioBlock)
{
	std::unique_ptr<VDataSource_array_link> numbers = OpenArrayParam(ioBlock, 1, lkLongArray);
	// The names are opened only after the numbers succeeded, so at most one failure is reported.
	std::unique_ptr<VDataSource_array_link> names = numbers ? OpenArrayParam(ioBlock, 2, lkUnicodeTextArray) : nullptr;
	if (!numbers || !names) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool ok = true;
	// The loop's condition holds ok, so the first append that fails ends the walk. An entry
	// without information is skipped, and the iterator still moves on.
	for (VEnumIterator it(GetListDatabase(ioBlock)); ok && !it.AtEnd(); it.Next()) {
		VRefPtr<VEnumInfo> info = it.Current();
		if (!info)
			continue;
		// Number and name are appended in the same pass, so the same index in both arrays belongs
		// to the same choice list. The name is not tried when the number failed.
		ok = numbers->AppendNumber(info->GetID()) == 0 && names->AppendString(info->GetNameRef()) == 0;
	}
	// ok stands last on purpose of the short circuit: the flushes run even after a failed append,
	// so what was appended still reaches the arrays. In front it would skip both.
	ok = FlushArray(ioBlock, *numbers, lkLongArray) && FlushArray(ioBlock, *names, lkUnicodeTextArray) && ok;
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// --- Selection

// 379: the star answers references; the result is the first value.
void GetSelectedListItems(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	// As in FindInList, the star may take the place of the optional array or follow it.
	const bool byReference = IsStarParam(ioBlock, n) || IsStarParam(ioBlock, n + 1);
	std::vector<int32_t> selected;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->GetSelectedItems(param.fReference, param.fObjectName, selected, byReference, param.fForm);
	// The selection has been read before the array is emptied. A failure of the array leaves the
	// command without a result being set.
	if (IsParamGiven(ioBlock, n) && !IsStarParam(ioBlock, n)) {
		std::unique_ptr<VDataSource_array_link> array = OpenArrayParam(ioBlock, n, lkLongArray);
		if (!array || !WriteLongArray(ioBlock, *array, selected))
			return;
	}
	// With references 12 and 15 selected and the star given, the result is 12; with nothing
	// selected it is 0.
	SetResultLong(ioBlock, selected.empty() ? 0 : selected.front());
}

// 381: a position, then those of an array.
void SelectListItemsByPosition(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	std::vector<int32_t> positions;
	const int32_t position = GetParamLong(ioBlock, n);
	// A position of 0 or less adds nothing, which lets a method select by the array alone.
	// Position 3 with an array of 2 and 5 gives 3, 2, 5; position 0 gives 2, 5.
	if (position > 0)
		positions.push_back(position);
	std::vector<int32_t> more;
	if (IsParamGiven(ioBlock, n + 1) && ReadLongArrayParam(ioBlock, n + 1, more))
		positions.insert(positions.end(), more.begin(), more.end());
	// The call is made even when no position was collected, so the registry then receives an empty
	// selection.
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
			registry->SelectItemsByPosition(param.fReference, inObjectName, positions, param.fForm);
			return true;
		});
}

// 630: the references of the array, then the one given.
void SelectListItemsByReference(CommandCallBlock& ioBlock)
{
	std::vector<int32_t> references;
	if (IsParamGiven(ioBlock, 3))
		(void)ReadLongArrayParam(ioBlock, 3, references);
	// Added without a test, unlike the position in the command above: 0 and negative numbers are
	// handed on too. An array of 11 and 12 with 7 given makes 11, 12, 7.
	references.push_back(GetParamLong(ioBlock, 2));
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->SelectItemsByReference(GetParamLong(ioBlock, 1), references, GetRunningForm(ioBlock));
}

// --- Item and list properties

// 954
void GetListItemFont(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	ItemParam item = ReadItemParam(ioBlock, param.fNext);
	VTreeCommands* registry = GetRegistry(ioBlock);
	// An empty text without a registry. In the star form the first matching object answers.
	SetResultString(ioBlock, registry ? registry->GetItemFont(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm) : VString());
}

// 953: a font name, or a font number.
void SetListItemFont(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	VString name;
	// The kind of the parameter decides. With a text the number is 0 and the name is passed;
	// otherwise the name pointer is null and the number counts.
	const bool byName = GetParamStringIfText(ioBlock, n + 1, name);
	const int32_t number = byName ? 0 : GetParamLong(ioBlock, n + 1);
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
			registry->SetItemFont(param.fReference, inObjectName, item.fValue, item.fSelected, param.fForm, number, byName ? &name : nullptr);
			return true;
		});
}

// 951: an empty picture without icon.
void GetListItemIcon(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	// Stays empty unless the registry fills it, and is written in any case, so the method's
	// variable loses an older picture.
	VPicture picture;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->GetItemIcon(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, picture);
	(void)SetParamPicture(ioBlock, n + 1, picture);
}

// 950: the picture given, or the one of the variable a pointer designates; the lists' views
// draw it.
void SetListItemIcon(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	VPicture picture;
	const uint8_t kind = GetParamKind(ioBlock, n + 1);
	// A pointer is followed to the variable it designates, and the picture is taken from there.
	if (kind == lkPointer || kind == lkPointerRecord) {
		VDataSource* target = GetParamPointerTarget(ioBlock, n + 1);
		if (!target)
			return;
		const int32_t read = target->GetPicture(picture);
		// The target is a bare pointer that has to be released by hand. Doing so before the test
		// covers both ways out; the picture has already been read into the local.
		target->Release();
		if (read != kDsOK)
			return;
	} else if (!GetParamPicture(ioBlock, n + 1, picture)) {
		// Without a readable picture the command ends here, so the items keep the icons they have.
		return;
	}
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
			registry->SetItemIcon(param.fReference, inObjectName, item.fValue, item.fSelected, param.fForm, picture);
			return true;
		});
}

// 631
void GetListItemProperties(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	// These presets are the answer without a registry. The editable flag is written in any case,
	// the other three only to parameters that were given.
	bool editable = false;
	int32_t style = 0;
	int32_t icon = 0;
	int32_t color = 0;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->GetItemProperties(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, editable, style, icon, color);
	SetParamBoolean(ioBlock, n + 1, editable);
	if (IsParamGiven(ioBlock, n + 2))
		SetParamLong(ioBlock, n + 2, style);
	if (IsParamGiven(ioBlock, n + 3))
		SetParamLong(ioBlock, n + 3, icon);
	if (IsParamGiven(ioBlock, n + 4))
		SetParamLong(ioBlock, n + 4, color);
}

// 386
void SetListItemProperties(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	const bool editable = GetParamBoolean(ioBlock, n + 1);
	const int32_t style = GetParamLong(ioBlock, n + 2);
	const int32_t icon = GetParamLong(ioBlock, n + 3);
	// Kept optional rather than preset to 0, because 0 can be a colour given by the method.
	// Without the argument SetItemProperties receives no colour at all.
	std::optional<int32_t> color;
	if (IsParamGiven(ioBlock, n + 4))
		color = GetParamLong(ioBlock, n + 4);
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
			registry->SetItemProperties(param.fReference, inObjectName, item.fValue, item.fSelected, param.fForm, editable, style, icon, color);
			return true;
		});
}

// 632: appearance, expand icon, line height, then "double click does not expand", multiple
// selection and editable, all as longs.
void GetListProperties(CommandCallBlock& ioBlock)
{
	// Without a registry the six answers come from these presets: 2, 0, 0, 1, 0, 0. The fourth is
	// 1 because its flag is turned round below.
	int32_t appearance = 2;
	int32_t expandIcon = 0;
	int32_t lineHeight = 0;
	bool doubleClickExpands = false;
	bool multiple = false;
	bool editable = false;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->GetListProperties(GetParamLong(ioBlock, 1), appearance, expandIcon, lineHeight, doubleClickExpands, multiple, editable);
	// The fourth value says that a double click does not expand, while the registry answers
	// whether it does. That one is inverted, and the last two are passed on as 0 or 1.
	const int32_t values[6] = { appearance, expandIcon, lineHeight, doubleClickExpands ? 0 : 1, multiple ? 1 : 0, editable ? 1 : 0 };
	// Value i belongs to parameter i + 2: the appearance, at index 0, goes to parameter 2 and the
	// editable flag, at index 5, to parameter 7.
	for (int32_t i = 0; i < 6; ++i)
		if (IsParamGiven(ioBlock, i + 2))
			SetParamLong(ioBlock, i + 2, values[i]);
}

// 387: in the same order.
void SetListProperties(CommandCallBlock& ioBlock)
{
	// A property whose parameter is missing is handed on as no value, which differs from a 0 that
	// was given.
	auto optionalLong = [&](int32_t inNumber) { return IsParamGiven(ioBlock, inNumber) ? std::optional<int32_t>(GetParamLong(ioBlock, inNumber)) : std::nullopt; };
	// inWhenZero is the flag's value for a 0. Parameter 5 uses true: 0 gives true (a double click
	// expands) and 1 gives false. Parameters 6 and 7 use false: 0 gives false and 1, or any other
	// number, gives true.
	auto optionalFlag = [&](int32_t inNumber, bool inWhenZero) {
		return IsParamGiven(ioBlock, inNumber) ? std::optional<bool>((GetParamLong(ioBlock, inNumber) == 0) == inWhenZero) : std::nullopt;
	};
	const int32_t reference = GetParamLong(ioBlock, 1);
	// The appearance is not optional: it is read and passed on in every call.
	const int32_t appearance = GetParamLong(ioBlock, 2);
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->SetListProperties(reference, appearance, optionalLong(3), optionalLong(4), optionalFlag(5, true), optionalFlag(6, false), optionalFlag(7, false));
}

// --- Item parameters

// The stored name of a parameter; empty when the name may not be used.
VString ParameterName(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString name;
	(void)GetParamString(ioBlock, inNumber, name);
	// Cut before the comparisons and before use, so reading and storing a longer name end up at
	// the same 255 leading characters.
	if (name.GetLength() > 255)
		name.Truncate(255);
	// The language's name and the stored name differ for this one. GetListItemParameterArrays
	// turns it back, so the two places have to change together.
	if (name.EqualToStringRaw(VString("Qz_standard_action")))
		name = VString("Qz_standard_action_name");
	// Plain form contexts never allow it: only record-input contexts hold children elsewhere.
	if (name.EqualToStringRaw(VString("DistantChildrenID")))
		name.Clear();
	return name;
}

// 985: read as the variable's kind asks.
void GetListItemParameter(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	VString name = ParameterName(ioBlock, n + 1);
	VTreeCommands* registry = GetRegistry(ioBlock);
	// The item is resolved before anything is written. For a missing item or a refused name the
	// method's variable keeps its value instead of receiving 0 or an empty text.
	if (!registry || name.IsEmpty() || !registry->ResolveItem(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm))
		return;
	// The receiving variable chooses the reading. Real, the two integer kinds and boolean are
	// handled by name, and every other kind receives a text.
	const uint8_t kind = GetParamKind(ioBlock, n + 2);
	if (kind == lkReal) {
		SetParamReal(ioBlock, n + 2, registry->GetItemParameterReal(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, name));
	} else if (kind == lkLongInteger || kind == lkInteger) {
		SetParamLong(ioBlock, n + 2, registry->GetItemParameterLong(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, name));
	} else if (kind == lkBoolean) {
		// Booleans have no reading of their own: they are stored as longs, and any number other
		// than 0 is true.
		SetParamBoolean(ioBlock, n + 2, registry->GetItemParameterLong(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, name) != 0);
	} else {
		VString text;
		registry->GetItemParameterText(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, name, text);
		SetParamString(ioBlock, n + 2, text);
	}
}

// 986: stored as the value's kind is.
void SetListItemParameter(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	VString name = ParameterName(ioBlock, n + 1);
	VTreeCommands* registry = GetRegistry(ioBlock);
	if (!registry || name.IsEmpty())
		return;
	// The value is read once, before the walk, into the one local that suits its kind; the other
	// two stay empty or 0. Every matching object then receives the same value.
	const uint8_t kind = GetParamKind(ioBlock, n + 2);
	VString text;
	if (kind != lkReal && kind != lkLongInteger && kind != lkInteger && kind != lkBoolean)
		(void)GetParamString(ioBlock, n + 2, text);
	const double real = kind == lkReal ? GetParamReal(ioBlock, n + 2) : 0;
	// A boolean becomes 1 or 0, which GetListItemParameter turns back with its test against 0.
	const int32_t number = kind == lkLongInteger || kind == lkInteger ? GetParamLong(ioBlock, n + 2) : kind == lkBoolean ? (GetParamBoolean(ioBlock, n + 2) ? 1 : 0) : 0;
	(void)RunOnEveryListObject(ioBlock, param, false, [&](const VString& inObjectName) {
		if (kind == lkReal)
			registry->SetItemParameterReal(param.fReference, inObjectName, item.fValue, item.fSelected, param.fForm, name, real);
		else if (kind == lkLongInteger || kind == lkInteger || kind == lkBoolean)
			registry->SetItemParameterLong(param.fReference, inObjectName, item.fValue, item.fSelected, param.fForm, name, number);
		else
			registry->SetItemParameterText(param.fReference, inObjectName, item.fValue, item.fSelected, param.fForm, name, text);
		return true;
	});
}

// 1195: names as the language gives them.
void GetListItemParameterArrays(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	const int32_t n = param.fNext;
	ItemParam item = ReadItemParam(ioBlock, n);
	const bool withValues = IsParamGiven(ioBlock, n + 2);
	std::vector<VString> names;
	std::vector<VString> values;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		registry->GetItemParameterNames(param.fReference, param.fObjectName, item.fValue, item.fSelected, param.fForm, names, withValues ? &values : nullptr);
	// Turns the stored name back into the one ParameterName accepts, so a name from the array can
	// be used with the two commands above.
	for (VString& name : names)
		if (name.EqualToStringRaw(VString("Qz_standard_action_name")))
			name = VString("Qz_standard_action");
	// Names and values are in locals before the arrays are emptied. Both arrays are opened before
	// the first is filled, and values are written only after the names were.
	std::unique_ptr<VDataSource_array_link> nameArray = OpenArrayParam(ioBlock, n + 1, lkUnicodeTextArray);
	if (!nameArray)
		return;
	std::unique_ptr<VDataSource_array_link> valueArray;
	if (withValues) {
		valueArray = OpenArrayParam(ioBlock, n + 2, lkUnicodeTextArray);
		if (!valueArray)
			return;
	}
	if (WriteTextArray(ioBlock, *nameArray, names) && valueArray)
		(void)WriteTextArray(ioBlock, *valueArray, values);
}

// --- BLOBs

// 556: 'TREE', 1, n and the list's older bag description; an unknown list writes no bytes.
void SaveListToBlob(CommandCallBlock& ioBlock)
{
	int32_t reference = GetParamLong(ioBlock, 1);
	std::vector<uint8_t> image;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)registry->AppendListToBlob(image, reference);
	// The length is handed on as a signed 32-bit number, whose largest value is 2147483647. A
	// longer image would not fit, so it is dropped and no bytes are written.
	if (image.size() > 0x7FFFFFFF)
		image.clear();
	WriteBytesToBlobParam(ioBlock, image.data(), int32_t(image.size()));
}

// 557: the list at the offset of variable 2 (0 when absent), which then passes it.
void LoadListFromBlob(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	{
		// The block ends the life of the link to the BLOB before the result and the success flag
		// are set.
		VDataSource_blob_link link(ioBlock, 1);
		// The BLOB is fetched only after the parameter passed its check; otherwise the null skips
		// the loading and the reference stays 0.
		MemHandle blob = CheckBlobParam(link, false) ? link.GetBlobChecked() : nullptr;
		int32_t offset = IsParamGiven(ioBlock, 2) ? GetParamLong(ioBlock, 2) : 0;
		VTreeCommands* registry = GetRegistry(ioBlock);
		if (blob && registry) {
			registry->LoadListFromBlob(*blob, size_t(GetMemHandleSize(blob)), reference, offset, GetListDatabase(ioBlock));
			// The offset is written back only after a list was loaded. A failed load leaves the
			// method's variable where it was, so the same place can be read again.
			if (reference != 0 && IsParamGiven(ioBlock, 2))
				SetParamLong(ioBlock, 2, offset);
		}
	}
	SetResultLong(ioBlock, reference);
	SetSuccessFlag(ioBlock, reference != 0 ? 1 : 0);
}

// The lists the commands name by form object, and the bag values they show.
void InstallListServices(VLegacyLanguage&)
{
	// Static because the slots keep the address: the objects have to outlive this call. A slot
	// that is already filled is left alone, so calling this again, or after another installer,
	// replaces nothing.
	static VFormListObjects sListObjects;
	if (!ListObjectFinderSlot().IsInstalled())
		ListObjectFinderSlot().Install(&sListObjects);
	static VLanguageBagValueFormatter sBagValues;
	if (!BagValueFormatterSlot().IsInstalled())
		BagValueFormatterSlot().Install(&sBagValues);
}

} // namespace

// Lists belong to the main task: none of these runs in a preemptive process.
const CommandRow kListRows[] = {
	{ 287, &ArrayToList, 0 },
	{ 288, &ListToArray, 0 },
	{ 375, &NewList, 0 },
	{ 376, &AppendListItem, 0 },
	{ 377, &ClearList, 0 },
	{ 378, &GetListItem, 0 },
	{ 379, &GetSelectedListItems, kCommandSideEffectFree },
	{ 380, &CountListItems, kCommandSideEffectFree },
	{ 381, &SelectListItemsByPosition, 0 },
	{ 382, &AcceptListReference, 0 },
	{ 383, &LoadChoiceList, 0 },
	{ 384, &SaveChoiceList, 0 },
	{ 385, &SetListItem, 0 },
	{ 386, &SetListItemProperties, 0 },
	{ 387, &SetListProperties, 0 },
	{ 391, &SortList, 0 },
	{ 556, &SaveListToBlob, 0 },
	{ 557, &LoadListFromBlob, 0 },
	{ 621, &IsListReference, kCommandSideEffectFree },
	{ 624, &DeleteListItem, 0 },
	{ 625, &InsertListItem, 0 },
	{ 626, &CopyList, 0 },
	{ 629, &GetListItemPosition, kCommandSideEffectFree },
	{ 630, &SelectListItemsByReference, 0 },
	{ 631, &GetListItemProperties, 0 },
	{ 632, &GetListProperties, 0 },
	{ 633, &GetListItemParent, kCommandSideEffectFree },
	{ 950, &SetListItemIcon, 0 },
	{ 951, &GetListItemIcon, 0 },
	{ 952, &FindInList, 0 },
	{ 953, &SetListItemFont, 0 },
	{ 954, &GetListItemFont, 0 },
	{ 957, &ListChoiceLists, 0 },
	{ 985, &GetListItemParameter, 0 },
	{ 986, &SetListItemParameter, 0 },
	{ 1195, &GetListItemParameterArrays, 0 },
};

// The installer is registered along with the rows. Without it the commands would rely on something
// else filling the slots for lists named by form object and for bag values that are no texts.
QZ_REGISTER_COMMAND_ROWS_WITH(ListCommands, kListRows, &InstallListServices);

