#pragma once

// A form's inherited form: the form its layout names (by table and name) shows its pages 0
// and 1 under every page of the inheriting form.

#include "database/application/FormServices.h"

#include <vector>

class VQzDatabase;
namespace ulmo {
class VFolder;
}

// Reads the inherited form the layout names, finds it (in the named table's list, the
// project's, then as a file by that path, from the folder when given), stops at a form
// already in ioMet (VFormInfo::IsSameForm), else loads its layout without resolution, appends
// it to ioMet, resolves its own inherited form, and links its pages 0 and 1 in front of the
// layout's page 0 (the rest of its layout is disposed of). Nothing for a record of another
// kind or a layout without an inherited form.
void ResolveInheritedForms(VQzDatabase* inDatabase, MemHandle ioLayout, ulmo::VFolder* inFolder, std::vector<VFormInfo>& ioMet);
