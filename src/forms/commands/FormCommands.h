#pragma once

// What the form commands share: the form a command names after its optional leading table.

#include "language/registry/CommandCallBlock.h"

struct VFormInfo;
class VDBQzTableProxy;

// The optional table (parameter 1 when it is a table reference, else the call's default
// table) and the form named by the next parameter: a name (a table's form, a project form,
// or a form described in a file under that path) or a form description object. False with
// error 81 raised when no form results; *outNext is the parameter after the form.
bool GetParamFormReference(CommandCallBlock& ioBlock, VDBQzTableProxy*& outTable, VFormInfo& outForm, int32_t* outNext);
