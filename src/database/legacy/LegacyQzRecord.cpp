/*
 * Decodes record data laid out as a header, a table of field entries, an area of inline values,
 * the subrecords and then the attached values. A big-endian record goes through
 * SwapLegacyRecordData once, then through Read, and the two walk the same layout, so a change to
 * one needs the same change in the other. Read copies what it keeps, so the input may be released
 * afterwards. GetFieldValue then takes a field from the copy and passes it to ConvertLegacyValue
 * when another kind is asked for.
 */
#include "database/legacy/LegacyQzRecord.h"

#include "database/legacy/LegacyDataErrors.h"
#include "platform/base/UnalignedValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

namespace {

// The presence word is at 0, the length of the inline area at 2 and the field count at 4; bytes 6
// and 7 say whether attached values and subrecords follow.
constexpr size_t kHeader = 8;
// A kind byte, a byte telling whether an attached value follows, and the offset of the inline
// value as a word.
constexpr size_t kEntry = 4;
constexpr uint16_t kMaxFields = 512;
constexpr size_t kSubtableInline = 8;

uint16_t Word(const uint8_t* inBytes) { return ReadUnaligned<uint16_t>(inBytes); }
uint32_t Long(const uint8_t* inBytes) { return ReadUnaligned<uint32_t>(inBytes); }

void Reverse(uint8_t* ioBytes, size_t inWidth, size_t inAt, size_t inSize)
{
	// A value that is not wholly inside the limit is left as it is.
	if (inAt + inWidth <= inSize)
		std::reverse(ioBytes + inAt, ioBytes + inAt + inWidth);
}

uint16_t BigWord(const uint8_t* inBytes) { return uint16_t(inBytes[0] << 8 | inBytes[1]); }
uint32_t BigLong(const uint8_t* inBytes) { return uint32_t(BigWord(inBytes)) << 16 | BigWord(inBytes + 2); }

bool IsAttachedKind(uint8_t inKind) { return inKind == kLegacyText || inKind == kLegacyPicture || inKind == kLegacyBlob; }

// The 80-bit extended value (big-endian: sign and exponent, then a 64-bit mantissa whose top
// bit is the integer bit).
double ExtendedToDouble(const uint8_t* inBytes)
{
	const uint16_t head = BigWord(inBytes);
	uint64_t mantissa = 0;
	for (int i = 0; i < 8; ++i)
		mantissa = mantissa << 8 | inBytes[2 + i];
	const int exponent = head & 0x7FFF;
	if (exponent == 0 && mantissa == 0)
		return (head & 0x8000) ? -0.0 : 0.0;
	// The shift drops the integer bit: any fraction bit left means NaN, none means infinity.
	if (exponent == 0x7FFF)
		return mantissa << 1 ? std::nan("") : ((head & 0x8000) ? -HUGE_VAL : HUGE_VAL);
	// 16383 is the exponent's bias and 63 the mantissa's fraction bits. For 10 the exponent is
	// 16386 and the mantissa 10 * 2^60, scaled by 2^-60.
	const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
	return (head & 0x8000) ? -value : value;
}

} // namespace

size_t SwapLegacyRecordData(uint8_t* ioData, size_t inSize, bool inNative)
{
	if (inNative || inSize < 2)
		return inNative ? inSize : std::min<size_t>(inSize, 2);
	// Each count, length and offset is read as big-endian before its bytes are reversed; read
	// afterwards, it would be wrong. For the same reason a record must not be swapped twice.
	const int16_t presence = int16_t(BigWord(ioData));
	Reverse(ioData, 2, 0, inSize);
	// An absent record takes only its presence word, the same two bytes by which Read moves on.
	if (presence <= 0 || inSize < kHeader)
		return 2;
	const int16_t length = int16_t(BigWord(ioData + 2));
	const uint16_t count = BigWord(ioData + 4);
	Reverse(ioData, 2, 2, inSize);
	Reverse(ioData, 2, 4, inSize);
	if (length < 0 || count >= kMaxFields)
		return kHeader;
	const bool attached = ioData[6] != 0, subrecords = ioData[7] != 0;
	const size_t area = kHeader + kEntry * count;
	if (area + size_t(length) > inSize)
		return inSize;
	for (size_t f = 0; f < count; ++f) {
		const size_t entry = kHeader + kEntry * f;
		// Taken as unsigned, a negative offset becomes 32768 or more. That is past the longest
		// area, 32767 bytes, so Reverse leaves the data alone.
		const size_t at = area + BigWord(ioData + entry + 2);
		Reverse(ioData, 2, entry + 2, inSize);
		const size_t end = area + size_t(length);
		switch (ioData[entry]) {
		case kLegacyDate:
			for (size_t w = 0; w < 3; ++w)
				Reverse(ioData, 2, at + 2 * w, std::min(end, inSize));
			break;
		case kLegacyBoolean:
		case kLegacyInteger: Reverse(ioData, 2, at, std::min(end, inSize)); break;
		case kLegacyLong:
		case kLegacyTime: Reverse(ioData, 4, at, std::min(end, inSize)); break;
		// Reals stay big-endian because ExtendedToDouble reads them in that order for every
		// record; alpha bytes have no order.
		default: break;
		}
	}
	size_t position = area + size_t(length);
	if (subrecords) {
		for (size_t f = 0; f < count && position < inSize; ++f) {
			if (ioData[kHeader + kEntry * f] != kLegacySubtable)
				continue;
			while (position + 2 <= inSize) {
				// A subtable's subrecords end with a presence word of 0 or below. It is tested
				// before the call, which reverses it, and it is itself stepped over.
				const bool end = BigWord(ioData + position) == 0 || int16_t(BigWord(ioData + position)) < 0;
				const size_t used = SwapLegacyRecordData(ioData + position, inSize - position, false);
				position += used;
				if (end || used == 0)
					break;
			}
		}
	}
	if (attached) {
		for (size_t f = 0; f < count && position + 4 <= inSize; ++f) {
			const uint8_t kind = ioData[kHeader + kEntry * f];
			// Without the attached byte the field has no length in the data, so nothing is stepped
			// over.
			if (!IsAttachedKind(kind) || !ioData[kHeader + kEntry * f + 1])
				continue;
			const int32_t bytes = int32_t(BigLong(ioData + position));
			Reverse(ioData, 4, position, inSize);
			position += 4;
			if (bytes < 0 || size_t(bytes) > inSize - position)
				return inSize;
			// A picture starts with up to five words to reverse, as far as they fit whole: 7 bytes
			// hold three of them. Its other bytes stay as they are.
			if (kind == kLegacyPicture)
				for (size_t w = 0; w < 5 && 2 * w + 2 <= size_t(bytes); ++w)
					Reverse(ioData, 2, position + 2 * w, inSize);
			position += size_t(bytes);
		}
	}
	return std::min(position, inSize);
}

LegacyQzRecord::LegacyQzRecord(sLONG inNumber, sLONG8 inRecordNumber, sLONG8 inParent, bool inSubrecord)
	: fNumber(inNumber)
	, fRecordNumber(inRecordNumber)
	, fParent(inParent)
	, fSubrecord(inSubrecord)
{}

void LegacyQzRecord::Report(ILegacyProblemLog* inLog, VError inError, sLONG inField) const
{
	if (inLog)
		inLog->ReportError(inError, fRecordNumber, fParent, inField);
}

VError LegacyQzRecord::Read(const uint8_t* inData, size_t inSize, size_t& ioPosition, ILegacyProblemLog* inLog, bool inWasSwapped)
{
	// Everything is reset first, so the object can be read into again and holds no old values
	// after a failure.
	fPresent = false;
	fSwapped = inWasSwapped;
	fFields.clear();
	fArea.clear();
	if (!inData || ioPosition > inSize)
		return VE_LEGACY_RECORD_PAST_LIMIT;
	const size_t left = inSize - ioPosition;
	// With two to seven bytes left there is no room for a header, which counts as no record; with
	// fewer than two it is an error.
	if (left < kHeader || int16_t(Word(inData + ioPosition)) <= 0) {
		ioPosition += 2;
		if (left >= 2)
			return VE_OK;
		Report(inLog, VE_LEGACY_RECORD_PAST_LIMIT, 0);
		return VE_LEGACY_RECORD_PAST_LIMIT;
	}
	const uint8_t* head = inData + ioPosition;
	const int16_t length = int16_t(Word(head + 2));
	const uint16_t count = Word(head + 4);
	// Tested before the field table is sized. For a subrecord the report names the subtable field
	// it belongs to.
	if (count >= kMaxFields) {
		const VError err = fSubrecord ? VE_LEGACY_SUBRECORD_FIELD_COUNT : VE_LEGACY_FIELD_COUNT;
		Report(inLog, err, fSubrecord ? fNumber : 0);
		return err;
	}
	const size_t area = kHeader + kEntry * count;
	if (length < 0 || area + size_t(length) > left) {
		// Moved to the end because the start of whatever follows can't be known.
		ioPosition = inSize;
		Report(inLog, VE_LEGACY_RECORD_PAST_LIMIT, 0);
		return VE_LEGACY_RECORD_PAST_LIMIT;
	}
	const bool attached = head[6] != 0, subrecords = head[7] != 0;
	fFields.resize(count);
	for (size_t f = 0; f < count; ++f) {
		fFields[f].fKind = head[kHeader + kEntry * f];
		fFields[f].fAttached = head[kHeader + kEntry * f + 1] != 0;
		// Kept signed: a negative offset means no inline value, and GetFieldValue looks for very
		// low ones in pictures.
		fFields[f].fOffset = int16_t(Word(head + kHeader + kEntry * f + 2));
	}
	fArea.assign(head + area, head + area + length);
	ioPosition += area + size_t(length);
	VError err = VE_OK;
	for (size_t f = 0; subrecords && f < count && err == VE_OK; ++f) {
		Field& field = fFields[f];
		if (field.fKind != kLegacySubtable)
			continue;
		// Nested subrecords are reported and still decoded, since ioPosition must pass them to
		// reach what follows, but they are not kept.
		if (fSubrecord)
			Report(inLog, VE_LEGACY_NESTED_SUBTABLE, sLONG(f + 1));
		if (field.fOffset >= 0 && size_t(field.fOffset) + kSubtableInline <= fArea.size())
			std::fill_n(fArea.begin() + field.fOffset, kSubtableInline, uint8_t(0));
		// Subrecords are numbered from 1 within their field. Each successful Read moves ioPosition
		// on, so the loop ends at the closing presence word or with an error when the data runs
		// out.
		for (sLONG8 n = 1;; ++n) {
			LegacyQzRecord sub(sLONG(f + 1), n, fRecordNumber, true);
			err = sub.Read(inData, inSize, ioPosition, inLog, inWasSwapped);
			if (err != VE_OK || !sub.IsPresent())
				break;
			if (!fSubrecord)
				field.fSubrecords.push_back(std::move(sub));
		}
	}
	for (size_t f = 0; attached && f < count && err == VE_OK; ++f)
		if (IsAttachedKind(fFields[f].fKind) && fFields[f].fAttached && !ReadAttached(inData, inSize, ioPosition, inLog, sLONG(f + 1), err))
			break;
	if (err != VE_OK) {
		fFields.clear();
		fArea.clear();
		return err;
	}
	fPresent = true;
	return VE_OK;
}

// False means that decoding must stop, with outError set. A bad length that costs only this field
// returns true and leaves outError alone.
bool LegacyQzRecord::ReadAttached(const uint8_t* inData, size_t inSize, size_t& ioPosition, ILegacyProblemLog* inLog, sLONG inField, VError& outError)
{
	Field& field = fFields[size_t(inField - 1)];
	if (inSize - ioPosition < 4) {
		Report(inLog, outError = VE_LEGACY_RECORD_PAST_LIMIT, inField);
		return false;
	}
	const int32_t length = int32_t(Long(inData + ioPosition));
	ioPosition += 4;
	// A text longer than the whole data is treated like a negative length and loses only its
	// field. With 100 bytes of data, a length of 5000 skips a text but ends the record for a BLOB.
	const bool sound = field.fKind == kLegacyText ? length >= 0 && size_t(length) <= inSize : length >= 0;
	if (!sound) {
		// The field stays without value; the following fields are read on.
		Report(inLog, fSubrecord ? VE_LEGACY_SUBRECORD_ATTACHED_LENGTH : VE_LEGACY_ATTACHED_LENGTH, inField);
		return true;
	}
	if (size_t(length) > inSize - ioPosition) {
		ioPosition = inSize;
		Report(inLog, outError = VE_LEGACY_RECORD_PAST_LIMIT, inField);
		return false;
	}
	field.fAttachedBytes.assign(reinterpret_cast<const char*>(inData + ioPosition), size_t(length));
	field.fHasAttached = true;
	ioPosition += size_t(length);
	return true;
}

uint8_t LegacyQzRecord::GetKind(sLONG inField) const
{
	// 0 is also kLegacyAlpha, so use CountFields to tell a missing field from an alpha one.
	return inField >= 1 && inField <= CountFields() ? fFields[size_t(inField - 1)].fKind : 0;
}

const std::vector<LegacyQzRecord>& LegacyQzRecord::GetSubrecords(sLONG inField) const
{
	// Static, so the reference returned for a missing field stays valid.
	static const std::vector<LegacyQzRecord> kNone;
	return inField >= 1 && inField <= CountFields() ? fFields[size_t(inField - 1)].fSubrecords : kNone;
}

LegacyValue LegacyQzRecord::StoredValue(const Field& inField) const
{
	LegacyValue value;
	auto inline_ = [&](size_t inWidth) -> const uint8_t* {
		// Null unless the whole value lies in the area; the field then keeps its zero value.
		return inField.fOffset >= 0 && size_t(inField.fOffset) + inWidth <= fArea.size() ? fArea.data() + inField.fOffset : nullptr;
	};
	// Numbers, reals and dates leave fHasValue false, as do missing ones.
	switch (inField.fKind) {
	case kLegacyAlpha:
		if (const uint8_t* at = inline_(1)) {
			// The length byte is limited to 80 and to what the area still holds: 200 at offset 10
			// of a 50-byte area gives 39 characters.
			const size_t length = std::min<size_t>({ at[0], kLegacyAlphaMax, fArea.size() - size_t(inField.fOffset) - 1 });
			value.fBytes.assign(reinterpret_cast<const char*>(at + 1), length);
		}
		value.fHasValue = true;
		break;
	case kLegacyReal:
		if (const uint8_t* at = inline_(10))
			value.fReal = ExtendedToDouble(at);
		break;
	case kLegacyText:
	case kLegacyPicture:
	case kLegacyBlob:
		value.fHasValue = inField.fHasAttached && !inField.fAttachedBytes.empty();
		value.fBytes = inField.fAttachedBytes;
		break;
	case kLegacyDate:
		if (const uint8_t* at = inline_(6)) {
			value.fDay = Word(at);
			value.fMonth = Word(at + 2);
			value.fYear = Word(at + 4);
		}
		break;
	case kLegacyBoolean:
	case kLegacyInteger:
		if (const uint8_t* at = inline_(2))
			value.fInteger = int16_t(Word(at));
		break;
	case kLegacyLong:
	case kLegacyTime:
		if (const uint8_t* at = inline_(4))
			value.fInteger = int32_t(Long(at));
		break;
	case kLegacyLong8:
		// Left in the record's own order by the swap.
		if (const uint8_t* at = inline_(8)) {
			// Built byte by byte: in a big-endian record the last byte is the lowest, so the index
			// runs backwards.
			uint64_t bits = 0;
			for (int i = 0; i < 8; ++i)
				bits |= uint64_t(at[fSwapped ? 7 - i : i]) << (8 * i);
			value.fInteger = int64_t(bits);
		}
		break;
	default: break;
	}
	return value;
}

LegacyValue LegacyQzRecord::GetFieldValue(uint8_t inKind, sLONG inField, VError* outError) const
{
	if (outError)
		*outError = VE_OK;
	if (!fPresent || inField < 1 || inField > CountFields())
		return LegacyValue();
	const Field& field = fFields[size_t(inField - 1)];
	// An offset below -30000 marks a missing picture. Asked for in another kind, such a field goes
	// through the conversion without this error.
	if (field.fKind == kLegacyPicture && inKind == kLegacyPicture && field.fOffset < -30000) {
		if (outError)
			*outError = VE_LEGACY_NO_PICTURE;
		return LegacyValue();
	}
	LegacyValue stored = StoredValue(field);
	// The stored kind skips the conversion, so a text asked for as text is not cut to 80 bytes.
	if (field.fKind != inKind)
		return ConvertLegacyValue(stored, field.fKind, inKind);
	if (field.fKind == kLegacyBoolean)
		stored.fInteger = stored.fInteger != 0;
	return stored;
}
