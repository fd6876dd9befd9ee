#include "app/usermode/PrintFormDialog.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/FormWindowServices.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/DialogLists.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/paint/VPicture.h"
#include "platform/panes/VFrame.h"

using namespace ulmo;

namespace {

constexpr sLONG kMarkerList = 19;
constexpr int kFormRowHeight = 20;

VDBLanguageContext* CurrentLanguageContext()
{
	VQzTask* process = GetCurrentProcessContext();
	return process ? process->GetLanguageContext() : nullptr;
}

VString MarkerText(sLONG inIndex)
{
	VString text;
	if (const VQzLocalizationManager* program = GetApplicationLocalizationManager())
		(void)program->GetListString(kMarkerList, inIndex, text);
	return text;
}

// "lfield" the forms, "bOk" enabled while one is selected, "preview" a picture of the selected
// form's first page (none while the Alt key is held down); accepted, the selected one.
class VPrintFormDelegate : public IQzDialogDelegate {
public:
	VPrintFormDelegate(std::vector<PrintFormChoice> inForms, VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
		: fForms(std::move(inForms))
		, fContext(inContext)
		, fTable(inTable)
	{}

	void OnDialogCreated(VQzDialog* inDialog) override
	{
		fList = NewDialogList(inDialog, kFormRowHeight);
		FillFormList(*fList, fForms);
		inDialog->SetLongVariable("lfield", fList->GetListReference());
	}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		SelectFirstDialogListItem(inDialog, "lfield", *fList);
		Update(inDialog);
	}
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject*, const VPaneEvent&) override { Update(inDialog); }
	void OnSelectionChange(VQzDialog* inDialog, VFormObject*) override { Update(inDialog); }
	void OnDialogAccepted(VQzDialog* inDialog) override { fChosen = SelectedForm(inDialog); }
	void OnDialogClosed(VQzDialog*) override { ReleaseDialogList(fList); }

	sLONG GetChosenForm() const { return fChosen; }

private:
	static sLONG SelectedForm(VQzDialog* inDialog)
	{
		const VTreeItem* item = GetSelectedDialogListItem(inDialog, "lfield");
		return item ? item->GetReference() : 0;
	}
	void Update(VQzDialog* inDialog)
	{
		const sLONG selected = SelectedForm(inDialog);
		inDialog->SetObjectsEnabled("bOk", false, selected != 0);
		const sLONG shown = VEventMgr::IsAlternateKeyDown() ? 0 : selected;
		if (shown != fPreviewed)
			ShowPreview(inDialog, shown);
	}
	void ShowPreview(VQzDialog* inDialog, sLONG inForm)
	{
		fPreviewed = inForm;
		VPicture picture;
		VFormInfo form;
		VQzDatabase* database = fContext ? fContext->GetDatabase() : nullptr;
		sWORD table = 0;
		if (inForm != 0 && database && database->GetFormInfoByID(inForm, form, &table))
			(void)MakeFormPagePicture(fContext, fTable, form, 1, picture);
		SetDialogVariablePicture(inDialog->GetDialogRecord(), "preview", picture);
		inDialog->MarkVariablesChanged();
	}

	std::vector<PrintFormChoice> fForms;
	VDBLanguageContext* fContext;
	VDBQzTableProxy* fTable;
	VRefPtr<VTree> fList;
	sLONG fChosen = 0;
	sLONG fPreviewed = -1; // the form the preview shows, 0 for none; -1 before the first
};

} // namespace

std::vector<PrintFormChoice> ListPrintForms(VQzDatabase* inDatabase, sWORD inTable, sLONG inInputForm, sLONG inOutputForm, const std::function<VString(sLONG)>& inMarkerText)
{
	std::vector<PrintFormChoice> forms;
	IFormList* list = inDatabase ? inDatabase->GetTableFormList(inTable) : nullptr;
	if (!list)
		return forms;
	for (const VFormInfo& form : list->GetForms()) {
		if (!form.IsListed() || form.fID == 0)
			continue;
		PrintFormChoice choice;
		form.GetName(choice.fName);
		choice.fID = form.fID;
		const bool input = form.fID == inInputForm;
		const bool output = form.fID == inOutputForm;
		if (input || output) {
			const VString text = inMarkerText(input && output ? 17 : input ? 2 : 1);
			choice.fMarker = text.GetSubString(1, text.IsEmpty() ? 0 : 1);
		}
		forms.push_back(std::move(choice));
	}
	return forms;
}

void FillFormList(VTree& ioList, const std::vector<PrintFormChoice>& inForms)
{
	for (const PrintFormChoice& form : inForms) {
		VString text = form.fMarker;
		if (!text.IsEmpty())
			text += VString(" ");
		text += form.fName;
		(void)ioList.InsertNewItem(text, int32_t(form.fID), 0, nullptr, ioList.GetCount() + 1);
	}
}

bool ChoosePrintForm(sWORD inTable)
{
	VDBLanguageContext* context = CurrentLanguageContext();
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	VDBQzTableProxy* proxy = context ? GetTableProxyOfDatabase(context->GetDatabase(), inTable) : nullptr;
	VDBTableContext* table = base && proxy ? base->RetainTableContext(proxy) : nullptr;
	if (!table)
		return false;
	VPrintFormDelegate delegate(ListPrintForms(context->GetDatabase(), inTable, table->GetInputFormID(), table->GetOutputFormID(), MarkerText), context, proxy);
	const bool chosen = RunInternalDialog(VString("ChooseFormatPrint"), delegate, nullptr) && delegate.GetChosenForm() != 0;
	if (chosen)
		table->SetOutputFormID(delegate.GetChosenForm());
	ReleaseRefCountable(&table);
	return chosen;
}
