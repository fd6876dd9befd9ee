/*
 * Converts language values to the text used in XML and reads such text back into a value of the
 * target's kind. On the way out, parameters pass through their data source and array elements
 * through a temporary cell, and both end in ValueToXmlText, which picks the format by kind and by
 * the XML settings. On the way in, parameters and value cells are wrapped as data sources for
 * XmlTextToDataSource, where the target's kind alone decides how the text is read. The settings
 * play no part in reading, so the readers accept several of the written forms.
 */
#include "xml/commands/XMLValueConversion.h"

#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_value.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "runtime/formats/DateTimeText.h"
#include "xml/dom/VXMLSettings.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

using namespace ulmo;

namespace {

// The date is written at midnight, and the "Z" of encodings 4 and 5 is added without any time zone
// shift. 7 March 2024 gives 2024-03-07 with encoding 1 and 2024-03-07T00:00:00Z with encoding 4.
// Any other encoding gives the fixed zero text, whatever the date.
VString DateText(const DateFields& inDate, int32_t inEncoding)
{
	char text[48];
	int y = inDate.fYear, m = inDate.fMonth, d = inDate.fDay;
	switch (inEncoding) {
	case 1:
		std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
		break;
	case 2:
		std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00", y, m, d);
		break;
	case 3:
		std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00.000", y, m, d);
		break;
	case 4:
		std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00Z", y, m, d);
		break;
	case 5:
		std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00.000Z", y, m, d);
		break;
	default:
		return VString("0000-00-00T00:00:00Z");
	}
	return VString(text);
}

// Encodings 1, 3 and 5 write a clock time, where a negative value becomes 00:00:00 and hours are
// not wrapped at 24. Encodings 2 and 4 write a duration and keep the sign. 3725 seconds gives
// 01:02:05 with encoding 1 and PT1H2M5S with encoding 2.
VString TimeText(int32_t inSeconds, int32_t inEncoding)
{
	char text[48];
	int32_t s = inSeconds < 0 ? 0 : inSeconds;
	int h = int(s / 3600), m = int(s / 60 % 60), sec = int(s % 60);
	switch (inEncoding) {
	case 1:
		std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, sec);
		break;
	case 3:
		std::snprintf(text, sizeof text, "%02d:%02d:%02d.000", h, m, sec);
		break;
	case 5:
		std::snprintf(text, sizeof text, "%02d:%02d:%02dZ", h, m, sec);
		break;
	case 2:
	case 4: {
		VString duration(inSeconds < 0 ? "-PT" : "PT");
		int32_t a = inSeconds < 0 ? -inSeconds : inSeconds;
		// Encoding 2 leaves out parts that are zero and encoding 4 writes them all: 3600 seconds
		// is PT1H or PT1H0M0S. The test for a == 0 below keeps zero from becoming a bare "PT",
		// which is no duration.
		if (inEncoding == 4 || a / 3600)
			duration += VString::Printf("%dH", int(a / 3600));
		if (inEncoding == 4 || a / 60 % 60)
			duration += VString::Printf("%dM", int(a / 60 % 60));
		if (inEncoding == 4 || a % 60 || a == 0)
			duration += VString::Printf("%dS", int(a % 60));
		return duration;
	}
	default:
		return VString("0000-00-00T00:00:00Z");
	}
	return VString(text);
}

// "P1DT2H3M4.5S" in seconds; false when it is no duration.
bool ReadDuration(const VString& inText, double& outSeconds)
{
	std::string text = inText.ToUTF8();
	// Parts are added up as they are read: P1DT2H3M4.5S is 86400 + 7200 + 180 + 4.5, so 93784.5
	// seconds. A leading minus applies to the whole sum.
	size_t i = 0;
	bool negative = false;
	if (i < text.size() && text[i] == '-') {
		negative = true;
		++i;
	}
	if (i >= text.size() || text[i] != 'P')
		return false;
	++i;
	bool inTime = false, any = false;
	double total = 0;
	while (i < text.size()) {
		if (text[i] == 'T') {
			inTime = true;
			++i;
			continue;
		}
		size_t start = i;
		while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
			++i;
		// A unit without a number, or a number without a unit as in "PT5", makes the whole text
		// invalid.
		if (start == i || i >= text.size())
			return false;
		double number = std::atof(text.substr(start, i - start).c_str());
		char unit = text[i++];
		// "M" means months before the "T" and minutes after it, which is why inTime is kept. Years
		// count as 365 days and months as 30. An unknown letter gets -1 and is refused.
		double factor = unit == 'Y' ? 365 * 86400.0 : unit == 'D' ? 86400.0 : unit == 'H' ? 3600.0 : unit == 'S' ? 1.0 : unit == 'M' ? (inTime ? 60.0 : 30 * 86400.0) : -1;
		if (factor < 0)
			return false;
		total += number * factor;
		any = true;
	}
	outSeconds = negative ? -total : total;
	// False for a bare "P" or "PT", which has no part at all.
	return any;
}

// The hour, minute and second of "...Thh:mm:ss" or "hh:mm:ss".
bool ReadTimeOfDay(const VString& inText, int32_t& outSeconds)
{
	std::string text = inText.ToUTF8();
	size_t t = text.find('T');
	std::string clock = t == std::string::npos ? text : text.substr(t + 1);
	int h = 0, m = 0, s = 0;
	// Hour and minute are required and seconds are optional: 10:30 gives 37800. Scanning stops
	// after the seconds, so a fraction or a zone behind them is ignored.
	if (std::sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &s) < 2)
		return false;
	outSeconds = h * 3600 + m * 60 + s;
	return true;
}

bool ReadDate(const VString& inText, DateFields& outDate)
{
	VString text = inText;
	if (text.FindUniChar('/') > 0) {
		// The older reader: the system's date order and the century rule, 255 characters at most.
		if (text.GetLength() > 255)
			text.Truncate(255);
		ParseDateText(text, outDate);
		return true;
	}
	// Cuts off a time zone before the date is scanned; positions count from 1. In 2024-03-07-05:00
	// the last minus is at 11, past the ten characters of the date, so the text is cut to
	// 2024-03-07. In a plain 2024-03-07 the minus signs are at 5 and 8, and nothing is cut.
	VIndex plus = text.FindUniChar('+');
	VIndex lastMinus = text.FindUniChar('-', text.GetLength(), true);
	VIndex firstMinus = text.FindUniChar('-');
	if (plus > 0)
		text.Truncate(plus - 1);
	else if (lastMinus > 0 && (lastMinus > 10 || firstMinus != 5))
		text.Truncate(lastMinus - 1);
	int y = 0, m = 0, d = 0;
	// Scanning ends after the day, so a time part behind it does no harm. With fewer than three
	// numbers outDate is not touched.
	if (std::sscanf(text.ToUTF8().c_str(), "%d-%d-%d", &y, &m, &d) != 3)
		return false;
	outDate.fYear = sWORD(y);
	outDate.fMonth = sWORD(m);
	outDate.fDay = sWORD(d);
	return true;
}

VString RealText(double inValue)
{
	// NaN and the infinities are spelled as XML Schema has them, which printf does not do. Other
	// values get at most 15 significant digits, which hides binary rounding: 0.1 + 0.2 is written
	// as 0.3.
	if (std::isnan(inValue))
		return VString("NaN");
	if (std::isinf(inValue))
		return VString(inValue > 0 ? "INF" : "-INF");
	char text[40];
	std::snprintf(text, sizeof text, "%.15g", inValue);
	return VString(text);
}

// BLOB or picture bytes as XML text: UTF-8 read, or base64 with the optional data URI prefix.
bool BytesToXmlText(const void* inBytes, VSize inCount, VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText)
{
	outText.Clear();
	// No bytes give an empty text and success, without a data URI prefix.
	if (inCount == 0)
		return true;
	if (inBlobAsText) {
		outText.FromUTF8(static_cast<const char*>(inBytes), inCount);
		return true;
	}
	outText.EncodeBase64(inBytes, inCount);
	// The prefix needs both the caller's consent and the setting. It names no media type, and the
	// readers below drop everything up to its comma.
	if (inWithPrefix && inSettings.GetDataURIPrefix())
		outText = VString("data:;base64,") + outText;
	return true;
}

// The picture's bytes: PNG when the settings ask for it or when it is composed, else its
// data's own bytes (none for data no codec reads). False when the encoder fails.
bool PictureBytes(const VPicture& inPicture, const VXMLSettings& inSettings, std::vector<uBYTE>& outBytes)
{
	outBytes.clear();
	if (inPicture.IsEmpty())
		return true;
	// Stored bytes can be handed out only for a picture that is not composed; a composed one has
	// to be rendered by the PNG encoder even when PNG was not asked for.
	if (!inSettings.GetPicturesAsPNG() && inPicture.GetComposition() == PC_NONE) {
		// Data no codec reads has no bytes to give.
		if (inPicture.GetData() && inPicture.GetData()->GetCodec())
			outBytes = inPicture.GetData()->GetBytes();
		return true;
	}
	StErrorContextInstaller quiet(false);
	return inPicture.EncodeWith(VPictureCodec::GetPNGCodec(), outBytes) == VE_OK;
}

} // namespace

bool ValueToXmlText(const LanguageValue& inValue, VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText)
{
	// The cell's typed reads.
	VDataSource_const_value cell(inValue, VDataSource::kConvert);
	switch (inValue.fKind) {
	case lkPascalText:
	case lkTextHandle:
	case lkFixedPascalText:
	case lkUnicodeText:
		return LanguageValueToString(inValue, outText);
	case lkReal: {
		double value = 0;
		cell.GetReal(value);
		outText = RealText(value);
		return true;
	}
	case lkInteger:
	case lkLongInteger: {
		int32_t value = 0;
		cell.GetLong(value);
		outText = VString::Printf("%d", value);
		return true;
	}
	case lkInt64:
		// Read straight from the cell as 64 bits, since the 32-bit GetLong used above would not
		// hold the whole range.
		outText = VString::Printf("%lld", (long long)CellGet<int64_t>(&inValue, kValueOffset));
		return true;
	case lkBoolean: {
		bool value = false;
		cell.GetBoolean(value);
		outText = value ? "true" : "false";
		return true;
	}
	case lkDate: {
		DateFields date;
		cell.GetDateFields(date);
		outText = DateText(date, inSettings.GetDateEncoding());
		return true;
	}
	case lkTime: {
		int32_t seconds = 0;
		cell.GetTime(seconds);
		outText = TimeText(seconds, inSettings.GetTimeEncoding());
		return true;
	}
	case lkBlob: {
		VMemoryBuffer<> bytes;
		cell.GetBlobIntoBuffer(bytes);
		return BytesToXmlText(bytes.GetDataPtr(), bytes.GetDataSize(), outText, inWithPrefix, inSettings, inBlobAsText);
	}
	case lkPicture: {
		VPicture picture;
		cell.GetPicture(picture);
		std::vector<uBYTE> bytes;
		if (!PictureBytes(picture, inSettings, bytes))
			return false;
		return BytesToXmlText(bytes.data(), bytes.size(), outText, inWithPrefix, inSettings, inBlobAsText);
	}
	default:
		return false;
	}
}

bool DataSourceToXmlText(VDataSource* inSource, VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText)
{
	if (!inSource)
		return false;
	LanguageValue cell;
	// The cell starts as undefined so that it can be cleared below even if GetValue never filled
	// it.
	cell.fKind = lkUndefined;
	bool done = inSource->GetValue(cell) == kDsOK && ValueToXmlText(cell, outText, inWithPrefix, inSettings, inBlobAsText);
	ClearLanguageValue(cell);
	return done;
}

bool ArrayElementToXmlText(const LanguageValue& inArray, int32_t inIndex, VString& outText, const VXMLSettings& inSettings)
{
	if (inIndex < 1 || inIndex > GetLanguageArraySize(inArray))
		return false;
	LanguageValue element;
	element.fKind = lkUndefined;
	bool owned = false;
	if (GetLanguageArrayElement(inArray, inIndex, -1, element, &owned, false) != kLvOK)
		return false;
	bool done = ValueToXmlText(element, outText, true, inSettings, false);
	// The element is cleared only when the call reported it as owned. Clearing one that still
	// belongs to the array would destroy the array's data.
	if (owned)
		ClearLanguageValue(element);
	return done;
}

bool ParamToXmlText(CommandCallBlock& ioBlock, int32_t inNumber, VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText)
{
	if (inNumber > ioBlock.count)
		return false;
	// The source obtained here has to be released on success and on failure alike, hence the
	// result is kept in a variable.
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, true);
	bool done = DataSourceToXmlText(source, outText, inWithPrefix, inSettings, inBlobAsText);
	if (source)
		source->Release();
	return done;
}

// A date or time that cannot be read, or a kind not listed, leaves the target as it was. Numbers,
// Booleans, BLOBs and pictures are always set, an empty text giving 0, false, no bytes or an empty
// picture.
void XmlTextToDataSource(const VString& inText, VDataSource* ioSource)
{
	if (!ioSource)
		return;
	uBYTE kind = ioSource->GetKind(nullptr);
	switch (kind) {
	case lkPascalText:
	case lkTextHandle:
	case lkFixedPascalText:
	case lkUnicodeText:
	case lkUndefined:
	case 12:
		ioSource->SetString(inText);
		return;
	case lkReal:
	case lkInteger:
	case lkLongInteger:
	case lkInt64: {
		// Digits (with a leading "-") read as an integer while they fit in 64 bits; any
		// other text, and a longer one, as a real with "," read as ".".
		bool integral = true;
		bool negative = false;
		uint64_t magnitude = 0;
		for (VIndex i = 0; i < inText.GetLength() && integral; ++i) {
			UniChar c = inText[i];
			if (c == '-' && i == 0)
				negative = true;
			else if (c >= '0' && c <= '9') {
				uint64_t digit = uint64_t(c - '0');
				// Tests before multiplying, so that magnitude cannot overflow. 9223372036854775807
				// still passes; with a final 8 the limit is one lower and the text is read as a
				// real. As magnitude never exceeds the largest int64_t, negating it below is valid
				// too.
				if (magnitude > (uint64_t(std::numeric_limits<int64_t>::max()) - digit) / 10)
					integral = false;
				else
					magnitude = magnitude * 10 + digit;
			} else
				integral = false;
		}
		if (integral) {
			int64_t value = negative ? -int64_t(magnitude) : int64_t(magnitude);
			// A 64-bit target gets the value through a cell, because passing it as a double would
			// lose digits beyond 2^53.
			if (kind == lkInt64) {
				LanguageValue cell;
				cell.fKind = lkInt64;
				CellSet<int64_t>(&cell, kValueOffset, value);
				ioSource->SetValue(cell, VDataSource::kNotify);
			} else if (kind == lkReal)
				ioSource->SetReal(double(value));
			else
				ioSource->SetLong(int32_t(value));
			return;
		}
		VString copy = inText;
		for (VIndex i = 0; i < copy.GetLength(); ++i)
			if (copy[i] == ',')
				copy.Replace(VString("."), i + 1, 1);
		ioSource->SetReal(copy.GetReal());
		return;
	}
	case lkDate: {
		DateFields date;
		if (ReadDate(inText, date))
			ioSource->SetDateFields(date);
		return;
	}
	case lkBoolean: {
		bool value = inText.EqualToString(VString("true")) || inText == VString("1") || inText.EqualToString(VString("vrai"));
		ioSource->SetBoolean(value);
		return;
	}
	case lkBlob: {
		if (inText.IsEmpty()) {
			ioSource->SetBlobBytes(nullptr, 0);
			return;
		}
		VString data = inText;
		VIndex comma = data.FindUniChar(',');
		// Base64 has no comma, so one can only end a data URI header. In data:;base64,QUJD it is
		// at position 13; removing that many characters leaves QUJD, the bytes of ABC.
		if (comma > 0)
			data.Remove(1, comma);
		std::vector<uBYTE> bytes;
		if (data.DecodeBase64(bytes)) {
			ioSource->SetBlobBytes(bytes.data(), int32_t(bytes.size()));
			return;
		}
		// Text that is not base64 is stored whole, from inText and not from the shortened copy, as
		// UTF-8 with a zero byte at the end. The BLOB is therefore one byte longer than the text.
		std::string utf8 = inText.ToUTF8();
		utf8.push_back('\0');
		ioSource->SetBlobBytes(utf8.data(), int32_t(utf8.size()));
		return;
	}
	case lkPicture: {
		// Base64 after an optional data URI header; what does not decode clears the picture.
		VPicture picture;
		VString data = inText;
		VIndex comma = data.FindUniChar(',');
		if (comma > 0)
			data.Remove(1, comma);
		std::vector<uBYTE> bytes;
		if (!inText.IsEmpty() && data.DecodeBase64(bytes))
			picture.EncapsulateBlob(bytes.data(), bytes.size());
		ioSource->SetPicture(picture);
		return;
	}
	case lkTime: {
		double seconds = 0;
		int32_t clock = 0;
		// A text without a colon is tried as a duration too, which catches negative ones such as
		// -PT1M, giving -60. Fractions of a second are dropped when the value is set.
		if (inText.BeginsWith(VString("P"), true) || inText.FindUniChar(':') <= 0) {
			if (ReadDuration(inText, seconds))
				ioSource->SetTime(int32_t(seconds));
		} else if (ReadTimeOfDay(inText, clock))
			ioSource->SetTime(clock);
		return;
	}
	default:
		return;
	}
}

void XmlTextToParam(const VString& inText, CommandCallBlock& ioBlock, int32_t inNumber)
{
	// A parameter the caller left out is skipped silently, so optional results can be written
	// without a check of the count.
	if (inNumber > ioBlock.count)
		return;
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source)
		return;
	XmlTextToDataSource(inText, source);
	source->Release();
}

void XmlTextToValueCell(const VString& inText, LanguageValue& ioCell)
{
	// The wrapper works on the caller's cell and lives on the stack, so unlike a parameter's
	// source it is not released.
	VDataSource_value source(ioCell, false, VDataSource::kConvert);
	XmlTextToDataSource(inText, &source);
}
