#pragma once

// The themed look: control parts drawn by the desktop's visual styles (XWinUxTheme). Every
// operation asks IsThemed first and draws like the classic painter when the application is
// not themed; the tab control's content rectangle (grown by 5) does not depend on it.

#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

class GCVI_Handler_WindowsTheme : public GCVI_Handler_WindowsClassic {
public:
	bool IsThemed() const override;
	void GetContentRect(VIObj& inObject, ulmo::VRect& outRect) override;
	void DrawPushButton(VIObj& inObject) override;
	// BUTTON part 1's state: 5 default look, 1 normal, 4 disabled, 3 pressed, 2 hot.
	static ulmo::sLONG PushButtonState(const VIObj& inObject);
};
