#pragma once

// The toolkit's values: an abstract value and the single (scalar) values that
// settings, bags and conversions carry.

#include "platform/base/VTypes.h"

namespace ulmo {

class VString;
class VStream;
class VTime;
class VDuration;

// Kinds of the toolkit's values; the numbers are stored in streams and bags.
enum ValueKind : uWORD {
	VK_EMPTY = 0,
	VK_BOOLEAN = 1,
	VK_BYTE = 2,
	VK_WORD = 3,
	VK_LONG = 4,
	VK_LONG8 = 5,
	VK_REAL = 6,
	VK_FLOAT = 7,
	VK_TIME = 8,
	VK_DURATION = 9,
	VK_STRING = 10,
	VK_BLOB = 11,
	VK_IMAGE = 12,
	VK_UUID = 13,
	VK_TEXT = 14
};

class VValue {
public:
	virtual ~VValue() = default;

	virtual ValueKind GetValueKind() const = 0;
	virtual VValue* Clone() const = 0;

	bool IsNull() const { return fIsNull; }
	virtual void SetNull(bool inIsNull = true) { fIsNull = inIsNull; }

	// Stream form of the value's content (not its kind); the stream's byte-order flag applies.
	[[nodiscard]] virtual VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const = 0;
	[[nodiscard]] virtual VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) = 0;

protected:
	bool fIsNull = false;
};

class VValueSingle : public VValue {
public:
	virtual bool GetBoolean() const { return GetLong() != 0; }
	virtual sBYTE GetByte() const { return sBYTE(GetLong()); }
	virtual sWORD GetWord() const { return sWORD(GetLong()); }
	virtual sLONG GetLong() const = 0;
	virtual sLONG8 GetLong8() const { return GetLong(); }
	virtual Real GetReal() const { return Real(GetLong8()); }
	virtual void GetString(VString& outString) const = 0;

	virtual void FromBoolean(bool inValue) { FromLong(inValue ? 1 : 0); }
	virtual void FromLong(sLONG inValue) = 0;
	virtual void FromLong8(sLONG8 inValue) { FromLong(sLONG(inValue)); }
	virtual void FromReal(Real inValue) { FromLong8(sLONG8(inValue)); }
	virtual void FromString(const VString& inString) = 0;
	// Takes the other value's content, converted to this value's kind.
	virtual void FromValue(const VValueSingle& inValue) = 0;

	// Compares with a value of any kind, converting the other value to this kind.
	virtual CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const = 0;
	bool EqualTo(const VValueSingle& inValue, bool inDiacritical = false) const { return CompareTo(inValue, inDiacritical) == CR_EQUAL; }

	VValueSingle* CloneSingle() const { return static_cast<VValueSingle*>(Clone()); }
};

// Makes an empty value of a kind (null for kinds the toolkit cannot make).
// Provided by the file of the toolkit's scalar values.
VValueSingle* CreateValueOfKind(ValueKind inKind);

} // namespace ulmo
