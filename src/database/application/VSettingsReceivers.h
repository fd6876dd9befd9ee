#pragma once

// Where ApplyDatabaseSettings sends what the settings say, for the areas that read them and
// are not built yet: design tools, formula editor, client/server connections, security
// manager, SQL server publication, progress windows, engine cache flushing and the web and
// web-service servers. Each area gets a small interface; until the area exists a stand-in
// keeps what it was given, so that the area reads it when it lands. The set in use is
// installed process-wide; by default it is the stand-ins.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"

#include <mutex>
#include <string>
#include <vector>

// The design-object tools' copy of the database settings.
class IDesignToolsSettings {
public:
	virtual ~IDesignToolsSettings() = default;
	virtual void SetDesignToolsSettings(const ulmo::VValueBag* inSettings) = 0;
};

// The formula editor's options ("disable_formula_editor_filtering",
// "formula_editor_with_full_lists"), read from the settings.
class IFormulaEditorOptions {
public:
	virtual ~IFormulaEditorOptions() = default;
	virtual void ReadFormulaEditorOptions(const ulmo::VValueBag* inSettings) = 0;
};

// The client/server connection layer.
class IClientConnections {
public:
	virtual ~IClientConnections() = default;
	virtual void SetClientConnectionTimeout(ulmo::sLONG inSeconds) = 0;
	// "+" (allow) or "-" (deny) and an address, in order; empty: no restriction.
	virtual void SetAllowDenyTable(const std::vector<std::string>& inRules) = 0;
};

// The users-and-groups manager's settings ("design_acces", "default_user").
class ISecuritySettings {
public:
	virtual ~ISecuritySettings() = default;
	virtual void ReadSecuritySettings(const ulmo::VValueBag* inSettings) = 0;
};

// The SQL server's publication ("com.qz/sql/publication": "launch_at_startup",
// "port_number", "ip_address").
class ISqlPublication {
public:
	virtual ~ISqlPublication() = default;
	virtual void PrepareSqlEngine(const ulmo::VValueBag* inSettings) = 0;
};

// The progress indicator's interface: whether its window is drawn at once.
class IProgressInterface {
public:
	virtual ~IProgressInterface() = default;
	virtual void SetFlushWindow(bool inOn) = 0;
};

// How long the engine keeps changes in its cache before writing them.
class IEngineCacheFlush {
public:
	virtual ~IEngineCacheFlush() = default;
	virtual void SetCacheFlushDelay(ulmo::sLONG inMilliseconds) = 0;
};

// The web server's and the web-service server's settings.
class IWebSettings {
public:
	virtual ~IWebSettings() = default;
	virtual void ApplyWebSettings(const ulmo::VValueBag* inSettings) = 0;
	virtual void ReadSoapSettings(const ulmo::VValueBag* inSettings) = 0;
};

// What the stand-ins were given last; a bag is a copy taken when it was given.
struct VSettingsReceived {
	ulmo::VRefPtr<ulmo::VValueBag> fDesignTools;
	ulmo::VRefPtr<ulmo::VValueBag> fFormulaEditor;
	ulmo::sLONG fClientTimeout = -1; // seconds; -1 never set
	std::vector<std::string> fAllowDeny;
	bool fAllowDenySet = false;
	ulmo::VRefPtr<ulmo::VValueBag> fSecurity;
	ulmo::VRefPtr<ulmo::VValueBag> fSqlPublication;
	bool fFlushWindow = true;
	bool fFlushWindowSet = false;
	ulmo::sLONG fCacheFlushDelay = -1; // ms; -1 never set
	ulmo::VRefPtr<ulmo::VValueBag> fWeb;
	ulmo::VRefPtr<ulmo::VValueBag> fSoap;
	ulmo::sLONG fApplyCount = 0; // settings applications seen (design tools first)
};

class VSettingsReceiversStandIn : public IDesignToolsSettings, public IFormulaEditorOptions, public IClientConnections, public ISecuritySettings, public ISqlPublication, public IProgressInterface, public IEngineCacheFlush, public IWebSettings {
public:
	void SetDesignToolsSettings(const ulmo::VValueBag* inSettings) override;
	void ReadFormulaEditorOptions(const ulmo::VValueBag* inSettings) override;
	void SetClientConnectionTimeout(ulmo::sLONG inSeconds) override;
	void SetAllowDenyTable(const std::vector<std::string>& inRules) override;
	void ReadSecuritySettings(const ulmo::VValueBag* inSettings) override;
	void PrepareSqlEngine(const ulmo::VValueBag* inSettings) override;
	void SetFlushWindow(bool inOn) override;
	void SetCacheFlushDelay(ulmo::sLONG inMilliseconds) override;
	void ApplyWebSettings(const ulmo::VValueBag* inSettings) override;
	void ReadSoapSettings(const ulmo::VValueBag* inSettings) override;

	// A copy of what was received.
	VSettingsReceived GetReceived() const;
	void Reset();

private:
	mutable std::mutex fMutex;
	VSettingsReceived fReceived;
};

// The receivers in use. A null one means the area is absent (no security manager, no
// progress indicator): its step is skipped.
struct VSettingsReceivers {
	IDesignToolsSettings* fDesignTools = nullptr;
	IFormulaEditorOptions* fFormulaEditor = nullptr;
	IClientConnections* fConnections = nullptr;
	ISecuritySettings* fSecurity = nullptr;
	ISqlPublication* fSqlPublication = nullptr;
	IProgressInterface* fProgress = nullptr;
	IEngineCacheFlush* fCacheFlush = nullptr;
	IWebSettings* fWeb = nullptr;
};

// The process-wide stand-ins, installed for every area until one installs its own.
VSettingsReceiversStandIn& GetSettingsReceiversStandIn();
VSettingsReceivers GetSettingsReceivers();
// Installs a set (an area that lands replaces its member); the stand-ins again when reset.
void InstallSettingsReceivers(const VSettingsReceivers& inReceivers);
void ResetSettingsReceivers();

// "flush_buffer_delay" text in milliseconds: "N" minutes, or "Ns" seconds; -1 when the text
// is empty or not of either form.
ulmo::sLONG ParseCacheFlushDelay(const ulmo::VString& inText);
