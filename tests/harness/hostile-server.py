#!/usr/bin/env python3
"""A small MySQL-protocol server for tests that answers with crafted results.

    hostile-server.py SCENARIO [IDLE_SECONDS] [--report FILE]

Listens on a free port of 127.0.0.1, prints the port and serves until the process that started
it ends, or after IDLE_SECONDS (default 120) without traffic. Every login is accepted
(protocol 10 handshake, mysql_native_password); COM_QUERY gets the scenario's result, COM_QUIT
closes, any other command gets an OK packet. Its greeting offers no encryption, except where a
scenario says otherwise; it never encrypts.

With --report, one line is appended to FILE for each client packet of these kinds, before it is
answered: "ssl-request" (an SSL request), "login" (a HandshakeResponse), "statement" (COM_QUERY).
Lines of the form "NAME: VALUE" tell more: "login-capabilities: 0x..." (the flags of each login
packet), "clear-password-answer: ..." (what a client answered a request for a method that sends the
password as typed) and "local-file-bytes: N" (what a client sent for a local file asked for).

The catalogue is small and fixed: databases alpha and beta, tables t1 and t2, columns c1 and c2,
indexes PRIMARY and by_c2. A scenario replaces the answer to one kind of listing (or the login)
and says whether the connection is closed after that answer; every other statement gets the
catalogue. The C++ side (HostileServer.h) spells the same names and scenarios.
"""

import argparse
import itertools
import threading

import mysql_wire as wire

CATALOGUE = {
    "databases": [b"alpha", b"beta"],
    "tables": [b"t1", b"t2"],
    "columns": [b"c1", b"c2"],
    "indexes": [b"PRIMARY", b"by_c2"],
    "status": [b"t1", b"t2"],
    "definition": [b"t1"],
    "keys": [],
    "find": [b"t1"],
}

# The columns of each listing's result, as a real server names them; the name sits in column
# NAME_COLUMN of each row.
HEADERS = {
    "databases": [b"Database"],
    "tables": [b"Tables_in_alpha"],
    "columns": [b"Field", b"Type", b"Null", b"Key", b"Default", b"Extra"],
    "indexes": [b"Table", b"Non_unique", b"Key_name", b"Seq_in_index", b"Column_name",
                b"Collation", b"Cardinality", b"Sub_part", b"Packed", b"Null", b"Index_type",
                b"Comment", b"Index_comment"],
    "status": [b"TABLE_NAME", b"TABLE_TYPE", b"ENGINE", b"TABLE_ROWS", b"DATA_LENGTH", b"INDEX_LENGTH",
               b"TABLE_COMMENT"],
    "definition": [b"Table", b"Create Table"],
    "keys": [b"CONSTRAINT_NAME", b"TABLE_SCHEMA", b"TABLE_NAME", b"COLUMN_NAME", b"REFERENCED_TABLE_SCHEMA",
             b"REFERENCED_TABLE_NAME", b"REFERENCED_COLUMN_NAME"],
    "find": [b"TABLE_SCHEMA", b"TABLE_NAME", b"NULL", b"TABLE_TYPE"],
}
NAME_COLUMN = {"databases": 0, "tables": 0, "columns": 0, "indexes": 2, "status": 0, "definition": 0, "keys": 0,
               "find": 1}

STATEMENTS = [(b"SHOW DATABASES", "databases"), (b"SHOW TABLES", "tables"),
              (b"SHOW COLUMNS", "columns"), (b"SHOW INDEX", "indexes"),
              (b"SELECT TABLE_NAME, TABLE_TYPE", "status"), (b"SHOW CREATE", "definition"),
              (b"SELECT CONSTRAINT_NAME", "keys"), (b"SELECT TABLE_SCHEMA", "find")]

CAPABILITIES = (0x1 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x80000)
CLIENT_SSL = 0x800
UTF8MB4 = 45
STATUS_AUTOCOMMIT = 0x0002


# --- packets -------------------------------------------------------------------------------

def handshake(plugin, capabilities=CAPABILITIES):
    scramble = b"hostile-scramble-20b"
    return (b"\x0a" + b"5.7.99-hostile\x00" + (7).to_bytes(4, "little") + scramble[:8] + b"\x00"
            + (capabilities & 0xFFFF).to_bytes(2, "little") + bytes([UTF8MB4])
            + STATUS_AUTOCOMMIT.to_bytes(2, "little") + (capabilities >> 16).to_bytes(2, "little")
            + bytes([len(scramble) + 1]) + bytes(10) + scramble[8:] + b"\x00" + plugin + b"\x00")


def ok():
    return b"\x00\x00\x00" + STATUS_AUTOCOMMIT.to_bytes(2, "little") + b"\x00\x00"


def error(number, state, message):
    return b"\xff" + number.to_bytes(2, "little") + b"#" + state + message


def eof():
    return b"\xfe\x00\x00" + STATUS_AUTOCOMMIT.to_bytes(2, "little")


def column_definition(name):
    return (wire.lenenc_str(b"def") + wire.lenenc_str(b"") + wire.lenenc_str(b"")
            + wire.lenenc_str(b"") + wire.lenenc_str(name) + wire.lenenc_str(name) + b"\x0c"
            + UTF8MB4.to_bytes(2, "little") + (256).to_bytes(4, "little") + b"\xfd"
            + b"\x00\x00" + b"\x00" + b"\x00\x00")


def row(fields):
    return b"".join(b"\xfb" if f is None else wire.lenenc_str(f) for f in fields)


def rows_of(names, width, column):
    """Rows of WIDTH fields with each name in COLUMN and filler elsewhere."""
    filler = [b"x"] * width
    return [row(filler[:column] + [name] + filler[column + 1:]) for name in names]


def payloads(header, rows):
    """The payloads of a complete text result: header, definitions, EOF, rows, EOF."""
    return ([wire.lenenc_int(len(header))] + [column_definition(c) for c in header] + [eof()]
            + rows + [eof()])


def framed(payload_list, seq=1):
    out = []
    for payload in payload_list:
        out.append(wire.packet(seq, payload))
        seq += 1 + len(payload) // wire.MAX_PAYLOAD
    return b"".join(out)


def listing(kind, names):
    header = HEADERS[kind]
    return framed(payloads(header, rows_of(names, len(header), NAME_COLUMN[kind])))


# --- scenarios -----------------------------------------------------------------------------

def narrow_index(width):
    header = HEADERS["indexes"][:width]
    return framed(payloads(header, rows_of([b"PRIMARY", b"by_c2"], width, width - 1)))


def odd_names(kind, names):
    return lambda: listing(kind, names)


def cut_in_result():
    full = payloads(HEADERS["databases"], rows_of(CATALOGUE["databases"], 1, 0))
    return framed(full[:-2])  # the last row and the closing EOF never come


def garbage_after_header():
    # Where a column definition belongs: a length that runs past the packet, then noise.
    junk = b"\xfc\xff\xff" + bytes(range(256)) * 4
    return framed([wire.lenenc_int(1), junk, eof()] + rows_of(CATALOGUE["databases"], 1, 0)
                  + [eof()])


def wrong_sequence():
    return framed(payloads(HEADERS["databases"], rows_of(CATALOGUE["databases"], 1, 0)), seq=5)


def short_row():
    # Three columns announced, rows that hold one field.
    header = HEADERS["indexes"][:3]
    return framed(payloads(header, [row([b"PRIMARY"]), row([b"by_c2"])]))


def no_result():
    return framed([ok()])


def header_only():
    # The result's header and column definitions; its rows never come.
    return framed(payloads(HEADERS["databases"], [])[:-1])


def first_row_only():
    return framed(payloads(HEADERS["databases"], rows_of(CATALOGUE["databases"][:1], 1, 0))[:-1])


def result(header, rows):
    return lambda: framed(payloads(header, [row(fields) for fields in rows]))


# A table's details as SHOW TABLE STATUS names them: not the columns asked for.
STATUS_OF_ANOTHER_SHAPE = result([b"Name", b"Engine", b"Rows"], [[b"t1", b"InnoDB", b"12"]])
# A temporary table beside a base table: a server that shows a session's temporary tables in
# information_schema.TABLES gives them the kind TEMPORARY.
STATUS_WITH_A_TEMPORARY_TABLE = result(HEADERS["status"], [
    [b"t1", b"TEMPORARY", b"InnoDB", b"2", b"16384", b"0", b""],
    [b"t2", b"BASE TABLE", b"MyISAM", b"1", b"20", b"1024", b""],
])
# A definition without its text.
DEFINITION_OF_ANOTHER_SHAPE = result([b"Table"], [[b"t1"]])
# A definition is one row with its text: two, none, or one whose text is NULL.
DEFINITION_TWICE = result(HEADERS["definition"], [[b"t1", b"CREATE TABLE a"], [b"t1", b"CREATE TABLE b"]])
DEFINITION_NONE = result(HEADERS["definition"], [])
DEFINITION_NULL = result(HEADERS["definition"], [[b"t1", None]])
HUGE_DEFINITION = result(HEADERS["definition"],
                         [[b"t1", b"CREATE TABLE `t1` (\n" + b"  `c` int,\n" * (1 << 20) + b")"]])
# t1 and t2 reference each other, and t1 itself.
REFERENCE_LOOP = result(HEADERS["keys"], [
    [b"to_t2", b"alpha", b"t1", b"c1", b"alpha", b"t2", b"c1"],
    [b"to_self", b"alpha", b"t1", b"c2", b"alpha", b"t1", b"c1"],
    [b"to_t1", b"alpha", b"t2", b"c1", b"alpha", b"t1", b"c1"],
])

def find_two_columns():
    header = HEADERS["find"][:2]
    return framed(payloads(header, rows_of([b"t1"], 2, 1)))


def find_refused():
    return framed([error(1142, b"42000", b"SELECT command denied to user 'u'@'h' for table 'COLUMNS'")])


HUGE = b"h" * (4 << 20)
MANY = [b"n%06d" % i for i in range(200000)]
ODD = [b"nul\x00inside", b"\xff\xfe not utf-8", b"\xc3\x28", b"caf\xc3\xa9", b"\x01\x7f"]


class Scenario:
    """ANSWER(): the bytes that answer KIND; CLOSE: the connection ends after them; STALL: the
    server sends nothing more after them, until the client goes. LOGIN: 'normal',
    'unknown-method' (only an authentication method no client has), 'close' (the server closes
    once its handshake is sent) or 'stall' (it never answers the login). ENCRYPTION_OFFERS: how
    many greetings, the first ones, offer encryption (that the server cannot give). LOGIN may
    also name a method that sends the password as typed ('mysql_clear_password', 'dialog'),
    which the server asks the client to switch to after its login packet."""

    def __init__(self, kind=None, answer=None, close=False, login="normal", encryption_offers=0, stall=False):
        self.kind, self.answer, self.close, self.login = kind, answer, close, login
        self.stall = stall
        self.encryption_offers = encryption_offers
        self.greetings = itertools.count()

    def capabilities(self):
        """Those of the next greeting."""
        offers = next(self.greetings) < self.encryption_offers
        return CAPABILITIES | CLIENT_SSL if offers else CAPABILITIES


class Report:
    """Appends one line per noted packet to FILE, if there is one."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def note(self, what):
        if not self.path:
            return
        with self.lock, open(self.path, "a") as out:
            out.write(what + "\n")


def login_kind(payload):
    """An SSL request is the client's capabilities with CLIENT_SSL, its largest packet, its
    character set and 23 zero bytes: nothing of a login."""
    flags = int.from_bytes(payload[:4], "little")
    return "ssl-request" if len(payload) == 32 and flags & CLIENT_SSL else "login"


SCENARIOS = {
    "baseline": Scenario(),
    "index-one-column": Scenario("indexes", lambda: narrow_index(1)),
    "index-two-columns": Scenario("indexes", lambda: narrow_index(2)),
    "index-three-columns": Scenario("indexes", lambda: narrow_index(3)),
    "no-result": Scenario("databases", no_result),
    "null-names": Scenario("databases", odd_names("databases", [b"alpha", None, b"beta"])),
    "huge-name": Scenario("databases", odd_names("databases", [b"alpha", HUGE, b"beta"])),
    "huge-table-name": Scenario("tables", odd_names("tables", [HUGE])),
    "odd-bytes": Scenario("databases", odd_names("databases", ODD)),
    "many-names": Scenario("databases", odd_names("databases", MANY)),
    "cut-in-result": Scenario("databases", cut_in_result, close=True),
    "garbage-after-header": Scenario("databases", garbage_after_header, close=True),
    "wrong-sequence": Scenario("databases", wrong_sequence, close=True),
    "short-row": Scenario("indexes", short_row, close=True),
    "status-of-another-shape": Scenario("status", STATUS_OF_ANOTHER_SHAPE),
    "status-with-a-temporary-table": Scenario("status", STATUS_WITH_A_TEMPORARY_TABLE),
    "definition-of-another-shape": Scenario("definition", DEFINITION_OF_ANOTHER_SHAPE),
    "huge-definition": Scenario("definition", HUGE_DEFINITION),
    "definition-twice": Scenario("definition", DEFINITION_TWICE),
    "definition-none": Scenario("definition", DEFINITION_NONE),
    "definition-null": Scenario("definition", DEFINITION_NULL),
    "reference-loop": Scenario("keys", REFERENCE_LOOP),
    "unknown-auth-method": Scenario(login="unknown-method"),
    # After the login packet, a switch to a method that sends the password as typed.
    "switch-to-clear-password": Scenario(login="mysql_clear_password"),
    "switch-to-dialog": Scenario(login="dialog"),
    # The greeting itself names a method that sends the password as typed in the login packet.
    "greeting-clear-password": Scenario(login="greeting-clear-password"),
    "close-after-handshake": Scenario(login="close"),
    # Encryption is offered to the first connection only: a client that checks the greeting on
    # one connection and logs in on another would find it offered and then send the login to a
    # server that offers none.
    "encryption-offered-once": Scenario(encryption_offers=1),
    # Servers that stop answering: after a result's header, in the middle of its rows, or before
    # the login is done.
    "stall-after-header": Scenario("databases", header_only, stall=True),
    "stall-in-result": Scenario("databases", first_row_only, stall=True),
    "stall-in-login": Scenario(login="stall"),
    # A search's answer of the wrong shape, and one the server refuses.
    "find-two-columns": Scenario("find", find_two_columns),
    "find-refused": Scenario("find", find_refused),
    # The foreign keys' statement refused with words that look like markup.
    "keys-refused-with-markup": Scenario("keys", lambda: framed([error(1105, b"HY000",
                                                                       b'<h1>x</h1><a href="http://e/">y</a>')])),
    # "SHOW DATABASES" is answered with a request for a file of the client's machine.
    "local-file-request": Scenario("databases", lambda: framed([b"\xfb/etc/hostname"])),
}

# What a method that sends the password as typed asks first: nothing for mysql_clear_password;
# for dialog, its one and last question, of the password kind.
CLEAR_TEXT_QUESTIONS = {"mysql_clear_password": b"", "dialog": b"\x04Password: "}
# The method that the greeting names, where it is not mysql_native_password.
GREETING_METHODS = {"unknown-method": b"hostile_unknown_auth", "greeting-clear-password": b"mysql_clear_password"}


# --- serving -------------------------------------------------------------------------------

def statement_kind(query):
    text = query.lstrip().upper()
    for prefix, kind in STATEMENTS:
        if text.startswith(prefix):
            return kind
    return None


def log_in(conn, scenario, report):
    """True once the client is logged in."""
    plugin = GREETING_METHODS.get(scenario.login, b"mysql_native_password")
    conn.sendall(wire.packet(0, handshake(plugin, scenario.capabilities())))
    if scenario.login == "close":
        return False
    response = wire.read_packet(conn)
    if response is None:
        return False
    report.note(login_kind(response))
    report.note("login-capabilities: 0x%08x" % int.from_bytes(response[:4], "little"))
    if scenario.login == "stall":
        wait_for_the_client_to_go(conn)
        return False
    if scenario.login == "unknown-method":
        # Whatever the client answered with, ask it to switch to a method it cannot know.
        conn.sendall(wire.packet(2, b"\xfe" + plugin + b"\x00" + b"hostile-scramble-20b\x00"))
        return False
    if scenario.login in CLEAR_TEXT_QUESTIONS:
        plugin = scenario.login.encode()
        conn.sendall(wire.packet(2, b"\xfe" + plugin + b"\x00" + CLEAR_TEXT_QUESTIONS[scenario.login]))
        answer = wire.read_packet(conn)
        report.note("clear-password-answer: %r" % (answer,))
        if answer is None:
            return False
    conn.sendall(wire.packet(2, ok()))
    return True


def receive_local_file(conn, report):
    """Reads what the client sends for a file asked for, up to its empty packet, and refuses it."""
    size, packets = 0, 0
    while True:
        chunk = wire.read_packet(conn)
        packets += 1
        if not chunk:
            break
        size += len(chunk)
    report.note("local-file-bytes: %d" % size)
    conn.sendall(wire.packet(2 + packets, error(1148, b"42000", b"the file is not taken")))


def wait_for_the_client_to_go(conn):
    """Sends nothing more; returns once the client has closed its end."""
    while conn.recv(4096):
        pass


def answer(query, scenario):
    """The bytes that answer QUERY and whether the connection ends after them."""
    kind = statement_kind(query)
    if kind is None:
        return framed([ok()]), False
    if kind == scenario.kind:
        return scenario.answer(), scenario.close
    return listing(kind, CATALOGUE[kind]), False


def serve(conn, scenario, watchdog, report):
    if not log_in(conn, scenario, report):
        return
    while True:
        request = wire.read_packet(conn)
        watchdog.touch()
        if not request or request[0] == 0x01:  # end of stream or COM_QUIT
            return
        if request[0] != 0x03:  # COM_QUERY
            conn.sendall(wire.packet(1, ok()))
            continue
        report.note("statement")
        data, close = answer(request[1:], scenario)
        conn.sendall(data)
        if data[4:5] == b"\xfb":  # a request for a local file
            receive_local_file(conn, report)
        watchdog.touch()
        if close:
            return
        if scenario.stall and statement_kind(request[1:]) == scenario.kind:
            wait_for_the_client_to_go(conn)
            return


def main():
    parser = argparse.ArgumentParser(description="A MySQL-protocol server with crafted answers.")
    parser.add_argument("scenario", choices=SCENARIOS)
    parser.add_argument("idle", type=float, nargs="?", default=120.0)
    parser.add_argument("--report")
    options = parser.parse_args()
    scenario = SCENARIOS[options.scenario]
    report = Report(options.report)
    watchdog = wire.Watchdog(options.idle)
    server = wire.listen()
    wire.announce(server.getsockname()[1])
    wire.serve_forever(server, lambda conn: serve(conn, scenario, watchdog, report), watchdog)


if __name__ == "__main__":
    main()
