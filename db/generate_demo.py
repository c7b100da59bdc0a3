#!/usr/bin/env python3
"""Writes the demo data of the client database.

    python3 db/generate_demo.py [OUTDIR]

writes demo-sqlite.sql, demo-firebird.sql, schema-postgresql.sql and schema-firebird.sql
into OUTDIR (default: db/, beside this script; schema-sqlite.sql there is the source of
the other two schemas).

Python 3 standard library only, fixed seed: the output is the same on every run, and it
is committed, so that nothing needs Python at run time.

demo-sqlite.sql is plain portable SQL (one INSERT ... VALUES per row, inside BEGIN/COMMIT)
and loads into SQLite and PostgreSQL alike. demo-firebird.sql holds the same rows for
Firebird's isql, which has no BEGIN: its transaction starts by itself and ends at COMMIT.
Every statement takes one line and ends with ';', and no literal holds a ';', so a loader
can split the files on ";\\n".
"""

import datetime
import os
import random
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in db/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import places  # noqa: E402

SEED = 20260501
HERE = os.path.dirname(os.path.abspath(__file__))
OUTDIR = HERE

# Issue dates of the demo CT-e documents: the last eight months of 2026.
FIRST_DAY = datetime.date(2026, 5, 1)
LAST_DAY = datetime.date(2026, 12, 31)
CTE_COUNT = 4000
CUSTOMER_COUNT = 300
SUPPLIER_COUNT = 200

CODE_WIDTH = 21  # CDCLIENTE, CDFORNECED


# ---------------------------------------------------------------------------
# Check digits

def cpf_digits(base9):
    """CPF: 9 digits + 2 check digits (mod 11)."""
    digits = [int(c) for c in base9]
    for weight_start in (10, 11):
        s = sum(d * w for d, w in zip(digits, range(weight_start, 1, -1)))
        r = 11 - s % 11
        digits.append(0 if r >= 10 else r)
    return "".join(map(str, digits))


def cnpj_digits(base12):
    """CNPJ: 8-character root + 4-character branch + 2 check digits (mod 11). Since July 2026
    the root and the branch may hold upper-case letters: every character counts as its ASCII
    code minus 48, so digits keep their value and A counts 17."""
    assert len(base12) == 12 and all(c.isdigit() or "A" <= c <= "Z" for c in base12), base12
    values = [ord(c) - 48 for c in base12]
    out = base12
    for weights in ([5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2],
                    [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]):
        s = sum(d * w for d, w in zip(values, weights))
        r = s % 11
        dv = 0 if r < 2 else 11 - r
        values.append(dv)
        out += str(dv)
    return out


def wrong_check_digit(number):
    """The number with its last check digit changed: a register's typing mistake."""
    return number[:-1] + str((int(number[-1]) + 1) % 10)


def mod11_dv(digits, weights, low_zero=2):
    s = sum(int(d) * w for d, w in zip(digits, weights))
    r = s % 11
    return 0 if r < low_zero else 11 - r


def ie_sp(base8, seq2):
    """Inscrição estadual of São Paulo: 8 digits, DV, 2 digits, DV (12 digits)."""
    s = sum(int(d) * w for d, w in zip(base8, [1, 3, 4, 5, 6, 7, 8, 10]))
    dv1 = (s % 11) % 10
    first11 = base8 + str(dv1) + seq2
    s = sum(int(d) * w for d, w in zip(first11, [3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2]))
    return first11 + str((s % 11) % 10)


def ie_pr(base8):
    """Paraná: 8 digits + 2 DV (10 digits)."""
    d1 = mod11_dv(base8, [3, 2, 7, 6, 5, 4, 3, 2])
    d2 = mod11_dv(base8 + str(d1), [4, 3, 2, 7, 6, 5, 4, 3, 2])
    return base8 + str(d1) + str(d2)


def ie_rs(base9):
    """Rio Grande do Sul: 3-digit municipality + 6 digits + DV (10 digits)."""
    s = sum(int(d) * w for d, w in zip(base9, [2, 9, 8, 7, 6, 5, 4, 3, 2]))
    r = 11 - s % 11
    return base9 + str(0 if r >= 10 else r)


def ie_sc(base8):
    """Santa Catarina: 8 digits + DV (9 digits)."""
    return base8 + str(mod11_dv(base8, [9, 8, 7, 6, 5, 4, 3, 2]))


def ie_rj(base7):
    """Rio de Janeiro: 7 digits + DV (8 digits)."""
    return base7 + str(mod11_dv(base7, [2, 7, 6, 5, 4, 3, 2]))


def cte_key_dv(key43):
    """Check digit of a CT-e access key: mod 11, weights 2..9 from the right."""
    s = 0
    w = 2
    for ch in reversed(key43):
        s += int(ch) * w
        w = 2 if w == 9 else w + 1
    r = s % 11
    return "0" if r < 2 else str(11 - r)


# ---------------------------------------------------------------------------
# Names

MALE_NAMES = [
    "João", "José", "Antônio", "Francisco", "Carlos", "Paulo", "Pedro", "Lucas", "Luiz",
    "Marcos", "Luís", "Gabriel", "Rafael", "Daniel", "Marcelo", "Bruno", "Eduardo", "Felipe",
    "Raimundo", "Rodrigo", "Sebastião", "André", "Fábio", "Márcio", "Vinícius", "Otávio",
    "Cláudio", "Sérgio", "Joaquim", "Benedito", "Geraldo", "Célio",
]
FEMALE_NAMES = [
    "Maria", "Ana", "Francisca", "Antônia", "Adriana", "Juliana", "Márcia", "Fernanda",
    "Patrícia", "Aline", "Sandra", "Camila", "Amanda", "Bruna", "Jéssica", "Letícia", "Júlia",
    "Luciana", "Vanessa", "Mariana", "Gabriela", "Vitória", "Beatriz", "Lúcia", "Cecília",
    "Helena", "Inês", "Glória", "Débora", "Sônia", "Tânia", "Rosângela",
]
MALE_MIDDLE = ["", "", "", "Carlos", "Augusto", "Henrique", "Luiz", "Eduardo", "José",
               "Antônio", "Roberto"]
FEMALE_MIDDLE = ["", "", "", "Aparecida", "de Fátima", "Cristina", "Helena", "Regina",
                 "Luíza", "das Graças"]
SURNAMES = [
    "Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira",
    "Lima", "Gomes", "Costa", "Ribeiro", "Martins", "Carvalho", "Almeida", "Lopes", "Soares",
    "Fernandes", "Vieira", "Barbosa", "Rocha", "Dias", "Nascimento", "Andrade", "Moreira",
    "Nunes", "Marques", "Machado", "Mendes", "Freitas", "Cardoso", "Ramos", "Gonçalves",
    "Santana", "Teixeira", "Araújo", "Conceição", "Brandão", "Magalhães", "Assunção",
    "Simões", "Guimarães", "Falcão", "Peixoto", "Brito", "Macêdo", "Romão", "Sampaio",
    "Figueiredo", "Camargo", "Toledo", "Müller", "Schmidt", "Tavares", "Queiroz",
]
PERSON_SURNAMES = SURNAMES + ["Cruz", "Jesus", "Luz", "Mata"]
# The particle some surnames take after a given name ("Maria da Silva", "João dos Santos").
PARTICLES = {
    "Silva": "da", "Santos": "dos", "Oliveira": "de", "Souza": "de", "Lima": "de",
    "Costa": "da", "Carvalho": "de", "Almeida": "de", "Rocha": "da", "Nascimento": "do",
    "Andrade": "de", "Freitas": "de", "Araújo": "de", "Conceição": "da", "Assunção": "da",
    "Cruz": "da", "Paula": "de", "Jesus": "de", "Luz": "da", "Mata": "da",
}

PLACE_WORDS = [
    "São José", "Santa Luzia", "Bandeirantes", "Ipiranga", "Paraná", "Cerrado", "Pantanal",
    "Araucária", "Guaíba", "Tietê", "Paraíba", "Horizonte", "Aurora", "Estrela",
    "Boa Esperança", "Aparecida", "Três Irmãos", "Vale Verde", "Planalto", "Litoral",
    "Sertão", "Serra Gaúcha", "Amazônia", "Capixaba", "Mineira", "Paulista", "Nordeste",
    "Atlântico", "Imperial", "Progresso", "União", "Santa Cruz", "São Cristóvão",
    "São Jorge", "São Pedro", "Santo Antônio", "Guarani", "Iguaçu", "Itaipu", "Maracanã",
    "Piratininga", "Jaraguá", "Tocantins", "Xingu", "Ibirapuera", "Anhanguera", "Cantareira",
]
# (activity for the legal name, short activity for the trade name)
CUSTOMER_ACTIVITIES = [
    ("Comércio de Alimentos", "Alimentos"), ("Indústria Metalúrgica", "Metalúrgica"),
    ("Distribuidora de Bebidas", "Bebidas"), ("Indústria de Móveis", "Móveis"),
    ("Têxtil", "Têxtil"), ("Agropecuária", "Agro"), ("Laticínios", "Laticínios"),
    ("Cerâmica", "Cerâmica"), ("Materiais de Construção", "Materiais"),
    ("Papel e Celulose", "Papel"), ("Indústria Química", "Química"), ("Plásticos", "Plásticos"),
    ("Autopeças", "Autopeças"), ("Calçados", "Calçados"), ("Fertilizantes", "Fertilizantes"),
    ("Embalagens", "Embalagens"), ("Cosméticos", "Cosméticos"), ("Eletrônicos", "Eletrônicos"),
    ("Cerealista", "Grãos"), ("Frigorífico", "Carnes"), ("Madeireira", "Madeiras"),
    ("Farmacêutica", "Farma"), ("Atacadista", "Atacado"), ("Supermercados", "Supermercado"),
    ("Vidros e Cristais", "Vidros"), ("Tintas e Vernizes", "Tintas"),
]
SUPPLIER_ACTIVITIES = [
    ("Auto Posto", "Posto"), ("Pneus", "Pneus"), ("Peças Diesel", "Diesel"),
    ("Oficina Mecânica", "Mecânica"), ("Borracharia", "Borracharia"),
    ("Lubrificantes", "Lubrificantes"), ("Seguros", "Seguros"),
    ("Rastreamento de Veículos", "Rastreamento"), ("Implementos Rodoviários", "Implementos"),
    ("Lava-Rápido", "Lava-Rápido"), ("Restaurante", "Restaurante"),
    ("Transportes", "Transportes"), ("Logística", "Logística"), ("Armazéns Gerais", "Armazéns"),
    ("Caminhões", "Caminhões"), ("Baterias", "Baterias"), ("Uniformes", "Uniformes"),
    ("Informática", "Informática"), ("Combustíveis", "Combustíveis"),
]
LEGAL_SUFFIXES = ["Ltda", "Ltda.", "S.A.", "Ltda - ME", "Ltda - EPP", "Comércio Ltda"]

# I: other Brazilian legal registrations (12-digit CEI/CAEPF-like numbers)
I_CUSTOMER_NAMES = [
    "Obra Residencial Jardim das Flores", "Obra Edifício Solar dos Ipês",
    "Condomínio Rural Fazenda Boa Vista", "Obra Galpão Logístico Anhanguera",
    "Consórcio Construtor Rodoanel Norte", "Obra Hospital Regional do Cerrado",
    "Produtor Rural Fazenda São Bento", "Obra Ponte Rio Tietê",
    "Consórcio Vias Gaúchas", "Obra Shopping Vale do Itajaí",
]
I_SUPPLIER_NAMES = [
    "Produtor Rural Sítio Santa Clara", "Obra Terminal de Cargas Guaíba",
    "Consórcio Manutenção BR-116", "Produtor Rural Fazenda Três Marias",
    "Obra Pátio de Caminhões Jundiaí", "Consórcio Frota Sul",
]
# O: others, mostly foreign parties with their own registrations
O_CUSTOMER_NAMES = [
    ("Exportadora Del Plata S.A.", "Del Plata"), ("Agropecuaria Río Negro S.R.L.", "Río Negro"),
    ("Distribuidora Montevideo S.A.", "Distmont"), ("Maderas del Paraná S.A.", "Maderas PY"),
    ("Vinos de Mendoza S.A.", "Vinos Mendoza"), ("Cooperativa Agrícola de Salto", "Coop. Salto"),
    ("Frigorífico Pampa Chica S.A.", "Pampa Chica"), ("Comercial Santiago Ltda.", "Comsantiago"),
    ("Associação dos Produtores de Leite", "APL"), ("Embaixada Cultural Luso-Brasileira", "ECLB"),
]
O_SUPPLIER_NAMES = [
    ("Transportes Andinos S.A.", "Andinos"), ("Logística Rioplatense S.R.L.", "Rioplatense"),
    ("Seguros La Frontera S.A.", "La Frontera"), ("Combustibles del Este S.A.", "Del Este"),
    ("Sindicato dos Transportadores", "Sindtrans"),
]

PRODUCTS = [
    "Alimentos industrializados", "Bebidas", "Eletrodomésticos", "Peças automotivas",
    "Soja em grãos", "Milho em grãos", "Móveis", "Produtos químicos", "Papel e papelão",
    "Revestimentos cerâmicos", "Medicamentos", "Calçados", "Tecidos", "Fertilizantes",
    "Cimento ensacado", "Aço em bobinas", "Carne congelada", "Frutas frescas",
    "Produtos de higiene e limpeza", "Máquinas e equipamentos", "Madeira serrada",
    "Leite UHT", "Embalagens plásticas", "Pneus", "Vidros temperados",
]

# (IDENTRSAIDOP, CDTIPOOPER, NMTIPOOPER)
OPERATION_TYPES = [
    ("S", "01", "Venda de mercadoria"),
    ("S", "02", "Transferência entre filiais"),
    ("S", "03", "Remessa para industrialização"),
    ("S", "04", "Devolução de compra"),
    ("S", "05", "Remessa em consignação"),
    ("S", "06", "Remessa para armazenagem"),
    ("S", "07", "Exportação"),
    ("S", "08", "Bonificação ou brinde"),
    ("E", "01", "Compra para comercialização"),
    ("E", "02", "Transferência recebida"),
    ("E", "03", "Retorno de industrialização"),
    ("E", "04", "Devolução de venda"),
    ("E", "05", "Compra para uso e consumo"),
    ("E", "06", "Importação"),
]


def fit(text, width):
    """Cuts a name to the column width at a word boundary."""
    if len(text) <= width:
        return text
    cut = text[:width]
    if " " in cut:
        cut = cut[:cut.rfind(" ")]
    return cut.rstrip(" -,&")


class Gen:
    def __init__(self):
        self.rnd = random.Random(SEED)
        self.used_numbers = set()

    # --- registration numbers -------------------------------------------------
    # Demo numbers never start with 8 or 9: those first digits are kept for the large
    # generated registers of bench/, so their numbers never meet the demo's.
    def unique(self, make):
        while True:
            n = make()
            if n not in self.used_numbers:
                self.used_numbers.add(n)
                return n

    def new_cpf(self):
        r = self.rnd
        return self.unique(lambda: cpf_digits(str(r.randint(0, 7)) + "".join(
            str(r.randint(0, 9)) for _ in range(8))))

    def new_cnpj_root(self):
        r = self.rnd
        while True:
            root = str(r.randint(1, 7)) + "".join(str(r.randint(0, 9)) for _ in range(7))
            if root not in self.used_numbers:
                self.used_numbers.add(root)
                return root

    def new_cnpj(self, branch=1):
        return self.unique(lambda: cnpj_digits(self.new_cnpj_root() + "%04d" % branch))

    def new_i_number(self):
        r = self.rnd
        return self.unique(lambda: str(r.randint(1, 7)) + "".join(
            str(r.randint(0, 9)) for _ in range(11)))

    def new_o_number(self):
        r = self.rnd
        width = r.choice([9, 10])
        return self.unique(lambda: str(r.randint(1, 7)) + "".join(
            str(r.randint(0, 9)) for _ in range(width - 1)))

    # --- names ------------------------------------------------------------------
    def person_name(self):
        r = self.rnd
        if r.random() < 0.5:
            first, middle = r.choice(MALE_NAMES), r.choice(MALE_MIDDLE)
        else:
            first, middle = r.choice(FEMALE_NAMES), r.choice(FEMALE_MIDDLE)
        if middle == first:
            middle = ""
        s1, s2 = r.sample(PERSON_SURNAMES, 2)
        parts = [first]
        if middle:
            parts.append(middle)
        family = [s1, s2] if r.random() < 0.6 else [s2]
        if family[0] in PARTICLES and r.random() < 0.7:
            parts.append(PARTICLES[family[0]])
        parts += family
        full = " ".join(parts)
        short = first + " " + s2
        return full, short

    def company_name(self, activities):
        r = self.rnd
        act, short_act = r.choice(activities)
        style = r.random()
        if style < 0.45:
            place = r.choice(PLACE_WORDS)
            legal = "%s %s %s" % (act, place, r.choice(LEGAL_SUFFIXES))
            trade = "%s %s" % (short_act, place) if r.random() < 0.5 else place
        elif style < 0.75:
            s = r.choice(SURNAMES)
            kind = r.choice(["Irmãos %s", "%s & Filhos", "%s e Cia", "Grupo %s", "%s"])
            owner = kind % s
            legal = "%s %s %s" % (owner, act, r.choice(LEGAL_SUFFIXES))
            trade = "%s %s" % (s, short_act)
        else:
            place = r.choice(PLACE_WORDS)
            legal = "%s %s %s" % (place, act, r.choice(LEGAL_SUFFIXES))
            trade = "%s %s" % (place, short_act)
        return legal, trade

    # --- tables -----------------------------------------------------------------
    def register(self, count, width, activities, i_names, o_names, fixed):
        """Rows (code, type, number, legal name, trade name) of a customer or supplier
        register: the fixed rows first, then random ones of all four types."""
        rows = []
        for t, number, legal, trade in fixed:
            self.used_numbers.add(number)
            rows.append((t, number, legal, trade))
        i_left = list(i_names)
        o_left = list(o_names)
        while len(rows) < count:
            x = self.rnd.random()
            if x < 0.04 and i_left:
                name = i_left.pop(0)
                rows.append(("I", self.new_i_number(), name, name))
            elif x < 0.08 and o_left:
                legal, trade = o_left.pop(0)
                rows.append(("O", self.new_o_number(), legal, trade))
            elif x < 0.42:
                full, short = self.person_name()
                rows.append(("F", self.new_cpf(), full, short))
            else:
                legal, trade = self.company_name(activities)
                rows.append(("J", self.new_cnpj(self.rnd.choice([1, 1, 1, 2, 3])), legal, trade))
        out = []
        for n, (t, number, legal, trade) in enumerate(rows, start=1):
            out.append(("%0*d" % (CODE_WIDTH, n), t, number, fit(legal, width), fit(trade, width)))
        return out


    def append_rows(self, register, rows):
        """Rows (code, type, number, legal name, trade name) that follow the register's last
        code; their numbers are new to the register."""
        out = []
        for n, (t, number, legal, trade) in enumerate(rows, start=len(register) + 1):
            assert number not in {row[2] for row in register}, number
            out.append(("%0*d" % (CODE_WIDTH, n), t, number, legal, trade))
        return out


# Companies: (CDEMPRESA, NMEMPRESA, NMRAZSOCEMPR, CNPJ root,
#             [(CDINSCESTA, branch, SGESTADO, CDMUNICIPIO of the branch city)])
def companies():
    return [
        ("01", "Rodoviário Ipiranga", "Transportadora Rodoviária Ipiranga Ltda.", "43218765",
         [(ie_sp("11004249", "01"), 1, "SP"), (ie_pr("90412735"), 2, "PR"),
          (ie_rj("7861234"), 3, "RJ")]),
        ("02", "Serra Azul Logística", "Serra Azul Logística e Armazéns Gerais S.A.", "15873402",
         [(ie_rs("029018452"), 1, "RS"), (ie_sc("25437891"), 2, "SC")]),
        ("03", "Expresso Vale do Paraíba", "Expresso Vale do Paraíba Transportes Ltda.", "27604318",
         [(ie_sp("64519873", "02"), 1, "SP")]),
        ("04", "Pampa Cargas", "Pampa Cargas e Encomendas Ltda.", "60391527",
         [(ie_rs("096345120"), 1, "RS"), (ie_pr("71928364"), 2, "PR")]),
    ]


def sql_value(v):
    if v is None:
        return "NULL"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, Decimal2):
        return v.text
    return "'" + str(v).replace("'", "''") + "'"


class Decimal2:
    """A fixed-point number written as an unquoted SQL literal."""

    def __init__(self, value, places_=2):
        self.text = "%.*f" % (places_, value)


# Widths of the text columns, checked on every value written.
WIDTHS = {
    "CDEMPRESA": 2, "NMEMPRESA": 40, "NMRAZSOCEMPR": 80, "CDINSCESTA": 16, "NRINSJURIEST": 20,
    "IDTPIJURIEST": 1, "CDCLIENTE": 21, "IDTPIJURCLIE": 1, "NRINSJURCLIE": 20,
    "NMRAZSOCCLIE": 50, "NMFANTCLIE": 50, "CDFORNECED": 21, "IDTPIJURFORN": 1,
    "NRINSJURFORN": 20, "NMRAZSOCFORN": 40, "NMFANTFORN": 40, "CDPAIS": 4, "NMPAIS": 30,
    "CDPAISBACEN": 4, "SGESTADO": 2, "NMESTADO": 30, "CDESTADOIBGE": 2, "CDMUNICIPIO": 4,
    "NMMUNICIPIO": 30, "CDMUNICIBGE": 7, "IDENTRSAIDOP": 1, "CDTIPOOPER": 2, "NMTIPOOPER": 30,
    "NRCHAVEACESSO": 44, "DTEMISSAO": 10, "IDSTATUSCTE": 1, "NRPROTOCOLO": 15,
    "IDCADREMETENTE": 1, "CDREMETENTE": 21, "IDCADEXPEDIDOR": 1, "CDEXPEDIDOR": 21,
    "IDCADRECEBEDOR": 1, "CDRECEBEDOR": 21, "IDCADDESTINATA": 1, "CDDESTINATA": 21,
    "IDCADTOMADOR": 1, "CDTOMADOR": 21, "CDPAISINISERV": 4, "SGESTADOINISERV": 2,
    "CDMUNICINISERV": 4, "CDPAISFIMSERV": 4, "SGESTADOFIMSERV": 2, "CDMUNICFIMSERV": 4,
    "DSPRODPREDOM": 60,
}


def insert(table, cols, values):
    for c, v in zip(cols, values):
        if isinstance(v, str):
            assert len(v) <= WIDTHS[c], (table, c, v)
    return "INSERT INTO %s (%s) VALUES (%s);" % (
        table, ", ".join(cols), ", ".join(sql_value(v) for v in values))


def build():
    g = Gen()
    r = g.rnd
    out = []

    # --- companies and state registrations --------------------------------------
    comps = companies()
    establishments = []  # (CDEMPRESA, CDINSCESTA, CNPJ, SGESTADO)
    out.append("-- EMPRESA")
    for cd, nm, razao, root, regs in comps:
        g.used_numbers.add(root)
        out.append(insert("EMPRESA", ["CDEMPRESA", "NMEMPRESA", "NMRAZSOCEMPR"], [cd, nm, razao]))
    out.append("-- INSCRESTAD")
    for cd, nm, razao, root, regs in comps:
        for ie, branch, uf in regs:
            cnpj = cnpj_digits(root + "%04d" % branch)
            g.used_numbers.add(cnpj)
            establishments.append((cd, ie, cnpj, uf))
            out.append(insert("INSCRESTAD", ["CDEMPRESA", "CDINSCESTA", "NRINSJURIEST", "IDTPIJURIEST"],
                              [cd, ie, cnpj, "J"]))

    # --- registers ----------------------------------------------------------------
    # Fixed first rows, one of each type, that tests and the documentation rely on.
    shared_cnpj = cnpj_digits("34567812" + "0001")
    customers_fixed = [
        ("J", shared_cnpj, "Comércio de Alimentos São José Ltda", "Mercado São José"),
        ("F", cpf_digits("123456789"), "José Antônio da Conceição", "José Antônio"),
        ("I", "510123456780", "Obra Residencial Parque das Águas", "Obra Parque das Águas"),
        ("O", "3071234567", "Transportes Del Sur S.A.", "Del Sur"),
        ("J", cnpj_digits("45123987" + "0001"), "Distribuidora D'Ávila Ltda", "D'Ávila"),
        ("F", cpf_digits("012345678"), "Maria de Fátima Gonçalves", "Fátima Gonçalves"),
    ]
    suppliers_fixed = [
        ("J", cnpj_digits("56234109" + "0001"), "Auto Posto Estrela do Sul Ltda", "Posto Estrela"),
        ("F", cpf_digits("234567891"), "Sebastião Ribeiro Falcão", "Sebastião Falcão"),
        ("I", "620987654321", "Produtor Rural Fazenda Santa Fé", "Fazenda Santa Fé"),
        ("O", "215987654", "Logística Andina S.R.L.", "Andina"),
        ("J", shared_cnpj, "Comércio de Alimentos São José Ltda", "Mercado São José"),
    ]
    customers = g.register(CUSTOMER_COUNT, 50, CUSTOMER_ACTIVITIES, I_CUSTOMER_NAMES,
                           O_CUSTOMER_NAMES, customers_fixed)
    suppliers = g.register(SUPPLIER_COUNT, 40, SUPPLIER_ACTIVITIES, I_SUPPLIER_NAMES,
                           O_SUPPLIER_NAMES, suppliers_fixed)
    # Parties registered since July 2026, some with an alphanumeric CNPJ, and register rows
    # whose check digits are wrong. They come after the generated rows, which stay as they were.
    new_customers = g.append_rows(customers, [
        ("J", cnpj_digits("12ABC34501DE"), "Alfa Numérica Transportes Ltda", "Alfa Numérica"),
        ("J", wrong_check_digit(cnpj_digits("K7M2P4Q10001")), "Kappa Embalagens Plásticas Ltda", "Kappa Embalagens"),
        ("J", wrong_check_digit(cnpj_digits("512345670001")), "Cerealista Dígito Trocado Ltda", "Dígito Trocado"),
        ("F", wrong_check_digit(cpf_digits("345678912")), "Rosângela Aparecida Nunes", "Rosângela Nunes"),
    ])
    new_suppliers = g.append_rows(suppliers, [
        ("J", cnpj_digits("A1B2C3D4E5F6"), "Peças Alfanuméricas do Sul Ltda", "Peças Alfa"),
        ("J", wrong_check_digit(cnpj_digits("ZX9Y8W7V0001")), "Zeta Combustíveis Ltda", "Zeta"),
        ("J", cnpj_digits("12ABC34501DE"), "Alfa Numérica Transportes Ltda", "Alfa Numérica"),
        ("F", wrong_check_digit(cpf_digits("456789123")), "Edvaldo Ribeiro Tavares", "Edvaldo Tavares"),
    ])
    out.append("-- CLIENTE")
    for row in customers + new_customers:
        out.append(insert("CLIENTE", ["CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE",
                                      "NMFANTCLIE"], row))
    out.append("-- FORNECEDOR")
    for row in suppliers + new_suppliers:
        out.append(insert("FORNECEDOR", ["CDFORNECED", "IDTPIJURFORN", "NRINSJURFORN",
                                         "NMRAZSOCFORN", "NMFANTFORN"], row))

    # --- places ---------------------------------------------------------------------
    out.append("-- PAIS")
    for cd, nm in places.COUNTRIES:
        out.append(insert("PAIS", ["CDPAIS", "NMPAIS", "CDPAISBACEN"], [cd, nm, cd]))
    out.append("-- ESTADO")
    state_ibge = {}
    for sg, nm, ibge in places.BRAZIL_STATES:
        state_ibge[sg] = ibge
        out.append(insert("ESTADO", ["CDPAIS", "SGESTADO", "NMESTADO", "CDESTADOIBGE"],
                          [places.BRASIL, sg, nm, ibge]))
    for country, states in places.FOREIGN.items():
        for sg, nm, _ in states:
            out.append(insert("ESTADO", ["CDPAIS", "SGESTADO", "NMESTADO", "CDESTADOIBGE"],
                              [country, sg, nm, places.FOREIGN_STATE_IBGE]))
    out.append("-- MUNICIPIO")
    munic_cols = ["CDPAIS", "SGESTADO", "CDMUNICIPIO", "NMMUNICIPIO", "CDMUNICIBGE"]
    brazil_places = {}  # SGESTADO -> [(CDPAIS, SGESTADO, CDMUNICIPIO)]
    foreign_places = []
    for sg, _, _ in places.BRAZIL_STATES:
        for n, (nm, ibge) in enumerate(places.BRAZIL_MUNICIPALITIES[sg], start=1):
            assert places.ibge_check_digit_ok(ibge) and ibge[:2] == state_ibge[sg], (sg, nm)
            code = "%04d" % n
            brazil_places.setdefault(sg, []).append((places.BRASIL, sg, code))
            out.append(insert("MUNICIPIO", munic_cols, [places.BRASIL, sg, code, nm, ibge]))
    for country, states in places.FOREIGN.items():
        for sg, _, towns in states:
            for n, nm in enumerate(towns, start=1):
                code = "%04d" % n
                foreign_places.append((country, sg, code))
                out.append(insert("MUNICIPIO", munic_cols,
                                  [country, sg, code, nm, places.FOREIGN_MUNIC_IBGE]))

    out.append("-- TIPOOPERAC")
    for row in OPERATION_TYPES:
        out.append(insert("TIPOOPERAC", ["IDENTRSAIDOP", "CDTIPOOPER", "NMTIPOOPER"], row))

    # --- CT-e documents ----------------------------------------------------------------
    out.append("-- CONHECTRANSP")
    later = recent_ctes(establishments, brazil_places, new_customers, new_suppliers)
    out += ctes(g, establishments, customers, suppliers, brazil_places, foreign_places, state_ibge, later)
    return out


def recent_ctes(establishments, brazil_places, customers, suppliers):
    """December documents of establishment 01/110042490011 whose parties are the parties
    registered last (customers and suppliers as append_rows made them), so that the report
    can be run filtered by an alphanumeric CNPJ or by a number with wrong check digits."""
    est = next(e for e in establishments if e[:2] == ("01", "110042490011"))
    cd, ie, cnpj, uf = est
    op = {(t[0], t[1]): t for t in OPERATION_TYPES}
    alfa, kappa, trocado, rosangela = (("C", row[0]) for row in customers)
    pecas, zeta, alfa_forn, edvaldo = (("F", row[0]) for row in suppliers)
    none = (None, None)
    sp, campinas = brazil_places["SP"][0], brazil_places["SP"][1]
    rj, pr = brazil_places["RJ"][0], brazil_places["PR"][0]
    # (day, status, operation, remetente, expedidor, recebedor, destinatário, tomador, start, end,
    #  product, freight, cargo, weight)
    rows = [
        ("2026-12-02", "A", ("S", "01"), alfa, none, none, rosangela, pecas, sp, rj,
         "Embalagens", 812.40, 48200.00, 1240.5),
        ("2026-12-05", "A", ("S", "01"), kappa, none, none, alfa, kappa, campinas, sp,
         "Embalagens", 455.10, 21950.00, 610.0),
        ("2026-12-09", "T", ("S", "02"), trocado, pecas, none, rosangela, rosangela, sp, pr,
         "Soja em grãos", 2310.75, 96400.00, 18750.0),
        ("2026-12-11", "P", ("S", "01"), alfa_forn, none, zeta, alfa, zeta, rj, sp,
         "Peças automotivas", 640.00, 35780.00, 880.25),
        ("2026-12-15", "A", ("E", "01"), alfa, none, none, edvaldo, alfa, sp, campinas,
         "Alimentos industrializados", 390.90, 12600.00, 455.0),
    ]
    docs = []
    for day, status, o, reme, expe, rece, dest, toma, start, end, product, freight, cargo, weight in rows:
        docs.append([cd, ie, 1, datetime.date.fromisoformat(day), status, op[o], reme, expe, rece, dest,
                     toma, start, end, product, freight, cargo, weight, cnpj, uf])
    return docs


CTE_COLS = [
    "CDEMPRESA", "CDINSCESTA", "SERIECONHEC", "NRCONHEC", "NRCHAVEACESSO", "DTEMISSAO",
    "IDSTATUSCTE", "NRPROTOCOLO", "IDENTRSAIDOP", "CDTIPOOPER",
    "IDCADREMETENTE", "CDREMETENTE", "IDCADEXPEDIDOR", "CDEXPEDIDOR",
    "IDCADRECEBEDOR", "CDRECEBEDOR", "IDCADDESTINATA", "CDDESTINATA",
    "IDCADTOMADOR", "CDTOMADOR",
    "CDPAISINISERV", "SGESTADOINISERV", "CDMUNICINISERV",
    "CDPAISFIMSERV", "SGESTADOFIMSERV", "CDMUNICFIMSERV",
    "DSPRODPREDOM", "VLTOTPREST", "VLCARGA", "QTPESOCARGA",
]

# Where the freight goes: neighbouring states of each state of the issuers, weighted in
# by repetition; any other state of Brasil may also come up.
NEAR = {
    "SP": ["SP", "SP", "SP", "RJ", "MG", "MG", "PR", "GO", "MS"],
    "PR": ["PR", "PR", "PR", "SP", "SP", "SC", "RS", "MS"],
    "RJ": ["RJ", "RJ", "RJ", "SP", "SP", "MG", "ES"],
    "RS": ["RS", "RS", "RS", "SC", "SC", "PR", "SP"],
    "SC": ["SC", "SC", "SC", "RS", "PR", "PR", "SP"],
}


def ctes(g, establishments, customers, suppliers, brazil_places, foreign_places, state_ibge, later=()):
    """The generated documents, then `later` ones numbered after them."""
    r = g.rnd
    days = (LAST_DAY - FIRST_DAY).days + 1
    weights = [5, 3, 3, 2, 1, 2, 1, 2]  # establishments, in INSCRESTAD order
    exit_types = [t for t in OPERATION_TYPES if t[0] == "S"]
    entry_types = [t for t in OPERATION_TYPES if t[0] == "E"]
    all_states = [s for s, _, _ in places.BRAZIL_STATES]

    def party():
        if r.random() < 0.7:
            return "C", r.choice(customers)[0]
        return "F", r.choice(suppliers)[0]

    def brazil_place(uf):
        return r.choice(brazil_places[uf])

    docs = []
    for _ in range(CTE_COUNT):
        est = r.choices(establishments, weights=weights)[0]
        cd, ie, cnpj, uf = est
        # issue date: fewer documents on weekends
        while True:
            day = FIRST_DAY + datetime.timedelta(days=r.randrange(days))
            wd = day.weekday()
            if wd < 5 or r.random() < (0.35 if wd == 5 else 0.1):
                break
        december = day >= datetime.date(2026, 12, 1)
        if december:
            status = r.choices("ACDPRT", weights=[55, 8, 2, 15, 5, 15])[0]
        else:
            status = r.choices("ACDPRT", weights=[80, 9, 2, 2, 5, 2])[0]
        if r.random() < 0.85:
            op = r.choices(exit_types, weights=[40, 20, 10, 8, 6, 8, 3, 5])[0]
        else:
            op = r.choices(entry_types, weights=[35, 25, 15, 15, 5, 5])[0]

        reme = party()
        dest = party()
        expe = party() if r.random() < 0.25 else (None, None)
        rece = party() if r.random() < 0.2 else (None, None)
        x = r.random()
        if x < 0.45:
            toma = reme
        elif x < 0.8:
            toma = dest
        elif x < 0.9 and (expe[0] or rece[0]):
            toma = expe if expe[0] else rece
        else:
            toma = party()

        start = brazil_place(uf if r.random() < 0.6 else r.choice(NEAR[uf]))
        y = r.random()
        if y < 0.03:
            end = r.choice(foreign_places)
        elif y < 0.05:
            start, end = r.choice(foreign_places), start
        elif y < 0.75:
            end = brazil_place(r.choice(NEAR[uf]))
        else:
            end = brazil_place(r.choice(all_states))
        if op == ("S", "07", "Exportação") and end[0] == places.BRASIL and r.random() < 0.7:
            end = r.choice(foreign_places)

        weight_kg = round(r.lognormvariate(7.5, 1.1), 3)
        weight_kg = min(max(weight_kg, 15.0), 32000.0)
        cargo = round(weight_kg * r.uniform(4.0, 60.0), 2)
        freight = round(180.0 + weight_kg * r.uniform(0.08, 0.45) + cargo * 0.003, 2)
        product = r.choice(PRODUCTS)
        series = 1 if r.random() < 0.85 else 2
        docs.append([cd, ie, series, day, status, op, reme, expe, rece, dest, toma,
                     start, end, product, freight, cargo, weight_kg, cnpj, uf])

    # number the documents in issue order within each establishment and series
    docs.sort(key=lambda d: (d[0], d[1], d[2], d[3]))
    docs += later
    lines = []
    number = {}
    protocol_seq = 0
    for d in docs:
        (cd, ie, series, day, status, op, reme, expe, rece, dest, toma,
         start, end, product, freight, cargo, weight_kg, cnpj, uf) = d
        k = (cd, ie, series)
        number[k] = number.get(k, 10000 * series + 1000 * int(cd)) + 1
        nr = number[k]
        key43 = "%s%02d%02d%s57%03d%09d1%08d" % (
            state_ibge[uf], day.year % 100, day.month, cnpj, series, nr, r.randrange(10 ** 8))
        key = key43 + cte_key_dv(key43)
        protocol = None
        if status in "ACD":
            protocol_seq += 1
            protocol = "%s%d%02d%010d" % (state_ibge[uf], 3, day.year % 100, 100000 + protocol_seq * 7)
        values = [cd, ie, series, nr, key, day.isoformat(), status, protocol, op[0], op[1],
                  reme[0], reme[1], expe[0], expe[1], rece[0], rece[1], dest[0], dest[1],
                  toma[0], toma[1], start[0], start[1], start[2], end[0], end[1], end[2],
                  product, Decimal2(freight), Decimal2(cargo), Decimal2(weight_kg, 3)]
        lines.append(insert("CONHECTRANSP", CTE_COLS, values))
    return lines


HEADER = """-- Demo data of the client database, written by db/generate_demo.py: do not edit by hand,
-- change the generator and run it again. UTF-8 text, one statement a line.
"""


SCHEMA_HEADERS = {
    "postgresql": """-- Schema of the client database (PostgreSQL 15), written by db/generate_demo.py from
-- db/schema-sqlite.sql: change that file and run the generator again.
-- Unquoted names fold to lower case in PostgreSQL; the screen's SQL, unquoted too, finds
-- them all the same. Load with:
--   psql -v ON_ERROR_STOP=1 -d DB -f db/schema-postgresql.sql -f db/demo-sqlite.sql
""",
    "firebird": """-- Schema of the client database (Firebird 3, dialect 3, database character set WIN1252),
-- written by db/generate_demo.py from db/schema-sqlite.sql: change that file and run the
-- generator again. Load with isql, which commits each DDL statement by itself:
--   isql-fb -user SYSDBA -ch UTF8 -i db/schema-firebird.sql HOST:/path/db.fdb
--   isql-fb -user SYSDBA -ch UTF8 -i db/demo-firebird.sql HOST:/path/db.fdb
""",
}


def write_other_schemas():
    """The DDL of schema-sqlite.sql is plain SQL that PostgreSQL and Firebird take as it
    is: the two other schema files are copies of it under their own headers."""
    with open(os.path.join(HERE, "schema-sqlite.sql"), encoding="utf-8") as f:
        text = f.read()
    ddl = text[text.index("CREATE TABLE"):]
    for engine, header in SCHEMA_HEADERS.items():
        with open(os.path.join(OUTDIR, "schema-%s.sql" % engine), "w", encoding="utf-8",
                  newline="\n") as f:
            f.write(header + "\n" + ddl)


def main():
    global OUTDIR
    if len(sys.argv) > 1:
        OUTDIR = sys.argv[1]
        os.makedirs(OUTDIR, exist_ok=True)
    write_other_schemas()
    body = build()
    for line in body:
        line.encode("cp1252")  # every text must fit the Firebird character set WIN1252
        assert ";" not in line[:-1], line
    with open(os.path.join(OUTDIR, "demo-sqlite.sql"), "w", encoding="utf-8", newline="\n") as f:
        f.write(HEADER)
        f.write("-- Plain portable SQL: loads into SQLite and PostgreSQL.\n")
        f.write("BEGIN;\n")
        f.write("\n".join(body))
        f.write("\nCOMMIT;\n")
    with open(os.path.join(OUTDIR, "demo-firebird.sql"), "w", encoding="utf-8", newline="\n") as f:
        f.write(HEADER)
        f.write("-- Firebird variant: isql -ch UTF8 (the database itself is WIN1252).\n")
        f.write("\n".join(body))
        f.write("\nCOMMIT;\n")


if __name__ == "__main__":
    main()
