#pragma once

// The shared rules between SOAP texts and language value cells: a value to its SOAP text
// (or BLOB bytes), a SOAP text into a typed cell, the fault code names, the namespaces by
// SOAP version and the names usable as SOAP method names.

#include "platform/base/VString.h"
#include "values/LanguageValue.h"

#include <string>
#include <vector>

// A value as a SOAP message carries it: a text, or the bytes of a BLOB.
struct SOAPTextOrBlob {
	ulmo::VString fText;
	std::string fBytes;
	bool fIsBlob = false;
};

void SOAPTextFromValue(const LanguageValue& inCell, SOAPTextOrBlob& outValue);
// Element inIndex (1-based) of an array of a SOAP array kind; nothing for other kinds.
void SOAPTextFromArrayElement(const LanguageValue& inArray, ulmo::sLONG inIndex, SOAPTextOrBlob& outValue);
// Fills the cell, whose kind is set, from the text by that kind; other kinds stay as they are.
void ValueFromSOAPText(const ulmo::VString& inText, LanguageValue& ioCell);
// A fresh BLOB of the bytes into a cell of kind 30; other cells are left alone.
void SetBlobCellFromBuffer(const void* inBytes, size_t inLength, LanguageValue& ioCell);
// Year, month and day of "year-month-day", a time part after "T" ignored; missing parts 0.
void ParseSOAPDate(const ulmo::VString& inText, int16_t& outDay, int16_t& outMonth, int16_t& outYear);
bool ParseSOAPTime(const ulmo::VString& inText, ulmo::sLONG& outSeconds);

// Fault kinds: 1 version mismatch, 2 must understand, 3 client (sender), 4 and others server.
enum ESOAPFaultKind : ulmo::sLONG { kFaultVersionMismatch = 1, kFaultMustUnderstand = 2, kFaultClient = 3, kFaultServer = 4 };
// "SOAP-ENV:" and the code name; version 1 is SOAP 1.2.
ulmo::VString FaultCodeText(ulmo::sLONG inKind, ulmo::sLONG inVersion);
// Which 0 the envelope namespace, 1 the encoding namespace of the version (1: SOAP 1.2).
const char* SOAPNamespace(ulmo::sLONG inVersion, ulmo::sLONG inWhich);
bool IsValidSOAPName(const ulmo::VString& inName);

// The text of a time as the messages carry it, with the given GMT offset in seconds.
std::string SOAPTimeText(ulmo::sLONG inSeconds, ulmo::sLONG inGMTOffset);

constexpr const char* kXMLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kXMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kXMLSchemaInstance1999Namespace = "http://www.w3.org/1999/XMLSchema-instance";
constexpr const char* kSOAP12RPCNamespace = "http://www.w3.org/2003/05/soap-rpc";
