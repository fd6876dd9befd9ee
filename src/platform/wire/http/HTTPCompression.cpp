/*
 * Picks a body coding from the client's Accept-Encoding field and produces the compressed body in
 * a single zlib pass. The choice scans the field once for each coding it tries, and its result is
 * meant to be passed on as the kind to compress with.
 */
#include "platform/wire/http/HTTPCompression.h"

#include "platform/wire/http/VHTTPHeader.h"

#include <zlib.h>

namespace ulmo {

namespace {

// The quality the field gives a coding: -1 when it is not named.
double QualityOf(std::string_view inField, std::string_view inCoding)
{
	// A coding's own entry wins over "*" wherever it stands, so the wildcard's quality is only
	// kept until the scan ends. For "gzip;q=0, *" gzip gives 0 and deflate gives 1, so deflate is
	// chosen.
	double star = -1;
	while (!inField.empty()) {
		size_t end = inField.find(',');
		std::string_view item = TrimSpaces(inField.substr(0, end));
		inField = end == std::string_view::npos ? std::string_view() : inField.substr(end + 1);
		std::string_view name = TrimSpaces(item.substr(0, item.find(';')));
		double quality = 1;
		std::string q;
		if (GetHeaderParameter(item, "q", q))
			quality = std::strtod(q.c_str(), nullptr);
		if (EqualsNoCase(name, inCoding))
			return quality;
		if (name == "*")
			star = quality;
	}
	return star;
}

} // namespace

EHTTPCompression ChooseHTTPCompression(std::string_view inAcceptEncoding)
{
	if (QualityOf(inAcceptEncoding, "gzip") > 0)
		return EHTTPCompression::kGzip;
	if (QualityOf(inAcceptEncoding, "deflate") > 0)
		return EHTTPCompression::kDeflate;
	return EHTTPCompression::kNone;
}

bool CompressHTTPBody(std::string_view inData, EHTTPCompression inKind, sLONG inLevel, std::string& outData)
{
	outData.clear();
	if (inKind == EHTTPCompression::kNone)
		return false;
	z_stream stream {};
	int level = (inLevel >= 1 && inLevel <= 9) ? int(inLevel) : Z_DEFAULT_COMPRESSION;
	// Adding 16 to the 15-bit window makes zlib write a gzip header and trailer instead of the
	// zlib ones.
	int windowBits = inKind == EHTTPCompression::kGzip ? 15 + 16 : 15;
	if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		return false;
	// The buffer takes zlib's upper bound, so one deflate call with Z_FINISH can end the stream; a
	// result other than Z_STREAM_END counts as failure.
	outData.resize(deflateBound(&stream, uLong(inData.size())));
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inData.data()));
	stream.avail_in = uInt(inData.size());
	stream.next_out = reinterpret_cast<Bytef*>(outData.data());
	stream.avail_out = uInt(outData.size());
	int result = deflate(&stream, Z_FINISH);
	size_t written = stream.total_out;
	deflateEnd(&stream);
	if (result != Z_STREAM_END) {
		outData.clear();
		return false;
	}
	outData.resize(written);
	return true;
}

} // namespace ulmo
