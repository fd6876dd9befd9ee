#pragma once

// A FastCGI 1.0 client of the responder role: one connection to an application server, one
// request at a time, built in memory as records and written at once; the answer's records are
// walked as they arrive, up to the END_REQUEST of the request's id, and split into standard
// output, standard error and the end statuses. Also the management query for variables.
//
// No lock: one task at a time uses a client. The network exchange runs on a worker thread
// while a cooperative caller's fiber yields. Failures are 'FCGI' codes, pushed on the task's
// error context as well as returned; the client stays usable after one.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr ulmo::OsType kCOMPONENT_FCGI = ulmo::MakeOsType("FCGI");
constexpr ulmo::VError kFastCGIBadVersion = ulmo::MakeVError(kCOMPONENT_FCGI, 2);
constexpr ulmo::VError kFastCGIBadRecordType = ulmo::MakeVError(kCOMPONENT_FCGI, 3);
constexpr ulmo::VError kFastCGINothing = ulmo::MakeVError(kCOMPONENT_FCGI, 4);
constexpr ulmo::VError kFastCGIRequestTooLarge = ulmo::MakeVError(kCOMPONENT_FCGI, 5);
constexpr ulmo::VError kFastCGIBadAnswer = ulmo::MakeVError(kCOMPONENT_FCGI, 6);
constexpr ulmo::VError kFastCGINoConnection = ulmo::MakeVError(kCOMPONENT_FCGI, 100);
constexpr ulmo::VError kFastCGITimeout = ulmo::MakeVError(kCOMPONENT_FCGI, 101);
// The interpreters could not be started, or not on a loopback address.
constexpr ulmo::VError kFastCGINoInterpreter = ulmo::MakeVError(kCOMPONENT_FCGI, 200);

class VFastCGI : public ulmo::IRefCountable {
public:
	using ParamMap = std::map<std::string, std::string>; // UTF-8 names and values

	static constexpr uint16_t kRoleResponder = 1;
	static constexpr ulmo::sLONG kDefaultTimeout = 30000;
	static constexpr size_t kMaxRequestSize = 65535;
	static constexpr int kConnectAttempts = 41;
	static constexpr size_t kMaxPairTextSize = 1024; // of a GET_VALUES_RESULT name or value

	VFastCGI();
	~VFastCGI() override;

	void SetAddress(const std::string& inAddress) { fAddress = inAddress; }
	const std::string& GetAddress() const { return fAddress; }
	// Rewrites "SERVER_PORT" and "REMOTE_PORT" too.
	void SetPort(uint16_t inPort);
	uint16_t GetPort() const { return fPort; }
	// A value <= 0 stores 30000.
	void SetConnectTimeout(ulmo::sLONG inMilliseconds);
	void SetReadTimeout(ulmo::sLONG inMilliseconds);
	ulmo::sLONG GetConnectTimeout() const { return fConnectTimeout; }
	ulmo::sLONG GetReadTimeout() const { return fReadTimeout; }

	// The parameters every request carries; an empty name is ignored.
	void SetParam(const std::string& inName, const std::string& inValue);
	void RemoveParam(const std::string& inName);
	const ParamMap& GetParams() const { return fDefaultParams; }

	void BeginRequest(uint16_t inRequestID, uint16_t inRole);
	// Over the default parameters of the same name, for this request only.
	void SetExtraParam(const std::string& inName, const std::string& inValue);
	void AddExtraParams(const ParamMap& inParams);
	void SetStdinData(const void* inBytes, size_t inLength);
	void AppendStdinData(const void* inBytes, size_t inLength);
	void AppendData(const void* inBytes, size_t inLength);

	// 0 on success. The outputs get what was received, even after a failure part-way.
	ulmo::VError SendRequest(std::string* outStdout, std::string* outStderr, ulmo::sLONG* outAppStatus, uint8_t* outProtocolStatus);
	// Asks the server for the values of the named variables; nothing is sent for no name.
	ulmo::VError GetValues(const std::vector<std::string>& inNames, std::vector<std::string>& outNames, std::vector<std::string>& outValues);

	// The next request connects again.
	void Disconnect();
	// Drops the request's state; the outputs and statuses too unless inKeep.
	void Reset(bool inKeep);

private:
	struct AnswerWalk;

	void BuildRequest();
	void AppendPairsRecord(uint8_t inType, const ParamMap& inPairs);
	ulmo::VError Exchange(bool inManagement, std::vector<ulmo::VError>& outErrors);
	ulmo::VError Receive(AnswerWalk& ioWalk, std::vector<ulmo::VError>& outErrors, bool& outClosedAtOnce);
	ulmo::VError PushContextError(ulmo::VError inError, const char* inContext, const std::vector<ulmo::VError>& inErrors);

	std::string fAddress;
	uint16_t fPort = 0;
	ulmo::sLONG fConnectTimeout = kDefaultTimeout;
	ulmo::sLONG fReadTimeout = kDefaultTimeout;
	ParamMap fDefaultParams;
	uint16_t fRole = 0;
	uint16_t fRequestID = 0;
	ParamMap fExtraParams;
	std::unique_ptr<ulmo::VTCPClientEndPoint> fEndPoint;
	std::string fRequest;
	std::string fStdin;
	std::string fData;
	std::string fStdout;
	std::string fStderr;
	std::string fReceived;
	ulmo::sLONG fAppStatus = 0;
	uint8_t fProtocolStatus = 0;
};
