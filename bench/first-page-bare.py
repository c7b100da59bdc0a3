#!/usr/bin/env python3
"""The KWZ360 report's first page done bare: the engine's own client runs the report's
statement with the values the clerk's loop binds (bench/scenarios/clerk-loop.scn: company 01,
registration 110042490011, 1 to 7 November 2026, every status, every operation type, every
party) and reads its first 50 rows, as the preview's first fetch does. Prints the median and
the spread of RUNS runs, in milliseconds, timed by the engine's client.

  bench/first-page-bare.py postgresql RUNS     # psql; PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE
  bench/first-page-bare.py firebird RUNS DB    # isql-fb; ISC_USER, ISC_PASSWORD; DB as isql takes it

PostgreSQL: BEGIN READ ONLY, DECLARE ... NO SCROLL CURSOR, FETCH 50, as the client's preview
does, the two commands timed by psql (\\timing). Firebird: an EXECUTE BLOCK whose variables
hold the values (so the server plans the statement without them, as it does the client's
bound parameters) reads the statement's rows and leaves after the 50th; the server's elapsed
time as isql reports it (SET STATS). The values are texts from this file, never from input.
"""
import re
import statistics
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
DEFINITION = TOP / "reports" / "KWZ360-conhecimentos.kwzrpt"
FIRST_ROWS = 50

VALUES = {"P_CDEMPRESA": "01", "P_CDINSCESTA": "110042490011", "P_DTEMISSAOINI": "01/11/2026",
          "P_DTEMISSAOFIM": "07/11/2026", "P_IDSTATUSCTE": "_A_C_D_P_R_T_", "P_CDTIPOOPER": "T"}
for role in ("REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATA", "TOMADOR"):
    VALUES["P_IDCAD" + role] = "2"
    VALUES["P_CD" + role + "CLI"] = ""
    VALUES["P_CD" + role + "FOR"] = ""
for place in ("P_CDPAISINISERV", "P_SGESTADOINISERV", "P_CDMUNICINISERV", "P_CDPAISFIMSERV",
              "P_SGESTADOFIMSERV", "P_CDMUNICFIMSERV"):
    VALUES[place] = ""


def section_lines(name):
    """The lines of a section of the definition, without comments and blank lines."""
    section, lines = None, []
    for line in DEFINITION.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            section = line.strip()
            continue
        if section == name and line.strip() and not line.lstrip().startswith(("--", "#")):
            lines.append(line)
    return lines


def statement(engine):
    """The definition's statement for the engine."""
    return "\n".join(section_lines("[sql.%s]" % engine)).strip()


def literal(value):
    return "'" + value.replace("'", "''") + "'"


def postgresql(runs):
    sql = re.sub(r":(P_[A-Z]+)", lambda m: literal(VALUES[m.group(1)]), statement("postgresql"))
    script = ["\\timing on"]
    for _ in range(runs):
        script += ["BEGIN READ ONLY;", "DECLARE kwz_first NO SCROLL CURSOR FOR %s;" % sql,
                   "FETCH %d FROM kwz_first;" % FIRST_ROWS, "COMMIT;"]
    out = subprocess.run(["psql", "-X", "-q", "-o", "/dev/null", "-v", "ON_ERROR_STOP=1"],
                         input="\n".join(script) + "\n", capture_output=True, text=True, check=True).stdout
    times = [float(t) for t in re.findall(r"^Time: ([0-9.]+) ms", out, re.M)]
    # Four timed commands a run: BEGIN, DECLARE, FETCH, COMMIT; the first page is DECLARE + FETCH.
    return [times[i + 1] + times[i + 2] for i in range(0, len(times), 4)]


def firebird(runs, database):
    sql = statement("firebird")
    names = list(dict.fromkeys(re.findall(r":(P_[A-Z]+)", sql)))
    columns = len(section_lines("[columns]"))
    declare = "".join("  DECLARE %s VARCHAR(500) = %s;\n" % (n, literal(VALUES[n])) for n in names)
    declare += "".join("  DECLARE V%d VARCHAR(300);\n" % i for i in range(columns))
    into = ", ".join(":V%d" % i for i in range(columns))
    block = ("EXECUTE BLOCK RETURNS (N INTEGER) AS\n%sBEGIN\n  N = 0;\n  FOR %s\n  INTO %s DO\n  BEGIN\n"
             "    N = N + 1;\n    IF (N = %d) THEN LEAVE;\n  END\n  SUSPEND;\nEND^\n") % (declare, sql, into, FIRST_ROWS)
    script = "SET TERM ^ ;\nSET STATS ON^\n" + block * runs
    out = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", database], input=script, capture_output=True,
                         text=True, check=True).stdout
    return [float(t) * 1000 for t in re.findall(r"Elapsed time=\s*([0-9.]+) sec", out)]


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("postgresql", "firebird") or (sys.argv[1] == "firebird") != (len(sys.argv) == 4):
        sys.exit(__doc__)
    runs = int(sys.argv[2])
    times = postgresql(runs) if sys.argv[1] == "postgresql" else firebird(runs, sys.argv[3])
    if len(times) != runs:
        sys.exit("first-page-bare: %d timings for %d runs" % (len(times), runs))
    # The first run warms the server's cache for the rest, as the clients' first loop does.
    rest = sorted(times[1:]) or times
    print("%s first %d rows bare: median %.1f ms, min %.1f, max %.1f (%d runs after one)"
          % (sys.argv[1], FIRST_ROWS, statistics.median(rest), rest[0], rest[-1], len(rest)))


if __name__ == "__main__":
    main()
