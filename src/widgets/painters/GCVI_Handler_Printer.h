#pragma once

// The printing painter: the classic bodies with the printing colours (the automatic
// background is white).

#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

class GCVI_Handler_Printer : public GCVI_Handler_WindowsClassic {
public:
	ulmo::sLONG GetLookCode() const override { return 7; }
	void GetColors(VIObj& inObject, ulmo::VColor& outText, ulmo::VColor& outBack) override
	{
		const bool printing = inObject.fPrinting;
		inObject.fPrinting = true;
		GCVI_Handler_WindowsClassic::GetColors(inObject, outText, outBack);
		inObject.fPrinting = printing;
	}
};
