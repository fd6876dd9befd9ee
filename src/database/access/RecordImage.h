#pragma once

// Record images: every field value of a record in one block of bytes, as the document
// channel and the plug-in interface exchange records. The image is a 16-bit version (2),
// then for each field whose value is not null its 16-bit number and its value in the
// toolkit's stream form with its kind, then a 16-bit 0. It is written in the machine's byte
// order; a reader that finds the version as 512 reads it swapped.
//
// Images come from outside (documents, channels): every value is read against the bytes
// left, and an image is read whole before the record changes.

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VTypes.h"

class VDBTableContext;

enum : ulmo::sLONG {
	kRecordImageWriteFailed = -3,
	kRecordImageReadFailed = -4
};

// The image of the context's current record; on failure (-3), also when no record is
// loaded, the buffer is emptied.
ulmo::sLONG WriteRecordImage(VDBTableContext* inContext, ulmo::VMemoryBuffer<>& outImage);

// Fills a new record (inNewRecord) or the current one from an image and makes it current.
// Fields the image leaves out become null in an existing record. An image that cannot be
// read whole, of another version (the older formats included) or made for no record answers
// -4 and changes nothing; a value its field refuses answers the write's error, with the
// field's language type in *outFieldType (12 otherwise).
ulmo::sLONG ReadRecordImage(VDBTableContext* inContext, const void* inImage, ulmo::VSize inLength, bool inNewRecord, ulmo::uBYTE* outFieldType);

// Relation states, numbered differently by the language (1 as in the structure, 2 manual,
// 3 automatic) and the engine (1 automatic, 2 manual, 3 as in the structure).
ulmo::sLONG EngineRelationStateFromLanguage(ulmo::sLONG inState);
ulmo::sLONG LanguageRelationStateFromEngine(ulmo::sLONG inState);
