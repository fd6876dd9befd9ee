/*
 * Each request replays its stored arguments on the grid it is handed and returns that call's
 * result.
 */
#include "forms/listbox/VGridAsyncOperation.h"

#include "forms/listbox/VFormGridObject.h"

bool VGridAsyncOpScrollList::Execute(VFormGrid& ioGrid) { return ioGrid.ScrollToCell(fRow, fColumn, fToTop); }

bool VGridAsyncOpExpandCollapse::Execute(VFormGrid& ioGrid) { return ioGrid.ExpandCollapse(fCollapse, fRecursive, fSelector, fRow, fLevel); }
