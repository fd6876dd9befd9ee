#pragma once

// The templates that give a selection's records as JSON (each property a pointer to a field).

#include "platform/base/VJSONObject.h"
#include "platform/base/VTypes.h"

class VDBQzTableProxy;

// Field kinds a selection's JSON text carries (language kinds).
bool IsJSONFieldKind(ulmo::uBYTE inKind);
// A property named after the field whose value is a pointer to it; false when refused.
bool AddFieldProperty(ulmo::VJSONObject& ioTemplate, VDBQzTableProxy* inTable, ulmo::sWORD inField);
// A new template (one reference) with a property for every field of the table whose kind
// JSON carries, subtables left out.
ulmo::VJSONObject* MakeSelectionTemplate(VDBQzTableProxy* inTable);
