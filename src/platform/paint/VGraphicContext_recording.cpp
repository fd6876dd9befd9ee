/*
 * Drawing calls are written down instead of painted. The drawing methods pass an operation name, a
 * colour and a list of numbers to Record, which adds the dash, matrix and clip in force at that
 * moment. Coordinates stay as the caller gave them, since the matrix is stored beside them. ToJSON
 * works from the stored call alone.
 */
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <nlohmann/json.hpp>

namespace ulmo {

namespace {

nlohmann::json RectJSON(const VRect& inRect) { return { inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom }; }

} // namespace

std::string VDrawCall::ToJSON() const
{
	nlohmann::json call;
	call["op"] = fOperation;
	call["args"] = fArguments;
	if (!fText.empty())
		call["text"] = fText;
	call["color"] = fColor.ToText();
	if (!fDash.empty())
		call["dash"] = fDash;
	// Translation comes last: a plain move by (10, 20) gives [1, 0, 0, 1, 10, 20].
	call["matrix"] = { fTransform.fXX, fTransform.fYX, fTransform.fXY, fTransform.fYY, fTransform.fX0, fTransform.fY0 };
	if (fClipped) {
		// Made an array up front because a default JSON value is null: a clip with no rectangles
		// must come out as [], distinct from the null of an unclipped call.
		nlohmann::json clip = nlohmann::json::array();
		for (const VRect& rect : fClip)
			clip.push_back(RectJSON(rect));
		call["clip"] = clip;
	} else {
		call["clip"] = nullptr;
	}
	// Compact, with UTF-8 left unescaped; invalid bytes become U+FFFD, where the default handler
	// would throw.
	return call.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

VDrawCall& VRecordingGraphicContext::Record(const char* inOperation, const VColor& inColor, std::vector<double> inArguments)
{
	VDrawCall& call = fCalls.emplace_back();
	call.fOperation = inOperation;
	call.fArguments = std::move(inArguments);
	call.fColor = inColor;
	call.fDash = GetLineDashPattern();
	call.fTransform = GetTransform();
	VRegion clip;
	call.fClipped = GetClip(clip);
	if (call.fClipped)
		call.fClip = clip.GetRects();
	return call;
}

void VRecordingGraphicContext::FillRect(const VRect& inRect) { Record("FillRect", GetFillColor(), { inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom }); }

// The line width follows the edges: a 10 by 5 frame at the origin with width 1 gives [0, 0, 10, 5,
// 1].
void VRecordingGraphicContext::FrameRect(const VRect& inRect) { Record("FrameRect", GetLineColor(), { inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom, GetLineWidth() }); }

void VRecordingGraphicContext::EraseRect(const VRect& inRect, const VColor& inColor) { Record("EraseRect", inColor, { inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom }); }

void VRecordingGraphicContext::FillOval(const VRect& inRect) { Record("FillOval", GetFillColor(), { inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom }); }

void VRecordingGraphicContext::FrameOval(const VRect& inRect) { Record("FrameOval", GetLineColor(), { inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom, GetLineWidth() }); }

void VRecordingGraphicContext::DrawLine(const VPoint& inFrom, const VPoint& inTo) { Record("DrawLine", GetLineColor(), { inFrom.fX, inFrom.fY, inTo.fX, inTo.fY, GetLineWidth() }); }

void VRecordingGraphicContext::FillPolygon(const std::vector<VPoint>& inPoints)
{
	// (1, 2) and (3, 4) flatten to [1, 2, 3, 4]; no points still records a call.
	std::vector<double> numbers;
	for (const VPoint& point : inPoints)
		numbers.insert(numbers.end(), { point.fX, point.fY });
	Record("FillPolygon", GetFillColor(), std::move(numbers));
}

void VRecordingGraphicContext::FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed)
{
	std::vector<double> numbers;
	for (const VPoint& point : inPoints)
		numbers.insert(numbers.end(), { point.fX, point.fY });
	Record(inClosed ? "FrameClosedPolygon" : "FramePolygon", GetLineColor(), std::move(numbers));
}

void VRecordingGraphicContext::DrawText(const VString& inText, const VPoint& inBaseline)
{
	VDrawCall& call = Record("DrawText", GetTextColor(), { inBaseline.fX, inBaseline.fY, GetFont().GetSize() });
	// Set through the returned reference before another call is recorded.
	call.fText = inText.ToUTF8();
}

void VRecordingGraphicContext::DrawImage(const VImage& inImage, const VRect& inDestination)
{
	// Only the image's size is kept, so two images of equal size record alike; the colour is a
	// fixed filler.
	Record("DrawImage", kBlackColor, { inDestination.fLeft, inDestination.fTop, inDestination.fRight, inDestination.fBottom, double(inImage.GetWidth()), double(inImage.GetHeight()) });
}

} // namespace ulmo
