/*
 * Keeps a layout object and the live view it hosts in step: rectangle changes, mouse events and
 * drawing are passed on to the hosted frame, and most paths do nothing more when there is none.
 * The object owns the hosted frame, while the document view only hosts it between
 * AttachHostedFrame and DetachHostedFrame. The bound variable is held without its interprocess
 * marker, with a kind byte beside it, and the marker is put back when the text is asked for.
 * ReadIFF and AppendFrameHead handle the same chunk head, so their member order and widths must
 * change together.
 */
#include "forms/layout/VLayoutFrame.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"
#include "platform/paint/VGraphicContext.h"

#include <algorithm>

using namespace ulmo;

VLayoutFrame::VLayoutFrame(const LayoutObjectKind& inKind)
	: EditableObject(inKind)
{
}

// The variable stays empty and no hosted frame is made, so a kind that needs either must set it
// after this constructor.
VLayoutFrame::VLayoutFrame(const LayoutObjectKind& inKind, const EditableObject& inOther)
	: EditableObject(inKind)
{
	SetDocument(inOther.GetDocument());
	SetRect(inOther.GetRect());
	SetName(inOther.GetName());
	SetLayer(inOther.GetLayer());
	SetResizingOptions(inOther.GetResizingOptions());
	SetLookCode(inOther.GetLookCode());
	SetBorderStyle(inOther.GetBorderStyle());
	SetStringFlags(inOther.GetStringFlags());
	uint8_t layout[3];
	inOther.GetLayoutBytes(layout);
	SetLayoutBytes(layout);
	GetFontSpec() = inOther.GetFontSpec();
	// The drawing settings are copied only when the other object has some; otherwise this object
	// keeps what it already has.
	if (const VLayoutObjectDrawingSpec* drawing = inOther.FindDrawingSpec())
		GetDrawingSpec() = *drawing;
	SetMethodNumber(inOther.GetMethodNumber());
	fVariableKind = kProcessVariable;
}

VLayoutFrame::~VLayoutFrame()
{
	// The body runs before the members are destroyed, so the hosted frame is still alive here and
	// leaves the view before its unique_ptr deletes it.
	if (fHostedFrame)
		fHostedFrame->SetHostView(nullptr);
}

// Puts the frame's own members back to their initial values after the base has reset its part. The
// hosted frame is kept, so the same view can serve the next chunk.
void VLayoutFrame::ResetForChunk()
{
	EditableObject::ResetForChunk();
	fVariable.Clear();
	fVariableKind = kKindFromName;
	fPendingChanges = 0;
	fTracking = false;
}

// With an explicit kind the name is stored exactly as given, marker included. Only kKindFromName
// looks for the marker, and it is always replaced by kind 1 or 2 before the method returns.
void VLayoutFrame::SetVariable(const VString& inName, uint8_t inKind)
{
	fVariable = inName;
	fVariableKind = inKind;
	if (inKind == kKindFromName) {
		const VString prefix(kInterprocessPrefix);
		if (inName.BeginsWith(prefix)) {
			fVariableKind = kInterprocessVariable;
			VString stripped;
			// Positions count from 1, so the text after the marker starts at prefix length + 1:
			// "<>total" has 7 characters and the prefix 2, which takes 5 characters from position
			// 3 and gives "total".
			inName.GetSubString(prefix.GetLength() + 1, inName.GetLength() - prefix.GetLength(), stripped);
			fVariable = stripped;
		} else {
			fVariableKind = kProcessVariable;
		}
	}
	MarkDocumentChanged();
}

// The inverse of SetVariable with kKindFromName: "total" of kind 2 gives "<>total", which can be
// set again without loss.
VString VLayoutFrame::GetVariableText() const
{
	if (fVariableKind != kInterprocessVariable)
		return fVariable;
	VString text(kInterprocessPrefix);
	text += fVariable;
	return text;
}

void VLayoutFrame::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	if (inNumber == 241) {
		outValue = {};
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = GetVariableText();
		return;
	}
	EditableObject::GetProperty(inNumber, outValue);
}

bool VLayoutFrame::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	// Both answers are cleared first so that the caller never reads stale values, whichever branch
	// is taken.
	outRelayout = false;
	outRefresh = false;
	if (inNumber == 241) {
		SetVariable(ioValue.fString, kKindFromName);
		outRelayout = true;
		outRefresh = true;
		return true;
	}
	return EditableObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
}

// The hosted frame is moved without redrawing the document view; the raised pending count records
// that its content is out of date.
void VLayoutFrame::SetFrameRect(const MacRect& inRect)
{
	SetRect(inRect);
	if (fHostedFrame) {
		SetHostedBounds(false);
		InvalidateContent();
	}
}

void VLayoutFrame::OffsetBy(int16_t inDX, int16_t inDY)
{
	MacRect r = GetRect();
	r.fLeft = int16_t(r.fLeft + inDX);
	r.fRight = int16_t(r.fRight + inDX);
	r.fTop = int16_t(r.fTop + inDY);
	r.fBottom = int16_t(r.fBottom + inDY);
	SetRect(r);
	if (fHostedFrame) {
		// Moved by the same distance rather than placed on the rectangle, so an offset left by the
		// last Draw is kept. The size does not change, and the pending count is left alone.
		fHostedFrame->SetCoordsBy(fHostedFrame->GetX() + inDX, fHostedFrame->GetY() + inDY, fHostedFrame->GetWidth(), fHostedFrame->GetHeight());
		fHostedFrame->Redraw();
	}
}

void VLayoutFrame::SetHostedBounds(bool inNotify)
{
	if (!fHostedFrame)
		return;
	const MacRect& r = GetRect();
	fHostedFrame->SetCoordsBy(r.fLeft, r.fTop, r.fRight - r.fLeft, r.fBottom - r.fTop);
	if (inNotify && GetDocumentView())
		GetDocumentView()->Redraw();
}

void VLayoutFrame::AttachHostedFrame()
{
	VLayoutDocumentView* view = GetDocumentView();
	if (fHostedFrame && view)
		fHostedFrame->SetHostView(view);
}

// Only the tie to the view is cut. Ownership stays here, so AttachHostedFrame can place the same
// frame again later.
void VLayoutFrame::DetachHostedFrame()
{
	SetSelected(false);
	if (fHostedFrame)
		fHostedFrame->SetHostView(nullptr);
}

void VLayoutFrame::GetVisibleRect(VRect& outRect) const
{
	outRect = VRect();
	VLayoutDocumentView* view = GetDocumentView();
	if (!view)
		return;
	const MacRect& r = GetRect();
	// Subtracting the view's virtual origin turns form coordinates into view coordinates: a left
	// edge of 100 with a virtual X of 30 lands at 70. The result is then cut to the view's width
	// and height.
	const VRect rect{ double(r.fLeft) - view->GetVirtualX(), double(r.fTop) - view->GetVirtualY(), double(r.fRight) - view->GetVirtualX(), double(r.fBottom) - view->GetVirtualY() };
	const VRect shown{ 0, 0, view->GetWidth(), view->GetHeight() };
	outRect = rect.Intersection(shown);
}

// Shared path of the three mouse methods; inWhat is 0 for down, 1 for moved and 2 for up. The
// tracking flag is set or cleared before the event is passed on, so the hosted frame's handler
// already sees the new state.
void VLayoutFrame::ForwardMouse(const VPoint& inPoint, const VMouseEvent& inEvent, int inWhat)
{
	if (!fHostedFrame)
		return;
	const MacRect& r = GetRect();
	VMouseEvent event = inEvent;
	// The distance from the object's corner is added to the hosted frame's own origin, since Draw
	// may have placed that frame at an offset. With a left edge of 100 and the hosted frame at
	// 110, a point at 120 becomes 130.
	event.fWhere = { inPoint.fX - r.fLeft + fHostedFrame->GetX(), inPoint.fY - r.fTop + fHostedFrame->GetY() };
	if (inWhat == 0)
		fTracking = true;
	if (inWhat == 2)
		fTracking = false;
	if (inWhat == 0)
		fHostedFrame->MouseDown(event);
	else
		fHostedFrame->MouseMoved(event);
}

void VLayoutFrame::FrameMouseDown(const VPoint& inPoint, const VMouseEvent& inEvent) { ForwardMouse(inPoint, inEvent, 0); }
void VLayoutFrame::FrameMouseMoved(const VPoint& inPoint, const VMouseEvent& inEvent) { ForwardMouse(inPoint, inEvent, 1); }
void VLayoutFrame::FrameMouseUp(const VPoint& inPoint, const VMouseEvent& inEvent) { ForwardMouse(inPoint, inEvent, 2); }

void VLayoutFrame::DrawFrameDecoration(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	if (rect.IsEmpty())
		return;
	ioContext.SaveState();
	ioContext.SetLineColor(GetDrawingSpec().GetLineColor().GetColor());
	// A width of 0 or less is drawn as 1, so the outline stays visible; 3 stays 3.
	ioContext.SetLineWidth(std::max<int16_t>(1, GetDrawingSpec().GetLineWidth()));
	ioContext.FrameRect(rect);
	ioContext.RestoreState();
}

void VLayoutFrame::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	// Drawn before the test for a hosted frame, so an object without one still shows its outline.
	DrawFrameDecoration(ioContext, inOffsetH, inOffsetV);
	if (!fHostedFrame)
		return;
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	ioContext.SaveState();
	ioContext.ClipRect(rect);
	// The hosted frame is moved to the offset rectangle even though this method is const, and it
	// stays there afterwards; ForwardMouse allows for that by reading its position.
	fHostedFrame->SetCoordsBy(rect.fLeft, rect.fTop, rect.fRight - rect.fLeft, rect.fBottom - rect.fTop);
	// Reset before the hosted frame draws, so a change counted during that drawing is not lost.
	if (!IsEditingInPlace())
		fPendingChanges = 0;
	fHostedFrame->Draw(ioContext);
	ioContext.RestoreState();
}

// The first error skips every later read. Apart from the name, which ReadNameIFF handles, the
// values wait in locals and are applied only once the whole head has been read.
int32_t VLayoutFrame::ReadIFF(IFFContext& ioContext)
{
	int16_t words[4];
	int32_t err = IFFReadWords(ioContext, words, 8);
	if (err == 0)
		err = ReadNameIFF(ioContext);
	int16_t painter = 0, border = 0;
	if (err == 0)
		err = IFFReadWords(ioContext, &painter, 2);
	if (err == 0)
		err = IFFReadWords(ioContext, &border, 2);
	uint8_t flags[2] = {};
	if (err == 0)
		err = IFFReadBytes(ioContext, flags, 2);
	VString variable;
	if (err == 0)
		err = ReadIFFUnicodeString(ioContext, variable);
	uint8_t kind = 0;
	if (err == 0)
		err = IFFReadBytes(ioContext, &kind, 1);
	if (err != 0)
		return err;
	SetLookCodeNormalized(painter);
	SetBorderStyle(border);
	SetResizingOptions(flags[0]);
	SetLayer(flags[1]);
	fVariable = variable;
	fVariableKind = kind == kInterprocessVariable ? kInterprocessVariable : kProcessVariable;
	// The words come in the order AppendFrameHead writes them: top, left, bottom, right. The
	// rectangle is set before the body is read, so an override of ReadFrameBody can rely on it.
	SetFrameRect({ words[0], words[1], words[2], words[3] });
	return ReadFrameBody(ioContext);
}

void VLayoutFrame::AppendFrameHead(std::vector<uint8_t>& ioData) const
{
	const MacRect& r = GetRect();
	for (int16_t value : { r.fTop, r.fLeft, r.fBottom, r.fRight })
		AppendKindWord(ioData, value);
	WriteNameIFF(ioData);
	AppendKindWord(ioData, GetLookCode());
	AppendKindWord(ioData, int16_t(GetBorderStyle()));
	ioData.push_back(GetResizingOptions());
	ioData.push_back(GetLayer());
	WriteIFFUnicodeString(ioData, fVariable, false);
	// Any kind other than interprocess is written as 1, so the undecided value 10 never reaches
	// the chunk. The marker is not in the text, which makes this byte the only record of an
	// interprocess variable.
	ioData.push_back(fVariableKind == kInterprocessVariable ? kInterprocessVariable : kProcessVariable);
}

int32_t VLayoutFrame::WriteFrameHead(IFFContext& ioContext, LayoutSpecWriter& ioSpecs, int32_t inTag, const std::vector<uint8_t>& inKindBytes) const
{
	// The state chunks go out before the object's own chunk, and an error there stops the write
	// before the tag is put.
	const int32_t err = WriteStateChunks(ioContext, ioSpecs);
	if (err != 0)
		return err;
	std::vector<uint8_t> data;
	AppendFrameHead(data);
	data.insert(data.end(), inKindBytes.begin(), inKindBytes.end());
	return IFFPutChunk(ioContext, inTag, int32_t(data.size()), data.data());
}
