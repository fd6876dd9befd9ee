#pragma once

// The graph data document the graph stylesheets read, built from a generator's data bag: the
// values copied as texts, and the numeric work done here (axis bounds rounded to grid steps,
// positions on a 0 to 4096 scale, x values outside given limits dropped, percentages for type
// 2, stacking for type 3, the grid points of each axis), so that a stylesheet only draws.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <memory>

namespace ulmo {
class IXMLDomDocument;
class VValueBag;
class VValueSingle;
}

// Kind codes of the values of an axis.
enum GraphValueKind : int32_t {
	kGraphText = 0,
	kGraphDateTime = 1,
	kGraphDuration = 2,
	kGraphNumber = 3,
	kGraphNoValue = 4
};

enum : int32_t {
	kGraphAxisX = 0,
	kGraphAxisY = 1
};

// What the scaling of one axis gives: start and end (numbers, or milliseconds of date-times
// and durations), the range of numbers or the span in milliseconds, and the grid step (a
// number, or milliseconds).
struct GraphAxisScale {
	double fStart = 0;
	double fEnd = 0;
	double fRange = 0;
	int64_t fSpan = 0;
	double fStep = 0;
};

// The bounds of an axis: numbers, or milliseconds (date-time stamps, durations).
struct GraphAxisBounds {
	double fMinimum = 0;
	double fMaximum = 0;
};

// Rounds the bounds to grid steps (N of them wanted) and fills the scale.
void ComputeAxisScale(int32_t inAxis, int32_t inGraphType, int32_t inKind, int32_t inSteps, GraphAxisBounds& ioBounds, GraphAxisScale& outScale);
// The value's place on the axis: 0 to 4096, but the number itself on a numeric y axis.
double ComputeAxisPosition(int32_t inAxis, int32_t inKind, double inValue, const GraphAxisScale& inScale);

// A copy of a value of that kind as a number, date-time, duration or text (a NaN number as 0);
// null for other kinds.
ulmo::VValueSingle* CloneValueByKind(const ulmo::VValueSingle& inValue);
// The kind code of a value.
int32_t GetGraphValueKind(const ulmo::VValueSingle* inValue);

// The document of the bag, with "href" naming the stylesheet; null when the bag describes no
// graph (a type outside 1 to 2007, no x or y values, a legend that does not match the series,
// text y values, a type without stylesheet).
ulmo::IXMLDomDocument* BuildGraphDocument(const ulmo::VValueBag& inBag);

// The stylesheet of a graph type: graphN.xsl, graphN_xprop.xsl for 4 to 6 on a proportional
// x axis, MoniPieGraph.xsl for 2007; false for any other type.
bool GetStylesheetName(int32_t inType, bool inXProportional, ulmo::VString& outName);
