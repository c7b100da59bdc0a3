#!/usr/bin/env bash
# Builds a SQLite database with the schema, the demo data and N extra customers and
# N extra suppliers, to measure the screen's lookups and checks on large registers.
#
#   bench/make-large-register.sh [N] [OUT.sqlite] [--append]
#
# N defaults to 1000000, OUT to build-db/large-register.sqlite. OUT is built anew from
# db/schema-sqlite.sql and db/demo-sqlite.sql; with --append the rows are added to an
# existing OUT instead (codes go on after the highest code there).
#
# The rows are made inside sqlite3 by a recursive CTE: nothing but bash and the sqlite3
# command-line shell is needed. Every extra row is of type J (CNPJ, 55%: one row in twenty
# has an alphanumeric CNPJ, of the form given since July 2026), F (CPF, 35%), I or O (12
# digits, 5% each). CPF and CNPJ numbers carry valid check digits, but for one row in fifty
# (code ending in 07, 57), whose last digit is wrong, as registers hold typing mistakes.
# Numbers are distinct within each register and from the demo's: extra customers' numbers
# start with 9, extra suppliers' with 8, and no demo number starts with either. A CNPJ's root
# holds 7 digits of the running number k (6 of k / 26 with the letter): past them the number
# goes on in the branch, 0001 for the first 10^7 rows (2.6 * 10^8 with a letter), 0002 for
# the next, and so on, as a company's branches share its root; a register of up to 10^8 rows
# (the CPF's 8 free digits) can be made, and the smaller ones keep the numbers they had.
set -euo pipefail

. "$(dirname "$0")/large-db-common.sh"
large_db_start large-register.sqlite "$@"

# Check digits, in integer arithmetic on k, the running number of the row (substr on
# texts is several times slower). The base number is the prefix digit P followed by k:
#   CPF  P + k in 8 digits (9 digits), then 2 check digits;
#   CNPJ P + k in 7 digits (k modulo 10^7) + branch 1 + k / 10^7 in 4 (12 digits), then 2
#        check digits.
# First sums: CPF weights 10..2, CNPJ weights 5432 98765432. The second sums add one to
# every weight (CNPJ: but 9 becomes 2, at the 5th digit) and the first check digit times 2,
# so they are the first sum plus the digit sum (CNPJ: less 8 times the 5th digit) + 2 d1.
digits() { # V P W...: sum of digit(V at 10^P) * W, then 10^(P-1) with the next W, ...
  local v=$1 p=$2 w e=""
  shift 2
  for w in "$@"; do e+="${e:+ + }($v / $((10 ** p)) % 10) * $w"; p=$((p - 1)); done
  printf '%s' "$e"
}
cnpj_branch='(1 + k / 10000000)'
alnum_branch='(1 + q / 1000000)'
cpf_s1() { printf '%s * 10 + %s' "$1" "$(digits k 7 9 8 7 6 5 4 3 2)"; }
cpf_ds() { printf '%s + %s' "$1" "$(digits k 7 1 1 1 1 1 1 1 1)"; }
cnpj_s1() { printf '%s * 5 + %s + %s' "$1" "$(digits k 6 4 3 2 9 8 7 6)" "$(digits "$cnpj_branch" 3 5 4 3 2)"; }
cnpj_ds() { printf '%s + %s + %s - 8 * (k / 1000 %% 10)' "$1" "$(digits k 6 1 1 1 1 1 1 1)" "$(digits "$cnpj_branch" 3 1 1 1 1)"; }
# The alphanumeric CNPJ (type A here, J in the register): P, the letter of k % 26, q = k / 26
# in 6 digits (q modulo 10^6), branch 1 + q / 10^6. A letter counts as its ASCII code minus
# 48 (A = 17).
alnum_s1() { printf '%s * 5 + (17 + k %% 26) * 4 + %s + %s' "$1" "$(digits q 5 3 2 9 8 7 6)" "$(digits "$alnum_branch" 3 5 4 3 2)"; }
alnum_s2() { printf '%s * 6 + (17 + k %% 26) * 5 + %s + %s' "$1" "$(digits q 5 4 3 2 9 8 7)" "$(digits "$alnum_branch" 3 6 5 4 3)"; }

# rows TABLE CODE TYPE NUMBER LEGALNAME TRADENAME WIDTH PREFIX START ACTIVITY-TABLE
rows() {
  local table=$1 ccode=$2 ctype=$3 cnum=$4 clegal=$5 ctrade=$6 width=$7 prefix=$8 start=$9 act=${10}
  cat <<SQL
INSERT INTO $table ($ccode, $ctype, $cnum, $clegal, $ctrade)
WITH RECURSIVE
  s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $N),
  a AS MATERIALIZED (
    SELECT $start + i AS k, ($start + i) / 26 AS q,
           CASE WHEN i % 20 = 10 THEN 'A' WHEN i % 20 < 11 THEN 'J' WHEN i % 20 < 18 THEN 'F'
                WHEN i % 20 = 18 THEN 'I' ELSE 'O' END AS tp
      FROM s),
  b AS MATERIALIZED (
    SELECT k, tp,
           CASE tp WHEN 'J' THEN $(cnpj_s1 "$prefix") WHEN 'F' THEN $(cpf_s1 "$prefix")
                   WHEN 'A' THEN $(alnum_s1 "$prefix") END AS s1,
           CASE tp WHEN 'J' THEN $(cnpj_ds "$prefix") WHEN 'F' THEN $(cpf_ds "$prefix")
                   WHEN 'A' THEN ($(alnum_s2 "$prefix")) - ($(alnum_s1 "$prefix")) END AS ds
      FROM a),
  c AS MATERIALIZED (
    SELECT k, tp, s1, ds,
           CASE WHEN tp IN ('J', 'A') AND s1 % 11 < 2 THEN 0 WHEN tp IN ('J', 'A') THEN 11 - s1 % 11
                WHEN 11 - s1 % 11 >= 10 THEN 0 ELSE 11 - s1 % 11 END AS d1
      FROM b),
  e AS MATERIALIZED (
    SELECT k, tp, d1, (s1 + ds + 2 * d1) % 11 AS r2 FROM c),
  f AS MATERIALIZED (
    SELECT k, tp, d1,
           (CASE WHEN tp IN ('J', 'A') AND r2 < 2 THEN 0 WHEN tp IN ('J', 'A') THEN 11 - r2
                 WHEN 11 - r2 >= 10 THEN 0 ELSE 11 - r2 END + CASE WHEN k % 50 = 7 THEN 1 ELSE 0 END) % 10 AS d2
      FROM e)
SELECT printf('%021d', k),
       CASE tp WHEN 'A' THEN 'J' ELSE tp END,
       CASE tp
         WHEN 'J' THEN '$prefix' || printf('%07d', k % 10000000) || printf('%04d', 1 + k / 10000000) || d1 || d2
         WHEN 'A' THEN '$prefix' || char(65 + k % 26) || printf('%06d', k / 26 % 1000000)
                       || printf('%04d', 1 + k / 26000000) || d1 || d2
         WHEN 'F' THEN '$prefix' || printf('%08d', k) || d1 || d2
         ELSE '$prefix' || printf('%011d', k) END,
       rtrim(substr(CASE tp
         WHEN 'F' THEN fn.NM || ' ' || s1.NM || ' ' || s2.NM
         WHEN 'J' THEN ac.NM || ' ' || pl.NM || ' ' || sf.NM
         WHEN 'A' THEN ac.NM || ' ' || pl.NM || ' ' || sf.NM
         WHEN 'I' THEN 'Obra ' || pl.NM || ' ' || (k % 900 + 100)
         ELSE 'Comercial ' || pl.NM || ' S.A.' END, 1, $width)),
       rtrim(substr(CASE tp
         WHEN 'F' THEN fn.NM || ' ' || s2.NM
         WHEN 'J' THEN pl.NM || ' ' || ac.SHORT
         WHEN 'A' THEN pl.NM || ' ' || ac.SHORT
         WHEN 'I' THEN 'Obra ' || pl.NM
         ELSE pl.NM END, 1, $width))
  FROM f
  CROSS JOIN TMP_FIRST fn ON fn.ID = (k * 7919 + 3) % (SELECT COUNT(*) FROM TMP_FIRST)
  CROSS JOIN TMP_SURNAME s1 ON s1.ID = (k * 104729 + 17) % (SELECT COUNT(*) FROM TMP_SURNAME)
  CROSS JOIN TMP_SURNAME s2 ON s2.ID = (k * 15485863 + 5) % (SELECT COUNT(*) FROM TMP_SURNAME)
  CROSS JOIN $act ac ON ac.ID = (k * 2750159 + 7) % (SELECT COUNT(*) FROM $act)
  CROSS JOIN TMP_PLACE pl ON pl.ID = (k * 1299709 + 1) % (SELECT COUNT(*) FROM TMP_PLACE)
  CROSS JOIN TMP_SUFFIX sf ON sf.ID = (k * 611953 + 2) % (SELECT COUNT(*) FROM TMP_SUFFIX);
SQL
}

cli_start=$(sqlite3 "$OUT" "SELECT COALESCE(MAX(CAST(CDCLIENTE AS INTEGER)), 0) FROM CLIENTE")
for_start=$(sqlite3 "$OUT" "SELECT COALESCE(MAX(CAST(CDFORNECED AS INTEGER)), 0) FROM FORNECEDOR")
for s in "$cli_start" "$for_start"; do
  if [ $((s + N)) -gt 99999999 ]; then
    echo "too many rows: codes would pass 99999999 (CPF numbers have 8 free digits)" >&2; exit 2
  fi
done

{
  cat <<'SQL'
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA cache_size = -200000;
PRAGMA temp_store = MEMORY;
BEGIN;
CREATE TEMP TABLE TMP_FIRST (ID INTEGER PRIMARY KEY, NM TEXT);
CREATE TEMP TABLE TMP_SURNAME (ID INTEGER PRIMARY KEY, NM TEXT);
CREATE TEMP TABLE TMP_PLACE (ID INTEGER PRIMARY KEY, NM TEXT);
CREATE TEMP TABLE TMP_SUFFIX (ID INTEGER PRIMARY KEY, NM TEXT);
CREATE TEMP TABLE TMP_ACT_CLI (ID INTEGER PRIMARY KEY, NM TEXT, SHORT TEXT);
CREATE TEMP TABLE TMP_ACT_FOR (ID INTEGER PRIMARY KEY, NM TEXT, SHORT TEXT);
INSERT INTO TMP_FIRST (ID, NM) SELECT key, value FROM json_each('["João","José","Antônio","Francisco","Carlos","Paulo","Pedro","Lucas","Luiz","Marcos","Luís","Gabriel","Rafael","Daniel","Marcelo","Bruno","Eduardo","Felipe","Raimundo","Rodrigo","Sebastião","André","Fábio","Márcio","Vinícius","Otávio","Cláudio","Sérgio","Maria","Ana","Francisca","Antônia","Adriana","Juliana","Márcia","Fernanda","Patrícia","Aline","Sandra","Camila","Amanda","Bruna","Jéssica","Letícia","Júlia","Luciana","Vanessa","Mariana","Gabriela","Vitória","Beatriz","Lúcia","Cecília","Helena","Inês","Glória","Débora"]');
INSERT INTO TMP_SURNAME (ID, NM) SELECT key, value FROM json_each('["Silva","Santos","Oliveira","Souza","Rodrigues","Ferreira","Alves","Pereira","Lima","Gomes","Costa","Ribeiro","Martins","Carvalho","Almeida","Lopes","Soares","Fernandes","Vieira","Barbosa","Rocha","Dias","Nascimento","Andrade","Moreira","Nunes","Marques","Machado","Mendes","Freitas","Cardoso","Ramos","Gonçalves","Santana","Teixeira","Araújo","Conceição","Brandão","Magalhães","Assunção","Simões","Guimarães","Falcão","Peixoto","Brito","Macêdo","Romão","Sampaio"]');
INSERT INTO TMP_PLACE (ID, NM) SELECT key, value FROM json_each('["São José","Santa Luzia","Bandeirantes","Ipiranga","Paraná","Cerrado","Pantanal","Araucária","Guaíba","Tietê","Paraíba","Horizonte","Aurora","Estrela","Boa Esperança","Aparecida","Três Irmãos","Vale Verde","Planalto","Litoral","Sertão","Serra Gaúcha","Amazônia","Capixaba","Mineira","Paulista","Nordeste","Atlântico","Imperial","Progresso","União","Santa Cruz","São Cristóvão","São Jorge","São Pedro","Santo Antônio","Guarani","Iguaçu","Jaraguá","Tocantins","Xingu"]');
INSERT INTO TMP_SUFFIX (ID, NM) SELECT key, value FROM json_each('["Ltda","Ltda.","S.A.","Ltda - ME","Ltda - EPP"]');
INSERT INTO TMP_ACT_CLI (ID, NM, SHORT) SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each('[["Comércio de Alimentos","Alimentos"],["Indústria Metalúrgica","Metalúrgica"],["Distribuidora de Bebidas","Bebidas"],["Indústria de Móveis","Móveis"],["Têxtil","Têxtil"],["Agropecuária","Agro"],["Laticínios","Laticínios"],["Cerâmica","Cerâmica"],["Materiais de Construção","Materiais"],["Papel e Celulose","Papel"],["Indústria Química","Química"],["Plásticos","Plásticos"],["Autopeças","Autopeças"],["Calçados","Calçados"],["Embalagens","Embalagens"],["Cerealista","Grãos"],["Frigorífico","Carnes"],["Atacadista","Atacado"]]');
INSERT INTO TMP_ACT_FOR (ID, NM, SHORT) SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each('[["Auto Posto","Posto"],["Pneus","Pneus"],["Peças Diesel","Diesel"],["Oficina Mecânica","Mecânica"],["Borracharia","Borracharia"],["Lubrificantes","Lubrificantes"],["Seguros","Seguros"],["Implementos Rodoviários","Implementos"],["Transportes","Transportes"],["Logística","Logística"],["Armazéns Gerais","Armazéns"],["Caminhões","Caminhões"],["Baterias","Baterias"],["Combustíveis","Combustíveis"]]');
SQL
  rows CLIENTE CDCLIENTE IDTPIJURCLIE NRINSJURCLIE NMRAZSOCCLIE NMFANTCLIE 50 9 "$cli_start" TMP_ACT_CLI
  rows FORNECEDOR CDFORNECED IDTPIJURFORN NRINSJURFORN NMRAZSOCFORN NMFANTFORN 40 8 "$for_start" TMP_ACT_FOR
  echo "COMMIT;"
  echo "ANALYZE;"
} | sqlite3 -bail "$OUT" >/dev/null

end_time=$(date +%s.%N)
counts=$(sqlite3 "$OUT" "SELECT (SELECT COUNT(*) FROM CLIENTE) || ' customers, ' || (SELECT COUNT(*) FROM FORNECEDOR) || ' suppliers'")
printf '%s: %s (%d added to each register) in %.1f s\n' "$OUT" "$counts" "$N" \
  "$(awk "BEGIN { print $end_time - $start_time }")"
