// Text commands: length, parts, insertion, deletion, overwriting, replacement, position,
// case, character codes, legacy conversion, splitting and keywords. Regular expressions are
// in TextMatchCommands.cpp, conversions to and from BLOBs in TextBlobCommands.cpp.
//
// In Unicode mode texts are UTF-16 and positions count code units. In Mac mode the commands
// that cut and join texts work on the bytes of the Mac-charset text, and those that compare
// or change letters work on its Unicode form; a text they build stays below 32,000 bytes.
//
// Index of this file (sections marked "// ---"):
//  - Length and parts
//  - Replacement and position
//  - Case and character codes
//  - Splitting and keywords

#include "language/commands/TextCommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VUnitSearch.h"
#include "platform/paint/VPicture.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/text/MacText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

using namespace ulmo;

namespace {

// text_uppercase and text_lowercase share a body.
constexpr int32_t kTextUppercase = 13;
constexpr int32_t kTextLowercase = 14;

// Texts at least this long keep their collator search from one text_find to the next.
constexpr VIndex kHeldSearchLength = 4096;

constexpr uint8_t kStarMarker = 3;
constexpr int32_t kLargestLong = std::numeric_limits<int32_t>::max();
constexpr UniChar kLargestCharCode = 0xFFFD;

// Option bits of text_split.
constexpr int32_t kSplitIgnoreEmpty = 1;
constexpr int32_t kSplitTrimSpaces = 2;

bool IsMacMode(const CommandCallBlock& inBlock)
{
	return !IsCommandUnicodeMode(inBlock);
}

// The Mac-mode result of a command that builds a text: the source again when the text
// would reach the limit of a Mac text.
bool FitsMacText(const CommandCallBlock& inBlock, VIndex inLength)
{
	return !IsMacMode(inBlock) || inLength < kMaxTextHandleBytes;
}

// A Unicode text a parameter holds itself (not through a variable), shared as it is: nothing
// read through a source, nothing raised. False for any other parameter.
bool GetHeldUnicodeText(const CommandCallBlock& inBlock, int32_t inNumber, VString& outText)
{
	if (inNumber > inBlock.count || !inBlock.params || !inBlock.params[inNumber - 1])
		return false;
	const LanguageValue& cell = *inBlock.params[inNumber - 1];
	if (cell.fMode == kPassReference || cell.fKind != lkUnicodeText)
		return false;
	VInlineString::GetString(CellBytes(cell) + kInlineStringOffset, outText);
	return true;
}

// --- Length and parts

// The first inCount units of a view and those from inFrom on, both within it: without the
// checks of substr.
std::u16string_view Head(std::u16string_view inUnits, size_t inCount)
{
	return { inUnits.data(), inCount };
}
std::u16string_view Tail(std::u16string_view inUnits, size_t inFrom)
{
	return { inUnits.data() + inFrom, inUnits.size() - inFrom };
}

// The units of a Unicode text value held by the call itself; false for any other value.
[[gnu::always_inline]] inline bool HeldUnicodeView(const LanguageValue& inCell, std::u16string_view& outUnits)
{
	if (inCell.fKind != lkUnicodeText || inCell.fMode == kPassReference)
		return false;
	outUnits = VInlineString::View(CellBytes(inCell) + kInlineStringOffset);
	return true;
}

// A kernel's result that is the whole text it was given (inText, a Unicode text the call
// holds): the text's buffer shared, as a text read from a variable shares it, nothing copied.
[[gnu::always_inline]] inline bool ShareHeldText(const LanguageValue& inText, LanguageValue& outResult)
{
	outResult.fKind = lkUnicodeText;
	VInlineString::InitCopy(CellBytes(outResult) + kInlineStringOffset, CellBytes(inText) + kInlineStringOffset);
	return true;
}

// A whole number a value cell holds (not through a variable): read as it is, nothing to convert
// or raise. A real first: a position or a count written as a number literal is one.
[[gnu::always_inline]] inline bool WholeNumberOf(const LanguageValue& inCell, int32_t& outValue)
{
	if (inCell.fMode == kPassReference)
		return false;
	if (inCell.fKind == lkReal) [[likely]] {
		const double real = CellGet<double>(&inCell, kValueOffset);
#if defined(__SSE2__)
		// Truncated by the processor, which gives the smallest long for a real out of range or
		// not a number: a real equal to what it gave is that whole number.
		const int32_t whole = _mm_cvttsd_si32(_mm_set_sd(real));
#else
		if (!(real >= -2147483648.0 && real <= 2147483647.0))
			return false;
		// In range, the conversion is defined.
		const int32_t whole = int32_t(real);
#endif
		if (double(whole) != real)
			return false;
		outValue = whole;
		return true;
	}
	if (inCell.fKind != lkLongInteger)
		return false;
	outValue = CellGet<int32_t>(&inCell, kValueOffset);
	return true;
}

bool TextLengthKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	std::u16string_view units;
	if (inCount != 1 || !inCall.fUnicode || !HeldUnicodeView(*inArguments[0], units))
		return false;
	outResult.fKind = lkLongInteger;
	CellSet<int32_t>(&outResult, kValueOffset, int32_t(units.size()));
	return true;
}

void TextLength(CommandCallBlock& ioBlock)
{
	// A Unicode text the call holds itself: its units counted where the cell keeps them.
	if (ioBlock.count == 1 && ioBlock.params && ioBlock.params[0] && ioBlock.result && ioBlock.result->fKind == lkUndefined) {
		const LanguageValue* const argument = ioBlock.params[0];
		if (argument->fKind == lkUnicodeText && argument->fMode != kPassReference && BodiesRunKernels()
			&& TextLengthKernel(&argument, 1, *ioBlock.result, { nullptr, ioBlock.commandNumber, !IsMacMode(ioBlock) }))
			return;
	}
	VString text;
	if (GetParamTextUnits(ioBlock, 1, text))
		SetResultLong(ioBlock, text.GetLength());
}

// The part of a text of inLength units from position inStart (1-based, below 1 counting as 1)
// of at most inWanted units: its 0-based start and its length (0 for none).
[[gnu::always_inline]] inline std::pair<int64_t, int64_t> SubstringRange(int64_t inLength, int32_t inStart, int32_t inWanted)
{
	const int64_t from = std::max<int64_t>(inStart, 1);
	const int64_t taken = from <= inLength ? std::min<int64_t>(inWanted, inLength - from + 1) : 0;
	return { from - 1, std::max<int64_t>(taken, 0) };
}

bool TextSubstringKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	std::u16string_view units;
	int32_t first = 0;
	int32_t wanted = kLargestLong;
	if ((inCount != 2 && inCount != 3) || !inCall.fUnicode || !HeldUnicodeView(*inArguments[0], units) || !WholeNumberOf(*inArguments[1], first)
		|| (inCount == 3 && !WholeNumberOf(*inArguments[2], wanted)))
		return false;
	const auto [from, taken] = SubstringRange(int64_t(units.size()), first, wanted);
	if (taken == 1) {
		// One unit: its shared buffer, nothing made.
		const UniChar* const buffer = VString::RetainUnitBuffer(units[size_t(from)]);
		if (!buffer)
			return false;
		SetKernelTextResult(outResult, buffer, 1);
		return true;
	}
	// The whole text (from its start, then; the empty text too): its record shared.
	if (taken == int64_t(units.size()))
		return ShareHeldText(*inArguments[0], outResult);
	return MakeTextKernelResult(taken > 0 ? Tail(Head(units, size_t(from + taken)), size_t(from)) : std::u16string_view(), outResult, inCall.fSpares);
}

void TextSubstring(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&TextSubstringKernel, ioBlock))
		return;
	VString text;
	if (!GetParamTextUnits(ioBlock, 1, text))
		return;
	int32_t start = GetParamLong(ioBlock, 2);
	int32_t count = kLargestLong;
	GetOptionalParamLong(ioBlock, 3, count);
	if (HasPendingLanguageError(ioBlock))
		return;
	const auto [from, taken] = SubstringRange(text.GetLength(), start, count);
	VString part;
	if (taken > 0)
		text.GetSubString(VIndex(from + 1), VIndex(taken), part);
	SetResultTextUnits(ioBlock, part);
}

// A text result made of pieces, in a buffer of its own of exactly their length: each piece's
// copy made in line, of its own size.
template <class... Pieces>
[[gnu::always_inline]] inline bool MakeJoinedKernelResult(LanguageValue& outResult, KernelTextSpares* inSpares, Pieces... inPieces)
{
	const size_t count = (inPieces.size() + ...);
	if (count == 0 || count > size_t(kLargestLong))
		return count == 0 && MakeTextKernelResult({}, outResult, inSpares);
	UniChar* const buffer = NewTextResultBuffer(VIndex(count), inSpares);
	if (!buffer)
		return false;
	UniChar* to = buffer;
	auto put = [&to](std::u16string_view inPiece) __attribute__((always_inline)) {
		VInlineString::CopyUnits(to, inPiece.data(), inPiece.size());
		to += inPiece.size();
	};
	(put(inPieces), ...);
	*to = 0;
	SetKernelTextResult(outResult, buffer, sLONG(count));
	return true;
}

// Texts and whole numbers held by the call, in Unicode mode (a Mac text's limit is the body's):
// text_insert (231), text_delete (232) and text_overwrite (234) as their bodies make them.
bool TextEditKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	std::u16string_view text, other;
	int32_t first = 0, second = 0;
	if (inCount != 3 || !inCall.fUnicode || !HeldUnicodeView(*inArguments[0], text) || !WholeNumberOf(*inArguments[2], second))
		return false;
	const int64_t length = int64_t(text.size());
	if (inCall.fCommand == 232) {
		if (!WholeNumberOf(*inArguments[1], first))
			return false;
		const int64_t start = std::clamp<int64_t>(first, 1, length + 1);
		const int64_t removed = std::min<int64_t>(std::max(second, 0), length - start + 1);
		if (removed <= 0)
			return ShareHeldText(*inArguments[0], outResult);
		return MakeJoinedKernelResult(outResult, inCall.fSpares, Head(text, size_t(start - 1)), Tail(text, size_t(start - 1 + removed)));
	}
	if (!HeldUnicodeView(*inArguments[1], other))
		return false;
	if (inCall.fCommand == 231) {
		if (other.empty())
			return ShareHeldText(*inArguments[0], outResult);
		const size_t at = second > length ? text.size() : size_t(std::max(second, 1) - 1);
		return MakeJoinedKernelResult(outResult, inCall.fSpares, Head(text, at), other, Tail(text, at));
	}
	if (second < 1 || second > length || other.empty())
		return ShareHeldText(*inArguments[0], outResult);
	const size_t at = size_t(second - 1);
	const size_t count = std::min(other.size(), text.size() - at);
	return MakeJoinedKernelResult(outResult, inCall.fSpares, Head(text, at), Head(other, count), Tail(text, at + count));
}

void TextInsert(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&TextEditKernel, ioBlock))
		return;
	VString source, insertion;
	if (!GetParamTextUnits(ioBlock, 1, source) || !GetParamTextUnits(ioBlock, 2, insertion))
		return;
	int32_t position = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (insertion.IsEmpty() || !FitsMacText(ioBlock, source.GetLength() + insertion.GetLength())) {
		SetResultTextUnits(ioBlock, source);
		return;
	}
	VString result(source);
	if (position > source.GetLength())
		result.AppendString(insertion);
	else
		result.Insert(insertion, position < 1 ? 1 : position);
	SetResultTextUnits(ioBlock, result);
}

void TextDelete(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&TextEditKernel, ioBlock))
		return;
	VString text;
	if (!GetParamTextUnits(ioBlock, 1, text))
		return;
	int32_t start = GetParamLong(ioBlock, 2);
	int32_t count = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	const VIndex length = text.GetLength();
	start = std::clamp<int32_t>(start, 1, length + 1);
	int64_t removed = std::min<int64_t>(std::max(count, 0), int64_t(length) - start + 1);
	if (removed > 0)
		text.Remove(start, VIndex(removed));
	SetResultTextUnits(ioBlock, text);
}

void TextOverwrite(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&TextEditKernel, ioBlock))
		return;
	VString text, replacement;
	if (!GetParamTextUnits(ioBlock, 1, text) || !GetParamTextUnits(ioBlock, 2, replacement))
		return;
	int32_t position = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	const VIndex length = text.GetLength();
	if (position >= 1 && position <= length && !replacement.IsEmpty()) {
		VIndex count = VIndex(std::min<int64_t>(replacement.GetLength(), int64_t(length) - position + 1));
		UniChar* chars = text.GetCPointerForWrite();
		if (!chars) {
			RaiseCommandError(kErrorMemoryFull, ioBlock);
			return;
		}
		std::memcpy(chars + position - 1, replacement.GetCPointer(), size_t(count) * sizeof(UniChar));
	}
	SetResultTextUnits(ioBlock, text);
}

// --- Replacement and position

// A pattern of printable ASCII searched in short texts of plain ASCII (printable, and the
// controls from tab to carriage return) by their units folded by case: under a collation that
// folds printable ASCII by case (VCollator::FoldsPrintableASCIIByCase) each of those units
// weighs one primary weight, equal only to the other case's, so the first folded match is the
// collator's. Serves only where it holds (Folds); Find declines any other text.
class ShortPlainSearch {
public:
	static constexpr size_t kLongestPattern = 16;
	static constexpr size_t kLongestText = 64;

	// False, nothing to search by, for a pattern empty, too long or not printable ASCII, a
	// collator that does not fold printable ASCII by case.
	[[gnu::always_inline]] bool Folds(const VCollator& inCollator, std::u16string_view inPattern)
	{
		const size_t count = inPattern.size();
		if (count == 0 || count > kLongestPattern)
			return false;
		const UniChar* const units = inPattern.data();
		UniChar* const folded = fUnits + kPad;
#if defined(__SSE2__)
		// Eight units at a time, the last block ending at the pattern's end; four and four for
		// a pattern of four to seven.
		using namespace plain_ascii_detail;
		if (count >= 8) {
			const __m128i head = Load8(units);
			const __m128i tail = Load8(units + count - 8);
			if (!AllZero(_mm_or_si128(NotPrintable(head), NotPrintable(tail))))
				return false;
			_mm_storeu_si128(reinterpret_cast<__m128i*>(folded), Folded(head));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(folded + count - 8), Folded(tail));
		} else if (count >= 4) {
			const __m128i ends = LoadEnds4(units, count);
			if (!AllZero(NotPrintable(ends)))
				return false;
			const __m128i made = Folded(ends);
			_mm_storel_epi64(reinterpret_cast<__m128i*>(folded), made);
			_mm_storel_epi64(reinterpret_cast<__m128i*>(folded + count - 4), _mm_unpackhi_epi64(made, made));
		} else
#endif
		{
			for (size_t k = 0; k < count; ++k) {
				const UniChar c = units[k];
				if (unsigned(c) - 0x20u >= 0x5Fu)
					return false;
				folded[k] = FoldASCIIUnit(c);
			}
		}
		fCount = count;
		return inCollator.FoldsPrintableASCIIByCase();
	}
	// Whether a text is short and all plain ASCII: the texts Find answers for.
	static bool Takes(std::u16string_view inText) { return inText.size() <= kLongestText && AllPlainASCII(inText); }
	// The first match in a text Takes from 0-based inFrom on, its 0-based place; -1 for none.
	[[gnu::always_inline]] sLONG Find(std::u16string_view inText, size_t inFrom) const
	{
		const size_t size = inText.size();
		if (inFrom + fCount > size)
			return -1;
		const size_t last = size - fCount; // the last place a match may start
		const UniChar* const folded = fUnits + kPad;
		const UniChar first = folded[0];
		size_t i = inFrom;
#if defined(__SSE2__)
		// Eight places at a time where the first unit stands folded, the last eight units of the
		// text read again for the places left (those before i and past the last dropped).
		if (size >= 8) {
			using namespace plain_ascii_detail;
			const __m128i firsts = _mm_set1_epi16(short(first));
			while (i <= last) {
				const size_t at = std::min(i, size - 8);
				const __m128i found = _mm_cmpeq_epi16(Folded(Load8(inText.data() + at)), firsts);
				unsigned places = unsigned(_mm_movemask_epi8(_mm_packs_epi16(found, _mm_setzero_si128()))) & (0xFFu << (i - at));
				if (last < at + 7)
					places &= (1u << (last - at + 1)) - 1;
				for (; places != 0; places &= places - 1)
					if (const size_t place = at + size_t(__builtin_ctz(places)); MatchesAt(inText, place))
						return sLONG(place);
				i = at + 8;
			}
			return -1;
		}
#endif
		for (; i <= last; ++i) {
			if (FoldASCIIUnit(inText[i]) != first)
				continue;
			size_t k = 1;
			while (k < fCount && FoldASCIIUnit(inText[i + k]) == folded[k])
				++k;
			if (k == fCount)
				return sLONG(i);
		}
		return -1;
	}
	size_t Count() const { return fCount; }

private:
#if defined(__SSE2__)
	// Whether the pattern stands folded at inAt of a text of at least eight units (inAt plus the
	// pattern's length within it), its units compared eight at a time: a short pattern against
	// the text's eight units from inAt, or its last eight when fewer are left, the pattern
	// read as far before its start as inAt is into them (the zeros there not compared).
	[[gnu::always_inline]] bool MatchesAt(std::u16string_view inText, size_t inAt) const
	{
		using namespace plain_ascii_detail;
		const UniChar* const text = inText.data();
		const UniChar* const folded = fUnits + kPad;
		if (fCount > 8) {
			const __m128i head = _mm_cmpeq_epi16(Folded(Load8(text + inAt)), Load8(folded));
			const __m128i tail = _mm_cmpeq_epi16(Folded(Load8(text + inAt + fCount - 8)), Load8(folded + fCount - 8));
			return _mm_movemask_epi8(_mm_and_si128(head, tail)) == 0xFFFF;
		}
		const size_t from = std::min(inAt, inText.size() - 8);
		const size_t into = inAt - from;
		const unsigned lanes = ((1u << (2 * fCount)) - 1) << (2 * into);
		const __m128i same = _mm_cmpeq_epi16(Folded(Load8(text + from)), Load8(folded - into));
		return (unsigned(_mm_movemask_epi8(same)) & lanes) == lanes;
	}
#endif

	// The folded pattern at kPad, zeros before and after it (read, never compared, by MatchesAt).
	static constexpr size_t kPad = 8;
	UniChar fUnits[kPad + kLongestPattern + 8] = {};
	size_t fCount = 0;
};

// The matches a replacement takes, given left to right as 0-based (position, length) pairs:
// in order, each past the one before, none empty (an empty match would be replaced forever);
// the length of the text with them replaced in outLength.
size_t TakenMatches(std::u16string_view inText, std::u16string_view inNew, const std::vector<std::pair<sLONG, sLONG>>& inMatches, int64_t& outLength)
{
	size_t taken = 0;
	outLength = int64_t(inText.size());
	for (size_t from = 0; taken < inMatches.size(); ++taken) {
		auto [at, matched] = inMatches[taken];
		if (at < 0 || size_t(at) < from || matched <= 0)
			break;
		from = std::min(inText.size(), size_t(at) + size_t(matched));
		outLength += int64_t(inNew.size()) - int64_t(from - size_t(at));
	}
	return taken;
}

// The text with its first inTaken matches replaced, written into outBuffer (of the length
// TakenMatches gave), terminated.
void WriteReplaced(std::u16string_view inText, std::u16string_view inNew, const std::pair<sLONG, sLONG>* inMatches, size_t inTaken, UniChar* outBuffer)
{
	UniChar* to = outBuffer;
	auto put = [&to](const char16_t* inUnits, size_t inCount) {
		VInlineString::CopyUnits(to, inUnits, inCount);
		to += inCount;
	};
	size_t from = 0;
	for (size_t n = 0; n < inTaken; ++n) {
		const size_t at = size_t(inMatches[n].first);
		put(inText.data() + from, at - from);
		put(inNew.data(), inNew.size());
		from = std::min(inText.size(), at + size_t(inMatches[n].second));
	}
	put(inText.data() + from, inText.size() - from);
	*to = 0;
}
void WriteReplaced(std::u16string_view inText, std::u16string_view inNew, const std::vector<std::pair<sLONG, sLONG>>& inMatches, size_t inTaken, UniChar* outBuffer)
{
	WriteReplaced(inText, inNew, inMatches.data(), inTaken, outBuffer);
}

// Replaces the matches in one pass over the text into a result sized once. False when its
// room cannot be had.
bool ReplaceMatches(std::u16string_view inText, std::u16string_view inNew, const std::vector<std::pair<sLONG, sLONG>>& inMatches, VString& outResult)
{
	int64_t length = 0;
	const size_t taken = TakenMatches(inText, inNew, inMatches, length);
	if (taken == 0) {
		outResult = VString(inText);
		return true;
	}
	outResult.Clear();
	UniChar* const buffer = length > kLargestLong ? nullptr : VInlineString::NewBuffer(VIndex(length));
	if (!buffer)
		return false;
	WriteReplaced(inText, inNew, inMatches, taken, buffer);
	outResult.AdoptBuffer(buffer, VIndex(length));
	return true;
}

// Texts held by the call, the matches as the body finds them (the collator's, without the
// star), at most the count given; declines a count not whole, a context without a collator
// and a result it cannot make.
bool TextReplaceKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	std::u16string_view text, pattern, replacement;
	int32_t count = kLargestLong;
	if ((inCount != 3 && inCount != 4) || !inCall.fUnicode || !inCall.fContext || !HeldUnicodeView(*inArguments[0], text) || !HeldUnicodeView(*inArguments[1], pattern)
		|| !HeldUnicodeView(*inArguments[2], replacement) || (inCount == 4 && !WholeNumberOf(*inArguments[3], count)))
		return false;
	if (pattern.empty() || pattern.size() > text.size() || count <= 0)
		return ShareHeldText(*inArguments[0], outResult);
	const VCollator* const collator = inCall.fContext->GetCollator();
	if (!collator)
		return false;
	int64_t length = 0;
	size_t taken = 0;
	// A short plain text: its few matches found here, kept on the stack.
	std::pair<sLONG, sLONG> found[4];
	const std::vector<std::pair<sLONG, sLONG>>* matches = nullptr;
	std::vector<std::pair<sLONG, sLONG>> few;
	if (ShortPlainSearch search; text.size() <= ShortPlainSearch::kLongestText && search.Folds(*collator, pattern) && ShortPlainSearch::Takes(text)) {
		size_t made = 0;
		bool more = false;
		for (sLONG at = search.Find(text, 0); at >= 0 && sLONG(made) < count; at = search.Find(text, size_t(at) + search.Count())) {
			if (made == std::size(found)) {
				more = true;
				break;
			}
			found[made++] = { at, sLONG(pattern.size()) };
		}
		if (!more) {
			// Each match past the one before, none empty: all of them are taken.
			length = int64_t(text.size()) + int64_t(made) * (int64_t(replacement.size()) - int64_t(pattern.size()));
			taken = made;
		} else {
			few.assign(found, found + made);
			for (sLONG at = search.Find(text, size_t(few.back().first) + search.Count()); at >= 0 && sLONG(few.size()) < count; at = search.Find(text, size_t(at) + search.Count()))
				few.emplace_back(at, sLONG(pattern.size()));
			matches = &few;
		}
	} else {
		// The matches' room kept from call to call.
		thread_local std::vector<std::pair<sLONG, sLONG>> tMatches;
		collator->FindStrings(text, pattern, false, count, tMatches);
		matches = &tMatches;
	}
	if (matches)
		taken = TakenMatches(text, replacement, *matches, length);
	if (taken == 0)
		return ShareHeldText(*inArguments[0], outResult);
	if (length == 0) {
		outResult.fKind = lkUnicodeText;
		VInlineString::InitEmpty(CellBytes(outResult) + kInlineStringOffset);
		return true;
	}
	UniChar* const buffer = length > kLargestLong ? nullptr : NewTextResultBuffer(VIndex(length), inCall.fSpares);
	if (!buffer)
		return false;
	if (matches)
		WriteReplaced(text, replacement, *matches, taken, buffer);
	else
		WriteReplaced(text, replacement, found, taken, buffer);
	SetKernelTextResult(outResult, buffer, sLONG(length));
	return true;
}

void TextReplace(CommandCallBlock& ioBlock)
{
	if (!IsStarParam(ioBlock, 4) && !IsStarParam(ioBlock, 5) && RunCommandKernel(&TextReplaceKernel, ioBlock))
		return;
	VString text, oldText, newText;
	if (!GetParamString(ioBlock, 1, text) && HasPendingLanguageError(ioBlock))
		return;
	GetParamString(ioBlock, 2, oldText);
	GetParamString(ioBlock, 3, newText);
	const bool exact = IsStarParam(ioBlock, 4) || IsStarParam(ioBlock, 5);
	int32_t count = kLargestLong;
	if (!IsStarParam(ioBlock, 4))
		GetOptionalParamLong(ioBlock, 4, count);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (oldText.IsEmpty() || oldText.GetLength() > text.GetLength() || count <= 0) {
		SetResultTextOfMode(ioBlock, text);
		return;
	}
	std::u16string_view view = text.View();
	std::u16string_view pattern = oldText.View();
	// Exact: character for character, as the collator compares with diacritics.
	VCollator* collator = GetCommandCollator(ioBlock);
	VString result;
	if (!ReplaceMatches(view, newText.View(), collator->FindStrings(view, pattern, exact, count), result)) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	SetResultTextOfMode(ioBlock, FitsMacText(ioBlock, result.GetLength()) ? result : text);
}

// A text held by the call found in another from a whole position on, by the search that
// answers without ICU; declines what that search leaves to ICU.
bool TextFindKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	std::u16string_view pattern, text;
	int32_t start = 1;
	int32_t position = 0;
	if ((inCount != 2 && inCount != 3) || !inCall.fUnicode || !HeldUnicodeView(*inArguments[0], pattern) || !HeldUnicodeView(*inArguments[1], text)
		|| (inCount == 3 && !WholeNumberOf(*inArguments[2], start)) || !FindTextPlainly(inCall.fContext, pattern, text, start, position))
		return false;
	outResult.fKind = lkLongInteger;
	CellSet<int32_t>(&outResult, kValueOffset, position);
	return true;
}

void TextFind(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&TextFindKernel, ioBlock))
		return;
	int32_t star = 0;
	for (int32_t n = 3; n <= 5 && !star; ++n)
		if (IsStarParam(ioBlock, n))
			star = n;
	const int32_t last = star ? star - 1 : ioBlock.count;
	// Texts the cells hold are read where they are.
	VString patternText, textText;
	std::u16string_view pattern = GetParamTextView(ioBlock, 1, patternText);
	std::u16string_view text = GetParamTextView(ioBlock, 2, textText);
	int32_t start = 1;
	if (last >= 3)
		start = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool wantsLength = last >= 4;
	if (start < 1)
		start = 1;
	if (text.empty() || pattern.empty()) {
		SetResultLong(ioBlock, 0);
		return;
	}
	if (size_t(start) > text.size()) {
		if (wantsLength)
			SetParamLong(ioBlock, 4, 0);
		SetResultLong(ioBlock, 0);
		return;
	}
	VIndex position = 0;
	VIndex length = 0;
	if (star) {
		const size_t at = FindUnits(text, pattern, size_t(start - 1));
		position = at == std::u16string_view::npos ? 0 : VIndex(at + 1);
		length = position ? VIndex(pattern.size()) : 0;
	} else if (sLONG at = -1, matched = 0; GetCommandCollator(ioBlock)->FindPlainly(text, pattern, start - 1, false, at, &matched)) {
		position = at < 0 ? 0 : at + 1;
		length = at < 0 ? 0 : matched;
	} else {
		// Else ICU searches: a long text's search is kept with a string that shares its
		// characters.
		std::shared_ptr<const VString> holder;
		if (text.size() >= size_t(kHeldSearchLength)) {
			auto shared = std::make_shared<VString>(textText);
			if (textText.IsEmpty())
				GetParamString(ioBlock, 2, *shared);
			text = shared->View();
			holder = std::move(shared);
		}
		at = GetCommandCollator(ioBlock)->FindString(text, std::move(holder), pattern, start - 1, false, &matched);
		position = at < 0 ? 0 : at + 1;
		length = at < 0 ? 0 : matched;
	}
	if (wantsLength)
		SetParamLong(ioBlock, 4, length);
	SetResultLong(ioBlock, position);
}

// --- Case and character codes

// Upper or lower case by the command; the star keeps the diacritics.
void ChangeCase(VDBLanguageContext* inContext, int32_t inCommand, bool inKeepDiacritics, VString& ioText)
{
	VIntlMgr* manager = inContext ? inContext->GetIntlManager() : nullptr;
	(manager ? manager : VIntlMgr::GetDefaultMgr())->ToUpperLowerCase(ioText, !inKeepDiacritics, inCommand == kTextUppercase);
}

// A case kernel's result: inCount units written in inBuffer, terminated here.
[[gnu::always_inline]] inline bool MadeCaseResult(UniChar* ioBuffer, size_t inCount, LanguageValue& outResult)
{
	ioBuffer[inCount] = 0;
	SetKernelTextResult(outResult, ioBuffer, sLONG(inCount));
	return true;
}

// Whether the call's dialect changes ASCII's case letter by letter, as the kernels below do.
bool MapsASCIICaseByLetter(const CommandKernelCall& inCall)
{
	const VIntlMgr* manager = inCall.fContext ? inCall.fContext->GetIntlManager() : nullptr;
	return (manager ? manager : VIntlMgr::GetDefaultMgr())->MapsASCIICaseByLetter();
}

// The first letter of the case a call changes: 'a' for text_uppercase, 'A' for text_lowercase.
UniChar FirstLetterChanged(const CommandKernelCall& inCall)
{
	return inCall.fCommand == kTextUppercase ? u'a' : u'A';
}

// A unit with its case changed when it is one of the 26 letters from inFrom on.
[[gnu::always_inline]] inline UniChar FlipLetterCase(UniChar inUnit, UniChar inFrom)
{
	return UniChar(unsigned(inUnit - inFrom) <= 25u ? inUnit ^ 0x20 : inUnit);
}

#if defined(__SSE2__)
// Eight units as FlipLetterCase changes each, inFirstLetter the first letter in each lane.
[[gnu::always_inline]] inline __m128i FlipLetterCases(__m128i inUnits, __m128i inFirstLetter)
{
	const __m128i letters = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(inUnits, inFirstLetter), _mm_set1_epi16(25)), _mm_setzero_si128());
	return _mm_xor_si128(inUnits, _mm_and_si128(letters, _mm_set1_epi16(0x20)));
}
#endif

// An ASCII text's case changed as ToUpperLowerCase changes it, written into the result's own
// buffer in one pass; false, nothing made, for a text with other units or a dialect that maps
// ASCII otherwise.
bool ChangeASCIICase(std::u16string_view inUnits, const CommandKernelCall& inCall, LanguageValue& outResult)
{
	if (!MapsASCIICaseByLetter(inCall))
		return false;
	const size_t count = inUnits.size();
	const UniChar from = FirstLetterChanged(inCall);
	if (count == 1) {
		// One unit: the changed unit's shared buffer, nothing made.
		const UniChar unit = inUnits[0];
		if (unit >= 0x80)
			return false;
		const UniChar* const shared = VString::RetainUnitBuffer(FlipLetterCase(unit, from));
		if (!shared)
			return false;
		SetKernelTextResult(outResult, shared, 1);
		return true;
	}
#if defined(__SSE2__)
	// Eight units at a time, the last block ending at the text's end (the units it reads again
	// are written again the same); four and four for a text of four to seven: any unit past
	// ASCII declines, a letter of the case changed has its 0x20 bit flipped.
	if (count >= 4) {
		const __m128i pastASCII = _mm_set1_epi16(short(0xFF80));
		const __m128i firstLetter = _mm_set1_epi16(short(from));
		auto changed = [&](__m128i inUnits) __attribute__((always_inline)) { return FlipLetterCases(inUnits, firstLetter); };
		const UniChar* const units = inUnits.data();
		if (count < 8) {
			const __m128i ends = plain_ascii_detail::LoadEnds4(units, count);
			if (!plain_ascii_detail::AllZero(_mm_and_si128(ends, pastASCII)))
				return false;
			UniChar* const buffer = NewTextResultBuffer(VIndex(count), inCall.fSpares);
			if (!buffer)
				return false;
			const __m128i made = changed(ends);
			_mm_storel_epi64(reinterpret_cast<__m128i*>(buffer), made);
			_mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + count - 4), _mm_unpackhi_epi64(made, made));
			return MadeCaseResult(buffer, count, outResult);
		}
		UniChar* const buffer = NewTextResultBuffer(VIndex(count), inCall.fSpares);
		if (!buffer)
			return false;
		__m128i any = _mm_setzero_si128();
		plain_ascii_detail::ForEachBlock(count, [&](size_t inAt) {
			const __m128i block = plain_ascii_detail::Load8(units + inAt);
			any = _mm_or_si128(any, block);
			_mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + inAt), changed(block));
		});
		if (!plain_ascii_detail::AllZero(_mm_and_si128(any, pastASCII))) {
			VString::ReleaseBuffer(buffer);
			return false;
		}
		return MadeCaseResult(buffer, count, outResult);
	}
#endif
	for (size_t i = 0; i < count; ++i)
		if (inUnits[i] >= 0x80)
			return false;
	UniChar* const buffer = NewTextResultBuffer(VIndex(count), inCall.fSpares);
	if (!buffer)
		return false;
	for (size_t i = 0; i < count; ++i)
		buffer[i] = FlipLetterCase(inUnits[i], from);
	return MadeCaseResult(buffer, count, outResult);
}

// A text whose case the kernel could not change by ASCII's letters, by the manager's rules.
[[gnu::noinline]] bool ChangeCaseKernelResult(const LanguageValue& inText, const CommandKernelCall& inCall, LanguageValue& outResult)
{
	VString text;
	VInlineString::GetString(CellBytes(inText) + kInlineStringOffset, text);
	ChangeCase(inCall.fContext, inCall.fCommand, false, text);
	SetLanguageValueFromString(text, outResult);
	return true;
}

bool TextCaseKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	if (inCount != 1 || !inCall.fUnicode || inArguments[0]->fKind != lkUnicodeText)
		return false;
	if (std::u16string_view units; HeldUnicodeView(*inArguments[0], units) && !units.empty() && ChangeASCIICase(units, inCall, outResult))
		return true;
	return ChangeCaseKernelResult(*inArguments[0], inCall, outResult);
}

// TextCaseKernel's result written over the text it was given, a variable's (the call stores its
// result there): an ASCII text's letters changed where they are, as ChangeASCIICase changes
// them, when its buffer is the variable's alone. Every unit is tested before any is changed.
bool TextCaseInPlaceKernel(LanguageValue& ioText, const CommandKernelCall& inCall)
{
	std::u16string_view units;
	if (!inCall.fUnicode || !HeldUnicodeView(ioText, units) || units.empty())
		return false;
	if (!MapsASCIICaseByLetter(inCall))
		return false;
	const size_t count = units.size();
	const UniChar from = FirstLetterChanged(inCall);
#if defined(__SSE2__)
	if (count >= 4) {
		// Eight units at a time (four and four below eight), the blocks overlapping at the end: a
		// unit changed is no letter of the case changed, so changed again it stays.
		const __m128i pastASCII = _mm_set1_epi16(short(0xFF80));
		const __m128i firstLetter = _mm_set1_epi16(short(from));
		auto changed = [&](__m128i inUnits) __attribute__((always_inline)) { return FlipLetterCases(inUnits, firstLetter); };
		if (count < 8) {
			const __m128i ends = plain_ascii_detail::LoadEnds4(units.data(), count);
			if (!plain_ascii_detail::AllZero(_mm_and_si128(ends, pastASCII)))
				return false;
			UniChar* const buffer = VInlineString::UnitsToChange(CellBytes(ioText) + kInlineStringOffset);
			if (!buffer)
				return false;
			const __m128i made = changed(ends);
			_mm_storel_epi64(reinterpret_cast<__m128i*>(buffer), made);
			_mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + count - 4), _mm_unpackhi_epi64(made, made));
			return true;
		}
		__m128i any = _mm_setzero_si128();
		plain_ascii_detail::ForEachBlock(count, [&](size_t inAt) { any = _mm_or_si128(any, plain_ascii_detail::Load8(units.data() + inAt)); });
		if (!plain_ascii_detail::AllZero(_mm_and_si128(any, pastASCII)))
			return false;
		UniChar* const buffer = VInlineString::UnitsToChange(CellBytes(ioText) + kInlineStringOffset);
		if (!buffer)
			return false;
		plain_ascii_detail::ForEachBlock(count, [&](size_t inAt) { _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + inAt), changed(plain_ascii_detail::Load8(buffer + inAt))); });
		return true;
	}
#endif
	for (const UniChar unit : units)
		if (unit >= 0x80)
			return false;
	UniChar* const buffer = VInlineString::UnitsToChange(CellBytes(ioText) + kInlineStringOffset);
	if (!buffer)
		return false;
	for (size_t i = 0; i < count; ++i)
		buffer[i] = FlipLetterCase(buffer[i], from);
	return true;
}

void TextCase(CommandCallBlock& ioBlock)
{
	if (ioBlock.count == 1 && RunCommandKernel(&TextCaseKernel, ioBlock))
		return;
	VString text;
	if (!GetHeldUnicodeText(ioBlock, 1, text)) {
		GetParamString(ioBlock, 1, text);
		if (HasPendingLanguageError(ioBlock))
			return;
	}
	ChangeCase(GetCommandContext(ioBlock), ioBlock.commandNumber, IsStarParam(ioBlock, 2), text);
	SetResultTextOfMode(ioBlock, text);
}

// The first unit of a Unicode text held by the call (0 for an empty one).
bool TextCharacterCodeKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	std::u16string_view units;
	if (inCount != 1 || !inCall.fUnicode || !HeldUnicodeView(*inArguments[0], units))
		return false;
	outResult.fKind = lkLongInteger;
	CellSet<int32_t>(&outResult, kValueOffset, units.empty() ? 0 : int32_t(units[0]));
	return true;
}

void TextCharacterCode(CommandCallBlock& ioBlock)
{
	if (ioBlock.count == 1 && RunCommandKernel(&TextCharacterCodeKernel, ioBlock))
		return;
	if (!IsMacMode(ioBlock)) {
		VString text;
		if (GetHeldUnicodeText(ioBlock, 1, text)) {
			SetResultLong(ioBlock, text.IsEmpty() ? 0 : text[0]);
			return;
		}
		GetParamString(ioBlock, 1, text);
		if (!HasPendingLanguageError(ioBlock))
			SetResultLong(ioBlock, text.IsEmpty() ? 0 : text[0]);
		return;
	}
	MemHandle handle = GetParamTextHandle(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock)) {
		if (handle)
			DisposeMemHandle(handle);
		return;
	}
	int32_t size = std::min<int32_t>(GetMemHandleSize(handle), 16);
	uint32_t code = size > 0 ? GetMacCharCode(reinterpret_cast<const uBYTE*>(*handle), size) : 0;
	if (handle)
		DisposeMemHandle(handle);
	SetResultLong(ioBlock, int32_t(code));
}

void TextFromCharacterCode(CommandCallBlock& ioBlock)
{
	int32_t code = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	// In Mac mode a unit is a byte of the Mac text.
	const int32_t largest = IsMacMode(ioBlock) ? 255 : kLargestCharCode;
	VString text;
	if (code >= 0 && code <= largest)
		text.AppendUniChar(UniChar(code));
	SetResultTextUnits(ioBlock, text);
}

// Unicode databases keep the text as it is. The Mac databases' conversion runs through the
// Mac toolbox emulation, which this system does not have: the conversion fails, and a failed
// conversion gives the empty text.
void TextLegacyConvert(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	GetParamInteger(ioBlock, 2);
	GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (IsMacMode(ioBlock))
		text.Clear();
	SetResultTextOfMode(ioBlock, text);
}

// --- Splitting and keywords

// The collection of inText's pieces between the separators (of its units, one each, for an
// empty separator), as text_split makes it.
VRefPtr<VJSONArray> SplitText(std::u16string_view inText, std::u16string_view inSeparator, int32_t inOptions)
{
	VRefPtr<VJSONArray> parts(new VJSONArray, false);
	if (inSeparator.empty()) {
		parts->Reserve(VSize(inText.size()));
		for (const UniChar unit : inText)
			parts->Push(VJSONValue(VString(unit)));
		return parts;
	}
	parts->Reserve(VSize(VString::CountSubStringsAtMost(inText, inSeparator)));
	VString::VisitSubStrings(inText, inSeparator, (inOptions & kSplitIgnoreEmpty) == 0, (inOptions & kSplitTrimSpaces) != 0,
		[](void* inParts, std::u16string_view inPiece) { static_cast<VJSONArray*>(inParts)->Push(VJSONValue(VString(inPiece))); }, parts.Get());
	return parts;
}

bool TextSplitKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	std::u16string_view text, separator;
	int32_t options = 0;
	if (inCount < 2 || inCount > 3 || !HeldUnicodeView(*inArguments[0], text) || !HeldUnicodeView(*inArguments[1], separator) || (inCount == 3 && !WholeNumberOf(*inArguments[2], options)))
		return false;
	VRefPtr<VJSONArray> parts = SplitText(text, separator, options);
	outResult.fKind = lkCollection;
	SetCellReference(outResult, RetainRefCountable(parts.Get()));
	return true;
}

void TextSplit(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&TextSplitKernel, ioBlock))
		return;
	VString text, separator;
	GetParamString(ioBlock, 1, text);
	GetParamString(ioBlock, 2, separator);
	int32_t options = 0;
	GetOptionalParamLong(ioBlock, 3, options);
	if (HasPendingLanguageError(ioBlock))
		return;
	SetResultCollection(ioBlock, SplitText(text.View(), separator.View(), options).Get());
}

// Empties the array parameter, makes it a text array and appends the words of the text; with
// the star a word already there is skipped.
void FillWordsArray(CommandCallBlock& ioBlock, const VString& inText, bool inUnique)
{
	VectorOfStringSlice words;
	GetCommandIntlManager(ioBlock)->GetWordBoundaries(inText, words);
	VDataSource* source = GetParamDataSource(ioBlock, 2, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkTextArray);
		return;
	}
	LanguageValue array;
	int32_t err = MakeLanguageArrayValue(array, IsMacMode(ioBlock) ? lkTextArray : lkUnicodeTextArray, 0, 0);
	std::set<std::u16string_view> seen;
	std::u16string_view view = inText.View();
	for (size_t i = 0; err == kLvOK && i < words.size(); ++i) {
		std::u16string_view word = view.substr(size_t(words[i].first - 1), size_t(words[i].second));
		if (inUnique && !seen.insert(word).second)
			continue;
		err = AppendStringToTextArray(array, VString(word));
	}
	if (err == kLvOK)
		err = source->SetValue(array, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	ClearLanguageValue(array);
	source->Release();
	if (err != kLvOK)
		ReportDataSourceError(ioBlock.frame, err, lkTextArray);
}

void TextKeywords(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (!HasPendingLanguageError(ioBlock))
		FillWordsArray(ioBlock, text, IsStarParam(ioBlock, 3));
}

void PictureKeywords(CommandCallBlock& ioBlock)
{
	VPicture picture;
	GetParamPicture(ioBlock, 1, picture);
	if (!HasPendingLanguageError(ioBlock))
		FillWordsArray(ioBlock, picture.GetKeywords(), IsStarParam(ioBlock, 3));
}

} // namespace

bool FindTextPlainly(VDBLanguageContext* inContext, std::u16string_view inPattern, std::u16string_view inText, int32_t inStart, int32_t& outPosition)
{
	if (!inContext)
		return false;
	const int32_t start = std::max(inStart, 1);
	outPosition = 0;
	if (inText.empty() || inPattern.empty() || size_t(start) > inText.size())
		return true;
	const VCollator* const collator = inContext->GetCollator();
	if (!collator)
		return false;
	sLONG at = -1;
	// One character in a short text (the usual test of a character against a few) first.
	if (inPattern.size() == 1 && collator->FindUnitPlainly(inText.substr(size_t(start) - 1), inPattern[0], at))
		at = at < 0 ? -1 : at + start - 1;
	else if (ShortPlainSearch search; inPattern.size() > 1 && inText.size() - size_t(start - 1) <= ShortPlainSearch::kLongestText && search.Folds(*collator, inPattern) &&
			 ShortPlainSearch::Takes(inText.substr(size_t(start) - 1)))
		at = search.Find(inText, size_t(start) - 1);
	else if (!collator->FindPlainly(inText, inPattern, start - 1, false, at))
		return false;
	outPosition = at < 0 ? 0 : at + 1;
	return true;
}

bool GetParamTextUnits(CommandCallBlock& ioBlock, int32_t inNumber, VString& outUnits)
{
	outUnits.Clear();
	if (!IsMacMode(ioBlock)) {
		if (GetHeldUnicodeText(ioBlock, inNumber, outUnits))
			return true;
		GetParamString(ioBlock, inNumber, outUnits);
		return !HasPendingLanguageError(ioBlock);
	}
	MemHandle handle = GetParamTextHandle(ioBlock, inNumber);
	if (handle) {
		const int32_t size = GetMemHandleSize(handle);
		const auto* bytes = reinterpret_cast<const uBYTE*>(*handle);
		UniChar* units = outUnits.GetCPointerForWrite(size);
		if (!units) {
			DisposeMemHandle(handle);
			RaiseCommandError(kErrorMemoryFull, ioBlock);
			return false;
		}
		for (int32_t i = 0; i < size; ++i)
			units[i] = bytes[i];
		outUnits.Validate(size);
		DisposeMemHandle(handle);
	}
	return !HasPendingLanguageError(ioBlock);
}

void SetResultTextUnits(CommandCallBlock& ioBlock, const VString& inUnits)
{
	if (!IsMacMode(ioBlock)) {
		SetResultString(ioBlock, inUnits);
		return;
	}
	const int32_t size = std::min<int32_t>(inUnits.GetLength(), kMaxTextHandleBytes);
	MemHandle handle = size > 0 ? NewMemHandle(size) : nullptr;
	if (size > 0 && !handle) {
		ReportDataSourceError(ioBlock.frame, kDsNoMemory, lkTextHandle);
		return;
	}
	auto* bytes = handle ? reinterpret_cast<uBYTE*>(*handle) : nullptr;
	for (int32_t i = 0; i < size; ++i)
		bytes[i] = uBYTE(inUnits[i]);
	SetResultTextHandle(ioBlock, handle, true);
}

void SetResultTextOfMode(CommandCallBlock& ioBlock, const VString& inText)
{
	if (!IsMacMode(ioBlock)) {
		SetResultString(ioBlock, inText);
		return;
	}
	MemHandle handle = nullptr;
	if (NewMacTextHandleFromString(inText, &handle) != 0) {
		ReportDataSourceError(ioBlock.frame, kDsNoMemory, lkTextHandle);
		return;
	}
	SetResultTextHandle(ioBlock, handle, true);
}

bool IsStarParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	uint8_t marker = 0;
	return GetParamMarker(inBlock, inNumber, &marker) && marker == kStarMarker;
}

VIntlMgr* GetCommandIntlManager(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	VIntlMgr* manager = context ? context->GetIntlManager() : nullptr;
	return manager ? manager : VIntlMgr::GetDefaultMgr();
}

VCollator* GetCommandCollator(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	VCollator* collator = context ? context->GetCollator() : nullptr;
	return collator ? collator : GetCommandIntlManager(inBlock)->GetCollator();
}

const CommandRow kTextRows[] = {
	{ 16, &TextLength, kCommandPreemptive | kCommandSideEffectFree, &TextLengthKernel, KernelCounts(1, 1) },
	{ 12, &TextSubstring, kCommandPreemptive | kCommandSideEffectFree, &TextSubstringKernel, KernelCounts(2, 3) },
	{ 231, &TextInsert, kCommandPreemptive | kCommandMakesTextOnly, &TextEditKernel, KernelCounts(3, 3) },
	{ 232, &TextDelete, kCommandPreemptive | kCommandMakesTextOnly, &TextEditKernel, KernelCounts(3, 3) },
	{ 234, &TextOverwrite, kCommandPreemptive | kCommandMakesTextOnly, &TextEditKernel, KernelCounts(3, 3) },
	{ 233, &TextReplace, kCommandPreemptive | kCommandMakesTextOnly, &TextReplaceKernel, KernelCounts(3, 4) },
	{ 15, &TextFind, kCommandPreemptive | kCommandSideEffectFree, &TextFindKernel, KernelCounts(2, 3) },
	{ kTextUppercase, &TextCase, kCommandPreemptive | kCommandSideEffectFree, &TextCaseKernel, KernelCounts(1, 1), nullptr, &TextCaseInPlaceKernel },
	{ kTextLowercase, &TextCase, kCommandPreemptive | kCommandSideEffectFree, &TextCaseKernel, KernelCounts(1, 1), nullptr, &TextCaseInPlaceKernel },
	{ 91, &TextCharacterCode, kCommandPreemptive | kCommandSideEffectFree, &TextCharacterCodeKernel, KernelCounts(1, 1) },
	{ 90, &TextFromCharacterCode, kCommandPreemptive | kCommandSideEffectFree },
	{ 360, &TextLegacyConvert, kCommandSideEffectFree },
	{ 1554, &TextSplit, kCommandPreemptive | kCommandChangesNothing, &TextSplitKernel, KernelCounts(2, 3) },
	{ 1141, &TextKeywords, kCommandPreemptive },
	{ 1142, &PictureKeywords, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(TextCommands, kTextRows);
