// Pictures of pages: stored web formats passed through, others encoded, each kept once in
// the page cache under its URL.

#include "web/server/PagePictures.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VPicture.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

// The bytes are not checked here: "not a picture" yields a VPicture too, and its failure shows
// only when it is encoded.
VPicture PictureOf(const std::string& inBytes)
{
	VPicture picture;
	picture.EncapsulateBlob(inBytes.data(), inBytes.size());
	return picture;
}

std::string FixturePNG() { return qztest::ReadFile(std::filesystem::path(QZ_FIXTURES_DIR) / "web" / "tags" / "WebFolder" / "dot.png"); }

} // namespace

TEST(PagePictures, StoredWebFormatsPassThrough)
{
	const std::string png = FixturePNG();
	// Without this check, a fixture that read as empty could match an empty result below.
	ASSERT_FALSE(png.empty());
	VPicture picture = PictureOf(png);
	std::string bytes;
	VString type;
	// The empty third-format argument names no format, so the stored bytes must come back
	// unchanged.
	ASSERT_EQ(EncodePictureForWeb(&picture, VString(), bytes, type), VE_OK);
	EXPECT_EQ(bytes, png);
	EXPECT_EQ(type.ToUTF8(), "image/png");

	// The length is given because the bytes hold zeros; from the bare literal, the string would
	// end after seven bytes.
	const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13);
	VPicture animated = PictureOf(gif);
	ASSERT_EQ(EncodePictureForWeb(&animated, VString(), bytes, type), VE_OK);
	EXPECT_EQ(bytes, gif);
	EXPECT_EQ(type.ToUTF8(), "image/gif");
}

TEST(PagePictures, OthersAreEncoded)
{
	VPicture picture = PictureOf(FixturePNG());
	std::string bytes;
	VString type;
	// Naming a format other than the stored PNG forces an encoding. Only the JPEG signature is
	// compared, as the remaining bytes depend on the encoder.
	ASSERT_EQ(EncodePictureForWeb(&picture, VString(".jpg"), bytes, type), VE_OK);
	EXPECT_EQ(type.ToUTF8(), "image/jpeg");
	ASSERT_GE(bytes.size(), 3u);
	EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
	// Data no codec reads cannot be encoded: nothing comes back.
	StErrorContextInstaller errors(false);
	VPicture unknown = PictureOf("not a picture");
	EXPECT_NE(EncodePictureForWeb(&unknown, VString(), bytes, type), VE_OK);
	// The string still held the JPEG from above, so a failed call has to clear it.
	EXPECT_TRUE(bytes.empty());
	// No picture: nothing, and no error.
	EXPECT_EQ(EncodePictureForWeb(nullptr, VString(), bytes, type), VE_OK);
	EXPECT_TRUE(bytes.empty());
}

TEST(PagePictures, CachedOnceUnderTheURL)
{
	IHTTPCacheManager* cache = GetHTTPServerComponent()->GetCacheManager();
	ASSERT_NE(cache, nullptr);
	const VString host("tags-test-host");
	VPicture picture = PictureOf(FixturePNG());
	EXPECT_TRUE(CachePictureForURL(VString("QzImg/one"), host, &picture));
	// The picture was stored without a leading slash and is found with one: both spellings name
	// the same entry.
	EXPECT_TRUE(cache->Contains(VString("/QzImg/one"), host));
	EXPECT_TRUE(CachePictureForURL(VString("/QzImg/one"), host, &picture));
	// A picture that cannot be encoded is not cached.
	StErrorContextInstaller errors(false);
	VPicture unknown = PictureOf("not a picture");
	EXPECT_FALSE(CachePictureForURL(VString("/QzImg/two"), host, &unknown));
	EXPECT_FALSE(cache->Contains(VString("/QzImg/two"), host));
	// Encoding a null picture succeeds with no bytes, yet caching it must still report false.
	EXPECT_FALSE(CachePictureForURL(VString("/QzImg/three"), host, nullptr));
}
