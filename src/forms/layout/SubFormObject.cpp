/*
 * Reads a subform object from its chunk or its older 48-byte record, writes it back, turns it into
 * a runtime record, draws it and answers the editor's properties. One parser fills a plain struct
 * that ReadIFF applies to an object and CompileChunk turns straight into a record, so the two
 * paths must agree on flags, action codes and table. The shown form's document is loaded on first
 * need by const methods and then kept. Sizing and drawing rest on it, so a new form name has to
 * drop it before the size is worked out again.
 */
#include "forms/layout/SubFormObject.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/commands/MessageWindow.h"
#include "forms/context/VFormScroller.h"
#include "forms/layout/VLayoutDocument.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/paint/VGraphicContext.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutRecordNames.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

using namespace ulmo;

namespace {

constexpr uint8_t kActionEditSubrecord = 12;
constexpr uint8_t kActionAddSubrecord = 14;
constexpr uint8_t kActionDisplaySubrecord = 30;

void AppendShortMac(std::vector<uint8_t>& ioData, const VString& inText)
{
	uBYTE pascal[256] = {};
	CopyStringToPascal(inText, pascal, sizeof(pascal));
	// The length byte does not count itself, hence the + 1: "abc" appends the 4 bytes 3, 'a', 'b',
	// 'c'.
	ioData.insert(ioData.end(), pascal, pascal + pascal[0] + 1);
}

// Another code for a row is an edit, for the empty area an addition.
uint8_t RowActionCode(uint8_t inCode)
{
	// A code already corrected comes out unchanged, so codes may pass through here more than once.
	return inCode == 0 || inCode == kActionDisplaySubrecord ? inCode : kActionEditSubrecord;
}

uint8_t EmptyAreaActionCode(uint8_t inCode)
{
	return inCode == 0 ? 0 : kActionAddSubrecord;
}

// A table the host database's structure has no slot for is read as reference 1.
int16_t CorrectedTableReference(int16_t inReference)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// A negative reference is a table number negated: with 5 tables, -7 becomes 1 while -5 stays.
	// Without a host database there is nothing to compare with and the reference is kept.
	return inReference < 0 && database && -int32_t(inReference) > CountTablesOfDatabase(database) ? int16_t(1) : inReference;
}

// The flags, action codes and selection mode of a flags word of the older formats, over the
// page flag of the flags in force.
struct OldSubformFlags {
	uint16_t fFlags;
	uint8_t fRowCode = 0;
	uint8_t fEmptyCode = 0;
	int32_t fSelectionMode = 0;
};

OldSubformFlags ConvertedOldFlags(uint16_t inWord, uint16_t inFlags)
{
	// Of the old word only the bits of 0xE200 survive as they are. The page flag comes from
	// inFlags, so a caller must have that in place first, and the vertical bar is on whatever the
	// word says.
	OldSubformFlags result{ uint16_t((inWord & 0xE200) | (inFlags & kSubformPage) | kSubformVerticalBar) };
	// 0x0800 wins over 0x0400, and 0x1000 only adds double-click actions to either. So 0x1C00
	// gives an enterable subform with codes 12 and 14, and 0x1400 gives selection mode 1 with row
	// code 30 and no action for the empty area.
	if (inWord & 0x0800) {
		result.fFlags |= kSubformFocusable | kSubformEnterable;
		if (inWord & 0x1000) {
			result.fRowCode = kActionEditSubrecord;
			result.fEmptyCode = kActionAddSubrecord;
		}
	} else if (inWord & 0x0400) {
		result.fSelectionMode = 1;
		if (inWord & 0x1000)
			result.fRowCode = kActionDisplaySubrecord;
	}
	return result;
}

// A subform's chunk as far as it holds its members: the rectangle, the name, the painter and
// border, the flags word, the table, the two forms (Mac bytes), then each part only while
// the chunk has data left. Where the object keeps a value it is taken as it lies.
struct SubformChunk {
	MacRect fRect{};
	// The spans own nothing: they hold only as long as the chunk's bytes stay where they are, so
	// the texts are converted before the reader lets go of them.
	std::span<const uint8_t> fName;
	int32_t fLook = 0;
	int16_t fBorder = 0;
	uint16_t fStoredFlags = 0;
	int16_t fTable = 0;
	std::span<const uint8_t> fDetailForm;
	std::span<const uint8_t> fListForm;
	// The layout bytes: sizing, fit, level, visibility.
	bool fHasLayout = false;
	uint8_t fLayout[4] = {};
	// A chunk with its layout bytes and nothing after them takes the older flags word.
	bool fHasActions = false;
	uint8_t fActions[3] = {};
	uint8_t fBase[2] = {};
	int16_t fVerticalBar = -1; // the stored byte; -1 for none
	int32_t fMethod = 0;
	// A byte offset from the chunk's start, not a unit index. The units are copied out later by
	// TakeDataSource.
	size_t fSourceAt = 0; // the data source's units
	size_t fSourceUnits = 0;
	EventSet fEvents;
	uint8_t fTypeHint = 0;
	size_t fEnd = 0; // the bytes read
};

// 0, or kIFFChunkTooShort where the reading through the stream fails.
int32_t ParseSubformChunk(std::span<const uint8_t> inBytes, bool inSwap, SubformChunk& outChunk)
{
	// One cursor walks the parts in stored order. Wherever the data may end, the parser stops with
	// 0 and the parts not reached keep the defaults of SubformChunk, which the callers take as
	// absent.
	LayoutKindBytesReader in{ inBytes, 0, inSwap };
	int16_t rect[4];
	uint32_t look = 0;
	int16_t flags = 0;
	for (int16_t& value : rect) {
		if (!in.Word(value))
			return kIFFChunkTooShort;
	}
	if (!in.NameBytes(outChunk.fName) || !in.Long(look) || !in.Word(outChunk.fBorder) || !in.Word(flags) || !in.Word(outChunk.fTable) || !in.NameBytes(outChunk.fDetailForm) || !in.NameBytes(outChunk.fListForm))
		return kIFFChunkTooShort;
	outChunk.fRect = { rect[0], rect[1], rect[2], rect[3] };
	outChunk.fLook = int32_t(look);
	outChunk.fStoredFlags = uint16_t(flags);
	// Each call notes how far the cursor has come, so fEnd is right at whichever point the chunk
	// stops, including after the last byte, where the answer itself is not used.
	auto done = [&] {
		outChunk.fEnd = in.fAt;
		return in.Left() == 0;
	};
	auto bytes = [&](uint8_t* outBytes, size_t inCount) {
		for (size_t i = 0; i < inCount; ++i) {
			if (!in.Byte(outBytes[i]))
				return false;
		}
		return true;
	};
	if (done())
		return 0;
	if (!bytes(outChunk.fLayout, 4))
		return kIFFChunkTooShort;
	outChunk.fHasLayout = true;
	if (done())
		return 0;
	if (!bytes(outChunk.fActions, 3))
		return kIFFChunkTooShort;
	outChunk.fHasActions = true;
	if (done())
		return 0;
	if (!bytes(outChunk.fBase, 2))
		return kIFFChunkTooShort;
	if (done())
		return 0;
	// At least one byte is left here, or done would have returned, so the result of the read needs
	// no test.
	uint8_t vertical = 0;
	(void)in.Byte(vertical);
	outChunk.fVerticalBar = vertical;
	if (done())
		return 0;
	if (!in.Long(outChunk.fMethod))
		return kIFFChunkTooShort;
	if (done())
		return 0;
	// The data source: a count (-1 a null string), the units and a terminating 0 unit.
	int32_t count = 0;
	if (!in.Long(count))
		return kIFFChunkTooShort;
	if (count > 0) {
		// One unit of the room is kept for the terminator: with 10 bytes left, 5 units fit and the
		// count may be at most 4. Dividing the bytes left, rather than doubling the count, keeps a
		// huge count from overflowing.
		if (count > int32_t(in.Left() / 2) - 1)
			return kIFFChunkTooShort;
		outChunk.fSourceAt = in.fAt;
		outChunk.fSourceUnits = size_t(count);
		// Steps over the units and the terminator, 10 bytes for a count of 4. A count of 0 or less
		// skips nothing more.
		in.fAt += 2 * (size_t(count) + 1);
	}
	if (done())
		return 0;
	// The event mask: at most the two event words; further bytes are skipped.
	int32_t length = 0;
	if (!in.Long(length) || length < 0 || size_t(length) > in.Left())
		return kIFFChunkTooShort;
	// The end is fixed before any word is read, so the cursor lands after the mask whatever its
	// length. A length of 6 reads one word and skips 2 bytes; 12 reads two words and skips 4.
	const size_t maskEnd = in.fAt + size_t(length);
	for (int32_t word = 0; word < std::min(length, 8) / 4; ++word)
		(void)in.Long(outChunk.fEvents.fWords[word]);
	in.fAt = maskEnd;
	if (done())
		return 0;
	(void)in.Byte(outChunk.fTypeHint);
	(void)done();
	return 0;
}

// What a subform's record holds after its name.
void FillSubformRecord(MemHandle inRecord, const MacRect& inRect, uint8_t inSizing, int32_t inBorder, int16_t inLook, uint16_t inFlags, int16_t inTable, uint8_t inRowCode, uint8_t inEmptyCode, int32_t inSelectionMode, int32_t inMethod,
	const EventSet& inEvents, uint8_t inTypeHint, const VString& inDetailForm, const VString& inListForm, const VString& inDataSource)
{
	// BuildRuntimeObject and CompileChunk both fill their records here, so a field added to the
	// record needs a value from each of them.
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fRect = inRect;
	record.fSizing = inSizing;
	record.fBorder = inBorder;
	record.fPainterLook = inLook;
	record.fSubformFlags = inFlags;
	record.fTable = inTable;
	record.fRowDoubleClickAction = inRowCode;
	record.fEmptyAreaDoubleClickAction = inEmptyCode;
	record.fSelectionMode = inSelectionMode;
	record.fMethodReference = inMethod;
	record.fEvents = inEvents;
	record.fValueKind = inTypeHint;
	// A page subform shows its detail form only.
	if (!(inFlags & kSubformPage))
		record.fParts->SetListForm(inListForm);
	record.fParts->SetDetailForm(inDetailForm);
	record.fParts->fVariableName = inDataSource;
}

// The data source's units as the chunk holds them.
void TakeDataSource(std::span<const uint8_t> inBytes, bool inSwap, const SubformChunk& inChunk, VString& outText)
{
	// Cleared first, so a chunk without a data source gives an empty text and not what the string
	// held before.
	outText.Clear();
	if (inChunk.fSourceUnits == 0)
		return;
	// The units are read one at a time in the chunk's byte order, at any alignment: with fSourceAt
	// 60, the third unit is taken from offset 64.
	const LayoutKindBytesReader in{ inBytes, 0, inSwap };
	std::vector<UniChar> units(inChunk.fSourceUnits);
	for (size_t i = 0; i < units.size(); ++i)
		units[i] = UniChar(uint16_t(in.WordAt(inChunk.fSourceAt + 2 * i)));
	outText.AppendUniChars(units.data(), VIndex(units.size()));
}

} // namespace

void SubFormObject::ConvertOldFlags(uint16_t inWord)
{
	// The page flag is the one the object has at this moment; the other flags, both codes and the
	// selection mode are replaced.
	const OldSubformFlags converted = ConvertedOldFlags(inWord, fFlags);
	fFlags = converted.fFlags;
	fRowCode = converted.fRowCode;
	fEmptyCode = converted.fEmptyCode;
	fSelectionMode = converted.fSelectionMode;
	SetActionsFromCodes();
}

void SubFormObject::SetActionsFromCodes()
{
	// The codes are corrected before the names are chosen from them, so a name and its code cannot
	// disagree. Call this after every change of a code.
	fRowCode = RowActionCode(fRowCode);
	fEmptyCode = EmptyAreaActionCode(fEmptyCode);
	fRowAction = fRowCode == kActionEditSubrecord ? VString("editSubrecord") : fRowCode == kActionDisplaySubrecord ? VString("displaySubrecord") : VString();
	fEmptyAction = fEmptyCode == kActionAddSubrecord ? VString("addSubrecord") : VString();
}

void SubFormObject::ResetForChunk()
{
	// ReadIFF leaves alone the members that a short chunk does not reach, so an object used again
	// would carry over the last chunk's values without this. A new stored member needs its reset
	// here too.
	LayoutObject::ResetForChunk();
	fSubDocument.reset();
	fSubDocumentLoaded = false;
	for (VString* text : { &fDetailForm, &fListForm, &fDataSource, &fRowAction, &fEmptyAction })
		text->ClearKeepingSharedBuffer();
	fTypeHint = 0;
	fFlags = 0;
	fTable = 0;
	fFit = 0;
	fVisibility = 0;
	fHidden = 0;
	fExtraByte = 0;
	fRowCode = 0;
	fEmptyCode = 0;
	fSelectionMode = 0;
	fEvents.Clear();
	fMethod = 0;
}

int32_t SubFormObject::ReadIFF(IFFContext& ioContext)
{
	const int32_t left = IFFChunkBytesLeft(ioContext);
	const uint8_t* p = left > 0 ? IFFChunkBytesInPlace(ioContext) : nullptr;
	// No bytes left counts as a chunk too short; bytes that cannot be had in place are a different
	// error.
	if (!p)
		return left > 0 ? kIFFBadIFF : kIFFChunkTooShort;
	const std::span<const uint8_t> bytes(p, size_t(left));
	SubformChunk chunk;
	// Nothing of the object is set until the whole chunk has parsed and its bytes have been taken,
	// so an error leaves the object as it was.
	int32_t err = ParseSubformChunk(bytes, ioContext.fSwap, chunk);
	const uint8_t* taken = nullptr;
	if (err == 0)
		err = IFFReadInPlace(ioContext, int32_t(chunk.fEnd), taken);
	if (err != 0)
		return err;
	SetRect(chunk.fRect);
	SetNameBytes(chunk.fName, (GetStringFlags() & 1) != 0);
	SetLookCodeNormalized(chunk.fLook);
	SetBorderStyle(chunk.fBorder);
	CopyMacTextToString(chunk.fDetailForm.data(), int32_t(chunk.fDetailForm.size()), fDetailForm);
	CopyMacTextToString(chunk.fListForm.data(), int32_t(chunk.fListForm.size()), fListForm);
	// The bar is on by default, because only a chunk long enough to hold the separate bar byte can
	// turn it off.
	fFlags = uint16_t(chunk.fStoredFlags | kSubformVerticalBar);
	fTable = CorrectedTableReference(chunk.fTable);
	if (!chunk.fHasLayout)
		return 0;
	SetResizingOptions(chunk.fLayout[0]);
	fFit = chunk.fLayout[1];
	SetLayer(chunk.fLayout[2]);
	fVisibility = chunk.fLayout[3];
	// fFlags already holds the stored word here, so the conversion finds the page flag in it.
	if (!chunk.fHasActions) {
		ConvertOldFlags(chunk.fStoredFlags);
		return 0;
	}
	fRowCode = chunk.fActions[0];
	fEmptyCode = chunk.fActions[1];
	fSelectionMode = chunk.fActions[2];
	SetActionsFromCodes();
	fHidden = chunk.fBase[0];
	fExtraByte = chunk.fBase[1];
	// -1 means the byte was not stored, and the bar switched on above stays.
	if (chunk.fVerticalBar >= 0)
		fFlags = uint16_t(chunk.fVerticalBar ? (fFlags | kSubformVerticalBar) : (fFlags & ~kSubformVerticalBar));
	fMethod = chunk.fMethod;
	TakeDataSource(bytes, ioContext.fSwap, chunk, fDataSource);
	fEvents = chunk.fEvents;
	fTypeHint = chunk.fTypeHint;
	return 0;
}

int32_t SubFormObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	// Makes the record from the bytes alone, with no object in between. A chunk that does not
	// parse, or a name the test below refuses, is handed back for the object to read, so ReadIFF
	// is the one that reports a bad chunk.
	SubformChunk chunk;
	if (ParseSubformChunk(inChunk.fBytes, inChunk.fSwap, chunk) != 0 || !NameReadsAsStoredBytes(chunk.fName, (inChunk.fStringFlags & 1) != 0, inChunk.fTexts))
		return kCompileThroughObject;
	// A subform that fits its form takes the form's size: the object reads it.
	if (chunk.fHasLayout && chunk.fLayout[1] != 0)
		return kCompileThroughObject;
	// The flags, actions and selection as ReadIFF leaves them.
	OldSubformFlags taken{ uint16_t(chunk.fStoredFlags | kSubformVerticalBar) };
	// A chunk without layout bytes takes neither branch: as in ReadIFF, its flags stay as stored
	// with the bar on, and both codes and the selection mode are 0.
	if (chunk.fHasLayout && !chunk.fHasActions) {
		taken = ConvertedOldFlags(chunk.fStoredFlags, taken.fFlags);
	} else if (chunk.fHasActions) {
		taken.fRowCode = chunk.fActions[0];
		taken.fEmptyCode = chunk.fActions[1];
		taken.fSelectionMode = chunk.fActions[2];
		if (chunk.fVerticalBar == 0)
			taken.fFlags = uint16_t(taken.fFlags & ~kSubformVerticalBar);
	}
	MemHandle h = NewNamedRecordFromChunk(kRecordKindSubform, chunk.fName, inKind, inChunk);
	if (!h)
		return -36;
	VString detail, list, source;
	CopyMacTextToString(chunk.fDetailForm.data(), int32_t(chunk.fDetailForm.size()), detail);
	CopyMacTextToString(chunk.fListForm.data(), int32_t(chunk.fListForm.size()), list);
	TakeDataSource(inChunk.fBytes, inChunk.fSwap, chunk, source);
	int32_t look = chunk.fLook;
	// The rectangle goes in as stored, since a fit other than 0 has left this path and
	// GetSnappedRect changes nothing for 0. The codes are corrected here because no object runs
	// SetActionsFromCodes.
	FillSubformRecord(h, chunk.fRect, chunk.fHasLayout ? chunk.fLayout[0] : uint8_t(0), chunk.fBorder, int16_t(NormalizeLookCode(look)), taken.fFlags, CorrectedTableReference(chunk.fTable), RowActionCode(taken.fRowCode), EmptyAreaActionCode(taken.fEmptyCode),
		taken.fSelectionMode, chunk.fMethod, chunk.fEvents, chunk.fTypeHint, detail, list, source);
	outRecord = h;
	return 0;
}

int32_t SubFormObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	// The order must match ParseSubformChunk part by part. All the optional parts are written, so
	// the chunk reads back with its action bytes and its flags word is not taken for an older one.
	std::vector<uint8_t> data;
	const MacRect& r = GetRect();
	for (int16_t value : { r.fTop, r.fLeft, r.fBottom, r.fRight })
		AppendKindWord(data, value);
	WriteNameIFF(data);
	AppendKindLong(data, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(data, int16_t(GetBorderStyle()));
	AppendKindWord(data, int16_t(fFlags));
	AppendKindWord(data, fTable);
	AppendShortMac(data, fDetailForm);
	AppendShortMac(data, fListForm);
	// Nine bytes: the four of fLayout, the three of fActions and the two of fBase, as the parser
	// names them.
	for (uint8_t byte : { GetResizingOptions(), fFit, GetLayer(), fVisibility, fRowCode, fEmptyCode, uint8_t(fSelectionMode), fHidden, fExtraByte })
		data.push_back(byte);
	// The bar needs a byte of its own although its bit is in the flags word, because reading
	// switches that bit on in any case.
	data.push_back((fFlags & kSubformVerticalBar) ? 1 : 0);
	AppendKindLong(data, uint32_t(fMethod));
	WriteIFFUnicodeString(data, fDataSource, false);
	// The mask's length in bytes: two event words of 4.
	AppendKindLong(data, 8);
	AppendKindLong(data, fEvents.fWords[0]);
	AppendKindLong(data, fEvents.fWords[1]);
	data.push_back(fTypeHint);
	int32_t err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	// The trailing chunks follow only where the subform's own chunk was written without error.
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

const VString& SubFormObject::GetShownFormNameRef(bool inDetail) const
{
	// The whole chain of || is the condition: a page subform, a request for the detail form or an
	// empty list form name each give the detail form. The result refers to a member and changes
	// with it.
	return (fFlags & kSubformPage) || inDetail || fListForm.IsEmpty() ? fDetailForm : fListForm;
}

VDBQzTableProxy* SubFormObject::GetTableProxy() const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || fTable == 0)
		return nullptr;
	// The sign tells two kinds of reference apart: -3 is table 3 of the database, while a positive
	// value is a subtable field of the table the document's own form belongs to. That second kind
	// therefore needs a document with a form table.
	if (fTable < 0)
		return GetTableProxyOfDatabase(database, sWORD(-fTable));
	const VLayoutDocument* document = GetDocument();
	VDBQzTableProxy* own = document && document->GetFormTable() > 0 ? GetTableProxyOfDatabase(database, document->GetFormTable()) : nullptr;
	return own && IsSubtableField(own, fTable) ? GetSubtableProxy(own, fTable) : nullptr;
}

int16_t SubFormObject::GetShownTableNumber() const
{
	// A negative reference gives its number without asking a database, so this may answer where
	// GetTableProxy gives null.
	if (fTable < 0)
		return int16_t(-fTable);
	// A subtable's proxy has no number of its own: its engine table's is the one.
	const VDBQzTableProxy* table = fTable > 0 ? GetTableProxy() : nullptr;
	if (!table)
		return 0;
	if (const sWORD number = GetTableNumber(table))
		return number;
	const CDBQzTable* engine = table->GetEngineTable();
	return engine ? engine->GetNumber() : 0;
}

const VLayoutDocument* SubFormObject::LoadSubDocument() const
{
	if (fSubDocumentLoaded)
		return fSubDocument.get();
	// Set before the attempt, so a null result is kept as well: a form that cannot be shown is not
	// looked up again at each drawing, only after ForgetSubDocument or ResetForChunk.
	fSubDocumentLoaded = true;
	const VLayoutDocument* document = GetDocument();
	if (!document)
		return nullptr;
	const int16_t table = GetShownTableNumber();
	const bool page = (fFlags & kSubformPage) != 0;
	// A list subform shows nothing without a table or with the table of the form it stands on. A
	// page subform skips both tests.
	if (!page && (table <= 0 || table == document->GetFormTable()))
		return nullptr;
	// By the document's locator, else by the host database's form lists.
	int32_t number = document->LocateForm(table, GetShownFormNameRef());
	if (VFormInfo info; number == 0 && GetShownFormInfo(info))
		number = info.fID;
	fSubDocument = document->ReadHostedForm(number);
	return fSubDocument.get();
}

bool SubFormObject::GetShownFormInfo(VFormInfo& outForm, bool inDetail) const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VString& name = GetShownFormNameRef(inDetail);
	if (!database || name.IsEmpty())
		return false;
	VDBQzTableProxy* table = GetTableProxy();
	// Only a page subform may go on without a table; its lookup is then made with a null one.
	if (!table && !(fFlags & kSubformPage))
		return false;
	return database->FindFormInfo(table, name, outForm);
}

void SubFormObject::GetSize(int16_t& outWidth, int16_t& outHeight) const
{
	const MacRect& r = GetRect();
	int32_t height = r.fBottom - r.fTop;
	if (VFormInfo info; GetShownFormInfo(info)) {
		const int32_t header = info.fRecord.fMarkers[1], detail = info.fRecord.fMarkers[2];
		// The height is at least the rectangle's own, and never less than the detail marker, so at
		// least one whole row fits below when detail lies beyond header.
		height = std::max({ height, detail - header + 59, int32_t(detail) });
		// Rounds down to the header plus whole rows, and equal markers are left out since they
		// would divide by zero. With header 20, detail 50 and a rectangle 100 high, rows are 30,
		// (100 - 20) / 30 is 2, and the height becomes 80.
		if (detail != header)
			height = header + (detail - header) * ((height - header) / (detail - header));
	}
	int32_t width = r.fRight - r.fLeft;
	MacRect bounds;
	// The right edge of the first page's objects is the width, so empty space to their left
	// counts. Without a shown form the rectangle keeps its width.
	if (const VLayoutDocument* shown = LoadSubDocument(); shown && const_cast<VLayoutDocument*>(shown)->GetPageObjectsBounds(1, bounds))
		width = bounds.fRight;
	// The limits keep the size from being empty and the narrowing to 16 bits from wrapping.
	outWidth = int16_t(std::clamp<int32_t>(width, 1, INT16_MAX));
	outHeight = int16_t(std::clamp<int32_t>(height, 1, INT16_MAX));
}

MacRect SubFormObject::GetSnappedRect() const
{
	MacRect r = GetRect();
	if (fFit == 0)
		return r;
	int16_t width = 0, height = 0;
	GetSize(width, height);
	// The top left corner stays and the sum is formed in 32 bits before it is limited: left 32000
	// and width 1000 give 32767, not a negative edge.
	r.fRight = int16_t(std::clamp<int32_t>(r.fLeft + width, INT16_MIN, INT16_MAX));
	r.fBottom = int16_t(std::clamp<int32_t>(r.fTop + height, INT16_MIN, INT16_MAX));
	return r;
}

void SubFormObject::SnapSize()
{
	if (fFit != 0)
		SetRect(GetSnappedRect());
}

SubFormObject::SubFormObject(const LayoutObjectKind& inKind)
	: LayoutObject(inKind)
{
}

SubFormObject::~SubFormObject() = default;

void SubFormObject::ForgetSubDocument()
{
	// Both go together: with the flag still set, the null pointer would pass for the final answer.
	fSubDocument.reset();
	fSubDocumentLoaded = false;
}

void SubFormObject::SetListFormName(const VString& inName)
{
	fListForm = inName;
	// The order matters: SnapSize may load the shown form to measure it, and with the old document
	// still kept it would take the size of the form named before.
	ForgetSubDocument();
	SnapSize();
}

void SubFormObject::SetDetailFormName(const VString& inName)
{
	fDetailForm = inName;
	ForgetSubDocument();
	SnapSize();
}

int32_t SubFormObject::GetMissingFormMessage() const
{
	constexpr int32_t kTableMissingOrWrong = 46, kFormNotFound = 47;
	const VLayoutDocument* document = GetDocument();
	// Asking loads the form if that has not been tried yet. 0 stands for nothing to say, any other
	// result is the item Draw looks up in its string list.
	if (!document || LoadSubDocument())
		return 0;
	const int16_t table = GetShownTableNumber();
	// A page subform skips the table tests and can only lack its form.
	if (!(fFlags & kSubformPage)) {
		// A table the structure lacks counts only where there is a structure to ask.
		const bool missing = table == 0 || (VQzDatabase::GetHostDatabase() && !GetTableProxy());
		if (missing || table == document->GetFormTable())
			return kTableMissingOrWrong;
	}
	// A form found but not shown is one that would show itself: nothing is said.
	VFormInfo info;
	return document->LocateForm(table, GetShownFormNameRef()) != 0 || GetShownFormInfo(info) ? 0 : kFormNotFound;
}

void SubFormObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	if (rect.IsEmpty())
		return;
	ioContext.SaveState();
	// The white ground is painted even when there is neither a form nor a message to put on it.
	ioContext.SetFillColor(kWhiteColor);
	ioContext.FillRect(rect);
	if (const VLayoutDocument* shown = LoadSubDocument()) {
		ioContext.SaveState();
		// The clip keeps the shown form inside the rectangle, and the inner restore lifts it
		// before the bars and the frame are drawn.
		ioContext.ClipRect(rect);
		const MacRect area{ int16_t(rect.fTop), int16_t(rect.fLeft), int16_t(rect.fBottom), int16_t(rect.fRight) };
		const_cast<VLayoutDocument*>(shown)->Draw(ioContext, false, 1, true, false, area, int16_t(rect.fLeft), int16_t(rect.fTop), nullptr);
		ioContext.RestoreState();
	} else if (const int32_t item = GetMissingFormMessage(); item != 0) {
		VString message;
		if (GetListStringOrDefault(8021, item, message, nullptr)) {
			// Centred in the general preferences' font.
			const VFont font = RetainGeneralPrefsFont(VQzDatabase::GetHostDatabase(), 0);
			ioContext.SaveState();
			ioContext.ClipRect(rect);
			ioContext.SetFont(font);
			ioContext.SetTextColor(kBlackColor);
			// A text too wide to centre starts 2 from the left edge and is clipped on the right:
			// in a width of 100, a text of 60 starts at 20 and one of 120 at 2.
			const double left = rect.fLeft + std::max(2.0, (rect.GetWidth() - font.GetTextWidth(message)) / 2);
			const double top = rect.fTop + std::max(0.0, (rect.GetHeight() - font.GetLineHeight()) / 2);
			// The text is placed by its baseline, hence the ascent added to the top of the line.
			ioContext.DrawText(message, { left, top + font.GetAscent() });
			ioContext.RestoreState();
		}
	}
	// The bars inside the rectangle: a strip of their thickness along each edge shown.
	const double t = GetScrollBarWidth();
	const bool vertical = (fFlags & kSubformVerticalBar) != 0, horizontal = (fFlags & kSubformHorizontalBar) != 0;
	ioContext.SetFillColor(VColor(0xDD, 0xDD, 0xDD));
	ioContext.SetLineColor(VColor(0x80, 0x80, 0x80));
	ioContext.SetLineWidth(1);
	if (vertical) {
		// With both bars shown each stops short by the other's thickness, so they do not overlap
		// in the corner.
		const VRect bar{ rect.fRight - t, rect.fTop, rect.fRight, rect.fBottom - (horizontal ? t : 0) };
		ioContext.FillRect(bar);
		ioContext.FrameRect(bar.Inset(0.5, 0.5));
	}
	if (horizontal) {
		const VRect bar{ rect.fLeft, rect.fBottom - t, rect.fRight - (vertical ? t : 0), rect.fBottom };
		ioContext.FillRect(bar);
		ioContext.FrameRect(bar.Inset(0.5, 0.5));
	}
	// The frame comes last, over the outer edges of the bars.
	ioContext.SetLineColor(kBlackColor);
	ioContext.FrameRect(rect);
	ioContext.RestoreState();
}

int32_t SubFormObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	// The answer is 48 either way. With fewer bytes the object is not touched, and an answer
	// larger than inRemaining is the only sign of it.
	if (inRemaining < 48)
		return 48;
	auto word = [&](int inOffset) { return BinaryWord(inData + inOffset, IsForeignOrder()); };
	SetRect({ word(0), word(2), word(4), word(6) });
	fTable = word(12);
	// Each name has a length byte and room for 15 more, so a length byte of 200 is cut to 15 and
	// cannot run into the next field. The list form comes first here, while the chunk stores the
	// detail form first.
	auto name = [&](int inOffset, VString& outName) { CopyMacTextToString(inData + inOffset + 1, std::min<int32_t>(inData[inOffset], 15), outName); };
	name(14, fListForm);
	name(30, fDetailForm);
	ConvertOldFlags(uint16_t(word(8)));
	return 48;
}

MemHandle SubFormObject::BuildRuntimeObject() const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindSubform);
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	// The record gets the fitted rectangle while the object keeps the one it has.
	FillSubformRecord(h, GetSnappedRect(), GetResizingOptions(), GetBorderStyle(), GetLookCode(), fFlags, fTable, fRowCode, fEmptyCode, fSelectionMode, fMethod, fEvents, fTypeHint, fDetailForm, fListForm, fDataSource);
	return h;
}

// --- Properties: the options, actions and forms.

int32_t SubFormObject::HasProperty(int32_t inNumber) const
{
	int32_t state = LayoutObject::HasProperty(inNumber);
	// Answered 0 whatever the base class says.
	if (inNumber == 221)
		return 0;
	if (state != 1)
		return state;
	// The focus ring property depends on the subform being focusable.
	if (inNumber == 255)
		return (fFlags & kSubformFocusable) ? 1 : -1;
	// These are the list form, the selection mode, entering, both double-click actions and
	// deleting, which a page subform answers with -1. The detail form (342) and the fit (343)
	// stay.
	if ((fFlags & kSubformPage) && (inNumber == 341 || (inNumber >= 344 && inNumber <= 348)))
		return -1;
	return 1;
}

void SubFormObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	auto text = [&](const VString& inText) {
		// A fresh value first, so no field of the caller's earlier value is left in it.
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = inText;
	};
	auto flag = [&](uint16_t inBit) { outValue = VLayoutPropertyValue::Boolean((fFlags & inBit) != 0); };
	switch (inNumber) {
	case 238: flag(kSubformVerticalBar); return;
	case 241: text(fDataSource); return;
	case 247: flag(kSubformFocusable); return;
	// Answered the other way round from the bit: with the bit set the property is false.
	// SetProperty turns it round again.
	case 255: outValue = VLayoutPropertyValue::Boolean(!(fFlags & kSubformFocusRing)); return;
	case 341: text(fListForm); return;
	case 342: text(fDetailForm); return;
	case 343: outValue = VLayoutPropertyValue::Boolean(fFit != 0); return;
	// Choices count from 1 and the stored mode from 0.
	case 344: outValue = VLayoutPropertyValue::Choice(fSelectionMode + 1); return;
	case 345: flag(kSubformEnterable); return;
	case 346: outValue = VLayoutPropertyValue::Choice(fRowCode == kActionEditSubrecord ? 2 : fRowCode == kActionDisplaySubrecord ? 3 : 1); return;
	case 347: outValue = VLayoutPropertyValue::Choice(fEmptyCode == kActionAddSubrecord ? 2 : 1); return;
	case 348: flag(kSubformDeletable); return;
	case 349: outValue = VLayoutPropertyValue::Boolean(!(fFlags & kSubformPage)); return;
	case 436: flag(kSubformHorizontalBar); return;
	default:
		LayoutObject::GetProperty(inNumber, outValue);
	}
}

bool SubFormObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	// A value of another kind than boolean counts as on when its number is not 0.
	const bool on = ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0;
	auto flag = [&](uint16_t inBit, bool inSet, bool inRebuild) {
		fFlags = uint16_t(inSet ? (fFlags | inBit) : (fFlags & ~inBit));
		TouchDocument();
		outRefresh = true;
		// Only ever raised, so a relayout the caller already wants is not lost.
		outRelayout = outRelayout || inRebuild;
		return true;
	};
	switch (inNumber) {
	case 238: return flag(kSubformVerticalBar, on, false);
	// This bit and the page bit decide what HasProperty answers for other properties, so changing
	// either asks for a relayout.
	case 247: return flag(kSubformFocusable, on, true);
	case 255: return flag(kSubformFocusRing, !on, false);
	case 345: return flag(kSubformEnterable, on, false);
	case 348: return flag(kSubformDeletable, on, false);
	case 349: return flag(kSubformPage, !on, true);
	case 436: return flag(kSubformHorizontalBar, on, false);
	case 241:
		fDataSource = ioValue.fString;
		TouchDocument();
		outRefresh = true;
		return true;
	case 341:
	case 342:
		// Through the setters, which drop the kept document and fit the size again; assigning the
		// name alone would go on showing the old form.
		if (inNumber == 341)
			SetListFormName(ioValue.fString);
		else
			SetDetailFormName(ioValue.fString);
		TouchDocument();
		outRefresh = true;
		return true;
	case 343:
		// Switching the fit on resizes at once. Switching it off leaves the size last fitted, not
		// an earlier one.
		fFit = on ? 1 : 0;
		SnapSize();
		TouchDocument();
		outRefresh = true;
		return true;
	case 344:
		// A choice out of range is refused before anything changes. Draw shows nothing of the
		// selection mode or the actions, so these cases ask for no refresh.
		if (ioValue.fLong < 1 || ioValue.fLong > 3)
			return false;
		fSelectionMode = ioValue.fLong - 1;
		TouchDocument();
		return true;
	case 346:
		if (ioValue.fLong < 1 || ioValue.fLong > 3)
			return false;
		// Choices 1, 2 and 3 become codes 0, 12 and 30; the call after it brings the action's name
		// in line.
		fRowCode = ioValue.fLong == 2 ? kActionEditSubrecord : ioValue.fLong == 3 ? kActionDisplaySubrecord : 0;
		SetActionsFromCodes();
		TouchDocument();
		return true;
	case 347:
		if (ioValue.fLong < 1 || ioValue.fLong > 2)
			return false;
		fEmptyCode = ioValue.fLong == 2 ? kActionAddSubrecord : 0;
		SetActionsFromCodes();
		TouchDocument();
		return true;
	default:
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}
