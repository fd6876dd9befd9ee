/*
 * Pins down how a content type is sorted into text-like, image or other, with one table of inputs
 * and expected classes run through a single loop.
 */
#include "web/auth/ContentTypeClasses.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(ContentTypeClasses, TextLikeImageOrOther)
{
	// The rows vary letter case and add a charset parameter, and neither changes the class.
	// "application/x-image/png" is other because "image/" counts only at the start.
	const std::pair<const char*, sLONG> cases[] = {
		{ "TEXT/HTML", kContentTypeTextLike },
		{ "text/plain; charset=UTF-8", kContentTypeTextLike },
		{ "application/soap+xml", kContentTypeTextLike },
		{ "application/xml", kContentTypeTextLike },
		{ "application/json", kContentTypeTextLike },
		{ "application/x-javascript", kContentTypeOther }, // no "/javascript" in it
		{ "application/javascript", kContentTypeTextLike },
		{ "message/http", kContentTypeTextLike },
		{ "application/x-www-form-urlencoded", kContentTypeTextLike },
		{ "image/png", kContentTypeImage },
		{ "Image/SVG+XML", kContentTypeImage }, // an image before anything else
		{ "application/octet-stream", kContentTypeOther },
		{ "application/x-image/png", kContentTypeOther },
		{ "", kContentTypeOther },
	};
	for (const auto& [type, expected] : cases)
		EXPECT_EQ(IsTextLikeContentType(VString(type)), expected) << type;
}
