/*
 * Converts between language value cells and the text or bytes that SOAP messages carry, in both
 * directions. SOAPTextFromValue and ValueFromSOAPText each switch on the cell's kind, so a cell to
 * be filled must have its kind set beforehand. Array elements and BLOB cells go through helpers
 * that settle who owns the contents. The remaining functions supply fault codes, namespaces and a
 * name check; there version 1 stands for SOAP 1.2 and other versions are treated as SOAP 1.1.
 */
#include "web/soap/SOAPConversions.h"

#include "runtime/formats/DateTimeText.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "web/soap/SOAPTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace ulmo;

namespace {

constexpr const char* kSOAP11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSOAP11Encoding = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kSOAP12Envelope = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSOAP12Encoding = "http://www.w3.org/2003/05/soap-encoding";

// Read at the first time converted and kept for the life of the process.
sLONG MachineGMTOffset()
{
	// A function-local static is initialised once, even when several threads arrive together. The
	// offset is in seconds east of Greenwich, so zones west of it are negative and SOAPTimeText
	// writes them with a minus sign.
	static const sLONG sOffset = [] {
		std::time_t now = std::time(nullptr);
		std::tm local {};
		localtime_r(&now, &local);
		return sLONG(local.tm_gmtoff);
	}();
	return sOffset;
}

// strtol stops at the first character that cannot belong to the number and gives 0 when there is
// none, so ParseSOAPDate needs no error path for its parts.
sLONG LongOfText(const std::string& inText) { return sLONG(std::strtol(inText.c_str(), nullptr, 10)); }

} // namespace

std::string SOAPTimeText(sLONG inSeconds, sLONG inGMTOffset)
{
	char text[64];
	// Widened before the negation, because the lowest sLONG has no positive counterpart in its own
	// type.
	const long long seconds = inSeconds < 0 ? -static_cast<long long>(inSeconds) : inSeconds;
	const long offsetMinutes = std::labs(long(inGMTOffset)) / 60;
	// 3661 seconds with an offset of -12600 make 210 offset minutes and the text "01:01:01-03:30".
	// Hours do not wrap at 24: 90000 seconds begin with "25:00:00".
	std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld%c%02ld:%02ld", inSeconds < 0 ? "-" : "", seconds / 3600, (seconds / 60) % 60, seconds % 60,
		inGMTOffset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
	return text;
}

void SOAPTextFromValue(const LanguageValue& inCell, SOAPTextOrBlob& outValue)
{
	switch (inCell.fKind) {
		case lkReal: outValue.fText.FromReal(CellGet<double>(&inCell, kValueOffset)); break;
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: (void)LanguageValueToString(inCell, outValue.fText); break;
		case lkDate: {
			char text[32];
			std::snprintf(text, sizeof text, "%04d-%02d-%02d", CellGet<int16_t>(&inCell, kDateYearOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateDayOffset));
			outValue.fText = VString(text);
			break;
		}
		case lkUndefined: outValue.fText.Clear(); break;
		case lkBoolean: outValue.fText = VString(inCell.fPayload[0] ? "1" : "0"); break;
		case lkInteger: outValue.fText.FromLong(CellGet<int16_t>(&inCell, kValueOffset)); break;
		case lkLongInteger: outValue.fText.FromLong(CellGet<int32_t>(&inCell, kValueOffset)); break;
		case lkTime: outValue.fText = VString(SOAPTimeText(CellGet<int32_t>(&inCell, kValueOffset), MachineGMTOffset()).c_str()); break;
		case lkBlob: {
			// Set before the bytes are looked at, so an empty BLOB still counts as a BLOB and not
			// as an empty text.
			outValue.fIsBlob = true;
			outValue.fBytes.clear();
			MemHandle handle = GetCellHandle(inCell, kBlobHandleOffset);
			// The smaller of the recorded size and the block's size limits the copy, which
			// therefore cannot read past the end of the block.
			const int32_t size = std::min(CellGet<int32_t>(&inCell, kBlobSizeOffset), GetMemHandleSize(handle));
			if (handle && size > 0)
				outValue.fBytes.assign(*handle, size_t(size));
			break;
		}
		default: break;
	}
}

void SOAPTextFromArrayElement(const LanguageValue& inArray, sLONG inIndex, SOAPTextOrBlob& outValue)
{
	if (!IsSOAPArrayKind(inArray.fKind))
		return;
	StLanguageValue element;
	bool owned = false;
	if (GetLanguageArrayElement(inArray, inIndex, -1, element.Get(), &owned, false) != 0)
		return;
	SOAPTextFromValue(element.Get(), outValue);
	// An element that is not owned still belongs to the array. Marking it undefined leaves the
	// local holder with no contents to release.
	if (!owned)
		element->fKind = lkUndefined;
}

void SetBlobCellFromBuffer(const void* inBytes, size_t inLength, LanguageValue& ioCell)
{
	if (ioCell.fKind != lkBlob)
		return;
	// The new block is allocated and filled before the old contents are freed. A failed allocation
	// thus leaves the cell as it was, and inBytes may even point into the old contents.
	MemHandle handle = NewMemHandle(int32_t(inLength));
	if (!handle)
		return;
	if (inLength > 0)
		std::memcpy(*handle, inBytes, inLength);
	FreeLanguageValueContents(ioCell);
	ioCell.fKind = lkBlob;
	CellSet<int32_t>(&ioCell, kBlobSizeOffset, int32_t(inLength));
	SetCellHandle(ioCell, kBlobHandleOffset, handle);
}

void ParseSOAPDate(const VString& inText, int16_t& outDay, int16_t& outMonth, int16_t& outYear)
{
	// Set first, so that each early return leaves the parts not yet read at 0.
	outDay = outMonth = outYear = 0;
	const std::string text = inText.ToUTF8();
	const size_t first = text.find('-');
	if (first == std::string::npos)
		return;
	outYear = int16_t(LongOfText(text.substr(0, first)));
	const size_t second = text.find('-', first + 1);
	if (second == std::string::npos)
		return;
	outMonth = int16_t(LongOfText(text.substr(first + 1, second - first - 1)));
	const size_t end = text.find('T', second + 1);
	// For "2024-03-15T10:00:00" the hyphens are at 4 and 7 and the T at 10, so the day is the two
	// characters from 8, giving 15. Without a T the rest of the text is taken.
	outDay = int16_t(LongOfText(text.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1)));
}

bool ParseSOAPTime(const VString& inText, sLONG& outSeconds) { return ParseTimeText(inText, outSeconds); }

void ValueFromSOAPText(const VString& inText, LanguageValue& ioCell)
{
	switch (ioCell.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText:
		case 36:
		case 37:
			FreeLanguageValueContents(ioCell);
			SetLanguageValueFromString(inText, ioCell);
			break;
		case lkReal: CellSet<double>(&ioCell, kValueOffset, inText.GetReal()); break;
		case lkDate: {
			int16_t day, month, year;
			ParseSOAPDate(inText, day, month, year);
			CellSet<int16_t>(&ioCell, kDateDayOffset, day);
			CellSet<int16_t>(&ioCell, kDateMonthOffset, month);
			CellSet<int16_t>(&ioCell, kDateYearOffset, year);
			break;
		}
		// Decided by exclusion: "0" and "false" give false, every other text gives true.
		case lkBoolean: ioCell.fPayload[0] = !(inText.EqualToStringRaw(VString("0")) || inText.EqualToString(VString("false"))); break;
		case lkInteger: CellSet<int16_t>(&ioCell, kValueOffset, int16_t(inText.GetLong())); break;
		case lkLongInteger: CellSet<int32_t>(&ioCell, kValueOffset, int32_t(inText.GetLong())); break;
		case lkTime: {
			sLONG seconds = 0;
			// A text that does not parse leaves the cell's value unchanged, so the caller should
			// pass a cell that already holds a usable one.
			if (ParseSOAPTime(inText, seconds))
				CellSet<int32_t>(&ioCell, kValueOffset, seconds);
			break;
		}
		case lkInt64: CellSet<int64_t>(&ioCell, kValueOffset, inText.GetLong8()); break;
		case lkBlob: {
			const std::string bytes = inText.ToUTF8();
			// The text's own UTF-8 bytes become the BLOB, with no base64 step; MakeArgumentValue
			// decodes base64 itself and does not come through here for BLOBs.
			SetBlobCellFromBuffer(bytes.data(), bytes.size(), ioCell);
			break;
		}
		default: break;
	}
}

VString FaultCodeText(sLONG inKind, sLONG inVersion)
{
	// The prefix has to match the xmlns:SOAP-ENV attribute that AppendSOAPEnvelopeStart declares.
	// Kind 3 gives "SOAP-ENV:Sender" for version 1 and "SOAP-ENV:Client" otherwise.
	VString text("SOAP-ENV:");
	switch (inKind) {
		case kFaultVersionMismatch: text.AppendCString("VersionMismatch"); break;
		case kFaultMustUnderstand: text.AppendCString("MustUnderstand"); break;
		case kFaultClient: text.AppendCString(inVersion == 1 ? "Sender" : "Client"); break;
		default: text.AppendCString(inVersion == 1 ? "Receiver" : "Server"); break;
	}
	return text;
}

const char* SOAPNamespace(sLONG inVersion, sLONG inWhich)
{
	if (inWhich == 0)
		return inVersion == 1 ? kSOAP12Envelope : kSOAP11Envelope;
	if (inWhich == 1)
		return inVersion == 1 ? kSOAP12Encoding : kSOAP11Encoding;
	return "";
}

bool IsValidSOAPName(const VString& inName)
{
	// The empty test comes first because the first character is read below. FindUniChar counts
	// from 1, so a result above 0 means a space was found.
	if (inName.IsEmpty() || inName.FindUniChar(' ') > 0)
		return false;
	const UniChar first = inName.GetCPointer()[0];
	return !(first >= '0' && first <= '9');
}
