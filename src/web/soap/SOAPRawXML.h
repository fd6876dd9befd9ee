#pragma once

// Raw XML in SOAP messages: the XML text of an element a DOM reference names, a method's XML
// value checked before it goes into an answer, and the character set of XML bytes.

#include "platform/base/VString.h"

#include <cstddef>

class VDBLanguageContext;
class VSOAPContext;
class VXMLMgr;

// The character set the bytes' XML declaration names ("encoding=" followed by a quoted name,
// or a name up to a space); inDefault when there is none, it comes first or names nothing.
ulmo::CharSet GetXMLEncodingCharSet(const void* inBytes, size_t inLength, ulmo::CharSet inDefault);
// The bytes as text, a byte order mark deciding their character set, else inDefault; true
// when the text is not empty.
bool DecodeTextGuessingCharSet(const void* inBytes, size_t inLength, ulmo::CharSet inDefault, ulmo::VString& outText);
// The element of the reference serialised in UTF-8 and read back, its XML declaration
// removed with inStripDeclaration; false when the reference names no node of inManager's
// documents or the text is empty.
bool GetXMLOfElementReference(const ulmo::VString& inReference, ulmo::VString& outText, bool inStripDeclaration, VXMLMgr* inManager);
// The text when it parses as XML (nothing external loaded), its declaration removed with
// inStripDeclaration. A text that does not parse gives false and a client fault in the
// context's current web request, with the parser's message.
bool CheckXMLText(VDBLanguageContext* inContext, const VSOAPContext* inSOAP, const ulmo::VString& inText, ulmo::VString& outText, bool inStripDeclaration);
// Removes an XML declaration ("<?xml" through the first "?>" after it).
void StripXMLDeclaration(ulmo::VString& ioText);
