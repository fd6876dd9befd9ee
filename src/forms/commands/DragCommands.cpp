// The drag commands a form's methods read a drag and drop with, during "onDragOver" and
// "onDrop": the drag's source (607) and the drop position (608); and during
// "onBeginDragOver" the picture the drag shows under the mouse (1272).

#include "forms/context/VFormContext.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/CommandBodies.h"
#include "values/VQzPointer.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VDragAndDrop.h"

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
	// A list box answers by what its drag carries: the dragged column, or its own value.
	auto* grid = dynamic_cast<VFormGrid*>(source);
	VRefPtr<VQzPointer> pointer(grid && drag->GetScrap() ? grid->GetDragSourcePointer(*drag->GetScrap()) : source ? source->GetDragSourcePointer() : nullptr, false);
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

// drag_image_set (picture; horizontal offset; vertical offset): the offsets, half the
// picture's size by default, are the point of the picture under the mouse.
void DragImageSet(CommandCallBlock& ioBlock)
{
	if (GetCurrentFormEvent(GetCommandContext(ioBlock)) != kFormEventBeginDragOver)
		return;
	VPicture picture;
	if (!GetParamPicture(ioBlock, 1, picture))
		return;
	VRefPtr<VImage> image;
	if (picture.GetImage(image) != VE_OK || !image)
		return;
	sLONG x = image->GetWidth() / 2, y = image->GetHeight() / 2;
	if (ioBlock.count >= 2)
		x = GetParamLong(ioBlock, 2);
	if (ioBlock.count >= 3)
		y = GetParamLong(ioBlock, 3);
	VDragContext* drag = VDragContext::GetCurrent();
	if (auto* system = drag ? dynamic_cast<VSystemDragAndDrop*>(drag->GetDrag()) : nullptr)
		system->SetDragImage(image.Get(), VPoint{ double(x), double(y) });
}

} // namespace

const CommandRow kDragRows[] = {
	{ 607, &DragSourceGet, 0 },
	{ 608, &DropPositionGet, kCommandSideEffectFree },
	{ 1272, &DragImageSet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(DragCommands, kDragRows);
