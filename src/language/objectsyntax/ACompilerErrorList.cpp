/*
 * Appends compiler messages in the order they come and raises an error or a warning flag that
 * nothing here lowers again.
 */
#include "language/objectsyntax/ACompilerErrorList.h"

void ACompilerErrorList::AddError(const ACompilerError& inError)
{
	fErrors.push_back(inError);
	if (inError.IsError())
		fHasErrors = true;
	else
		fHasWarnings = true;
}

void ACompilerErrorList::AddError(const ulmo::VString& inMethod, int32_t inLine, const ulmo::VString& inMessage)
{
	AddError(ACompilerError(inMethod, inLine, fContext ? *fContext : ulmo::VString(), inMessage, true));
}
