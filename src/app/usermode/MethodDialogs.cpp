#include "app/usermode/MethodDialogs.h"

#include "database/application/VBridgeMethods.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/DialogLists.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "language/context/MethodErrorReport.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/base/VProcess.h"
#include "platform/base/VTime.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <atomic>

using namespace ulmo;

namespace {

constexpr OsType kAboutKindCode = MakeOsType("ABOU");
// The new-process box's state, kept for the user.
constexpr ResType kNewProcessPreferenceType = MakeOsType("NwPR");
constexpr sLONG kNewProcessPreferenceID = -1;
// The options of the processes the dialogs start: engine context, own window, database and
// language contexts.
constexpr sLONG kMethodProcessOptions = 15;
constexpr int32_t kDoubleClickEvent = 13;
constexpr int kMethodRowHeight = 20;
constexpr int32_t kClickEvent = 4;

std::atomic<sLONG> sProcessCounter{ 0 };
std::atomic<bool> sAboutRunning{ false };

VDBLanguageContext* CurrentLanguageContext()
{
	VQzTask* process = GetCurrentProcessContext();
	return process ? process->GetLanguageContext() : nullptr;
}

bool ReadNewProcessPreference(VQzDatabase* inDatabase)
{
	CPseudoResContainer* resources = inDatabase ? inDatabase->GetResourceContainer() : nullptr;
	if (!resources)
		return true;
	int16_t error = 0;
	MemHandle handle = resources->GetResource(kNewProcessPreferenceType, kNewProcessPreferenceID, &error);
	const bool value = handle && error == 0 && GetHandleSize(handle) >= 1 ? (*handle)[0] != 0 : true;
	if (handle)
		(void)resources->MakeResourcePurgeable(handle);
	return value;
}

void WriteNewProcessPreference(VQzDatabase* inDatabase, bool inValue)
{
	CPseudoResContainer* resources = inDatabase ? inDatabase->GetResourceContainer() : nullptr;
	if (!resources || ReadNewProcessPreference(inDatabase) == inValue)
		return;
	const uBYTE byte = inValue ? 1 : 0;
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	(void)resources->AddResourceData(&byte, 1, kNewProcessPreferenceType, kNewProcessPreferenceID, &info, &stamp, true);
}

// The pop-up's first element, "here": the program's string, else the English one.
VString HereText()
{
	VString text;
	if (const VQzLocalizationManager* program = GetApplicationLocalizationManager())
		if (program->GetListString(1029, 7, text) && !text.IsEmpty())
			return text;
	return VString("here");
}

VRefPtr<VMethodInfo_resource> FindMethod(VQzDatabase* inDatabase, const VString& inName)
{
	return VRefPtr<VMethodInfo_resource>(inDatabase ? inDatabase->FindMethodByName(inName) : nullptr, false);
}

// "ExecProc": "listeProc" the methods, "cbnewprocess" the new-process box, "bex" (and a double
// click in the list) runs the selected method.
class VExecuteMethodDelegate : public IQzDialogDelegate {
public:
	explicit VExecuteMethodDelegate(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}

	void OnDialogCreated(VQzDialog* inDialog) override
	{
		fList = NewDialogList(inDialog, kMethodRowHeight);
		for (const VString& name : ListRunnableMethods(fDatabase))
			(void)fList->InsertNewItem(name, fList->GetCount() + 1, 0, nullptr, 0);
		inDialog->SetLongVariable("listeProc", fList->GetListReference());
		inDialog->SetLongVariable("doisexe", 0);
		inDialog->SetLongVariable("cbnewprocess", ReadNewProcessPreference(fDatabase) ? 1 : 0);
		// Here only: no server to run on.
		DialQzRec* record = inDialog->GetDialogRecord();
		MakeDialogTextArray(record, "vClientsLists");
		SetDialogArrayString(record, "vClientsLists", 0, HereText());
		SetDialogArrayCurrentElement(record, "vClientsLists", 1);
	}

	void OnDialogShown(VQzDialog* inDialog) override
	{
		inDialog->SetObjectsEnabled("vClientsLists", false, false);
		inDialog->SetObjectsEnabled("bDebug", false, false);
		SelectFirstDialogListItem(inDialog, "listeProc", *fList);
		Update(inDialog);
	}

	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent&) override
	{
		saisierec* entry = inDialog->GetEntryContext();
		const int32_t event = entry ? entry->GetCurrentEvent() : kClickEvent;
		const VString name = inObject ? inObject->GetName() : VString();
		if (name == VString("listeProc") && event == kDoubleClickEvent && !SelectedMethod(inDialog).IsEmpty()) {
			inDialog->SetLongVariable("doisexe", 1);
			Run(inDialog);
		} else if (name == VString("bex") && event == kClickEvent && !SelectedMethod(inDialog).IsEmpty()) {
			Run(inDialog);
		}
		Update(inDialog);
	}

	void OnDialogClosed(VQzDialog* inDialog) override
	{
		fNewProcess = inDialog->GetLongVariable("cbnewprocess") != 0;
		WriteNewProcessPreference(fDatabase, fNewProcess);
		ReleaseDialogList(fList);
	}

	const VString& GetChosenMethod() const { return fChosen; }
	bool IsNewProcess() const { return fNewProcess; }

private:
	static VString SelectedMethod(VQzDialog* inDialog)
	{
		const VTreeItem* item = GetSelectedDialogListItem(inDialog, "listeProc");
		return item ? item->GetText() : VString();
	}
	void Update(VQzDialog* inDialog) const { inDialog->SetObjectsEnabled("bex", false, !SelectedMethod(inDialog).IsEmpty()); }
	void Run(VQzDialog* inDialog)
	{
		fChosen = SelectedMethod(inDialog);
		inDialog->Accept();
	}

	VQzDatabase* fDatabase;
	VRefPtr<VTree> fList;
	VString fChosen;
	bool fNewProcess = true;
};

// "About": its window takes the kind 'ABOU' so that a second About command finds it.
class VAboutDialog : public IQzDialogDelegate {
public:
	void OnDialogCreated(VQzDialog* inDialog) override
	{
		inDialog->SetTextVariable("vProduct", VProcess::Get() ? VProcess::Get()->GetProductName() : VString("Qz"));
		inDialog->SetTextVariable("vVersion", VString(QZ_VERSION));
	}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		if (VWindow* window = inDialog->GetWindow())
			(void)SetWindowKindCode(window, kAboutKindCode);
	}
};

} // namespace

VString NextMethodProcessName(bool inAboutMethod) { return VString::Printf(inAboutMethod ? "M_%d" : "P_%d", int(++sProcessCounter)); }

void SetMethodProcessCounter(sLONG inValue) { sProcessCounter.store(inValue); }

std::vector<VString> ListRunnableMethods(VQzDatabase* inDatabase)
{
	std::vector<VString> names;
	VMethodList_resource* list = inDatabase ? inDatabase->GetMethodList() : nullptr;
	for (sLONG i = 1; list && i <= list->CountMethods(); ++i) {
		VRefPtr<VMethodInfo_resource> method(list->GetByIndex(i), false);
		if (method && method->IsVisible(false) && method->UserMayAccess() && !method->IsUnavailable())
			names.push_back(method->GetName());
	}
	std::sort(names.begin(), names.end(), [](const VString& inA, const VString& inB) { return inA.CompareToString(inB) < 0; });
	return names;
}

bool ExecuteMethodAs(VQzDatabase* inDatabase, const VString& inMethod, bool inNewProcess)
{
	VRefPtr<VMethodInfo_resource> method = FindMethod(inDatabase, inMethod);
	VDBLanguageContext* context = CurrentLanguageContext();
	if (!method || !method->UserMayAccess() || method->IsUnavailable()) {
		(void)ThrowLanguageError(context, kMessageMethodNotRun, kErrorMethodAccessDenied);
		return false;
	}
	if (inNewProcess) {
		VLanguageParameterList parameters(1, lkUndefined);
		return NewMethodProcess(method.Get(), 0, NextMethodProcessName(false), kNewProcessType, kMethodProcessOptions, parameters, nullptr) > 0;
	}
	if (!context)
		return false;
	// The front window comes back once the method has run.
	VWindow* front = VWindowMgr::Get().GetFrontWindow();
	const int16_t code = context->ExecuteMethodByRef(method.Get(), -1, nullptr, nullptr, nullptr, 0, 0, nullptr);
	ReportMethodErrors(context, code);
	const std::vector<VWindow*> windows = VWindowMgr::Get().GetWindows();
	if (front && std::find(windows.begin(), windows.end(), front) != windows.end())
		BringWindowToFront(front);
	return code == 0;
}

void RunExecuteMethodDialog()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VExecuteMethodDelegate delegate(database);
	if (!RunInternalDialog(VString("ExecProc"), delegate, nullptr) || delegate.GetChosenMethod().IsEmpty())
		return;
	(void)ExecuteMethodAs(database, delegate.GetChosenMethod(), delegate.IsNewProcess());
}

void ShowAboutDialog()
{
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (GetWindowKindCode(window) == kAboutKindCode && window->IsVisible()) {
			BringWindowToFront(window);
			return;
		}
	VAboutDialog delegate;
	(void)RunInternalDialog(VString("About"), delegate, nullptr);
}

void DoAboutCommand()
{
	if (sAboutRunning.exchange(true))
		return;
	VDBLanguageContext* context = CurrentLanguageContext();
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VDBLanguageRoot* root = database ? database->GetLanguageRoot() : nullptr;
	const VString name = root ? root->GetAboutMethodName() : VString();
	if (name.IsEmpty()) {
		ShowAboutDialog();
	} else if (VRefPtr<VMethodInfo_resource> method = FindMethod(database, name); !method) {
		(void)ThrowLanguageError(context, kMessageMethodNotRun, kErrorMethodAccessDenied);
	} else if (context) {
		ReportMethodErrors(context, context->ExecuteMethodByRef(method.Get(), -1, nullptr, nullptr, nullptr, 0, 0, nullptr));
	} else {
		VLanguageParameterList parameters(1, lkUndefined);
		(void)NewMethodProcess(method.Get(), 0, NextMethodProcessName(true), kNewProcessType, kMethodProcessOptions, parameters, nullptr);
	}
	sAboutRunning.store(false);
}
