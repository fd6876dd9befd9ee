#pragma once

// What the runtime services ask of the areas above them (language contexts, databases).
// Each is an interface that its owning area installs at start-up: the language contexts in
// StartLanguage, the databases in the application's start-up. Until then each slot answers
// with the class named after what it stands for: a program with no language context, or
// with no open database.

#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

class VDBLanguageContext;
class VQzDatabase;

// --- Language contexts (installed by StartLanguage)
class IRuntimeLanguage {
public:
	virtual ~IRuntimeLanguage() = default;
	// The 32-bit value of an interprocess variable; false when there is none of that name.
	virtual bool ReadInterprocessLong(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sLONG& outValue) = 0;
	// Stores the current language error code of the context's effective context.
	virtual void SetLanguageErrorCode(VDBLanguageContext* inContext, ulmo::sWORD inCode) = 0;
	// The text of the formula the context evaluates now; false without a formula frame.
	virtual bool GetCurrentFormulaText(VDBLanguageContext* inContext, ulmo::VString& outText) = 0;
	// The name of the object a syntax error refers to (a method, a variable, a field ...).
	virtual bool GetReferencedObjectName(ulmo::sLONG inReference, ulmo::VString& outName) = 0;
	// The language context that runs code in the current task, or null.
	virtual VDBLanguageContext* GetCurrentDatabaseContext() = 0;
	// Handles the pending errors of the current task: in the context's process (its error
	// method, else the report and the abort), or at once for a null context.
	virtual void HandleTaskErrors(VDBLanguageContext* inContext) = 0;
};

// A program with no language context: no variables, no formulas, nothing handled (the
// errors stay on the task's error stack).
class VNoLanguageContexts : public IRuntimeLanguage {
public:
	bool ReadInterprocessLong(VDBLanguageContext*, const ulmo::VString&, ulmo::sLONG&) override { return false; }
	void SetLanguageErrorCode(VDBLanguageContext*, ulmo::sWORD) override {}
	bool GetCurrentFormulaText(VDBLanguageContext*, ulmo::VString&) override { return false; }
	bool GetReferencedObjectName(ulmo::sLONG, ulmo::VString&) override { return false; }
	VDBLanguageContext* GetCurrentDatabaseContext() override { return nullptr; }
	void HandleTaskErrors(VDBLanguageContext*) override {}
};

// --- Databases (installed by the application's start-up)
class IRuntimeDatabases {
public:
	virtual ~IRuntimeDatabases() = default;
	// The database of a context (the current database for a null context); null when none.
	virtual VQzDatabase* GetContextDatabase(VDBLanguageContext* inContext) = 0;
	// Whether the database has named display formats, and the one of that name.
	virtual bool HasNamedFormats(VQzDatabase* inDatabase) = 0;
	virtual bool GetNamedFormat(VQzDatabase* inDatabase, const ulmo::VString& inName, ulmo::VString& outFormat) = 0;
	// Whether the database asks for the system's decimal and thousands separators in formats.
	virtual bool UsesSystemSeparators(VQzDatabase* inDatabase) = 0;
	// String inIndex of list inList of the database's localization.
	virtual bool GetDatabaseListString(VQzDatabase* inDatabase, ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText) = 0;
};

// A program with no open database. The application installs a subclass that finds the
// database of a context; named formats, the separators setting and the database's own
// string lists answer from here until the structure file is read.
class VNoOpenDatabase : public IRuntimeDatabases {
public:
	VQzDatabase* GetContextDatabase(VDBLanguageContext*) override { return nullptr; }
	bool HasNamedFormats(VQzDatabase*) override { return false; }
	bool GetNamedFormat(VQzDatabase*, const ulmo::VString&, ulmo::VString&) override { return false; }
	bool UsesSystemSeparators(VQzDatabase*) override { return false; }
	bool GetDatabaseListString(VQzDatabase*, ulmo::sLONG, ulmo::sLONG, ulmo::VString&) override { return false; }
};

VServiceSlot<IRuntimeLanguage>& RuntimeLanguageSlot();
VServiceSlot<IRuntimeDatabases>& RuntimeDatabasesSlot();

// The installed implementations (the fallbacks above until start-up); read from any task.
inline IRuntimeLanguage& GetRuntimeLanguage()
{
	return RuntimeLanguageSlot().Get();
}
inline IRuntimeDatabases& GetRuntimeDatabases()
{
	return RuntimeDatabasesSlot().Get();
}
