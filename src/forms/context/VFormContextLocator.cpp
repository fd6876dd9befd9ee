/*
 * Turns a global point into the window's coordinates and asks the entry's form context for the
 * target, provided the entry's window is the locator's own.
 */
#include "forms/context/VFormContextLocator.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"

#include "platform/panes/VWindow.h"

#include <cmath>

using namespace ulmo;

IDropable* VFormContextLocator::GetDropableAt(const VPoint& inGlobal)
{
	VWindow* window = fEntry ? fEntry->GetWindow() : nullptr;
	VFormContext* context = fEntry ? fEntry->GetFormContext() : nullptr;
	if (!window || !context || window != GetWindow())
		return nullptr;
	const VPoint local = window->GlobalToLocal(inGlobal);
	if (local.fX < -32768 || local.fX > 32767 || local.fY < -32768 || local.fY > 32767)
		return nullptr;
	// Floor takes -0.5 to -1, still outside the window; a bare cast would give 0.
	return context->GetDropableAt(int16_t(std::floor(local.fX)), int16_t(std::floor(local.fY)));
}
