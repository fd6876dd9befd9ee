#pragma once

// The form wizard: a table's new form from a template and a list of fields. Each form kind
// has one template, "Default": the detail forms (kinds 1 and 3) show the fields in a column,
// a label beside each, with OK and Cancel below; the list forms (kinds 2 and 4) show them in
// a row, titles in the header and one row a record, with Add, Delete and Done in the footer.
// The form made is a form file, "Forms/NAME.json" of the project folder.

#include "platform/base/VString.h"

#include <cstdint>
#include <string>
#include <vector>

class VDBQzTableProxy;
class VQzDatabase;
struct VFormInfo;

constexpr int32_t kFirstTableFormKind = 1;
constexpr int32_t kLastTableFormKind = 4;

// One field the form shows: its table's name and its own.
struct TableFormField {
	ulmo::VString fTable;
	ulmo::VString fField;
};

// The template of the kind whose name matches inName (the language's "like" rules: "@" is a
// wildcard); -1 for none and for a kind outside 1 to 4.
int32_t FindFormTemplate(int32_t inKind, const ulmo::VString& inName);
// Whether a form name can name a form file: 1 to 31 characters, no path separator, no
// leading dot, no control character.
bool IsValidTableFormName(const ulmo::VString& inName);
// The description of the template's form as JSON text.
std::string BuildTableFormDescription(const std::vector<TableFormField>& inFields, int32_t inKind, int32_t inTemplate);
// Writes the form file (never over an existing one) and loads it for the table: a new form
// information (the caller releases it), null when the name, kind or template is refused, the
// file cannot be written or the form does not load.
VFormInfo* CreateTableForm(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const std::vector<TableFormField>& inFields, int32_t inKind, int32_t inTemplate, const ulmo::VString& inName);
