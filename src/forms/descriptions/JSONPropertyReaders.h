#pragma once

// Readers of the property groups that JSON form objects share. A missing property, or one of
// the wrong JSON kind, changes nothing (or gives the stated default); keywords compare
// exactly; no reader reports an error.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/bags/BagAttributeKey.h"

#include <vector>

namespace ulmo {
class VFileSystemNamespace;
class VFolder;
class VJSONObject;
class VValueBag;
} // namespace ulmo
class VLayoutObjectDrawingSpec;
class VQzPictureProxy;
struct FormatField;

// The pages of a form: entry 0 for page 0 (objects on every page), entry n for page n; an
// entry is null for a page without objects.
void CollectPages(const ulmo::VJSONObject& inForm, std::vector<ulmo::VRefPtr<ulmo::VJSONObject>>& outPages);

// "sizingX" "move" bit 0, "grow" bit 1; "sizingY" "move" bit 2, "grow" bit 3.
uint8_t ReadSizingFlags(const ulmo::VJSONObject& inObject);

// "textAngle", truncated, into outAngle when it is a right angle of the turn (0, 90, 180 or
// 270); any other number (a fraction, a wider turn, one beyond 32 bits) leaves outAngle.
bool ReadTextAngle(const ulmo::VJSONObject& inObject, int32_t& outAngle);

// The format property that suits the value kind, converted (the field emptied first).
void ReadFormatString(const ulmo::VJSONObject& inObject, uint8_t inValueKind, FormatField& outFormat);
// The format attributes of an object's bag; outHasBooleanFormat tells "booleanFormat" was there.
void ReadDisplayFormats(const ulmo::VJSONObject& inObject, ulmo::VValueBag* ioBag, bool* outHasBooleanFormat);
// "strokeDashArray" into the line mode and dash index.
void ReadDashPattern(const ulmo::VJSONObject& inObject, VLayoutObjectDrawingSpec& ioSpec);
// The format text of a button of that object type.
void ReadButtonFormat(const ulmo::VJSONObject& inObject, int32_t inObjectType, ulmo::VString& outFormat);
// "var:..." as it is, "/..." as "path:/...", other texts as "path:/FORM/..."; true when not empty.
bool ReadPictureReference(const ulmo::VJSONObject& inObject, const ulmo::VString& inProperty, ulmo::VString& outReference);
// A new proxy holding the picture of the file the path names (relative to the folder, or from
// the namespace's roots), named by the path; null for an empty path, a path that names no file
// or a file no picture codec reads.
VQzPictureProxy* LoadPictureFromPath(const ulmo::VString& inPath, const ulmo::VFolder* inFolder, const ulmo::VFileSystemNamespace* inNamespace);

// The property of the first object, else of the second (when given and the first lacks it).
bool ReadNumberWithFallback(const ulmo::VJSONObject& inFirst, const ulmo::VJSONObject* inSecond, const ulmo::VString& inProperty, double& outValue);
bool ReadStringWithFallback(const ulmo::VJSONObject& inFirst, const ulmo::VJSONObject* inSecond, const ulmo::VString& inProperty, ulmo::VString& outValue);

// True only for the text "gotoPage".
bool IsGotoPageAction(const ulmo::VString& inAction);

// Nothing for a null bag.
void SetBagLongAttribute(ulmo::VValueBag* ioBag, const ulmo::StPackedDictionaryKey& inKey, ulmo::sLONG inValue);
void SetBagBooleanAttribute(ulmo::VValueBag* ioBag, const ulmo::StPackedDictionaryKey& inKey, bool inValue);

// The keys of the format bag, each with its default.
namespace FormatBagKeys {
extern const BagAttributeKey alpha;
extern const BagAttributeKey numeric;
extern const BagAttributeKey date;
extern const BagAttributeKey time;
extern const BagAttributeKey picture;
extern const BagAttributeKey blank_if_null;
extern const ulmo::StPackedDictionaryKey true_string;
extern const ulmo::StPackedDictionaryKey false_string;
} // namespace FormatBagKeys

// Same length and the same UTF-16 code units: the key comparison of string-keyed maps.
bool EqualStringsBinary(const ulmo::VString& inFirst, const ulmo::VString& inSecond);
