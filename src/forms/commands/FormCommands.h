#pragma once

// What the form commands share: the form a command names after its optional leading table.

#include "language/registry/CommandCallBlock.h"

class VCurrentForm;

// The optional leading table at parameter N (GetTableParam: the default table when none is
// given) and the form the next parameter designates: a form description object, or a name
// found among the table's forms, the project's forms or the form description files of the
// project, in that order. A form of the project or of a file, or one described by an object,
// belongs to the table only when the table was given. ioForm designates the form found and
// the table given, else the form's own table (none for a project form); when nothing is found
// it designates nothing and error 81 is raised. Answers the number of the parameter after the
// form.
int32_t GetFormParam(CommandCallBlock& ioBlock, int32_t inNumber, VCurrentForm& ioForm);
// GetFormParam without the error: ioForm designates nothing when nothing is found.
int32_t FindFormParam(CommandCallBlock& ioBlock, int32_t inNumber, VCurrentForm& ioForm);
// GetFormParam at parameter 1.
int32_t GetLeadingFormParam(CommandCallBlock& ioBlock, VCurrentForm& ioForm);
