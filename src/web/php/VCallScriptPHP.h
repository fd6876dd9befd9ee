#pragma once

// One PHP call at a time for one language process: a script path or a function name with its
// JSON arguments becomes one FastCGI request to the bootstrap script "_Qz_Execute_PHP.php",
// sent to a pooled interpreter (or to the user's own in external mode); the answer is
// decoded into a body, response headers, error fields and a function result.

#include "language/context/LanguageServices.h"
#include "platform/base/VString.h"
#include "web/php/VPHPFastCGIHandler.h"

#include <string>
#include <utility>
#include <vector>

class VDBLanguageContext;
class VQzDatabase;
struct CommandCallBlock;

constexpr ulmo::OsType kCOMPONENT_PHP = ulmo::MakeOsType("PHP_");
constexpr ulmo::VError kPHPQuitting = ulmo::MakeVError(kCOMPONENT_PHP, 2);
constexpr ulmo::VError kPHPBadArgument = ulmo::MakeVError(kCOMPONENT_PHP, 2);

class VCallScriptPHP : public VPHPContext {
public:
	using Fields = std::vector<std::pair<std::string, std::string>>; // in the answer's order

	enum EOption : ulmo::sLONG { kOptionText = 1, kOptionRawResult = 2, kOptionTimeout = 3, kOptionRefreshBootstrap = -123 };

	VCallScriptPHP(VQzDatabase* inDatabase, VDBLanguageContext* inContext, ulmo::sLONG inProcessNumber);
	~VCallScriptPHP() override;

	ulmo::VError Run(const ulmo::VString& inScriptPath, const ulmo::VString& inFunctionName, const ulmo::VString* inParameters);
	void SetOption(ulmo::sLONG inOption, const ulmo::VString& inText, ulmo::sLONG inNumber, bool inNextCall);
	// Option 1 as text (before its first ":"), options 2 and 3 as numbers.
	void GetOption(ulmo::sLONG inOption, ulmo::VString& outText, ulmo::sLONG& outNumber);
	void SetNextRawResult(bool inRaw) { fNextRawResult = inRaw; fNextRawResultPending = true; }
	void DropNextRawResult() { fNextRawResultPending = false; }

	const std::string& GetBody() const { return fStdout; }
	const std::string& GetFunctionResult() const { return fFunctionResult; }
	bool HasErrors() const { return fErrorFlag; }
	const Fields& GetHeaders() const { return fHeaders; }
	const Fields& GetErrorFields() const { return fErrorFields; }
	bool IsRunning() const { return fRunning; }
	ulmo::sLONG GetProcessNumber() const { return fProcessNumber; }
	VFastCGI* GetOwnClient() const { return fOwnClient.Get(); }
	void DisconnectOwnClient();

	// The answer's header block, body and errors, as an exchange delivered them.
	void DecodeResult(std::string inStdout, const std::string& inStderr);

private:
	ulmo::VError Execute();
	bool EnsureInterpreters(const PHPCallSite& inSite);
	void ConnectExternalInterpreter(const PHPCallSite& inSite);
	void SetRequestParams(VFastCGI& ioClient);
	PHPCallSite MakeSite() const;
	bool IsRawResult() const { return fNextRawResultPending ? fNextRawResult : fRawResult; }

	ulmo::VRefPtr<VFastCGI> fOwnClient;
	bool fSettingsRead = false;
	bool fExternal = false;
	VQzDatabase* fDatabase;
	VDBLanguageContext* fContext;
	bool fRunning = false;
	std::string fScriptPath;
	std::string fFunctionName;
	std::string fFunctionParams;
	ulmo::sLONG fProcessNumber;
	bool fRawResult = false;
	bool fNextRawResult = false;
	bool fNextRawResultPending = false;
	ulmo::VString fOptionText;
	ulmo::VString fNextOptionText;
	bool fNextOptionTextPending = false;
	ulmo::sLONG fTimeout = VFastCGI::kDefaultTimeout;
	ulmo::sLONG fNextTimeout = VFastCGI::kDefaultTimeout;
	bool fNextTimeoutPending = false;
	bool fErrorFlag = false;
	std::string fStdout;
	std::string fStderr;
	std::string fFunctionResult;
	Fields fHeaders;
	Fields fErrorFields;
};

// The process's call object, made on first use; null without a language context.
VCallScriptPHP* GetProcessPHPCall(CommandCallBlock& ioBlock);
// POSIX path of the program's PHP folder (special folder 46), empty when missing.
ulmo::VString GetPHPFolderPath();
// POSIX path of the bootstrap script, empty when missing; computed again when asked to.
ulmo::VString GetBootstrapScriptPath(bool inRefresh);
// Success: no error, some standard output and nothing on standard error.
bool ProbeInterpreter(VFastCGI& ioClient);
// Stops every interpreter: false when a call was running (and nothing is stopped without
// inForce). The application quits with (true, true).
bool QuitPHPInterpreters(bool inForce, bool inResetOverrides);
// POSIX path of the database's folder of interpreter pid files ("php" in its per-user folder).
ulmo::VString GetPHPPidFolder(VQzDatabase* inDatabase);
// Once until ClearPhpIniPrepared: the folder's php.ini (the shipped one copied there when it
// has none) gets the line that prepends the bootstrap, earlier such settings commented out.
void PreparePhpIni(const ulmo::VString& inResourcesFolder);
// The next php.ini preparation runs again (a database was opened).
void ClearPhpIniPrepared();
// The process numbers of the calls running now.
std::vector<ulmo::sLONG> CollectRunningPHPCalls();
