// Splitter drags of the data-entry context: the splitter becomes the tracked object, each
// mouse move is a step of its tracker, and its onClick goes out at the mouse-down.

#include "forms/entry/saisierec.h"

#include "forms/context/FormObjectMoves.h"
#include "forms/editors/VFormObjectSliderTracker.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/panes/VWindow.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr int32_t kSplitterDownEvent = 4;
constexpr int32_t kSplitterDoubleDownEvent = 13;

} // namespace

bool saisierec::BeginSplitterTracking(VFormObject* inObject, int16_t inX, int16_t inY, int32_t inClickCount)
{
	if (!inObject || fSliderTracker || !IsSplitterObject(*inObject, nullptr))
		return false;
	// Splitter buttons push what stops them; splitter objects by their mode ("move").
	const ObjectDescriptionRecord* record = inObject->GetRecord();
	const bool push = inObject->GetObjectType() != 29 || (record && record->fSplitterMode != 0);
	BeginAction(true);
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

bool saisierec::StartWindowDrag()
{
	VWindowMgr& server = VWindowMgr::Get();
	if (!fWindow || !server.IsButtonDown(VMouseButton::kLeft))
		return false;
	const VPoint mouse = server.GetMouseLocation();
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
	fDragWindowX += x - fDragMouseX;
	fDragWindowY += y - fDragMouseY;
	fDragMouseX = x;
	fDragMouseY = y;
	const VRect frame = fWindow->GetFrame();
	fWindow->SetFrame(frame.Offset(fDragWindowX - frame.fLeft, fDragWindowY - frame.fTop));
	return true;
}
