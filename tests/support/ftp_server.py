"""A loopback FTP server for the tests: ftp_server.py ROOT USER LOGFILE [READ_LIMIT], password on
standard input. READ_LIMIT (bytes per second) slows down what the server receives, for tests that
stop an upload midway.

Binds 127.0.0.1 on a free port and prints "PORT n"; logs at DEBUG level to LOGFILE (the server
masks the password there). Ends on SIGTERM. Run it with /usr/bin/python3 (Debian's pyftpdlib).
Files directly in ROOT/noread can be listed but not retrieved, for tests of failed downloads.
Anywhere below ROOT, folders of three names make the server misbehave, for tests of a client that
must not take the server's word: a listing of a folder named "nolist" is never answered; a rename
into a folder named "norename" is answered 250 and not done; a file of a folder named "stall" is
sent whole, but its data connection is then held open and the transfer never ends."""

import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def folder_of(path):
    return os.path.basename(os.path.dirname(path))


class QuirkyHandler(FTPHandler):
    def ftp_LIST(self, path):
        if os.path.basename(path) == "nolist":
            return None
        return super().ftp_LIST(path)

    def ftp_RNTO(self, path):
        if self._rnfr and folder_of(path) == "norename":
            self._rnfr = None
            self.respond("250 Renaming ok.")
            return None
        return super().ftp_RNTO(path)


def held_open(base):
    class HeldDTPHandler(base):
        def _stalls(self):
            name = getattr(self.file_obj, "name", "")
            return not self.receive and isinstance(name, str) and folder_of(name) == "stall"

        def use_sendfile(self):
            return False if self._stalls() else super().use_sendfile()

        def close_when_done(self):
            if not self._stalls():
                super().close_when_done()

    return HeldDTPHandler


def main():
    root, user, logfile = sys.argv[1:4]
    read_limit = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    password = sys.stdin.readline().rstrip("\r\n")
    logging.basicConfig(filename=logfile, level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    os.makedirs(os.path.join(root, "noread"), exist_ok=True)
    authorizer.override_perm(user, os.path.join(root, "noread"), "el", recursive=False)
    handler = QuirkyHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # keeps tests of a wrong password fast
    if read_limit > 0:
        ThrottledDTPHandler.read_limit = read_limit
        handler.dtp_handler = held_open(ThrottledDTPHandler)
    else:
        handler.dtp_handler = held_open(DTPHandler)
    server = FTPServer(("127.0.0.1", 0), handler)

    def stop(*_):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    print("PORT", server.address[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
