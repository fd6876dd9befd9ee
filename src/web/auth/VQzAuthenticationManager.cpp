#include "web/auth/VQzAuthenticationManager.h"

#include "database/application/VQzDatabase.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "web/processes/VWebUsers.h"
#include "web/server/VWebMessage.h"
#include "web/server/VWebSettings.h"

using namespace ulmo;

namespace {

bool IsLoopbackPeer(const VString& inAddress)
{
	const std::string address = inAddress.ToUTF8();
	return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

} // namespace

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
	const IHTTPAuthenticationInfos& infos = request.GetAuthenticationInfos();
	const VString& user = infos.GetUserName();
	// Basic carries the password itself: taken only over HTTPS or from this machine.
	if (!user.IsEmpty() && infos.GetAuthenticationMethod() == IHTTPAuthenticationInfos::kAuthBasic && !inResponse->IsSecure() && !IsLoopbackPeer(request.GetPeerIP()))
		return VE_HTTP_UNAUTHORIZED;
	VWebSettings& settings = VWebSettings::Get();
	VWebUsers& security = VWebUsers::Get();
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const bool hasMethod = database && database->GetDatabaseMethod(kOnWebAuthenticationMethod) != 0;
	// The statistics, cache, replication and SQL authentication pages never pass anonymously:
	// whatever the kind of web passwords, a user must be accepted. The test and blank pages
	// follow the web passwords' kind.
	const std::string path = request.GetURLPath().ToUTF8();
	const bool strict = !EqualsNoCase(path, "/qzwebtest") && !EqualsNoCase(path, "/qzblank");
	const sLONG kind = settings.GetWebPasswordKind();
	if (kind == 0 && !strict)
		return VE_OK;
	if (user.IsEmpty() && strict)
		return VE_HTTP_UNAUTHORIZED;
	// The structure's users are asked whenever the settings use them and for the pages that
	// need a user; a first user without password opens nothing here.
	const bool check = (settings.GetWithQzPasswords() || strict) && infos.GetAuthenticationMethod() != IHTTPAuthenticationInfos::kAuthDigest;
	if (user.IsEmpty() && !hasMethod)
		return (settings.GetWithQzPasswords() && !check) ? VE_OK : VE_HTTP_UNAUTHORIZED;
	VRefPtr<VSecurityToken> token;
	// A name none of them has is left to the authentication method.
	if (check && security.CountUsersNamed(user) != 0) {
		sLONG open = 0;
		token.Adopt(security.OpenTokenForUserName(user, infos.GetPassword(), &open));
		if (!token)
			return VE_HTTP_UNAUTHORIZED;
	}
	if (!hasMethod)
		return token ? VE_OK : VE_HTTP_UNAUTHORIZED;
	VError result = RunWebAuthenticationInProcess(inResponse);
	UpdateCurrentDebugWindow();
	return result;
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
	// The users' passwords are kept as salted hashes, which no Digest answer can be checked
	// against: a guarded page that only the structure's users can open (no authentication
	// method) asks for Basic whatever the settings' kind.
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	const bool needsUser = IsGuardedURL(inResponse->GetRequest().GetURLPath()) && !(host && host->GetDatabaseMethod(kOnWebAuthenticationMethod) != 0);
	const sLONG method = VWebSettings::Get().GetWebPasswordKind() == 1 || needsUser ? IHTTPAuthenticationInfos::kAuthBasic : IHTTPAuthenticationInfos::kAuthDigest;
	inResponse->AddAuthenticationChallenge(method, realm);
	inResponse->SetWantsToCloseConnection(true);
	return VE_OK;
}
