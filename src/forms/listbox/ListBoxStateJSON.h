#pragma once

// A list box's state as those who drive or check a run read it: its class, rows, selection
// and row control arrays, each column (position, names, left, where its pane shows it, width,
// limits, group, visibility, array), the filler, the resizing mode, the locked pane's width,
// the scroll position, header, footer and row heights, the visible row capacity, each row's
// top and height and the rows' content height, the cell open to entry ("editing": column and
// row, null when none is); with inDescribe its description too. A record
// list box adds "records": its source, the window of loaded rows (0-based, -1 when empty) with
// each column's text there, the highlighted rows of the window and the current row.

namespace ulmo {
class VJSONObject;
}
class VFormGrid;

// A new object (one reference).
ulmo::VJSONObject* DescribeListBoxState(const VFormGrid& inListBox, bool inDescribe);
