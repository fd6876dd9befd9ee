/*
 * Checks an XML option and its value, then stores it in the settings or, for selector 7, in the
 * manager. Validation comes before the write in each case, so a refusal changes nothing.
 */
#include "xml/dom/VXMLSettings.h"

#include "xml/dom/VXMLMgr.h"

int32_t VXMLSettings::SetOption(int32_t inSelector, int32_t inValue, VXMLMgr* ioManager, bool inForDocument)
{
	constexpr int32_t kRefused = -9919;
	bool binary = inValue == 1 || inValue == 2;
	switch (inSelector) {
	case 1:
		if (!binary)
			return kRefused;
		fStringEncoding = inValue;
		return 0;
	case 2:
	case 3:
		if (inValue < 1 || inValue > 5)
			return kRefused;
		(inSelector == 2 ? fDateEncoding : fTimeEncoding) = inValue;
		return 0;
	case 4:
		if (!binary)
			return kRefused;
		fIndent = inValue == 1;
		return 0;
	case 5:
		if (!binary)
			return kRefused;
		// Here 2 means on, unlike selectors 4, 6, 7 and 8, where 1 does.
		fDataURIPrefix = inValue == 2;
		return 0;
	case 6:
		if (!binary)
			return kRefused;
		fPicturesAsPNG = inValue == 1;
		return 0;
	case 7:
		// The permission lives in the manager, so copying a settings object does not carry it
		// along.
		if (!binary || !ioManager)
			return kRefused;
		ioManager->SetResolveExternalEntities(inValue == 1);
		return 0;
	case 8:
		if (!binary || !inForDocument)
			return kRefused;
		fStrictNameCompare = inValue == 1;
		return 0;
	default:
		return kRefused;
	}
}
