#pragma once

// The styled-document component's attributes: each name with its number (1 to 116), the
// kind of its value, what carries it and its default (docs/styled-documents.md).

#include "platform/base/VString.h"
#include "platform/scribe/VDocAttributes.h"

// Value kinds, as GetAttributeValueKind answers them (3 a list of numbers, 4 of texts, 7 a
// boolean).
enum eDocAttributeKind : int {
	kDocKindText = 1,
	kDocKindLong = 2,
	kDocKindNumbers = 3,
	kDocKindTexts = 4,
	kDocKindReal = 5,
	kDocKindPicture = 6,
	kDocKindBoolean = 7,
	kDocKindDate = 8, // an XML date-time text
	kDocKindObject = 9,
	kDocKindPictureURL = 10, // a picture's address: an image of the document, or a data URI
	kDocKindColor = 11, // a CSS colour text
};

// What carries an attribute.
enum eDocAttributeLevel : int {
	kDocLevelCharacter, // the characters' styles
	kDocLevelParagraph, // each paragraph (a table is one)
	kDocLevelSection, // each section
	kDocLevelDocument, // the document once
	kDocLevelPicture, // each anchored picture
	kDocLevelElement, // a picture's when the target is one, else the paragraphs'
	kDocLevelObject, // answered by the object itself, never stored
};

struct VDocAttributeInfo {
	int fNumber;
	const char* fName;
	eDocAttributeKind fKind;
	eDocAttributeLevel fLevel;
	double fDefaultNumber; // numbers and booleans
	const char* fDefaultText; // texts and colours; null: none
};

// The attribute of a number from 1 to kDocAttributeCount; null for any other.
const VDocAttributeInfo* FindDocAttribute(int inNumber);
// The number of a name (exact), 0 when none has it.
int FindDocAttributeNumber(const ulmo::VString& inName);
// The default value: none for pictures, dates, lists and texts without one.
VDocAttributeValue GetDocAttributeDefault(const VDocAttributeInfo& inInfo);
