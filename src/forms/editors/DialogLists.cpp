#include "forms/editors/DialogLists.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/VQzDialog.h"
#include "language/context/VDBLanguageContext.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

using namespace ulmo;

VRefPtr<VTree> NewDialogList(VQzDialog* inDialog, int inRowHeight)
{
	// The form objects look their lists up in the database of the dialog's language context.
	DialQzRec* record = inDialog ? inDialog->GetDialogRecord() : nullptr;
	VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
	VQzDatabase* database = context ? context->GetDatabase() : record ? record->GetDatabase() : nullptr;
	VRefPtr<VTree> list(new VTree(database), false);
	list->SetEditable(false);
	if (inRowHeight > 0)
		list->SetLineHeight(inRowHeight);
	return list;
}

void ReleaseDialogList(VRefPtr<VTree>& ioList)
{
	if (ioList)
		if (VTreeCommands* registry = ioList->GetRegistry())
			registry->UnregisterList(registry->FindListReference(ioList.Get()));
	ioList = VRefPtr<VTree>();
}
