// Object and collection commands: making objects and collections from their values, and the
// null value.

#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/values/LanguageConversions.h"
#include "language/values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

using namespace ulmo;

namespace {

uint32_t JSONOptions(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	return context ? GetJSONConversionOptions(context->GetDataSourceModeFlags()) : 0;
}

// Every parameter, in order, becomes an element.
void CollectionCreate(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> array(new VJSONArray, false);
	for (int32_t n = 0; n < ioBlock.count; ++n) {
		VJSONValue value;
		LanguageValueToJSON(*ioBlock.params[n], value, JSONOptions(ioBlock));
		array->Push(std::move(value));
	}
	ClearLanguageValue(*ioBlock.result);
	ioBlock.result->fKind = lkCollection;
	SetCellReference(*ioBlock.result, RetainRefCountable(array.Get()));
}

// Parameters in pairs: a property name, then its value.
void ObjectCreate(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	for (int32_t n = 0; n + 1 < ioBlock.count; n += 2) {
		VString name;
		LanguageValueToString(*ioBlock.params[n], name);
		VJSONValue value;
		LanguageValueToJSON(*ioBlock.params[n + 1], value, JSONOptions(ioBlock));
		object->SetProperty(name, std::move(value));
	}
	ClearLanguageValue(*ioBlock.result);
	ioBlock.result->fKind = lkObject;
	SetCellReference(*ioBlock.result, RetainRefCountable(object.Get()));
}

void ValueNull(CommandCallBlock& ioBlock)
{
	ClearLanguageValue(*ioBlock.result);
	ioBlock.result->fKind = lkNull;
}

}	// namespace

void RegisterObjectCommands(VLegacyLanguage& ioCatalog)
{
	// These bodies cover what methods need of objects and collections so far; the full
	// commands (options, shared objects, errors) come with the object theme.
	static const CommandBodyRow kRows[] = {
		{ 1471, &ObjectCreate, 0 },
		{ 1472, &CollectionCreate, 0 },
		{ 1517, &ValueNull, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
