/*
 * Keeps one process-wide settings object, made on first use, and resets its font spec on request.
 */
#include "forms/layout/NewObjectSettings.h"

NewObjectSettings& GetNewObjectSettings()
{
	static NewObjectSettings settings;
	return settings;
}

void InitNewObjectFontDefaults()
{
	VLayoutObjectFontSpec& font = GetNewObjectSettings().fFont;
	font = VLayoutObjectFontSpec();
	font.fName.Clear();
	font.fSize = 12;
	font.fStyleSheet = -1;
	font.fTheme = 1;
}
