#!/usr/bin/python3
"""SMTP sink for the tests: accepts every message on a loopback port and saves
each one as a file (<time>-<random>.eml) in a folder, with the envelope in
front as "X-MailFrom:" and "X-RcptTo:" lines. Nothing is relayed.

    smtp-sink.py --porta N --pasta DIR [--host 127.0.0.1]
                 [--cert C --chave K [--smtps]]   STARTTLS offered (or implicit TLS)
                 [--usuario U --senha S]          AUTH PLAIN/LOGIN required with these
                                                  (without: AUTH offered, any login accepted)

Runs in the foreground until SIGTERM/SIGINT. Uses Debian's python3-aiosmtpd.
"""
import argparse
import asyncio
import os
import signal
import ssl
import sys
import time
import uuid

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Gravador:
    def __init__(self, pasta):
        self.pasta = pasta

    async def handle_DATA(self, server, session, envelope):
        conteudo = envelope.original_content or envelope.content or b""
        if isinstance(conteudo, str):
            conteudo = conteudo.encode("utf-8")
        cabecalho = "X-MailFrom: {}\r\nX-RcptTo: {}\r\n".format(
            envelope.mail_from, ", ".join(envelope.rcpt_tos)).encode("utf-8")
        nome = "{}-{}.eml".format(time.time_ns(), uuid.uuid4().hex)
        temporario = os.path.join(self.pasta, "." + nome + ".tmp")
        # Written aside and renamed: a reader never sees half a message.
        with open(temporario, "wb") as f:
            f.write(cabecalho + conteudo)
        os.replace(temporario, os.path.join(self.pasta, nome))
        return "250 Message accepted for delivery"


class Autenticador:
    def __init__(self, usuario, senha):
        self.usuario = None if usuario is None else usuario.encode("utf-8")
        self.senha = senha.encode("utf-8")

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if self.usuario is None:
            return AuthResult(success=True, handled=False)
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == self.usuario
              and auth_data.password == self.senha)
        return AuthResult(success=ok, handled=False)


def main():
    p = argparse.ArgumentParser(description="SMTP sink for the tests")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--porta", type=int, required=True)
    p.add_argument("--pasta", required=True)
    p.add_argument("--cert")
    p.add_argument("--chave")
    p.add_argument("--smtps", action="store_true")
    p.add_argument("--usuario")
    p.add_argument("--senha", default="")
    a = p.parse_args()

    os.makedirs(a.pasta, exist_ok=True)
    contexto = None
    if a.cert:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(a.cert, a.chave)

    gravador = Gravador(a.pasta)
    # Clients that always log in (as the program does) find AUTH offered.
    opcoes = {"enable_SMTPUTF8": True, "decode_data": False, "auth_require_tls": False,
              "authenticator": Autenticador(a.usuario, a.senha),
              "auth_required": a.usuario is not None}
    if contexto is not None and not a.smtps:
        opcoes["tls_context"] = contexto

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    servidor = loop.run_until_complete(loop.create_server(
        lambda: SMTP(gravador, **opcoes), host=a.host, port=a.porta,
        ssl=contexto if a.smtps else None))
    for s in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(s, loop.stop)
    print("smtp-sink: ouvindo em {}:{}, mensagens em {}".format(a.host, a.porta, a.pasta), flush=True)
    try:
        loop.run_forever()
    finally:
        servidor.close()
        loop.run_until_complete(servidor.wait_closed())
        loop.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
