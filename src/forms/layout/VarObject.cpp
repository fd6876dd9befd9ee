/*
 * Reads, writes, measures and draws the variable objects of a form and turns them into runtime
 * records. ParseVarBody walks a chunk once and hands the shared attributes to a sink:
 * ReadKindBody's fills the object, CompileChunk's fills a record directly or gives the chunk back
 * to the object route. Both routes end in FillVarRecord and FillFormatAndTitle, and must give the
 * same record. AppendKindBody writes the fields in the order they are read. Plug-in areas keep
 * their state in fPluginArea, opened on first need even from const methods and closed by a kind
 * change or the destructor.
 */
#include "forms/layout/VarObject.h"
#include "forms/layout/LayoutRecordNames.h"
#include "forms/layout/LegacyColors.h"

#include "forms/actions/ActionCodes.h"
#include "forms/actions/StandardActions.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/menus/ShortcutKeyCodes.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/parser/CTokens2Text.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "database/access/NamedSets.h"
#include "database/application/VQzDatabase.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObjectDefaults.h"
#include "forms/layout/LayoutObjectUtilities.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/LayoutTypeCodes.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VariableVisitor.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "runtime/text/MacText.h"
#include "platform/base/VSystem.h"
#include "platform/emulation/MacFonts.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/FormObjectKind.h"
#include "widgets/painters/VIObj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

using namespace ulmo;

void VarObject::ResetForChunk()
{
	// Members missing from a shorter chunk must not show values of an earlier one, so the fields
	// the chunk reading fills go back to their defaults, the kept trailing bytes included.
	EditableObject::ResetForChunk();
	fVariable.ClearKeepingSharedBuffer();
	fBody = VarBody{};
	fRest.clear();
	fShortcutKey.Clear();
	fShortcutCode = 0;
	fShortcutModifiers = 0;
	fActionName.Clear();
	fHasActionName = false;
	fChoiceList.Clear();
}

namespace {

// A variable's own bytes as far as the chunk holds them; what goes to the layout object's common
// attributes, and the variable's name, are handed to the sink: Variable(Mac bytes), Scoped()
// for a variable stored without its scope prefix, Look(code), Name(bytes), Flags(resizing,
// level), LayoutBytes(466, 180).
template <typename Sink>
int32_t ParseVarBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap, VarBody& ioBody, Sink& ioSink)
{
	LayoutKindBytesReader in{ inBytes, inOffset, inSwap };
	uint8_t padded = 0;
	// The first byte counts what follows it: a length byte, the text and padding. It must be at
	// least 1 for the length byte to exist. A five-letter name in a block of 8 uses 6 bytes and
	// leaves 2 of padding, which the later jump by the block's size passes over.
	if (!in.Byte(padded) || padded < 1 || in.Left() < padded)
		return kIFFChunkTooShort;
	const uint8_t length = inBytes[in.fAt];
	if (length + 1 > padded)
		return kIFFChunkTooShort;
	ioSink.Variable(std::span<const uint8_t>(inBytes.data() + in.fAt + 1, length));
	in.fAt += padded;
	// The kind, the action, the scope and three option bytes (B kept), a reserved long and the
	// modifiers word: read where they lie once they are known to be there.
	constexpr size_t kKindBlock = 4 + 4 + 4 + 4 + 2;
	if (in.Left() < kKindBlock)
		return kIFFChunkTooShort;
	ioBody.fKind = int32_t(in.LongAt(in.fAt));
	ioBody.fAction = int32_t(in.LongAt(in.fAt + 4));
	const uint8_t scope = inBytes[in.fAt + 8];
	// Bytes 9 and 11 of the block and the six after them are passed over; AppendKindBody writes
	// zeros there.
	ioBody.fOptionB = inBytes[in.fAt + 10];
	in.fAt += kKindBlock;
	// A variable stored without its scope prefix takes the one in force (written back with it).
	if (scope != 0)
		ioSink.Scoped();
	// A chunk may end at any of the points where this is asked, and the rest then keeps its
	// defaults with the answer 0. An end inside a group of fields is an error instead.
	auto done = [&] { return in.Left() == 0; };
	if (done())
		return 0;
	if (in.Left() < 6)
		return kIFFChunkTooShort;
	ioSink.Look(int32_t(in.LongAt(in.fAt)));
	ioBody.fPainterVariant = in.WordAt(in.fAt + 4);
	in.fAt += 6;
	if (done())
		return 0;
	std::span<const uint8_t> name;
	if (!in.NameBytes(name))
		return kIFFChunkTooShort;
	ioSink.Name(name);
	if (done())
		return 0;
	uint8_t flags = 0, marker = 0, level = 0;
	// The tests run from left to right and stop at the first failure, so their order is the order
	// of the bytes in the chunk. Moving one reads the wrong field without any error.
	if (!in.Long(ioBody.fEvents.fWords[0]) || !in.Byte(ioBody.fPackedFlags) || !in.Byte(flags) || !in.Byte(ioBody.fVerticalBar) || !in.Long(ioBody.fOldTip) || !in.Byte(ioBody.fTransparent) || !in.Long(ioBody.fValue)
		|| !in.Byte(ioBody.fBarsHidden) || !in.Byte(marker) || !in.Byte(ioBody.fHorizontalBar) || !in.Byte(level))
		return kIFFChunkTooShort;
	// Set only once the whole group is read. TakeDefaultEvents and CorrectShortChunk go by these
	// flags, not by the values, to tell a stored zero from a missing field.
	ioBody.fHasEvents = ioBody.fHasMarker = true;
	ioSink.Flags(flags, level);
	// A stored value of -2 is taken as 0.
	if (ioBody.fValue == -2)
		ioBody.fValue = 0;
	if (done())
		return 0;
	uint32_t maskLength = 0;
	if (!in.Long(maskLength) || maskLength > in.Left())
		return kIFFChunkTooShort;
	// The mask carries its own length, so the reader goes to its end whatever it holds: with 12
	// bytes the first 8 are used and 4 skipped, with 4 bytes the first word read earlier stays.
	const size_t maskEnd = in.fAt + maskLength;
	if (maskLength >= 8) {
		(void)in.Long(ioBody.fEvents.fWords[0]);
		(void)in.Long(ioBody.fEvents.fWords[1]);
	}
	in.fAt = maskEnd;
	if (done())
		return 0;
	// The bytes come mixed: the first and third belong to the object's layout bytes and go to the
	// sink, the other four stay in the body.
	uint8_t byte466 = 0, byte180 = 0;
	if (!in.Byte(byte466) || !in.Byte(ioBody.fBytes[0]) || !in.Byte(byte180) || !in.Byte(ioBody.fBytes[1]) || !in.Byte(ioBody.fBytes[2]) || !in.Byte(ioBody.fBytes[3]))
		return kIFFChunkTooShort;
	ioSink.LayoutBytes(byte466, byte180);
	if (done())
		return 0;
	if (!in.Byte(ioBody.fValueType) || !in.Byte(ioBody.fFlag527))
		return kIFFChunkTooShort;
	// Tells ReadKindBody and CompileChunk that the value type is stored and need not be worked out
	// from the kind and the format.
	ioBody.fHasValueType = true;
	if (done())
		return 0;
	uint8_t ignored = 0;
	if (!in.Long(ioBody.fMethod) || !in.Byte(ioBody.fPropertyBytes[0]) || !in.Byte(ioBody.fPropertyBytes[1]) || !in.Byte(ioBody.fAutoDrop) || !in.Byte(ignored) || !in.Byte(ioBody.fAutoDrag))
		return kIFFChunkTooShort;
	ioBody.fHasMethod = true;
	// Where the later members begin. It stays 0 when the chunk ended before this point, which is
	// how the callers know there is nothing more to read.
	ioBody.fRestAt = in.fAt;
	return 0;
}

// A chunk that ends before the events: the kind's (the older popup's as the kind it reads as).
void TakeDefaultEvents(VarBody& ioBody)
{
	// The last argument asks for the newer default events, the same choice ReadBinary makes when
	// its events flag is 0.
	if (!ioBody.fHasEvents)
		ioBody.fEvents = GetDefaultEventsOfKind(ioBody.fKind == 5 ? 26 : ioBody.fKind, true);
}

// What a variable's record holds after its name, but for the variable's name.
void FillVarRecord(MemHandle inRecord, const MacRect& inRect, uint8_t inResizing, int32_t inKind, uint8_t inValueType, const EventSet& inEvents, int32_t inMethod, int16_t inLook, int16_t inVariant, const VLayoutObjectFontSpec& inFont, const VLayoutObjectDrawingSpec& inDrawing)
{
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fRect = inRect;
	record.fSizing = inResizing;
	record.fObjectType = uint8_t(inKind);
	record.fValueKind = inValueType;
	record.fEvents = inEvents;
	// The callers have already chosen the method: the variable's own, or the object's method
	// number when that is 0.
	record.fMethodReference = inMethod;
	record.fPainterLook = inLook;
	record.fBorder = inVariant;
	record.fParts->fDrawingSpec = ShareRecordSettings(inRecord, inDrawing);
	record.fParts->fFontSpec = ShareRecordSettings(inRecord, inFont);
}

// The display format into the record (a coded one stays out) and, for the kinds that show a
// title (buttons, check boxes, radio buttons and their 3D forms), the title, the format's first
// element, as the record's text.
void FillFormatAndTitle(MemHandle ioRecord, int32_t inKind, VString inFormat)
{
	if (inFormat.IsEmpty())
		return;
	ObjectDescriptionRecord& record = NewObjectRecordFields(ioRecord);
	if (inKind == 2 || inKind == 3 || inKind == 4 || inKind == 28 || (inKind >= 18 && inKind <= 20)) {
		// The title is cut from the format before the format is moved away below. A format of
		// Save;1;2 gives the title Save, and one without a semicolon is taken whole.
		const std::string format = inFormat.ToUTF8();
		record.fParts->fText.FromUTF8(format.substr(0, format.find(';')));
	}
	SetFormatText(record, std::move(inFormat));
}

} // namespace

int32_t VarObject::ReadKindBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap)
{
	fRest.clear();
	// The sink changes the object while the parsing goes on, so after an error the attributes read
	// before it are already set.
	struct ObjectSink {
		VarObject& fObject;
		void Variable(std::span<const uint8_t> inText)
		{
			// An object outside a document has no text cache, and the text is then taken with a
			// null one.
			VLayoutDocument* document = fObject.GetDocument();
			(void)TakeLayoutText(document ? document->GetTextCache() : nullptr, LayoutTextCache::Encoding::kMac, inText.data(), inText.size(), fObject.fVariable);
		}
		void Scoped() { InsertVariablePrefix(fObject.fVariable); }
		void Look(int32_t inLook) { fObject.SetLookCodeNormalized(inLook); }
		void Name(std::span<const uint8_t> inName) { fObject.SetNameBytes(inName, (fObject.GetStringFlags() & 1) != 0); }
		void Flags(uint8_t inResizing, uint8_t inLevel)
		{
			fObject.SetResizingOptions(inResizing);
			fObject.SetLayer(inLevel);
		}
		void LayoutBytes(uint8_t in466, uint8_t in180)
		{
			// The third layout byte comes much later in the chunk, so the present three are
			// fetched and only the first two replaced.
			uint8_t layout[3];
			fObject.GetLayoutBytes(layout);
			layout[0] = in466;
			layout[1] = in180;
			fObject.SetLayoutBytes(layout);
		}
	} sink{ *this };
	// The fields are gathered in a fresh body, so one the chunk doesn't reach gets its default and
	// not the object's former value.
	VarBody body;
	// The events are the exception: the second word, missing from a mask under 8 bytes, keeps the
	// value the object had.
	body.fEvents = fBody.fEvents;
	// The name may be missing from the chunk; without this reset an earlier one would win over the
	// action number just read.
	fHasActionName = false;
	int32_t err = ParseVarBody(inBytes, inOffset, inSwap, body, sink);
	TakeDefaultEvents(body);
	fBody = body;
	// The packed flag byte's low bits are the entry flags (written back from them).
	if (body.fHasEvents) {
		size_t at = 0;
		ReadEntryFlagsByte(std::span<const uint8_t>(&fBody.fPackedFlags, 1), at);
	}
	// The later members go straight into the object and not through the body, so they are read
	// once the body is in place.
	if (err == 0 && body.fRestAt != 0)
		err = ReadLaterMembers(inBytes, body.fRestAt, inSwap);
	if (err != 0)
		return err;
	// No action name (or a null one) takes the action number's; a name gives its number.
	if (!HasActionName())
		SetActionNumber(fBody.fAction);
	else
		SetActionName(fActionName);
	// The older popup kind reads as the drop-down or combo kind.
	if (fBody.fKind == 5)
		fBody.fKind = 26;
	// The kind is unchanged here, so the call is forced: without that SetKind would return at once
	// and the value type would not be worked out.
	if (!fBody.fHasValueType)
		SetKind(fBody.fKind, true);
	// Comes last because its drag and drop rule looks at the value type settled just above.
	CorrectShortChunk();
	return 0;
}

void VarObject::SetKind(int32_t inKind, bool inForce)
{
	if (inKind == fBody.fKind && !inForce)
		return;
	// An open plug-in area is closed while the object still has its old kind.
	ReleasePluginArea();
	// Kind 15 is not kept: it is stored as 0, and the value type is then worked out for kind 0.
	fBody.fKind = inKind == 15 ? 0 : inKind;
	TakeValueTypeOfKind();
}

void VarObject::TakeValueTypeOfKind()
{
	// The format comes as a length byte and its text, so the span starts at the second byte; an
	// empty format gives an empty span.
	uint8_t format[256];
	GetDisplayFormatBytes(format);
	fBody.fValueType = uint8_t(ValueTypeOfKind(fBody.fKind, fBody.fValueType, std::span<const uint8_t>(format + 1, format[0]), fBody.fVerticalBar != 0));
}

void VarObject::CorrectShortChunk()
{
	const int32_t kind = fBody.fKind;
	// Tree lists of files without the marker get their border; without the method, their
	// vertical bar, opaque.
	if (kind == 23 && !fBody.fHasMarker && fBody.fPainterVariant == 0)
		fBody.fPainterVariant = 1;
	// A chunk that reached the method has its own bars, transparency and drag and drop bytes, and
	// the guesses below would overwrite them.
	if (fBody.fHasMethod)
		return;
	if (kind == 23) {
		fBody.fVerticalBar = 1;
		fBody.fTransparent = 0;
	}
	// An input with a scroll bar in either direction is made opaque.
	if ((kind == 0 || kind == 1) && (fBody.fVerticalBar != 0 || fBody.fHorizontalBar != 0))
		fBody.fTransparent = 0;
	// Inputs and combo boxes of texts drag and drop their text.
	if ((kind == 0 || kind == 1 || kind == 25) && fBody.fValueType != 3 && fBody.fValueType != 10)
		fBody.fAutoDrag = fBody.fAutoDrop = 1;
}

int32_t VarObject::ReadLaterMembers(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap)
{
	// The order here is that of AppendKindBody after the drag byte: the tip group, the shortcut's
	// key, code and modifiers, the third layout byte, the rotation group, the action name and the
	// kept bytes. A field added to one side needs the same place in the other.
	LayoutKindBytesReader in{ inBytes, inOffset, inSwap };
	auto done = [&] { return in.Left() == 0; };
	if (done())
		return 0;
	int32_t err = ReadTipToByte562(in);
	if (err != 0 || done())
		return err;
	if ((err = ReadIFFUnicodeString(in, fShortcutKey)) != 0 || done())
		return err;
	if (!in.Long(fShortcutCode) || !in.Long(fShortcutModifiers))
		return kIFFChunkTooShort;
	if (done())
		return 0;
	// Only the last of the three layout bytes is stored here; the first two were set earlier from
	// this same chunk and must survive.
	uint8_t layout[3];
	GetLayoutBytes(layout);
	if (!in.Byte(layout[2]))
		return kIFFChunkTooShort;
	SetLayoutBytes(layout);
	if (done())
		return 0;
	if ((err = ReadRotationToLastByte(in)) != 0 || done())
		return err;
	if ((err = ReadIFFUnicodeString(in, fActionName)) != 0)
		return err;
	// A null string means no name, and ReadKindBody then goes by the action number.
	fHasActionName = !fActionName.IsNull();
	// Bytes after the last known member are kept as they were read and written back at the end by
	// AppendKindBody, so saving the form doesn't lose them.
	if (!done())
		fRest.assign(inBytes.begin() + ptrdiff_t(in.fAt), inBytes.end());
	return 0;
}

int32_t VarObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	// The direct route from chunk to record, with no object made. It handles plain variables only;
	// wherever reading would need the object's own methods it answers kCompileThroughObject, and
	// outRecord is left alone.
	CommonPart common;
	// An older format's corrections (UpgradeFromVersion) are the object's.
	if (inChunk.fVersion <= 3 || !ReadCommonPartInPlace(inChunk, common))
		return kCompileThroughObject;
	// The record takes the variable, the painter code, the name and the layout flags of the
	// object's attributes.
	struct RecordSink {
		// These spans point into the chunk's bytes and are copied only when the record is filled,
		// so the bytes must stay in place until then.
		std::span<const uint8_t> fVariable;
		bool fScoped = false;
		int32_t fLook = 0;
		std::span<const uint8_t> fName;
		uint8_t fResizing = 0;
		void Variable(std::span<const uint8_t> inText) { fVariable = inText; }
		void Scoped() { fScoped = true; }
		void Look(int32_t inLook) { fLook = NormalizeLookCode(inLook); }
		void Name(std::span<const uint8_t> inName) { fName = inName; }
		// The layer and the layout bytes are not taken over into the record, so this sink drops
		// them.
		void Flags(uint8_t inResizing, uint8_t) { fResizing = inResizing; }
		void LayoutBytes(uint8_t, uint8_t) {}
	} sink;
	// Everything that can turn this route down is tested before the record is made, so giving up
	// leaves nothing to dispose of. A body that fails to parse goes to the object as well.
	VarBody body;
	// The help tip onwards (a tip, an action, a shortcut for the record), and the kinds the
	// reading corrects, are the object's to read.
	if (ParseVarBody(common.fBytes, common.fKindAt, common.fSwap, body, sink) != 0 || !NameReadsAsStoredBytes(sink.fName, (inChunk.fStringFlags & 1) != 0, inChunk.fTexts)
		|| (body.fRestAt != 0 && body.fRestAt < common.fBytes.size()) || body.fKind == 5 || body.fKind == 15 || body.fKind == 23 || body.fKind == kPluginAreaKind || body.fAction != 0)
		return kCompileThroughObject;
	TakeDefaultEvents(body);
	// Without a stored value type, the kind's (the format lies after the common part's words).
	if (!body.fHasValueType)
		body.fValueType = uint8_t(ValueTypeOfKind(body.fKind, body.fValueType, common.fBytes.subspan(kCommonHeaderSize + 1, common.fBytes[kCommonHeaderSize]), body.fVerticalBar != 0));
	MemHandle h = NewNamedRecordFromChunk(kRecordKindVariable, sink.fName, inKind, inChunk);
	if (!h)
		return -36;
	FillVarRecord(h, common.fRect, sink.fResizing, body.fKind, body.fValueType, body.fEvents, body.fMethod != 0 ? body.fMethod : common.fMethodNumber, int16_t(sink.fLook), body.fPainterVariant, inChunk.fSpecs.fFont, inChunk.fSpecs.fDrawing.GetResolvedSettings());
	// The name is taken straight into the record's string, and the scope prefix added there, as
	// ReadKindBody does for the object's variable.
	VString& variable = NewObjectRecordFields(h).fParts->fVariableName;
	(void)TakeLayoutText(inChunk.fTexts, LayoutTextCache::Encoding::kMac, sink.fVariable.data(), sink.fVariable.size(), variable);
	if (sink.fScoped)
		InsertVariablePrefix(variable);
	// An action (an invisible button's automatic splitter) is read through the object.
	if (body.fKind == int32_t(FormObjectKind::kSplitter))
		NewObjectRecordFields(h).fSplitterMode = body.fOptionB;
	// The format lies after the common header as a length byte and its text.
	FillFormatAndTitle(h, body.fKind, DisplayFormatOfBytes(common.fBytes.subspan(kCommonHeaderSize + 1, common.fBytes[kCommonHeaderSize]), inChunk.fStringFlags, inChunk.fTexts));
	outRecord = h;
	return 0;
}

void VarObject::AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>&, size_t) const
{
	uBYTE pascal[256] = {};
	CopyStringToPascal(fVariable, pascal, sizeof(pascal));
	// The length of the string with its length byte, plus one, at least 8.
	const uint8_t padded = uint8_t(std::max<int>(8, pascal[0] + 2));
	ioData.push_back(padded);
	ioData.insert(ioData.end(), pascal, pascal + pascal[0] + 1);
	ioData.insert(ioData.end(), size_t(padded - pascal[0] - 1), 0);
	AppendKindLong(ioData, uint32_t(fBody.fKind));
	AppendKindLong(ioData, uint32_t(fBody.fAction));
	// Of these four bytes only the third holds a value; the scope byte is 0 because the variable's
	// text above already has its prefix.
	for (uint8_t byte : { uint8_t(0), uint8_t(0), fBody.fOptionB, uint8_t(0) })
		ioData.push_back(byte);
	AppendKindLong(ioData, 0);
	AppendKindWord(ioData, 0);
	AppendKindLong(ioData, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(ioData, fBody.fPainterVariant);
	WriteNameIFF(ioData);
	AppendKindLong(ioData, fBody.fEvents.fWords[0]);
	// The top three bits come from the byte that was read, the others from the current entry
	// flags: 0xA5 read and entry flags 0x03 give 0xA0 | 0x03 = 0xA3.
	for (uint8_t byte : { uint8_t((fBody.fPackedFlags & 0xE0) | GetEntryFlagsByte()), GetResizingOptions(), fBody.fVerticalBar })
		ioData.push_back(byte);
	AppendKindLong(ioData, fBody.fOldTip);
	ioData.push_back(fBody.fTransparent);
	AppendKindLong(ioData, uint32_t(fBody.fValue));
	// The marker is written as 1; the reader only notes that the byte was there.
	for (uint8_t byte : { fBody.fBarsHidden, uint8_t(1), fBody.fHorizontalBar, GetLayer() })
		ioData.push_back(byte);
	// The length of the mask, then its two words. The first word was already written above on its
	// own, and on reading this second copy replaces it.
	AppendKindLong(ioData, 8);
	AppendKindLong(ioData, fBody.fEvents.fWords[0]);
	AppendKindLong(ioData, fBody.fEvents.fWords[1]);
	uint8_t layout[3];
	// Fetched once and used twice: the first two bytes go here, the third after the shortcut.
	GetLayoutBytes(layout);
	for (uint8_t byte : { layout[0], fBody.fBytes[0], layout[1], fBody.fBytes[1], fBody.fBytes[2], fBody.fBytes[3], fBody.fValueType, fBody.fFlag527 })
		ioData.push_back(byte);
	AppendKindLong(ioData, uint32_t(fBody.fMethod));
	for (uint8_t byte : { fBody.fPropertyBytes[0], fBody.fPropertyBytes[1], fBody.fAutoDrop, uint8_t(0), fBody.fAutoDrag })
		ioData.push_back(byte);
	AppendTipToByte562(ioData);
	WriteIFFUnicodeString(ioData, fShortcutKey, true);
	AppendKindLong(ioData, uint32_t(fShortcutCode));
	AppendKindLong(ioData, uint32_t(fShortcutModifiers));
	ioData.push_back(layout[2]);
	AppendRotationToLastByte(ioData);
	WriteIFFUnicodeString(ioData, fActionName, true);
	ioData.insert(ioData.end(), fRest.begin(), fRest.end());
}

void VarObject::SetActionName(const VString& inName)
{
	// Name and number are kept in step: setting one works out the other, here and in
	// SetActionNumber.
	fActionName = inName;
	fHasActionName = !inName.IsNull() && !inName.IsEmpty();
	// Starts at 0, so a name for which the lookup gives no code stores action number 0 while the
	// name itself is kept.
	uBYTE code = 0;
	(void)ActionNameToActionCode(inName, code);
	fBody.fAction = code;
}

void VarObject::SetActionNumber(int32_t inNumber)
{
	fBody.fAction = inNumber;
	fActionName.Clear();
	fHasActionName = false;
	// Only 1 to 255 can have a name, since the lookup takes a byte. A number such as 300 is stored
	// but has no name, where a plain cast would have looked up 44.
	if (inNumber > 0 && inNumber <= 255)
		fHasActionName = ActionCodeToActionName(uBYTE(inNumber), fActionName) && !fActionName.IsEmpty();
}

bool VarObject::IsSplitterLike() const
{
	// Either the splitter kind itself, or an invisible button whose action is the automatic
	// splitter; for both, option B becomes the record's splitter mode.
	return fBody.fKind == int32_t(FormObjectKind::kSplitter) || (fBody.fKind == int32_t(FormObjectKind::kInvisibleButton) && ParseActionString(fActionName) == StandardActions::kActionAutomaticSplitter);
}

bool VarObject::IsComponentArea() const
{
	if (!IsVarObjectKind())
		return false;
	// The display format doubles as the component's name: a first character of ! makes the
	// variable a component area. The empty test must come first, as the character is read right
	// after it.
	const VString plugin = GetDisplayFormatText();
	return !plugin.IsEmpty() && plugin[0] == '!';
}

MemHandle VarObject::BuildComponentAreaRecord() const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindComponentArea);
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	FillVarRecord(h, GetRect(), GetResizingOptions(), fBody.fKind, fBody.fValueType, fBody.fEvents, fBody.fMethod != 0 ? fBody.fMethod : GetMethodNumber(), GetLookCode(), fBody.fPainterVariant, GetFontSpec(), GetDrawingSpec());
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fParts->fVariableName = fVariable;
	// Here the format is the engine's name, so it is neither stored as a format nor split into a
	// title.
	record.fParts->SetEngineName(GetDisplayFormatText());
	return h;
}

MemHandle VarObject::BuildRuntimeObject() const
{
	if (IsComponentArea())
		return BuildComponentAreaRecord();
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	FillVarRecord(h, GetRect(), GetResizingOptions(), fBody.fKind, fBody.fValueType, fBody.fEvents, fBody.fMethod != 0 ? fBody.fMethod : GetMethodNumber(), GetLookCode(), fBody.fPainterVariant, GetFontSpec(), GetDrawingSpec());
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fParts->fVariableName = fVariable;
	// A coded format is not text for the user, so neither it nor a title cut from it goes into the
	// record.
	if (!HasCodedDisplayFormat())
		FillFormatAndTitle(h, fBody.fKind, GetDisplayFormatText());
	FillLaterMembersRecord(h);
	if (!fActionName.IsEmpty())
		record.fParts->SetAction(fActionName);
	if (IsSplitterLike())
		record.fSplitterMode = fBody.fOptionB;
	if (!fShortcutKey.IsEmpty())
		record.fParts->SetShortcutKey(fShortcutKey);
	record.fShortcutCode = fShortcutCode;
	// The record holds 16 bits of modifiers; the upper half of the object's number is dropped.
	record.fShortcutModifiers = uint16_t(fShortcutModifiers);
	return h;
}

int16_t VarObject::TypeCodeOfVariableKind(int32_t inKind)
{
	const FormObjectKindRow* row = FindFormObjectKind(kRecordKindVariable, inKind);
	// A kind without a row in the table gets the code for no type.
	return row ? row->fLayoutTypeCode : int16_t(kLayoutTypeNone);
}

namespace {

} // namespace

void VarObject::UpgradeFromVersion(int16_t inVersion)
{
	// The steps build on each other, oldest version first. For version 0 and kind 2, flag 247 is
	// set, copied to 248 and then cleared; for kind 0 both end up set. Copying after the clearing
	// would lose the flag.
	if (inVersion <= 0)
		SetEntryFlag(247, true);
	if (inVersion < 3) {
		SetEntryFlag(248, GetEntryFlag(247));
		switch (fBody.fKind) {
		case 0: case 1: case 11: case 21: case 23: case 25: case 26: break;
		default: SetEntryFlag(247, false);
		}
	}
	// Applies up to version 3, which is why CompileChunk leaves those versions to the object.
	if (inVersion <= 3 && (fBody.fKind == 24 || fBody.fKind == 26))
		fBody.fEvents.fWords[0] &= ~(uint32_t(1) << 20);
}

void VarObject::DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const
{
	uint8_t name[256] = {};
	// The tokeniser also writes the name when the text is a single token; for process and
	// interprocess variables that name is used.
	const uint8_t token = GetSingleTokenOfText(VQzDatabase::GetHostDatabase(), fVariable, name, sizeof(name));
	// 0 stands for a field, 2 for an interprocess variable and 1 for the rest, expressions
	// included.
	const int32_t kind = token == TokenFieldRef ? 0 : token == TokenInterprocessVariable ? 2 : 1;
	// A field is listed under the object's name, an expression under its own text.
	if (token != TokenProcessVariable && token != TokenInterprocessVariable)
		StringToPascalUTF8(kind == 0 ? GetName() : fVariable, name);
	uint8_t objectName[256];
	StringToPascalUTF8(GetName(), objectName);
	const int32_t variableKind = fBody.fKind;
	const auto among = [&](std::initializer_list<int32_t> inKinds) { return std::find(inKinds.begin(), inKinds.end(), variableKind) != inKinds.end(); };
	// Kinds in neither list get icon 16, and category 0 below. Kind 16 gives icon 20 and category
	// 0, kind 23 icon 16 and category 1.
	const int32_t icon = among({ 2, 3, 4, 7, 8, 9, 18, 19, 20, 28 }) ? 17 : among({ 5, 6, 16, 21, 25, 26 }) ? 20 : 16;
	const int32_t category = among({ 10, 11 }) ? 2 : among({ 12, 14, 29, 32 }) ? 3 : among({ 17, 22, 23, 24, 27 }) ? 1 : 0;
	ioVisitor.DeclareVariable(inIndex, kind, name, 0, 0, category, fBody.fMethod != 0 ? fBody.fMethod : GetMethodNumber(), objectName, icon);
}

int32_t VarObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	const bool swapped = IsForeignOrder();
	constexpr int32_t kLegacyVarHeader = 42;
	// With less than a header left nothing is read, and the answer is the header's length, which
	// is more than what remains.
	if (inRemaining < kLegacyVarHeader)
		return kLegacyVarHeader;
	SetRect({ BinaryWord(inData, swapped), BinaryWord(inData + 2, swapped), BinaryWord(inData + 4, swapped), BinaryWord(inData + 6, swapped) });
	// The name has room for 11 bytes after its length at byte 8, up to the font number at 20; a
	// larger length is cut to that.
	CopyMacTextToString(inData + 9, std::min<int32_t>(inData[8], 11), fVariable);
	// The sign of the font size marks an interprocess variable: -12 with the name vTotal gives
	// size 12 and <>vTotal. The sign must be gone before the font is set below.
	int16_t size = BinaryWord(inData + 24, swapped);
	if (size < 0) {
		size = int16_t(-size);
		fVariable.Insert(VString("<>"), 1);
	}
	SetLegacyFont(uint16_t(BinaryWord(inData + 20, swapped)), uint16_t(inData[22]), uint16_t(size));
	SetPrologueBytes(inData[26], inData[36]);
	ConvertLegacyColorPair(BinaryWord(inData + 28, swapped), BinaryWord(inData + 30, swapped), GetDrawingSpec());
	// Stored directly, without SetKind, because the value type depends on the format, which
	// ReadBinaryEnd has yet to read.
	fBody.fKind = inData[32];
	SetActionNumber(inData[33]);
	SetMethodNumber(BinaryWord(inData + 34, swapped));
	// The events flag chooses the older default events (set) or the newer ones.
	fBody.fEvents = GetDefaultEventsOfKind(fBody.fKind, inData[37] == 0);
	// The shortcut from the older one: its character, key code and modifiers.
	fShortcutKey.Clear();
	if (inData[38] != 0)
		CopyMacTextToString(inData + 38, 1, fShortcutKey);
	// Without a shortcut character the key code and modifiers are set to 0, whatever the record
	// holds in their bytes.
	fShortcutCode = inData[38] != 0 ? MacKeyCodeToKeyCode(inData[39]) : 0;
	fShortcutModifiers = inData[38] != 0 ? uint16_t(BinaryWord(inData + 40, swapped)) : 0;
	const int32_t length = ReadBinaryEnd(inData, inRemaining, kLegacyVarHeader);
	// The kind through SetKind, the format read: its value type follows.
	SetKind(fBody.fKind, true);
	return length;
}

bool VarObject::ReadCalcChunkText(std::span<const uint8_t> inBytes, bool inSwap, VString& outText)
{
	outText.Clear();
	// The size comes from the file: a formula's, before anything is made.
	if (inBytes.size() < size_t(kTokenHeaderSize) || inBytes.size() > size_t(kTokenHeaderSize + kMaxTokensLength))
		return false;
	MemHandle tokens = NewMemHandle(int32_t(inBytes.size()));
	if (!tokens)
		return false;
	std::memcpy(*tokens, inBytes.data(), inBytes.size());
	// The byte order is put right before the tokens are walked. The visitor accepts each token, so
	// the walk serves only to check that the buffer can be followed to its end before it is turned
	// into text.
	bool read = (!inSwap || SwapFormulaBuffer(1, int32_t(inBytes.size()), *tokens)) && VisitFormulaTokens(tokens, [](const TokenRecord&) { return true; });
	if (read) {
		CTokens2Text renderer(tokens, 0, false, false);
		renderer.GetText(outText);
		read = renderer.GetError() >= 0 && !outText.IsEmpty();
	}
	// Reached by success and failure alike once the handle is made, so it is disposed of exactly
	// once.
	DisposeMemHandle(tokens);
	if (!read)
		outText.Clear();
	return read;
}

void VarObject::ReadCalcChunk(std::span<const uint8_t> inBytes, bool inSwap)
{
	// The text read from the tokens replaces the variable taken from the body; if it can't be
	// read, that variable stays.
	VString text;
	if (ReadCalcChunkText(inBytes, inSwap, text))
		fVariable = text;
}

int32_t VarObject::WriteCalcChunk(IFFContext& ioContext, const KeptChunk* inKept) const
{
	VString kept;
	// The kept chunk is written again as it is when it can't be turned into text, or when its text
	// is still the variable's. Only a changed variable is parsed into new tokens.
	if (inKept && (!ReadCalcChunkText(inKept->fData, false, kept) || kept == fVariable))
		return LayoutObject::WriteCalcChunk(ioContext, inKept);
	if (fVariable.IsEmpty())
		return 0;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// When the database doesn't store Unicode tokens, or there is no database, a plain variable
	// needs no formula chunk: its name is already in the body.
	if (!database || !database->GetStoreUnicodeTokens()) {
		const uint8_t token = GetSingleTokenOfText(database, fVariable, nullptr, 0);
		if (token == TokenProcessVariable || token == TokenInterprocessVariable)
			return 0;
	}
	return WriteFormulaCalcChunk(ioContext, fVariable, database);
}

int32_t WriteFormulaCalcChunk(IFFContext& ioContext, const VString& inText, VQzDatabase* inDatabase)
{
	MemHandle tokens = ParseFormulaText(nullptr, inText, inDatabase, false, 0);
	// Text that gives no tokens writes no chunk and is not an error.
	if (!tokens)
		return 0;
	// The error is kept so that the tokens can be disposed of before returning.
	const int32_t err = IFFPutChunk(ioContext, kIFF_Calc, GetMemHandleSize(tokens), *tokens);
	DisposeMemHandle(tokens);
	return err;
}

namespace {

// The database's picture a picture area shows in pictures of the form.
constexpr int32_t kPictureAreaPlaceholder = 6001;

// One line of a variable's text in the rectangle, by the font spec's alignment.
void DrawVariableTextLine(VGraphicContext& ioContext, const VString& inText, const VLayoutObjectFontSpec& inSpec, const VRect& inRect)
{
	// An empty font name takes the family of a standard font, and a size of 0 is drawn as 12.
	const VFont font(inSpec.fName.IsEmpty() ? VFont::RetainStdFont(2).GetFamily() : inSpec.fName, inSpec.fSize > 0 ? inSpec.fSize : 12, inSpec.GetToolkitFace());
	ioContext.SetFont(font);
	constexpr double kInset = 2;
	double left = inRect.fLeft + kInset;
	// In a rectangle from 0 to 100 a text 40 wide starts at 30 when centred, at 58 when on the
	// right and at 2 otherwise.
	switch (inSpec.GetTextAlignment()) {
	case 1: left = inRect.fLeft + (inRect.GetWidth() - font.GetTextWidth(inText)) / 2; break;
	case 2: left = inRect.fRight - kInset - font.GetTextWidth(inText); break;
	default: break;
	}
	ioContext.DrawText(inText, { left, inRect.fTop + kInset + font.GetAscent() });
}

} // namespace

void VarObject::GetTitleText(VString& outText) const
{
	const VLayoutDocument* document = GetDocument();
	// Display mode 2 shows the variable, 1 the display format after localisation and others the
	// format as it stands; an object without a document uses mode 0.
	const int32_t mode = document ? document->GetDisplayMode() : 0;
	if (mode == 2) {
		outText = fVariable;
		return;
	}
	outText = GetDisplayFormatText();
	if (mode == 1)
		(void)LocalizeDisplayedText(outText);
}

void VarObject::DrawTabControl(VGraphicContext& ioContext, const VRect& inRect, const VString& inTitle) const
{
	const FormObjectKindRow* row = FindFormObjectKind(kRecordKindVariable, 16);
	if (!row)
		return;
	VIObj info;
	FillDrawInfo(info, 0, &inRect, 0, &inTitle);
	info.SetWidgetKind(16, row->fAppearance);
	const VLayoutObjectFontSpec& font = GetFontSpec();
	SetDrawInfoFont(info, font.fName, int16_t(font.fSize), font.fFace);
	VI_TabInfoBlock tabs;
	if (fChoiceList.IsEmpty()) {
		tabs.fTabs.push_back({ inTitle, false, true, true, {} });
	} else {
		VIndex start = 1;
		// The loop goes one past the end so that the last label, which has no return after it, is
		// added too. With A, return, B the length is 3: at 2 the label A is cut, at 4 the label B.
		for (VIndex i = 1; i <= fChoiceList.GetLength() + 1; ++i) {
			if (i > fChoiceList.GetLength() || fChoiceList[i - 1] == 13) {
				VString label;
				fChoiceList.GetSubString(start, i - start, label);
				// The empty test is made before the tab is added, so only the first tab gets that
				// flag.
				tabs.fTabs.push_back({ label, false, true, tabs.fTabs.empty(), {} });
				start = i + 1;
			}
		}
	}
	info.fTabInfo = &tabs;
	// When the widget can't be drawn, a frame with the first label stands in for it. There is a
	// first one in both cases above, so front() has something to answer.
	if (!info.Draw(ioContext, 0, GetPainter())) {
		ioContext.SetLineColor(kBlackColor);
		ioContext.SetLineWidth(1);
		ioContext.FrameRect(inRect);
		ioContext.SetTextColor(kBlackColor);
		DrawVariableTextLine(ioContext, tabs.fTabs.front().fLabel, GetFontSpec(), inRect);
	}
	// The tabs are declared after the info and so destroyed before it; the pointer is cleared
	// first.
	info.fTabInfo = nullptr;
}

VString VarObject::GetDrawnText() const
{
	// Without a variable the object shows its own name in quotes, so it can still be recognised.
	if (!fVariable.IsEmpty())
		return fVariable;
	VString quoted("\"");
	quoted.AppendString(GetName());
	quoted.AppendUniChar('"');
	return quoted;
}

void VarObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	// Tested before the state is saved, so the early return needs no restore; the branches below
	// all run on to the one at the end.
	if (rect.IsEmpty())
		return;
	const int32_t kind = fBody.fKind;
	const VString text = GetDrawnText();
	ioContext.SaveState();
	ioContext.ClipRect(rect);
	// The widgets the kinds become, drawn by the object's painter: buttons, check boxes and
	// radio buttons with their title (the display format), tabs with one tab a choice (one
	// labelled with the text while the list is empty), lists with the text.
	const FormObjectKindRow* row = FindFormObjectKind(kRecordKindVariable, kind);
	const bool titled = kind == 2 || kind == 28 || kind == 3 || kind == 4 || (kind >= 18 && kind <= 20) || kind == 29;
	const bool listed = kind == 5 || kind == 24 || kind == 21 || kind == 25 || kind == 26;
	// A kind without a row in the table can't be drawn as a widget; unless it is one of the
	// special areas it falls through to the plain drawing at the end.
	if (kind == 16 && row) {
		DrawTabControl(ioContext, rect, text);
	} else if (row && (titled || listed || kind == 12 || kind == 13 || kind == 14 || kind == 22 || kind == 32)) {
		VIObj info;
		VString title = text;
		// Titled kinds follow the document's display mode; the others keep the variable or the
		// quoted name.
		if (titled)
			GetTitleText(title);
		FillDrawInfo(info, 0, &rect, 0, &title);
		info.SetWidgetKind(sBYTE(kind), row->fAppearance);
		const VLayoutObjectFontSpec& font = GetFontSpec();
		SetDrawInfoFont(info, font.fName, int16_t(font.fSize), font.fFace);
		if (kind == 28)
			info.fFlags |= kVIObjDefault;
		if (!info.Draw(ioContext, 0, GetPainter())) {
			// No painter: the frame and the title.
			ioContext.SetLineColor(kBlackColor);
			ioContext.SetLineWidth(1);
			ioContext.FrameRect(rect);
			ioContext.SetTextColor(kBlackColor);
			DrawVariableTextLine(ioContext, title, GetFontSpec(), rect);
		}
	} else if (kind == kPluginAreaKind) {
		DrawPluginArea(ioContext, rect);
	} else if (kind == 10) {
		// A picture area: filled unless transparent, then the database's placeholder picture.
		if (!IsTransparent() && fBody.fTransparent == 0) {
			ioContext.SetFillColor(kWhiteColor);
			ioContext.FillRect(rect);
		}
		DrawPlaceholderPictureNumber(ioContext, kPictureAreaPlaceholder, VString(), rect);
	} else {
		// Inputs, areas and the others, in their drawing's colours: filled unless transparent,
		// framed by their border, their text.
		ApplyDrawingColours(ioContext);
		if (!IsTransparent() && fBody.fTransparent == 0)
			ioContext.FillRect(rect);
		// Kinds 7, 8, 9 and 30 get a frame even without a border style; for kind 9 it is two wide
		// and drawn on a slightly smaller rectangle.
		if (GetBorderStyle() != 0 || kind == 8 || kind == 9 || kind == 7 || kind == 30) {
			ioContext.SetLineWidth(kind == 9 ? 2 : 1);
			ioContext.FrameRect(kind == 9 ? rect.Inset(0.5, 0.5) : rect);
		}
		if (kind == 0 || kind == 1 || kind == 6 || kind == 23 || kind == 39)
			DrawVariableTextLine(ioContext, text, GetFontSpec(), rect);
		RestoreDrawingContext(ioContext);
	}
	ioContext.RestoreState();
}

void VarObject::GetSize(int16_t& outWidth, int16_t& outHeight) const
{
	const MacRect& r = GetRect();
	// The sides may be reversed, so the differences are taken without their sign.
	outWidth = int16_t(std::abs(r.fRight - r.fLeft));
	outHeight = int16_t(std::abs(r.fBottom - r.fTop));
	// Noted before the sizes change. The preset sizes below apply only when both are 0, so an
	// object 0 wide and 40 high keeps what it has.
	const bool empty = outWidth == 0 && outHeight == 0;
	auto sizeWhenEmpty = [&](int16_t inWidth, int16_t inHeight) {
		if (empty) {
			outWidth = inWidth;
			outHeight = inHeight;
		}
	};
	int16_t line = 0, ascent = 0;
	GetFontMetrics(line, ascent);
	const int32_t kind = fBody.fKind;
	switch (kind) {
	case 0:
	case 1:
		// An input is at least one line high, and a taller one is passed to WholeLinesOf; its
		// width is at least 100.
		outHeight = outHeight < line ? line : WholeLinesOf(outHeight, line);
		outWidth = std::max<int16_t>(outWidth, 100);
		return;
	case 2: case 28: case 3: case 4: {
		VString title;
		GetTitleText(title);
		(void)MeasureWidget(kind, title, outWidth, outHeight);
		return;
	}
	case 5: case 24: case 21: case 25: case 26: {
		// The measured width is thrown away: a list's width depends on its choices, so once
		// measuring succeeds it is 100. When it fails the width stays.
		int16_t width = 0;
		if (MeasureWidget(kind, GetDrawnText(), width, outHeight))
			outWidth = 100;
		return;
	}
	case 6:
	case 23:
		outHeight = std::max<int16_t>(outHeight, 65);
		// Rounds the height up to whole lines: 65 with lines of 12 gives (65 + 11) / 12 = 6 lines,
		// so 72. The test keeps a line height of 0 out of the division.
		if (line > 0)
			outHeight = int16_t((outHeight + line - 1) / line * line);
		if (outWidth == 0)
			outWidth = 100;
		return;
	case 11:
	case 14: sizeWhenEmpty(150, 65); return;
	case 12:
	case 13:
		// The shorter side is then raised to at least 16, whichever way the object lies: 150 by 9
		// becomes 150 by 16.
		sizeWhenEmpty(150, 65);
		(outWidth < outHeight ? outWidth : outHeight) = std::max<int16_t>(std::min(outWidth, outHeight), 16);
		return;
	case 16:
		// Room for one line of text and 50 more: with a line of 15 the height is at least 65.
		outHeight = std::max<int16_t>(outHeight, int16_t(line + 50));
		if (outWidth == 0)
			outWidth = 150;
		return;
	case 17:
	case 27: sizeWhenEmpty(1, 1); return;
	case 18: case 19: case 20: case 31: return;
	case 29: sizeWhenEmpty(5, 100); return;
	case 30: sizeWhenEmpty(5, 5); return;
	default: sizeWhenEmpty(20, 20); return;
	}
}

void VarObject::ConstrainSize(VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap) const
{
	// Both sides are at least 1 for any kind, even without snapping.
	ioWidth = std::max<int16_t>(ioWidth, 1);
	ioHeight = std::max<int16_t>(ioHeight, 1);
	const int32_t kind = fBody.fKind;
	// Only the text kinds snap to whole lines, so the font is measured for them alone.
	if (!inSnap || (kind != 0 && kind != 1 && kind != 6 && kind != 23))
		return;
	int16_t line = 0, ascent = 0;
	GetFontSpecMetrics(ioContext, GetFontSpec(), line, ascent);
	ioHeight = WholeLinesOf(ioHeight, line);
}

void VarObject::ReadChoiceListText(std::vector<uint8_t>& ioBytes, bool inSwap)
{
	fChoiceList.Clear();
	// A string list in either order: the count that the strings fill exactly.
	for (bool swap : { inSwap, !inSwap }) {
		// A count read in the wrong order seldom fits the strings: the bytes 02 00 give 2 one way
		// and 512 the other, and the second runs out of strings. If neither order fits, the list
		// stays empty and the bytes are left alone.
		LayoutKindBytesReader in{ ioBytes, 0, swap };
		int16_t count = 0;
		if (!in.Word(count))
			return;
		VString list;
		int16_t read = 0;
		for (; read < count; ++read) {
			std::span<const uint8_t> text;
			if (!in.NameBytes(text))
				break;
			VString item;
			CopyMacTextToString(text.data(), int32_t(text.size()), item);
			// Items are parted by a return, the character DrawTabControl splits the list on.
			if (read > 0)
				list.AppendUniChar(13);
			list.AppendString(item);
		}
		// All the strings must have been read, with at most one byte left over.
		if (read == count && in.Left() <= 1) {
			fChoiceList = list;
			// The program's order is low byte first.
			if (swap)
				std::swap(ioBytes[0], ioBytes[1]);
			return;
		}
	}
}

int32_t VarObject::DeriveValueType(int32_t inValueType, std::span<const uint8_t> inFormat, bool inVerticalBar)
{
	// Without a format the vertical bar decides: 2 with one, 0 without.
	if (inFormat.empty())
		return inVerticalBar ? 2 : 0;
	// A coded format says its type; an older one-character code keeps the type.
	if (inFormat.size() == 4 && inFormat[0] == 0)
		return inFormat[3];
	// Tested before the search for digits, as a control code is no digit and would otherwise come
	// out as type 0.
	if (inFormat.size() == 1 && inFormat[0] < 32)
		return inValueType;
	// A named entry filter that no filter manager knows here.
	if (inFormat[0] == '|')
		return 0;
	// One digit anywhere makes the type 1: ##0.00 gives 1, while ### gives 0.
	return std::any_of(inFormat.begin(), inFormat.end(), [](uint8_t inByte) { return inByte >= '0' && inByte <= '9'; }) ? 1 : 0;
}

int32_t VarObject::ValueTypeOfKind(int32_t inKind, int32_t inValueType, std::span<const uint8_t> inFormat, bool inVerticalBar)
{
	// Types 5, 7, 10 and those above 12 are not allowed for these kinds and become 0.
	auto keptUnlessOdd = [](int32_t inType) { return inType > 12 || inType == 5 || inType == 7 || inType == 10 ? 0 : inType; };
	switch (inKind) {
	case 0: case 1: case 6: case 5: case 21: case 25: case 26:
		return keptUnlessOdd(DeriveValueType(inValueType, inFormat, inVerticalBar));
	case 16: {
		const int32_t derived = DeriveValueType(inValueType, inFormat, inVerticalBar);
		// A tab control takes only 0, 2 or 12; a format with digits, which gives 1, ends up as 0.
		return derived == 0 || derived == 2 || derived == 12 ? derived : 0;
	}
	case 10: return 10;
	case 17: return 12;
	// These kinds keep the type they came with, so setting the kind again doesn't change it.
	case 30: case 31: return inValueType;
	case 39: return 38;
	default: return 9;
	}
}

// Closing needs the object's rectangle, variable and format to describe the area, so it is done
// here while they still exist.
VarObject::~VarObject() { ReleasePluginArea(); }

void VarObject::FillPluginAreaDescription() const
{
	const MacRect& r = GetRect();
	PluginLayoutArea& area = fPluginArea.fArea;
	area.fTop = r.fTop;
	area.fLeft = r.fLeft;
	area.fBottom = r.fBottom;
	area.fRight = r.fRight;
	area.fText = GetDrawnText();
	area.fCommand = GetDisplayFormatText();
	// The reference is handed to the plug-in with each call and taken back afterwards in
	// CallPluginArea, so it lasts between calls.
	area.fReference = fPluginArea.fReference;
	fPluginArea.fDescribed = true;
}

void VarObject::FillPluginAreaEvent(PluginAreaParameters& outBlock, bool inOffscreen) const
{
	outBlock = PluginAreaParameters{};
	const VLayoutObjectFontSpec& font = GetFontSpec();
	outBlock.fFontNumber = GetMacFontNumber(font.fName);
	const int32_t alignment = font.fJustification;
	// Only the four listed alignments are passed on; others become 0.
	outBlock.fAlignment = int16_t(alignment == 8 || alignment == 9 || alignment == 11 || alignment == 100 ? alignment : 0);
	// The size must fit a byte, so 300 is passed as 255.
	outBlock.fFontSize = uint8_t(std::min<uint16_t>(font.fSize, 255));
	outBlock.fFontStyle = uint8_t(font.fFace);
	const VLayoutObjectDrawingSpec& drawing = GetDrawingSpec();
	outBlock.fForeColor = drawing.GetLineColor().GetLongColor();
	outBlock.fBackColor = drawing.GetFillColor().GetLongColor();
	if (!fPluginArea.fData.empty()) {
		// The block borrows the object's own buffer without copying it, so it is valid only until
		// fData changes.
		outBlock.fData = const_cast<uint8_t*>(fPluginArea.fData.data());
		outBlock.fDataSize = int32_t(fPluginArea.fData.size());
	}
	if (const VLayoutDocument* document = GetDocument()) {
		outBlock.fPage = int16_t(document->GetCurrentPage());
		outBlock.fTable = document->GetFormTable();
	}
	outBlock.fPainter = GetPainter(true);
	outBlock.fDraggable = fBody.fAutoDrag;
	outBlock.fDroppable = fBody.fAutoDrop;
	outBlock.fPainterCode = GetLookCode();
	// Offscreen or not, no view, port, window or device context is handed over here.
	(void)inOffscreen;
	outBlock.fSingleToken = fVariable.EqualToString(VString("#"), true) ? 1 : 0;
}

bool VarObject::CallPluginArea(PluginLayoutEvent& ioEvent, PluginAreaParameters* ioBlock) const
{
	// Filled again for each call, so a moved object or a changed variable or format reaches the
	// plug-in without any further notice.
	FillPluginAreaDescription();
	// The parameter block travels as a number in the event's message. The callers read the answer
	// from the same field, so the pointer must not be expected there after the call.
	if (ioBlock)
		ioEvent.fMessage = reinterpret_cast<intptr_t>(ioBlock);
	const bool found = FormPluginAreasSlot().Get().CallAreaInLayout(fPluginArea.fArea, ioEvent);
	// The plug-in may have set a new reference; it is saved here for the next description.
	fPluginArea.fReference = fPluginArea.fArea.fReference;
	return found;
}

void VarObject::OpenPluginArea() const
{
	// Described means that opening was tried, not that it worked: after a failure it isn't tried
	// again until ReleasePluginArea clears the flag.
	if (fPluginArea.fDescribed || !IsVarObjectKind())
		return;
	FillPluginAreaDescription();
	PluginAreaParameters block;
	FillPluginAreaEvent(block, fPluginArea.fOffscreen);
	PluginLayoutEvent event;
	event.fWhat = kLayoutAreaOpen;
	event.fWhen = int32_t(VSystem::GetCurrentTicks());
	if (CallPluginArea(event, &block)) {
		fPluginArea.fOpened = true;
		// The answer left in the message tells which set of event codes the plug-in speaks; the
		// later calls choose their codes by it.
		fPluginArea.fNewProtocol = event.fMessage == kLayoutAreaOpenTest;
	}
}

void VarObject::ReleasePluginArea() const
{
	if (!fPluginArea.fDescribed)
		return;
	// A close event is sent only for an area that was opened; one that was merely tried is just
	// reset.
	if (fPluginArea.fOpened) {
		PluginLayoutEvent event;
		event.fWhat = kLayoutAreaClose;
		(void)CallPluginArea(event, nullptr);
	}
	// Cleared after the close event, since that call still uses the description and the reference.
	fPluginArea.fData.clear();
	fPluginArea.fArea = PluginLayoutArea{};
	fPluginArea.fDescribed = fPluginArea.fOpened = fPluginArea.fNewProtocol = fPluginArea.fOffscreen = false;
	fPluginArea.fReference = -1;
}

bool VarObject::IsPluginAreaOpenable() const
{
	if (!IsVarObjectKind())
		return false;
	// Opening comes first because it also finds out the protocol tested on the next line.
	OpenPluginArea();
	if (!fPluginArea.fOpened || !fPluginArea.fNewProtocol)
		return false; // the older open test (603) is for plug-ins declaring it: none here
	PluginLayoutEvent event;
	event.fWhat = kLayoutAreaOpenTest;
	return CallPluginArea(event, nullptr) && event.fMessage == kLayoutAreaOpenTest;
}

bool VarObject::SendPluginAreaData() const
{
	OpenPluginArea();
	if (!fPluginArea.fOpened)
		return false;
	PluginAreaParameters block;
	FillPluginAreaEvent(block, fPluginArea.fOffscreen);
	// Both the event codes and the expected answers differ between the two protocols, so the
	// choice is made once and used for fetching and giving back.
	const bool newer = fPluginArea.fNewProtocol;
	PluginLayoutEvent event;
	event.fWhat = newer ? kLayoutAreaFetchData : kLayoutAreaFetchDataOld;
	if (!CallPluginArea(event, &block) || event.fModifiers != (newer ? int16_t(kLayoutAreaFetchData) : kLayoutAreaFetchedOld))
		return false;
	// The plug-in's bytes become the area's data; none (or a negative size) drops it.
	std::vector<uint8_t> data;
	// The bytes are copied before the plug-in's pointer is handed back to it, since it may free
	// them then.
	if (block.fData && block.fDataSize > 0) {
		const auto* bytes = static_cast<const uint8_t*>(block.fData);
		data.assign(bytes, bytes + block.fDataSize);
	}
	void* returned = block.fData;
	fPluginArea.fData = std::move(data);
	PluginLayoutEvent back;
	back.fWhat = newer ? kLayoutAreaGiveDataBack : kLayoutAreaGiveDataBackOld;
	back.fMessage = reinterpret_cast<intptr_t>(returned);
	(void)CallPluginArea(back, nullptr);
	return true;
}

void VarObject::DrawPluginArea(VGraphicContext& ioContext, const VRect& inRect) const
{
	OpenPluginArea();
	const auto width = sLONG(inRect.GetWidth()), height = sLONG(inRect.GetHeight());
	// The image is made only for an open area with at least one whole pixel each way; without it
	// the placeholder at the end is drawn.
	VRefPtr<VImage> image = fPluginArea.fOpened && width > 0 && height > 0 ? VImage::Create(width, height) : VRefPtr<VImage>();
	bool drew = false;
	if (image) {
		VImageGraphicContext offscreen(*image);
		PluginAreaParameters block;
		FillPluginAreaEvent(block, fPluginArea.fOffscreen);
		block.fDrawing = &offscreen;
		PluginLayoutEvent event;
		// The older protocol gets the single-token mark and the table in the event itself, the
		// newer one finds them in the block.
		if (fPluginArea.fNewProtocol) {
			event.fWhat = kLayoutAreaDraw;
		} else {
			event.fWhat = kLayoutAreaDrawOld;
			event.fV = block.fSingleToken;
			event.fModifiers = block.fTable;
		}
		// The rectangle drawn, in the area's own coordinates from its corner.
		fPluginArea.fArea.fDrawing = &offscreen;
		drew = CallPluginArea(event, &block) && event.fMessage == kLayoutAreaDrew;
		// The offscreen context ends with this block, so the area, which lives on, must not keep a
		// pointer to it.
		fPluginArea.fArea.fDrawing = nullptr;
	}
	// The image is used only when the plug-in answered that it drew; otherwise the placeholder
	// appears and not a blank image.
	if (drew)
		ioContext.DrawImage(*image, inRect);
	else
		DrawPlaceholderPicture(ioContext, VString("Images/zone-plugin.png"), GetDrawnText(), inRect);
}
