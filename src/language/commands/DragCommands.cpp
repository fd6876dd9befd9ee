// The drag commands a form's methods read a drag and drop with, during "onDragOver" and
// "onDrop": the drag's source (607) and the drop position (608).

#include "forms/context/VFormContext.h"
#include "forms/datasources/VDataSource.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/CommandBodies.h"
#include "language/objects/VQzPointer.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

using namespace ulmo;

namespace {

// The drag context, only while the method runs for a drag over or a drop.
VDragContext* DropEventDragContext(CommandCallBlock& ioBlock)
{
	const int32_t event = GetCurrentFormEvent(GetCommandContext(ioBlock));
	return event == kFormEventDragOver || event == kFormEventDrop ? VDragContext::GetCurrent() : nullptr;
}

void DragSourceGet(CommandCallBlock& ioBlock)
{
	VDragContext* drag = DropEventDragContext(ioBlock);
	VFormObject* source = drag ? drag->GetSourceObject() : nullptr;
	// The pointer the source's drag carries: its variable's.
	VRefPtr<VQzPointer> pointer(source && source->GetDataSource() ? source->GetDataSource()->MakePointer() : nullptr, false);
	SetParamPointer(ioBlock, 1, pointer.Get());
	SetParamLong(ioBlock, 2, source ? drag->GetSourceElement() : -1);
	SetParamLong(ioBlock, 3, source ? drag->GetSourceProcess() : 0);
}

void DropPositionGet(CommandCallBlock& ioBlock)
{
	VDragContext* drag = DropEventDragContext(ioBlock);
	if (!drag) {
		SetResultLong(ioBlock, -1);
		return;
	}
	int32_t first = -1, second = -1;
	drag->GetDropPosition(first, second);
	if (ioBlock.count >= 1 && ioBlock.params && ioBlock.params[0])
		SetParamLong(ioBlock, 1, first);
	SetResultLong(ioBlock, second);
}

} // namespace

void RegisterDragCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 607, &DragSourceGet, 0 },
		{ 608, &DropPositionGet, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
