#pragma once

// The content view of a data-entry window: a frame over the window's whole content through
// which the form's objects give their tips (the tip of the topmost active object under the
// point, over its rectangle), and the host of the frames the objects place in the window,
// whose invalidations it takes to the form context. While it is active (its window in front)
// the form's focused input takes the input method.

#include "forms/objects/VFormContextContentView.h"

class saisierec;

class VSaisierecContentView final : public VFormContextContentView {
public:
	// Neither is owned; the view follows the window's content size.
	VSaisierecContentView(saisierec& inEntry, ulmo::VWindow* inWindow);

	// The whole pixels the rectangle touches to the form context's invalid region (its
	// window's without a context).
	void InvalidateRect(const ulmo::VRect& inRect) override;

	// The window came to the front: once, and only while the window shows, the view becomes
	// active and the form's focused input takes the input method back (another window's may
	// have taken it). A second Activate does nothing.
	void Activate();
	// The window went behind: the focused input gives the input method up, so what is
	// composed for another window never lands in this form.
	void Deactivate();
	bool IsViewActive() const { return fViewActive; }

	bool GetTipAtPoint(const ulmo::VPoint& inPoint, ulmo::VRect& outRect, ulmo::VString& outText) override;
	// The object whose tip GetTipAtPoint gave last.
	const void* GetTipCustomData() const override { return fTipObject; }

private:
	saisierec& fEntry;
	const void* fTipObject = nullptr;
	bool fViewActive = false;
};
