#pragma once

// Services that the runtime services call in neighbours not built yet (language contexts,
// databases, the error handling of pending errors). Each is a replaceable function: the
// neighbour installs its own at start-up; until then the defaults below answer as a
// program with no language context and no open database would.

#include "platform/base/VString.h"

class VDBLanguageContext;
class VQzDatabase;

struct RuntimeHooks {
	// --- Language contexts
	// The 32-bit value of an interprocess variable; false when there is none of that name.
	// Default: none.
	bool (*ReadInterprocessLong)(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sLONG& outValue) = nullptr;
	// Stores the current language error code of the context's effective context. Default: nothing.
	void (*SetLanguageErrorCode)(VDBLanguageContext* inContext, ulmo::sWORD inCode) = nullptr;
	// The text of the formula the context evaluates now; false without a formula frame.
	bool (*GetCurrentFormulaText)(VDBLanguageContext* inContext, ulmo::VString& outText) = nullptr;
	// The name of the object a syntax error refers to (a method, a variable, a field ...).
	bool (*GetReferencedObjectName)(ulmo::sLONG inReference, ulmo::VString& outName) = nullptr;
	// The language context of the current database, or null.
	VDBLanguageContext* (*GetCurrentDatabaseContext)() = nullptr;

	// --- Error handling of the pending errors of the current task (null context: handle them
	// at once). Default: the errors stay on the task's error stack and nothing is shown.
	void (*HandleTaskErrors)(VDBLanguageContext* inContext) = nullptr;

	// --- Databases
	// The database of a context (the current database for a null context); null when none.
	VQzDatabase* (*GetContextDatabase)(VDBLanguageContext* inContext) = nullptr;
	// Whether the database has named display formats, and the one of that name.
	bool (*HasNamedFormats)(VQzDatabase* inDatabase) = nullptr;
	bool (*GetNamedFormat)(VQzDatabase* inDatabase, const ulmo::VString& inName, ulmo::VString& outFormat) = nullptr;
	// Whether the database asks for the system's decimal and thousands separators in formats.
	bool (*UsesSystemSeparators)(VQzDatabase* inDatabase) = nullptr;
	// String inIndex of list inList of the database's localization.
	bool (*GetDatabaseListString)(VQzDatabase* inDatabase, ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText) = nullptr;
};

// The program's hooks; changed only at start-up (or by tests), read from any task.
RuntimeHooks& GetRuntimeHooks();

// Restores every default (tests).
void ResetRuntimeHooks();
