/*
 * Defines the slot that gives callers the installed stack of menu-bar states.
 */
#include "forms/menus/MenuBarStateStack.h"

QZ_DEFINE_SERVICE_SLOT(IMenuBarStateStack, VNoMenuBarStateStack, MenuBarStateStackSlot);
