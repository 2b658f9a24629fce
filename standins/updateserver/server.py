#!/usr/bin/env python3
"""The project's stand-in of the platform's update server, for the tests and the benchmark.

HTTPS with HTTP/1.1 and Content-Length (WinHTTP under Wine needs both) on one address and port.
Routes:
  /bytes/N         N bytes of a fixed pattern: byte i is i % 251
  /empty           200 with an empty body
  /announce/N/M    announces N bytes (Content-Length) but sends M bytes of the pattern and closes
  /altered/PATH    the file PATH of the root with its first byte changed (a lying mirror)
  /status/N        the status code N (200 to 599) with the body STATUS_BODY (none for 204 and 304)
  /status/N/PATH   the status code N with the file PATH of the root as its body (an error answer
                   that carries the very bytes asked for)
  /update.php?Q    the release query: the document a test published for Q's software, action and
                   channel or version (see published_document), or 404; every query path is
                   appended as it arrived, byte for byte, to QUERIES_LOG beside the root. A
                   published document with a SELECTOR.status file beside it is answered with the
                   status code that file holds
  /PATH            the file PATH of the root (never outside it)
  /launcher...     as /PATH, and every such request path is appended as it arrived to
                   LAUNCHER_LOG beside the root: the launcher's release document and its setup
  anything else    404 with the HTML body NOT_FOUND_BODY

The certificate depends on the name the client asks for (SNI): "localhost" (any case) gets the certificate
signed by the test run's CA; any other name, or none, gets a self-signed certificate that
chains to nothing, so "https://127.0.0.1/" is the untrusted server.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

NOT_FOUND_BODY = (b"<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
                  b"<body><h1>Not Found</h1><p>The requested file is not here.</p></body></html>\n")
QUERIES_LOG = "queries.log"
LAUNCHER_LOG = "launcher-requests.log"
STATUS_BODY = b"<html><body>an answer with a status code of its own</body></html>\n"
PATTERN = bytes(i % 251 for i in range(251 * 1024))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))

    def send_body_headers(self, status, length, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith("/launcher"):
            self.append_log(LAUNCHER_LOG)
        if path == "/update.php":
            self.answer_query()
        elif path.startswith("/bytes/") and path[7:].isdigit():
            self.send_pattern(int(path[7:]))
        elif path.startswith("/announce/") and all(p.isdigit() for p in path[10:].split("/")) \
                and path[10:].count("/") == 1:
            announced, sent = (int(p) for p in path[10:].split("/"))
            self.send_body_headers(200, announced)
            self.wfile.write((PATTERN * (sent // len(PATTERN) + 1))[:sent])
        elif path.startswith("/status/") and path[8:11].isdigit() and 200 <= int(path[8:11]) <= 599 \
                and path[11:12] in ("", "/"):
            self.send_status(int(path[8:11]), path[11:])
        elif path == "/empty":
            self.send_body_headers(200, 0)
        elif path.startswith("/altered/"):
            body = self.read_root_file(path[len("/altered"):])
            if body is None:
                self.send_not_found()
            else:
                altered = bytes([body[0] ^ 0xFF]) + body[1:] if body else b"\0"
                self.send_body_headers(200, len(altered))
                self.wfile.write(altered)
        else:
            body = self.read_root_file(path)
            if body is None:
                self.send_not_found()
            else:
                self.send_body_headers(200, len(body))
                self.wfile.write(body)

    def append_log(self, name):
        log = os.path.join(os.path.dirname(os.path.realpath(self.server.root)), name)
        with self.server.log_lock, open(log, "ab") as f:
            f.write(self.path.encode("latin-1", "backslashreplace") + b"\n")

    def answer_query(self):
        self.append_log(QUERIES_LOG)
        body, status = self.published_document(urllib.parse.urlsplit(self.path).query)
        if body is None:
            self.send_not_found()
        else:
            self.send_body_headers(status, len(body), "application/json")
            self.wfile.write(body)

    def send_status(self, status, url_path):
        body = STATUS_BODY if not url_path else self.read_root_file(url_path)
        if body is None:
            self.send_not_found()
            return
        if status in (204, 304):
            body = b""
        self.send_body_headers(status, len(body), "text/html")
        self.wfile.write(body)

    def published_document(self, query):
        """published/SOFTWARE/ACTION/SELECTOR.json below the root, else the same under the action
        "any". SELECTOR is "channel-" + channel, else "version-" + version (with "-" + update
        when one is sent), else "addons" (the "modify" query). Names are taken only when they
        are plain words, so a query never reaches outside published/. Gives the body (None when
        nothing is published) and the status code: 200, or what SELECTOR.status beside it holds."""
        fields = {}
        for part in query.split("&"):
            name, _, value = part.partition("=")
            fields.setdefault(name, value)
        if fields.get("channel"):
            selector = "channel-" + fields["channel"]
        elif fields.get("version"):
            selector = "version-" + fields["version"] + ("-" + fields["update"] if fields.get("update") else "")
        else:
            selector = "addons"
        software = fields.get("software", "")
        for action in (fields.get("action", ""), "any"):
            names = (software, action, selector)
            if not all(n and all(c.isalnum() or c in "._-" for c in n) and n not in (".", "..") for n in names):
                return None, 0
            body = self.read_root_file("/published/%s/%s/%s.json" % names)
            if body is not None:
                status = self.read_root_file("/published/%s/%s/%s.status" % names)
                return body, int(status) if status and status.strip().isdigit() else 200
        return None, 0

    def send_pattern(self, size):
        self.send_body_headers(200, size)
        left = size
        while left > 0:
            piece = PATTERN[:min(left, len(PATTERN))]
            self.wfile.write(piece)
            left -= len(piece)

    def send_not_found(self):
        self.send_body_headers(404, len(NOT_FOUND_BODY), "text/html")
        self.wfile.write(NOT_FOUND_BODY)

    def read_root_file(self, url_path):
        root = os.path.realpath(self.server.root)
        full = os.path.realpath(os.path.join(root, urllib.parse.unquote(url_path).lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread, so a client that stalls or refuses the
        # certificate holds up nobody else.
        try:
            tls = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(tls, client_address)
        finally:
            tls.close()


def make_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--root", required=True)
    parser.add_argument("--certs", required=True, help="folder with localhost.pem/key and untrusted.pem/key")
    args = parser.parse_args()

    trusted = make_context(os.path.join(args.certs, "localhost.pem"), os.path.join(args.certs, "localhost.key"))
    untrusted = make_context(os.path.join(args.certs, "untrusted.pem"), os.path.join(args.certs, "untrusted.key"))

    def choose(tls_socket, server_name, _context):
        tls_socket.context = trusted if (server_name or "").lower() == "localhost" else untrusted

    untrusted.sni_callback = choose
    server = Server((args.bind, args.port), Handler)
    server.root = args.root
    server.log_lock = threading.Lock()
    server.tls = untrusted
    server.serve_forever()


if __name__ == "__main__":
    main()
