// The commands that move and redraw the objects and windows of the form the calling process
// shows: 664 moves and resizes objects, 174 redraws an object, 456 redraws a window.

#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommands.h"
#include "language/registry/ParameterGetters.h"

#include "platform/panes/VWindow.h"

#include <algorithm>

using namespace ulmo;

namespace {

saisierec* GeometryCommandEntry(CommandCallBlock& ioBlock) { return saisierec::GetRunningEntry(GetCommandContext(ioBlock)); }

// The designation by a star and a name pattern; the number of the first parameter after it.
// False for a designation by variable, which the form objects do not match yet.
bool ReadNameDesignation(CommandCallBlock& ioBlock, VString& outName, int32_t& outNext)
{
	if (!IsStarParam(ioBlock, 1))
		return false;
	(void)GetParamString(ioBlock, 2, outName);
	outNext = 3;
	return true;
}

// 664: left and top (or the moves), optional right and bottom (or the changes), optional star
// for an absolute rectangle.
void ObjectReposition(CommandCallBlock& ioBlock)
{
	VString name;
	int32_t next = 1;
	if (!ReadNameDesignation(ioBlock, name, next))
		return;
	const int32_t first = GetParamLong(ioBlock, next);
	const int32_t second = GetParamLong(ioBlock, next + 1);
	int32_t third = 0;
	int32_t fourth = 0;
	(void)GetOptionalParamLong(ioBlock, next + 2, third);
	(void)GetOptionalParamLong(ioBlock, next + 3, fourth);
	const bool absolute = ioBlock.count >= next + 2 && IsStarParam(ioBlock, ioBlock.count);
	saisierec* entry = GeometryCommandEntry(ioBlock);
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	if (!form)
		return; // outside a record-entry form only the printing events move objects
	FormGeometryRequest request;
	if (absolute) {
		auto hold = [](int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); };
		request.fRect = { hold(second), hold(first), hold(fourth), hold(third) };
	} else {
		request.fHorizontalMove = first;
		request.fVerticalMove = second;
		request.fWidthChange = third;
		request.fHeightChange = fourth;
	}
	if (MoveObjectsByReference(form, nullptr, name, request, absolute)) {
		entry->Invalidate();
		if (VWindow* window = entry->GetWindow())
			window->InvalidateContent();
	}
}

// 174: the object (a variable or field) is drawn again. Objects are not matched by their
// variable yet, so the whole form is drawn again at the next update, the object with it.
void ObjectRedraw(CommandCallBlock& ioBlock)
{
	saisierec* entry = GeometryCommandEntry(ioBlock);
	if (!entry)
		return;
	entry->Invalidate();
	if (VWindow* window = entry->GetWindow())
		window->InvalidateContent();
}

// 456: the window of the running form (the reference names it or not) is drawn again whole.
void WindowRedraw(CommandCallBlock& ioBlock)
{
	saisierec* entry = GeometryCommandEntry(ioBlock);
	if (!entry)
		return;
	entry->Invalidate();
	if (VWindow* window = entry->GetWindow())
		window->InvalidateContent();
}

} // namespace

void RegisterFormObjectGeometryCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 174, &ObjectRedraw, 0 },
		{ 456, &WindowRedraw, 0 },
		{ 664, &ObjectReposition, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
