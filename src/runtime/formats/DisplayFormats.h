#pragma once

// The language's display formats of numbers: placeholders "#" (a digit, nothing for a
// leading zero), "0" (a digit, "0" when none), "*" and "^" (fill with "*" or a no-break
// space), ";" between the positive, negative and zero sections, "|name" for a database's
// named format, and "&" special formats (xml, hexadecimal, time, exponent notation).

#include "platform/base/VString.h"

#include <string_view>

class VDBLanguageContext;
class VQzDatabase;

// Kinds of values a format is prepared for (the value cell's kinds).
constexpr ulmo::sLONG kFormatKindPicture = 3;
constexpr ulmo::sLONG kFormatKindDate = 4;
constexpr ulmo::sLONG kFormatKindNumber = 5;
constexpr ulmo::sLONG kFormatKindTime = 11;

// ioValueText holds the number as written with the system's decimal separator (a leading
// "-" when negative); inValue, when given, is the number itself for the special formats.
void FormatNumberWithDisplayFormat(VDBLanguageContext* inContext, ulmo::VString& ioValueText, const ulmo::VString& inFormat, const ulmo::Real* inValue);
void FormatWithDisplayFormat(VDBLanguageContext* inContext, ulmo::VString& ioValueText, const ulmo::VString& inFormat, const ulmo::Real* inValue);
void FormatNumberInCurrentContext(ulmo::VString& ioValueText, const ulmo::VString& inFormat, const ulmo::Real* inValue);
// The number's text as FormatRealText or the integer's digits write it, through the format,
// into outText (its own buffer reused when it has the room).
void FormatRealWithDisplayFormat(VDBLanguageContext* inContext, ulmo::Real inValue, std::u16string_view inFormat, ulmo::VString& outText);
void FormatIntegerWithDisplayFormat(VDBLanguageContext* inContext, ulmo::sLONG8 inValue, std::u16string_view inFormat, ulmo::VString& outText);
inline void FormatRealWithDisplayFormat(VDBLanguageContext* inContext, ulmo::Real inValue, const ulmo::VString& inFormat, ulmo::VString& outText)
{
	FormatRealWithDisplayFormat(inContext, inValue, inFormat.View(), outText);
}
inline void FormatIntegerWithDisplayFormat(VDBLanguageContext* inContext, ulmo::sLONG8 inValue, const ulmo::VString& inFormat, ulmo::VString& outText)
{
	FormatIntegerWithDisplayFormat(inContext, inValue, inFormat.View(), outText);
}
// Room for a number through a plain format.
constexpr ulmo::VIndex kPlainFormattedRoom = 64;
// The real (inIsReal) or the integer through the format as FormatRealWithDisplayFormat and
// FormatIntegerWithDisplayFormat write it when the format is a plain one ("#" and "0", a
// point, literal text, no fill), written in outUnits; answers the length, or -1 for any other
// format (none, named, special, with fills...), which those functions decide. The format is
// one ResolveDisplayFormatView gave.
ulmo::VIndex FormatNumberInPlainFormat(bool inIsReal, ulmo::Real inReal, ulmo::sLONG8 inInteger, std::u16string_view inFormat, ulmo::UniChar (&outUnits)[kPlainFormattedRoom]);
// On a 256-byte Pascal value text in the Mac character set.
void ApplyFormatToPascal(ulmo::uBYTE* ioValueText, const ulmo::VString& inFormat);
// The number mask (ApplyNumberMask) on a Pascal value text in the Mac character set, cut to 80
// characters (81 bytes); a "|name" format is the database's named format first.
void ApplyNumberFormatToPascal(ulmo::uBYTE* ioValueText, const ulmo::VString& inFormat);

// "|name" becomes the database's named format (empty when unknown); ":list,index" its
// localized string (with a context); for numbers, when the database asks for the system's
// separators, "." and "," after a placeholder become the system's decimal and thousands
// separators. Coded formats (one character below U+0020) and empty ones are left alone.
void PrepareDisplayFormat(VDBLanguageContext* inContext, VQzDatabase* inDatabase, ulmo::VString& ioFormat, ulmo::sLONG inValueKind);
void ResolveDisplayFormat(VDBLanguageContext* inContext, ulmo::VString& ioFormat, ulmo::sLONG inValueKind);
// The same without a copy when the format stays as it is: answers inFormat itself, or the
// prepared format kept in ioPrepared. outMayRaise: the preparation evaluated a reference or
// looked up a named format (it may have raised a language error).
std::u16string_view ResolveDisplayFormatView(VDBLanguageContext* inContext, std::u16string_view inFormat, ulmo::VString& ioPrepared, ulmo::sLONG inValueKind, bool& outMayRaise);
// The prepared number format when the current database has named formats; else empty.
void ResolveNamedFormat(ulmo::VString& outFormat, const ulmo::VString& inFormat);

// Fills the mask's placeholders from the right with the value's characters; unfilled "#"
// are removed.
void ApplyNumberMask(ulmo::VString& ioValueText, const ulmo::VString& inMask);

// A coded format (a Pascal string of one character below 32) becomes the typed form (0, 0,
// number, value kind); false for anything that is neither. ioFormat has room for 5 bytes.
bool ConvertLegacyDisplayFormat(ulmo::uBYTE* ioFormat, ulmo::sLONG inValueKind);
