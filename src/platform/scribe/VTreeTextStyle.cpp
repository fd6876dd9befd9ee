#include "platform/scribe/VTreeTextStyle.h"

#include <algorithm>

using namespace ulmo;

namespace {

VDocCharacterStyle WithoutRef(VDocCharacterStyle inStyle)
{
	inStyle.fSpanRef.reset();
	return inStyle;
}

// The bits of the attributes that one of the two sets and the other does not, or sets to
// another value.
uLONG DifferingAttributes(const VDocCharacterStyle& inFirst, const VDocCharacterStyle& inOther)
{
	VDocCharacterStyle probe = inOther;
	probe.RemoveEqualTo(inFirst);
	VDocCharacterStyle back = inFirst;
	back.RemoveEqualTo(inOther);
	return (inFirst.Mask() | inOther.Mask()) & (probe.Mask() | back.Mask());
}

} // namespace

VTreeTextStyle::VTreeTextStyle(const VDocCharacterStyle& inStyle, uLONG inMask, sLONG inStart, sLONG inEnd)
{
	SetData(inStyle, inMask);
	SetRange(inStart, inEnd);
}

void VTreeTextStyle::SetData(const VDocCharacterStyle& inStyle, uLONG inMask)
{
	fStyle = VDocCharacterStyle();
	fStyle.Merge(inStyle, inMask);
	fStyle.fSpanRef = inStyle.fSpanRef;
	fMask = fStyle.Mask();
}

void VTreeTextStyle::GetRange(sLONG& outStart, sLONG& outEnd) const
{
	outStart = fStart;
	outEnd = fEnd;
}

void VTreeTextStyle::SetRange(sLONG inStart, sLONG inEnd)
{
	fStart = inStart;
	fEnd = std::max(inStart, inEnd);
}

void VTreeTextStyle::AddChild(VRefPtr<VTreeTextStyle> inChild)
{
	if (inChild)
		fChildren.push_back(std::move(inChild));
}

VDocCharacterStyle VTreeTextStyle::GetStyleAt(sLONG inPosition) const
{
	inPosition = std::clamp(inPosition, fStart, std::max(fStart, fEnd - 1));
	VDocCharacterStyle style = fStyle;
	// The last child over the position wins, as the last style applied.
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
		const VTreeTextStyle& child = **it;
		if (child.fStart <= inPosition && inPosition < child.fEnd) {
			style.Merge(child.GetStyleAt(inPosition));
			break;
		}
	}
	return style;
}

namespace {

// Every position where a node of the tree begins or ends, in order.
void CollectBounds(const VTreeTextStyle& inNode, std::vector<sLONG>& ioBounds)
{
	sLONG start = 0, end = 0;
	inNode.GetRange(start, end);
	ioBounds.push_back(start);
	ioBounds.push_back(end);
	for (size_t i = 0; i < inNode.GetChildCount(); ++i)
		CollectBounds(inNode.GetNthChild(i), ioBounds);
}

// The starts of the pieces of one style over [inStart, inEnd): inStart, then each bound in it.
std::vector<sLONG> PieceStarts(const VTreeTextStyle& inNode, sLONG inStart, sLONG inEnd)
{
	std::vector<sLONG> bounds;
	CollectBounds(inNode, bounds);
	std::vector<sLONG> starts{ inStart };
	for (const sLONG bound : bounds)
		if (bound > inStart && bound < inEnd)
			starts.push_back(bound);
	std::sort(starts.begin(), starts.end());
	starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
	return starts;
}

} // namespace

VDocCharacterStyle VTreeTextStyle::CreateUniformStyleOnRange(sLONG inStart, sLONG inEnd, uLONG& outMixed) const
{
	outMixed = 0;
	const VDocCharacterStyle first = WithoutRef(GetStyleAt(inStart));
	for (const sLONG at : PieceStarts(*this, inStart, inEnd))
		outMixed |= DifferingAttributes(first, WithoutRef(GetStyleAt(at)));
	return first;
}

sLONG VTreeTextStyle::GetFirstUniformStyleRange(sLONG inStart) const
{
	inStart = std::clamp(inStart, fStart, fEnd);
	const VDocCharacterStyle first = WithoutRef(GetStyleAt(inStart));
	for (const sLONG at : PieceStarts(*this, inStart, fEnd)) {
		const VDocCharacterStyle style = GetStyleAt(at);
		if (style.fSpanRef || !(WithoutRef(style) == first))
			return at;
	}
	return fEnd;
}
