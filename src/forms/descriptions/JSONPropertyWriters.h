#pragma once

// Writers of JSON form properties from the records' internal forms: each the inverse of its
// reader, in the same vocabulary. A writer with nothing to write leaves the object alone.
// Value kinds here are the writers' own numbering (3 picture, 12 undefined).

#include "platform/base/VString.h"

#include <cstdint>
#include <map>

namespace ulmo {
class VJSONObject;
class VJSONValue;
} // namespace ulmo
class VGridDynamicColor;
class VGridFont;
class VQzDatabase;
class VLayoutObjectDrawingSpec;
class VLayoutObjectFontSpec;
class VQzColor;
struct EventSet;
struct EntryLimit;
struct FormatField;

// Picture library numbers to the paths of their pictures ("/FORM/..." for a form's own).
using PicturePathMap = std::map<int32_t, ulmo::VString>;

void WriteButtonFormat(const ulmo::VString& inFormat, ulmo::VJSONObject& ioJSON, const PicturePathMap* inPictureMap = nullptr);
void WriteBorderStyle(int32_t inCode, ulmo::VJSONObject& ioJSON);
// "dataSource" through WriteFormula when there is a source, "dataSourceTypeHint" from the kind.
void WriteDataSource(VQzDatabase* inDatabase, const ulmo::VString& inSource, int32_t inKind, ulmo::VJSONObject& ioJSON);
// An expression property as normalised text: the source tokenized for the database and
// rendered back. An empty source writes the empty text; a source that does not tokenize is
// written as it stands.
void WriteFormula(VQzDatabase* inDatabase, const ulmo::VString& inSource, ulmo::VJSONObject& ioJSON, const char* inProperty);
// The database's hierarchical list of the reference as its JSON description; a reference of
// 0, or one that designates no list, writes nothing.
void WriteChoiceList(VQzDatabase* inDatabase, int32_t inListReference, ulmo::VJSONObject& ioJSON, const char* inProperty);
void WriteFillColor(const VLayoutObjectDrawingSpec& inSpec, ulmo::VJSONObject& ioJSON, const char* inSymbolicName);
void WriteStrokeColor(const VLayoutObjectDrawingSpec& inSpec, ulmo::VJSONObject& ioJSON, const char* inSymbolicName);
// "strokeDashArray" of a dashed line whose dash array can be read.
void WriteDashArray(const VLayoutObjectDrawingSpec& inSpec, ulmo::VJSONObject& ioJSON);
// A list box colour: "transparent" when inTransparent, "automatic", or hexadecimal RGB.
void WriteGridColor(ulmo::VJSONObject& ioJSON, const char* inProperty, const VQzColor& inColor, bool inTransparent);
// The same of a list box bag's colour: symbolic and unset colours are "automatic".
void WriteGridColor(ulmo::VJSONObject& ioJSON, const char* inProperty, const VGridDynamicColor& inColor, bool inTransparent);
// "textAlign", "verticalAlign", the family and size of a font that is not automatic, and
// the face properties that are set.
void WriteGridFont(ulmo::VJSONObject& ioJSON, const VGridFont& inFont);
void WriteFontSpec(const VLayoutObjectFontSpec& inSpec, bool inAllProperties, ulmo::VJSONObject& ioJSON);
// The name and text of an object's format property; false when there is none to write.
bool GetFormatProperty(int32_t inKind, const FormatField& inFormat, ulmo::VString& outProperty, ulmo::VString& outText);
ulmo::VString FormatSize(int32_t inUnit, int32_t inNumber);
// A number, a date "YYYY-MM-DD" or a time "HH:MM:SS" (hours past 24 kept); false for none.
bool WriteLimitValue(const EntryLimit& inValue, ulmo::VJSONValue& outValue);
void WriteMultiline(int32_t inMultiline, int32_t inWordwrap, ulmo::VJSONObject& ioJSON);
void WritePictureButtonFormat(int32_t inObjectType, const ulmo::VString& inFormat, ulmo::VJSONObject& ioJSON, const PicturePathMap* inPictureMap = nullptr);
void WriteStaticPictureFormat(int32_t inCode, ulmo::VJSONObject& ioJSON);
// "type" and the indicator's properties; answers the variant (0 progress, 1 ruler, 2
// stepper, 3 spinner).
int32_t WriteIndicatorFormat(int32_t inObjectType, const ulmo::VString& inFormat, ulmo::VJSONObject& ioJSON);
// The JSON text of an internal picture reference; false when it has none.
// A resource file becomes "/RESOURCES/name", a path loses "path:/FORM/" or "path:", a
// variable is "var:name", a library number is its path in the map without "/FORM/"; other
// kinds, and numbers the map lacks, convert to nothing.
bool ConvertReferenceToPath(const ulmo::VString& inReference, ulmo::VString& outPath, const PicturePathMap* inPictureMap = nullptr);
void WriteEvents(const EventSet& inEvents, ulmo::VJSONObject& ioJSON);
void WriteScrollbars(int32_t inHorizontal, int32_t inVertical, ulmo::VJSONObject& ioJSON);
void WriteShortcut(const ulmo::VString& inKeyText, int32_t inKeyCode, uint16_t inModifiers, ulmo::VJSONObject& ioJSON);
ulmo::VString DateFormatName(int32_t inCode, bool inBlankIfNull);
ulmo::VString TimeFormatName(int32_t inCode, bool inBlankIfNull);
ulmo::VString PictureFormatName(int32_t inCode);
