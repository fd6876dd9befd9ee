/*
 * Converts, compares and streams the number, boolean and empty values. One template body serves
 * the six number types, with if constexpr choosing the integer, double or float branch. Integers
 * convert through 64 bits and reals through Real, and storing a converted number ends in Set,
 * which also clears the null flag. Number and boolean comparisons let CompareNulls settle nulls
 * before they look at contents. The XML reader checks the whole text against the grammar before it
 * converts anything.
 */
#include "platform/base/VNumbers.h"

#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueHelpers.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace ulmo {

namespace {

template <class T>
constexpr bool kIsReal = std::is_floating_point_v<T>;

bool IsRealKind(ValueKind inKind)
{
	return inKind == VK_REAL || inKind == VK_FLOAT;
}

} // namespace

// --- Conversions shared with the other values

sLONG8 RealToLong8(Real inValue)
{
	// Out-of-range conversions of a double are undefined; saturate instead, NaN reads as 0.
	if (std::isnan(inValue))
		return 0;
	// As a double this literal rounds to 2^63, one past the largest sLONG8, so the test needs >=.
	// The next double below, 2^63 - 1024, converts exactly.
	if (inValue >= 9223372036854775807.0)
		return std::numeric_limits<sLONG8>::max();
	if (inValue <= -9223372036854775808.0)
		return std::numeric_limits<sLONG8>::min();
	return sLONG8(inValue);
}

// Saturates where a cast would drop the high bits: 3000000000 gives 2147483647, not -1294967296.
sLONG Long8ToLong(sLONG8 inValue)
{
	if (inValue > std::numeric_limits<sLONG>::max())
		return std::numeric_limits<sLONG>::max();
	if (inValue < std::numeric_limits<sLONG>::min())
		return std::numeric_limits<sLONG>::min();
	return sLONG(inValue);
}

CompareResult CompareReals(Real inA, Real inB)
{
	// NaN sorts before every number and equals itself, so that sorting stays a total order.
	bool aNaN = std::isnan(inA), bNaN = std::isnan(inB);
	if (aNaN || bNaN)
		return aNaN == bNaN ? CR_EQUAL : (aNaN ? CR_SMALLER : CR_BIGGER);
	return inA < inB ? CR_SMALLER : (inA > inB ? CR_BIGGER : CR_EQUAL);
}

// Returns true when nulls alone decide, with outResult set. On false both sides hold a value,
// outResult is untouched and the caller must compare the contents. A null sorts before a value,
// and two nulls are equal.
bool CompareNulls(const VValueSingle& inA, const VValueSingle& inB, CompareResult& outResult)
{
	bool aNull = inA.IsNull(), bNull = inB.IsNull();
	if (!aNull && !bNull)
		return false;
	outResult = aNull == bNull ? CR_EQUAL : (aNull ? CR_SMALLER : CR_BIGGER);
	return true;
}

// --- VValueNumber

template <class T, ValueKind K>
sLONG VValueNumber<T, K>::GetLong() const
{
	return Long8ToLong(GetLong8());
}

template <class T, ValueKind K>
sLONG8 VValueNumber<T, K>::GetLong8() const
{
	if constexpr (kIsReal<T>)
		return RealToLong8(Real(fValue));
	else
		return sLONG8(fValue);
}

template <class T, ValueKind K>
void VValueNumber<T, K>::GetString(VString& outString) const
{
	if constexpr (std::is_same_v<T, SmallReal>) {
		// Shortest text of the float itself, not of its widened double.
		if (!std::isfinite(fValue)) {
			outString.FromReal(Real(fValue));
			return;
		}
		char buf[32];
		// to_chars writes no terminator, so one byte of the buffer is held back for it. For 0.1f
		// this gives "0.1", where the widened double would give "0.10000000149011612".
		auto r = std::to_chars(buf, buf + sizeof(buf) - 1, fValue);
		*r.ptr = 0;
		outString = buf;
	} else if constexpr (kIsReal<T>)
		outString.FromReal(fValue);
	else
		outString.FromLong8(fValue);
}

// For example, a VByte given 300 holds 44 (300 - 256), and one given 200 holds -56.
template <class T, ValueKind K>
void VValueNumber<T, K>::FromLong8(sLONG8 inValue)
{
	// Integers narrower than 64 bits keep the low bits, as a cast does.
	Set(T(inValue));
}

template <class T, ValueKind K>
void VValueNumber<T, K>::FromReal(Real inValue)
{
	if constexpr (std::is_same_v<T, SmallReal>) {
		// A double beyond the float range has no defined conversion: it becomes infinity.
		if (std::isfinite(inValue) && std::fabs(inValue) > Real(std::numeric_limits<SmallReal>::max()))
			Set(std::copysign(std::numeric_limits<SmallReal>::infinity(), SmallReal(inValue < 0 ? -1 : 1)));
		else
			Set(SmallReal(inValue));
	} else if constexpr (kIsReal<T>)
		Set(T(inValue));
	else
		Set(T(RealToLong8(inValue)));
}

template <class T, ValueKind K>
void VValueNumber<T, K>::FromString(const VString& inString)
{
	if constexpr (kIsReal<T>)
		FromReal(inString.GetReal());
	else
		FromLong8(inString.GetLong8());
}

template <class T, ValueKind K>
void VValueNumber<T, K>::FromValue(const VValueSingle& inValue)
{
	// A null source is handled apart because the conversions below end in Set, which would clear
	// the null flag. The number is zeroed too, so the getters read 0 from a null value.
	if (inValue.IsNull()) {
		fValue = T();
		SetNull(true);
		return;
	}
	// Integers are fetched as sLONG8 and not as Real, since a double holds every whole number
	// exactly only up to 2^53.
	if constexpr (kIsReal<T>)
		FromReal(inValue.GetReal());
	else
		FromLong8(inValue.GetLong8());
}

template <class T, ValueKind K>
CompareResult VValueNumber<T, K>::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	CompareResult result;
	if (CompareNulls(*this, inValue, result))
		return result;
	if constexpr (kIsReal<T>)
		return CompareReals(Real(fValue), inValue.GetReal());
	else {
		// A real on the other side moves the comparison to reals. Read as an integer it would lose
		// its fraction, and 2 would equal 2.5 instead of being smaller.
		if (IsRealKind(inValue.GetValueKind()))
			return CompareReals(Real(fValue), inValue.GetReal());
		sLONG8 a = sLONG8(fValue), b = inValue.GetLong8();
		return a < b ? CR_SMALLER : (a > b ? CR_BIGGER : CR_EQUAL);
	}
}

template <class T, ValueKind K>
VError VValueNumber<T, K>::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	if constexpr (std::is_same_v<T, sBYTE>)
		return ioStream->PutByte(uBYTE(fValue));
	else if constexpr (std::is_same_v<T, sWORD>)
		return ioStream->PutWord(fValue);
	else if constexpr (std::is_same_v<T, sLONG>)
		return ioStream->PutLong(fValue);
	else if constexpr (std::is_same_v<T, sLONG8>)
		return ioStream->PutLong8(fValue);
	else if constexpr (std::is_same_v<T, Real>)
		return ioStream->PutReal(fValue);
	else {
		static_assert(sizeof(SmallReal) == sizeof(sLONG));
		sLONG bits;
		// The float travels as the integer with the same bits, written by PutLong. memcpy takes
		// the bits without breaking the aliasing rules, and ReadFromStream does the reverse.
		std::memcpy(&bits, &fValue, sizeof(bits));
		return ioStream->PutLong(bits);
	}
}

template <class T, ValueKind K>
VError VValueNumber<T, K>::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	VError err;
	T value{};
	if constexpr (std::is_same_v<T, sBYTE>) {
		uBYTE b = 0;
		err = ioStream->GetByte(b);
		value = sBYTE(b);
	} else if constexpr (std::is_same_v<T, sWORD>)
		err = ioStream->GetWord(value);
	else if constexpr (std::is_same_v<T, sLONG>)
		err = ioStream->GetLong(value);
	else if constexpr (std::is_same_v<T, sLONG8>)
		err = ioStream->GetLong8(value);
	else if constexpr (std::is_same_v<T, Real>)
		err = ioStream->GetReal(value);
	else {
		sLONG bits = 0;
		err = ioStream->GetLong(bits);
		std::memcpy(&value, &bits, sizeof(value));
	}
	// A failed read leaves the old value and its null flag alone; a good one clears the flag
	// through Set.
	if (err == VE_OK)
		Set(value);
	return err;
}

// The header declares these six extern, so other files rely on the bodies compiled here. A further
// number type needs a line in both places.
template class VValueNumber<sBYTE, VK_BYTE>;
template class VValueNumber<sWORD, VK_WORD>;
template class VValueNumber<sLONG, VK_LONG>;
template class VValueNumber<sLONG8, VK_LONG8>;
template class VValueNumber<Real, VK_REAL>;
template class VValueNumber<SmallReal, VK_FLOAT>;

// --- VReal

void VReal::RealToXMLString(Real inValue, VString& outString)
{
	if (std::isnan(inValue))
		outString = "NaN";
	else if (std::isinf(inValue))
		outString = inValue < 0 ? "-INF" : "INF";
	else {
		char buf[64];
		// to_chars ignores the locale, so the decimal point is a dot whatever the process has set.
		auto r = std::to_chars(buf, buf + sizeof(buf) - 1, inValue);
		*r.ptr = 0;
		outString = buf;
	}
}

bool VReal::XMLStringToReal(const VString& inString, Real& outValue)
{
	VString text(inString);
	text.TrimeSpaces();
	std::string s = text.ToUTF8();
	// The special names match in this exact case only: "nan" or "inf" falls through to the digit
	// scan and is refused.
	if (s == "NaN") {
		outValue = std::numeric_limits<Real>::quiet_NaN();
		return true;
	}
	if (s == "INF" || s == "+INF") {
		outValue = HUGE_VAL;
		return true;
	}
	if (s == "-INF") {
		outValue = -HUGE_VAL;
		return true;
	}
	// xsd:double: optional sign, digits with an optional point, optional exponent; nothing else.
	const char* p = s.c_str();
	const char* end = p + s.size();
	const char* q = p;
	if (q < end && (*q == '+' || *q == '-'))
		++q;
	// One flag covers the digits on both sides of the point, so "5." and ".5" pass while "." and
	// "+" fail.
	bool digits = false;
	while (q < end && *q >= '0' && *q <= '9') {
		++q;
		digits = true;
	}
	if (q < end && *q == '.') {
		++q;
		while (q < end && *q >= '0' && *q <= '9') {
			++q;
			digits = true;
		}
	}
	if (!digits)
		return false;
	if (q < end && (*q == 'e' || *q == 'E')) {
		++q;
		if (q < end && (*q == '+' || *q == '-'))
			++q;
		// An exponent mark needs digits of its own: "1e5" and "1e-5" pass, "1e" and "1e+" fail.
		bool expDigits = false;
		while (q < end && *q >= '0' && *q <= '9') {
			++q;
			expDigits = true;
		}
		if (!expDigits)
			return false;
	}
	// The scan must have used up the text: "0x10" stops at the x and "1 2" at the space. strtod
	// alone would take the hexadecimal form and ignore a tail.
	if (q != end)
		return false;
	// strtod in the C locale gives infinity on overflow and zero on underflow, as xsd:double wants.
	static locale_t sCLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
	// No end pointer is needed, as the scan has already matched the whole text.
	Real v = strtod_l(s.c_str(), nullptr, sCLocale);
	outValue = v;
	return true;
}

bool VReal::FromXMLString(const VString& inString)
{
	Real v;
	if (!XMLStringToReal(inString, v))
		return false;
	Set(v);
	return true;
}

// --- VBoolean

void VBoolean::GetString(VString& outString) const
{
	outString = fValue ? "true" : "false";
}

void VBoolean::FromString(const VString& inString)
{
	VString text(inString);
	text.TrimeSpaces();
	text.ToLowerCase();
	Set(text == "true" || inString.GetReal() != 0.0);
}

void VBoolean::FromValue(const VValueSingle& inValue)
{
	if (inValue.IsNull()) {
		fValue = false;
		SetNull(true);
		return;
	}
	// Strings go through this class's own rule, so that "TRUE" reads as true; other kinds answer
	// through GetBoolean.
	if (inValue.GetValueKind() == VK_STRING)
		FromString(static_cast<const VString&>(inValue));
	else
		Set(inValue.GetBoolean());
}

CompareResult VBoolean::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	CompareResult result;
	if (CompareNulls(*this, inValue, result))
		return result;
	// The other side is made a boolean first, so true equals a VLong of 5. False sorts before
	// true.
	VBoolean other;
	other.FromValue(inValue);
	return fValue == other.fValue ? CR_EQUAL : (fValue ? CR_BIGGER : CR_SMALLER);
}

VError VBoolean::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	return ioStream->PutByte(fValue ? 1 : 0);
}

VError VBoolean::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	uBYTE b = 0;
	VError err = ioStream->GetByte(b);
	// Any non-zero byte reads as true, though WriteToStream puts only 0 or 1.
	if (err == VE_OK)
		Set(b != 0);
	return err;
}

// --- VEmpty

void VEmpty::GetString(VString& outString) const
{
	outString.Clear();
}

CompareResult VEmpty::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	// Never CR_BIGGER: nothing sorts before an empty value.
	return (inValue.IsNull() || inValue.GetValueKind() == VK_EMPTY) ? CR_EQUAL : CR_SMALLER;
}

VError VEmpty::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	// With nothing to write, the result is the error the stream already carries, so an earlier
	// failure still reaches the caller.
	return ioStream->GetLastError();
}

VError VEmpty::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	return ioStream->GetLastError();
}

} // namespace ulmo
