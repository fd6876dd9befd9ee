/*
 * Finds the style sheet manager that applies and uses it to give a description its font. The
 * lookups fall from the form to its database to the running process's current database, and end at
 * an empty manager rather than null, which is why the font functions use the result without a
 * test. kStyleSheetNone marks a font that names no style sheet, and such a font is left alone.
 */
#include "forms/context/StyleSheetAccess.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/RuntimeHooks.h"

const VStyleSheetManager* GetCurrentStyleSheetManager() { return GetStyleSheetManagerOf(nullptr); }

const VStyleSheetManager* GetStyleSheetManagerOf(const VQzDatabase* inDatabase)
{
	// Built on the first call and kept, so a pointer to it stays valid after the return.
	static VStyleSheetManager_resource sNone(nullptr);
	if (!inDatabase) {
		VDBLanguageContext* language = GetRuntimeLanguage().GetCurrentDatabaseContext();
		inDatabase = language ? language->GetDatabase() : nullptr;
	}
	// A database passed in without a manager gets the empty one; the current database is not tried
	// in its place.
	const VStyleSheetManager* sheets = inDatabase ? inDatabase->GetStyleSheetManager() : nullptr;
	return sheets ? sheets : &sNone;
}

const VStyleSheetManager* GetFormStyleSheetManager(const VFormContext* inContext)
{
	return GetStyleSheetManagerOf(inContext ? inContext->GetDatabase() : nullptr);
}

void ResolveDescriptionStyleSheet(ObjectDescriptionRecord* ioRecord, const VStyleSheetManager& inSheets)
{
	const VLayoutObjectFontSpec* font = ioRecord && ioRecord->fParts ? ioRecord->fParts->fFontSpec.get() : nullptr;
	// Mutable is asked for only once there is a style sheet to resolve; other descriptions are
	// just read.
	if (font && font->fStyleSheet != kStyleSheetNone)
		ioRecord->fParts->fFontSpec.Mutable()->ResolveFont(nullptr, &inSheets, true);
}

bool RetainObjectStyleSheetVFont(const VFormContext* inContext, const VLayoutObjectFontSpec* inSpec, double inScale, ulmo::VFont& outFont)
{
	if (!inSpec || inSpec->fStyleSheet == kStyleSheetNone)
		return false;
	outFont = GetFormStyleSheetManager(inContext)->RetainStyleSheetVFont(inSpec->fStyleSheet, inSpec->GetToolkitFace(), inScale);
	// True tells that a style sheet was named, not that the manager knew it.
	return true;
}

bool SetObjectStyleSheetFontInContext(ulmo::VGraphicContext& ioContext, const VFormContext* inContext, const VLayoutObjectFontSpec* inSpec)
{
	if (!inSpec || inSpec->fStyleSheet == kStyleSheetNone)
		return false;
	GetFormStyleSheetManager(inContext)->SetStyleSheetFontInContext(ioContext, inSpec->fStyleSheet, inSpec->GetToolkitFace());
	return true;
}
