#pragma once

// The lists a list box cell offers: a choice list (proposed, the cell stays free), a required
// list (only its values may be entered) and a units list (the units a numeric cell cycles
// through). A list is a choice list number of the database, a hierarchical list known by its
// reference, or the provider's own values (the choice, required or units list by the values
// mode); the choice and required lists may also come from a function. A list held by
// reference keeps one retain of its own for as long as it is set.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VValueBag;
}
class VGridFormat;
class VGridView;
class VTree;

// A list function: it fills outList with a list of texts; outHandedOver tells whether that
// list becomes the caller's (else it stays the function's and the caller copies it).
using GridListFunction = void (*)(void* inArgument, std::vector<ulmo::VString>*& outList, bool& outHandedOver);

class VGridListDataProvider {
public:
	static constexpr const char* kElementName = "list_data_provider";
	// Save modes: the chosen value itself, or its reference.
	static constexpr int32_t kSaveValue = 1;
	static constexpr int32_t kSaveReference = 2;
	// What the values are: the choice list, the required list, the units list.
	static constexpr int32_t kValuesChoice = 0;
	static constexpr int32_t kValuesRequired = 1;
	static constexpr int32_t kValuesUnits = 2;

	VGridListDataProvider();
	// The lists (their retains taken again), values, functions, modes and flags.
	VGridListDataProvider(const VGridListDataProvider& inOther);
	~VGridListDataProvider();
	VGridListDataProvider& operator=(const VGridListDataProvider&) = delete;

	bool HasChoiceList() const;
	bool HasRequiredList() const;
	bool HasUnitsList() const;
	bool HasAnyList() const;
	int32_t GetChoiceListReference() const { return fChoice.fReference; }
	int32_t GetRequiredListReference() const { return fRequired.fReference; }
	int32_t GetUnitsListReference() const { return fUnits.fReference; }
	int16_t GetChoiceListNumber() const { return fChoice.fNumber; }
	int16_t GetRequiredListNumber() const { return fRequired.fNumber; }
	int16_t GetUnitsListNumber() const { return fUnits.fNumber; }
	int32_t GetSaveMode() const { return fSaveMode; }
	bool GetAutoInsert() const { return fAutoInsert; }
	bool GetAllowDeletion() const { return fAllowDeletion; }
	int32_t GetValuesMode() const { return fValuesMode; }
	void SetListMode(int32_t inMode) { fValuesMode = inMode; }
	// The hierarchical list a reference holds (borrowed); null when none.
	VTree* GetChoiceListTree() const { return fChoice.fTree.Get(); }
	VTree* GetRequiredListTree() const { return fRequired.fTree.Get(); }
	VTree* GetUnitsListTree() const { return fUnits.fTree.Get(); }

	// --- Values
	void AddValue(const ulmo::VString& inText) { fValues.push_back(inText); }
	void ClearValues() { fValues.clear(); }
	const std::vector<ulmo::VString>& GetValues() const { return fValues; }
	void CopyValues(std::vector<ulmo::VString>& outList) const { outList = fValues; }
	// The values joined by carriage returns.
	void GetValuesAsText(ulmo::VString& outText) const;

	// --- Setters. Setting a list of one kind clears what that kind held before. The grid
	// view's database holds the choice lists and the hierarchical lists.
	// A choice list number, with the reference of the database's list of that number.
	void SetChoiceListNumber(const VGridView* inView, int16_t inNumber);
	void SetRequiredListNumber(const VGridView* inView, int16_t inNumber);
	void SetUnitsListNumber(const VGridView* inView, int16_t inNumber);
	// A list reference: stored (the list retained) only when it finds a list.
	void SetChoiceListReference(const VGridView* inView, int32_t inReference);
	void SetRequiredListReference(const VGridView* inView, int32_t inReference);
	void SetUnitsListReference(const VGridView* inView, int32_t inReference);
	// A list given itself (a form description's own list, which the database may not number):
	// retained, its reference the one its registry gives (0 without one).
	void SetChoiceListTree(VTree* inList);
	void SetRequiredListTree(VTree* inList);
	void SetUnitsListTree(VTree* inList);
	void SetChoiceListFunction(const VGridView* inView, GridListFunction inFunction);
	void SetRequiredListFunction(const VGridView* inView, GridListFunction inFunction);
	void SetSaveMode(int32_t inMode) { fSaveMode = inMode; }
	void SetAutoInsert(bool inSet) { fAutoInsert = inSet; }
	void SetAllowDeletion(bool inSet) { fAllowDeletion = inSet; }
	// The number becomes -1 and the function none; a held list gives back its retain.
	void ClearChoiceList(const VGridView* inView);
	void ClearRequiredList(const VGridView* inView);
	void ClearUnitsList(const VGridView* inView);
	void ClearLists(const VGridView* inView);
	// The three numbers and the three lists of another provider.
	void CopySettings(const VGridListDataProvider& inOther);
	// A list with a number but no reference takes the database's list of that number.
	void ResolveListNumbers(const VGridView* inView);

	// A form description numbers its own lists from 1 in "choice_list_ref" and
	// "required_list_ref": such a number becomes a copy of that list (the list box's own, so
	// that what it inserts stays its own). A number past the lists is dropped.
	void ResolveDescriptionLists(const std::vector<ulmo::VRefPtr<VTree>>& inLists);

	// --- Reading
	// Null without a function; else the function's list (a copy when it stays the function's).
	std::vector<ulmo::VString>* CallChoiceListFunction(void* inArgument) const;
	std::vector<ulmo::VString>* CallRequiredListFunction(void* inArgument) const;
	// The text at a 1-based position of the list a cell shows (required first); false outside
	// it. A function is asked only with an argument.
	bool GetListItemText(int32_t inPosition, ulmo::VString& outText, const VGridView* inView, void* inArgument) const;
	// The items of the list a cell shows, localized and formatted for the cell; a real
	// column's texts written back as reals. Nothing (outList left alone) without a list.
	void GetListItems(const VGridView* inView, const VGridFormat* inFormat, int32_t inValueType, void* inArgument, std::vector<ulmo::VString>& outList) const;
	// The units as GetListItems gives its items; nothing without units.
	void GetUnitsItems(const VGridView* inView, const VGridFormat* inFormat, std::vector<ulmo::VString>& outList) const;
	// The 1-based position of an item of the shown list's held list whose reference is
	// given, depth first through its sublists (its text in outText); 0 when none.
	int32_t FindItemByReference(int32_t inReference, ulmo::VString& outText) const;
	// The reference of the held list's item at a 1-based position (top level); 0 when none.
	int32_t GetItemReference(int32_t inPosition) const;
	// The list a cell shows when it is a held one (required first); null otherwise.
	VTree* GetShownListTree() const;
	// Automatic insertion: the text is added to the shown choice list (its held list or the
	// values) unless an item bears it already. Whether it was added.
	bool InsertChoice(const ulmo::VString& inText);

	// --- Bags
	// The settings, the references (read only, 0 ignored) and the values appended.
	void LoadFromBag(const ulmo::VValueBag& inBag);
	// The five settings, an attribute equal to its default left out, and the values.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	void LoadSettingsFromBag(const ulmo::VValueBag& inBag);
	void LoadValuesFromBag(const ulmo::VValueBag& inBag);

private:
	struct List {
		int32_t fReference = 0;
		ulmo::VRefPtr<VTree> fTree; // the one retain the provider holds
		int16_t fNumber = -1;
		GridListFunction fFunction = nullptr;
	};
	void SetNumber(List& ioList, const VGridView* inView, int16_t inNumber);
	// The database's list of the list's number held, with its reference.
	static void HoldNumberedList(List& ioList, const VGridView* inView);
	void SetReference(List& ioList, const VGridView* inView, int32_t inReference);
	void SetTree(List& ioList, VTree* inList);
	void SetFunction(List& ioList, const VGridView* inView, GridListFunction inFunction);
	static void Clear(List& ioList);
	// The required list when it is set, else the choice list; null with neither. Values count
	// for the list their mode names.
	const List* GetShownList(bool& outValues) const;

	List fChoice;
	List fRequired;
	List fUnits;
	std::vector<ulmo::VString> fValues;
	int32_t fSaveMode = kSaveValue;
	bool fAutoInsert = false;
	bool fAllowDeletion = false;
	int32_t fValuesMode = kValuesChoice;
};
