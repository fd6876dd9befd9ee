#pragma once

// A form laid out on printed pages instead of in a window: where the form's origin falls on
// the page, the part of the page drawing may touch, the printer's graphic context while the
// form draws, and the list markers (header, header levels, detail, breaks, footer) that cut
// the form into the areas the printing routines print one at a time.

#include "forms/context/VFormContext.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/VRegion.h"

#include <cstdint>
#include <utility>
#include <vector>

class VFormObjectRef;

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
// A rectangle of the printable area's own coordinates moved onto the page and cut at the
// printable area's right and bottom.
MacRect SetPrintAreaRect(const MacRect& inPrintable, int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom);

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
	void AdjustListSettings() override;

	// --- Where the form's 0, 0 lies on the page (the form frame's origin).
	void SetPrintOrigin(int16_t inH, int16_t inV) { SetOrigin(inH, inV); }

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
	// The shown objects matching the reference, each at its own place and size but for the
	// coordinates given (form coordinates); false when none printed.
	bool PrintObject(const VFormObjectRef& inReference, const MacRect& inRect, bool inHasX, bool inHasY, bool inHasWidth, bool inHasHeight);

	// --- Printing events. The objects meeting the band, then the form method, run the event
	// with this context as the one the marker commands act on.
	int32_t RunPrintingEvent(int32_t inEvent, int32_t inTop, int32_t inBottom);
	// The context whose printing event (header, break, footer, detail) runs in the language
	// context; null outside those events.
	static VPrintingFormContext* FindRunningPrintingEvent(VDBLanguageContext* inContext);

private:
	// Every object of the current list reads its source's value (the record printed now).
	void ReadObjectValues();

	std::vector<std::pair<int16_t, int16_t>> fMarkerShifts;
	ulmo::VGraphicContext* fPrintContext = nullptr;
	int32_t fDrawingUses = 0;
	ulmo::VRegion fPageClip;
};
