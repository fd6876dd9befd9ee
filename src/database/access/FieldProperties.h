#pragma once

// Properties of tables, fields and relations read through the structure-access facade,
// from the engine objects' property bags. A missing proxy, field, relation, bag or
// attribute reads as the key's default.

#include "database/access/BagKeys.h"
#include "database/access/VDBQzTableProxy.h"
#include "platform/base/VString.h"

class CDBQzRelation;

// Retained; null without a field or properties.
ulmo::VValueBag* GetFieldProperties(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);

bool IsFieldEnterable(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldVisible(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldModifiable(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldMandatory(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
// True when the field has a choice list ("enumeration_id" other than -1).
bool GetFieldEnumerationId(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::sLONG* outId);
// "default" (or absent) gives true exactly for text fields; "true" gives true.
bool IsFieldMultiLine(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool GetFieldTipText(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outText);
// The comment in its RTF form.
bool GetFieldComment(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outText);
bool GetTableComment(const VDBQzTableProxy* inProxy, ulmo::VString& outText);
// The flags word of the plug-in interface.
ulmo::uWORD GetFieldFlagsWord(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
// First existing field whose "visible" is true, 0 when none.
ulmo::sWORD GetFirstVisibleField(const VDBQzTableProxy* inProxy);
// Visible and not trashed; checking fields, one existing field must be visible too.
bool IsTableShown(const VDBQzTableProxy* inProxy, bool inCheckFields);

// Relations leaving a field.
ulmo::VValueBag* GetRelationProperties(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool GetRelationBoolean(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, const VBagKeyBool& inKey);
ulmo::sLONG GetRelationInteger(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, const VBagKeyLong& inKey);
bool IsRelationAutoFill(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsRelationAutoCreate(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsRelationWildcardChoice(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
// The field shown to choose a one-record ("choice_field"), in the relation's destination table.
bool GetChoiceField(CDBQzRelation* inRelation, VDBQzTableProxy** outProxy, ulmo::sWORD* outField);
bool GetFieldChoiceField(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, VDBQzTableProxy** outProxy, ulmo::sWORD* outField);

// The text of the element "comment" whose "format" is the given one; false when none.
bool GetCommentOfFormat(const ulmo::VValueBag* inBag, const char* inFormat, ulmo::VString& outText);
