#!/usr/bin/env python3
"""A TCP proxy for tests that cuts or slows the connections it forwards.

    fault-proxy.py TARGET_PORT REPORT_FILE [--cut DIRECTION:OFFSET [--cut-once]] [--delay PIECE:MS]
                   [--idle SECONDS]

Listens on a free port of 127.0.0.1, prints the port and forwards each connection to
127.0.0.1:TARGET_PORT until the process that started it ends, or after --idle seconds (default
120) without traffic.

--cut to-server:N or to-client:N: once N bytes of a connection have passed in that direction,
    the next byte does not; both sides are closed instead.
--cut-once: only the first connection is cut; the ones after it pass everything, as after a
    fault that happened once.
--delay P:MS: bytes go on in pieces of at most P bytes with a pause of MS milliseconds before
    each piece, both ways.

Before forwarding a chunk, the proxy appends "TO_SERVER TO_CLIENT" to REPORT_FILE: the bytes
that have passed each way so far, over all connections. A client that has its answer therefore
finds every byte of its request and of the answer counted there.
"""

import argparse
import socket
import threading
import time

import mysql_wire as wire

DIRECTIONS = ("to-server", "to-client")


class Connection:
    def __init__(self, client, server, options, counters, cut):
        self.client, self.server = client, server
        self.options, self.counters, self.cut = options, counters, cut
        self.passed = {d: 0 for d in DIRECTIONS}
        self.closed = threading.Event()

    def run(self):
        up = threading.Thread(target=self.pump, args=(self.client, self.server, "to-server"),
                              daemon=True)
        up.start()
        self.pump(self.server, self.client, "to-client")
        up.join()

    def pump(self, source, sink, direction):
        try:
            while not self.closed.is_set():
                chunk = source.recv(65536)
                if not chunk:
                    break
                self.options.watchdog.touch()
                chunk, cut = self.allowed(chunk, direction)
                self.counters.add(direction, len(chunk))
                self.send(sink, chunk)
                if cut:
                    break
        except OSError:
            pass
        self.close()

    def allowed(self, chunk, direction):
        """The part of CHUNK that may pass, and whether the connection is cut after it."""
        cut = self.cut
        passed = self.passed[direction]
        self.passed[direction] += len(chunk)
        if cut is None or cut[0] != direction or passed + len(chunk) <= cut[1]:
            return chunk, False
        return chunk[:max(cut[1] - passed, 0)], True

    def send(self, sink, chunk):
        delay = self.options.delay
        if delay is None:
            sink.sendall(chunk)
            return
        piece, pause = delay
        for start in range(0, len(chunk), piece):
            time.sleep(pause / 1000.0)
            sink.sendall(chunk[start:start + piece])

    def close(self):
        if self.closed.is_set():
            return
        self.closed.set()
        for conn in (self.client, self.server):
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Counters:
    def __init__(self, report):
        self.report = report
        self.passed = {d: 0 for d in DIRECTIONS}
        self.connections = 0
        self.lock = threading.Lock()

    def first_connection(self):
        """True for the first connection it is asked about, false after."""
        with self.lock:
            self.connections += 1
            return self.connections == 1

    def add(self, direction, size):
        with self.lock:
            self.passed[direction] += size
            with open(self.report, "a") as out:
                out.write("%d %d\n" % (self.passed["to-server"], self.passed["to-client"]))


def forward(client, options, counters):
    server = socket.create_connection(("127.0.0.1", options.target), timeout=5)
    server.settimeout(None)
    cut = options.cut if counters.first_connection() or not options.cut_once else None
    try:
        Connection(client, server, options, counters, cut).run()
    finally:
        server.close()


def parse_cut(text):
    direction, _, offset = text.partition(":")
    if direction not in DIRECTIONS:
        raise argparse.ArgumentTypeError("direction must be one of " + ", ".join(DIRECTIONS))
    return direction, int(offset)


def parse_delay(text):
    piece, _, pause = text.partition(":")
    return max(int(piece), 1), int(pause)


def main():
    parser = argparse.ArgumentParser(description="A TCP proxy that cuts or slows connections.")
    parser.add_argument("target", type=int)
    parser.add_argument("report")
    parser.add_argument("--cut", type=parse_cut)
    parser.add_argument("--cut-once", action="store_true")
    parser.add_argument("--delay", type=parse_delay)
    parser.add_argument("--idle", type=float, default=120.0)
    options = parser.parse_args()
    options.watchdog = wire.Watchdog(options.idle)
    counters = Counters(options.report)
    server = wire.listen()
    wire.announce(server.getsockname()[1])
    wire.serve_forever(server, lambda client: forward(client, options, counters), options.watchdog)


if __name__ == "__main__":
    main()
