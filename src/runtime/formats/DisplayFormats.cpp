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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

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

VString SpecialFormat(std::u16string_view inFormat, std::u16string_view inValueText, const Real* inValue)
{
	Real value = inValue ? *inValue : ParseRealText(VString(inValueText));
	std::u16string_view rest = inFormat.substr(1);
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

// The text a format makes of a number, built in place: a format's result is never longer
// than the format, so one buffer of its size holds every step (on the stack for the formats
// people write).
class FormattedUnits {
public:
	explicit FormattedUnits(std::u16string_view inFormat)
		: fLength(inFormat.size())
	{
		if (fLength > std::size(fInline)) {
			fHeap.reset(new UniChar[fLength]);
			fUnits = fHeap.get();
		}
		Reset(inFormat);
	}
	FormattedUnits(const FormattedUnits&) = delete;
	FormattedUnits& operator=(const FormattedUnits&) = delete;

	void Reset(std::u16string_view inFormat) { std::copy(inFormat.begin(), inFormat.end(), fUnits); }
	size_t Size() const { return fLength; }
	UniChar& operator[](size_t inIndex) { return fUnits[inIndex]; }
	std::u16string_view View() const { return std::u16string_view(fUnits, fLength); }
	size_t Find(UniChar inChar, size_t inFrom = 0) const
	{
		for (size_t k = inFrom; k < fLength; ++k)
			if (fUnits[k] == inChar)
				return k;
		return std::u16string_view::npos;
	}
	size_t FindLast(UniChar inChar) const
	{
		for (size_t k = fLength; k-- > 0;)
			if (fUnits[k] == inChar)
				return k;
		return std::u16string_view::npos;
	}
	// Removes [inFrom, inFrom + inCount).
	void Erase(size_t inFrom, size_t inCount)
	{
		std::copy(fUnits + inFrom + inCount, fUnits + fLength, fUnits + inFrom);
		fLength -= inCount;
	}
	// Only ever after an erase: the room is there.
	void Insert(size_t inAt, UniChar inChar)
	{
		std::copy_backward(fUnits + inAt, fUnits + fLength, fUnits + fLength + 1);
		fUnits[inAt] = inChar;
		++fLength;
	}
	// Replaces [inFrom, inTo] by the character (each position).
	void Fill(size_t inFrom, size_t inTo, UniChar inChar)
	{
		for (size_t k = inFrom; k <= inTo && k < fLength; ++k)
			fUnits[k] = inChar;
	}
	void FillAll(UniChar inChar) { std::fill_n(fUnits, fLength, inChar); }

private:
	UniChar fInline[96];
	std::unique_ptr<UniChar[]> fHeap;
	UniChar* fUnits = fInline;
	size_t fLength;
};

// The text replaces outText's, in outText's own buffer when it has the room.
void SetText(VString& outText, std::u16string_view inText)
{
	outText.Clear();
	outText.AppendUniChars(inText.data(), VIndex(inText.size()));
}

size_t FindUnit(std::u16string_view inText, UniChar inChar, size_t inFrom = 0)
{
	for (size_t k = inFrom; k < inText.size(); ++k)
		if (inText[k] == inChar)
			return k;
	return std::u16string_view::npos;
}

// Which of the characters the clean-up looks for a text may hold: each is looked for only
// when the section or the value has it, or the work itself writes it.
struct FillPresence {
	bool fStar = false;
	bool fSpace = false;
	bool fDigit = false;

	void Note(std::u16string_view inText, const FormatCharacters& inChars)
	{
		for (UniChar c : inText) {
			fStar |= c == inChars.fStarFill;
			fSpace |= c == inChars.fSpaceFill;
			fDigit |= c == inChars.fDigit;
		}
	}
	void NoteWritten(const FormatCharacters& inChars)
	{
		for (UniChar c : { UniChar('0'), inChars.fMinus, inChars.fFillSpace }) {
			fStar |= c == inChars.fStarFill;
			fSpace |= c == inChars.fSpaceFill;
			fDigit |= c == inChars.fDigit;
		}
	}
};

// A number format read once: where its sections are, and for each its decimal point and the
// characters its clean-up may meet. The formats last read are kept per thread, under their
// text, the decimal point and the format characters they were read with.
struct NumberFormatSection {
	size_t fBegin = 0, fLength = 0;
	size_t fPoint = std::u16string_view::npos; // in the section
	FillPresence fPresent; // the section's and what the work writes

	// A plain section: "#" and "0" placeholders, at most one decimal point, and literal text
	// that is neither a digit, the minus nor a fill; a number's text goes through it by the
	// placeholders' positions, taken here once.
	static constexpr size_t kPlainRoom = 64;
	bool fPlain = false;
	bool fDigitPresent = false; // a "#" in the section or in what a number's text may hold
	uBYTE fIntCount = 0, fFracCount = 0;
	uBYTE fIntSlots[kPlainRoom]; // placeholders before the point, left to right
	uBYTE fFracSlots[kPlainRoom]; // after it
	// For each count of fraction digits written, the first "#" slot left (fFracCount: none);
	// and the last "#" after the point (kPlainRoom: none).
	uBYTE fFracDigitFrom[kPlainRoom + 1];
	uBYTE fLastFracDigit = kPlainRoom;

	void ReadPlain(std::u16string_view inText, UniChar inPoint, const FormatCharacters& inChars, const FillPresence& inNumberText)
	{
		fPlain = false;
		fDigitPresent = fPresent.fDigit || inNumberText.fDigit;
		if (inText.size() > kPlainRoom || fPresent.fStar || fPresent.fSpace || inNumberText.fStar || inNumberText.fSpace)
			return;
		const UniChar minus = inChars.fMinus;
		auto isDigit = [](UniChar c) { return c >= '0' && c <= '9'; };
		if (inChars.fZero != '0' || isDigit(inChars.fDigit) || inChars.fDigit == minus || inChars.fDigit == inPoint || inChars.IsPlaceholder(inPoint)
			|| isDigit(inPoint) || inPoint == minus || inChars.IsPlaceholder(minus) || isDigit(minus))
			return;
		const UniChar lower = inChars.fExponent;
		const UniChar capital = lower >= 'a' && lower <= 'z' ? UniChar(lower - 'a' + 'A') : lower;
		for (UniChar letter : { lower, capital })
			if (isDigit(letter) || letter == minus || letter == inPoint)
				return;
		fIntCount = fFracCount = 0;
		fLastFracDigit = kPlainRoom;
		for (size_t k = 0; k < inText.size(); ++k) {
			const UniChar c = inText[k];
			if (c == inChars.fDigit || c == inChars.fZero) {
				if (fPoint == std::u16string_view::npos || k < fPoint)
					fIntSlots[fIntCount++] = uBYTE(k);
				else {
					if (c == inChars.fDigit)
						fLastFracDigit = uBYTE(k);
					fFracSlots[fFracCount++] = uBYTE(k);
				}
			} else if (c == inPoint) {
				if (k != fPoint)
					return;
			} else if (isDigit(c) || c == minus)
				return;
		}
		fFracDigitFrom[fFracCount] = fFracCount;
		for (size_t j = fFracCount; j-- > 0;)
			fFracDigitFrom[j] = inText[fFracSlots[j]] == inChars.fDigit ? uBYTE(j) : fFracDigitFrom[j + 1];
		fPlain = true;
	}
};

struct ReadNumberFormat {
	std::u16string fText;
	uLONG fGeneration = 0; // 0: empty
	UniChar fPoint = 0;
	size_t fFirst = std::u16string_view::npos, fSecond = std::u16string_view::npos;
	NumberFormatSection fPositive, fNegative;
	FillPresence fNumberText; // what a number's own text may hold

	std::u16string_view Section(const NumberFormatSection& inSection) const { return std::u16string_view(fText).substr(inSection.fBegin, inSection.fLength); }

	void Read(std::u16string_view inFormat, UniChar inPoint, uLONG inGeneration, const FormatCharacters& inChars)
	{
		constexpr size_t npos = std::u16string_view::npos;
		fText.assign(inFormat);
		fGeneration = inGeneration;
		fPoint = inPoint;
		fFirst = FindUnit(inFormat, inChars.fSectionSeparator);
		fSecond = fFirst == npos ? npos : FindUnit(inFormat, inChars.fSectionSeparator, fFirst + 1);
		const size_t end = fSecond == npos ? inFormat.size() : fSecond;
		auto read = [&](NumberFormatSection& outSection, size_t inBegin, size_t inEnd) {
			outSection.fBegin = inBegin;
			outSection.fLength = inEnd - inBegin;
			std::u16string_view text = inFormat.substr(inBegin, inEnd - inBegin);
			outSection.fPoint = FindUnit(text, inPoint);
			outSection.fPresent = FillPresence();
			outSection.fPresent.Note(text, inChars);
			outSection.fPresent.NoteWritten(inChars);
			outSection.ReadPlain(text, inPoint, inChars, fNumberText);
		};
		fNumberText = FillPresence();
		const UniChar numberChars[] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '+', '.', 'e', 'I', 'N', 'F', inPoint };
		fNumberText.Note(std::u16string_view(numberChars, std::size(numberChars)), inChars);
		read(fPositive, 0, fFirst == npos ? end : fFirst);
		if (fFirst != npos)
			read(fNegative, fFirst + 1, end);
	}
};

// Room for the formats of a few lines that each use several, per thread.
struct KeptNumberFormats {
	ReadNumberFormat fFormats[16];
	size_t fNext = 0, fLast = 0;
};

// The thread's formats through a plain pointer (one look-up of the thread's storage); their
// owner, made at the first call, frees them when the thread ends.
KeptNumberFormats& ThreadNumberFormats()
{
	static __attribute__((tls_model("initial-exec"))) constinit thread_local KeptNumberFormats* tFormats = nullptr;
	if (KeptNumberFormats* formats = tFormats)
		return *formats;
	struct Owner {
		std::unique_ptr<KeptNumberFormats> fFormats = std::make_unique<KeptNumberFormats>();
		~Owner() { tFormats = nullptr; }
	};
	thread_local Owner tOwner;
	tFormats = tOwner.fFormats.get();
	return *tFormats;
}

// The search starts with the format last found, then the one read after it (formats used in
// turn are found at once); each is told apart by its length and ends before its text.
const ReadNumberFormat& KeptNumberFormat(std::u16string_view inFormat, UniChar inPoint, const FormatCharacters& inChars)
{
	KeptNumberFormats& kept = ThreadNumberFormats();
	const uLONG generation = GetFormatCharactersGeneration();
	const size_t count = std::size(kept.fFormats);
	const size_t size = inFormat.size();
	for (size_t k = 0; k < count; ++k) {
		const size_t at = (kept.fLast + k) % count;
		const ReadNumberFormat& candidate = kept.fFormats[at];
		const std::u16string& text = candidate.fText;
		if (text.size() == size && (size == 0 || (text[0] == inFormat[0] && text[size - 1] == inFormat[size - 1])) && candidate.fGeneration == generation
			&& candidate.fPoint == inPoint && std::memcmp(text.data(), inFormat.data(), size * sizeof(UniChar)) == 0) {
			kept.fLast = at;
			return candidate;
		}
	}
	ReadNumberFormat& format = kept.fFormats[kept.fNext];
	kept.fLast = kept.fNext;
	kept.fNext = (kept.fNext + 1) % count;
	format.Read(inFormat, inPoint, generation, inChars);
	return format;
}

// A number's characters through a plain section: inIntPart digits (after a minus when the
// format has no sections), inFracPart digits. The steps are those of the general work below,
// with the placeholders found by the positions the section kept. The result is written in
// outUnits; answers its length.
size_t ApplyPlainSection(const NumberFormatSection& inSection, std::u16string_view inFormat, std::u16string_view inIntPart, std::u16string_view inFracPart, bool inSections, const FormatCharacters& inChars, UniChar inPoint, UniChar (&outUnits)[NumberFormatSection::kPlainRoom])
{
	UniChar* const units = outUnits;
	size_t size = inFormat.size();
	std::copy(inFormat.begin(), inFormat.end(), units);
	auto erase = [&](size_t inFrom, size_t inTo) { // [inFrom, inTo)
		std::copy(units + inTo, units + size, units + inFrom);
		size -= inTo - inFrom;
	};
	auto insert = [&](size_t inAt, UniChar inChar) {
		std::copy_backward(units + inAt, units + size, units + size + 1);
		units[inAt] = inChar;
		++size;
	};
	auto find = [&](UniChar inChar, size_t inFrom, size_t inEnd) {
		for (size_t k = inFrom; k < inEnd; ++k)
			if (units[k] == inChar)
				return k;
		return inEnd;
	};

	// Fraction digits, left to right, without rounding; zeros alone leave the format as it was.
	const size_t dp = inSection.fPoint;
	const size_t written = std::min<size_t>(inSection.fFracCount, inFracPart.size());
	bool fractionAllZero = true;
	for (size_t j = 0; j < written; ++j) {
		fractionAllZero &= inFracPart[j] == '0';
		units[inSection.fFracSlots[j]] = inFracPart[j];
	}
	if (fractionAllZero)
		for (size_t j = 0; j < written; ++j)
			units[inSection.fFracSlots[j]] = inFormat[inSection.fFracSlots[j]];

	// Integer characters, right to left; a last zero is held back until a non-zero digit comes.
	const size_t length = inIntPart.size();
	const size_t placed = std::min<size_t>(length, inSection.fIntCount);
	if (placed > 0) {
		const UniChar* chars = inIntPart.data() + length - placed;
		const uBYTE* slots = inSection.fIntSlots + inSection.fIntCount - placed;
		const bool holdsZero = chars[placed - 1] == '0';
		bool nonZero = false;
		for (size_t k = 0; k < placed - (holdsZero ? 1 : 0); ++k) {
			units[slots[k]] = chars[k];
			nonZero |= chars[k] >= '1' && chars[k] <= '9';
		}
		if (holdsZero && nonZero)
			units[slots[placed - 1]] = '0';
	}
	const bool overflow = placed > 0 && placed < length;

	// The "#" left after the point go, with the point when no fraction digit was written.
	// The point is the section's only one, and no written character is one.
	size_t end = dp == std::u16string_view::npos ? size : dp;
	if (dp != std::u16string_view::npos && inSection.fDigitPresent) {
		const size_t first = inSection.fFracDigitFrom[fractionAllZero ? 0 : written];
		if (first < inSection.fFracCount) {
			const size_t a = inSection.fFracSlots[first];
			const bool withPoint = fractionAllZero && a == dp + 1;
			erase(withPoint ? dp : a, size_t(inSection.fLastFracDigit) + 1);
			if (withPoint)
				end = size;
		}
	}

	// Integer clean-up: what comes before the first digit. A "#" after it only matters when
	// none comes before it, for the minus.
	const UniChar minus = inChars.fMinus;
	size_t digit = 0;
	while (digit < end && !IsDigit(units[digit]))
		++digit;
	size_t a = size;
	if (inSection.fDigitPresent) {
		a = find(inChars.fDigit, 0, digit);
		if (a == digit)
			a = !inSections && size > 0 && units[0] == minus ? find(inChars.fDigit, digit, size) : size;
	}
	if (a < size && a < digit) {
		const bool hadMinus = find(minus, a, digit) < digit;
		erase(a, digit);
		if (hadMinus && !inSections)
			insert(a, minus);
	} else if (a == size && !inSections && size > 0 && units[0] == minus) {
		size_t k = 1;
		while (k < size && !IsDigit(units[k]))
			++k;
		erase(0, k);
		insert(0, minus);
	}

	if (overflow)
		std::fill_n(units, size, u'<');
	return size;
}

// The format's work on the value text; false when the value text stays as it is. The
// result goes to outText only once inValueText was read (they may be the same characters).
// inNumberText: the value text is a number's as this system writes it, with inPoint (0: the
// format characters' decimal point, asked here).
// A number's text made of digits alone (a minus first, a decimal point) through a plain
// section, the section chosen as below, into outUnits; answers the result's length, or -1
// when the general work has to decide.
ptrdiff_t ApplyPlainFormat(const ReadNumberFormat& inRead, std::u16string_view inValue, const FormatCharacters& inChars, UniChar inPoint, UniChar (&outUnits)[NumberFormatSection::kPlainRoom])
{
	constexpr size_t npos = std::u16string_view::npos;
	const bool sections = inRead.fFirst != npos;
	const NumberFormatSection* section = &inRead.fPositive;
	std::u16string_view value = inValue;
	if (sections && !value.empty() && value[0] == inChars.fMinus) {
		value.remove_prefix(1);
		section = &inRead.fNegative;
	} else if (inRead.fSecond != npos && value == u"0")
		return -1;
	if (!section->fPlain)
		return -1;
	size_t i = !sections && !value.empty() && value[0] == inChars.fMinus ? 1 : 0;
	while (i < value.size() && IsDigit(value[i]))
		++i;
	const size_t intEnd = i;
	size_t fracBegin = i;
	if (i < value.size() && value[i] == inPoint) {
		fracBegin = ++i;
		while (i < value.size() && IsDigit(value[i]))
			++i;
	}
	if (i != value.size())
		return -1;
	return ptrdiff_t(ApplyPlainSection(*section, inRead.Section(*section), value.substr(0, intEnd), value.substr(fracBegin), sections, inChars, inPoint, outUnits));
}

bool ApplyNumberFormat(std::u16string_view inFormat, std::u16string_view inValueText, bool inNumberText, UniChar inPoint, VString& outText)
{
	constexpr size_t npos = std::u16string_view::npos;
	const FormatCharacters& chars = GetFormatCharacters();
	if (inFormat.empty())
		return false;
	const UniChar point = inPoint ? inPoint : GetFormatDecimalPoint();
	const ReadNumberFormat& read = KeptNumberFormat(inFormat, point, chars);
	if (inNumberText) {
		UniChar units[NumberFormatSection::kPlainRoom];
		if (const ptrdiff_t size = ApplyPlainFormat(read, inValueText, chars, point, units); size >= 0) {
			SetText(outText, std::u16string_view(units, size_t(size)));
			return true;
		}
	}
	const UniChar minus = chars.fMinus;
	std::u16string_view format = inFormat;
	std::u16string_view value = inValueText;
	// The exponent's letter in either case.
	const UniChar lower = chars.fExponent;
	const UniChar capital = lower >= 'a' && lower <= 'z' ? UniChar(lower - 'a' + 'A') : lower;
	size_t e = 0;
	while (e < value.size() && value[e] != lower && value[e] != capital)
		++e;
	if (e < value.size()) {
		if (e + 1 < value.size() && value[e + 1] == minus)
			value = u"0";
		else
			return false;
	}

	// Sections: positive;negative;zero. A value whose "-" is not its first character is
	// copied without it.
	const bool sections = read.fFirst != npos;
	const NumberFormatSection* section = &read.fPositive;
	std::u16string withoutMinus;
	if (sections) {
		if (read.fSecond != npos && value == u"0") {
			FormattedUnits zero(std::u16string_view(read.fText).substr(read.fSecond + 1));
			SetText(outText, zero.View());
			return true;
		}
		size_t sign = FindUnit(value, minus);
		if (sign != npos) {
			if (sign == 0)
				value.remove_prefix(1);
			else {
				withoutMinus.assign(value.substr(0, sign)).append(value.substr(sign + 1));
				value = withoutMinus;
			}
			section = &read.fNegative;
		}
	}
	format = read.Section(*section);

	FillPresence present = section->fPresent;
	if (inNumberText) {
		present.fStar |= read.fNumberText.fStar;
		present.fSpace |= read.fNumberText.fSpace;
		present.fDigit |= read.fNumberText.fDigit;
	} else
		present.Note(value, chars);

	std::u16string_view intPart = value, fracPart;
	if (size_t p = FindUnit(value, point); p != npos) {
		intPart = value.substr(0, p);
		fracPart = value.substr(p + 1);
	}
	FormattedUnits result(format);
	const size_t dp = section->fPoint;
	const size_t intEnd = dp == npos ? result.Size() : dp;

	// Fraction digits, left to right, without rounding.
	bool fractionAllZero = true;
	if (dp != npos) {
		size_t next = 0;
		for (size_t k = dp + 1; k < result.Size() && next < fracPart.size(); ++k) {
			if (!chars.IsPlaceholder(result[k]))
				continue;
			if (fracPart[next] != '0')
				fractionAllZero = false;
			result[k] = fracPart[next++];
		}
		if (fractionAllZero)
			result.Reset(format); // what it was before the fraction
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
	const bool overflow = placed > 0 && placed < intPart.size();

	// Fraction clean-up.
	if (dp != npos) {
		if (present.fStar) {
			size_t a = result.Find(chars.fStarFill, dp + 1), b = result.FindLast(chars.fStarFill);
			if (a != npos && b > dp)
				result.Fill(a, b, chars.fStarFill);
		}
		if (present.fSpace) {
			size_t a = result.Find(chars.fSpaceFill, dp + 1), b = result.FindLast(chars.fSpaceFill);
			if (a != npos && b > dp)
				result.Fill(fractionAllZero ? dp + 1 : a, b, chars.fFillSpace);
		}
		if (present.fDigit) {
			size_t a = result.Find(chars.fDigit, dp + 1), b = result.FindLast(chars.fDigit);
			if (a != npos && b > dp) {
				bool withPoint = fractionAllZero && a == dp + 1;
				size_t from = withPoint ? dp : a;
				result.Erase(from, b - from + 1);
			}
		}
	}

	// Integer clean-up, up to the decimal point: the spans before the first digit.
	auto firstDigit = [&]() {
		size_t end = std::min(result.Find(point), result.Size());
		for (size_t k = 0; k < end; ++k)
			if (IsDigit(result[k]))
				return k;
		return end;
	};
	size_t digit = firstDigit();
	for (UniChar fill : { chars.fStarFill, chars.fSpaceFill }) {
		if (!(fill == chars.fStarFill ? present.fStar : present.fSpace))
			continue;
		size_t a = result.Find(fill);
		if (a == npos || a >= digit)
			continue;
		bool hadMinus = result.View().substr(a, digit - a).find(minus) != npos;
		result.Fill(a, digit - 1, fill == chars.fStarFill ? chars.fStarFill : chars.fFillSpace);
		if (hadMinus && !sections)
			result[digit - 1] = minus;
		digit = firstDigit();
	}
	{
		size_t a = present.fDigit ? result.Find(chars.fDigit) : npos;
		if (a != npos && a < digit) {
			bool hadMinus = result.View().substr(a, digit - a).find(minus) != npos;
			result.Erase(a, digit - a);
			if (hadMinus && !sections)
				result.Insert(a, minus);
		} else if (a == npos && !sections && result.Size() > 0 && result[0] == minus) {
			size_t k = 1;
			while (k < result.Size() && !IsDigit(result[k]))
				++k;
			result.Erase(0, k);
			result.Insert(0, minus);
		}
	}

	if (overflow)
		result.FillAll(u'<');
	SetText(outText, result.View());
	return true;
}

// The format to apply: a coded one is none; "|name" the database's named format, or none.
std::u16string_view EffectiveFormat(VDBLanguageContext* inContext, std::u16string_view inFormat, VString& outNamed)
{
	std::u16string_view format = inFormat;
	if (format.size() == 1 && format[0] < 0x20)
		return {};
	if (!format.empty() && format[0] == '|') {
		IRuntimeDatabases& databases = GetRuntimeDatabases();
		VQzDatabase* db = databases.GetContextDatabase(inContext);
		if (!db || !databases.HasNamedFormats(db))
			return {};
		outNamed = VString(inFormat);
		PrepareDisplayFormat(inContext, db, outNamed, kFormatKindNumber);
		return outNamed.View();
	}
	return format;
}

// The number's text (inValueText) through the format into outText; false when the result is
// the value text itself.
bool FormatValueText(VDBLanguageContext* inContext, std::u16string_view inValueText, std::u16string_view inFormat, const Real* inValue, bool inNumberText, UniChar inPoint, VString& outText)
{
	VString named;
	std::u16string_view format = EffectiveFormat(inContext, inFormat, named);
	if (!format.empty() && format[0] == GetFormatCharacters().fSpecialMarker) {
		outText = SpecialFormat(format, inValueText, inValue);
		return true;
	}
	if (inValueText.empty())
		return false;
	return ApplyNumberFormat(format, inValueText, inNumberText, inPoint, outText);
}

} // namespace

void FormatNumberWithDisplayFormat(VDBLanguageContext* inContext, VString& ioValueText, const VString& inFormat, const Real* inValue)
{
	FormatValueText(inContext, ioValueText.View(), inFormat.View(), inValue, false, 0, ioValueText);
}

namespace {

// The integer's digits, a minus first when negative, written back from inEnd; answers where
// they begin.
UniChar* WriteIntegerDigits(sLONG8 inValue, UniChar* inEnd)
{
	UniChar* chars = inEnd;
	uLONG8 magnitude = inValue < 0 ? 0 - uLONG8(inValue) : uLONG8(inValue);
	do {
		*--chars = UniChar('0' + magnitude % 10);
		magnitude /= 10;
	} while (magnitude != 0);
	if (inValue < 0)
		*--chars = '-';
	return chars;
}

} // namespace

VIndex FormatNumberInPlainFormat(bool inIsReal, Real inReal, sLONG8 inInteger, std::u16string_view inFormat, UniChar (&outUnits)[kPlainFormattedRoom])
{
	// What FormatValueText hands to another road: no format, a coded, named or special one.
	if (inFormat.empty() || (inFormat.size() == 1 && inFormat[0] < 0x20) || inFormat[0] == '|')
		return -1;
	const FormatCharacters& chars = GetFormatCharacters();
	if (inFormat[0] == chars.fSpecialMarker)
		return -1;
	const UniChar point = GetFormatDecimalPoint();
	UniChar units[kRealTextRoom];
	std::u16string_view text;
	if (inIsReal) {
		text = std::u16string_view(units, size_t(WriteRealText(inReal, units, point)));
	} else {
		UniChar* const end = units + std::size(units);
		const UniChar* const digits = WriteIntegerDigits(inInteger, end);
		text = std::u16string_view(digits, size_t(end - digits));
	}
	if (text.empty())
		return -1;
	static_assert(size_t(kPlainFormattedRoom) == NumberFormatSection::kPlainRoom);
	return VIndex(ApplyPlainFormat(KeptNumberFormat(inFormat, point, chars), text, chars, point, outUnits));
}

void FormatRealWithDisplayFormat(VDBLanguageContext* inContext, Real inValue, std::u16string_view inFormat, VString& outText)
{
	UniChar units[kRealTextRoom];
	const UniChar point = GetFormatDecimalPoint();
	std::u16string_view text(units, size_t(WriteRealText(inValue, units, point)));
	if (!FormatValueText(inContext, text, inFormat, &inValue, true, point, outText))
		SetText(outText, text);
}

void FormatIntegerWithDisplayFormat(VDBLanguageContext* inContext, sLONG8 inValue, std::u16string_view inFormat, VString& outText)
{
	UniChar units[24];
	UniChar* const end = units + std::size(units);
	const UniChar* const chars = WriteIntegerDigits(inValue, end);
	std::u16string_view text(chars, size_t(end - chars));
	Real value = Real(inValue);
	if (!FormatValueText(inContext, text, inFormat, &value, true, 0, outText))
		SetText(outText, text);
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

void ApplyNumberFormatToPascal(uBYTE* ioValueText, const VString& inFormat)
{
	VString format(inFormat);
	if (!format.IsEmpty() && format[0] == '|')
		ResolveNamedFormat(format, inFormat);
	VString text;
	CopyMacTextToString(ioValueText + 1, ioValueText[0], text);
	ApplyNumberMask(text, format);
	CopyStringToPascal(text, ioValueText, 81);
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

std::u16string_view ResolveDisplayFormatView(VDBLanguageContext* inContext, std::u16string_view inFormat, VString& ioPrepared, sLONG inValueKind, bool& outMayRaise)
{
	outMayRaise = false;
	if (inFormat.empty() || inFormat[0] < 0x20)
		return inFormat;
	IRuntimeDatabases& databases = GetRuntimeDatabases();
	VQzDatabase* db = databases.GetContextDatabase(inContext);
	if (!db)
		return inFormat;
	// What PrepareDisplayFormat would change: a name, a reference, the system's separators.
	const bool named = inFormat[0] == '|' || inFormat[0] == ':';
	const bool numeric = inValueKind == 5 || inValueKind == 1 || inValueKind == 8 || inValueKind == 9 || inValueKind == 25 || inValueKind == 35;
	if (!named && !(numeric && databases.UsesSystemSeparators(db)))
		return inFormat;
	outMayRaise = named;
	ioPrepared = VString(inFormat);
	PrepareDisplayFormat(inContext, db, ioPrepared, inValueKind);
	return ioPrepared.View();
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
