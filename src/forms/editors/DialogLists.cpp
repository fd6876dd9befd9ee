/*
 * Creates the lists a dialog shows, releases them, and reads or sets the selection in the tree
 * object that displays them. The selection functions find that object by name through
 * DialogListView; with no dialog, object or tree view they give null or do nothing.
 * ReleaseDialogList ends a list's use and also takes it out of its registry.
 */
#include "forms/editors/DialogLists.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject_Tree.h"
#include "language/context/VDBLanguageContext.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelection.h"

using namespace ulmo;

VRefPtr<VTree> NewDialogList(VQzDialog* inDialog, int inRowHeight)
{
	// The form objects look their lists up in the database of the dialog's language context.
	DialQzRec* record = inDialog ? inDialog->GetDialogRecord() : nullptr;
	VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
	// The context's database comes first, then the record's own; with neither, the list is made
	// with a null database.
	VQzDatabase* database = context ? context->GetDatabase() : record ? record->GetDatabase() : nullptr;
	VRefPtr<VTree> list(new VTree(database), false);
	list->SetEditable(false);
	if (inRowHeight > 0)
		list->SetLineHeight(inRowHeight);
	return list;
}

void ReleaseDialogList(VRefPtr<VTree>& ioList)
{
	// Unregistered while the pointer still holds the list, since the registry is reached through
	// the list.
	if (ioList)
		if (VTreeCommands* registry = ioList->GetRegistry())
			registry->UnregisterList(registry->FindListReference(ioList.Get()));
	ioList = VRefPtr<VTree>();
}

namespace {

VTreeViewArea* DialogListView(VQzDialog* inDialog, const char* inObjectName)
{
	auto* object = inDialog ? dynamic_cast<VFormObject_Tree*>(inDialog->FindFormObject(inObjectName)) : nullptr;
	return object ? object->GetTreeViewArea() : nullptr;
}

} // namespace

VTreeItem* GetSelectedDialogListItem(VQzDialog* inDialog, const char* inObjectName)
{
	VTreeViewArea* view = DialogListView(inDialog, inObjectName);
	// Items are counted from 1; two selected items give null just as none does.
	return view && view->GetSelection().GetCount() == 1 ? view->GetSelection().GetItem(1).Get() : nullptr;
}

void SelectFirstDialogListItem(VQzDialog* inDialog, const char* inObjectName, const VTree& inList)
{
	if (inList.HasItems())
		SelectDialogListItem(inDialog, inObjectName, inList, 1);
}

void SelectDialogListItem(VQzDialog* inDialog, const char* inObjectName, const VTree& inList, int32_t inPosition)
{
	VTreeViewArea* view = DialogListView(inDialog, inObjectName);
	if (!view)
		return;
	// Cleared before the position is tested, so a position out of range leaves nothing selected.
	view->GetSelection().Clear();
	if (inPosition >= 1 && inPosition <= inList.GetCount())
		view->GetSelection().SetSelected(inList.PeekItem(inPosition), true);
	view->RedrawOwner();
}
