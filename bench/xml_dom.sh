#!/usr/bin/env bash
# XML DOM documents of methods run by qzlang, each against the outside program doing the same
# work, in one run:
#   xml_parse_source of a generated MB-megabyte document against xmllint --noout (20; within 2x),
#   the same validated by an XSD against xmllint --noout --schema (within 2.5x),
#   a document of ELEMENTS elements with attributes built (xml_element_create,
#   xml_attributes_set) and exported (xml_export_to_file) against python3's
#   xml.etree.ElementTree building and writing it (100,000; within 2x).
#   bench/xml_dom.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
MB="${MB:-20}"
ELEMENTS="${ELEMENTS:-100000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
source "$ROOT/bench/xml_items.sh"

report() { # name ours theirs limit
  awk -v n="$1" -v a="$2" -v b="$3" -v l="$4" 'BEGIN {
    r = b > 0 ? a / b : 0
    printf "%-28s %7d ms  against %7d ms  %.2fx (target %sx) %s\n", n, a, b, r, l, (r <= l ? "ok" : "SLOWER") }'
}

make_items_document "$WORK/doc.xml" "$MB"
cat > "$WORK/doc.xsd" <<'XSD'
<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="list"><xs:complexType><xs:sequence>
    <xs:element name="item" maxOccurs="unbounded"><xs:complexType>
      <xs:sequence><xs:element name="name" type="xs:string"/><xs:element name="price" type="xs:decimal"/></xs:sequence>
      <xs:attribute name="id" type="xs:ID"/><xs:attribute name="kind" type="xs:string"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
XSD

printf '$r:=xml_parse_source($1)\nxml_document_close($r)\n' > "$WORK/parse.qz"
printf '$r:=xml_parse_source($1;boolean_true;$2)\nxml_document_close($r)\n' > "$WORK/validate.qz"
cat > "$WORK/build.qz" <<QZ
\$r:=xml_root_create("list")
For (\$i;1;$ELEMENTS)
\$e:=xml_element_create(\$r;"item")
xml_attributes_set(\$e;"id";"i"+value_to_text(\$i);"kind";"k")
End for
xml_export_to_file(\$r;\$1)
QZ
cat > "$WORK/build.py" <<PY
import sys
import xml.etree.ElementTree as ET
def main():
    root = ET.Element("list")
    for i in range(1, $ELEMENTS + 1):
        ET.SubElement(root, "item", {"id": "i" + str(i), "kind": "k"})
    ET.indent(root)
    ET.ElementTree(root).write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
main()
PY

# Each once first, so that both read a warm file cache.
"$QZLANG" run "$WORK/parse.qz" "$WORK/doc.xml" >/dev/null 2>&1 || true
xmllint --noout "$WORK/doc.xml"
report "parse ${MB} MB" "$(ms "$QZLANG" run "$WORK/parse.qz" "$WORK/doc.xml")" "$(ms xmllint --noout "$WORK/doc.xml")" 2
report "parse ${MB} MB with XSD" "$(ms "$QZLANG" run "$WORK/validate.qz" "$WORK/doc.xml" "$WORK/doc.xsd")" "$(ms xmllint --noout --schema "$WORK/doc.xsd" "$WORK/doc.xml")" 2.5
report "build and export $ELEMENTS" "$(ms "$QZLANG" run "$WORK/build.qz" "$WORK/built.xml")" "$(ms python3 "$WORK/build.py" "$WORK/built_py.xml")" 2
xmllint --noout "$WORK/built.xml"
