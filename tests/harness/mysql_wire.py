"""The MySQL client/server protocol's framing, as far as the test servers of this folder need it.

A packet is a 3-byte little-endian payload length, a 1-byte sequence number and the payload; a
payload of 16 MiB - 1 or more goes as several packets. Serving threads stop by exit of the whole
process, started from a watchdog that notices an idle server or a vanished parent.
"""

import os
import socket
import threading
import time

MAX_PAYLOAD = 0xFFFFFF


def packet(seq, payload):
    """One logical packet, split where the protocol requires it."""
    out = []
    while True:
        chunk, payload = payload[:MAX_PAYLOAD], payload[MAX_PAYLOAD:]
        out.append(len(chunk).to_bytes(3, "little") + bytes([seq & 0xFF]) + chunk)
        seq += 1
        if len(chunk) < MAX_PAYLOAD:
            return b"".join(out)


def lenenc_int(n):
    if n < 0xFB:
        return bytes([n])
    if n < 1 << 16:
        return b"\xfc" + n.to_bytes(2, "little")
    if n < 1 << 24:
        return b"\xfd" + n.to_bytes(3, "little")
    return b"\xfe" + n.to_bytes(8, "little")


def lenenc_str(data):
    return lenenc_int(len(data)) + data


def read_exact(conn, size):
    """SIZE bytes from CONN, or None when the peer closes first."""
    data = bytearray()
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return bytes(data)


def read_packet(conn):
    """The payload of the next packet (continuations joined), or None at end of stream."""
    payload = b""
    while True:
        header = read_exact(conn, 4)
        if header is None:
            return None
        size = int.from_bytes(header[:3], "little")
        body = read_exact(conn, size)
        if body is None:
            return None
        payload += body
        if size < MAX_PAYLOAD:
            return payload


def listen():
    """A listening socket on a free loopback port."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    return server


def announce(port):
    """Prints the port for the starter, then lets go of standard output so its pipe closes."""
    print(port, flush=True)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    os.close(devnull)


class Watchdog:
    """Ends the process once the parent that started it is gone, or after IDLE seconds without
    traffic, so that no server outlives the test run."""

    def __init__(self, idle):
        self.idle = idle
        self.parent = os.getppid()
        self.last = time.monotonic()
        threading.Thread(target=self._watch, daemon=True).start()

    def touch(self):
        self.last = time.monotonic()

    def _watch(self):
        while True:
            time.sleep(0.2)
            if os.getppid() != self.parent or time.monotonic() - self.last > self.idle:
                os._exit(0)


def serve_forever(server, handle, watchdog):
    """Accepts connections and runs HANDLE(conn) for each on its own thread."""
    while True:
        conn, _ = server.accept()
        watchdog.touch()
        threading.Thread(target=_run, args=(handle, conn), daemon=True).start()


def _run(handle, conn):
    try:
        handle(conn)
    except OSError:
        pass
    finally:
        conn.close()
