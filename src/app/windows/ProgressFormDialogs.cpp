/*
 * Shows progress in real forms that belong to no process. VProgressFormDialogs opens one in the
 * context kept by VNoProcessDialogContext and falls back to the painted dialogs when that fails.
 * In a VProgressFormDialog, values set by the work are stored and sent to the form, while changes
 * of layout and bars are only marked and carried out at the next Idle. Each Idle also steps the
 * timer, whose tick goes to the delegate. The delegate can close the dialog from inside a
 * callback, so such methods hold a reference to the dialog and test fClosed again.
 */
#include "app/windows/ProgressFormDialogs.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VSystem.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/progress/VQzProgressManager.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace ulmo;

namespace {

constexpr sLONG kFormLevels = kProgressDialogLevels;
// The form event of a click.
constexpr int32_t kProgressClickEvent = 4;
// One name serves twice: it is the form object that gets clicked and the variable set to 1 by the
// click.
const char* const kStopButton = "bCancel";

// The forms of the dialogs of no process are made and turned under no process number (-1),
// whichever process runs the work that shows their progress: their windows belong to none.
constexpr sLONG kNoProcess = -1;
// Lives for one block: the constructor swaps the number in and the destructor puts the old one
// back on each way out. It can be nested: when Idle leads to CloseForm, the inner object saves -1
// and restores -1, and the outer one brings back the real process.
class StNoProcessForms {
public:
	StNoProcessForms()
		: fSaved(CurrentProcessNumber.exchange(kNoProcess))
	{}
	~StNoProcessForms() { CurrentProcessNumber.store(fSaved); }
	StNoProcessForms(const StNoProcessForms&) = delete;
	StNoProcessForms& operator=(const StNoProcessForms&) = delete;

private:
	const sLONG fSaved;
};

uLONG SystemTicks() { return VSystem::GetCurrentTicks(); }

} // namespace

// --- One form

VProgressFormDialog::VProgressFormDialog(VQzProgressIndicatorDelegate* inDelegate, std::function<uLONG()> inTicks)
	: fDelegate(inDelegate)
	, fTicks(inTicks ? std::move(inTicks) : std::function<uLONG()>(SystemTicks))
{
}

// Covers a dialog dropped without CloseForm. The delegate is not told here, unlike in CloseForm.
VProgressFormDialog::~VProgressFormDialog()
{
	if (!fDialog)
		return;
	// The handler is removed only if it is still this object, so one installed later by others
	// survives. Left in place, it would point to a destroyed object.
	if (VWindow* window = GetWindow(); window && window->GetClickHandler() == this)
		window->SetClickHandler(nullptr);
	if (!fDialog->IsClosed()) {
		StNoProcessForms noProcess;
		EndDialogInLoop(*fDialog, false);
	}
	fDialog = nullptr;
}

bool VProgressFormDialog::OpenForm(VDBLanguageContext* inContext, const VString& inForm)
{
	StNoProcessForms noProcess;
	// OnDialogCreated is called back before this call returns, when fDialog is still empty. Until
	// then fCreated stands for the dialog, which lets the delegate set variables that early.
	VQzDialog* dialog = OpenInternalDialogInContext(inContext, inForm, this, false);
	fCreated = nullptr;
	if (!dialog)
		return false;
	// The pointer takes over the reference that came with the dialog.
	fDialog = VRefPtr<VQzDialog>(dialog, false);
	// Placed by the manager at each showing, never from a stored place.
	fDialog->SetSaveGeometryOnClose(false);
	return true;
}

VWindow* VProgressFormDialog::GetWindow() const { return fDialog ? fDialog->GetWindow() : nullptr; }

void VProgressFormDialog::OnDialogCreated(VQzDialog* inDialog)
{
	fCreated = inDialog;
	// Its timer counts on the form's clock whoever steps it.
	inDialog->SetTickSource(fTicks);
	if (fDelegate)
		fDelegate->OnDialogCreated(this);
}

void VProgressFormDialog::SetLong(const VString& inVariable, sLONG8 inValue)
{
	// The value is recorded even when no dialog exists or it is closed; when the store answers
	// false, nothing goes to the form.
	if (!fVariables.SetLong(inVariable, inValue))
		return;
	VQzDialog* dialog = fDialog ? fDialog.Get() : fCreated;
	if (!dialog || fClosed)
		return;
	const std::string name = inVariable.ToUTF8();
	// Form variables hold 32 bits, so 3000000000 reaches the form as 2147483647, while fVariables
	// receives the full value.
	dialog->SetLongVariable(name.c_str(), sLONG(std::clamp<sLONG8>(inValue, INT32_MIN, INT32_MAX)));
	// Only marked, so several variables set in a row cost one layout at the next Idle.
	fLayoutChanged = true;
}

void VProgressFormDialog::SetText(const VString& inVariable, const VString& inText)
{
	if (!fVariables.SetText(inVariable, inText))
		return;
	VQzDialog* dialog = fDialog ? fDialog.Get() : fCreated;
	if (dialog && !fClosed)
		dialog->SetTextVariable(inVariable.ToUTF8().c_str(), inText);
}

bool VProgressFormDialog::HasObject(const VString& inObject)
{
	return fDialog && fDialog->FindFormObject(inObject.ToUTF8().c_str()) != nullptr;
}

void VProgressFormDialog::SetThermometer(const VString& inObject, bool inIndeterminate, sLONG inMaximum)
{
	VFormObject* object = fDialog ? fDialog->FindFormObject(inObject.ToUTF8().c_str()) : nullptr;
	// A missing object or one that is not an indicator is passed over silently.
	if (!object || !object->IsProgressIndicator())
		return;
	if (object->GetIndicatorMode() != (inIndeterminate ? 2 : 1))
		object->SetIndicatorMode(inIndeterminate ? 2 : 1);
	// The maximum has no meaning for a bar in mode 2 and is not sent then.
	if (!inIndeterminate)
		object->SetIndicatorMaximum(inMaximum);
	fRedraw = true;
}

void VProgressFormDialog::SetWindowTitle(const VString& inTitle)
{
	if (fDialog)
		fDialog->SetTitle(inTitle);
}

void VProgressFormDialog::GotoPage(sLONG inPage)
{
	// Kept even before the form has started; OpenDefault then goes to the remembered page if it is
	// above 1.
	fPage = inPage;
	if (saisierec* entry = fDialog && fStarted ? fDialog->GetEntryContext() : nullptr)
		entry->GotoPage(inPage);
}

// Does its work once: a second call, or one after closing, returns at once.
void VProgressFormDialog::OpenDefault(sLONG inWindowType)
{
	if (!fDialog || fStarted || fClosed)
		return;
	StNoProcessForms noProcess;
	// A failure closes the form through CloseForm, so the delegate still hears that the dialog has
	// ended.
	if (!fDialog->OpenDefault(inWindowType, 0) || !StartDialogInLoop(*fDialog)) {
		CloseForm();
		return;
	}
	fStarted = true;
	if (VWindow* window = GetWindow())
		window->SetClickHandler(this);
	if (fPage > 1)
		GotoPage(fPage);
	// Must come before the first ApplyLayout, because later moves are computed from the places the
	// form was designed with.
	ReadFormPlaces();
	ApplyLayout();
	if (fDelegate)
		fDelegate->OnFormLoaded(this); // the levels, the title, the place, the timer
	// The first turn is taken at once, without waiting for the work to look in.
	Idle();
}

bool VProgressFormDialog::HasWindow() { return !fClosed && GetWindow() != nullptr; }

VProgressRect VProgressFormDialog::GetWindowFrame()
{
	VWindow* window = GetWindow();
	if (!window)
		return {};
	const VRect& frame = window->GetFrame();
	return { sLONG(std::lround(frame.fLeft)), sLONG(std::lround(frame.fTop)), sLONG(std::lround(frame.fRight)), sLONG(std::lround(frame.fBottom)) };
}

void VProgressFormDialog::MoveWindowTo(const VProgressRect& inFrame)
{
	if (VWindow* window = GetWindow())
		window->SetFrame({ double(inFrame.fLeft), double(inFrame.fTop), double(inFrame.fRight), double(inFrame.fBottom) });
}

void VProgressFormDialog::SetTimer(sLONG inTicks)
{
	if (!fDialog)
		return;
	// Zero or a negative period stops the timer.
	if (inTicks > 0)
		fDialog->SetIdlePeriod(inTicks, fTicks());
	else
		fDialog->StopIdleTimer();
}

void VProgressFormDialog::OnIdleTick(VQzDialog*)
{
	if (fDelegate && !fClosed)
		fDelegate->OnTimer(this);
}

void VProgressFormDialog::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// Only the stop button counts, and neither a right nor a middle click triggers it.
	if (fClosed || !inObject || inEvent.fButton == VMouseButton::kRight || inEvent.fButton == VMouseButton::kMiddle || !inObject->GetName().EqualToStringRaw(VString(kStopButton)))
		return;
	saisierec* entry = inDialog->GetEntryContext();
	// The form must be in its click event; other mouse events on the button are ignored. Without
	// an entry context this test is skipped.
	if (entry && entry->GetCurrentEvent() != kProgressClickEvent)
		return;
	const VRefPtr<IProgressDialog> self(this); // the work's end may close the dialog
	// Set before the delegate is told, so that it finds the variable already at 1.
	SetLong(VString(kStopButton), 1);
	if (fDelegate)
		fDelegate->OnObjectCommand(this, VString(kStopButton));
}

void VProgressFormDialog::HandleClick(VWindow* inWindow, const VPaneEvent& inEvent)
{
	if (fClosed || inWindow != GetWindow())
		return;
	const VRefPtr<IProgressDialog> self(this);
	StNoProcessForms noProcess;
	(void)DispatchEventToDialogRecord(inWindow, MakeInputEvent(inEvent));
}

// The order is timer, layout, variables, bars, redraw and then the form's own step, so changes
// made by the timer are drawn in the same turn.
void VProgressFormDialog::Idle()
{
	if (fClosed || !fStarted)
		return;
	const VRefPtr<IProgressDialog> self(this); // a cancel lets the manager go of it
	StNoProcessForms noProcess;
	// The step can reach the delegate through OnIdleTick, and the delegate may close the form;
	// nothing below may touch it then.
	if (fDialog->TimerStep(fDialog->GetTicks()) && fClosed)
		return;
	if (fLayoutChanged)
		ApplyLayout();
	fDialog->RefreshIfChanged();
	// The bars of levels whose end is not known sweep on, a step each painter's interval
	// however often the work looks in: the work goes on.
	if (const uLONG now = fTicks(); sLONG(now - fNextSweep) >= 0) {
		sLONG interval = 0;
		for (const VProgressLevelNames& level : kProgressLevelNames)
			if (VFormObject* bar = fDialog->IsObjectVisible(level.fThermometer, false) ? fDialog->FindFormObject(level.fThermometer) : nullptr)
				(void)bar->AnimateIndicator(interval);
		// Converts milliseconds to ticks of a sixtieth of a second: 100 ms gives 6, and 10 ms
		// gives 0, which is raised to 1. With no visible bar the interval stays 0 and the next
		// look comes one tick later.
		fNextSweep = now + uLONG(std::max<sLONG>(1, interval * 60 / 1000));
	}
	// The mark is cleared as it is read, so any number of changes since the last turn leads to one
	// redraw.
	if (std::exchange(fRedraw, false))
		if (saisierec* entry = fDialog->GetEntryContext())
			entry->Invalidate();
	// The form's turn, the registered record's idle step: its idle work and the drawing of
	// what changed.
	(void)CallDialogStepCallback(fDialog->GetDialogRecord(), nullptr);
}

void VProgressFormDialog::ReadFormPlaces()
{
	fPlaces.clear();
	auto keep = [&](const char* inName) {
		// An object the form lacks gets no entry, and MoveObject then does nothing for it.
		if (VFormObject* object = fDialog->FindFormObject(inName))
			fPlaces.push_back({ inName, object->GetRect() });
	};
	for (const VProgressLevelNames& level : kProgressLevelNames) {
		keep(level.fMessage);
		keep(level.fThermometer);
		keep(level.fCounter);
	}
	keep(kStopButton);
	// The levels' pitch: from the first message to the second.
	VFormObject* first = fDialog->FindFormObject(kProgressLevelNames[0].fMessage);
	VFormObject* second = fDialog->FindFormObject(kProgressLevelNames[1].fMessage);
	// With message tops at 20 and 70 the pitch is 50. If either message is missing it is 0, and
	// the layout moves nothing.
	fLevelPitch = first && second ? second->GetRect().fTop - first->GetRect().fTop : 0;
	VWindow* window = GetWindow();
	fFormHeight = window ? sLONG(std::lround(window->GetContentRect().GetHeight())) : 0;
}

// The shift is added to the designed rectangle and not to the current one, so repeated layouts do
// not add up. The rectangle is set only when it differs.
void VProgressFormDialog::MoveObject(const char* inName, sLONG inDown)
{
	auto found = std::find_if(fPlaces.begin(), fPlaces.end(), [&](const Placed& inPlaced) { return std::string_view(inPlaced.fName) == inName; });
	VFormObject* object = found != fPlaces.end() ? fDialog->FindFormObject(inName) : nullptr;
	if (!object)
		return;
	MacRect rect = found->fRect;
	rect.fTop = int16_t(rect.fTop + inDown);
	rect.fBottom = int16_t(rect.fBottom + inDown);
	if (!(object->GetRect() == rect))
		object->SetQDRect(rect);
}

// Suppose a pitch of 50, two levels and the first hidden: first is 1 and rows is 1, so the second
// level moves up by 50 into the place of the first.
void VProgressFormDialog::ApplyLayout()
{
	fLayoutChanged = false;
	const sLONG count = sLONG(std::clamp<sLONG8>(fVariables.GetLong("cadran_W_Number"), 0, kFormLevels));
	// The first level is hidden only when another remains to be shown.
	const sLONG first = fVariables.GetLong("Cadran_W_HideFirst") == 1 && count > 1 ? 1 : 0;
	const bool counters = fVariables.GetLong("cadran_W_Mode") == 2;
	const bool stop = fVariables.GetLong("cadran_W_ShowButton") == 1;
	// The shown levels one under the other from the top, the button under the last.
	const sLONG rows = std::max<sLONG>(count - first, 1);
	for (sLONG level = 0; level < kFormLevels; ++level) {
		const VProgressLevelNames& names = kProgressLevelNames[level];
		const bool shown = level >= first && level < count;
		const sLONG up = first * fLevelPitch;
		fDialog->SetObjectsVisible(names.fMessage, false, shown);
		// A level shows either its bar or its counter, never both.
		fDialog->SetObjectsVisible(names.fThermometer, false, shown && !counters);
		fDialog->SetObjectsVisible(names.fCounter, false, shown && counters);
		MoveObject(names.fMessage, -up);
		MoveObject(names.fThermometer, -up);
		MoveObject(names.fCounter, -up);
	}
	const sLONG unused = (kFormLevels - rows) * fLevelPitch;
	fDialog->SetObjectsVisible(kStopButton, false, stop);
	MoveObject(kStopButton, -unused);
	// The window's content ends under the last level, or under the button.
	sLONG height = fFormHeight - unused;
	if (!stop) {
		auto button = std::find_if(fPlaces.begin(), fPlaces.end(), [](const Placed& inPlaced) { return std::string_view(inPlaced.fName) == kStopButton; });
		// Cuts the height at the button's top. With a form height of 200, a button top of 170 and
		// 50 unused, the window is 150 high with the button and 170 - 50 = 120 without it.
		if (button != fPlaces.end())
			height -= fFormHeight - button->fRect.fTop;
	}
	if (VWindow* window = GetWindow()) {
		// The difference in content height is added to the frame, which leaves the title bar and
		// borders out of the sum.
		const double grow = double(height) - window->GetContentRect().GetHeight();
		if (height > 0 && grow != 0) {
			VRect frame = window->GetFrame();
			frame.fBottom += grow;
			window->SetFrame(frame);
		}
	}
	fRedraw = true;
}

void VProgressFormDialog::CloseForm()
{
	if (fClosed)
		return;
	// Set before anything else, so a call that comes back here during the closing returns at once
	// and the delegate is told only once.
	fClosed = true;
	const VRefPtr<IProgressDialog> self(this); // the manager lets go of it
	if (fDialog) {
		fDialog->StopIdleTimer();
		if (VWindow* window = GetWindow(); window && window->GetClickHandler() == this)
			window->SetClickHandler(nullptr);
		StNoProcessForms noProcess;
		EndDialogInLoop(*fDialog, false);
	}
	// Told last, when the window's handler is gone and the dialog has ended.
	if (fDelegate)
		fDelegate->OnDialogClosed(this);
}

// --- The context of no process

VNoProcessDialogContext::~VNoProcessDialogContext() { Release(); }

// Creates the context at first need and keeps it while the dialogs database stays the same. The
// result is null when there is no such database.
VDBLanguageContext* VNoProcessDialogContext::Get()
{
	VQzDatabase_dialqz* dialogs = VQzDatabase_dialqz::Get();
	// The context belongs to the previous database, so it is given up before one is made for the
	// new.
	if (dialogs != fDatabase)
		Release();
	if (fContext || !dialogs)
		return fContext;
	fDatabase = dialogs;
	fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext(dialogs), false);
	fContext = dialogs->CreateLanguageContext(fBase.Get(), nullptr);
	return fContext;
}

// Windows are closed while their context still exists, then the context is released, and the base
// context it was created with goes last. Clearing the fields lets this run again without effect,
// as when the destructor follows an earlier release.
void VNoProcessDialogContext::Release()
{
	if (fContext) {
		fContext->GetWindowStack()->CloseAllWindows();
		GetDatabaseLanguage().ReleaseContext(fContext);
	}
	if (fBase)
		fBase->ReleaseDependencies();
	fContext = nullptr;
	fBase = nullptr;
	fDatabase = nullptr;
}

// --- The dialogs

VProgressFormDialogs::VProgressFormDialogs(std::function<uLONG()> inTicks, std::function<uLONG()> inMilliseconds)
	: fTicks(std::move(inTicks))
	, fPainted(std::move(inMilliseconds))
{
}

VProgressFormDialogs::~VProgressFormDialogs() = default;

IProgressDialog* VProgressFormDialogs::OpenInternalDialog(const VString& inForm, VQzProgressIndicatorDelegate* inDelegate)
{
	if (VDBLanguageContext* context = fContext.Get()) {
		VRefPtr<VProgressFormDialog> form(new VProgressFormDialog(inDelegate, fTicks), false);
		// On success Forget passes the reference to the caller; on failure the form is destroyed
		// at the end of the block and the painted dialog takes over.
		if (form->OpenForm(context, inForm))
			return form.Forget();
	}
	return fPainted.OpenInternalDialog(inForm, inDelegate);
}
