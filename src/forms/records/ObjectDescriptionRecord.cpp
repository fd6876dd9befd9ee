/*
 * Builds, checks and tears down object description records, and reads and writes their
 * entry-control data. Each record points to one block of parts, whose rarer members sit in two
 * further blocks, extras and texts, made only when a setter needs them. GetObjectRecord is the
 * gate to the layout: it relies on the kRecordWithParts bit that the maker sets once the parts
 * exist. Disposal frees the parts in the way that fits the record's origin, then the entry
 * control.
 */
#include "forms/records/ObjectDescriptionRecord.h"

#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VFormRecordArena.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocClassStyle.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/VTree.h"

#include <cstring>
#include <new>

// The members lie in anonymous unions, so nothing destroys them unless it is done by hand. Called
// once, from the destructor; they must not be used afterwards.
void ObjectDescriptionParts::DestroyRareParts()
{
	using FormatPart = std::unique_ptr<FormatField>;
	using BagPart = ulmo::VRefPtr<ulmo::VValueBag>;
	using ExtrasPart = std::unique_ptr<ObjectDescriptionExtras>;
	using TextsPart = std::unique_ptr<ObjectDescriptionTexts>;
	fTexts.~TextsPart();
	fExtras.~ExtrasPart();
	fBag.~BagPart();
	fFormat.~FormatPart();
}

ObjectDescriptionExtras& ObjectDescriptionParts::EnsureExtras()
{
	if (!fExtras)
		fExtras = std::make_unique<ObjectDescriptionExtras>();
	return *fExtras;
}

void ObjectDescriptionParts::SetDocumentStyle(std::unique_ptr<VDocClassStyle> inStyle)
{
	// A null style on a record without extras makes no block; with a block it clears the old
	// style. SetPicture and SetTip follow the same rule.
	if (fExtras || inStyle)
		EnsureExtras().fDocumentStyle = std::move(inStyle);
}

void ObjectDescriptionParts::SetPicture(std::unique_ptr<VQzPictureProxy> inPicture)
{
	if (fExtras || inPicture)
		EnsureExtras().fPicture = std::move(inPicture);
}

const ulmo::VRefPtr<VTipRef>& ObjectDescriptionParts::GetTip() const
{
	// The getter returns a reference, so it needs a lasting empty object. This one is never
	// deleted and stays valid while other statics are destroyed at exit.
	static const ulmo::VRefPtr<VTipRef>* const sNone = new ulmo::VRefPtr<VTipRef>;
	return fExtras ? fExtras->fTip : *sNone;
}

void ObjectDescriptionParts::SetTip(ulmo::VRefPtr<VTipRef> inTip)
{
	if (fExtras || inTip)
		EnsureExtras().fTip = std::move(inTip);
}

const std::vector<ulmo::VRefPtr<VTree>>& ObjectDescriptionParts::GetLists() const
{
	static const std::vector<ulmo::VRefPtr<VTree>>* const sNone = new std::vector<ulmo::VRefPtr<VTree>>;
	return fExtras ? fExtras->fLists : *sNone;
}

std::vector<ulmo::VRefPtr<VTree>>& ObjectDescriptionParts::GetListsToChange()
{
	// Creates the block even if the caller then adds nothing, so reading should go through
	// GetLists.
	return EnsureExtras().fLists;
}

ObjectDescriptionTexts& ObjectDescriptionParts::EnsureTexts()
{
	if (!fTexts)
		fTexts = std::make_unique<ObjectDescriptionTexts>();
	return *fTexts;
}

void ObjectDescriptionParts::CopyTextsFrom(const ObjectDescriptionParts& inSource)
{
	if (inSource.fTexts)
		EnsureTexts() = *inSource.fTexts;
	else
		fTexts.reset();
}

MemHandle NewPlainObjectDescriptionRecord(uint8_t inKind)
{
	ObjectDescriptionParts* parts = nullptr;
	MemHandle h = MakeDescriptionRecord(inKind, int32_t(sizeof(ObjectDescriptionRecord)), &parts);
	if (!h)
		return nullptr;
	// An arena record without parts counts as a failure: heap parts would later be handed to the
	// arena's disposal, as DisposeObjectRecordParts chooses by the record.
	if (!parts && !IsArenaRecord(h))
		parts = new (std::nothrow) ObjectDescriptionParts;
	if (!parts) {
		// The kRecordWithParts bit is not set yet, so GetObjectRecord does not take this
		// unfinished record for a complete one.
		DisposeDescriptionRecord(h);
		return nullptr;
	}
	ObjectDescriptionRecord* record = reinterpret_cast<ObjectDescriptionRecord*>(*h);
	// Added with |= to keep the arena mark that MakeDescriptionRecord put in the same byte.
	record->fHeader.fReserved[0] |= kRecordWithParts;
	record->fParts = parts;
	record->fHorizontalScrollbar = -1;
	record->fVerticalScrollbar = -1;
	return h;
}

ObjectDescriptionRecord* GetObjectRecord(MemHandle inRecord)
{
	// The size is tested before the header is read, so a block too short for the layout is never
	// looked into.
	if (GetMemHandleSize(inRecord) < int32_t(sizeof(ObjectDescriptionRecord)))
		return nullptr;
	if ((GetRecordHeader(inRecord)->fReserved[0] & kRecordWithParts) == 0)
		return nullptr;
	return reinterpret_cast<ObjectDescriptionRecord*>(*inRecord);
}

void DisposeObjectRecordParts(MemHandle inRecord)
{
	ObjectDescriptionRecord* record = GetObjectRecord(inRecord);
	if (!record)
		return;
	if (IsArenaRecord(inRecord))
		DisposeArenaRecordStrings(nullptr, record->fParts);
	else
		delete record->fParts;
	// Cleared so that a second call finds nothing left to free.
	record->fParts = nullptr;
	DisposeEntryControlHandle(&record->fEntryControl);
	record->fEntryControl = nullptr;
}

namespace {

// Offsets of the entry-control record's numbers.
constexpr int32_t kMinimumKindOffset = 10;
// A number fills bytes 12 to 19 as a double; a date uses 12 to 17 as three 16-bit values for day,
// month and year. The maximum repeats this from 24.
constexpr int32_t kMinimumValueOffset = 12;
constexpr int32_t kMaximumKindOffset = 22;
constexpr int32_t kMaximumValueOffset = 24;
constexpr int32_t kEnterableOffset = 34;
constexpr int32_t kAutomaticInsertionOffset = 35;
// Two bytes, 36 and 37; the 32-bit save mode follows at 38 to 41.
constexpr int32_t kModesOffset = 36;
constexpr int32_t kSaveModeOffset = 38;

template <typename T>
T ReadField(MemHandle inHandle, int32_t inOffset)
{
	T value;
	// Copied bytewise because the offsets are not aligned for their types: 38 is no multiple of 4,
	// nor 12 of 8.
	std::memcpy(&value, *inHandle + inOffset, sizeof(T));
	return value;
}

template <typename T>
void WriteField(MemHandle inHandle, int32_t inOffset, T inValue)
{
	std::memcpy(*inHandle + inOffset, &inValue, sizeof(T));
}

EntryLimit ReadLimitField(MemHandle inHandle, int32_t inKindOffset, int32_t inValueOffset)
{
	EntryLimit limit;
	limit.fKind = uint8_t((*inHandle)[inKindOffset]);
	// The kind decides how the value bytes are read, and the members of the other form keep their
	// defaults. Every kind but a date, even "none", is read as a double.
	if (limit.fKind == kValueKindDate) {
		limit.fDay = ReadField<int16_t>(inHandle, inValueOffset);
		limit.fMonth = ReadField<int16_t>(inHandle, inValueOffset + 2);
		limit.fYear = ReadField<int16_t>(inHandle, inValueOffset + 4);
	} else {
		limit.fNumber = ReadField<double>(inHandle, inValueOffset);
	}
	return limit;
}

void WriteLimitField(MemHandle inHandle, int32_t inKindOffset, int32_t inValueOffset, const EntryLimit& inLimit)
{
	(*inHandle)[inKindOffset] = char(inLimit.fKind);
	// Must mirror ReadLimitField. A date writes six bytes and leaves the last two of the number's
	// eight as they were.
	if (inLimit.fKind == kValueKindDate) {
		WriteField<int16_t>(inHandle, inValueOffset, inLimit.fDay);
		WriteField<int16_t>(inHandle, inValueOffset + 2, inLimit.fMonth);
		WriteField<int16_t>(inHandle, inValueOffset + 4, inLimit.fYear);
	} else {
		WriteField<double>(inHandle, inValueOffset, inLimit.fNumber);
	}
}

} // namespace

EntryControlFields GetEntryControlFields(MemHandle inEntryControl)
{
	EntryControlFields fields;
	// Without a record the defaults apply: enterable, no limits, save mode 1.
	if (!inEntryControl)
		return fields;
	fields.fMinimum = ReadLimitField(inEntryControl, kMinimumKindOffset, kMinimumValueOffset);
	fields.fMaximum = ReadLimitField(inEntryControl, kMaximumKindOffset, kMaximumValueOffset);
	fields.fEnterable = (*inEntryControl)[kEnterableOffset] != 0;
	fields.fAutomaticInsertion = (*inEntryControl)[kAutomaticInsertionOffset] != 0;
	fields.fModes[0] = uint8_t((*inEntryControl)[kModesOffset]);
	fields.fModes[1] = uint8_t((*inEntryControl)[kModesOffset + 1]);
	fields.fSaveMode = ReadField<int32_t>(inEntryControl, kSaveModeOffset);
	return fields;
}

// Writes in place without resizing, so the block must already reach byte 41. Bytes outside these
// fields are left alone.
void SetEntryControlFields(MemHandle inEntryControl, const EntryControlFields& inFields)
{
	if (!inEntryControl)
		return;
	WriteLimitField(inEntryControl, kMinimumKindOffset, kMinimumValueOffset, inFields.fMinimum);
	WriteLimitField(inEntryControl, kMaximumKindOffset, kMaximumValueOffset, inFields.fMaximum);
	(*inEntryControl)[kEnterableOffset] = inFields.fEnterable ? 1 : 0;
	(*inEntryControl)[kAutomaticInsertionOffset] = inFields.fAutomaticInsertion ? 1 : 0;
	(*inEntryControl)[kModesOffset] = char(inFields.fModes[0]);
	(*inEntryControl)[kModesOffset + 1] = char(inFields.fModes[1]);
	WriteField<int32_t>(inEntryControl, kSaveModeOffset, inFields.fSaveMode);
}
