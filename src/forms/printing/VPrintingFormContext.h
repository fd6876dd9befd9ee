#pragma once

// A form laid out on printed pages instead of in a window: where the form's origin falls on
// the page, the part of the page drawing may touch, the printer's graphic context while the
// form draws, and the list markers (header, header levels, detail, breaks, footer) that cut
// the form into the areas the printing routines print one at a time.

#include "forms/context/VFormContext.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/VRegion.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class VFormObject;
class VFormObjectRef;
class VFormObject_Plugin;
class VFormObject_Subform;

// Slots of the marker table (form coordinates): 0 the footer, 1 the header, 2 the detail,
// 3 on the breaks, 13 on the header levels.
constexpr int32_t kFooterMarker = 0;
constexpr int32_t kHeaderMarker = 1;
constexpr int32_t kDetailMarker = 2;
constexpr int32_t kFirstBreakMarker = 3;
constexpr int32_t kFirstHeaderLevelMarker = 13;
constexpr int32_t kMarkerSlots = 23;
// Marker positions methods give are kept within what the 16-bit table holds.
constexpr int32_t kMarkerLimit = 32000;

// The printing events during which methods may read and move the markers.
constexpr int32_t kEventOnHeader = 5;
constexpr int32_t kEventOnPrintingBreak = 6;
constexpr int32_t kEventOnPrintingFooter = 7;
constexpr int32_t kEventOnPrintingDetail = 23;

// The slot of an area code (0 detail, 100 footer, 200 header, 201 on header levels, 300 on
// breaks, 300 being the last break above the footer); -1 for a code that gives none.
int32_t AreaCodeToMarkerIndex(int32_t inCode, int32_t inBreakLevels, int32_t inHeaderLevels);
// The neighbours of a slot in the form's order header, header levels, detail, breaks,
// footer; -1 at the ends and for slots outside the used ones.
int32_t PreviousMarkerIndex(int32_t inIndex, int32_t inBreakLevels, int32_t inHeaderLevels);
int32_t NextMarkerIndex(int32_t inIndex, int32_t inBreakLevels, int32_t inHeaderLevels);
// A position a method gives, within 0 and kMarkerLimit.
int16_t ClampMarkerPosition(int32_t inPosition);

// The printable area of the page (page coordinates) of the print record, narrowed by the
// margins: a side at -1 keeps the printer's edge, another lies at that distance from the
// paper's edge. False (outRect empty) without a usable print record.
bool ComputePrintableRect(MemHandle inPrintRecord, const VQzPrintManager_Legacy::PrintableMargins& inMargins, MacRect& outRect);
// The printable area of the print record for the current process's margins (each print run
// keeps its own copy).
MacRect UpdatePrintableRect(MemHandle inPrintRecord);
// The same area moved to 0, 0.
MacRect GetPrintableSizeRect(MemHandle inPrintRecord);
// A rectangle of the printable area's own coordinates moved onto the page and cut at the
// printable area's right and bottom.
MacRect SetPrintAreaRect(const MacRect& inPrintable, int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom);

// A print run as the printing of an object across pages sees it: the printable area, the page
// height and what stays reserved at its bottom, the position on the page, the line height of
// the object being printed (as measured and as the whole units its lines are cut in), and
// the page break between its parts.
class VPrintRunState {
public:
	virtual ~VPrintRunState() = default;
	// The page ends with its closing areas and footer; the next begins with its header.
	virtual void PrintPageBreak() = 0;
	virtual bool IsCancelled() const = 0;
	// The page holds more than its header: a new page would give more room.
	virtual bool HasRoomToGain() const = 0;
	// The position reached is the page's used height; the progress moves on.
	virtual void UpdateProgress() = 0;

	MacRect fPrintable{};
	int32_t fPageHeight = 0;
	int32_t fPosition = 0;
	int32_t fReservedBottom = 0;
	double fLineHeight = 0;
	int16_t fLineUnit = 0;
};

// An object of the detail that takes the height its content needs, with its top and
// bottom - 1 from the detail's top; the list ends with an entry of no object.
struct VVariableObject {
	VFormObject* fObject;
	int32_t fTop, fBottom;
};

// An input whose print frame is not fixed, or a subform of a table with a variable frame
// (kSubformVariableFrame): it takes the height its content needs.
bool IsVariableHeightObject(const VFormObject& inObject);
bool IsVariableFrameSubform(const VFormObject& inObject);

// The rows beside the line k of a part: from the second line on the neighbours come from the
// object's top plus this offset, so that a row's middle slice repeats rather than its first.
int32_t ComputeRepeatOffset(int32_t inObjectHeight, int32_t inLineHeight);

class VPrintingFormContext : public VFormContext {
public:
	VPrintingFormContext(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable);
	~VPrintingFormContext() override;

	// --- Markers
	int32_t GetBreakLevelCount() const { return GetListLevels()[0]; }
	int32_t GetHeaderLevelCount() const { return GetListLevels()[1]; }
	// The position of a slot; 0 for a slot outside the table.
	int16_t GetMarker(int32_t inIndex) const;
	// The top of the slot's area: the previous marker's position, 0 for the header.
	int16_t GetAreaTop(int32_t inIndex) const;
	// A method moves the marker of the slot (false for a slot outside the table). Alone, it
	// stays between the top of its area and the next marker (kMarkerLimit after the last);
	// with the following ones, it stays at or below the top of its area, every following
	// marker moves by as much and the objects below its old position follow.
	bool MoveMarker(int32_t inIndex, int32_t inPosition, bool inWithFollowing);
	// The objects of the current list whose top lies at or below the position move by the
	// delta; those that start above it and reach it move (vertical sizing flag "move") or
	// grow (flag "grow") by it. Recorded shifts are made again when the list settings are.
	void ShiftObjectsBelow(int16_t inPosition, int16_t inDelta, bool inRecord);
	void ReplayMarkerShifts();
	void RecordMarkerShift(int16_t inPosition, int16_t inDelta) { fMarkerShifts.emplace_back(inPosition, inDelta); }
	void AdjustListSettings() override;

	// --- Where the form's 0, 0 lies on the page (the form frame's origin).
	void SetPrintOrigin(int16_t inH, int16_t inV) { SetOrigin(inH, inV); }
	void GetPrintOrigin(int16_t& outH, int16_t& outV) const;

	// --- Drawing. Begin takes the print manager's graphic context of the open page (none
	// while no page is open; a page begun since gives its own) as the form's drawing context,
	// and with inSaveClip its clip as the page clip region; the uses nest and the last End
	// lets it go.
	void BeginPrintDrawing(bool inSaveClip);
	void EndPrintDrawing();
	void SetPageClipRegion(const ulmo::VRegion& inRegion) { fPageClip = inRegion; }
	// The objects of the current list that meet the page rectangle (region) and pass the
	// filter (null: every one), clipped to it and to the page clip region; nothing without a
	// graphic context.
	void PrintRect(const MacRect& inPageRect, const VFormObjectFilter* inFilter);
	void PrintRegion(const ulmo::VRegion& inPageRegion, const VFormObjectFilter* inFilter);
	// A band's objects that meet the page rectangle, as PrintRect draws them, but for those
	// taking their content's height (they print across pages) and, unless inDrawSubforms,
	// the subforms.
	void DrawAreaObjects(const MacRect& inPageRect, bool inDrawSubforms);
	// The shown objects matching the reference, each at its own place and size but for the
	// coordinates given (form coordinates); false when none printed.
	bool PrintObject(const VFormObjectRef& inReference, const MacRect& inRect, bool inHasX, bool inHasY, bool inHasWidth, bool inHasHeight);
	// The object drawn on the context at the place and size (form coordinates), its own
	// rectangle back after; false when it is not drawn (hidden).
	bool PrintObjectAt(VFormObject& ioObject, ulmo::VGraphicContext& ioContext, int16_t inX, int16_t inY, int16_t inWidth, int16_t inHeight);

	// --- Objects that take the height of their content (inputs whose print frame is not
	// fixed). The content's height: a picture's (outIsPicture; the run's line height 16), or
	// the displayed text laid out at the object's width with its margins, whole or
	// (inPartial) to the end of the last whole line at or above inLimit (0 for none, the
	// whole height for all), the run's line height set to the text's; 0 when empty or
	// without a graphic context.
	int32_t MeasureObjectHeight(VFormObject& inObject, VPrintRunState& ioRun, bool& outIsPicture, bool inPartial, int32_t inLimit);
	// The object printed at the run's position in page-sized parts cut at whole lines (16-unit
	// slices for a picture), the neighbours beside each line, each part framed by the border,
	// a page break between parts. Styled text goes to PrintStyledTextAcrossPages.
	void PrintTextAcrossPages(VFormObject& inObject, VPrintRunState& ioRun);
	// The same without the neighbours beside each line.
	void PrintStyledTextAcrossPages(VFormObject& inObject, VPrintRunState& ioRun);
	// --- Plug-in areas. Each area of the form is told that printing starts (and whether it
	// takes the height of its content comes back) or ends; the end goes out when the context
	// goes, to the areas told of a start.
	void NotifyPluginAreas(bool inStarts);
	// The height the area still has to print, asked with the printer's graphic context.
	int32_t GetPluginPrintHeight(VFormObject_Plugin& inArea);
	// An area taking its content's height at the run's position: on each page the part that
	// fits (the neighbours beside it in 16-unit slices), printed by the plug-in into the
	// area's rectangle cut there, a page break between parts, until nothing is left. A
	// plug-in whose height left does not shrink over two parts prints no more.
	void PrintPluginAcrossPages(VFormObject_Plugin& inArea, VPrintRunState& ioRun);
	// The variable-height objects of the detail area (from inDetailTop) in list order.
	std::vector<VVariableObject> CollectVariableObjects(int32_t inDetailTop);
	// Whether shown objects of fixed height share the object's rows. An empty variable-height
	// object takes no room unless it has such neighbours: its rows then print as the form
	// has them, so that the neighbours are not lost.
	bool HasNeighboursBeside(const VFormObject& inObject) const;
	// The detail's height with its variable-height objects at their measured height, after
	// the detail's objects and the form method ran "onLoad".
	int32_t ComputeDetailHeight(VPrintRunState& ioRun);

	// --- Subforms, printed in their frames when an area holding them prints (a subform that
	// shows no table prints nothing). Each one's table prints the list form the subform names
	// as its output form, the detail form as its input form, when the database finds them.
	void ApplySubformForms();
	// The subform in its frame (moved by the print origin): its list form's header at the
	// top, one detail per record of its table's selection while the detail fits above the
	// break area (subforms inside them printed in turn, to a few levels), empty rows of the
	// form's static objects down to the break area, the break area at the frame's bottom.
	// A subform that continues (kSubformContinued) starts at its table's current record and,
	// when records are left, asks for the detail holding it to be printed again (not when
	// its frame holds none).
	void PrintFixedSubform(VFormObject_Subform& inSubform);
	// A subform with a variable frame at the run's position: its list form's header, a detail
	// for every record of its table's selection and its break area, with page breaks between
	// records where the page is full (the header again at the top of the next page); the
	// detail's objects beside the subform's frame print beside its first rows.
	void PrintVariableSubform(VFormObject_Subform& inSubform, VPrintRunState& ioRun);
	// Its height so printed: header, break area and the details, at most a page of them
	// (0 when its form does not load).
	int32_t MeasureVariableSubform(VFormObject_Subform& inSubform, int32_t inPageHeight);
	// The continued subforms' tables go to their first records (a new record of the form
	// prints).
	void ResetSubformSelections();
	// Whether a continued subform printed since the last call has records left: the caller
	// prints the detail again, and each continued subform goes on where it stopped (a
	// subform that printed all its records prints none the next time).
	bool TakePrintAgain();

	// --- Printing events. The objects meeting the band, then the form method, run the event
	// with this context as the one the marker commands act on.
	int32_t RunPrintingEvent(int32_t inEvent, int32_t inTop, int32_t inBottom);
	// The context whose printing event (header, break, footer, detail) runs in the language
	// context; null outside those events.
	static VPrintingFormContext* FindRunningPrintingEvent(VDBLanguageContext* inContext);

private:
	// Every object reads its source's value again (the record printed now).
	void ReadObjectValues();
	// The part of the object from inPrinted down by inPart at the run's position: the
	// neighbours beside each line (unless inStyled), then the object drawn inDrawnHeight high
	// and clipped to the part, a text's border around the part.
	void PrintObjectPart(VFormObject& inObject, VPrintRunState& ioRun, int32_t inPrinted, int32_t inPart, int32_t inDrawnHeight, bool inStyled);
	void PrintAcrossPages(VFormObject& inObject, VPrintRunState& ioRun, bool inStyled);
	// The page clip as it was before the parts, the run's page break, the new page's context.
	void BreakPageBetweenParts(VPrintRunState& ioRun, const ulmo::VRegion& inPageClip);

	// The subforms meeting the page region, then printed by PrintFixedSubform.
	std::vector<VFormObject_Subform*> CollectSubformsIn(const ulmo::VRegion& inPageRegion) const;
	// The form's rows from inTop to inBottom (form coordinates) with inTop at the page
	// position inAt, cut at inLimit, within the frame's left and right.
	void PrintFormRows(const MacRect& inFrame, int32_t inAt, int32_t inTop, int32_t inBottom, int32_t inLimit, const VFormObjectFilter* inFilter);

	std::vector<std::pair<int16_t, int16_t>> fMarkerShifts;
	bool fPrintAgain = false;
	bool fContinuing = false;
	// By continued subform, the first record its next frame prints.
	std::map<const VFormObject_Subform*, ulmo::sLONG> fNextRecords;
	ulmo::VGraphicContext* fPrintContext = nullptr;
	int32_t fDrawingUses = 0;
	ulmo::VRegion fPageClip;
};
