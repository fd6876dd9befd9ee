/*
 * Drives SPNEGO sign-on as two state machines, one for the client and one for the server, each
 * moved on by one step per request. A step reads a code from a stream, passes any token through
 * the security context to the GSS-API library, and writes the next code and token back. The
 * library's functions are bound at run time, and the entry points, credentials and context reach
 * them through one shared table. The credentials and context keep the library's handles as untyped
 * pointers and release them in their destructors. Create a state, step it while it is pending,
 * read the result, then delete it.
 */
#include "platform/wire/negotiate/VNegotiate.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VStream.h"
#include "platform/base/VValueBag.h"

#include <gssapi/gssapi.h>

#include <cstring>
#include <string>

namespace ulmo {

namespace {

// The functions of the GSS-API library used here, opened at first use.
struct GSSLibrary {
	// Signatures have to match gssapi.h exactly, because calls go through these pointers.
	// OpenLibrary hands the table out only once all ten are bound, so callers test the table and
	// not each pointer.
	OM_uint32 (*fAcquireCred)(OM_uint32*, gss_name_t, OM_uint32, gss_OID_set, gss_cred_usage_t, gss_cred_id_t*, gss_OID_set*, OM_uint32*);
	OM_uint32 (*fReleaseCred)(OM_uint32*, gss_cred_id_t*);
	OM_uint32 (*fInitSecContext)(OM_uint32*, gss_cred_id_t, gss_ctx_id_t*, gss_name_t, gss_OID, OM_uint32, OM_uint32, gss_channel_bindings_t, gss_buffer_t, gss_OID*, gss_buffer_t, OM_uint32*, OM_uint32*);
	OM_uint32 (*fAcceptSecContext)(OM_uint32*, gss_ctx_id_t*, gss_cred_id_t, gss_buffer_t, gss_channel_bindings_t, gss_name_t*, gss_OID*, gss_buffer_t, OM_uint32*, OM_uint32*, gss_cred_id_t*);
	OM_uint32 (*fDeleteSecContext)(OM_uint32*, gss_ctx_id_t*, gss_buffer_t);
	OM_uint32 (*fReleaseBuffer)(OM_uint32*, gss_buffer_t);
	OM_uint32 (*fImportName)(OM_uint32*, gss_buffer_t, gss_OID, gss_name_t*);
	OM_uint32 (*fReleaseName)(OM_uint32*, gss_name_t*);
	OM_uint32 (*fDisplayName)(OM_uint32*, gss_name_t, gss_buffer_t, gss_OID*);
	OM_uint32 (*fDisplayStatus)(OM_uint32*, OM_uint32, int, gss_OID, OM_uint32*, gss_buffer_t);
};

const GSSLibrary* OpenLibrary()
{
	// Initialised once, even with several threads arriving together. A failed opening is
	// remembered too: later calls answer null without trying again.
	static const GSSLibrary* sLibrary = [] {
		static GSSLibrary library;
		void* handle = ::dlopen("libgssapi_krb5.so.2", RTLD_NOW | RTLD_LOCAL);
		if (!handle)
			return static_cast<const GSSLibrary*>(nullptr);
		// The chain stops at the first function that cannot be resolved, and the whole library
		// then counts as unavailable.
		const bool bound = ResolveLibraryFunction(handle, "gss_acquire_cred", library.fAcquireCred) && ResolveLibraryFunction(handle, "gss_release_cred", library.fReleaseCred)
			&& ResolveLibraryFunction(handle, "gss_init_sec_context", library.fInitSecContext) && ResolveLibraryFunction(handle, "gss_accept_sec_context", library.fAcceptSecContext)
			&& ResolveLibraryFunction(handle, "gss_delete_sec_context", library.fDeleteSecContext) && ResolveLibraryFunction(handle, "gss_release_buffer", library.fReleaseBuffer)
			&& ResolveLibraryFunction(handle, "gss_import_name", library.fImportName) && ResolveLibraryFunction(handle, "gss_release_name", library.fReleaseName)
			&& ResolveLibraryFunction(handle, "gss_display_name", library.fDisplayName) && ResolveLibraryFunction(handle, "gss_display_status", library.fDisplayStatus);
		return bound ? static_cast<const GSSLibrary*>(&library) : nullptr;
	}();
	return sLibrary;
}

// SPNEGO (1.3.6.1.5.5.2), the host-based service name form (1.2.840.113554.1.2.1.4) and the
// Kerberos principal name form (1.2.840.113554.1.2.2.1).
gss_OID_desc sSPNEGO = { 6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02") };
// The casts serve the descriptor's non-const pointer. The length counts the encoded bytes only,
// not the literal's closing null.
gss_OID_desc sHostBasedService = { 10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x04") };
gss_OID_desc sKerberosPrincipal = { 10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02\x01") };
gss_OID_set_desc sSPNEGOSet = { 1, &sSPNEGO };

VString FromUTF8Text(std::string_view inText)
{
	VString text;
	text.FromUTF8(inText);
	return text;
}

// The same six bytes as sSPNEGO, here as plain data that ScanToken looks for inside raw tokens.
constexpr uint8_t kSPNEGOMarker[] = { 0x2B, 0x06, 0x01, 0x05, 0x05, 0x02 };

// The library's texts for a status of one kind (major or minor), joined.
std::string StatusText(const GSSLibrary* inLibrary, OM_uint32 inStatus, int inKind)
{
	std::string text;
	// The library keeps its place here between calls: one status may have several messages, and it
	// sets this back to 0 after the last. A failing call ends the loop with the texts gathered so
	// far.
	OM_uint32 context = 0;
	do {
		OM_uint32 minor = 0;
		gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
		if (GSS_ERROR(inLibrary->fDisplayStatus(&minor, inStatus, inKind, GSS_C_NO_OID, &context, &message)))
			break;
		if (!text.empty())
			text += "; ";
		text.append(static_cast<const char*>(message.value), message.length);
		inLibrary->fReleaseBuffer(&minor, &message);
	} while (context != 0);
	return text;
}

// The library's status ("GSSA" with its text), then the handshake's error; answers the second.
VError ThrowNegotiateError(const GSSLibrary* inLibrary, OM_uint32 inMajor, OM_uint32 inMinor, sLONG inError)
{
	// Without the library there is no text to ask for, so only the handshake's own error is
	// raised.
	if (inLibrary) {
		std::string text = StatusText(inLibrary, inMajor, GSS_C_GSS_CODE);
		if (const std::string minor = inMinor != 0 ? StatusText(inLibrary, inMinor, GSS_C_MECH_CODE) : std::string(); !minor.empty())
			text += " (" + minor + ")";
		// The error number is the routine part of the major status, shifted down:
		// GSS_S_DEFECTIVE_TOKEN is 9 << 16 and gives "GSSA" 9. The minor status appears only in
		// the text.
		VValueBag parameters;
		parameters.SetString(VErrorBase::kErrorDescription, FromUTF8Text(text));
		(void)vThrowError(MakeVError(kGSSAPISignature, sLONG(GSS_ROUTINE_ERROR(inMajor) >> GSS_C_ROUTINE_ERROR_OFFSET)), parameters);
	}
	return vThrowError(MakeVError(kNegotiateSignature, inError));
}

// An empty text succeeds with no bytes, which the client's first step relies on; StepServer
// refuses an empty token itself.
bool DecodeToken(const VString& inBase64, std::vector<uBYTE>& outBytes)
{
	outBytes.clear();
	if (inBase64.IsEmpty())
		return true;
	// Base64 takes four characters for three bytes: a longer text can only decode past the cap.
	if (size_t(inBase64.GetLength()) > (kMaxNegotiateTokenBytes + 2) / 3 * 4)
		return false;
	// The size is checked again after decoding because the text limit is rounded up: 65536 bytes
	// need 21846 groups, so 87384 characters, and those can hold up to 65538 bytes.
	return inBase64.DecodeBase64(outBytes) && outBytes.size() <= kMaxNegotiateTokenBytes;
}

// A text value of the connection; false when none could be read or a token is too long.
bool ReadText(VStream& ioStream, VString& outText)
{
	// The client reads the user name and the realm through here as well, so the length limit
	// covers them too.
	return ioStream.GetValue(outText) == VE_OK && size_t(outText.GetLength()) <= (kMaxNegotiateTokenBytes + 2) / 3 * 4;
}

// A null stream counts as a failed read, so callers can pass a stream they have not tested.
bool ReadCode(VStream* inStream, sLONG& outCode)
{
	return inStream && inStream->GetLong(outCode) == VE_OK;
}

} // namespace

bool IsNegotiateAvailable() { return OpenLibrary() != nullptr; }

// --- Credentials

VNegotiateCredentials::VNegotiateCredentials(EUse inUse)
	: fUse(inUse)
{}

// The handle is set only by a successful Acquire.
VNegotiateCredentials::~VNegotiateCredentials()
{
	if (fHandle)
		if (const GSSLibrary* library = OpenLibrary()) {
			OM_uint32 minor = 0;
			gss_cred_id_t handle = static_cast<gss_cred_id_t>(fHandle);
			library->fReleaseCred(&minor, &handle);
		}
}

bool VNegotiateCredentials::Acquire()
{
	const GSSLibrary* library = OpenLibrary();
	if (!library) {
		// Any status other than 0 makes GetHandle answer null.
		fStatus = GSS_S_UNAVAILABLE;
		(void)vThrowError(MakeVError(kNegotiateSignature, kNegotiateCredentialsError));
		return false;
	}
	OM_uint32 minor = 0;
	gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
	// No name is given, so the library picks the default identity for this use. The set limits the
	// credentials to SPNEGO.
	fStatus = library->fAcquireCred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &sSPNEGOSet, fUse == kInbound ? GSS_C_ACCEPT : GSS_C_INITIATE, &handle, nullptr, nullptr);
	if (GSS_ERROR(fStatus)) {
		(void)ThrowNegotiateError(library, fStatus, minor, kNegotiateCredentialsError);
		return false;
	}
	// A successful major status may still carry informational bits; GetHandle compares with 0, so
	// they are dropped.
	fStatus = 0;
	fHandle = handle;
	return true;
}

// --- Context

VNegotiateContext::~VNegotiateContext()
{
	// The context and the peer's name can only be freed through the library that made them.
	const GSSLibrary* library = OpenLibrary();
	if (!library)
		return;
	OM_uint32 minor = 0;
	if (fHandle) {
		gss_ctx_id_t handle = static_cast<gss_ctx_id_t>(fHandle);
		library->fDeleteSecContext(&minor, &handle, GSS_C_NO_BUFFER);
	}
	if (fPeer) {
		gss_name_t peer = static_cast<gss_name_t>(fPeer);
		library->fReleaseName(&minor, &peer);
	}
}

void VNegotiateContext::ScanToken(const uint8_t* inBytes, size_t inLength)
{
	// Once one mechanism alone is known, later tokens are not looked at.
	if (fNTLM != fSPNEGO)
		return;
	// Reached while neither marker or both are known; what this token shows replaces the earlier
	// finding.
	fNTLM = fSPNEGO = false;
	// The length is tested first because inLength - 5 is unsigned and would wrap on a shorter
	// token. The loop ends at the first match.
	for (size_t at = 0; inLength >= 5 && at <= inLength - 5 && !fNTLM; ++at)
		fNTLM = std::memcmp(inBytes + at, "NTLM", 4) == 0;
	for (size_t at = 0; inLength >= 7 && at <= inLength - 7 && !fSPNEGO; ++at)
		fSPNEGO = std::memcmp(inBytes + at, kSPNEGOMarker, sizeof(kSPNEGOMarker)) == 0;
}

// Common end of StepClient and StepServer, which have already checked that the library is there.
// ioOutput must be the gss_buffer_t the library filled; it is released here on success and on
// failure alike.
bool VNegotiateContext::Finish(uint32_t inMajor, uint32_t inMinor, void* ioOutput)
{
	const GSSLibrary* library = OpenLibrary();
	auto* output = static_cast<gss_buffer_t>(ioOutput);
	fTokenToSend.Clear();
	if (output->length > 0) {
		// The token is scanned even when the step failed, but it is kept for sending only when the
		// step succeeded.
		ScanToken(static_cast<const uint8_t*>(output->value), output->length);
		if (!GSS_ERROR(inMajor))
			fTokenToSend.EncodeBase64(output->value, VSize(output->length));
	}
	// The release gets a minor status of its own, so inMinor still describes the failed step when
	// the error is raised below.
	OM_uint32 minor = 0;
	library->fReleaseBuffer(&minor, output);
	if (GSS_ERROR(inMajor)) {
		(void)ThrowNegotiateError(library, inMajor, inMinor, kNegotiateContextStepError);
		return false;
	}
	// Success without GSS_S_CONTINUE_NEEDED means the library expects no further token from the
	// peer.
	fComplete = (inMajor & GSS_S_CONTINUE_NEEDED) == 0;
	return true;
}

bool VNegotiateContext::StepClient(const VNegotiateCredentials& inCredentials, const VString& inTarget, const VString& inPeerToken)
{
	const GSSLibrary* library = OpenLibrary();
	// Cleared before any early return, so a failed step never leaves the previous token to be sent
	// again.
	fTokenToSend.Clear();
	std::vector<uBYTE> peer;
	if (!library || !DecodeToken(inPeerToken, peer)) {
		(void)ThrowNegotiateError(library, GSS_S_DEFECTIVE_TOKEN, 0, kNegotiateContextStepError);
		return false;
	}
	ScanToken(peer.data(), peer.size());
	OM_uint32 minor = 0;
	gss_name_t target = GSS_C_NO_NAME;
	if (!inTarget.IsEmpty()) {
		const std::string text = inTarget.ToUTF8();
		gss_buffer_desc name = { text.size(), const_cast<char*>(text.data()) };
		// A slash selects the name form: "HTTP/web@REALM" is imported as a Kerberos principal,
		// "HTTP@web" as a host-based service. The buffer only points into text, which must outlive
		// this call.
		const OM_uint32 major = library->fImportName(&minor, &name, text.find('/') != std::string::npos ? &sKerberosPrincipal : &sHostBasedService, &target);
		if (GSS_ERROR(major)) {
			(void)ThrowNegotiateError(library, major, minor, kNegotiateContextStepError);
			return false;
		}
	}
	gss_buffer_desc input = { peer.size(), peer.empty() ? nullptr : peer.data() };
	gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
	gss_ctx_id_t handle = static_cast<gss_ctx_id_t>(fHandle);
	const OM_uint32 major = library->fInitSecContext(&minor, static_cast<gss_cred_id_t>(inCredentials.GetHandle()), &handle, target, &sSPNEGO, 0, GSS_C_INDEFINITE,
		GSS_C_NO_CHANNEL_BINDINGS, peer.empty() ? GSS_C_NO_BUFFER : &input, nullptr, &output, nullptr, nullptr);
	// Stored before the result is examined: the library creates the context on the first step and
	// may delete it on a failure, and the destructor must see the current handle.
	fHandle = handle;
	if (target != GSS_C_NO_NAME) {
		OM_uint32 ignored = 0;
		library->fReleaseName(&ignored, &target);
	}
	return Finish(major, minor, &output);
}

bool VNegotiateContext::StepServer(const VNegotiateCredentials& inCredentials, const VString& inClientToken)
{
	const GSSLibrary* library = OpenLibrary();
	fTokenToSend.Clear();
	std::vector<uBYTE> token;
	// Unlike the client, the server has no step without a token, so an empty one is refused as
	// defective.
	if (!library || !DecodeToken(inClientToken, token) || token.empty()) {
		(void)ThrowNegotiateError(library, GSS_S_DEFECTIVE_TOKEN, 0, kNegotiateContextStepError);
		return false;
	}
	ScanToken(token.data(), token.size());
	OM_uint32 minor = 0;
	gss_buffer_desc input = { token.size(), token.data() };
	gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
	gss_ctx_id_t handle = static_cast<gss_ctx_id_t>(fHandle);
	gss_name_t peer = GSS_C_NO_NAME;
	// No delegated credentials are asked for: the last argument stays null.
	const OM_uint32 major = library->fAcceptSecContext(&minor, &handle, static_cast<gss_cred_id_t>(inCredentials.GetHandle()), &input, GSS_C_NO_CHANNEL_BINDINGS, &peer, nullptr, &output, nullptr, nullptr, nullptr);
	fHandle = handle;
	// The library may give a name on more than one step; the earlier one is released before the
	// new one takes its place.
	if (peer != GSS_C_NO_NAME) {
		if (fPeer) {
			OM_uint32 ignored = 0;
			gss_name_t old = static_cast<gss_name_t>(fPeer);
			library->fReleaseName(&ignored, &old);
		}
		fPeer = peer;
	}
	return Finish(major, minor, &output);
}

// Only StepServer sets fPeer, so a client's context ends in the error here.
bool VNegotiateContext::GetPeerName(VString& outUser, VString& outRealm) const
{
	const GSSLibrary* library = OpenLibrary();
	if (!library || !fComplete || !fPeer) {
		(void)ThrowNegotiateError(library, GSS_S_NO_CONTEXT, 0, kNegotiatePeerNameError);
		return false;
	}
	OM_uint32 minor = 0;
	gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
	const OM_uint32 major = library->fDisplayName(&minor, static_cast<gss_name_t>(fPeer), &text, nullptr);
	if (GSS_ERROR(major)) {
		(void)ThrowNegotiateError(library, major, minor, kNegotiatePeerNameError);
		return false;
	}
	// Copied out before the library's buffer is released.
	const std::string name(static_cast<const char*>(text.value), text.length);
	library->fReleaseBuffer(&minor, &text);
	// "user@REALM"; the user part may hold instances ("user/admin").
	const size_t at = name.rfind('@');
	// Splitting at the last "@" turns "user/admin@REALM" into "user/admin" and "REALM". Without an
	// "@" the whole name is the user and the realm is empty.
	outUser = FromUTF8Text(name.substr(0, at));
	outRealm = at == std::string::npos ? VString() : FromUTF8Text(name.substr(at + 1));
	return true;
}

// --- Handshake

VNegotiateInternalState* NewNegotiateClient(const VString& inTarget)
{
	if (!IsNegotiateAvailable())
		return nullptr;
	auto* state = new VNegotiateInternalState(VNegotiateCredentials::kOutbound, kNegotiateClientStart);
	// The state is returned even when the credentials cannot be acquired: the errors are raised,
	// and GetHandle then answers null to the steps. The caller owns the state and ends it with
	// DeleteNegotiateState.
	state->fTarget = inTarget;
	(void)state->fCredentials.Acquire();
	return state;
}

VNegotiateInternalState* NewNegotiateServer()
{
	if (!IsNegotiateAvailable())
		return nullptr;
	auto* state = new VNegotiateInternalState(VNegotiateCredentials::kInbound, kNegotiateServerStart);
	(void)state->fCredentials.Acquire();
	return state;
}

// VE_OK means the step ran, not that the handshake succeeded: a refusal shows only in fState.
// Callers loop on IsNegotiationPending, then ask GetNegotiateResult.
VError StepNegotiateClient(VNegotiateInternalState* ioState, INegotiateRequest* inRequest)
{
	VStream* out = inRequest ? inRequest->GetRequestStream() : nullptr;
	if (!ioState || !out)
		return vThrowError(VE_INDEX_OUT_OF_RANGE);
	sLONG code = 0;
	switch (ioState->fState) {
		case kNegotiateClientStart:
			(void)out->PutLong(kNegotiateStart);
			if (!inRequest->Send() || !ReadCode(inRequest->GetReplyStream(), code))
				code = kNegotiateFailure;
			// With nothing to negotiate the handshake is done at once, and the user name and realm
			// stay empty.
			ioState->fState = code == kNegotiateGoOn ? kNegotiateClientExchanging : code == kNegotiateNothingToDo ? kNegotiateDone : kNegotiateFailed;
			return VE_OK;
		case kNegotiateClientExchanging: {
			VNegotiateContext& context = ioState->fContext;
			// A step that yields no token counts as a failure too, since the server would have
			// nothing to work on. The server is told before the state changes.
			if (!context.StepClient(ioState->fCredentials, ioState->fTarget, ioState->fPeerToken) || context.GetTokenToSend().IsEmpty()) {
				(void)out->PutLong(kNegotiateFailure);
				(void)inRequest->Send();
				ioState->fState = kNegotiateFailed;
				return VE_OK;
			}
			(void)out->PutLong(kNegotiateToken);
			(void)out->PutValue(context.GetTokenToSend(), false);
			// The reply is looked at only after a successful Send; otherwise it stays null and the
			// code below becomes a failure.
			VStream* reply = inRequest->Send() ? inRequest->GetReplyStream() : nullptr;
			if (!ReadCode(reply, code))
				code = kNegotiateFailure;
			// The state stays at exchanging, and the stored token feeds StepClient on the next
			// call. The reply cannot be null here, as a null one has already set the failure code.
			if (code == kNegotiateToken && ReadText(*reply, ioState->fPeerToken))
				return VE_OK;
			// The user name comes before the realm, in the order StepNegotiateServer writes them.
			if (code == kNegotiateAuthenticated && ReadText(*reply, ioState->fUserName) && ReadText(*reply, ioState->fDomain)) {
				ioState->fKerberos = context.IsKerberos();
				ioState->fState = kNegotiateDone;
				return VE_OK;
			}
			ioState->fState = kNegotiateFailed;
			return VE_OK;
		}
		case kNegotiateDone:
			(void)out->PutLong(kNegotiateAcknowledge);
			(void)inRequest->Send();
			return VE_OK;
		default:
			(void)out->PutLong(kNegotiateFailure);
			(void)inRequest->Send();
			ioState->fState = kNegotiateFailed;
			return VE_OK;
	}
}

VError StepNegotiateServer(VNegotiateInternalState* ioState, INegotiateRequest* inRequest)
{
	VStream* in = inRequest ? inRequest->GetRequestStream() : nullptr;
	VStream* reply = inRequest ? inRequest->GetReplyStream() : nullptr;
	if (!ioState || !in || !reply)
		return vThrowError(VE_INDEX_OUT_OF_RANGE);
	// Shared exit for a refused step: the client gets the failure code, and the caller still gets
	// VE_OK.
	auto fail = [&] {
		(void)reply->PutLong(kNegotiateFailure);
		ioState->fState = kNegotiateFailed;
		return VE_OK;
	};
	sLONG code = 0;
	switch (ioState->fState) {
		case kNegotiateServerStart:
			if (!ReadCode(in, code) || code != kNegotiateStart)
				return fail();
			(void)reply->PutLong(kNegotiateGoOn);
			ioState->fState = kNegotiateServerWaiting;
			return VE_OK;
		case kNegotiateServerWaiting: {
			VString token;
			VNegotiateContext& context = ioState->fContext;
			// The order matters: the code is read before the text that follows it, and the context
			// sees a token only when both were read.
			if (!ReadCode(in, code) || code != kNegotiateToken || !ReadText(*in, token) || !context.StepServer(ioState->fCredentials, token))
				return fail();
			if (!context.IsComplete()) {
				// An unfinished context with nothing to send could not go on, as the client would
				// have no token to answer.
				if (context.GetTokenToSend().IsEmpty())
					return fail();
				(void)reply->PutLong(kNegotiateToken);
				(void)reply->PutValue(context.GetTokenToSend(), false);
				return VE_OK;
			}
			// The name is fetched before anything is written, so a failure here puts only the
			// failure code in the reply.
			if (!context.GetPeerName(ioState->fUserName, ioState->fDomain))
				return fail();
			(void)reply->PutLong(kNegotiateAuthenticated);
			(void)reply->PutValue(ioState->fUserName, false);
			(void)reply->PutValue(ioState->fDomain, false);
			ioState->fKerberos = context.IsKerberos();
			ioState->fState = kNegotiateDone;
			return VE_OK;
		}
		case kNegotiateDone:
			(void)reply->PutLong(kNegotiateAcknowledge);
			return VE_OK;
		default:
			ioState->fState = kNegotiateFailed;
			return VE_OK;
	}
}

// False for a null, a finished and a failed handshake alike; GetNegotiateResult tells success from
// the others.
bool IsNegotiationPending(const VNegotiateInternalState* inState)
{
	return inState && inState->fState != kNegotiateDone && inState->fState != kNegotiateFailed;
}

// On false the outs are left untouched.
bool GetNegotiateResult(const VNegotiateInternalState* inState, VString* outUserName, VString* outDomain, bool* outKerberos)
{
	if (!inState || inState->fState != kNegotiateDone)
		return false;
	if (outUserName)
		*outUserName = inState->fUserName;
	if (outDomain)
		*outDomain = inState->fDomain;
	if (outKerberos)
		*outKerberos = inState->fKerberos;
	return true;
}

// Accepts a null pointer, and clears the caller's so that a second call does nothing. The context
// is destroyed before the credentials, as the reverse of their declaration order.
void DeleteNegotiateState(VNegotiateInternalState*& ioState)
{
	delete ioState;
	ioState = nullptr;
}

} // namespace ulmo
