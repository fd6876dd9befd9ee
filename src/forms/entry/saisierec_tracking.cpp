// Splitter drags of the data-entry context: the splitter becomes the tracked object, each
// mouse move is a step of its tracker, and its onClick goes out at the mouse-down.

#include "forms/entry/saisierec.h"

#include "forms/context/FormObjectMoves.h"
#include "forms/editors/VFormObjectSliderTracker.h"
#include "forms/lists/sousrec.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr int32_t kSplitterDownEvent = 4;
constexpr int32_t kSplitterDoubleDownEvent = 13;

} // namespace

// Starts a drag that TrackSplitter continues and EndSplitterTracking ends. False if the object is
// no splitter or a drag is already running, since one tracker serves the whole context.
bool saisierec::BeginSplitterTracking(VFormObject* inObject, int16_t inX, int16_t inY, int32_t inClickCount)
{
	if (!inObject || fSliderTracker || !IsSplitterObject(*inObject, nullptr))
		return false;
	// Splitter buttons push what stops them; splitter objects by their mode ("move").
	const ObjectDescriptionRecord* record = inObject->GetRecord();
	const bool push = !inObject->IsKind(FormObjectKind::kSplitter) || (record && record->fSplitterMode != 0);
	BeginAction(true);
	// The tracked object and its tracker are in place before the event goes out, so a method it
	// runs already finds the drag under way.
	fTracked = inObject;
	fSliderTracker = BeginObjectTracking(inObject, push, inX, inY);
	(void)inObject->SignalEvent(inClickCount > 1 ? kSplitterDoubleDownEvent : kSplitterDownEvent);
	EndAction(true);
	fNeedsRedraw = true;
	return true;
}

bool saisierec::TrackSplitter(int16_t inX, int16_t inY)
{
	if (!fSliderTracker)
		return false;
	BeginAction(true);
	fSliderTracker->Track(inX, inY);
	EndAction(true);
	return true;
}

bool saisierec::EndSplitterTracking()
{
	if (!fSliderTracker)
		return false;
	fSliderTracker.reset();
	fTracked = nullptr;
	fNeedsRedraw = true;
	return true;
}

// Ends a sub-list row edit before the event, so that the method works with the row's committed
// values. A row that refuses to end does not stop the event.
int32_t saisierec::SendObjectEventAfterCommit(VFormObject* inEntry, int32_t inEventCode)
{
	if (!inEntry || !fContext)
		return 0;
	// The sub-list row the focused subform edits, or the one of the list that shows the focus.
	VFormContext* shown = nullptr;
	if (fCurrent && fCurrent->GetKind() == kRecordKindSubform)
		shown = GetCurrentSubformContext();
	else if (fCurrent)
		shown = fCurrent->GetContext();
	if (auto* rows = dynamic_cast<sousrec*>(shown ? shown->AsListContext() : nullptr); rows && rows->IsEditingRow())
		(void)rows->EndRowEditing(true);
	// Cleared so that a rejection found afterwards comes from this event and not an earlier one.
	fRejected = false;
	return ObjectEventRaised(inEntry, inEventCode);
}

// Keeps one entry per list box: a later amount replaces the earlier one and is not added to it.
// Amounts are clamped to 16 bits, so 40000 is stored as 32767.
void saisierec::DeferListBoxGrowth(VFormObject* inListBox, int32_t inAmount)
{
	if (!inListBox || fGrowthsSuppressed != 0 || inAmount == 0)
		return;
	std::erase_if(fDeferredGrowths, [&](const auto& inEntry) { return inEntry.first == inListBox; });
	fDeferredGrowths.emplace_back(inListBox, int16_t(std::clamp<int32_t>(inAmount, -32768, 32767)));
}

void saisierec::RunListBoxGrowths()
{
	while (!fDeferredGrowths.empty()) {
		// Taken from the back, the latest first, and removed before growing, so a growth deferred
		// meanwhile is picked up by this same loop.
		const auto [listBox, amount] = fDeferredGrowths.back();
		fDeferredGrowths.pop_back();
		// A list box gone with its page or form meanwhile is not grown.
		const std::vector<VFormObject*> objects = fContext ? fContext->GetAllObjects() : std::vector<VFormObject*>();
		if (std::find(objects.begin(), objects.end(), listBox) == objects.end())
			continue;
		const MacRect rect = listBox->GetRect();
		// A box 80 wide and 200 high grows from its right edge; one that is wider than high, or
		// square, grows from its bottom.
		const bool sideways = (rect.fBottom - rect.fTop) > (rect.fRight - rect.fLeft);
		fContext->GrowListBox(listBox, sideways ? rect.fRight : rect.fBottom, amount);
		fNeedsRedraw = true;
	}
}

bool saisierec::StartWindowDrag()
{
	VWindowMgr& server = VWindowMgr::Get();
	if (!fWindow || !server.IsButtonDown(VMouseButton::kLeft))
		return false;
	const VPoint mouse = server.GetMouseLocation();
	// Whole units only: a move from 100.2 to 100.9 floors to the same 100 and leaves the window
	// still.
	fDragMouseX = std::floor(mouse.fX);
	fDragMouseY = std::floor(mouse.fY);
	fDragWindowX = fWindow->GetFrame().fLeft;
	fDragWindowY = fWindow->GetFrame().fTop;
	fMouseCaptured = true;
	return true;
}

bool saisierec::TrackWindowDrag(double inX, double inY)
{
	if (!fMouseCaptured || !fWindow)
		return fMouseCaptured;
	const double x = std::floor(inX);
	const double y = std::floor(inY);
	if (x == fDragMouseX && y == fDragMouseY)
		return true;
	// The wanted position is summed up here, apart from the window's frame. With the window at 40,
	// a mouse going from 100 to 107 makes it 47.
	fDragWindowX += x - fDragMouseX;
	fDragWindowY += y - fDragMouseY;
	fDragMouseX = x;
	fDragMouseY = y;
	const VRect frame = fWindow->GetFrame();
	fWindow->SetFrame(frame.Offset(fDragWindowX - frame.fLeft, fDragWindowY - frame.fTop));
	return true;
}
