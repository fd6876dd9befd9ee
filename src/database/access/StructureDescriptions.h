#pragma once

// The structure description as the language exchanges it (root "base"): the engine's
// definition with each index's fields written as "field_ref" elements naming their field and,
// in a "table_ref" child, their table, and with an "index_ref" element in each field for every
// index that covers it. The definition the engine makes elements from names an index's table
// in its "table" attribute and its fields in "field" elements: the two forms convert both ways.

#include "platform/base/VString.h"

namespace ulmo {
class VValueBag;
}
class CDBQzDatabase;
class VQzDatabase;

// Each "field" element of a "table" gets one "index_ref" element (attribute "uuid") for every
// index of the engine whose fields include it, found by the field's "uuid".
void CompleteStructureIndexRefs(const CDBQzDatabase& inBase, ulmo::VValueBag& ioStructure);

// The engine's index form ("table" attribute, "field" elements) becomes the description's
// ("field_ref" elements with a "table_ref" child).
void WriteIndexFieldRefs(ulmo::VValueBag& ioStructure);
// The description's index form becomes the engine's: the table of the first "field_ref", the
// fields in order; the "index_ref" elements of the fields go (the indexes say it all).
void ReadIndexFieldRefs(ulmo::VValueBag& ioStructure);

// The description's text: the deleted tables ("(name)") and the indexes whose first field is
// one of theirs removed, the elements sorted in the description's order, then the declaration
// and the DOCTYPE of root "base" (its SYSTEM identifier "http://HOST/dtd/2007/base.dtd", never
// fetched) on the first line, directly followed by the bag as "base".
ulmo::VString MakeStructureDescriptionText(ulmo::VValueBag& ioStructure, const ulmo::VString& inDTDHost);

// A pre-processed description's tables keep their numbers unless the structure already uses
// them: those take the next numbers after every number in use.
void GiveTablesFreeNumbers(const CDBQzDatabase& inBase, ulmo::VValueBag& ioStructure);

// After elements were made from a description: the database's table proxies follow the
// engine's structure.
void CheckForStructureUpdate(VQzDatabase* inDatabase);
