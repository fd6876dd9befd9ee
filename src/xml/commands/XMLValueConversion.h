#pragma once

// Language values as XML text and back: writing follows XML settings, reading follows the
// kind of the target variable.

#include "language/registry/CommandCallBlock.h"
#include "platform/base/VString.h"

class VDataSource;
struct LanguageValue;
class VXMLSettings;

// One value as XML text; false for a kind that has no XML form or when the bytes cannot be
// encoded. BLOB and picture bytes are base64 (with the settings' data URI prefix when
// inWithPrefix) unless inBlobAsText reads them as UTF-8.
bool ValueToXmlText(const LanguageValue& inValue, ulmo::VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText);
// The data source's value as XML text; false without a source or when it cannot be read.
bool DataSourceToXmlText(VDataSource* inSource, ulmo::VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText);
// Parameter N written as XML text; false when it is missing, unreadable or of a kind that
// has no XML form. BLOB bytes are base64 (with the settings' data URI prefix when
// inWithPrefix) unless inBlobAsText reads them as UTF-8.
bool ParamToXmlText(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outText, bool inWithPrefix, const VXMLSettings& inSettings, bool inBlobAsText);
// Element N (from 1) of an array value as XML text, the prefix allowed; false when it cannot
// be read or has no XML form.
bool ArrayElementToXmlText(const LanguageValue& inArray, int32_t inIndex, ulmo::VString& outText, const VXMLSettings& inSettings);

// The text stored by the data source's kind.
void XmlTextToDataSource(const ulmo::VString& inText, VDataSource* ioSource);
// The same into the variable of parameter N; nothing without one.
void XmlTextToParam(const ulmo::VString& inText, CommandCallBlock& ioBlock, int32_t inNumber);
// The same into a bare value cell, by the cell's kind.
void XmlTextToValueCell(const ulmo::VString& inText, LanguageValue& ioCell);
