#pragma once

// The last press in a list box's cells, kept so that the list box can tell a settled single
// click (the double-click time gone by with the button up) from the first half of a double
// click: the cell pressed and when, on the list box's click clock.

#include <cstdint>

class VGridView;

class VGridEventRecorder {
public:
	explicit VGridEventRecorder(VGridView* inView)
		: fView(inView)
	{}
	virtual ~VGridEventRecorder() = default;

	VGridView* GetView() const { return fView; }
	int32_t GetColumn() const { return fColumn; }
	int32_t GetRow() const { return fRow; }
	void SetCell(int32_t inColumn, int32_t inRow)
	{
		fColumn = inColumn;
		fRow = inRow;
	}
	// The clock's tick now.
	void SetClickTick();
	uint32_t GetClickTick() const { return fClickTick; }
	// More than the double-click time has passed since the click tick.
	bool IsDoubleClickTimeElapsed() const;
	// No mouse button is down.
	bool IsNoButtonDown() const;
	// The button is up and the double-click time has passed.
	bool IsClickSettled() const { return IsNoButtonDown() && IsDoubleClickTimeElapsed(); }

private:
	VGridView* fView;
	int32_t fColumn = -1;
	int32_t fRow = -1;
	uint32_t fClickTick = 0;
};
