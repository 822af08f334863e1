#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the mail tests (Debian's python3-aiosmtpd).

Every message received is written to OUT/N.eml, with OUT/N.json beside it holding the envelope
(sender, recipients), whether the session ran over TLS, which user authenticated, the decoded
headers and every leaf part (type, file name, content in Base64). Once it listens it writes its
port to OUT/porta and prints "PORT n"; it runs until its standard input closes.

A recipient whose address begins with "recusa" is refused for good (550).

Modes: plain (no TLS offered), starttls (STARTTLS offered), implicit (TLS from the first byte).
"""
import argparse
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class Guarda:
    def __init__(self, pasta):
        self.pasta = pasta
        self.n = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A mailbox that refuses for good, for the tests of a send failing part of the way.
        if address.lower().startswith("recusa"):
            return "550 5.1.1 Caixa inexistente"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        base = os.path.join(self.pasta, str(self.n))
        bruto = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(bruto)
        msg = email.message_from_bytes(bruto, policy=email.policy.default)
        partes = [{
            "tipo": parte.get_content_type(),
            "charset": parte.get_content_charset(),
            "nome": parte.get_filename(),
            "conteudo": base64.b64encode(parte.get_payload(decode=True) or b"").decode(),
        } for parte in msg.walk() if not parte.is_multipart()]
        with open(base + ".json", "w") as f:
            json.dump({
                "de": envelope.mail_from,
                "para": envelope.rcpt_tos,
                # STARTTLS sets session.ssl; implicit TLS shows only on the transport.
                "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
                "usuario": session.auth_data.login.decode() if session.authenticated else None,
                "cabecalhos": {k: str(v) for k, v in msg.items()},
                "partes": partes,
            }, f, ensure_ascii=False)
        return "250 OK"


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--mode", choices=["plain", "starttls", "implicit"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    a = p.parse_args()

    def autentica(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == a.user and auth_data.password.decode() == a.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    tls = None
    if a.mode != "plain":
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(a.cert, a.key)
    # A busy machine may take a while to answer the controller's own readiness probe.
    kw = dict(hostname="127.0.0.1", port=porta_livre(), auth_require_tls=a.mode != "plain", ready_timeout=60)
    if a.user:
        kw["authenticator"] = autentica
    if a.mode == "starttls":
        kw["tls_context"] = tls
    elif a.mode == "implicit":
        kw["ssl_context"] = tls
        kw["server_hostname"] = "localhost"
    c = Controller(Guarda(a.dir), **kw)
    c.start()
    # The port goes to a file as well: a reader need not depend on pipe notifications.
    with open(os.path.join(a.dir, "porta.tmp"), "w") as f:
        f.write(str(c.port))
    os.replace(os.path.join(a.dir, "porta.tmp"), os.path.join(a.dir, "porta"))
    print("PORT", c.port, flush=True)
    sys.stdin.read()
    c.stop()


if __name__ == "__main__":
    main()
