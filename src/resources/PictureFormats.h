#pragma once

// Picture display formats and picture references: texts naming a picture by a prefix ("file:",
// "PICT:" ...) followed by its file name, number, variable or path.

#include "platform/base/VString.h"

// A form's picture display format (1..9) as the toolkit's picture scale mode, and back.
int32_t ScaleModeFromPictureFormat(int32_t inFormatCode);
int32_t PictureFormatFromScaleMode(int32_t inScaleMode);

// Kinds of picture references, which are also the kinds of the proxies they give.
enum PictureReferenceKind : int32_t {
	kPictureReferenceNone = 0,
	kPictureReferenceFile = 1, // "file:" / "#", a picture of the Resources folder; "Qz:" / "|" of the dialogs
	kPictureReferencePath = 2, // "path:", a file-system path
	kPictureReferenceVariable = 3, // "var:" / "!"
	kPictureReferencePICT = 4, // "PICT:" / ":"
	kPictureReferenceCicn = 5, // "cicn:" / "*"
	kPictureReferenceLibrary = 6 // "pictlib:" / "?"
};

// The kind of the reference's prefix, 0 (and length 0) when it has none. Prefixes compare as
// the toolkit's BeginsWith does (case and accents ignored); the long spelling is tried before
// the short one. outIsDialogs tells that the prefix is the dialogs database's ("Qz:" or "|").
int32_t FindPictureReferencePrefix(const ulmo::VString& inReference, int32_t& outLength, bool* outIsDialogs = nullptr);
bool HasPictureReferencePrefix(const ulmo::VString& inReference);
// Removes the prefix in place; true when there was one.
bool StripPictureReferencePrefix(ulmo::VString& ioReference);
// The reference of a kind: the kind's first prefix (long or short spelling) and the text; a
// kind 1 text starting with "|" is its own reference. Empty for an unknown kind.
ulmo::VString MakePictureReference(int32_t inKind, const ulmo::VString& inText, bool inShortForm);
ulmo::VString MakePictureReferenceFromNumber(int32_t inKind, ulmo::sLONG inNumber, bool inShortForm);
// A picture of the internal dialogs database: the text starts with "|".
bool IsDialogPicturePath(const ulmo::VString& inText);
