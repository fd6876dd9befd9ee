// The commands on the hierarchy of the form's array list boxes: turning the hierarchical
// display on and off with its level arrays, expanding and collapsing break rows (run by the
// list box's refresh pass, after the method), and marking break rows selected.

#include "forms/commands/ListBoxParams.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"

#include <vector>

using namespace ulmo;

namespace {

bool IsHierarchical(const VFormGrid& inGrid) { return inGrid.GetGridView() && inGrid.GetGridView()->IsHierarchical(); }

// Whether the list box shows a hierarchy; an array given receives pointers to its levels.
void ListBoxHierarchyGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t flag = designation.fNext;
	VRefPtr<VDataSource> source;
	std::unique_ptr<VDataSource_array_link> pointers;
	if (flag + 1 <= ioBlock.count) {
		source.Adopt(GetParamDataSource(ioBlock, flag + 1, false));
		if (source) {
			pointers = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
			if (!pointers->ResizeChecked(0, lkPointerArray)) {
				SetParamBoolean(ioBlock, flag, false);
				SetSuccessFlag(ioBlock, 0);
				return;
			}
		}
	}
	std::vector<VDataSource*> levels;
	const bool on = designation.First(false, [&](VFormGrid& inGrid, const VFormObjectRef&) { return inGrid.GetHierarchy(pointers ? &levels : nullptr); });
	SetParamBoolean(ioBlock, flag, on);
	if (pointers) {
		for (VDataSource* level : levels) {
			VRefPtr<VQzPointer> pointer(level ? level->MakePointer() : nullptr, false);
			(void)pointers->AppendPointer(pointer.Get());
		}
		(void)pointers->Flush();
	}
	SetSuccessFlag(ioBlock, 1);
}

// The hierarchical display on or off; a pointer array gives its level arrays.
void ListBoxHierarchySet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const bool on = GetParamBoolean(ioBlock, designation.fNext);
	std::vector<VRefPtr<VDataSource>> held;
	std::vector<VDataSource*> levels;
	bool withLevels = false;
	if (designation.fNext + 1 <= ioBlock.count) {
		VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, designation.fNext + 1, true), false);
		if (source) {
			VDataSource_array_link pointers(source.Get(), &ioBlock);
			if (!pointers.CheckElementKind(lkPointer)) {
				SetSuccessFlag(ioBlock, 0);
				return;
			}
			withLevels = true;
			for (int32_t i = 1; i <= pointers.GetArraySize(); ++i) {
				VQzPointer* pointer = nullptr;
				(void)pointers.GetElementPointer(i, &pointer);
				VRefPtr<VQzPointer> owned(pointer, false);
				VRefPtr<VDataSource> level(owned ? MakeDataSourceFromPointer(ioBlock, owned.Get()) : nullptr, false);
				if (level) {
					levels.push_back(level.Get());
					held.push_back(level);
				}
			}
		}
	}
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		ioGrid.SetHierarchy(on, withLevels ? &levels : nullptr, &inRef);
		return true;
	});
	SetSuccessFlag(ioBlock, 1);
}

// Expands (1101) or collapses (1100) break rows once the method has run: RECURSIVE, then
// MODE 0 the top groups, 1 the break rows marked selected, 2 the group of ROW at LEVEL, 3
// every group of LEVEL.
void ExpandOrCollapse(CommandCallBlock& ioBlock, bool inCollapse)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	int32_t next = designation.fNext;
	const bool recursive = next <= ioBlock.count ? GetParamBoolean(ioBlock, next) : true;
	const int32_t mode = next + 1 <= ioBlock.count ? GetParamLong(ioBlock, next + 1) : 0;
	next += 2;
	int32_t row = 1, level = 1;
	if (mode == 2 || mode == 3) {
		const int32_t wanted = mode == 2 ? 2 : 1;
		if (ioBlock.count < next + wanted - 1) {
			(void)RaiseCommandError(kErrorNumberExpected, ioBlock);
			return;
		}
		if (mode == 2) {
			row = GetParamLong(ioBlock, next);
			level = GetParamLong(ioBlock, next + 1);
		} else {
			level = GetParamLong(ioBlock, next);
		}
	}
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef&) {
		if (IsHierarchical(ioGrid))
			(void)ioGrid.QueueExpandCollapse(inCollapse, recursive, mode, row, level);
		return true;
	});
	SetSuccessFlag(ioBlock, 1);
}

void ListBoxExpand(CommandCallBlock& ioBlock) { ExpandOrCollapse(ioBlock, false); }
void ListBoxCollapse(CommandCallBlock& ioBlock) { ExpandOrCollapse(ioBlock, true); }

// The break row of ROW's group at LEVEL marked selected (ACTION 1 adds, 2 removes the mark,
// 0 clears every row's selection and every mark first).
void ListBoxBreakRowSelect(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	const int32_t level = GetParamLong(ioBlock, designation.fNext + 1);
	const int32_t action = designation.fNext + 2 <= ioBlock.count ? GetParamLong(ioBlock, designation.fNext + 2) : 0;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		if (IsHierarchical(ioGrid))
			(void)ioGrid.SelectBreakRow(row, level, action, &inRef);
		return true;
	});
	SetSuccessFlag(ioBlock, 1);
}

} // namespace

const CommandRow kListBoxHierarchyRows[] = {
	{ 1098, &ListBoxHierarchySet, 0 },
	{ 1099, &ListBoxHierarchyGet, 0 },
	{ 1100, &ListBoxCollapse, 0 },
	{ 1101, &ListBoxExpand, 0 },
	{ 1117, &ListBoxBreakRowSelect, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ListBoxHierarchyCommands, kListBoxHierarchyRows);
