#!/usr/bin/env bash
# Loads db/schema-sqlite.sql and db/demo-sqlite.sql into a fresh SQLite file and checks
# the demo data with the queries that the CT-e report screen runs, plus the sample keys
# that docs/database.md promises. Needs bash and the sqlite3 shell; when python3 is
# there too, it also checks that the committed SQL files are what db/generate_demo.py
# writes. Ends with the line "N passed, N failed"; exits non-zero on any failure.
#
#   db/check-demo.sh [WORKDIR]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
mkdir -p "$work"
db="$work/demo-check.sqlite"
rm -f "$db"

passed=0
failed=0
check() { # NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}
q() { sqlite3 -batch "$db" "$@"; }
# qp PARAMS... -- SQL: run SQL with named parameters set as ".param set" lines
qp() {
  local script=""
  while [ "$1" != "--" ]; do script+=".param set $1 \"$2\""$'\n'; shift 2; done
  shift
  printf '%s%s\n' "$script" "$1" | sqlite3 -batch "$db"
}

t0=$(date +%s%N)
sqlite3 "$db" < "$here/schema-sqlite.sql" && sqlite3 "$db" < "$here/demo-sqlite.sql"
check "schema and demo load" 0 $?
ms=$(( ($(date +%s%N) - t0) / 1000000 ))
check "load takes under 5 s" yes "$([ "$ms" -lt 5000 ] && echo yes || echo "no ($ms ms)")"

check "row counts" "4|8|304|204|21|44|632|14|4005" "$(q "SELECT (SELECT COUNT(*) FROM EMPRESA), (SELECT COUNT(*) FROM INSCRESTAD), (SELECT COUNT(*) FROM CLIENTE), (SELECT COUNT(*) FROM FORNECEDOR), (SELECT COUNT(*) FROM PAIS), (SELECT COUNT(*) FROM ESTADO), (SELECT COUNT(*) FROM MUNICIPIO), (SELECT COUNT(*) FROM TIPOOPERAC), (SELECT COUNT(*) FROM CONHECTRANSP)")"
check "foreign keys hold" "" "$(q "PRAGMA foreign_key_check")"
check "customer types" "F,I,J,O" "$(q "SELECT group_concat(t) FROM (SELECT DISTINCT IDTPIJURCLIE t FROM CLIENTE ORDER BY 1)")"
check "supplier types" "F,I,J,O" "$(q "SELECT group_concat(t) FROM (SELECT DISTINCT IDTPIJURFORN t FROM FORNECEDOR ORDER BY 1)")"
check "customer numbers distinct" 0 "$(q "SELECT COUNT(*) - COUNT(DISTINCT NRINSJURCLIE) FROM CLIENTE")"
check "supplier numbers distinct" 0 "$(q "SELECT COUNT(*) - COUNT(DISTINCT NRINSJURFORN) FROM FORNECEDOR")"
check "numbers are bare digits" 0 "$(q "SELECT COUNT(*) FROM (SELECT IDTPIJURCLIE t, NRINSJURCLIE n FROM CLIENTE UNION ALL SELECT IDTPIJURFORN, NRINSJURFORN FROM FORNECEDOR UNION ALL SELECT IDTPIJURIEST, NRINSJURIEST FROM INSCRESTAD) WHERE t <> 'J' AND n GLOB '*[^0-9]*'")"
check "CNPJ numbers: twelve upper-case letters or digits, two digits" 0 "$(q "SELECT COUNT(*) FROM (SELECT IDTPIJURCLIE t, NRINSJURCLIE n FROM CLIENTE UNION ALL SELECT IDTPIJURFORN, NRINSJURFORN FROM FORNECEDOR UNION ALL SELECT IDTPIJURIEST, NRINSJURIEST FROM INSCRESTAD) WHERE t = 'J' AND (substr(n, 1, 12) GLOB '*[^0-9A-Z]*' OR substr(n, 13) GLOB '*[^0-9]*')")"
check "alphanumeric CNPJs in both registers" "2|3" "$(q "SELECT (SELECT COUNT(*) FROM CLIENTE WHERE NRINSJURCLIE GLOB '*[A-Z]*'), (SELECT COUNT(*) FROM FORNECEDOR WHERE NRINSJURFORN GLOB '*[A-Z]*')")"
check "F numbers have 11 digits, J 14" 0 "$(q "SELECT COUNT(*) FROM CLIENTE WHERE (IDTPIJURCLIE = 'F' AND length(NRINSJURCLIE) <> 11) OR (IDTPIJURCLIE = 'J' AND length(NRINSJURCLIE) <> 14)")"
check "codes at their width" 0 "$(q "SELECT COUNT(*) FROM CLIENTE WHERE length(CDCLIENTE) <> 21 OR CDCLIENTE GLOB '*[^0-9]*'")"
check "all six statuses" "A,C,D,P,R,T" "$(q "SELECT group_concat(s) FROM (SELECT DISTINCT IDSTATUSCTE s FROM CONHECTRANSP ORDER BY 1)")"
check "both directions" "E,S" "$(q "SELECT group_concat(s) FROM (SELECT DISTINCT IDENTRSAIDOP s FROM CONHECTRANSP ORDER BY 1)")"
check "issue dates" "2026-05-01|2026-12-31" "$(q "SELECT MIN(DTEMISSAO), MAX(DTEMISSAO) FROM CONHECTRANSP")"
check "access keys have 44 digits" 0 "$(q "SELECT COUNT(*) FROM CONHECTRANSP WHERE length(NRCHAVEACESSO) <> 44 OR NRCHAVEACESSO GLOB '*[^0-9]*'")"
check "parties of both registers" "C,F" "$(q "SELECT group_concat(s) FROM (SELECT DISTINCT IDCADREMETENTE s FROM CONHECTRANSP ORDER BY 1)")"

# The screen's own statements
check "company lookup" "01|02|03|04" "$(q "SELECT E.CDEMPRESA, E.NMEMPRESA, E.NMRAZSOCEMPR FROM EMPRESA E ORDER BY CDEMPRESA" | cut -d'|' -f1 | paste -sd'|')"
check "company check" "01|Rodoviário Ipiranga|Transportadora Rodoviária Ipiranga Ltda." \
  "$(qp :P_CDEMPRESA "'01'" -- "SELECT E.CDEMPRESA, E.NMEMPRESA, E.NMRAZSOCEMPR FROM EMPRESA E WHERE CDEMPRESA = :P_CDEMPRESA;")"
check "registration lookup of company 01" "110042490011,78612347,9041273531" \
  "$(qp :P_CDEMPRESA "'01'" -- "SELECT CDEMPRESA, CDINSCESTA, NRINSJURIEST, IDTPIJURIEST FROM INSCRESTAD WHERE CDEMPRESA = :P_CDEMPRESA ORDER BY CDINSCESTA ;" | cut -d'|' -f2 | paste -sd,)"
check "registration check" "01|110042490011|43218765000105|J" \
  "$(qp :P_CDEMPRESA "'01'" :P_CDINSCESTA "'110042490011'" -- "SELECT CDEMPRESA, CDINSCESTA, NRINSJURIEST, IDTPIJURIEST FROM INSCRESTAD WHERE CDEMPRESA = :P_CDEMPRESA AND CDINSCESTA = :P_CDINSCESTA ;")"
check "registration of another company" "" \
  "$(qp :P_CDEMPRESA "'02'" :P_CDINSCESTA "'110042490011'" -- "SELECT CDEMPRESA FROM INSCRESTAD WHERE CDEMPRESA = :P_CDEMPRESA AND CDINSCESTA = :P_CDINSCESTA ;")"
cli="SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = COALESCE(:P_CDCLIENTE, CDCLIENTE) AND NRINSJURCLIE = COALESCE(:P_NRINSJURCLIE, NRINSJURCLIE);"
check "customer check by number (F)" "000000000000000000002|F|12345678909|José Antônio da Conceição" \
  "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'12345678909'" -- "$cli")"
check "customer check by number (J)" "000000000000000000001|J|34567812000135|Comércio de Alimentos São José Ltda" \
  "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'34567812000135'" -- "$cli")"
check "customer check keeps a leading zero" "000000000000000000006|F|01234567890|Maria de Fátima Gonçalves" \
  "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'01234567890'" -- "$cli")"
check "customer check by code" "000000000000000000005|J|45123987000170|Distribuidora D'Ávila Ltda" \
  "$(qp :P_CDCLIENTE "'000000000000000000005'" :P_NRINSJURCLIE NULL -- "$cli")"
check "customer check, both null" 304 "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE NULL -- "$cli" | wc -l | tr -d ' ')"
check "customer check, unknown number" "" "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'12345678900'" -- "$cli")"
check "customer check by alphanumeric CNPJ" "000000000000000000301|J|12ABC34501DE35|Alfa Numérica Transportes Ltda" \
  "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'12ABC34501DE35'" -- "$cli")"
check "customer check, alphanumeric CNPJ in lower case" "" "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'12abc34501de35'" -- "$cli")"
check "customer check, wrong check digits registered" "000000000000000000304|F|34567891229|Rosângela Aparecida Nunes" \
  "$(qp :P_CDCLIENTE NULL :P_NRINSJURCLIE "'34567891229'" -- "$cli")"
forn="SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN FROM FORNECEDOR WHERE CDFORNECED = COALESCE(:P_CDFORNECED, CDFORNECED) AND NRINSJURFORN = COALESCE(:P_NRINSJURFORN, NRINSJURFORN);"
check "supplier check by number" "000000000000000000005|J|34567812000135|Comércio de Alimentos São José Ltda" \
  "$(qp :P_CDFORNECED NULL :P_NRINSJURFORN "'34567812000135'" -- "$forn")"
check "supplier check by alphanumeric CNPJ" "000000000000000000201|J|A1B2C3D4E5F668|Peças Alfanuméricas do Sul Ltda" \
  "$(qp :P_CDFORNECED NULL :P_NRINSJURFORN "'A1B2C3D4E5F668'" -- "$forn")"
check "December documents of the alphanumeric customer 301" 4 \
  "$(q "SELECT COUNT(*) FROM CONHECTRANSP WHERE DTEMISSAO >= '2026-12-01' AND '000000000000000000301' IN (CASE IDCADREMETENTE WHEN 'C' THEN CDREMETENTE END, CASE IDCADDESTINATA WHEN 'C' THEN CDDESTINATA END, CASE IDCADTOMADOR WHEN 'C' THEN CDTOMADOR END)")"
check "customer lookup ordered by number" "$(q "SELECT NRINSJURCLIE FROM CLIENTE" | LC_ALL=C sort | head -1)" \
  "$(q "SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE, NMFANTCLIE FROM CLIENTE ORDER BY NRINSJURCLIE" | head -1 | cut -d'|' -f3)"
check "country check" "1058|Brasil|1058" \
  "$(qp :P_CDPAIS "'1058'" -- "SELECT CDPAIS, NMPAIS, CDPAISBACEN FROM PAIS WHERE CDPAIS = :P_CDPAIS ORDER BY CDPAIS;")"
check "states of Brasil" 27 "$(qp :P_CDPAIS "'1058'" -- "SELECT SGESTADO, NMESTADO, CDESTADOIBGE FROM ESTADO WHERE CDPAIS = :P_CDPAIS ORDER BY SGESTADO;" | wc -l | tr -d ' ')"
check "state check" "SP|São Paulo|35" \
  "$(qp :P_CDPAIS "'1058'" :P_SGESTADO "'SP'" -- "SELECT SGESTADO, NMESTADO, CDESTADOIBGE FROM ESTADO WHERE CDPAIS = :P_CDPAIS AND SGESTADO = :P_SGESTADO ORDER BY SGESTADO;")"
check "state without its country" "" \
  "$(qp :P_CDPAIS "''" :P_SGESTADO "'SP'" -- "SELECT SGESTADO FROM ESTADO WHERE CDPAIS = :P_CDPAIS AND SGESTADO = :P_SGESTADO ORDER BY SGESTADO;")"
check "municipality check" "0001|São Paulo|3550308" \
  "$(qp :P_CDPAIS "'1058'" :P_SGESTADO "'SP'" :P_CDMUNICIPIO "'0001'" -- "SELECT CDMUNICIPIO, NMMUNICIPIO, CDMUNICIBGE FROM MUNICIPIO WHERE CDPAIS = :P_CDPAIS AND SGESTADO = :P_SGESTADO AND CDMUNICIPIO = :P_CDMUNICIPIO ORDER BY CDMUNICIPIO;")"
check "same state letters, other country" "0001|Bahía Blanca|9999999" \
  "$(qp :P_CDPAIS "'0639'" :P_SGESTADO "'BA'" :P_CDMUNICIPIO "'0001'" -- "SELECT CDMUNICIPIO, NMMUNICIPIO, CDMUNICIBGE FROM MUNICIPIO WHERE CDPAIS = :P_CDPAIS AND SGESTADO = :P_SGESTADO AND CDMUNICIPIO = :P_CDMUNICIPIO ORDER BY CDMUNICIPIO;")"
check "exit operation types" "S01,S02,S03,S04,S05,S06,S07,S08" \
  "$(qp :P_IDENTRSAIDOP "'S'" -- "SELECT IDENTRSAIDOP, CDTIPOOPER, NMTIPOOPER, IDENTRSAIDOP||CDTIPOOPER AS CHAVE FROM TIPOOPERAC WHERE IDENTRSAIDOP = :P_IDENTRSAIDOP ORDER BY CDTIPOOPER ;" | cut -d'|' -f4 | paste -sd,)"
check "report index is used" "yes" \
  "$(q "EXPLAIN QUERY PLAN SELECT COUNT(*) FROM CONHECTRANSP WHERE CDEMPRESA = '01' AND CDINSCESTA = '110042490011' AND DTEMISSAO BETWEEN '2026-11-01' AND '2026-11-30'" | grep -q IX_CONHECTRANSP_EMISSAO && echo yes)"
check "documents of 01/110042490011 in November" 122 \
  "$(q "SELECT COUNT(*) FROM CONHECTRANSP WHERE CDEMPRESA = '01' AND CDINSCESTA = '110042490011' AND DTEMISSAO BETWEEN '2026-11-01' AND '2026-11-30'")"

if command -v python3 >/dev/null; then
  gen="$work/generated"
  rm -rf "$gen"
  python3 "$here/generate_demo.py" "$gen"
  for f in demo-sqlite.sql demo-firebird.sql schema-postgresql.sql schema-firebird.sql; do
    check "$f is what the generator writes" same "$(cmp -s "$gen/$f" "$here/$f" && echo same || echo differs)"
  done
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
