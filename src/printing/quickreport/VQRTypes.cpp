/*
 * Compares, orders and formats cell values and merges border sets. IsNumeric decides whether a
 * comparison uses the number or the text.
 */
#include "printing/quickreport/VQRTypes.h"

#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/NumberText.h"

#include <cmath>

bool IsQRNumberKind(uint8_t inKind)
{
	return inKind == kQRKindReal || inKind == kQRKindInteger || inKind == kQRKindLongInteger || inKind == kQRKindInt64;
}

bool VQRValue::operator==(const VQRValue& inOther) const
{
	// The kinds themselves are not compared: an integer 1 equals a real 1.0.
	if (IsNumeric() != inOther.IsNumeric())
		return false;
	return IsNumeric() ? fNumber == inOther.fNumber : fText == inOther.fText;
}

bool VQRValue::operator<(const VQRValue& inOther) const
{
	if (IsNumeric() != inOther.IsNumeric())
		return IsNumeric();
	return IsNumeric() ? fNumber < inOther.fNumber : fText < inOther.fText;
}

std::string FormatQRValue(const VQRValue& inValue, const std::string& inFormat)
{
	if (inValue.fKind == kQRKindPicture)
		return {};
	if (!inValue.IsNumeric())
		return inValue.fText;
	// A date without text of its own goes on below and is written from its day number.
	if (inValue.fKind == kQRKindDate && !inValue.fText.empty())
		return inValue.fText;
	if (inValue.fKind == kQRKindBoolean)
		return inValue.fNumber != 0 ? "True" : "False";
	ulmo::VString text;
	// The limit lies just under 2^63, about 9.22e18, because casting a larger double to 64 bits is
	// undefined.
	if (!inFormat.empty())
		FormatRealWithDisplayFormat(nullptr, inValue.fNumber, ulmo::VString(inFormat), text);
	else if (inValue.fKind != kQRKindReal && std::fabs(inValue.fNumber) < 9.2e18)
		text.FromLong8(ulmo::sLONG8(inValue.fNumber));
	else
		text = FormatRealText(inValue.fNumber, '.');
	return text.ToUTF8();
}

// Undefined is sticky, so cells can be merged one after another in any order.
void MergeCellBorders(VQRCellBorders& ioBorders, const VQRCellBorders& inOther)
{
	for (size_t line = 0; line < 6; ++line)
		if (!(ioBorders.fLines[line] == inOther.fLines[line]))
			ioBorders.fLines[line] = VQRBorderLine { kQRBorderUndefined, -1 };
}
