"""A loopback FTP server for the tests: ftp_server.py ROOT USER LOGFILE, password on standard input.

Binds 127.0.0.1 on a free port and prints "PORT n"; logs at DEBUG level to LOGFILE (the server
masks the password there). Ends on SIGTERM. Run it with /usr/bin/python3 (Debian's pyftpdlib).
Files directly in ROOT/noread can be listed but not retrieved, for tests of failed downloads."""

import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, logfile = sys.argv[1:4]
    password = sys.stdin.readline().rstrip("\r\n")
    logging.basicConfig(filename=logfile, level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    os.makedirs(os.path.join(root, "noread"), exist_ok=True)
    authorizer.override_perm(user, os.path.join(root, "noread"), "el", recursive=False)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # keeps tests of a wrong password fast
    server = FTPServer(("127.0.0.1", 0), handler)

    def stop(*_):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    print("PORT", server.address[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
