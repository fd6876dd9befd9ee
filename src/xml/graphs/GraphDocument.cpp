/*
 * Turns a bag of series, x values and settings into an XML document whose root names the
 * stylesheet that draws it. BuildGraphDocument reads the values twice: the first pass widens the
 * automatic bounds and sums stacks, the second writes each point with its position. Between them
 * ComputeAxisScale rounds the bounds and picks the grid step, so it must run after the bounds are
 * complete and before any position is computed. Points and grid lines share one GraphAxisScale per
 * axis, which keeps them aligned.
 */
#include "xml/graphs/GraphDocument.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "xml/dom/XMLQzDoc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int64_t kHourMs = 3600000;
constexpr int64_t kDayMs = 24 * kHourMs;
// Grid points nearer zero than this (the single-precision constant) are written as zero.
constexpr double kGridZero = double(1e-5f);
// No axis lists more grid points than this, whatever the bounds.
constexpr int32_t kMaxGridPoints = 100000;

const VValueSingle* Content(const VValueBag* inBag)
{
	return inBag ? inBag->GetAttribute(VValueBag::CDataAttributeName) : nullptr;
}

// A null at any level passes through, so missing settings, a missing element and an element
// without content all end in the caller's default.
const VValueSingle* SettingValue(const VValueBag* inSettings, const char* inName)
{
	return inSettings ? Content(inSettings->GetUniqueElement(inName)) : nullptr;
}

bool SettingBool(const VValueBag* inSettings, const char* inName, bool inDefault)
{
	const VValueSingle* value = SettingValue(inSettings, inName);
	return value ? value->GetBoolean() : inDefault;
}

double SettingReal(const VValueBag* inSettings, const char* inName, double inDefault)
{
	const VValueSingle* value = SettingValue(inSettings, inName);
	return value ? value->GetReal() : inDefault;
}

int32_t SettingLong(const VValueBag* inSettings, const char* inName, int32_t inDefault)
{
	const VValueSingle* value = SettingValue(inSettings, inName);
	return value ? value->GetLong() : inDefault;
}

// The "v" contents of an element, in order.
std::vector<const VValueSingle*> ValuesOf(const VValueBag* inBag)
{
	std::vector<const VValueSingle*> values;
	if (const VBagArray* items = inBag ? inBag->GetElements("v") : nullptr) {
		// An item without content is kept as null, not skipped: the same index must name the same
		// point in the x values and in each series.
		for (VIndex i = 1; i <= items->GetCount(); ++i)
			values.push_back(Content(items->GetNth(i)));
	}
	return values;
}

// A value on its axis: the number, or the milliseconds of a date-time or a duration; NaN
// for a value of another kind.
double AxisNumber(int32_t inKind, const VValueSingle* inValue)
{
	if (!inValue)
		return std::numeric_limits<double>::quiet_NaN();
	const ValueKind kind = inValue->GetValueKind();
	if (inKind == kGraphDateTime)
		return kind == VK_TIME ? double(static_cast<const VTime*>(inValue)->GetStamp()) : std::numeric_limits<double>::quiet_NaN();
	if (inKind == kGraphDuration)
		return kind == VK_DURATION ? double(static_cast<const VDuration*>(inValue)->ConvertToMilliseconds()) : std::numeric_limits<double>::quiet_NaN();
	// Text is not parsed into a number. The NaN makes later comparisons false, so such a value
	// neither moves a bound nor counts as within one.
	return kind == VK_STRING ? std::numeric_limits<double>::quiet_NaN() : inValue->GetReal();
}

// Stricter than AxisNumber: on a number axis only VK_REAL matches, so a limit held as VK_LONG
// leaves its end automatic. The value must not be null.
bool KindMatches(int32_t inAxisKind, const VValueSingle* inValue)
{
	const ValueKind kind = inValue->GetValueKind();
	if (inAxisKind == kGraphDateTime)
		return kind == VK_TIME;
	if (inAxisKind == kGraphDuration)
		return kind == VK_DURATION;
	return kind == VK_REAL;
}

VString DurationText(int64_t inMilliseconds)
{
	// The sign is split off first so that the divisions and remainders work on a positive count.
	// Hours are not wrapped into days and milliseconds are dropped: -5400000 gives 5400 seconds
	// and the text -1:30:00.
	const bool negative = inMilliseconds < 0;
	const int64_t seconds = (negative ? -inMilliseconds : inMilliseconds) / 1000;
	char text[40];
	std::snprintf(text, sizeof(text), "%s%lld:%02lld:%02lld", negative ? "-" : "", static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
	return VString(text);
}

VString RealText(double inValue)
{
	VString text;
	VReal::RealToXMLString(inValue, text);
	return text;
}

VString TimeText(int64_t inStamp)
{
	VTime time;
	time.FromStamp(inStamp);
	VString text;
	time.GetXMLString(text);
	return text;
}

VString ValueText(const VValueSingle* inValue)
{
	if (!inValue)
		return VString();
	switch (inValue->GetValueKind()) {
		case VK_REAL: return RealText(inValue->GetReal());
		case VK_TIME: return TimeText(static_cast<const VTime*>(inValue)->GetStamp());
		case VK_DURATION: return DurationText(static_cast<const VDuration*>(inValue)->ConvertToMilliseconds());
		default: {
			VString text;
			inValue->GetString(text);
			return text;
		}
	}
}

// A date-time moved by whole years or months in local time, the other fields those of
// inModel's (its day at most 28 for months); false when the date cannot be made.
bool AddLocalCalendar(int64_t& ioStamp, int64_t inModel, int32_t inYears, int32_t inMonths)
{
	VTime time;
	time.FromStamp(ioStamp);
	VTime model;
	model.FromStamp(inModel);
	sWORD year, month, day, hour, minute, second, millisecond;
	// Year and month come from the moving date, but the second call overwrites the time of day
	// with the model's, so a change of local clock offset on the way does not add up over many
	// steps.
	time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	sWORD modelYear, modelMonth, modelDay;
	model.GetLocalTime(modelYear, modelMonth, modelDay, hour, minute, second, millisecond);
	int32_t newYear = year + inYears;
	int32_t newMonth = inYears != 0 ? modelMonth : month;
	if (inMonths != 0) {
		newMonth = month + inMonths;
		// Months are counted from 1, hence the shift by one: month 11 plus 3 is 14, which carries
		// one year and leaves month 2.
		newYear += (newMonth - 1) / 12;
		newMonth = (newMonth - 1) % 12 + 1;
	}
	VTime moved;
	if (!moved.FromLocalTime(newYear, newMonth, modelDay, hour, minute, second, millisecond))
		return false;
	const int64_t stamp = moved.GetStamp();
	// Only a strictly later date is accepted, which keeps the callers' loops moving forward. On
	// failure ioStamp is left as it was.
	if (stamp <= ioStamp)
		return false;
	ioStamp = stamp;
	return true;
}

// Appends elements to a document it only borrows, so the document must outlive it. Nodes appear in
// the order of the calls.
class GraphWriter {
public:
	explicit GraphWriter(IXMLDomDocument& inDocument)
		: fDocument(inDocument)
	{}
	XMLDomNode Element(XMLDomNode inParent, const char* inName)
	{
		XMLDomNode element = fDocument.CreateElement(inParent, VString(inName));
		fDocument.InsertBefore(inParent, element, nullptr);
		return element;
	}
	void Text(XMLDomNode inParent, const char* inName, const VString& inText)
	{
		XMLDomNode element = Element(inParent, inName);
		fDocument.InsertBefore(element, fDocument.CreateTextNode(inText), nullptr);
	}
	// The position and its text are sibling elements, tied together by order alone, so nothing may
	// be written between them.
	void Pair(XMLDomNode inParent, double inPosition, const VString& inText)
	{
		Text(inParent, "s", RealText(inPosition));
		Text(inParent, "v", inText);
	}

private:
	IXMLDomDocument& fDocument;
};

void WriteGridValues(int32_t inAxis, int32_t inKind, XMLDomNode inElement, const GraphAxisScale& inScale, GraphWriter& ioWriter)
{
	int32_t written = 0;
	if (inKind == kGraphDateTime) {
		const int64_t start = int64_t(inScale.fStart);
		const int64_t end = int64_t(inScale.fEnd);
		const int64_t step = int64_t(inScale.fStep);
		for (int64_t t = start; t <= end && written < kMaxGridPoints; ++written) {
			ioWriter.Pair(inElement, ComputeAxisPosition(inAxis, inKind, double(t), inScale), TimeText(t));
			if (step <= 0)
				break;
			// Below 31 days the step is an exact length of time. Longer steps are nominal counts
			// of 31-day months or 365-day years, turned back into calendar moves below; a step of
			// 12 months is 372 days and so becomes one year.
			if (step < 31 * kDayMs) {
				const int64_t before = t;
				t += step;
				// An overshooting step is cut back so that the end itself gets a grid point: from
				// 0 to 10 by 4 gives 0, 4, 8, 10. Once at the end the cut no longer applies and
				// the loop finishes.
				if (before < end && t > end)
					t = end;
			} else if (step >= 365 * kDayMs) {
				if (!AddLocalCalendar(t, start, int32_t(step / (365 * kDayMs)), 0))
					break;
			} else if (!AddLocalCalendar(t, start, 0, int32_t(step / (31 * kDayMs)))) {
				break;
			}
		}
		return;
	}
	if (inKind == kGraphDuration) {
		const int64_t end = int64_t(inScale.fEnd);
		const int64_t step = int64_t(inScale.fStep);
		for (int64_t t = int64_t(inScale.fStart); t <= end && written < kMaxGridPoints; ++written) {
			ioWriter.Pair(inElement, ComputeAxisPosition(inAxis, inKind, double(t), inScale), DurationText(t));
			if (step <= 0)
				break;
			const int64_t before = t;
			t += step;
			if (before < end && t > end)
				t = end;
		}
		return;
	}
	const double end = inScale.fEnd;
	const double step = inScale.fStep;
	for (double v = inScale.fStart; v <= end && written < kMaxGridPoints; ++written) {
		// Repeated addition can leave a tiny remainder where zero is meant. Only the written value
		// is snapped; the running one stays as it is.
		const double w = std::fabs(v) <= kGridZero ? 0 : v;
		ioWriter.Pair(inElement, ComputeAxisPosition(inAxis, inKind, w, inScale), RealText(w));
		// The last step is shortened by moving back before the addition: with end 10 and step 4, 8
		// becomes 6 and then 10.
		if (v < end && end < v + step)
			v = end - step;
		// A zero step comes from an axis whose bounds coincide; its single point is written and
		// the loop must stop here.
		if (step == 0)
			break;
		v += step;
	}
}

// The bounds of one axis while the document is built.
struct AxisState {
	int32_t fKind = kGraphNumber;
	// Set only for a proportional x axis, where points outside the bounds are left out of the
	// document.
	bool fHolders = false;
	bool fAutoMin = true;
	bool fAutoMax = true;
	int32_t fSteps = 10;
	GraphAxisBounds fBounds;
	GraphAxisScale fScale;

	// Given limits never move, and NaN, which stands for a missing or unsuitable value, is
	// ignored.
	void Lower(double inValue)
	{
		if (fAutoMin && !std::isnan(inValue) && inValue < fBounds.fMinimum)
			fBounds.fMinimum = inValue;
	}
	void Raise(double inValue)
	{
		if (fAutoMax && !std::isnan(inValue) && inValue > fBounds.fMaximum)
			fBounds.fMaximum = inValue;
	}
	bool Within(double inValue) const { return inValue >= fBounds.fMinimum && inValue <= fBounds.fMaximum; }
};

// The automatic flags and the starting bounds of an axis from its given limits.
void StartAxis(int32_t inAxis, const VValueSingle* inMin, const VValueSingle* inMax, AxisState& ioAxis)
{
	// Limits count only as an ordered pair. If one is missing, unsuitable or not below the other,
	// the comparison fails and both ends become automatic.
	const bool given = inMin && inMax && AxisNumber(ioAxis.fKind, inMin) < AxisNumber(ioAxis.fKind, inMax);
	ioAxis.fAutoMin = !given || !KindMatches(ioAxis.fKind, inMin);
	ioAxis.fAutoMax = !given || !KindMatches(ioAxis.fKind, inMax);
	// Automatic ends start inverted, the minimum high and the maximum low, so that the first
	// values seen replace them.
	double lowest;
	double highest;
	if (ioAxis.fKind == kGraphDateTime) {
		VTime far;
		far.FromUTCTime(3000, 1, 1);
		lowest = double(far.GetStamp());
		highest = 0;
	} else if (ioAxis.fKind == kGraphDuration) {
		lowest = double(std::numeric_limits<int64_t>::max());
		highest = double(std::numeric_limits<int64_t>::min());
	} else {
		// A y axis of positive numbers starts at zero.
		lowest = inAxis == kGraphAxisX ? DBL_MAX : 0;
		highest = -DBL_MAX;
	}
	ioAxis.fBounds.fMinimum = ioAxis.fAutoMin ? lowest : AxisNumber(ioAxis.fKind, inMin);
	ioAxis.fBounds.fMaximum = ioAxis.fAutoMax ? highest : AxisNumber(ioAxis.fKind, inMax);
}

} // namespace

int32_t GetGraphValueKind(const VValueSingle* inValue)
{
	if (!inValue)
		return kGraphNoValue;
	switch (inValue->GetValueKind()) {
		case VK_TIME: return kGraphDateTime;
		case VK_DURATION: return kGraphDuration;
		case VK_STRING: return kGraphText;
		case VK_REAL:
		case VK_LONG:
		case VK_WORD:
		case VK_LONG8:
		case VK_BYTE:
		case VK_BOOLEAN: return kGraphNumber;
		default: return kGraphNoValue;
	}
}

// The caller owns the result. Every numeric kind becomes a VReal, with NaN turned into 0, so later
// code deals with one kind of number; kinds that cannot be drawn give null.
VValueSingle* CloneValueByKind(const VValueSingle& inValue)
{
	switch (GetGraphValueKind(&inValue)) {
		case kGraphNumber: {
			const double number = inValue.GetReal();
			return new VReal(std::isnan(number) ? 0 : number);
		}
		case kGraphDateTime:
		case kGraphDuration:
		case kGraphText: return static_cast<VValueSingle*>(inValue.Clone());
		default: return nullptr;
	}
}

void ComputeAxisScale(int32_t inAxis, int32_t inGraphType, int32_t inKind, int32_t inSteps, GraphAxisBounds& ioBounds, GraphAxisScale& outScale)
{
	outScale = GraphAxisScale();
	// Date-time and duration steps divide by steps - 1, so at least two are needed.
	const int32_t steps = inSteps > 1 ? inSteps : 2;
	if (inKind == kGraphDateTime) {
		int64_t start = int64_t(ioBounds.fMinimum);
		int64_t end = int64_t(ioBounds.fMaximum);
		int64_t hours = (end - start) / kHourMs;
		if (inAxis == kGraphAxisY) {
			// Lowers the start to leave room under the earliest value: 12 hours for a span under
			// 31 days, 182 days from 365 days on, 15 days between. The hours are then counted
			// again from the new start.
			start -= hours >= 8760 ? 182 * kDayMs : hours < 744 ? 12 * kHourMs : 15 * kDayMs;
			hours = (end - start) / kHourMs;
		}
		// Rounds up to whole days, never fewer than one: 25 hours count as 2 days.
		const int64_t days = (std::max<int64_t>(hours, 1) + 23) / 24;
		const double perStep = double(days) / double(steps - 1);
		int64_t step;
		if (inAxis == kGraphAxisX) {
			const double whole = std::floor(perStep);
			// The fraction of a day becomes hours, rounded up. Ten days with 5 steps give 2.5
			// days, so 2 days and 12 hours; the loop then walks past the old end, from 240 hours
			// to 300.
			step = int64_t(whole) * kDayMs + int64_t(std::ceil((perStep - whole) * 24)) * kHourMs;
			int64_t t = start;
			for (int32_t n = 0; t <= end && step > 0 && n < kMaxGridPoints; ++n)
				t += step;
			end = t;
		} else {
			const int64_t stepDays = int64_t(std::ceil(perStep));
			const int64_t perGrid = (end - start) / (steps - 1);
			const int64_t gridDays = perGrid / kDayMs;
			if (stepDays >= 365) {
				// Rounds to the nearest count of years, at least one: 600 days per grid line give
				// 782 / 365, so 2. The step only encodes that count, while the end is found by
				// walking real calendar dates.
				const int32_t years = int32_t(std::max<int64_t>(1, (gridDays + 182) / 365));
				step = years * 365 * kDayMs;
				int64_t t = start;
				for (int32_t n = 0; t <= end && n < kMaxGridPoints; ++n) {
					if (!AddLocalCalendar(t, start, years, 0))
						break;
				}
				end = t;
			} else if (stepDays >= 31) {
				VTime first;
				first.FromStamp(start);
				sWORD year, month, day, hour, minute, second, millisecond;
				first.GetLocalTime(year, month, day, hour, minute, second, millisecond);
				// Every month has a 28th, so a later day is moved back to it before stepping by
				// months. The start only moves earlier, so no value falls off the axis.
				if (day > 28 && first.FromLocalTime(year, month, 28, hour, minute, second, millisecond))
					start = first.GetStamp();
				// Nearest count of 31-day months, at least one: 50 days give 65 / 31, so 2.
				const int32_t months = int32_t(std::max<int64_t>(1, (gridDays + 15) / 31));
				step = months * 31 * kDayMs;
				int64_t t = start;
				for (int32_t n = 0; t <= end && n < kMaxGridPoints; ++n) {
					if (!AddLocalCalendar(t, start, 0, months))
						break;
				}
				end = t;
			} else {
				step = stepDays * kDayMs;
				// A remainder adds one full step: 10 days by 3 end at day 13, where
				// WriteGridValues places a shortened last step.
				end = start + (days % stepDays == 0 ? days : days + stepDays) * kDayMs;
			}
		}
		ioBounds.fMinimum = double(start);
		ioBounds.fMaximum = double(end);
		outScale.fStart = double(start);
		outScale.fEnd = double(end);
		outScale.fSpan = end - start;
		outScale.fStep = double(step);
		return;
	}
	if (inKind == kGraphDuration) {
		int64_t start = int64_t(ioBounds.fMinimum);
		const int64_t end = int64_t(ioBounds.fMaximum);
		int64_t hours = (end - start) / kHourMs;
		if (inAxis == kGraphAxisY) {
			// Room under the shortest duration: an hour, or a minute when the values span less
			// than an hour.
			start -= hours > 0 ? kHourMs : 60000;
			hours = (end - start) / kHourMs;
		}
		int64_t whole = std::max<int64_t>(hours, 1);
		const int64_t stepHours = int64_t(std::ceil(double(whole) / double(steps - 1)));
		// As with days, a remainder extends the axis by a full step: 10 hours by 3 become 13.
		if (whole % stepHours != 0)
			whole += stepHours;
		ioBounds.fMinimum = double(start);
		ioBounds.fMaximum = double(start + whole * kHourMs);
		outScale.fStart = ioBounds.fMinimum;
		outScale.fEnd = ioBounds.fMaximum;
		outScale.fSpan = whole * kHourMs;
		outScale.fStep = double(stepHours * kHourMs);
		return;
	}
	// Type 2 shows percentages, so it keeps this step and its bounds as they are.
	double step = 10;
	if (inGraphType != 2) {
		double lo = std::isnan(ioBounds.fMinimum) ? 0 : ioBounds.fMinimum;
		double hi = std::isnan(ioBounds.fMaximum) ? lo : ioBounds.fMaximum;
		double raw = (hi - lo) / inSteps;
		int32_t divided = 0;
		int32_t multiplied = 0;
		// Brings the raw step to at most 10, counting the powers of ten so they can be put back
		// later. From 0 to 470 in 20 steps, 23.5 becomes 2.35 with one division. The limit of 400
		// ends the search for extremely small steps.
		while (raw != 0 && raw < 1 && multiplied < 400) {
			raw *= 10;
			++multiplied;
		}
		while (raw > 10) {
			raw /= 10;
			++divided;
		}
		// Rounds up to a convenient step: 2.35 gives 3, then 5, and 50 once scaled back. A result
		// of exactly 5 or 10 moves on to 10 or 20.
		const double q = std::ceil(raw);
		if (q > 5)
			step = q + (10 - std::fmod(q, 10));
		else if (q > 1)
			step = q + (5 - std::fmod(q, 5));
		else
			step = q;
		for (int32_t i = 0; i < divided; ++i)
			step *= 10;
		for (int32_t i = 0; i < multiplied; ++i)
			step /= 10;
		// Rounds the bounds outward to multiples of the step; equal bounds give a zero step, which
		// fmod could not use.
		if (step != 0) {
			if (lo >= 0) {
				lo -= std::fmod(lo, step);
			} else {
				// The remainder of a negative number is negative, so adding the step rounds away
				// from zero: -12 by 5 leaves -2, and -12 - 3 is -15.
				const double r = std::fmod(lo, step);
				if (r != 0)
					lo -= r + step;
			}
			// Rounds up on either side of zero: 470 by 50 gives 500, and -12 by 5 gives -10. Exact
			// multiples stay put.
			const double w = hi >= 0 ? std::fmod(hi, step) : std::fmod(hi, step) + step;
			if (w != 0)
				hi = hi - w + step;
		}
		ioBounds.fMinimum = lo;
		ioBounds.fMaximum = hi;
	}
	outScale.fStart = std::isnan(ioBounds.fMinimum) ? 0 : ioBounds.fMinimum;
	outScale.fEnd = std::isnan(ioBounds.fMaximum) ? outScale.fStart : ioBounds.fMaximum;
	outScale.fRange = outScale.fEnd - outScale.fStart;
	outScale.fStep = step;
}

double ComputeAxisPosition(int32_t inAxis, int32_t inKind, double inValue, const GraphAxisScale& inScale)
{
	if (inKind == kGraphDateTime || inKind == kGraphDuration) {
		if (inScale.fSpan == 0)
			return 0;
		// Multiplies before dividing, since integer division would otherwise lose the fraction: 6
		// hours into a 24-hour span is 1024 of 4096. Values beyond the axis land on its edge.
		const int64_t place = (int64_t(inValue) - int64_t(inScale.fStart)) * 4096 / inScale.fSpan;
		return double(std::clamp<int64_t>(place, 0, 4096));
	}
	// Numbers on the y axis are not scaled here; the document carries y_min and y_max beside them.
	if (inAxis == kGraphAxisY)
		return std::isnan(inValue) ? 0 : inValue;
	if (inScale.fRange == 0)
		return 0;
	const double value = std::isnan(inValue) ? inScale.fStart : inValue;
	return (value - inScale.fStart) * 4096 / inScale.fRange;
}

bool GetStylesheetName(int32_t inType, bool inXProportional, VString& outName)
{
	outName.Clear();
	std::string name;
	// Only types 4 to 6 have a proportional variant, so type 5 gives graph5_xprop.xsl when
	// proportional and graph5.xsl otherwise.
	if (inType >= 1 && inType <= 8)
		name = "graph" + std::to_string(inType) + (inXProportional && inType >= 4 && inType <= 6 ? "_xprop.xsl" : ".xsl");
	else if (inType == 2007)
		name = "MoniPieGraph.xsl";
	else
		return false;
	outName = VString(name.c_str());
	return true;
}

// Returns null when the bag cannot be drawn; otherwise the caller owns the document.
IXMLDomDocument* BuildGraphDocument(const VValueBag& inBag)
{
	const VValueBag* legend = inBag.GetUniqueElement("legend");
	const VBagArray* series = inBag.GetElements("y_values");
	const VValueBag* xBag = inBag.GetUniqueElement("x_values");
	const VValueSingle* typeValue = Content(inBag.GetUniqueElement("type"));
	int32_t type = typeValue ? typeValue->GetLong() : 1;
	if (type < 1 || type > 2007 || !series || series->GetCount() == 0 || !xBag)
		return nullptr;
	const std::vector<const VValueSingle*> labels = ValuesOf(legend);
	// A legend, when present, must label each series, except for types 7 and 2007.
	if (type != 7 && type != 2007 && legend && labels.size() != size_t(series->GetCount()))
		return nullptr;

	const VValueBag* settings = inBag.GetUniqueElement("settings");
	AxisState x;
	AxisState y;
	x.fKind = SettingLong(settings, "x_type", kGraphText);
	y.fKind = SettingLong(settings, "y_type", kGraphNumber);
	const bool xNumeric = x.fKind != kGraphText && x.fKind != kGraphNoValue;
	const bool xProportional = xNumeric && SettingBool(settings, "x_prop", false);
	if (y.fKind == kGraphText || y.fKind == kGraphNoValue)
		return nullptr;
	// Types 2 and 3 add values up, which needs numbers; other kinds fall back to type 1. This must
	// precede the choice of stylesheet.
	if ((type == 2 || type == 3) && y.fKind != kGraphNumber)
		type = 1;
	const double xGridSize = SettingReal(settings, "x_grid_size", 10);
	const double yGridSize = SettingReal(settings, "y_grid_size", 20);
	x.fSteps = xGridSize > 1 ? int32_t(xGridSize) : 10;
	y.fSteps = yGridSize > 1 ? int32_t(yGridSize) : 20;

	VString stylesheet;
	if (!GetStylesheetName(type, xProportional, stylesheet))
		return nullptr;
	IXMLDomDocument* made = nullptr;
	CreateXmlDocument(VString("graph"), VString(), false, nullptr, nullptr, &made);
	// The document is not registered with a manager, so this pointer owns it until release at the
	// end.
	std::unique_ptr<IXMLDomDocument> document(made);
	if (!document)
		return nullptr;
	XMLDomNode root = document->GetDocumentElement();
	bool changed = false;
	document->SetNodeElementAttribute(root, VString("href"), stylesheet, changed);

	x.fHolders = xProportional;
	if (x.fHolders)
		StartAxis(kGraphAxisX, SettingValue(settings, "x_min"), SettingValue(settings, "x_max"), x);
	StartAxis(kGraphAxisY, SettingValue(settings, "y_min"), SettingValue(settings, "y_max"), y);

	GraphWriter writer(*document);
	XMLDomNode settingsNode = writer.Element(root, "settings");
	writer.Text(settingsNode, "x_grid", VString(SettingBool(settings, "x_grid", false) ? "true" : "false"));
	writer.Text(settingsNode, "y_grid", VString(SettingBool(settings, "y_grid", false) ? "true" : "false"));
	XMLDomNode legendNode = writer.Element(root, "legend");
	for (const VValueSingle* label : labels)
		writer.Text(legendNode, "v", ValueText(label));
	// These elements are created empty now to fix their order under the root, and filled once the
	// scales are known.
	XMLDomNode xValuesNode = writer.Element(root, "x_values");
	XMLDomNode xGridNode = writer.Element(root, "x_grid_values");
	XMLDomNode yGridNode = writer.Element(root, "y_grid_values");
	std::vector<XMLDomNode> seriesNodes;
	std::vector<std::vector<const VValueSingle*>> seriesValues;
	for (VIndex j = 1; j <= series->GetCount(); ++j) {
		seriesNodes.push_back(writer.Element(root, "y_values"));
		seriesValues.push_back(ValuesOf(series->GetNth(j)));
	}

	const std::vector<const VValueSingle*> xValues = ValuesOf(xBag);
	const size_t count = xValues.size();
	std::vector<double> positive(count, 0);
	std::vector<double> negative(count, 0);
	// With both x limits given, the points to be left out are already known, so they must not
	// stretch the y axis or enter the sums.
	const bool xLimited = x.fHolders && !x.fAutoMin && !x.fAutoMax;
	for (size_t i = 0; i < count; ++i) {
		if (x.fHolders) {
			const double value = AxisNumber(x.fKind, xValues[i]);
			x.Lower(value);
			x.Raise(value);
			if (xLimited && type != 2 && !x.Within(value))
				continue;
		}
		for (const auto& values : seriesValues) {
			// A series shorter than the x values yields NaN for the missing points, which leaves
			// the bounds alone and adds nothing to the sums.
			const double value = i < values.size() ? AxisNumber(y.fKind, values[i]) : std::numeric_limits<double>::quiet_NaN();
			// Positive and negative values stack apart: 3, -1 and 4 give 7 and -1.
			if (type == 2 || type == 3) {
				if (std::isnan(value) || value >= 0)
					positive[i] += std::isnan(value) ? 0 : value;
				else
					negative[i] += value;
			} else {
				y.Lower(value);
				y.Raise(value);
			}
		}
		// The axis must hold the whole stack, so its totals set the bounds, not the single values.
		if (type == 3) {
			y.Lower(negative[i]);
			y.Raise(positive[i]);
		}
	}
	// Percentages run from -100 to 100 unless both limits were given.
	if (type == 2 && (y.fAutoMin || y.fAutoMax)) {
		y.fBounds.fMinimum = -100;
		y.fBounds.fMaximum = 100;
	}
	if (xProportional)
		ComputeAxisScale(kGraphAxisX, type, x.fKind, x.fSteps, x.fBounds, x.fScale);
	ComputeAxisScale(kGraphAxisY, type, y.fKind, y.fSteps, y.fBounds, y.fScale);

	for (size_t i = 0; i < count; ++i) {
		const double xNumber = AxisNumber(x.fKind, xValues[i]);
		// The bounds have been widened by the scaling, and this test uses the widened ones. A
		// value that is not of the axis kind is NaN and is dropped too.
		if (x.fHolders && !x.Within(xNumber))
			continue;
		if (xProportional)
			writer.Text(xValuesNode, "s", RealText(ComputeAxisPosition(kGraphAxisX, x.fKind, xNumber, x.fScale)));
		writer.Text(xValuesNode, "v", ValueText(xValues[i]));
		for (size_t j = 0; j < seriesValues.size(); ++j) {
			const VValueSingle* element = i < seriesValues[j].size() ? seriesValues[j][i] : nullptr;
			std::unique_ptr<VValueSingle> value(element ? CloneValueByKind(*element) : nullptr);
			double number = AxisNumber(y.fKind, value.get());
			if (type == 2) {
				// The negative sum is subtracted, so the total is one of absolute sizes: 3, -1 and
				// 4 give 8 and the shares 37.5, -12.5 and 50. An all-zero stack gives 0.
				const double total = positive[i] - negative[i];
				number = total == 0 || std::isnan(number) ? 0 : number * 100 / total;
				value.reset(new VReal(number));
			}
			// Types 4 to 6 keep values beyond the bounds; the others are held to them. On a number
			// axis the written text changes too, while a date-time or duration keeps its own text
			// and only its position moves.
			if (type < 4 || type > 6) {
				const double clamped = std::clamp(number, y.fBounds.fMinimum, y.fBounds.fMaximum);
				if (!std::isnan(number) && clamped != number) {
					number = clamped;
					if (y.fKind == kGraphNumber)
						value.reset(new VReal(number));
				}
			}
			// A missing value is written as 0 rather than left out, so each series has one pair
			// for each x value written.
			const VString text = y.fKind == kGraphNumber || !value ? RealText(std::isnan(number) ? 0 : number) : ValueText(value.get());
			writer.Pair(seriesNodes[j], ComputeAxisPosition(kGraphAxisY, y.fKind, number, y.fScale), text);
		}
	}

	writer.Text(settingsNode, "x_type", VString(std::to_string(x.fKind).c_str()));
	writer.Text(settingsNode, "y_type", VString(std::to_string(y.fKind).c_str()));
	if (xProportional)
		WriteGridValues(kGraphAxisX, x.fKind, xGridNode, x.fScale, writer);
	WriteGridValues(kGraphAxisY, y.fKind, yGridNode, y.fScale, writer);
	if (y.fKind == kGraphNumber) {
		// Written after scaling, so these are the rounded bounds that the grid uses.
		writer.Text(settingsNode, "y_min", RealText(y.fBounds.fMinimum));
		writer.Text(settingsNode, "y_max", RealText(y.fBounds.fMaximum));
	}
	return document.release();
}
