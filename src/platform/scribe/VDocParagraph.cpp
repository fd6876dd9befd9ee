/*
 * Holds styled text as one string plus a list of runs, each a half-open range [start, end) with a
 * style; text that no run covers has no style of its own. Edits build a new run list in a local
 * vector, then pass it through SetRuns or Normalize, which drop empty runs and join equal
 * neighbours. Queries walk the same list by position. Style attributes are optionals, so "unset"
 * differs from "set to off", and bit masks choose which attributes an operation touches.
 */
#include "platform/scribe/VDocParagraph.h"

#include <algorithm>

using ulmo::sLONG;
using ulmo::uLONG;
using ulmo::VString;

namespace {

// Copies the other side even when it is unset, which would erase the value here; Merge prevents
// that by narrowing the mask first.
template <class T>
void MergeOne(std::optional<T>& ioMine, const std::optional<T>& inOther, uLONG inMask, uLONG inBit)
{
	if ((inMask & inBit) != 0)
		ioMine = inOther;
}

// Both sides must be set to count as equal, so an attribute the base leaves unset is kept.
template <class T>
void DropEqual(std::optional<T>& ioMine, const std::optional<T>& inBase)
{
	if (ioMine && inBase && *ioMine == *inBase)
		ioMine.reset();
}

} // namespace

// Tests whether each optional holds a value, not what the value is: bold explicitly set to off
// still yields its bit.
uLONG VDocCharacterStyle::Mask() const
{
	return (fFontName ? kDocStyleFontName : 0) | (fFontSize ? kDocStyleFontSize : 0) | (fBold ? kDocStyleBold : 0) | (fItalic ? kDocStyleItalic : 0)
		| (fUnderline ? kDocStyleUnderline : 0) | (fStrikeout ? kDocStyleStrikeout : 0) | (fColor ? kDocStyleColor : 0) | (fBackColor ? kDocStyleBackColor : 0);
}

void VDocCharacterStyle::Merge(const VDocCharacterStyle& inOther, uLONG inMask)
{
	// Only what the other sets overrides.
	uLONG mask = inMask & inOther.Mask();
	MergeOne(fFontName, inOther.fFontName, mask, kDocStyleFontName);
	MergeOne(fFontSize, inOther.fFontSize, mask, kDocStyleFontSize);
	MergeOne(fBold, inOther.fBold, mask, kDocStyleBold);
	MergeOne(fItalic, inOther.fItalic, mask, kDocStyleItalic);
	MergeOne(fUnderline, inOther.fUnderline, mask, kDocStyleUnderline);
	MergeOne(fStrikeout, inOther.fStrikeout, mask, kDocStyleStrikeout);
	MergeOne(fColor, inOther.fColor, mask, kDocStyleColor);
	MergeOne(fBackColor, inOther.fBackColor, mask, kDocStyleBackColor);
	// fSpanRef has no bit in Mask, so it is taken whenever the other style has one, whatever
	// inMask says.
	if (inOther.fSpanRef)
		fSpanRef = inOther.fSpanRef;
}

// Leaves fSpanRef alone, so a style equal to its base in every attribute can still carry one.
void VDocCharacterStyle::RemoveEqualTo(const VDocCharacterStyle& inBase)
{
	DropEqual(fFontName, inBase.fFontName);
	DropEqual(fFontSize, inBase.fFontSize);
	DropEqual(fBold, inBase.fBold);
	DropEqual(fItalic, inBase.fItalic);
	DropEqual(fUnderline, inBase.fUnderline);
	DropEqual(fStrikeout, inBase.fStrikeout);
	DropEqual(fColor, inBase.fColor);
	DropEqual(fBackColor, inBase.fBackColor);
}

// Counts the UTF-16 units two texts share at the start and at the end. The suffix is limited to
// what the prefix left over, so the two never overlap: "aaa" against "aa" gives prefix 2 and
// suffix 0, not 2 and 2.
void GetSharedEnds(std::u16string_view inBefore, std::u16string_view inAfter, size_t& outPrefix, size_t& outSuffix)
{
	outPrefix = 0;
	while (outPrefix < inBefore.size() && outPrefix < inAfter.size() && inBefore[outPrefix] == inAfter[outPrefix])
		++outPrefix;
	outSuffix = 0;
	while (outSuffix < inBefore.size() - outPrefix && outSuffix < inAfter.size() - outPrefix && inBefore[inBefore.size() - 1 - outSuffix] == inAfter[inAfter.size() - 1 - outSuffix])
		++outSuffix;
}

void VDocParagraph::SetText(const VString& inText)
{
	fText = inText;
	// Run positions refer to the old text, so they cannot outlive it.
	fRuns.clear();
}

void VDocParagraph::AppendText(const VString& inText, const VDocCharacterStyle& inStyle)
{
	if (inText.IsEmpty())
		return;
	// Taken before the text grows: it is where the new run starts, and the previous run can be
	// extended only if it ends exactly here.
	sLONG start = GetLength();
	fText += inText;
	if (inStyle.IsEmpty())
		return;
	if (!fRuns.empty() && fRuns.back().fEnd == start && fRuns.back().fStyle == inStyle)
		fRuns.back().fEnd = GetLength();
	else
		fRuns.push_back({ start, GetLength(), inStyle });
}

// Replaces the attributes named by inMask over the range and keeps the others. With bold on [2,5),
// applying italic under the italic mask to [3,8) gives bold [2,3), bold italic [3,5) and italic
// [5,8).
void VDocParagraph::ApplyStyle(sLONG inStart, sLONG inEnd, const VDocCharacterStyle& inStyle, uLONG inMask)
{
	const sLONG length = GetLength();
	inStart = std::clamp(inStart, sLONG(0), length);
	inEnd = std::clamp(inEnd, inStart, length);
	if (inStart == inEnd)
		return;
	// Cut the runs at the range's ends, then set the attributes of each piece inside.
	std::vector<VDocStyleRun> runs;
	// End of the part of the range already covered by pieces; a run starting beyond it reveals an
	// unstyled gap, which needs a piece of its own to receive the style.
	sLONG at = inStart;
	for (const VDocStyleRun& run : fRuns) {
		if (run.fEnd <= inStart || run.fStart >= inEnd) {
			runs.push_back(run);
			continue;
		}
		if (run.fStart < inStart)
			runs.push_back({ run.fStart, inStart, run.fStyle });
		sLONG from = std::max(run.fStart, inStart), to = std::min(run.fEnd, inEnd);
		if (at < from)
			runs.push_back({ at, from, VDocCharacterStyle() });
		runs.push_back({ from, to, run.fStyle });
		at = to;
		if (run.fEnd > inEnd)
			runs.push_back({ inEnd, run.fEnd, run.fStyle });
	}
	if (at < inEnd)
		runs.push_back({ at, inEnd, VDocCharacterStyle() });
	// The last gap is added after runs that lie behind the range, so order must be restored before
	// Normalize, which compares only neighbours.
	std::sort(runs.begin(), runs.end(), [](const VDocStyleRun& a, const VDocStyleRun& b) { return a.fStart < b.fStart; });
	for (VDocStyleRun& run : runs) {
		if (run.fStart >= inStart && run.fEnd <= inEnd) {
			// Attributes the mask names and the style leaves unset are removed.
			VDocCharacterStyle cleared = run.fStyle;
			if (inMask & kDocStyleFontName) cleared.fFontName.reset();
			if (inMask & kDocStyleFontSize) cleared.fFontSize.reset();
			if (inMask & kDocStyleBold) cleared.fBold.reset();
			if (inMask & kDocStyleItalic) cleared.fItalic.reset();
			if (inMask & kDocStyleUnderline) cleared.fUnderline.reset();
			if (inMask & kDocStyleStrikeout) cleared.fStrikeout.reset();
			if (inMask & kDocStyleColor) cleared.fColor.reset();
			if (inMask & kDocStyleBackColor) cleared.fBackColor.reset();
			cleared.Merge(inStyle, inMask);
			run.fStyle = cleared;
		}
	}
	fRuns = std::move(runs);
	Normalize();
}

// Accepts runs in any order and beyond the text, clamping them to its length. Of two runs with the
// same start the later in the list wins: the earlier is cut to zero length and Normalize drops it.
void VDocParagraph::SetRuns(const std::vector<VDocStyleRun>& inRuns)
{
	std::vector<VDocStyleRun> runs;
	const sLONG length = GetLength();
	for (VDocStyleRun run : inRuns) {
		run.fStart = std::clamp(run.fStart, sLONG(0), length);
		run.fEnd = std::clamp(run.fEnd, run.fStart, length);
		runs.push_back(run);
	}
	std::stable_sort(runs.begin(), runs.end(), [](const VDocStyleRun& a, const VDocStyleRun& b) { return a.fStart < b.fStart; });
	// A run that begins inside the previous one cuts it short.
	for (size_t i = 1; i < runs.size(); ++i) {
		if (runs[i].fStart < runs[i - 1].fEnd)
			runs[i - 1].fEnd = runs[i].fStart;
	}
	fRuns = std::move(runs);
	Normalize();
}

void VDocParagraph::ReplaceRange(sLONG inStart, sLONG inEnd, const VString& inText, const VDocCharacterStyle* inStyle)
{
	const sLONG length = GetLength();
	inStart = std::clamp(inStart, sLONG(0), length);
	inEnd = std::clamp(inEnd, inStart, length);
	// Without a given style, new text continues the style of the character before the range, or at
	// the start of the text that of the first character.
	VDocCharacterStyle style = inStyle ? *inStyle : GetStyleAt(inStart > 0 ? inStart - 1 : inStart);
	if (!inStyle)
		style.fSpanRef.reset();
	// Shift for everything behind the range. Replacing [2,5) with 5 units gives delta 2, so a run
	// [4,9) keeps its tail [5,9) as [7,11), after the inserted [2,7).
	const sLONG inserted = sLONG(inText.GetLength()), delta = inserted - (inEnd - inStart);
	std::vector<VDocStyleRun> runs;
	// The part of each run before the range stays, the part after it moves; inside it goes.
	for (const VDocStyleRun& run : fRuns) {
		if (run.fStart < inStart)
			runs.push_back({ run.fStart, std::min(run.fEnd, inStart), run.fStyle });
		if (run.fEnd > inEnd)
			runs.push_back({ std::max(run.fStart, inEnd) + delta, run.fEnd + delta, run.fStyle });
	}
	if (inserted > 0 && !style.IsEmpty())
		runs.push_back({ inStart, inStart + inserted, style });
	VString text = fText;
	// VString positions count from 1, run positions from 0.
	text.Remove(inStart + 1, inEnd - inStart);
	text.Insert(inText, inStart + 1);
	// Must precede SetRuns, which clamps the shifted runs to the current text length.
	fText = text;
	SetRuns(runs);
}

// Expects runs sorted by start. Dropping unstyled runs loses nothing, since a gap means the same.
void VDocParagraph::Normalize()
{
	std::vector<VDocStyleRun> runs;
	for (const VDocStyleRun& run : fRuns) {
		if (run.fStart >= run.fEnd || run.fStyle.IsEmpty())
			continue;
		if (!runs.empty() && runs.back().fEnd == run.fStart && runs.back().fStyle == run.fStyle)
			runs.back().fEnd = run.fEnd;
		else
			runs.push_back(run);
	}
	fRuns = std::move(runs);
}

VDocCharacterStyle VDocParagraph::GetStyleAt(sLONG inPosition) const
{
	// A position at or past the end reads the last character; in an empty text it becomes -1,
	// which no run contains, so the result is an empty style.
	if (inPosition >= GetLength())
		inPosition = GetLength() - 1;
	for (const VDocStyleRun& run : fRuns) {
		if (run.fStart <= inPosition && inPosition < run.fEnd)
			return run.fStyle;
	}
	return VDocCharacterStyle();
}

// Returns the style at the start of the range and sets in outMixed the bits of attributes that
// vary within it. An empty range reports nothing mixed.
VDocCharacterStyle VDocParagraph::GetStyleOfRange(sLONG inStart, sLONG inEnd, uLONG& outMixed) const
{
	outMixed = 0;
	inStart = std::clamp(inStart, sLONG(0), GetLength());
	inEnd = std::clamp(inEnd, inStart, GetLength());
	const VDocCharacterStyle first = GetStyleAt(inStart);
	// Each piece of the range, runs and the gaps between them, against the first character.
	sLONG at = inStart;
	auto compare = [&](const VDocCharacterStyle& inStyle) {
		VDocCharacterStyle probe = inStyle;
		const uLONG set = probe.Mask() | first.Mask();
		// Compared in both directions, because RemoveEqualTo keeps only what its own side sets: if
		// the first character is bold and a gap follows, probe is empty and only back shows the
		// bold bit.
		probe.RemoveEqualTo(first);
		VDocCharacterStyle back = first;
		back.RemoveEqualTo(inStyle);
		// An attribute differs when one side sets it and the other does not, or both differ.
		outMixed |= set & (probe.Mask() | back.Mask());
	};
	for (const VDocStyleRun& run : GetRunsIn(inStart, inEnd)) {
		// GetRunsIn returns positions relative to inStart, so it is added back before comparing
		// with at.
		if (inStart + run.fStart > at)
			compare(VDocCharacterStyle());
		compare(run.fStyle);
		at = inStart + run.fEnd;
	}
	if (at < inEnd)
		compare(VDocCharacterStyle());
	return first;
}

// Clips the runs to the range and rebases them to its start: a run [2,6) asked for over [4,9)
// comes back as [0,2). Gaps are not returned; callers infer them from the positions.
std::vector<VDocStyleRun> VDocParagraph::GetRunsIn(sLONG inStart, sLONG inEnd) const
{
	std::vector<VDocStyleRun> runs;
	for (const VDocStyleRun& run : fRuns) {
		sLONG from = std::max(run.fStart, inStart), to = std::min(run.fEnd, inEnd);
		if (from < to)
			runs.push_back({ from - inStart, to - inStart, run.fStyle });
	}
	return runs;
}
