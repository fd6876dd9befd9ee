#pragma once

// The editable objects whose content is a live view of their own, drawn and edited through
// that view (the list box's grid view): the object keeps the view over its rectangle, hands
// it the mouse, draws it clipped into the form, and stores the variable the area is bound to.
// Their chunk begins with the frame's head: the rectangle, the name, the painter code, the
// border style, the layout flags, the level byte, the variable (UTF-16, 32-bit count) and its
// kind; the kind's own members follow.

#include "forms/layout/EditableObject.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "platform/panes/VFrame.h"

#include <memory>

class VLayoutFrame : public EditableObject {
public:
	// Variable kinds: a process variable, an interprocess one, and the argument that decides
	// from the name.
	static constexpr uint8_t kProcessVariable = 1;
	static constexpr uint8_t kInterprocessVariable = 2;
	static constexpr uint8_t kKindFromName = 10;
	// The interprocess marker the names carry.
	static constexpr const char* kInterprocessPrefix = "<>";

	explicit VLayoutFrame(const LayoutObjectKind& inKind);
	// The editable part of the other object; no variable, no hosted frame.
	VLayoutFrame(const LayoutObjectKind& inKind, const EditableObject& inOther);
	~VLayoutFrame() override;

	ulmo::VFrame* GetHostedFrame() const { return fHostedFrame.get(); }
	int32_t GetValueType() const override { return 5; }
	// Frames do not exist in the older description.
	int32_t ReadBinary(const uint8_t*, int32_t) override { return 0; }
	void ResetForChunk() override;

	// --- The variable.
	// Kind 10 decides: a name beginning with the interprocess marker is stored without it,
	// kind 2; any other name kind 1. The document's structure count is increased.
	void SetVariable(const ulmo::VString& inName, uint8_t inKind);
	const ulmo::VString& GetVariable() const { return fVariable; }
	uint8_t GetVariableKind() const { return fVariableKind; }
	void SetAssociatedValue(const ulmo::VString& inText) { SetVariable(inText, kKindFromName); }
	// The variable with the interprocess prefix for kind 2.
	ulmo::VString GetVariableText() const;
	ulmo::VString GetAssociatedValue() const { return GetVariableText(); }
	void SetSourceName(const ulmo::VString& inName) override { SetVariable(inName, kKindFromName); }
	ulmo::VString GetSourceName() const override { return GetVariableText(); }

	// --- Properties: 241 the variable text; the others the editable object's.
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

	// --- Geometry and the hosted frame.
	// The rectangle; the hosted frame follows it and the content counts as changed.
	void SetFrameRect(const MacRect& inRect);
	void OffsetBy(int16_t inDX, int16_t inDY);
	// The hosted frame over the object's rectangle.
	void SetHostedBounds(bool inNotify);
	// The hosted frame placed in the document's view (hosted there, not owned by it).
	void AttachHostedFrame();
	// Deselected; the hosted frame out of the view.
	void DetachHostedFrame();
	void AttachToPage(int32_t) override { AttachHostedFrame(); }
	void DetachFromPage(int32_t) override { DetachHostedFrame(); }
	void InvalidateContent() { ++fPendingChanges; }
	int32_t GetPendingChanges() const { return fPendingChanges; }
	// The object's rectangle in the view's coordinates cut to what the view shows; empty
	// without a view.
	void GetVisibleRect(ulmo::VRect& outRect) const;
	// The point in the form's coordinates given to the hosted frame in its own; nothing
	// without one.
	virtual void FrameMouseDown(const ulmo::VPoint& inPoint, const ulmo::VMouseEvent& inEvent);
	void FrameMouseUp(const ulmo::VPoint& inPoint, const ulmo::VMouseEvent& inEvent);
	void FrameMouseMoved(const ulmo::VPoint& inPoint, const ulmo::VMouseEvent& inEvent);
	// The cursor over the frame: the standard one.
	int32_t FrameMouseLocate(const ulmo::VPoint&) const { return 0; }
	bool IsTrackingMouse() const { return fTracking; }

	// --- Drawing: the decoration (the frame of the rectangle in the current line), then the
	// hosted frame clipped to the rectangle. The pending-change count goes back to 0 unless
	// the object is being edited in place.
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	void DrawFrameDecoration(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const;

	// --- The chunk's head. Reading: the members in order; a painter code other than 0, 6 and
	// 7 is taken as 6, a variable kind other than 1 and 2 as 1; the rectangle set last.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	// The head's bytes, to which the kind appends its own members before writing the chunk.
	void AppendFrameHead(std::vector<uint8_t>& ioData) const;
	// The font and drawing state chunks when they differ from the last written, then the
	// chunk of the tag with the head and the kind's bytes.
	[[nodiscard]] int32_t WriteFrameHead(IFFContext& ioContext, LayoutSpecWriter& ioSpecs, int32_t inTag, const std::vector<uint8_t>& inKindBytes) const;

protected:
	void SetHostedFrame(std::unique_ptr<ulmo::VFrame> inFrame) { fHostedFrame = std::move(inFrame); }
	// The kind's own bytes after the head, while the chunk has some (the base reads none).
	[[nodiscard]] virtual int32_t ReadFrameBody(IFFContext&) { return 0; }

private:
	void ForwardMouse(const ulmo::VPoint& inPoint, const ulmo::VMouseEvent& inEvent, int inWhat);

	std::unique_ptr<ulmo::VFrame> fHostedFrame;
	ulmo::VString fVariable;
	uint8_t fVariableKind = kKindFromName;
	mutable int32_t fPendingChanges = 0;
	bool fTracking = false;
};
