/*
 * Draws the curves of monitored values and picks the object that stands for a component area.
 * Setters change the curve set and report through one change handler, which the form object uses
 * to invalidate itself. Drawing derives everything afresh from the stored curves: first a common
 * value scale, then the grid, then each curve with its repeated values filled in, and the border
 * last. All curves share the time span and the right edge, so a change to one can move the others.
 */
#include "forms/objects/VFormObject_MonitorGraph.h"

#include "forms/objects/VFormObject_CPlugin.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace ulmo;

namespace {

constexpr double kValueMargin = 44; // the value labels left of the plot
constexpr double kTopMargin = 16;	// the unit or the legend above it
constexpr double kInset = 4;
constexpr int kDivisions = 4;

// Taken by a curve's place in the set, not its identifier, and repeated from the start after the
// eighth.
constexpr VColor kCurveColors[] = {
	VColor::FromRGB(0x1F6FD0), VColor::FromRGB(0xD03A1F), VColor::FromRGB(0x2E9E3E), VColor::FromRGB(0x8A3FC0),
	VColor::FromRGB(0xD08A1F), VColor::FromRGB(0x1FA6A6), VColor::FromRGB(0x7A7A7A), VColor::FromRGB(0xB8266E),
};

// A round figure at or above inValue: 1, 2 or 5 times a power of ten.
Real NiceCeiling(Real inValue)
{
	// Zero and negative values have no logarithm, so they get 1, which still gives a usable range.
	if (inValue <= 0)
		return 1;
	// The power of ten at or below the value: for 230 it is 100, then the steps try 100, 200 and
	// 500, and 500 is returned.
	const Real power = std::pow(10.0, std::floor(std::log10(inValue)));
	for (Real step : { 1.0, 2.0, 5.0, 10.0 })
		if (step * power >= inValue)
			return step * power;
	// Covers rounding in the logarithm or the power that leaves every step just under the value.
	return 10 * power;
}

// Thousands and more with a multiple's letter (12 k, 1.5 G): a label keeps within the margin.
VString ScaleText(Real inValue)
{
	static const struct {
		Real fFactor;
		const char* fLetter;
	} kMultiples[] = { { 1e12, " T" }, { 1e9, " G" }, { 1e6, " M" }, { 1e3, " k" } };
	char text[32];
	// The largest factor comes first, so the first match is the right one: 12500 passes T, G and M
	// and gives "12.5 k". The absolute value is compared so that negative figures are shortened
	// too.
	for (const auto& multiple : kMultiples) {
		if (std::fabs(inValue) >= multiple.fFactor) {
			std::snprintf(text, sizeof text, "%.3g%s", double(inValue / multiple.fFactor), multiple.fLetter);
			return VString(text);
		}
	}
	std::snprintf(text, sizeof text, "%g", double(inValue));
	return VString(text);
}

} // namespace

// Calling an empty std::function throws, so a drawing without a handler is changed silently.
void VMonitorGraphDrawing::Changed() const
{
	if (fChanged)
		fChanged();
}

void VMonitorGraphDrawing::SetGraphKind(sLONG inKind)
{
	// Setting the same kind again must not reach the clear below, which would lose the curves and
	// their data.
	if (inKind == fKind)
		return;
	fKind = inKind;
	fCurves.clear();
	Changed();
}

// The pointer leads into fCurves: adding a curve or replacing the set makes it invalid, so it is
// used at once and not kept.
VMonitorGraphDrawing::Curve* VMonitorGraphDrawing::FindCurveToChange(sLONG inID)
{
	auto found = std::find_if(fCurves.begin(), fCurves.end(), [inID](const Curve& inCurve) { return inCurve.fID == inID; });
	return found == fCurves.end() ? nullptr : &*found;
}

const VMonitorGraphDrawing::Curve* VMonitorGraphDrawing::FindCurve(sLONG inID) const
{
	// Shares the one search; it changes nothing, and the result is const again for the caller.
	return const_cast<VMonitorGraphDrawing*>(this)->FindCurveToChange(inID);
}

void VMonitorGraphDrawing::SetCurves(const std::vector<sLONG>& inIDs)
{
	std::vector<Curve> curves;
	curves.reserve(inIDs.size());
	for (sLONG id : inIDs) {
		// A repeated identifier counts once, at its first place. A second lookup would find a
		// curve whose label and points were already moved out.
		if (std::any_of(curves.begin(), curves.end(), [id](const Curve& inCurve) { return inCurve.fID == id; }))
			continue;
		// With curves 1, 2, 3 held, asking for 3, 1, 3, 7 gives 3 and 1 with their data, then a
		// blank 7; curve 2 is dropped.
		if (Curve* kept = FindCurveToChange(id))
			curves.push_back(std::move(*kept));
		else
			curves.push_back(Curve{ id });
	}
	fCurves = std::move(curves);
	Changed();
}

void VMonitorGraphDrawing::SetCurveLabel(const VString& inLabel, sLONG inID)
{
	if (Curve* curve = FindCurveToChange(inID)) {
		curve->fLabel = inLabel;
		Changed();
	}
}

void VMonitorGraphDrawing::SetCurveData(std::vector<MonitorGraphPoint> inPoints, Real inMinimum, Real inMaximum, const VString& inUnit, uLONG inDuration, sLONG inID)
{
	Curve* curve = FindCurveToChange(inID);
	if (!curve) {
		// Only the main graph makes its curve on demand, since changing the kind empties the set
		// and SetCurves need not have been called for it.
		if (fKind != kGraphMain || inID != 0)
			return;
		fCurves.push_back(Curve{ 0 });
		// Taken after the insertion, which may move the vector's storage.
		curve = &fCurves.back();
	}
	curve->fPoints = std::move(inPoints);
	curve->fMinimum = inMinimum;
	curve->fMaximum = inMaximum;
	curve->fUnit = inUnit;
	curve->fDuration = inDuration;
	Changed();
}

void VMonitorGraphDrawing::SetEndTime(uLONG inTime)
{
	if (inTime == fEndTime)
		return;
	fEndTime = inTime;
	Changed();
}

void VMonitorGraphDrawing::Redraw(sLONG inCode)
{
	// Only the points go; the labels, units, ranges and durations stay until new data replaces
	// them. Other codes just ask for a redraw.
	if (inCode == kRedrawAxis)
		for (Curve& curve : fCurves)
			curve.fPoints.clear();
	Changed();
}

void VMonitorGraphDrawing::GetScale(Real& outMinimum, Real& outMaximum) const
{
	// The first curve sets the minimum outright; compared with the initial 0, a minimum of 20
	// would be lost.
	bool any = false;
	outMinimum = 0;
	outMaximum = 0;
	Real highest = 0;
	bool scaledToData = false;
	for (const Curve& curve : fCurves) {
		outMinimum = any ? std::min(outMinimum, curve.fMinimum) : curve.fMinimum;
		if (curve.fMaximum > curve.fMinimum)
			outMaximum = any ? std::max(outMaximum, curve.fMaximum) : curve.fMaximum;
		else
			scaledToData = true;
		// The highest value is taken over all curves, also those with a fixed range, and starts
		// from 0.
		for (const MonitorGraphPoint& point : curve.fPoints)
			highest = std::max<Real>(highest, point.fValue);
		any = true;
	}
	// The round figure applies to the range above the minimum: with minimum 10 and highest value
	// 37, the range 27 becomes 50 and the maximum 60.
	if (scaledToData)
		outMaximum = std::max(outMaximum, outMinimum + NiceCeiling(highest - outMinimum));
	// Draw divides by the difference, so it must stay above zero. Without curves the scale is 0 to
	// 1.
	if (outMaximum <= outMinimum)
		outMaximum = outMinimum + 1;
}

std::vector<MonitorGraphPoint> VMonitorGraphDrawing::HeldPoints(const std::vector<MonitorGraphPoint>& inPoints)
{
	// The smallest gap above zero stands for the sampling step; two points of equal time do not
	// count. Times must rise, since the difference is unsigned.
	uLONG step = 0;
	for (size_t i = 1; i < inPoints.size(); ++i)
		if (const uLONG gap = inPoints[i].fTime - inPoints[i - 1].fTime; gap > 0 && (step == 0 || gap < step))
			step = gap;
	std::vector<MonitorGraphPoint> held;
	held.reserve(inPoints.size() * 2);
	for (size_t i = 0; i < inPoints.size(); ++i) {
		// Half a step of tolerance lets uneven sampling pass. For times 0, 1000 and 5000 the step
		// is 1000; the last gap of 4000 exceeds 1500, so a point at 4000 repeats the second value.
		if (i > 0 && step > 0 && inPoints[i].fTime - inPoints[i - 1].fTime > step + step / 2)
			held.push_back({ inPoints[i].fTime - step, inPoints[i - 1].fValue });
		held.push_back(inPoints[i]);
	}
	return held;
}

void VMonitorGraphDrawing::Draw(VGraphicContext& inContext, const VRect& inFrame) const
{
	inContext.SaveState();
	inContext.ClipRect(inFrame);
	inContext.EraseRect(inFrame, kWhiteColor);
	const VRect plot = { inFrame.fLeft + kValueMargin, inFrame.fTop + kTopMargin, inFrame.fRight - kInset, inFrame.fBottom - kInset };
	Real minimum = 0, maximum = 1;
	GetScale(minimum, maximum);
	const VFont font = VFont::RetainStdFont(2);
	inContext.SetFont(font);

	// The grid and the value scale.
	inContext.SetLineWidth(1);
	for (int division = 0; division <= kDivisions && plot.GetHeight() > 0; ++division) {
		// The half pixel centres a one-pixel line on a pixel row, which keeps it sharp: with the
		// bottom at 196 and a height of 100, the first division lies at 171.5.
		const double y = std::floor(plot.fBottom - plot.GetHeight() * division / kDivisions) + 0.5;
		inContext.SetLineColor(VColor::FromRGB(division == 0 ? 0x808080 : 0xDDDDDD));
		inContext.DrawLine({ plot.fLeft, y }, { plot.fRight, y });
		const VString label = ScaleText(minimum + (maximum - minimum) * division / kDivisions);
		inContext.SetTextColor(VColor::FromRGB(0x606060));
		// Right-aligned 4 pixels before the plot, the baseline half an ascent below the line so
		// the text is centred on it.
		inContext.DrawText(label, { plot.fLeft - 4 - font.GetTextWidth(label), std::floor(y + font.GetAscent() / 2) });
	}

	// The curves end at the end time or the newest point of any of them and go back their
	// duration; a point holds its value until the next one.
	uLONG newest = fEndTime, span = 0;
	for (const Curve& curve : fCurves) {
		if (!curve.fPoints.empty())
			newest = std::max(newest, curve.fPoints.back().fTime);
		span = std::max(span, curve.fDuration);
	}
	// Divides by the span, so it is called only where the span is not zero. For a span of 60000
	// and a width of 300, an age of 15000 lies 75 left of the right edge. Values outside the scale
	// are held at its edges.
	const auto at = [&](double inAge, double inValue) {
		const double share = std::clamp((inValue - minimum) / (maximum - minimum), 0.0, 1.0);
		return VPoint{ plot.fRight - plot.GetWidth() * inAge / double(span), plot.fBottom - plot.GetHeight() * share };
	};
	double legend = plot.fLeft;
	for (size_t index = 0; index < fCurves.size(); ++index) {
		const Curve& curve = fCurves[index];
		const VColor color = kCurveColors[index % std::size(kCurveColors)];
		std::vector<VPoint> line;
		line.reserve(curve.fPoints.size() + 2);
		const MonitorGraphPoint* older = nullptr; // the last point before the span
		// The temporary vector lives until the loop ends, and so does what older points to; older
		// must not be used after it.
		for (const MonitorGraphPoint& point : HeldPoints(curve.fPoints)) {
			const uLONG age = newest - point.fTime;
			if (span == 0)
				break;
			if (age > span) {
				older = &point;
				continue;
			}
			// The line from the point before the span, cut at the span's start.
			if (older && line.empty()) {
				const double before = double(newest - older->fTime), after = double(age);
				// Linear interpolation at the span's start: from value 10 at age 70 to value 20 at
				// age 50, a span of 60 cuts the line at 15. The older age exceeds the span, so the
				// divisor is above zero.
				const double value = older->fValue + (point.fValue - older->fValue) * (before - double(span)) / (before - after);
				line.push_back(at(double(span), value));
			}
			line.push_back(at(double(age), point.fValue));
		}
		if (span != 0 && !curve.fPoints.empty()) {
			const MonitorGraphPoint& last = curve.fPoints.back();
			// With every point older than the span, the last value makes a flat line across the
			// whole plot.
			if (line.empty())
				line.push_back(at(double(span), last.fValue));
			if (newest != last.fTime)
				line.push_back(at(0, last.fValue));
		}
		// The area is closed down to the plot's bottom and filled before the line, which would
		// otherwise be partly covered.
		if (fKind == kGraphMain && line.size() >= 2) {
			std::vector<VPoint> area = line;
			area.push_back({ line.back().fX, plot.fBottom });
			area.push_back({ line.front().fX, plot.fBottom });
			inContext.SetFillColor(VColor::FromRGB(0xC8DCF4));
			inContext.FillPolygon(area);
		}
		if (line.size() >= 2) {
			inContext.SetLineColor(color);
			inContext.SetLineWidth(1.5);
			inContext.FramePolygon(line, false);
		}
		// The main graph names its unit; the others name each curve in its colour.
		const VString& caption = fKind == kGraphMain ? curve.fUnit : curve.fLabel;
		if (!caption.IsEmpty()) {
			inContext.SetTextColor(fKind == kGraphMain ? VColor::FromRGB(0x606060) : color);
			inContext.DrawText(caption, { legend, std::floor(inFrame.fTop + 2 + font.GetAscent()) });
			legend += font.GetTextWidth(caption) + 16;
		}
	}
	// Back to one pixel after the curves' 1.5; the border comes last so that nothing drawn inside
	// covers it.
	inContext.SetLineWidth(1);
	inContext.SetLineColor(VColor::FromRGB(0x808080));
	inContext.FrameRect(inFrame.Inset(0.5, 0.5));
	inContext.RestoreState();
}

VFormObject_MonitorGraph::VFormObject_MonitorGraph(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{
	// The handler holds this object's address; the drawing is its own member, so the two end
	// together.
	fDrawing.SetChangeHandler([this] { Invalidate(); });
}

void VFormObject_MonitorGraph::Draw(VGraphicContext& inContext, sLONG)
{
	fDrawing.Draw(inContext, { double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) });
}

std::unique_ptr<VFormObject> MakeComponentArea(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	// A missing record or missing parts give an empty name, and so the monitor graph.
	const VString name = record && record->fParts ? record->fParts->GetEngineName() : VString();
	if (name.IsEmpty() || name == "!mogr")
		return std::make_unique<VFormObject_MonitorGraph>(inContext, inDescription, inPage, inSource);
	return std::make_unique<VFormObject_CPlugin>(inContext, inDescription, inPage, inSource);
}
