/*
 * Keeps the drag being handled in one process-wide reference, and writes and reads the bag in the
 * drag's scrap that tells which form object started it. RaiseBeginDragOver makes a context current
 * around the begin-drag event, so handlers can change its action, then hands that action back to
 * the caller. PutDragSourceInScrap has to run before PutDragSourceContent, which extends the bag
 * it finds. FindDragSourceObject goes the other way, from the bag to an object of the given form.
 */
#include "forms/objects/VDragContext.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "runtime/tasks/VQzTask.h"
#include "widgets/treeview/ITreeViewOwner.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VScrap.h"

#include <unistd.h>

using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

// Made at first use; the counted reference keeps the current context alive until another one, or
// null, takes its place.
VRefPtr<VDragContext>& CurrentDragContext()
{
	static VRefPtr<VDragContext> sCurrent;
	return sCurrent;
}

ulmo::sLONG8 ContextIdentity(const VFormContext* inContext) { return ulmo::sLONG8(reinterpret_cast<uintptr_t>(inContext)); }

} // namespace

VDragContext::VDragContext(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, int32_t inAction, VFormObject* inSource)
	: fEvent(inEvent)
	, fDrag(inDrag)
	, fAction(inAction)
	, fSource(inSource)
{}

VDragContext::~VDragContext() = default;

ulmo::VScrap* VDragContext::GetScrap() const { return fDrag ? fDrag->GetScrap() : nullptr; }

VDragContext* VDragContext::GetCurrent() { return CurrentDragContext().Get(); }

void VDragContext::SetCurrent(VDragContext* inContext) { CurrentDragContext() = VRefPtr<VDragContext>(inContext); }

// The previous context is read before the new one replaces it, and retained, so nested drags
// unwind in reverse order.
StCurrentDragContext::StCurrentDragContext(VDragContext* inContext)
	: fPrevious(VDragContext::GetCurrent())
{
	VDragContext::SetCurrent(inContext);
}

StCurrentDragContext::~StCurrentDragContext() { VDragContext::SetCurrent(fPrevious.Get()); }

int32_t RaiseBeginDragOver(VFormObject& inObject, const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, int32_t& ioActions)
{
	VRefPtr<VDragContext> context(new VDragContext(inEvent, inDrag, ioActions, &inObject), false);
	int32_t answer = 0;
	{
		// The block ends before the action is read: the previous context is current again by then,
		// while the local reference still holds this one.
		StCurrentDragContext current(context.Get());
		answer = inObject.SignalEvent(kFormEventBeginDragOver);
	}
	ioActions = context->GetAction();
	return answer;
}

void PutDragSourceInScrap(const ulmo::VMouseEvent&, ulmo::VScrap& ioScrap, const VFormObject& inObject, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2)
{
	// The bag starts without a content number or signatures, which is why the content can be added
	// only after this call.
	VValueBag bag;
	bag.SetLong8("process_id", ulmo::sLONG8(getpid()));
	VQzTask* process = GetCurrentProcessContext();
	bag.SetLong("process_number", process ? process->GetNumber() : 0);
	bag.SetLong8("form_context", ContextIdentity(inObject.GetContext()));
	bag.SetString("object_name", inObject.GetName());
	bag.SetLong("row", inRow);
	bag.SetLong("flags", inFlags);
	bag.SetLong("extra1", inExtra1);
	bag.SetLong("extra2", inExtra2);
	ioScrap.PutBag(VString(kDragSourceScrapKind), bag);
}

void PutDragSourceContent(ulmo::VScrap& ioScrap, int32_t inContent, const std::vector<ulmo::VString>& inSignatures)
{
	VRefPtr<VValueBag> bag = ReadDragSourceFromScrap(ioScrap);
	if (!bag)
		return;
	VRefPtr<VValueBag> described(bag->Clone(), false);
	described->SetLong("source_drag_content", inContent);
	for (const VString& signature : inSignatures) {
		VRefPtr<VValueBag> element(new VValueBag, false);
		element->SetCData(signature);
		described->AddElement("source_drag_signature", element.Get());
	}
	ioScrap.PutBag(VString(kDragSourceScrapKind), *described);
}

bool ReadDragSourceDescription(const ulmo::VScrap& inScrap, int32_t& outCount, std::vector<ulmo::VString>& outSignatures)
{
	outCount = 0;
	outSignatures.clear();
	VRefPtr<VValueBag> bag = ReadDragSourceFromScrap(inScrap);
	if (!bag)
		return false;
	// A description without a content number still counts as one: the count is 0 and the answer
	// true.
	outCount = bag->GetLongOrDefault("source_drag_content", 0);
	// Bag arrays count from 1. An element without character data is skipped, so fewer signatures
	// than elements can come back.
	if (const ulmo::VBagArray* signatures = bag->GetElements("source_drag_signature"))
		for (ulmo::VIndex i = 1; i <= signatures->GetCount(); ++i) {
			VString text;
			if (const VValueBag* element = signatures->GetNth(i); element && element->GetCData(text))
				outSignatures.push_back(text);
		}
	return true;
}

VFormObject* FindDragSourceObject(const ulmo::VScrap& inScrap, const VFormContext* inContext, int32_t& outRow, int32_t* outProcess)
{
	// Set before the first test, so that each early return leaves row -1 and process 0.
	outRow = -1;
	if (outProcess)
		*outProcess = 0;
	VRefPtr<VValueBag> bag = ReadDragSourceFromScrap(inScrap);
	ulmo::sLONG8 identity = 0;
	if (!bag || !inContext || !bag->GetLong8("form_context", identity) || identity != ContextIdentity(inContext))
		return nullptr;
	VString name;
	if (!bag->GetString("object_name", name))
		return nullptr;
	for (VFormObject* object : inContext->GetAllObjects()) {
		// The first object of that name in the context's order wins.
		if (object->GetName() == name) {
			outRow = bag->GetLongOrDefault("row", -1);
			if (outProcess)
				*outProcess = bag->GetLongOrDefault("process_number", 0);
			return object;
		}
	}
	return nullptr;
}
