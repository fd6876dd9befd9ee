# Sourced by the bench scripts that build generated applications.
# write_structure FILE NAME TABLES KIND...: a structure.xml of TABLES tables "Table_n", each
# with one field "Field_n" of each KIND in order.
write_structure() {
  local file=$1 name=$2 tables=$3 t f
  shift 3
  {
    echo "<base name=\"$name\">"
    for ((t = 1; t <= tables; t++)); do
      echo "  <table name=\"Table_$t\">"
      for ((f = 1; f <= $#; f++)); do
        echo "    <field name=\"Field_$f\" kind=\"${!f}\"/>"
      done
      echo '  </table>'
    done
    echo '</base>'
  } > "$file"
}
