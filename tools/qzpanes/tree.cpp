// qzpanes tree: a list shown in a tree view on the window server (a display with
// QZ_DISPLAY=sdl). Steps play clicks, keys and scrolling at row coordinates; each form event
// the view sends and, after each step or input, the selection and the expanded items are
// printed as JSON lines. The tool's owner stands in for the list form object; with --filter
// it gives in-place edits that entry filter.

#include "QzPanes.h"

#include "forms/objects/text/VQzTextFilterDelegate.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

using namespace ulmo;
using nlohmann::json;

namespace qzpanes {

namespace {

constexpr double kWindowLeft = 40;
constexpr double kWindowTop = 40;

// Ticks as the steps advance them: a run without a display never depends on the clock.
uint32_t sStepTicks = 1000;
// Replaces the view's clock in runs without a display, so time moves only when a step moves it and
// the output is the same from run to run.
class VStepTreeViewClock final : public ITreeViewClock {
public:
	uint32_t GetTicks() override { return sStepTicks; }
};
// Static because the clock slot is given its address.
VStepTreeViewClock sStepClock;

void PrintDragLine(const json& inLine)
{
	std::printf("%s\n", inLine.dump().c_str());
	std::fflush(stdout);
}

// Stands in for the list form object: the form events it gets are printed; as the window's
// drop target it passes the drop calls to the view first, as that object does.
class ToolOwner : public ITreeViewOwner, public IDropable, public IDropableLocator {
public:
	bool IsDraggable() const override { return fDraggable; }
	int32_t SignalBeginDrag(const VMouseEvent&, VDragAndDrop*, int32_t&) override
	{
		PrintDragLine({ { "event", "onBeginDragOver" } });
		return 0;
	}
	// Takes the view's rectangle with the left and top edges in and the right and bottom edges
	// out: in a view 240 wide, 239 is inside and 240 is not. Null means there is no drop target at
	// that point.
	IDropable* LocateDropable(const VPoint& inGlobal) override
	{
		VPoint local = fView->GlobalToFrame(inGlobal);
		return local.fX >= 0 && local.fY >= 0 && local.fX < fView->GetWidth() && local.fY < fView->GetHeight() ? this : nullptr;
	}
	IScrollable* GetScrollableInterface() override { return VTreeView::AsScrollable(fView); }
	void DoDragEnter(const VMouseEvent& inEvent, VDragAndDrop*, sLONG&) override
	{
		fView->GetArea()->ClearDragItems(inEvent);
		// -2 stands for no row printed yet, so the first row of a new drag is printed even if it
		// was the last row of the drag before.
		fLastOverRow = -2;
		PrintDragLine({ { "drag", "enter" } });
	}
	void DoDragOver(const VMouseEvent& inEvent, VDragAndDrop*, sLONG& ioEffect) override
	{
		// The area takes an int32_t by reference, so the effect goes through a local and is copied
		// back, which lets the drag see the view's answer.
		int32_t effect = ioEffect;
		fView->GetArea()->TrackDragOver(inEvent, effect);
		ioEffect = effect;
		int32_t row = 0, column = 0;
		fView->GetArea()->GetDropRow(row, column);
		// Moves within a row print nothing: passing over rows 3, 3 and 4 gives two lines. A
		// changed effect on the same row is not printed either.
		if (row != fLastOverRow)
			PrintDragLine({ { "drag", "over" }, { "drop_row", row }, { "effect", effect } });
		fLastOverRow = row;
	}
	void DoDragLeave(const VMouseEvent& inEvent, VDragAndDrop*) override
	{
		fView->GetArea()->EndDragOver(inEvent);
		PrintDragLine({ { "drag", "leave" } });
	}
	void DoReceiveDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect) override
	{
		int32_t effect = ioEffect;
		// The drop is carried out first, then the row is asked for, so the line tells where the
		// view put it.
		fView->GetArea()->AcceptDrop(inEvent, effect);
		ioEffect = effect;
		int32_t row = 0, column = 0;
		fView->GetArea()->GetDropRow(row, column);
		json line = { { "drag", "drop" }, { "drop_row", row }, { "effect", effect } };
		// A drag without a readable source in its scrap still prints its line, just without
		// "source" and "source_row".
		if (VRefPtr<VValueBag> source = ReadDragSourceFromScrap(*inDrag->GetScrap())) {
			VString name;
			source->GetString("object_name", name);
			line["source"] = name.ToUTF8();
			line["source_row"] = source->GetLongOrDefault("row", 0);
		}
		PrintDragLine(line);
	}

	// Set by Tree once the view exists. The drop methods use it without a test, so it must be set
	// before the owner is registered with the window.
	VTreeView* fView = nullptr;
	// Normally the value of --draggable; a "drag" step turns it on for the length of its press.
	bool fDraggable = false;
	int32_t fLastOverRow = -2;

	VString GetName() const override { return VString("tree"); }
	void TriggerAction(int32_t inCode) override
	{
		std::printf("%s\n", json({ { "event", GetTreeViewEventName(inCode) } }).dump().c_str());
		std::fflush(stdout);
		++fEvents;
	}
	// Only marks the view. The input loop in Tree does the painting, and a step paints when it is
	// done in any case.
	void InvalidateFormObject() override { fDirty = true; }
	void IncrementChangeCounter() override { ++fChanges; }
	std::unique_ptr<ITextFilterDelegate> NewEntryFilterDelegate(VString& outTemplate) override
	{
		// Without --filter the view gets no delegate and outTemplate is left alone. Otherwise the
		// caller owns the delegate and receives the template that SetFilter returned.
		if (fFilter.IsEmpty())
			return nullptr;
		auto delegate = std::make_unique<VQzTextFilterDelegate>();
		outTemplate = delegate->SetFilter(fFilter, nullptr, 0);
		return delegate;
	}

	VString fFilter;
	long fEvents = 0;
	long fChanges = 0;
	bool fDirty = true;
};

// Walks the tree from the top and adds a parent before its open descendants. For an open A holding
// an open B and a collapsed C the names are A and B. What lies inside a collapsed item is not
// visited, even if it is itself marked as open.
void CollectExpanded(VTreeViewArea& inArea, const VTree* inTree, json& ioNames, int32_t inDepth)
{
	// The depth limit bounds the recursion, and an item without a loaded sublist ends its branch
	// here.
	if (!inTree || inDepth > kMaxTreeNesting)
		return;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		if (!item->HasChildren() || inArea.GetExpansionState().IsCollapsed(item))
			continue;
		ioNames.push_back(item->GetText().ToUTF8());
		CollectExpanded(inArea, item->PeekSublist(), ioNames, inDepth + 1);
	}
}

void PrintState(VTreeViewArea& inArea, const std::string& inCause)
{
	json selection = json::array(), rows = json::array(), expanded = json::array();
	VTreeViewSelection& selected = inArea.GetSelection();
	// The selection counts from 1. "selection" and "selection_rows" are filled together, so equal
	// places in both speak of the same item.
	for (int32_t i = 1; i <= selected.GetCount(); ++i) {
		VRefPtr<VTreeItem> item = selected.GetItem(i);
		selection.push_back(item->GetText().ToUTF8());
		rows.push_back(inArea.GetRowOfItem(item.Get()));
	}
	CollectExpanded(inArea, inArea.GetLinkedTree(), expanded, 0);
	json line = { { "after", inCause }, { "selection", selection }, { "selection_rows", rows }, { "expanded", expanded }, { "scroll_y", inArea.GetVirtualY() } };
	// "editing" and "tip" appear only while there is an editor or a tip, so their absence tells a
	// script that there is none.
	if (ulmo::VStyledTextEditView* editor = inArea.GetEditor())
		line["editing"] = editor->GetText().ToUTF8();
	VToolTipsManager& tips = VToolTipsManager::Get();
	if (tips.IsTipShown())
		line["tip"] = tips.GetTipText().ToUTF8();
	std::printf("%s\n", line.dump().c_str());
	std::fflush(stdout);
}

// Hands the window server's input to the tree view of the window.
class TreeSink : public IPaneEventSink {
public:
	TreeSink(VWindow* inWindow, VTreeView* inView, bool inDetectDoubleClicks)
		: fWindow(inWindow)
		, fView(inView)
		, fDetectDoubleClicks(inDetectDoubleClicks)
	{}

	// Translates server events into calls on the view. Mouse-ups and key-ups fall through
	// unhandled; moves reach the view but are not counted as inputs.
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		VPoint local = fWindow->GlobalToLocal(inEvent.fWhere);
		if (inEvent.fType == kMouseDownEvent) {
			VMouseEvent mouse{ local, inEvent.fButton, inEvent.fModifiers, 1, inEvent.fWhere };
			// A count set by a "double" step wins over the timing and is used up by one press, so
			// the next press is judged afresh.
			if (fNextClickCount > 0) {
				mouse.fClickCount = fNextClickCount;
				fNextClickCount = 0;
			} else if (fDetectDoubleClicks && inEvent.fTime - fLastDownTime <= 500 && std::fabs(local.fX - fLastDown.fX) <= 4 && std::fabs(local.fY - fLastDown.fY) <= 4) {
				// Two presses count as a double click when at most 500 apart in time and 4 in each
				// direction: times 1000 and 1400 with a shift of 3 qualify. The count never goes
				// past 2 here.
				mouse.fClickCount = 2;
			}
			// Stored after the comparison, which needs the press before this one.
			fLastDown = local;
			fLastDownTime = inEvent.fTime;
			fView->MouseDown(mouse);
			// Comes after MouseDown returns, so the printed state includes whatever the press led
			// to.
			Handled("mouse_down");
		} else if (inEvent.fType == kMouseMovedEvent) {
			fView->MouseMoved(VMouseEvent{ local, VMouseButton::kNone, inEvent.fModifiers, 0 });
			// Starts the rest time again: a later CheckRest measures from this move and may report
			// once more.
			fLastMove = inEvent.fWhere;
			fLastMoveTime = inEvent.fTime;
			fRested = false;
		} else if (inEvent.fType == kKeyDownEvent) {
			fView->DoKeyDown(VKeyEvent::FromPaneKey(inEvent.fKey, inEvent.fModifiers));
			Handled("key_down");
		} else if (inEvent.fType == kWheelEvent) {
			// 120 a notch: three rows a notch, away from the user scrolling up.
			fView->Scroll(1, 0, inEvent.fWheelDelta > 0 ? -3 : 3, true);
			Handled("wheel");
		}
	}

	void Handled(const char* inCause)
	{
		++fInputs;
		// Off while steps run, because RunTreeSteps prints the state itself after each one and the
		// lines would come twice.
		if (fPrintInputs)
			PrintState(*fView->GetArea(), inCause);
	}

	// On a display: a mouse that stays half a second where it moved last rests there.
	void CheckRest()
	{
		// Does nothing before the first move or once the present rest has been reported, so each
		// stop of the mouse is told once.
		if (fRested || fLastMoveTime == 0 || VWindowMgr::GetTime() - fLastMoveTime < 500)
			return;
		fRested = true;
		VToolTipsManager::Get().MouseRested(fView->GetArea(), fLastMove);
	}

	VWindow* fWindow;
	VTreeView* fView;
	// Set after construction; a "drag" step uses it without a test.
	ToolOwner* fOwner = nullptr;
	// What a "drag" step puts back into the owner's fDraggable when its press is over.
	bool fAlwaysDraggable = false;
	bool fDetectDoubleClicks;
	bool fPrintInputs = false;
	sLONG fNextClickCount = 0;
	long fInputs = 0;

private:
	// The first press must not look like the second of a pair, so the remembered one starts far
	// away in both place and time.
	VPoint fLastDown{ -100, -100 };
	sLONG8 fLastDownTime = -100000;
	VPoint fLastMove;
	sLONG8 fLastMoveTime = 0;
	bool fRested = true;
};

void Paint(VWindow* inWindow, VTreeView& inView)
{
	std::unique_ptr<VImageGraphicContext> context = inWindow->NewContentContext();
	inView.Draw(*context);
	// Done after the drawing, so that the input loop can take a non-empty invalid region as a sign
	// of new damage.
	inWindow->ValidateAll();
	inWindow->Present();
}

uint32_t ModifiersOf(const json& inStep)
{
	uint32_t modifiers = 0;
	if (inStep.value("shift", false))
		modifiers |= kShiftKey;
	if (inStep.value("control", false))
		modifiers |= kControlKey;
	if (inStep.value("alt", false))
		modifiers |= kAltKey;
	return modifiers;
}

// Looks among the key names first and then accepts a text of one character as its own code, so
// "Tab" gives 9 and "a" gives the code of a. An empty or unknown longer name fails and leaves
// outKey alone.
bool KeyOf(const std::string& inName, uint32_t& outKey)
{
	static const std::pair<const char*, uint32_t> kNames[] = {
		{ "Left", kKeyLeftArrow }, { "Right", kKeyRightArrow }, { "Up", kKeyUpArrow }, { "Down", kKeyDownArrow },
		{ "Home", kKeyHome }, { "End", kKeyEnd }, { "PageUp", kKeyPageUp }, { "PageDown", kKeyPageDown },
		{ "Return", 13 }, { "Tab", 9 }, { "Escape", 27 }, { "Backspace", 8 }, { "Delete", 127 },
	};
	for (const auto& [name, key] : kNames) {
		if (inName == name) {
			outKey = key;
			return true;
		}
	}
	VString text(inName);
	if (text.GetLength() != 1)
		return false;
	outKey = text[0];
	return true;
}

// The global point of a row's part ("box", "text" or "row": the right end).
bool PointOfRow(VWindow* inWindow, VTreeViewArea& inArea, int32_t inRow, const std::string& inPart, VPoint& outWhere, std::string& outWhy)
{
	// Rows count from 1. An existing row is laid out by the view itself, so the point follows its
	// real indentation and box.
	VRefPtr<VTreeItem> item = inArea.GetItemAtRow(inRow);
	VRect rect;
	if (item) {
		VTreeViewRow row;
		inArea.LayoutRowOfItem(item.Get(), row, false);
		// For "row" a strip 2 wide near the right end is used: with fRight at 240 it runs from 236
		// to 238 and the point lies at 237.
		rect = inPart == "box" ? row.fBoxRect : inPart == "row" ? VRect::FromSize(row.fRight - 4, row.fTop, 2, row.fRowRect.GetHeight()) : row.fTextRect;
	} else if (inRow > 0) {
		// Below the rows.
		int32_t h = inArea.GetRowHeight();
		// Lets a step aim at the empty space under the list. For row 10 with rows 16 high the
		// strip starts at 144 and its middle is at (25, 152).
		rect = VRect::FromSize(20, double(inRow - 1) * h, 10, h);
	}
	// Reached for a row of 0 or less, and for a part the row lacks, such as the box of an item
	// that shows none.
	if (rect.IsEmpty()) {
		outWhy = "row " + std::to_string(inRow) + " has no " + inPart;
		return false;
	}
	// Rounded down to a whole pixel, then turned from the view's frame to the window and, with the
	// content's corner, to global coordinates.
	VPoint local = inArea.FrameToHwnd(VPoint{ std::floor((rect.fLeft + rect.fRight) / 2), std::floor((rect.fTop + rect.fBottom) / 2) });
	const VRect& content = inWindow->GetContentRect();
	outWhere = { content.fLeft + local.fX, content.fTop + local.fY };
	return true;
}

// Runs the steps in order and stops at the first bad one. The kind of step is found by the first
// known key in the order of these tests, so an object with both "click" and "key" is a click.
// After each good step the view is idled, painted and its state printed.
bool RunTreeSteps(const json& inSteps, VWindow* inWindow, VTreeView& inView, TreeSink& ioSink, std::string& outWhy)
{
	VWindowMgr& server = VWindowMgr::Get();
	VTreeViewArea& area = *inView.GetArea();
	size_t index = 0;
	for (const json& step : inSteps) {
		std::string cause;
		if (!step.is_object()) {
			outWhy = "step " + std::to_string(index) + " is no object";
			return false;
		}
		uint32_t modifiers = ModifiersOf(step);
		if (step.contains("click") || step.contains("move") || step.contains("rest")) {
			bool click = step.contains("click");
			const char* key = click ? "click" : step.contains("move") ? "move" : "rest";
			VPoint where;
			// A row that is missing counts as 0, which PointOfRow refuses.
			if (!PointOfRow(inWindow, area, step.value(key, 0), step.value("part", std::string("text")), where, outWhy))
				return false;
			if (click) {
				VMouseButton button = step.value("button", std::string()) == "right" ? VMouseButton::kRight : VMouseButton::kLeft;
				// Set before the press is injected, because the sink uses the count while it
				// handles that press.
				if (step.value("double", false))
					ioSink.fNextClickCount = 2;
				server.InjectMouseDown(where, button, modifiers);
				server.InjectMouseUp(where, button, modifiers);
				cause = "click";
			} else {
				server.InjectMouseMoved(where, modifiers);
				cause = key;
				// Resting: the tips manager asks the view for its tip there.
				if (cause == "rest")
					VToolTipsManager::Get().MouseRested(&area, where);
			}
		} else if (step.contains("drag_over") || step.contains("drop")) {
			// What the list form object passes on from a drag over the view and its drop.
			bool drop = step.contains("drop");
			VPoint where;
			if (!PointOfRow(inWindow, area, step.value(drop ? "drop" : "drag_over", 0), step.value("part", std::string("text")), where, outWhy))
				return false;
			// These steps call the area directly instead of going through a real drag, so both the
			// window's point and the global one are filled in by hand.
			VMouseEvent event{ inWindow->GlobalToLocal(where), VMouseButton::kLeft, modifiers, 1 };
			event.fGlobal = where;
			int32_t effect = 2;
			if (drop) {
				area.AcceptDrop(event, effect);
			} else {
				area.TrackDragOver(event, effect);
			}
			int32_t row = 0, column = 0;
			area.GetDropRow(row, column);
			std::printf("%s\n", json({ { "drop_row", row }, { "effect", effect } }).dump().c_str());
			cause = drop ? "drop" : "drag_over";
		} else if (step.contains("drag")) {
			// A press on the row's text, a move past the threshold, moves over the rows on the
			// way and the release on the target row, played while the drag waits for input.
			VPoint from, to;
			if (!PointOfRow(inWindow, area, step.value("drag", 0), step.value("part", std::string("text")), from, outWhy)
				|| !PointOfRow(inWindow, area, step.value("to", 0), step.value("part", std::string("text")), to, outWhy))
				return false;
			// Shared with the callback below, so that a copy of it would go on from the same
			// place.
			auto moves = std::make_shared<std::vector<VPoint>>();
			// From (100, 50) to (100, 110) the moves are (100, 56), then (100, 70), (100, 90) and
			// (100, 110); the last one is already on the target when the button is let go.
			moves->push_back({ from.fX, from.fY + 6 });
			for (int i = 1; i <= 3; ++i)
				moves->push_back({ from.fX + (to.fX - from.fX) * i / 3, from.fY + (to.fY - from.fY) * i / 3 });
			auto played = std::make_shared<size_t>(0);
			// Must be in place before the press, since the drag runs its own loop inside
			// InjectMouseDown and this is what feeds it. With four moves, calls 0 to 3 move the
			// mouse, call 4 releases the button and the next one returns false, having nothing
			// left to play.
			std::optional<StModalLoopIdle> modalIdle(std::in_place, [&server, moves, played, to, modifiers] {
				if (*played > moves->size())
					return false;
				if (*played < moves->size())
					server.InjectMouseMoved((*moves)[*played], modifiers);
				else
					server.InjectMouseUp(to, VMouseButton::kLeft, modifiers);
				++*played;
				return true;
			});
			// The press is what starts a drag, so the owner allows it just around that call,
			// whatever --draggable said.
			ioSink.fOwner->fDraggable = true;
			server.InjectMouseDown(from, VMouseButton::kLeft, modifiers);
			ioSink.fOwner->fDraggable = ioSink.fAlwaysDraggable;
			// Ends the callback here, so that a modal loop in a later step is not fed from this
			// one.
			modalIdle.reset();
			std::printf("%s\n", json({ { "drag_effect", area.GetLastDragEffect() } }).dump().c_str());
			cause = "drag";
		} else if (step.contains("key")) {
			uint32_t key = 0;
			if (!KeyOf(step.value("key", std::string()), key)) {
				outWhy = "step " + std::to_string(index) + ": unknown key";
				return false;
			}
			server.InjectKey(key, modifiers, true);
			server.InjectKey(key, modifiers, false);
			cause = "key";
		} else if (step.contains("type")) {
			// Each character a key, as typed.
			VString text(step.value("type", std::string()).c_str());
			for (VIndex i = 0; i < text.GetLength(); ++i) {
				server.InjectKey(text[i], modifiers, true);
				server.InjectKey(text[i], modifiers, false);
			}
			cause = "type";
		} else if (step.contains("wait_ticks")) {
			// Moves the step clock only, which the view reads in runs without a display; on a
			// display that clock is not installed.
			sStepTicks += step.value("wait_ticks", 0u);
			cause = "wait";
		} else if (step.contains("scroll")) {
			inView.Scroll(1, 0, step.value("scroll", 0), true);
			cause = "scroll";
		} else {
			outWhy = "step " + std::to_string(index) + ": no click, move, rest, drag, drag_over, drop, key, type, wait_ticks or scroll";
			return false;
		}
		// Each step is a tick later than the one before; the view's idle time opens a pending edit.
		++sStepTicks;
		// Idle comes before painting and printing, so an edit it opens is already in the picture
		// and in the "editing" field of this step's line.
		area.Idle();
		Paint(inWindow, inView);
		PrintState(area, cause);
		++index;
	}
	return true;
}

// Uses the platform's own importer because VTree reads its list from a VJSONValue; the steps file
// goes through the other JSON library.
bool ReadJSONFile(const std::string& inPath, VJSONValue& outValue, std::string& outWhy)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in) {
		outWhy = "cannot read " + inPath;
		return false;
	}
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (VJSONImporter::ParseUTF8(text, outValue) != VE_OK) {
		outWhy = inPath + " holds no JSON";
		return false;
	}
	return true;
}

} // namespace

int Tree(int argc, char** argv)
{
	const char* usage = "usage: qzpanes tree LIST.json [--steps STEPS.json] [--capture OUT.png] [--multiple] [--draggable] [--font-size N] [--size WxH] [--filter FILTER] [--events N] [--wait-ms MS]";
	if (argc < 1)
		return Fail(usage);
	std::string stepsPath, capture, filter;
	bool multiple = false, draggable = false;
	int fontSize = 12, width = 240, height = 320;
	long events = 0, waitMs = 0;
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc)
			stepsPath = argv[++i];
		else if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc)
			capture = argv[++i];
		else if (std::strcmp(argv[i], "--multiple") == 0)
			multiple = true;
		else if (std::strcmp(argv[i], "--draggable") == 0)
			draggable = true;
		else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc)
			filter = argv[++i];
		else if (std::strcmp(argv[i], "--font-size") == 0 && i + 1 < argc)
			fontSize = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
			// Both numbers must be there, so "240" alone is refused. 20 and 4000 themselves are
			// allowed.
			if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 20 || height < 20 || width > 4000 || height > 4000)
				return Fail("--size wants WxH between 20 and 4000");
		} else if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc)
			events = std::strtol(argv[++i], nullptr, 10);
		else if (std::strcmp(argv[i], "--wait-ms") == 0 && i + 1 < argc)
			waitMs = std::strtol(argv[++i], nullptr, 10);
		else
			return Fail(std::string("unknown option ") + argv[i] + "\n" + usage);
	}
	StErrorContextInstaller errors(false);
	std::string why;
	VJSONValue listValue;
	if (!ReadJSONFile(argv[0], listValue, why))
		return Fail(why);
	VRefPtr<VTree> tree(new VTree(nullptr), false);
	if (!tree->ReadFromJSON(listValue))
		return Fail(std::string(argv[0]) + " holds no list");
	json steps = json::array();
	if (!stepsPath.empty()) {
		std::ifstream in(stepsPath, std::ios::binary);
		steps = json::parse(in, nullptr, false);
		// A file that did not open and one with broken JSON both parse to a discarded value, which
		// is no array, so they share this message.
		if (!in || !steps.is_array())
			return Fail(stepsPath + ": the steps must be a JSON list");
	}

	VWindowMgr& server = VWindowMgr::Get();
	VString backendWhy;
	server.StartBackend(&backendWhy);
	const char* display = std::getenv("QZ_DISPLAY");
	bool onDisplay = server.GetBackend().GetName() == "sdl";
	if (display && std::string_view(display) == "sdl" && !onDisplay)
		return Fail("no display: " + backendWhy.ToUTF8());
	// With a display the user acts in real time, so the step clock is installed only when there is
	// none.
	if (!onDisplay)
		TreeViewClockSlot().Install(&sStepClock);

	VRect content = VRect::FromSize(kWindowLeft, kWindowTop, width, height);
	// Frame and content are the same rectangle, so this window has no border or title bar to allow
	// for.
	VWindow* window = server.NewWindow(content, content, 0);
	window->SetTitle(VString("tree"));
	ToolOwner owner;
	owner.fFilter = VString(filter.c_str());
	auto view = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
	view->SetWindow(window);
	view->SetOwner(&owner);
	view->SetCoordsBy(0, 0, width, height);
	VTreeViewArea& area = *view->GetArea();
	area.SetFontSize(fontSize);
	area.GetSelection().SetMultiple(multiple);
	area.SetTree(tree.Get());
	view->SetOnDuty(true);
	view->UpdateLayout();
	// The order matters: once registered, the owner can be asked for a drop target, and it answers
	// by way of fView.
	owner.fView = view.get();
	owner.fDraggable = draggable;
	owner.Register(window);
	TreeSink sink(window, view.get(), onDisplay);
	sink.fOwner = &owner;
	sink.fAlwaysDraggable = draggable;
	// Attached after its owner and draggable fields are set, so the first event finds the sink
	// complete.
	server.SetEventSink(&sink);
	server.ShowWindow(window, true);
	server.SetFocusWindow(window);
	Paint(window, *view);
	// Printed before the steps run, so a script knows the row height and the number of rows it can
	// aim at.
	std::printf("%s\n", json({ { "ready", true }, { "backend", std::string(server.GetBackend().GetName()) }, { "row_height", area.GetRowHeight() }, { "rows", area.CountVisibleRows(false) } }).dump().c_str());
	std::fflush(stdout);

	int status = 0;
	if (!RunTreeSteps(steps, window, *view, sink, why)) {
		// Keeps the status instead of returning, so a failed step still goes through the whole
		// clean-up below.
		status = Fail(why);
	} else {
		Paint(window, *view);
		// The capture shows the view as the steps left it, before input from the display can
		// change it.
		if (!capture.empty() && server.WriteWindowPNG(window, VString(capture), false) != VE_OK)
			status = Fail("cannot write " + capture);
		server.WaitForInput(0); // shows the window
		// Input from the display until enough came or the time given is over.
		sink.fPrintInputs = true;
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
		bool tipShown = false;
		// A failed capture skips the loop, and so does leaving out --events or --wait-ms, as both
		// default to 0. Reaching the deadline leaves the status at 0.
		while (status == 0 && sink.fInputs < events && std::chrono::steady_clock::now() < until) {
			// The wait is kept short so that resting, the view's idle work, tips and repainting
			// get their turn even when no input comes.
			server.WaitForInput(50);
			sink.CheckRest();
			area.Idle();
			// A tip coming up is told at once, so that a script waits for it rather than for a time.
			VToolTipsManager& tips = VToolTipsManager::Get();
			// Compared with the last pass, so a tip is printed once when it comes up; its going
			// away is noted without a line.
			if (tips.IsTipShown() != tipShown) {
				tipShown = tips.IsTipShown();
				if (tipShown) {
					std::printf("%s\n", json({ { "tip_shown", tips.GetTipText().ToUTF8() } }).dump().c_str());
					std::fflush(stdout);
				}
			}
			if (owner.fDirty || !window->GetInvalidRegion().IsEmpty()) {
				// Cleared before painting, so a request made while the view draws is kept for the
				// next pass.
				owner.fDirty = false;
				Paint(window, *view);
			}
		}
	}
	// Taken down in the reverse of the set-up: first the sink, so closing sends nothing to it,
	// then the owner while its window still exists, the tree before the view that shows it, and
	// the view before its window.
	server.SetEventSink(nullptr);
	owner.Revoke();
	VToolTipsManager::Get().CloseTip(0);
	area.SetTree(nullptr);
	view.reset();
	server.CloseWindow(window);
	server.Reset();
	server.SetBackend(nullptr);
	// Empties the slot for the next user; harmless when no step clock was installed.
	TreeViewClockSlot().Install(nullptr);
	return status;
}

} // namespace qzpanes
