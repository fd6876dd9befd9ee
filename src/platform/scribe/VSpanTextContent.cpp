/*
 * Holds one paragraph in which a span reference is a stretch of characters whose style carries it,
 * and edits that paragraph in uniform positions. The edits turn their range into character
 * positions through ToCharRange, then change the paragraph. GetStretches reads the references from
 * the style runs anew at each call, so a list of stretches taken before an edit no longer fits
 * what lies after it; code that rewrites several references goes from the last to the first.
 */
#include "platform/scribe/VSpanTextContent.h"

#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <algorithm>

using namespace ulmo;

namespace {

// What a reference showing nothing keeps to stand on.
constexpr char16_t kZeroWidthSpace = u'\u200B';

// An empty value still takes one character: a reference lives only in the style of its characters,
// so with none of them it would be lost.
VString ShownValue(const VSpanTextRef& inRef)
{
	return inRef.GetValue().IsEmpty() ? VString(UniChar(kZeroWidthSpace)) : inRef.GetValue();
}

// The style without the reference it may carry.
VDocCharacterStyle WithoutRef(VDocCharacterStyle inStyle)
{
	inStyle.fSpanRef.reset();
	return inStyle;
}

} // namespace

bool VSpanTextContent::Read(const VString& inText)
{
	if (VDocRTF::IsRTF(inText))
		return VDocRTF::ReadRTF(inText, fParagraph);
	return VDocHTMLParserSerializer::ParseSpanText(inText, fParagraph);
}

VString VSpanTextContent::Write() const
{
	VString text;
	VDocHTMLParserSerializer::SerializeSpanText(fParagraph, text);
	return text;
}

// Sameness is that of the shared object, not of its content: two adjacent references with equal
// source and value, held by separate objects, stay two stretches and count as two characters.
std::vector<VSpanTextContent::Stretch> VSpanTextContent::GetStretches() const
{
	std::vector<Stretch> stretches;
	for (const VDocStyleRun& run : fParagraph.GetRuns()) {
		if (!run.fStyle.fSpanRef)
			continue;
		// The pieces of one reference (styled apart) make one stretch.
		if (!stretches.empty() && stretches.back().fRef == run.fStyle.fSpanRef && stretches.back().fEnd == run.fStart)
			stretches.back().fEnd = run.fEnd;
		else
			stretches.push_back({ run.fStart, run.fEnd, run.fStyle.fSpanRef });
	}
	return stretches;
}

// Each reference passed takes off its length less one. In aXYZb with a reference over XYZ, [1, 4),
// position 4 gives 4 - 2 = 2, position 2 lies inside and gives 1, and the length 5 gives 3.
sLONG VSpanTextContent::CharPosToUniform(sLONG inPosition) const
{
	sLONG removed = 0;
	for (const Stretch& stretch : GetStretches()) {
		if (inPosition <= stretch.fStart)
			break;
		if (inPosition < stretch.fEnd)
			return stretch.fStart - removed;
		removed += stretch.fEnd - stretch.fStart - 1;
	}
	return inPosition - removed;
}

// A position at a reference's start stays before it, and one past it skips the whole stretch: in
// aXYZb with a reference over XYZ, uniform 1 gives 1 and uniform 2 gives 2 + 2 = 4.
sLONG VSpanTextContent::UniformToCharPos(sLONG inUniform) const
{
	sLONG added = 0;
	for (const Stretch& stretch : GetStretches()) {
		if (inUniform + added <= stretch.fStart)
			break;
		added += stretch.fEnd - stretch.fStart - 1;
	}
	return std::min(inUniform + added, fParagraph.GetLength());
}

sLONG VSpanTextContent::GetLength() const
{
	return CharPosToUniform(fParagraph.GetLength());
}

// The start is settled first because it is the lower bound of the end: at length 5, (3, 1) becomes
// the empty (3, 3) and (2, -1) becomes (2, 5).
void VSpanTextContent::ClampRange(sLONG& ioStart, sLONG& ioEnd) const
{
	const sLONG length = GetLength();
	if (ioEnd == -1)
		ioEnd = length;
	ioStart = std::clamp(ioStart, sLONG(0), length);
	ioEnd = std::clamp(ioEnd, ioStart, length);
}

// An end just past a reference lands after its last character, so an edit takes a reference whole:
// in aXYZb with a reference over XYZ, uniform (1, 2) becomes characters (1, 4).
void VSpanTextContent::ToCharRange(sLONG& ioStart, sLONG& ioEnd) const
{
	ClampRange(ioStart, ioEnd);
	ioStart = UniformToCharPos(ioStart);
	ioEnd = UniformToCharPos(ioEnd);
}

void VSpanTextContent::ReplaceWithText(sLONG inStart, sLONG inEnd, const VString& inText)
{
	ToCharRange(inStart, inEnd);
	fParagraph.ReplaceRange(inStart, inEnd, inText);
}

void VSpanTextContent::ReplaceWithContent(sLONG inStart, sLONG inEnd, const VDocParagraph& inContent)
{
	ToCharRange(inStart, inEnd);
	// The base is the style of the character before the range, or of the first one at the text's
	// start. Its reference is dropped, else the new text would become part of that reference.
	const VDocCharacterStyle base = WithoutRef(fParagraph.GetStyleAt(inStart > 0 ? inStart - 1 : inStart));
	fParagraph.ReplaceRange(inStart, inEnd, inContent.GetText(), &base);
	for (const VDocStyleRun& run : inContent.GetRuns()) {
		VDocCharacterStyle style = base;
		style.Merge(run.fStyle);
		fParagraph.ApplyStyle(inStart + run.fStart, inStart + run.fEnd, style);
	}
}

void VSpanTextContent::ReplaceWithSpanRef(sLONG inStart, sLONG inEnd, const VSpanTextRef& inRef)
{
	ToCharRange(inStart, inEnd);
	VDocCharacterStyle style = WithoutRef(fParagraph.GetStyleAt(inStart > 0 ? inStart - 1 : inStart));
	style.fSpanRef = std::make_shared<const VSpanTextRef>(inRef);
	fParagraph.ReplaceRange(inStart, inEnd, ShownValue(inRef), &style);
}

VDocParagraph VSpanTextContent::Extract(sLONG inStart, sLONG inEnd) const
{
	ToCharRange(inStart, inEnd);
	VDocParagraph part;
	// GetSubString counts from 1, the paragraph's positions from 0.
	part.SetText(fParagraph.GetText().GetSubString(inStart + 1, inEnd - inStart));
	part.SetRuns(fParagraph.GetRunsIn(inStart, inEnd));
	return part;
}

void VSpanTextContent::ApplyStyle(sLONG inStart, sLONG inEnd, const VDocCharacterStyle& inStyle, uLONG inMask)
{
	ToCharRange(inStart, inEnd);
	// A reference carried by the given style is dropped, so that styling a range does not make it
	// stand for that reference.
	fParagraph.ApplyStyle(inStart, inEnd, WithoutRef(inStyle), inMask);
}

VDocCharacterStyle VSpanTextContent::GetStyleOfRange(sLONG inStart, sLONG inEnd, uLONG& outMixed) const
{
	ToCharRange(inStart, inEnd);
	return WithoutRef(fParagraph.GetStyleOfRange(inStart, inEnd, outMixed));
}

sLONG VSpanTextContent::GetUniformStyleEnd(sLONG inStart) const
{
	sLONG end = inStart;
	ToCharRange(inStart, end);
	const sLONG length = fParagraph.GetLength();
	const VDocCharacterStyle first = fParagraph.GetStyleAt(inStart);
	sLONG at = inStart;
	while (at < length) {
		const VDocCharacterStyle style = fParagraph.GetStyleAt(at);
		// A start that lies on a reference stops here in the first round, and the result is the
		// start itself.
		if (style.fSpanRef || !(WithoutRef(style) == WithoutRef(first)))
			break;
		// On to the next run boundary.
		sLONG next = length;
		// The nearest run start or end past this point. With runs [0, 3) and [5, 8), position 3
		// goes on to 5, so the gap between runs is compared as a piece of its own.
		for (const VDocStyleRun& run : fParagraph.GetRuns()) {
			if (run.fStart > at)
				next = std::min(next, run.fStart);
			else if (run.fEnd > at)
				next = std::min(next, run.fEnd);
		}
		at = next;
	}
	return CharPosToUniform(at);
}

// The whole stretch takes the style of its first character, so a reference styled in pieces comes
// out in one style. The stretch must still match the paragraph's present positions.
void VSpanTextContent::ShowReference(const Stretch& inStretch, const std::shared_ptr<const VSpanTextRef>& inRef)
{
	VDocCharacterStyle style = fParagraph.GetStyleAt(inStretch.fStart);
	style.fSpanRef = inRef;
	fParagraph.ReplaceRange(inStretch.fStart, inStretch.fEnd, ShownValue(*inRef), &style);
}

std::vector<VSpanTextContent::Stretch> VSpanTextContent::GetExpressionStretchesIn(sLONG inStart, sLONG inEnd) const
{
	std::vector<Stretch> stretches;
	for (const Stretch& stretch : GetStretches())
		if (stretch.fRef->GetKind() == kSpanTextRef_Expression && stretch.fStart >= inStart && stretch.fStart < inEnd)
			stretches.push_back(stretch);
	std::reverse(stretches.begin(), stretches.end());
	return stretches;
}

bool VSpanTextContent::EvalExpressions(sLONG inStart, sLONG inEnd, VDBLanguageContext* inContext, VSpanExpressionCache* ioCache)
{
	ToCharRange(inStart, inEnd);
	bool changed = false;
	for (const Stretch& stretch : GetExpressionStretchesIn(inStart, inEnd)) {
		// The paragraph's reference is shared and const, so a copy is evaluated and put in its
		// place.
		auto evaluated = std::make_shared<VSpanTextRef>(*stretch.fRef);
		evaluated->EvalExpression(inContext, ioCache);
		changed |= !(evaluated->GetValue() == stretch.fRef->GetValue());
		ShowReference(stretch, evaluated);
	}
	return changed;
}

bool VSpanTextContent::ShowExpressionValues(const std::map<std::u16string, VString>& inValues)
{
	sLONG start = 0, end = GetLength();
	ToCharRange(start, end);
	bool shown = false;
	for (const Stretch& stretch : GetExpressionStretchesIn(start, end)) {
		const auto found = inValues.find(std::u16string(stretch.fRef->GetReference().View()));
		if (found == inValues.end())
			continue;
		auto valued = std::make_shared<VSpanTextRef>(*stretch.fRef);
		valued->SetValue(found->second);
		ShowReference(stretch, valued);
		// A matching source counts as shown even when its value is the same as before, unlike in
		// the overload below.
		shown = true;
	}
	return shown;
}

bool VSpanTextContent::ShowExpressionValues(const std::function<std::optional<VString>(const VString&, sLONG)>& inValueOf)
{
	sLONG start = 0, end = GetLength();
	ToCharRange(start, end);
	bool changed = false;
	// The last first: a value's length moves no stretch before it.
	for (const Stretch& stretch : GetExpressionStretchesIn(start, end)) {
		// This position holds although later references have been replaced already, since it
		// depends only on the references before it.
		const std::optional<VString> value = inValueOf(stretch.fRef->GetReference(), CharPosToUniform(stretch.fStart));
		if (!value || *value == stretch.fRef->GetValue())
			continue;
		auto valued = std::make_shared<VSpanTextRef>(*stretch.fRef);
		valued->SetValue(*value);
		ShowReference(stretch, valued);
		changed = true;
	}
	return changed;
}

bool VSpanTextContent::ShowReferences(uLONG inShowRefs)
{
	bool changed = false;
	const std::vector<Stretch> stretches = GetStretches();
	// The last first: a shown text's length moves no stretch before it.
	for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
		const VString& display = it->fRef->GetDisplay(inShowRefs);
		const VString shown = display.IsEmpty() ? VString(UniChar(kZeroWidthSpace)) : display;
		// The comparison is with the characters now in the paragraph, as the reference does not
		// record whether its value or its source was shown last.
		if (shown.View() == fParagraph.GetText().View().substr(size_t(it->fStart), size_t(it->fEnd - it->fStart)))
			continue;
		VDocCharacterStyle style = fParagraph.GetStyleAt(it->fStart);
		style.fSpanRef = it->fRef;
		fParagraph.ReplaceRange(it->fStart, it->fEnd, shown, &style);
		changed = true;
	}
	return changed;
}

bool VSpanTextContent::FreezeExpressions(sLONG inStart, sLONG inEnd)
{
	ToCharRange(inStart, inEnd);
	const std::vector<Stretch> stretches = GetExpressionStretchesIn(inStart, inEnd);
	for (const Stretch& stretch : stretches) {
		const VDocCharacterStyle style = WithoutRef(fParagraph.GetStyleAt(stretch.fStart));
		// The value is put in even where the source was shown. An empty one gets no zero-width
		// space here, so nothing of the expression remains in the text.
		fParagraph.ReplaceRange(stretch.fStart, stretch.fEnd, stretch.fRef->GetValue(), &style);
	}
	return !stretches.empty();
}

VSpanRefAtRange VSpanTextContent::GetReferenceAtRange(sLONG inStart, sLONG inEnd) const
{
	ClampRange(inStart, inEnd);
	// An empty range is widened to one position, so that (2, 2) meets a reference at uniform
	// position 2.
	const sLONG probeEnd = std::max(inEnd, inStart + 1);
	for (const Stretch& stretch : GetStretches()) {
		const sLONG at = CharPosToUniform(stretch.fStart);
		if (at >= probeEnd)
			break;
		if (at >= inStart)
			return { stretch.fRef->GetKind(), at, at + 1, stretch.fRef };
	}
	return {};
}

VString VSpanTextContent::GetPlainText(uLONG inShowRefs) const
{
	const std::u16string_view text = fParagraph.GetText().View();
	std::u16string plain;
	size_t at = 0;
	for (const Stretch& stretch : GetStretches()) {
		plain += text.substr(at, size_t(stretch.fStart) - at);
		// The text comes from the reference, not from the paragraph, so the zero-width space that
		// stands for an empty value stays out.
		plain += stretch.fRef->GetDisplay(inShowRefs).View();
		at = size_t(stretch.fEnd);
	}
	plain += text.substr(std::min(at, text.size()));
	return VString(std::u16string_view(plain));
}

VDocCharacterStyle GetSpanTextAttributes(const VString& inText, sLONG inStart, sLONG inEnd, uLONG& outMixed)
{
	outMixed = 0;
	VSpanTextContent content;
	if (!content.Read(inText))
		return VDocCharacterStyle();
	return content.GetStyleOfRange(inStart, inEnd, outMixed);
}

bool SetSpanTextAttributes(VString& ioText, sLONG inStart, sLONG inEnd, const VDocCharacterStyle& inStyle, uLONG inMask)
{
	VSpanTextContent content;
	// The mask is tested first, which spares parsing the text when there is nothing to set.
	if (inMask == 0 || !content.Read(ioText))
		return false;
	content.ApplyStyle(inStart, inEnd, inStyle, inMask);
	ioText = content.Write();
	return true;
}
