#pragma once

// The field rows' menus and hit parts: the field menu "ImportExportContextualMenu" over the
// field list (an item per field, "ieItem" and its depth-first position; on import a first
// entry "NoImport" mapping no field), the part of a row a press falls on, and a row's tip.

#include "platform/base/VString.h"
#include "platform/paint/VRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ulmo {
class VContextualMenu;
class VWindow;
}
class IE_Field;
class IE_Structure;
class VTree;

// The menu of the list's fields; with inWithNone a first entry that maps no field ("NoExport"
// with inForExport, else "NoImport"), then a separator. None for an empty list.
std::unique_ptr<ulmo::VContextualMenu> MakeFieldMenu(const VTree* inFieldList, bool inWithNone, bool inForExport);
// The field a command of that menu names: its position in the list, its table and number;
// 0, table 0 and field 0 for the no-field entry or a command that names no item.
ulmo::sLONG ResolveFieldMenuCommand(const VTree* inFieldList, const ulmo::VString& inCommand, ulmo::sWORD& outTable, ulmo::sWORD& outField);
// The menu shown at the point (20 pixels left, 10 up) of the window and tracked; the choice
// resolved as ResolveFieldMenuCommand does: 0 when nothing was chosen, -1 for the no-field
// entry.
ulmo::sLONG PopUpFieldMenu(const VTree* inFieldList, const ulmo::VPoint& inWhere, ulmo::sWORD& outTable, ulmo::sWORD& outField, bool inWithNone, bool inForExport, const ulmo::VWindow* inWindow);

// --- The value-type menu of a column of a new table (an import with create_table): twelve
// kinds, from alphanumeric to BLOB.
constexpr int32_t kIEFieldTypeMenuItems = 12;
// The menu item (1 to 12) of a kind; 0 for a kind the menu does not offer.
int32_t FieldTypeToMenuItem(ulmo::sWORD inKind);
// The kind of a menu item; -1 for no item.
ulmo::sWORD MenuItemToFieldType(int32_t inItem);
// The menu of the kinds, named by the localization group "FieldType", inKind's item checked.
std::unique_ptr<ulmo::VContextualMenu> MakeFieldTypeMenu(ulmo::sWORD inKind);
// The menu shown at the point of the window and tracked: the kind chosen, -1 for none.
ulmo::sWORD PopUpFieldTypeMenu(ulmo::sWORD inKind, const ulmo::VPoint& inWhere, const ulmo::VWindow* inWindow);

// The parts of a row a press falls on.
enum EIERowPart : int32_t { kIERowLeftEdge = 0, kIERowRightEdge = 1, kIERowName = 2, kIERowMenuButton = 3, kIERowElsewhere = 4, kIERowTargetLine = 5 };
// The part of a row inWidth wide (its name line inLineHeight high) under the point, in the
// row's coordinates.
EIERowPart HitTestRowPart(int32_t inWidth, int32_t inLineHeight, const ulmo::VPoint& inPoint);

// --- The display formats of an export row (its right click): for texts and numbers a first
// entry of no format (list 440 item 11) and a separator before the formats offered, for dates
// and times the formats alone. outOffset: the items before the first format.
std::unique_ptr<ulmo::VContextualMenu> MakeFormatMenu(ulmo::sWORD inKind, const std::vector<ulmo::VString>& inFormats, ulmo::sLONG& outOffset);
// The menu shown at the point of the window and tracked: the item chosen (1-based, the first
// entry and the separator counted), 0 for none.
ulmo::sLONG PopUpFormatMenu(ulmo::sWORD inKind, const std::vector<ulmo::VString>& inFormats, const ulmo::VPoint& inWhere, const ulmo::VWindow* inWindow, ulmo::sLONG& outOffset);

// The tip of a row: its item's display name with the table and, for an alphanumeric field of
// a length, the length in parentheses after a blank; inUnmapped for a row that maps nothing.
ulmo::VString GetFullNameTip(const IE_Field& inRow, const IE_Structure* inStructure, const ulmo::VString& inUnmapped);
