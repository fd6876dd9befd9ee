#pragma once

// The XML objects of a process, kept on its language context: the output settings (made with
// the defaults on first use, dropped at a job's end) and the manager of the documents it opened
// (a preemptive process's own, else the one its database's outermost root shares).

class VDBLanguageContext;
class VDBLanguageRoot;
class VXMLMgr;
class VXMLSettings;

VXMLSettings* GetXMLSettings(VDBLanguageContext& inContext);
VXMLMgr* GetXMLManager(VDBLanguageContext& inContext);
VXMLMgr* GetXMLManager(VDBLanguageRoot& inRoot);
