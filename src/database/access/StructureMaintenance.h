#pragma once

// Structure edits of the design environment on the open database: edit locks with the
// already-edited alert, name checks with their alerts, renames and comments.

#include "platform/base/VString.h"

class CDBQzContext;
class VDBQzTableProxy;
class VQzDatabase;

// Modes of the edit locks.
enum EditLockMode : ulmo::sLONG {
	ELM_SILENT = 0,
	ELM_ALERT = 1, // a refusal shows the already-edited alert
	ELM_SHARED = 2 // a shared lock, without alert
};

// A lock token, 0 when refused (or without context or proxy).
ulmo::sLONG8 LockFieldForEdit(CDBQzContext* inContext, VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::sLONG inMode, const void* inWindow);
ulmo::sLONG8 LockTableForEdit(CDBQzContext* inContext, VDBQzTableProxy* inProxy, ulmo::sLONG inOption, ulmo::sLONG inMode, const void* inWindow);
[[nodiscard]] ulmo::VError UnlockForEdit(CDBQzContext* inContext, ulmo::sLONG8 inToken);

// True when the engine accepts the name; with inAlert its refusals show list 550's alerts.
// inField is -1 for a new field.
bool CheckFieldName(const ulmo::VString& inName, bool inAlert, VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool CheckTableName(const ulmo::VString& inName, bool inAlert, VDBQzTableProxy* inProxy);

// The engine's error, 0 on success. Without a context one is made for the call.
[[nodiscard]] ulmo::VError RenameField(VDBQzTableProxy* inProxy, ulmo::sWORD inField, const ulmo::VString& inName, VQzDatabase* inDatabase, CDBQzContext* inContext);
[[nodiscard]] ulmo::VError RenameTable(VDBQzTableProxy* inProxy, const ulmo::VString& inName, VQzDatabase* inDatabase, CDBQzContext* inContext);

// Stores the comment twice: its RTF under "format" "rtf", its plain text under "format" "text".
[[nodiscard]] ulmo::VError SetFieldComment(VDBQzTableProxy* inProxy, ulmo::sWORD inField, const ulmo::VString& inRTF, const ulmo::VString& inPlainText, CDBQzContext* inContext);
[[nodiscard]] ulmo::VError SetTableComment(VDBQzTableProxy* inProxy, const ulmo::VString& inRTF, const ulmo::VString& inPlainText, CDBQzContext* inContext);
