#pragma once

// A project of the HTTP server over Boost.Asio and Boost.Beast: two I/O threads accept, read
// and write, on the HTTP port and, with a certificate and key, on the HTTPS port over Asio's
// TLS stream (TLS 1.2 at least); a pool of request workers (toolkit tasks) runs the
// authentication manager and the handlers, which may block until a web process answers: a
// worker that waits so (StHTTPWorkerWait) is replaced meanwhile by one more, up to a bound.

#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"

#include <memory>

namespace ulmo {

class VHTTPServerComponent;

class VHTTPServerProject : public IHTTPServerProject {
public:
	explicit VHTTPServerProject(VHTTPServerComponent* inComponent);

	VHTTPServerProjectSettings& GetSettings() override { return fSettings; }
	void AddRequestHandler(IHTTPRequestHandler* inHandler) override;
	void SetAuthenticationManager(IAuthenticationManager* inManager) override;
	void SetErrorProcessingHandler(IErrorProcessingHandler* inHandler) override;
	VError StartProcessing() override;
	void StopProcessing() override;
	void WaitForStop() override;
	bool IsProcessing() const override;
	sLONG CountBusyRequests() const override;
	sLONG8 GetRequestCount() const override;
	sLONG GetListeningPort() const override;
	sLONG GetListeningSecurePort() const override;
	bool IsHTTPEnabled() const override;
	bool IsHTTPSEnabled() const override;
	IHTTPRequestHandler* GetDefaultRequestHandler() const override;
	IVirtualHost* GetVirtualHost() const override;
	VSignalT_0& GetProcessingStartedSignal() override { return fStartedSignal; }
	VSignalT_0& GetProcessingStoppedSignal() override { return fStoppedSignal; }

	struct Impl;

protected:
	~VHTTPServerProject() override;

private:
	VHTTPServerProjectSettings fSettings;
	VSignalT_0 fStartedSignal;
	VSignalT_0 fStoppedSignal;
	std::unique_ptr<Impl> fImpl;
};

} // namespace ulmo
