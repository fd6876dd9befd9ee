#pragma once

// The structure-access facade: tables and fields by number over the table proxies of the
// open database. Every function takes a null proxy, a field number out of range or an
// empty slot without failing and answers 0, false, null or an empty text. Results named
// Retain... are retained for the caller.

#include "database/access/VDBQzTableProxy.h"
#include "platform/base/VString.h"

#include <vector>

class CDBQzField;
class CDBQzRelation;
class CDBQzTable;
class VQzDatabase;

// --- Tables and numbers
VDBQzTableProxy* GetTableProxy(ulmo::sWORD inTableNumber);
VDBQzTableProxy* GetTableProxyOfDatabase(VQzDatabase* inDatabase, ulmo::sWORD inTableNumber);
// Table slots, deleted tables included.
ulmo::sWORD CountTables();
ulmo::sWORD CountTablesOfDatabase(VQzDatabase* inDatabase);
ulmo::sWORD GetFirstTableNumber();
ulmo::sWORD GetFirstTableNumber(VQzDatabase* inDatabase);
ulmo::sWORD GetNextTableNumber(ulmo::sWORD inTableNumber);
ulmo::sWORD GetNextTableNumber(VQzDatabase* inDatabase, ulmo::sWORD inTableNumber);

ulmo::sWORD GetTableNumber(const VDBQzTableProxy* inProxy);
ulmo::sWORD GetMainTableNumber(const VDBQzTableProxy* inProxy);
VQzDatabase* GetTableDatabase(const VDBQzTableProxy* inProxy);
// Table number in the high 16 bits, field number in the low 16 bits.
ulmo::sLONG MakeTableFieldKey(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
// The first table, in number order, whose name matches (the '@' pattern comparison).
ulmo::sWORD FindTableNumberByName(const ulmo::VString& inName);

CDBQzTable* RetainTableOfProxy(const VDBQzTableProxy* inProxy);
CDBQzTable* GetProxyEngineTable(const VDBQzTableProxy* inProxy);
bool IsRegularTable(const VDBQzTableProxy* inProxy);
bool IsTableVisibleAndNotTrashed(const VDBQzTableProxy* inProxy);
// The proxy of a table that stores a subtable's records.
bool IsSubtableStorage(const VDBQzTableProxy* inProxy);

// --- Fields
ulmo::sWORD CountFields(const VDBQzTableProxy* inProxy);
bool FieldExists(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldMissing(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
CDBQzField* GetFieldObject(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
CDBQzField* RetainFieldOfTable(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
void GetFieldStamps(const VDBQzTableProxy* inProxy, std::vector<ulmo::uLONG>& outStamps);
ulmo::uBYTE GetFieldTypeAndLength(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::sWORD* outLength, bool inValueCell);
void GetTableName(const VDBQzTableProxy* inProxy, ulmo::VString& outName);
void GetFieldName(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outName);
// Compared from the highest number down, so that of two equal names the higher number wins.
ulmo::sWORD FindFieldNumberByName(const VDBQzTableProxy* inProxy, const ulmo::VString& inName);

// Engine field queries.
bool IsFieldIndexed(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldUnique(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool HasFieldIndex(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldOptionA(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldOptionB(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsFieldTextOption(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);

// --- Subtables
bool IsSubtableField(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
// Field 0 gives the proxy itself.
VDBQzTableProxy* GetSubtableProxy(VDBQzTableProxy* inProxy, ulmo::sWORD inField);
VDBQzTableProxy* GetParentTableProxy(const VDBQzTableProxy* inProxy, ulmo::sWORD* outFieldIndex);

// A field reference as code stores it; level 1 designates a subfield of a subtable field.
struct VFieldReference {
	ulmo::sWORD fIgnored = 0;
	ulmo::sWORD fField = 0;
	ulmo::sWORD fTable = 0;
	ulmo::sWORD fLevel = 0;
	ulmo::sWORD fSubfield = 0;
};
bool ResolveFieldReference(const VFieldReference& inReference, VDBQzTableProxy* inProxy, VDBQzTableProxy** outProxy, ulmo::sWORD* outField);

// A field path: a main table's field, then one subfield per subtable level.
struct VFieldPath {
	ulmo::uBYTE fFlag = 0;
	ulmo::sWORD fField = 0;
	ulmo::sWORD fTable = 0;
	ulmo::sWORD fDepth = 0;
	std::vector<ulmo::sWORD> fSubfields;
};
bool ResolveFieldPath(const VFieldPath& inPath, VDBQzTableProxy** outProxy, ulmo::sWORD* outField);
bool MakeFieldPath(VDBQzTableProxy* inProxy, ulmo::sWORD inField, VFieldPath& outPath);
// A non-zero table number selects that table, else ioProxy; then inCount steps down
// subtable fields, each taking the next element of inSubfields.
bool ResolveSubfieldPath(ulmo::sWORD inTableNumber, ulmo::sWORD inField, ulmo::sWORD inCount, const ulmo::sWORD* inSubfields, VDBQzTableProxy** ioProxy, ulmo::sWORD* outField);

// --- Reference texts: "[Table]Field", and "[Table]Subtable'Field" in a subtable
void GetTableReferenceText(const VDBQzTableProxy* inProxy, ulmo::VString& outText);
void GetFieldReferenceText(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outText);

// --- Relations leaving a field
CDBQzRelation* RetainFieldRelation(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
// The relation's destination: its table's proxy and the field number.
bool GetRelatedField(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, VDBQzTableProxy** outProxy, ulmo::sWORD* outField);
bool GetRelationFlagA(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool GetRelationFlagB(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
