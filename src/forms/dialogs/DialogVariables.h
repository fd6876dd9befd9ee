#pragma once

// A dialog record's variables and arrays by name (its objects: DialogObjects). The variables
// are the process variables of the record's language context, which the form's objects show
// through their data sources ("dataSource": "mess0"); a record without a language context has
// none. Names are cut to 255 bytes.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <memory>
#include <vector>

struct DateFields;
class DialQzRec;
struct LanguageValue;
namespace ulmo {
class VJSONObject;
class VPicture;
} // namespace ulmo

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
// A copy of the variable's BLOB handle for the caller (null for none, an empty BLOB or
// another kind).
MemHandle GetDialogVariableBlobHandle(const DialQzRec* inRecord, const char* inName);
// The variable's value copied into outCell (the caller frees it); false, outCell undefined,
// when there is none.
bool GetDialogVariableValue(const DialQzRec* inRecord, const char* inName, LanguageValue& outCell);
// With inWrite the cell's value is assigned to the variable, which is made when missing;
// else the variable is read into it as GetDialogVariableValue does. Whether it succeeded.
bool AccessDialogVariableCell(DialQzRec* inRecord, const char* inName, LanguageValue& ioCell, bool inWrite);
// Whether the variable exists (an undefined value counts as none).
bool IsDialogVariableDefined(const DialQzRec* inRecord, const char* inName);

// --- Writing
// An array makes element inValue its current one; else the number is stored.
void SetDialogVariableLong(DialQzRec* inRecord, const char* inName, ulmo::sLONG inValue);
// Nothing for an array.
void SetDialogVariableLong8(DialQzRec* inRecord, const char* inName, ulmo::sLONG8 inValue);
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
// The variable takes the handle over as a BLOB (freed when it cannot).
void SetDialogVariableBlobHandle(DialQzRec* inRecord, const char* inName, MemHandle inHandle);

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
// Element n (1-based) of a long or boolean array; 0 or false outside it or for another kind.
ulmo::sLONG GetDialogArrayLong(const DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex);
bool GetDialogArrayBoolean(const DialQzRec* inRecord, const char* inName, ulmo::sLONG inIndex);
// The first element from 1 holding the number; -1 when none or no array.
ulmo::sLONG FindDialogArrayLong(const DialQzRec* inRecord, const char* inName, ulmo::sLONG inValue);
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
// Appends to one array of the record through a single reading of it, written back when the
// appender ends: filling n rows one call at a time would copy the array n times. Booleans and
// dates go only to an array of their kind, as with the element setters above. Nothing else may
// write the array while an appender holds it: the appender's copy replaces it at the end.
class StDialogArrayAppender {
public:
	StDialogArrayAppender(DialQzRec* inRecord, const char* inName);
	~StDialogArrayAppender();
	StDialogArrayAppender(const StDialogArrayAppender&) = delete;
	StDialogArrayAppender& operator=(const StDialogArrayAppender&) = delete;

	void AppendString(const ulmo::VString& inText);
	void AppendLong(ulmo::sLONG inValue);
	void AppendReal(ulmo::Real inValue);
	void AppendBoolean(bool inValue);
	void AppendDate(const DateFields& inDate);

private:
	struct Held;
	std::unique_ptr<Held> fHeld;
};
// A text array of the texts, in order, element 1 selected (none when there are no texts).
void FillDialogTextArray(DialQzRec* inRecord, const char* inName, const std::vector<ulmo::VString>& inTexts);
// A picture array of the pictures of those numbers in the database's picture library, in
// order; a number the library lacks is passed over.
void FillDialogPictureArray(DialQzRec* inRecord, const char* inName, ulmo::sLONG inCount, const ulmo::uWORD* inNumbers);
