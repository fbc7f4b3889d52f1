#!/usr/bin/env python3
"""A small HTTPS file server for the tests: serves the files of one folder on 127.0.0.1.

Usage: https-files.py FOLDER PORT CERT KEY PORTFILE
GET /redirect/NAME answers 302 with Location /NAME; other paths are files of FOLDER (404 when
missing). The port is written to PORTFILE once the server listens.
"""
import http.server
import os
import ssl
import sys

folder, port, cert, key, portfile = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", self.path[len("/redirect"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = os.path.normpath(os.path.join(folder, self.path.lstrip("/").split("?")[0]))
        if not name.startswith(os.path.abspath(folder) + os.sep) or not os.path.isfile(name):
            self.send_error(404)
            return
        with open(name, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(port))
os.replace(portfile + ".tmp", portfile)
server.serve_forever()
