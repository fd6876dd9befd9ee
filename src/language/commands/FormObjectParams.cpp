/*
 * Reads a star and a name, a field reference or a variable into one VFormObjectRef, whose flag is
 * true for the two reference forms. outNext is set before a reference is read, so it holds even
 * when null is returned.
 */
#include "language/commands/FormObjectParams.h"

#include "database/access/StructureAccess.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/TableCommandParams.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/ParameterGetters.h"

using namespace ulmo;

VFormObjectRef* GetParamFormObjectRef(CommandCallBlock& ioBlock, int32_t& outNext)
{
	if (IsParamStar(ioBlock, 1)) {
		outNext = 3;
		VString name;
		(void)GetParamString(ioBlock, 2, name);
		return new VFormObjectRef(name, false);
	}
	outNext = 2;
	if (IsParamFieldRef(ioBlock, 1)) {
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		if (!GetParamFieldReference(ioBlock, 1, &table, &field, true))
			return nullptr;
		// The designation text is "[table]field", as in "[People]Name".
		VString tableName, fieldName, designation("[");
		GetTableName(table, tableName);
		GetFieldName(table, field, fieldName);
		designation.AppendString(tableName);
		designation.AppendString(VString("]"));
		designation.AppendString(fieldName);
		return new VFormObjectRef(designation, true);
	}
	VariableDescriptor variable;
	if (!GetParamVariableDescriptor(ioBlock, 1, variable, true))
		return nullptr;
	// fName is length-prefixed: byte 0 is the length and the text starts at byte 1.
	VString name;
	(void)name.FromBlock(variable.fName + 1, variable.fName[0], VTC_MacOSAnsi);
	return new VFormObjectRef(name, true);
}
