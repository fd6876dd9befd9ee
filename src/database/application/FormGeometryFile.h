#pragma once

// The file that keeps a form window's geometry for the current user: under the database's
// per-user geometry folder, "[projectForm]" for a project form or "[tableForm]" followed by
// the table's name, then the form's name with ".json". Names are made one safe path step
// each. The file holds one JSON object whose "geometryStamp" is the stamp of the form it was
// saved for; what else it holds is the form descriptions' business.

#include "platform/base/VTypes.h"

namespace ulmo {
class VFile;
class VJSONObject;
class VString;
} // namespace ulmo
class VQzDatabase;

// The form's geometry file (one reference); null when the per-user folder cannot be had, the
// table has no proxy or the form has no name. Table 0: a project form.
ulmo::VFile* GetFormGeometryFile(const VQzDatabase* inDatabase, ulmo::sWORD inTable, const ulmo::VString& inFormName);

// The stored object (one reference) when the file holds a JSON object whose "geometryStamp",
// truncated to 32 bits, is the stamp; null otherwise, silently (a form changed since the
// save starts with its designed geometry).
ulmo::VJSONObject* LoadFormGeometry(const ulmo::VFile* inFile, ulmo::uLONG inExpectedStamp);

// Writes the object as the file's whole text, making its folders; the previous file is
// replaced only once the new text is written. False, silently, when nothing was replaced.
bool SaveFormGeometry(const ulmo::VJSONObject* inGeometry, const ulmo::VFile* inFile);
