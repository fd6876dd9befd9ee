#pragma once

// A 128-bit universally unique identifier. The null UUID has every byte 0.

#include "platform/base/VValue.h"

#include <array>

namespace ulmo {

class VUUID : public VValueSingle {
public:
	using Bytes = std::array<uBYTE, 16>;

	// The null UUID, or a new random one (version 4) when inGenerate.
	explicit VUUID(bool inGenerate = false);
	explicit VUUID(const Bytes& inBytes)
		: fBytes(inBytes)
	{}

	// Fills with 16 random bytes marked as version 4, variant 1; false (null UUID) when no
	// random source answers.
	bool Regenerate();
	static VUUID Generate() { return VUUID(true); }

	const Bytes& GetBytes() const { return fBytes; }
	void FromBytes(const Bytes& inBytes)
	{
		fBytes = inBytes;
		fIsNull = false;
	}
	bool IsNullUUID() const;
	void Clear()
	{
		fBytes = {};
		fIsNull = false;
	}

	// 32 upper-case hexadecimal digits, the bytes in order; every UUID has the same length.
	void GetString(VString& outString) const override;
	// The form with hyphens, 8-4-4-4-12 lower-case digits.
	void GetStandardFormattedString(VString& outString) const;
	// Reads 32 hexadecimal digits of either case, with or without the hyphens of the standard
	// form and surrounding braces. False, with the null UUID, for any other text.
	bool FromString(const VString& inString, bool* outValid);
	void FromString(const VString& inString) override { FromString(inString, nullptr); }

	bool operator==(const VUUID& inOther) const { return fBytes == inOther.fBytes; }
	bool operator!=(const VUUID& inOther) const { return fBytes != inOther.fBytes; }
	bool operator<(const VUUID& inOther) const { return fBytes < inOther.fBytes; }

	ValueKind GetValueKind() const override { return VK_UUID; }
	VValue* Clone() const override { return new VUUID(*this); }
	// The 16 bytes as they are: a UUID is a byte sequence, not a number, so no swapping.
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	// A UUID is no number: it reads as 0 (1 as a boolean when not null).
	bool GetBoolean() const override { return !IsNullUUID(); }
	sLONG GetLong() const override { return 0; }
	void FromLong(sLONG) override {}
	void FromValue(const VValueSingle& inValue) override;
	// Byte by byte.
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

private:
	Bytes fBytes{};
};

} // namespace ulmo
