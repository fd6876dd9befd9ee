#include "forms/actions/StyledTextServices.h"

#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

void LocalizeStyledTextKey(const VString& inKey, VString& outText)
{
	LocalizeXliffKey(inKey, outText);
	if (outText.BeginsWith(VString(":xliff:"))) {
		// The styled-text component has no localisation of its own yet: the key stands.
		outText = inKey;
	}
}
