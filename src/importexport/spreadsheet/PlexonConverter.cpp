// The document's frame and its records: texts, values, dates, colours, styles, edges, ranges,
// lookup tables, columns and rows, names, pictures, panes, preferences, linked ranges and
// printing. Counts and sizes come from the data, so each is held to the bytes left; record
// errors are kept by the converter, so that reading goes on after a refused record, while a
// read past the end stops the stream (zeros from there on).

#include "importexport/spreadsheet/PlexonConverter.h"

#include "database/access/FormulaExpressions.h"
#include "platform/base/VPtrStream.h"
#include "platform/paint/VJSONPicture.h"
#include "platform/paint/VPicture.h"
#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ulmo {

namespace {

// Packs four letters with the first in the top byte: Code("COLB") is 0x434F4C42. The char[5]
// parameter admits only four letters and their terminator, and constexpr lets the codes stand as
// case labels.
constexpr uLONG Code(const char (&inCode)[5])
{
	return (uLONG(uBYTE(inCode[0])) << 24) | (uLONG(uBYTE(inCode[1])) << 16) | (uLONG(uBYTE(inCode[2])) << 8) | uLONG(uBYTE(inCode[3]));
}

// The bytes ReadStyleRecord takes without its version word: 6 flag bytes, 4 for base style and
// filter, 8 of back colours, 30 of font style, 4 of alignment, rotation and text flags, 10 of
// formats. Adding a field there means changing this too.
constexpr sLONG kStyleRecordBytes = 62;

void SetNumber(VJSONObject& ioObject, const char* inKey, Real inValue)
{
	ioObject.SetProperty(VString(inKey), VJSONValue(inValue));
}

void SetBool(VJSONObject& ioObject, const char* inKey, bool inValue)
{
	ioObject.SetProperty(VString(inKey), VJSONValue(inValue));
}

void SetText(VJSONObject& ioObject, const char* inKey, const VString& inValue)
{
	ioObject.SetProperty(VString(inKey), VJSONValue(inValue));
}

void SetText(VJSONObject& ioObject, const char* inKey, const char* inValue)
{
	ioObject.SetProperty(VString(inKey), VJSONValue(inValue));
}

// A new object or array under the key, held by its parent.
VJSONObject* AddObject(VJSONObject& ioObject, const char* inKey)
{
	VJSONObject* made = new VJSONObject;
	VJSONValue value;
	value.AdoptObject(made);
	ioObject.SetProperty(VString(inKey), std::move(value));
	return made;
}

VJSONArray* AddArray(VJSONObject& ioObject, const char* inKey)
{
	VJSONArray* made = new VJSONArray;
	VJSONValue value;
	value.AdoptArray(made);
	ioObject.SetProperty(VString(inKey), std::move(value));
	return made;
}

// The returned pointer is borrowed: the array owns the object, so it is good only while the entry
// stays there.
VJSONObject* PushObject(VJSONArray& ioArray)
{
	VJSONObject* made = new VJSONObject;
	VJSONValue value;
	value.AdoptObject(made);
	ioArray.Push(std::move(value));
	return made;
}

// Stored colour 0x00BBGGRR read as 0xRRGGBB: low and third byte exchanged, top byte dropped.
Real ConvertColor(uLONG inColor)
{
	// For example 0x00112233 becomes 0x332211.
	return Real(((inColor & 0xFF) << 16) | (inColor & 0xFF00) | ((inColor >> 16) & 0xFF));
}

// A two-bit style field: 2 inherits (no key), 0 is false, 1 and 3 true.
void SetTwoBitFlag(VJSONObject& ioObject, const char* inKey, uLONG inField)
{
	if (inField != 2)
		SetBool(ioObject, inKey, inField != 0);
}

// 0xFFFF stands for "not set", and the key is then left out rather than written with a special
// number.
void SetWordUnlessNone(VJSONObject& ioObject, const char* inKey, uWORD inValue)
{
	if (inValue != 0xFFFF)
		SetNumber(ioObject, inKey, inValue);
}

} // namespace

// Looks at the "valueType" text that ReadValueRecord wrote, so it must run after the cell's value
// was read. A cell without that key gives kNone; types not named here, "empty" included, give
// kOther.
EPlexonValueType PlexonValueTypeOf(const VJSONObject& inCell)
{
	const sLONG index = inCell.FindPropertyIndex(u"valueType");
	if (index < 0)
		return EPlexonValueType::kNone;
	const std::u16string_view type = inCell.GetValueAt(index).GetStringView();
	if (type == u"string")
		return EPlexonValueType::kString;
	if (type == u"date")
		return EPlexonValueType::kDate;
	if (type == u"hour")
		return EPlexonValueType::kHour;
	return EPlexonValueType::kOther;
}

// Returns a new object in every case, which the caller owns. It is empty when the data is missing,
// too short or starts with another code, and it holds whatever was read when the data fails
// midway.
VJSONObject* ConvertPlexonDocument(const void* inBytes, VSize inSize, VDBLanguageContext* inContext)
{
	VJSONObject* result = new VJSONObject;
	if (!inBytes || inSize < 4)
		return result;
	// The code stands first: "POWR" in a big-endian document, "RWOP" in a little-endian one.
	const uBYTE* bytes = static_cast<const uBYTE*>(inBytes);
	bool bigEndian;
	if (std::memcmp(bytes, "POWR", 4) == 0)
		bigEndian = true;
	else if (std::memcmp(bytes, "RWOP", 4) == 0)
		bigEndian = false;
	else
		return result;
	VConstPtrStream stream(bytes, inSize);
	if (stream.OpenReading() != VE_OK || stream.SetPos(4) != VE_OK)
		return result;
	// The order must be set before the converter reads its first number, as everything after the
	// code is stored in it.
	if (bigEndian)
		stream.SetBigEndian();
	else
		stream.SetLittleEndian();
	{
		VPlexonConverter converter(stream, *result, inContext);
		converter.ReadDocument();
	}
	(void)stream.CloseReading();
	return result;
}

VPlexonConverter::VPlexonConverter(VStream& inStream, VJSONObject& inResult, VDBLanguageContext* inContext)
	: fStream(inStream)
	, fResult(inResult)
	, fContext(inContext)
{
}

// Keeps the first error only, since later ones are often just its consequences.
void VPlexonConverter::SetError(VError inError)
{
	if (fError == VE_OK)
		fError = inError;
}

sLONG8 VPlexonConverter::BytesLeft()
{
	return fStream.GetAvailableBytes();
}

// Reads a count and cuts it to what the remaining bytes could hold, so a wild count can neither
// loop long nor reserve much. With 100 bytes left and entries of 16, a count of 1000 becomes 6.
// The caller passes the smallest size an entry can have; a larger one would drop good entries.
sLONG VPlexonConverter::ReadCount(sLONG inEntryBytes)
{
	const sLONG count = fStream.GetLong();
	if (count <= 0)
		return 0;
	const sLONG8 fits = BytesLeft() / std::max<sLONG>(inEntryBytes, 1);
	return sLONG(std::min<sLONG8>(count, fits));
}

// The version word is consumed even when it is refused, so the caller goes on from the position
// after it.
bool VPlexonConverter::ReadVersion(sLONG inMin, sLONG inMax)
{
	const sLONG version = fStream.GetUWord();
	if (version < inMin || version > inMax) {
		SetError(kPlexonVersionError);
		return false;
	}
	return true;
}

// The upper limit matters because GetOrCreateArrayObject grows its array up to the index it is
// given.
bool VPlexonConverter::CheckIndex(sLONG inIndex)
{
	if (inIndex < 0 || inIndex > kPlexonMaxIndex) {
		SetError(kPlexonRecordError);
		return false;
	}
	return true;
}

// The result points either into the stream's own data or into ioScratch, so the scratch vector
// must live, unchanged, as long as the bytes are used. Null means they could not be read.
const uBYTE* VPlexonConverter::ReadBytes(VSize inCount, std::vector<uBYTE>& ioScratch)
{
	if (const void* data = fStream.GetDataInPlace(inCount))
		return static_cast<const uBYTE*>(data);
	// Checked before the resize, so that a count beyond the data allocates nothing.
	if (sLONG8(inCount) > BytesLeft())
		return nullptr;
	ioScratch.resize(inCount);
	return fStream.GetData(ioScratch.data(), inCount) == VE_OK ? ioScratch.data() : nullptr;
}

void VPlexonConverter::SeekTo(sLONG8 inPos)
{
	if (inPos < 0 || fStream.SetPos(inPos) != VE_OK)
		SetError(kPlexonRecordError);
}

// --- Records

bool VPlexonConverter::ReadTextRecord(VString& outText)
{
	outText.Clear();
	// A negative length means no text and returns false, without an error. Zero is an empty text
	// and returns true. In both cases nothing follows the length, neither encoding nor characters.
	const sLONG length = fStream.GetLong();
	if (length < 0)
		return false;
	if (length == 0)
		return true;
	const sLONG encoding = fStream.GetLong();
	if (encoding < 0 || encoding > 2) {
		SetError(kPlexonRecordError);
		return false;
	}
	const sLONG8 unitBytes = encoding == 2 ? 2 : 1;
	// One unit more than the length is stored after the characters: 5 characters in encoding 2
	// take 12 bytes. The sum is made in 64 bits, so that the largest length cannot overflow.
	const sLONG8 bytes = (sLONG8(length) + 1) * unitBytes;
	if (bytes > BytesLeft()) {
		// A size past the end of the data: the text is refused and the data ends here.
		SetError(kPlexonRecordError);
		SeekTo(fStream.GetSize());
		return false;
	}
	if (encoding == 2) {
		UniChar* chars = outText.GetCPointerForWrite(length + 1);
		if (!chars) {
			SetError(kPlexonRecordError);
			return false;
		}
		if (fStream.GetUniChars(chars, VSize(length) + 1) != VE_OK) {
			outText.Clear();
			return false;
		}
		// The extra unit is set to zero whatever the data held there, and Validate then fixes the
		// length without it.
		chars[length] = 0;
		outText.Validate(length);
		return true;
	}
	std::vector<uBYTE> scratch;
	const uBYTE* data = ReadBytes(VSize(bytes), scratch);
	if (!data)
		return false;
	// Encodings 0 and 1 are decoded alike, and the extra byte at the end is left out of the
	// conversion.
	if (!outText.FromBlock(data, VSize(length), VTC_MacOSAnsi)) {
		SetError(kPlexonRecordError);
		return false;
	}
	return true;
}

// An empty text is written as an empty string, while a missing or refused one leaves the key out.
void VPlexonConverter::ReadTextProperty(VJSONObject& ioObject, const char* inKey)
{
	VString text;
	if (ReadTextRecord(text))
		SetText(ioObject, inKey, text);
}

// The numbers are written as they stand, without a calendar check, so an all-zero date gives
// "0000-00-00". Three signed words and two dashes take at most 20 characters, which the buffer
// holds.
void VPlexonConverter::ReadDateRecord(VJSONObject& ioObject, const char* inKey)
{
	const sLONG year = fStream.GetWord();
	const sLONG month = fStream.GetWord();
	const sLONG day = fStream.GetWord();
	char text[32];
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d", int(year), int(month), int(day));
	SetText(ioObject, inKey, text);
}

// Both longs are read before either is tested, so the pair always takes 8 bytes. 0xFFFFFFFF means
// no colour and leaves its key out.
void VPlexonConverter::ReadColorPair(VJSONObject& ioObject, const char* inFirstKey, const char* inSecondKey)
{
	const uLONG first = fStream.GetULong();
	const uLONG second = fStream.GetULong();
	if (first != 0xFFFFFFFF)
		SetNumber(ioObject, inFirstKey, ConvertColor(first));
	if (second != 0xFFFFFFFF)
		SetNumber(ioObject, inSecondKey, ConvertColor(second));
}

// Reads a kind and then as many bytes as that kind needs. With inWithValueType the type's name is
// added under "valueType", which PlexonValueTypeOf reads later; a refused picture returns before
// that and leaves no type.
void VPlexonConverter::ReadValueRecord(VJSONObject& ioObject, const char* inKey, bool inWithValueType)
{
	const sLONG kind = fStream.GetLong();
	const char* type = "empty";
	switch (kind) {
		case 1:
			SetBool(ioObject, inKey, fStream.GetWord() != 0);
			type = "bool";
			break;
		case 2:
			SetNumber(ioObject, inKey, fStream.GetWord());
			type = "word";
			break;
		case 3:
			SetNumber(ioObject, inKey, fStream.GetLong());
			type = "long";
			break;
		case 5:
			SetNumber(ioObject, inKey, fStream.GetReal());
			type = "real";
			break;
		// Stored seconds become a fraction of a day: 43200 gives 0.5.
		case 6:
			// The quotient is taken in single precision, as the documents' values were.
			SetNumber(ioObject, inKey, Real(float(fStream.GetLong()) / 86400.0f));
			type = "hour";
			break;
		case 7:
			ReadDateRecord(ioObject, inKey);
			type = "date";
			break;
		case 8: {
			(void)fStream.GetLong();
			VString text;
			// A text that cannot be read leaves the value's key out, but the type is still
			// "string".
			if (ReadTextRecord(text))
				SetText(ioObject, inKey, text);
			type = "string";
			break;
		}
		case 10: {
			if (fStream.GetLong() != 109) {
				SetError(kPlexonVersionError);
				return;
			}
			const sLONG size = fStream.GetLong();
			if (size <= 0 || size > BytesLeft()) {
				SetError(kPlexonRecordError);
				// A size beyond the data leaves nothing after it that could be read in step, so
				// the stream goes to its end. A zero or negative size takes no bytes, and reading
				// continues right after it.
				if (size > 0)
					SeekTo(fStream.GetSize());
				return;
			}
			std::vector<uBYTE> scratch;
			const uBYTE* data = ReadBytes(VSize(size), scratch);
			VPicture picture;
			if (data)
				picture.EncapsulateBlob(data, VSize(size));
			VJSONObject* made = data ? VJSONPicture::CreateJSONObject(picture) : nullptr;
			if (!made) {
				SetError(kPlexonRecordError);
				return;
			}
			VJSONValue value;
			value.AdoptObject(made);
			// A picture goes under "picture" whatever key was passed in.
			ioObject.SetProperty(VString("picture"), std::move(value));
			type = "picture";
			break;
		}
		case 12:
			SetNumber(ioObject, inKey, Real(fStream.GetLong8()));
			type = "long8";
			break;
		// Other kinds consume nothing beyond the kind itself and give a null value of type
		// "empty".
		default:
			ioObject.SetProperty(VString(inKey), VJSONValue(JSON_null));
			break;
	}
	if (inWithValueType)
		SetText(ioObject, "valueType", type);
}

void VPlexonConverter::ReadFontStyle(VJSONObject& ioStyle)
{
	SetWordUnlessNone(ioStyle, "fontID", fStream.GetUWord());
	const uWORD size = fStream.GetUWord();
	// Here 255 is the mark for "not set", not 0xFFFF as in the fields around it.
	if (size != 255)
		SetNumber(ioStyle, "fontSize", size);
	const uLONG bits = fStream.GetUWord();
	static const char* const kStyleKeys[] = { "bold", "italic", "underline", "outline", "shadow", "condensed", "extended" };
	// Seven fields of two bits, bold in the top two and the lowest two bits unread. With 0x6AA8
	// bold is 1 and so true, while the other six are 2 and get no key.
	for (sLONG i = 0; i < 7; ++i)
		SetTwoBitFlag(ioStyle, kStyleKeys[i], (bits >> (14 - 2 * i)) & 3);
	ReadColorPair(ioStyle, "normalColorEven", "normalColorOdd");
	ReadColorPair(ioStyle, "zeroColorEven", "zeroColorOdd");
	ReadColorPair(ioStyle, "minusColorEven", "minusColorOdd");
}

// The style is set under the key even when its version is refused, and is then an empty object. A
// null target still consumes the record, which ReadCellRecord needs for a refused cell. Lists that
// carry one version for all their entries pass false for inWithVersion.
void VPlexonConverter::ReadStyleRecord(VJSONObject* ioTarget, const char* inKey, bool inWithVersion)
{
	VRefPtr<VJSONObject> style(new VJSONObject, false);
	const bool accepted = !inWithVersion || ReadVersion(1, 1);
	if (accepted) {
		VJSONObject& s = *style;
		const uBYTE locked = fStream.GetUByte();
		if (locked != 2)
			SetBool(s, "locked", locked != 0);
		// The byte says "hidden" and the key says "visible", so the value is turned round: 1 gives
		// false, 0 gives true. The grid byte below is handled the same way.
		const uBYTE hidden = fStream.GetUByte();
		if (hidden != 2)
			SetBool(s, "visible", hidden == 0);
		const uBYTE hideGrid = fStream.GetUByte();
		if (hideGrid != 2)
			SetBool(s, "showGrid", hideGrid == 0);
		const uBYTE spell = fStream.GetUByte();
		if (spell != 2)
			SetBool(s, "spellCheck", spell != 0);
		const uBYTE heights = fStream.GetUByte();
		if (heights != 2)
			SetBool(s, "pictHeights", heights != 0);
		(void)fStream.GetUByte();
		SetWordUnlessNone(s, "baseStyle", fStream.GetUWord());
		SetWordUnlessNone(s, "inputFilter", fStream.GetUWord());
		ReadColorPair(s, "backColorEven", "backColorOdd");
		ReadFontStyle(s);
		const uBYTE hAlign = fStream.GetUByte();
		if (hAlign != 255)
			SetNumber(s, "hAlign", hAlign);
		const uBYTE vAlign = fStream.GetUByte();
		if (vAlign != 255)
			SetNumber(s, "vAlign", vAlign);
		// Only 0 to 3 are rotations; any greater value leaves the key out.
		const uBYTE rotation = fStream.GetUByte();
		if (rotation <= 3)
			SetNumber(s, "rotation", rotation);
		const uBYTE textFlags = fStream.GetUByte();
		// The top two bits are the wrap and the next two the text format. With 0x60 the wrap is 1,
		// hence true, and the format is 2, hence no key.
		SetTwoBitFlag(s, "wordWrap", (textFlags >> 6) & 3);
		SetTwoBitFlag(s, "forceTextFormat", (textFlags >> 4) & 3);
		SetWordUnlessNone(s, "numericFormat", fStream.GetUWord());
		SetWordUnlessNone(s, "stringFormat", fStream.GetUWord());
		SetWordUnlessNone(s, "boolFormat", fStream.GetUWord());
		SetWordUnlessNone(s, "dateTimeFormat", fStream.GetUWord());
		SetWordUnlessNone(s, "pictureFormat", fStream.GetUWord());
	}
	if (ioTarget)
		ioTarget->SetProperty(VString(inKey), VJSONValue(style.Get()));
}

void VPlexonConverter::ReadEdgeList(const char* inKey)
{
	VJSONArray* edges = AddArray(fResult, inKey);
	// An entry is a style byte, three colour bytes and four longs, 20 bytes in all.
	const sLONG count = ReadCount(20);
	for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
		VJSONObject& edge = *PushObject(*edges);
		SetNumber(edge, "style", fStream.GetUByte());
		// The colour is three single bytes, red first, so it depends on no byte order and does not
		// go through ConvertColor. 255, 128 and 0 give 0xFF8000.
		const uLONG r = fStream.GetUByte();
		const uLONG g = fStream.GetUByte();
		const uLONG b = fStream.GetUByte();
		SetNumber(edge, "color", Real(r * 65536 + g * 256 + b));
		SetNumber(edge, "left", fStream.GetLong());
		SetNumber(edge, "top", fStream.GetLong());
		SetNumber(edge, "right", fStream.GetLong());
		SetNumber(edge, "bottom", fStream.GetLong());
	}
}

namespace {

void ReadRect(VStream& ioStream, VJSONObject& ioObject)
{
	SetNumber(ioObject, "left", ioStream.GetLong());
	SetNumber(ioObject, "top", ioStream.GetLong());
	SetNumber(ioObject, "right", ioStream.GetLong());
	SetNumber(ioObject, "bottom", ioStream.GetLong());
}

} // namespace

// A refused version still sets the key, with an empty array. With a null target the ranges are
// consumed and dropped.
void VPlexonConverter::ReadRangeList(VJSONObject* ioTarget, const char* inKey, bool inWithVersion)
{
	VRefPtr<VJSONArray> ranges(new VJSONArray, false);
	if (!inWithVersion || ReadVersion(1, 1)) {
		const sLONG count = ReadCount(16);
		for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i)
			ReadRect(fStream, *PushObject(*ranges));
	}
	if (ioTarget)
		ioTarget->SetProperty(VString(inKey), VJSONValue(ranges.Get()));
}

void VPlexonConverter::ReadStyleRanges()
{
	if (!ReadVersion(1, 1))
		return;
	VJSONArray* ranges = AddArray(fResult, "styleRanges");
	// An entry is four longs and a style without a version word of its own.
	const sLONG count = ReadCount(16 + kStyleRecordBytes);
	for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
		VJSONObject& range = *PushObject(*ranges);
		ReadRect(fStream, range);
		ReadStyleRecord(&range, "style", false);
	}
}

// Reads a block of inUnits units, whose size is fixed whatever the text's length. inUnits must not
// exceed the 64 of the local buffer; the callers pass 42 and 62. In a block of 42 a stored count
// of 50 is cut to 41, as the first unit is the count.
void VPlexonConverter::ReadFixedText(VString& outText, sLONG inUnits)
{
	UniChar units[64] = {};
	(void)fStream.GetUniChars(units, VSize(inUnits));
	// The first unit counts the characters; never more than the block holds.
	const VIndex count = std::min<VIndex>(units[0], inUnits - 1);
	outText = VString(units + 1, count);
}

void VPlexonConverter::ReadStyleSheets()
{
	if (!ReadVersion(1, 1))
		return;
	(void)fStream.GetWord();
	VJSONArray* sheets = AddArray(fResult, "styleSheets");
	// The id takes 2 bytes, the name block of 42 units 84, and the style follows.
	const sLONG count = ReadCount(2 + 84 + kStyleRecordBytes);
	for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
		VJSONObject& sheet = *PushObject(*sheets);
		SetNumber(sheet, "id", fStream.GetWord());
		VString name;
		ReadFixedText(name, 42);
		SetText(sheet, "name", name);
		ReadStyleRecord(&sheet, "style", false);
	}
}

// Used for tables that pair an id with a text block of inUnits units. The array is set under its
// key even when the version is refused, and is then empty.
void VPlexonConverter::ReadLookupTable(VJSONObject* ioTarget, const char* inKey, const char* inTextKey, sLONG inUnits)
{
	VRefPtr<VJSONArray> entries(new VJSONArray, false);
	if (ReadVersion(1, 1)) {
		(void)fStream.GetWord();
		const sLONG count = ReadCount(2 + 2 * inUnits);
		for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
			VJSONObject& entry = *PushObject(*entries);
			SetNumber(entry, "id", fStream.GetWord());
			VString text;
			ReadFixedText(text, inUnits);
			SetText(entry, inTextKey, text);
		}
	}
	if (ioTarget)
		ioTarget->SetProperty(VString(inKey), VJSONValue(entries.Get()));
}

// --- Layout, pictures, panes and printing

VJSONObject* VPlexonConverter::GetOrCreateArrayObject(VJSONArray& ioArray, VSize inIndex)
{
	// Growing the array leaves gaps for indexes that were never mentioned. An object is made only
	// for an index that is asked for, and a second call for that index returns the same object, so
	// sizes, titles and flags read separately end up in one entry.
	if (inIndex >= ioArray.GetCount())
		ioArray.Resize(inIndex + 1);
	VJSONObject* object = ioArray.GetNth(inIndex).GetObject();
	if (!object) {
		object = new VJSONObject;
		VJSONValue value;
		value.AdoptObject(object);
		ioArray.SetNth(inIndex, std::move(value));
	}
	return object;
}

void VPlexonConverter::ReadColumnsAndRows()
{
	VJSONArray* columns = AddArray(fResult, "columns");
	VJSONArray* rows = AddArray(fResult, "rows");
	// An entry is an index, a size and a visibility byte, 9 bytes. All three are read before the
	// index is checked, so that a refused entry leaves the stream at the next one.
	const auto readSizes = [this](VJSONArray& ioArray, const char* inSizeKey) {
		const sLONG count = ReadCount(9);
		for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
			const sLONG index = fStream.GetLong();
			const sLONG size = fStream.GetLong();
			const bool visible = fStream.GetUByte() != 0;
			if (!CheckIndex(index))
				continue;
			VJSONObject& entry = *GetOrCreateArrayObject(ioArray, VSize(index));
			SetNumber(entry, inSizeKey, size);
			SetBool(entry, "visible", visible);
		}
	};
	const auto readTitles = [this](VJSONArray& ioArray) {
		// Titles are stored from document version 2 on; before that not even their count is there,
		// so nothing may be read.
		if (fVersion < 2)
			return;
		// The smallest entry is an index and the length of an empty text, 8 bytes.
		const sLONG count = ReadCount(8);
		for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
			const sLONG index = fStream.GetLong();
			VString title;
			// The text is read before the index is checked, or a refused index would leave its
			// characters to be taken for the next entry.
			const bool read = ReadTextRecord(title);
			if (read && CheckIndex(index))
				SetText(*GetOrCreateArrayObject(ioArray, VSize(index)), "title", title);
		}
	};
	// Sizes and titles alternate in the data, columns first, so these four calls cannot be
	// reordered.
	readSizes(*columns, "width");
	readTitles(*columns);
	readSizes(*rows, "height");
	readTitles(*rows);
}

void VPlexonConverter::ReadCellNames()
{
	VJSONArray* names = AddArray(fResult, "cellNames");
	if (!ReadVersion(0, 2))
		return;
	// A column, a row and the length of an empty name make the smallest entry.
	const sLONG count = ReadCount(12);
	for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
		VJSONObject& name = *PushObject(*names);
		SetNumber(name, "column", fStream.GetLong());
		SetNumber(name, "row", fStream.GetLong());
		ReadTextProperty(name, "name");
	}
}

void VPlexonConverter::ReadPictures()
{
	VJSONArray* pictures = AddArray(fResult, "pictures");
	if (!ReadVersion(1, 1))
		return;
	// Each picture has its own version, and a refused one consumes just that word, so 2 bytes is
	// the least an entry takes.
	const sLONG count = ReadCount(2);
	for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
		if (!ReadVersion(0, 2))
			continue;
		VJSONObject& picture = *PushObject(*pictures);
		SetNumber(picture, "column", fStream.GetLong());
		SetNumber(picture, "row", fStream.GetLong());
		SetNumber(picture, "width", fStream.GetLong());
		SetNumber(picture, "height", fStream.GetLong());
		// Read as signed, so a stored 255 gives -1.
		SetNumber(picture, "drawingMode", sBYTE(fStream.GetByte()));
		SetBool(picture, "behind", fStream.GetUByte() != 0);
		SetBool(picture, "fixedSize", fStream.GetUByte() != 0);
		SetBool(picture, "locked", fStream.GetUByte() != 0);
		SetNumber(picture, "hOffset", fStream.GetLong());
		SetNumber(picture, "vOffset", fStream.GetLong());
		// Zero means that the picture itself is stored here. Otherwise a code follows, and for the
		// two codes known here a table, a field, a format and perhaps a formula.
		if (fStream.GetLong() == 0) {
			ReadValueRecord(picture, "picture", false);
			continue;
		}
		const uLONG kind = fStream.GetULong();
		if (kind != Code("4OBJ") && kind != Code("5OBJ"))
			continue;
		SetNumber(picture, "table", fStream.GetWord());
		SetNumber(picture, "field", fStream.GetWord());
		(void)fStream.GetWord();
		ReadTextProperty(picture, "format");
		const sLONG formulaSize = fStream.GetLong();
		if (formulaSize > 0)
			ReadSourceFormula(picture, formulaSize);
	}
}

void VPlexonConverter::ReadSourceFormula(VJSONObject& ioPicture, sLONG inSize)
{
	// The formula is in the tokens of the environment's language, rendered by its formula service.
	if (inSize > BytesLeft()) {
		SetError(kPlexonRecordError);
		SeekTo(fStream.GetSize());
		return;
	}
	MemHandle formula = NewMemHandle(inSize);
	if (!formula) {
		// Without memory the formula is left out, but its bytes must still be passed so that the
		// next picture starts at the right place.
		SeekTo(fStream.GetPos() + inSize);
		return;
	}
	if (fStream.GetData(*formula, VSize(inSize)) == VE_OK) {
		VString text;
		FormulaExpressionsSlot().Get().GetFormulaText(fContext, formula, text);
		SetText(ioPicture, "formula", text);
	}
	// The handle is owned here and is released whether or not the formula could be read.
	DisposeMemHandle(formula);
}

// Without breaks no key is written. The loop needs no check of the stream, because ReadCount has
// limited the count to the longs that are left.
void VPlexonConverter::ReadPageBreaks(const char* inKey)
{
	const sLONG count = ReadCount(4);
	if (count <= 0)
		return;
	VJSONArray* breaks = AddArray(fResult, inKey);
	breaks->Reserve(VSize(count));
	for (sLONG i = 0; i < count; ++i)
		breaks->Push(VJSONValue(Real(fStream.GetLong())));
}

// Reads a count of bits and then the bits, eight to a byte with the lowest first. Ten bits take 2
// bytes, and bit 9 is bit 1 of the second. The list is emptied first, so after a failed read the
// caller does not see the bits of an earlier list.
void VPlexonConverter::ReadBitList(std::vector<bool>& outBits)
{
	outBits.clear();
	const sLONG count = fStream.GetLong();
	if (count <= 0)
		return;
	// Counted in 64 bits and held to the bits that remain, so neither the rounding nor the resize
	// below works with a size beyond the data.
	const sLONG8 bits = std::min<sLONG8>(count, BytesLeft() * 8);
	const sLONG8 bytes = (bits + 7) / 8;
	std::vector<uBYTE> scratch;
	const uBYTE* data = ReadBytes(VSize(bytes), scratch);
	if (!data)
		return;
	outBits.resize(size_t(bits));
	for (sLONG8 i = 0; i < bits; ++i)
		outBits[size_t(i)] = (data[i / 8] >> (i % 8)) & 1;
}

void VPlexonConverter::ReadPanes(const char* inKey, sLONG8 inEndPos)
{
	if (fStream.GetLong() <= 0)
		return;
	VRefPtr<VJSONArray> panes(new VJSONArray, false);
	const sLONG count = ReadCount(2);
	for (sLONG i = 0; i < count; ++i) {
		// The size is read for each pane, even for one past the index limit, which is not stored.
		const sWORD size = fStream.GetWord();
		if (CheckIndex(i))
			SetNumber(*GetOrCreateArrayObject(*panes, VSize(i)), "size", size);
	}
	std::vector<bool> bits;
	// Each list puts one flag on the pane with the same index. A list longer than the sizes adds
	// panes that have no size.
	const auto applyBits = [&](const char* inBitKey) {
		ReadBitList(bits);
		for (size_t i = 0; i < bits.size(); ++i) {
			if (i > size_t(kPlexonMaxIndex)) {
				SetError(kPlexonRecordError);
				break;
			}
			SetBool(*GetOrCreateArrayObject(*panes, i), inBitKey, bits[i]);
		}
	};
	applyBits("locked");
	// A block may end after the first list; the other two are read only while its end is not
	// reached, or the next block's bytes would be taken for them.
	if (fStream.GetPos() < inEndPos) {
		applyBits("lockedScrollbar");
		applyBits("showSplitter");
	}
	fResult.SetProperty(VString(inKey), VJSONValue(panes.Get()));
}

void VPlexonConverter::ReadFrozenPanes()
{
	// A zero byte means that nothing is frozen: the key is left out and the rest of the block is
	// not read.
	if (fStream.GetUByte() == 0)
		return;
	VJSONObject& frozen = *AddObject(fResult, "frozenPanes");
	SetBool(frozen, "fullFreezeMode", fStream.GetUByte() != 0);
	SetNumber(frozen, "minVScroll", fStream.GetLong());
	SetNumber(frozen, "maxVScroll", fStream.GetLong());
	SetNumber(frozen, "minHScroll", fStream.GetLong());
	SetNumber(frozen, "maxHScroll", fStream.GetLong());
	(void)fStream.GetLong();
	for (const char* key : { "virtualX", "virtualY" }) {
		VJSONArray* values = AddArray(frozen, key);
		const sLONG count = ReadCount(4);
		for (sLONG i = 0; i < count; ++i)
			values->Push(VJSONValue(Real(fStream.GetLong())));
	}
}

void VPlexonConverter::ReadPreferences(sLONG8 inEndPos)
{
	SetBool(fResult, "autoColumnWidth", fStream.GetUByte() != 0);
	SetBool(fResult, "autoRowHeight", fStream.GetUByte() != 0);
	SetBool(fResult, "computeNow", fStream.GetUByte() != 0);
	SetBool(fResult, "showReferences", fStream.GetUByte() != 0);
	// The zoom is optional, and its presence shows only in the block being longer than the four
	// flags.
	if (fStream.GetPos() < inEndPos)
		SetNumber(fResult, "zoom", fStream.GetLong());
}

// Puts the scope in front of the name: 0 gives "$", 2 gives "<>", other scopes nothing. With scope
// 2, "total" becomes "<>total". A name that cannot be read leaves the prefix alone.
void VPlexonConverter::ReadVariableName(VJSONObject& ioObject, sWORD inScope)
{
	VString name;
	(void)ReadTextRecord(name);
	VString prefixed(inScope == 0 ? "$" : inScope == 2 ? "<>" : "");
	prefixed += name;
	SetText(ioObject, "variableName", prefixed);
}

void VPlexonConverter::ReadLinkedRanges()
{
	if (!ReadVersion(1, 1))
		return;
	VJSONObject& linked = *AddObject(fResult, "linkedRanges");
	SetNumber(linked, "firstRow", fStream.GetLong());
	SetNumber(linked, "rowCount", fStream.GetLong());
	SetNumber(linked, "masterTable", fStream.GetLong());
	VJSONArray* ranges = AddArray(linked, "ranges");
	// The kind and the version word, 6 bytes, are common to all entries; what follows depends on
	// the kind.
	const sLONG count = ReadCount(6);
	for (sLONG i = 0; i < count && fStream.GetLastError() == VE_OK; ++i) {
		const uLONG kind = fStream.GetULong();
		if (!ReadVersion(1, 1))
			break;
		// The object is added only once the version is accepted, so the array gets no entry for a
		// refused range.
		VJSONObject& range = *PushObject(*ranges);
		if (kind == Code("DYNA")) {
			SetText(range, "kind", "variable");
			SetNumber(range, "column", fStream.GetLong());
			const sWORD scope = fStream.GetWord();
			ReadVariableName(range, scope);
		} else if (kind == Code("DYNF")) {
			SetText(range, "kind", "field");
			SetNumber(range, "column", fStream.GetLong());
			SetNumber(range, "masterTable", fStream.GetWord());
			SetNumber(range, "table", fStream.GetWord());
			SetNumber(range, "field", fStream.GetWord());
			SetNumber(range, "index", fStream.GetWord());
		} else if (kind == Code("DYNK")) {
			SetText(range, "kind", "method");
			SetNumber(range, "column", fStream.GetLong());
			SetNumber(range, "dataKind", fStream.GetLong());
			VString method;
			(void)ReadTextRecord(method);
			SetText(range, "method", method);
		} else {
			SetError(kPlexonVersionError);
		}
	}
}

// Reads records until a code that is none of its own. Only the paper settings are kept; the other
// three kinds carry a length and are skipped by it.
void VPlexonConverter::ReadPrintRecords()
{
	if (fStream.GetULong() != Code("XPRI"))
		return;
	(void)fStream.GetULong();
	const sLONG version = fStream.GetLong();
	if (version < 1 || version > 3) {
		SetError(kPlexonVersionError);
		return;
	}
	while (fStream.GetLastError() == VE_OK) {
		const uLONG code = fStream.GetULong();
		if (code == Code("UPRI")) {
			VJSONObject& paper = *AddObject(fResult, "paperSettings");
			SetNumber(paper, "kind", fStream.GetWord());
			SetNumber(paper, "landscape", fStream.GetWord());
			for (const char* key : { "width", "height", "userLeftMargin", "userRightMargin", "userTopMargin", "userBottomMargin" })
				SetNumber(paper, key, fStream.GetLong());
			for (const char* key : { "scale", "resX", "resY" })
				SetNumber(paper, key, fStream.GetWord());
		} else if (code == Code("WPRI") || code == Code("CPRI") || code == Code("MPRI")) {
			const sLONG length = fStream.GetLong();
			if (length > 0)
				SeekTo(fStream.GetPos() + length);
		} else {
			// The code belongs to the next reader.
			SeekTo(fStream.GetPos() - 4);
			return;
		}
	}
}

void VPlexonConverter::ReadPrintSettings()
{
	if (!ReadVersion(1, 1))
		return;
	VJSONObject& settings = *AddObject(fResult, "printSettings");
	// The keys stand in the order in which the values are stored. Moving one would put the numbers
	// under the wrong names.
	for (const char* key : { "leftMargin", "topMargin", "rightMargin", "bottomMargin" })
		SetNumber(settings, key, fStream.GetWord());
	for (const char* key : { "borders", "headers", "grid", "centered", "compact" })
		SetBool(settings, key, fStream.GetUByte() != 0);
	for (const char* key : { "firstRow", "lastRow", "firstColumn", "lastColumn" })
		SetNumber(settings, key, fStream.GetLong());
	ReadRangeList(&settings, "ranges", true);
	ReadStyleRecord(&settings, "style", true);
	// Six values in stored order; one with no content is written as null.
	for (const char* key : { "topLeft", "topCenter", "topRight", "bottomLeft", "bottomCenter", "bottomRight" })
		ReadValueRecord(settings, key, false);
}

// --- The document

void VPlexonConverter::ReadDocument()
{
	// Kept for later readers: ReadColumnsAndRows and ReadCellRecord decide by it which parts are
	// present.
	fVersion = fStream.GetLong();
	SetNumber(fResult, "version", fVersion);
	(void)fStream.GetWord();
	// From here on the calls follow the stored order exactly. The parts have no positions of their
	// own, so a reader that takes too few or too many bytes shifts everything after it.
	for (const char* key : { "title", "subject", "author", "company", "note" })
		ReadTextProperty(fResult, key);
	ReadDateRecord(fResult, "creationDate");
	SetNumber(fResult, "creationTime", fStream.GetLong());
	ReadDateRecord(fResult, "modificationDate");
	SetNumber(fResult, "modificationTime", fStream.GetLong());
	// Both counts must be known before ReadCells, which refuses cells beyond them.
	fColumnCount = fStream.GetLong();
	SetNumber(fResult, "columnCount", fColumnCount);
	fRowCount = fStream.GetLong();
	SetNumber(fResult, "rowCount", fRowCount);
	SetNumber(fResult, "columnHeaderHeight", fStream.GetWord());
	SetNumber(fResult, "rowHeaderWidth", fStream.GetWord());
	SetNumber(fResult, "columnWidth", fStream.GetLong());
	SetNumber(fResult, "rowHeight", fStream.GetLong());
	SetBool(fResult, "noExternalCall", fStream.GetLong() != 0);
	ReadColumnsAndRows();
	// The code is always present and always consumed; linked ranges follow only when it is this
	// one.
	if (fStream.GetULong() == Code("DYNR"))
		ReadLinkedRanges();
	ReadCells();
	ReadCellNames();
	ReadLookupTable(&fResult, "customFormats", "format", 42);
	// One version word covers both edge lists, so refusing it leaves out both keys.
	if (ReadVersion(1, 1)) {
		ReadEdgeList("rowEdges");
		ReadEdgeList("columnEdges");
	}
	ReadStyleRecord(&fResult, "defaultStyle", true);
	ReadRangeList(&fResult, "exportRanges", true);
	ReadLookupTable(&fResult, "fontNames", "name", 62);
	ReadLookupTable(&fResult, "inputFilters", "filter", 62);
	ReadPictures();
	ReadPrintRecords();
	ReadPrintSettings();
	ReadStyleRanges();
	ReadStyleSheets();
	SetBool(fResult, "showGrid", fStream.GetUByte() != 0);
	(void)fStream.GetUByte();
	SetBool(fResult, "hGridVisible", fStream.GetUByte() != 0);
	SetBool(fResult, "vGridVisible", fStream.GetUByte() != 0);
	SetNumber(fResult, "hGridPattern", sBYTE(fStream.GetByte()));
	SetNumber(fResult, "vGridPattern", sBYTE(fStream.GetByte()));
	SetNumber(fResult, "hGridColor", ConvertColor(fStream.GetULong()));
	SetNumber(fResult, "vGridColor", ConvertColor(fStream.GetULong()));
	for (const char* key : { "showGraphics", "showPageBreaks", "showColumnHeaders", "showRowHeaders", "showHScrollbar", "showVScrollbar" })
		SetBool(fResult, key, fStream.GetUByte() != 0);
	ReadStyleRecord(&fResult, "headerStyle", true);
	// This list has no version word, unlike the export ranges above.
	ReadRangeList(&fResult, "selectedRanges", false);
	SetNumber(fResult, "currentCellColumn", fStream.GetLong());
	SetNumber(fResult, "currentCellRow", fStream.GetLong());
	ReadTaggedBlocks();
}

// Reads tagged blocks until a zero tag. As reads past the end give zeros, data that simply stops
// ends the loop as well.
void VPlexonConverter::ReadTaggedBlocks()
{
	while (fStream.GetLastError() == VE_OK) {
		const sLONG8 tagPos = fStream.GetPos();
		const uLONG tag = fStream.GetULong();
		if (tag == 0)
			return;
		// The end is a position in the document, not a length. For a tag at 500 the header reaches
		// to 508, so the end must be at least 509.
		const sLONG8 end = fStream.GetLong();
		if (end <= tagPos + 8) {
			// An end that does not lie beyond the block's own header would read it again.
			SetError(kPlexonRecordError);
			return;
		}
		switch (tag) {
			case Code("COLB"):
				ReadPageBreaks("columnPageBreaks");
				break;
			case Code("ROWB"):
				ReadPageBreaks("rowPageBreaks");
				break;
			case Code("HSPI"):
				ReadPanes("horizontalPanes", end);
				break;
			case Code("VSPI"):
				ReadPanes("verticalPanes", end);
				break;
			case Code("FSPI"):
				ReadFrozenPanes();
				break;
			case Code("PRFS"):
				ReadPreferences(end);
				break;
			// An unknown tag is no error; the seek below passes over its block.
			default:
				break;
		}
		// Goes to the stated end from either side, so a reader that stopped early or went too far
		// does not disturb the next block. As the end lies beyond the header, each round moves
		// forward.
		if (fStream.GetPos() != end)
			SeekTo(end);
	}
}

} // namespace ulmo
