#include "web/php/VFastCGI.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "web/server/WebServerState.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ifaddrs.h>
#include <netinet/in.h>

using namespace ulmo;

namespace {

constexpr uint8_t kVersion = 1;
constexpr uint8_t kBeginRequest = 1;
constexpr uint8_t kEndRequest = 3;
constexpr uint8_t kParams = 4;
constexpr uint8_t kStdin = 5;
constexpr uint8_t kStdout = 6;
constexpr uint8_t kStderr = 7;
constexpr uint8_t kData = 8;
constexpr uint8_t kGetValues = 9;
constexpr uint8_t kGetValuesResult = 10;
constexpr size_t kHeaderSize = 8;
constexpr size_t kChunkSize = 8192;
constexpr uint8_t kKeepConnection = 1;

using Clock = std::chrono::steady_clock;

void AppendHeader(std::string& ioBytes, uint8_t inType, uint16_t inRequestID, size_t inLength)
{
	const char header[kHeaderSize] = { char(kVersion), char(inType), char(inRequestID >> 8), char(inRequestID & 0xFF), char((inLength >> 8) & 0xFF), char(inLength & 0xFF), 0, 0 };
	ioBytes.append(header, kHeaderSize);
}

void AppendRecord(std::string& ioBytes, uint8_t inType, uint16_t inRequestID, const std::string& inContent)
{
	AppendHeader(ioBytes, inType, inRequestID, inContent.size());
	ioBytes += inContent;
}

void AppendLength(std::string& ioBytes, size_t inLength)
{
	if (inLength < 128) {
		ioBytes += char(inLength);
		return;
	}
	const char bytes[4] = { char(((inLength >> 24) & 0x7F) | 0x80), char((inLength >> 16) & 0xFF), char((inLength >> 8) & 0xFF), char(inLength & 0xFF) };
	ioBytes.append(bytes, 4);
}

uint16_t Word(const std::string& inBytes, size_t inAt) { return uint16_t((uint8_t(inBytes[inAt]) << 8) | uint8_t(inBytes[inAt + 1])); }

// A pair's length at ioAt, not beyond inEnd; false when it runs past.
bool ReadLength(const std::string& inBytes, size_t& ioAt, size_t inEnd, size_t& outLength)
{
	if (ioAt >= inEnd)
		return false;
	uint8_t first = uint8_t(inBytes[ioAt]);
	if (first < 128) {
		outLength = first;
		ioAt += 1;
		return true;
	}
	if (ioAt + 4 > inEnd)
		return false;
	outLength = (size_t(first & 0x7F) << 24) | (size_t(uint8_t(inBytes[ioAt + 1])) << 16) | (size_t(uint8_t(inBytes[ioAt + 2])) << 8) | uint8_t(inBytes[ioAt + 3]);
	ioAt += 4;
	return true;
}

std::string FirstHostAddress()
{
	std::string found;
	ifaddrs* list = nullptr;
	if (getifaddrs(&list) == 0) {
		for (ifaddrs* item = list; item && found.empty(); item = item->ifa_next) {
			if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
				continue;
			char text[INET_ADDRSTRLEN] = {};
			if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr, text, sizeof(text)) && std::string(text) != "127.0.0.1")
				found = text;
		}
		freeifaddrs(list);
	}
	return found.empty() ? std::string("127.0.0.1") : found;
}

} // namespace

// What one exchange reads: the records of the answer, walked as they arrive.
struct VFastCGI::AnswerWalk {
	uint16_t fRequestID = 0;
	bool fManagement = false;
	std::string& fReceived;
	std::string& fStdout;
	std::string& fStderr;
	ParamMap& fPairs;
	sLONG fAppStatus = 0;
	uint8_t fProtocolStatus = 0;
	size_t fWalked = 0;
	bool fDone = false;

	// Walks the whole records received so far: 0 while the answer goes on (fDone once its end
	// came), else the fault.
	VError Walk()
	{
		while (!fDone && fReceived.size() - fWalked >= kHeaderSize) {
			size_t at = fWalked;
			if (uint8_t(fReceived[at]) != kVersion)
				return kFastCGIBadVersion;
			uint8_t type = uint8_t(fReceived[at + 1]);
			if (type != kEndRequest && type != kStdout && type != kStderr && type != kGetValuesResult)
				return kFastCGIBadRecordType;
			uint16_t id = Word(fReceived, at + 2);
			size_t length = Word(fReceived, at + 4);
			size_t padding = uint8_t(fReceived[at + 6]);
			if (fReceived.size() - at - kHeaderSize < length + padding)
				return 0; // the rest of the record is still to come
			size_t content = at + kHeaderSize;
			fWalked = content + length + padding;
			// Records of an earlier request on the same connection are not this answer's.
			bool ours = id == (fManagement ? 0 : fRequestID);
			if (!ours)
				continue;
			if (type == kStdout)
				fStdout.append(fReceived, content, length);
			else if (type == kStderr)
				fStderr.append(fReceived, content, length);
			else if (type == kEndRequest) {
				if (length < 8)
					return kFastCGIBadAnswer;
				fAppStatus = sLONG((uint32_t(uint8_t(fReceived[content])) << 24) | (uint32_t(uint8_t(fReceived[content + 1])) << 16) | (uint32_t(uint8_t(fReceived[content + 2])) << 8) | uint8_t(fReceived[content + 3]));
				fProtocolStatus = uint8_t(fReceived[content + 4]);
				fDone = !fManagement;
			} else if (fManagement) {
				VError err = ReadPairs(content, content + length);
				if (err != 0)
					return err;
				fDone = true;
			}
		}
		return 0;
	}

	VError ReadPairs(size_t inAt, size_t inEnd)
	{
		while (inAt < inEnd) {
			size_t nameLength = 0, valueLength = 0;
			if (!ReadLength(fReceived, inAt, inEnd, nameLength) || !ReadLength(fReceived, inAt, inEnd, valueLength))
				return kFastCGIBadAnswer;
			if (nameLength == 0 || nameLength > kMaxPairTextSize || valueLength > kMaxPairTextSize || inEnd - inAt < nameLength + valueLength)
				return kFastCGIBadAnswer;
			fPairs[fReceived.substr(inAt, nameLength)] = fReceived.substr(inAt + nameLength, valueLength);
			inAt += nameLength + valueLength;
		}
		return 0;
	}
};

VFastCGI::VFastCGI()
{
	VString banner;
	GetServerBanner(banner, true);
	std::string host = FirstHostAddress();
	fDefaultParams = {
		{ "SERVER_SOFTWARE", banner.ToUTF8() },
		{ "SERVER_PROTOCOL", "HTTP/1.1" },
		{ "GATEWAY_INTERFACE", "CGI/1.1" },
		{ "SERVER_NAME", "localhost" },
		{ "SERVER_ADDR", host },
		{ "REMOTE_ADDR", host },
		{ "REMOTE_HOST", host },
		{ "SERVER_PORT", "0" },
		{ "REMOTE_PORT", "0" },
		{ "SERVER_PORT_SECURE", "0" },
		{ "HTTP_ACCEPT", "*/*" },
		{ "HTTP_HOST", "localhost" },
		{ "HTTPS", "off" },
		{ "REQUEST_METHOD", "GET" },
		{ "CONTENT_LENGTH", "0" },
	};
}

VFastCGI::~VFastCGI() = default;

void VFastCGI::SetPort(uint16_t inPort)
{
	fPort = inPort;
	fDefaultParams["SERVER_PORT"] = std::to_string(inPort);
	fDefaultParams["REMOTE_PORT"] = std::to_string(inPort);
}

void VFastCGI::SetConnectTimeout(sLONG inMilliseconds) { fConnectTimeout = inMilliseconds > 0 ? inMilliseconds : kDefaultTimeout; }

void VFastCGI::SetReadTimeout(sLONG inMilliseconds) { fReadTimeout = inMilliseconds > 0 ? inMilliseconds : kDefaultTimeout; }

void VFastCGI::SetParam(const std::string& inName, const std::string& inValue)
{
	if (!inName.empty())
		fDefaultParams[inName] = inValue;
}

void VFastCGI::RemoveParam(const std::string& inName) { fDefaultParams.erase(inName); }

void VFastCGI::BeginRequest(uint16_t inRequestID, uint16_t inRole)
{
	Reset(false);
	fRole = inRole;
	fRequestID = inRequestID;
}

void VFastCGI::SetExtraParam(const std::string& inName, const std::string& inValue)
{
	if (!inName.empty())
		fExtraParams[inName] = inValue;
}

void VFastCGI::AddExtraParams(const ParamMap& inParams)
{
	for (const auto& [name, value] : inParams)
		SetExtraParam(name, value);
}

void VFastCGI::SetStdinData(const void* inBytes, size_t inLength)
{
	fStdin.clear();
	AppendStdinData(inBytes, inLength);
}

void VFastCGI::AppendStdinData(const void* inBytes, size_t inLength)
{
	if (inBytes && inLength > 0)
		fStdin.append(static_cast<const char*>(inBytes), inLength);
}

void VFastCGI::AppendData(const void* inBytes, size_t inLength)
{
	if (inBytes && inLength > 0)
		fData.append(static_cast<const char*>(inBytes), inLength);
}

void VFastCGI::Disconnect() { fEndPoint.reset(); }

void VFastCGI::Reset(bool inKeep)
{
	fRole = 0;
	fRequestID = 0;
	fExtraParams.clear();
	fRequest.clear();
	fStdin.clear();
	fData.clear();
	fReceived.clear();
	if (!inKeep) {
		fStdout.clear();
		fStderr.clear();
		fAppStatus = 0;
		fProtocolStatus = 0;
	}
}

// One record holds every pair; its length is written once the pairs are in. Pairs longer than
// a record can hold make the request larger than the send accepts.
void VFastCGI::AppendPairsRecord(uint8_t inType, const ParamMap& inPairs)
{
	size_t headerAt = fRequest.size();
	AppendHeader(fRequest, inType, inType == kGetValues ? 0 : fRequestID, 0);
	for (const auto& [name, value] : inPairs) {
		AppendLength(fRequest, name.size());
		AppendLength(fRequest, value.size());
		fRequest += name;
		fRequest += value;
	}
	size_t length = fRequest.size() - headerAt - kHeaderSize;
	fRequest[headerAt + 4] = char((length >> 8) & 0xFF);
	fRequest[headerAt + 5] = char(length & 0xFF);
}

void VFastCGI::BuildRequest()
{
	fRequest.clear();
	const char begin[8] = { char(fRole >> 8), char(fRole & 0xFF), char(kKeepConnection), 0, 0, 0, 0, 0 };
	AppendRecord(fRequest, kBeginRequest, fRequestID, std::string(begin, 8));
	ParamMap pairs = fExtraParams;
	pairs.insert(fDefaultParams.begin(), fDefaultParams.end()); // the extra ones stay over them
	AppendPairsRecord(kParams, pairs);
	if (!fStdin.empty())
		AppendRecord(fRequest, kStdin, fRequestID, fStdin);
	AppendRecord(fRequest, kStdin, fRequestID, std::string());
	if (!fData.empty()) {
		AppendRecord(fRequest, kData, fRequestID, fData);
		AppendRecord(fRequest, kData, fRequestID, std::string());
	}
}

// Runs off the caller's task: nothing here touches the task's error context; the errors met
// are listed for the caller to push.
VError VFastCGI::Exchange(bool inManagement, std::vector<VError>& outErrors)
{
	auto fail = [&](VError inError) {
		outErrors.push_back(inError);
		return inError;
	};
	auto connect = [&]() -> VError {
		int err = 0;
		for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
			auto endPoint = std::make_unique<VTCPClientEndPoint>();
			err = endPoint->Connect(fAddress, fPort, fConnectTimeout);
			if (err == 0) {
				fEndPoint = std::move(endPoint);
				return 0;
			}
		}
		fEndPoint.reset();
		fail(MakePosixError(err));
		return fail(kFastCGINoConnection);
	};
	// A kept connection may have been closed by the server since the last answer (an
	// interpreter's process that ended): that shows as a failed write, or as a close before
	// any byte of the answer, and the request goes once more on a new connection.
	bool reused = fEndPoint != nullptr;
	if (!fEndPoint) {
		VError err = connect();
		if (err != 0)
			return err;
	}
	if (fRequest.empty())
		return fail(kFastCGINothing);
	if (fRequest.size() > kMaxRequestSize)
		return fail(kFastCGIRequestTooLarge);
	auto write = [&]() -> VError {
		int written = fEndPoint->WriteAll(fRequest.data(), fRequest.size(), fReadTimeout);
		if (written == 0)
			return 0;
		fEndPoint.reset();
		VError err = connect();
		if (err != 0)
			return err;
		reused = false;
		written = fEndPoint->WriteAll(fRequest.data(), fRequest.size(), fReadTimeout);
		if (written == 0)
			return 0;
		fEndPoint.reset();
		fail(MakePosixError(written));
		fail(kFastCGIBadAnswer);
		return MakePosixError(written);
	};

	AnswerWalk exchange{ fRequestID, inManagement, fReceived, fStdout, fStderr, fExtraParams };
	VError err = write();
	bool closedAtOnce = false;
	if (err == 0)
		err = Receive(exchange, outErrors, closedAtOnce);
	if (err != 0 && closedAtOnce && reused) {
		outErrors.clear();
		reused = false;
		err = connect();
		if (err == 0)
			err = write();
		if (err == 0)
			err = Receive(exchange, outErrors, closedAtOnce);
	}
	fAppStatus = exchange.fAppStatus;
	fProtocolStatus = exchange.fProtocolStatus;
	return err;
}

// Reads the answer's records until its end; outClosedAtOnce: the server closed the connection
// before sending any byte of it.
VError VFastCGI::Receive(AnswerWalk& ioWalk, std::vector<VError>& outErrors, bool& outClosedAtOnce)
{
	auto fail = [&](VError inError) {
		outErrors.push_back(inError);
		return inError;
	};
	fReceived.clear();
	fStdout.clear();
	fStderr.clear();
	if (ioWalk.fManagement)
		fExtraParams.clear();
	ioWalk.fWalked = 0;
	outClosedAtOnce = false;
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(fReadTimeout);
	char chunk[kChunkSize];
	VError err = 0;
	while (err == 0 && !ioWalk.fDone) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		if (left <= 0) {
			fail(kFastCGITimeout);
			fail(kFastCGIBadAnswer);
			err = kFastCGITimeout;
			break;
		}
		long count = fEndPoint->ReadSome(chunk, sizeof(chunk), sLONG(left));
		if (count > 0) {
			fReceived.append(chunk, size_t(count));
			err = ioWalk.Walk();
			if (err != 0)
				fail(err);
		} else if (count < 0) {
			outClosedAtOnce = fReceived.empty();
			if (errno != 0)
				fail(MakePosixError(errno));
			err = fail(kFastCGIBadAnswer); // closed or failed before the answer's end
		}
	}
	// After a broken answer the rest of it would come ahead of the next one.
	if (err != 0)
		fEndPoint.reset();
	return err;
}

VError VFastCGI::PushContextError(VError inError, const char* inContext, const std::vector<VError>& inErrors)
{
	for (VError error : inErrors)
		vThrowError(error);
	VValueBag bag;
	bag.SetString("context", VString(inContext));
	VString ip;
	ip.FromUTF8(fAddress);
	bag.SetString("ip", ip);
	bag.SetLong("port", sLONG(fPort));
	vThrowError(inError, bag);
	return inError;
}

VError VFastCGI::SendRequest(std::string* outStdout, std::string* outStderr, sLONG* outAppStatus, uint8_t* outProtocolStatus)
{
	BuildRequest();
	std::vector<VError> errors;
	VError err = 0;
	RunBesideTask([&] { err = Exchange(false, errors); });
	if (outStdout)
		*outStdout = fStdout;
	if (outStderr)
		*outStderr = fStderr;
	if (outAppStatus)
		*outAppStatus = fAppStatus;
	if (outProtocolStatus)
		*outProtocolStatus = fProtocolStatus;
	Reset(true);
	return err != 0 ? PushContextError(err, "SendRequest", errors) : 0;
}

VError VFastCGI::GetValues(const std::vector<std::string>& inNames, std::vector<std::string>& outNames, std::vector<std::string>& outValues)
{
	Reset(false);
	outNames.clear();
	outValues.clear();
	if (inNames.empty())
		return 0;
	ParamMap asked;
	for (const std::string& name : inNames)
		if (!name.empty())
			asked[name] = std::string();
	AppendPairsRecord(kGetValues, asked);
	std::vector<VError> errors;
	VError err = 0;
	RunBesideTask([&] { err = Exchange(true, errors); });
	for (const auto& [name, value] : fExtraParams) {
		outNames.push_back(name);
		outValues.push_back(value);
	}
	fExtraParams.clear();
	Reset(true);
	return err != 0 ? PushContextError(err, "FCGI_GET_VALUES", errors) : 0;
}
