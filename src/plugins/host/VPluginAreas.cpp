#include "plugins/host/VPluginAreas.h"

#include "plugins/entry/InlineString.h"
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

#include <cstring>

using namespace ulmo;

namespace {

// The form object's event kinds are the interface's.
constexpr bool SameKind(int inObjectKind, int inInterfaceKind) { return inObjectKind == inInterfaceKind; }
static_assert(SameKind(VFormObject_Plugin::kMouseDown, kQzAreaMouseDown) && SameKind(VFormObject_Plugin::kKeyDown, kQzAreaKeyDown) && SameKind(VFormObject_Plugin::kUpdate, kQzAreaUpdate));
static_assert(SameKind(VFormObject_Plugin::kInit, kQzAreaInit) && SameKind(VFormObject_Plugin::kDeinit, kQzAreaDeinit) && SameKind(VFormObject_Plugin::kClose, kQzAreaClose) && SameKind(VFormObject_Plugin::kDrop, kQzAreaDrop));

thread_local const StPluginAreaCall* sCurrentAreaCall = nullptr;

// A text for the command in its plug-in's form: a record for a Unicode plug-in, a Pascal
// string of Mac characters for a classic one.
struct AreaText {
	QzInlineString fString{};
	uint8_t fPascal[256] = {};
	bool fUnicode = false;

	AreaText(const VString& inText, bool inUnicode)
		: fUnicode(inUnicode)
	{
		if (!inUnicode || !FillInlineString(fString, inText))
			ClearInlineString(fString);
		if (!inUnicode)
			CopyStringToPascal(inText, fPascal, int32_t(sizeof fPascal));
	}
	~AreaText()
	{
		if (fUnicode)
			ReleaseInlineString(fString);
	}
	AreaText(const AreaText&) = delete;
	AreaText& operator=(const AreaText&) = delete;
	void* GetPlace() { return fUnicode ? static_cast<void*>(&fString) : static_cast<void*>(fPascal); }
};

class VPluginAreas final : public IFormPluginAreas {
public:
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override { return SendPluginAreaEvent(ioArea, ioEvent); }

	void CheckAreaWatches(VFormObject_Plugin& ioArea) override
	{
		VDBLanguageContext* owner = nullptr;
		if (calcblock* frame = GetCurrentFrame())
			owner = frame->GetLanguageContext();
		VPlugInNotifierList::CheckArea(owner, &ioArea);
	}

	// No plug-in of this host edits its area in a window of its own.
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

VPluginAreas sPluginAreas;
const StServiceInstaller<IFormPluginAreas> sPluginAreasInstalled(FormPluginAreasSlot(), &sPluginAreas);

} // namespace

StPluginAreaCall::StPluginAreaCall(VFormObject_Plugin& inArea, VGraphicContext* inDrawing, VDragAndDrop* inDrag)
	: fArea(inArea)
	, fDrawing(inDrawing)
	, fDrag(inDrag)
	, fPrevious(sCurrentAreaCall)
{
	sCurrentAreaCall = this;
}

StPluginAreaCall::~StPluginAreaCall() { sCurrentAreaCall = fPrevious; }

const StPluginAreaCall* StPluginAreaCall::GetCurrent() { return sCurrentAreaCall; }

VFormObject_Plugin* FindPluginArea(const VFormContext* inContext, int32_t inReference)
{
	if (!inContext)
		return nullptr;
	for (VFormObject* object : inContext->GetAllObjects())
		if (auto* area = IsFormPluginArea(*object) ? dynamic_cast<VFormObject_Plugin*>(object) : nullptr; area && area->GetAreaReference() == inReference)
			return area;
	return nullptr;
}

VFormObject_Plugin* FindCallPluginArea(const PluginCall& inCall, int32_t inReference)
{
	if (const StPluginAreaCall* current = StPluginAreaCall::GetCurrent())
		if (VFormObject_Plugin* area = FindPluginArea(current->GetArea().GetContext(), inReference))
			return area;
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
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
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
	event.modifiers = int16_t(ioEvent.fModifiers);
	const MacRect rect = ioArea.GetRect();
	QzAreaRect area{ rect.fTop, rect.fLeft, rect.fBottom, rect.fRight };
	int32_t reference = ioArea.GetAreaReference();
	AreaText text(ioArea.GetTitle(), plugin->fUnicode);
	AreaText name(ioArea.GetPluginName(), plugin->fUnicode);
	void* parameters[kQzAreaParameterCount + 1] = { &event, &area, text.GetPlace(), &reference, nullptr, name.GetPlace(), nullptr };
	auto* drawing = ioEvent.fWhat == VFormObject_Plugin::kUpdate ? reinterpret_cast<VGraphicContext*>(ioEvent.fMessage) : nullptr;
	auto* drag = ioEvent.fWhat == VFormObject_Plugin::kDrop ? reinterpret_cast<VDragAndDrop*>(ioEvent.fMessage) : nullptr;
	StPluginAreaCall running(ioArea, drawing, drag);
	const bool called = list->CallPluginCommandByNumber(nullptr, number, parameters, true);
	// The plug-in may change the event's message (a key it refused, a click it took).
	ioEvent.fMessage = drawing || drag ? ioEvent.fMessage : event.message;
	return called;
}
