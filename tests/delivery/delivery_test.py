#!/usr/bin/python3
"""The delivery of kwz-client --run-report: e-mail, against SMTP servers of this test's own, and
one file per establishment (--each).

Each server listens on the loopback with TLS from a certificate made here (STARTTLS or
implicit TLS) and asks for a login (AUTH PLAIN/LOGIN). The cases check what the server
received (recipients, headers, the attachment's bytes against the written file), what the
client says and how it ends when the login is refused, the server is down or the message is
too big, and the input it refuses before anything runs.

    delivery_test.py CLIENT SOURCE_DIR WORK_DIR
"""
import base64
import email
import email.header
import email.policy
import os
import shutil
import socket
import ssl
import stat
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from client_environment import client_environment

CLIENT, SOURCE_DIR, WORK_DIR = sys.argv[1:4]
del sys.argv[1:4]
FILTERS = os.path.join(SOURCE_DIR, "tests/scenarios/fixtures/filtros/sem-pendentes.ini")
USER, PASSWORD = "relatorios@transportes.example", "s3nh4-d0-c0rr3i0"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Inbox:
    def __init__(self):
        self.messages = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append(envelope)
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER.encode() and \
        auth_data.password == PASSWORD.encode()
    return AuthResult(success=ok, handled=False)


class ImplicitTlsController(Controller):
    # The readiness probe of Controller speaks plain text; this server speaks TLS at once.
    def _trigger_server(self):
        context = ssl.create_default_context(cafile=Certificate.path)
        with socket.create_connection((self.hostname, self.port), 1.0) as raw:
            with context.wrap_socket(raw, server_hostname="localhost") as s:
                s.recv(1024)


class Certificate:
    path = None
    key = None


def make_certificate(folder):
    Certificate.path = os.path.join(folder, "servidor.pem")
    Certificate.key = os.path.join(folder, "servidor.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", Certificate.key, "-out", Certificate.path, "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                    "-addext", "basicConstraints=critical,CA:TRUE"],
                   check=True, capture_output=True)


def server_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(Certificate.path, Certificate.key)
    return context


class MailCase(unittest.TestCase):
    servers = []

    def setUp(self):
        self.folder = os.path.join(WORK_DIR, self.id().split(".")[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, "out"))
        self.output = os.path.join(self.folder, "out", "relatorio.pdf")

    def tearDown(self):
        for server in self.servers:
            server.stop()
        self.servers.clear()

    def start(self, security="starttls", size_limit=None):
        inbox = Inbox()
        port = free_port()
        kwargs = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_required=True)
        if size_limit:
            kwargs["data_size_limit"] = size_limit
        if security == "starttls":
            controller = Controller(inbox, tls_context=server_context(), require_starttls=True, **kwargs)
        else:
            # aiosmtpd takes only a STARTTLS connection for TLS when it offers AUTH.
            controller = ImplicitTlsController(inbox, ssl_context=server_context(), auth_require_tls=False, **kwargs)
        controller.start()
        self.servers.append(controller)
        return inbox, port

    def settings(self, port, security="starttls", password=PASSWORD, host="127.0.0.1", mode=0o600, extra=""):
        path = os.path.join(self.folder, "kwz-client.ini")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"[mail]\nhost={host}\nport={port}\nsecurity={security}\nuser={USER}\n"
                    f"password={password}\nfrom=relatorios@transportes.example\nca={Certificate.path}\n"
                    f"retry-seconds=1\n{extra}")
        os.chmod(path, mode)
        return path

    def run_client(self, settings, *args, output=None, filters=FILTERS, kind="pdf"):
        env = client_environment(self.folder)
        command = [CLIENT, "--demo", "--processing-date", "2026-11-30", "--settings", settings,
                   "--run-report", "KWZ360", "--filters", filters, "--" + kind, output or self.output, *args]
        started = time.monotonic()
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
        self.elapsed = time.monotonic() - started
        return done

    def assert_no_password(self, done):
        self.assertNotIn(PASSWORD, done.stdout + done.stderr)
        for root, _, files in os.walk(self.folder):
            for name in files:
                path = os.path.join(root, name)
                if name == "kwz-client.ini":
                    continue
                with open(path, "rb") as f:
                    self.assertNotIn(PASSWORD.encode(), f.read(), path)

    @staticmethod
    def parsed(envelope):
        return email.message_from_bytes(envelope.original_content, policy=email.policy.default)


class Delivered(MailCase):
    def check_delivered(self, inbox, done, recipients, subject):
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(inbox.messages), 1)
        envelope = inbox.messages[0]
        self.assertEqual(envelope.rcpt_tos, recipients)
        self.assertEqual(envelope.mail_from, "relatorios@transportes.example")
        raw = envelope.original_content
        # The Portuguese subject travels encoded; the header itself is ASCII.
        raw_subject = [line for line in raw.split(b"\r\n") if line.startswith(b"Subject:")][0]
        self.assertTrue(raw_subject.startswith(b"Subject: =?UTF-8?B?"), raw_subject)
        message = self.parsed(envelope)
        self.assertEqual(str(message["Subject"]), subject)
        self.assertEqual([a.strip() for a in str(message["To"]).split(",")], recipients)
        self.assertIsNotNone(message["Date"].datetime)
        self.assertRegex(str(message["Message-ID"]), r"^<[^@<> ]+@[^@<> ]+>$")
        self.assertEqual(message.get_content_type(), "multipart/mixed")
        parts = list(message.iter_attachments())
        self.assertEqual(len(parts), 1)
        self.assertEqual(parts[0]["Content-Transfer-Encoding"], "base64")
        self.assertEqual(parts[0].get_filename(), "relatorio.pdf")
        self.assertEqual(parts[0].get_content_type(), "application/pdf")
        with open(self.output, "rb") as f:
            self.assertEqual(parts[0].get_content(), f.read())
        body = message.get_body(("plain",)).get_content()
        self.assertIn("relatório KWZ360", body)
        self.assertIn("Empresa: 01", body)
        self.assertIn("Emissão: 01/11/2026 a 30/11/2026", body)
        for line in raw.split(b"\r\n"):
            self.assertLessEqual(len(line), 998)
        self.assertIn("enviado por e-mail a " + ", ".join(recipients), done.stdout)
        self.assert_no_password(done)

    def test_starttls_default_subject(self):
        inbox, port = self.start("starttls")
        done = self.run_client(self.settings(port), "--mail-to", "contabilidade@escritorio.example, fiscal@escritorio.example")
        self.check_delivered(inbox, done, ["contabilidade@escritorio.example", "fiscal@escritorio.example"],
                             "Relatório KWZ360 - Conhecimentos de Transporte Eletrônico emitidos - empresa 01 - Rodoviário "
                             "Ipiranga - 01/11/2026 a 30/11/2026")

    def test_implicit_tls_given_subject(self):
        inbox, port = self.start("tls")
        subject = "Relatório de novembro – filial São Paulo, conhecimentos emitidos e não cancelados (ação nº 7)"
        done = self.run_client(self.settings(port, "tls"), "--mail-to", "contabilidade@escritorio.example",
                               "--mail-subject", subject)
        self.check_delivered(inbox, done, ["contabilidade@escritorio.example"], subject)


class Refused(MailCase):
    def test_login_refused(self):
        inbox, port = self.start("starttls")
        done = self.run_client(self.settings(port, password=PASSWORD + "-errada"), "--mail-to",
                               "contabilidade@escritorio.example")
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertEqual(inbox.messages, [])
        self.assertTrue(os.path.getsize(self.output) > 0, "the file is kept")
        self.assertIn("535", done.stderr)
        self.assertIn("O arquivo ficou gravado em " + self.output, done.stderr)
        # A refused login is not tried again.
        self.assertNotIn("nova tentativa", done.stderr)
        self.assertNotIn(PASSWORD + "-errada", done.stdout + done.stderr)
        self.assert_no_password(done)

    def test_server_down(self):
        port = free_port()
        done = self.run_client(self.settings(port, extra="attempts=3\n"), "--mail-to", "contabilidade@escritorio.example")
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertEqual(done.stderr.count("nova tentativa em"), 2, done.stderr)
        self.assertIn("nova tentativa em 1 s", done.stderr)
        self.assertIn("nova tentativa em 2 s", done.stderr)
        self.assertGreaterEqual(self.elapsed, 3.0)
        self.assertIn("3 de 3 tentativas", done.stderr)
        self.assertTrue(os.path.getsize(self.output) > 0, "the file is kept")
        self.assert_no_password(done)

    def test_over_the_size_limit(self):
        inbox, port = self.start("starttls", size_limit=20000)
        done = self.run_client(self.settings(port), "--mail-to", "contabilidade@escritorio.example")
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertEqual(inbox.messages, [])
        self.assertIn("limite do servidor (SIZE) é de 20000 bytes", done.stderr)
        self.assertNotIn("nova tentativa", done.stderr)
        self.assertTrue(os.path.getsize(self.output) > 0)

    def test_security_none_away_from_the_loopback(self):
        done = self.run_client(self.settings(25, "none", host="smtp.transportes.example"), "--mail-to",
                               "contabilidade@escritorio.example")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("security = none", done.stderr)
        self.assertFalse(os.path.exists(self.output))

    def test_password_in_a_file_others_read(self):
        done = self.run_client(self.settings(25, mode=0o644), "--mail-to", "contabilidade@escritorio.example")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("senha do servidor de e-mail", done.stderr)
        self.assert_no_password(done)
        self.assertFalse(os.path.exists(self.output))


class Check(MailCase):
    """--check: the server's greeting and the login, one line, nothing sent."""

    def check(self, settings):
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder, "data"),
                   XDG_STATE_HOME=os.path.join(self.folder, "state"))
        env.pop("KWZ_DB_PASSWORD", None)
        done = subprocess.run([CLIENT, "--check", "--settings", settings], env=env, capture_output=True,
                              text=True, timeout=60)
        lines = [line for line in done.stdout.splitlines() if line.startswith("e-mail: ")]
        self.assertEqual(len(lines), 1, done.stdout)
        self.assertNotIn(PASSWORD, done.stdout + done.stderr)
        return done, lines[0]

    def test_login_accepted_and_refused(self):
        inbox, port = self.start("starttls")
        done, line = self.check(self.settings(port))
        self.assertEqual(line, f"e-mail: 127.0.0.1:{port} (starttls, usuário {USER}): ok")
        done, line = self.check(self.settings(port, password=PASSWORD[::-1]))
        self.assertEqual(done.returncode, 1)
        self.assertRegex(line, rf"^e-mail: 127.0.0.1:{port} \(starttls, usuário {USER}\): .*535")
        self.assertEqual(inbox.messages, [])

    def test_server_down(self):
        port = free_port()
        done, line = self.check(self.settings(port))
        self.assertEqual(done.returncode, 1)
        self.assertIn("Couldn't connect", line)


class Each(MailCase):
    """--each estabelecimento over the demo database's eight establishments."""
    ESTABLISHMENTS = [("01", "110042490011"), ("01", "78612347"), ("01", "9041273531"), ("02", "0290184525"),
                      ("02", "254378919"), ("03", "645198738029"), ("04", "0963451200"), ("04", "7192836403")]
    PERIOD = "2026-11-01_a_2026-11-30"

    def setUp(self):
        super().setUp()
        # The set without its company and registration: every establishment of the period.
        self.every = os.path.join(self.folder, "todos.ini")
        with open(FILTERS, encoding="utf-8") as f, open(self.every, "w", encoding="utf-8") as out:
            out.writelines(line for line in f if not line.startswith(("medCdEmpresa", "medInscrEstad")))
        self.settings_file = self.settings(25)
        self.out = os.path.join(self.folder, "out")

    def files(self):
        return sorted(os.listdir(self.out))

    def test_one_file_each_and_one_failing(self):
        pattern = os.path.join(self.out, "CTe-{empresa}-IE{inscricao}-{periodo}.pdf")
        done = self.run_client(self.settings_file, "--each", "estabelecimento", output=pattern, filters=self.every)
        self.assertEqual(done.returncode, 0, done.stderr)
        expected = [f"CTe-{c}-IE{i}-{self.PERIOD}.pdf" for c, i in self.ESTABLISHMENTS]
        self.assertEqual(self.files(), sorted(expected))
        self.assertEqual(len(done.stdout.strip().splitlines()), 8, done.stdout)
        for name in expected:
            with open(os.path.join(self.out, name), "rb") as f:
                self.assertEqual(f.read(5), b"%PDF-")
        # Each file holds its own establishment's documents: the sizes differ.
        self.assertEqual(len({os.path.getsize(os.path.join(self.out, n)) for n in expected}), 8)

        # An establishment whose registration is gone from the register fails the screen's
        # check; the others are written, and the exit code is the check's.
        database = os.path.join(self.folder, "data", "kwz-client", "demo.sqlite")
        subprocess.run(["sqlite3", database, "DELETE FROM INSCRESTAD WHERE CDEMPRESA = '04' AND "
                        "CDINSCESTA = '0963451200'"], check=True)
        shutil.rmtree(self.out)
        os.makedirs(self.out)
        done = self.run_client(self.settings_file, "--each", "estabelecimento", output=self.out + "/",
                               filters=self.every)
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertEqual(done.stderr.strip(), "empresa 04, inscrição 0963451200: Inscrição estadual não cadastrada.")
        self.assertEqual(self.files(), sorted(f"KWZ360_empresa-{c}_{i}_{self.PERIOD}.pdf"
                                              for c, i in self.ESTABLISHMENTS if i != "0963451200"))
        self.assertEqual(len(done.stdout.strip().splitlines()), 7, done.stdout)

    def test_the_sets_company_only_each_mailed(self):
        inbox, port = self.start("starttls")
        done = self.run_client(self.settings(port), "--each", "estabelecimento", "--mail-to",
                               "contabilidade@escritorio.example",
                               output=os.path.join(self.out, "{inscricao}.pdf"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.files(), ["110042490011.pdf", "78612347.pdf", "9041273531.pdf"])
        self.assertEqual(len(inbox.messages), 3)
        for envelope in inbox.messages:
            message = self.parsed(envelope)
            attachment = list(message.iter_attachments())[0]
            with open(os.path.join(self.out, attachment.get_filename()), "rb") as f:
                self.assertEqual(attachment.get_content(), f.read())
            self.assertIn("Inscrição estadual", message.get_body(("plain",)).get_content())

    def test_patterns_refused_before_the_first_run(self):
        cases = [
            (os.path.join(self.out, "relatorio.pdf"), "dá o mesmo arquivo"),
            (os.path.join(self.out, "{empresa}.pdf"), "à empresa 01, inscrição 110042490011, e à empresa 01, inscrição 78612347"),
            (os.path.join(self.out, "{empresa}", "{inscricao}.pdf"), "só valem no nome do arquivo"),
            (os.path.join(self.out, "{empresa}", "..", "..", "fora-{inscricao}.pdf"), "só valem no nome do arquivo"),
            (os.path.join(self.out, "{filial}-{inscricao}.pdf"), "o campo {filial}"),
        ]
        for pattern, named in cases:
            with self.subTest(pattern=pattern):
                done = self.run_client(self.settings_file, "--each", "estabelecimento", output=pattern,
                                       filters=self.every)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(named, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(self.files(), [])
        done = self.run_client(self.settings_file, "--each", "filial", filters=self.every)
        self.assertEqual(done.returncode, 2)
        self.assertIn("--each só conhece estabelecimento", done.stderr)


class Archive(MailCase):
    """--pdfa: PDF/A-1b, read back with poppler's pdfinfo and pdffonts."""
    NS = {"rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#", "dc": "http://purl.org/dc/elements/1.1/",
          "pdfaid": "http://www.aiim.org/pdfa/ns/id/"}

    def metadata(self):
        done = subprocess.run(["pdfinfo", "-meta", self.output], capture_output=True, text=True, check=True)
        text = done.stdout
        return text, ElementTree.fromstring(text[text.index("<x:xmpmeta"):text.index("</x:xmpmeta>") + 12])

    def test_part_1_conformance_b_with_the_reports_metadata(self):
        done = self.run_client(self.settings(25), "--pdfa")
        self.assertEqual(done.returncode, 0, done.stderr)
        _, xmp = self.metadata()
        pdfaid = xmp.find(".//rdf:Description[@pdfaid:part]", self.NS)
        self.assertEqual(pdfaid.get(f"{{{self.NS['pdfaid']}}}part"), "1")
        self.assertEqual(pdfaid.get(f"{{{self.NS['pdfaid']}}}conformance"), "B")
        self.assertEqual(xmp.find(".//dc:title//rdf:li", self.NS).text,
                         "Conhecimentos de Transporte Eletrônico emitidos")
        self.assertEqual(xmp.find(".//dc:identifier", self.NS).text, "KWZ360")
        description = xmp.find(".//dc:description//rdf:li", self.NS).text
        self.assertIn("Empresa: 01 - Rodoviário Ipiranga", description)
        self.assertIn("Emissão: 01/11/2026 a 30/11/2026", description)
        info = subprocess.run(["pdfinfo", self.output], capture_output=True, text=True, check=True).stdout
        self.assertRegex(info, r"Title:\s+Conhecimentos de Transporte Eletrônico emitidos\n")
        fonts = subprocess.run(["pdffonts", self.output], capture_output=True, text=True, check=True).stdout
        rows = fonts.strip().splitlines()[2:]
        self.assertTrue(rows)
        for row in rows:
            self.assertEqual(row.split()[-5], "yes", row)  # the "emb" column

    def test_plain_pdf_stays_the_default(self):
        done = self.run_client(self.settings(25))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.output, "rb") as f:
            self.assertNotIn(b"pdfaid", f.read())

    def test_only_with_pdf(self):
        done = self.run_client(self.settings(25), "--pdfa", kind="csv")
        self.assertEqual(done.returncode, 2)
        self.assertIn("--pdfa só vale com --run-report e --pdf", done.stderr)


class BadInput(MailCase):
    """Refused before anything runs: exit 2, the fault named, no file, nothing sent."""
    cases = [
        (["--mail-to", "contabilidade@escritorio.example,nao-e-um-endereco"], "nao-e-um-endereco"),
        (["--mail-to", "contabilidade@escritorio.example\r\nBcc: outro@fora.example"], "quebra de linha"),
        (["--mail-to", "<contabilidade@escritorio.example>"], "<contabilidade@escritorio.example>"),
        (["--mail-to", "contabilidade@escritorio.example", "--mail-subject", "Relatório\nBcc: outro@fora.example"],
         "quebra de linha"),
        (["--mail-to", " , "], "nenhum endereço"),
    ]

    def test_refused(self):
        inbox, port = self.start("starttls")
        for args, named in self.cases:
            with self.subTest(args=args):
                done = self.run_client(self.settings(port), *args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(named, done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                self.assertFalse(os.path.exists(self.output))
        self.assertEqual(inbox.messages, [])


if __name__ == "__main__":
    os.makedirs(WORK_DIR, exist_ok=True)
    make_certificate(WORK_DIR)
    unittest.main(verbosity=2)
