// The commands that read and write a list box's or a column's property by number.

#include "forms/commands/ListBoxParams.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/model/VGridModel.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"

#include <algorithm>
#include <array>
#include <memory>

using namespace ulmo;

namespace {

// The properties whose value is a text.
constexpr std::array<int32_t, 7> kTextProperties = { kGridPropInputForm, kGridPropBackColorExpression, kGridPropFontColorExpression, kGridPropFontStyleExpression,
	kGridPropHighlightSet, kGridPropSelectionName, kGridPropMetaInfoExpression };

bool IsTextProperty(int32_t inNumber) { return std::find(kTextProperties.begin(), kTextProperties.end(), inNumber) != kTextProperties.end(); }

// The property of the list box or of the designated column; without a list box an empty text
// for the text properties, -1 for the others.
void ListBoxPropertyGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t number = GetParamLong(ioBlock, designation.fNext);
	if (HasPendingLanguageError(ioBlock))
		return;
	VGridPropertiesList::Value value;
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		value = inGrid.GetModel().GetPropertiesList().GetProperty(number, &inRef);
		return 0;
	});
	if (!value) {
		if (IsTextProperty(number))
			SetResultString(ioBlock, VString());
		else
			SetResultLong(ioBlock, -1);
		return;
	}
	if (const auto* text = dynamic_cast<const VString*>(value.get()))
		SetResultString(ioBlock, *text);
	else
		SetResultLong(ioBlock, value->GetLong());
}

// A text parameter is given as a text, anything else as a long.
void ListBoxPropertySet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t number = GetParamLong(ioBlock, designation.fNext);
	std::unique_ptr<VValueSingle> value;
	if (IsTextKind(GetParamKind(ioBlock, designation.fNext + 1))) {
		auto text = std::make_unique<VString>();
		(void)GetParamString(ioBlock, designation.fNext + 1, *text);
		value = std::move(text);
	} else {
		value = std::make_unique<VLong>(GetParamLong(ioBlock, designation.fNext + 1));
	}
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)designation.First(0, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { return ioGrid.GetModel().GetPropertiesList().SetProperty(number, &inRef, *value); });
}

} // namespace

const CommandRow kListBoxPropertyRows[] = {
	{ 917, &ListBoxPropertyGet, 0 },
	{ 1440, &ListBoxPropertySet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ListBoxPropertyCommands, kListBoxPropertyRows);
