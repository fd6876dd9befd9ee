/*
 * Reads, writes and builds the variables of a dialog record's language context, each looked up by
 * name. A call opens the variable through StDialogVariable, works on its data source, or on the
 * array view of it, and lets it go on return; only StDialogArrayAppender keeps one open over
 * several calls. Reads turn a missing variable or an error into 0, false, null or an empty value,
 * and most writes drop the error code, so a caller seldom learns that nothing happened. Element
 * writes leave a variable alone that is not yet an array, so the array has to be made first.
 */
#include "forms/dialogs/DialogVariables.h"

#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_variable.h"
#include "forms/dialogs/DialQzRec.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "database/application/MenuServices.h"
#include "runtime/formats/DateTimeText.h"
#include "values/LanguageValue.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr uint8_t kProcessScope = 1;
// The most a length byte can count; the name buffer is one byte longer to hold that byte too.
constexpr size_t kVariableNameLength = 255;
constexpr size_t kPascalLength = 255;
// Not for reads alone: array work and the writes of kinds other than long and object open the
// variable with these flags as well.
constexpr uint32_t kReadFlags = 4;
constexpr uint32_t kLongWriteFlags = 5;
constexpr uint32_t kObjectFlags = 12;

// The variable of the record's context, for one call.
class StDialogVariable {
public:
	// Stays without a source for a null record, a record without a language context, or a null or
	// empty name. Callers therefore test the variable once instead of checking each argument.
	StDialogVariable(const DialQzRec* inRecord, const char* inName, uint32_t inFlags)
	{
		// strnlen stops at 255, so a 300-byte name is looked up by its first 255 bytes and the
		// length always fits the prefix byte.
		const size_t length = inName ? strnlen(inName, kVariableNameLength) : 0;
		fName[0] = uBYTE(length);
		if (length)
			std::memcpy(fName + 1, inName, length);
		VDBLanguageContext* context = inRecord ? inRecord->GetLanguageContext() : nullptr;
		if (context && length)
			fSource.Adopt(new VDataSource_variable(context, kProcessScope, fName, inFlags));
	}
	// Unchecked: it gives null when there is no source, so test the object as a bool before using
	// the arrow.
	VDataSource_variable* operator->() const { return fSource.Get(); }
	explicit operator bool() const { return fSource != nullptr; }
	VDataSource_variable* Get() const { return fSource.Get(); }
	// The array view of the variable; null without one.
	VDataSource_array* Array()
	{
		// The view is built at the first call and kept, but whether the variable is an array is
		// asked at each call. The pointer belongs to this object and must not outlive it.
		if (!fArray && fSource)
			fArray = std::make_unique<VDataSource_array>(fSource.Get());
		return fArray && fArray->IsArray() ? fArray.get() : nullptr;
	}

private:
	uBYTE fName[kVariableNameLength + 1] = {};
	VRefPtr<VDataSource_variable> fSource;
	// Declared after fSource so that it is destroyed first: the view was built on the source's
	// bare pointer.
	std::unique_ptr<VDataSource_array> fArray;
};

// Assigns an empty array of the kind (an undefined value when it cannot be made).
void MakeArray(DialQzRec* inRecord, const char* inName, uBYTE inKind, int32_t inWidth)
{
	// The value is assigned even when no array could be made, so a failure replaces what the
	// variable held before. A negative width asks for that outcome: InitLanguageValue is then not
	// called and the cleared cell is written.
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (!variable)
		return;
	StLanguageValue cell;
	const bool made = inWidth >= 0 && InitLanguageValue(inKind, inWidth, *cell) == 0;
	if (!made)
		ClearLanguageValue(*cell);
	(void)variable->SetValue(*cell, 0);
}

// One write of the variable; nothing without it.
template <class Write>
void WriteVariable(DialQzRec* inRecord, const char* inName, uint32_t inFlags, Write inWrite)
{
	// The source lives only for this call and the result of the write is dropped; a failed write
	// looks the same to the caller as a missing variable.
	StDialogVariable variable(inRecord, inName, inFlags);
	if (variable)
		(void)inWrite(*variable.Get());
}

// A length-prefixed UTF-8 text; empty for none.
VString PascalUTF8Text(const uBYTE* inText)
{
	// The first byte counts bytes, not characters: an accented letter stored in two bytes counts
	// for 2.
	VString text;
	if (inText)
		text.FromUTF8(reinterpret_cast<const char*>(inText + 1), inText[0]);
	return text;
}

// The kind of the variable's value, read where it is kept (a copy would cost the whole array
// at every element written); undefined for none.
uBYTE VariableKind(const StDialogVariable& inVariable)
{
	return inVariable ? inVariable->GetKind(nullptr) : uBYTE(lkUndefined);
}

// Element n (0 to the count) set, else appended, for an array of the kind only.
template <class Set, class Append>
void SetOrAppendFromZero(DialQzRec* inRecord, const char* inName, uBYTE inKind, sLONG inIndex, Set inSet, Append inAppend)
{
	// The kind must match exactly; an array of another kind is left untouched rather than
	// converted. With 3 elements, indexes 0 to 3 overwrite, while 4 or -1 append a fourth element.
	// Element 0 is a real target here, unlike in SetOrAppend.
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (VariableKind(variable) != inKind)
		return;
	if (VDataSource_array* array = variable.Array())
		(void)(inIndex >= 0 && inIndex <= array->GetArraySize() ? inSet(*array, inIndex) : inAppend(*array));
}

// Hands the write either a position to overwrite or -1 to append. With 3 elements, index 2 is
// passed as 2, while 0, 4 and -7 all become -1. The kind of the array is not checked here.
template <class Write>
void SetOrAppend(DialQzRec* inRecord, const char* inName, sLONG inIndex, Write inWrite)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	// Element 0 is no element of the list the array shows: 0 appends like any index outside.
	if (VDataSource_array* array = variable.Array())
		inWrite(*array, inIndex >= 1 && array->IsValidIndex(inIndex) ? inIndex : -1);
}

} // namespace

// --- Reading

bool IsDialogVariableDefined(const DialQzRec* inRecord, const char* inName)
{
	// A variable that exists but holds an undefined value answers false, just like one that cannot
	// be found.
	StDialogVariable variable(inRecord, inName, kReadFlags);
	return VariableKind(variable) != lkUndefined;
}

// For an array this is the number of its current element, not a value from it, which matches
// SetDialogVariableLong selecting an element. A 0 may also mean a missing variable or a failed
// read.
sLONG GetDialogVariableLong(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (!variable)
		return 0;
	if (VDataSource_array* array = variable.Array())
		return array->GetCurrentElement();
	int32_t value = 0;
	return variable->GetLong(value) == 0 ? value : 0;
}

// An array answers with the text of its current element, or empty when the current element is not
// a valid index.
void GetDialogVariableString(const DialQzRec* inRecord, const char* inName, VString& outText)
{
	outText.Clear();
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (!variable)
		return;
	if (VDataSource_array* array = variable.Array()) {
		if (array->IsValidIndex(array->GetCurrentElement()))
			(void)array->GetElementString(array->GetCurrentElement(), outText);
		return;
	}
	// Cleared a second time so that nothing a failed read put in the text reaches the caller.
	if (variable->GetString(outText) != 0)
		outText.Clear();
}

// The buffer must hold 256 bytes: the length byte and up to 255 bytes of text. No terminating NUL
// is written.
void GetDialogVariablePascalString(const DialQzRec* inRecord, const char* inName, uBYTE* outBuffer)
{
	if (!outBuffer)
		return;
	VString text;
	GetDialogVariableString(inRecord, inName, text);
	const std::string utf8 = text.ToUTF8();
	// If a two-byte character occupies bytes 254 and 255, the cut at 255 falls on its second byte;
	// the loop steps back to 254, finds a first byte and stops, so 254 bytes are kept. A text that
	// fits whole has length equal to its size and is never shortened.
	size_t length = std::min(utf8.size(), kPascalLength);
	// Back to the start of the character the cut falls in.
	while (length > 0 && length < utf8.size() && (uBYTE(utf8[length]) & 0xC0) == 0x80)
		--length;
	outBuffer[0] = uBYTE(length);
	std::memcpy(outBuffer + 1, utf8.data(), length);
}

// The value is reset twice: before, for a missing variable, and after an error, for whatever the
// failed read left. The date and picture readers work the same way.
void GetDialogVariableReal(const DialQzRec* inRecord, const char* inName, Real& outValue)
{
	outValue = 0;
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (variable && variable->GetReal(outValue) != 0)
		outValue = 0;
}

void GetDialogVariableDateFields(const DialQzRec* inRecord, const char* inName, DateFields& outDate)
{
	outDate = DateFields();
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (variable && variable->GetDateFields(outDate) != 0)
		outDate = DateFields();
}

sLONG GetDialogVariableTime(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	int32_t seconds = 0;
	return variable && variable->GetTime(seconds) == 0 ? seconds : 0;
}

void GetDialogVariablePicture(const DialQzRec* inRecord, const char* inName, VPicture& outPicture)
{
	outPicture = VPicture();
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (variable && variable->GetPicture(outPicture) != 0)
		outPicture = VPicture();
}

// An object delivered together with an error is released here, so the caller receives a reference
// only from a successful read.
VJSONObject* GetDialogVariableObject(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kObjectFlags);
	VJSONObject* object = nullptr;
	if (variable && variable->GetObjectValue(object) != 0 && object) {
		object->Release();
		object = nullptr;
	}
	return object;
}

MemHandle GetDialogVariableBlobHandle(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	MemHandle handle = nullptr;
	if (variable && variable->GetBlobHandle(handle) != 0)
		handle = nullptr;
	return handle;
}

// The cell is cleared before the variable is looked up, so its former content is lost even when
// the answer is false. An array is read whole; to learn only the kind, VariableKind is cheaper.
bool GetDialogVariableValue(const DialQzRec* inRecord, const char* inName, LanguageValue& outCell)
{
	ClearLanguageValue(outCell);
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (variable && variable->GetValue(outCell) == 0)
		return true;
	ClearLanguageValue(outCell);
	return false;
}

// One entry for both directions. Reading overwrites the cell and leaves it cleared on failure;
// writing only passes it on, and false then means a missing variable or a refused value.
bool AccessDialogVariableCell(DialQzRec* inRecord, const char* inName, LanguageValue& ioCell, bool inWrite)
{
	if (!inWrite)
		return GetDialogVariableValue(inRecord, inName, ioCell);
	StDialogVariable variable(inRecord, inName, kReadFlags);
	return variable && variable->SetValue(ioCell, 0) == 0;
}

// False stands for a false value as well as for a missing variable or one that cannot be read as a
// boolean.
bool GetDialogVariableBoolean(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	bool value = false;
	return variable && variable->GetBoolean(value) == 0 && value;
}

// --- Writing

void SetDialogVariableLong(DialQzRec* inRecord, const char* inName, sLONG inValue)
{
	// A number written to an array selects its element.
	WriteVariable(inRecord, inName, kLongWriteFlags, [inValue](VDataSource& ioSource) { return ioSource.SetLong(inValue); });
}

// Arrays are excluded by kind before the write, so unlike SetDialogVariableLong this never moves
// an array's current element.
void SetDialogVariableLong8(DialQzRec* inRecord, const char* inName, sLONG8 inValue)
{
	StDialogVariable variable(inRecord, inName, kLongWriteFlags);
	if (variable && !IsArrayKind(VariableKind(variable)))
		(void)variable->SetLong8(inValue);
}

void SetDialogVariableReal(DialQzRec* inRecord, const char* inName, Real inValue)
{
	WriteVariable(inRecord, inName, kReadFlags, [inValue](VDataSource& ioSource) { return ioSource.SetReal(inValue); });
}

void SetDialogVariableString(DialQzRec* inRecord, const char* inName, const VString& inText)
{
	WriteVariable(inRecord, inName, kReadFlags, [&inText](VDataSource& ioSource) { return ioSource.SetString(inText); });
}

void SetDialogVariableBoolean(DialQzRec* inRecord, const char* inName, bool inValue)
{
	WriteVariable(inRecord, inName, kReadFlags, [inValue](VDataSource& ioSource) { return ioSource.SetBoolean(inValue); });
}

void SetDialogVariablePicture(DialQzRec* inRecord, const char* inName, const VPicture& inPicture)
{
	WriteVariable(inRecord, inName, kReadFlags, [&inPicture](VDataSource& ioSource) { return ioSource.SetPicture(inPicture); });
}

// A null text leaves the variable as it is, whereas a text of length 0 is written and empties it.
void SetDialogVariablePascalString(DialQzRec* inRecord, const char* inName, const uBYTE* inText)
{
	if (inText)
		SetDialogVariableString(inRecord, inName, PascalUTF8Text(inText));
}

void SetDialogVariableDateFields(DialQzRec* inRecord, const char* inName, const DateFields& inDate)
{
	WriteVariable(inRecord, inName, kReadFlags, [&inDate](VDataSource& ioSource) { return ioSource.SetDateFields(inDate); });
}

void SetDialogVariableTime(DialQzRec* inRecord, const char* inName, sLONG inSeconds)
{
	WriteVariable(inRecord, inName, kReadFlags, [inSeconds](VDataSource& ioSource) { return ioSource.SetTime(inSeconds); });
}

// The object is passed on as it comes; no reference is taken or released here.
void SetDialogVariableObject(DialQzRec* inRecord, const char* inName, VJSONObject* inObject)
{
	WriteVariable(inRecord, inName, kObjectFlags, [inObject](VDataSource& ioSource) { return ioSource.SetObjectValue(inObject); });
}

// The caller gives the handle up in either case: it goes to the variable, or is disposed of here
// when there is none, since nothing else would free it.
void SetDialogVariableBlobHandle(DialQzRec* inRecord, const char* inName, MemHandle inHandle)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (variable)
		(void)variable->SetBlobHandle(inHandle);
	else if (inHandle)
		(void)DisposeMemHandle(inHandle);
}

// --- Arrays

void MakeDialogLongArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkLongArray, 0); }
// The width of 0 is a filler for kinds without one; only fixed-width text passes a real width.
void MakeDialogRealArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkRealArray, 0); }
void MakeDialogTextArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkUnicodeTextArray, 0); }
void MakeDialogBooleanArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkBooleanArray, 0); }

void MakeDialogDateArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkDateArray, 0); }
void MakeDialogPictureArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkPictureArray, 0); }
// The same kind as MakeDialogTextArray makes, so the two are interchangeable.
void MakeDialogStringArray(DialQzRec* inRecord, const char* inName) { MakeArray(inRecord, inName, lkUnicodeTextArray, 0); }

void MakeDialogFixedStringArray(DialQzRec* inRecord, const char* inName, sLONG inWidth)
{
	// A width outside 1 to 255 becomes -1, which MakeArray turns into an undefined value: asking
	// for 0 or 256 leaves the variable with no array, not with its old one.
	MakeArray(inRecord, inName, lkFixedTextArray, inWidth >= 1 && inWidth <= 255 ? inWidth : -1);
}

bool IsDialogArray(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	return variable.Array() != nullptr;
}

// 0 means an empty array or no array at all; IsDialogArray tells them apart.
sLONG CountDialogArrayElements(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDataSource_array* array = variable.Array();
	return array ? array->GetArraySize() : 0;
}

sLONG GetDialogArrayCurrentElement(const DialQzRec* inRecord, const char* inName)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDataSource_array* array = variable.Array();
	return array ? array->GetCurrentElement() : 0;
}

// The element number is not checked here but handed to the array as given.
void SetDialogArrayCurrentElement(DialQzRec* inRecord, const char* inName, sLONG inElement)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (VDataSource_array* array = variable.Array())
		array->SetCurrentElement(inElement);
}

void GetDialogArrayElementString(const DialQzRec* inRecord, const char* inName, sLONG inIndex, VString& outText)
{
	outText.Clear();
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDataSource_array* array = variable.Array();
	if (array && array->IsValidIndex(inIndex) && array->GetElementText(inIndex, outText, false) != 0)
		outText.Clear();
}

// The index is checked before the element is read, and a bad index, a variable that is no array
// and a failed read all give 0, which may also be a stored value.
sLONG GetDialogArrayLong(const DialQzRec* inRecord, const char* inName, sLONG inIndex)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDataSource_array* array = variable.Array();
	int32_t value = 0;
	if (!array || !array->IsValidIndex(inIndex) || array->GetElementLong(inIndex, &value) != 0)
		return 0;
	return value;
}

bool GetDialogArrayBoolean(const DialQzRec* inRecord, const char* inName, sLONG inIndex)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDataSource_array* array = variable.Array();
	uBYTE value = 0;
	return array && array->IsValidIndex(inIndex) && array->GetElementBoolean(inIndex, &value) == 0 && value != 0;
}

// The search starts at element 1, so a value held only in element 0 is not reported. The answer
// for no array, an error or no position delivered is -1, not 0.
sLONG FindDialogArrayLong(const DialQzRec* inRecord, const char* inName, sLONG inValue)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDataSource_array* array = variable.Array();
	int32_t found = -1;
	if (!array || array->FindLong(inValue, 1, &found) != 0)
		return -1;
	return found;
}

// Writing indexes 1, 2, 3 in order to an empty array builds it up: each index is one past the end
// at that moment and so appends. Index 0 appends too, and never touches element 0.
void SetDialogArrayLong(DialQzRec* inRecord, const char* inName, sLONG inIndex, sLONG inValue)
{
	SetOrAppend(inRecord, inName, inIndex, [inValue](VDataSource_array& ioArray, sLONG inAt) { (void)(inAt >= 0 ? ioArray.SetElementLong(inAt, inValue) : ioArray.AppendNumber(inValue)); });
}

void SetDialogArrayReal(DialQzRec* inRecord, const char* inName, sLONG inIndex, Real inValue)
{
	SetOrAppend(inRecord, inName, inIndex, [inValue](VDataSource_array& ioArray, sLONG inAt) { (void)(inAt >= 0 ? ioArray.SetElementReal(inAt, inValue) : ioArray.AppendReal(inValue)); });
}

void SetDialogArrayString(DialQzRec* inRecord, const char* inName, sLONG inIndex, const VString& inText)
{
	SetOrAppend(inRecord, inName, inIndex, [&inText](VDataSource_array& ioArray, sLONG inAt) { (void)(inAt >= 0 ? ioArray.SetElementString(inAt, inText) : ioArray.AppendString(inText)); });
}

// A null text neither sets nor appends, so the array keeps its size; an empty one counts as an
// element.
void SetDialogArrayPascalString(DialQzRec* inRecord, const char* inName, sLONG inIndex, const uBYTE* inText)
{
	if (inText)
		SetDialogArrayString(inRecord, inName, inIndex, PascalUTF8Text(inText));
}

void SetDialogArrayPicture(DialQzRec* inRecord, const char* inName, sLONG inIndex, const VPicture& inPicture)
{
	SetOrAppend(inRecord, inName, inIndex, [&inPicture](VDataSource_array& ioArray, sLONG inAt) { (void)(inAt >= 0 ? ioArray.SetElementPicture(inAt, inPicture) : ioArray.AppendPicture(inPicture)); });
}

// Works on boolean arrays only, and index 0 sets element 0 instead of appending.
void SetDialogBooleanArrayElement(DialQzRec* inRecord, const char* inName, sLONG inIndex, bool inValue)
{
	SetOrAppendFromZero(
		inRecord, inName, lkBooleanArray, inIndex, [inValue](VDataSource_array& ioArray, sLONG inAt) { return ioArray.SetElementBoolean(inAt, inValue); },
		[inValue](VDataSource_array& ioArray) { return ioArray.AppendBoolean(inValue); });
}

// The same rules for date arrays. The element calls take day, month, year in that order.
void SetDialogDateArrayElement(DialQzRec* inRecord, const char* inName, sLONG inIndex, const DateFields& inDate)
{
	SetOrAppendFromZero(
		inRecord, inName, lkDateArray, inIndex, [&inDate](VDataSource_array& ioArray, sLONG inAt) { return ioArray.SetElementDate(inAt, inDate.fDay, inDate.fMonth, inDate.fYear); },
		[&inDate](VDataSource_array& ioArray) { return ioArray.AppendDate(inDate.fDay, inDate.fMonth, inDate.fYear); });
}

// A count of 0 or less does nothing; the starting index is left for the array to judge.
void DeleteDialogArrayElements(DialQzRec* inRecord, const char* inName, sLONG inIndex, sLONG inCount)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (VDataSource_array* array = variable.Array(); array && inCount > 0)
		(void)array->DeleteElements(inIndex, inCount);
}

// Texts are compared with the collator of the effective language context, which is derived from
// the record's own and need not be the same one.
void SortDialogArray(DialQzRec* inRecord, const char* inName, bool inAscending)
{
	StDialogVariable variable(inRecord, inName, kReadFlags);
	VDBLanguageContext* context = inRecord ? inRecord->GetLanguageContext() : nullptr;
	if (VDataSource_array* array = variable.Array(); array && context)
		(void)array->Sort(inAscending, GetEffectiveLanguageContext(context)->GetCollator());
}

// The array is emptied before the list is looked up, so an unknown list or a missing manager
// leaves an empty text array, not the former content. No element is selected afterwards, unlike in
// FillDialogTextArray.
void FillDialogArrayFromStringList(DialQzRec* inRecord, const char* inName, sLONG inList, bool inFromApplication)
{
	MakeDialogTextArray(inRecord, inName);
	VQzDatabase* database = inRecord ? inRecord->GetDatabase() : nullptr;
	// The choice is strict: when the application is asked for, the database's lists are not tried
	// as a fallback.
	const VQzLocalizationManager* manager = inFromApplication ? GetApplicationLocalizationManager() : database ? database->GetLocalizationManager() : nullptr;
	std::vector<VString> texts;
	if (!manager || !manager->GetListStrings(inList, texts))
		return;
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (VDataSource_array* array = variable.Array())
		for (const VString& text : texts)
			(void)array->AppendString(text);
}

// Opens the variable once for a whole series of appends instead of once per element. The kind is
// also read only once, so the array must be made before the appender and not replaced by another
// kind while it lives.
struct StDialogArrayAppender::Held {
	Held(DialQzRec* inRecord, const char* inName)
		: fVariable(inRecord, inName, kReadFlags)
		, fKind(VariableKind(fVariable))
		, fArray(fVariable.Array())
	{}
	// Must stay the first member: the kind and the array pointer are initialized from it, and the
	// pointer is owned by it.
	StDialogVariable fVariable;
	uBYTE fKind;
	VDataSource_array* fArray;
};

StDialogArrayAppender::StDialogArrayAppender(DialQzRec* inRecord, const char* inName)
	: fHeld(std::make_unique<Held>(inRecord, inName))
{}

// Defined here because Held is complete only in this file, and the unique_ptr needs the complete
// type to delete it.
StDialogArrayAppender::~StDialogArrayAppender() = default;

void StDialogArrayAppender::AppendString(const VString& inText)
{
	if (fHeld->fArray)
		(void)fHeld->fArray->AppendString(inText);
}

void StDialogArrayAppender::AppendLong(sLONG inValue)
{
	if (fHeld->fArray)
		(void)fHeld->fArray->AppendNumber(inValue);
}

void StDialogArrayAppender::AppendReal(Real inValue)
{
	if (fHeld->fArray)
		(void)fHeld->fArray->AppendReal(inValue);
}

// Added to a boolean array only; for another kind the value is silently dropped, where AppendLong
// and AppendReal leave the matter to the array.
void StDialogArrayAppender::AppendBoolean(bool inValue)
{
	if (fHeld->fArray && fHeld->fKind == lkBooleanArray)
		(void)fHeld->fArray->AppendBoolean(inValue);
}

void StDialogArrayAppender::AppendDate(const DateFields& inDate)
{
	if (fHeld->fArray && fHeld->fKind == lkDateArray)
		(void)fHeld->fArray->AppendDate(inDate.fDay, inDate.fMonth, inDate.fYear);
}

void FillDialogTextArray(DialQzRec* inRecord, const char* inName, const std::vector<VString>& inTexts)
{
	// Has to come before the appender, which takes the kind and the array view as it is
	// constructed.
	MakeDialogTextArray(inRecord, inName);
	{
		// The block ends the appender's hold on the variable before SetDialogArrayCurrentElement
		// opens it again.
		StDialogArrayAppender texts(inRecord, inName);
		for (const VString& text : inTexts)
			texts.AppendString(text);
	}
	// Selects the first element, or none (0) when there are no texts.
	SetDialogArrayCurrentElement(inRecord, inName, inTexts.empty() ? 0 : 1);
}

void FillDialogPictureArray(DialQzRec* inRecord, const char* inName, sLONG inCount, const uWORD* inNumbers)
{
	// Opened first as a test: a variable exists only for a record that is not null, which is what
	// allows inRecord to be used below without a check.
	StDialogVariable variable(inRecord, inName, kReadFlags);
	if (!variable)
		return;
	MakeDialogPictureArray(inRecord, inName);
	// Asked for only after the array was made, so the view is built on the new array and not on
	// the former value. If the library or the numbers are missing, the variable is left with the
	// empty array.
	VDataSource_array* array = variable.Array();
	VQzDatabase* database = inRecord->GetDatabase();
	IPictureLibrary* library = database ? MenuServicesSlot().Get().GetPictureLibrary(*database) : nullptr;
	if (!array || !library || !inNumbers)
		return;
	// inNumbers must hold at least inCount entries. Pictures the library does not have are
	// skipped, not replaced by blanks: for the numbers 10, 11, 12 with 11 absent, the array gets
	// two elements and picture 12 is element 2.
	for (sLONG n = 0; n < inCount; ++n) {
		VPicture picture;
		if (library->GetLibraryPicture(inNumbers[n], picture))
			(void)array->AppendPicture(picture);
	}
}
