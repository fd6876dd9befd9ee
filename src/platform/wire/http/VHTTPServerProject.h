#pragma once

// A project of the HTTP server over Boost.Asio and Boost.Beast: two I/O threads accept, read
// and write; a bounded pool of request workers (toolkit tasks) runs the authentication
// manager and the handlers, which may block until a web process answers.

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
	IHTTPRequestHandler* GetDefaultRequestHandler() const override;
	IVirtualHost* GetVirtualHost() const override;

	struct Impl;

protected:
	~VHTTPServerProject() override;

private:
	VHTTPServerProjectSettings fSettings;
	std::unique_ptr<Impl> fImpl;
};

} // namespace ulmo
