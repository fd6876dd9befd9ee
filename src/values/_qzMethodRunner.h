#pragma once

// Runs one language method from native code with a parameter list: a project method found
// by name in the host database or one of its components, or a database method by slot.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <memory>

class VLanguageParameterList;

class _qzMethodRunner {
public:
	_qzMethodRunner() = default;
	// An empty name means the host database.
	explicit _qzMethodRunner(const ulmo::VString& inComponentName);
	virtual ~_qzMethodRunner() = default;
	_qzMethodRunner(const _qzMethodRunner&) = delete;
	_qzMethodRunner& operator=(const _qzMethodRunner&) = delete;

	void SetComponentName(const ulmo::VString& inName);
	// Looks the method up: the host first, then the named component, or without one every
	// component in order (remembering the one that has it). True when a method is set.
	bool SetMethodName(const ulmo::VString& inName);
	// Database method slots 1 to 16; true when the host's slot holds a method.
	bool SetDatabaseMethod(uint16_t inSlot);
	// Cell 0 receives the result, cells 1 to count - 1 are the parameters; true when the
	// run reported no error.
	bool Run(VLanguageParameterList& ioParameters);

	const ulmo::VString& GetMethodName() const { return fName; }
	// Null for the host database.
	const ulmo::VString* GetComponentName() const { return fComponent.get(); }
	bool HasMethod() const { return fMethod.Get() != nullptr; }
	// The project method found by name (not retained); null for a database method.
	ulmo::IRefCountable* GetMethod() const { return fDatabaseMethod == 0 ? fMethod.Get() : nullptr; }

private:
	ulmo::VRefPtr<ulmo::IRefCountable> fMethod;
	uint16_t fDatabaseMethod = 0;
	ulmo::VString fName;
	std::unique_ptr<ulmo::VString> fComponent;
};
