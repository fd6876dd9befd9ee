#pragma once

// The style sheets of the application the running process works on, and the fonts the
// descriptions that name one draw with.

#include "platform/paint/VFont.h"

class VFormContext;
class VLayoutObjectFontSpec;
class VQzDatabase;
class VStyleSheetManager;
struct ObjectDescriptionRecord;
namespace ulmo {
class VGraphicContext;
}

// The current database's; outside one, a manager that knows none.
const VStyleSheetManager* GetCurrentStyleSheetManager();
// The database's; without one, the current database's.
const VStyleSheetManager* GetStyleSheetManagerOf(const VQzDatabase* inDatabase);
// The manager of the database a running form belongs to.
const VStyleSheetManager* GetFormStyleSheetManager(const VFormContext* inContext);

// A description whose font names a style sheet takes the style sheet's name, size and face
// (when the form loads): what it reports and what it draws with from the start. A style sheet
// the manager does not know leaves the font as it is.
void ResolveDescriptionStyleSheet(ObjectDescriptionRecord* ioRecord, const VStyleSheetManager& inSheets);

// The font of the style sheet a description's font names, with the description's own face
// added; an unknown style sheet gives the standard font at 12. False (and outFont as it was)
// when the font names no style sheet.
bool RetainObjectStyleSheetVFont(const VFormContext* inContext, const VLayoutObjectFontSpec* inSpec, double inScale, ulmo::VFont& outFont);
// The same font set on the context; false when the font names no style sheet.
bool SetObjectStyleSheetFontInContext(ulmo::VGraphicContext& ioContext, const VFormContext* inContext, const VLayoutObjectFontSpec* inSpec);
