/*
 * Runs a form as a dialog: a record gets its form, then a window of its own or a host's, then a
 * run that is fed one pass at a time. A modal caller loops over RunDialogStep until an end is
 * requested and confirmed; a registered record is stepped through its handler instead, by the
 * dispatch of its window's events or by the periodic step with no event. Names of activated
 * objects travel to the step's callback and back in a length-prefixed buffer, and a counter on the
 * record tells the step loop that something was activated. The end goes in reverse order: menu bar
 * and run first, then the window, and the record last. The registry and the list of stepping
 * records are shared by the functions here and hold plain pointers.
 */
#include "forms/dialogs/DialQzRec.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialogWindowRect.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/MenuBarStateStack.h"
#include "language/context/VDBLanguageContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VJSONObject.h"
#include "platform/panes/VFrame.h"
#include "platform/base/VTask.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

using namespace ulmo;

namespace {

// Set on a window CreateDialogWindow opens; HostInWindow leaves the host's code as it is.
constexpr OsType kDialogKindCode = MakeOsType("DLQz");

// The list does not own its records: the destructor of a record takes it out, so no pointer stays
// behind.
struct DialogRegistry {
	std::vector<DialQzRec*> fRecords; // the most recent first
	// Goes up by one for an insertion or a removal, not when a registered record gets another
	// handler, so two readings that differ mean the list changed.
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
	// Components are numbered from 1, so the count itself is a valid index. The database's own
	// form wins over a component's form of the same name.
	for (sLONG i = 1; i <= inDatabase->CountComponents(); ++i)
		if (VQzDatabase* component = inDatabase->GetComponent(i); component && component->FindFormInfo(nullptr, inName, outForm))
			return true;
	return false;
}

// The language context running code in the task, else the current process's.
VDBLanguageContext* CurrentLanguageContext()
{
	if (VDBLanguageContext* running = GetRuntimeLanguage().GetCurrentDatabaseContext())
		return running;
	VQzTask* process = GetCurrentProcessContext();
	return process ? process->GetLanguageContext() : nullptr;
}

// The records stepping, the innermost last: an outer one takes no event meanwhile.
std::vector<DialQzRec*>& SteppingRecords()
{
	static std::vector<DialQzRec*> sRecords;
	return sRecords;
}

// Lists a record as stepping for the length of a scope, so the early return of RunDialogPass takes
// it off the list too.
class StStepping {
public:
	explicit StStepping(DialQzRec* inRecord)
		: fRecord(inRecord)
	{
		SteppingRecords().push_back(inRecord);
	}
	~StStepping()
	{
		std::vector<DialQzRec*>& records = SteppingRecords();
		records.erase(std::remove(records.begin(), records.end(), fRecord), records.end());
	}
	StStepping(const StStepping&) = delete;
	StStepping& operator=(const StStepping&) = delete;

private:
	DialQzRec* fRecord;
};

// The step's callback and event for its length; the previous ones come back after.
class StStepData {
public:
	// Each exchange installs the new pointer and keeps the old one, so nested steps on one record
	// unwind to the outer step's callback and event.
	StStepData(const DialogStepCallback*& ioCallbackSlot, const VQzEvent*& ioDataSlot, const DialogStepCallback* inCallback, const VQzEvent* inData)
		: fCallbackSlot(ioCallbackSlot)
		, fDataSlot(ioDataSlot)
		, fCallback(std::exchange(ioCallbackSlot, inCallback))
		, fData(std::exchange(ioDataSlot, inData))
	{}
	~StStepData()
	{
		fCallbackSlot = fCallback;
		fDataSlot = fData;
	}
	StStepData(const StStepData&) = delete;
	StStepData& operator=(const StStepData&) = delete;

private:
	// References to the record's own fields: the record has to outlive the guard.
	const DialogStepCallback*& fCallbackSlot;
	const VQzEvent*& fDataSlot;
	const DialogStepCallback* fCallback;
	const VQzEvent* fData;
};

// In bytes of UTF-8, not characters; with the length byte in front it fills the 32 byte buffer.
constexpr size_t kActivatedNameLength = 31;

constexpr size_t kFocusNameLength = 255;

// The name into a length-prefixed buffer of 32 bytes, cut at a character boundary.
void CopyNameToBuffer(const VString& inName, uBYTE* outBuffer)
{
	// The cut keeps the size at 31 or less, so it fits the length byte and the copy stays inside
	// the buffer. Bytes after the name are left as they were.
	const std::string name = CutDialogName(inName.ToUTF8().c_str(), kActivatedNameLength);
	outBuffer[0] = uBYTE(name.size());
	std::memcpy(outBuffer + 1, name.data(), name.size());
}

// The buffer may come back from a callback, so the length byte is limited to 31 before it is used
// to read.
VString NameOfBuffer(const uBYTE* inBuffer)
{
	VString name;
	name.FromUTF8(std::string_view(reinterpret_cast<const char*>(inBuffer + 1), std::min<size_t>(inBuffer[0], kActivatedNameLength)));
	return name;
}

} // namespace

DialQzRec::DialQzRec(VQzDatabase* inDatabase, VDBLanguageContext* inContext)
	: fContext(inContext ? inContext : CurrentLanguageContext())
	, fVariables(new VJSONObject, false)
{
	// Relies on fContext being set by the initializer list. The database stays null when neither
	// an argument nor a context gives one.
	fDatabase = inDatabase ? inDatabase : fContext ? fContext->GetDatabase() : nullptr;
}

// The window is not closed here; CloseDialog does that, or leaves it open, before it deletes the
// record.
DialQzRec::~DialQzRec()
{
	(void)EndRun();
	PopDialogMenuBar(*this);
	UnregisterDialogRecord(this);
}

// The record's own database and its components are searched before the dialog database. When
// neither has the form, the record keeps the form it had.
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

// Null once the window manager no longer knows the window, even though fWindow still refers to it.
// Code that must recognise a closed window compares fWindow itself.
VWindow* DialQzRec::GetWindow() const
{
	return fWindow && VWindowMgr::Get().IsWindow(fWindow.Get()) ? fWindow.Get() : nullptr;
}

bool CreateDialogWindow(DialQzRec& ioRecord, int16_t inKind, sLONG inType, sLONG inHorizontal, sLONG inVertical, bool inStoredPlace)
{
	if (!ioRecord.fHasForm || !ioRecord.fContext)
		return false;
	// An open window is kept and counts as success; the kind, type and place asked for are then
	// not applied.
	if (ioRecord.GetWindow())
		return true;
	VWindowStack* stack = ioRecord.fContext->GetWindowStack();
	// Taken before the window opens, so closing down to this level removes the window and whatever
	// was stacked above it. With 2 windows on the stack the level is 2, the dialog makes 3, and
	// closing goes back to 2.
	ioRecord.fStackLevel = stack ? stack->GetCount() : 0;
	const sLONG reference = FormWindowOpenerSlot().Get().OpenFormWindow(ioRecord.fContext.Get(), nullptr, ioRecord.fForm, inType, inHorizontal, inVertical, false);
	VWindow* window = reference != 0 ? GetWindowByReference(reference) : nullptr;
	if (!window) {
		// A window made without a reference (no window manager keeps its state) would stay on
		// the stack with nothing to close it: it closes again.
		if (stack && stack->GetCount() > ioRecord.fStackLevel)
			stack->CloseWindowsDownTo(ioRecord.fStackLevel, false);
		return false;
	}
	(void)SetWindowKindCode(window, kDialogKindCode);
	// Cleared first, so an opening that skips the stored place keeps nothing from an earlier one.
	ioRecord.fStoredGeometry = nullptr;
	// Shift held without the shortcut key opens the dialog at its default place; Shift together
	// with the shortcut key still uses the stored one.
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
	// A record that already has a window can only be hosted again in that same window.
	if (GetWindow())
		return GetWindow() == inHost;
	VWindowStack* stack = fContext->GetWindowStack();
	// StartRun accepts the front window of the stack only, so a host further back is refused here.
	if (!stack || stack->GetFrontWindow() != inHost)
		return false;
	// Unlike the level of an opened window, this count includes the host. With the host as third
	// window the level is 3, so closing down to it leaves the host open.
	fStackLevel = stack->GetCount();
	fStoredGeometry = nullptr;
	fHosted = true;
	Adopt(inKind, inHost);
	return true;
}

// Resets the end state, so a finished record can run again in a new window. The process noted here
// is the one whose events and periodic calls may step the record.
void DialQzRec::Adopt(int16_t inKind, VWindow* inWindow)
{
	fProcess = CurrentProcessNumber.load();
	fWindow = VRefPtr<VWindow>(inWindow);
	fWindowKind = inKind;
	fUpdateNesting = 0;
	fFinished = false;
	fEnded = false;
	fCancelled = false;
}

void DialQzRec::PlaceAtStoredRect(VWindow& ioWindow)
{
	// Checked before the form is loaded, which is needed only to compute the rect.
	if (!HasStoredDialogGeometry(*this))
		return;
	VFormContext form(fDatabase, fContext.Get(), nullptr, false);
	// A load that reports failure but still left a form is good enough to go on with.
	if (!form.LoadForm(fForm, VString(), true, false, 0) && !form.HasForm())
		return;
	VStoredDialogRect stored;
	if (!ComputeStoredDialogRect(*this, form, stored))
		return;
	// A stored rect without a positive width and height moves the window but leaves its size
	// alone.
	if (stored.fRect.fWidth > 0 && stored.fRect.fHeight > 0)
		ResizeWindow(&ioWindow, stored.fRect.fWidth, stored.fRect.fHeight, false);
	// The bounds are kept inside the MDI client's content for the windows it holds.
	double left = stored.fRect.fLeft, top = stored.fRect.fTop;
	// The stored place is relative to the client's content for a window inside it: a stored left
	// of 20 with the content starting at 100 gives 120. The client itself and windows outside it
	// are not shifted.
	if (const VWindow* client = GetMDIClientWindow(); client && client != &ioWindow && ioWindow.IsDescendantOf(client)) {
		left += client->GetContentRect().fLeft;
		top += client->GetContentRect().fTop;
	}
	MoveWindow(&ioWindow, left, top, false);
	FormWindowOpenerSlot().Get().FitWindowToScreen(&ioWindow);
	fStoredGeometry = stored.fGeometry;
	if (stored.fMaximized && fStoredGeometry)
		(void)MaximizeWindow(&ioWindow);
}

DialQzRec* OpenDialogForm(const VString& inFormName, const DialogOpening& inOpening, DialQzRec* inRecord) { return OpenDialogFormForTable(inFormName, VString(), inOpening, inRecord); }

DialQzRec* OpenDialogFormForTable(const VString& inFormName, const VString& inTableName, const DialogOpening& inOpening, DialQzRec* inRecord)
{
	VDBLanguageContext* current = inRecord ? nullptr : CurrentLanguageContext();
	VQzDatabase* database = inRecord ? inRecord->GetDatabase() : current ? current->GetDatabase() : nullptr;
	if (!database)
		return nullptr;
	// The record is returned even when opening fails, so a caller tells success by its window, not
	// by the pointer. Null comes back only when there is no database. CloseDialog deletes a record
	// made here.
	DialQzRec* record = inRecord ? inRecord : CreateDialogRecord(database, current);
	(void)OpenDialogRecord(*record, inFormName, inTableName, inOpening);
	return record;
}

bool OpenDialogRecord(DialQzRec& ioRecord, const VString& inFormName, const VString& inTableName, const DialogOpening& inOpening)
{
	// A record holding a form opens on it; else the form is found by its name.
	if (!ioRecord.HasForm() && (inFormName.IsEmpty() || !ioRecord.LoadForm(inFormName)))
		return false;
	const bool opened = inOpening.fHost ? ioRecord.HostInWindow(inOpening.fKind, inOpening.fHost) : CreateDialogWindow(ioRecord, inOpening.fKind, inOpening.fType, inOpening.fHorizontal, inOpening.fVertical, inOpening.fStoredPlace);
	VWindow* window = opened ? ioRecord.GetWindow() : nullptr;
	if (!window)
		return false;
	// The table's name serves only a window that has no title yet.
	if (!inTableName.IsEmpty()) {
		VString title;
		window->GetTitle(title);
		if (title.IsEmpty())
			window->SetTitle(inTableName);
	}
	// This kind gets its menu bar before the window shows; the others get it at their first
	// RunDialogStep, where a second push for this kind does nothing.
	if (ioRecord.fWindowKind == 4) {
		ioRecord.fModalMenu = false;
		PushDialogMenuBar(ioRecord);
	}
	if (!inOpening.fDoNotShow)
		ShowDialogWindow(ioRecord, true);
	return true;
}

// The flag allows one push a record until it is popped. That keeps the shared stack balanced
// though opening, stepping, finishing and destruction all call the push or the pop.
void PushDialogMenuBar(DialQzRec& ioRecord)
{
	if (ioRecord.fMenuBarPushed)
		return;
	MenuBarStateStackSlot().Get().PushMenuBarState(ioRecord.fModalMenu);
	ioRecord.fMenuBarPushed = true;
}

void PopDialogMenuBar(DialQzRec& ioRecord)
{
	if (!ioRecord.fMenuBarPushed)
		return;
	MenuBarStateStackSlot().Get().PopMenuBarState();
	ioRecord.fMenuBarPushed = false;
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
	// A record that cannot run counts as ended and cancelled at once, so the caller doesn't wait
	// for a dialog that never started.
	if (fFinished || !fHasForm || !GetWindow() || !StartRun()) {
		fEnded = true;
		fCancelled = true;
		return true;
	}
	uBYTE name[kActivatedNameLength + 1] = { 0 };
	uBYTE cancelled = 0;
	// A step also returns false after an activation, a resize or a refused end; with no callback
	// to act on these, the loop simply steps again.
	while (!RunDialogStep(this, name, &cancelled, nullptr)) {
	}
	// The result comes from closing the run, not from the step's flag. A run already ended from
	// inside a pass is gone by now, so EndRun gives false and the dialog counts as cancelled.
	fCancelled = !EndRun();
	fEnded = true;
	return true;
}

bool DialQzRec::StartRun(bool inFedByLoop)
{
	// A run already open is kept as it is, whatever inFedByLoop says.
	if (fRun)
		return true;
	if (fFinished || !fHasForm || !fContext || !GetWindow())
		return false;
	// The run takes the front window of the process's stack: it must be the record's.
	if (VWindowStack* stack = fContext->GetWindowStack(); !stack || stack->GetFrontWindow() != GetWindow())
		return false;
	FormDialogHooks hooks;
	hooks.fBeside = inFedByLoop;
	// The hooks capture the record, so it must outlive its run; the destructor ends the run for
	// that reason. The entry is bound before the runner is told, so the runner can already reach
	// it through the record.
	hooks.fLoading = [this](saisierec& ioEntry) {
		fEntry = &ioEntry;
		ioEntry.SetDialogRecord(this);
		ioEntry.SetDialogEventHook([this](int32_t inCode, VFormObject* inObject) { OnFormEvent(inCode, inObject); });
		if (fRunner)
			fRunner->OnRunLoading(ioEntry);
	};
	hooks.fPrepared = [this](saisierec& ioEntry) {
		if (fRunner)
			fRunner->OnRunPrepared(ioEntry);
	};
	hooks.fStarted = [this](saisierec& ioEntry) {
		if (fRunner)
			fRunner->OnRunStarted(ioEntry);
		// A page asked for before the run existed is requested now, and the exchange clears it so
		// that a later run doesn't jump there again.
		if (fKeptPage > 0)
			ioEntry.RequestPage(std::exchange(fKeptPage, 0));
	};
	hooks.fAfterEvent = [this](saisierec& ioEntry) {
		if (fRunner)
			fRunner->OnRunEvent(ioEntry);
	};
	// Without a runner nothing objects to the end.
	hooks.fMayEnd = [this](saisierec& ioEntry) { return !fRunner || fRunner->MayRunEnd(ioEntry); };
	// The runner is told while the record still has its entry; only then are the links between the
	// two cut.
	hooks.fEnded = [this](saisierec& ioEntry) {
		if (fRunner)
			fRunner->OnRunEnded(ioEntry);
		ioEntry.SetDialogEventHook(nullptr);
		ioEntry.SetDialogRecord(nullptr);
		fEntry = nullptr;
	};
	auto run = std::make_unique<VFormDialogRun>(fContext.Get(), nullptr, fVariables.Get(), std::move(hooks));
	// A failed opening may already have bound the entry through the loading hook, so the pointer
	// is dropped with the run.
	if (!run->Open(fForm)) {
		fEntry = nullptr;
		return false;
	}
	// Stored only after the opening succeeded: a hook called during Open still sees IsRunning as
	// false.
	fRun = std::move(run);
	fFedByLoop = inFedByLoop;
	fEnded = false;
	fCancelled = false;
	return true;
}

// Confirmation is asked for only once an end has been requested.
bool DialQzRec::ConfirmRunEnd()
{
	const saisierec* entry = fRun ? fRun->GetEntry() : nullptr;
	return entry && entry->IsEndRequested() && fRun->ConfirmEnd();
}

// True means the dialog ended accepted. No run gives false, the same as a cancelled one.
bool DialQzRec::EndRun()
{
	if (!fRun)
		return false;
	// Asked from inside a pass (a controller's tick, an object's event): the run's context is
	// at work under this call, so the run goes once the pass is over.
	if (fPassDepth > 0) {
		// The value given here is the state at this moment: true if an end is requested and is not
		// a cancel. PassRun does the closing.
		fEndAfterPass = true;
		const saisierec* entry = fRun->GetEntry();
		return entry && entry->IsEndRequested() && !entry->IsEndCancel();
	}
	// Gone from the record first: what its end tells sees no run.
	const std::unique_ptr<VFormDialogRun> run = std::move(fRun);
	// The activated object belongs to the form of the run, so the pointer must not outlast it.
	ClearActivated();
	return run->Close();
}

bool DialQzRec::IsRunning() const { return fRun != nullptr; }

// Needs a run. Passes on one record may nest, and only the outermost carries out an end that was
// put off: at depth 2 the inner return leaves 1 and nothing happens, the outer one reaches 0 and
// ends the run. Callers must therefore look at fRun again afterwards.
void DialQzRec::PassRun(const VQzEvent* inEvent)
{
	++fPassDepth;
	fRun->Pass(inEvent);
	if (--fPassDepth == 0 && std::exchange(fEndAfterPass, false))
		(void)EndRun();
}

DialQzRec* DialQzRec::BeginUpdate()
{
	++fUpdateNesting;
	return this;
}

// Activates the form at every level; only the owner's refresh waits for the count to reach 0. From
// 2 the count goes to 1 and the form is activated without that refresh. An unmatched call leaves
// the count at 0.
void DialQzRec::EndUpdate()
{
	if (fUpdateNesting > 0)
		--fUpdateNesting;
	ActivateAfterUpdate();
}

// Activates only when this call closes the last open update: 1 goes to 0 and activates, 3 goes to
// 2 silently, and 0 does nothing.
void DialQzRec::EndUpdateOutermost()
{
	if (fUpdateNesting != 1) {
		if (fUpdateNesting > 0)
			--fUpdateNesting;
		return;
	}
	fUpdateNesting = 0;
	ActivateAfterUpdate();
}

void DialQzRec::ActivateAfterUpdate()
{
	saisierec* entry = GetRunningDialogEntry(this);
	if (!entry)
		return;
	if (fOwner && fUpdateNesting == 0)
		fOwner->RefreshIfChanged();
	entry->ActivateForm();
}

std::string CutDialogName(const char* inName, size_t inLimit)
{
	// Reads at most one byte past the limit, enough to tell that the name is too long. A null name
	// gives an empty one.
	std::string name(inName ? inName : "", inName ? strnlen(inName, inLimit + 1) : 0);
	if (name.size() <= inLimit)
		return name;
	size_t length = inLimit;
	// Steps back while the first byte to be dropped continues a character. With a limit of 31 and
	// a two-byte character at bytes 30 and 31, byte 31 is a continuation, so the length becomes 30
	// and the whole character goes.
	while (length > 0 && (uBYTE(name[length]) & 0xC0) == 0x80)
		--length;
	name.resize(length);
	return name;
}

// The record's own run comes first; otherwise the owner dialog's entry is used, as long as that
// dialog isn't finished.
saisierec* GetRunningDialogEntry(const DialQzRec* inRecord)
{
	if (!inRecord)
		return nullptr;
	if (inRecord->GetEntry())
		return inRecord->GetEntry();
	const VQzDialog* dialog = inRecord->GetOwnerDialog();
	return dialog && !dialog->IsFinished() ? dialog->GetEntryContext() : nullptr;
}

DialQzRec* GetDialogRecordOfWindow(const VWindow* inWindow)
{
	// The cast gives null when the window runs another kind of entry, and such a window has no
	// record.
	const auto* entry = inWindow ? dynamic_cast<const saisierec*>(FindLiveEntryOfWindow(inWindow)) : nullptr;
	return entry ? entry->GetDialogRecord() : nullptr;
}

namespace {

// The form of an open record, as it runs now; null otherwise.
saisierec* OpenRecordEntry(const DialQzRec* inRecord) { return inRecord && !inRecord->IsFinished() ? GetRunningDialogEntry(inRecord) : nullptr; }

} // namespace

void RequestDialogObjectFocus(saisierec& ioEntry, const char* inName)
{
	if (!inName)
		return;
	VRefPtr<VFormObjectRef> reference(new VFormObjectRef(VString(CutDialogName(inName, kActivatedNameLength).c_str()), false), false);
	(void)ioEntry.RequestGotoObject(reference.Get(), 0);
	ioEntry.AfterAction();
}

void GotoDialogObject(DialQzRec* inRecord, const char* inName)
{
	if (saisierec* entry = OpenRecordEntry(inRecord))
		RequestDialogObjectFocus(*entry, inName);
}

void GotoDialogObjectByString(DialQzRec* inRecord, const VString& inName)
{
	// Cut at 255 bytes here and again at 31 in RequestDialogObjectFocus, so an object is looked up
	// by at most 31 bytes.
	GotoDialogObject(inRecord, CutDialogName(inName.ToUTF8().c_str(), kFocusNameLength).c_str());
}

void RefreshDialog(DialQzRec* inRecord)
{
	saisierec* entry = OpenRecordEntry(inRecord);
	if (!entry)
		return;
	entry->SignalOutsideCall();
	if (VQzDialog* owner = inRecord->GetOwnerDialog())
		owner->RefreshIfChanged();
}

void UpdateDialogActionStates(DialQzRec* inRecord)
{
	if (saisierec* entry = OpenRecordEntry(inRecord))
		entry->RefreshActionStates();
}

void DialQzRec::ClearActivated()
{
	fActivatedName.Clear();
	fActivatedObject = nullptr;
}

void DialQzRec::OnFormEvent(sLONG inCode, VFormObject* inObject)
{
	// Other events leave the activated name and object alone, so the callback gets the name
	// already held, which is empty if nothing was activated in this step.
	if (inObject && (inCode == kFormEventClick || inCode == kFormEventDoubleClick || inCode == kFormEventDataChange)) {
		// Its variable's name without a scope marker; an object of no variable by its own.
		VString name;
		if (const ObjectDescriptionRecord* record = inObject->GetRecord(); record && record->fParts)
			name = record->fParts->fVariableName;
		std::string text = name.ToUTF8();
		// Removes any number of leading marks: "<>vName" becomes "vName".
		while (!text.empty() && (text[0] == '$' || text[0] == '<' || text[0] == '>'))
			text.erase(0, 1);
		if (text.empty())
			text = inObject->GetName().ToUTF8();
		name.FromUTF8(text);
		uBYTE buffer[kActivatedNameLength + 1];
		// Through the buffer and back, so the name kept is cut just as the callback will see it.
		CopyNameToBuffer(name, buffer);
		fActivatedName = NameOfBuffer(buffer);
		fActivatedObject = inObject;
	}
	// Set for the length of a step only; outside one, events just record what was activated.
	if (!fCallback || !*fCallback)
		return;
	uBYTE buffer[kActivatedNameLength + 1];
	CopyNameToBuffer(fActivatedName, buffer);
	const DialogStepCallback callback = *fCallback; // a copy: the step may end meanwhile
	// The last argument is false for an event without an object, as for a disabled one.
	callback(this, fUserData, buffer, inCode, inObject && inObject->IsEnabled());
	// The callback may rewrite the name. One it writes for an event without an object makes the
	// step count as an activation.
	fActivatedName = NameOfBuffer(buffer);
}

bool RunDialogEventStep(DialQzRec* inRecord, const VQzEvent* inEvent, VString& outName, bool& outActivated, const DialogStepCallback& inCallback)
{
	outName.Clear();
	outActivated = false;
	if (!inRecord || !inRecord->fRun)
		return false;
	// Without an event this is a plain pass: the callback isn't installed and the outputs stay
	// empty.
	if (!inEvent) {
		inRecord->PassRun(nullptr);
		return true;
	}
	// fUserData points to this copy for the length of the pass, so the callback sees the event
	// unchanged even if the caller's is reused meanwhile.
	const VQzEvent data = *inEvent;
	StStepData step(inRecord->fCallback, inRecord->fUserData, &inCallback, &data);
	inRecord->ClearActivated();
	inRecord->PassRun(&data);
	// If the pass ended the run, the name and object were cleared with it, and the step reports no
	// activation.
	outName = inRecord->fActivatedName;
	outActivated = !outName.IsEmpty() || inRecord->fActivatedObject;
	// An event that cancels the run (other than an update or an activation) counts too.
	const saisierec* entry = inRecord->fRun ? inRecord->fRun->GetEntry() : nullptr;
	if (entry && entry->IsEndRequested() && entry->IsEndCancel() && inEvent->fCode != kUpdateEventCode && inEvent->fCode != kActivateEventCode)
		outActivated = true;
	return true;
}

void RunDialogPass(DialQzRec* inRecord, const DialogStepCallback& inCallback)
{
	if (!inRecord || !inRecord->fRun)
		return;
	const StStepping stepping(inRecord);
	VQzEvent event;
	if (ProcessEventsSlot().Get().GetNextProcessEvent(double(GetIdlePeriod()), event)) {
		// The event of a registered record's window is its handler's, this record's too.
		if (!DispatchEventToDialogDelegate(event)) {
			VString name;
			bool activated = false;
			if (RunDialogEventStep(inRecord, &event, name, activated, inCallback) && activated)
				++inRecord->fActivations;
		}
		return;
	}
	// No event came: this is the idle pass. What an earlier pass activated is cleared first, or it
	// would be counted a second time below.
	inRecord->ClearActivated();
	RefreshProcessWindows();
	// Refreshing the windows may have ended the run, so it is checked again.
	if (inRecord->fRun) {
		const StStepData step(inRecord->fCallback, inRecord->fUserData, &inCallback, nullptr);
		inRecord->PassRun(nullptr);
	}
	if (!inRecord->fActivatedName.IsEmpty() || inRecord->fActivatedObject)
		++inRecord->fActivations;
}

// True means the dialog is over, false that the caller should act on what happened and step again.
// Once an end is confirmed the run itself stays open, for EndRun or FinishDialogRecord to close.
bool RunDialogStep(DialQzRec* inRecord, uBYTE* ioName, uBYTE* outCancelled, const DialogStepCallback& inCallback)
{
	if (outCancelled)
		*outCancelled = 0;
	if (!inRecord || !inRecord->StartRun()) {
		if (outCancelled)
			*outCancelled = 1;
		return true;
	}
	PushDialogMenuBar(*inRecord);
	// Read anew at each use, because a pass may end the run and take the entry with it.
	auto entry = [inRecord]() { return inRecord->fRun ? inRecord->fRun->GetEntry() : nullptr; };
	// An end requested in an earlier step but refused must not end this one.
	entry()->ClearEnd();
	// A dialog opened by a task dying already (no abort under way) runs; one whose task
	// starts dying, or whose context starts aborting, ends cancelled.
	VTask* task = VTask::GetCurrent();
	VDBLanguageContext* language = inRecord->GetLanguageContext();
	const bool watch = !(task && task->IsDying() && !(language && language->IsAborting()));
	for (;;) {
		// The counter is compared rather than the name, so the same object activated twice in a
		// row is still noticed.
		const sLONG count = inRecord->fActivations;
		VWindow* window = inRecord->GetWindow();
		const VRect content = window ? window->GetContentRect() : VRect();
		RunDialogPass(inRecord, inCallback);
		if (!entry())
			break; // the run was ended meanwhile
		if (ioName && inRecord->fActivations != count)
			CopyNameToBuffer(inRecord->fActivatedName, ioName);
		if (watch && ((task && task->IsDying()) || (language && language->IsAborting())))
			entry()->SetEndFlags(kEndFlagsCancelled);
		// The window was resized: the caller lays the dialog out again.
		if (window && VWindowMgr::Get().IsWindow(window) && !(window->GetContentRect() == content)) {
			// The marker is written only when no name is in the buffer, so an activation in the
			// same pass keeps its name.
			if (ioName && ioName[0] == 0)
				CopyNameToBuffer(VString("+++"), ioName);
			break;
		}
		if (inRecord->fActivations != count || entry()->IsEndRequested())
			break;
	}
	// Nothing is left to ask for a result, so a run ended from inside counts as cancelled.
	if (!entry()) {
		PopDialogMenuBar(*inRecord);
		if (outCancelled)
			*outCancelled = 1;
		return true;
	}
	// A refused end leaves the run and the menu bar in place, and the dialog goes on.
	if (!entry()->IsEndRequested() || !inRecord->fRun->ConfirmEnd())
		return false;
	PopDialogMenuBar(*inRecord);
	if (outCancelled)
		*outCancelled = entry()->IsEndCancel() ? 1 : 0;
	return true;
}

// A second call does nothing. Afterwards StartRun refuses the record until a window is adopted
// again.
void FinishDialogRecord(DialQzRec* inRecord)
{
	if (!inRecord || inRecord->fFinished)
		return;
	PopDialogMenuBar(*inRecord);
	(void)inRecord->EndRun();
	// Needs a live window: a record whose window is already closed stays registered here, and
	// CloseDialogOfClosedWindow or the destructor takes it out.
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
	// Also closes windows stacked above the dialog's. For a hosted record the level counts the
	// host, which therefore stays open.
	if (stack && inRecord->GetWindow() && stack->GetCount() > inRecord->fStackLevel)
		stack->CloseWindowsDownTo(inRecord->fStackLevel, true);
	inRecord->fWindow = nullptr;
	inRecord->fHosted = false;
}

VWindow* DetachDialogWindow(DialQzRec* inRecord)
{
	if (!inRecord)
		return nullptr;
	FinishDialogRecord(inRecord);
	// Read before fWindow is cleared; the window stays open and is the caller's to deal with.
	VWindow* window = inRecord->GetWindow();
	inRecord->fWindow = nullptr;
	inRecord->fHosted = false;
	return window;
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

// The record is deleted in both cases, so the pointer can't be used afterwards. Ending the run
// first leaves the destructor little to do.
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

void RegisterDialogRecord(DialQzRec* inRecord, DialogEventHandler inHandler)
{
	if (!inRecord)
		return;
	// A registered record gets the new handler but keeps its place in the list.
	inRecord->fHandler = std::move(inHandler);
	if (IsDialogRecordRegistered(inRecord))
		return;
	DialogRegistry& registry = Registry();
	// Inserted in front, so that FindDialogRecordOfWindow finds the latest registered record when
	// several share a window.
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
	inRecord->fHandler = nullptr;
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

void CloseDialogOfClosedWindow(const VWindow* inWindow)
{
	if (!inWindow || VWindowMgr::Get().IsWindow(inWindow))
		return;
	// Collected first: a close leaves the registry.
	std::vector<DialQzRec*> held;
	// Compares fWindow directly, because GetWindow gives null for a window that is already closed.
	for (DialQzRec* record : Registry().fRecords)
		if (record->fWindow.Get() == inWindow)
			held.push_back(record);
	for (DialQzRec* record : held) {
		// Closing one record may unregister or delete another of those collected. The pointer is
		// only compared with the registry's before anything is read through it.
		if (!IsDialogRecordRegistered(record))
			continue;
		if (VQzDialog* dialog = record->GetOwnerDialog()) {
			EndDialogInLoop(*dialog, true);
		} else {
			// Done here because FinishDialogRecord unregisters only a record whose window still
			// exists.
			UnregisterDialogRecord(record);
			FinishDialogRecord(record);
		}
	}
}

// False means that no handler took the call, or that the handler declined it.
bool CallDialogStepCallback(DialQzRec* inRecord, const VQzEvent* inEvent)
{
	if (!inRecord || !inRecord->fHandler)
		return false;
	const DialogEventHandler handler = inRecord->fHandler; // a copy: the call may unregister it
	return handler(inRecord, inEvent);
}

bool DispatchEventToDialogRecord(VWindow* inWindow, const VQzEvent& inEvent)
{
	// The record of the form the window runs; only the process that opened it steps it.
	DialQzRec* record = GetDialogRecordOfWindow(inWindow);
	if (!record || record->GetProcess() != CurrentProcessNumber.load())
		return false;
	// Nor does one whose window a modal window covers take its clicks: the modal one's run
	// has them.
	if (inEvent.IsMouse() && !IsWindowNotBehindModal(inWindow))
		return false;
	// A record stepping under another's step takes nothing meanwhile: the inner one is modal.
	const std::vector<DialQzRec*>& stepping = SteppingRecords();
	// With A stepping and B stepping inside it, A is refused and B accepted; a record that isn't
	// stepping at all is accepted too.
	if (std::find(stepping.begin(), stepping.end(), record) != stepping.end() && stepping.back() != record)
		return false;
	return CallDialogStepCallback(record, &inEvent);
}

void StepRegisteredDialogsOfProcess()
{
	const sLONG process = CurrentProcessNumber.load();
	// Copied because a handler may change the registry during the walk. A record registered
	// meanwhile gets its first step at the next call.
	std::vector<DialQzRec*> collected;
	for (DialQzRec* record : Registry().fRecords)
		if (record->GetProcess() == process)
			collected.push_back(record);
	// A step may close or unregister records: each is looked for again at its turn.
	for (DialQzRec* record : collected)
		if (IsDialogRecordRegistered(record))
			(void)CallDialogStepCallback(record, nullptr);
}

sLONG GetDialogRegistryChanges() { return Registry().fChanges; }
