#!/usr/bin/python3
"""HTTPS stand-in for the lookup services of the register screens (ViaCEP,
OpenCEP, the provider web service and the public CNPJ service), for the tests.

    consultas-fake.py --porta N --cert C --chave K --dados DIR --log ARQ [--host 127.0.0.1]
                      [--arquivos /PREFIXO/=PASTA ...]

Answers GET requests from DIR/rotas.json, which maps each path to
{"status": n, "arquivo": "file in DIR" (body, optional), "atraso": seconds
(optional, before answering)}; with --arquivos, a path PREFIXO + NAME serves
the file NAME of PASTA (a plain file name only; the update server's
downloads); any other path gets 404 with an empty body.
Each request is appended to ARQ as one line "GET <path>" before it is
answered, so a test can tell which addresses were asked. Runs in the
foreground until SIGTERM/SIGINT. Standard library only.
"""
import argparse
import http.server
import json
import os
import signal
import ssl
import sys
import threading
import time


def main():
    p = argparse.ArgumentParser(description="HTTPS stand-in for the lookup services")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--porta", type=int, required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--chave", required=True)
    p.add_argument("--dados", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--arquivos", action="append", default=[],
                   help="/PREFIXO/=PASTA: serve the files of PASTA under PREFIXO")
    args = p.parse_args()

    with open(os.path.join(args.dados, "rotas.json"), encoding="utf-8") as f:
        rotas = json.load(f)
    trava = threading.Lock()
    pastas = []
    for item in args.arquivos:
        prefixo, _, pasta = item.partition("=")
        pastas.append((prefixo, pasta))

    def arquivo_publicado(caminho):
        for prefixo, pasta in pastas:
            if caminho.startswith(prefixo):
                nome = caminho[len(prefixo):]
                if nome and "/" not in nome and nome not in (".", ".."):
                    local = os.path.join(pasta, nome)
                    if os.path.isfile(local):
                        return local
        return None

    class Tratador(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            with trava, open(args.log, "a", encoding="utf-8") as log:
                log.write("GET {}\n".format(self.path))
            caminho = self.path.split("?", 1)[0]
            rota = rotas.get(caminho)
            publicado = arquivo_publicado(caminho) if rota is None else None
            tipo = "application/json; charset=utf-8"
            if publicado is not None:
                status, tipo = 200, "text/csv"
                with open(publicado, "rb") as f:
                    corpo = f.read()
            elif rota is None:
                status, corpo = 404, b""
            else:
                status = int(rota.get("status", 200))
                corpo = b""
                if rota.get("arquivo"):
                    with open(os.path.join(args.dados, rota["arquivo"]), "rb") as f:
                        corpo = f.read()
                time.sleep(float(rota.get("atraso", 0)))
            try:
                self.send_response(status)
                self.send_header("Content-Type", tipo)
                self.send_header("Content-Length", str(len(corpo)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(corpo)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass  # the client gave up waiting (time-out cases)
            self.close_connection = True

        def log_message(self, formato, *args_):
            pass

    servidor = http.server.ThreadingHTTPServer((args.host, args.porta), Tratador)
    servidor.daemon_threads = True
    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.minimum_version = ssl.TLSVersion.TLSv1_2
    contexto.load_cert_chain(args.cert, args.chave)
    servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)

    def encerrar(*_):
        threading.Thread(target=servidor.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, encerrar)
    signal.signal(signal.SIGINT, encerrar)
    print("ouvindo em https://{}:{}".format(args.host, args.porta), flush=True)
    servidor.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
