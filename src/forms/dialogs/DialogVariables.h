#pragma once

// A dialog record's variables, arrays and objects by name. The variables are the process
// variables of the record's language context, which the form's objects show through their
// data sources ("dataSource": "mess0"); a record without a language context has none. Object
// names are cut to 31 characters and variable names to 255 bytes.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

struct DateFields;
class DialQzRec;
class VFormObject;
namespace ulmo {
class VJSONObject;
class VPicture;
} // namespace ulmo
class saisierec;

// --- Reading (0, empty for a missing variable or another kind)
// An array gives its current element number.
ulmo::sLONG GetDialogVariableLong(const DialQzRec* inRecord, const char* inName);
// An array gives its current element's text.
void GetDialogVariableString(const DialQzRec* inRecord, const char* inName, ulmo::VString& outText);
// The text as a length-prefixed UTF-8 string of at most 255 bytes, cut at a character
// boundary (outBuffer holds 256 bytes).
void GetDialogVariablePascalString(const DialQzRec* inRecord, const char* inName, ulmo::uBYTE* outBuffer);
void GetDialogVariableReal(const DialQzRec* inRecord, const char* inName, ulmo::Real& outValue);
// The empty date for a missing variable or another kind.
void GetDialogVariableDateFields(const DialQzRec* inRecord, const char* inName, DateFields& outDate);
// Seconds.
ulmo::sLONG GetDialogVariableTime(const DialQzRec* inRecord, const char* inName);
// An empty picture for none.
void GetDialogVariablePicture(const DialQzRec* inRecord, const char* inName, ulmo::VPicture& outPicture);
// Retained for the caller; null for none.
ulmo::VJSONObject* GetDialogVariableObject(const DialQzRec* inRecord, const char* inName);
// Whether the variable exists (an undefined value counts as none).
bool IsDialogVariableDefined(const DialQzRec* inRecord, const char* inName);

// --- Writing
// An array makes element inValue its current one; else the number is stored.
void SetDialogVariableLong(DialQzRec* inRecord, const char* inName, ulmo::sLONG inValue);
void SetDialogVariableReal(DialQzRec* inRecord, const char* inName, ulmo::Real inValue);
void SetDialogVariableString(DialQzRec* inRecord, const char* inName, const ulmo::VString& inText);
void SetDialogVariableBoolean(DialQzRec* inRecord, const char* inName, bool inValue);
bool GetDialogVariableBoolean(const DialQzRec* inRecord, const char* inName);
void SetDialogVariablePicture(DialQzRec* inRecord, const char* inName, const ulmo::VPicture& inPicture);
// The length-prefixed UTF-8 text the Pascal reader gives (null: nothing written).
void SetDialogVariablePascalString(DialQzRec* inRecord, const char* inName, const ulmo::uBYTE* inText);
void SetDialogVariableDateFields(DialQzRec* inRecord, const char* inName, const DateFields& inDate);
void SetDialogVariableTime(DialQzRec* inRecord, const char* inName, ulmo::sLONG inSeconds);
void SetDialogVariableObject(DialQzRec* inRecord, const char* inName, ulmo::VJSONObject* inObject);

// --- Arrays: each made empty; a fixed-width array of a width outside 1 to 255 leaves the
// variable undefined.
void MakeDialogLongArray(DialQzRec* inRecord, const char* inName);
void MakeDialogRealArray(DialQzRec* inRecord, const char* inName);
void MakeDialogTextArray(DialQzRec* inRecord, const char* inName);
void MakeDialogBooleanArray(DialQzRec* inRecord, const char* inName);
void MakeDialogFixedStringArray(DialQzRec* inRecord, const char* inName, ulmo::sLONG inWidth);
void MakeDialogDateArray(DialQzRec* inRecord, const char* inName);
void MakeDialogPictureArray(DialQzRec* inRecord, const char* inName);
// Of Unicode strings.
void MakeDialogStringArray(DialQzRec* inRecord, const char* inName);
// The variable is an array.
bool IsDialogArray(const DialQzRec* inRecord, const char* inName);
ulmo::sLONG CountDialogArrayElements(const DialQzRec* inRecord, const char* inName);
ulmo::sLONG GetDialogArrayCurrentElement(const DialQzRec* inRecord, const char* inName);
void SetDialogArrayCurrentElement(DialQzRec* inRecord, const char* inName, ulmo::sLONG inElement);
// Element n (1-based) as text; cleared for an index outside the array.
void GetDialogArrayElementString(const DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, ulmo::VString& outText);
// Element n set, or the value appended when n is outside 1 to the count; nothing for a
// variable that is no array.
void SetDialogArrayLong(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, ulmo::sLONG inValue);
void SetDialogArrayReal(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, ulmo::Real inValue);
void SetDialogArrayString(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, const ulmo::VString& inText);
// A length-prefixed UTF-8 text.
void SetDialogArrayPascalString(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, const ulmo::uBYTE* inText);
void SetDialogArrayPicture(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, const ulmo::VPicture& inPicture);
// Only for an array of their kind: element n (0 to the count; 0 is the array's element zero)
// set, or the value appended for any other n.
void SetDialogBooleanArrayElement(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, bool inValue);
void SetDialogDateArrayElement(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, const DateFields& inDate);
void DeleteDialogArrayElements(DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex, ulmo::sLONG inCount);
// Sorted by the collator of the record's effective language context.
void SortDialogArray(DialQzRec* inRecord, const char* inName, bool inAscending);
// A text array of the strings 1, 2 ... of the list up to the first missing or empty one, from
// the application's localization (inFromApplication) or the record's database's.
void FillDialogArrayFromStringList(DialQzRec* inRecord, const char* inName, ulmo::sLONG inList, bool inFromApplication);

// --- Objects of the running form, by object name (wildcards allowed)
// The objects of the context's form (all pages) whose name matches; none for a closed one.
std::vector<VFormObject*> FindDialogObjects(const saisierec* inEntry, const char* inName);
VFormObject* GetDialogObject(const DialQzRec* inRecord, const char* inName);
void ShowDialogObjectByName(DialQzRec* inRecord, const char* inName, bool inVisible);
void SetDialogObjectTitle(DialQzRec* inRecord, const char* inName, const ulmo::VString& inTitle);
