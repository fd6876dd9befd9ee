#pragma once

// Hierarchical lists a dialog's controller shows in the dialog's list objects: made in the
// database the dialog's form objects look their lists up in, known to the language while the
// dialog shows them.

#include "platform/base/VRefCountable.h"

#include <cstdint>

class VQzDialog;
class VTree;
class VTreeItem;

// A new empty list of the dialog (not editable, rows of the given height, 0 the view's own).
ulmo::VRefPtr<VTree> NewDialogList(VQzDialog* inDialog, int inRowHeight);
// The list leaves the language's registry and is let go.
void ReleaseDialogList(ulmo::VRefPtr<VTree>& ioList);
// The item selected alone in the dialog's list object of that name; null when none or more.
VTreeItem* GetSelectedDialogListItem(VQzDialog* inDialog, const char* inObjectName);
// The list's first item selected alone in the dialog's list object (nothing for an empty list).
void SelectFirstDialogListItem(VQzDialog* inDialog, const char* inObjectName, const VTree& inList);
// The list's item at the position (from 1) selected alone; none for a position outside it.
void SelectDialogListItem(VQzDialog* inDialog, const char* inObjectName, const VTree& inList, int32_t inPosition);
