#include "forms/dialogs/DialQzRec.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialogWindowRect.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VJSONObject.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VWindow.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr OsType kDialogKindCode = MakeOsType("DLQz");

struct DialogRegistry {
	std::vector<DialQzRec*> fRecords; // the most recent first
	sLONG fChanges = 0;
};

DialogRegistry& Registry()
{
	static DialogRegistry sRegistry;
	return sRegistry;
}

// The form of that name in the database, then in each of its components in order.
bool FindFormInDatabase(VQzDatabase* inDatabase, const VString& inName, VFormInfo& outForm)
{
	if (!inDatabase)
		return false;
	if (inDatabase->FindFormInfo(nullptr, inName, outForm))
		return true;
	for (sLONG i = 1; i <= inDatabase->CountComponents(); ++i)
		if (VQzDatabase* component = inDatabase->GetComponent(i); component && component->FindFormInfo(nullptr, inName, outForm))
			return true;
	return false;
}

// The run's steps handed to the record's runner; the record follows the run's context.
class StRecordRun {
public:
	StRecordRun(IDialogRecordRunner* inRunner, saisierec*& ioEntry)
		: fRunner(inRunner)
		, fEntry(ioEntry)
	{}
	FormDialogHooks Hooks()
	{
		FormDialogHooks hooks;
		hooks.fLoading = [this](saisierec& ioEntry) {
			fEntry = &ioEntry;
			if (fRunner)
				fRunner->OnRunLoading(ioEntry);
		};
		hooks.fEnded = [this](saisierec& ioEntry) {
			if (fRunner)
				fRunner->OnRunEnded(ioEntry);
			fEntry = nullptr;
		};
		if (!fRunner)
			return hooks;
		hooks.fPrepared = [this](saisierec& ioEntry) { fRunner->OnRunPrepared(ioEntry); };
		hooks.fStarted = [this](saisierec& ioEntry) { fRunner->OnRunStarted(ioEntry); };
		hooks.fAfterEvent = [this](saisierec& ioEntry) { fRunner->OnRunEvent(ioEntry); };
		hooks.fMayEnd = [this](saisierec& ioEntry) { return fRunner->MayRunEnd(ioEntry); };
		return hooks;
	}
	~StRecordRun() { fEntry = nullptr; }
	StRecordRun(const StRecordRun&) = delete;
	StRecordRun& operator=(const StRecordRun&) = delete;

private:
	IDialogRecordRunner* fRunner;
	saisierec*& fEntry;
};

} // namespace

DialQzRec::DialQzRec(VQzDatabase* inDatabase, VDBLanguageContext* inContext)
	: fContext(inContext ? inContext : GetRuntimeLanguage().GetCurrentDatabaseContext())
	, fVariables(new VJSONObject, false)
{
	fDatabase = inDatabase ? inDatabase : fContext ? fContext->GetDatabase() : nullptr;
}

DialQzRec::~DialQzRec()
{
	UnregisterDialogRecord(this);
}

bool DialQzRec::LoadForm(const VString& inName)
{
	VFormInfo form;
	if (!FindFormInDatabase(fDatabase, inName, form) && !FindFormInDatabase(VQzDatabase_dialqz::Get(), inName, form))
		return false;
	SetForm(form, inName);
	return true;
}

void DialQzRec::SetForm(const VFormInfo& inForm, const VString& inName)
{
	fForm = inForm;
	fFormName = inName;
	fHasForm = true;
}

VWindow* DialQzRec::GetWindow() const
{
	return fWindow && VWindowMgr::Get().IsWindow(fWindow.Get()) ? fWindow.Get() : nullptr;
}

bool CreateDialogWindow(DialQzRec& ioRecord, int16_t inKind, sLONG inType, sLONG inHorizontal, sLONG inVertical, bool inStoredPlace)
{
	if (!ioRecord.fHasForm || !ioRecord.fContext)
		return false;
	if (ioRecord.GetWindow())
		return true;
	VWindowStack* stack = ioRecord.fContext->GetWindowStack();
	ioRecord.fStackLevel = stack ? stack->GetCount() : 0;
	const sLONG reference = FormWindowOpenerSlot().Get().OpenFormWindow(ioRecord.fContext.Get(), nullptr, ioRecord.fForm, inType, inHorizontal, inVertical, false);
	VWindow* window = reference != 0 ? GetWindowByReference(reference) : nullptr;
	if (!window)
		return false;
	(void)SetWindowKindCode(window, kDialogKindCode);
	ioRecord.fStoredGeometry = nullptr;
	if (inStoredPlace && !(VEventMgr::IsShiftKeyDown() && !VEventMgr::IsShortcutKeyDown()))
		ioRecord.PlaceAtStoredRect(*window);
	ioRecord.fHosted = false;
	ioRecord.Adopt(inKind, window);
	return true;
}

bool DialQzRec::HostInWindow(int16_t inKind, VWindow* inHost)
{
	if (!fHasForm || !fContext || !inHost || !VWindowMgr::Get().IsWindow(inHost))
		return false;
	if (GetWindow())
		return GetWindow() == inHost;
	VWindowStack* stack = fContext->GetWindowStack();
	if (!stack || stack->GetFrontWindow() != inHost)
		return false;
	fStackLevel = stack->GetCount();
	fStoredGeometry = nullptr;
	fHosted = true;
	Adopt(inKind, inHost);
	return true;
}

void DialQzRec::Adopt(int16_t inKind, VWindow* inWindow)
{
	fWindow = VRefPtr<VWindow>(inWindow);
	fWindowKind = inKind;
	fFinished = false;
	fEnded = false;
	fCancelled = false;
}

void DialQzRec::PlaceAtStoredRect(VWindow& ioWindow)
{
	if (!HasStoredDialogGeometry(*this))
		return;
	VFormContext form(fDatabase, fContext.Get(), nullptr, false);
	if (!form.LoadForm(fForm, VString(), true, false, 0) && !form.HasForm())
		return;
	VStoredDialogRect stored;
	if (!ComputeStoredDialogRect(*this, form, stored))
		return;
	if (stored.fRect.fWidth > 0 && stored.fRect.fHeight > 0)
		ResizeWindow(&ioWindow, stored.fRect.fWidth, stored.fRect.fHeight, false);
	// The bounds are kept inside the MDI client's content for the windows it holds.
	double left = stored.fRect.fLeft, top = stored.fRect.fTop;
	if (const VWindow* client = GetMDIClientWindow(); client && client != &ioWindow && ioWindow.IsDescendantOf(client)) {
		left += client->GetContentRect().fLeft;
		top += client->GetContentRect().fTop;
	}
	MoveWindow(&ioWindow, left, top, false);
	fStoredGeometry = stored.fGeometry;
	if (stored.fMaximized && fStoredGeometry)
		(void)MaximizeWindow(&ioWindow);
}

void ShowDialogWindow(DialQzRec& ioRecord, bool inShow)
{
	VWindow* window = ioRecord.GetWindow();
	if (!window)
		return;
	if (inShow)
		ShowAndSelectWindow(window);
	else
		HideWindowAndUpdate(window);
}

void StoreDialogWindowBounds(const DialQzRec& inRecord)
{
	if (saisierec* entry = inRecord.GetEntry())
		entry->StoreWindowBounds(inRecord.GetGeometryOption() != 0);
}

bool DialQzRec::Run()
{
	if (fFinished || !fHasForm || !GetWindow()) {
		fEnded = true;
		fCancelled = true;
		return true;
	}
	StRecordRun run(fRunner, fEntry);
	fCancelled = !RunFormDialogWithHooks(fContext.Get(), nullptr, fForm, fVariables.Get(), run.Hooks());
	fEnded = true;
	return true;
}

void FinishDialogRecord(DialQzRec* inRecord)
{
	if (!inRecord || inRecord->fFinished)
		return;
	if (VWindow* window = inRecord->GetWindow(); window && FindDialogRecordOfWindow(window) == inRecord)
		UnregisterDialogRecord(inRecord);
	inRecord->fFinished = true;
}

void FinishAndCloseDialogWindow(DialQzRec* inRecord)
{
	if (!inRecord)
		return;
	FinishDialogRecord(inRecord);
	VWindowStack* stack = inRecord->fContext ? inRecord->fContext->GetWindowStack() : nullptr;
	if (stack && inRecord->GetWindow() && stack->GetCount() > inRecord->fStackLevel)
		stack->CloseWindowsDownTo(inRecord->fStackLevel, true);
	inRecord->fWindow = nullptr;
	inRecord->fHosted = false;
}

DialQzRec* CreateDialogRecord(VQzDatabase* inDatabase, VDBLanguageContext* inContext) { return new DialQzRec(inDatabase, inContext); }

DialQzRec* CreateDialogRecordForForm(VDBLanguageContext* inContext, const VString& inFormName)
{
	auto* record = new DialQzRec(nullptr, inContext);
	if (record->LoadForm(inFormName))
		return record;
	delete record;
	return nullptr;
}

void CloseDialog(DialQzRec* inRecord, bool inKeepWindow)
{
	if (!inRecord)
		return;
	if (inKeepWindow)
		FinishDialogRecord(inRecord);
	else
		FinishAndCloseDialogWindow(inRecord);
	delete inRecord;
}

void RegisterDialogRecord(DialQzRec* inRecord)
{
	if (!inRecord || IsDialogRecordRegistered(inRecord))
		return;
	DialogRegistry& registry = Registry();
	registry.fRecords.insert(registry.fRecords.begin(), inRecord);
	++registry.fChanges;
}

void UnregisterDialogRecord(DialQzRec* inRecord)
{
	std::vector<DialQzRec*>& records = Registry().fRecords;
	auto found = std::find(records.begin(), records.end(), inRecord);
	if (found == records.end())
		return;
	records.erase(found);
	++Registry().fChanges;
}

bool IsDialogRecordRegistered(const DialQzRec* inRecord)
{
	const std::vector<DialQzRec*>& records = Registry().fRecords;
	return std::find(records.begin(), records.end(), inRecord) != records.end();
}

DialQzRec* FindDialogRecordOfWindow(const VWindow* inWindow)
{
	if (!inWindow)
		return nullptr;
	for (DialQzRec* record : Registry().fRecords)
		if (record->GetWindow() == inWindow)
			return record;
	return nullptr;
}

sLONG GetDialogRegistryChanges() { return Registry().fChanges; }
