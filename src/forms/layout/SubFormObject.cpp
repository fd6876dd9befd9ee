#include "forms/layout/SubFormObject.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/text/MacText.h"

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
	ioData.insert(ioData.end(), pascal, pascal + pascal[0] + 1);
}

int32_t ReadShortMac(IFFContext& ioContext, VString& outText)
{
	uint8_t length = 0;
	uint8_t bytes[255];
	int32_t err = IFFReadBytes(ioContext, &length, 1);
	if (err == 0)
		err = IFFReadBytes(ioContext, bytes, length);
	if (err == 0)
		CopyMacTextToString(bytes, length, outText);
	return err;
}

} // namespace

void SubFormObject::ConvertOldFlags(uint16_t inWord)
{
	fFlags = uint16_t((inWord & 0xE200) | (fFlags & kSubformPage) | kSubformVerticalBar);
	fRowCode = fEmptyCode = 0;
	fSelectionMode = 0;
	if (inWord & 0x0800) {
		fFlags |= kSubformFocusable | kSubformEnterable;
		if (inWord & 0x1000) {
			fRowCode = kActionEditSubrecord;
			fEmptyCode = kActionAddSubrecord;
		}
	} else if (inWord & 0x0400) {
		fSelectionMode = 1;
		if (inWord & 0x1000)
			fRowCode = kActionDisplaySubrecord;
	}
	SetActionsFromCodes();
}

void SubFormObject::SetActionsFromCodes()
{
	fRowAction = fRowCode == kActionEditSubrecord ? VString("editSubrecord") : fRowCode == kActionDisplaySubrecord ? VString("displaySubrecord") : VString();
	fEmptyAction = fEmptyCode == kActionAddSubrecord ? VString("addSubrecord") : VString();
	// Another code for a row is an edit, for the empty area an addition.
	if (fRowAction.IsEmpty() && fRowCode != 0) {
		fRowAction = VString("editSubrecord");
		fRowCode = kActionEditSubrecord;
	}
	if (fEmptyAction.IsEmpty() && fEmptyCode != 0) {
		fEmptyAction = VString("addSubrecord");
		fEmptyCode = kActionAddSubrecord;
	}
}

void SubFormObject::ResetForChunk()
{
	LayoutObject::ResetForChunk();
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
	int16_t rect[4];
	int32_t err = IFFReadWords(ioContext, rect, 8);
	if (err == 0)
		err = ReadNameIFF(ioContext);
	int32_t code = 0;
	int16_t words[3];
	if (err == 0)
		err = IFFReadLongs(ioContext, &code, 4);
	if (err == 0)
		err = IFFReadWords(ioContext, words, 6);
	if (err == 0)
		err = ReadShortMac(ioContext, fDetailForm);
	if (err == 0)
		err = ReadShortMac(ioContext, fListForm);
	if (err != 0)
		return err;
	SetRect({ rect[0], rect[1], rect[2], rect[3] });
	SetLookCodeNormalized(code);
	SetBorderStyle(words[0]);
	const uint16_t stored = uint16_t(words[1]);
	fFlags = uint16_t(stored | kSubformVerticalBar);
	fTable = words[2];
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	if (!more())
		return 0;
	uint8_t bytes[4];
	if ((err = IFFReadBytes(ioContext, bytes, 4)) != 0)
		return err;
	SetResizingOptions(bytes[0]);
	fFit = bytes[1];
	SetLayer(bytes[2]);
	fVisibility = bytes[3];
	if (!more()) {
		ConvertOldFlags(stored);
		return 0;
	}
	uint8_t actions[3];
	if ((err = IFFReadBytes(ioContext, actions, 3)) != 0)
		return err;
	fRowCode = actions[0];
	fEmptyCode = actions[1];
	fSelectionMode = actions[2];
	SetActionsFromCodes();
	if (more()) {
		uint8_t base[2];
		if ((err = IFFReadBytes(ioContext, base, 2)) != 0)
			return err;
		fHidden = base[0];
		fExtraByte = base[1];
	}
	if (more()) {
		uint8_t vertical = 0;
		if ((err = IFFReadBytes(ioContext, &vertical, 1)) != 0)
			return err;
		fFlags = uint16_t(vertical ? (fFlags | kSubformVerticalBar) : (fFlags & ~kSubformVerticalBar));
	}
	if (more() && (err = IFFReadLongs(ioContext, &fMethod, 4)) != 0)
		return err;
	if (more() && (err = ReadKindUnicodeString(ioContext, fDataSource)) != 0)
		return err;
	if (more()) {
		int32_t length = 0;
		if ((err = IFFReadLongs(ioContext, &length, 4)) != 0)
			return err;
		if (length < 0 || length > IFFChunkBytesLeft(ioContext))
			return kIFFChunkTooShort;
		// At most the two event words; further bytes are skipped.
		const int32_t words = std::min(length, 8) / 4;
		if (words > 0 && (err = IFFReadLongs(ioContext, fEvents.fWords, words * 4)) != 0)
			return err;
		std::vector<uint8_t> rest(static_cast<size_t>(length - words * 4));
		if (!rest.empty() && (err = IFFReadBytes(ioContext, rest.data(), int32_t(rest.size()))) != 0)
			return err;
	}
	if (more() && (err = IFFReadBytes(ioContext, &fTypeHint, 1)) != 0)
		return err;
	return 0;
}

int32_t SubFormObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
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
	for (uint8_t byte : { GetResizingOptions(), fFit, GetLayer(), fVisibility, fRowCode, fEmptyCode, uint8_t(fSelectionMode), fHidden, fExtraByte })
		data.push_back(byte);
	data.push_back((fFlags & kSubformVerticalBar) ? 1 : 0);
	AppendKindLong(data, uint32_t(fMethod));
	AppendKindUnicodeString(data, fDataSource);
	AppendKindLong(data, 8);
	AppendKindLong(data, fEvents.fWords[0]);
	AppendKindLong(data, fEvents.fWords[1]);
	data.push_back(fTypeHint);
	int32_t err = WriteChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

int32_t SubFormObject::ReadLegacyRecord(const uint8_t* inData, int32_t inRemaining)
{
	if (inRemaining < 48)
		return 48;
	auto word = [&](int inOffset) { return int16_t(inData[inOffset] | (inData[inOffset + 1] << 8)); };
	SetRect({ word(0), word(2), word(4), word(6) });
	fTable = word(12);
	auto name = [&](int inOffset, VString& outName) { CopyMacTextToString(inData + inOffset + 1, std::min<int32_t>(inData[inOffset], 15), outName); };
	name(14, fListForm);
	name(30, fDetailForm);
	ConvertOldFlags(uint16_t(word(8)));
	return 48;
}

MemHandle SubFormObject::BuildRuntimeRecord() const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindSubform);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	CopyNameToRecord(h);
	record.fRect = GetRect();
	record.fSizing = GetResizingOptions();
	record.fBorder = GetBorderStyle();
	record.fPainterLook = GetLookCode();
	record.fSubformFlags = fFlags;
	record.fTable = fTable;
	record.fRowDoubleClickAction = fRowCode;
	record.fEmptyAreaDoubleClickAction = fEmptyCode;
	record.fSelectionMode = fSelectionMode;
	record.fMethodReference = fMethod;
	record.fEvents = fEvents;
	record.fValueKind = fTypeHint;
	// A page subform shows its detail form only.
	if (!(fFlags & kSubformPage))
		record.fParts->SetListForm(fListForm);
	record.fParts->SetDetailForm(fDetailForm);
	record.fParts->fVariableName = fDataSource;
	return h;
}

// --- Properties: the options, actions and forms.

int32_t SubFormObject::HasProperty(int32_t inNumber) const
{
	int32_t state = LayoutObject::HasProperty(inNumber);
	if (inNumber == 221)
		return 0;
	if (state != 1)
		return state;
	if (inNumber == 255)
		return (fFlags & kSubformFocusable) ? 1 : -1;
	if ((fFlags & kSubformPage) && (inNumber == 341 || (inNumber >= 344 && inNumber <= 348)))
		return -1;
	return 1;
}

void SubFormObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	auto text = [&](const VString& inText) {
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = inText;
	};
	auto flag = [&](uint16_t inBit) { outValue = VLayoutPropertyValue::Boolean((fFlags & inBit) != 0); };
	switch (inNumber) {
	case 238: flag(kSubformVerticalBar); return;
	case 241: text(fDataSource); return;
	case 247: flag(kSubformFocusable); return;
	case 255: outValue = VLayoutPropertyValue::Boolean(!(fFlags & kSubformFocusRing)); return;
	case 341: text(fListForm); return;
	case 342: text(fDetailForm); return;
	case 343: outValue = VLayoutPropertyValue::Boolean(fFit != 0); return;
	case 344: outValue = VLayoutPropertyValue::Choice(fSelectionMode + 1); return;
	case 345: flag(kSubformEnterable); return;
	case 346: outValue = VLayoutPropertyValue::Choice(fRowCode == kActionEditSubrecord ? 2 : fRowCode == kActionDisplaySubrecord ? 3 : 1); return;
	case 347: outValue = VLayoutPropertyValue::Choice(fEmptyCode == kActionAddSubrecord ? 2 : 1); return;
	case 348: flag(kSubformDeletable); return;
	case 349: outValue = VLayoutPropertyValue::Boolean(!(fFlags & kSubformPage)); return;
	case 436: flag(kSubformHorizontalBar); return;
	default:
		if (inNumber >= 370 && inNumber <= 429) {
			const int32_t bit = inNumber - 370;
			outValue = VLayoutPropertyValue::Boolean((fEvents.fWords[bit / 32] >> (bit % 32)) & 1);
			return;
		}
		LayoutObject::GetProperty(inNumber, outValue);
	}
}

bool SubFormObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	const bool on = ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0;
	auto flag = [&](uint16_t inBit, bool inSet, bool inRebuild) {
		fFlags = uint16_t(inSet ? (fFlags | inBit) : (fFlags & ~inBit));
		TouchDocument();
		outRefresh = true;
		outRelayout = outRelayout || inRebuild;
		return true;
	};
	switch (inNumber) {
	case 238: return flag(kSubformVerticalBar, on, false);
	case 247: return flag(kSubformFocusable, on, true);
	case 255: return flag(kSubformFocusRing, !on, false);
	case 345: return flag(kSubformEnterable, on, false);
	case 348: return flag(kSubformDeletable, on, false);
	case 349: return flag(kSubformPage, !on, true);
	case 436: return flag(kSubformHorizontalBar, on, false);
	case 241:
	case 341:
	case 342:
		(inNumber == 241 ? fDataSource : inNumber == 341 ? fListForm : fDetailForm) = ioValue.fString;
		TouchDocument();
		outRefresh = true;
		return true;
	case 343:
		fFit = on ? 1 : 0;
		TouchDocument();
		return true;
	case 344:
		if (ioValue.fLong < 1 || ioValue.fLong > 3)
			return false;
		fSelectionMode = ioValue.fLong - 1;
		TouchDocument();
		return true;
	case 346:
		if (ioValue.fLong < 1 || ioValue.fLong > 3)
			return false;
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
		if (inNumber >= 370 && inNumber <= 429) {
			const int32_t bit = inNumber - 370;
			uint32_t& word = fEvents.fWords[bit / 32];
			word = on ? (word | (1u << (bit % 32))) : (word & ~(1u << (bit % 32)));
			TouchDocument();
			return true;
		}
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}
