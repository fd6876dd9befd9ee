// "$t:=text_lowercase($t)" and "$t:=text_uppercase($t)", a local's text changed where it is,
// against the walk: texts of every length the changes take in blocks and unit by unit, texts
// past ASCII and empty, and texts whose buffer another holder shares (a variable, an array
// element, a collection's element, an object's property, the caller's parameter, a method's
// constant, a loop's element), which must keep theirs.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	// The parameter's text changed in a local: the caller's variable keeps its own.
	{ "shout", "$w:=$1\n$w:=text_uppercase($w)\n$0:=$w+\"|\"+$1\n" },
	// A local made in the call, changed twice and joined.
	{ "both", "$w:=\"Mixed \"+$1\n$w:=text_lowercase($w)\n$l:=$w\n$w:=text_uppercase($w)\n$0:=$l+\"/\"+$w\n" },
};

TEST(CompiledOwnTextChanges, LocalsTextsChangedWhereTheyAreAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		// Lengths 1 to 20 (one unit, below four, four to seven, eight, to sixteen, past), each
		// lowered then raised, and what each left joined.
		{ "$s:=\"\"\n$t:=\"\"\nFor ($i;1;20)\n  $t:=$t+text_substring(\"AbCdEfGhIjKlMnOpQrSt\";$i;1)\n  $w:=$t+\"\"\n  $w:=text_lowercase($w)\n  $l:=$w\n"
		  "  $w:=text_uppercase($w)\n  $s:=$s+$l+\"=\"+$w+\",\"\nEnd for\n",
			{ "$s=a=A,ab=AB,abc=ABC,abcd=ABCD,abcde=ABCDE,abcdef=ABCDEF,abcdefg=ABCDEFG,abcdefgh=ABCDEFGH,abcdefghi=ABCDEFGHI,abcdefghij=ABCDEFGHIJ,"
			  "abcdefghijk=ABCDEFGHIJK,abcdefghijkl=ABCDEFGHIJKL,abcdefghijklm=ABCDEFGHIJKLM,abcdefghijklmn=ABCDEFGHIJKLMN,abcdefghijklmno=ABCDEFGHIJKLMNO,"
			  "abcdefghijklmnop=ABCDEFGHIJKLMNOP,abcdefghijklmnopq=ABCDEFGHIJKLMNOPQ,abcdefghijklmnopqr=ABCDEFGHIJKLMNOPQR,abcdefghijklmnopqrs=ABCDEFGHIJKLMNOPQRS,"
			  "abcdefghijklmnopqrst=ABCDEFGHIJKLMNOPQRST," } },
		// Past ASCII at the start, the middle and the end of texts of each block length; the
		// empty text; letters next to the ranges' ends ("@[`{").
		{ "$s:=\"\"\nFor each ($v;collection_create(\"Éa\";\"aÉb\";\"abcÉ\";\"abcdefgÉ\";\"aBcDeFgHiJÉ\";\"\";\"@AZ[`az{\";\"@AZ[`az{@AZ[`az{\"))\n"
		  "  $w:=$v+\"\"\n  $w:=text_lowercase($w)\n  $u:=$v+\"\"\n  $u:=text_uppercase($u)\n  $s:=$s+$w+\"/\"+$u+\",\"\nEnd for each\n",
			{ "$s=ea/EA,aeb/AEB,abce/ABCE,abcdefge/ABCDEFGE,abcdefghije/ABCDEFGHIJE,/,@az[`az{/@AZ[`AZ{,@az[`az{@az[`az{/@AZ[`AZ{@AZ[`AZ{," } },
		// Holders sharing the text: a variable, an array element, a collection's element, an
		// object's property, a method's constant (changed again each turn), a loop's element.
		{ "array_declare_text($a;1)\n$a{1}:=\"ArRaY\"\n$c:=collection_create(\"CoLl\")\n$o:=object_create(\"p\";\"PrOp\")\n$s:=\"\"\nFor ($i;1;2)\n"
		  "  $v:=\"VaR\"\n  $w:=$v\n  $w:=text_lowercase($w)\n  $x:=$a{1}\n  $x:=text_lowercase($x)\n  $y:=$c[0]\n  $y:=text_uppercase($y)\n"
		  "  $z:=$o.p\n  $z:=text_lowercase($z)\n  $k:=\"KoNsT\"\n  $k:=text_lowercase($k)\n  $s:=$s+$v+$w+$a{1}+$x+$c[0]+$y+$o.p+$z+$k+\",\"\nEnd for\n"
		  "For each ($e;$c)\n  $e:=text_lowercase($e)\n  $s:=$s+$e\nEnd for each\n$s:=$s+$c[0]\n",
			{ "$s=VaRvarArRaYarrayCoLlCOLLPrOppropkonst,VaRvarArRaYarrayCoLlCOLLPrOppropkonst,collCoLl" } },
		// In callees: the caller's text given as a parameter, a local of the call's own.
		{ "$t:=\"Quiet\"\n$r:=shout($t)+\",\"+$t+\",\"+both(\"Case\")+\",\"+both(\"Two\")\n", { "$r=QUIET|Quiet,Quiet,mixed case/MIXED CASE,mixed two/MIXED TWO" } },
		// A number, then a text, in the variable: the command's error, then its change.
		{ "$w:=5\n$w:=text_lowercase($w)\n$w:=\"AB\"\n$w:=text_lowercase($w)\n", { "$w=ab", "<>lines=4:59 " } },
	};
	ExpectWalkAndCompiledAgree("qz-own-text-changes", cases, kCallees, true);
}

} // namespace
