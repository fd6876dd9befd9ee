#pragma once

// What the objects of a form declare of their variables, one call a variable, in the form's
// order: the editor's variable list and the checks of a form's variables take them.

#include <cstdint>

class VariableVisitor {
public:
	virtual ~VariableVisitor() = default;
	// The object's index in the walk; its kind (0 a field or no variable, 1 a process
	// variable, 2 an interprocess one); the name, a Pascal string (a length byte, at most 255
	// bytes: UTF-8, a field's "[Table]Field" in the Mac character set); a field's table and
	// field numbers (else 0); the value category; the object's method; the object's name (a
	// Pascal string of UTF-8); the icon code of the variable list.
	virtual void DeclareVariable(int32_t inIndex, int32_t inKind, const uint8_t* inName, int32_t inTable, int32_t inField, int32_t inCategory, int32_t inMethod, const uint8_t* inObjectName,
		int32_t inIconCode) = 0;
};
