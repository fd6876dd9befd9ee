#pragma once

// Sets by name, as the language names them. A name chooses a scope: kind 1 the process
// (on the server for a process of a remote application), kind 2 every process of the
// database ("<>" or "◊" before the bare name), kind 3 the process alone ("$" before the
// bare name in a remote application, and "UserSet"). Operations answer the language's
// codes: 0, 35 (another table's set), 39 (no set of that name), -108 (a set or selection
// could not be made); names kept on a server answer the request's code instead.

#include "platform/base/VString.h"
#include "runtime/errors/LanguageErrors.h"

class CDBQzSelection;
class CDBQzSet;
class VDBLanguageContext;
class VDBTableContext;
class VNamedSelection;
class VNamedSet;
class VQzDatabase;

constexpr ulmo::sLONG kScopeProcess = 1;
constexpr ulmo::sLONG kScopeInterprocess = 2;
constexpr ulmo::sLONG kScopeLocal = 3;

// Inserts the interprocess prefix of the database's settings ("<>" unless its misc setting
// "interprocess_prefix" is "◊") at the start of the text; the host database's when null.
void InsertVariablePrefix(ulmo::VString& ioText, const VQzDatabase* inDatabase = nullptr);

// The scope kind of a set name; outBareName (may be null) receives the name without prefix.
ulmo::sLONG ClassifySetName(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::VString* outBareName);
// The name of a bare name in a scope; another kind leaves outName as it was.
void MakeSetName(ulmo::sLONG inKind, const ulmo::VString& inBareName, ulmo::VString& outName, const VQzDatabase* inDatabase = nullptr);
// Names of this kind live on the server: process names in a remote application.
bool IsServerSetKind(VDBLanguageContext* inContext, ulmo::sLONG inKind);

// --- The lists of the scopes (nothing is ever sent to a server)
// Retained or null; a missing list is not made.
VNamedSet* FindNamedSet(VDBLanguageContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inBareName);
ulmo::sWORD AddNamedSet(VDBLanguageContext* inContext, ulmo::sLONG inKind, VNamedSet* inSet);
// 0 when removed, else 39.
ulmo::sWORD RemoveNamedSet(VDBLanguageContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inBareName);

// --- Operations by name
// Retained or null; a server's set comes as a copy in no list.
VNamedSet* GetNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName);
ulmo::sWORD CreateEmptyNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable);
// Without a set an empty one of the table is stored.
ulmo::sWORD StoreNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable, CDBQzSet* inSet, ulmo::sLONG inCurrentRecord, ulmo::sLONG inHint);
// A failure removes the name, so that no stale set keeps it.
ulmo::sWORD CreateNamedSetFromSelection(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable, const CDBQzSelection* inSelection, ulmo::sLONG inCurrentRecord, ulmo::sLONG inHint);
ulmo::sWORD CreateNamedSetFromNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable, VNamedSelection* inSelection, ulmo::sLONG inCurrentRecord, ulmo::sLONG inHint);
// A copy of the set under the target name (the source is not changed): 0 or -108.
ulmo::sWORD CopyNamedSetToName(VDBLanguageContext* inContext, const VNamedSet* inSet, const ulmo::VString& inTargetName);
ulmo::sWORD CopyNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inSourceName, const ulmo::VString& inTargetName);
ulmo::sWORD ClearNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName);
ulmo::sWORD AddOrRemoveRecordInNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable, ulmo::sLONG inRecordNumber, bool inAdd);
ulmo::sWORD CountRecordsInNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sLONG* outCount);
ulmo::sWORD IsCurrentRecordInNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, bool* outFlag);
ulmo::sWORD ClearNamedSetRecords(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable);
// Adds the records at the 0-based positions of the named selection and those between;
// -108 when their set cannot be made.
ulmo::sWORD AddSelectionRangeToNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable, VNamedSelection* inSelection, ulmo::sLONG inFirst, ulmo::sLONG inLast);
// The set becomes its table's current selection; with inLoadRecord the remembered record
// (the first one when it is gone) becomes current.
ulmo::sWORD UseNamedSet(VDBLanguageContext* inContext, const ulmo::VString& inName, bool inLoadRecord, ulmo::sWORD* outTable, ulmo::sLONG* outPosition);
// 1 intersection, 2 union, 3 first - second, into the result name.
ulmo::sWORD CombineNamedSets(VDBLanguageContext* inContext, ulmo::sLONG inOperation, const ulmo::VString& inFirst, const ulmo::VString& inSecond, const ulmo::VString& inResult);

// The table context's current record number, else the one at its selected index; -1 for
// a null context.
ulmo::sLONG CurrentRecordNumberOf(VDBTableContext* inTable);
