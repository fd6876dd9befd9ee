/*
 * Starts the Xerces library and turns its XMLCh strings into VString values.
 */
#include "platform/base/VXercesSupport.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <mutex>

namespace ulmo {

bool EnsureXerces()
{
	static std::once_flag sOnce;
	static bool sReady = false;
	std::call_once(sOnce, [] {
		try {
			XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
			sReady = true;
		} catch (const XERCES_CPP_NAMESPACE::XMLException&) {
			// A failed start is remembered and not retried: the exception ends inside the lambda,
			// so call_once counts the call as done.
			sReady = false;
		}
	});
	return sReady;
}

VString FromXMLCh(const XMLCh* inChars)
{
	return inChars ? VString(std::u16string_view(inChars)) : VString();
}

VString FromXMLCh(const XMLCh* inChars, XMLSize_t inLength)
{
	return VString(reinterpret_cast<const UniChar*>(inChars), VIndex(inLength));
}

}	// namespace ulmo
