// The entry order of the current form's pages as object names: 1469 reads it (one page or,
// with the star, every page), 1468 sets a page's.

#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VTabOrderManager.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/ParameterGetters.h"
#include "values/LanguageArray.h"

#include <vector>

using namespace ulmo;

namespace {

// The pages the command names: the current one with the array alone, else the page of
// parameter 2, or every page for the star when inStarAllowed; none for any other count.
std::vector<int32_t> EntryOrderPages(CommandCallBlock& ioBlock, const VFormContext& inForm, bool inStarAllowed)
{
	if (ioBlock.count == 1)
		return { inForm.GetCurrentPage() };
	if (ioBlock.count != 2)
		return {};
	if (IsStarParam(ioBlock, 2)) {
		if (!inStarAllowed)
			return {};
		std::vector<int32_t> pages;
		for (int32_t page = 1; page <= inForm.GetPageCount(); ++page)
			pages.push_back(page);
		return pages;
	}
	return { GetParamLong(ioBlock, 2) };
}

// 1469: the array is emptied, then takes the names of the pages' objects in entry order.
void FormEntryOrderGet(CommandCallBlock& ioBlock)
{
	VFormContext* form = GetCommandFormContext(ioBlock);
	StLanguageValue array;
	int32_t err = MakeLanguageArrayValue(array.Get(), lkUnicodeTextArray, 0, 0);
	if (form) {
		std::vector<VString> names;
		for (int32_t page : EntryOrderPages(ioBlock, *form, true)) {
			form->GetTabOrderManager().GetOrderNames(names, page);
			for (size_t index = 0; err == kLvOK && index < names.size(); ++index)
				err = AppendStringToTextArray(array.Get(), names[index]);
		}
	}
	VDataSource* source = GetParamDataSource(ioBlock, 1, false);
	if (err == kLvOK)
		err = source ? source->SetValue(array.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver)) : kDsNotWritable;
	if (source)
		source->Release();
	(void)ReportDataSourceError(ioBlock.frame, err, lkUnicodeTextArray);
}

// 1468: the array's names become the page's entry order.
void FormEntryOrderSet(CommandCallBlock& ioBlock)
{
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form)
		return;
	const std::vector<int32_t> pages = EntryOrderPages(ioBlock, *form, false);
	if (pages.empty())
		return;
	StParamValue value(ioBlock, 1);
	if (value.GetReadResult() != 0) {
		(void)ReportDataSourceError(ioBlock.frame, value.GetReadResult(), lkUnicodeTextArray);
		return;
	}
	std::vector<VString> names;
	const int32_t count = GetLanguageArraySize(value.Get());
	for (int32_t index = 1; index <= count; ++index) {
		VString name;
		if (GetTextArrayElement(value.Get(), index, name) == kLvOK)
			names.push_back(name);
	}
	form->GetTabOrderManager().SetOrder(names, pages.front());
}

} // namespace

const CommandRow kFormEntryOrderRows[] = {
	{ 1468, &FormEntryOrderSet, 0 },
	{ 1469, &FormEntryOrderGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormEntryOrderCommands, kFormEntryOrderRows);
