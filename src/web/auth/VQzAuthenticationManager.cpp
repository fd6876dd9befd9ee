#include "web/auth/VQzAuthenticationManager.h"

#include "database/application/VQzDatabase.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "web/processes/VSecurityManager.h"
#include "web/server/VWebSettings.h"

using namespace ulmo;

VQzAuthenticationManager::VQzAuthenticationManager()
{
	for (const char* text : { "(?i)^/qz(webtest|blank|stats|htmlstats|cacheclear)$", "(?i)^/qz(sync|sqlauth)/.*" }) {
		VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString(text)), false);
		if (matcher)
			fPatterns.push_back(matcher);
	}
}

bool VQzAuthenticationManager::IsGuardedURL(const VString& inPath)
{
	// Both patterns begin with "/qz" (case ignored): no other path is looked at further.
	if (!BeginsWithNoCase(inPath.ToUTF8(), "/qz"))
		return false;
	StLocker<VCriticalSection> lock(fLock);
	std::vector<std::pair<VIndex, VIndex>> groups;
	for (VRefPtr<VRegexMatcher>& pattern : fPatterns)
		if (pattern->Match(inPath, 1, VRegexMatcher::Anchor::kAnywhere, groups))
			return true;
	return false;
}

VError VQzAuthenticationManager::CheckRequestAuthentication(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	const IHTTPRequest& request = inResponse->GetRequest();
	if (!IsGuardedURL(request.GetURLPath()))
		return VE_OK;
	if (VWebSettings::Get().GetWebPasswordKind() == 0)
		return VE_OK;
	// The program's users would be checked here; none exists, so no credentials open a token.
	sLONG result = 0;
	const IHTTPAuthenticationInfos& infos = request.GetAuthenticationInfos();
	VRefPtr<VQzSecurityToken> token(VSecurityManager::Get().OpenTokenForUserName(infos.GetUserName(), infos.GetPassword(), &result), false);
	return token ? VE_OK : VE_HTTP_UNAUTHORIZED;
}

VError VQzAuthenticationManager::AddAuthenticationChallenge(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	if (inResponse->IsResponseHeaderSet("WWW-Authenticate"))
		return VE_OK;
	VString realm;
	if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
		database->GetName(realm);
	sLONG method = VWebSettings::Get().GetWebPasswordKind() == 1 ? IHTTPAuthenticationInfos::kAuthBasic : IHTTPAuthenticationInfos::kAuthDigest;
	inResponse->AddAuthenticationChallenge(method, realm);
	inResponse->SetWantsToCloseConnection(true);
	return VE_OK;
}
