// The settings of a running object that are not its own font or colours: the vertical
// alignment, the font's automatic style or style sheet, the display format as a length-prefixed
// string, and the mode a progress indicator shows.

#include "forms/objects/VFormObject.h"

#include "forms/context/StyleSheetAccess.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "values/tokens/TokenFormat.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// Null when the record has no parts; otherwise settings that can be written, made on first use.
VLayoutObjectFontSpec* FontSpecToChange(ObjectDescriptionRecord* inRecord)
{
	if (!inRecord || !inRecord->fParts)
		return nullptr;
	if (!inRecord->fParts->fFontSpec)
		inRecord->fParts->fFontSpec.reset(new VLayoutObjectFontSpec);
	return inRecord->fParts->fFontSpec.Mutable();
}

const VLayoutObjectFontSpec* FontSpecToRead(const ObjectDescriptionRecord* inRecord)
{
	return inRecord && inRecord->fParts ? inRecord->fParts->fFontSpec.get() : nullptr;
}

// An indicator's settings are the fields of its format text: minimum; maximum; graduation
// step; step; flags; number format; asynchronous ("1"). Flag 256: the bar sweeps, its end not
// known (the description's flag 128, no maximum given, leaves the bar as it is).
constexpr size_t kIndicatorMinimumField = 0;
// The field numbers are positions in the saved text, so they cannot be renumbered without
// misreading existing formats.
constexpr size_t kIndicatorMaximumField = 1;
constexpr size_t kIndicatorFlagsField = 4;
constexpr size_t kIndicatorAsynchronousField = 6;
constexpr size_t kIndicatorFieldCount = 7;
constexpr sLONG kIndicatorSweeps = 256;

// There is one field more than there are semicolons, and empty fields are kept because position
// carries the meaning: "0;100;;1" gives four fields. An empty text gives one empty field, so the
// result never has size 0.
std::vector<VString> SplitFields(const VString& inText)
{
	std::vector<VString> fields(1);
	for (VIndex i = 1; i <= inText.GetLength(); ++i) {
		const UniChar c = inText.GetUniChar(i);
		if (c == ';')
			fields.emplace_back();
		else
			fields.back().AppendUniChar(c);
	}
	return fields;
}

// The inverse of SplitFields: splitting a text and joining it again gives the same text, empty
// trailing fields included.
VString JoinFields(const std::vector<VString>& inFields)
{
	VString text;
	for (size_t i = 0; i < inFields.size(); ++i) {
		if (i > 0)
			text.AppendUniChar(';');
		text.AppendString(inFields[i]);
	}
	return text;
}

} // namespace

// Kept in the object itself, so it works without a description record.
void VFormObject::SetVerticalAlignment(sLONG inCode)
{
	if (fVerticalAlignment == inCode)
		return;
	fVerticalAlignment = inCode;
	InvalidateCache();
	Invalidate();
}

sLONG VFormObject::GetAutomaticStyle() const
{
	const VLayoutObjectFontSpec* font = FontSpecToRead(GetRecord());
	// Without a theme the answer is 0, whatever fTheme holds.
	return font && font->HasTheme() ? font->fTheme : 0;
}

void VFormObject::SetAutomaticStyle(sLONG inStyle)
{
	if (VLayoutObjectFontSpec* font = FontSpecToChange(GetRecord())) {
		font->SetFont(inStyle);
		InvalidateCache();
		Invalidate();
	}
}

sLONG VFormObject::GetStyleSheetID() const
{
	const VLayoutObjectFontSpec* font = FontSpecToRead(GetRecord());
	// -1 stands for an object without font settings.
	return font ? font->fStyleSheet : -1;
}

void VFormObject::SetStyleSheetID(sLONG inID)
{
	if (VLayoutObjectFontSpec* font = FontSpecToChange(GetRecord())) {
		// The number alone does not change the drawing font, so it is resolved right after, before
		// the cached drawing is dropped.
		font->SetStyleSheet(inID);
		// The object draws with the style sheet's font.
		font->ResolveFont(GetContext(), GetFormStyleSheetManager(GetContext()), true);
		InvalidateCache();
		Invalidate();
	}
}

void VFormObject::GetFormatPascal(uint8_t (&outFormat)[256]) const
{
	// Clearing first makes the early return below an empty Pascal string, length byte 0, and
	// zeroes the bytes the record form leaves unset.
	std::memset(outFormat, 0, sizeof(outFormat));
	const ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	if (!format)
		return;
	// A format kept as a record goes out as four bytes: length 4, bytes 1 and 2 zero, the code in
	// byte 3 and the kind in byte 4.
	if (format->fIsRecord) {
		outFormat[0] = 4;
		outFormat[3] = format->fCode;
		outFormat[4] = format->fKind;
		return;
	}
	StringToPascalUTF8(format->fText, outFormat);
}

bool VFormObject::IsProgressIndicator() const
{
	return IsKind(FormObjectKind::kProgressIndicator) || IsKind(FormObjectKind::kThermometer);
}

// Answers 0 for an object that is no indicator, 1 for a plain bar, 2 for a sweeping one and 3 for
// an asynchronous one. Missing fields count as not set, so an object without a format answers 1.
sLONG VFormObject::GetIndicatorMode() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	if (!IsProgressIndicator())
		return 0;
	const std::vector<VString> fields = SplitFields(format ? format->fText : VString());
	const bool sweeps = fields.size() > kIndicatorFlagsField && (fields[kIndicatorFlagsField].GetLong() & kIndicatorSweeps) != 0;
	const bool asynchronous = fields.size() > kIndicatorAsynchronousField && fields[kIndicatorAsynchronousField] == "1";
	// The asynchronous field is tested first, because SetIndicatorMode sets the sweep flag for
	// mode 3 as well.
	return asynchronous ? 3 : sweeps ? 2 : 1;
}

void VFormObject::SetIndicatorMode(sLONG inMode)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!IsProgressIndicator() || !record || !record->fParts || inMode < 1 || inMode > 3)
		return;
	if (!record->fParts->fFormat)
		record->fParts->fFormat = std::make_unique<FormatField>();
	FormatField& format = *record->fParts->fFormat;
	std::vector<VString> fields = SplitFields(format.fText);
	// Short texts are filled up so that the flags and asynchronous fields exist; longer ones keep
	// their extra fields.
	if (fields.size() < kIndicatorFieldCount)
		fields.resize(kIndicatorFieldCount);
	// Only the sweep bit is replaced: flags 384 become 128 for mode 1 and stay 384 for modes 2 and
	// 3. For mode 2, "0;100" turns into "0;100;;;256;;0".
	sLONG flags = fields[kIndicatorFlagsField].GetLong() & ~kIndicatorSweeps;
	if (inMode != 1)
		flags |= kIndicatorSweeps;
	fields[kIndicatorFlagsField].FromLong(flags);
	fields[kIndicatorAsynchronousField] = VString(inMode == 3 ? "1" : "0");
	format.fIsRecord = false;
	format.fText = JoinFields(fields);
	InvalidateCache();
	Invalidate();
}

// False means the object is no indicator; an indicator without a usable range still answers true,
// with the 0 to 100 set above.
bool VFormObject::GetIndicatorRange(double& outMinimum, double& outMaximum) const
{
	outMinimum = 0;
	outMaximum = 100;
	const ObjectDescriptionRecord* record = GetRecord();
	if (!IsProgressIndicator())
		return false;
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	const std::vector<VString> fields = SplitFields(format && !format->fIsRecord ? format->fText : VString());
	const double minimum = fields.size() > kIndicatorMinimumField ? fields[kIndicatorMinimumField].GetReal() : 0;
	// An empty maximum is told apart from a written 0, since only a written one can replace the
	// default range.
	const bool hasMaximum = fields.size() > kIndicatorMaximumField && !fields[kIndicatorMaximumField].IsEmpty();
	const double maximum = hasMaximum ? fields[kIndicatorMaximumField].GetReal() : 0;
	// Minimum and maximum are taken together or not at all: "10;50" gives 10 to 50, while "50;10"
	// and "10" both give 0 to 100. The maximum is therefore always above the minimum, so a caller
	// can divide by the difference.
	if (hasMaximum && maximum > minimum) {
		outMinimum = minimum;
		outMaximum = maximum;
	}
	return true;
}

void VFormObject::SetIndicatorMaximum(sLONG inMaximum)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!IsProgressIndicator() || !record || !record->fParts)
		return;
	if (!record->fParts->fFormat)
		record->fParts->fFormat = std::make_unique<FormatField>();
	FormatField& format = *record->fParts->fFormat;
	// A format kept as a record has no fields to preserve, so the text starts from empty ones.
	std::vector<VString> fields = SplitFields(format.fIsRecord ? VString() : format.fText);
	if (fields.size() < kIndicatorFieldCount)
		fields.resize(kIndicatorFieldCount);
	VString maximum;
	maximum.FromLong(inMaximum);
	// An unchanged maximum returns before the redraw, which keeps repeated calls cheap. A record
	// format goes on, as it still has to become text.
	if (fields[kIndicatorMaximumField].EqualToStringRaw(maximum) && !format.fIsRecord)
		return;
	fields[kIndicatorMaximumField] = maximum;
	format.fIsRecord = false;
	format.fText = JoinFields(fields);
	InvalidateCache();
	Invalidate();
}
