// Layout objects on the scrap: FORM "OBJS" written from the current page and read back, the
// selection, the older type, a restricted document's refusal and themes, and the bytes that
// cannot go on it.

#include "forms/layout/LayoutObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "platform/panes/VScrap.h"
#include "runtime/dialogs/Alerts.h"
#include "StoredFormBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// The alerts shown while it lives, as (list, item).
struct ScrapAlerts {
	// The new sink captures this, so the object has to stay where it was made. SetAlertSink hands
	// back the sink in force before, which the destructor puts back, so an alert raised after the
	// test no longer reaches fShown.
	ScrapAlerts()
	: fPrevious(SetAlertSink([this](const AlertRecord& inAlert) { fShown.emplace_back(inAlert.fList, inAlert.fItem); }))
	{}
	~ScrapAlerts() { SetAlertSink(fPrevious); }
	AlertSink fPrevious;
	std::vector<std::pair<sLONG, sLONG>> fShown;
};

// The inherited constructor's flag picks the byte order of what Word and Chunk build; the last
// test passes true to get a form in the other order.
class ScrapFormBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// The four words are top, left, bottom and right, for an oval 20 high and 30 wide: Oval(40,
	// 10) stores 40, 10, 60, 40.
	std::string Oval(int16_t inTop, int16_t inLeft) const { return Chunk("OVAL", Word(inTop) + Word(inLeft) + Word(int16_t(inTop + 20)) + Word(int16_t(inLeft + 30))); }
	// Three ovals: Oval1 at (10, 10), Oval2 at (40, 10), Oval3 at (70, 10).
	std::string ThreeOvals() const { return Form({ Oval(10, 10), Oval(40, 10), Oval(70, 10) }); }
};

std::vector<std::string> ChainNames(const LayoutObjectChain& inChain)
{
	std::vector<std::string> names;
	for (const auto& object : inChain)
		names.push_back(object->GetName().ToUTF8());
	return names;
}

// Gives the document's own chain by reference, so selecting an object or keeping a chunk through
// it changes what the next WriteObjectsToScrap sees.
LayoutObjectChain& ScrapPageOne(VLayoutDocument& inDocument) { return inDocument.GetPageList()->GetPage(1); }

std::string ScrapBytes(const VScrap& inScrap)
{
	std::vector<uint8_t> bytes;
	inScrap.GetData(VString(kLayoutScrapType), bytes);
	return std::string(bytes.begin(), bytes.end());
}

TEST(LayoutScrap, PageObjectsWrittenAndReadBack)
{
	ScrapFormBytes bytes(false);
	StoredFormData data(bytes.ThreeOvals());
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	VScrap scrap;
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, false), 0);
	const std::string written = ScrapBytes(scrap);
	// The 12 bytes are the group's ID, its length and its type, four each; checked first because
	// substr throws when it starts past the end.
	ASSERT_GE(written.size(), 12u);
	// IDs are stored as 32-bit numbers with the low byte first, so FORM reads backwards here, and
	// OBJS at offset 8 likewise.
	EXPECT_EQ(written.substr(0, 4), "MROF");
	EXPECT_EQ(written.substr(8, 4), "SJBO");

	VLayoutDocument target(nullptr, 0);
	LayoutObjectChain chain = target.ReadObjectsFromScrap(scrap);
	ASSERT_EQ(ChainNames(chain), (std::vector<std::string>{ "Oval1", "Oval2", "Oval3" }));
	EXPECT_EQ(chain[1]->GetRect(), ScrapPageOne(document)[1]->GetRect());
	EXPECT_EQ(chain[0]->GetNext(), chain[1].get()) << "linked";
	EXPECT_EQ(chain[2]->GetNext(), nullptr);

	// Only the selection when asked; none selected puts an empty group.
	ScrapPageOne(document)[1]->SetSelected(true);
	// The same scrap is written again and again: each write has to replace the data of its type,
	// or the three ovals of the first would still be read back.
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, true), 0);
	EXPECT_EQ(ChainNames(target.ReadObjectsFromScrap(scrap)), (std::vector<std::string>{ "Oval2" }));
	ScrapPageOne(document)[1]->SetSelected(false);
	// An empty selection is no error: the write returns 0 and the empty result comes from reading
	// the group.
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, true), 0);
	EXPECT_TRUE(target.ReadObjectsFromScrap(scrap).empty());

	// The older type: its first 4 bytes are not the stream's.
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, false), 0);
	const std::string stream = ScrapBytes(scrap);
	VScrap older;
	// Four filler bytes go before an unchanged stream, so three objects come back only if the
	// reader skips exactly these four for the older type.
	std::vector<uint8_t> legacy = { 'x', 'x', 'x', 'x' };
	legacy.insert(legacy.end(), stream.begin(), stream.end());
	older.PutData(VString(kLegacyLayoutScrapType), legacy);
	EXPECT_EQ(target.ReadObjectsFromScrap(older).size(), 3u);
	// Nothing of either type, or damaged data: nothing.
	EXPECT_TRUE(target.ReadObjectsFromScrap(VScrap()).empty());
	VScrap damaged;
	// 30 bytes keep the 12 of the group's head and 18 more, while the length in the head still
	// tells the whole. The reader has to give an empty chain, not the objects it met before the
	// cut.
	damaged.PutData(VString(kLayoutScrapType), std::vector<uint8_t>(stream.begin(), stream.begin() + 30));
	EXPECT_TRUE(target.ReadObjectsFromScrap(damaged).empty());
}

TEST(LayoutScrap, ThemesStayOffTheScrapAndRestrictedDocumentsSetThem)
{
	ScrapFormBytes bytes(false);
	StoredFormData data(bytes.ThreeOvals());
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	// Only the first oval gets a theme flag, so chain[0] below is the object that would show it if
	// the scrap carried themes.
	ScrapPageOne(document)[0]->SetThemeFlag(470, true);
	VScrap scrap;
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, false), 0);
	// The chunk's ID as it would stand in the stream, low byte first like FORM above.
	EXPECT_EQ(ScrapBytes(scrap).find("#mhT"), std::string::npos);
	VLayoutDocument plain(nullptr, 0);
	LayoutObjectChain chain = plain.ReadObjectsFromScrap(scrap);
	ASSERT_EQ(chain.size(), 3u);
	EXPECT_FALSE(chain[0]->AreThemesInitialized());
	EXPECT_TRUE(chain[0]->GetThemeSet().empty());

	VLayoutDocument restricted(nullptr, 0);
	// Set before reading, since it is the reading that gives the objects their themes. The scrap
	// is the one just shown to hold none, so what chain[2] has comes from the document.
	restricted.SetRestricted(true);
	chain = restricted.ReadObjectsFromScrap(scrap);
	ASSERT_EQ(chain.size(), 3u);
	EXPECT_TRUE(chain[2]->AreThemesInitialized());
	std::vector<int32_t> expected;
	// Both ends count: 470 to 481 makes twelve numbers, in rising order as GetThemeSet returns
	// them.
	for (int32_t number = 470; number <= 481; ++number)
		expected.push_back(number);
	EXPECT_EQ(chain[2]->GetThemeSet(), expected);
}

TEST(LayoutScrap, MethodsAndForeignBytesAreRefused)
{
	ScrapFormBytes bytes(false);
	StoredFormData data(bytes.ThreeOvals());
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	KeptChunk method;
	method.fID = MakeIFFID("CCQz");
	method.fData = { 1, 2, 3, 4 };
	// The method sits on Oval2 alone; the cases below depend on whether that oval is among the
	// objects copied.
	ScrapPageOne(document)[1]->KeepChunk(std::move(method));
	ScrapAlerts alerts;
	VScrap scrap;
	// An unrestricted document copies the method with its object.
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, false), 0);
	EXPECT_EQ(VLayoutDocument(nullptr, 0).ReadObjectsFromScrap(scrap).size(), 3u);
	EXPECT_TRUE(alerts.fShown.empty());
	VLayoutDocument restrictedTarget(nullptr, 0);
	restrictedTarget.SetRestricted(true);
	// One object with a method refuses the whole chain: Oval1 and Oval3 are not pasted either.
	EXPECT_TRUE(restrictedTarget.ReadObjectsFromScrap(scrap).empty()) << "a restricted document pastes no method";
	EXPECT_EQ(alerts.fShown, (std::vector<std::pair<sLONG, sLONG>>{ { 809, 3 } }));

	VScrap refused;
	document.SetRestricted(true);
	// Copying is refused with its own result and its own alert, item 2 where pasting gave item 3,
	// and the type is never put on the scrap. The list of alerts is cumulative, so it now holds
	// both.
	EXPECT_EQ(document.WriteObjectsToScrap(refused, false), kLayoutScrapRefused);
	EXPECT_FALSE(refused.IsKindAvailable(VString(kLayoutScrapType)));
	EXPECT_EQ(alerts.fShown, (std::vector<std::pair<sLONG, sLONG>>{ { 809, 3 }, { 809, 2 } }));
	// Not the selection without the method; no alert then.
	ScrapPageOne(document)[0]->SetSelected(true);
	EXPECT_EQ(document.WriteObjectsToScrap(refused, true), 0);
	EXPECT_EQ(alerts.fShown.size(), 2u);

	// A stand-in read in the other byte order keeps bytes that cannot be swapped.
	ScrapFormBytes big(true);
	// The explicit lengths matter: the two-byte literal starts with a zero byte, and without the 2
	// the string would end up empty.
	StoredFormData foreign(big.Form({ big.Chunk("QUIL", big.Word(0) + big.Word(0) + big.Word(50) + big.Word(50) + std::string("\x00\x01", 2) + big.Word(0) + big.Word(0) + big.Word(0) + std::string("\x03###", 4)) }));
	VLayoutDocument other(nullptr, 0);
	ASSERT_TRUE(other.ReadFormData(foreign.fHandle, -1)) << other.GetLastError();
	// Without this state the failure expected below would not prove what it is meant to, so the
	// test stops here if the bytes were swapped after all.
	ASSERT_TRUE(ScrapPageOne(other)[0]->HoldsForeignBytes());
	VScrap none;
	EXPECT_EQ(other.WriteObjectsToScrap(none, false), -36);
	EXPECT_FALSE(none.IsKindAvailable(VString(kLayoutScrapType)));
}

} // namespace
