#pragma once

// The output form a process loaded with the star of table_output_form_set: its table, form
// number (a form described by a file has the designation its table context keeps) and name,
// one record per process, kept by the resource layer so that what names resources by the
// process's output form can ask for it.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

struct ProcessOutputForm {
	ulmo::sWORD fTable = 0;
	ulmo::sLONG fFormID = 0;
	ulmo::VString fName;
};

// Replaces the process's record.
void SetProcessOutputForm(ulmo::sLONG inProcess, const ProcessOutputForm& inForm);
// False when the process loaded none.
bool GetProcessOutputForm(ulmo::sLONG inProcess, ProcessOutputForm& outForm);
// The process has ended: its record goes (a later process of that number starts with none).
void ForgetProcessOutputForm(ulmo::sLONG inProcess);
// The name of the process's output form; empty when none.
ulmo::VString GetProcessOutputFormName(ulmo::sLONG inProcess);
