// Settings from a memory block: the XML text of the settings bag, or the older binary block
// whose byte at offset 6 gives the byte order of every multi-byte value in it. Every count
// and length of the block is checked against what the block still holds.

#include "importexport/engine/IE.h"
#include "importexport/engine/IE_Settings.h"

#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "runtime/errors/ErrorRaisers.h"

using namespace ulmo;

namespace {

// Walks the block with one cursor, fAt, and one sticky failure flag. Once a read or skip asks for
// more than is left, Remaining() gives 0, later reads return 0 and nothing clears the flag. A
// caller can therefore read a long run of values and test Failed() once at the end.
class LegacyReader {
public:
	LegacyReader(const uBYTE* inData, size_t inLength)
		: fData(inData)
		, fLength(inLength)
	{
	}
	void SetBigEndian(bool inBig) { fBig = inBig; }
	bool Failed() const { return fFailed; }
	size_t Remaining() const { return fFailed ? 0 : fLength - fAt; }
	void Skip(size_t inCount)
	{
		if (Remaining() < inCount)
			fFailed = true;
		else
			fAt += inCount;
	}
	// Consumes inSize bytes, at most 4 if the result is to fit. The index picks bytes most
	// significant first in either order: 01 02 gives 0x0102 (258) when fBig is set and 0x0201
	// (513) when it is not. On failure the cursor stays where it was.
	uLONG Read(size_t inSize)
	{
		if (Remaining() < inSize) {
			fFailed = true;
			return 0;
		}
		uLONG value = 0;
		for (size_t i = 0; i < inSize; ++i) {
			uLONG byte = fData[fAt + (fBig ? i : inSize - 1 - i)];
			value = (value << 8) | byte;
		}
		fAt += inSize;
		return value;
	}
	sLONG ReadByte() { return sLONG(Read(1)); }
	// Four bytes in the order they lie, the first in the high byte.
	uLONG ReadBytes4()
	{
		// Single-byte reads make the result independent of fBig, so 0D 0A 00 00 is 0x0D0A0000 in
		// both byte orders.
		uLONG value = 0;
		for (int i = 0; i < 4; ++i)
			value = (value << 8) | Read(1);
		return value;
	}
	// The cast through sWORD keeps the sign: 0xFFFF becomes -1, not 65535.
	sLONG ReadWord() { return sLONG(sWORD(Read(2))); }
	sLONG ReadLong() { return sLONG(Read(4)); }
	// A count, a kind and count + 1 units (the last a terminator): UTF-16 units (kind 2) or
	// bytes of the Mac character set (kind 0). A count past what the block holds fails.
	VString ReadString()
	{
		VString text;
		sLONG count = ReadLong();
		// A count of zero or less is the whole string: no kind and no terminator are read after
		// its four bytes.
		if (count <= 0 || fFailed)
			return text;
		sLONG kind = ReadLong();
		size_t unit = kind == 2 ? 2 : kind == 0 ? 1 : 0;
		if (unit == 0)
			return text;
		size_t units = size_t(count) + 1;
		// Dividing what remains, rather than multiplying the count, keeps a huge count from
		// overflowing the test. A count of 3 with kind 2 needs 4 units, so at least 8 bytes must
		// remain.
		if (Remaining() / unit < units) {
			fFailed = true;
			return text;
		}
		if (unit == 2) {
			for (size_t i = 0; i + 1 < units; ++i)
				text.AppendUniChar(UniChar(Read(2)));
			Skip(2);
		} else {
			(void)VTextConverters::ConvertToString(fData + fAt, VSize(units - 1), VTC_MacOSAnsi, text);
			// The converter reads straight from the buffer without moving the cursor, so the text
			// and its terminator are stepped over here.
			Skip(units);
		}
		return text;
	}

private:
	const uBYTE* fData;
	size_t fLength;
	size_t fAt = 0;
	bool fBig = false;
	bool fFailed = false;
};

// Turns up to four delimiter bytes into decimal codes separated by spaces, stopping at the first
// zero byte: 0x0D0A0000 gives "13 10". If the first byte is zero the key is left out of the bag.
void PutDelimiter(VValueBag& ioText, const char* inKey, uLONG inFourBytes)
{
	std::string codes;
	for (int shift = 24; shift >= 0; shift -= 8) {
		uLONG byte = (inFourBytes >> shift) & 0xFF;
		if (byte == 0)
			break;
		codes += (codes.empty() ? "" : " ") + std::to_string(byte);
	}
	if (!codes.empty())
		ioText.SetString(inKey, VString(codes.c_str()));
}

} // namespace

// Reads fields strictly in block order, so even a value that is not kept must be consumed or
// everything after it shifts. When the block ends early the reads yield zeros up to the final
// return, so outBag may be partly filled when the result is false.
bool ReadLegacySettings(VDBLanguageContext* inContext, const void* inData, size_t inLength, bool inUnicode, VValueBag& outBag)
{
	LegacyReader in(static_cast<const uBYTE*>(inData), inLength);
	in.Skip(4);
	// The version word at offset 4 lies before the order byte at offset 6, so that byte is looked
	// up directly first. The length test guards this access, which bypasses the reader.
	if (inLength > 6)
		in.SetBigEndian(static_cast<const uBYTE*>(inData)[6] == 1);
	sLONG version = in.ReadWord();
	if (in.Failed() || version < 1 || version > 3) {
		ReportIEError(inContext, 14, VE_OK, VString());
		return false;
	}
	// Steps over the order byte already used above.
	in.Skip(1);
	outBag.SetLong("table_no", in.ReadWord());
	sLONG format = in.ReadByte();
	static const char* const kFormatNames[] = { "text", "fixed-text", "DIFF", "SYLK", "DBF", "Qz", "XML", "ODBC" };
	// The names are indexed by the kIEFormat constants and must stay in their order. A number
	// outside the table leaves "format" unset.
	if (format >= 0 && format < 8)
		outBag.SetString("format", VString(kFormatNames[format]));
	in.Skip(2);
	(void)in.ReadWord(); // the form's index in the table's form list
	VRefPtr<VValueBag> text(new VValueBag, false);
	VRefPtr<VValueBag> xml(new VValueBag, false);
	// An ODBC block lacks several stretches of the layout; each test of this flag below keeps the
	// cursor aligned for both shapes.
	bool notODBC = format != kIEFormatODBC;
	if (notODBC) {
		static const char* const kDisplays[] = { "", "decimal", "character", "hexa" };
		sLONG display = in.ReadByte();
		if (display >= 1 && display <= 3)
			outBag.SetString("char_display_format", VString(kDisplays[display]));
		for (const char* key : { "padding_alpha", "padding_numerical", "padding_date" }) {
			// Only the first of the four bytes counts: 20 00 00 00 gives 32. Zero leaves the key
			// absent.
			sLONG pad = sLONG(in.ReadBytes4() >> 24);
			if (pad != 0)
				text->SetLong(key, pad);
		}
		for (const char* key : { "delimiter_field", "delimiter_record", "delimiter_file" })
			PutDelimiter(*text, key, in.ReadBytes4());
		in.Skip(1);
		static const char* const kPlatformNames[] = { "automatic", "mac", "win", "unix", "custom" };
		sLONG platform = in.ReadByte();
		if (platform >= 0 && platform <= 4)
			outBag.SetString("platform", VString(kPlatformNames[platform]));
		in.Skip(1);
	}
	in.Skip(2);
	if (notODBC)
		in.Skip(1);
	outBag.SetBool("all_records", in.ReadByte() != 0);
	if (notODBC)
		in.Skip(1);
	outBag.SetBool("create_table", in.ReadByte() != 0);
	if (notODBC) {
		bool hasTitle = in.ReadByte() != 0;
		text->SetBool("with_column_title", in.ReadByte() != 0);
		text->SetBool("with_line_number", in.ReadByte() != 0);
		text->SetLong("first_imported_line", in.ReadLong());
		// The title is read whatever its flag says, to keep the cursor in step.
		VString title = in.ReadString();
		if (hasTitle)
			text->SetString("title", title);
		in.Skip(1);
	}
	static const char* const kModes[] = { "create", "replace", "update" };
	sLONG mode = in.ReadWord();
	if (mode >= 0 && mode <= 2)
		outBag.SetString("import_mode", VString(kModes[mode]));
	outBag.SetString("table_name", in.ReadString());
	if (notODBC) {
		outBag.SetString("file_path", in.ReadString());
		outBag.SetBool("rebuild_indexes", in.ReadByte() != 0);
		// Version 1 has no such flag byte; the short circuit avoids consuming one. In later
		// versions a zero byte means the encoding and XML values are not there.
		if (version > 1 && in.ReadByte() != 0) {
			outBag.SetString("encoding", in.ReadString());
			bool noDTD = in.ReadByte() != 0;
			xml->SetBool("replace_spaces", in.ReadByte() != 0);
			bool generate = in.ReadByte() != 0;
			bool inside = in.ReadByte() != 0;
			bool reference = in.ReadByte() != 0;
			VString dtd = in.ReadString();
			bool hasSheet = in.ReadByte() != 0;
			bool referenceSheet = in.ReadByte() != 0;
			bool applySheet = in.ReadByte() != 0;
			VString sheet = in.ReadString();
			xml->SetBool("validate_xml", in.ReadByte() != 0);
			bool alternate = in.ReadByte() != 0;
			VString alternateDTD = in.ReadString();
			// The flags are ranked: noDTD wins, then generate, then reference. With generate set
			// and inside clear the mode is "generate-outside", and the DTD name is stored;
			// "generate-inside" stores none.
			const char* dtdMode = noDTD ? "none" : generate ? (inside ? "generate-inside" : "generate-outside") : reference ? "reference" : "none";
			xml->SetString("export_dtd_mode", VString(dtdMode));
			if (std::string(dtdMode) == "generate-outside" || std::string(dtdMode) == "reference")
				xml->SetString("export_dtd_name", dtd);
			const char* sheetMode = !hasSheet ? "none" : applySheet ? "apply" : referenceSheet ? "reference" : "none";
			xml->SetString("export_xsl_mode", VString(sheetMode));
			if (std::string(sheetMode) != "none")
				xml->SetString("export_xsl_name", sheet);
			if (alternate && !alternateDTD.IsEmpty())
				xml->SetString("import_alternate_dtd", alternateDTD);
		}
	}
	sLONG items = in.ReadWord();
	static const char* const kKindNames[] = { "alpha", "real", "text", "picture", "date", nullptr, "boolean", nullptr, "int16", "int32", nullptr, "time" };
	// Testing Failed() stops a large count from adding empty elements once the block has run out.
	for (sLONG i = 0; i < items && !in.Failed(); ++i) {
		VValueBag* element = outBag.AddNewElement("field");
		sLONG table = in.ReadWord();
		sLONG field = in.ReadWord();
		// Field number 0 marks an item known by name, and only then does a string follow; the
		// table number read before it is dropped.
		if (field == 0)
			element->SetString("name", in.ReadString());
		else {
			element->SetLong("table_no", table);
			element->SetLong("field_no", field);
		}
		sLONG kind = in.ReadByte();
		// Kinds 25, 35 and 30 lie beyond the 12-entry table and are matched singly. A null entry
		// or unknown number leaves "kind" unset.
		const char* kindName = kind >= 0 && kind < sLONG(std::size(kKindNames)) ? kKindNames[kind] : kind == 25 ? "int64" : kind == 35 ? "float" : kind == 30 ? "blob" : nullptr;
		if (kindName)
			element->SetString("kind", VString(kindName));
		sLONG width = in.ReadWord();
		// The width is present for every item but kept only for fixed-width text.
		if (format == kIEFormatFixedText && width != 0)
			element->SetLong("fixed_size", width);
		VString valueFormat = in.ReadString();
		if (!valueFormat.IsEmpty())
			element->SetString("value_format", valueFormat);
		sLONG number = in.ReadWord();
		if (number != 0)
			element->SetLong("value_format_no", number);
	}
	if ((format == kIEFormatText || format == kIEFormatFixedText) && !inUnicode)
		text->SetBool("with_bom", false);
	if (!text->IsEmpty())
		outBag.AddElement("text_settings", text.Get());
	if (!xml->IsEmpty())
		outBag.AddElement("xml_settings", xml.Get());
	return !in.Failed();
}

VValueBag* ReadSettingsBag(VDBLanguageContext* inContext, const void* inData, size_t inLength)
{
	const auto* bytes = static_cast<const uBYTE*>(inData);
	VString text;
	// The mark selects the byte order (FE FF big, FF FE little) and is not passed to the
	// converter.
	if (inLength > 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
		(void)VTextConverters::ConvertToString(bytes + 2, VSize(inLength - 2), bytes[0] == 0xFE ? VTC_UTF_16_BIGENDIAN : VTC_UTF_16_SMALLENDIAN, text);
	else {
		size_t skip = inLength > 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
		(void)VTextConverters::ConvertToString(bytes + skip, VSize(inLength - skip), VTC_UTF_8, text);
	}
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// XML with or without its declaration (as the tools print settings): the older block
	// begins with no '<'.
	text.TrimeLeadingSpaces();
	if (text.BeginsWith(VString("<?xml")) || text.BeginsWith(VString("<") + VString(kIESettingsRoot))) {
		VString message;
		if (bag->LoadFromXML(text, VString(kIESettingsRoot), &message) != VE_OK) {
			ThrowGenericErrorText(inContext, 255, message);
			return nullptr;
		}
		return bag.Forget();
	}
	// The older reader gets the raw bytes, not the converted text. Passing true for Unicode mode
	// means "with_bom" is not written on this path.
	if (!ReadLegacySettings(inContext, inData, inLength, true, *bag))
		return nullptr;
	return bag.Forget();
}
