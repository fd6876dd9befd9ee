// The commands that read and change the lists an object's entry takes (its choice list, the
// required and the excluded list, by name or by list reference), the keyboard language of
// text inputs and the mode progress indicators show.

#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "language/commands/BlobParameters.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"

#include "platform/base/VIntlMgr.h"

using namespace ulmo;

namespace {

bool IsNumericKind(uint8_t inKind) { return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64; }

// --- Lists: selector 0 the choice list, 1 the required list, 2 the excluded list.

// The name of the database's list of the number; empty for -1 and for a number no list has.
VString ListName(VQzDatabase* inDatabase, int32_t inID)
{
	VEnumManager* manager = inDatabase && inID != -1 ? inDatabase->GetChoiceListManager() : nullptr;
	VRefPtr<VEnumInfo> info = manager ? manager->RetainListInfo(inID) : VRefPtr<VEnumInfo>();
	return info ? info->GetNameRef() : VString();
}

void ObjectListNameGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	int32_t selector = 0;
	(void)GetOptionalParamLong(ioBlock, next, selector);
	if (!first.fObject) {
		SetResultString(ioBlock, VString());
		return;
	}
	const int32_t id = first.fListBox ? first.fListBox->GetEntryListID(selector, *first.fReference) : first.fObject->GetEntryListID(selector);
	SetResultString(ioBlock, ListName(first.fObject->GetDatabase(), id));
}

// The selector only when the parameter after the designation is a number; the empty name
// removes the list, a name no list has gives list 0.
void ObjectListNameSet(CommandCallBlock& ioBlock)
{
	int32_t next = GetParamAfterDesignation(ioBlock);
	int32_t selector = 0;
	if (IsNumericKind(GetParamKind(ioBlock, next)))
		selector = GetParamLong(ioBlock, next++);
	VString name;
	(void)GetParamString(ioBlock, next, name);
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form || selector < 0 || selector > 2)
		return;
	int32_t id = -1;
	if (!name.IsEmpty()) {
		VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
		VEnumManager* manager = database ? database->GetChoiceListManager() : nullptr;
		if (!manager || !manager->FindListByName(name, &id))
			id = 0;
	}
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEntryListID(selector, id); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetEntryListID(selector, id, inRef); });
}

void ObjectListReferenceGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	int32_t selector = 0;
	(void)GetOptionalParamLong(ioBlock, next, selector);
	SetResultLong(ioBlock, first.fListBox ? first.fListBox->GetEntryListReference(selector, *first.fReference) : first.fObject ? first.fObject->GetEntryListReference(selector) : 0);
}

// The selector only when exactly two parameters follow the designation; else the first of
// them is the choice list's reference.
void ObjectListReferenceSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	const bool withSelector = ioBlock.count - next + 1 == 2;
	const int32_t selector = withSelector ? GetParamLong(ioBlock, next) : 0;
	const int32_t reference = GetParamLong(ioBlock, withSelector ? next + 1 : next);
	if (selector < 0 || selector > 2)
		return;
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEntryListReference(selector, reference); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetEntryListReference(selector, reference, inRef); });
}

// --- Keyboard language of text inputs: a language tag ("fr-CA"), kept as a dialect code.
// The platform has no per-input keyboard layout to switch to: the input keeps the dialect, its
// editor carries it and its description shows it.

void ObjectKeyboardLayoutGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const auto* text = dynamic_cast<const VFormObject_TextEdit*>(GetFirstDesignatedObject(ioBlock, next));
	VString tag;
	if (const int32_t dialect = text ? text->GetKeyboardDialect() : -2; dialect == -2 || !VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(DialectCode(dialect), tag, u'-'))
		tag.Clear();
	SetResultString(ioBlock, tag);
}

// The empty tag leaves no language; a tag no dialect has changes nothing.
void ObjectKeyboardLayoutSet(CommandCallBlock& ioBlock)
{
	VString tag;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), tag);
	if (!GetCommandEntryContext(ioBlock))
		return;
	DialectCode dialect = DialectCode(-2);
	if (!tag.IsEmpty() && !VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(tag, dialect))
		return;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (auto* text = dynamic_cast<VFormObject_TextEdit*>(&ioObject))
			text->SetKeyboardDialect(int32_t(dialect));
	});
}

// --- Progress indicators: 1 a bar, 2 a sweeping bar, 3 an asynchronous spinner.

void ObjectIndicatorTypeGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultLong(ioBlock, object ? object->GetIndicatorMode() : 0);
}

void ObjectIndicatorTypeSet(CommandCallBlock& ioBlock)
{
	const sLONG mode = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetIndicatorMode(mode); });
}

} // namespace

const CommandRow kFormObjectListRows[] = {
	{ 237, &ObjectListNameSet, 0 },
	{ 1072, &ObjectListNameGet, 0 },
	{ 1179, &ObjectKeyboardLayoutSet, 0 },
	{ 1180, &ObjectKeyboardLayoutGet, 0 },
	{ 1246, &ObjectIndicatorTypeSet, 0 },
	{ 1247, &ObjectIndicatorTypeGet, 0 },
	{ 1266, &ObjectListReferenceSet, 0 },
	{ 1267, &ObjectListReferenceGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormObjectListCommands, kFormObjectListRows);
