#include "runtime/formats/DisplayFormats.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTask.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/FormatCharacters.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace ulmo;

namespace {

bool IsDigit(UniChar c)
{
	return c >= '0' && c <= '9';
}

sLONG8 ToInteger(Real inValue)
{
	if (std::isnan(inValue))
		return 0;
	if (inValue >= 9.2e18)
		return INT64_MAX;
	if (inValue <= -9.2e18)
		return INT64_MIN;
	return sLONG8(inValue);
}

VString SpecialFormat(const std::u16string& inFormat, const VString& inValueText, const Real* inValue)
{
	Real value = inValue ? *inValue : ParseRealText(inValueText);
	std::u16string rest = inFormat.substr(1);
	VString out;
	if (rest.empty())
		return out;
	if (rest == u"xml") {
		VReal::RealToXMLString(value, out);
	} else if (rest[0] == '$') {
		out.FromHexLong(ToInteger(value), false);
		VIndex width = std::min<VIndex>(VIndex(rest.size() - 1), 32);
		if (out.GetLength() < width)
			out.Insert(VString(std::u16string(size_t(width - out.GetLength()), u'0')), 1);
		out.Insert(VString("$"), 1);
	} else if (rest[0] == 'x' || rest[0] == 'X') {
		out.FromHexLong(ToInteger(value), true);
	} else if (rest[0] == '/' && rest.size() >= 2 && IsDigit(rest[1])) {
		FormatDurationText(ToInteger(value) * 1000, rest[1] - '0', out);
	} else {
		sLONG n = VString(rest).GetLong();
		int decimals = n < 1 ? 2
			: n > 18         ? 17
							 : int(n - 1);
		char buffer[64];
		std::snprintf(buffer, sizeof(buffer), "%.*e", decimals, value);
		out = buffer;
	}
	return out;
}

// Replaces the span [inFrom, inTo] of the text by the character (each position).
void FillSpan(std::u16string& ioText, size_t inFrom, size_t inTo, UniChar inChar)
{
	for (size_t k = inFrom; k <= inTo && k < ioText.size(); ++k)
		ioText[k] = inChar;
}

} // namespace

void FormatNumberWithDisplayFormat(VDBLanguageContext* inContext, VString& ioValueText, const VString& inFormat, const Real* inValue)
{
	const FormatCharacters& chars = GetFormatCharacters();
	const UniChar minus = chars.fMinus;
	VString formatText(inFormat);
	if (formatText.GetLength() == 1 && formatText[0] < 0x20)
		formatText.Clear();
	if (!formatText.IsEmpty() && formatText[0] == '|') {
		IRuntimeDatabases& databases = GetRuntimeDatabases();
		VQzDatabase* db = databases.GetContextDatabase(inContext);
		if (db && databases.HasNamedFormats(db))
			PrepareDisplayFormat(inContext, db, formatText, kFormatKindNumber);
		else
			formatText.Clear();
	}
	std::u16string format(formatText.View());
	if (!format.empty() && format[0] == chars.fSpecialMarker) {
		ioValueText = SpecialFormat(format, ioValueText, inValue);
		return;
	}
	if (ioValueText.IsEmpty())
		return;
	std::u16string value(ioValueText.View());
	// The exponent's letter in either case.
	const UniChar capital = chars.fExponent >= 'a' && chars.fExponent <= 'z' ? UniChar(chars.fExponent - 'a' + 'A') : chars.fExponent;
	const UniChar exponent[] = { chars.fExponent, capital, 0 };
	size_t e = value.find_first_of(exponent);
	if (e != std::u16string::npos) {
		if (e + 1 < value.size() && value[e + 1] == minus && !format.empty())
			value = u"0";
		else
			return;
	}
	if (format.empty())
		return;

	// Sections: positive;negative;zero.
	bool sections = false;
	size_t first = format.find(chars.fSectionSeparator);
	if (first != std::u16string::npos) {
		sections = true;
		size_t second = format.find(chars.fSectionSeparator, first + 1);
		if (second != std::u16string::npos) {
			if (value == u"0") {
				ioValueText = VString(std::u16string_view(format).substr(second + 1));
				return;
			}
			format.resize(second);
		}
		size_t sign = value.find(minus);
		if (sign == std::u16string::npos)
			format.resize(first);
		else {
			value.erase(sign, 1);
			format = format.substr(first + 1);
		}
	}

	const UniChar point = GetFormatDecimalPoint();
	std::u16string_view intPart = value, fracPart;
	if (size_t p = value.find(point); p != std::u16string::npos) {
		intPart = intPart.substr(0, p);
		fracPart = std::u16string_view(value).substr(p + 1);
	}
	std::u16string result = format;
	size_t dp = result.find(point);
	size_t intEnd = dp == std::u16string::npos ? result.size() : dp;

	// Fraction digits, left to right, without rounding.
	bool fractionAllZero = true;
	if (dp != std::u16string::npos) {
		size_t next = 0;
		for (size_t k = dp + 1; k < result.size() && next < fracPart.size(); ++k) {
			if (!chars.IsPlaceholder(result[k]))
				continue;
			if (fracPart[next] != '0')
				fractionAllZero = false;
			result[k] = fracPart[next++];
		}
		if (fractionAllZero)
			result = format; // what it was before the fraction
	}

	// Integer characters, right to left; a zero is held back until a non-zero digit comes.
	size_t placed = 0;
	long held = -1;
	bool heldUsed = false;
	{
		long pos = long(intEnd) - 1;
		for (long k = long(intPart.size()) - 1; k >= 0; --k) {
			while (pos >= 0 && !chars.IsPlaceholder(result[size_t(pos)]))
				--pos;
			if (pos < 0)
				break;
			UniChar c = intPart[size_t(k)];
			if (c == '0' && held < 0 && !heldUsed && placed == 0) {
				held = pos;
				heldUsed = true;
			} else {
				result[size_t(pos)] = c;
				if (held >= 0 && c >= '1' && c <= '9') {
					result[size_t(held)] = '0';
					held = -1;
				}
			}
			++placed;
			--pos;
		}
	}
	bool overflow = placed > 0 && placed < intPart.size();

	// Fraction clean-up.
	if (dp != std::u16string::npos) {
		size_t a = result.find(chars.fStarFill, dp + 1), b = result.rfind(chars.fStarFill);
		if (a != std::u16string::npos && b > dp)
			FillSpan(result, a, b, chars.fStarFill);
		a = result.find(chars.fSpaceFill, dp + 1);
		b = result.rfind(chars.fSpaceFill);
		if (a != std::u16string::npos && b > dp)
			FillSpan(result, fractionAllZero ? dp + 1 : a, b, chars.fFillSpace);
		a = result.find(chars.fDigit, dp + 1);
		b = result.rfind(chars.fDigit);
		if (a != std::u16string::npos && b > dp) {
			bool withPoint = fractionAllZero && a == dp + 1;
			size_t from = withPoint ? dp : a;
			result.erase(from, b - from + 1);
		}
	}

	// Integer clean-up, up to the decimal point.
	auto integerRegionEnd = [&]() {
		size_t p = result.find(point);
		return p == std::u16string::npos ? result.size() : p;
	};
	auto firstDigit = [&]() {
		size_t end = integerRegionEnd();
		for (size_t k = 0; k < end; ++k)
			if (IsDigit(result[k]))
				return k;
		return end;
	};
	for (UniChar fill : { chars.fStarFill, chars.fSpaceFill }) {
		size_t digit = firstDigit();
		size_t a = result.find(fill);
		if (a == std::u16string::npos || a >= digit)
			continue;
		bool hadMinus = std::u16string_view(result).substr(a, digit - a).find(minus) != std::u16string::npos;
		FillSpan(result, a, digit - 1, fill == chars.fStarFill ? chars.fStarFill : chars.fFillSpace);
		if (hadMinus && !sections)
			result[digit - 1] = minus;
	}
	{
		size_t digit = firstDigit();
		size_t a = result.find(chars.fDigit);
		if (a != std::u16string::npos && a < digit) {
			bool hadMinus = std::u16string_view(result).substr(a, digit - a).find(minus) != std::u16string::npos;
			result.erase(a, digit - a);
			if (hadMinus && !sections)
				result.insert(a, 1, minus);
		} else if (a == std::u16string::npos && !sections && !result.empty() && result[0] == minus) {
			size_t k = 1;
			while (k < result.size() && !IsDigit(result[k]))
				++k;
			result.erase(0, k);
			result.insert(0, 1, minus);
		}
	}

	if (overflow)
		result.assign(result.size(), u'<');
	ioValueText = VString(std::u16string_view(result));
}

void FormatWithDisplayFormat(VDBLanguageContext* inContext, VString& ioValueText, const VString& inFormat, const Real* inValue)
{
	FormatNumberWithDisplayFormat(inContext, ioValueText, inFormat, inValue);
}

void FormatNumberInCurrentContext(VString& ioValueText, const VString& inFormat, const Real* inValue)
{
	FormatNumberWithDisplayFormat(nullptr, ioValueText, inFormat, inValue);
}

void ApplyFormatToPascal(uBYTE* ioValueText, const VString& inFormat)
{
	VString text;
	CopyMacTextToString(ioValueText + 1, ioValueText[0], text);
	FormatNumberInCurrentContext(text, inFormat, nullptr);
	CopyStringToPascal(text, ioValueText, 256);
}

void PrepareDisplayFormat(VDBLanguageContext* inContext, VQzDatabase* inDatabase, VString& ioFormat, sLONG inValueKind)
{
	if (!inDatabase || ioFormat.IsEmpty() || ioFormat[0] < 0x20)
		return;
	IRuntimeDatabases& databases = GetRuntimeDatabases();
	if (ioFormat[0] == '|') {
		VString name = ioFormat.GetSubString(2, ioFormat.GetLength() - 1), named;
		if (databases.GetNamedFormat(inDatabase, name, named))
			ioFormat = named;
		else
			ioFormat.Clear();
	}
	if (inContext && !ioFormat.IsEmpty() && ioFormat[0] == ':') {
		VIndex comma = ioFormat.FindUniChar(',');
		if (comma > 0) {
			VString listText = ioFormat.GetSubString(2, comma - 2), indexText = ioFormat.GetSubString(comma + 1, ioFormat.GetLength() - comma);
			listText.TrimeSpaces();
			indexText.TrimeSpaces();
			sLONG list = ResolveNumberReference(listText, inContext), index = ResolveNumberReference(indexText, inContext);
			VString text;
			if (list != 0 && index != 0 && databases.GetDatabaseListString(inDatabase, list, index, text))
				ioFormat = text;
		}
	}
	bool numeric = inValueKind == 5 || inValueKind == 1 || inValueKind == 8 || inValueKind == 9 || inValueKind == 25 || inValueKind == 35;
	if (!numeric || !databases.UsesSystemSeparators(inDatabase))
		return;
	const FormatCharacters& chars = GetFormatCharacters();
	VIntlMgr* intl = VTask::GetCurrentIntlManager();
	VString decimal = intl->GetDecimalSeparator(), thousands = intl->GetThousandsSeparator();
	VString out;
	UniChar previous = 0;
	for (VIndex i = 0; i < ioFormat.GetLength(); ++i) {
		UniChar c = ioFormat[i];
		bool afterPlaceholder = i == 0 || previous == ' ' || previous == chars.fSectionSeparator || chars.IsPlaceholder(previous);
		if (afterPlaceholder && c == '.') {
			out += decimal;
			// The rest of the section is kept as it stands.
			VIndex end = i + 1;
			while (end < ioFormat.GetLength() && ioFormat[end] != chars.fSectionSeparator)
				++end;
			out += ioFormat.GetSubString(i + 2, end - i - 1);
			i = end - 1;
			previous = '.';
			continue;
		}
		if (afterPlaceholder && c == ',')
			out += thousands;
		else
			out.AppendUniChar(c);
		previous = c;
	}
	ioFormat = out;
}

void ResolveDisplayFormat(VDBLanguageContext* inContext, VString& ioFormat, sLONG inValueKind)
{
	PrepareDisplayFormat(inContext, GetRuntimeDatabases().GetContextDatabase(inContext), ioFormat, inValueKind);
}

void ResolveNamedFormat(VString& outFormat, const VString& inFormat)
{
	IRuntimeDatabases& databases = GetRuntimeDatabases();
	VQzDatabase* db = databases.GetContextDatabase(nullptr);
	if (db && databases.HasNamedFormats(db)) {
		outFormat = inFormat;
		PrepareDisplayFormat(nullptr, db, outFormat, kFormatKindNumber);
	} else
		outFormat.Clear();
}

void ApplyNumberMask(VString& ioValueText, const VString& inMask)
{
	if (ioValueText.IsEmpty() || inMask.IsEmpty())
		return;
	const FormatCharacters& chars = GetFormatCharacters();
	std::u16string mask(inMask.View());
	std::vector<bool> filled(mask.size(), false);
	VIndex next = ioValueText.GetLength() - 1;
	for (size_t k = mask.size(); k-- > 0 && next >= 0;) {
		if (chars.IsPlaceholder(mask[k])) {
			mask[k] = ioValueText[next--];
			filled[k] = true;
		}
	}
	size_t a = std::u16string::npos, b = std::u16string::npos;
	for (size_t k = 0; k < mask.size(); ++k)
		if (!filled[k] && mask[k] == chars.fDigit) {
			if (a == std::u16string::npos)
				a = k;
			b = k;
		}
	if (a != std::u16string::npos)
		mask.erase(a, b - a + 1);
	ioValueText = VString(std::u16string_view(mask));
}

bool ConvertLegacyDisplayFormat(uBYTE* ioFormat, sLONG inValueKind)
{
	if (!ioFormat)
		return false;
	if (ioFormat[0] == 1 && ioFormat[1] < 32) {
		uBYTE c = ioFormat[1];
		uBYTE number, kind;
		if (c < 9) {
			number = c;
			kind = kFormatKindDate;
		} else if (c <= 15) {
			number = c == 14 ? 8 : uBYTE(c - 8);
			kind = kFormatKindTime;
		} else {
			number = uBYTE(c - 16);
			kind = kFormatKindPicture;
		}
		ioFormat[0] = 4;
		ioFormat[1] = 0;
		ioFormat[2] = 0;
		ioFormat[3] = number;
		ioFormat[4] = kind;
	} else if (!(ioFormat[0] == 4 && ioFormat[1] == 0 && ioFormat[2] == 0))
		return false;
	bool dateKind = inValueKind == kFormatKindPicture || inValueKind == kFormatKindDate || inValueKind == kFormatKindTime;
	if (dateKind && ioFormat[4] != inValueKind) {
		if (ioFormat[4] == kFormatKindDate && ioFormat[3] == 6 && inValueKind == kFormatKindTime)
			ioFormat[3] = 8;
		ioFormat[4] = uBYTE(inValueKind);
	}
	return true;
}
