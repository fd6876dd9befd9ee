#pragma once

// What value forms, parameter lists and the method runner ask of the language contexts and
// of the databases. Each is an interface that its owning area installs at start-up: the
// language contexts in StartLanguage, the databases in the application's start-up. Until
// then each slot answers with the class named after what it stands for: a program with no
// language context, or with no open database.

#include "platform/base/VErrorOr.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"
#include "runtime/memory/MemHandles.h"

class VDBLanguageContext;
class VQzDatabase;
class VQzPointer;
class VQzVariables;
struct LanguageValue;
namespace ulmo {
class VCollator;
}

// Size of the buffer a variable's name block is encoded into.
constexpr int32_t kVariableNameBlockSize = 512;

// --- Language contexts (installed by StartLanguage)
class ILanguageValueContexts {
public:
	virtual ~ILanguageValueContexts() = default;
	// Name blocks of variable references. Encode writes the block of a scope kind and a
	// Pascal name into a buffer of kVariableNameBlockSize bytes; decode reads one from the
	// front of inBytes, answering the bytes it consumed. Called with a context only.
	virtual bool EncodeVariableName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, bool inSwap, ulmo::uBYTE* outBuffer, int32_t* outLength) = 0;
	virtual bool DecodeVariableName(VDBLanguageContext* inContext, const ulmo::uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, ulmo::uBYTE* outScope, ulmo::uBYTE outPascalName[256]) = 0;
	// Settings of a context read when values are written as JSON text.
	virtual bool WritesLocalDates(VDBLanguageContext* inContext) = 0;
	virtual bool WritesMillisecondTimes(VDBLanguageContext* inContext) = 0;
	// Reads the variable of that scope and name into an empty cell (an independent value).
	virtual bool GetVariableByName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, LanguageValue& outValue) = 0;
	// Assigns a value to the variable of that scope and name; 0 on success.
	virtual int32_t SetVariableByName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, const LanguageValue& inValue, int32_t inMode) = 0;
	// Creates or sets a variable of a call's own variable store (mode 2: the store takes the
	// cell's contents over, the cell is left empty; mode 4: a copy); 0 on success.
	virtual int32_t SetVariableValue(VQzVariables* inVariables, const ulmo::VCollator* inCollator, const ulmo::uBYTE* inPascalName, LanguageValue& ioValue, int32_t inMode) = 0;
	// A new pointer (one reference) to a variable of a stack frame (a calcblock), or null.
	virtual VQzPointer* MakeVariablePointer(ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame) = 0;
};

// A program with no language context: name blocks are the scope byte followed by the
// Pascal name, JSON gets UTC dates and times in seconds, no variable can be read or
// written, and a pointer names its variable by scope and name.
class VNoValueContexts : public ILanguageValueContexts {
public:
	bool EncodeVariableName(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, bool inSwap, ulmo::uBYTE* outBuffer, int32_t* outLength) override;
	bool DecodeVariableName(VDBLanguageContext* inContext, const ulmo::uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, ulmo::uBYTE* outScope, ulmo::uBYTE outPascalName[256]) override;
	bool WritesLocalDates(VDBLanguageContext*) override { return false; }
	bool WritesMillisecondTimes(VDBLanguageContext*) override { return false; }
	bool GetVariableByName(VDBLanguageContext*, ulmo::uBYTE, const ulmo::uBYTE*, LanguageValue&) override { return false; }
	int32_t SetVariableByName(VDBLanguageContext*, ulmo::uBYTE, const ulmo::uBYTE*, const LanguageValue&, int32_t) override { return -1; }
	int32_t SetVariableValue(VQzVariables*, const ulmo::VCollator*, const ulmo::uBYTE*, LanguageValue&, int32_t) override { return -1; }
	VQzPointer* MakeVariablePointer(ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame) override;
};

// --- Databases and their methods (installed by the application's start-up)
class ILanguageMethodDatabases {
public:
	virtual ~ILanguageMethodDatabases() = default;
	// The database whose methods run by name.
	virtual VQzDatabase* GetHostDatabase() = 0;
	// A project method's information, retained, or null.
	virtual ulmo::IRefCountable* FindMethodInfoByName(VQzDatabase* inDatabase, const ulmo::VString& inName) = 0;
	// Components of a database, 1-based; null out of range.
	virtual int32_t CountComponents(VQzDatabase* inDatabase) = 0;
	virtual VQzDatabase* GetComponent(VQzDatabase* inDatabase, int32_t inIndex) = 0;
	virtual void GetDatabaseName(VQzDatabase* inDatabase, ulmo::VString& outName) = 0;
	virtual VQzDatabase* FindOpenDatabaseByName(const ulmo::VString& inName) = 0;
	// The language context of the current process for the database's code, or null.
	virtual VDBLanguageContext* GetDatabaseLanguageContext(VQzDatabase* inDatabase) = 0;
	virtual bool HasDatabaseMethod(VQzDatabase* inDatabase, uint16_t inSlot) = 0;
	// Run a method with a locked handle of inCount + 1 contiguous cells (cell 0 the result),
	// as frames hold them. A run that failed answers its language error (MakeLanguageError);
	// one that could not start, kErrorUnavailable's.
	virtual ulmo::ErrorOr<void> ExecuteDatabaseMethod(VQzDatabase* inDatabase, VDBLanguageContext* inContext, uint16_t inSlot, int32_t inCount, MemHandle ioCells) = 0;
	virtual ulmo::ErrorOr<void> ExecuteMethodByRef(VDBLanguageContext* inContext, ulmo::IRefCountable* inMethod, int32_t inCount, MemHandle ioCells, int32_t inOptions) = 0;
};

// A program with no open database: no host, no method, nothing runs.
class VNoMethodDatabases : public ILanguageMethodDatabases {
public:
	VQzDatabase* GetHostDatabase() override { return nullptr; }
	ulmo::IRefCountable* FindMethodInfoByName(VQzDatabase*, const ulmo::VString&) override { return nullptr; }
	int32_t CountComponents(VQzDatabase*) override { return 0; }
	VQzDatabase* GetComponent(VQzDatabase*, int32_t) override { return nullptr; }
	void GetDatabaseName(VQzDatabase*, ulmo::VString& outName) override { outName.Clear(); }
	VQzDatabase* FindOpenDatabaseByName(const ulmo::VString&) override { return nullptr; }
	VDBLanguageContext* GetDatabaseLanguageContext(VQzDatabase*) override { return nullptr; }
	bool HasDatabaseMethod(VQzDatabase*, uint16_t) override { return false; }
	ulmo::ErrorOr<void> ExecuteDatabaseMethod(VQzDatabase*, VDBLanguageContext*, uint16_t, int32_t, MemHandle) override;
	ulmo::ErrorOr<void> ExecuteMethodByRef(VDBLanguageContext*, ulmo::IRefCountable*, int32_t, MemHandle, int32_t) override;
};

VServiceSlot<ILanguageValueContexts>& LanguageValueContextsSlot();
VServiceSlot<ILanguageMethodDatabases>& LanguageMethodDatabasesSlot();

// The installed implementations (the fallbacks above until start-up).
inline ILanguageValueContexts& GetLanguageValueContexts()
{
	return LanguageValueContextsSlot().Get();
}
inline ILanguageMethodDatabases& GetLanguageMethodDatabases()
{
	return LanguageMethodDatabasesSlot().Get();
}

// --- The operations callers use; each goes through the installed implementation.
bool EncodeVariableNameBlock(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, bool inSwap, ulmo::uBYTE* outBuffer, int32_t* outLength);
bool DecodeVariableNameBlock(VDBLanguageContext* inContext, const ulmo::uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, ulmo::uBYTE* outScope, ulmo::uBYTE outPascalName[256]);
bool ContextWritesLocalDates(VDBLanguageContext* inContext);
bool ContextWritesMillisecondTimes(VDBLanguageContext* inContext);
VQzDatabase* GetHostDatabaseForMethods();
VQzPointer* MakeVariablePointerInFrame(ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame);
