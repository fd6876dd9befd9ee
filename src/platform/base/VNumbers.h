#pragma once

// The toolkit's numeric and boolean single values, and the empty value.

#include "platform/base/VValue.h"

namespace ulmo {

// Shared body of the integer and real values: the native number, its conversions,
// comparison and stream form (the native width, swapped as the stream asks).
template <class T, ValueKind K>
class VValueNumber : public VValueSingle {
public:
	using ValueType = T;

	VValueNumber() = default;
	explicit VValueNumber(T inValue)
		: fValue(inValue)
	{}

	T Get() const { return fValue; }
	void Set(T inValue)
	{
		fValue = inValue;
		fIsNull = false;
	}
	void Clear()
	{
		fValue = T();
		fIsNull = false;
	}

	ValueKind GetValueKind() const override { return K; }
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	bool GetBoolean() const override { return fValue != T(); }
	// The low bits of the 64-bit number, as a cast does.
	sBYTE GetByte() const override { return sBYTE(GetLong8()); }
	sWORD GetWord() const override { return sWORD(GetLong8()); }
	sLONG GetLong() const override;
	sLONG8 GetLong8() const override;
	Real GetReal() const override { return Real(fValue); }
	void GetString(VString& outString) const override;

	void FromBoolean(bool inValue) override { Set(inValue ? T(1) : T(0)); }
	void FromLong(sLONG inValue) override { FromLong8(inValue); }
	void FromLong8(sLONG8 inValue) override;
	void FromReal(Real inValue) override;
	void FromString(const VString& inString) override;
	void FromValue(const VValueSingle& inValue) override;
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

protected:
	T fValue{};
};

extern template class VValueNumber<sBYTE, VK_BYTE>;
extern template class VValueNumber<sWORD, VK_WORD>;
extern template class VValueNumber<sLONG, VK_LONG>;
extern template class VValueNumber<sLONG8, VK_LONG8>;
extern template class VValueNumber<Real, VK_REAL>;
extern template class VValueNumber<SmallReal, VK_FLOAT>;

class VByte : public VValueNumber<sBYTE, VK_BYTE> {
public:
	using VValueNumber::VValueNumber;
	VValue* Clone() const override { return new VByte(*this); }
};

class VWord : public VValueNumber<sWORD, VK_WORD> {
public:
	using VValueNumber::VValueNumber;
	VValue* Clone() const override { return new VWord(*this); }
};

class VLong : public VValueNumber<sLONG, VK_LONG> {
public:
	using VValueNumber::VValueNumber;
	VValue* Clone() const override { return new VLong(*this); }
};

class VLong8 : public VValueNumber<sLONG8, VK_LONG8> {
public:
	using VValueNumber::VValueNumber;
	VValue* Clone() const override { return new VLong8(*this); }
};

class VReal : public VValueNumber<Real, VK_REAL> {
public:
	using VValueNumber::VValueNumber;
	VValue* Clone() const override { return new VReal(*this); }

	// The xsd:double form: shortest text that reads back to the same number, "INF", "-INF", "NaN".
	static void RealToXMLString(Real inValue, VString& outString);
	void GetXMLString(VString& outString) const { RealToXMLString(fValue, outString); }
	// Reads an xsd:double text (surrounding white space allowed); false, value unchanged, when
	// the text is not one.
	bool FromXMLString(const VString& inString);
	static bool XMLStringToReal(const VString& inString, Real& outValue);
};

class VFloat : public VValueNumber<SmallReal, VK_FLOAT> {
public:
	using VValueNumber::VValueNumber;
	VValue* Clone() const override { return new VFloat(*this); }
};

class VBoolean : public VValueSingle {
public:
	VBoolean() = default;
	explicit VBoolean(bool inValue)
		: fValue(inValue)
	{}

	bool Get() const { return fValue; }
	void Set(bool inValue)
	{
		fValue = inValue;
		fIsNull = false;
	}

	ValueKind GetValueKind() const override { return VK_BOOLEAN; }
	VValue* Clone() const override { return new VBoolean(*this); }
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	bool GetBoolean() const override { return fValue; }
	sLONG GetLong() const override { return fValue ? 1 : 0; }
	void GetString(VString& outString) const override;
	void FromBoolean(bool inValue) override { Set(inValue); }
	void FromLong(sLONG inValue) override { Set(inValue != 0); }
	void FromLong8(sLONG8 inValue) override { Set(inValue != 0); }
	void FromReal(Real inValue) override { Set(inValue != 0.0); }
	// "true" (any case) or a non-zero number.
	void FromString(const VString& inString) override;
	void FromValue(const VValueSingle& inValue) override;
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

private:
	bool fValue = false;
};

// The value with no content: it reads as 0, false and empty text, and writes nothing to a stream.
class VEmpty : public VValueSingle {
public:
	VEmpty() { fIsNull = true; }

	ValueKind GetValueKind() const override { return VK_EMPTY; }
	VValue* Clone() const override { return new VEmpty(*this); }
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	sLONG GetLong() const override { return 0; }
	void GetString(VString& outString) const override;
	void FromLong(sLONG) override {}
	void FromString(const VString&) override {}
	void FromValue(const VValueSingle&) override {}
	// Equal to another empty or null value, smaller than any other.
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;
};

} // namespace ulmo
