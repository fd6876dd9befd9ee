// 898: the current form's objects as arrays of names, pointers to what they show and pages.

#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "values/VQzPointer.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// The options word: 6 by default and with the names alone, 5 for a star last, else a last
// number of 1 to 7 (any other number 6). 1 without 2 walks the current page; 4 takes the
// objects carrying the origin mark, and the others too unless the options are exactly 4.
int32_t FormObjectsOptions(CommandCallBlock& ioBlock)
{
	if (ioBlock.count <= 1)
		return 6;
	if (IsStarParam(ioBlock, ioBlock.count))
		return 5;
	if (ioBlock.count < 4)
		return 6;
	const int32_t options = GetParamLong(ioBlock, 4);
	return options >= 1 && options <= 7 ? options : 6;
}

// The array parameter emptied as an array of the kind; null when the parameter is not there
// or cannot hold it (the failure reported).
std::unique_ptr<VDataSource_array_link> EmptiedArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inKind)
{
	if (inNumber > ioBlock.count || IsStarParam(ioBlock, inNumber))
		return nullptr;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source)
		return nullptr;
	auto array = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
	return ResizeArrayChecked(*array, &ioBlock, 0, inKind) ? std::move(array) : nullptr;
}

void FormObjectsGet(CommandCallBlock& ioBlock)
{
	VFormContext* form = GetCommandFormContext(ioBlock);
	const int32_t options = FormObjectsOptions(ioBlock);
	std::unique_ptr<VDataSource_array_link> names = EmptiedArrayParam(ioBlock, 1, lkUnicodeTextArray);
	std::unique_ptr<VDataSource_array_link> pointers = EmptiedArrayParam(ioBlock, 2, lkPointerArray);
	std::unique_ptr<VDataSource_array_link> pages = EmptiedArrayParam(ioBlock, 3, lkLongArray);
	if (!form || !names || HasPendingLanguageError(ioBlock)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// No description carries the origin mark here: only the options of exactly 4 leave out
	// every object.
	const bool takeUnmarked = options != 4;
	const bool currentPage = (options & 1) != 0 && (options & 2) == 0;
	for (VFormObject* object : currentPage ? form->GetCurrentObjects() : form->GetAllObjects()) {
		if (!takeUnmarked)
			continue;
		(void)names->AppendString(object->GetName());
		if (pointers) {
			VRefPtr<VQzPointer> pointer(object->GetVariablePointer(), false);
			(void)pointers->AppendPointer(pointer.Get());
		}
		if (pages)
			(void)pages->AppendNumber(object->GetPage());
	}
	bool written = names->Flush() == 0;
	if (pointers)
		written = pointers->Flush() == 0 && written;
	if (pages)
		written = pages->Flush() == 0 && written;
	SetSuccessFlag(ioBlock, written ? 1 : 0);
}

} // namespace

const CommandRow kObjectListRows[] = {
	{ 898, &FormObjectsGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ObjectListCommands, kObjectListRows);
