#pragma once

// The context operations through which the list box commands act on the list boxes a pointer
// or a name designates: each reaches every matching list box of its kind, passing the
// command's arguments and the reference (so that a list box can tell which of its columns,
// headers or footers are meant). A null context does nothing; a designation that matches no
// list box answers true.

#include "platform/base/VString.h"

#include <cstdint>

class VDataSource;
class VFormContext;
class VQzPointer;

// Field list boxes: the record's row selected (inOption not 0: scrolled into view); the view
// is laid out again.
bool ApplyToFieldListBoxes(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inValue, int32_t inOption);
// Column widths: width, minimum, maximum of the designated columns.
bool ApplyToListBoxesA(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inA, int32_t inB, int32_t inC);
// Header (inC 0) or footer (1) height inA in pixels (inB 0) or rows (1).
bool ApplyToListBoxesB(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inA, int32_t inB, int32_t inC);
// The row selected by the action (replace, add, remove; row 0 every row); a negative row
// does nothing.
bool SetListBoxRow(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inRow, int32_t inAction);
// The row-style array of kind inA (SetRowStyleArray) bound to the array; always true.
bool SetListBoxArrays(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inA, VDataSource* inArray);
// Field list boxes: the records shown (current selection 0 or named set 1, the table) and
// the sets named.
bool SetFieldListBoxSelection(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inA, int32_t inB, const ulmo::VString& inSetName, const ulmo::VString& inHighlightSet);
// Sort by the column the reference names (else column inA), descending when inFlag (2) else
// ascending (1); the view is refreshed twice and the drawing cache dropped.
bool SetListBoxItemOption(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inA, bool inFlag);
// The grid view's two line flags.
bool SetListBoxFlags(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, bool inFirst, bool inSecond);
// The grid view's two line colours.
bool ApplyToListBoxesC(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, int32_t inP, int32_t inQ);
