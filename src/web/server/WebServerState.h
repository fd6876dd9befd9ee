#pragma once

// The small functions through which the rest of the program asks the web server about its
// state and gives it what it needs besides its settings: the server banner and information,
// the web services switch and names, the page cache's figures and the web process counts.

#include "platform/base/VString.h"
#include "platform/link/VSignal.h"

#include <string>

namespace ulmo {
class VValueBag;
}

// The web folder and home page of the settings (LoadRootAndHomePage, inDatabaseFolder the base
// of a relative folder), then given to the running server's
// project when there is one.
ulmo::VError ApplyRootAndHomePage(const ulmo::VValueBag* inSettings, const ulmo::VString& inDatabaseFolder);
// Gives the settings' web folder and home page to the running server's project, if any.
void GiveRootAndHomePageToProject();

// Set while the web authentication database method runs for a method called by URL.
void SetAuthenticationRunningFlag(ulmo::sLONG inFlag);
ulmo::sLONG GetAuthenticationRunningFlag();

// The program's version as one number: major << 8 | minor << 4 | patch (QZ_VERSION).
ulmo::sLONG GetProgramVersionNumber();
// "Server: Qz/X.Y.Z" (hexadecimal fields of the version number); without "Server: " when bare.
void GetServerBanner(ulmo::VString& outText, bool inBare);
// Gives the HTTP server component the name "Qz" and the version, once per process.
void SetHTTPServerInformation();

// The web services server's settings of the family in force ("webservices/server":
// "allow_requests", "name", "name_space"; "webservices/client": "wizard_method_prefix").
// Nothing without a host database or settings.
void LoadWebServicesSettings(const ulmo::VValueBag* inSettings);
void SetWebServiceRequestsAllowed(bool inAllowed);
bool AreWebServiceRequestsAllowed();
ulmo::VString GetWebServiceName();
ulmo::VString GetWebServiceNamespace();
ulmo::VString GetWebServiceWizardMethodPrefix();

// The page cache: the bytes it keeps and its number of pages (0 without one).
ulmo::sLONG GetWebCacheSize();
ulmo::sLONG GetWebCacheEntryCount();
// The share of the cache's largest size its pages take, in percent (0 without a cache).
ulmo::sLONG GetWebCachePercent();

// Triggered when the log format changes (by command or by a load of the database's settings):
// the monitor reads its log figures again.
ulmo::VSignalT_0& GetWebSettingsChangedSignal();

// "http://127.0.0.1:PORT/", without the port for 80.
std::string MakeLocalWebServerURL(ulmo::sLONG inPort);
// Opens the local web server's root page in the desktop's browser; nothing without a project.
void OpenLocalWebServerURL();

// The web processes alive (in use or pooled).
ulmo::sLONG CountWebProcesses();
// The current count into outCurrent and the highest seen into outMaximum; answers the current
// count. Both null: 0 and nothing changes.
ulmo::sLONG GetWebProcessCounts(ulmo::sLONG* outCurrent, ulmo::sLONG* outMaximum);
