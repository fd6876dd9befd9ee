#pragma once

// The graph area of the administration window: curves of monitored values over time. A
// component area of the name "!mogr" (or none) is one.

#include "forms/objects/VFormObject.h"

#include <functional>
#include <vector>

namespace ulmo {
class VGraphicContext;
struct VRect;
} // namespace ulmo

struct MonitorGraphPoint {
	ulmo::uLONG fTime; // milliseconds
	float fValue;
};

// What the graph draws: a set of curves by identifier, each with its label and its data.
class VMonitorGraphDrawing {
public:
	static constexpr ulmo::sLONG kGraphMain = 1;  // one curve, number 0
	static constexpr ulmo::sLONG kGraphMulti = 2; // the curves of the set
	static constexpr ulmo::sLONG kRedrawAxis = 3; // the time length changed: the old data is dropped

	struct Curve {
		ulmo::sLONG fID = 0;
		ulmo::VString fLabel;
		std::vector<MonitorGraphPoint> fPoints;
		ulmo::Real fMinimum = 0;
		ulmo::Real fMaximum = -1; // below the minimum: scaled to the data
		ulmo::VString fUnit;
		ulmo::uLONG fDuration = 0; // the span shown, milliseconds
	};

	void SetGraphKind(ulmo::sLONG inKind);
	ulmo::sLONG GetGraphKind() const { return fKind; }
	// The curves shown, in drawing order; those kept keep their label and data.
	void SetCurves(const std::vector<ulmo::sLONG>& inIDs);
	void SetCurveLabel(const ulmo::VString& inLabel, ulmo::sLONG inID);
	// Data for a curve outside the set is dropped, but the main graph's curve 0 always takes it.
	void SetCurveData(std::vector<MonitorGraphPoint> inPoints, ulmo::Real inMinimum, ulmo::Real inMaximum, const ulmo::VString& inUnit, ulmo::uLONG inDuration,
		ulmo::sLONG inID);
	void Redraw(ulmo::sLONG inCode);
	// The time at the right edge (the monitor's clock, milliseconds); the newest point when later.
	void SetEndTime(ulmo::uLONG inTime);

	const std::vector<Curve>& GetCurves() const { return fCurves; }
	const Curve* FindCurve(ulmo::sLONG inID) const;
	// Called after each change that shows.
	void SetChangeHandler(std::function<void()> inHandler) { fChanged = std::move(inHandler); }

	// The value scale of the curves: [minimum, maximum].
	void GetScale(ulmo::Real& outMinimum, ulmo::Real& outMaximum) const;
	void Draw(ulmo::VGraphicContext& inContext, const ulmo::VRect& inFrame) const;
	// A history keeps no point while its value stays: each point holds until one sampling step
	// (the closest two points' distance) before the next, where the line to it starts.
	static std::vector<MonitorGraphPoint> HeldPoints(const std::vector<MonitorGraphPoint>& inPoints);

private:
	Curve* FindCurveToChange(ulmo::sLONG inID);
	void Changed() const;

	ulmo::sLONG fKind = kGraphMain;
	ulmo::uLONG fEndTime = 0;
	std::vector<Curve> fCurves;
	std::function<void()> fChanged;
};

class VFormObject_MonitorGraph : public VFormObject {
public:
	VFormObject_MonitorGraph(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource = nullptr);
	const char* GetClassName() const override { return "VFormObject_MonitorGraph"; }
	void SetGraphKind(ulmo::sLONG inKind) { fDrawing.SetGraphKind(inKind); }
	VMonitorGraphDrawing* GetDrawingObject() { return &fDrawing; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }

private:
	VMonitorGraphDrawing fDrawing;
};

// A component area's object by its component name: none or "!mogr" the monitor graph, any
// other a component area of its own.
std::unique_ptr<VFormObject> MakeComponentArea(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
