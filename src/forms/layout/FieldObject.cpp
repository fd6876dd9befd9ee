/*
 * Implements a layout object bound to one database field by table and field number: reading and
 * writing its chunk, building its runtime record, measuring it and drawing its picture in the
 * layout. ParseFieldBody is the one parser of the body; ReadKindBody uses it to fill an object,
 * while CompileChunk uses it to make a record without an object and hands harder chunks back to
 * the object path. Both record builders run FillFieldRecord and then FillFieldBinding, which looks
 * the field up in the host database. Sizes, widget kind and drawing also look it up on each call,
 * so they follow the current structure and need an answer for a field that does not exist. A table
 * number of 0 is replaced by the form's table after reading, because those lookups accept positive
 * numbers only.
 */
#include "forms/layout/FieldObject.h"
#include "forms/layout/LayoutRecordNames.h"
#include "forms/layout/LegacyColors.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObjectUtilities.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VariableVisitor.h"
#include "forms/context/VFormScroller.h"
#include "forms/objects/FormObjectKinds.h"
#include "widgets/painters/VIObj.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/paint/VGraphicContext.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

namespace {

// The mask a field gets from the older event flag of its identification block.
constexpr uint32_t kFieldEventsWithFlag = 0x9801F0;
constexpr uint32_t kFieldEventsWithoutFlag = 0x9801FA;

} // namespace

// Both the body and the kept trailing bytes must go, or AppendKindBody would write remains of an
// earlier chunk after the new one.
void FieldObject::ResetForChunk()
{
	EditableObject::ResetForChunk();
	fBody = FieldBody{};
	fRest.clear();
}

namespace {

// A field's own bytes as far as the chunk holds them; what goes to the layout object's common
// attributes is handed to the sink: Painter(look, border), Name(bytes), Flags(entry flags
// offset, resizing, level), LayoutBytes(466, 180).
template <typename Sink>
int32_t ParseFieldBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap, FieldBody& ioBody, Sink& ioSink)
{
	// A chunk that ends between members is complete, and the members not reached keep the values
	// they came with. fRestAt is set only at the very end, so callers can tell from it whether the
	// whole body was there.
	LayoutKindBytesReader in{ inBytes, inOffset, inSwap };
	// The identification block, then the painter and border: each read where it lies once it is
	// known to be there.
	if (in.Left() < 6)
		return kIFFChunkTooShort;
	ioBody.fField = in.WordAt(in.fAt);
	ioBody.fTable = in.WordAt(in.fAt + 2);
	ioBody.fOldEventFlag = inBytes[in.fAt + 4];
	ioBody.fReference = inBytes[in.fAt + 5];
	in.fAt += 6;
	// This is a starting value only: the event word stored further on replaces it, and a mask
	// block of 8 bytes or more replaces both words.
	ioBody.fEvents.fWords[0] = ioBody.fOldEventFlag ? kFieldEventsWithFlag : kFieldEventsWithoutFlag;
	ioBody.fEvents.fWords[1] = 0;
	// Each member after the identification block only while the chunk has data left.
	auto done = [&] { return in.Left() == 0; };
	if (done())
		return 0;
	if (in.Left() < 6)
		return kIFFChunkTooShort;
	ioSink.Painter(int32_t(in.LongAt(in.fAt)), in.WordAt(in.fAt + 4));
	in.fAt += 6;
	if (done())
		return 0;
	std::span<const uint8_t> name;
	if (!in.NameBytes(name))
		return kIFFChunkTooShort;
	ioSink.Name(name);
	uint8_t flags = 0, level = 0;
	uint32_t value = 0;
	if (done())
		return 0;
	// The entry flags byte follows the first event word.
	const size_t entryFlagsAt = in.fAt + 4;
	// Reading stops at the first member that fails. If no bytes are left the chunk just ended and
	// the result is 0, but the sink does not get its Flags call; leftover bytes too few for the
	// member are an error. The sink is given the offset of the entry flags byte as well, because
	// the object decodes that byte itself.
	if (!in.Long(ioBody.fEvents.fWords[0]) || !in.Byte(ioBody.fPackedFlags) || !in.Byte(flags) || !in.Byte(ioBody.fVerticalBar) || !in.Long(ioBody.fOldTip) || !in.Byte(ioBody.fTransparent) || !in.Long(value)
		|| !in.Byte(ioBody.fHorizontalBar) || !in.Byte(level))
		return done() ? 0 : kIFFChunkTooShort;
	ioSink.Flags(entryFlagsAt, flags, level);
	// A stored -2 is taken as 0, and AppendKindBody then writes 0.
	ioBody.fValue = int32_t(value) == -2 ? 0 : int32_t(value);
	if (done())
		return 0;
	// The mask carries its own length, which must fit in what is left of the chunk. With length 12
	// two words are read and 4 bytes skipped; with length 4 nothing is read and the word from
	// above stays.
	uint32_t maskLength = 0;
	if (!in.Long(maskLength) || maskLength > in.Left())
		return kIFFChunkTooShort;
	const size_t maskEnd = in.fAt + maskLength;
	if (maskLength >= 8) {
		(void)in.Long(ioBody.fEvents.fWords[0]);
		(void)in.Long(ioBody.fEvents.fWords[1]);
	}
	// Continuing from the computed end, not from where reading stopped, keeps the following
	// members aligned for any mask length.
	in.fAt = maskEnd;
	if (done())
		return 0;
	for (uint8_t& byte : ioBody.fBytes) {
		if (!in.Byte(byte))
			return kIFFChunkTooShort;
	}
	// The layout part keeps 466, 180 and 590; the third stored byte is the extra one.
	ioSink.LayoutBytes(ioBody.fBytes[0], ioBody.fBytes[1]);
	if (done())
		return 0;
	// From here on the members come as one group: once any byte of it is present, all must be. The
	// fourth byte is read past and not kept.
	uint32_t method = 0;
	uint8_t ignored = 0;
	if (!in.Long(method) || !in.Byte(ioBody.fPropertyBytes[0]) || !in.Byte(ioBody.fPropertyBytes[1]) || !in.Byte(ioBody.fAutoDrop) || !in.Byte(ignored) || !in.Byte(ioBody.fAutoDrag))
		return kIFFChunkTooShort;
	ioBody.fMethod = int32_t(method);
	ioBody.fRestAt = in.fAt;
	return 0;
}

// The record of a field: its rectangle, copies of its font and drawing specs, the method, the
// event mask and the object method over it.
void FillFieldRecord(MemHandle inRecord, const MacRect& inRect, const VLayoutObjectFontSpec& inFont, const VLayoutObjectDrawingSpec& inDrawing, int32_t inMethodNumber, const EventSet& inEvents, int32_t inMethod)
{
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fRect = inRect;
	record.fParts->fDrawingSpec = ShareRecordSettings(inRecord, inDrawing);
	record.fParts->fFontSpec = ShareRecordSettings(inRecord, inFont);
	record.fMethodReference = inMethodNumber;
	record.fEvents = inEvents;
	// The object's own method wins over the method number; 0 leaves the number in place.
	// DeclareVariables makes the same choice.
	if (inMethod != 0)
		record.fMethodReference = inMethod;
}

// A field's record is an entry record bound to its field, "[Table]Field", of the field's type,
// holding the display format (made only then) unless the field is a text; a field the host
// database's structure lacks is bound to nothing, of type 5.
template <typename MakeFormat>
void FillFieldBinding(MemHandle ioRecord, int16_t inTable, int16_t inField, MakeFormat&& inMakeFormat)
{
	// Overrides the kind the record was created with; CompileChunk creates it as a shape.
	GetRecordHeader(ioRecord)->fKind = kRecordKindVariable;
	ObjectDescriptionRecord& record = NewObjectRecordFields(ioRecord);
	record.fObjectType = 0;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VDBQzTableProxy* table = database && inTable > 0 ? GetTableProxyOfDatabase(database, inTable) : nullptr;
	if (!table || !FieldExists(table, inField)) {
		record.fValueKind = 5;
		return;
	}
	VString tableName, fieldName;
	GetTableName(table, tableName);
	GetFieldName(table, inField, fieldName);
	VString& binding = record.fParts->fVariableName;
	// Field Name of table People is bound as "[People]Name".
	binding.FromUTF8("[" + tableName.ToUTF8() + "]" + fieldName.ToUTF8());
	sWORD length = 0;
	record.fValueKind = GetFieldTypeAndLength(table, inField, &length, false);
	// The format is asked for only after this point, so the work of decoding it is spared for
	// types 0 and 2.
	if (record.fValueKind == 0 || record.fValueKind == 2)
		return;
	VString format = inMakeFormat();
	// An empty format sets no format text on the record.
	if (!format.IsEmpty())
		SetFormatText(record, std::move(format));
}

} // namespace

int32_t FieldObject::ReadKindBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap)
{
	fRest.clear();
	struct ObjectSink {
		FieldObject& fObject;
		std::span<const uint8_t> fBytes;
		void Painter(int32_t inLook, int16_t inBorder)
		{
			fObject.SetLookCodeNormalized(inLook);
			fObject.SetBorderStyle(inBorder);
		}
		void Name(std::span<const uint8_t> inName) { fObject.SetNameBytes(inName, (fObject.GetStringFlags() & 1) != 0); }
		void Flags(size_t inEntryFlagsAt, uint8_t inResizing, uint8_t inLevel)
		{
			fObject.ReadEntryFlagsByte(fBytes, inEntryFlagsAt);
			fObject.SetResizingOptions(inResizing);
			fObject.SetLayer(inLevel);
		}
		void LayoutBytes(uint8_t in466, uint8_t in180)
		{
			// The object holds three layout bytes but the chunk gives only two here, so the
			// present ones are fetched first to keep the third.
			uint8_t layout[3];
			fObject.GetLayoutBytes(layout);
			layout[0] = in466;
			layout[1] = in180;
			fObject.SetLayoutBytes(layout);
		}
	} sink{ *this, inBytes };
	// The parse works on a fresh body, so members a short chunk lacks do not keep values from an
	// earlier read. Only the event mask is carried over, and it survives only when the chunk is
	// too short for the identification block.
	FieldBody body;
	body.fEvents = fBody.fEvents;
	int32_t err = ParseFieldBody(inBytes, inOffset, inSwap, body, sink);
	// Taken over even after an error: the members read up to that point stay, like the attributes
	// the sink has already set on the object.
	fBody = body;
	TakeFormTableForNone();
	// A zero fRestAt means the body ended before its last member, so no later members can follow.
	if (err != 0 || body.fRestAt == 0)
		return err;
	// The help tip onwards; what follows the last member is kept as read.
	LayoutKindBytesReader in{ inBytes, body.fRestAt, inSwap };
	// These steps share one reader and must keep this order, which is the one AppendKindBody
	// writes in. Each runs only while bytes remain and nothing has failed.
	if (in.Left() > 0)
		err = ReadTipToByte562(in);
	if (err == 0 && in.Left() > 0)
		err = ReadRotationToLastByte(in);
	if (err == 0 && in.Left() > 0)
		fRest.assign(inBytes.begin() + ptrdiff_t(in.fAt), inBytes.end());
	return err;
}

// Makes the record straight from the chunk's bytes. Whatever needs a real object gives
// kCompileThroughObject, and each of those returns comes before the record is allocated, so there
// is nothing to release.
int32_t FieldObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	CommonPart common;
	if (!ReadCommonPartInPlace(inChunk, common))
		return kCompileThroughObject;
	// Only the name of the object's attributes goes into the record.
	struct NameSink {
		std::span<const uint8_t> fName;
		void Painter(int32_t, int16_t) {}
		void Name(std::span<const uint8_t> inName) { fName = inName; }
		void Flags(size_t, uint8_t, uint8_t) {}
		void LayoutBytes(uint8_t, uint8_t) {}
	} sink;
	FieldBody body;
	// A damaged body takes the object path too, as does a name that cannot be used exactly as
	// stored.
	if (ParseFieldBody(common.fBytes, common.fKindAt, common.fSwap, body, sink) != 0 || !NameReadsAsStoredBytes(sink.fName, (inChunk.fStringFlags & 1) != 0, inChunk.fTexts))
		return kCompileThroughObject;
	// The help tip onwards (a tip, a filter, a rotation for the record) is the object's to read.
	if (body.fRestAt != 0 && body.fRestAt < common.fBytes.size())
		return kCompileThroughObject;
	MemHandle h = NewNamedRecordFromChunk(kRecordKindShape, sink.fName, inKind, inChunk);
	if (!h)
		return -36;
	FillFieldRecord(h, common.fRect, inChunk.fSpecs.fFont, inChunk.fSpecs.fDrawing.GetResolvedSettings(), common.fMethodNumber, body.fEvents, body.fMethod);
	// Does for the record what TakeFormTableForNone does for an object, since no object exists
	// here: table 0 means the form's table.
	const int16_t table = body.fTable != 0 ? body.fTable : int16_t(inChunk.fDocument.GetFormTable());
	// The display format lies at the end of the common header as a length byte followed by its
	// characters. The lambda runs during this call, so what it captures by reference is still
	// alive.
	FillFieldBinding(h, table, body.fField, [&] { return DisplayFormatOfBytes(common.fBytes.subspan(kCommonHeaderSize + 1, common.fBytes[kCommonHeaderSize]), inChunk.fStringFlags, inChunk.fTexts); });
	outRecord = h;
	return 0;
}

// Must write members in exactly the order ParseFieldBody and ReadKindBody take them; a change in
// one needs the same change in the other. All members are written, even if the chunk that was read
// ended early.
void FieldObject::AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>&, size_t) const
{
	AppendKindWord(ioData, fBody.fField);
	AppendKindWord(ioData, fBody.fTable);
	// The place of the older event flag. A reader starts from the mask for 0 and then replaces it
	// with the event words written below.
	ioData.push_back(0);
	ioData.push_back(fBody.fReference);
	AppendKindLong(ioData, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(ioData, int16_t(GetBorderStyle()));
	WriteNameIFF(ioData);
	AppendKindLong(ioData, fBody.fEvents.fWords[0]);
	// The top three bits come from the byte as it was read and the entry flags from the object's
	// present state: 0xA3 with flags 0x05 gives 0xA5.
	ioData.push_back(uint8_t((fBody.fPackedFlags & 0xE0) | GetEntryFlagsByte()));
	ioData.push_back(GetResizingOptions());
	ioData.push_back(fBody.fVerticalBar);
	AppendKindLong(ioData, fBody.fOldTip);
	ioData.push_back(fBody.fTransparent);
	AppendKindLong(ioData, uint32_t(fBody.fValue));
	ioData.push_back(fBody.fHorizontalBar);
	ioData.push_back(GetLayer());
	// The length of the mask block, two 4-byte words. The first word repeats the one written
	// before the entry flags, so both places agree.
	AppendKindLong(ioData, 8);
	AppendKindLong(ioData, fBody.fEvents.fWords[0]);
	AppendKindLong(ioData, fBody.fEvents.fWords[1]);
	uint8_t layout[3];
	// The first two of the six bytes come from the object, where they may have changed since
	// reading; the other four are written from the body.
	GetLayoutBytes(layout);
	ioData.push_back(layout[0]);
	ioData.push_back(layout[1]);
	ioData.insert(ioData.end(), fBody.fBytes + 2, fBody.fBytes + 6);
	AppendKindLong(ioData, uint32_t(fBody.fMethod));
	ioData.push_back(fBody.fPropertyBytes[0]);
	ioData.push_back(fBody.fPropertyBytes[1]);
	ioData.push_back(fBody.fAutoDrop);
	// Fills the byte the parser reads past; leaving it out would shift every member after it.
	ioData.push_back(0);
	ioData.push_back(fBody.fAutoDrag);
	AppendTipToByte562(ioData);
	AppendRotationToLastByte(ioData);
	// Bytes beyond the last known member go back at the end unchanged, so they survive a read and
	// a write.
	ioData.insert(ioData.end(), fRest.begin(), fRest.end());
}

MemHandle FieldObject::BuildRuntimeObject() const
{
	MemHandle h = EditableObject::BuildRuntimeObject();
	if (!h)
		return nullptr;
	FillFieldRecord(h, GetRect(), GetFontSpec(), GetDrawingSpec(), GetMethodNumber(), fBody.fEvents, fBody.fMethod);
	// A coded format is passed on as empty, so the record gets no format text for it.
	FillFieldBinding(h, fBody.fTable, fBody.fField, [&] { return HasCodedDisplayFormat() ? VString() : GetDisplayFormatText(); });
	FillLaterMembersRecord(h);
	return h;
}

// The steps build on each other and run from oldest to newest. Below version 1 both flags are
// turned on; below version 3, 248 then takes the value of 247, so a version 2 field with 247 off
// ends with 248 off too.
void FieldObject::UpgradeFromVersion(int16_t inVersion)
{
	if (inVersion < 1) {
		SetEntryFlag(247, true);
		SetEntryFlag(248, true);
	}
	if (inVersion < 3)
		SetEntryFlag(248, GetEntryFlag(247));
}

void FieldObject::DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const
{
	// All zeros is an empty Pascal string, and that is what the visitor gets when the field cannot
	// be found; the table and field numbers are passed all the same.
	uint8_t reference[256] = {};
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VDBQzTableProxy* table = database && fBody.fTable > 0 ? GetTableProxyOfDatabase(database, fBody.fTable) : nullptr;
	if (table && FieldExists(table, fBody.fField)) {
		VString tableName, fieldName;
		GetTableName(table, tableName);
		GetFieldName(table, fBody.fField, fieldName);
		VString text;
		text.FromUTF8("[" + tableName.ToUTF8() + "]" + fieldName.ToUTF8());
		CopyStringToPascal(text, reference, sizeof(reference));
	}
	const uint8_t noName[1] = { 0 };
	ioVisitor.DeclareVariable(inIndex, 0, reference, fBody.fTable, fBody.fField, 0, fBody.fMethod != 0 ? fBody.fMethod : GetMethodNumber(), noName, 0);
}

// Reads the older fixed header of 28 bytes and leaves what follows to ReadBinaryEnd. With fewer
// bytes the object is untouched and the header size is returned.
int32_t FieldObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	const bool swapped = IsForeignOrder();
	constexpr int32_t kLegacyFieldHeader = 28;
	if (inRemaining < kLegacyFieldHeader)
		return kLegacyFieldHeader;
	SetRect({ BinaryWord(inData, swapped), BinaryWord(inData + 2, swapped), BinaryWord(inData + 4, swapped), BinaryWord(inData + 6, swapped) });
	SetLegacyFont(uint16_t(BinaryWord(inData + 10, swapped)), inData[8], uint16_t(BinaryWord(inData + 12, swapped)));
	fBody.fField = BinaryWord(inData + 14, swapped);
	// The table number is a single byte in this format, while the field number before it is a word
	// that may need swapping.
	fBody.fTable = inData[17];
	fBody.fOldEventFlag = inData[18];
	fBody.fEvents.fWords[0] = fBody.fOldEventFlag ? kFieldEventsWithFlag : kFieldEventsWithoutFlag;
	fBody.fEvents.fWords[1] = 0;
	// Has to follow the reading of fTable, as it acts only on a table number of 0.
	TakeFormTableForNone();
	SetPrologueBytes(inData[16], inData[20]);
	ConvertLegacyColorPair(BinaryWord(inData + 22, swapped), BinaryWord(inData + 24, swapped), GetDrawingSpec());
	SetMethodNumber(BinaryWord(inData + 26, swapped));
	return ReadBinaryEnd(inData, inRemaining, kLegacyFieldHeader);
}

// Without a host database there is nothing to compare with, so the field is not reported missing.
// With one, a table number of 0 or below counts as missing.
bool FieldObject::NamesMissingField() const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database)
		return false;
	VDBQzTableProxy* table = fBody.fTable > 0 ? GetTableProxyOfDatabase(database, fBody.fTable) : nullptr;
	return !table || !FieldExists(table, fBody.fField);
}

// -1 covers no database, no such table and no such field alike; callers test for a negative kind
// before comparing with others.
int32_t FieldObject::GetFieldKind() const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VDBQzTableProxy* table = database && fBody.fTable > 0 ? GetTableProxyOfDatabase(database, fBody.fTable) : nullptr;
	if (!table || !FieldExists(table, fBody.fField))
		return -1;
	return GetFieldTypeAndLength(table, fBody.fField, nullptr, false);
}

void FieldObject::GetSize(int16_t& outWidth, int16_t& outHeight) const
{
	const MacRect& rect = GetRect();
	// The absolute values give a usable size even if the rectangle's edges are swapped.
	outWidth = int16_t(std::abs(rect.fRight - rect.fLeft));
	outHeight = int16_t(std::abs(rect.fBottom - rect.fTop));
	const int32_t kind = GetFieldKind();
	// Missing fields and kinds 3 and 10 keep the plain size of the rectangle, with no rounding to
	// lines and no least width.
	if (kind < 0 || kind == 3 || kind == 10)
		return;
	if (kind == 6) {
		// The check box, or the radio buttons of a two-part format, measured with the format.
		const VString title = GetDisplayFormatText();
		// If the widget cannot be measured, the field is sized as lines of text like the kinds
		// below.
		if (MeasureWidget(GetWidgetKind() == kVICheckBox ? 4 : 3, title, outWidth, outHeight))
			return;
	}
	int16_t lineHeight = 0, ascent = 0;
	GetFontMetrics(lineHeight, ascent);
	outHeight = WholeLinesOf(outHeight, lineHeight);
	outWidth = std::max<int16_t>(outWidth, 100);
}

// The minimum of 1 by 1 applies to every field. Snapping changes only the height, to whole lines
// of the field's font, and leaves out the same kinds GetSize does.
void FieldObject::ConstrainSize(VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap) const
{
	ioWidth = std::max<int16_t>(ioWidth, 1);
	ioHeight = std::max<int16_t>(ioHeight, 1);
	if (!inSnap)
		return;
	const int32_t kind = GetFieldKind();
	if (kind < 0 || kind == 3 || kind == 10)
		return;
	int16_t lineHeight = 0, ascent = 0;
	GetFontSpecMetrics(ioContext, GetFontSpec(), lineHeight, ascent);
	ioHeight = WholeLinesOf(ioHeight, lineHeight);
}

// Without a document the number stays 0, and the lookups then treat the field as missing.
void FieldObject::TakeFormTableForNone()
{
	if (fBody.fTable == 0 && GetDocument())
		fBody.fTable = GetDocument()->GetFormTable();
}

int32_t FieldObject::GetWidgetKind() const
{
	if (GetFieldKind() != 6)
		return kVIFieldFrame;
	const VString format = GetDisplayFormatText();
	// A format with one part, such as "Active", makes a check box; "Yes;No" and an empty format
	// make radio buttons.
	return !format.IsEmpty() && format.FindUniChar(';') == 0 ? kVICheckBox : kVIRadioButton;
}

// For kinds 2 and 38 the scroll bars lie outside the rectangle, so each one that is on adds its
// width: with bars 16 wide, a right edge of 200 becomes 216. Other kinds keep their own rectangle.
MacRect FieldObject::GetOuterRect() const
{
	MacRect outer = GetRect();
	const int32_t kind = GetFieldKind();
	if (kind == 2 || kind == 38) {
		if (fBody.fVerticalBar != 0)
			outer.fRight = int16_t(outer.fRight + GetScrollBarWidth());
		if (fBody.fHorizontalBar != 0)
			outer.fBottom = int16_t(outer.fBottom + GetScrollBarWidth());
	}
	return outer;
}

namespace {

// One line of text in the rectangle, by the font spec's alignment.
void DrawTextLineAligned(VGraphicContext& ioContext, const VString& inText, const VLayoutObjectFontSpec& inSpec, const VRect& inRect)
{
	// An empty font name falls back to the family of standard font 2, and a size of 0 or below to
	// 12.
	const VFont font(inSpec.fName.IsEmpty() ? VFont::RetainStdFont(2).GetFamily() : inSpec.fName, inSpec.fSize > 0 ? inSpec.fSize : 12, inSpec.GetToolkitFace());
	ioContext.SetFont(font);
	constexpr double kInset = 2;
	double left = inRect.fLeft + kInset;
	switch (inSpec.GetTextAlignment()) {
	// Centring uses the full width without the inset: a text 40 wide in a rectangle 100 wide
	// starts 30 from the left. A text wider than the rectangle starts left of it, and the caller's
	// clipping cuts it.
	case 1: left = inRect.fLeft + (inRect.GetWidth() - font.GetTextWidth(inText)) / 2; break;
	case 2: left = inRect.fRight - kInset - font.GetTextWidth(inText); break;
	default: break;
	}
	ioContext.DrawText(inText, { left, inRect.fTop + kInset + font.GetAscent() });
}

// A scroll bar of a field's picture: a grey track framed, an arrow box at each end (the
// painters draw scroll bars only as parts of running objects).
void DrawFieldScrollBar(VGraphicContext& ioContext, const VRect& inBar)
{
	ioContext.SetFillColor(VColor(0xDD, 0xDD, 0xDD));
	ioContext.FillRect(inBar);
	ioContext.SetLineColor(VColor(0x80, 0x80, 0x80));
	ioContext.SetLineWidth(1);
	// The longer side gives the direction, and a square bar counts as vertical. The shorter side
	// is the thickness and also the side of the square box at each end.
	const bool horizontal = inBar.GetWidth() > inBar.GetHeight();
	const double t = horizontal ? inBar.GetHeight() : inBar.GetWidth();
	const VRect first = horizontal ? VRect{ inBar.fLeft, inBar.fTop, inBar.fLeft + t, inBar.fBottom } : VRect{ inBar.fLeft, inBar.fTop, inBar.fRight, inBar.fTop + t };
	const VRect last = horizontal ? VRect{ inBar.fRight - t, inBar.fTop, inBar.fRight, inBar.fBottom } : VRect{ inBar.fLeft, inBar.fBottom - t, inBar.fRight, inBar.fBottom };
	// Insetting by half the line width keeps the whole 1-wide line within the box instead of
	// straddling its edge.
	for (const VRect& box : { first, last })
		ioContext.FrameRect(box.Inset(0.5, 0.5));
	ioContext.FrameRect(inBar.Inset(0.5, 0.5));
}

} // namespace

VString FieldObject::GetLocalizedFormatText() const
{
	const VString format = GetDisplayFormatText();
	VString joined;
	VIndex start = 1;
	// Positions count from 1, and the loop runs one past the end so that the last part is handled
	// like those closed by ';'. In "Yes;No" position 4 closes a part of length 3 and position 7
	// one of length 2.
	for (VIndex i = 1; i <= format.GetLength() + 1; ++i) {
		if (i <= format.GetLength() && format[i - 1] != ';')
			continue;
		VString part;
		format.GetSubString(start, i - start, part);
		(void)LocalizeDisplayedText(part, false);
		// The separator depends on the position, not on the text collected so far, so empty parts
		// keep their place.
		if (start > 1)
			joined.AppendUniChar(';');
		joined += part;
		start = i + 1;
	}
	return joined;
}

void FieldObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	// Leaves before the first SaveState, so saves and restores stay paired.
	if (rect.IsEmpty())
		return;
	ioContext.SaveState();
	// In its drawing's colours: the background unless transparent; what the field shows only
	// when the structure has it (a missing one shows nothing more); the border of its style.
	ApplyDrawingColours(ioContext);
	if (fBody.fTransparent == 0)
		ioContext.FillRect(rect);
	// The border is drawn around this at the end; it starts as the rectangle and grows only when
	// scroll bars are added outside.
	VRect frame = rect;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VDBQzTableProxy* table = database && fBody.fTable > 0 ? GetTableProxyOfDatabase(database, fBody.fTable) : nullptr;
	if (table && FieldExists(table, fBody.fField)) {
		const int32_t kind = GetFieldTypeAndLength(table, fBody.fField, nullptr, false);
		const VLayoutDocument* document = GetDocument();
		const int32_t mode = document ? document->GetDisplayMode() : 0;
		const VLayoutObjectFontSpec& spec = GetFontSpec();
		// An inner state for the clipping alone. It is restored before the scroll bars are drawn,
		// since those of text and object fields would otherwise be clipped away.
		ioContext.SaveState();
		ioContext.ClipRect(rect);
		// In display mode 2 a boolean shows its reference text like other fields. Without a
		// document the mode is 0.
		if (kind == 6 && mode != 2) {
			// A boolean: its check box (a one-part format) or its radio buttons, titled by the
			// format (in display mode 1 each of its ";" parts localized).
			const VString title = mode == 1 ? GetLocalizedFormatText() : GetDisplayFormatText();
			const int32_t widget = GetWidgetKind();
			const FormObjectKindRow* row = FindFormObjectKind(kRecordKindVariable, widget == kVICheckBox ? 4 : 3);
			VIObj info;
			FillDrawInfo(info, 7, &rect, 0, &title);
			info.SetWidgetKind(sBYTE(widget == kVICheckBox ? 4 : 3), row ? row->fAppearance : sWORD(widget));
			SetDrawInfoFont(info, spec.fName, int16_t(spec.fSize), spec.fFace);
			// If the painter does not draw the widget, the title is drawn as plain text so that
			// the field does not look empty.
			if (!info.Draw(ioContext, 0, GetPainter()))
				DrawTextLineAligned(ioContext, title, spec, rect);
		} else {
			// The field's reference text, by the font's alignment.
			VString text;
			GetFieldReferenceText(table, fBody.fField, text);
			DrawTextLineAligned(ioContext, text, spec, rect);
		}
		ioContext.RestoreState();
		// Text and object fields show their bars outside the rectangle, growing the frame; a
		// picture shown with format 4 (scrolled) inside it. Other kinds show none.
		const double t = GetScrollBarWidth();
		const bool vertical = fBody.fVerticalBar != 0, horizontal = fBody.fHorizontalBar != 0;
		if (kind == 2 || kind == 38) {
			if (vertical)
				DrawFieldScrollBar(ioContext, { rect.fRight, rect.fTop, rect.fRight + t, rect.fBottom });
			if (horizontal)
				DrawFieldScrollBar(ioContext, { rect.fLeft, rect.fBottom, rect.fRight - (vertical ? t : 0), rect.fBottom + t });
			const MacRect outer = GetOuterRect();
			// Both rectangles are in layout coordinates, so the drawing offset cancels out and
			// only the added bar width is left.
			frame.fRight += outer.fRight - r.fRight;
			frame.fBottom += outer.fBottom - r.fBottom;
		} else if (kind == 3 && GetPictureFormat() == 4) {
			// Inside a picture, each bar stops short by the thickness of the other when both are
			// on, so they do not overlap in the corner.
			if (vertical)
				DrawFieldScrollBar(ioContext, { rect.fRight - t, rect.fTop, rect.fRight, rect.fBottom - (horizontal ? t : 0) });
			if (horizontal)
				DrawFieldScrollBar(ioContext, { rect.fLeft, rect.fBottom - t, rect.fRight - (vertical ? t : 0), rect.fBottom });
		}
		// Drawing the contents and bars changed colours and line settings, so the drawing's own
		// colours are set again for the border below.
		RestoreDrawingContext(ioContext);
		ApplyDrawingColours(ioContext);
	}
	if (GetBorderStyle() != 0) {
		ioContext.SetLineWidth(1);
		ioContext.FrameRect(frame);
	}
	RestoreDrawingContext(ioContext);
	ioContext.RestoreState();
}
