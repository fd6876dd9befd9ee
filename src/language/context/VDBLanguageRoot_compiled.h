#pragma once

// The compiled root as the rest of the language sees it. Compiled code is not loaded yet:
// NewCompiledRoot refuses every database, so a database that must run compiled does not open.

#include "language/context/VDBLanguageRoot.h"

class VDBLanguageRoot_compiled : public VDBLanguageRoot {
public:
	using VDBLanguageRoot::VDBLanguageRoot;
	// Whether the routine may run in a preemptive process.
	virtual bool IsRoutinePreemptiveCapable(int32_t inRoutine) const = 0;
};

// The compiled root of a database (one reference), or null with a "qzcm" error pushed on
// the task's error stack.
VDBLanguageRoot* NewCompiledRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot);
// The interpreted root of a database (one reference), or null. Defined with the
// interpreted root.
VDBLanguageRoot* NewInterpretedRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot);
