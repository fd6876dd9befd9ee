// The older binary records of the grid view, its columns, headers and array sources, read
// from the list box's chunks of forms written before the description bag was stored. Each
// optional group is read only while the chunk has bytes left; every count is checked against
// the bytes left before anything is made.

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "forms/layout/LayoutKindBytes.h"
#include "printing/iff/IFFChunkStream.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

bool More(const IFFContext& inContext) { return IFFChunkBytesLeft(inContext) > 0; }

// A byte that is not the interprocess value becomes process scope, so an unexpected byte still
// yields one of the two.
uint8_t ScopeOfByte(uint8_t inByte) { return inByte == kGridInterprocessScope ? kGridInterprocessScope : kGridProcessScope; }

} // namespace

// Reads a byte count, then that many bytes of mask. outMask is written only once all of them are
// consumed, so after an error the caller's mask is as it was; a count of 0 succeeds and gives an
// empty mask.
int32_t ReadLegacyEventMask(IFFContext& ioContext, uint64_t& outMask)
{
	int32_t count = 0;
	int32_t err = IFFReadLongs(ioContext, &count, 4);
	if (err != 0)
		return err;
	if (count < 0)
		return kIFFClientError;
	if (count > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	// At most 64 events are kept: the first two longs; what is left is skipped.
	uint32_t words[2] = {};
	// Rounds down to whole longs. A count of 6 keeps 4 bytes and skips 2; a count of 12 keeps 8
	// and skips 4.
	const int32_t kept = std::min(count, 8) & ~3;
	if (kept > 0 && (err = IFFReadLongs(ioContext, words, kept)) != 0)
		return err;
	// The surplus must still be consumed, because VGridColumn::ReadLegacyRecord goes on to read
	// its script word from the byte after the mask.
	if (count > kept) {
		const uint8_t* skipped = nullptr;
		if ((err = IFFReadInPlace(ioContext, count - kept, skipped)) != 0)
			return err;
	}
	// The first long supplies bits 0 to 31 and the second bits 32 to 63; a long that was not read
	// counts as zero.
	outMask = uint64_t(words[0]) | (uint64_t(words[1]) << 32);
	return 0;
}

// The fixed part goes into locals first, so an error there changes no setting of the view and
// leaves outColumnCount at 0. An error in the optional groups comes after the setters and leaves
// the values read so far in place. words[1] and bytes[3] are read only to keep the position right.
int32_t VGridView::ReadLegacyRecord(IFFContext& ioContext, int32_t& outColumnCount)
{
	outColumnCount = 0;
	int32_t count = 0;
	int32_t err = IFFReadLongs(ioContext, &count, 4);
	int16_t words[2] = {};
	if (err == 0)
		err = IFFReadWords(ioContext, words, 4);
	uint8_t bytes[5] = {};
	if (err == 0)
		err = IFFReadBytes(ioContext, bytes, 5);
	int16_t selection = 0;
	if (err == 0)
		err = IFFReadWords(ioContext, &selection, 2);
	uint8_t lines[2] = {};
	if (err == 0)
		err = IFFReadBytes(ioContext, lines, 2);
	int32_t colors[2] = {};
	if (err == 0)
		err = IFFReadLongs(ioContext, colors, 8);
	if (err != 0)
		return err;
	outColumnCount = std::max(0, count);
	SetRowHeight(std::clamp<int32_t>(words[0], 1, 32767));
	ShowColHeaders(bytes[0] != 0);
	ShowColFooters(false);
	SetHScrollbarMode(bytes[1] != 0 ? 2 : 0);
	SetVScrollbarMode(bytes[2] != 0 ? 1 : 0);
	fSortable = bytes[4] != 0;
	// Any stored value other than none or single is taken as multiple.
	SetCellSelectionMode(selection == kCellSelectionNone || selection == kCellSelectionSingle ? sLONG(selection) : sLONG(kCellSelectionMultiple));
	fHorizontalLines = lines[0] != 0;
	fVerticalLines = lines[1] != 0;
	fHorizontalColor = VGridDynamicColor(sLONG(colors[0]));
	fVerticalColor = VGridDynamicColor(sLONG(colors[1]));
	// Stays 0 when the record ends early, and then no font or colour chunk is looked for.
	uint8_t styleFollows = 0;
	if (More(ioContext)) {
		uint8_t moveable = 0;
		if ((err = IFFReadBytes(ioContext, &moveable, 1)) != 0)
			return err;
		fMoveableRows = moveable != 0;
		// The style, font colour and background colour arrays.
		for (size_t i = 0; i < 3; ++i) {
			VString name;
			if ((err = ReadIFFUnicodeString(ioContext, name)) != 0)
				return err;
			// An empty name still uses up its turn, so index i keeps matching the order style,
			// font colour, background colour.
			if (!name.IsEmpty()) {
				VGridDataArray* source = new VGridDataArray(name, kGridUnknownScope);
				fStyleSources->Set(i, source);
				source->Release();
			}
		}
		if (More(ioContext)) {
			int32_t fixed = 0;
			if ((err = IFFReadLongs(ioContext, &fixed, 4)) != 0)
				return err;
			SetFixedColumns(fixed);
		}
		if (More(ioContext) && (err = IFFReadBytes(ioContext, &styleFollows, 1)) != 0)
			return err;
	}
	// Set before the chunks are looked at, so the view has a font even when no "GFON" turns up.
	fFont = GetDefaultCellFont();
	if (styleFollows != 0) {
		// The next chunk is the font when it is a "GFON", the one after it the colour when it
		// is a "GCLR".
		for (const int32_t wanted : { MakeIFFID("GFON"), MakeIFFID("GCLR") }) {
			// Each pass moves on one chunk whether or not its ID matches. A "GCLR" that comes
			// first is therefore passed over, as the first pass accepts only "GFON".
			const int32_t id = IFFNextChunk(ioContext);
			// The style byte promised these chunks, so running out of them is reported as a bad
			// file and not as a normal end.
			if (id < 0)
				return id == kIFFEndOfContext ? kIFFBadIFF : id;
			if (id == wanted && (err = id == MakeIFFID("GFON") ? fFont.ReadLegacy(ioContext) : fBackColor.ReadLegacy(ioContext)) != 0)
				return err;
		}
	}
	if (More(ioContext)) {
		int16_t ignored = 0;
		if ((err = IFFReadWords(ioContext, &ignored, 2)) != 0)
			return err;
	}
	return 0;
}

// The optional fields are nested: a record may stop after the flags, after the excluded word, or
// after the script word, and each stop is a success that leaves the later fields untouched.
int32_t VGridColumn::ReadLegacyRecord(IFFContext& ioContext)
{
	VString name;
	int32_t err = ReadIFFUnicodeString(ioContext, name);
	uint8_t visible = 0;
	if (err == 0)
		err = IFFReadBytes(ioContext, &visible, 1);
	int16_t widths[3] = {};
	if (err == 0)
		err = IFFReadWords(ioContext, widths, 6);
	uint8_t flags[2] = {};
	if (err == 0)
		err = IFFReadBytes(ioContext, flags, 2);
	if (err != 0)
		return err;
	fName = name;
	fVisibleSetting = visible != 0;
	// The maximum is raised to the minimum when it is smaller: a stored 80 and 20 give limits of
	// 80 and 80.
	SetLimits(std::max<int16_t>(0, widths[1]), std::max<int16_t>(widths[1], widths[2]));
	SetWidth(widths[0]);
	// Taken from GetWidth and not from widths[0], so the default follows whatever width SetWidth
	// settled on.
	SetDefaultWidth(GetWidth());
	fResizable = flags[0] != 0;
	fEnterable = flags[1] != 0;
	if (!More(ioContext))
		return 0;
	VString filter;
	if ((err = ReadIFFUnicodeString(ioContext, filter)) != 0)
		return err;
	fDisplayer.SetEntryFilter(filter);
	// The displayer's own older record carries nothing here: its font, format and colour
	// come in the chunks before the column's.
	int16_t excluded = 0;
	if ((err = IFFReadWords(ioContext, &excluded, 2)) != 0)
		return err;
	fExcludedList = excluded;
	if (!More(ioContext))
		return 0;
	if ((err = ReadLegacyEventMask(ioContext, fEventMask)) != 0)
		return err;
	int16_t script = 0;
	if ((err = IFFReadWords(ioContext, &script, 2)) != 0)
		return err;
	fScript = script;
	if (More(ioContext)) {
		uint8_t kind = 0;
		if ((err = IFFReadBytes(ioContext, &kind, 1)) != 0)
			return err;
		fFormatKind = kind;
	}
	if (More(ioContext)) {
		int32_t longScript = 0;
		if ((err = IFFReadLongs(ioContext, &longScript, 4)) != 0)
			return err;
		// When present, the long replaces the script number taken from the word above.
		fScript = longScript;
	}
	return 0;
}

int32_t VGridHeader::ReadLegacyRecord(IFFContext& ioContext)
{
	VString name, variable, title;
	int32_t err = ReadIFFUnicodeString(ioContext, name);
	if (err == 0)
		err = ReadIFFUnicodeString(ioContext, variable);
	uint8_t scope = 0;
	if (err == 0)
		err = IFFReadBytes(ioContext, &scope, 1);
	if (err == 0)
		err = ReadIFFUnicodeString(ioContext, title);
	uint8_t bytes[2] = {};
	if (err == 0)
		err = IFFReadBytes(ioContext, bytes, 2);
	if (err != 0)
		return err;
	fName = name;
	VGridVariable* header = new VGridVariable(variable, ScopeOfByte(scope));
	// The old variable is released without a null test, so the header must already hold one when
	// this is called.
	fVariable->Release();
	fVariable = header;
	fTitle = title;
	fIconLocation = bytes[1];
	if (More(ioContext)) {
		uint8_t source = 0;
		VString icon;
		if ((err = IFFReadBytes(ioContext, &source, 1)) != 0 || (err = ReadIFFUnicodeString(ioContext, icon)) != 0)
			return err;
		uint8_t ignored = 0;
		if ((err = IFFReadBytes(ioContext, &ignored, 1)) != 0)
			return err;
		fIconSource = source;
		fIconName = icon;
		if (More(ioContext)) {
			// The tip's number, then two words no reader keeps.
			int16_t tip[3] = {};
			if ((err = IFFReadWords(ioContext, tip, 6)) != 0)
				return err;
			fTip = NewTipRef(tip[0]);
		}
	}
	++fChangeCount;
	return 0;
}

int32_t VGridDataArray::ReadLegacyRecord(IFFContext& ioContext)
{
	VString name;
	int32_t err = ReadIFFUnicodeString(ioContext, name);
	uint8_t scope = 0;
	if (err == 0)
		err = IFFReadBytes(ioContext, &scope, 1);
	if (err != 0)
		return err;
	VGridVariable* variable = new VGridVariable(name, ScopeOfByte(scope));
	AddLevel(variable);
	variable->Release();
	if (More(ioContext)) {
		uint8_t kind = 0;
		if ((err = IFFReadBytes(ioContext, &kind, 1)) != 0)
			return err;
		// Kinds 0 to 8 are kept and 9 or more become 0; without this byte the declared type is not
		// touched.
		SetDeclaredType(kind >= 9 ? 0 : kind);
	}
	return 0;
}

void VGridHeader::TakeLegacyHeader(const VGridHeader& inOther)
{
	CopySettingsFrom(&inOther);
	fName = inOther.fName;
	// Retained before the old one is released: if both headers already hold the same variable,
	// releasing first could destroy it. Afterwards the two headers share one variable object.
	inOther.fVariable->Retain();
	fVariable->Release();
	fVariable = inOther.fVariable;
	fTip = inOther.fTip;
	++fChangeCount;
}

// A null part leaves the column's own as it is. The header and footer are copied into the objects
// the column already has, which stay in place.
void VGridColumn::TakeLegacyParts(const VGridFont* inFont, const VGridFormat* inFormat, const VGridColor* inColor, VGridData* inData, const VGridHeader* inHeader, const VGridFooter* inFooter)
{
	if (inFont)
		SetFont(*inFont, 0x3FF);
	if (inFormat)
		fDisplayer.SetFormat(*inFormat);
	if (inColor)
		fDisplayer.SetBackColor(*inColor);
	if (inData)
		SetData(inData);
	if (inHeader)
		GetHeader()->TakeLegacyHeader(*inHeader);
	if (inFooter)
		GetFooter()->CopySettingsFrom(inFooter);
}
