#pragma once

// The open sequence of an application: the full start-up that opens an application for its
// users (structure, managers, data file, language, menus, components, services, in one fixed
// order) and the reduced open of the maintenance tools, which stops after the structure-level
// managers and logs the step that failed instead of showing it.

#include "database/opening/VMaintenanceTools.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <vector>

class VDatabaseStartupParameters;
class VQzDatabase_application_impl;

namespace ulmo {
class VValueBag;
}

// The open status of the running open (reset to 0 as the application starts): one of
// EOpenStatus, or 10 for a failure its caller reports.
ulmo::sWORD GetOpenStatus();
void SetOpenStatus(ulmo::sWORD inStatus);
constexpr ulmo::sWORD kOpenStatusReportedByCaller = 10;

// The height of the title band form printing draws above a form: 50 when the structure asks
// for one, else 0. Process-wide, set by each open.
ulmo::sLONG GetPrintTitleBandHeight();

// Whether the running open reached the start of the application (its language, menus and
// components).
bool IsApplicationStarted();

// The full start-up: the host application database, open, or null. A failure nothing else
// reported is error -10509 ("database_name"); with inReportErrors the errors pending in the
// task are shown before it returns, in both cases. The database is the process's host while
// it is open; the caller owns it (deleting it closes it).
VQzDatabase_application_impl* OpenApplicationDatabase(VDatabaseStartupParameters* inParameters, bool inConversion, bool inReportErrors);

// The full start-up of a structure the engine reads as one (else null, nothing opened), with
// errors reported; a local application then records, under the settings' design lock, the
// structure setting "generate_applications_for_read_only_deployment" ("com.qz/deployment/
// options") as true and stores its settings.
VQzDatabase_application_impl* OpenApplicationDatabaseWithDeploymentSetting(VDatabaseStartupParameters* inParameters);

// The reduced open: never shows its own failures (errors are kept in a silent context), logs
// the step that failed and answers null. The caller owns the database.
VQzDatabase_application_impl* OpenApplicationDatabaseForMaintenance(VDatabaseStartupParameters* inParameters, VMaintenanceLog& ioLog);

// The full sequence on a constructed database; false after the final report.
bool StartUp(VQzDatabase_application_impl& ioDatabase);
// The reduced sequence; false after logging the failing step.
bool OpenForMaintenance(VQzDatabase_application_impl& ioDatabase, VMaintenanceLog& ioLog);

// The client/server access rules of the settings ("com.qz/server/ip_config/allow_deny_table",
// elements "allow_deny" with "address" and "allow"), each "+" or "-" and the address. One
// element "*" that allows is no restriction (empty). An address longer than 63 bytes is
// refused whole (outRefused counts it): cut, it would match more than it names.
std::vector<std::string> ApplyAllowDenyTable(const ulmo::VValueBag* inSettings, ulmo::sLONG* outRefused = nullptr);
