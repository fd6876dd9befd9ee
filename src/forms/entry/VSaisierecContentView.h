#pragma once

// The content view of a data-entry window: a frame over the window's whole content through
// which the form's objects give their tips (the tip of the topmost active object under the
// point, over its rectangle).

#include "platform/panes/VFrame.h"

class saisierec;

class VSaisierecContentView final : public ulmo::VFrame {
public:
	// Neither is owned; the view follows the window's content size.
	VSaisierecContentView(saisierec& inEntry, ulmo::VWindow* inWindow);

	bool GetTipAtPoint(const ulmo::VPoint& inPoint, ulmo::VRect& outRect, ulmo::VString& outText) override;
	// The object whose tip GetTipAtPoint gave last.
	const void* GetTipCustomData() const override { return fTipObject; }

private:
	saisierec& fEntry;
	const void* fTipObject = nullptr;
};
