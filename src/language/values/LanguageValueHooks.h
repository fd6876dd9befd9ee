#pragma once

// Services of the language contexts and databases that value forms, parameter lists and the
// method runner call before those neighbours exist. Each is a replaceable function: the
// language contexts and the application install their own at start-up; until then the
// defaults answer as a program with no language context and no open database would.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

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

struct LanguageValueHooks {
	// --- Name blocks of variable references. Encode writes the block of a scope kind and a
	// Pascal name into a buffer of kVariableNameBlockSize bytes; decode reads one from the
	// front of inBytes, answering the bytes it consumed. Default (and without a context):
	// the scope kind byte followed by the name as a Pascal string.
	bool (*EncodeVariableName)(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, bool inSwap, ulmo::uBYTE* outBuffer, int32_t* outLength) = nullptr;
	bool (*DecodeVariableName)(VDBLanguageContext* inContext, const ulmo::uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, ulmo::uBYTE* outScope, ulmo::uBYTE outPascalName[256]) = nullptr;

	// --- Settings of a context read when values are written as JSON text. Default: UTC
	// dates, times in seconds.
	bool (*WritesLocalDates)(VDBLanguageContext* inContext) = nullptr;
	bool (*WritesMillisecondTimes)(VDBLanguageContext* inContext) = nullptr;

	// --- Variables (pointer parameters). Default: no variable can be read or written.
	// Reads the variable of that scope and name into an empty cell (an independent value).
	bool (*GetVariableByName)(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, LanguageValue& outValue) = nullptr;
	// Assigns a value to the variable of that scope and name; 0 on success.
	int32_t (*SetVariableByName)(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, const LanguageValue& inValue, int32_t inMode) = nullptr;
	// Creates or sets a variable of a call's own variable store (mode 2: the store takes the
	// cell's contents over, the cell is left empty; mode 4: a copy); 0 on success.
	int32_t (*SetVariableValue)(VQzVariables* inVariables, const ulmo::VCollator* inCollator, const ulmo::uBYTE* inPascalName, LanguageValue& ioValue, int32_t inMode) = nullptr;
	// A new pointer (one reference) to a variable of a stack frame, or null. Default: a
	// pointer to the variable by scope and name.
	VQzPointer* (*MakeVariablePointer)(ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame) = nullptr;

	// --- Databases and methods (the method runner). Default: no method; the host database
	// is VQzDatabase::GetHostDatabase().
	VQzDatabase* (*GetHostDatabase)() = nullptr;
	// A project method's information, retained, or null.
	ulmo::IRefCountable* (*FindMethodInfoByName)(VQzDatabase* inDatabase, const ulmo::VString& inName) = nullptr;
	// Components of a database, 1-based; null out of range.
	int32_t (*CountComponents)(VQzDatabase* inDatabase) = nullptr;
	VQzDatabase* (*GetComponent)(VQzDatabase* inDatabase, int32_t inIndex) = nullptr;
	void (*GetDatabaseName)(VQzDatabase* inDatabase, ulmo::VString& outName) = nullptr;
	VQzDatabase* (*FindOpenDatabaseByName)(const ulmo::VString& inName) = nullptr;
	VDBLanguageContext* (*GetDatabaseLanguageContext)(VQzDatabase* inDatabase) = nullptr;
	bool (*HasDatabaseMethod)(VQzDatabase* inDatabase, uint16_t inSlot) = nullptr;
	// Run a method with a block of inCount + 1 cells (cell 0 the result); 0 on success.
	int16_t (*ExecuteDatabaseMethod)(VQzDatabase* inDatabase, VDBLanguageContext* inContext, uint16_t inSlot, int32_t inCount, LanguageValue* ioCells) = nullptr;
	int16_t (*ExecuteMethodByRef)(VDBLanguageContext* inContext, ulmo::IRefCountable* inMethod, int32_t inCount, LanguageValue* ioCells, int32_t inOptions) = nullptr;
};

// The program's hooks; changed only at start-up (or by tests).
LanguageValueHooks& GetLanguageValueHooks();
// Restores every default (tests).
void ResetLanguageValueHooks();

// --- The operations callers use; each goes through the hook or its default.
bool EncodeVariableNameBlock(VDBLanguageContext* inContext, ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, bool inSwap, ulmo::uBYTE* outBuffer, int32_t* outLength);
bool DecodeVariableNameBlock(VDBLanguageContext* inContext, const ulmo::uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, ulmo::uBYTE* outScope, ulmo::uBYTE outPascalName[256]);
bool ContextWritesLocalDates(VDBLanguageContext* inContext);
bool ContextWritesMillisecondTimes(VDBLanguageContext* inContext);
VQzDatabase* GetHostDatabaseForMethods();
VQzPointer* MakeVariablePointerInFrame(ulmo::uBYTE inScope, const ulmo::uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame);
