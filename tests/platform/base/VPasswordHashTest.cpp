// Password hashes: the options' algorithm and cost bounds, the "$2y$" form made, the bcrypt
// forms of other makers accepted (a python3-bcrypt "$2b$" hash), and refusals.

#include "platform/base/VJSONObject.h"
#include "platform/base/VPasswordHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ulmo;

namespace {

// A null algorithm or an undefined cost leaves the property out altogether, which lets a case test
// an option that was not given.
VRefPtr<VJSONObject> Options(const char* inAlgorithm, const VJSONValue& inCost)
{
	VRefPtr<VJSONObject> options(new VJSONObject, false);
	if (inAlgorithm)
		options->SetPropertyAsString(VString("algorithm"), VString(inAlgorithm));
	if (!inCost.IsUndefined())
		options->SetProperty(VString("cost"), inCost);
	return options;
}

} // namespace

TEST(PasswordHash, OptionsPickAlgorithmAndCost)
{
	struct Case {
		const char* fAlgorithm;
		VJSONValue fCost;
		EHashStatus fStatus;
		const char* fPrefix;
	};
	// Costs 3 and 16 are refused while 4 passes. NaN needs its own case: it compares false with
	// every bound, so a check for "too low or too high" alone would let it through.
	const Case cases[] = {
		{ "bcrypt", VJSONValue(Real(4)), EHashStatus::kMade, "$2y$04$" },
		{ "bcrypt", VJSONValue(Real(5)), EHashStatus::kMade, "$2y$05$" },
		{ "bcrypt", VJSONValue(VString("12")), EHashStatus::kMade, "$2y$10$" }, // no number: the default
		{ "bcrypt", VJSONValue(), EHashStatus::kMade, "$2y$10$" },
		{ "bcrypt", VJSONValue(Real(3)), EHashStatus::kCostOutOfRange, "" },
		{ "bcrypt", VJSONValue(Real(16)), EHashStatus::kCostOutOfRange, "" },
		{ "bcrypt", VJSONValue(Real(31)), EHashStatus::kCostOutOfRange, "" },
		{ "bcrypt", VJSONValue(Real(-1)), EHashStatus::kCostOutOfRange, "" },
		{ "bcrypt", VJSONValue(std::numeric_limits<Real>::quiet_NaN()), EHashStatus::kCostOutOfRange, "" },
		{ "md5", VJSONValue(Real(5)), EHashStatus::kUnknownAlgorithm, "" },
		{ nullptr, VJSONValue(Real(5)), EHashStatus::kUnknownAlgorithm, "" },
	};
	for (const Case& c : cases) {
		// Filled beforehand to show that a refusal clears the output instead of leaving the old
		// text.
		VString hash("left over");
		const EHashStatus status = HashGenerate(*Options(c.fAlgorithm, c.fCost), VString("pw"), hash);
		const std::string text = hash.ToUTF8();
		EXPECT_EQ(status, c.fStatus) << (c.fAlgorithm ? c.fAlgorithm : "(none)") << " " << c.fPrefix;
		// For refusals the prefix is empty and this holds for any text; the check for an empty
		// hash below covers them.
		EXPECT_EQ(text.substr(0, std::string(c.fPrefix).size()), c.fPrefix);
		if (status == EHashStatus::kMade) {
			// 7 characters of prefix such as "$2y$04$", 22 of salt and 31 of digest make 60.
			EXPECT_EQ(text.size(), 60u) << text;
			EXPECT_TRUE(HashVerify(VString("pw"), hash)) << text;
		} else {
			EXPECT_TRUE(text.empty()) << text;
		}
	}
}

// Password and cost are the same in both calls, so only the salt can make the hashes differ.
TEST(PasswordHash, EachHashHasItsOwnSalt)
{
	VString first, second;
	ASSERT_EQ(HashGenerate(*Options("bcrypt", VJSONValue(Real(4))), VString("same"), first), EHashStatus::kMade);
	ASSERT_EQ(HashGenerate(*Options("bcrypt", VJSONValue(Real(4))), VString("same"), second), EHashStatus::kMade);
	EXPECT_NE(first.ToUTF8(), second.ToUTF8());
}

TEST(PasswordHash, VerifyAcceptsBcryptFormsAndRefusesTheRest)
{
	// python3-bcrypt: hashpw(b"correct horse", b"$2b$05$abcdefghijklmnopqrstuu")
	const char* kPython = "$2b$05$abcdefghijklmnopqrstuuHNbAKRhpaujgo33bRWs.NLUTJO3lOy2";
	// Index 2 is the letter after "$2". Changing it leaves cost, salt and digest as they were, so
	// the same password has to match under each letter.
	std::string yForm = kPython;
	yForm[2] = 'y';
	std::string aForm = kPython;
	aForm[2] = 'a';
	std::string changed = kPython;
	// The final 2 becomes 3. The 31 digest characters hold 186 bits for 184 bits of digest, and
	// this change touches only the spare ones, so the encoded text has to be compared, not the
	// decoded bytes.
	changed.back() = changed.back() == '2' ? '3' : '2';
	struct Case {
		const char* fPassword;
		std::string fHash;
		bool fAccepted;
	};
	const Case cases[] = {
		{ "correct horse", kPython, true },
		{ "correct horse", yForm, true },
		{ "correct horse", aForm, true },
		{ "correct horsf", kPython, false },
		{ "", kPython, false },
		{ "correct horse", changed, false },
		{ "correct horse", std::string(kPython).substr(0, 40), false },
		{ "correct horse", "", false },
		{ "correct horse", "$1$abcdefgh$uvwxyz", false }, // MD5-crypt is not taken
		{ "correct horse", "correct horse", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(HashVerify(VString(c.fPassword), VString(c.fHash.c_str())), c.fAccepted) << c.fPassword << " " << c.fHash;
}

TEST(PasswordHash, ConstantTimeEquality)
{
	EXPECT_TRUE(EqualInConstantTime("", ""));
	EXPECT_TRUE(EqualInConstantTime("abc", "abc"));
	EXPECT_FALSE(EqualInConstantTime("abc", "abd"));
	EXPECT_FALSE(EqualInConstantTime("abc", "ab"));
	EXPECT_FALSE(EqualInConstantTime("", "a"));
	// The explicit length keeps the zero byte and what follows it. Built from the bare literals,
	// both strings would end after "a" and be equal.
	EXPECT_FALSE(EqualInConstantTime(std::string("a\0b", 3), std::string("a\0c", 3)));
}
