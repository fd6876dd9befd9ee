#pragma once

// The dialog forms the program ships as JSON files in its resources folder ("dialogs/",
// share/dialogs in the source tree): the forms of the internal-dialog database that no stored
// form of the same name replaces.

#include "platform/base/VString.h"

class VQzDatabase;
struct VFormInfo;

// The shipped form of that name loaded for the database; false when there is none, when it
// does not load, or when the name could reach outside the folder (a separator, a leading dot).
bool FindShippedDialogForm(VQzDatabase* inDatabase, const ulmo::VString& inName, VFormInfo& outForm);
