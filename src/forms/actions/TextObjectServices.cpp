/*
 * Hands styled-text colour values to the CSS parser, reordering the arguments for it.
 */
#include "forms/actions/TextObjectServices.h"

#include "platform/scribe/VCSSColor.h"

using namespace ulmo;

bool ParseStyledTextColor(const VString& inText, VColor& outColor, bool inBackground)
{
	return ParseCSSColor(inText, inBackground, outColor);
}
