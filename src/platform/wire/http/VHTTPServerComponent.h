/*
 * One object serves the whole process: the projects it makes keep a pointer to it and ask it for
 * the Date and Server texts of their answers. Of its own members only the Server text is replaced
 * after construction.
 */
#pragma once

// The process's HTTP server component: its page cache, its texts and its table of media types.

#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPCacheManager.h"

#include <mutex>

namespace ulmo {

class VHTTPServerComponent : public IHTTPServerComponent {
public:
	VHTTPServerComponent();

	IHTTPServerProject* NewHTTPServerProject() override;
	IHTTPCacheManager* GetCacheManager() const override { return fCache.Get(); }
	void GetDateText(VString& outText) const override;
	void GetServerText(VString& outText) const override;
	void SetServerInformation(const VString& inName, const VString& inVersion) override;
	void GetMIMETypeFromExtension(const VString& inExtension, VString& outMediaType, bool* outCompressible = nullptr, bool* outTagProcessed = nullptr) const override;
	bool IsMIMETypeCompressible(const VString& inMediaType) const override;
	bool IsMIMETypeTagProcessed(const VString& inMediaType) const override;

private:
	VRefPtr<VHTTPCacheManager> fCache;
	// Guards fServerText; mutable so that the const GetServerText can lock it.
	mutable std::mutex fLock;
	VString fServerText;
};

} // namespace ulmo
