"""A loopback FTP server for the tests: ftp_server.py ROOT USER LOGFILE [READ_LIMIT], password on
standard input. READ_LIMIT (bytes per second) slows down what the server receives, for tests that
stop an upload midway.

Binds 127.0.0.1 on a free port and prints "PORT n"; logs at DEBUG level to LOGFILE (the server
masks the password there). Ends on SIGTERM. Run it with /usr/bin/python3 (Debian's pyftpdlib).
Files directly in ROOT/noread can be listed but not retrieved, for tests of failed downloads."""

import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, logfile = sys.argv[1:4]
    read_limit = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    password = sys.stdin.readline().rstrip("\r\n")
    logging.basicConfig(filename=logfile, level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    os.makedirs(os.path.join(root, "noread"), exist_ok=True)
    authorizer.override_perm(user, os.path.join(root, "noread"), "el", recursive=False)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # keeps tests of a wrong password fast
    if read_limit > 0:
        ThrottledDTPHandler.read_limit = read_limit
        handler.dtp_handler = ThrottledDTPHandler
    server = FTPServer(("127.0.0.1", 0), handler)

    def stop(*_):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    print("PORT", server.address[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
