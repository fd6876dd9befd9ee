/*
 * Carries form events to the plug-in commands behind the forms' areas, and lets callbacks made
 * meanwhile find the area they name. Both senders turn the area's name into a command number, lay
 * out the event, rectangle, text, reference and name by position, push a StPluginAreaCall and call
 * through the plug-in list. FindCallPluginArea reads that record first, then tries the frame's
 * form, then the windows of the process. The records form one stack per thread, so they must end
 * in the reverse of the order they began. Forms reach the senders through an interface object that
 * a static installer puts in its slot.
 */
#include "plugins/host/VPluginAreas.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/QzPluginAPI.h"
#include "plugins/host/VApplicationPlugins.h"
#include "plugins/host/VPlugInNotifierList.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/text/MacText.h"
#include "runtime/windows/VWindowStack.h"

#include "platform/base/VSystem.h"

#include <cstddef>
#include <cstring>

using namespace ulmo;

namespace {

// The form object's event kinds are the interface's.
constexpr bool SameKind(int inObjectKind, int inInterfaceKind) { return inObjectKind == inInterfaceKind; }
// SendPluginAreaEvent copies fWhat into the interface's event without translating it, so a
// renumbered kind has to fail the build here instead of reaching a plug-in as another event.
static_assert(SameKind(VFormObject_Plugin::kMouseDown, kQzAreaMouseDown) && SameKind(VFormObject_Plugin::kKeyDown, kQzAreaKeyDown) && SameKind(VFormObject_Plugin::kUpdate, kQzAreaUpdate));
static_assert(SameKind(VFormObject_Plugin::kInit, kQzAreaInit) && SameKind(VFormObject_Plugin::kDeinit, kQzAreaDeinit) && SameKind(VFormObject_Plugin::kClose, kQzAreaClose) && SameKind(VFormObject_Plugin::kDrop, kQzAreaDrop));
static_assert(SameKind(VFormObject_Plugin::kPrintNotice, kQzAreaPrintNotice) && SameKind(VFormObject_Plugin::kPrintHeight, kQzAreaPrintHeight) && SameKind(VFormObject_Plugin::kPrint, kQzAreaPrint));
static_assert(VFormObject_Plugin::kPrintsVariable == kQzAreaPrintsVariable);

// The forms' copy of the design-mode parameter block is the interface's.
static_assert(sizeof(PluginAreaParameters) == sizeof(QzAreaParameters));
// Two blocks of equal size can still order their fields differently, so the offsets are compared
// too.
static_assert(offsetof(PluginAreaParameters, fData) == offsetof(QzAreaParameters, data) && offsetof(PluginAreaParameters, fPage) == offsetof(QzAreaParameters, page));
static_assert(offsetof(PluginAreaParameters, fPainter) == offsetof(QzAreaParameters, painter) && offsetof(PluginAreaParameters, fPainterCode) == offsetof(QzAreaParameters, painterCode));
static_assert(offsetof(PluginAreaParameters, fPort) == offsetof(QzAreaParameters, port) && offsetof(PluginAreaParameters, fSingleToken) == offsetof(QzAreaParameters, singleToken));
static_assert(offsetof(PluginAreaParameters, fDrawing) == offsetof(QzAreaParameters, drawing));
static_assert(SameKind(kLayoutAreaDraw, kQzLayoutAreaDraw) && SameKind(kLayoutAreaDrawOld, kQzLayoutAreaDrawOld) && SameKind(kLayoutAreaOpen, kQzLayoutAreaOpen) && SameKind(kLayoutAreaClose, kQzLayoutAreaClose));
static_assert(SameKind(kLayoutAreaOpenTest, kQzLayoutAreaOpenTest) && SameKind(kLayoutAreaFetchData, kQzLayoutAreaFetchData) && SameKind(kLayoutAreaGiveDataBack, kQzLayoutAreaGiveDataBack));
static_assert(SameKind(kLayoutAreaOpenTestOld, kQzLayoutAreaOpenTestOld) && SameKind(kLayoutAreaFetchDataOld, kQzLayoutAreaFetchDataOld) && SameKind(kLayoutAreaGiveDataBackOld, kQzLayoutAreaGiveDataBackOld));
static_assert(SameKind(kLayoutAreaDrew, kQzLayoutAreaDrew) && SameKind(kLayoutAreaFetchedOld, kQzLayoutAreaFetchedOld) && SameKind(int(VNoFormPluginAreas::kUnknownAreaCommand), kQzLayoutAreaUnknown));

// Head of this thread's chain of running area calls. It points at objects on the callers' stacks,
// linked through fPrevious, and is null when no area call runs.
thread_local const StPluginAreaCall* sCurrentAreaCall = nullptr;

// A text for the command in its plug-in's form: a record for a Unicode plug-in, a Pascal
// string of Mac characters for a classic one.
struct AreaText {
	QzInlineString fString{};
	uint8_t fPascal[256] = {};
	bool fUnicode = false;

	// Fills just one of the two forms. The record is cleared both for a classic plug-in and when
	// filling it fails, so a Unicode plug-in then finds a cleared record and not a half-filled
	// one.
	AreaText(const VString& inText, bool inUnicode)
		: fUnicode(inUnicode)
	{
		if (!inUnicode || !FillInlineString(fString, inText))
			ClearInlineString(fString);
		// The 256 bytes are a Pascal string's length byte and at most 255 characters.
		if (!inUnicode)
			CopyStringToPascal(inText, fPascal, int32_t(sizeof fPascal));
	}
	~AreaText()
	{
		// Mirrors the constructor: only the Unicode form uses the record, so only that form
		// releases it.
		if (fUnicode)
			ReleaseInlineString(fString);
	}
	// A member-by-member copy would release the same record a second time.
	AreaText(const AreaText&) = delete;
	AreaText& operator=(const AreaText&) = delete;
	// The address lies inside this object, so the AreaText must outlive the call it is passed to.
	void* GetPlace() { return fUnicode ? static_cast<void*>(&fString) : static_cast<void*>(fPascal); }
};

class VPluginAreas final : public IFormPluginAreas {
public:
	bool CallAreaInLayout(PluginLayoutArea& ioArea, PluginLayoutEvent& ioEvent) override { return CallPluginAreaInLayout(GetApplicationPluginList(), ioArea, ioEvent); }
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override { return SendPluginAreaEvent(ioArea, ioEvent); }

	void CheckAreaWatches(VFormObject_Plugin& ioArea) override
	{
		VDBLanguageContext* owner = nullptr;
		// Without a running frame the check is still made, with a null owner.
		if (calcblock* frame = GetCurrentFrame())
			owner = frame->GetLanguageContext();
		VPlugInNotifierList::CheckArea(owner, &ioArea);
	}

	// No plug-in of this host edits its area in a window of its own.
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

VPluginAreas sPluginAreas;
// Declared after sPluginAreas because statics of one source file are constructed in order, so the
// slot receives an object that already exists.
const StServiceInstaller<IFormPluginAreas> sPluginAreasInstalled(FormPluginAreasSlot(), &sPluginAreas);

} // namespace

// Remembers the call that was current before taking its place. An area command that triggers an
// event for another area thus nests, and the outer call is current again afterwards.
StPluginAreaCall::StPluginAreaCall(VFormObject_Plugin& inArea, VGraphicContext* inDrawing, VDragAndDrop* inDrag, const PluginAreaEvent* inEvent)
	: fArea(&inArea)
	, fDrawing(inDrawing)
	, fDrag(inDrag)
	, fEvent(inEvent)
	, fPrevious(sCurrentAreaCall)
{
	sCurrentAreaCall = this;
}

// GetArea and GetEvent answer null for such a call, so FindCallPluginArea passes over it and
// starts with the frame.
StPluginAreaCall::StPluginAreaCall(VGraphicContext* inDrawing)
	: fArea(nullptr)
	, fDrawing(inDrawing)
	, fDrag(nullptr)
	, fPrevious(sCurrentAreaCall)
{
	sCurrentAreaCall = this;
}

// Correct only when the newest record goes first and on the thread that made it, which scoped
// locals ensure.
StPluginAreaCall::~StPluginAreaCall() { sCurrentAreaCall = fPrevious; }

const StPluginAreaCall* StPluginAreaCall::GetCurrent() { return sCurrentAreaCall; }

VFormObject_Plugin* FindPluginArea(const VFormContext* inContext, int32_t inReference)
{
	if (!inContext)
		return nullptr;
	// The cast runs only on objects that pass the area test, and one it refuses is skipped like
	// any other object.
	for (VFormObject* object : inContext->GetAllObjects())
		if (auto* area = IsFormPluginArea(*object) ? dynamic_cast<VFormObject_Plugin*>(object) : nullptr; area && area->GetAreaReference() == inReference)
			return area;
	return nullptr;
}

VFormObject_Plugin* FindCallPluginArea(const PluginCall& inCall, int32_t inReference)
{
	// An area call in progress does not end the search: when its form has no area with this
	// reference, the later places are still tried.
	if (const StPluginAreaCall* current = StPluginAreaCall::GetCurrent())
		if (VFormObject_Plugin* area = current->GetArea() ? FindPluginArea(current->GetArea()->GetContext(), inReference) : nullptr)
			return area;
	// The frame given with the call goes before the thread's current one, and either may be
	// missing.
	calcblock* frame = inCall.fFrame ? inCall.fFrame : GetCurrentFrame();
	VDBLanguageContext* context = frame ? frame->GetLanguageContext() : nullptr;
	if (saisierec* entry = context ? FrameEntryContextsSlot().Get().GetEntryContext(context) : nullptr)
		if (VFormObject_Plugin* area = FindPluginArea(entry->GetFormContext(), inReference))
			return area;
	// Else the forms that run in the windows of the calling process, front first (a plug-in's
	// area window among them).
	if (!context)
		if (const VQzPluginContext* plugin = VQzPluginContext::GetCurrent())
			context = plugin->GetLanguageContext();
	// Still without a context there is no stack, the loop below runs zero times and the answer is
	// null.
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
	// The test lowers the unsigned level before the body uses it: a count of 3 visits 2, 1 and 0,
	// and a count of 0 visits nothing.
	for (size_t level = stack ? stack->GetCount() : 0; level-- > 0;) {
		const VWindowStack::Entry* window = stack->GetEntry(level);
		const DialQzRec* record = window ? FindDialogRecordOfWindow(window->fWindow.Get()) : nullptr;
		if (saisierec* entry = record ? record->GetEntry() : nullptr)
			if (VFormObject_Plugin* area = FindPluginArea(entry->GetFormContext(), inReference))
				return area;
	}
	return nullptr;
}

bool SendPluginAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent)
{
	VQzPluginList* list = GetApplicationPluginList();
	// Each lookup feeds the next, so a failure anywhere ends as a null plugin: an unknown name
	// gives 0, then no command, then no plug-in.
	const int32_t number = list ? list->FindCommandByName(ioArea.GetPluginName()) : 0;
	const PluginCommandEntry* command = number > 0 ? list->GetCommand(number) : nullptr;
	const VQzPlugin* plugin = command ? list->GetPlugin(command->fPluginNumber) : nullptr;
	if (!plugin || !command->fArea)
		return false;
	QzAreaEvent event{};
	event.what = ioEvent.fWhat;
	event.message = ioEvent.fMessage;
	event.when = int32_t(VSystem::GetCurrentTicks());
	event.v = ioEvent.fY;
	event.h = ioEvent.fX;
	// Only the low 16 bits of the modifiers reach the plug-in.
	event.modifiers = int16_t(ioEvent.fModifiers);
	const MacRect rect = ioArea.GetRect();
	QzAreaRect area{ rect.fTop, rect.fLeft, rect.fBottom, rect.fRight };
	int32_t reference = ioArea.GetAreaReference();
	AreaText text(ioArea.GetTitle(), plugin->fUnicode);
	AreaText name(ioArea.GetPluginName(), plugin->fUnicode);
	// The plug-in reads these by position: event, rectangle, text, reference, a null, name, and a
	// null seventh. The places point at locals, which have to live until the call returns.
	void* parameters[kQzAreaParameterCount + 1] = { &event, &area, text.GetPlace(), &reference, nullptr, name.GetPlace(), nullptr };
	// For a drop the message is the drag's address in integer form, which callbacks get back as a
	// typed pointer from GetDrag.
	auto* drag = ioEvent.fWhat == VFormObject_Plugin::kDrop ? reinterpret_cast<VDragAndDrop*>(ioEvent.fMessage) : nullptr;
	StPluginAreaCall running(ioArea, ioEvent.fDrawing, drag, &ioEvent);
	// Quiet covers a plug-in that is disabled or not granted; CallPluginCommand still reports one
	// that faults during the call.
	const bool called = list->CallPluginCommandByNumber(nullptr, number, parameters, true);
	// The plug-in may change the event's message (a key it refused, a print's answers); an
	// update's or a print's context and a drop's drag stay.
	const bool carriesObject = drag || ioEvent.fWhat == VFormObject_Plugin::kUpdate || ioEvent.fWhat == VFormObject_Plugin::kPrint;
	// The message is the one event field taken back. After a refused call it still has the value
	// copied in above, so nothing changes.
	ioEvent.fMessage = carriesObject ? ioEvent.fMessage : event.message;
	return called;
}

bool CallPluginAreaInLayout(VQzPluginList* inList, PluginLayoutArea& ioArea, PluginLayoutEvent& ioEvent)
{
	// A null list ends like an unknown command, with the message set and false returned.
	const int32_t number = inList ? inList->FindCommandByName(ioArea.fCommand) : 0;
	const PluginCommandEntry* command = number > 0 ? inList->GetCommand(number) : nullptr;
	const VQzPlugin* plugin = command ? inList->GetPlugin(command->fPluginNumber) : nullptr;
	if (!plugin || !command->fArea) {
		ioEvent.fMessage = VNoFormPluginAreas::kUnknownAreaCommand;
		return false;
	}
	// Tested after the lookup, so an unknown command is reported even for this reference. The
	// event is left as it came.
	if (ioArea.fReference == -2)
		return true;
	QzAreaEvent event{};
	event.what = ioEvent.fWhat;
	event.message = ioEvent.fMessage;
	event.when = ioEvent.fWhen;
	event.v = ioEvent.fV;
	event.h = ioEvent.fH;
	event.modifiers = ioEvent.fModifiers;
	QzAreaRect area{ ioArea.fTop, ioArea.fLeft, ioArea.fBottom, ioArea.fRight };
	int32_t reference = ioArea.fReference;
	AreaText text(ioArea.fText, plugin->fUnicode);
	AreaText name(ioArea.fCommand, plugin->fUnicode);
	void* parameters[kQzAreaParameterCount + 1] = { &event, &area, text.GetPlace(), &reference, nullptr, name.GetPlace(), nullptr };
	// Only the draws report their errors; the other events are quiet.
	const bool quiet = ioEvent.fWhat != kLayoutAreaDraw && ioEvent.fWhat != kLayoutAreaDrawOld;
	{
		// The inner block takes the record off the stack as soon as the command returns. True from
		// this method means the command was found, not that it ran, since the call's own result is
		// dropped.
		StPluginAreaCall running(ioArea.fDrawing);
		(void)inList->CallPluginCommandByNumber(nullptr, number, parameters, quiet);
	}
	// Keeps what the plug-in wrote in its reference place: if it stores 7 there, the next event
	// for this ioArea carries 7. After a refused call, this and the event fields below get back
	// the values they had.
	ioArea.fReference = reference;
	ioEvent.fWhat = event.what;
	ioEvent.fMessage = event.message;
	ioEvent.fWhen = event.when;
	ioEvent.fV = event.v;
	ioEvent.fH = event.h;
	ioEvent.fModifiers = event.modifiers;
	return true;
}
