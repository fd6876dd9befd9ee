#pragma once

// The variables a process's running code reaches, as the debug log asks for them to keep
// their secret values out of its records: a language context kind that holds variables
// answers it.

#include "platform/base/VString.h"

struct LanguageValue;

class IReachableVariables {
public:
	using Visitor = void (*)(void* inData, const ulmo::VString& inName, const LanguageValue& inValue);
	// Hands inVisit each variable's name and value: the locals of every running method,
	// newest first, then the process and interprocess ones.
	virtual void VisitReachableVariables(Visitor inVisit, void* inData) = 0;

protected:
	~IReachableVariables() = default;
};
