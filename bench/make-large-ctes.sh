#!/usr/bin/env bash
# Builds a SQLite database with the schema, the demo data and N extra CT-e documents
# (table CONHECTRANSP), to measure the report's query on a large document table.
#
#   bench/make-large-ctes.sh [N] [OUT.sqlite] [--append]
#
# N defaults to 1000000, OUT to build-db/large-ctes.sqlite. OUT is built anew from
# db/schema-sqlite.sql and db/demo-sqlite.sql; with --append the documents are added to
# an existing OUT instead, for instance one made by make-large-register.sh, so that the
# documents name parties of the large registers too.
#
# The rows are made inside sqlite3 by a recursive CTE, deterministically (no random()):
# the same N gives the same rows. They spread over every establishment, both registers,
# every municipality and operation type, all six statuses, and issue dates from
# 2026-05-01 to 2026-12-31. Numbers go on after the highest NRCONHEC in the table, so
# every document is new; each access key has its valid check digit.
set -euo pipefail

. "$(dirname "$0")/large-db-common.sh"
large_db_start large-ctes.sqlite "$@"

first_nr=$(sqlite3 "$OUT" "SELECT COALESCE(MAX(NRCONHEC), 0) FROM CONHECTRANSP")
if [ $((first_nr + N)) -gt 999999999 ]; then
  echo "too many documents: NRCONHEC would pass 9 digits" >&2; exit 2
fi

# h M C: a deterministic spread of the row number i over 0..16777215 (the high 24 bits
# of a 32-bit multiplicative hash; M is odd).
h() { printf '(((i * %s + %s) %% 4294967296) / 256)' "$1" "$2"; }

# Check digit of the access key: mod 11 over its 43 digits with the weights 2..9 from the
# right. Key layout: cUF (1-2), year and month (3-6), CNPJ (7-20), model 57 (21-22),
# series 001 (23-25), number (26-34), emission type 1 (35), random code (36-43).
# The sum is built from parts: the establishment's (cUF and CNPJ, once per row of
# TMP_EST), the date's, the constants', and the number's and code's in integer arithmetic.
w() { echo $((2 + (43 - $1) % 8)); }
est_sum="substr(CUF, 1, 1) * $(w 1) + substr(CUF, 2, 1) * $(w 2)"
for j in $(seq 7 20); do est_sum+=" + substr(CNPJ, $((j - 6)), 1) * $(w "$j")"; done
date_sum="substr(DT, 3, 1) * $(w 3) + substr(DT, 4, 1) * $(w 4) + substr(DT, 6, 1) * $(w 5) + substr(DT, 7, 1) * $(w 6)"
const_sum=$((5 * $(w 21) + 7 * $(w 22) + 1 * $(w 25) + 1 * $(w 35)))
num_sum=""
for j in $(seq 26 34); do num_sum+="${num_sum:+ + }(NR / $((10 ** (34 - j))) % 10) * $(w "$j")"; done
cct_sum=""
for j in $(seq 36 43); do cct_sum+="${cct_sum:+ + }(CCT / $((10 ** (43 - j))) % 10) * $(w "$j")"; done

sqlite3 -bail "$OUT" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA cache_size = -200000;
PRAGMA temp_store = MEMORY;
BEGIN;
-- Numbered copies of the rows to choose from (ID from 0), and their counts.
CREATE TEMP TABLE TMP_EST AS
  SELECT ROW_NUMBER() OVER (ORDER BY I.CDEMPRESA, I.CDINSCESTA) - 1 AS ID,
         I.CDEMPRESA, I.CDINSCESTA, I.NRINSJURIEST AS CNPJ,
         COALESCE((SELECT substr(C.NRCHAVEACESSO, 1, 2) FROM CONHECTRANSP C
                    WHERE C.CDEMPRESA = I.CDEMPRESA AND C.CDINSCESTA = I.CDINSCESTA LIMIT 1), '35') AS CUF
    FROM INSCRESTAD I;
ALTER TABLE TMP_EST ADD COLUMN KEYSUM INTEGER;
UPDATE TMP_EST SET KEYSUM = $est_sum;
CREATE TEMP TABLE TMP_CLI (ID INTEGER PRIMARY KEY, CD TEXT);
INSERT INTO TMP_CLI (ID, CD) SELECT ROW_NUMBER() OVER (ORDER BY CDCLIENTE) - 1, CDCLIENTE FROM CLIENTE;
CREATE TEMP TABLE TMP_FOR (ID INTEGER PRIMARY KEY, CD TEXT);
INSERT INTO TMP_FOR (ID, CD) SELECT ROW_NUMBER() OVER (ORDER BY CDFORNECED) - 1, CDFORNECED FROM FORNECEDOR;
CREATE TEMP TABLE TMP_MUN (ID INTEGER PRIMARY KEY, CDPAIS TEXT, SGESTADO TEXT, CDMUNICIPIO TEXT);
INSERT INTO TMP_MUN SELECT ROW_NUMBER() OVER (ORDER BY CDPAIS, SGESTADO, CDMUNICIPIO) - 1, CDPAIS, SGESTADO, CDMUNICIPIO FROM MUNICIPIO;
CREATE TEMP TABLE TMP_OP (ID INTEGER PRIMARY KEY, IDENTRSAIDOP TEXT, CDTIPOOPER TEXT);
INSERT INTO TMP_OP SELECT ROW_NUMBER() OVER (ORDER BY IDENTRSAIDOP DESC, CDTIPOOPER) - 1, IDENTRSAIDOP, CDTIPOOPER FROM TIPOOPERAC;
CREATE TEMP TABLE TMP_PROD (ID INTEGER PRIMARY KEY, NM TEXT);
INSERT INTO TMP_PROD (ID, NM) SELECT key, value FROM json_each('["Alimentos industrializados","Bebidas","Eletrodomésticos","Peças automotivas","Soja em grãos","Milho em grãos","Móveis","Produtos químicos","Papel e papelão","Revestimentos cerâmicos","Medicamentos","Calçados","Tecidos","Fertilizantes","Cimento ensacado","Aço em bobinas","Carne congelada","Frutas frescas"]');
CREATE TEMP TABLE TMP_N AS SELECT
  (SELECT COUNT(*) FROM TMP_EST) AS EST, (SELECT COUNT(*) FROM TMP_CLI) AS CLI,
  (SELECT COUNT(*) FROM TMP_FOR) AS FORN, (SELECT COUNT(*) FROM TMP_MUN) AS MUN,
  (SELECT COUNT(*) FROM TMP_OP) AS OP, (SELECT COUNT(*) FROM TMP_PROD) AS PROD;

INSERT INTO CONHECTRANSP (
  CDEMPRESA, CDINSCESTA, SERIECONHEC, NRCONHEC, NRCHAVEACESSO, DTEMISSAO, IDSTATUSCTE,
  NRPROTOCOLO, IDENTRSAIDOP, CDTIPOOPER, IDCADREMETENTE, CDREMETENTE, IDCADEXPEDIDOR,
  CDEXPEDIDOR, IDCADRECEBEDOR, CDRECEBEDOR, IDCADDESTINATA, CDDESTINATA, IDCADTOMADOR,
  CDTOMADOR, CDPAISINISERV, SGESTADOINISERV, CDMUNICINISERV, CDPAISFIMSERV,
  SGESTADOFIMSERV, CDMUNICFIMSERV, DSPRODPREDOM, VLTOTPREST, VLCARGA, QTPESOCARGA)
WITH RECURSIVE
  s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $N),
  a AS MATERIALIZED (
    SELECT i, $first_nr + i AS NR,
           $(h 2654435761 11) AS H1, $(h 2246822519 23) AS H2, $(h 3266489917 37) AS H3,
           $(h 668265263 41) AS H4, $(h 374761393 53) AS H5, $(h 2869860233 67) AS H6,
           $(h 3432918353 79) * 5 % 100000000 AS CCT,
           date('2026-05-01', '+' || ($(h 461845907 89) % 245) || ' days') AS DT
      FROM s),
  c AS MATERIALIZED (
    SELECT a.*, e.CDEMPRESA, e.CDINSCESTA,
           e.CUF || substr(a.DT, 3, 2) || substr(a.DT, 6, 2) || e.CNPJ || '57' || '001'
             || printf('%09d', a.NR) || '1' || printf('%08d', a.CCT) AS K,
           (e.KEYSUM + $const_sum + $date_sum + $num_sum + $cct_sum) % 11 AS KR,
           substr('AAAAAAAAAAAAAAAACCCDPPRRRTT', 1 + a.H2 % 27, 1) AS ST
      FROM a CROSS JOIN TMP_N n
      CROSS JOIN TMP_EST e ON e.ID = a.H1 % n.EST),
  p AS MATERIALIZED (
    SELECT c.*,
           c.K || CASE WHEN KR < 2 THEN 0 ELSE 11 - KR END AS CHAVE,
           CASE WHEN H3 % 10 < 7 THEN 'C' ELSE 'F' END AS T_REME,
           CASE WHEN H3 / 10 % 10 < 7 THEN 'C' ELSE 'F' END AS T_DEST,
           CASE WHEN H4 % 4 = 0 THEN CASE WHEN H4 / 4 % 10 < 7 THEN 'C' ELSE 'F' END END AS T_EXPE,
           CASE WHEN H5 % 5 = 0 THEN CASE WHEN H5 / 5 % 10 < 7 THEN 'C' ELSE 'F' END END AS T_RECE,
           H3 / 100 % 20 AS TOMA
      FROM c),
  q AS (
    SELECT p.*,
           CASE T_REME WHEN 'C' THEN (SELECT CD FROM TMP_CLI WHERE ID = H4 % n.CLI)
                       ELSE (SELECT CD FROM TMP_FOR WHERE ID = H4 % n.FORN) END AS C_REME,
           CASE T_DEST WHEN 'C' THEN (SELECT CD FROM TMP_CLI WHERE ID = H5 % n.CLI)
                       ELSE (SELECT CD FROM TMP_FOR WHERE ID = H5 % n.FORN) END AS C_DEST,
           CASE T_EXPE WHEN 'C' THEN (SELECT CD FROM TMP_CLI WHERE ID = H6 % n.CLI)
                       WHEN 'F' THEN (SELECT CD FROM TMP_FOR WHERE ID = H6 % n.FORN) END AS C_EXPE,
           CASE T_RECE WHEN 'C' THEN (SELECT CD FROM TMP_CLI WHERE ID = H1 % n.CLI)
                       WHEN 'F' THEN (SELECT CD FROM TMP_FOR WHERE ID = H1 % n.FORN) END AS C_RECE,
           n.MUN, n.OP, n.PROD
      FROM p CROSS JOIN TMP_N n)
SELECT q.CDEMPRESA, q.CDINSCESTA, 1, q.NR, q.CHAVE, q.DT, q.ST,
       CASE WHEN q.ST IN ('A', 'C', 'D') THEN substr(q.CHAVE, 1, 2) || '3' || substr(q.DT, 3, 2) || printf('%010d', q.NR) END,
       o.IDENTRSAIDOP, o.CDTIPOOPER,
       q.T_REME, q.C_REME, q.T_EXPE, q.C_EXPE, q.T_RECE, q.C_RECE, q.T_DEST, q.C_DEST,
       CASE WHEN q.TOMA < 9 THEN q.T_REME WHEN q.TOMA < 16 THEN q.T_DEST
            WHEN q.TOMA < 18 AND q.T_EXPE IS NOT NULL THEN q.T_EXPE ELSE q.T_REME END,
       CASE WHEN q.TOMA < 9 THEN q.C_REME WHEN q.TOMA < 16 THEN q.C_DEST
            WHEN q.TOMA < 18 AND q.T_EXPE IS NOT NULL THEN q.C_EXPE ELSE q.C_REME END,
       mi.CDPAIS, mi.SGESTADO, mi.CDMUNICIPIO, mf.CDPAIS, mf.SGESTADO, mf.CDMUNICIPIO,
       pr.NM,
       round(180 + (15 + q.H5 % 32000) * (0.08 + (q.H6 % 38) / 100.0) + (15 + q.H5 % 32000) * (4 + q.H4 % 56) * 0.003, 2),
       round((15 + q.H5 % 32000) * (4 + q.H4 % 56) + (q.H3 % 100) / 100.0, 2),
       (15 + q.H5 % 32000) + (q.H2 % 1000) / 1000.0
  FROM q
  CROSS JOIN TMP_OP o ON o.ID = q.H2 / 27 % q.OP
  CROSS JOIN TMP_MUN mi ON mi.ID = q.H3 / 2000 % q.MUN
  CROSS JOIN TMP_MUN mf ON mf.ID = q.H4 / 1000 % q.MUN
  CROSS JOIN TMP_PROD pr ON pr.ID = q.H1 / 16 % q.PROD;
COMMIT;
ANALYZE;
SQL

end_time=$(date +%s.%N)
count=$(sqlite3 "$OUT" "SELECT COUNT(*) FROM CONHECTRANSP")
printf '%s: %s CT-e documents (%d added) in %.1f s\n' "$OUT" "$count" "$N" \
  "$(awk "BEGIN { print $end_time - $start_time }")"
