#pragma once

// A dialog record's form objects: designated by object name (wildcards allowed) or by the
// variable they show, shown, retitled, styled, made enterable; their rectangles; the object
// with the focus and its text; the names compared as the dialogs compare them. Each does
// nothing (or answers empty) for a record whose form is not running.

#include "forms/objects/VFormObject.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

#include <vector>

class DialQzRec;
struct EntryLimit;
class VFormContext;
class VQzColor;
class VTreeItem;
class saisierec;

// The objects bound to the variable of that name (inByVariable), or those whose object name
// matches it. Names are taken up to 255 bytes, object names cut to 31 characters.
class VDialQzObjectRef : public VFormObjectRef {
public:
	VDialQzObjectRef(const char* inName, bool inByVariable);
	~VDialQzObjectRef() override;
};
// On the heap, one reference for the caller.
VDialQzObjectRef* NewDialogObjectRef(const char* inName, bool inByVariable);

// The designated objects of the context's form (all pages, chain order); none for a closed one.
std::vector<VFormObject*> FindDialogObjects(const saisierec* inEntry, const char* inName, bool inByVariable = false);

// --- By object name
VFormObject* GetDialogObject(const DialQzRec* inRecord, const char* inName);
void ShowDialogObjectByName(DialQzRec* inRecord, const char* inName, bool inVisible);
// The first matching object's rectangle in window coordinates; empty when none.
void GetDialogObjectRect(const DialQzRec* inRecord, const char* inName, MacRect& outRect);
// The rectangle the object's description holds (where the form put it, whatever it was moved
// to since); empty when no description has the name.
void GetDialogObjectFormRect(const DialQzRec* inRecord, const char* inName, MacRect& outRect);
// Colours in the order of VFormObject::SetColors: foreground twice, then the background and
// the alternate background.
void SetDialogObjectColorsByName(DialQzRec* inRecord, const char* inName, const VQzColor& inForeground, const VQzColor& inForeground2, const VQzColor& inBackground, const VQzColor& inBackground2);

// --- By the variable they show
void ShowDialogObject(DialQzRec* inRecord, const char* inVariable, bool inVisible);
void SetDialogObjectTitle(DialQzRec* inRecord, const char* inName, bool inByVariable, const ulmo::VString& inTitle);
// A length-prefixed UTF-8 title (null: nothing).
void SetDialogObjectPascalTitle(DialQzRec* inRecord, const char* inName, bool inByVariable, const ulmo::uBYTE* inTitle);
// A length-prefixed title in the Mac character set, converted to UTF-8, unless it is a raw
// code the objects read as it stands: one byte outside 32 to 100 and 132 to 255, or four
// bytes of which the first is 0.
void SetDialogObjectTitleUTF8(DialQzRec* inRecord, const char* inVariable, const ulmo::uBYTE* inTitle);
// Style bits as VFormObject::SetFontStyle takes them; an empty font name keeps the font.
void SetDialogObjectFont(DialQzRec* inRecord, const char* inVariable, ulmo::uBYTE inStyle, const ulmo::VString& inFontName, uint16_t inSize, ulmo::sLONG inAlignment);
void SetDialogObjectColors(DialQzRec* inRecord, const char* inVariable, const VQzColor& inForeground, const VQzColor& inForeground2, const VQzColor& inBackground, const VQzColor& inBackground2);
void SetDialogObjectEnterable(DialQzRec* inRecord, const char* inVariable, bool inEnterable);
// The object's help text, at most 255 characters; an empty text removes it.
void SetDialogObjectExtraText(DialQzRec* inRecord, const char* inVariable, const ulmo::VString& inText);

// The lower (inMaximum false) or upper entry limit of the entry objects bound to the variable,
// their entry-control record made when missing.
void SetDialogObjectEntryLimit(DialQzRec* inRecord, const char* inVariable, bool inMaximum, const EntryLimit& inLimit);

// The objects of the page (0 the objects of every page): text inputs made enterable, white,
// or not enterable on the automatic background; other objects enabled or disabled. Nothing
// for a page number with its top bit set or past the form's pages.
void SetDialogPageObjectsEnterable(DialQzRec* inRecord, ulmo::sLONG inPage, bool inEnterable);

// --- Enabling by variable: the variable's lock attribute disables the objects bound to it.
// True when the variable exists and its attribute is clear.
bool IsDialogObjectEnabled(const DialQzRec* inRecord, const char* inVariable);
// The attribute written only when it changes, and the bound objects of the running form
// enabled or disabled with it; false when the variable does not exist.
bool EnableDialogObject(DialQzRec* inRecord, const char* inVariable, bool inEnable);
// The objects bound to variables whose lock attribute is set are disabled (as the form
// starts).
void ApplyDialogVariableLocks(const DialQzRec* inRecord);

// --- The object with the focus
// Its whole text as span text, true, when it holds styled text; false, the text untouched,
// for one that does not; cleared and false without a focused object.
bool GetFocusedObjectStyledText(const DialQzRec* inRecord, ulmo::VString& outText);
// Its plain text (as being typed while it is edited); cleared and false without one.
bool GetFocusedObjectText(const DialQzRec* inRecord, ulmo::VString& outText);
// The same in a new handle of Mac-charset bytes (empty without a focused object); the caller
// disposes of it.
MemHandle GetFocusedObjectTextHandle(const DialQzRec* inRecord);
// Its selection, positions counted from 1 (the end exclusive plus one); false without a
// focused text object.
bool SelectFocusedObjectText(DialQzRec* inRecord, ulmo::sLONG inStart, ulmo::sLONG inEnd);
// The name of the object that had the focus before, length-prefixed UTF-8 of at most 31
// bytes cut at a character boundary (outBuffer holds 32); empty when none. Answers outBuffer.
ulmo::uBYTE* GetPreviousFocusedObjectName(const DialQzRec* inRecord, ulmo::uBYTE* outBuffer);

// --- Hierarchical lists
// What a selected item carries: its user data and the long attributes "X" and "Xl" of its
// attribute bag (0 when absent).
struct DialogHListItemData {
	void* fUserData = nullptr;
	ulmo::sLONG fX = 0;
	ulmo::sLONG fXl = 0;
};
// The first selected item of the named hierarchical list: its data, its text (length-prefixed
// UTF-8 of at most 255 bytes; outText holds 256), the reference of its sub-list (0 for none)
// and its icon; outRow always gets its row in the list's view (0 when nothing is selected).
// Any output may be null. Whether an item is selected.
bool GetDialogHListSelection(const DialQzRec* inRecord, const char* inListName, DialogHListItemData* outData, ulmo::sLONG* outRow, ulmo::uBYTE* outText, ulmo::sLONG* outSubList, ulmo::sLONG* outIcon);
// The first selected item's row in window coordinates; false (the frame emptied) without one.
bool GetDialogHListSelectionFrame(const DialQzRec* inRecord, const char* inListName, ulmo::VRect& outFrame);
// The long attributes "X" and "Xl" of the item's bag; 0 without a bag or the attribute.
ulmo::sLONG GetItemX(const VTreeItem* inItem);
ulmo::sLONG GetItemXl(const VTreeItem* inItem);

// --- Names
// A length-prefixed object name and a NUL-terminated one compare equal (case and accents do
// not count).
bool EqualObjectName(const ulmo::uBYTE* inPascalName, const char* inName);
bool MatchObjectName(const ulmo::uBYTE* inPascalName, const char* inName);
// Byte for byte, both ending together.
bool EqualPascalAndCName(const char* inName, const ulmo::uBYTE* inPascalName);
