#pragma once

// The dialog forms the program ships as JSON files in its resources folder ("dialogs/",
// share/dialogs in the source tree): the forms of the internal-dialog database that no stored
// form of the same name replaces.

#include "platform/base/VString.h"

class VDBLanguageContext;
class VQzDatabase;
struct VFormInfo;
struct VFormWindowSettings;

// The shipped form of that name loaded for the database; false when there is none, when it
// does not load, or when the name could reach outside the folder (a separator, a leading dot).
bool FindShippedDialogForm(VQzDatabase* inDatabase, const ulmo::VString& inName, VFormInfo& outForm);

// Whether the form is fixed in width and in height, as its window settings give them
// (ComputeFormWindowSettings in the language context); for a shipped form worked out once per
// read of its file. False when the form does not load.
bool GetDialogFormSizing(VDBLanguageContext* inContext, const VFormInfo& inForm, bool& outFixedWidth, bool& outFixedHeight);

// The window settings kept with the read file of a shipped form; false for a form of another
// description, or before they were kept. Keeping them for another form does nothing.
bool FindShippedFormWindowSettings(const VFormInfo& inForm, VFormWindowSettings& outSettings);
void KeepShippedFormWindowSettings(const VFormInfo& inForm, const VFormWindowSettings& inSettings);
