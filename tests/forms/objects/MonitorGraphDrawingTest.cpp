// The monitor graph's drawing object: which curves it keeps, which data it takes, its value
// scale, and where the curves land in the plot.

#include "forms/objects/VFormObject_MonitorGraph.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

using Drawing = VMonitorGraphDrawing;

// Keeps the given order and checks nothing. Times are in milliseconds, as the spans and end times
// passed to the drawing are.
std::vector<MonitorGraphPoint> Points(std::initializer_list<std::pair<uLONG, float>> inPoints)
{
	std::vector<MonitorGraphPoint> points;
	for (auto [time, value] : inPoints)
		points.push_back({ time, value });
	return points;
}

// Lists the ids in the drawing's own curve order, so comparing the result checks order and
// duplicates as well as membership.
std::vector<sLONG> IDs(const Drawing& inDrawing)
{
	std::vector<sLONG> ids;
	for (const Drawing::Curve& curve : inDrawing.GetCurves())
		ids.push_back(curve.fID);
	return ids;
}

// The result points at the recorded calls instead of copying them, so it is usable only while the
// context is alive and its call list unchanged.
std::vector<const VDrawCall*> CallsOf(const VRecordingGraphicContext& inContext, const std::string& inOperation)
{
	std::vector<const VDrawCall*> calls;
	for (const VDrawCall& call : inContext.GetCalls())
		if (call.fOperation == inOperation)
			calls.push_back(&call);
	return calls;
}

} // namespace

TEST(MonitorGraphDrawing, TheSetKeepsItsCurvesDataAndOnlyTheMainGraphMakesCurveZero)
{
	int changes = 0;
	Drawing multi;
	multi.SetChangeHandler([&] { ++changes; });
	multi.SetGraphKind(Drawing::kGraphMulti);
	// Curve 7 is not in the set yet. In a multi graph, data alone must not create a curve.
	multi.SetCurveData(Points({ { 0, 1 } }), 0, 100, VString("%"), 60000, 7);
	EXPECT_TRUE(multi.GetCurves().empty()) << "data for a curve outside the set is dropped";

	multi.SetCurves({ 7, 9, 7 });
	EXPECT_EQ(IDs(multi), (std::vector<sLONG>{ 7, 9 })) << "once each, in the order given";
	multi.SetCurveLabel(VString("Type 6 - Worker"), 7);
	multi.SetCurveData(Points({ { 0, 1 }, { 1000, 2 } }), 0, 100, VString("%"), 60000, 7);
	// Curve 7 moves from first to second place and 11 is new, so label and data have to follow the
	// id, not the position.
	multi.SetCurves({ 9, 7, 11 });
	ASSERT_EQ(IDs(multi), (std::vector<sLONG>{ 9, 7, 11 }));
	// Looked up after SetCurves and not used past the next one, which removes curve 7.
	const Drawing::Curve* kept = multi.FindCurve(7);
	ASSERT_TRUE(kept);
	EXPECT_EQ(kept->fLabel.ToUTF8(), "Type 6 - Worker") << "a curve still selected keeps its label";
	EXPECT_EQ(kept->fPoints.size(), 2u) << "and its data";
	multi.SetCurves({ 11 });
	EXPECT_FALSE(multi.FindCurve(7)) << "one no longer selected goes";
	// Only that the handler ran is checked; the number of calls is left open.
	EXPECT_GT(changes, 0) << "every change that shows asks for a redraw";

	// No graph kind is set, so this also relies on the main graph being the default.
	Drawing main;
	main.SetCurveData(Points({ { 0, 5 }, { 1000, 6 } }), 0, -1, VString("B/s"), 60000, 0);
	ASSERT_EQ(IDs(main), (std::vector<sLONG>{ 0 })) << "the main graph's one curve comes with its data";
	// The empty unit sent with id 3 must not reach curve 0 either: the last check still finds
	// "B/s".
	main.SetCurveData(Points({ { 0, 5 } }), 0, -1, VString(), 60000, 3);
	EXPECT_EQ(IDs(main), (std::vector<sLONG>{ 0 })) << "no other";
	// The axis redraw empties the points but keeps the curve and its unit, so FindCurve(0) can
	// still be dereferenced below.
	main.Redraw(Drawing::kRedrawAxis);
	EXPECT_TRUE(main.FindCurve(0)->fPoints.empty()) << "a new time length drops the data drawn for the old one";
	EXPECT_EQ(main.FindCurve(0)->fUnit.ToUTF8(), "B/s");
}

TEST(MonitorGraphDrawing, TheScaleIsTheValuesOwnOrARoundFigureAboveTheData)
{
	// A maximum below the minimum, here -1, means the value has none of its own. The top then
	// comes from the data: 730 gives 1000, 180 gives 200, and no points give 1.
	struct Case {
		Real fMinimum, fMaximum;
		std::vector<float> fValues;
		Real fTop;
	} cases[] = {
		{ 0, 100, { 10, 40 }, 100 },  // a share: its own maximum
		{ 0, -1, { 10, 730 }, 1000 }, // a rate without one: above the highest point
		{ 0, -1, { 120, 180 }, 200 },
		{ 0, -1, {}, 1 }, // nothing yet
	};
	for (const Case& c : cases) {
		Drawing drawing;
		std::vector<MonitorGraphPoint> points;
		for (size_t n = 0; n < c.fValues.size(); ++n)
			points.push_back({ uLONG(n * 1000), c.fValues[n] });
		drawing.SetCurveData(points, c.fMinimum, c.fMaximum, VString(), 60000, 0);
		// No case expects -5, so an output GetScale leaves unset fails the test.
		Real minimum = -5, maximum = -5;
		drawing.GetScale(minimum, maximum);
		EXPECT_EQ(minimum, c.fMinimum);
		EXPECT_EQ(maximum, c.fTop);
	}
}

TEST(MonitorGraphDrawing, TheNewestPointIsAtTheRightAndTheLineFromAnOlderPointIsCutAtTheSpansStart)
{
	Drawing drawing;
	// Span 10 s: the point at 0 ms is 12 s old at the newest point's time.
	drawing.SetCurveData(Points({ { 0, 50 }, { 7000, 0 }, { 12000, 100 } }), 0, 100, VString("%"), 10000, 0);
	VRecordingGraphicContext context;
	// Left, top, right, bottom. Less the margins of 44, 16, 4 and 4, the plot runs from 54 to 1006
	// across and from 96 to 376 down.
	const VRect frame = { 10, 80, 1010, 380 };
	drawing.Draw(context, frame);
	const std::vector<const VDrawCall*> lines = CallsOf(context, "FramePolygon");
	ASSERT_EQ(lines.size(), 1u);
	// x and y alternate: the cut at the span's start, then the point at 7 s, then the newest at 12
	// s.
	const std::vector<double>& xy = lines[0]->fArguments;
	ASSERT_EQ(xy.size(), 6u) << "the span's start and two points in the span";
	// Three edges are read from the line itself, as the newest point has the maximum 100 and the
	// middle one the minimum 0. The checks below then tie them to the frame.
	const double left = frame.fLeft + 44, right = xy[4], top = xy[5], bottom = xy[3];
	EXPECT_NEAR(right, frame.fRight - 4, 0.01) << "the newest at the plot's right edge";
	EXPECT_NEAR(xy[0], left, 0.01) << "the line from the older point starts at the span's start";
	// The span starts at 12 - 10 = 2 s, where the line has fallen to 50 - 50 * 2 / 7, about 35.7,
	// so y is about 276.
	EXPECT_NEAR(xy[1], bottom - (bottom - top) * (50 - 50 * 2.0 / 7) / 100, 0.01) << "where the line from 50 at 0 s to 0 at 7 s is at 2 s";
	EXPECT_NEAR(right - xy[2], (right - left) * 5000 / 10000, 0.01) << "5 s back of 10";
	EXPECT_LT(top, bottom) << "100 above 0";
	EXPECT_NEAR(top, frame.fTop + 16, 0.01) << "the maximum at the plot's top";
	EXPECT_NEAR(bottom, frame.fBottom - 4, 0.01) << "the minimum at its bottom";
	EXPECT_EQ(CallsOf(context, "FillPolygon").size(), 1u) << "the main graph fills under its curve";
	// The scale's labels are DrawText calls too, so the unit is searched for among them all.
	bool unit = false;
	for (const VDrawCall* text : CallsOf(context, "DrawText"))
		unit = unit || text->fText == "%";
	EXPECT_TRUE(unit) << "and names its unit";
}

TEST(MonitorGraphDrawing, ACurvesLastPointHoldsItsValueUntilTheEndTime)
{
	// First case: the span is 3 s to 13 s, so 5 s lies at 0.2 and 8 s at 0.5, and 40 is held to
	// 1.0. Second: both points precede the span from 10 s, and the later value, 60, runs flat
	// across it. Third: the newest point at 15 s overrides the earlier end time, so the span
	// starts at 5 s.
	struct Case {
		const char* fWhat;
		std::vector<MonitorGraphPoint> fPoints;
		uLONG fEnd;
		std::vector<double> fXs, fValues; // x as a share of the plot's width from its left
	} cases[] = {
		{ "the end time past the newest point", Points({ { 5000, 20 }, { 8000, 40 } }), 13000, { 0.2, 0.5, 1.0 }, { 20, 40, 40 } },
		{ "every point before the span", Points({ { 1000, 30 }, { 2000, 60 } }), 20000, { 0, 1.0 }, { 60, 60 } },
		{ "an end time before the newest point", Points({ { 5000, 20 }, { 15000, 40 } }), 1000, { 0, 1.0 }, { 20, 40 } },
	};
	for (const Case& c : cases) {
		Drawing drawing;
		drawing.SetCurveData(c.fPoints, 0, 100, VString("%"), 10000, 0);
		drawing.SetEndTime(c.fEnd);
		VRecordingGraphicContext context;
		const VRect frame = { 0, 0, 1048, 120 };
		drawing.Draw(context, frame);
		const std::vector<const VDrawCall*> lines = CallsOf(context, "FramePolygon");
		ASSERT_EQ(lines.size(), 1u) << c.fWhat;
		const std::vector<double>& xy = lines[0]->fArguments;
		ASSERT_EQ(xy.size(), c.fXs.size() * 2) << c.fWhat;
		// The same margins leave a plot of 1000 by 100, so a share of 0.2 is x 244 and a value of
		// 20 is y 96.
		const double left = 44, width = 1048 - 4 - left, top = 16, height = 120 - 4 - top;
		for (size_t i = 0; i < c.fXs.size(); ++i) {
			EXPECT_NEAR(xy[2 * i], left + width * c.fXs[i], 0.01) << c.fWhat << ", point " << i;
			EXPECT_NEAR(xy[2 * i + 1], top + height * (1 - c.fValues[i] / 100), 0.01) << c.fWhat << ", point " << i;
		}
	}
}

TEST(MonitorGraphDrawing, APointHoldsUntilOneSamplingStepBeforeTheNextOne)
{
	// Turns the points into pairs, which compare with == and which gtest can print on a failure.
	const auto pairs = [](const std::vector<MonitorGraphPoint>& inPoints) {
		std::vector<std::pair<uLONG, float>> out;
		for (const MonitorGraphPoint& point : inPoints)
			out.push_back({ point.fTime, point.fValue });
		return out;
	};
	using Pairs = std::vector<std::pair<uLONG, float>>;
	// Samples a second apart, then 6 s without a change: the line rises in the last second.
	EXPECT_EQ(pairs(Drawing::HeldPoints(Points({ { 1000, 0 }, { 2000, 5 }, { 3000, 0 }, { 9000, 60 } }))),
		(Pairs{ { 1000, 0 }, { 2000, 5 }, { 3000, 0 }, { 8000, 0 }, { 9000, 60 } }));
	// Uneven but close samples are drawn as they are.
	EXPECT_EQ(pairs(Drawing::HeldPoints(Points({ { 1000, 0 }, { 2000, 5 }, { 3400, 0 } }))), (Pairs{ { 1000, 0 }, { 2000, 5 }, { 3400, 0 } }));
	// A single point has no gap to fill and comes back unchanged.
	EXPECT_EQ(pairs(Drawing::HeldPoints(Points({ { 1000, 7 } }))), (Pairs{ { 1000, 7 } }));
}

// Byte and rate figures run to billions: the value scale writes them with a multiple's letter,
// and every label starts inside the graph's frame (a long "%g" text began left of it, clipped).
TEST(MonitorGraphDrawing, LargeFiguresOnTheScaleFitLeftOfThePlot)
{
	// Five labels, at each quarter of the maximum from the bottom up: a quarter of 5e12 is
	// 1.25e12, written "1.25 T". Letters go by powers of 1000, and 100 needs none.
	const struct {
		Real fMaximum;
		std::vector<std::string> fLabels;
	} kCases[] = {
		{ 100, { "0", "25", "50", "75", "100" } },
		{ 4e4, { "0", "10 k", "20 k", "30 k", "40 k" } },
		{ 3.2e10, { "0", "8 G", "16 G", "24 G", "32 G" } },
		{ 5e12, { "0", "1.25 T", "2.5 T", "3.75 T", "5 T" } },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fMaximum);
		Drawing drawing;
		// The maximum is given, so the small values 1 and 2 have no effect on the scale.
		drawing.SetCurveData(Points({ { 0, 1 }, { 1000, 2 } }), 0, test.fMaximum, VString("B"), 60000, 0);
		VRecordingGraphicContext context;
		const VRect frame = { 10, 80, 1010, 380 };
		drawing.Draw(context, frame);
		std::vector<std::string> labels;
		for (const VDrawCall* text : CallsOf(context, "DrawText")) {
			// The unit is a text of its own, not a scale label, so neither its place nor its order
			// is checked.
			if (text->fText == "B")
				continue;
			labels.push_back(text->fText);
			EXPECT_GE(text->fArguments[0], frame.fLeft) << text->fText;
		}
		EXPECT_EQ(labels, test.fLabels);
	}
}
