#pragma once

// A JSON value: one of nine types, held in 24 bytes. Strings share the buffer of the
// VString they came from; objects and arrays are reference counted and retained by the value.

#include "platform/base/VString.h"

namespace ulmo {

class VJSONObject;
class VJSONArray;
class VCompareOptions;
class VTime;
class VFile;

// Type codes of JSON values; the numbers are stored and compared by callers.
enum JSONType : uBYTE {
	JSON_null = 0,
	JSON_false = 1,
	JSON_true = 2,
	JSON_string = 3,
	JSON_number = 4,
	JSON_object = 5,
	JSON_array = 6,
	JSON_undefined = 7,
	JSON_date = 8
};

// Nesting deeper than this is refused by the importers, the writer, the cloner and deep compare,
// so that no input can exhaust the stack.
constexpr sLONG kJSONMaxDepth = 256;

class VJSONValue {
public:
	static const VString sNullString; // "null"
	static const VString sUndefinedString; // "undefined"
	static const VString sTrueString; // "true"
	static const VString sFalseString; // "false"
	static const VJSONValue sUndefined;
	static const VJSONValue sNull;

	VJSONValue()
		: fType(JSON_undefined)
	{
		fNumber = 0;
	}
	explicit VJSONValue(JSONType inType);
	explicit VJSONValue(const VString& inString)
		: fType(JSON_undefined)
	{
		SetString(inString);
	}
	explicit VJSONValue(const char* inUTF8)
		: fType(JSON_undefined)
	{
		SetString(VString(inUTF8));
	}
	explicit VJSONValue(Real inNumber)
		: fType(JSON_number)
	{
		fNumber = inNumber;
	}
	explicit VJSONValue(sLONG inNumber)
		: fType(JSON_number)
	{
		fNumber = inNumber;
	}
	explicit VJSONValue(bool inBool)
		: fType(inBool ? JSON_true : JSON_false)
	{
		fNumber = 0;
	}
	// Retains the object or array; a null pointer gives the null value.
	explicit VJSONValue(VJSONObject* inObject);
	explicit VJSONValue(VJSONArray* inArray);
	VJSONValue(const VJSONValue& inOther);
	VJSONValue(VJSONValue&& inOther) noexcept
		: fType(inOther.fType)
		, fStamp(inOther.fStamp)
		, fStringLength(inOther.fStringLength)
	{
		fDate = inOther.fDate; // the whole union
		inOther.fType = JSON_undefined;
		inOther.fNumber = 0;
		inOther.fStringLength = 0;
	}
	~VJSONValue()
	{
		if (HoldsContent(fType))
			ReleaseContent();
	}

	VJSONValue& operator=(const VJSONValue& inOther);
	VJSONValue& operator=(VJSONValue&& inOther) noexcept;

	static VJSONValue MakeDate(sLONG8 inMillisecondsSince1970);

	JSONType GetType() const { return fType; }
	bool IsUndefined() const { return fType == JSON_undefined; }
	bool IsNull() const { return fType == JSON_null; }
	bool IsBool() const { return fType == JSON_true || fType == JSON_false; }
	bool IsTrue() const { return fType == JSON_true; }
	bool IsString() const { return fType == JSON_string; }
	bool IsNumber() const { return fType == JSON_number; }
	bool IsObject() const { return fType == JSON_object; }
	bool IsArray() const { return fType == JSON_array; }
	bool IsDate() const { return fType == JSON_date; }

	// --- Reading. Each answers a neutral value for another type (0, false, null).
	Real GetNumber() const { return fType == JSON_number ? fNumber : 0; }
	bool GetBool() const { return fType == JSON_true; }
	VJSONObject* GetObject() const { return fType == JSON_object ? fObject : nullptr; }
	VJSONArray* GetArray() const { return fType == JSON_array ? fArray : nullptr; }
	// Milliseconds since 1970-01-01 00:00:00 UTC; 0 for another type.
	sLONG8 GetDateMilliseconds() const { return fType == JSON_date ? fDate : 0; }
	// The value as text: a string as it is; a number, boolean, null or undefined as its JSON
	// word; a date as ISO 8601 UTC text; an object or array as compact JSON text.
	void GetString(VString& outString) const;
	VString GetString() const;
	// The string's characters without a copy; empty for another type.
	std::u16string_view GetStringView() const
	{
		if (fType != JSON_string || !fStringBuffer)
			return {};
		return std::u16string_view(fStringBuffer, size_t(fStringLength));
	}
	// The string's shared buffer (null for "" or another type), not retained: a holder that
	// keeps it takes its own reference (VString::RetainBuffer).
	const UniChar* GetStringBuffer() const { return fType == JSON_string ? fStringBuffer : nullptr; }
	// With inDiacritical false, case and accents do not count.
	bool EqualsString(const VString& inString, bool inDiacritical = true) const;
	// Calendar date in UTC (or local time); false when the value is no date.
	bool GetDate(sLONG& outYear, sLONG& outMonth, sLONG& outDay, bool inLocal = false) const;
	// Stamp given by the container when the value was last set there (0 for a fresh value).
	uLONG GetStamp() const { return fStamp; }
	void SetStamp(uLONG inStamp) { fStamp = inStamp; }
	// The date as a time value; false, with the null time, when the value is no date.
	bool GetTime(VTime& outTime) const;

	// --- Writing
	void SetUndefined() { Assign(JSON_undefined); }
	void SetNull() { Assign(JSON_null); }
	void SetBool(bool inValue) { Assign(inValue ? JSON_true : JSON_false); }
	void SetNumber(Real inValue)
	{
		Assign(JSON_number);
		fNumber = inValue;
	}
	void SetString(const VString& inString);
	// Takes over a buffer the caller holds a reference to (null for ""), without retaining it.
	void AdoptString(const UniChar* inBuffer, VIndex inLength)
	{
		Assign(JSON_string);
		fStringBuffer = inBuffer;
		fStringLength = inBuffer ? inLength : 0;
	}
	void SetDate(sLONG8 inMillisecondsSince1970);
	// A number, boolean or null (inType; the number read for JSON_number only) over what the
	// value held, as moving a fresh one in leaves it (stamp 0); the old content released last.
	void SetPlain(JSONType inType, Real inNumber)
	{
		const JSONType oldType = fType;
		const sLONG8 oldContent = fDate;
		fType = inType;
		fStamp = 0;
		fStringLength = 0;
		fNumber = inType == JSON_number ? inNumber : 0;
		if (HoldsContent(oldType)) [[unlikely]]
			ReleaseContentOf(oldType, oldContent);
	}
	// A null time gives the null value.
	void SetTime(const VTime& inTime);
	// Retain the object or array; null gives the null value.
	void SetObject(VJSONObject* inObject);
	void SetArray(VJSONArray* inArray);
	// Take over a reference the caller holds, without retaining it; null gives the null value.
	void AdoptObject(VJSONObject* inObject)
	{
		Assign(inObject ? JSON_object : JSON_null);
		fObject = inObject;
	}
	void AdoptArray(VJSONArray* inArray)
	{
		Assign(inArray ? JSON_array : JSON_null);
		fArray = inArray;
	}

	// --- Comparison
	// Orders values of different types as undefined < null < booleans < numbers < strings <
	// dates < objects < arrays. Strings follow the options' collator (and its pattern match
	// when like is set); objects and arrays compare by identity.
	CompareResult CompareTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const;
	// Two numbers as CompareTo orders them: equal within epsilon (when above 0); NaN sorts
	// before every number and equals itself, so the order stays total.
	static CompareResult CompareNumbers(Real a, Real b, Real inEpsilon)
	{
		const bool nanA = a != a, nanB = b != b;
		if (nanA || nanB) [[unlikely]]
			return nanA == nanB ? CR_EQUAL : (nanA ? CR_SMALLER : CR_BIGGER);
		if (a == b || (inEpsilon > 0 && (a > b ? a - b : b - a) <= inEpsilon))
			return CR_EQUAL;
		return a < b ? CR_SMALLER : CR_BIGGER;
	}
	// Equal types and contents, objects and arrays compared member by member (property order
	// does not count). Self-referencing structures compare without looping.
	bool DeepEqualTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const;

	// JSON text with writer options (see VJSONWriter).
	[[nodiscard]] VError Stringify(VString& outText, sLONG inWriterOptions = 0) const;

	// A JSON text file (UTF-8, with or without a byte order mark).
	[[nodiscard]] VError LoadFromFile(const VFile& inFile);
	// Writes the value as standard JSON in UTF-8, indented with inIndented, replacing the file.
	[[nodiscard]] VError SaveToFile(const VFile& inFile, bool inIndented = false) const;

	// --- Dates as ISO 8601 text
	// "YYYY-MM-DDTHH:MM:SS.mmmZ", or with the local offset ("+01:00") when inLocal.
	static void FormatISODate(sLONG8 inMilliseconds, bool inLocal, VString& outText);
	// Reads "YYYY-MM-DD" (midnight UTC) and "YYYY-MM-DDTHH:MM[:SS[.fff]]" followed by "Z", an
	// offset, or nothing (local time). False for any other text.
	static bool ParseISODate(std::u16string_view inText, sLONG8& outMilliseconds);
	static sLONG8 DateFromYMD(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour = 0, sLONG inMinute = 0, sLONG inSecond = 0, sLONG inMillisecond = 0);

	// Releases what the value holds, as its destruction would, a string's buffer without a
	// call; the value is left undefined. For loops that free many values.
	void ReleaseNow()
	{
		if (fType == JSON_string) {
			fType = JSON_undefined;
			fStringLength = 0;
			VString::ReleaseBuffer(fStringBuffer);
		} else if (HoldsContent(fType))
			ReleaseContent();
	}

	// Releases what each of inCount values holds, as their destruction would, the release depth
	// looked up once for them all; those that held something are left undefined, the others
	// as they were. For values about to be destroyed.
	static void ReleaseValues(VJSONValue* ioValues, size_t inCount);
	// Asks the memory for what the value holds (a text's buffer and its count, an object's or
	// collection's count), to be read or counted soon.
	void PrefetchContent() const
	{
		if (fType == JSON_string && fStringBuffer)
			__builtin_prefetch(reinterpret_cast<const char*>(fStringBuffer) - sizeof(VStringBufferHeader), 1);
		else if (fType == JSON_object)
			__builtin_prefetch(fObject, 1);
		else if (fType == JSON_array)
			__builtin_prefetch(fArray, 1);
	}

private:
	// Whether a value of the type holds a retained buffer, object or array.
	static bool HoldsContent(JSONType inType) { return inType == JSON_string || inType == JSON_object || inType == JSON_array; }
	void Assign(JSONType inType)
	{
		if (HoldsContent(fType))
			ReleaseContent();
		fType = inType;
		fNumber = 0;
	}
	void ReleaseContent();
	static void ReleaseContentOf(JSONType inType, sLONG8 inContent);
	void CopyContent(const VJSONValue& inOther);

	JSONType fType;
	uLONG fStamp = 0;
	VIndex fStringLength = 0;
	union {
		Real fNumber;
		sLONG8 fDate;
		const UniChar* fStringBuffer; // a retained VString buffer, or null for ""
		VJSONObject* fObject;
		VJSONArray* fArray;
	};
};

} // namespace ulmo
