#pragma once

// The styled text editor the form editor opens over a layout object to edit its text in
// place: the toolkit's styled text view at a size it never grows past, attached to the frame
// it is placed in (the document view's). The layout object owns it while the edit lasts.

#include "platform/panes/VStyledTextEditView.h"

// What a view placed in another frame without being its child keeps of it: the frame its
// coordinates are in.
class IAttachable {
public:
	virtual ~IAttachable() = default;
	void AttachTo(ulmo::VFrame* inFrame) { fAttachedTo = inFrame; }
	void Detach() { fAttachedTo = nullptr; }
	ulmo::VFrame* GetAttachedFrame() const { return fAttachedTo; }
	bool IsAttached() const { return fAttachedTo != nullptr; }

private:
	ulmo::VFrame* fAttachedTo = nullptr;
};

class VEditInPlace : public ulmo::VStyledTextEditView, public IAttachable {
public:
	// The option word the view is built with; bit 0 makes it multi-line.
	static constexpr ulmo::uLONG kDefaultOptions = 0x000E5087;
	static constexpr ulmo::sLONG kNoMaximum = 0x7FFF;

	// The view over the rectangle (in the parent's coordinates) holding the text; attached to
	// the parent when asked.
	VEditInPlace(ulmo::VFrame* inParent, const ulmo::VRect& inRect, const ulmo::VString& inText, bool inAttach, ulmo::uLONG inOptions = kDefaultOptions);

	// Stores the maximum size; a view wider or taller than it is reduced to it.
	void SetMaxSize(ulmo::sLONG inWidth, ulmo::sLONG inHeight);
	ulmo::sLONG GetMaxWidth() const { return fMaxWidth; }
	ulmo::sLONG GetMaxHeight() const { return fMaxHeight; }
	// The view's rectangle and its text box moved and resized together.
	void SetCoordsBy(double inX, double inY, double inWidth, double inHeight) override;
	// Keys go to the styled text view: a key code as a key, a key that only types as text.
	bool DoKeyDown(const ulmo::VKeyEvent& inEvent) override;
	// The styled text view takes no key release: unhandled.
	bool DoKeyUp(const ulmo::VKeyEvent& inEvent);
	ulmo::uBYTE GetFlags() const { return fFlags; }

protected:
	// The text drawn into the paint in progress (nothing outside a paint).
	void DoDraw() override;

private:
	ulmo::sLONG fMaxWidth = kNoMaximum;
	ulmo::sLONG fMaxHeight = kNoMaximum;
	ulmo::uBYTE fFlags = 0;
};
